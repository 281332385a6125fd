#pragma once

// The one project of the process and its members: it resets, tests for changes, polls
// background work and hands the default import transformation to every member, and it
// frames the members' parts of the project file.

#include <functional>
#include <memory>
#include <vector>

#include "core/UThreadOwn.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMProjectMember.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMVertices.h"

namespace vx {

// Runs once when the application is idle; Done false asks to be run again at once.
using TvxPMIdleHandler = std::function<void(bool& Done)>;
// How the application shell installs (or, with an empty handler, removes) the idle handler.
void setIdleHandlerInstaller(std::function<void(TvxPMIdleHandler)> Ainstaller);
// How the application shell ends the program when a contract's sender asks for it.
void setTerminateHandler(std::function<void()> Ahandler);

// While one lives, the process's contract manager takes no contract; what is sent meanwhile
// waits. An export of the console runs under one.
class TvxPMContractHold {
public:
    TvxPMContractHold();
    ~TvxPMContractHold();
    TvxPMContractHold(const TvxPMContractHold&) = delete;
    TvxPMContractHold& operator=(const TvxPMContractHold&) = delete;
};

// The main window's tree of the project. The project refreshes it after reading a file and
// has it write its folder state into the file; without one (the console) the project keeps
// that state as it was read.
class TvxPMProjectTreeInterface {
public:
    // The name of the tree's "treeview" element in the project file.
    static constexpr const char* STATE_NAME = "TvxPMProjectTree";

    virtual ~TvxPMProjectTreeInterface() = default;
    virtual void reset() = 0;
    virtual void update() = 0;
    // Axmltag is the project's element; the tree reads and writes its own child of it.
    virtual void loadState(TXMLTag& Axmltag) = 0;
    virtual void saveState(TXMLTag& Axmltag) = 0;
};
// Registers the process's project tree (null removes it); it stays the caller's.
void setProjectTree(TvxPMProjectTreeInterface* Atree);
TvxPMProjectTreeInterface* getProjectTree();

class TvxPMProject : public TvxPMProjectInterface {
    VX_CLASS(TvxPMProject)
public:
    TvxPMProject();
    ~TvxPMProject() override;

    // The process's project: made with the start mode of the configuration file, the idle
    // handler installed; done writes the configuration and frees the project.
    static void setup();
    static void done();
    // One round of the idle loop: background work, then a short sleep.
    static void onIdle(bool& Done);
    // Runs the idle loop while anything of the process's project, or of Aproject, still works
    // in the background.
    static void waitLazy();
    static void waitLazy(TvxPMProjectInterface& Aproject);
    // Tells the registered window that the project's data changed.
    static void updateProject();
    // Whether the process's contract channel serves: false before setup and when the channel
    // could not be opened.
    static bool contractsOpen();

    bool getChanged() const override;
    void reset() override;
    void lazy() override;
    void lazycancel() override;
    bool isLazy() const override;
    void resetBIMObject() override;
    void onNew() override {}
    void onReset() override {}
    using TvxPMProjectInterface::load;
    using TvxPMProjectInterface::save;
    bool load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) override;
    const TFloat3d* getZero() const override;
    std::unique_ptr<TvxPMHeightEvalerInterface> getHeighter() override;

    TvxPMSectors& getSectors() const { return *m_sectors; }
    TvxPMProjectMember& getPictures() const { return *m_pictures; }
    TvxPMVertices& getVertices() const { return *m_vertices; }
    TvxPMAreas& getAreas() const { return *m_areas; }
    TvxPMProjectMember& getTrees() const { return *m_trees; }
    TvxPMProjectMember& getBuildings() const { return *m_buildings; }
    TvxPMProjectMember& getEnvironments() const { return *m_environments; }

    // Some member other than the sectors holds data.
    bool hasData() const;
    // Cuts the extent into sectors anew, from the areas and the height points.
    void calcSectors();
    // The first active height-point source whose file could not be read, with the line that
    // names the file and the reason; null when every active source read its file.
    TvxPMObjectBIM* findUnreadableInput(std::string& Areason) const;
    // Writes the viewer's data set of the sectors (a run of TvxPMGenerator); true when it ran
    // to its end. Projects whose data set cannot be made are refused before anything is
    // written (Aresult refused, with the reason in the process log), and so are projects
    // with an unreadable input (Aresult inputFailed): their terrain would silently lack it.
    // Without Acancel the run cannot be stopped from outside.
    bool generate(TvxPMStatusCallBack AstatusCallback, std::unique_ptr<TCancelThread> Acancel = nullptr,
                  TvxPMGenerateResult* Aresult = nullptr);
    // Hands the default import transformation to every member, and has them re-import.
    void setTransform();
    void updateTransform();

private:
    // The side file of the map previews: only the window shows and keeps them, and only
    // once the project has a file; empty otherwise.
    std::string previewsFile() const;

    std::unique_ptr<TvxPMSectors> m_sectors;
    std::unique_ptr<TvxPMProjectMember> m_pictures;
    std::unique_ptr<TvxPMVertices> m_vertices;
    std::unique_ptr<TvxPMAreas> m_areas;
    std::unique_ptr<TvxPMProjectMember> m_trees;
    std::unique_ptr<TvxPMProjectMember> m_buildings;
    std::unique_ptr<TvxPMProjectMember> m_environments;
    // Children of "project" that only the main window's tree reads, written back last (the
    // registered tree writes its own state instead).
    TXMLTag m_treeState;

    // The members in their fixed order: sectors, pictures, vertices, areas, trees, buildings,
    // environments.
    std::vector<TvxPMObject*> members() const;
    // Passes the operation to every imported outline area, under its write lock.
    void forImportedAreas(const std::function<void(TvxPMAreaOutlineImport&)>& Aaction);
};

} // namespace vx
