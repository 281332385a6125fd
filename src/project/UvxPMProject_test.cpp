/*
 * Tests a project as a whole: its defaults, change tracking, saving and loading, failed writes,
 * the start mode, the BIM storage, background work and sectors. The fixture moves every test into
 * a temporary current folder, so relative file names such as the last-project file land there.
 * Most tests start from a freshly reset project, and saved files are judged by independent tools
 * or byte by byte as well as through the getters. The process's project, the application folders,
 * the status window and the version question are process-wide, so the fixture's destructor puts
 * them back for the next test.
 */
#include "project/UvxPMProject.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <regex>

#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSources.h"
#include "ProjectTestSupport.h"
#include "TargetSystemRows.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMConfig.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

using namespace vx;

namespace {

// The catalogue is shared by the whole process, and projects asking for the same system get the
// same entry. This is why the round trip can compare the target systems and Helmert sets of two
// projects as pointers.
TvxPMTransformDataServer& server() {
    return TvxPMTransformDataServer::global();
}

// A console-like window: keeps the texts routed to it and the messages it was sent, and
// gives a crash test its steps.
struct TRecordingTarget : TApplicationStatusTarget {
    std::vector<std::pair<int32_t, std::string>> texts;
    std::vector<int32_t> messages;
    // Called after each text is recorded. Only the test of failed saves sets it, to end the
    // process at the moment a status appears; elsewhere it is empty, hence the test before the
    // call.
    std::function<void()> onText;
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override {
        texts.emplace_back(Aindex, Astr);
        if (onText)
            onText();
    }
    void message(int32_t Amessage) override { messages.push_back(Amessage); }
};

// Every project test: the engine's texts with a recording log, the catalogue, and a private
// folder that is the current one and holds the settings and work folders.
class ProjectTest : public ::testing::Test {
protected:
    // The old folder and application values are taken in the initialiser list, before the body
    // changes either. Both members are declared last, so the temporary folder already exists when
    // they are filled.
    ProjectTest() : m_cwd(std::filesystem::current_path()), m_saved(application()) {
        std::filesystem::current_path(m_dir.path());
        application().userDataFolder = m_dir.path() + "/settings/";
        application().defaultsFolder = m_dir.path() + "/work/";
        TApplicationStatusbar::setForm(&m_target);
    }
    // This body runs before the members are destroyed, and the order matters: the window pointer
    // is cleared while m_target still exists, and the current folder is left before m_dir goes.
    // The version question is removed because the one a test installs refers to that test's local
    // variables.
    ~ProjectTest() override {
        TApplicationStatusbar::setForm(nullptr);
        setVersionQuestion(nullptr);
        vxPMProject = nullptr;
        application().userDataFolder = m_saved.userDataFolder;
        application().defaultsFolder = m_saved.defaultsFolder;
        std::filesystem::current_path(m_cwd);
    }

    std::string path(const std::string& Aname) const { return m_dir.file(Aname); }
    // The value of an XPath expression over the file, without xmllint's line end.
    std::string xpath(const std::string& Afile, const std::string& Aexpr) {
        std::string value =
            test::runCommand("xmllint --xpath " + test::shellQuote(Aexpr) + " " + test::shellQuote(Afile));
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }
    void expectWellFormed(const std::string& Afile) {
        int exit = -1;
        // The error stream is joined to the output so that a failing check prints the parser's own
        // message.
        const std::string out =
            test::runCommand("xmllint --noout " + test::shellQuote(Afile) + " 2>&1", &exit);
        EXPECT_EQ(exit, 0) << Afile << ": " << out;
    }

    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    test::TTempDir m_dir;
    TRecordingTarget m_target;

private:
    std::filesystem::path m_cwd;
    TApplicationValues m_saved;
};

// A project that has just been reset, as every caller hands it to the user.
std::unique_ptr<TvxPMProject> freshProject() {
    // Construction leaves a project marked as changed, and the reset clears that mark, which the
    // tests of getChanged rely on. The return moves only the pointer, so the guard, released
    // afterwards, still refers to a living object.
    auto project = std::make_unique<TvxPMProject>();
    TWriteGuard guard(*project);
    project->reset();
    return project;
}

// Members written by later parts of the program, and the tree's state: kept as read.
constexpr const char* FOREIGN_PARTS =
    "<zero modelzero=\"1; 2; 3\" sectorzero=\"4; 5; 6\"/>"
    "<basegrid><sector type=\"1\" cntx=\"3\" cnty=\"2\"/><cell type=\"2\"/><tex type=\"3\"/></basegrid>"
    "<container name=\"pictures\" id=\"{A1A1A1A1-0000-0000-0000-000000000001}\"><d type=\"TvxPMPicture\" "
    "name=\"ortho.tif\" active=\"true\"><transform mode=\"2\"/></d></container>"
    "<container name=\"areas\"><d type=\"TvxPMAreaRectangle\" name=\"R\"/></container>"
    "<container name=\"treesgroups\"><group name=\"forest\"><tree x=\"1\"/></group></container>"
    "<container name=\"buildingsgroups\"><group name=\"city\"/></container>"
    "<container name=\"environments\" id=\"{E1E1E1E1-0000-0000-0000-000000000001}\"><rules/></container>"
    "<tree><node open=\"true\" id=\"x\"/></tree>";

// Every setting off its default: the members' parts go in through the reader first (a
// "project" element without settings leaves the settings alone), then the settings.
void fillProject(TvxPMProject& Aproject, const std::string& Apoints) {
    // Apoints need not exist: the test of the defaults passes a name that was never written. With
    // a real file the first and second source both name it, one active and one not, and the third
    // source is of another kind, so order, activity and type can each be checked after a round
    // trip.
    TvxPMProject& p = Aproject;
    TXMLFile parts;
    // A fatal check leaves only this helper, not the calling test, which then goes on with a
    // project that was not filled.
    ASSERT_TRUE(parts.loadFromString(
        std::string(
            "<project><container name=\"vertices\" id=\"{B0B0B0B0-0000-0000-0000-000000000001}\">"
            "<d type=\"TvxPMVertexImportBase\" id=\"{B0B0B0B0-0000-0000-0000-000000000002}\" name=\"") +
        Apoints +
        "\" active=\"true\"><cell type=\"1\" setx=\"2.5\" sety=\"1.25\"/></d>"
        "<d type=\"TvxPMVertexImportBase\" id=\"{B0B0B0B0-0000-0000-0000-000000000003}\" name=\"" +
        Apoints +
        "\" active=\"false\"><cell type=\"3\"/></d>"
        "<d type=\"TvxPMVertexImportLas\" id=\"{B0B0B0B0-0000-0000-0000-000000000004}\" name=\"x.las\" "
        "active=\"true\"><cell type=\"0\"/><filter class=\"2\"/></d></container>" +
        FOREIGN_PARTS + "</project>"));
    p.load(*parts.getRoot());
    p.setTrnsprnt(true);
    p.setColtrs(0x123456);
    p.setColtrstol(7);
    p.setColdef(0x112233);
    p.setColdgm(0x445566);
    p.setAlphablend(true);
    p.setAlpha(30);
    p.setDefalpha(55);
    p.setOversampling(true);
    p.setZwrite(false);
    p.setCulling(false);
    p.setNomodel(true);
    p.setOptimize(0);
    p.setOptimizeDeviation(0.25);
    p.setHeighterMode(1);
    p.setIdwR(12.5);
    p.setIdwP(3);
    p.setEnvgrid(true);
    p.setEnvdgm(true);
    p.setTargetSystem(server().getSystem("DHDN GK3", 9, 0));
    p.setTargetHelmert(
        server().getHelmert(HELMERT_DEFAULT_MODE, 598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7, false));
    TvxPMTransform& t = p.getSourceDefTransform();
    t.setSourceSystem(server().getSystem("DHDN GK4", 12, 0));
    t.setMode(TRANSFORM_MODE_HELMERT);
    t.setSourceHelmert(
        server().getHelmert(HELMERT_DEFAULT_MODE, 582, 105, 414, -1.04, -0.35, 3.08, 8.3, false));
    const TFloat2d zero{};
    t.setMap(server().getMap(MAP_SHIFT, makeFloat2d(10, 20), zero, zero, makeFloat2d(12, 21), zero, zero));
    t.setHeightmode(1);
    t.setHeightdelta(-0.375);
    TvxPMProjectResourceManager& r = p.getResman();
    r.setInfo("Planung Nord");
    r.setRid("TRASSE7");
    r.setDgmrid("ALTDGM");
    r.getWriter().setPath("out");
    r.getWriter().setFilename("trasse.res");
    // Part 2 of 3 makes the writer split its output, so the composed id becomes TRASSE7P2, which
    // the round trip checks.
    r.getWriter().setPart(2);
    r.getWriter().setMaxpart(3);
}

// Blanks every date attribute, so two files saved at different moments can be compared as text.
std::string maskDate(const std::string& Atext) {
    return std::regex_replace(Atext, std::regex("date=\"[^\"]*\""), "date=\"\"");
}

// Gives the height-point member as the XML it would save. Comparing two members this way covers
// whatever they write, including settings the tests do not ask for by name.
std::string written(TvxPMVertices& Avertices) {
    TXMLFile fxml;
    fxml.setRoot(std::make_unique<TXMLTag>("container"));
    Avertices.save(*fxml.getRoot());
    return fxml.writeToString();
}

} // namespace

TEST_F(ProjectTest, DefaultsAfterConstructionAndReset) {
    // Made without a reset, unlike in most tests, so that the first round of checks sees what the
    // constructor alone sets.
    TvxPMProject project;
    struct TCheck {
        const char* what;
        std::function<bool(const TvxPMProject&)> holds;
    } checks[] = {
        {"file name", [](const TvxPMProject& p) { return p.getFilename() == "unnamed.vxpm"; }},
        {"target ETRS89 9/0",
         [](const TvxPMProject& p) { return p.getTargetSystem()->isEqual("ETRS89", 9, 0); }},
        {"no Helmert set", [](const TvxPMProject& p) { return p.getTargetHelmert() == nullptr; }},
        {"new", [](const TvxPMProject& p) { return p.getNew(); }},
        {"transformation defined", [](const TvxPMProject& p) { return p.getTransformDefined(); }},
        {"colours",
         [](const TvxPMProject& p) { return p.getColdef() == 0x9900 && p.getColdgm() == 0xFFFFFF; }},
        {"material",
         [](const TvxPMProject& p) { return p.getZwrite() && p.getCulling() && !p.getAlphablend(); }},
        {"height evaluation",
         [](const TvxPMProject& p) {
             return p.getIdwR() == 10.0 && p.getIdwP() == 2 && p.getHeighterMode() == 0;
         }},
        {"optimisation",
         [](const TvxPMProject& p) { return p.getOptimize() == 0 && p.getOptimizeDeviation() == 0.1; }},
        {"resource names",
         [](const TvxPMProject& p) {
             return p.getResman().getRid() == "MODELL" && p.getResman().getInfo() == "VireoModel";
         }},
    };
    for (const TCheck& c : checks)
        EXPECT_TRUE(c.holds(project)) << c.what << " after construction";
    EXPECT_TRUE(project.getChanged()); // the target system went in through its setter

    // Set before the reset, because the start mode and the id are the two values here that a reset
    // must leave alone. The other settings are moved off their defaults by fillProject, so the
    // second round of checks cannot pass by chance.
    project.setStartmode(1);
    const TGUID id = project.getId();
    fillProject(project, path("none.xyz"));
    project.reset();
    for (const TCheck& c : checks)
        EXPECT_TRUE(c.holds(project)) << c.what << " after reset";
    EXPECT_FALSE(project.getChanged());
    EXPECT_EQ(project.getStartmode(), 1);
    EXPECT_EQ(project.getId(), id);
    EXPECT_EQ(project.getVertices().getVertexCount(), 0);
    EXPECT_FALSE(project.hasData());
    // Starting a new project differs from a reset in this respect: it gives the project another
    // id.
    project.newProject();
    EXPECT_FALSE(project.getId() == id);
}

TEST_F(ProjectTest, SettersMarkTheProjectOnlyForRealChanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* what;
        std::function<void(TvxPMProject&)> set;
        bool changed;
    } cases[] = {
        {"current colour", [](TvxPMProject& p) { p.setColdef(p.getColdef()); }, false},
        {"current flags",
         [](TvxPMProject& p) {
             p.setZwrite(true);
             p.setCulling(true);
             p.setTrnsprnt(false);
             p.setEnvgrid(false);
             p.setEnvdgm(false);
             p.setNomodel(false);
             p.setOversampling(false);
             p.setAlphablend(false);
         },
         false},
        {"current numbers",
         [](TvxPMProject& p) {
             p.setAlpha(0);
             p.setDefalpha(0);
             p.setOptimize(0);
             p.setOptimizeDeviation(0.1);
             p.setIdwR(10.0);
             p.setIdwP(2);
             p.setHeighterMode(0);
             p.setColtrs(0);
             p.setColtrstol(0);
             p.setColdgm(0xFFFFFF);
         },
         false},
        {"current target system", [](TvxPMProject& p) { p.setTargetSystem(p.getTargetSystem()); }, false},
        {"no Helmert set again", [](TvxPMProject& p) { p.setTargetHelmert(nullptr); }, false},
        {"current resource id", [](TvxPMProject& p) { p.getResman().setRid("MODELL"); }, false},
        {"other alpha", [](TvxPMProject& p) { p.setAlpha(1); }, true},
        {"deviation NaN", [&](TvxPMProject& p) { p.setOptimizeDeviation(nan); }, true},
        {"radius NaN", [&](TvxPMProject& p) { p.setIdwR(nan); }, true},
        {"resource id of other case", [](TvxPMProject& p) { p.getResman().setRid("modell"); }, true},
        {"other info", [](TvxPMProject& p) { p.getResman().setInfo("x"); }, true},
        {"default transformation", [](TvxPMProject& p) { p.getSourceDefTransform().setHeightmode(1); }, true},
    };
    // Every case gets its own unchanged project, so a mark set by one case cannot hide a missing
    // one in the next.
    for (const TCase& c : cases) {
        auto project = freshProject();
        c.set(*project);
        EXPECT_EQ(project->getChanged(), c.changed) << c.what;
    }
    // NaN twice is still a change each time.
    auto project = freshProject();
    project->setIdwR(nan);
    // NaN is unequal to every number, itself included, so comparing the old value with the new one
    // finds a difference even when both are NaN. Clearing the mark here shows that the second call
    // sets it again.
    project->setUnChanged();
    project->setIdwR(nan);
    EXPECT_TRUE(project->getChanged());

    // Ids are cut to 128 characters; the same cut id again is no change.
    TvxPMProjectResourceManager resman;
    const std::string longId(200, 'R');
    resman.setRid(longId);
    EXPECT_EQ(resman.getRid(), std::string(128, 'R'));
    EXPECT_TRUE(resman.getChanged());
    // The stored id now has 128 characters. The mark is cleared so that the next call is judged
    // alone: it passes exactly those 128 characters and must not count as a change.
    resman.setUnChanged();
    resman.setRid(std::string(128, 'R'));
    EXPECT_FALSE(resman.getChanged());
    resman.setDgmrid(longId + "X");
    EXPECT_EQ(resman.getDgmrid().size(), 128u);
}

// The project's answer has to include the marks of its members. A member left out would let a
// user's change pass unnoticed when the project asks whether there is something to save.
TEST_F(ProjectTest, EveryMemberMakesTheProjectChanged) {
    struct TCase {
        const char* member;
        std::function<TvxPMObject&(TvxPMProject&)> get;
    } cases[] = {
        {"resource names", [](TvxPMProject& p) -> TvxPMObject& { return p.getResman(); }},
        {"default transformation", [](TvxPMProject& p) -> TvxPMObject& { return p.getSourceDefTransform(); }},
        {"pictures", [](TvxPMProject& p) -> TvxPMObject& { return p.getPictures(); }},
        {"vertices", [](TvxPMProject& p) -> TvxPMObject& { return p.getVertices(); }},
        {"areas", [](TvxPMProject& p) -> TvxPMObject& { return p.getAreas(); }},
        {"trees", [](TvxPMProject& p) -> TvxPMObject& { return p.getTrees(); }},
        {"buildings", [](TvxPMProject& p) -> TvxPMObject& { return p.getBuildings(); }},
        {"environments", [](TvxPMProject& p) -> TvxPMObject& { return p.getEnvironments(); }},
    };
    for (const TCase& c : cases) {
        auto project = freshProject();
        ASSERT_FALSE(project->getChanged()) << c.member;
        c.get(*project).setChanged();
        EXPECT_TRUE(project->getChanged()) << c.member;
        // The reset has to reach the member as well: if the member kept its mark, the project
        // would still report a change.
        project->reset();
        EXPECT_FALSE(project->getChanged()) << c.member;
    }
}

TEST_F(ProjectTest, TheTargetSystemHoldsExactlyOneUse) {
    auto project = freshProject();
    TvxPMSystem* etrs = project->getTargetSystem();
    TvxPMSystem* gk3 = server().getSystem("DHDN GK3", 9, 0);
    gk3->use(); // the test's own
    // Both counts are read while the project holds ETRS89 and the test holds one use of GK3. The
    // steps are written relative to them: exchanging the systems takes one use from the first and
    // gives one to the second, and setting the same system again moves neither.
    const int32_t etrsUses = etrs->m_use;
    const int32_t gk3Uses = gk3->m_use;
    struct TStep {
        TvxPMSystem* set;
        int32_t etrs;
        int32_t gk3;
    } steps[] = {
        {etrs, etrsUses, gk3Uses},        // the same one again: nothing moves
        {gk3, etrsUses - 1, gk3Uses + 1}, // exchanged
        {gk3, etrsUses - 1, gk3Uses + 1}, // again the same
    };
    etrs->use(); // keeps the entry alive when the project lets go of it
    for (const TStep& s : steps) {
        project->setTargetSystem(s.set);
        // The extra use was taken after etrsUses was read, so each expected count is one higher
        // than the table says.
        EXPECT_EQ(etrs->m_use, s.etrs + 1);
        EXPECT_EQ(gk3->m_use, s.gk3);
    }
    // This is the reset of the smart pointer: the project is destroyed, not put back to its
    // defaults. The count of GK3 falls back to the value that includes the test's own use.
    project.reset(); // the project's use goes with it
    EXPECT_EQ(gk3->m_use, gk3Uses);
    gk3->unuse();
    etrs->unuse();
}

// Saves a project with its settings changed, loads the file into a second one and compares the two
// through getters, through the written XML and through xmllint. Saving the copy again then shows
// that a second pass changes nothing further.
TEST_F(ProjectTest, ARoundTripKeepsEverySettingAndEveryMember) {
    const std::string points = m_dir.write("points.xyz", "1 2 3\n4 5 6\n");
    auto original = freshProject();
    fillProject(*original, points);
    const std::string first = path("first.vxpm");
    ASSERT_TRUE(original->save(first));
    EXPECT_FALSE(original->getChanged());
    EXPECT_FALSE(original->getNew());
    expectWellFormed(first);

    auto back = freshProject();
    ASSERT_TRUE(back->load(first));
    EXPECT_FALSE(back->getChanged());
    EXPECT_FALSE(back->getNew());
    EXPECT_EQ(back->getFilename(), first);
    EXPECT_EQ(back->getId(), original->getId());
    // Flags, whole numbers and fractions share one table because each converts to double without
    // loss, so a plain equality test is enough.
    struct TField {
        const char* name;
        std::function<double(const TvxPMProject&)> get;
    } fields[] = {
        {"trnsprnt", [](const TvxPMProject& p) { return p.getTrnsprnt(); }},
        {"coltrs", [](const TvxPMProject& p) { return p.getColtrs(); }},
        {"coltrstol", [](const TvxPMProject& p) { return p.getColtrstol(); }},
        {"coldef", [](const TvxPMProject& p) { return p.getColdef(); }},
        {"coldgm", [](const TvxPMProject& p) { return p.getColdgm(); }},
        {"alphablend", [](const TvxPMProject& p) { return p.getAlphablend(); }},
        {"alpha", [](const TvxPMProject& p) { return p.getAlpha(); }},
        {"defalpha", [](const TvxPMProject& p) { return p.getDefalpha(); }},
        {"oversampling", [](const TvxPMProject& p) { return p.getOversampling(); }},
        {"zwrite", [](const TvxPMProject& p) { return p.getZwrite(); }},
        {"culling", [](const TvxPMProject& p) { return p.getCulling(); }},
        {"nomodel", [](const TvxPMProject& p) { return p.getNomodel(); }},
        {"optimize", [](const TvxPMProject& p) { return p.getOptimize(); }},
        {"optimizeDeviation", [](const TvxPMProject& p) { return p.getOptimizeDeviation(); }},
        {"heighterMode", [](const TvxPMProject& p) { return p.getHeighterMode(); }},
        {"idwR", [](const TvxPMProject& p) { return p.getIdwR(); }},
        {"idwP", [](const TvxPMProject& p) { return p.getIdwP(); }},
        {"envgrid", [](const TvxPMProject& p) { return p.getEnvgrid(); }},
        {"envdgm", [](const TvxPMProject& p) { return p.getEnvdgm(); }},
        {"transform defined", [](const TvxPMProject& p) { return p.getTransformDefined(); }},
        {"writer part", [](const TvxPMProject& p) { return p.getResman().getWriter().part(); }},
        {"writer parts", [](const TvxPMProject& p) { return p.getResman().getWriter().maxpart(); }},
        {"sources", [](const TvxPMProject& p) { return p.getVertices().getVertexCount(); }},
    };
    for (const TField& f : fields)
        EXPECT_EQ(f.get(*back), f.get(*original)) << f.name;
    EXPECT_EQ(back->getTargetSystem(), original->getTargetSystem());
    EXPECT_EQ(back->getTargetHelmert(), original->getTargetHelmert());
    EXPECT_TRUE(back->getSourceDefTransform().isEqual(original->getSourceDefTransform()));
    EXPECT_EQ(back->getSourceDefTransform().getMap(), original->getSourceDefTransform().getMap());
    EXPECT_EQ(back->getResman().getInfo(), "Planung Nord");
    EXPECT_EQ(back->getResman().getComposedRID(), "TRASSE7P2");
    EXPECT_EQ(back->getResman().getDgmrid(), "ALTDGM");
    EXPECT_EQ(back->getResman().getWriter().path(), original->getResman().getWriter().path());
    EXPECT_EQ(back->getResman().getWriter().filename(), "trasse.res");
    EXPECT_EQ(written(back->getVertices()), written(original->getVertices()));
    // Sources are counted from 1. The first one names a file that exists, so its points must have
    // been read again while the project was loading.
    EXPECT_TRUE(back->getVertices().getVertex(1)->hasData());

    // Written again from the copy: the same bytes, but for the date of the header and the
    // name of the map previews' side file, which follows the project file.
    const std::string second = path("second.vxpm");
    // Only two places may differ between the files: the date, which is blanked in both, and the
    // side file's name, which is turned from second.vxpm.stream back into first.vxpm.stream before
    // the comparison.
    ASSERT_TRUE(back->save(second));
    EXPECT_TRUE(std::filesystem::exists(second + ".stream"));
    EXPECT_EQ(std::regex_replace(maskDate(test::readFile(second)), std::regex("second\\.vxpm\\.stream"),
                                 "first.vxpm.stream"),
              maskDate(test::readFile(first)));

    // What the file says, read by xmllint: the settings and the kept members.
    struct TKey {
        const char* expr;
        std::string value;
    } keys[] = {
        {"string(/*/project/create/@optimizemode)", "0"},
        {"string(/*/project/create/@defalpha)", "55"},
        {"string(/*/project/create/@alpha)", "30"},
        {"string(/*/project/create/@coldef)", std::to_string(0x112233)},
        {"string(/*/project/create/@zwrite)", "false"},
        {"string(/*/project/create/@idwr)", "12.5"},
        {"string(/*/project/create/@optimizeDeviation)", "0.25"},
        {"string(/*/project/@resid)", "TRASSE7"},
        {"string(/*/project/@part)", "2"},
        {"string(/*/project/@maxpart)", "3"},
        {"string(/*/project/transform/sourcedef/@heightdelta)", "-0.375"},
        {"string(/*/project/transform/sourcedef/@mode)", "2"},
        {"count(/*/project/transform/targethelmert)", "1"},
        {"count(/*/project/container[@name='vertices']/d)", "3"},
        {"string(/*/project/container[@name='vertices']/d[3]/@type)", "TvxPMVertexImportLas"},
        {"string(/*/project/container[@name='vertices']/d[3]/filter/@class)", "2"},
        {"string(/*/project/container[@name='pictures']/d/@name)", "ortho.tif"},
        {"string(/*/project/container[@name='treesgroups']/group/tree/@x)", "1"},
        {"string(/*/project/zero/@sectorzero)", "4; 5; 6"},
        {"string(/*/project/previews/@stream)", "first.vxpm.stream"},
        {"string(/*/project/container[@name='areas']/*[1]/@name)", "R"},
        {"string(/*/project/basegrid/sector/@cntx)", "3"},
        {"string(/*/project/tree/node/@open)", "true"},
        {"string(name(/*/project/*[last()]))", "tree"},
    };
    for (const TKey& k : keys)
        EXPECT_EQ(xpath(first, k.expr), k.value) << k.expr;
}

TEST_F(ProjectTest, OlderFormsOfTheFileRead) {
    struct TCase {
        const char* what;
        std::string project;
        // Each row gives only the inside of the project element, and its check names the values
        // the reader must arrive at. The rows on missing elements matter most: an absent element
        // and an element without its attributes lead to different values.
        std::function<bool(const TvxPMProject&)> holds;
    } cases[] = {
        {"on/off optimisation switched on", "<create optimize=\"true\"/>",
         [](const TvxPMProject& p) { return p.getOptimize() == 2; }},
        {"on/off optimisation switched off", "<create optimize=\"false\"/>",
         [](const TvxPMProject& p) { return p.getOptimize() == 0; }},
        {"no optimisation key at all", "<create alpha=\"20\"/>",
         [](const TvxPMProject& p) {
             // Once a create element is there, its missing keys no longer mean the constructor's
             // values: the radius and power read as 0, not 10 and 2, and the optimisation as 1.
             // The single alpha of 20 also supplies the default alpha.
             return p.getOptimize() == 1 && p.getIdwR() == 0.0 && p.getIdwP() == 0 && p.getDefalpha() == 20;
         }},
        {"no create element", "",
         [](const TvxPMProject& p) {
             // Without a create element nothing is read over the settings, so the values of the
             // reset stay: no optimisation, radius 10 and power 2.
             return p.getOptimize() == 0 && p.getIdwR() == 10.0 && p.getIdwP() == 2;
         }},
        {"target as attributes", "<transform targetlh=\"9\"/>",
         [](const TvxPMProject& p) { return p.getTargetSystem()->isEqual("WGS84", 9, 0); }},
        {"target system named", "<transform targetlpsystem=\"DHDN GK4\" targetlh=\"12\" targetbh=\"1\"/>",
         [](const TvxPMProject& p) { return p.getTargetSystem()->isEqual("DHDN GK4", 12, 1); }},
        {"no transform element", "",
         [](const TvxPMProject& p) { return p.getTargetSystem()->isEqual("ETRS89", 9, 0); }},
        {"transform without a target", "<transform/>",
         [](const TvxPMProject& p) { return p.getTargetSystem()->isEqual("WGS84", 9, 0); }},
        {"transformation not defined", "<transform defined=\"false\"/>",
         [](const TvxPMProject& p) { return !p.getTransformDefined(); }},
        {"default transformation in older attributes", "<transform><sourcedef sourcelh=\"12\"/></transform>",
         [](const TvxPMProject& p) {
             // The source system is given only by its meridian here. The missing name reads as
             // WGS84, as it does for a target given the same way.
             return p.getSourceDefTransform().getSourceSystem()->isEqual("WGS84", 12, 0);
         }},
    };
    for (const TCase& c : cases) {
        const std::string file =
            m_dir.write("older.vxpm", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><project>" +
                                          c.project + "</project></data>");
        auto project = freshProject();
        ASSERT_TRUE(project->load(file)) << c.what;
        EXPECT_TRUE(c.holds(*project)) << c.what;
    }
}

// Every bad file must be refused with exactly one error, and the project must look as if the load
// had never been tried. The file on disk must also keep its bytes.
TEST_F(ProjectTest, DamagedFilesAreRefusedAndLeaveProjectAndFileAlone) {
    // A good file to cut and to nest.
    auto good = freshProject();
    // An alpha other than the default 0 shows whether anything of a refused file got into the
    // project: a load that stopped halfway could leave 40 behind.
    good->setAlpha(40);
    const std::string goodFile = path("good.vxpm");
    ASSERT_TRUE(good->save(goodFile));
    const std::string text = test::readFile(goodFile);
    std::string deep;
    for (int i = 0; i < TXMLFile::MAX_DEPTH + 5; ++i)
        deep += "<n>";
    // The header's content names the program version that wrote the file.
    const std::string newer =
        std::regex_replace(text, std::regex("(<content[^>]*version=\")[0-9.]+\""), "$01999.0.0.0\"");
    // Guards the test itself: if the header's form changed and the pattern no longer matched, the
    // row for the newer version would hold a normal file.
    ASSERT_NE(newer, text);
    struct TCase {
        const char* what;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"empty", "", getErrorText(32)},
        {"truncated", text.substr(0, text.size() / 2), getErrorText(13)},
        {"garbage", std::string("\x01\x02<<>>\xff\xfe garbage", 17), getErrorText(13)},
        {"no project", "<?xml version=\"1.0\"?><data><other/></data>", resourceText(TEXT_PROJECT_NO_PROJECT)},
        {"nested too deep", "<?xml version=\"1.0\"?><data><project>" + deep + "</project></data>",
         getErrorText(13)},
        {"newer version declined", newer,
         resourceText(TEXT_PROJECT_VERSION_DECLINED, {"999.0.0.0", programVersion(true)})},
    };
    for (const TCase& c : cases) {
        const std::string file = m_dir.write(std::string("damaged ") + c.what + ".vxpm", c.bytes);
        auto project = freshProject();
        const std::string before = project->getFilename();
        // Emptied for each row, since the number of error lines is compared below and lines from
        // earlier rows would be counted too.
        m_log.log().lines.clear();
        EXPECT_FALSE(project->load(file)) << c.what;
        EXPECT_EQ(project->getFilename(), before) << c.what; // the next save cannot overwrite it
        EXPECT_TRUE(project->getNew()) << c.what;
        EXPECT_FALSE(project->getChanged()) << c.what;
        EXPECT_EQ(project->getAlpha(), 0) << c.what;
        EXPECT_EQ(test::readFile(file), c.bytes) << c.what;
        const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0], resourceText(TEXT_PROJECT_LOAD_FAILED, {file, c.reason})) << c.what;
    }
    // A missing file is refused the same way.
    auto project = freshProject();
    EXPECT_FALSE(project->load(path("missing.vxpm")));

    // Asked, the user may read the newer file anyway; the question names both versions.
    std::vector<std::string> asked;
    // Until this call no question is installed, and a newer file is declined, as the last row
    // above shows. The answer true lets the same content load, and its alpha of 40 arrives.
    setVersionQuestion(
        [&](const std::string& Afile, const std::string& AfileVersion, const std::string& Aown) {
            asked = {Afile, AfileVersion, Aown};
            return true;
        });
    const std::string accepted = m_dir.write("newer.vxpm", newer);
    ASSERT_TRUE(project->load(accepted));
    EXPECT_EQ(project->getAlpha(), 40);
    EXPECT_EQ(asked, (std::vector<std::string>{accepted, "999.0.0.0", programVersion(true)}));
}

TEST_F(ProjectTest, AnEmptyMemberWritesNoContainerAndIsReset) {
    auto project = freshProject();
    // Marks the member although it is empty. The save writes no container for it but must still
    // clear the mark, or the project would stay changed after being saved.
    project->getVertices().setChanged();
    ASSERT_TRUE(project->save(path("empty.vxpm")));
    EXPECT_FALSE(project->getVertices().getChanged());
    EXPECT_EQ(xpath(path("empty.vxpm"), "count(//container[@name='vertices'])"), "0");
    EXPECT_EQ(xpath(path("empty.vxpm"), "count(//container[@name='pictures'])"), "1");
    EXPECT_EQ(xpath(path("empty.vxpm"), "count(//container[@name='environments'])"), "1");
    // Pictures and environments each write their container even when they hold nothing, so the
    // total is two; any other empty member adding one would raise it.
    EXPECT_EQ(xpath(path("empty.vxpm"), "count(//container)"), "2");
    // A project that holds only sectors holds no data.
    TXMLFile sectorsOnly;
    // The sector zero is a setting of the project, not content, so reading it must not make the
    // project count as holding data.
    ASSERT_TRUE(sectorsOnly.loadFromString("<project><zero sectorzero=\"1; 1; 0\"/></project>"));
    project->load(*sectorsOnly.getRoot());
    EXPECT_FALSE(project->hasData());
}

namespace {

// The three files a session writes, each with a known old content.
struct TOldFiles {
    std::string project;
    std::string last;
    std::string config;
};

} // namespace

// Runs the three writes of a session, project, last-project file and configuration, while the
// process is killed, while no file can grow and while the user may not write. After each kill all
// three files must be well formed. Where the writes merely fail, the files must be unchanged and
// each call must report its failure.
TEST_F(ProjectTest, FailedSavesKeepTheOldFilesAndSaySo) {
    // Old files of an earlier session, the last-project file with another program's entry.
    auto old = freshProject();
    old->setAlpha(11);
    const std::string projectFile = path("job.vxpm");
    ASSERT_TRUE(old->save(projectFile));
    ASSERT_TRUE(old->saveLastProjectfile());
    const std::string other = "<app name=\"OtherTool\" lastproject=\"their.prj\"/>";
    {
        TXMLFile last;
        ASSERT_TRUE(last.load(LAST_PROJECT_FILENAME, DECODING_UTF8, 0));
        TXMLFile entry;
        ASSERT_TRUE(entry.loadFromString(other));
        // The entry of another program is placed beside this program's own, so that a rewrite of
        // the file that dropped foreign entries would be noticed.
        last.getRoot()->findChild("applications")->copyChild(*entry.getRoot());
        ASSERT_EQ(last.write(LAST_PROJECT_FILENAME, DECODING_UTF8, 0), 0);
    }
    {
        TvxPMConfig config(false);
        ASSERT_TRUE(config.write());
    }
    // The contents are read only after all the preparation is done, so they are the exact bytes
    // that a failed write must leave behind.
    const TOldFiles before{test::readFile(projectFile), test::readFile(path(LAST_PROJECT_FILENAME)),
                           test::readFile(path("settings/vireo.xml"))};

    // A session that changed the project and now writes all three files. The project is
    // read here; each child inherits it and only writes.
    auto project = freshProject();
    ASSERT_TRUE(project->load(projectFile));
    project->setAlpha(77);
    project->setStartmode(1);
    // Returns one digit for each write, 1 for success and 0 for failure: a session in which
    // everything fails gives 000. A string is used because the result comes back from a child
    // process as its output.
    auto session = [&](const test::TStep& Astep) {
        // A save shows two status texts, so it contains two steps: the first when saving begins
        // and the second when the file has been saved. The explicit calls below add a step after
        // the save and one after the last-project file.
        m_target.onText = Astep; // every status text is a point where the process may die
        const bool saved = project->save();
        Astep();
        const bool last = project->saveLastProjectfile();
        Astep();
        TvxPMConfig config(false);
        config.save(*project);
        const bool written = config.write();
        // Cleared before returning, because the stored step would otherwise outlive the session it
        // belongs to.
        m_target.onText = nullptr;
        return std::to_string(saved) + std::to_string(last) + std::to_string(written);
    };
    auto expectOld = [&](const std::string& Awhat) {
        EXPECT_EQ(test::readFile(projectFile), before.project) << Awhat;
        EXPECT_EQ(test::readFile(path(LAST_PROJECT_FILENAME)), before.last) << Awhat;
        EXPECT_EQ(test::readFile(path("settings/vireo.xml")), before.config) << Awhat;
    };

    // Killed at each step: every file is whole, old or new; nothing is half written.
    for (int kill = 1; kill <= 4; ++kill) {
        const test::TChildResult child = test::runKilledAtStep(kill, session);
        // Checks that the child really was killed. A session that ended by itself before reaching
        // the step would otherwise pass without testing anything.
        EXPECT_EQ(child.signal, SIGKILL) << kill;
        for (const std::string& file : {projectFile, path(LAST_PROJECT_FILENAME), path("settings/vireo.xml")})
            expectWellFormed(file);
        const std::string alpha = xpath(projectFile, "string(//create/@alpha)");
        // At step 1 saving has only been announced, so the file still holds the old alpha of 11.
        // From step 2 on the new file is in place and holds 77.
        EXPECT_EQ(alpha, kill <= 1 ? "11" : "77") << kill; // the save is done after its first status
        EXPECT_EQ(xpath(path(LAST_PROJECT_FILENAME), "string(//app[@name='OtherTool']/@lastproject)"),
                  "their.prj");
        // Back to the old state for the next round.
        m_dir.write("job.vxpm", before.project);
    }

    // A full disk: nothing fits, every write fails, and each one says so.
    const test::TChildResult full = test::runWithFileSizeLimit(64, [&] { return session([] {}); });
    EXPECT_EQ(full.output, "000");
    expectOld("full disk");

    // A folder the user may not write in.
    const test::TChildResult nobody = test::runAsNobody([&] { return session([] {}); });
    // Skipping ends the test here, but the rounds with kills and the full disk have already been
    // checked by then.
    if (nobody.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "cannot switch to the unprivileged user";
    EXPECT_EQ(nobody.output, "000");
    expectOld("read-only folder");
}

TEST_F(ProjectTest, TheLastProjectFileKeepsOtherProgramsEntries) {
    std::string name = "untouched";
    // There is no last-project file yet. The call must say so by its result and leave the caller's
    // string alone, so that a name set beforehand can serve as a default.
    EXPECT_FALSE(TvxPMProjectInterface::loadLastProjectfile(name));
    EXPECT_EQ(name, "untouched");
    auto project = freshProject();
    // Having nothing to record counts as success, and no file may be made for it.
    EXPECT_TRUE(project->saveLastProjectfile()); // a new project records nothing
    EXPECT_FALSE(std::filesystem::exists(path(LAST_PROJECT_FILENAME)));

    m_dir.write(LAST_PROJECT_FILENAME,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><applications>"
                "<app name=\"OtherTool\" lastproject=\"their.prj\"/></applications></data>");
    ASSERT_TRUE(project->save()); // a project never named is saved as "unnamed.vxpm" here
    EXPECT_TRUE(std::filesystem::exists(path("unnamed.vxpm")));
    ASSERT_TRUE(project->saveLastProjectfile());
    expectWellFormed(path(LAST_PROJECT_FILENAME));
    EXPECT_EQ(xpath(path(LAST_PROJECT_FILENAME), "string(//app[@name='OtherTool']/@lastproject)"),
              "their.prj");
    // The name is recorded as the project holds it, here without a folder, because the project was
    // saved under its default name in the current folder.
    EXPECT_EQ(xpath(path(LAST_PROJECT_FILENAME), "string(//app[@name='VireoModel']/@lastproject)"),
              "unnamed.vxpm");
    ASSERT_TRUE(TvxPMProjectInterface::loadLastProjectfile(name));
    EXPECT_EQ(name, "unnamed.vxpm");
}

TEST_F(ProjectTest, TheConfigurationKeepsTheStartMode) {
    // First start: nothing anywhere; done writes the settings folder's file with mode 0.
    TvxPMProject::setup();
    ASSERT_NE(vxPMProject, nullptr);
    EXPECT_EQ(vxPMProject->getStartmode(), 0);
    EXPECT_FALSE(vxPMProject->getChanged());
    // Ending the program's project writes the configuration and clears the global pointer, so the
    // pointer must not be used again until the next setup.
    TvxPMProject::done();
    EXPECT_EQ(vxPMProject, nullptr);
    expectWellFormed(path("settings/vireo.xml"));
    EXPECT_EQ(xpath(path("settings/vireo.xml"), "string(//application/start[@name='VireoModel']/@mode)"),
              "0");

    // A file in the work folder only: read there, written to the settings folder.
    std::filesystem::remove(path("settings/vireo.xml"));
    std::filesystem::create_directories(path("work"));
    const std::string work =
        m_dir.write("work/vireo.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data>"
                                      "<application><start name=\"VireoModel\" mode=\"1\"/>"
                                      "</application></data>");
    TvxPMProject::setup();
    EXPECT_EQ(vxPMProject->getStartmode(), 1);
    TvxPMProject::done();
    EXPECT_EQ(xpath(path("settings/vireo.xml"), "string(//application/start[@name='VireoModel']/@mode)"),
              "1");
    // The work folder's file serves only as a source: its bytes must be the same after the program
    // has stored the mode in the settings folder.
    EXPECT_EQ(test::readFile(work),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data>"
              "<application><start name=\"VireoModel\" mode=\"1\"/></application></data>");

    // Form settings: made only when the file is open for writing.
    TvxPMConfig reading(false);
    // Starts as null and is filled only by the second request, where the file is open for writing;
    // the request before it fails and adds no forms element.
    TXMLTag* tag = nullptr;
    EXPECT_FALSE(reading.getFormRootTag("TMainForm", tag));
    EXPECT_EQ(reading.getRoot()->findChild("forms"), nullptr);
    {
        // The block matters: the configuration writes its file when it is destroyed, so the value
        // can be read from disk only after the closing brace.
        TvxPMConfig forWriting(true);
        EXPECT_TRUE(forWriting.getFormRootTag("TMainForm", tag));
        tag->setParam("left", "10");
    }
    EXPECT_EQ(xpath(path("settings/vireo.xml"), "string(//forms/form[@name='TMainForm']/@left)"), "10");
}

// The configuration keeps the start mode of the project it is handed, not the process's.
TEST_F(ProjectTest, TheConfigurationReadsAndWritesTheStartModeOfTheProjectItIsGiven) {
    // The process's project stays at mode 0 throughout while the second project carries mode 1. If
    // the configuration used the global project instead of its argument, 0 would appear in the
    // file.
    TvxPMProject::setup();
    ASSERT_EQ(vxPMProject->getStartmode(), 0);
    auto second = freshProject();
    second->setStartmode(1);
    {
        TvxPMConfig config(true);
        config.save(*second);
    }
    EXPECT_EQ(xpath(path("settings/vireo.xml"), "string(//application/start[@name='VireoModel']/@mode)"),
              "1");
    auto third = freshProject();
    // Not opened for writing, so this object only reads the mode that the block above stored.
    TvxPMConfig config(false);
    config.load(*third);
    EXPECT_EQ(third->getStartmode(), 1);
    // The load went to the third project alone; the process's project keeps its own mode.
    EXPECT_EQ(vxPMProject->getStartmode(), 0);
    TvxPMProject::done();
}

TEST_F(ProjectTest, TheRunsBIMStorageIsMadeAnewBesideTheTarget) {
    std::filesystem::create_directories(path("out"));
    // An earlier run's storage, which the new run replaces.
    const std::string storageFile = path("out/modell_bim.db");
    auto project = freshProject();
    // Saved first so that the project has a file name, which the source values of its BIM object
    // are later searched for.
    project->save(path("bimproject.vxpm"));
    {
        // A first run that is made and closed, so that a storage file is already in place when the
        // second run begins.
        ASSERT_NE(project->createBIMStorage(path("out/modell.res")), nullptr);
        ASSERT_NE(project->getBIMObject(), nullptr);
        project->closeBIMStorage();
    }
    ASSERT_TRUE(std::filesystem::exists(storageFile));
    TBIMStorageManager* storage = project->createBIMStorage(path("out/modell.res"));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(TBIMDatabaseManager::get()->getDefaultStorage(), storage);
    // Asked for twice on purpose: the object is made on the first call and reused on the second,
    // so the count below must be 1 and not 2. The object of the earlier run must not be counted
    // either, which shows that the old storage was replaced.
    EXPECT_NE(project->getBIMObject(), nullptr);
    EXPECT_NE(project->getBIMObject(), nullptr);
    // The queries run in a separate sqlite3 process that sees only what is in the file, so the
    // pending values have to be written before them.
    TBIMDatabaseManager::get()->write();
    auto sqlite = [&](const std::string& Asql) {
        return test::runCommand("sqlite3 " + test::shellQuote(storageFile) + " " + test::shellQuote(Asql));
    };
    // One object, written once, with the base and source values of the project.
    EXPECT_EQ(sqlite("SELECT count(*) FROM object"), "1\n");
    EXPECT_EQ(sqlite("SELECT a.key || '=' || v.data FROM value v JOIN attribute a ON a.id = v.attribute "
                     "WHERE a.key IN ('BASE_NAME', 'BASE_INFO') ORDER BY a.key"),
              "BASE_INFO=VireoModel\nBASE_NAME=VireoModel project\n");
    EXPECT_NE(sqlite("SELECT group_concat(v.data) FROM value v JOIN attribute a ON a.id = v.attribute "
                     "WHERE a.key LIKE 'SOURCE%'")
                  .find("bimproject.vxpm"),
              std::string::npos);
    project->closeBIMStorage();
    // Closing the storage also takes away the database manager, so code that runs after a
    // generation finds null here.
    EXPECT_EQ(TBIMDatabaseManager::get(), nullptr);
}

using test::TCountdownWorker;

TEST_F(ProjectTest, WaitLazyRunsTheIdleLoopUntilTheMembersAreDone) {
    TvxPMProject::setup();
    TvxPMProject::waitLazy(); // nothing to wait for
    // With no work pending the wait must return at once and must not send the window a refresh.
    EXPECT_TRUE(m_target.messages.empty());
    // The global pointer has the type of the interface, so the cast is needed to reach the members
    // that only the full project offers.
    auto& project = static_cast<TvxPMProject&>(*vxPMProject);
    project.getVertices().setLazyWorker(std::make_unique<TCountdownWorker>(3));
    project.getEnvironments().setLazyWorker(std::make_unique<TCountdownWorker>(5));
    EXPECT_TRUE(project.isLazy());
    TvxPMProject::waitLazy();
    EXPECT_FALSE(project.isLazy());
    // Each finished worker told the window to refresh.
    EXPECT_EQ(m_target.messages, (std::vector<int32_t>{PROJECT_UPDATE_MESSAGE, PROJECT_UPDATE_MESSAGE}));
    // A worker with many steps left shows that cancelling drops the work at once: the project is
    // idle afterwards without any wait having been run.
    project.getAreas().setLazyWorker(std::make_unique<TCountdownWorker>(100));
    project.lazycancel();
    EXPECT_FALSE(project.isLazy());
    TvxPMProject::done();
}

// A project that is not the process's one (a batch's) is waited for by its own work.
TEST_F(ProjectTest, WaitingForAProjectRunsItsOwnBackgroundWorkToItsEnd) {
    TvxPMProject::setup();
    auto second = freshProject();
    second->getVertices().setLazyWorker(std::make_unique<TCountdownWorker>(3));
    second->getAreas().setLazyWorker(std::make_unique<TCountdownWorker>(4));
    ASSERT_TRUE(second->isLazy());
    // The form with an argument waits for the project it is given. The process's project has no
    // work here, so waiting for that one instead would return at once and leave both workers
    // unfinished.
    TvxPMProject::waitLazy(*second);
    EXPECT_FALSE(second->isLazy());
    EXPECT_FALSE(vxPMProject->isLazy());
    TvxPMProject::done();
}

TEST_F(ProjectTest, StatusTextsGoToTheRegisteredWindowOnly) {
    TApplicationStatusbar::setForm(nullptr);
    // This text must not turn up later: the window registered on the next line starts empty, and
    // exactly two texts are expected from the save.
    TApplicationStatusbar::status("dropped", 2); // no window: nothing happens
    TApplicationStatusbar::setForm(&m_target);
    auto project = freshProject();
    ASSERT_TRUE(project->save(path("status.vxpm")));
    ASSERT_EQ(m_target.texts.size(), 2u);
    EXPECT_EQ(m_target.texts[0], std::make_pair(2, resourceText(TEXT_PROJECT_SAVING)));
    EXPECT_EQ(m_target.texts[1], std::make_pair(2, resourceText(TEXT_PROJECT_SAVED, {path("status.vxpm")})));
    // Only the text about the finished save goes into the log as a message; the announcement that
    // saving has begun is shown in the window alone.
    EXPECT_EQ(m_log.lines(PROCESSLOG_MESSAGE),
              std::vector<std::string>{resourceText(TEXT_PROJECT_SAVED, {path("status.vxpm")})});
}

TEST_F(ProjectTest, ComputingSectorsCutsTheExtentOfTheHeightPoints) {
    auto project = freshProject();
    {
        // The guard covers only the adding of the source, and the block releases it before the
        // sectors are computed.
        TWriteGuard guard(project->getVertices());
        project->getVertices().addVertex(
            std::make_unique<test::TBoxSource>(makeFloat2d(1000, 2000), makeFloat2d(2000, 2600)));
    }
    TvxPMSectorBaseGridProperty grid;
    // This type asks for a fixed count of sectors: 4 across and 3 down cut the extent into 12.
    grid.typ = 1;
    grid.scntx = 4;
    grid.scnty = 3;
    project->getSectors().setBaseGrid(grid);
    m_target.texts.clear();
    project->calcSectors();
    EXPECT_EQ(project->getSectors().getSectorCount(), 12);
    // Model coordinates are relative to the sectors' zero, the middle of the extent.
    EXPECT_EQ(project->getZero(), &project->getSectors().getSectorZero());
    // The source reaches from 1000 to 2000 and from 2000 to 2600, so the middle lies at 1500 and
    // 2300.
    EXPECT_EQ(project->getZero()->x, 1500);
    EXPECT_EQ(project->getZero()->y, 2300);
    ASSERT_EQ(m_target.texts.size(), 2u);
    EXPECT_EQ(m_target.texts[0], std::make_pair(2, resourceText(TEXT_PROJECT_CALC_SECTORS)));
    // The empty text clears the status line once the computation is over.
    EXPECT_EQ(m_target.texts[1], std::make_pair(2, std::string()));
    EXPECT_EQ(m_log.lines(PROCESSLOG_DUMP),
              std::vector<std::string>{resourceText(TEXT_PROJECT_CALC_SECTORS)});
    // The sectors themselves are not saved, their settings are.
    ASSERT_TRUE(project->save(path("sectors.vxpm")));
    auto back = freshProject();
    ASSERT_TRUE(back->load(path("sectors.vxpm")));
    EXPECT_EQ(back->getSectors().getSectorCount(), 0);
    EXPECT_EQ(back->getSectors().getBaseGrid(), grid);
    // The sectors' zero comes back with the file although the sectors do not, so coordinates
    // relative to it keep their meaning after loading.
    EXPECT_EQ(back->getSectors().getSectorZero().x, 1500);
}

// Members read their files again while the project loads: they must find the target system
// and the transformation the file holds, whatever the project held before, and whatever the
// process's project holds when the loaded one is another. Each row has height points and an
// outline area in its source system; the DHDN rows with a datum change are judged by PROJ's cct.
TEST_F(ProjectTest, MembersReadTheirFilesIntoTheTargetSystemTheFileNames) {
    const std::vector<test::TTargetSystemRow> rows = test::targetSystemRows();
    for (size_t r = 0; r < std::size(rows); ++r) {
        const test::TTargetSystemRow& row = rows[r];
        SCOPED_TRACE(row.name);
        const double x = row.origin.x, y = row.origin.y;
        // The four corners of a rectangle of 300 by 200 in the row's source system. They serve
        // both as height points and as the area's outline, so one set of expected positions judges
        // both members.
        const std::vector<TFloat2d> corners = {row.origin, makeFloat2d(x + 300, y),
                                               makeFloat2d(x + 300, y + 200), makeFloat2d(x, y + 200)};
        std::string points, ring;
        for (const TFloat2d& p : corners) {
            points += floatToStr(p.x) + " " + floatToStr(p.y) + " 100\n";
            ring += floatToStr(p.x) + " " + floatToStr(p.y) + "\n";
        }
        // The nested writes return the names of the files they make, so points and outline are on
        // disk before the project is read. The outline file repeats its first corner at the end to
        // close the ring.
        const std::string project = m_dir.write(
            "rows.vxpm",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><project>" + row.transform +
                "<container name=\"vertices\"><d type=\"TvxPMVertexImportBase\" name=\"" +
                m_dir.write("points.xyz", points) + "\" active=\"true\"><cell type=\"0\"/>" + row.source +
                "</d></container><container name=\"areas\"><d type=\"TvxPMAreaOutlineImport\" name=\"" +
                m_dir.write("area.txt", ring + ring.substr(0, ring.find('\n') + 1)) +
                "\" active=\"true\"><property propgeo=\"true\" geo=\"1\"/>" + row.source +
                "</d></container></project></data>");
        const std::vector<TFloat2d> expected = test::inTargetSystem(row, corners);
        // The extent is taken over all four transformed corners, because a rectangle parallel to
        // the axes in one system may be turned in the other, and two opposite corners would not be
        // enough.
        TFloat2d emin = expected[0], emax = expected[0];
        for (const TFloat2d& p : expected) {
            emin = makeFloat2d(std::min(emin.x, p.x), std::min(emin.y, p.y));
            emax = makeFloat2d(std::max(emax.x, p.x), std::max(emax.y, p.y));
        }

        // Another project holding the next row's target system, to be the process's project
        // while this row's project is opened beside it.
        auto other = freshProject();
        // The remainder wraps round, so the last row is paired with the first one.
        const test::TTargetSystemRow& next = rows[(r + 1) % std::size(rows)];
        ASSERT_TRUE(other->load(m_dir.write("other.vxpm", test::targetSystemProject(next))));
        for (const bool global : {true, false}) {
            SCOPED_TRACE(global ? "as the process's project"
                                : std::string("beside a project in ") + next.name);
            // As the program opens a project: reset, then load.
            auto back = freshProject();
            // Set before the load, since members read their files during it. In the second run the
            // global project holds another target system, so a member that asked the process's
            // project for its target would place its points wrongly.
            vxPMProject = global ? back.get() : other.get();
            ASSERT_TRUE(back->load(project));
            ASSERT_EQ(back->getVertices().getVertexCount(), 1);
            const TvxPMVertexAbstract& source = *back->getVertices().getVertex(1);
            ASSERT_EQ(source.getVertexCount(), 4);
            // The source may keep its points in another order: each lies on its own expected point.
            for (int32_t i = 1; i <= 4; ++i) {
                const TFloat2d p = makeFloat2d(source.getVertex(i)->x, source.getVertex(i)->y);
                // Starts at the largest double so that the first distance always replaces it. The
                // limit of 0.001 applies to the distance from the nearest expected corner.
                double nearest = std::numeric_limits<double>::max();
                for (const TFloat2d& e : expected)
                    nearest = std::min(nearest, getDistance2d(p, e));
                EXPECT_LT(nearest, 0.001) << i;
            }
            ASSERT_EQ(back->getAreas().getAreasCount(), 1);
            TFloat2d amin{}, amax{};
            ASSERT_TRUE(back->getAreas().getArea(1)->getMinmax(amin, amax));
            EXPECT_NEAR(getDistance2d(amin, emin), 0, 0.001);
            EXPECT_NEAR(getDistance2d(amax, emax), 0, 0.001);
            EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR), std::vector<std::string>{});
            // Cleared inside the loop, because the loaded project is destroyed at the end of this
            // round and the global pointer must not keep its address.
            vxPMProject = nullptr;
        }
    }
}

namespace vx {
namespace {

TEST_F(ProjectTest, DefaultTexturesLiveFromPreparingToFinishing) {
    TvxPMProject project;
    EXPECT_EQ(project.getDefaultBuildingTextures(), nullptr);
    project.prepareDefaultTextures();
    TBuildingTextureContainer* container = project.getDefaultBuildingTextures();
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->HasDefaultTextures()); // the program's own catalogue is found
    EXPECT_GT(container->GetNumRoofTextures(), 0);
    // Preparing again must not replace the container, because pointers handed out after the first
    // preparation would then refer to an object that is gone.
    project.prepareDefaultTextures(); // a second preparation keeps the first container
    EXPECT_EQ(project.getDefaultBuildingTextures(), container);
    project.finishDefaultTextures();
    EXPECT_EQ(project.getDefaultBuildingTextures(), nullptr);
    // Finishing a second time, when no container is left, has to be allowed.
    project.finishDefaultTextures();
}

} // namespace
} // namespace vx

// Each kind of member as the file holds it, with its settings off their defaults and the
// attributes its own rules leave out left out: read into a project, saved, and read into a
// fresh project and saved again, its element comes back byte for byte each time.
TEST_F(ProjectTest, EachKindOfMemberIsWrittenBackAsItWasRead) {
    const std::string points = m_dir.write("points.xyz", "1 2 3\n4 5 6\n");
    const std::string cut = m_dir.write("cut.cut", "0 0\n1 0\n1 1\n0 0\n");
    const std::string wgs84 = "<sourcesystem id=\"{1AED4884-C8CC-502B-9389-3C8B61F3AF8D}\"/>";
    // The settings an area writes when its cell, texture and combination properties are untouched.
    // The drawn and the imported outline both use it, so those rows differ from the defaults only
    // in their own attributes.
    const std::string defaultProperty =
        "<cell type=\"0\"/><tex type=\"0\"/><combine constraints=\"30\" sizex=\"4000\" sizey=\"4000\" "
        "texx=\"4096\" texy=\"4096\" geoaction=\"3\" texaction=\"3\" texmode=\"4\"/>";
    struct TRow {
        // The element is both the input and the expected output, so its attributes must stand in
        // the order in which the writer puts them. An attribute that a member leaves out when it
        // has its default must be missing here as well.
        const char* what;
        std::string element;
    } rows[] = {
        {"height points with a cell size, exceptions, the axis order and a transformation",
         "<container name=\"vertices\" id=\"{B0B0B0B0-0000-0000-0000-000000000001}\">"
         "<d type=\"TvxPMVertexImportBase\" id=\"{B0B0B0B0-0000-0000-0000-000000000002}\" name=\"" +
             points +
             "\" active=\"true\" xy=\"false\"><cell type=\"1\" setx=\"2.5\" sety=\"1.25\"/><exceptions>"
             "<outline type=\"TvxPMVertexException\" name=\"" +
             cut + "\" ksmode=\"1\"/><outline type=\"TvxPMVertexException\" name=\"" + cut +
             "\"/></exceptions><transform mode=\"1\" heightmode=\"1\" heightdelta=\"-0.375\">" + wgs84 +
             "</transform></d>"
             "<d type=\"TvxPMVertexImportBase\" id=\"{B0B0B0B0-0000-0000-0000-000000000003}\" name=\"" +
             points + "\" active=\"false\"><cell type=\"4\"/><transform>" + wgs84 +
             "</transform></d></container>"},
        {"a height tile with its geometry",
         "<container name=\"vertices\" id=\"{B0B0B0B0-0000-0000-0000-000000000001}\">"
         "<d type=\"TvxPMVertexImportHGT\" id=\"{B0B0B0B0-0000-0000-0000-000000000004}\" "
         "name=\"N50E008.hgt\" "
         "active=\"false\"><cell type=\"3\"/><transform>" +
             wgs84 +
             "</transform><hgt resb=\"1\" resl=\"3\" sizeb=\"1.25\" sizel=\"0.5\" zerob=\"50\" zerol=\"8\" "
             "borders=\"2\"/></d></container>"},
        {"a rectangle with every property",
         "<container name=\"areas\" id=\"{A0A0A0A0-0000-0000-0000-000000000001}\">"
         "<d type=\"TvxPMAreaRectangle\" id=\"{A0A0A0A0-0000-0000-0000-000000000002}\" active=\"true\" "
         "complete=\"false\" minx=\"1.5\" miny=\"2\" maxx=\"10\" maxy=\"20.25\" name=\"R\"><property "
         "propgeo=\"true\" propcell=\"true\" proptex=\"true\" propcomb=\"true\" geo=\"2\"><cell type=\"1\" "
         "setx=\"0.5\" sety=\"0.75\"/><tex type=\"1\" setx=\"256\" sety=\"512\"/><combine constraints=\"3\" "
         "cntx=\"4\" sizex=\"100.5\" texmode=\"2\"/></property></d>"
         "<d type=\"TvxPMAreaRectangle\" id=\"{A0A0A0A0-0000-0000-0000-000000000003}\" active=\"false\" "
         "complete=\"true\" minx=\"0\" miny=\"0\" maxx=\"0\" maxy=\"0\"><property propgeo=\"false\" "
         "propcell=\"false\" proptex=\"false\" propcomb=\"false\" geo=\"0\"><cell type=\"2\"/><tex "
         "type=\"4\"/>"
         "<combine cnty=\"1\" sizey=\"0.25\" texx=\"1\" texy=\"2\" geoaction=\"1\" texaction=\"2\" "
         "texmax=\"8\"/></property></d></container>"},
        {"a drawn outline and an imported one",
         "<container name=\"areas\" id=\"{A0A0A0A0-0000-0000-0000-000000000001}\">"
         "<d type=\"TvxPMAreaOutline\" id=\"{A0A0A0A0-0000-0000-0000-000000000004}\" active=\"true\" "
         "complete=\"true\" name=\"O\"><property propgeo=\"true\" propcell=\"false\" proptex=\"false\" "
         "propcomb=\"false\" geo=\"-1\">" +
             defaultProperty +
             "</property><outline zero=\"5000; 6000.5\"><d x=\"0\" y=\"0\"/><d x=\"100\" y=\"0\"/>"
             "<d x=\"100\" y=\"100\"/></outline></d>"
             "<d type=\"TvxPMAreaOutlineImport\" id=\"{A0A0A0A0-0000-0000-0000-000000000005}\" "
             "active=\"true\" "
             "complete=\"false\" name=\"" +
             cut +
             "\" xy=\"false\"><property propgeo=\"false\" propcell=\"false\" proptex=\"false\" "
             "propcomb=\"false\" geo=\"1\">" +
             defaultProperty + "</property><transform heightmode=\"1\">" + wgs84 +
             "</transform></d></container>"},
        {"sectors of a fixed size under pictures, from a set model zero",
         "<zero modelzero=\"1; 2; 3\" sectorzero=\"4; 5; 6\"/><basegrid><sector type=\"2\" "
         "cuttopics=\"true\" "
         "sizex=\"250\" sizey=\"125.5\"/><cell type=\"1\" setx=\"2\" sety=\"4\"/><tex type=\"1\" setx=\"64\" "
         "sety=\"32\"/></basegrid>"},
        {"a count of sectors from the automatic model zero",
         "<zero sectorzero=\"0.5; -7; 1000\"/><basegrid><sector type=\"1\" cuttopics=\"false\" cntx=\"3\" "
         "cnty=\"2\"/><cell type=\"2\"/><tex type=\"3\"/></basegrid>"},
    };
    // The writer's indentation is left out: the rows are one line each.
    const auto savedOneLine = [&](TvxPMProject& Aproject, const std::string& Afile) {
        // The check is a non-fatal one because a fatal check cannot be used in a function that
        // returns a value. The pattern removes each line end together with the tabs after it,
        // which joins the saved file into the single line the rows are written in.
        EXPECT_TRUE(Aproject.save(Afile));
        return std::regex_replace(test::readFile(Afile), std::regex("\r?\n\t*"), "");
    };
    for (const TRow& row : rows) {
        const std::string file =
            m_dir.write("member.vxpm", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><project>" +
                                           row.element + "</project></data>");
        auto read = freshProject();
        ASSERT_TRUE(read->load(file)) << row.what;
        const std::string once = savedOneLine(*read, path("once.vxpm"));
        // The element is searched for within the text, not compared with the whole, since the file
        // also holds a header and the project's other settings.
        EXPECT_NE(once.find(row.element), std::string::npos) << row.what << "\n" << once;
        auto reopened = freshProject();
        // The second pass reads what the writer itself produced. It would show a member whose
        // saved form is accepted but comes out differently the next time.
        ASSERT_TRUE(reopened->load(path("once.vxpm"))) << row.what;
        const std::string twice = savedOneLine(*reopened, path("twice.vxpm"));
        EXPECT_NE(twice.find(row.element), std::string::npos) << row.what << "\n" << twice;
    }
}
