// The console's buildings step on a project written by a script: the buildings file judged
// by the independent reader vxres, ImageMagick, shapely, xmllint and sqlite3, with and
// without the terrain step; the meshes read back by the program and written through its OBJ
// writer judged by numpy and admesh, the roof texture generator's model of them by assimp,
// and the data sources' point test by shapely; a failed write and an interrupt that leave
// the earlier files as they were.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AssimpInfo.h"
#include "BuildingsTestSupport.h"
#include "ConsoleTest.h"
#include "FaultInjection.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMRoofTexturureGenerator.h"
#include "core/UDataStream.h"
#include "core/UStrUtils.h"
#include "engine/UResourceImageServices.h"
#include "engine/binding/dgmtex.h"
#include "exchange/export/UoglExportWavefrontWriter.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"

using namespace vx;

namespace {

using test::ConsoleTest;
using test::contents;

class ConsoleBuildingsTest : public ConsoleTest {
protected:
    void makeBuildingsProject() const {
        makeProject("--points 400 --width 600 --height 400 --sector 300 --heighter delaunay "
                    "--zero 500100.5,5400200.25,12.5");
        script("make", "demo.vxpm");
    }
    // The script's answer to a command on the project folder, without the final line end.
    std::string script(const std::string& Acommand, const std::string& Aarguments) const {
        std::string answer = test::runCommand(
            "/usr/bin/python3 " +
            test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/buildings_project.py") + " " +
            Acommand + " " + test::shellQuote(m_dir.file("project")) + " " + Aarguments);
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    std::string judge() const {
        return script("judge", test::shellQuote(m_dir.file("project/buildings.res")));
    }
};

// With the terrain, then alone over the terrain written before: the buildings file holds the
// active lists and groups, and the step alone changes nothing but its own files.
TEST_F(ConsoleBuildingsTest, TheStepWritesTheActiveBuildingsIntoBuildingsRes) {
    makeBuildingsProject();
    const test::TChildResult both = run("CONSOLE EXPORT demo.vxpm DGM BUILDINGS");
    ASSERT_EQ(both.exitCode, BATCH_EXIT_DONE) << both.output;
    EXPECT_EQ(judge(), "ok");

    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const test::TChildResult alone = run("CONSOLE EXPORT demo.vxpm buildings");
    ASSERT_EQ(alone.exitCode, BATCH_EXIT_DONE) << alone.output;
    EXPECT_EQ(judge(), "ok");
    const std::map<std::string, std::string> now = contents(m_dir.file("project"));
    std::string changed;
    for (const auto& [name, bytes] : earlier)
        if (name != "VireoModellog.txt" && name != "buildings.res" && name != "buildings_bim.db" &&
            (!now.count(name) || now.at(name) != bytes))
            changed += name + " ";
    EXPECT_EQ(changed, "");
    EXPECT_EQ(now.size(), earlier.size());
}

TEST_F(ConsoleBuildingsTest, AFailedWriteExitsWithFourAndKeepsTheEarlierFiles) {
    makeBuildingsProject();
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm DGM BUILDINGS").exitCode, BATCH_EXIT_DONE);
    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const std::string& file = earlier.at("buildings.res");
    const test::TChildResult limited = test::runWithFileSizeLimit(static_cast<int64_t>(file.size() / 2), [&] {
        int exit = -1;
        const std::string out = test::runCommand(command("CONSOLE EXPORT demo.vxpm BUILDINGS"), &exit);
        return std::to_string(exit) + "|" + out;
    });
    EXPECT_EQ(limited.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << limited.output;
    EXPECT_NE(limited.output.find("buildings.res\" could not be written"), std::string::npos)
        << limited.output;
    const std::map<std::string, std::string> now = contents(m_dir.file("project"));
    EXPECT_EQ(now.at("buildings.res"), file);
    EXPECT_EQ(now.at("buildings_bim.db"), earlier.at("buildings_bim.db"));
    EXPECT_EQ(now.size(), earlier.size()) << "no staging folder left";
}

// Ctrl+C while the step writes: the run ends as cancelled and every earlier file stays as it
// was, with no staging folder left. The signal goes out once the run's staging folder shows,
// and enough houses keep the step at work until it comes.
TEST_F(ConsoleBuildingsTest, AnInterruptWhileWritingEndsAsCancelledAndKeepsTheEarlierFiles) {
    makeBuildingsProject();
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm DGM BUILDINGS").exitCode, BATCH_EXIT_DONE);
    script("houses", "demo.vxpm 3000");
    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const std::string staging = m_dir.file("project/.buildings.res.staging");
    test::TRunningCommand running(command("CONSOLE EXPORT demo.vxpm BUILDINGS"));
    ASSERT_TRUE(test::TRunningCommand::waitForPath(staging)) << "the step did not begin";
    running.signal(SIGINT);
    const test::TChildResult interrupted = running.wait();
    EXPECT_EQ(interrupted.exitCode, BATCH_EXIT_CANCELLED) << interrupted.output;
    const std::map<std::string, std::string> now = contents(m_dir.file("project"));
    std::string changed;
    for (const auto& [name, bytes] : now)
        if (name != "VireoModellog.txt" && (!earlier.count(name) || earlier.at(name) != bytes))
            changed += name + " ";
    EXPECT_EQ(changed, "");
    EXPECT_EQ(now.size(), earlier.size()) << "no staging folder left";
}

// Lists whose file cannot be read when the project opens are named in the run's process log
// with the reason: a CityGML file that is gone, a BFX file that is gone, a CityGML file whose
// transformation cannot be made (a datum change by a grid that is not given), and a POL file
// between two UTM zones with a point some 4000 km east of its meridian. The export then ends
// as one whose inputs cannot be read, writing nothing, rather than lacking those buildings.
TEST_F(ConsoleBuildingsTest, ListsThatCannotBeReadAreNamedInTheLogAtOpening) {
    makeBuildingsProject();
    std::filesystem::copy_file(m_dir.file("project/city.gml"), m_dir.file("project/copy.gml"));
    std::filesystem::remove(m_dir.file("project/city.gml"));
    m_dir.write(
        "project/far.pol",
        test::cardText(
            {{101, {{60000, 5400000, 0}, {60020, 5400000, 0}, {60020, 5400020, 0}, {60000, 5400000, 0}}},
             {102, {{60100, 5400000, 0}, {60120, 5400000, 0}, {4500000, 5400010, 0}, {60100, 5400000, 0}}}}));
    const std::string project = m_dir.file("project/demo.vxpm");
    std::string text = test::readFile(project);
    const std::string anchor = "name=\"city.gml\"/>";
    ASSERT_NE(text.find(anchor), std::string::npos);
    text.insert(text.find(anchor) + anchor.size(),
                "<buildings type=\"TvxPMBuildingsBFX\" name=\"gone.bfx\"/>"
                "<buildings type=\"TvxPMBuildingsCityGML\" name=\"copy.gml\">"
                "<transform mode=\"1\" sourcelpsystem=\"DHDN GK3\" sourcelh=\"9\"/></buildings>"
                "<buildings type=\"TvxPMBuildingsPolyImportPOL\" name=\"far.pol\" hgtTL=\"8\" hgtFL=\"12\">"
                "<transform sourcelpsystem=\"WGS84\" sourcelh=\"15\"/></buildings>");
    m_dir.write("project/demo.vxpm", text);

    const test::TChildResult result = run("CONSOLE EXPORT demo.vxpm BUILDINGS");
    const std::string log = test::readFile(m_dir.file("project/VireoModellog.txt"));
    const std::string refused = "the file does not fit its format";
    for (const auto& [file, reason] : {std::pair{"city.gml", refused},
                                       {"gone.bfx", refused},
                                       {"copy.gml", refused},
                                       {"far.pol", std::string("a coordinate transformation failed")}})
        EXPECT_NE(log.find("\"" + std::string(file) + "\" cannot be read: " + reason), std::string::npos)
            << file << "\n"
            << log;
    EXPECT_EQ(result.exitCode, BATCH_EXIT_INPUT) << result.output;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("project/buildings.res")));
}

// The buildings data sources as the program reads them back from the file answer the point
// test as shapely does for the footprints the script wrote: seeded points in and around each
// building's ground outlines.
TEST_F(ConsoleBuildingsTest, TheDataSourcesTellPointsInFootprintsAsShapelyDoes) {
    makeBuildingsProject();
    const test::TChildResult both = run("CONSOLE EXPORT demo.vxpm DGM BUILDINGS");
    ASSERT_EQ(both.exitCode, BATCH_EXIT_DONE) << both.output;
    std::filesystem::create_directories(m_dir.file("sources"));
    std::istringstream lines(script("points", test::shellQuote(m_dir.file("project/buildings.res")) + " " +
                                                  test::shellQuote(m_dir.file("sources"))));
    std::map<std::string, std::unique_ptr<ToglMetadataSourceBuildings>> sources;
    int checked = 0;
    int inside = 0;
    std::string file, building;
    double x = 0, y = 0;
    int in = 0;
    while (lines >> file >> building >> x >> y >> in) {
        std::unique_ptr<ToglMetadataSourceBuildings>& source = sources[file];
        if (!source) {
            const std::string bytes = test::readFile(file);
            TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
            std::string className;
            stream.readShortStr(className);
            ASSERT_EQ(className, "ToglMetadataSourceBuildings") << file;
            source = std::make_unique<ToglMetadataSourceBuildings>();
            source->loadFromStream(stream);
            ASSERT_EQ(stream.error(), 0) << file;
        }
        EXPECT_EQ(source->isPointIn(strToGuid(building), makeFloat2d(x, y)), in == 1)
            << building << " " << x << " " << y;
        ++checked;
        inside += in;
    }
    EXPECT_EQ(sources.size(), 3u);
    EXPECT_EQ(checked, 13 * 25) << "each building of the three lists";
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, checked);
}

// The program started in this process, as far as reading the file back and writing models
// needs it: registries, image services, the roof texture writer and the orthophoto textures.
class TReadBack {
public:
    explicit TReadBack(const test::TTempDir& Adir) : m_program(Adir) {
        createOglRegistries();
        setResourceImageServices(&m_services);
        registerRoofTextureWriter();
        TDGMTexManager::Init();
    }
    ~TReadBack() {
        TDGMTexManager::Done();
        setRoofTextureObjWriter({});
        setResourceImageServices(nullptr);
        freeOglRegistries();
    }
    TReadBack(const TReadBack&) = delete;
    TReadBack& operator=(const TReadBack&) = delete;

private:
    test::TStartedProgram m_program;
    TEngineResourceImageServices m_services;
};

// Each list's scene node as the program reads it from the file, through its OBJ writer: the
// walls stand on the sloped terrain under their corners and reach the tops their points give
// (relative ones above the base, absolute ones less the zero's height), and each building
// closed by its ground is one closed part of numpy's volume for admesh; the CityGML
// buildings keep their file's heights less the zero's. The roof texture generator turns the
// drawn list's model into one that assimp reads, textures and all.
TEST_F(ConsoleBuildingsTest, TheMeshesReadBackStandOnTheTerrainAndCloseForAdmeshAndAssimp) {
    makeBuildingsProject();
    const test::TChildResult both = run("CONSOLE EXPORT demo.vxpm DGM BUILDINGS");
    ASSERT_EQ(both.exitCode, BATCH_EXIT_DONE) << both.output;

    TReadBack program(m_dir);
    int32_t error = 0;
    ASSERT_GT(
        getResourceManager()->addWithError(m_dir.file("project/buildings.res"), 0, error, true, true, 0, -1),
        0)
        << error;
    std::istringstream lists(script("lists", ""));
    std::string objs;
    std::string drawn;
    for (std::string id, name; lists >> id >> name;) {
        SCOPED_TRACE(name);
        ToglObjects objects(true);
        ToglSceneNode node(&objects);
        ASSERT_TRUE(node.loadFromResource("OSB_" + id, nullptr));
        const std::string obj = m_dir.file("out/" + name + ".obj");
        std::filesystem::create_directories(m_dir.file("out/"));
        ASSERT_EQ(ToglExportWavefrontWriter::write(obj, name, &node), 0);
        objs += " " + test::shellQuote(obj);
        if (name == "Drawn")
            drawn = obj;
    }
    EXPECT_EQ(script("meshes", objs), "ok");

    ASSERT_FALSE(drawn.empty());
    const std::string out = TvxPMRoofTexturureGenerator::outputFilename(drawn);
    ASSERT_TRUE(TvxPMRoofTexturureGenerator::generate(drawn, out));
    const std::string info = test::runCommand("assimp info " + test::shellQuote(out) + " 2>/dev/null");
    EXPECT_GE(test::assimpCount(info, "Meshes"), 3) << info;
    EXPECT_GT(test::assimpCount(info, "Faces"), 0) << info;
    const std::vector<std::string> textures = test::assimpTextureRefs(info);
    EXPECT_FALSE(textures.empty()) << info;
    for (const std::string& texture : textures) {
        const std::string file = m_dir.file("out/" + texture);
        const std::string size =
            test::runCommand("identify -format %wx%h " + test::shellQuote(file) + " 2>/dev/null");
        EXPECT_NE(size.find('x'), std::string::npos) << file;
    }
}

} // namespace
