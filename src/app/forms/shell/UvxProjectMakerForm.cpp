/*
 * Builds the main window and routes its commands. Menu and button clicks arrive in frmMenuAction
 * and frmButtonsAction, which pass them to helper objects for the map, the tree, the project and
 * the generation. The open project is a global fetched through mapProject(); startProject replaces
 * its content, then recalcSectors, refreshMap and updateCommands bring sectors, map, enabled
 * entries and caption up to date. The tree view's selection is the source from which the project
 * tree and the map are synchronised. Construction order matters, since the helpers take references
 * to one another, and the destructor has to undo it with the project still present for the map.
 */
#include "app/forms/shell/UvxProjectMakerForm.h"

#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UAboutForm.h"
#include "app/forms/shell/USplashForm.h"
#include "app/forms/shell/UvxPMApplicationPropertyEditor.h"
#include "app/forms/shell/UvxPMGenerationRun.h"
#include "app/forms/shell/UvxPMMapModes.h"
#include "app/forms/shell/UvxPMMenuCommands.h"
#include "app/forms/shell/UvxPMPreviewForm.h"
#include "app/forms/shell/UvxPMProjectCommands.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxPMSelectionCommands.h"
#include "app/forms/shell/UvxPMTreeEvents.h"
#include "buildings_trees/forms/UvxPMBuildingsPreviewHook.h"
#include "core/UFileUtils.h"
#include "core/UStoredFileNames.h"
#include "core/UTrustee.h"
#include "core/UXMLFile.h"
#include "forms/resources/UProcessLogDBView.h"
#include "pictures/UvxPMPictureNew.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMVersionQuestion.h"
#include "render/forms/UoglObjChoicePreview.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPages.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace vx {

namespace {

// The form keeps where it stood and how large it was, besides its own keys.
constexpr int32_t STATE_FLAGS = INI_POSITION | INI_SIZE;
// Neither splitter lets its part shrink below this.
constexpr int32_t SPLIT_MIN = 75;
// The least width and height of the map itself, below its button bar.
constexpr int32_t MAP_MIN = 100;
// Design sizes in unscaled pixels, from here to CLIENT_HEIGHT; the code passes them through
// apGetDPIScaled wherever it uses them, so a new use has to do the same.
constexpr int32_t BAR_HEIGHT = 26;
constexpr int32_t STATUS_HEIGHT = 24;
constexpr int32_t PLEFT_WIDTH = 200;
constexpr int32_t PLOG_HEIGHT = 127;
constexpr int32_t PPROP_HEIGHT = 209;
constexpr int32_t SEARCH_WIDTH = 180;
constexpr int32_t CLIENT_WIDTH = 865;
constexpr int32_t CLIENT_HEIGHT = 526;
// Symbols of the bars and menus: the strip drawn for the current scheme.
constexpr int32_t MAIN_SYMBOLS = 0;
// Backups kept of a project file that is replaced.
constexpr int BACKUP_COUNT = 5;
constexpr const char* PROJECT_EXTENSION = "vxpm";
// Bits of the stored "view".
constexpr int32_t VIEW_SECTORINFO = 1;
// Each view flag is a separate power of two, so the sum can be taken apart again. The values go
// into the stored state: renumbering one would make iniTags misread states written earlier.
constexpr int32_t VIEW_CELLGRID = 2;
constexpr int32_t VIEW_VERTICES = 4;
constexpr int32_t VIEW_LOG = 8;

// One entry of the menu bar: a head (text only) or an item of the menu above it.
// The menu, button and hint texts of the window lie in one block of the text table; the
// tables name them by their place in it.
constexpr int32_t mainText(int32_t Aoffset) {
    // An offset of 0 is the window caption itself. Because the tables hold only offsets, inserting
    // a text in the middle of the block shifts every entry behind it.
    return TEXT_MAIN_CAPTION + Aoffset;
}

// Rows are read from top to bottom: a row with command 0 opens a menu, and the rows after it
// belong to that menu until the next head. The table therefore has to begin with a head.
struct TMenuRow {
    int32_t command; // 0 for a menu head
    int32_t text;
    int32_t image;
    TShortCut shortcut;
    bool spaceafter;
};

// The modifiers lie above the key code, so they can be combined by adding: SC_CTRL + 'O' is 0x4000
// + 0x4F = 0x404F. Each may be added only once per shortcut, because SC_SHIFT twice gives 0x4000,
// which is SC_CTRL.
constexpr TShortCut SC_SHIFT = 0x2000;
constexpr TShortCut SC_CTRL = 0x4000;
constexpr TShortCut SC_ALT = 0x8000;
// Counts from 1: fkey(1) is 0x70 and fkey(12) is 0x7B. An argument of 0 would yield 0x6F, which is
// no function key.
constexpr TShortCut fkey(int32_t An) {
    return static_cast<TShortCut>(0x70 + An - 1);
}
// Letters can stand in the table as capital characters because their key codes are the same
// numbers. Delete has no such character, and 0x2E as a character would be the full stop.
constexpr TShortCut SC_DELETE = 0x2E;

// A new command needs its own case in frmMenuAction; without one it goes to forwardMenuCommand.
// updateCommands enables 113, 120 to 123 and 133 by their literal numbers, so renumbering those
// rows means changing it too.
constexpr TMenuRow MENU_ROWS[] = {
    {0, mainText(2), -1, 0, false},
    {101, mainText(3), 2, SC_CTRL + 'O', false},
    {134, mainText(6), 20, SC_CTRL + 'V', false},
    {139, mainText(4), 34, SC_CTRL + fkey(2), false},
    {140, mainText(5), 51, fkey(12), true},
    {104, mainText(8), 0, SC_CTRL + 'N', false},
    {105, mainText(9), 3, SC_CTRL + SC_SHIFT + 'O', false},
    {MENU_SAVE, mainText(10), 4, SC_CTRL + 'S', false},
    {MENU_SAVE_AS, mainText(11), 65, SC_CTRL + SC_SHIFT + 'S', false},
    {108, mainText(12), 31, fkey(2), true},
    {124, mainText(31), 39, fkey(5), false},
    {125, mainText(32), 38, 0, false},
    {141, mainText(30), 35, fkey(6), false},
    {130, mainText(33), 35, 0, true},
    {MENU_CLOSE, mainText(7), 40, SC_ALT + fkey(4), false},
    {0, mainText(13), -1, 0, false},
    {111, mainText(15), 93, SC_SHIFT + fkey(1), false},
    {110, mainText(14), 92, SC_SHIFT + fkey(2), false},
    {112, mainText(22), 94, SC_SHIFT + fkey(3), false},
    {113, mainText(23), 94, SC_SHIFT + fkey(4), false},
    {114, mainText(24), 94, SC_SHIFT + fkey(5), false},
    {115, mainText(25), 89, SC_SHIFT + fkey(6), false},
    {116, mainText(26), 90, SC_SHIFT + fkey(7), false},
    {138, mainText(28), 37, SC_SHIFT + fkey(9), false},
    {136, mainText(27), 95, SC_SHIFT + fkey(10), false},
    {0, mainText(16), -1, 0, false},
    {120, mainText(17), 34, SC_CTRL + 'P', false},
    {121, mainText(18), 20, SC_CTRL + 'V', false},
    {122, mainText(19), 33, SC_CTRL + 'S', false},
    {123, mainText(20), 30, SC_CTRL + SC_DELETE, false},
    {133, mainText(21), 123, SC_SHIFT + 'P', false},
    {0, mainText(34), -1, 0, false},
    {126, mainText(35), 79, SC_CTRL + 'A', false},
    {128, mainText(38), 48, SC_ALT + 'C', false},
    {129, mainText(37), 88, SC_ALT + 'P', false},
    {127, mainText(36), 7, SC_ALT + 'I', true},
    {132, mainText(71), 44, SC_ALT + fkey(1), false},
};

// One entry of a button bar; a command of 0 is a gap.
struct TButtonRow {
    // Ends up in the switch of frmButtonsAction, whichever of the three bars the button is on.
    int32_t command;
    // Number of a text in the text table; fillBar looks the text up when the button is made.
    int32_t hint;
    int32_t image;
    int32_t group;
    bool right;
    // Makes fillBar add an empty entry ahead of this button, which gives the gap.
    bool spaceBefore;
};

// The enabled state of button 12 is what updateCommands copies to menu entry 113, so the two
// numbers belong together.
constexpr TButtonRow APP_BUTTONS[] = {
    {2, mainText(43), 0, -1, false, false},
    {3, mainText(44), 3, -1, false, false},
    {CMD_SAVE, mainText(45), 4, -1, false, false},
    {6, mainText(59), 31, -1, false, false},
    {CMD_AUTO_SECTORS, mainText(60), 36, 1, false, true},
    {9, mainText(47), 93, -1, false, true},
    {10, mainText(46), 92, -1, false, false},
    {11, mainText(48), 94, -1, false, false},
    {12, mainText(49), 94, -1, false, false},
    {13, mainText(50), 94, -1, false, false},
    {14, mainText(51), 89, -1, false, false},
    {15, mainText(52), 90, -1, false, false},
    {19, mainText(54), 37, -1, false, false},
    {20, mainText(53), 95, -1, false, false},
    {32, mainText(69), 116, -1, false, true},
};
// The down state of the mode and view buttons is itself the setting: frmButtonsAction and
// updateCommands read it back from the bar instead of keeping a copy in the form.
constexpr TButtonRow MAP_BUTTONS[] = {
    {CMD_ZOOM_WINDOW, mainText(65), 78, 2, false, true},
    {CMD_SHOW_ALL, mainText(63), 79, 2, false, false},
    {CMD_PICK, mainText(68), 46, 3, false, true},
    {CMD_CONSTRUCT, mainText(66), 27, 3, false, false},
    {CMD_DELETE_MODE, mainText(67), 28, 3, false, false},
    {CMD_VIEW_VERTICES, mainText(62), 88, 4, true, false},
    {CMD_VIEW_CELLGRID, mainText(61), 48, 4, true, false},
    {CMD_VIEW_SECTORINFO, mainText(64), 7, 5, true, false},
};
// updateCommands enables the last three by the type of the selected tree entry; it leaves the
// search button alone, since a search needs no selection.
constexpr TButtonRow TREE_BUTTONS[] = {
    {CMD_SEARCH, mainText(41), 14, -1, false, false},
    {CMD_PROPERTIES, mainText(55), 34, -1, false, true},
    {CMD_PREVIEW, mainText(56), 20, -1, false, false},
    {CMD_DELETE, mainText(58), 30, -1, false, true},
};

// Takes the table by reference to an array, so N follows from the table and a row can be added
// without adjusting a count.
template <size_t N>
void fillBar(TButtonBarOwn& Abar, const TImageList& Aimages, const TButtonRow (&Arows)[N]) {
    Abar.SetImages(&Aimages);
    for (const TButtonRow& row : Arows) {
        if (row.spaceBefore)
            Abar.buttons().add();
        // The bar takes over ownership of the button. The text is resolved here once, so the hint
        // keeps the wording it had when the bar was filled.
        Abar.buttons().add(std::make_unique<TButtonBarViewEntryButton>(
            row.command, row.image, resourceText(row.hint), "", "", 0, row.group, row.right ? 1 : 0));
    }
}

// An empty list gives false. The callers rely on -1 being in none of their lists to express that
// nothing is selected.
bool oneOf(int32_t Ak, std::initializer_list<int32_t> Atypes) {
    return std::find(Atypes.begin(), Atypes.end(), Ak) != Atypes.end();
}

// The Qt parent owns the panel and deletes it; the returned pointer is for use only.
TEmptyPanel* addPanel(QWidget* Aowner, const char* Aname) {
    auto* panel = new TEmptyPanel(Aowner);
    panel->setObjectName(Aname);
    return panel;
}

// The parts cannot be collapsed, so dragging stops at their minimum size instead of making them
// vanish. The log is hidden through its visibility, not by the splitter.
TSplitterC* addSplitter(Qt::Orientation Aorientation, QWidget* Aowner, const char* Aname) {
    auto* splitter = new TSplitterC(Aorientation, Aowner);
    splitter->setObjectName(Aname);
    splitter->setChildrenCollapsible(false);
    splitter->Dark = true;
    return splitter;
}

} // namespace

// Yields null both when the global is null and when it holds a project of another class, so
// callers have to test the result before they use it.
TvxPMProject* mapProject() {
    return dynamic_cast<TvxPMProject*>(vxPMProject);
}

// Works in order of dependency: widgets, then texts and symbols, then the project, then menus and
// buttons, then the tree and map over that project, and last the helpers that refer to them. The
// stored state is loaded at the very end because iniTags runs button commands, and these reach
// m_map, m_tree and m_painter, which must exist by then.
TvxProjectMakerForm::TvxProjectMakerForm(QWidget* Aowner) : TFormIni(Aowner), m_idle(this) {
    setObjectName("vxProjectMakerForm");
    resize(apGetDPIScaled(CLIENT_WIDTH), apGetDPIScaled(CLIENT_HEIGHT));
    buildParts();
    setTranslation();
    loadSymbols(IL1, MAIN_SYMBOLS, true);

    m_generation = std::make_unique<TvxPMGenerationRun>(*this, m_idle);
    registerServices();
    // Has to run before the tree and the map are made, as both receive the result of mapProject()
    // in their constructors.
    TvxPMProject::setup();

    buildMenus();
    // frmStatusMessage finds an entry by the number given here; a text for a number without an
    // entry is dropped.
    statbar->add(std::make_unique<TStatusBarViewEntry>(STATUS_POSITION,
                                                       resourceText(TEXT_MAIN_STATUS_POSITION), -1, -1, 0));
    statbar->add(std::make_unique<TStatusBarViewEntry>(STATUS_ACTIVITY,
                                                       resourceText(TEXT_MAIN_STATUS_ACTIVITY), -1, -1, 0));
    buildButtons();
    // Automatic sector calculation is on at every start.
    buttonsApp->trySetDown(CMD_AUTO_SECTORS, true);
    menubar->menu()->checkSpace();

    // The form owns the log, while the rest of the program reaches it through
    // application().processLog. The destructor has to withdraw that pointer before the log goes.
    m_log = std::make_unique<TProcessLogStringsDBView>(Vlog);
    Vlog->setLog(m_log.get());
    application().processLog = m_log.get();
    TApplicationStatusbar::setForm(this);
    m_tree = std::make_unique<TvxPMProjectTree>(*TVPV, mapProject());
    setProjectTree(m_tree.get());

    // Qt's parent Pview would delete the map too, but only after the form's members are gone; the
    // destructor therefore deletes it by hand.
    m_painter = new TvxPMPainterControl(Pview, mapProject());
    m_painter->setObjectName("painter");
    Pview->layout()->addWidget(m_painter);
    // Lets eventFilter see the map's mouse releases before the map handles them.
    m_painter->installEventFilter(this);

    setDark();
    m_invalidSectors = false;
    // Each of the next three objects is given the ones made before it: the map modes need the
    // property editor, and the tree events need the map modes. Swapping them would dereference a
    // pointer that is still empty.
    m_propedit = std::make_unique<TvxPMApplicationPropertyEditor>(this, PVprop, m_painter);
    m_map = std::make_unique<TvxPMMapModes>(*this, *m_painter, *m_tree, *m_propedit);
    m_treeEvents = std::make_unique<TvxPMTreeEvents>(*this, *m_tree, *m_painter, *m_map);
    m_treeEvents->connectTreeEvents();
    // The map's callbacks use m_map without a test. That holds because they are set only after it
    // is made, and the destructor deletes the map while m_map still exists.
    m_painter->onPick = [this](TPainterControl*) { m_map->frmPick(); };
    m_painter->onCnstrctnPoint = [this](TvxPMPainterControl*) { m_map->frmNewPointConstruction(); };
    m_painter->onCnstrctnFinish = [this](TvxPMPainterControl*) { m_map->frmFinishConstruction(); };
    m_painter->onCnstrctnAbort = [this](TvxPMPainterControl*) { m_map->frmAbortConstruction(); };
    PVprop->OnChangedData = [this](QObject*) { m_map->frmPropertyChanged(); };
    m_selectionCommands =
        std::make_unique<TvxPMSelectionCommands>(this, m_tree.get(), m_painter, m_log.get());
    m_projectCommands = std::make_unique<TvxPMProjectCommands>(this, m_tree.get());
    m_menuCommands = std::make_unique<TvxPMMenuCommands>(this, m_tree.get());
    // A click of this kind reaches m_propedit->action() through the PVprop branch of frmActions,
    // while a changed value takes the other path, through OnChangedData to m_map.
    PVprop->OnExtendedClick = [this](QObject* Asender) { frmActions(Asender); };
    // The kit's key handling, which also feeds the key state that cancels long runs, comes
    // with the first polish.
    ensurePolished();

    m_inifile = dialogStateFile();
    // Without a stored state the design layout holds: the view buttons up, the log hidden.
    showLog(false);
    iniFormAction(INI_LOAD, STATE_FLAGS);
}

// The last project and the window state are written first, while the project, the bars and the
// splitters they are read from still exist.
TvxProjectMakerForm::~TvxProjectMakerForm() {
    saveLastProject();
    iniFormAction(INI_SAVE, STATE_FLAGS);
    // The property editor was given the map's pointer, so it goes before the map does.
    m_propedit.reset();
    // The map's layers may still be rendering sector previews from the project's pictures on
    // a job of their own; the map goes (waiting for them) before the project does.
    delete m_painter;
    m_painter = nullptr;
    // The global tree pointer and the view's change callback are cleared before the project is
    // closed, so that nothing reaches the tree through them while done() runs.
    setProjectTree(nullptr);
    TVPV->OnChanged = nullptr;
    TvxPMProject::done();
    m_tree.reset();
    unregisterServices();
    // Another log may have been installed since; only the form's own is withdrawn.
    if (application().processLog == m_log.get())
        application().processLog = nullptr;
    // The view is a child widget and is deleted by the QWidget base, after m_log as a member has
    // been destroyed. Without this it would hold a dangling pointer in between.
    Vlog->setLog(nullptr);
}

// Creates the widgets without menu entries or buttons. Slog stacks SPLeft1 above the log panel,
// and SPLeft1 puts the left column beside the map panel. The map itself is added to Pview's layout
// later by the constructor, because it needs the project.
void TvxProjectMakerForm::buildParts() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menubar = new TMenuBarViewOwn(this);
    menubar->setObjectName("menubar");
    menubar->setFixedHeight(apGetDPIScaled(BAR_HEIGHT));
    buttonsApp = new TButtonBarOwn(this);
    buttonsApp->setObjectName("buttonsApp");
    buttonsApp->setFixedHeight(apGetDPIScaled(BAR_HEIGHT));

    Slog = addSplitter(Qt::Vertical, this, "Slog");
    SPLeft1 = addSplitter(Qt::Horizontal, Slog, "SPLeft1");
    Pleft = addPanel(SPLeft1, "Pleft");
    auto* left = new QVBoxLayout(Pleft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    buttonspv = new TButtonBarOwn(Pleft);
    buttonspv->setObjectName("buttonspv");
    buttonspv->setFixedHeight(apGetDPIScaled(BAR_HEIGHT));
    SProjectSearch = new QLineEdit(buttonspv);
    SProjectSearch->setObjectName("SProjectSearch");
    SProjectSearch->setFrame(false);
    // The field is placed by hand and is in no layout. At a scale of 1 it is 26 - 4 = 22 pixels
    // high and starts at 2, which leaves 2 pixels of the bar above and below it.
    SProjectSearch->setGeometry(2, 2, apGetDPIScaled(SEARCH_WIDTH), apGetDPIScaled(BAR_HEIGHT) - 4);
    SProjectSearch->setToolTip("IDS_FvxPM_TBSearch_H");
    TVPV = new TTreeViewOwn(Pleft);
    TVPV->setObjectName("TVPV");
    PVprop = new TParamViewOwn(Pleft);
    PVprop->setObjectName("PVprop");
    PVprop->setFixedHeight(apGetDPIScaled(PPROP_HEIGHT));
    left->addWidget(buttonspv);
    // Only the tree stretches; the bar and the property view have fixed heights, so the tree takes
    // whatever height is left.
    left->addWidget(TVPV, 1);
    left->addWidget(PVprop);

    Pview = addPanel(SPLeft1, "Pview");
    auto* view = new QVBoxLayout(Pview);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(0);
    buttons = new TButtonBarOwn(Pview);
    buttons->setObjectName("buttons");
    buttons->setFixedHeight(apGetDPIScaled(BAR_HEIGHT));
    view->addWidget(buttons);
    SPLeft1->addWidget(Pleft);
    SPLeft1->addWidget(Pview);
    // Index 1 is the map panel: when the window grows the map gets the extra width and the left
    // column keeps its own.
    SPLeft1->setStretchFactor(1, 1);
    // The same unscaled limit is applied to the stored sizes in iniTags; if the two differed, a
    // restored width could be one the splitter refuses.
    Pleft->setMinimumWidth(SPLIT_MIN);
    // The map keeps room to work in: a window made small takes the room from the log and the
    // left column first.
    Pview->setMinimumSize(apGetDPIScaled(MAP_MIN), apGetDPIScaled(BAR_HEIGHT + MAP_MIN));

    Plog = addPanel(Slog, "Plog");
    auto* log = new QVBoxLayout(Plog);
    log->setContentsMargins(0, 0, 0, 0);
    Vlog = new TProcessLogDBView(Plog);
    Vlog->setObjectName("Vlog");
    log->addWidget(Vlog);
    Slog->addWidget(SPLeft1);
    Slog->addWidget(Plog);
    // Index 0 is the upper part, so extra height goes to it and not to the log.
    Slog->setStretchFactor(0, 1);
    Plog->setMinimumHeight(SPLIT_MIN);

    statbar = new TStatusBarViewOwn(this);
    statbar->setObjectName("statbar");
    statbar->setFixedHeight(apGetDPIScaled(STATUS_HEIGHT));
    layout->addWidget(menubar);
    layout->addWidget(buttonsApp);
    layout->addWidget(Slog, 1);
    layout->addWidget(statbar);
    // QSplitter treats these as proportions when they do not add up to its real size. The first
    // pair is 200 and 865 - 200 = 665 before scaling; the second adds up to more than the client
    // height and is fitted when the window is laid out.
    SPLeft1->setSizes({apGetDPIScaled(PLEFT_WIDTH), apGetDPIScaled(CLIENT_WIDTH - PLEFT_WIDTH)});
    Slog->setSizes({apGetDPIScaled(CLIENT_HEIGHT), apGetDPIScaled(PLOG_HEIGHT)});
    // Every part paints with the program's palette, so that its texts stay readable in the
    // dark scheme as in the light one.
    for (TPanelDark* part : std::initializer_list<TPanelDark*>{buttonsApp, Pleft, buttonspv, TVPV, PVprop,
                                                               Pview, buttons, Plog, statbar})
        part->Setdark(true);
}

// Turns the flat table into menus by remembering the head added last. The log entry follows after
// the table because it sits in the bar itself, beside the heads, and acts as a switch.
void TvxProjectMakerForm::buildMenus() {
    menubar->images = &IL1;
    TMenuBarViewEntry* head = nullptr;
    for (const TMenuRow& row : MENU_ROWS) {
        auto entry = std::make_unique<TMenuBarViewEntry>(row.command, row.image, resourceText(row.text), "",
                                                         row.shortcut, row.spaceafter ? 1 : 0, false);
        if (row.command == 0) {
            entry->backcolor = schemeMenuBack;
            // addChild takes ownership and returns the stored entry, so head stays usable after
            // the unique_ptr has been moved away.
            head = menubar->menu()->addChild(std::move(entry));
        } else {
            head->addChild(std::move(entry));
        }
    }
    auto log =
        std::make_unique<TMenuBarViewEntry>(MENU_LOG, 5, "", resourceText(TEXT_MAIN_LOG_HINT), 0, 0, true);
    menubar->menu()->addChild(std::move(log));
    menubar->onMenuclick = [this](const void*, int32_t Acommand, TMenuBarViewEntry*) {
        frmMenuAction(Acommand);
    };
}

void TvxProjectMakerForm::buildButtons() {
    fillBar(*buttonsApp, IL1, APP_BUTTONS);
    fillBar(*buttons, IL1, MAP_BUTTONS);
    fillBar(*buttonspv, IL1, TREE_BUTTONS);
    // The search field sits in front of the tree bar's first button.
    SProjectSearch->setProperty("tag", 1);
    // All three bars share one handler that sees just the number, so a command number must mean
    // the same thing on each of them.
    for (TButtonBarOwn* bar : {buttonsApp, buttons, buttonspv})
        bar->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonsAction(Acommand); };
}

// Installs hooks that are shared by the whole program and lead back to this form or its helpers.
// unregisterServices takes them out in the reverse order; a hook added here needs its counterpart
// there.
void TvxProjectMakerForm::registerServices() {
    m_idle.install();
    // Qt stacks override cursors, so each call with true has to be followed by one with false, or
    // the wait cursor stays.
    setPictureWaitCursorHook([](bool Abusy) {
        if (Abusy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    registerBuildingsPreview();
    registerObjChoicePreview();
    // A project of a newer program version is read only when the user says so.
    installProjectVersionQuestion(this);
}

void TvxProjectMakerForm::unregisterServices() {
    removeProjectVersionQuestion();
    setObjChoicePreviewFactory(nullptr);
    setBuildingsPreviewHook(nullptr);
    setPictureWaitCursorHook(nullptr);
    m_idle.uninstall();
    // The status bar form is set in the constructor, not in registerServices. It is cleared only
    // if it still is this window, so that another form's registration survives.
    if (TApplicationStatusbar::getForm() == this)
        TApplicationStatusbar::setForm(nullptr);
}

// Opens the given file, or, with an empty name, starts in the mode the project holds. The name is
// made absolute before the work folder is set, because a relative name is resolved against the
// current directory, which that call may move.
void TvxProjectMakerForm::initProject(const std::string& AprojectFilename) {
    TvxPMProject* current = mapProject();
    if (AprojectFilename.empty()) {
        startProject(current ? current->getStartmode() : START_NEW, std::string());
        return;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(AprojectFilename, error);
    setWorkDirectory("projectBuilder", absolute.parent_path().string() + "/");
    const std::filesystem::path relative = std::filesystem::relative(absolute, error);
    // No relative path exists between two drives, for instance; relative() then gives an empty
    // path and the absolute name is used.
    startProject(START_FILE, relative.empty() ? absolute.string() : relative.string());
}

// Runs in three phases: settle the file name, read the document, and only then clear the old
// project and fill it again. Without a file to load it starts a new project, which also covers an
// unknown mode.
void TvxProjectMakerForm::startProject(int32_t Amode, const std::string& Afilename) {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    std::string filename = Afilename;
    bool load = false;
    switch (Amode) {
    case START_LAST:
        initWorkDirectory("projectBuilder", true);
        // When no last project is found, load stays false and a new project is started without a
        // message.
        load = TvxPMProjectInterface::loadLastProjectfile(filename);
        break;
    case START_FILE:
        // The result is not tested here, in contrast to START_LAST: load is set in either case, so
        // a name that cannot be read ends in the message below.
        if (filename.empty())
            TvxPMProjectInterface::loadLastProjectfile(filename);
        load = true;
        break;
    case START_NEW:
        initWorkDirectory("projectBuilder", true);
        break;
    default:
        break;
    }
    // A file that cannot be read as a project (missing, damaged, cut short, declined) is
    // refused before the open project is touched: the user keeps it and is told why.
    TXMLFile document;
    if (load) {
        // An empty string means success; otherwise it is the reason to show. The document read
        // here is handed to load() further down.
        if (const std::string reason = current->readDocument(filename, document); !reason.empty()) {
            // The project of the command line is read before the window shows: its message
            // waits for the window.
            if (isVisible())
                showMessageDialog(this, reason, 1);
            else
                QTimer::singleShot(0, this, [this, reason] { showMessageDialog(this, reason, 1); });
            // The old project stays open, so map, caption and enabled entries are brought in line
            // with it again.
            refreshMap();
            return;
        }
    }
    // Shown at once while the project loads; it goes when the sectors are computed.
    TSplashForm splash(this, SPLASH_PICTURE, nullptr);
    splash.showupdate();
    // The tree is emptied before the project it displays is reset.
    m_tree->reset();
    {
        // The write lock covers reset and load together, so that no reader holding the lock meets
        // a half-filled project. The block ends it before the map and the sector calculation turn
        // to the project.
        TWriteGuard guard(*current);
        current->reset();
        // A load that fails further on has logged its reason; the project stays as it left it.
        if (load)
            current->load(filename, document);
        else
            current->newProject();
    }
    m_painter->showStoredView();
    // Called directly and not through invalidateSectors, so a freshly opened project gets its
    // sectors even with automatic calculation switched off.
    recalcSectors();
}

int32_t TvxProjectMakerForm::loggedLines() const {
    TReadGuard guard(*m_log);
    return m_log->lines().maxind();
}

// Collects the texts of lines flagged as errors behind the mark; other lines are passed over. The
// texts are copied under the read lock, so the caller may use them after it is released.
std::vector<std::string> TvxProjectMakerForm::errorsSince(int32_t Acount) const {
    TReadGuard guard(*m_log);
    const TDBProcessLogStrings& lines = m_log->lines();
    std::vector<std::string> errors;
    for (int32_t i = Acount + 1; i <= lines.maxind(); ++i)
        if (lines.getFlag(i) == PROCESSLOG_ERROR)
            errors.push_back(m_log->lineText(PROCESSLOG_ERROR, lines.getLine(i)));
    return errors;
}

void TvxProjectMakerForm::saveLastProject() {
    if (TvxPMProject* current = mapProject())
        current->saveLastProjectfile();
}

// For a changed file a.vxpm the title ends in "[ a.vxpm, " plus the text for changed and " ]".
// Without a project the brackets stay empty.
void TvxProjectMakerForm::updateCaption() {
    TvxPMProject* current = mapProject();
    std::string caption = resourceText(TEXT_MAIN_CAPTION) + " " + getProgramVersion(true) + " [ ";
    if (current) {
        caption += current->getFilename();
        if (current->getChanged())
            caption += ", " + resourceText(TEXT_MAIN_CAPTION_CHANGED);
    }
    caption += " ]";
    setWindowTitle(QString::fromStdString(caption));
}

// To be called after a change to the project that affects the sectors. With automatic calculation
// on they are computed at once; otherwise the work is noted in m_invalidSectors until checkSectors
// or another recalculation does it.
void TvxProjectMakerForm::invalidateSectors() {
    if (buttonsApp->tryIsDown(CMD_AUTO_SECTORS)) {
        recalcSectors();
    } else {
        m_invalidSectors = true;
        // The project changed all the same: the caption shows it unsaved at once.
        updateCommands();
    }
}

void TvxProjectMakerForm::checkSectors() {
    if (m_invalidSectors)
        recalcSectors();
}

// Calculates at once, whatever the button for automatic calculation says, and ends by refreshing
// the map. Without a project it does nothing and leaves the flag as it was.
void TvxProjectMakerForm::recalcSectors() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    {
        TBusyCursor busy;
        // Ends a running construction, zoom or delete mode before the sectors change, so each
        // recalculation puts the map back to navigation.
        m_map->setEditMode(MAP_MODE_NAVIGATE);
        current->calcSectors();
        m_invalidSectors = false;
    }
    const TvxPMProjectCommands::TSectorTotals totals = TvxPMProjectCommands::sectorTotals(*current);
    // The comparison is unsigned, so a total that went negative counts as huge and still warns: -1
    // sectors become 4294967295. Reaching a limit exactly gives no warning. It is only a warning;
    // the sectors are kept.
    if (static_cast<uint32_t>(totals.sectors) > static_cast<uint32_t>(SECTORS_WARN_COUNT) ||
        static_cast<uint64_t>(totals.points) > static_cast<uint64_t>(SECTORS_WARN_GRIDPOINTS))
        m_log->addWarning(resourceText(TEXT_MAIN_SECTORS_TOO_MANY));
    refreshMap();
}

void TvxProjectMakerForm::refreshMap() {
    TBusyCursor busy;
    // A project may have no zero point; the map then keeps the one it has.
    if (TvxPMProject* current = mapProject())
        if (const TFloat3d* zero = current->getZero())
            m_painter->moveZero(TFloat2d{zero->x, zero->y});
    m_painter->updateview();
    updateCommands();
    syncSelection();
}

// The one place where enabled entries, map appearance and caption are derived from the selection
// and the buttons. Call it after anything that changes one of them; it changes no project data.
void TvxProjectMakerForm::updateCommands() {
    // Type 0 stands for no usable selection and becomes -1, which is in none of the lists below,
    // so every entry that depends on the type is switched off.
    const int32_t k = m_tree->selection().activetype() == 0 ? -1 : m_tree->selection().activetype();
    // The numbers are the types of tree entries. Type 7, for example, can be edited but not
    // deleted, type 1 can be previewed only, and type 51 is in all three lists.
    const bool canDelete = oneOf(k, {21, 31, 41, 51, 511, 61, 611, 6111, 71});
    const bool canEdit = oneOf(k, {7, 21, 31, 41, 51, 511, 61, 611, 6111, 71});
    const bool canPreview = oneOf(k, {1, 5, 6, 51, 511, 61, 611, 6111, 71});
    buttonspv->trySetEnable(CMD_DELETE, canDelete);
    buttonspv->trySetEnable(CMD_PROPERTIES, canEdit);
    buttonspv->trySetEnable(CMD_PREVIEW, canPreview);
    // getConstructMode() answers with navigation when there is nothing to construct, so the button
    // would have no effect then.
    buttons->trySetEnable(CMD_CONSTRUCT, m_map->getConstructMode() != MAP_MODE_NAVIGATE);
    // 120, 121 and 123 follow the same conditions as the three tree buttons, so menu and bar
    // agree. 122 and 133 have lists of their own and no button to match here.
    menubar->trySetEnable(120, canEdit, false);
    menubar->trySetEnable(121, canPreview, false);
    menubar->trySetEnable(122, oneOf(k, {1, 5, 6, 7, 31, 41, 51, 61, 71, 511, 711}), false);
    menubar->trySetEnable(123, canDelete, false);
    menubar->trySetEnable(133, oneOf(k, {2, 3, 4, 5, 6, 7, 51, 61, 71}), false);
    menubar->trySetEnable(113, buttonsApp->tryIsEnable(12), false);

    // Clears just the three bits that belong to buttons and sets them again from the buttons;
    // other appearance bits pass through. Setting one of the three on the map directly would
    // therefore last only until the next call.
    uint32_t appearance = m_painter->appearance() &
                          ~(MAP_APPEARANCE_SECTORINFO | MAP_APPEARANCE_CELLGRID | MAP_APPEARANCE_VERTICES);
    if (buttons->tryIsDown(CMD_VIEW_SECTORINFO))
        appearance |= MAP_APPEARANCE_SECTORINFO;
    if (buttons->tryIsDown(CMD_VIEW_CELLGRID))
        appearance |= MAP_APPEARANCE_CELLGRID;
    if (buttons->tryIsDown(CMD_VIEW_VERTICES))
        appearance |= MAP_APPEARANCE_VERTICES;
    m_painter->setAppearance(appearance);
    updateCaption();
}

// Carries the view's selection to the project tree and to the map. With nothing selected the map
// receives an empty id.
void TvxProjectMakerForm::syncSelection() {
    TTreeViewEntry* selected = TVPV->selected();
    m_tree->selection().setSelection(selected);
    m_painter->setSelected(selected ? selected->tagid() : TGUID{});
    TVPV->showSelected(false);
}

// Selects the entry with the object's id, then passes the selection on to the map. An object
// without an entry leaves the present selection as it is.
void TvxProjectMakerForm::selectObject(const TvxPMObjectBIM& Aobject) {
    if (TTreeViewEntry* entry = TVPV->root()->search(Aobject.getId(), true)) {
        TVPV->resetSelected(entry, false, true, false);
        syncSelection();
    }
}

// Tells its three sources apart by the sender's address; any other sender is ignored.
void TvxProjectMakerForm::frmActions(QObject* Asender) {
    if (Asender == TVPV) {
        // Goes through the button's own event, so it does the same as a click on it, and is
        // skipped while updateCommands has the button disabled.
        if (buttonspv->tryIsEnable(CMD_PROPERTIES))
            buttonspv->event(CMD_PROPERTIES);
    } else if (Asender == m_painter) {
        // Escape, which aborts a construction, goes to the map the user clicked in.
        m_painter->setFocus(Qt::MouseFocusReason);
    } else if (Asender == PVprop) {
        m_propedit->action();
        m_painter->updateview();
        updateCommands();
    }
}

bool TvxProjectMakerForm::eventFilter(QObject* Awatched, QEvent* Aevent) {
    // A click is the left button let go over the map; the map ends its press after this.
    if (Awatched == m_painter && Aevent->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<const QMouseEvent*>(Aevent);
        // A press that began on the map but is released outside it is not a click. The event's
        // position is relative to the map, as is rect(), so the two can be compared directly.
        if (mouse->button() == Qt::LeftButton && m_painter->rect().contains(mouse->position().toPoint()))
            frmActions(m_painter);
    }
    // The event is passed on, not consumed, so the map still gets its release.
    return TFormIni::eventFilter(Awatched, Aevent);
}

// Returns true when the caller may discard the open project: there is none, it is unchanged, it
// was saved, or the user gave up the changes. Closing the question without an answer counts as a
// refusal.
bool TvxProjectMakerForm::askSave() {
    TvxPMProject* current = mapProject();
    if (!current || !current->getChanged())
        return true;
    switch (showMessageDialog(this, resourceText(TEXT_MAIN_ASK_SAVE), 5)) {
    case mrYes:
        // Going on after a failed or cancelled save would lose the changes.
        return save();
    case mrNo:
        return true;
    default:
        return false;
    }
}

bool TvxProjectMakerForm::save() {
    TvxPMProject* current = mapProject();
    if (!current)
        return false;
    // A new project has no file of its own yet, so a name has to be chosen first.
    if (current->getNew())
        return saveAs();
    bool saved;
    {
        // The lock lasts for backup and writing only. The message comes after it, so a dialog that
        // waits for the user does not keep writers out.
        TReadGuard guard(*current);
        // Has to come before the write, which replaces the file's content.
        rotateBackups(current->getFilename(), BACKUP_COUNT);
        saved = current->save();
    }
    if (!saved)
        showMessageDialog(this, resourceText("IDS_FvxPM_save_failed", {current->getFilename()}), 1);
    updateCommands();
    return saved;
}

// Returns false on each cancelled question before anything is written. The questions come in
// order: file name, folder outside the work folder, overwriting an existing file.
bool TvxProjectMakerForm::saveAs() {
    TvxPMProject* current = mapProject();
    if (!current)
        return false;
    std::string filename;
    if (!saveFileDialog(this, current->getFilename(), PROJECT_FILE_FILTER, PROJECT_EXTENSION, filename, true))
        return false;
    std::error_code error;
    const std::filesystem::path chosen = std::filesystem::absolute(filename, error);
    const bool elsewhere = !TvxPMProjectCommands::inWorkFolder(chosen.string());
    if (elsewhere && showMessageDialog(this, resourceText(TEXT_MAIN_SAVE_ELSEWHERE), 5) != mrYes)
        return false;
    if (!confirmOverwrite(this, chosen.string()))
        return false;
    // A project saved into another folder is used from there on, as one opened there is: the
    // names of its files are written relative to that folder, which becomes the work folder,
    // and the project is read back from it. So it refers to the same files in this session
    // and the next, and its generation writes beside it, not into the folder it came from.
    const std::string folder =
        elsewhere
            ? includeTrailingSlash(std::filesystem::weakly_canonical(chosen.parent_path(), error).string())
            : std::string();
    // Done while the old project and the old work folder are still in force; both change below.
    if (elsewhere)
        saveLastProject();
    bool saved;
    {
        TReadGuard guard(*current);
        rotateBackups(chosen.string(), BACKUP_COUNT);
        // Applies only within this block, so names written later are not affected. For a file
        // inside the work folder it is given an empty folder.
        const TStoredNamesFolder names(folder);
        saved = current->save(chosen.string());
    }
    if (!saved)
        showMessageDialog(this, resourceText("IDS_FvxPM_save_failed", {chosen.string()}), 1);
    // After a failed save the work folder and the open project remain as they were. The read lock
    // has ended above, which matters because startProject takes the write lock on the same
    // project.
    if (saved && elsewhere) {
        setWorkDirectory("projectBuilder", folder);
        // The bare file name is enough, as the work folder has just become the file's folder.
        startProject(START_FILE, chosen.filename().string());
        m_tree->update();
    }
    updateCommands();
    return saved;
}

// Handles the commands of all three bars, and iniTags calls it directly to apply a restored view.
// Numbers without a case are ignored.
void TvxProjectMakerForm::frmButtonsAction(int32_t Acommand) {
    switch (Acommand) {
    case CMD_WORK_FOLDER:
        m_projectCommands->chooseWorkFolder();
        break;
    case CMD_NEW_PROJECT:
        m_projectCommands->newProject();
        break;
    case CMD_OPEN_PROJECT:
        m_projectCommands->openProject();
        break;
    case CMD_SAVE:
        save();
        break;
    case CMD_SAVE_AS:
        saveAs();
        break;
    case CMD_PROJECT_SETUP:
        m_projectCommands->projectSetup();
        break;
    case CMD_AUTO_SECTORS:
        // Runs whether the button went down or up. Switching it on makes up for changes noted
        // while it was off; switching it off normally finds nothing pending.
        checkSectors();
        break;
    case CMD_NEW_VERTICES:
        // insert receives the method that creates the objects as a member pointer, so the
        // different kinds share one way of being added.
        m_projectCommands->insert(&TvxPMProjectCommands::newVertices);
        break;
    case CMD_NEW_PICTURES:
        m_projectCommands->insert(&TvxPMProjectCommands::newPictures);
        break;
    case CMD_NEW_SECTORS_AREA:
    case CMD_NEW_SELECTION_AREA:
        m_projectCommands->newRectangleArea(Acommand == CMD_NEW_SELECTION_AREA);
        break;
    case CMD_NEW_OUTLINE_AREA:
        m_projectCommands->insert(&TvxPMProjectCommands::newOutlineArea);
        break;
    case CMD_NEW_TREES:
        m_projectCommands->insert(&TvxPMProjectCommands::newTrees);
        break;
    case CMD_NEW_BUILDINGS:
        m_projectCommands->insert(&TvxPMProjectCommands::newBuildings);
        break;
    case CMD_RULES_EDITOR:
        // Takes the route through the menu, so button and menu entry end in the same case of
        // frmMenuAction.
        menubar->event(MENU_ENVIRONMENT_RULES);
        break;
    case CMD_NEW_ENVIRONMENTS:
        m_projectCommands->insert(&TvxPMProjectCommands::newEnvironments);
        break;
    case CMD_SECTOR_STATISTICS:
        m_projectCommands->sectorStatistics();
        break;
    case CMD_ABOUT:
        TAboutForm::about(this);
        break;
    case CMD_VIEW_CELLGRID:
    case CMD_VIEW_VERTICES:
    case CMD_VIEW_SECTORINFO:
        // updateCommands turns the buttons' down states into the map's appearance, so it has to
        // run before the repaint.
        updateCommands();
        m_painter->update();
        break;
    case CMD_SEARCH:
        // A search without a hit leaves map and selection alone.
        if (m_tree->search(SProjectSearch->text().toStdString()))
            syncSelection();
        break;
    case CMD_PROPERTIES:
        m_selectionCommands->editSelection();
        break;
    case CMD_PREVIEW:
        m_selectionCommands->previewSelection();
        break;
    case CMD_EXPORT:
        m_selectionCommands->exportSelection();
        break;
    case CMD_DELETE:
        m_selectionCommands->deleteSelection();
        break;
    case CMD_GENERATE:
        m_generation->generate();
        break;
    case CMD_ZOOM_WINDOW:
        // The bar has already changed the button when this runs: down now means the mode was just
        // switched on, up that it was switched off, which leads back to navigation. The other mode
        // buttons work alike.
        m_map->setEditMode(buttons->tryIsDown(CMD_ZOOM_WINDOW) ? MAP_MODE_ZOOM : MAP_MODE_NAVIGATE);
        break;
    case CMD_SHOW_ALL:
        m_painter->maporigin().autozoom = true;
        // update() only schedules the paint, so navigation mode is already set when the map is
        // drawn with the new zoom.
        m_painter->update();
        m_map->setEditMode(MAP_MODE_NAVIGATE);
        break;
    case CMD_PICK:
        m_map->setEditMode(buttons->tryIsDown(CMD_PICK) ? MAP_MODE_PICK : MAP_MODE_NAVIGATE);
        break;
    case CMD_CONSTRUCT:
        // The mode is asked for at the moment of the click, so it fits what is selected then.
        m_map->setEditMode(buttons->tryIsDown(CMD_CONSTRUCT) ? m_map->getConstructMode() : MAP_MODE_NAVIGATE);
        break;
    case CMD_DELETE_MODE:
        m_map->setEditMode(buttons->tryIsDown(CMD_DELETE_MODE) ? MAP_MODE_DELETE : MAP_MODE_NAVIGATE);
        break;
    default:
        break;
    }
}

// Handles the commands that exist only in the menu; the rest are passed to forwardMenuCommand.
void TvxProjectMakerForm::frmMenuAction(int32_t Acommand) {
    switch (Acommand) {
    case MENU_CLOSE:
        close();
        break;
    case MENU_LOG:
        // The entry does not decide itself: the new state is the opposite of the present one, and
        // showLog sets entry and panel together.
        showLog(!menubar->tryIsDown(MENU_LOG));
        break;
    case 127:
    case 128:
    case 129:
        m_menuCommands->toggleMapView(Acommand);
        break;
    case 125:
        m_menuCommands->showPicBuilder();
        break;
    case 130:
        m_menuCommands->roofTexturePass();
        break;
    case 133:
        m_selectionCommands->emptySelectedContainer();
        break;
    case 134:
        m_menuCommands->showObjectViewer();
        break;
    case 138:
        m_menuCommands->showEnvironmentRules();
        break;
    case 139:
        m_menuCommands->showOptions();
        break;
    case 140:
        m_menuCommands->showBatcher();
        break;
    case 141:
        m_menuCommands->exportIsophones();
        break;
    default:
        m_menuCommands->forwardMenuCommand(Acommand);
        break;
    }
}

// Keeps the menu entry and the panel in step. viewFlags reads the entry, so hiding Plog in another
// way would store the wrong state.
void TvxProjectMakerForm::showLog(bool Ashow) {
    menubar->trySetDown(MENU_LOG, Ashow, false);
    Plog->setVisible(Ashow);
}

// Packs the four switches into the number that iniTags stores: cell grid and log alone give 2 + 8
// = 10.
int32_t TvxProjectMakerForm::viewFlags() const {
    int32_t view = 0;
    if (buttons->tryIsDown(CMD_VIEW_SECTORINFO))
        view |= VIEW_SECTORINFO;
    if (buttons->tryIsDown(CMD_VIEW_CELLGRID))
        view |= VIEW_CELLGRID;
    if (buttons->tryIsDown(CMD_VIEW_VERTICES))
        view |= VIEW_VERTICES;
    if (menubar->tryIsDown(MENU_LOG))
        view |= VIEW_LOG;
    return view;
}

// Writes or restores the splitter sizes and the view switches on top of what the base class keeps.
// The sizes are read for both modes, since loading needs the space there is to divide.
void TvxProjectMakerForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    const QList<int> across = SPLeft1->sizes();
    const QList<int> down = Slog->sizes();
    if (Amode == INI_SAVE) {
        Axmltag.setParam("pleftwidth", std::to_string(across.value(0)));
        // QSplitter reports 0 for a hidden part, so a hidden log is stored with the height of the
        // panel itself and does not lose its size.
        Axmltag.setParam("plogheight", std::to_string(Plog->isVisible() ? down.value(1) : Plog->height()));
        Axmltag.setParam("view", std::to_string(viewFlags()));
        return;
    }
    // A missing or too small value becomes 75, the least size the splitter parts have.
    const int32_t pleft = std::max(Axmltag.getParamInt("pleftwidth", 0), SPLIT_MIN);
    const int32_t plog = std::max(Axmltag.getParamInt("plogheight", 0), SPLIT_MIN);
    // Makes sure that something is left for the other part. With 865 in all and 300 stored the map
    // gets 565; with only 200 in all, the total is raised to 375 and the map gets 75.
    const int32_t width = std::max(across.value(0) + across.value(1), pleft + SPLIT_MIN);
    const int32_t height = std::max(down.value(0) + down.value(1), plog + SPLIT_MIN);
    SPLeft1->setSizes({pleft, width - pleft});
    Pleft->resize(pleft, Pleft->height());
    Slog->setSizes({height - plog, plog});
    // Sets the panel's own height too: while the log is hidden, that is the value written at the
    // next save.
    Plog->resize(Plog->width(), plog);
    const int32_t view = Axmltag.getParamInt("view", 0);
    buttons->trySetDown(CMD_VIEW_SECTORINFO, (view & VIEW_SECTORINFO) != 0);
    buttons->trySetDown(CMD_VIEW_CELLGRID, (view & VIEW_CELLGRID) != 0);
    buttons->trySetDown(CMD_VIEW_VERTICES, (view & VIEW_VERTICES) != 0);
    // Runs each command as a click would, so that the restored buttons take effect on the map.
    for (const int32_t command : {CMD_VIEW_SECTORINFO, CMD_VIEW_CELLGRID, CMD_VIEW_VERTICES})
        frmButtonsAction(command);
    showLog((view & VIEW_LOG) != 0);
}

void TvxProjectMakerForm::closeEvent(QCloseEvent* Aevent) {
    // A never-saved project goes through save-as; the window closes only once the changes
    // are on disk or the user let them go. A running generation keeps it open.
    if (m_generation->generating() || !askSave()) {
        // Running generations are tested first, so the user is not asked about saving when the
        // window stays open anyway.
        Aevent->ignore();
        return;
    }
    TFormIni::closeEvent(Aevent);
}

// Shows a text in the status entry with the given number. It may be called from a job's thread,
// which only leaves the text with m_generation.
void TvxProjectMakerForm::frmStatusMessage(const std::string& Astr, int32_t Aindex) {
    // A generation reports from its job's thread; the bar is painted on the window's own,
    // whose timer takes the texts on its next tick. They pass through a lock of our own, not
    // Qt's event queue: the thread checker cannot see how Qt hands a queued call over, which
    // leaves every such call looking like a race.
    if (QThread::currentThread() != thread()) {
        m_generation->reportStatus(Astr, Aindex);
        return;
    }
    // Nothing is painted when the number has no entry or setText reports false.
    TStatusBarViewEntry* entry = statbar->getEntry(Aindex);
    if (!entry || !entry->setText(Astr))
        return;
    // Long operations run on this thread: the entry is painted at once. A repaint paints every
    // part of the window that waits for paint, and the map would read objects that the
    // operation reporting here may hold locked; so it keeps its last picture meanwhile.
    m_painter->freeze(true);
    // repaint() paints before it returns, whereas update() would wait for the event loop, which
    // does not run during a long operation. The map has to be released again right after it.
    statbar->repaint();
    m_painter->freeze(false);
}

// Queues the message instead of acting on it, so the caller returns first. Qt's queue owns and
// deletes the event, hence the new. Message 5 becomes type 1005, as QEvent::User is 1000.
void TvxProjectMakerForm::message(int32_t Amessage) {
    QApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(QEvent::User + Amessage)));
}

// Receives what message() has queued, on the window's own thread. Types other than the project
// update go to the base class.
void TvxProjectMakerForm::customEvent(QEvent* Aevent) {
    if (Aevent->type() == PROJECT_UPDATE_EVENT) {
        wmUpdateProject();
        return;
    }
    TFormIni::customEvent(Aevent);
}

// The tree comes first, because refreshMap passes the selected tree entry on to the map.
void TvxProjectMakerForm::wmUpdateProject() {
    m_tree->update();
    refreshMap();
}

} // namespace vx
