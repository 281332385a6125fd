#pragma once

// The desktop program's main window. Everything the user does to a project passes through
// it: it owns the bars, the tree, the property grid, the map, the log and the status line,
// and it keeps them agreeing with the one project of the process, so that the caption,
// the enabled commands and the map never show a state the project is no longer in.

#include "app/forms/UIdleRunner.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "resources/UTextNumbers.h"
#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <QEvent>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;

namespace vx {

class TButtonBarOwn;
class TEmptyPanel;
class TMenuBarViewOwn;
class TParamViewOwn;
class TProcessLogDBView;
class TProcessLogStringsDBView;
class TSplitterC;
class TStatusBarViewOwn;
class TTreeViewOwn;
class TvxPMApplicationPropertyEditor;
class TvxPMPainterControl;
class TvxPMProjectTree;
class TvxPMGenerationRun;
class TvxPMMapModes;
class TvxPMTreeEvents;
class TvxPMMenuCommands;
class TvxPMProjectCommands;
class TvxPMSelectionCommands;

// The Qt event that carries the project's update message to the window.
inline const QEvent::Type PROJECT_UPDATE_EVENT =
    static_cast<QEvent::Type>(QEvent::User + PROJECT_UPDATE_MESSAGE);

// Commands the window carries out, itself or through the parts it owns.
inline constexpr int32_t CMD_SAVE = 4;
inline constexpr int32_t CMD_SAVE_AS = 5;
inline constexpr int32_t CMD_AUTO_SECTORS = 7;
inline constexpr int32_t CMD_PROPERTIES = 21;
inline constexpr int32_t CMD_PREVIEW = 22;
inline constexpr int32_t CMD_EXPORT = 23;
inline constexpr int32_t CMD_GENERATE = 28;
inline constexpr int32_t CMD_DELETE = 26;
inline constexpr int32_t CMD_SEARCH = 27;
inline constexpr int32_t CMD_VIEW_CELLGRID = 29;
inline constexpr int32_t CMD_VIEW_VERTICES = 30;
inline constexpr int32_t CMD_VIEW_SECTORINFO = 31;
inline constexpr int32_t CMD_ZOOM_WINDOW = 36;
inline constexpr int32_t CMD_SHOW_ALL = 37;
inline constexpr int32_t CMD_PICK = 38;
inline constexpr int32_t CMD_CONSTRUCT = 39;
inline constexpr int32_t CMD_DELETE_MODE = 40;
inline constexpr int32_t MENU_CLOSE = 103;
inline constexpr int32_t MENU_SAVE = 106;
inline constexpr int32_t MENU_SAVE_AS = 107;
inline constexpr int32_t MENU_GENERATE = 124;
inline constexpr int32_t MENU_LOG = 135;
// Commands of project files, set-up, new data and the About window.
inline constexpr int32_t CMD_WORK_FOLDER = 1;
inline constexpr int32_t CMD_NEW_PROJECT = 2;
inline constexpr int32_t CMD_OPEN_PROJECT = 3;
inline constexpr int32_t CMD_PROJECT_SETUP = 6;
inline constexpr int32_t CMD_NEW_VERTICES = 9;
inline constexpr int32_t CMD_NEW_PICTURES = 10;
inline constexpr int32_t CMD_NEW_SECTORS_AREA = 11;
inline constexpr int32_t CMD_NEW_SELECTION_AREA = 12;
inline constexpr int32_t CMD_NEW_OUTLINE_AREA = 13;
inline constexpr int32_t CMD_NEW_TREES = 14;
inline constexpr int32_t CMD_NEW_BUILDINGS = 15;
inline constexpr int32_t CMD_RULES_EDITOR = 19;
inline constexpr int32_t CMD_NEW_ENVIRONMENTS = 20;
inline constexpr int32_t CMD_SECTOR_STATISTICS = 32;
inline constexpr int32_t CMD_ABOUT = 33;
inline constexpr int32_t MENU_ENVIRONMENT_RULES = 138;

// The file dialogs' filter of project files.
inline constexpr const char* PROJECT_FILE_FILTER = "VireoModel project|*.vxpm";

// Map modes (getEditMode, setEditMode).
inline constexpr int32_t MAP_MODE_NAVIGATE = 0;
inline constexpr int32_t MAP_MODE_ZOOM = 1;
inline constexpr int32_t MAP_MODE_TREES = 2;
inline constexpr int32_t MAP_MODE_FOREST = 3;
inline constexpr int32_t MAP_MODE_BUILDING = 4;
inline constexpr int32_t MAP_MODE_PICK = 5;
inline constexpr int32_t MAP_MODE_DELETE = 6;

// Start modes of a project (startProject).
inline constexpr int32_t START_LAST = 0;
inline constexpr int32_t START_NEW = 1;
inline constexpr int32_t START_FILE = 3;

// Status entries: the map position under the mouse and the activity of long operations.
inline constexpr int32_t STATUS_POSITION = 1;
inline constexpr int32_t STATUS_ACTIVITY = 2;

// A warning is logged above these totals of a sector recalculation.
inline constexpr int32_t SECTORS_WARN_COUNT = 15000;
inline constexpr int64_t SECTORS_WARN_GRIDPOINTS = 50000000;

// The process's project when it is the program's full project; null otherwise. The window
// and its parts work on it and hand it to the map and the dialogs they open.
TvxPMProject* mapProject();

class TvxProjectMakerForm : public TFormIni, public TApplicationStatusTarget {
public:
    // Builds the window, sets up the project and registers what the lower layers ask the
    // desktop program for; the layout comes from the form-state file.
    explicit TvxProjectMakerForm(QWidget* Aowner);
    // Records the last project, keeps the layout, releases the project and the registrations.
    ~TvxProjectMakerForm() override;

    TMenuBarViewOwn* menubar;
    TButtonBarOwn* buttonsApp;
    TSplitterC* Slog;
    TSplitterC* SPLeft1;
    TEmptyPanel* Pleft;
    TButtonBarOwn* buttonspv;
    QLineEdit* SProjectSearch;
    TTreeViewOwn* TVPV;
    TParamViewOwn* PVprop;
    TEmptyPanel* Pview;
    TButtonBarOwn* buttons;
    TEmptyPanel* Plog;
    TProcessLogDBView* Vlog;
    TStatusBarViewOwn* statbar;
    TImageList IL1;

    TvxPMPainterControl* painter() const { return m_painter; }
    TvxPMProjectTree* projectTree() const { return m_tree.get(); }
    TProcessLogStringsDBView* processLog() const { return m_log.get(); }
    // The number of lines the process log holds, and the texts of the error lines it got
    // after its first Acount, in their order.
    int32_t loggedLines() const;
    std::vector<std::string> errorsSince(int32_t Acount) const;
    bool invalidSectors() const { return m_invalidSectors; }

    // Opens the first project: an empty name lets the configured start mode decide.
    void initProject(const std::string& AprojectFilename);
    // Resets tree and project and starts one by mode (START_*; others start a new one).
    void startProject(int32_t Amode, const std::string& Afilename);
    void saveLastProject();
    void updateCaption();
    void invalidateSectors();
    void checkSectors();
    void recalcSectors();
    void refreshMap();
    void updateCommands();
    void syncSelection();
    // Selects the tree entry of Aobject (a project object with an identity) and shows it.
    void selectObject(const TvxPMObjectBIM& Aobject);

    // Clicks shared by the parts
    // A click on the map or the log, a double click on the tree, the ellipsis of the property
    // panel's grid: each sender gets its own follow-up.
    void frmActions(QObject* Asender);
    // Passes the map's clicks on to frmActions before the map handles them.
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

    // With unsaved changes asks whether to save them first; false when the user cancelled
    // or the save did not succeed, and whatever was to follow must not go on.
    bool askSave();
    // Saves the project under its name (a never-saved one through saveAs); false when
    // nothing was written. A failed write is shown as an error and the project keeps its
    // unsaved mark.
    bool save();
    // Asks for a name and saves the project under it; false when cancelled or not written.
    bool saveAs();

    // The bars' commands; commands that are not (yet) the window's own are ignored.
    void frmButtonsAction(int32_t Acommand);
    void frmMenuAction(int32_t Acommand);

    // The window's tree events, map modes and generation, each in a part of its own.
    TvxPMTreeEvents& treeEvents() const { return *m_treeEvents; }
    TvxPMMapModes& map() const { return *m_map; }
    TvxPMGenerationRun& generation() const { return *m_generation; }

    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override;
    // The project's update message arrives as a posted Qt event.
    void message(int32_t Amessage) override;
    void wmUpdateProject();

protected:
    void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) override;
    void closeEvent(QCloseEvent* Aevent) override;
    void customEvent(QEvent* Aevent) override;

private:
    std::unique_ptr<TProcessLogStringsDBView> m_log;
    std::unique_ptr<TvxPMProjectTree> m_tree;
    std::unique_ptr<TvxPMApplicationPropertyEditor> m_propedit;
    TvxPMPainterControl* m_painter = nullptr;
    bool m_invalidSectors = false;
    TIdleRunner m_idle;
    std::unique_ptr<TvxPMGenerationRun> m_generation;
    std::unique_ptr<TvxPMMapModes> m_map;
    std::unique_ptr<TvxPMTreeEvents> m_treeEvents;
    // The commands on the selection, on project files and new data, and the menu's own: the
    // bars' two entries above hand them over.
    std::unique_ptr<TvxPMSelectionCommands> m_selectionCommands;
    std::unique_ptr<TvxPMProjectCommands> m_projectCommands;
    std::unique_ptr<TvxPMMenuCommands> m_menuCommands;

    void buildParts();
    void buildMenus();
    void buildButtons();
    void registerServices();
    void unregisterServices();
    // The view flags of the map buttons and the log entry (bits as stored under "view").
    int32_t viewFlags() const;
    void showLog(bool Ashow);
};

} // namespace vx
