#pragma once

// The main window's menu entries without a button of their own: entries that stand for a
// button fire it on its bar, the others turn the map's views over or open the program's
// tools and editors. The window owns them and hands each menu command over.

#include <cstdint>

namespace vx {

class TvxPMProjectTree;
class TvxProjectMakerForm;

class TvxPMMenuCommands {
public:
    // The window whose bars the entries fire and over which the tools open, and its tree.
    TvxPMMenuCommands(TvxProjectMakerForm* Aform, TvxPMProjectTree* Atree);

    // Fires the button command that a menu entry stands for; false when it stands for none.
    bool forwardMenuCommand(int32_t Acommand);
    // Entries 127 to 129: the map's view buttons turned over, the map following.
    void toggleMapView(int32_t Acommand);
    void showObjectViewer();
    void showOptions();
    void showBatcher();
    void showPicBuilder();
    void showEnvironmentRules();
    // Writes "<name>_new.obj" beside a chosen model, its roofs textured from the pictures.
    void roofTexturePass();
    // Shape files of the isophones of a chosen file of receiver levels, day and/or night.
    void exportIsophones();

private:
    TvxProjectMakerForm* m_form;
    TvxPMProjectTree* m_tree;
};

} // namespace vx
