// The main window's menu: forwarding entries reach their bar, the view toggles turn the map's
// views over, and the entries without a button run their tools, judged on the project and on
// the files they write (ogrinfo for shape files, assimp for OBJ).

#include "app/forms/shell/UvxProjectMakerForm.h"

#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/UStartup.h"
#include "app/forms/dialogs/UvxPMAnpassenForm.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/viewer/UobjviewerForm.h"
#include "buildings_trees/buildings/UvxPMRoofTexturureGenerator.h"
#include "engine/binding/dgmtex.h"
#include "environments/forms/UvxPMEnvironmentRulesForm.h"
#include "pictures/forms/UvxPMPicBuilderForm.h"
#include "project/UvxPMProjectResourceManager.h"
#include "project/forms/UvxPMBatcherForm.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglMaterials.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

using namespace vx;
namespace fs = std::filesystem;

namespace {

using test::MainWindowTest;

class MainWindowMenu : public MainWindowTest {
protected:
    // The bar and command each button click reached, the bars' own handlers replaced.
    struct TFired {
        std::string bar;
        int32_t command;
        bool operator==(const TFired&) const = default;
    };
    void recordBars(TvxProjectMakerForm& Aform) {
        for (auto [bar, name] : {std::pair{Aform.buttonsApp, "application"},
                                 std::pair{Aform.buttonspv, "tree"}, std::pair{Aform.buttons, "map"}})
            bar->OnButtonclick = [this, name](QObject*, int32_t Acommand, TObject*) {
                m_fired.push_back({name, Acommand});
            };
    }
    std::vector<TFired> m_fired;
};

// Each forwarding entry fires its one command on its bar, even where no button shows it;
// the view toggles fire theirs on the map bar; other numbers reach no bar.
TEST_F(MainWindowMenu, ForwardingEntriesFireTheirCommandOnTheirBar) {
    const struct {
        int32_t menu;
        const char* bar;
        int32_t command;
    } cases[] = {
        {101, "application", 1},  {104, "application", 2},  {105, "application", 3},
        {106, "application", 4},  {107, "application", 5},  {108, "application", 6},
        {110, "application", 10}, {111, "application", 9},  {112, "application", 11},
        {113, "application", 12}, {114, "application", 13}, {115, "application", 14},
        {116, "application", 15}, {120, "tree", 21},        {121, "tree", 22},
        {122, "tree", 23},        {123, "tree", 26},        {124, "application", 28},
        {126, "map", 37},         {132, "application", 33}, {136, "application", 20},
        {127, "map", 31},         {128, "map", 29},         {129, "map", 30},
    };
    TvxProjectMakerForm form(nullptr);
    recordBars(form);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        m_fired.clear();
        form.frmMenuAction(c.menu);
        EXPECT_EQ(m_fired, (std::vector<TFired>{{c.bar, c.command}}));
    }
    for (const int32_t unlisted : {0, 102, 109, 117, 131, 137, 142, 999}) {
        m_fired.clear();
        form.frmMenuAction(unlisted);
        EXPECT_TRUE(m_fired.empty()) << unlisted;
    }
}

// The view toggles turn their map button over and the map's appearance follows; a second
// click takes both back.
TEST_F(MainWindowMenu, ViewTogglesTurnTheMapButtonAndTheMapFollows) {
    const struct {
        int32_t menu;
        int32_t button;
        uint32_t appearance;
    } cases[] = {{127, CMD_VIEW_SECTORINFO, MAP_APPEARANCE_SECTORINFO},
                 {128, CMD_VIEW_CELLGRID, MAP_APPEARANCE_CELLGRID},
                 {129, CMD_VIEW_VERTICES, MAP_APPEARANCE_VERTICES}};
    TvxProjectMakerForm form(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        const bool before = form.buttons->tryIsDown(c.button);
        for (const bool down : {!before, before}) {
            form.frmMenuAction(c.menu);
            EXPECT_EQ(form.buttons->tryIsDown(c.button), down);
            EXPECT_EQ((form.painter()->appearance() & c.appearance) != 0, down);
        }
    }
}

// Receiver levels on an 11 × 11 grid 10 m apart, tab-separated with decimal commas: cones
// falling from the middle. Absolute levels peak at 80 dB by day and 70 by night, falling by
// 0.5 dB per metre; differences (read negated) peak at 12 and 10 dB, falling by 0.25.
std::string writeLevels(const std::string& Afile, bool Adifference) {
    const double sign = Adifference ? -1 : 1;
    const double day = Adifference ? 12 : 80, night = Adifference ? 10 : 70, fall = Adifference ? 0.25 : 0.5;
    auto number = [](double Avalue) {
        std::string s = std::to_string(Avalue);
        std::replace(s.begin(), s.end(), '.', ',');
        return s;
    };
    std::ostringstream text;
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) {
            const double x = 100 + 10 * i, y = 200 + 10 * j;
            const double drop = fall * std::hypot(x - 150, y - 250);
            text << number(x) << '\t' << number(y) << "\t3\t0\t" << number(sign * (day - drop)) << '\t'
                 << number(sign * (night - drop)) << '\n';
        }
    test::writeText(Afile, text.str());
    return Afile;
}

// What ogrinfo reads of a shape file: its features, those of an isophone level (LEVEL above
// 0) and of a limit (BImSchV above 0), and whether the difference field is declared.
struct TShapeSummary {
    int features = 0;
    int isophones = 0;
    int limits = 0;
    bool difference = false;
};

TShapeSummary summarize(const std::string& Ashape) {
    const std::string info = test::runCommand("ogrinfo -ro -al " + test::shellQuote(Ashape) + " 2>&1");
    TShapeSummary summary;
    const std::regex level(R"(^\s+LEVEL \(Integer(?:64)?\) = ([0-9]+))");
    const std::regex limit(R"(^\s+BImSchV \(Integer(?:64)?\) = ([0-9]+))");
    std::istringstream lines(info);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (line.rfind("OGRFeature(", 0) == 0)
            ++summary.features;
        if (std::regex_search(line, match, level) && std::stoi(match[1]) > 0)
            ++summary.isophones;
        if (std::regex_search(line, match, limit) && std::stoi(match[1]) > 0)
            ++summary.limits;
        if (line.find("DIFFVALUE: Real") != std::string::npos)
            summary.difference = true;
    }
    return summary;
}

// The isophone export by its answers: absolute isophones come with their limit areas,
// difference isophones without; no skips only that export, cancel ends the command.
TEST_F(MainWindowMenu, TheIsophoneExportByItsAnswers) {
    const struct {
        const char* name;
        std::vector<int32_t> answers;
        bool day;
        bool night;
        bool difference;
    } cases[] = {
        {"absolute, day and night", {mrNo, mrYes, mrYes}, true, true, false},
        {"difference, day and night", {mrYes, mrYes, mrYes}, true, true, true},
        {"absolute, night only", {mrNo, mrNo, mrYes}, false, true, false},
        {"difference, day only", {mrYes, mrYes, mrNo}, true, false, true},
        {"cancel at the kind", {mrCancel}, false, false, false},
        {"cancel at the day", {mrNo, mrCancel}, false, false, false},
    };
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    const std::string levels = m_dir.file("work/levels.txt");
    const std::string day = m_dir.file("work/levels.day.shp"), night = m_dir.file("work/levels.night.shp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(day);
        fs::remove(night);
        writeLevels(levels, c.difference);
        m_files.requests.clear();
        m_files.queued = {levels};
        if (c.day)
            m_files.queued.push_back(day);
        if (c.night)
            m_files.queued.push_back(night);
        m_messages.kinds.clear();
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        form.frmMenuAction(141);
        EXPECT_TRUE(m_messages.answers.empty());
        EXPECT_TRUE(m_files.queued.empty());
        EXPECT_EQ(m_messages.kinds, std::vector<int32_t>(c.answers.size(), 5));
        ASSERT_FALSE(m_files.requests.empty());
        EXPECT_FALSE(m_files.requests[0].save);
        // Each save dialog proposes the input's name with the period's extension.
        std::vector<std::string> proposed;
        for (size_t i = 1; i < m_files.requests.size(); ++i) {
            EXPECT_TRUE(m_files.requests[i].save);
            EXPECT_EQ(m_files.requests[i].defaultExt, "shp");
            proposed.push_back(fs::path(m_files.requests[i].fileName).filename().string());
        }
        std::vector<std::string> expected;
        if (c.day)
            expected.push_back("levels.day.shp");
        if (c.night)
            expected.push_back("levels.night.shp");
        EXPECT_EQ(proposed, expected);
        EXPECT_EQ(fs::exists(day), c.day);
        EXPECT_EQ(fs::exists(night), c.night);
        for (const auto& [shape, written] : {std::pair{day, c.day}, std::pair{night, c.night}}) {
            if (!written)
                continue;
            const TShapeSummary summary = summarize(shape);
            EXPECT_EQ(summary.difference, c.difference) << shape;
            if (c.difference) {
                EXPECT_GT(summary.features, 0) << shape;
                EXPECT_EQ(summary.isophones + summary.limits, 0) << shape;
            } else {
                EXPECT_GT(summary.isophones, 0) << shape;
                EXPECT_GT(summary.limits, 0) << shape;
                EXPECT_EQ(summary.features, summary.isophones + summary.limits) << shape;
            }
        }
    }
}

// A file whose levels give no grid ends the export before any question, and a shape file
// that cannot be created ends its period's export; each says why in a message and in the
// process log. A cancelled open dialog ends it without a word.
TEST_F(MainWindowMenu, TheIsophoneExportSaysWhyItStops) {
    TvxProjectMakerForm form(nullptr);
    const std::string good = writeLevels(m_dir.file("work/levels.txt"), false);
    const std::string dotted = m_dir.file("work/dotted.txt");
    std::string text = test::readFile(good);
    std::replace(text.begin(), text.end(), ',', '.');
    test::writeText(dotted, text);
    const std::string broken = m_dir.file("work/broken.txt"), skewed = m_dir.file("work/skewed.txt");
    test::writeText(broken, "0 0 0 0 nan 40\n10 0 0 0 50 40\n0 10 0 0 50 40\n");
    test::writeText(skewed, "0 0 0 0 50 40\n10 0 0 0 50 40\n15 0 0 0 50 40\n");
    const std::string unmade = m_dir.file("work/missing/levels.day.shp");
    // The level file as the window keeps it: relative to its working folder.
    auto shown = [](const std::string& Apath) {
        return fs::path(Apath).lexically_relative(fs::current_path()).string();
    };
    const struct {
        const char* name;
        std::string levels;
        std::vector<std::optional<std::string>> shapes;
        std::vector<int32_t> answers;
        std::string reason; // empty: nothing to say
    } cases[] = {
        {"a level that is not finite",
         broken,
         {},
         {mrOk},
         resourceText("IDS_noise_levels_not_finite", {shown(broken)})},
        {"decimal points",
         dotted,
         {},
         {mrOk},
         resourceText("IDS_noise_levels_decimal_point", {shown(dotted)})},
        {"no regular grid", skewed, {}, {mrOk}, resourceText("IDS_noise_levels_not_a_grid", {shown(skewed)})},
        {"a shape file in a folder that is not there",
         good,
         {unmade},
         {mrNo, mrYes, mrOk, mrNo},
         resourceText("IDS_noise_shape_not_created", {unmade})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_files.queued = {c.levels};
        m_files.queued.insert(m_files.queued.end(), c.shapes.begin(), c.shapes.end());
        m_messages.kinds.clear();
        m_messages.messages.clear();
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        const std::string before = test::logText(*form.processLog());
        form.frmMenuAction(141);
        EXPECT_TRUE(m_files.queued.empty());
        EXPECT_TRUE(m_messages.answers.empty());
        const std::vector<std::string>& said = m_messages.messages;
        const auto at = std::find(said.begin(), said.end(), c.reason);
        std::string all;
        for (const std::string& message : said)
            all += message + "\n";
        ASSERT_NE(at, said.end()) << all << test::logText(*form.processLog()).substr(before.size());
        EXPECT_EQ(std::count(said.begin(), said.end(), c.reason), 1);
        EXPECT_EQ(m_messages.kinds[at - said.begin()], 1) << "an error";
        // The reason once, last, after the log's time; the engine may say first what it met.
        const std::string logged = test::logText(*form.processLog()).substr(before.size());
        size_t reasons = 0;
        for (size_t at = logged.find(": " + c.reason + "\n"); at != std::string::npos;
             at = logged.find(": " + c.reason + "\n", at + 1))
            ++reasons;
        EXPECT_EQ(reasons, 1u) << logged;
        EXPECT_TRUE(logged.ends_with(": " + c.reason + "\n")) << logged;
    }
    m_files.queued = {std::nullopt};
    m_messages.kinds.clear();
    form.frmMenuAction(141);
    EXPECT_TRUE(m_messages.kinds.empty());
    for (const std::string& name : test::fileNamesIn(m_dir.file("work")))
        EXPECT_EQ(name.find(".shp"), std::string::npos) << name;
}

// The roof-texture pass writes "<name>_new.obj" beside the chosen model, which assimp reads;
// a cancelled dialog writes nothing.
TEST_F(MainWindowMenu, TheRoofTexturePassWritesTheNewModelBesideTheOld) {
    createOglRegistries();
    registerRoofTextureWriter();
    TDGMTexManager::Init();
    {
        TvxProjectMakerForm form(nullptr);
        const std::string model = m_dir.file("work/box.obj");
        test::writeText(model, "o box\nv 0 0 0\nv 10 0 0\nv 10 0 6\nv 0 0 6\nv 0 4 0\nv 10 4 0\nv 10 4 6\n"
                               "v 0 4 6\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n");
        m_files.cancel();
        form.frmMenuAction(130);
        EXPECT_FALSE(fs::exists(m_dir.file("work/box_new.obj")));
        m_files.choose(model);
        form.frmMenuAction(130);
        ASSERT_EQ(m_files.requests.size(), 2u);
        EXPECT_EQ(m_files.requests[1].filter.find("*.obj") != std::string::npos, true);
        const std::string info = test::runCommand(
            "assimp info " + test::shellQuote(m_dir.file("work/box_new.obj")) + " 2>/dev/null");
        EXPECT_NE(info.find("Meshes:"), std::string::npos) << info;
        EXPECT_TRUE(std::regex_search(info, std::regex(R"(Faces:\s+4\b)"))) << info;
    }
    setRoofTextureObjWriter({});
    TDGMTexManager::Done();
    freeOglRegistries();
}

// The object viewer runs modally; a resource file of the program that was closed while it
// ran is registered again once it has closed.
TEST_F(MainWindowMenu, TheObjectViewerLeavesTheProgramsResourcesRegistered) {
    const std::string appres = m_dir.file("work/appres.res");
    fs::copy_file(VX_VIREO_RES, appres);
    TvxPMProjectResourceManager::initApplicationResources();
    ASSERT_NE(getResourceManager()->findResourceFilenamePath(appres), 0);
    createOglRegistries();
    {
        TvxProjectMakerForm form(nullptr);
        bool shown = false;
        uitest::answerModal<TobjviewerForm>(
            [&](TobjviewerForm& Aviewer) {
                shown = true;
                EXPECT_TRUE(getResourceManager()->deleteResource(appres));
                Aviewer.done(0);
            },
            [&] { form.frmMenuAction(134); });
        EXPECT_TRUE(shown);
        EXPECT_NE(getResourceManager()->findResourceFilenamePath(appres), 0);
        EXPECT_NE(getResourceManager()->findResourceFilenamePath(VX_VIREO_RES), 0);
    }
    freeOglRegistries();
    getResourceManager()->deleteResource(appres);
}

// The options, the picture builder and the rules editor open modally over the window; the
// batch editor opens as a window of its own, once.
TEST_F(MainWindowMenu, TheToolEntriesOpenTheirWindows) {
    TvxProjectMakerForm form(nullptr);
    form.startProject(START_NEW, "");
    {
        const int32_t start = project().getStartmode();
        uitest::answerModal<TvxPMAnpassenForm>([](TvxPMAnpassenForm& Adialog) { Adialog.BCancel->event(); },
                                               [&] { form.frmMenuAction(139); });
        EXPECT_EQ(project().getStartmode(), start);
    }
    uitest::answerModal<TvxPMPicBuilderForm>([](TvxPMPicBuilderForm& Adialog) { Adialog.BCancel->event(); },
                                             [&] { form.frmMenuAction(125); });
    uitest::answerModal<TvxPMEnvironmentRulesForm>(
        [](TvxPMEnvironmentRulesForm& Adialog) { Adialog.BOK->event(); }, [&] { form.frmMenuAction(138); });
    EXPECT_FALSE(project().getChanged());
    form.frmMenuAction(140);
    TvxPMBatcherForm* batcher = TvxPMBatcherForm::instance();
    ASSERT_NE(batcher, nullptr);
    form.frmMenuAction(140);
    EXPECT_EQ(TvxPMBatcherForm::instance(), batcher);
    delete batcher;
    EXPECT_EQ(TvxPMBatcherForm::instance(), nullptr);
}

} // namespace
