#include "app/forms/shell/UvxProjectMakerForm.h"

#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMApplicationPropertyEditor.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "core/UFileUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLFile.h"
#include "forms/resources/UProcessLogDBView.h"
#include "pictures/UvxPMPictureNew.h"
#include "project/forms/UvxPMFormControls.h"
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
constexpr int32_t BAR_HEIGHT = 26;
constexpr int32_t STATUS_HEIGHT = 24;
constexpr int32_t PLEFT_WIDTH = 200;
constexpr int32_t PLOG_HEIGHT = 127;
constexpr int32_t PPROP_HEIGHT = 209;
constexpr int32_t SEARCH_WIDTH = 180;
constexpr int32_t CLIENT_WIDTH = 865;
constexpr int32_t CLIENT_HEIGHT = 526;
// The main symbol set of 24-pixel images.
constexpr int32_t MAIN_SYMBOLS = 1;
// Backups kept of a project file that is replaced.
constexpr int BACKUP_COUNT = 5;
constexpr const char* PROJECT_FILTER = "VireoModel project|*.vxpm";
constexpr const char* PROJECT_EXTENSION = "vxpm";
constexpr const char* TEXT_SAVE_FAILED = "IDS_FvxPM_save_failed";

// Bits of the stored "view".
constexpr int32_t VIEW_SECTORINFO = 1;
constexpr int32_t VIEW_CELLGRID = 2;
constexpr int32_t VIEW_VERTICES = 4;
constexpr int32_t VIEW_LOG = 8;

// One entry of the menu bar: a head (text only) or an item of the menu above it.
struct TMenuRow {
    int32_t command; // 0 for a menu head
    int32_t text;
    int32_t image;
    TShortCut shortcut;
    bool spaceafter;
};

constexpr TShortCut SC_SHIFT = 0x2000;
constexpr TShortCut SC_CTRL = 0x4000;
constexpr TShortCut SC_ALT = 0x8000;
constexpr TShortCut fkey(int32_t An) {
    return static_cast<TShortCut>(0x70 + An - 1);
}
constexpr TShortCut SC_DELETE = 0x2E;

constexpr TMenuRow MENU_ROWS[] = {
    {0, 201064450, -1, 0, false},
    {101, 201064451, 2, SC_CTRL + 'O', false},
    {134, 201064454, 20, SC_CTRL + 'V', false},
    {139, 201064452, 34, SC_CTRL + fkey(2), false},
    {140, 201064453, 51, fkey(12), true},
    {104, 201064456, 0, SC_CTRL + 'N', false},
    {105, 201064457, 3, SC_CTRL + SC_SHIFT + 'O', false},
    {MENU_SAVE, 201064458, 4, SC_CTRL + 'S', false},
    {MENU_SAVE_AS, 201064459, 65, SC_CTRL + SC_SHIFT + 'S', false},
    {108, 201064460, 31, fkey(2), true},
    {124, 201064479, 39, fkey(5), false},
    {125, 201064480, 38, 0, false},
    {141, 201064478, 35, fkey(6), false},
    {130, 201064481, 35, 0, true},
    {MENU_CLOSE, 201064455, 40, SC_ALT + fkey(4), false},
    {0, 201064461, -1, 0, false},
    {111, 201064463, 93, SC_SHIFT + fkey(1), false},
    {110, 201064462, 92, SC_SHIFT + fkey(2), false},
    {112, 201064470, 94, SC_SHIFT + fkey(3), false},
    {113, 201064471, 94, SC_SHIFT + fkey(4), false},
    {114, 201064472, 94, SC_SHIFT + fkey(5), false},
    {115, 201064473, 89, SC_SHIFT + fkey(6), false},
    {116, 201064474, 90, SC_SHIFT + fkey(7), false},
    {138, 201064476, 37, SC_SHIFT + fkey(9), false},
    {136, 201064475, 95, SC_SHIFT + fkey(10), false},
    {0, 201064464, -1, 0, false},
    {120, 201064465, 34, SC_CTRL + 'P', false},
    {121, 201064466, 20, SC_CTRL + 'V', false},
    {122, 201064467, 33, SC_CTRL + 'S', false},
    {123, 201064468, 30, SC_CTRL + SC_DELETE, false},
    {133, 201064469, 123, SC_SHIFT + 'P', false},
    {0, 201064482, -1, 0, false},
    {126, 201064483, 79, SC_CTRL + 'A', false},
    {128, 201064486, 48, SC_ALT + 'C', false},
    {129, 201064485, 88, SC_ALT + 'P', false},
    {127, 201064484, 7, SC_ALT + 'I', true},
    {132, 201064519, 44, SC_ALT + fkey(1), false},
};

// One entry of a button bar; a command of 0 is a gap.
struct TButtonRow {
    int32_t command;
    int32_t hint;
    int32_t image;
    int32_t group;
    bool right;
    bool spaceBefore;
};

constexpr TButtonRow APP_BUTTONS[] = {
    {2, 201064491, 0, -1, false, false},
    {3, 201064492, 3, -1, false, false},
    {CMD_SAVE, 201064493, 4, -1, false, false},
    {6, 201064507, 31, -1, false, false},
    {CMD_AUTO_SECTORS, 201064508, 36, 1, false, true},
    {9, 201064495, 93, -1, false, true},
    {10, 201064494, 92, -1, false, false},
    {11, 201064496, 94, -1, false, false},
    {12, 201064497, 94, -1, false, false},
    {13, 201064498, 94, -1, false, false},
    {14, 201064499, 89, -1, false, false},
    {15, 201064500, 90, -1, false, false},
    {19, 201064502, 37, -1, false, false},
    {20, 201064501, 95, -1, false, false},
    {32, 201064517, 116, -1, false, true},
};
constexpr TButtonRow MAP_BUTTONS[] = {
    {36, 201064513, 78, 2, false, true},
    {37, 201064511, 79, 2, false, false},
    {38, 201064516, 46, 3, false, true},
    {CMD_CONSTRUCT, 201064514, 27, 3, false, false},
    {40, 201064515, 28, 3, false, false},
    {CMD_VIEW_VERTICES, 201064510, 88, 4, true, false},
    {CMD_VIEW_CELLGRID, 201064509, 48, 4, true, false},
    {CMD_VIEW_SECTORINFO, 201064512, 7, 5, true, false},
};
constexpr TButtonRow TREE_BUTTONS[] = {
    {CMD_SEARCH, 201064489, 14, -1, false, false},
    {CMD_PROPERTIES, 201064503, 34, -1, false, true},
    {CMD_PREVIEW, 201064504, 20, -1, false, false},
    {CMD_DELETE, 201064506, 30, -1, false, true},
};

template <size_t N>
void fillBar(TButtonBarOwn& Abar, const TImageList& Aimages, const TButtonRow (&Arows)[N]) {
    Abar.SetImages(&Aimages);
    for (const TButtonRow& row : Arows) {
        if (row.spaceBefore)
            Abar.buttons().add();
        Abar.buttons().add(std::make_unique<TButtonBarViewEntryButton>(
            row.command, row.image, resourceText(row.hint), "", "", 0, row.group, row.right ? 1 : 0));
    }
}

bool oneOf(int32_t Ak, std::initializer_list<int32_t> Atypes) {
    return std::find(Atypes.begin(), Atypes.end(), Ak) != Atypes.end();
}

TvxPMProject* project() {
    return mapProject();
}

TEmptyPanel* addPanel(QWidget* Aowner, const char* Aname) {
    auto* panel = new TEmptyPanel(Aowner);
    panel->setObjectName(Aname);
    return panel;
}

TSplitterC* addSplitter(Qt::Orientation Aorientation, QWidget* Aowner, const char* Aname) {
    auto* splitter = new TSplitterC(Aorientation, Aowner);
    splitter->setObjectName(Aname);
    splitter->setChildrenCollapsible(false);
    splitter->Dark = true;
    return splitter;
}

} // namespace

TvxProjectMakerForm::TvxProjectMakerForm(QWidget* Aowner) : TFormIni(Aowner), m_idle(new QTimer(this)) {
    setObjectName("vxProjectMakerForm");
    resize(apGetDPIScaled(CLIENT_WIDTH), apGetDPIScaled(CLIENT_HEIGHT));
    buildParts();
    setTranslation();
    loadSymbols(IL1, MAIN_SYMBOLS, true);

    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, [this] {
        bool done = false;
        if (m_idleHandler)
            m_idleHandler(done);
    });
    registerServices();
    TvxPMProject::setup();

    buildMenus();
    statbar->add(std::make_unique<TStatusBarViewEntry>(STATUS_POSITION,
                                                       resourceText(TEXT_MAIN_STATUS_POSITION), -1, -1, 0));
    statbar->add(std::make_unique<TStatusBarViewEntry>(STATUS_ACTIVITY,
                                                       resourceText(TEXT_MAIN_STATUS_ACTIVITY), -1, -1, 0));
    buildButtons();
    // Automatic sector calculation is on at every start.
    buttonsApp->trySetDown(CMD_AUTO_SECTORS, true);
    menubar->menu()->checkSpace();

    m_log = std::make_unique<TProcessLogStringsDBView>(Vlog);
    Vlog->setLog(m_log.get());
    application().processLog = m_log.get();
    TApplicationStatusbar::setForm(this);
    m_tree = std::make_unique<TvxPMProjectTree>(*TVPV);
    setProjectTree(m_tree.get());
    TVPV->OnChanged = [this](QObject*) {
        syncSelection();
        updateCommands();
    };

    m_painter = new TvxPMPainterControl(Pview);
    m_painter->setObjectName("painter");
    Pview->layout()->addWidget(m_painter);
    m_painter->onPick = [this](TPainterControl*) { updateCommands(); };

    setDark();
    m_invalidSectors = false;
    m_propedit = std::make_unique<TvxPMApplicationPropertyEditor>(this, PVprop, m_painter);
    // The kit's key handling, which also feeds the key state that cancels long runs, comes
    // with the first polish.
    ensurePolished();

    m_inifile = dialogStateFile();
    // Without a stored state the design layout holds: the view buttons up, the log hidden.
    showLog(false);
    iniFormAction(INI_LOAD, STATE_FLAGS);
}

TvxProjectMakerForm::~TvxProjectMakerForm() {
    saveLastProject();
    iniFormAction(INI_SAVE, STATE_FLAGS);
    m_propedit.reset();
    setProjectTree(nullptr);
    TVPV->OnChanged = nullptr;
    TvxPMProject::done();
    m_tree.reset();
    unregisterServices();
    if (application().processLog == m_log.get())
        application().processLog = nullptr;
    Vlog->setLog(nullptr);
}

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
    SProjectSearch->setGeometry(2, 2, apGetDPIScaled(SEARCH_WIDTH), apGetDPIScaled(BAR_HEIGHT) - 4);
    SProjectSearch->setToolTip("IDS_FvxPM_TBSearch_H");
    TVPV = new TTreeViewOwn(Pleft);
    TVPV->setObjectName("TVPV");
    PVprop = new TParamViewOwn(Pleft);
    PVprop->setObjectName("PVprop");
    PVprop->setFixedHeight(apGetDPIScaled(PPROP_HEIGHT));
    left->addWidget(buttonspv);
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
    SPLeft1->setStretchFactor(1, 1);
    Pleft->setMinimumWidth(SPLIT_MIN);

    Plog = addPanel(Slog, "Plog");
    auto* log = new QVBoxLayout(Plog);
    log->setContentsMargins(0, 0, 0, 0);
    Vlog = new TProcessLogDBView(Plog);
    Vlog->setObjectName("Vlog");
    log->addWidget(Vlog);
    Slog->addWidget(SPLeft1);
    Slog->addWidget(Plog);
    Slog->setStretchFactor(0, 1);
    Plog->setMinimumHeight(SPLIT_MIN);

    statbar = new TStatusBarViewOwn(this);
    statbar->setObjectName("statbar");
    statbar->setFixedHeight(apGetDPIScaled(STATUS_HEIGHT));
    layout->addWidget(menubar);
    layout->addWidget(buttonsApp);
    layout->addWidget(Slog, 1);
    layout->addWidget(statbar);
    SPLeft1->setSizes({apGetDPIScaled(PLEFT_WIDTH), apGetDPIScaled(CLIENT_WIDTH - PLEFT_WIDTH)});
    Slog->setSizes({apGetDPIScaled(CLIENT_HEIGHT), apGetDPIScaled(PLOG_HEIGHT)});
}

void TvxProjectMakerForm::buildMenus() {
    menubar->images = &IL1;
    TMenuBarViewEntry* head = nullptr;
    for (const TMenuRow& row : MENU_ROWS) {
        auto entry = std::make_unique<TMenuBarViewEntry>(row.command, row.image, resourceText(row.text), "",
                                                         row.shortcut, row.spaceafter ? 1 : 0, false);
        if (row.command == 0) {
            entry->backcolor = schemeMenuBack;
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
    for (TButtonBarOwn* bar : {buttonsApp, buttons, buttonspv})
        bar->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonsAction(Acommand); };
}

void TvxProjectMakerForm::registerServices() {
    setIdleHandlerInstaller([this](TvxPMIdleHandler Ahandler) {
        m_idleHandler = std::move(Ahandler);
        if (m_idleHandler)
            m_idle->start();
        else
            m_idle->stop();
    });
    setPictureWaitCursorHook([](bool Abusy) {
        if (Abusy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

void TvxProjectMakerForm::unregisterServices() {
    setPictureWaitCursorHook(nullptr);
    setIdleHandlerInstaller(nullptr);
    if (TApplicationStatusbar::getForm() == this)
        TApplicationStatusbar::setForm(nullptr);
}

void TvxProjectMakerForm::initProject(const std::string& AprojectFilename) {
    TvxPMProject* current = project();
    if (AprojectFilename.empty()) {
        startProject(current ? current->getStartmode() : START_NEW, std::string());
        return;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(AprojectFilename, error);
    setWorkDirectory("projectBuilder", absolute.parent_path().string() + "/");
    const std::filesystem::path relative = std::filesystem::relative(absolute, error);
    startProject(START_FILE, relative.empty() ? absolute.string() : relative.string());
}

void TvxProjectMakerForm::startProject(int32_t Amode, const std::string& Afilename) {
    TvxPMProject* current = project();
    if (!current)
        return;
    m_tree->reset();
    {
        TWriteGuard guard(*current);
        current->reset();
        std::string filename = Afilename;
        bool load = false;
        switch (Amode) {
        case START_LAST:
            initWorkDirectory("projectBuilder", true);
            load = TvxPMProjectInterface::loadLastProjectfile(filename);
            break;
        case START_FILE:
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
        // A failed load has logged its reason; the project stays as the load left it.
        if (load)
            current->load(filename);
        else
            current->newProject();
    }
    recalcSectors();
}

void TvxProjectMakerForm::saveLastProject() {
    if (TvxPMProject* current = project())
        current->saveLastProjectfile();
}

void TvxProjectMakerForm::updateCaption() {
    TvxPMProject* current = project();
    std::string caption = resourceText(TEXT_MAIN_CAPTION) + " " + getProgramVersion(true) + " [ ";
    if (current) {
        caption += current->getFilename();
        if (current->getChanged())
            caption += ", " + resourceText(TEXT_MAIN_CAPTION_CHANGED);
    }
    caption += " ]";
    setWindowTitle(QString::fromStdString(caption));
}

void TvxProjectMakerForm::invalidateSectors() {
    if (buttonsApp->tryIsDown(CMD_AUTO_SECTORS))
        recalcSectors();
    else
        m_invalidSectors = true;
}

void TvxProjectMakerForm::checkSectors() {
    if (m_invalidSectors)
        recalcSectors();
}

void TvxProjectMakerForm::recalcSectors() {
    TvxPMProject* current = project();
    if (!current)
        return;
    int32_t count = 0;
    int64_t cells = 0;
    int64_t triangles = 0;
    int64_t points = 0;
    {
        TBusyCursor busy;
        current->calcSectors();
        m_invalidSectors = false;
        TReadGuard guard(current->getSectors());
        current->getSectors().getSectorInfo(count, cells, triangles, points);
    }
    if (static_cast<uint32_t>(count) > static_cast<uint32_t>(SECTORS_WARN_COUNT) ||
        static_cast<uint64_t>(points) > static_cast<uint64_t>(SECTORS_WARN_GRIDPOINTS))
        m_log->addWarning(resourceText(TEXT_MAIN_SECTORS_TOO_MANY));
    refreshMap();
}

void TvxProjectMakerForm::refreshMap() {
    TBusyCursor busy;
    if (TvxPMProject* current = project())
        if (const TFloat3d* zero = current->getZero())
            m_painter->moveZero(TFloat2d{zero->x, zero->y});
    m_painter->updateview();
    updateCommands();
    syncSelection();
}

void TvxProjectMakerForm::updateCommands() {
    const int32_t k = m_tree->selection().activetype() == 0 ? -1 : m_tree->selection().activetype();
    const bool canDelete = oneOf(k, {21, 31, 41, 51, 511, 61, 611, 6111, 71});
    const bool canEdit = oneOf(k, {7, 21, 31, 41, 51, 511, 61, 611, 6111, 71});
    const bool canPreview = oneOf(k, {1, 5, 6, 51, 511, 61, 611, 6111, 71});
    buttonspv->trySetEnable(CMD_DELETE, canDelete);
    buttonspv->trySetEnable(CMD_PROPERTIES, canEdit);
    buttonspv->trySetEnable(CMD_PREVIEW, canPreview);
    // Drawing continues only on drawn sources, which the map's modes decide.
    buttons->trySetEnable(CMD_CONSTRUCT, false);
    menubar->trySetEnable(120, canEdit, false);
    menubar->trySetEnable(121, canPreview, false);
    menubar->trySetEnable(122, oneOf(k, {1, 5, 6, 7, 31, 41, 51, 61, 71, 511, 711}), false);
    menubar->trySetEnable(123, canDelete, false);
    menubar->trySetEnable(133, oneOf(k, {2, 3, 4, 5, 6, 7, 51, 61, 71}), false);
    menubar->trySetEnable(113, buttonsApp->tryIsEnable(12), false);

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

void TvxProjectMakerForm::syncSelection() {
    TTreeViewEntry* selected = TVPV->selected();
    m_tree->selection().setSelection(selected);
    m_painter->setSelected(selected ? selected->tagid() : TGUID{});
    TVPV->showSelected(false);
}

bool TvxProjectMakerForm::askSave() {
    TvxPMProject* current = project();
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
    TvxPMProject* current = project();
    if (!current)
        return false;
    if (current->getNew())
        return saveAs();
    bool saved;
    {
        TReadGuard guard(*current);
        rotateBackups(current->getFilename(), BACKUP_COUNT);
        saved = current->save();
    }
    if (!saved)
        showMessageDialog(this, resourceText(TEXT_SAVE_FAILED, {current->getFilename()}), 1);
    updateCommands();
    return saved;
}

bool TvxProjectMakerForm::saveAs() {
    TvxPMProject* current = project();
    if (!current)
        return false;
    std::string filename;
    if (!saveFileDialog(this, current->getFilename(), PROJECT_FILTER, PROJECT_EXTENSION, filename, true))
        return false;
    std::error_code error;
    const std::filesystem::path chosen = std::filesystem::absolute(filename, error);
    if (!confirmOverwrite(this, chosen.string()))
        return false;
    bool saved;
    {
        TReadGuard guard(*current);
        rotateBackups(chosen.string(), BACKUP_COUNT);
        saved = current->save(chosen.string());
    }
    if (!saved)
        showMessageDialog(this, resourceText(TEXT_SAVE_FAILED, {chosen.string()}), 1);
    updateCommands();
    return saved;
}

void TvxProjectMakerForm::frmButtonsAction(int32_t Acommand) {
    switch (Acommand) {
    case CMD_SAVE:
        save();
        break;
    case CMD_SAVE_AS:
        saveAs();
        break;
    case CMD_AUTO_SECTORS:
        checkSectors();
        break;
    case CMD_VIEW_CELLGRID:
    case CMD_VIEW_VERTICES:
    case CMD_VIEW_SECTORINFO:
        updateCommands();
        m_painter->update();
        break;
    case CMD_SEARCH:
        if (m_tree->search(SProjectSearch->text().toStdString()))
            syncSelection();
        break;
    default:
        break;
    }
}

void TvxProjectMakerForm::frmMenuAction(int32_t Acommand) {
    switch (Acommand) {
    case MENU_SAVE:
        buttonsApp->event(CMD_SAVE);
        break;
    case MENU_SAVE_AS:
        buttonsApp->event(CMD_SAVE_AS);
        break;
    case MENU_CLOSE:
        close();
        break;
    case MENU_LOG:
        showLog(!menubar->tryIsDown(MENU_LOG));
        break;
    default:
        break;
    }
}

void TvxProjectMakerForm::showLog(bool Ashow) {
    menubar->trySetDown(MENU_LOG, Ashow, false);
    Plog->setVisible(Ashow);
}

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

void TvxProjectMakerForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    const QList<int> across = SPLeft1->sizes();
    const QList<int> down = Slog->sizes();
    if (Amode == INI_SAVE) {
        Axmltag.setParam("pleftwidth", std::to_string(across.value(0)));
        Axmltag.setParam("plogheight", std::to_string(Plog->isVisible() ? down.value(1) : Plog->height()));
        Axmltag.setParam("view", std::to_string(viewFlags()));
        return;
    }
    const int32_t pleft = std::max(Axmltag.getParamInt("pleftwidth", 0), SPLIT_MIN);
    const int32_t plog = std::max(Axmltag.getParamInt("plogheight", 0), SPLIT_MIN);
    const int32_t width = std::max(across.value(0) + across.value(1), pleft + SPLIT_MIN);
    const int32_t height = std::max(down.value(0) + down.value(1), plog + SPLIT_MIN);
    SPLeft1->setSizes({pleft, width - pleft});
    Pleft->resize(pleft, Pleft->height());
    Slog->setSizes({height - plog, plog});
    Plog->resize(Plog->width(), plog);
    const int32_t view = Axmltag.getParamInt("view", 0);
    buttons->trySetDown(CMD_VIEW_SECTORINFO, (view & VIEW_SECTORINFO) != 0);
    buttons->trySetDown(CMD_VIEW_CELLGRID, (view & VIEW_CELLGRID) != 0);
    buttons->trySetDown(CMD_VIEW_VERTICES, (view & VIEW_VERTICES) != 0);
    for (const int32_t command : {CMD_VIEW_SECTORINFO, CMD_VIEW_CELLGRID, CMD_VIEW_VERTICES})
        frmButtonsAction(command);
    showLog((view & VIEW_LOG) != 0);
}

void TvxProjectMakerForm::closeEvent(QCloseEvent* Aevent) {
    // A never-saved project goes through save-as; the window closes only once the changes
    // are on disk or the user let them go.
    if (!askSave()) {
        Aevent->ignore();
        return;
    }
    TFormIni::closeEvent(Aevent);
}

void TvxProjectMakerForm::frmStatusMessage(const std::string& Astr, int32_t Aindex) {
    TStatusBarViewEntry* entry = statbar->getEntry(Aindex);
    // Long operations run on this thread: the entry is painted at once.
    if (entry && entry->setText(Astr))
        statbar->repaint();
}

void TvxProjectMakerForm::message(int32_t Amessage) {
    QApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(QEvent::User + Amessage)));
}

void TvxProjectMakerForm::customEvent(QEvent* Aevent) {
    if (Aevent->type() == PROJECT_UPDATE_EVENT) {
        wmUpdateProject();
        return;
    }
    TFormIni::customEvent(Aevent);
}

void TvxProjectMakerForm::wmUpdateProject() {
    m_tree->update();
    refreshMap();
}

} // namespace vx
