/*
 * Runs a window that shows one tree entry at a time in a 3-D viewport. A change of the tree's
 * selection leads to showSelected, which empties the scene, has the selected source load a node
 * into it and gives that node the fixed id OV_VIEW_ID; getView finds it again by that id for
 * statistics, export and framing. Bar buttons and the popup meet in frmButtonsActions, and the
 * buttons' down states are themselves the display settings that the drawing code and iniTags read.
 * The constructor builds widgets, scene, tree, viewport and log before it loads the saved state,
 * and the destructor saves before it takes them down. A timer advances the animation and repaints.
 */
#include "app/forms/viewer/UobjviewerForm.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "app/forms/viewer/UObjviewerTree.h"
#include "app/forms/viewer/UobjviewerCopyData.h"
#include "app/forms/viewer/UobjviewerExportForm.h"
#include "core/UDBSort.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "forms/resources/UProcessLogDBView.h"
#include "platform/UTickClock.h"
#include "project/forms/UvxPMFormControls.h"
#include "render/UoglCameraFactory.h"
#include "render/UoglEngineChoice.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglScene.h"
#include "render/forms/UoglVPControl.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UModeller.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglSetup.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"

namespace vx {

namespace {

// Position, size and the control values of the form are kept.
constexpr int32_t STATE_FLAGS = INI_POSITION | INI_SIZE;
// Sizes before DPI scaling. They hold only until iniTags finds stored values or the user drags a
// splitter.
constexpr int32_t DESIGNED_TREE_WIDTH = 200;
constexpr int32_t DESIGNED_LOG_HEIGHT = 113;
// 40 ms between ticks gives about 25 repaints a second.
constexpr int32_t ANIMATION_MS = 40;

// Bits of "look" and "visibles".
constexpr int32_t LOOK_NORMALS = 1;
constexpr int32_t LOOK_LINES = 2;
constexpr int32_t LOOK_FILLED_LINES = 4;
constexpr int32_t LOOK_AXES = 8;
constexpr int32_t VISIBLE_TREE = 1;
constexpr int32_t VISIBLE_LOG = 2;
constexpr int32_t VISIBLE_ACTIVE = 4;

// The files the open dialog offers, and the 3-D files among them.
constexpr const char* OPEN_PATTERNS = "*.res;*.obj;*.ifc;*.dxf;*.reb;*.gel;*.d45;*.landxml;*.xml;*.dre;*.stl;"
                                      "*.dgm;*.cpixml;*.stream";
// Searched as plain text by add with an upper-cased extension, so new entries must be written in
// upper case too.
constexpr const char* OBJECT_PATTERNS =
    "*.OBJ;*.IFC;*.DXF;*.REB;*.GEL;*.D45;*.LANDXML;*.XML;*.DRE;*.STL;*.DGM;*.CPIXML";

// The result keeps its leading dot, so it compares with texts such as ".RES", and "a.res" and
// "a.Res" are treated alike.
std::string upperExt(const std::string& Afile) {
    return upperCaseText(getFileExt(Afile));
}

// Fixed-point text with Adigits decimals: fixed(2.5, 2) gives "2.50". A text beyond 63 characters
// is cut off by snprintf.
std::string fixed(double Avalue, int Adigits) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", Adigits, Avalue);
    return text;
}

// A button of the main bar; Aflags 1 puts it at the right end.
void addButton(TButtonBarOwn& Abar, int32_t Acommand, int32_t Aimage, int32_t Ahint, int32_t Agroup,
               int32_t Aflags) {
    Abar.buttons().add(std::make_unique<TButtonBarViewEntryButton>(Acommand, Aimage, resourceText(Ahint), "",
                                                                   "", 0, Agroup, Aflags));
}

} // namespace

// Inserts the dots from the right. Each later position counts the dots already placed, hence steps
// of four: 1234567 becomes "1234.567" (8 characters), and as 8 is more than 7 a second dot gives
// "1.234.567".
std::string thousandsText(int32_t Acount) {
    std::string text = std::to_string(Acount);
    if (text.size() > 3)
        text.insert(text.size() - 3, ".");
    // The test is "longer than", not "at least", so no dot lands in front: 123456 is "123.456"
    // after the first step, exactly 7 characters, and stays so.
    for (size_t tail : {7u, 11u, 15u})
        if (text.size() > tail)
            text.insert(text.size() - tail, ".");
    return text;
}

// The bars, the tree beside the view, the log below them and the status bar.
void TobjviewerForm::createLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buttons = new TButtonBarOwn(this);
    buttons->setObjectName("buttons");
    buttons->setFixedHeight(apGetDPIScaled(32));
    buttons->SetImages(m_images.get());
    Slog = new QSplitter(Qt::Vertical, this);
    Slog->setObjectName("Slog");
    Slog->setChildrenCollapsible(false);
    // A widget created with a splitter as its parent joins it at the end, so the order of creation
    // sets the places: STV is index 0 and Plog index 1 of Slog, PTV is index 0 and PView index 1
    // of STV. The stretch factors and the size lists rely on these indexes.
    STV = new QSplitter(Qt::Horizontal, Slog);
    STV->setObjectName("STV");
    STV->setChildrenCollapsible(false);
    PTV = new QWidget(STV);
    PTV->setObjectName("PTV");
    PTV->setMinimumWidth(75);
    auto* treeLayout = new QVBoxLayout(PTV);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    buttonstree = new TButtonBarOwn(PTV);
    buttonstree->setObjectName("buttonstree");
    buttonstree->setFixedHeight(apGetDPIScaled(32));
    buttonstree->SetImages(m_images.get());
    SProjectSearch = new QLineEdit(buttonstree);
    SProjectSearch->setObjectName("SProjectSearch");
    SProjectSearch->setToolTip("IDS_Fobjviewer_Search_H");
    SProjectSearch->setFixedWidth(apGetDPIScaled(180));
    // Lets eventFilter see the Return key in the search field.
    SProjectSearch->installEventFilter(this);
    TV = new TTreeViewOwn(PTV);
    TV->setObjectName("TV");
    treeLayout->addWidget(buttonstree);
    treeLayout->addWidget(TV, 1);
    PView = new QWidget(STV);
    PView->setObjectName("PView");
    Plog = new QWidget(Slog);
    Plog->setObjectName("Plog");
    Plog->setMinimumHeight(50);
    auto* logLayout = new QVBoxLayout(Plog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    Vlog = new TProcessLogDBView(Plog);
    Vlog->setObjectName("Vlog");
    logLayout->addWidget(Vlog);
    statusbar = new TStatusBarViewOwn(this);
    statusbar->setObjectName("statusbar");
    statusbar->setFixedHeight(apGetDPIScaled(24));
    statusbar->Setdark(true);
    layout->addWidget(buttons);
    layout->addWidget(Slog, 1);
    layout->addWidget(statusbar);
    // Extra room from enlarging the window goes to the viewport and not to the tree; the next line
    // likewise favours the upper part over the log.
    STV->setStretchFactor(1, 1);
    Slog->setStretchFactor(0, 1);
    // The sizes are noted when a handle is dragged, not read at saving time, when a hidden panel
    // would report 0 and its width would be lost.
    QObject::connect(STV, &QSplitter::splitterMoved, this, [this] { m_plwidth = STV->sizes().value(0); });
    QObject::connect(Slog, &QSplitter::splitterMoved, this, [this] { m_logheight = Slog->sizes().value(1); });
}

// Needs PView from createLayout and m_scene, as the viewport is handed the raw scene pointer. It
// must run before the state is loaded, because iniTags restores the camera through m_panel.
void TobjviewerForm::createView() {
    // An engine the program already has is used as it is.
    if (getOglEngine() == nullptr)
        createOglEngine();
    auto* viewLayout = new QVBoxLayout(PView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    m_panel = new ToglVPControlSingleCam(PView, ToglCameraFactory::createOrbitCamera());
    m_panel->setObjectName("panel");
    m_panel->setScene(m_scene.get());
    m_panel->getSetup()->m_drawmode = ToglSetup::DRAW_FILLED;
    m_panel->onNewView = [this](QObject*) { frmNewView(); };
    // Lets eventFilter turn a double click in the viewport into frmPanic.
    m_panel->installEventFilter(this);
    viewLayout->addWidget(m_panel);
    m_panel->initContext();
}

// The order of the steps matters: loading the state sets buttons, camera and sizes, so all of
// these must exist by then, and what was loaded is applied to the window only afterwards.
TobjviewerForm::TobjviewerForm(QWidget* Aowner)
    : TFormIni(Aowner), m_plwidth(apGetDPIScaled(DESIGNED_TREE_WIDTH)),
      m_logheight(apGetDPIScaled(DESIGNED_LOG_HEIGHT)) {
    setObjectName("objviewerForm");
    setWindowTitle("IDS_Fobjviewer_C");
    move(30, 20);
    resize(apGetDPIScaled(704), apGetDPIScaled(598));
    if (auto* owner = dynamic_cast<TFormIni*>(Aowner); owner != nullptr && !owner->m_inifile.empty())
        m_inifile = owner->m_inifile;
    else
        m_inifile = dialogStateFile();

    m_images = std::make_unique<TImageList>();
    loadSymbols(*m_images, 0, true);
    // Kept so that the destructor can put the program's former log back; it has to be read before
    // this window's own log takes its place further down.
    m_aplog_old = application().processLog;

    createLayout();
    createButtons();
    // The entries are later fetched by these numbers: showSelected fills 0 and 1, frmNewView fills
    // 2.
    statusbar->add(std::make_unique<TStatusBarViewEntry>(0, resourceText(TEXT_OV_STATUS_SOURCE), -1, -1, 0));
    statusbar->add(std::make_unique<TStatusBarViewEntry>(1, resourceText(TEXT_OV_STATUS_NAME), -1, -1, 0));
    statusbar->add(std::make_unique<TStatusBarViewEntry>(2, resourceText(TEXT_OV_STATUS_CAMERA), -1, -1, 0));

    m_appmode = 0;
    m_scene = std::make_unique<ToglScene>();
    m_tree = std::make_unique<TObjviewerTree>(TV);
    // Selecting an entry is what loads it. When the selection is not a source the scene is left as
    // it is, and only the buttons follow.
    TV->OnChanged = [this](QObject*) {
        if (m_tree->isSelectedSource())
            showSelected();
        updateButtons();
    };
    TV->OnRightClick = [this](QObject*) { frmPopup(); };

    createView();

    m_log = std::make_unique<TProcessLogStringsDBView>(Vlog);
    Vlog->setLog(m_log.get());
    // From here on logError and statistics write into this window's log panel.
    application().processLog = m_log.get();

    AniTimer = new QTimer(this);
    AniTimer->setInterval(ANIMATION_MS);
    QObject::connect(AniTimer, &QTimer::timeout, this, [this] { frmTimer(); });

    setTranslation();
    setWindowTitle(windowTitle() + " " + QString::fromStdString(programVersionText()));
    // The start for the first animation step. Left at 0, the first tick would advance the
    // animation by the whole tick count.
    m_otime = getTickCount();
    setDark();
    // Both panels show unless the state says otherwise.
    buttons->trySetDown(OV_CMD_TREE, true);
    buttons->trySetDown(OV_CMD_LOG, true);
    // Calls the iniTags of this class. The button states set just before remain if there is no
    // stored state to read.
    iniFormAction(INI_LOAD, STATE_FLAGS);
    // The stored sizes take effect only here, so this has to follow the load. The rest of each
    // splitter goes to the other part: a window 704 wide with a tree of 200 leaves 504 for the
    // view.
    STV->setSizes({m_plwidth, width() - m_plwidth});
    Slog->setSizes({height() - m_logheight, m_logheight});
    // Loading has only set button states; these calls carry them over to the draw mode and the two
    // panels.
    updateDrawMode();
    frmSetWinVisible(0, buttons->tryIsDown(OV_CMD_TREE));
    frmSetWinVisible(1, buttons->tryIsDown(OV_CMD_LOG));
    updateButtons();
    AniTimer->start();
}

// The widgets are children of the window and are destroyed after this body, later than the scene,
// the tree and the log that they point to. So every such link is cut here before its target goes.
TobjviewerForm::~TobjviewerForm() {
    // No tick may reach frmTimer once the scene is being taken apart.
    AniTimer->stop();
    // The server's callback adds files to this window, so it goes before the tree does.
    delete m_copydata;
    // Has to run here, while this class's iniTags is still the one called and buttons and camera
    // still exist.
    iniFormAction(INI_SAVE, STATE_FLAGS);
    // The sources are stored only if loadSources was called; a window that never took over the old
    // list must not overwrite it. saveSources also updates the buttons, which needs the tree and
    // the scene.
    if (m_appmode == 1)
        saveSources();
    m_scene->reset();
    m_panel->reset();
    // The viewport holds a plain pointer to the scene and must drop it before m_scene is freed.
    m_panel->setScene(nullptr);
    m_panel->freeContext();
    // The handler uses m_tree and the scene, so it must not be called while the tree is cleared.
    TV->OnChanged = nullptr;
    m_scene.reset();
    m_tree.reset();
    // Only the files the viewer opened itself go; the project's stay open.
    if (TResourceManager* manager = getResourceManager())
        manager->deleteResources(OBJVIEWER_RESOURCE_TAG);
    // Done before m_log is freed, so that the application is not left with a pointer to a
    // destroyed log.
    application().processLog = m_aplog_old;
    Vlog->setLog(nullptr);
    m_log.reset();
}

// Commands that run once get group -1, and each switch gets a group of its own, except that the
// two line modes share group 1. The down state of a switch is the only place where its setting is
// held.
void TobjviewerForm::createButtons() {
    addButton(*buttons, OV_CMD_OPEN, 27, TEXT_OV_HINT_OPEN, -1, 0);
    addButton(*buttons, OV_CMD_DELETE, 28, TEXT_OV_HINT_DELETE, -1, 0);
    addButton(*buttons, OV_CMD_RESET, 123, TEXT_OV_HINT_RESET, -1, 0);
    buttons->buttons().add();
    addButton(*buttons, OV_CMD_EXPORT, 33, TEXT_OV_HINT_EXPORT, -1, 0);
    buttons->buttons().add();
    addButton(*buttons, OV_CMD_AXES, 117, TEXT_OV_HINT_AXES, 5, 0);
    addButton(*buttons, OV_CMD_ACTIVE, 14, TEXT_OV_HINT_ACTIVE, 6, 0);
    addButton(*buttons, OV_CMD_NORMALS, 20, TEXT_OV_HINT_NORMALS, 7, 0);
    buttons->buttons().add();
    addButton(*buttons, OV_CMD_LOG, 5, TEXT_OV_HINT_LOG, 8, 1);
    buttons->buttons().addSpaceRight();
    addButton(*buttons, OV_CMD_TREE, 66, TEXT_OV_HINT_TREE, 9, 1);
    buttons->buttons().addSpaceRight();
    addButton(*buttons, OV_CMD_FILLED_LINES, 88, TEXT_OV_HINT_FILLED_LINES, 1, 1);
    addButton(*buttons, OV_CMD_LINES, 48, TEXT_OV_HINT_LINES, 1, 1);
    addButton(*buttonstree, OV_CMD_SEARCH, 14, TEXT_OV_HINT_SEARCH, -1, 0);
    // The search field stands before the search button.
    setControlTag(SProjectSearch, 1);
    buttons->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonsActions(Acommand); };
    buttonstree->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) {
        frmButtonsActions(Acommand);
    };
}

// Drops the line when the application has no log.
void TobjviewerForm::logError(const std::string& Aline) const {
    if (application().processLog != nullptr)
        application().processLog->addError(Aline);
}

int32_t TobjviewerForm::treeWidth() const {
    return m_plwidth;
}

int32_t TobjviewerForm::logHeight() const {
    return m_logheight;
}

// Serves loading and two kinds of saving. With m_savingSources set it writes just the "content"
// child and skips the base class; otherwise it handles the window's layout, switches and camera
// and leaves "content" alone, so the two saves do not overwrite each other.
void TobjviewerForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    if (m_savingSources) {
        TXMLTag* content = Axmltag.getChild("content", true);
        // Clears the list of the last save, which would otherwise stay beside the new entries.
        content->deleteChilds();
        m_tree->save(*content);
        return;
    }
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    if (Amode == INI_SAVE) {
        Axmltag.setParamInt("plwidth", m_plwidth);
        Axmltag.setParamInt("logheight", m_logheight);
        // One bit for each switch: normals (1) and axes (8) down are stored as 9, and on loading 9
        // & 2 is 0, so lines stay up. The values end up in saved state, so existing bits must keep
        // their meaning.
        int32_t look = 0;
        look |= buttons->tryIsDown(OV_CMD_NORMALS) ? LOOK_NORMALS : 0;
        look |= buttons->tryIsDown(OV_CMD_LINES) ? LOOK_LINES : 0;
        look |= buttons->tryIsDown(OV_CMD_FILLED_LINES) ? LOOK_FILLED_LINES : 0;
        look |= buttons->tryIsDown(OV_CMD_AXES) ? LOOK_AXES : 0;
        Axmltag.setParamInt("look", look);
        int32_t visibles = 0;
        visibles |= buttons->tryIsDown(OV_CMD_TREE) ? VISIBLE_TREE : 0;
        visibles |= buttons->tryIsDown(OV_CMD_LOG) ? VISIBLE_LOG : 0;
        visibles |= buttons->tryIsDown(OV_CMD_ACTIVE) ? VISIBLE_ACTIVE : 0;
        Axmltag.setParamInt("visibles", visibles);
        if (ToglCameraInterface* camera = m_panel->getCamera()) {
            TXMLTag* tag = Axmltag.getChild("camera", true);
            // Removes the old values first, so that nothing the present camera does not write is
            // left behind.
            tag->deleteParams();
            tag->deleteChilds();
            camera->save(*tag);
        }
        return;
    }
    // The present value serves as the default, so a missing entry keeps the designed size.
    m_plwidth = Axmltag.getParamInt("plwidth", m_plwidth);
    m_logheight = Axmltag.getParamInt("logheight", m_logheight);
    const int32_t look = Axmltag.getParamInt("look", 0);
    buttons->trySetDown(OV_CMD_NORMALS, (look & LOOK_NORMALS) != 0);
    buttons->trySetDown(OV_CMD_LINES, (look & LOOK_LINES) != 0);
    buttons->trySetDown(OV_CMD_FILLED_LINES, (look & LOOK_FILLED_LINES) != 0);
    buttons->trySetDown(OV_CMD_AXES, (look & LOOK_AXES) != 0);
    // Without a stored value this is 3: tree and log are shown and the active switch is up.
    const int32_t visibles = Axmltag.getParamInt("visibles", VISIBLE_TREE | VISIBLE_LOG);
    buttons->trySetDown(OV_CMD_TREE, (visibles & VISIBLE_TREE) != 0);
    buttons->trySetDown(OV_CMD_LOG, (visibles & VISIBLE_LOG) != 0);
    buttons->trySetDown(OV_CMD_ACTIVE, (visibles & VISIBLE_ACTIVE) != 0);
    if (const TXMLTag* tag = Axmltag.findChild("camera"); tag != nullptr && m_panel->getCamera() != nullptr)
        m_panel->getCamera()->load(*tag);
}

// A missing file, form tag or "content" simply leaves the tree as it is. The mode is set to 1 in
// each case, so the first session, which has nothing to load, still stores its list on closing.
void TobjviewerForm::loadSources() {
    TXMLFile xml;
    if (iniOpenFile(xml, false) && xml.getRoot() != nullptr)
        if (TXMLTag* form = iniGetFormTag(*xml.getRoot(), iniGetFormName(), false))
            if (TXMLTag* content = form->findChild("content"))
                m_tree->load(*content);
    m_appmode = 1;
    updateButtons();
}

// The flag reaches iniTags through the save and must be cleared afterwards, or later saves would
// write no layout. Flags 0 leaves position and size out.
void TobjviewerForm::saveSources() {
    // Through the form-state save, which locks the file and replaces it in one step.
    m_savingSources = true;
    iniFormAction(INI_SAVE, 0);
    m_savingSources = false;
    updateButtons();
}

void TobjviewerForm::add(const std::string& Aobjectfile, bool Aselect) {
    const std::string ext = upperExt(Aobjectfile);
    // The empty check is needed because searching for an empty text succeeds at position 0, and a
    // file without an extension would pass as a 3-D file. ".OBJ" is found at position 1 of the
    // patterns. An extension that fits no branch adds nothing and logs nothing.
    if (ext == ".RES")
        m_tree->addResourceFile(Aobjectfile, Aselect);
    else if (!ext.empty() && std::string_view(OBJECT_PATTERNS).find(ext) != std::string_view::npos)
        m_tree->addObjectFile(Aobjectfile, Aselect);
    if (ext == ".STREAM")
        m_tree->addSceneStreamFile(Aobjectfile, Aselect);
    updateButtons();
}

// Only one entry is selected because selecting loads it into the scene; an empty list changes
// nothing.
void TobjviewerForm::addFiles(const std::vector<std::string>& Anames) {
    bool first = true;
    for (const std::string& name : Anames) {
        add(name, first);
        first = false;
    }
}

bool TobjviewerForm::openCopyData(const std::string& Afolder) {
    // The former server goes first, so that it no longer holds the socket when the new one opens
    // it. If opening fails, m_copydata still points to the new, unopened server.
    delete m_copydata;
    m_copydata = new TobjviewerCopyDataServer(
        [this](const std::vector<std::string>& Anames) { addFiles(Anames); }, this);
    return m_copydata->open(Afolder);
}

// The node is looked up on each call rather than kept, so no stale pointer survives when
// showSelected empties the scene.
ToglSceneNodeInterface* TobjviewerForm::getView() const {
    ToglSceneNodeInterface* root = m_scene ? m_scene->scene() : nullptr;
    return root != nullptr ? root->getChildId(strToGuid(OV_VIEW_ID), true) : nullptr;
}

// Rebuilds the scene from nothing for the present selection, and so also serves to switch normals
// and axes on or off. With no usable source the scene holds the axes at most.
void TobjviewerForm::showSelected() {
    // The active scene is a pointer to a node that the reset removes, so it is cleared first.
    m_scene->setActiveScene(nullptr);
    m_scene->reset();
    TObjviewerSourceInterface* source = m_tree->getSelectedSource();
    TStatusBarViewEntry* ident = statusbar->getEntry(0);
    TStatusBarViewEntry* name = statusbar->getEntry(1);
    // A source can stop being valid while it is still listed, for instance when its file was
    // closed; that is logged, while having no selection is not an error.
    if (source == nullptr || !source->validate()) {
        if (source != nullptr)
            logError(resourceText(TEXT_OV_SOURCE_GONE, {source->getName(false)}));
        ident->clearText();
        name->clearText();
    } else {
        std::unique_ptr<ToglSceneNodeInterface> node = source->load(*m_scene);
        if (node != nullptr) {
            // The id is what getView searches for; without it the node would be drawn, but export,
            // statistics and framing would find nothing.
            node->setId(strToGuid(OV_VIEW_ID));
            if (node->getName().empty())
                node->setName("View");
            // Taken before the move, as node is empty once the scene owns it.
            ToglSceneNodeInterface* view = node.get();
            m_scene->scene()->addChild(std::move(node));
            if (buttons->tryIsDown(OV_CMD_ACTIVE))
                m_scene->setActiveScene(view);
            if (buttons->tryIsDown(OV_CMD_NORMALS))
                addNormals(*view);
        } else {
            logError(resourceText(TEXT_OV_NO_NODE, {source->getName(false)}));
        }
        ident->setText(source->getIdent());
        name->setText(source->getName(true));
    }
    statusbar->update();
    // Stands outside the branch above, so the axes appear without a shown node too. They belong to
    // the root, not to the view.
    if (buttons->tryIsDown(OV_CMD_AXES)) {
        std::unique_ptr<ToglObject> axes;
        TModeller::ks(axes, true);
        if (axes != nullptr)
            static_cast<ToglSceneNode*>(m_scene->scene())->getNode()->addObjectStaticIdent(std::move(axes));
    }
    // Comes after view, normals and axes have been added, so that the bounds take them in.
    m_scene->scene()->validateBound();
    m_panel->update();
}

// Draws the normals of the objects the view refers to into one shared line object. Its node is put
// beside the view, below the root, so what works on getView, such as export and statistics, does
// not take the normals in.
void TobjviewerForm::addNormals(ToglSceneNodeInterface& Aview) {
    ToglObjects* objects = m_scene->objects();
    auto arrowMesh = std::make_unique<ToglObject>(8);
    TModeller::normalsArrow(*arrowMesh);
    // The scene's object list takes over the mesh; the returned pointer stays usable for the calls
    // below.
    ToglObject* arrow = objects->add(std::move(arrowMesh));
    auto normalsNode = std::make_unique<ToglSceneNode>(Aview.getObjects(), "Normals", 0);
    auto lines = std::make_unique<ToglObject>(8);
    TDBSortInt ids(64);
    Aview.getRefObjsTo(ids, true, true);
    // The list counts from 1, and ids that yield no object are passed over.
    for (int32_t i = 1; i <= ids.maxind(); ++i)
        if (ToglObject* object = Aview.getObjects()->getObjectFromId(ids.getItemData(i)))
            TModeller::normals(object->vertices(), arrow, *lines, *normalsNode->getNode());
    // Done once after the loop, when the lines of all objects are in.
    lines->calcBounding();
    normalsNode->getNode()->addObjectStaticIdent(std::move(lines));
    m_scene->scene()->addChild(std::move(normalsNode));
}

// Must be called after anything that changes the selection or the shown node. The axes switch is
// not disabled without a view, since axes can be shown alone; export checks for a view itself.
void TobjviewerForm::updateButtons() {
    const bool hasView = getView() != nullptr;
    buttons->trySetEnable(OV_CMD_DELETE, m_tree->isSelectedSource());
    for (int32_t command : {OV_CMD_NORMALS, OV_CMD_LINES, OV_CMD_FILLED_LINES, OV_CMD_ACTIVE})
        buttons->trySetEnable(command, hasView);
}

// Lines win if both switches are down, and filled is what remains. It only sets the mode, so the
// caller has to repaint.
void TobjviewerForm::updateDrawMode() {
    int32_t mode = ToglSetup::DRAW_FILLED;
    if (buttons->tryIsDown(OV_CMD_LINES))
        mode = ToglSetup::DRAW_LINES;
    else if (buttons->tryIsDown(OV_CMD_FILLED_LINES))
        mode = ToglSetup::DRAW_FILLED_EDGES;
    m_panel->getSetup()->m_drawmode = mode;
}

// Replaces the tree's content with the files the manager holds now, counted from 1, and selects
// the first. Without a manager the tree stays empty.
void TobjviewerForm::fillTreeFromResources() {
    m_tree->reset();
    TResourceManager* manager = getResourceManager();
    for (int32_t i = 1; manager != nullptr && i <= manager->getResourceCount(); ++i)
        m_tree->addResource(manager->getResource(i), i == 1);
}

void TobjviewerForm::statistics() {
    ToglSceneNodeInterface* view = getView();
    if (view == nullptr || application().processLog == nullptr)
        return;
    // Returns the counts as texts in the order of the kinds asked for, so plain[2] belongs to kind
    // 2 while expanded[2] belongs to kind 3.
    auto counts = [view](std::initializer_list<int32_t> Akinds, bool Aexpand) {
        std::vector<std::string> texts;
        for (int32_t kind : Akinds)
            texts.push_back(thousandsText(view->getCount(kind, Aexpand, true)));
        return texts;
    };
    const std::vector<std::string> plain = counts({0, 1, 2, 3}, false);
    application().processLog->addDump(
        resourceText(TEXT_OV_STATISTICS, {plain[0], plain[1], plain[2], plain[3]}));
    const std::vector<std::string> expanded = counts({1, 2, 3}, true);
    application().processLog->addDump(
        resourceText(TEXT_OV_STATISTICS_EXPANDED, {expanded[0], expanded[1], expanded[2]}));
}

void TobjviewerForm::openFiles() {
    std::vector<std::string> files;
    if (!openFilesDialog(this, "", OPEN_PATTERNS, files, true))
        return;
    bool first = true;
    for (const std::string& file : files) {
        // Unlike add, any other extension is passed on as a 3-D file instead of being ignored.
        const std::string ext = upperExt(file);
        if (ext == ".RES")
            m_tree->addResourceFile(file, first);
        else if (ext == ".STREAM")
            m_tree->addSceneStreamFile(file, first);
        else
            m_tree->addObjectFile(file, first);
        first = false;
    }
    updateButtons();
}

void TobjviewerForm::deleteSelected() {
    TObjviewerSourceInterface* source = m_tree->getSelectedSource();
    if (source == nullptr)
        return;
    // Sources of another type give null here, so for them Shift makes no difference and just the
    // entry is removed.
    auto* resource = dynamic_cast<TObjviewerSourceRes*>(source);
    TResourceManagerResource* file = resource != nullptr ? resource->getResource() : nullptr;
    // Shift closes the entry's whole file, but only a file the viewer opened itself.
    if (file != nullptr && file->tag() == OBJVIEWER_RESOURCE_TAG && (getShiftState() & ssShift) != 0) {
        getResourceManager()->deleteResource(file);
        // Closing the file can leave several entries without their resource, not just the selected
        // one, so the tree is asked to drop all that are no longer valid.
        m_tree->deleteInvalid();
    } else {
        m_tree->deleteSource(source);
    }
    // Shows whatever is selected after the removal, or an empty scene.
    showSelected();
    updateButtons();
}

// A switch has already changed its down state when its command arrives; the cases read that state
// and apply it. Unknown commands do nothing.
void TobjviewerForm::frmButtonsActions(int32_t Acommand) {
    switch (Acommand) {
    case OV_CMD_EXPORT:
        if (ToglSceneNodeInterface* view = getView()) {
            TobjviewerExportForm dialog(this);
            if (dialog.exec() == DIALOG_OK)
                dialog.doExport(*view);
        }
        break;
    case OV_CMD_OPEN:
        openFiles();
        break;
    case OV_CMD_DELETE:
        deleteSelected();
        break;
    case OV_CMD_RESET:
        // Starts over: the resources are dropped, the default ones loaded, and only then is the
        // tree filled, since it lists what the manager holds at that moment.
        m_tree->deleteResources();
        m_tree->loadDefault();
        fillTreeFromResources();
        showSelected();
        updateButtons();
        break;
    case OV_CMD_STATISTICS:
        statistics();
        break;
    case OV_CMD_NORMALS:
    // Normals and axes are objects in the scene, so it has to be rebuilt, whereas the line modes
    // below only need another draw mode and a repaint.
    case OV_CMD_AXES:
        showSelected();
        updateButtons();
        break;
    case OV_CMD_LINES:
    case OV_CMD_FILLED_LINES:
        updateDrawMode();
        updateButtons();
        m_panel->update();
        break;
    case OV_CMD_LOG:
        frmSetWinVisible(1, buttons->tryIsDown(OV_CMD_LOG));
        updateButtons();
        break;
    case OV_CMD_TREE:
        frmSetWinVisible(0, buttons->tryIsDown(OV_CMD_TREE));
        updateButtons();
        break;
    case OV_CMD_ACTIVE:
        m_scene->setActiveScene(buttons->tryIsDown(OV_CMD_ACTIVE) ? getView() : nullptr);
        updateButtons();
        m_panel->update();
        break;
    case OV_CMD_SEARCH:
        m_tree->search(SProjectSearch->text().toStdString());
        break;
    default:
        break;
    }
}

void TobjviewerForm::frmPopup() {
    TPopup popup(this);
    popup.addCommand(resourceText(TEXT_OV_MENU_STATISTICS), OV_CMD_STATISTICS, 44, 0, true);
    popup.addSpace();
    popup.addCommand(resourceText(TEXT_OV_MENU_CANCEL), 0, 40, 0, true);
    const int32_t command = popup.popup(QCursor::pos());
    // Cancel carries command 0 and is filtered out here; the real commands start at 1.
    if (command > 0)
        frmButtonsActions(command);
}

void TobjviewerForm::frmSetWinVisible(int32_t Awin, bool Avisible) {
    // The splitters keep the panels in their places while they are hidden.
    if (Awin == 0)
        PTV->setVisible(Avisible);
    else if (Awin == 1)
        Plog->setVisible(Avisible);
}

// Works only with an orbit camera and a shown node. The camera aims at the centre of the node's
// bounding sphere from twice its radius: radius 10 gives 20, while from radius 3750 on the
// distance stays at 7500.
void TobjviewerForm::frmPanic() {
    ToglSceneNodeInterface* view = getView();
    auto* camera = dynamic_cast<ToglOrbitCamera*>(m_panel->getCamera());
    if (view == nullptr || camera == nullptr)
        return;
    // The sphere read next must be up to date, so the bounds are calculated first.
    view->calcBound();
    const TBoundingSphere& sphere = *view->getBoundSphere();
    camera->setPosition(sphere.center);
    camera->setDistance(std::min(2 * sphere.radius, OV_MAX_FRAME_DISTANCE));
    m_panel->update();
    frmNewView();
}

// The text depends on the camera type. An orbit camera shows both points with two decimals, "(
// 1.00, 2.00, 3.00 ) - ( 4.00, 5.00, 6.00 )"; a plan camera shows ranges with one, "X: 0.0 - 10.0,
// Y: 0.0 - 5.0". Without a camera, or with another type, the entry is cleared.
void TobjviewerForm::frmNewView() {
    TStatusBarViewEntry* entry = statusbar->getEntry(2);
    ToglCameraInterface* camera = m_panel->getCamera();
    TFloat3d a{};
    TFloat3d b{};
    if (camera != nullptr)
        camera->getDatatgt(a, b);
    if (camera != nullptr && camera->getTyp() == CAMERA_ORBIT)
        entry->setText("( " + fixed(a.x, 2) + ", " + fixed(a.y, 2) + ", " + fixed(a.z, 2) + " ) - ( " +
                       fixed(b.x, 2) + ", " + fixed(b.y, 2) + ", " + fixed(b.z, 2) + " )");
    else if (camera != nullptr && camera->getTyp() == CAMERA_PLAN)
        entry->setText("X: " + fixed(a.x, 1) + " - " + fixed(b.x, 1) + ", Y: " + fixed(a.y, 1) + " - " +
                       fixed(b.y, 1));
    else
        entry->clearText();
    statusbar->update();
}

void TobjviewerForm::frmTimer() {
    // The time is read once and used for both the step and the new start, so no time is lost
    // between ticks. The unsigned difference survives the counter's wrap: from 4294967290 to 5 it
    // gives 11.
    const uint32_t now = getTickCount();
    if (auto* root = dynamic_cast<ToglSceneNode*>(m_scene->scene()))
        root->fullyUpdateAnimation(now - m_otime);
    m_panel->update();
    m_otime = now;
}

// A double click is passed on after the framing, so the viewport still gets it. Return in the
// search field ends here and does not reach the base class.
bool TobjviewerForm::eventFilter(QObject* Awatched, QEvent* Aevent) {
    if (Awatched == m_panel && Aevent->type() == QEvent::MouseButtonDblClick)
        frmPanic();
    if (Awatched == SProjectSearch && Aevent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Aevent)->key() == Qt::Key_Return) {
        frmButtonsActions(OV_CMD_SEARCH);
        return true;
    }
    return TFormIni::eventFilter(Awatched, Aevent);
}

} // namespace vx
