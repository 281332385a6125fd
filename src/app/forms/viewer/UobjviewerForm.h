#pragma once

// The object viewer: a modal window that shows one thing at a time out of resource files,
// 3-D files and scene streams. The tree on the left lists what was opened, the viewport
// shows the selected entry's node, the log below says what was loaded and what failed.
// What was opened, the panels, the display switches and the camera come back the next time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/UFormIni.h"

class QLineEdit;
class QSplitter;
class QTimer;

namespace vx {

class TButtonBarOwn;
class TImageList;
class TObjviewerTree;
class TProcessLogDBView;
class TProcessLogInterface;
class TProcessLogStringsDBView;
class TStatusBarViewOwn;
class TTreeViewOwn;
class TobjviewerCopyDataServer;
class ToglSceneInterface;
class ToglSceneNodeInterface;
class ToglVPControlSingleCam;

// The commands of the button bars and the tree's popup.
inline constexpr int32_t OV_CMD_EXPORT = 1;
inline constexpr int32_t OV_CMD_OPEN = 2;
inline constexpr int32_t OV_CMD_DELETE = 3;
inline constexpr int32_t OV_CMD_RESET = 4;
inline constexpr int32_t OV_CMD_STATISTICS = 5;
inline constexpr int32_t OV_CMD_NORMALS = 6;
inline constexpr int32_t OV_CMD_LINES = 7;
inline constexpr int32_t OV_CMD_FILLED_LINES = 8;
inline constexpr int32_t OV_CMD_LOG = 9;
inline constexpr int32_t OV_CMD_TREE = 10;
inline constexpr int32_t OV_CMD_AXES = 11;
inline constexpr int32_t OV_CMD_ACTIVE = 12;
inline constexpr int32_t OV_CMD_SEARCH = 13;

// The id of the node the viewer shows, below its scene's root.
inline constexpr const char* OV_VIEW_ID = "{955E32CE-5B99-42FE-A4E6-F13FD5DB75EC}";
// A double click never puts the camera farther than this from the shown node.
inline constexpr double OV_MAX_FRAME_DISTANCE = 7500;

// A count with a "." before every group of three digits: 1234567 gives "1.234.567".
std::string thousandsText(int32_t Acount);

class TobjviewerForm : public TFormIni {
public:
    // Keeps its state in the owner's form-state file when the owner is a form that keeps
    // one, else in "dlgparam.xml" of the user's settings folder.
    explicit TobjviewerForm(QWidget* Aowner);
    ~TobjviewerForm() override;

    TButtonBarOwn* buttons;
    QWidget* PTV;
    TButtonBarOwn* buttonstree;
    QLineEdit* SProjectSearch;
    TTreeViewOwn* TV;
    QSplitter* STV;
    QWidget* PView;
    QWidget* Plog;
    TProcessLogDBView* Vlog;
    QSplitter* Slog;
    TStatusBarViewOwn* statusbar;
    QTimer* AniTimer;

    // The state the window was closed with last time: resource files, sources and tree.
    // From then on closing the window stores the state again.
    void loadSources();
    void saveSources();
    // Adds one file by its extension: a resource file, a 3-D file or a scene stream.
    void add(const std::string& Aobjectfile, bool Aselect);
    // Files sent by another process: the first one is selected.
    void addFiles(const std::vector<std::string>& Anames);
    // Serves the socket by which other processes send files (see UobjviewerCopyData.h);
    // false when it cannot be opened, for instance while another viewer serves it.
    bool openCopyData(const std::string& Afolder = {});

    // Runs a command of the button bars or the popup.
    void frmButtonsActions(int32_t Acommand);
    // Shows or hides the tree panel (0) or the log panel (1).
    void frmSetWinVisible(int32_t Awin, bool Avisible);
    // Puts the camera onto the shown node.
    void frmPanic();
    // Writes the camera's view into the status bar.
    void frmNewView();

    ToglVPControlSingleCam* panel() const { return m_panel; }
    ToglSceneInterface* scene() const { return m_scene.get(); }
    TObjviewerTree* tree() const { return m_tree.get(); }
    TobjviewerCopyDataServer* copyData() const { return m_copydata; }
    TProcessLogStringsDBView* log() const { return m_log.get(); }
    int32_t appmode() const { return m_appmode; }
    // The node shown, null when none.
    ToglSceneNodeInterface* getView() const;
    int32_t treeWidth() const;
    int32_t logHeight() const;

protected:
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;
    void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) override;

private:
    void createLayout();
    void createView();
    void createButtons();
    void showSelected();
    void updateButtons();
    void updateDrawMode();
    void fillTreeFromResources();
    void addNormals(ToglSceneNodeInterface& Aview);
    void statistics();
    void openFiles();
    void deleteSelected();
    void frmPopup();
    void frmTimer();
    void logError(const std::string& Aline) const;

    ToglVPControlSingleCam* m_panel = nullptr;
    std::unique_ptr<ToglSceneInterface> m_scene;
    TProcessLogInterface* m_aplog_old = nullptr;
    std::unique_ptr<TProcessLogStringsDBView> m_log;
    int32_t m_appmode = 0;
    std::unique_ptr<TObjviewerTree> m_tree;
    uint32_t m_otime = 0;
    std::unique_ptr<TImageList> m_images;
    TobjviewerCopyDataServer* m_copydata = nullptr;
    int32_t m_plwidth;
    int32_t m_logheight;
    // While set, a save of the form state writes only the viewer's state ("content").
    bool m_savingSources = false;
};

} // namespace vx
