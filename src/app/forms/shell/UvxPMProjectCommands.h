#pragma once

// The main window's commands on project files, the project's set-up and sectors, and the
// commands that add data of every kind to the project. The window owns them and hands each
// of its bars' commands over.

#include <cstdint>
#include <string>

namespace vx {

class TvxPMProject;
class TvxPMProjectTree;
class TvxProjectMakerForm;

class TvxPMProjectCommands {
public:
    // The window the dialogs open over and whose project and state follow a command, and its
    // tree (the selection, which decides where new data goes).
    TvxPMProjectCommands(TvxProjectMakerForm* Aform, TvxPMProjectTree* Atree);

    // Asks for a work folder and starts again with the project last used there.
    void chooseWorkFolder();
    // Starts an empty project and opens its set-up.
    void newProject();
    // Asks for a project file and loads it, offering its folder as the work folder.
    void openProject();
    // The set-up dialog; what it reports changed is carried over to members and sectors.
    void projectSetup();
    // The totals of the sectors as a message.
    void sectorStatistics();
    // The dialog of the default transformation of imported data; its modal result, the
    // transformation marked as defined after OK. Without a project it answers 0, so after
    // OK the window has a project.
    int32_t editSourceTransform();
    void newVertices();
    void newPictures();
    // A rectangle area over the sectors' extent, or over the selection's.
    void newRectangleArea(bool Aselection);
    void newOutlineArea();
    void newTrees();
    void newBuildings();
    void newEnvironments();
    // Runs Acommand, one of the commands above that add data from files. Then the status entry
    // that named the file read is cleared, and the errors the process log got meanwhile (why a
    // file added nothing, or not all it holds) are shown together in one error message.
    void insert(void (TvxPMProjectCommands::*Acommand)());
    // Whether the file lies directly in the current (work) folder.
    static bool inWorkFolder(const std::string& Afilename);

    struct TSectorTotals {
        int32_t sectors = 0;
        int64_t cells = 0;
        int64_t triangles = 0;
        int64_t points = 0;
    };
    // The totals of the project's sectors, read under their lock.
    static TSectorTotals sectorTotals(TvxPMProject& Aproject);

private:
    TvxProjectMakerForm* m_form;
    TvxPMProjectTree* m_tree;
};

} // namespace vx
