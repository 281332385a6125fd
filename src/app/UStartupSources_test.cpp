// The console export over height-point sources of other kinds than plain point files, and
// its answer to a point that the height transformation refuses.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UvxPMTransform.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string& Aname) {
    return std::string(VX_FIXTURES_DIR) + "/project/" + Aname;
}

// A project folder of seeded height points (see make_project.py), exported by the console
// with its settings, runtime folder and home inside the test's own folder.
class ConsoleSourcesTest : public ::testing::Test {
protected:
    ConsoleSourcesTest() {
        for (const char* folder : {"project", "run", "config"})
            fs::create_directories(m_dir.file(folder));
    }

    void makeProject(const std::string& Aoptions) const {
        test::runCommand("/usr/bin/python3 " + test::shellQuote(fixture("make_project.py")) + " " +
                         test::shellQuote(project()) + " " + Aoptions);
    }
    std::string project() const { return m_dir.file("project"); }
    std::string projectFile(const std::string& Aname) const { return m_dir.file("project/" + Aname); }
    void setEnvironment() const {
        setenv("HOME", m_dir.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_dir.file("run").c_str(), 1);
    }
    // The program run on Aproject; its exit code, and its output in Aoutput.
    int exportProgram(const std::string& Aproject, std::string& Aoutput) const {
        int exit = -1;
        Aoutput = test::runCommand("cd " + test::shellQuote(project()) +
                                       " && exec env HOME=" + test::shellQuote(m_dir.path()) +
                                       " XDG_CONFIG_HOME=" + test::shellQuote(m_dir.file("config")) +
                                       " XDG_RUNTIME_DIR=" + test::shellQuote(m_dir.file("run")) + " " +
                                       VX_VIREOMODEL + " CONSOLE EXPORT " + Aproject + " DGM 2>&1",
                                   &exit);
        return exit;
    }
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(project()))
            names.insert(entry.path().filename().string());
        return names;
    }

    test::TTempDir m_dir;
};

// The points of demo.xyz as a LandXML 1.2 surface: the points northing first, as LandXML
// stores them, and scipy's Delaunay triangles as its faces.
constexpr const char* WRITE_SURFACE = R"(
import sys
import numpy as np
from scipy.spatial import Delaunay
rows = [line.split() for line in open(sys.argv[1])]
xy = np.array([[float(r[0]), float(r[1])] for r in rows])
out = open(sys.argv[2], 'w')
out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
          '<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" version="1.2">\n'
          '<Units><Metric linearUnit="meter" areaUnit="squareMeter" volumeUnit="cubicMeter"/></Units>\n'
          '<Surfaces><Surface name="ground"><Definition surfType="TIN"><Pnts>\n')
for i, r in enumerate(rows):
    out.write('<P id="%d">%s %s %s</P>\n' % (i + 1, r[1], r[0], r[2]))
out.write('</Pnts><Faces>\n')
for a, b, c in Delaunay(xy).simplices:
    out.write('<F>%d %d %d</F>\n' % (a + 1, b + 1, c + 1))
out.write('</Faces></Definition></Surface></Surfaces></LandXML>\n')
)";

TEST_F(ConsoleSourcesTest, ALandXmlSurfaceIsAHeightPointSourceOfTheWholeExport) {
    makeProject("--points 1500 --width 600 --height 400 --sector 200 --cell 10 --heighter idw --power 2 "
                "--radius 40");
    test::runPython(WRITE_SURFACE, {projectFile("demo.xyz"), projectFile("ground.xml")});
    // The same project over the surface instead of the point file; LandXML gives the
    // northing first, which the source is told.
    std::string text = test::readFile(projectFile("demo.vxpm"));
    const std::string source = "name=\"demo.xyz\" active=\"true\"";
    const size_t at = text.find(source);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, source.size(), "name=\"ground.xml\" active=\"true\" xy=\"false\"");
    m_dir.write("project/ground.vxpm", text);

    std::string output;
    ASSERT_EQ(exportProgram("ground.vxpm", output), BATCH_EXIT_DONE) << output;
    for (const char* name : {"modell.res", "modell.rsp", "modell_bim.db"})
        EXPECT_TRUE(fs::is_regular_file(projectFile(name))) << name;
    // The tiles hold the heights an independent evaluation gives over the very points of
    // the surface (listed by the plain project); axes taken the wrong way round would leave
    // the terrain far from them.
    int exit = -1;
    const std::string judged =
        test::runCommand("/usr/bin/python3 " + test::shellQuote(fixture("judge_terrain.py")) + " " +
                             test::shellQuote(project()) + " demo.vxpm modell.res idw 2 40",
                         &exit);
    EXPECT_EQ(exit, 0) << judged;
    EXPECT_NE(judged.find("compared "), std::string::npos) << judged;
}

// Refuses the one height it is given and adds nothing to the others.
class TRefusingHeightTransformer : public THeightTransformerInterface {
public:
    explicit TRefusingHeightTransformer(double Arefused) : m_refused(Arefused) {}
    bool getValid() const override { return true; }
    bool transform(double Azz, double& zz) const override {
        zz = Azz;
        return std::fabs(Azz - m_refused) > 1e-6;
    }

private:
    double m_refused;
};

TEST_F(ConsoleSourcesTest, OnePointTheHeightTransformationRefusesStopsTheExport) {
    makeProject("--points 400 --width 200 --height 200 --sector 100");
    // A height that exactly one point has.
    std::map<std::string, int> heights;
    std::vector<std::string> order;
    {
        std::ifstream in(projectFile("demo.xyz"));
        std::string x, y, z;
        while (in >> x >> y >> z) {
            order.push_back(z);
            ++heights[z];
        }
    }
    ASSERT_EQ(order.size(), 400u);
    std::string chosen;
    for (size_t i = order.size() / 2; i < order.size() && chosen.empty(); ++i)
        if (heights[order[i]] == 1)
            chosen = order[i];
    ASSERT_FALSE(chosen.empty());
    // The program's resources are found in the folder it runs in when not beside it.
    fs::copy_file(fs::path(VX_VIREOMODEL).parent_path() / "vireo.res", projectFile("vireo.res"));
    const std::set<std::string> inputs = listing();

    // The export runs in a child of this test, with a height transformer that refuses one
    // chosen height: a plain height difference never fails.
    auto exportRefusing = [&](double Arefused) {
        return test::runForked([&] {
            setEnvironment();
            if (chdir(project().c_str()) != 0)
                return std::string("<no project folder>");
            setHeightTransformerMaker([Arefused](double) -> std::unique_ptr<THeightTransformerInterface> {
                return std::make_unique<TRefusingHeightTransformer>(Arefused);
            });
            return std::to_string(runConsole({"CONSOLE", "EXPORT", "demo.vxpm", "DGM"}));
        });
    };

    const test::TChildResult refused = exportRefusing(std::stod(chosen));
    EXPECT_EQ(refused.output, std::to_string(BATCH_EXIT_INPUT));
    const std::string log = test::readFile(projectFile("VireoModellog.txt"));
    EXPECT_NE(log.find("demo.xyz"), std::string::npos) << log;
    EXPECT_NE(log.find("a coordinate transformation failed"), std::string::npos) << log;
    // Nothing is written but the log and the source's point cache.
    std::set<std::string> expected = inputs;
    expected.insert({"VireoModellog.txt", "demo.xyz.vstream"});
    EXPECT_EQ(listing(), expected);

    // The same run with a height no point has exports the project: the one point made the
    // difference.
    const test::TChildResult passed = exportRefusing(-12345.0);
    EXPECT_EQ(passed.output, std::to_string(BATCH_EXIT_DONE));
    EXPECT_TRUE(fs::is_regular_file(projectFile("modell.res")));
}

} // namespace

// The program reads the project's environments itself: a group loads without a word, and
// an environment of a kind it cannot make stops the export as any unreadable input does.
TEST_F(ConsoleSourcesTest, TheProgramReadsTheEnvironmentsOfTheProject) {
    makeProject("--points 400 --width 200 --height 200 --sector 100");
    const std::string original = test::readFile(projectFile("demo.vxpm"));
    const auto exportWith = [&](const std::string& Achildren, std::string& Aoutput) {
        std::string text = original;
        text.insert(text.find("</project>"),
                    "<container name=\"environments\" id=\"{E1E1E1E1-0000-0000-0000-000000000001}\">"
                    "<rootenvironment active=\"true\">" +
                        Achildren + "</rootenvironment></container>\n");
        std::ofstream(projectFile("demo.vxpm"), std::ios::binary | std::ios::trunc) << text;
        return exportProgram("demo.vxpm", Aoutput);
    };
    std::string output;
    EXPECT_EQ(exportWith("<environments name=\"Wald\" active=\"true\"/>", output), BATCH_EXIT_DONE) << output;
    EXPECT_EQ(output.find("TvxPMEnvironmentFuture"), std::string::npos);
    EXPECT_EQ(exportWith("<environment type=\"TvxPMEnvironmentFuture\" name=\"later.shp\"/>", output),
              BATCH_EXIT_INPUT)
        << output;
    EXPECT_NE(test::readFile(projectFile("VireoModellog.txt")).find("TvxPMEnvironmentFuture"),
              std::string::npos);
}
