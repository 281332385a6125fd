#include "app/forms/shell/UvxProjectMakerForm.h"

#include <gtest/gtest.h>

#include "FaultInjection.h"
#include "MainWindowTestSupport.h"
#include "MapTestProject.h"
#include "UiTestSupport.h"
#include "app/forms/UApplicationUiServices.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMApplicationPropertyEditor.h"
#include "app/forms/shell/UvxPMMapModes.h"
#include "app/forms/shell/UvxPMPreviewForm.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "buildings_trees/forms/UvxPMBuildingsPreviewHook.h"
#include "buildings_trees/forms/UvxPMTreesPropertyForm.h"
#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UXMLTag.h"
#include "engine/UStringResourceLoca.h"
#include "forms/resources/UProcessLogDBView.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglMaterials.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPages.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QLineEdit>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace vx;
namespace fs = std::filesystem;

namespace {

using test::MainWindowTest;

// The stored layout comes back within the splitters' limits; what the window stores on
// closing is what it shows, in a file that xmllint reads.
TEST_F(MainWindowTest, TheFormStateComesBackWithinTheLimitsAndIsStoredAgain) {
    struct TCase {
        const char* stored; // null: no form-state file at all
        int32_t pleft;
        int32_t plog;
        bool logShown;
        bool sectorInfo;
        bool cellGrid;
        bool vertices;
    } cases[] = {
        {R"(pleftwidth="240" plogheight="10" view="0")", 240, 75, false, false, false, false},
        {R"(pleftwidth="0" plogheight="150" view="8")", 75, 150, true, false, false, false},
        {R"(pleftwidth="180" plogheight="120" view="8")", 180, 120, true, false, false, false},
        {R"(pleftwidth="180" plogheight="120" view="3")", 180, 120, false, true, true, false},
        {R"(pleftwidth="180" plogheight="120" view="13")", 180, 120, true, true, false, true},
        {nullptr, 200, 127, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no file");
        const std::string file = dialogStateFile();
        fs::remove(file);
        if (c.stored)
            test::writeText(file, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile>"
                                              "<form name=\"vxProjectMakerForm\" ") +
                                      c.stored + "/></zvdatafile>");
        {
            TvxProjectMakerForm form(nullptr);
            form.resize(900, 600);
            form.show();
            QApplication::processEvents();
            EXPECT_EQ(form.Pleft->width(), TForm_::apGetDPIScaled(c.pleft));
            EXPECT_EQ(form.Plog->isVisible(), c.logShown);
            if (c.logShown) {
                EXPECT_EQ(form.Plog->height(), TForm_::apGetDPIScaled(c.plog));
            }
            EXPECT_EQ(form.menubar->tryIsDown(MENU_LOG), c.logShown);
            EXPECT_EQ(form.buttons->tryIsDown(CMD_VIEW_SECTORINFO), c.sectorInfo);
            EXPECT_EQ(form.buttons->tryIsDown(CMD_VIEW_CELLGRID), c.cellGrid);
            EXPECT_EQ(form.buttons->tryIsDown(CMD_VIEW_VERTICES), c.vertices);
            // The map takes the view buttons as its appearance.
            EXPECT_EQ((form.painter()->appearance() & MAP_APPEARANCE_SECTORINFO) != 0, c.sectorInfo);
            EXPECT_EQ((form.painter()->appearance() & MAP_APPEARANCE_CELLGRID) != 0, c.cellGrid);
            EXPECT_EQ((form.painter()->appearance() & MAP_APPEARANCE_VERTICES) != 0, c.vertices);
            // Automatic sector calculation is on at every start.
            EXPECT_TRUE(form.buttonsApp->tryIsDown(CMD_AUTO_SECTORS));
        }
        int exit = -1;
        test::runCommand("xmllint --noout " + test::shellQuote(file), &exit);
        EXPECT_EQ(exit, 0);
        const std::string form = "//form[@name='vxProjectMakerForm']";
        EXPECT_EQ(test::xpath(file, "string(" + form + "/@pleftwidth)"),
                  std::to_string(TForm_::apGetDPIScaled(c.pleft)));
        const int32_t view =
            (c.sectorInfo ? 1 : 0) | (c.cellGrid ? 2 : 0) | (c.vertices ? 4 : 0) | (c.logShown ? 8 : 0);
        EXPECT_EQ(test::xpath(file, "string(" + form + "/@view)"), std::to_string(view));
        if (c.logShown) {
            EXPECT_EQ(test::xpath(file, "string(" + form + "/@plogheight)"),
                      std::to_string(TForm_::apGetDPIScaled(c.plog)));
        }
    }
}

// The caption names the program, its short version and the project file, and carries the
// unsaved mark exactly while the project has changes.
TEST_F(MainWindowTest, TheCaptionCarriesTheUnsavedMarkWhileTheProjectHasChanges) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    const std::string start = "VireoModel " + getProgramVersion(true) + " [ " + project().getFilename();
    EXPECT_EQ(caption(form), start + " ]");
    change();
    form.updateCommands();
    EXPECT_EQ(caption(form), start + ", changed ]");
    m_files.choose(m_dir.file("work/saved.vxpm"));
    ASSERT_TRUE(form.save());
    EXPECT_EQ(caption(form),
              "VireoModel " + getProgramVersion(true) + " [ " + m_dir.file("work/saved.vxpm") + " ]");
}

// The close query: an unchanged project closes without a word; cancel keeps everything; no
// closes without writing; yes saves, a never-saved project through the save dialog, and the
// window closes only when the file was written. A failed write is reported as an error and
// leaves the unsaved mark.
TEST_F(MainWindowTest, TheCloseQueryClosesOnlyWhenTheChangesAreSafeOrLetGo) {
    struct TCase {
        const char* name;
        bool changed;
        std::vector<int32_t> answers;
        bool saveDialog;
        std::optional<std::string> saveAs; // relative to the test's folder
        bool closes;
        std::vector<int32_t> kinds;
        bool written;
    } cases[] = {
        {"unchanged", false, {}, false, std::nullopt, true, {}, false},
        {"cancel", true, {mrCancel}, false, std::nullopt, false, {5}, false},
        {"no", true, {mrNo}, false, std::nullopt, true, {5}, false},
        {"yes, save dialog cancelled", true, {mrYes}, true, std::nullopt, false, {5}, false},
        {"yes, folder missing",
         true,
         {mrYes, mrYes, mrCancel},
         true,
         std::string("missing/p.vxpm"),
         false,
         {5, 5, 1},
         false},
        {"yes, written", true, {mrYes}, true, std::string("work/p.vxpm"), true, {5}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_dir.file("work/p.vxpm"));
        m_messages.kinds.clear();
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        if (c.saveAs)
            m_files.choose(m_dir.file(*c.saveAs));
        else
            m_files.cancel();
        m_files.requests.clear();
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        ASSERT_TRUE(project().getNew());
        if (c.changed)
            change();
        EXPECT_EQ(closeWindow(form), c.closes);
        EXPECT_EQ(m_messages.kinds, c.kinds);
        EXPECT_TRUE(m_messages.answers.empty());
        EXPECT_EQ(m_files.requests.size(), c.saveDialog ? 1u : 0u);
        EXPECT_EQ(fs::exists(m_dir.file("work/p.vxpm")), c.written);
        if (c.written) {
            EXPECT_EQ(test::xpath(m_dir.file("work/p.vxpm"), "count(/*/project)"), "1");
            EXPECT_FALSE(project().getChanged());
        }
        if (!c.closes && c.changed) {
            form.updateCommands();
            EXPECT_TRUE(project().getChanged());
            EXPECT_NE(caption(form).find(", changed ]"), std::string::npos) << caption(form);
        }
        // Ends the test's window without another question.
        m_messages.answers = {mrNo};
        form.close();
    }
}

// The question is the program's own dialog; answering cancel there keeps the window open.
TEST_F(MainWindowTest, CancelInTheRealQuestionKeepsTheWindow) {
    uitest::TScopedDialogService shown{nullptr};
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    change();
    form.show();
    uitest::answerModal<TMsgDlgForm>([](TMsgDlgForm& Adialog) { Adialog.findButton(mrCancel)->event(); },
                                     [&] { form.close(); });
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(project().getChanged());
    uitest::answerModal<TMsgDlgForm>([](TMsgDlgForm& Adialog) { Adialog.findButton(mrNo)->event(); },
                                     [&] { form.close(); });
    EXPECT_FALSE(form.isVisible());
}

// A save that fails on a full disk shows an error, keeps the unsaved mark and the file
// that was there; commands that ask to save first then stop.
TEST_F(MainWindowTest, AFailedSaveOnAFullDiskKeepsTheMarkAndStopsWhatFollows) {
    test::TSmallDisk disk(m_dir.file("disk"), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk cannot be mounted here";
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    m_files.choose(m_dir.file("disk/p.vxpm"));
    // The disk lies outside the work folder.
    m_messages.answers = {mrYes};
    ASSERT_TRUE(form.save());
    m_messages.kinds.clear();
    const std::string before = test::readFile(m_dir.file("disk/p.vxpm"));
    change();
    disk.fill("filler", 0);
    m_messages.answers = {mrYes, mrCancel};
    EXPECT_FALSE(form.askSave());
    EXPECT_EQ(m_messages.kinds, (std::vector<int32_t>{5, 1}));
    EXPECT_TRUE(project().getChanged());
    EXPECT_NE(caption(form).find(", changed ]"), std::string::npos);
    EXPECT_EQ(test::readFile(m_dir.file("disk/p.vxpm")), before);
    m_messages.answers = {mrNo};
}

// A damaged project at start logs its reason; the window goes on with a project.
TEST_F(MainWindowTest, ADamagedProjectAtStartIsLoggedAndTheWindowGoesOn) {
    m_dir.write("work/damaged.vxpm", "<?xml version=\"1.0\"?><data><project><open></data>");
    TvxProjectMakerForm form(nullptr);
    form.initProject("damaged.vxpm");
    const std::string log = test::logText(*form.processLog());
    EXPECT_NE(log.find("damaged.vxpm\" cannot be read"), std::string::npos) << log;
    EXPECT_NE(vxPMProject, nullptr);
    EXPECT_EQ(fs::current_path(), fs::path(m_dir.file("work")));
}

// The project's update message comes as a posted event and refreshes caption and commands.
TEST_F(MainWindowTest, TheProjectUpdateMessageRefreshesTheWindow) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    change();
    TApplicationStatusbar::sendMessage(PROJECT_UPDATE_MESSAGE);
    EXPECT_EQ(caption(form).find(", changed ]"), std::string::npos) << "the message is posted, not sent";
    QApplication::processEvents();
    EXPECT_NE(caption(form).find(", changed ]"), std::string::npos) << caption(form);
    m_messages.answers = {mrNo};
}

// The window's registrations: status texts reach its entries, its log is the program's.
TEST_F(MainWindowTest, StatusTextsAndTheLogReachTheWindow) {
    TvxProjectMakerForm form(nullptr);
    EXPECT_EQ(TApplicationStatusbar::getForm(), &form);
    EXPECT_EQ(application().processLog, form.processLog());
    EXPECT_EQ(form.Vlog->log(), form.processLog());
    TApplicationStatusbar::status("( 1.00, 2.00 )", STATUS_POSITION);
    TApplicationStatusbar::status("Computing", STATUS_ACTIVITY);
    EXPECT_EQ(form.statbar->getEntry(STATUS_POSITION)->text(), "( 1.00, 2.00 )");
    EXPECT_EQ(form.statbar->getEntry(STATUS_ACTIVITY)->text(), "Computing");
    EXPECT_EQ(form.statbar->getEntry(STATUS_POSITION)->head(), "Position");
}

// The building dialogs' preview button opens the preview window while the main window lives.
TEST_F(MainWindowTest, TheBuildingDialogsReachThePreviewWindowOnlyWhileTheWindowLives) {
    // The preview's scene takes its materials from the registries the program starts with.
    createOglRegistries();
    {
        TvxProjectMakerForm form(nullptr);
        bool shown = false;
        uitest::answerModal<TvxPMPreviewForm>([](TvxPMPreviewForm& Apreview) { Apreview.done(0); },
                                              [&] { shown = showBuildingsPreview(&form, nullptr); });
        EXPECT_TRUE(shown);
    }
    EXPECT_FALSE(showBuildingsPreview(nullptr, nullptr));
    freeOglRegistries();
}

} // namespace

namespace {

// Ctrl+S is the save of the file menu, not the export of the edit menu that shows the same
// keys: a never-saved project asks for its name.
TEST_F(MainWindowTest, CtrlSSavesTheProject) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    change();
    if (!uitest::showActive(form))
        GTEST_SKIP() << "the platform did not activate the window";
    m_files.choose(m_dir.file("work/keyed.vxpm"));
    // Typed into the search field the keys stay text; on the map they are the window's.
    form.painter()->setFocus();
    QApplication::processEvents();
    uitest::pressCtrl(*form.painter(), 'S');
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_TRUE(m_files.requests[0].save);
    EXPECT_EQ(test::xpath(m_dir.file("work/keyed.vxpm"), "count(/*/project)"), "1");
    EXPECT_FALSE(project().getChanged());
}

// Command 4 on a never-saved project asks for the name; from then on every save keeps the
// file it replaces as backup 1, shifting the older ones up to five.
TEST_F(MainWindowTest, SevenSavesLeaveFiveBackupsTheFirstTheFileLastReplaced) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    const std::string file = m_dir.file("work/p.vxpm");
    m_files.choose(file);
    std::vector<std::string> versions;
    for (int i = 1; i <= 7; ++i) {
        change();
        form.frmButtonsAction(CMD_SAVE);
        versions.push_back(m_dir.file("version" + std::to_string(i)));
        fs::copy_file(file, versions.back());
    }
    ASSERT_EQ(m_files.requests.size(), 1u) << "only the first save asks for the name";
    EXPECT_TRUE(m_files.requests[0].save);
    EXPECT_TRUE(m_messages.kinds.empty()) << "the file lies in the work folder";
    EXPECT_FALSE(project().getChanged());
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        int exit = -1;
        // Backup k is the version written k saves before the last.
        test::runCommand("cmp -s " + test::shellQuote(file + ".backup." + std::to_string(k)) + " " +
                             test::shellQuote(versions[static_cast<size_t>(6 - k)]),
                         &exit);
        EXPECT_EQ(exit, 0);
    }
    EXPECT_FALSE(fs::exists(file + ".backup.6"));
    int exit = -1;
    test::runCommand("cmp -s " + test::shellQuote(file + ".backup.1") + " " + test::shellQuote(versions[6]),
                     &exit);
    EXPECT_EQ(exit, 1) << "the versions differ";
}

// Save-as outside the work folder asks first; no writes nothing.
TEST_F(MainWindowTest, SaveAsOutsideTheWorkFolderAsksFirst) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    change();
    fs::create_directories(m_dir.file("other"));
    m_files.choose(m_dir.file("other/p.vxpm"));
    m_messages.answers = {mrNo};
    form.frmButtonsAction(CMD_SAVE_AS);
    EXPECT_EQ(m_messages.messages, std::vector<std::string>{resourceText(TEXT_MAIN_SAVE_ELSEWHERE)});
    EXPECT_FALSE(fs::exists(m_dir.file("other/p.vxpm")));
    EXPECT_TRUE(project().getChanged());
    m_messages.answers = {mrYes};
    form.frmButtonsAction(CMD_SAVE_AS);
    EXPECT_EQ(test::xpath(m_dir.file("other/p.vxpm"), "count(/*/project)"), "1");
    EXPECT_FALSE(project().getChanged());
}

// The log entry hides and shows the log; twice gives the layout back with the log's height.
TEST_F(MainWindowTest, TheLogEntryTwiceRestoresLayoutAndLogHeight) {
    TvxProjectMakerForm form(nullptr);
    form.resize(900, 600);
    form.show();
    QApplication::processEvents();
    for (const bool startShown : {true, false}) {
        SCOPED_TRACE(startShown);
        if (form.menubar->tryIsDown(MENU_LOG) != startShown)
            form.frmMenuAction(MENU_LOG);
        QApplication::processEvents();
        const int logHeight = form.Plog->height();
        const int viewHeight = form.Pview->height();
        form.frmMenuAction(MENU_LOG);
        QApplication::processEvents();
        EXPECT_EQ(form.Plog->isVisible(), !startShown);
        EXPECT_EQ(form.menubar->tryIsDown(MENU_LOG), !startShown);
        form.frmMenuAction(MENU_LOG);
        QApplication::processEvents();
        EXPECT_EQ(form.Plog->isVisible(), startShown);
        EXPECT_EQ(form.menubar->tryIsDown(MENU_LOG), startShown);
        EXPECT_EQ(form.Pview->height(), viewHeight);
        if (startShown) {
            EXPECT_EQ(form.Plog->height(), logHeight);
        }
    }
    m_messages.answers = {mrNo};
}

// The bars show the window's symbols in either scheme: the save button holds the disk of the
// scheme's symbol strip in its accent colour, a gap between buttons holds none of it.
TEST_F(MainWindowTest, TheSaveButtonShowsItsSymbolInBothSchemes) {
    // Each scheme shows its own strip, told apart by its accent colour.
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        const QRgb accent = light ? qRgb(0x1F, 0x64, 0xC8) : qRgb(0x4A, 0x9E, 0xFF);
        initColors(light);
        TvxProjectMakerForm form(nullptr);
        form.resize(900, 600);
        form.show();
        QApplication::processEvents();
        const QImage bar = form.buttonsApp->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto accentPixels = [&](const TRect& Arect) {
            int n = 0;
            for (int y = std::max(Arect.Top, 0); y < std::min(Arect.Bottom, bar.height()); ++y)
                for (int x = std::max(Arect.Left, 0); x < std::min(Arect.Right, bar.width()); ++x)
                    n += bar.pixel(x, y) == accent;
            return n;
        };
        const TButtonBarViewOwnActionRegion* save = nullptr;
        for (const TButtonBarViewOwnActionRegion& region : form.buttonsApp->regions())
            if (region.button && region.button->command() == CMD_SAVE)
                save = &region;
        ASSERT_NE(save, nullptr);
        // The disk is 14 × 14 pixels less its label and shutter.
        EXPECT_GE(accentPixels(save->rect), 60);
        const TRect gap{save->rect.Right, save->rect.Top, save->rect.Right + 2, save->rect.Bottom};
        EXPECT_EQ(accentPixels(gap), 0);
    }
    initColors(true);
}

// The window over a project with its sector zero at (1000, 2000) and one sector from global
// (1000, 2000) to (1200, 2100), holding a tree group "park" with a drawn forest source "wood"
// of one square from (1020, 2020) to (1060, 2060), planted by the source's default.
class SharedClicks : public test::MainWindowTest {
protected:
    std::unique_ptr<TvxProjectMakerForm> m_form;
    TvxPMTreesGroup* m_park = nullptr;
    TvxPMTreesPolyConstruct* m_wood = nullptr;

    SharedClicks() {
        m_form = std::make_unique<TvxProjectMakerForm>(nullptr);
        m_form->startProject(START_NEW, "");
        TXMLTag tag("sectors");
        tag.newChild("zero")->setParamFloat3d("sectorzero", makeFloat3d(1000, 2000, 0));
        project().getSectors().load(tag);
        project().getSectors().addSector(
            std::make_unique<TvxPMDBSector>(1, 1, makeFloat2d(0, 0), makeFloat2d(200, 100), 1, 1, 512, 512));
        auto& trees = dynamic_cast<TvxPMTrees&>(project().getTrees());
        m_park = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("park")));
        m_wood = dynamic_cast<TvxPMTreesPolyConstruct*>(
            m_park->getTrees(m_park->addTrees(std::make_unique<TvxPMTreesPolyConstruct>(m_park, "wood"))));
        auto square = std::make_unique<TvxPMTreesPolygon>(m_wood->getPolygons().points(), false);
        for (const auto& [x, y] : {std::pair{1020.0, 2020.0},
                                   {1060.0, 2020.0},
                                   {1060.0, 2060.0},
                                   {1020.0, 2060.0},
                                   {1020.0, 2020.0}})
            square->add(makeFloat2d(x, y), 0);
        m_wood->addPoly(std::move(square));
        m_form->projectTree()->update();
        m_form->resize(1000, 700);
        m_form->show();
        QApplication::processEvents();
        m_form->refreshMap();
        uitest::grabbed(*m_form->painter());
        EXPECT_TRUE(test::waitFor(
            [&] { return !m_form->painter()->getPainter<TvxPMPainterSectors>()->rendering(); }));
        m_files.choose(m_dir.file("work/clicks.vxpm"));
        EXPECT_TRUE(m_form->save());
    }
    ~SharedClicks() override { m_form.reset(); }

    void select(TTreeViewEntry* Aentry) {
        ASSERT_NE(Aentry, nullptr);
        m_form->TVPV->setSelected(Aentry, false, true, false);
    }
    // A left click on the map at a global point, as the mouse gives it.
    void clickMap(double Ax, double Ay) {
        const QPoint at = m_form->painter()->map().getPixelGlobal(makeFloat2d(Ax, Ay));
        uitest::mouse(m_form->painter(), QEvent::MouseMove, at, Qt::NoButton);
        uitest::click(m_form->painter(), at);
    }
    TParamViewEntry* row(int32_t Aid) const { return m_form->PVprop->root()->search(Aid, true); }
    // The wood's square picked on the map and the grid's row Aid selected.
    void pickWoodRow(int32_t Aid) {
        clickMap(1040, 2040);
        ASSERT_EQ(m_form->painter()->picked().obj, m_wood);
        ASSERT_NE(row(Aid), nullptr);
        m_form->PVprop->setSelected(row(Aid), false, false);
    }
    bool changedMark() const { return caption(*m_form).find(", changed ]") != std::string::npos; }
};

// Each part's click reaches the handler the window shares: a double click on a tree entry
// with properties opens them, the ellipsis of the polygon's tree-types row opens the
// placement dialog, a click on the map gives it the keys; a branch without properties,
// another row of the grid and a click on the log do nothing.
TEST_F(SharedClicks, EachSenderGetsItsOwnFollowUp) {
    enum TDialogKind { NONE, TREES_PROPERTIES, PLACEMENT };
    struct TCase {
        const char* sender;
        std::function<void()> prepare;
        std::function<void()> click;
        TDialogKind dialog;
        bool mapFocus;
        std::function<bool()> effect;
    } const cases[] = {
        {"double click on the forest source",
         [&] { select(m_form->TVPV->root()->search(m_wood->getId(), true)); },
         [&] { m_form->TVPV->OnDblClick(m_form->TVPV); }, TREES_PROPERTIES, false,
         [&] { return m_wood->getName() == "renamed" && changedMark(); }},
        {"double click on the trees branch",
         [&] { select(m_form->TVPV->root()->search(PT_TREES, tveMatchTag, true)); },
         [&] { m_form->TVPV->OnDblClick(m_form->TVPV); }, NONE, false, [&] { return !changedMark(); }},
        {"click on the map", [] {},
         [&] {
             // The release alone: the map takes the focus on a press by itself.
             const QPoint at = m_form->painter()->rect().center();
             uitest::mouse(m_form->painter(), QEvent::MouseButtonRelease, at, Qt::NoButton);
         },
         NONE, true, [&] { return !changedMark(); }},
        {"ellipsis of the density row", [&] { pickWoodRow(APP_PROPERTY_POLY_DENSITY); },
         [&] { m_form->PVprop->extendedAction(); }, NONE, false,
         [&] { return &m_wood->getPolyProperties(1) == &m_wood->getPolyProperties() && !changedMark(); }},
        // Confirmed, the placement becomes the polygon's own.
        {"ellipsis of the tree-types row", [&] { pickWoodRow(APP_PROPERTY_POLY_TYPES); },
         [&] { m_form->PVprop->extendedAction(); }, PLACEMENT, false,
         [&] { return &m_wood->getPolyProperties(1) != &m_wood->getPolyProperties() && changedMark(); }},
        {"click on the log", [] {}, [&] { uitest::click(m_form->Vlog, QPoint(10, 10)); }, NONE, false,
         [&] { return !changedMark(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sender);
        m_form->map().setEditMode(MAP_MODE_NAVIGATE);
        m_form->PVprop->resetSelected(nullptr, false, false);
        c.prepare();
        m_form->SProjectSearch->setFocus();
        QApplication::processEvents();
        switch (c.dialog) {
        case TREES_PROPERTIES:
            uitest::answerModal<TvxPMTreesPropertyForm>(
                [](TvxPMTreesPropertyForm& Aform) {
                    Aform.Sname->setText("renamed");
                    Aform.BOK->event();
                },
                c.click);
            break;
        case PLACEMENT:
            uitest::answerModal<TvxPMTreesPropertyPolyForm>(
                [](TvxPMTreesPropertyPolyForm& Aform) { Aform.BOK->event(); }, c.click);
            break;
        case NONE:
            EXPECT_FALSE(uitest::opensModal(c.click));
            break;
        }
        QApplication::processEvents();
        // The window's focus child: a modal dialog before may have left the window inactive.
        EXPECT_EQ(m_form->focusWidget() == m_form->painter(), c.mapFocus) << m_form->focusWidget();
        EXPECT_TRUE(c.effect()) << caption(*m_form);
        ASSERT_TRUE(m_form->save());
    }
}

} // namespace
