/*
 * Checks how TDBDGM::load reads two text formats, DRE card records and ASCII STL, by writing small
 * files to a temporary folder and comparing the result code, the vertex count and the corner
 * positions with expected ones. The tables mix clean input with input that breaks off, where the
 * triangles read so far stay in the model although the result is 13. cornersOf turns a loaded
 * model back into coordinates, so tests can compare positions instead of ids. The last test takes
 * its facet counts from the external admesh program, so it needs admesh and the fixtures folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "TestSupport.h"
#include "core/UStrNumbers.h"
#include "formats/dgm/UDBDGM.h"

namespace vx {
namespace {

// Walks the meshes in order and looks up the position of each stored vertex id; mesh and item
// indices start at 1. A failed lookup is reported but still pushes an entry, so later corners keep
// their index.
std::vector<TFloat3d> cornersOf(const TDBDGM& Adgm) {
    std::vector<TFloat3d> corners;
    for (int32_t m = 1; m <= Adgm.getMeshCount(); ++m)
        for (int32_t i = 1; i <= Adgm.getMesh(m)->maxind(); ++i) {
            TFloat3d p{};
            EXPECT_TRUE(Adgm.vertices().getVertexId(Adgm.getMesh(m)->getItemData(i), p));
            corners.push_back(p);
        }
    return corners;
}

TEST(DRE, CardRecordsAsOneTable) {
    // A triangle is a line with code 2 followed by three lines with code 21. Further text after
    // the code 2 or after the third coordinate, like "first" and "extra", must not disturb the
    // reading.
    const std::string twoTriangles = "2 first\n21 100.5 200.25 3.0 extra\n21 101 200 3\n21 100 201 4\n"
                                     "2\n21 101 200 3\n21 100 201 4\n21 101 201 5\n";
    const struct {
        const char* name;
        std::string content;
        int32_t result;
        int32_t triangles;
    } cases[] = {
        {"two triangles sharing an edge", twoTriangles, 0, 2},
        {"card header and other records",
         "FILEHEADER\nVERSION 7\nFILEHEADER-END\n1 comment\n  5 x\n" + twoTriangles, 0, 2},
        {"code 22 after code 2", twoTriangles + "2\n22 1 2 3\n21 1 1 1\n21 2 2 2\n", 13, 2},
        {"corner missing at the end", twoTriangles + "2\n21 1 2 3\n21 2 3 4\n", 13, 2},
        {"triangle line at the end", twoTriangles + "2", 13, 2},
        {"garbage", "\x01\x02 zzz\n\xff\xfe\n", 0, 0},
        {"empty", "", 0, 0},
        {"indented codes and tabs", "  2\n\t21\t1\t2\t3\n 21 4 5 6\n21 7 8 9\n", 0, 1},
    };
    test::TTempDir dir;
    for (const auto& c : cases) {
        // The upper-case extension has to select the same reader as the lower-case one further
        // down.
        const std::string file = dir.write("model.DRE", c.content);
        std::unique_ptr<TDBDGM> dgm;
        EXPECT_EQ(TDBDGM::load(file, false, dgm, true), c.result) << c.name;
        // A model must come back even when load reports 13, because the counts below are checked
        // for the failing cases too.
        ASSERT_NE(dgm, nullptr);
        EXPECT_EQ(dgm->m_name, file);
        // In the "code 22" case the third triangle breaks off and the two before it remain, so 6
        // vertices are expected together with the result 13.
        EXPECT_EQ(dgm->vertices().maxind(), 3 * c.triangles) << c.name;
        // Without a complete triangle there must be no mesh at all, not an empty one.
        EXPECT_EQ(dgm->getMeshCount(), c.triangles > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(dgm->hasData(), c.triangles > 0) << c.name;
    }
    std::unique_ptr<TDBDGM> dgm;
    ASSERT_EQ(TDBDGM::load(dir.write("two.dre", twoTriangles), false, dgm, true), 0);
    const std::vector<TFloat3d> corners = cornersOf(*dgm);
    ASSERT_EQ(corners.size(), 6u);
    // The first and the last of the six corners pin the reading order of the lines.
    EXPECT_TRUE(corners[0].isEqual(makeFloat3d(100.5, 200.25, 3), 1e-12));
    EXPECT_TRUE(corners[5].isEqual(makeFloat3d(101, 201, 5), 1e-12));
    // Shared corners are not merged: every triangle has vertices of its own.
    EXPECT_EQ(dgm->getMesh(1)->getAsLine(' '), "1 2 3 4 5 6");
}

TEST(DRE, NumbersFollowTheCardLayoutsSeparator) {
    test::TTempDir dir;
    const std::string file = dir.write("comma.dre", "2\n21 100,5 200,25 3\n21 1 2 3\n21 4 5 6\n");
    // The comma is in force only around the load and is taken back before the first ASSERT. A
    // failing ASSERT leaves the test at once and would otherwise hand the comma on to later tests.
    const char saved = getDecimalSeparator();
    setDecimalSeparator(',');
    std::unique_ptr<TDBDGM> dgm;
    const int32_t result = TDBDGM::load(file, false, dgm, true);
    setDecimalSeparator(saved);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(cornersOf(*dgm)[0].isEqual(makeFloat3d(100.5, 200.25, 3), 1e-12));
}

// One facet with the corners (1, 2, 3), (4, 5, 6) and (7, 8, 9). The loop line and the corner
// keyword are parameters, so a case can indent or spoil just one of them.
std::string facet(const char* Aloop, const char* Avertex) {
    return std::string("facet normal 0 0 1\n") + Aloop + "\n" + Avertex + " 1 2 3\n" + Avertex + " 4 5 6\n" +
           Avertex + " 7 8 9\nendloop\nendfacet\n";
}

// Header and loop line are matched strictly at their end: one trailing blank in either gives 13.
// Blanks in front of the loop and vertex lines are accepted. A bad header leaves the model empty,
// while a bad later facet keeps the one before it.
TEST(STL, HeaderVariantsLoopsAndCorners) {
    const std::string good = facet("outer loop", "vertex");
    const struct {
        const char* name;
        std::string content;
        int32_t result;
        int32_t triangles;
    } cases[] = {
        {"plain", "solid AutoCAD\n" + good + good + "endsolid AutoCAD\n", 0, 2},
        {"indented loop", "solid AutoCAD\n" + facet("    outer loop", "  vertex") + "endsolid\n", 0, 1},
        {"header with trailing blank", "solid AutoCAD \n" + good, 13, 0},
        {"other solid", "solid terrain\n" + good, 13, 0},
        {"binary", std::string(80, '\0') + "\x01\x00\x00\x00", 13, 0},
        {"loop with trailing blank", "solid AutoCAD\n" + good + facet("outer loop ", "vertex"), 13, 1},
        {"no outer loop", "solid AutoCAD\n" + good + facet("inner loop", "vertex"), 13, 1},
        {"corner without vertex", "solid AutoCAD\n" + good + facet("outer loop", "vertx"), 13, 1},
        {"cut inside a facet", "solid AutoCAD\n" + good + "facet normal 0 0 1\nouter loop\nvertex 1 2 3\n",
         13, 1},
        {"empty after header", "solid AutoCAD\n", 0, 0},
        {"empty", "", 13, 0},
    };
    test::TTempDir dir;
    for (const auto& c : cases) {
        const std::string file = dir.write("model.stl", c.content);
        std::unique_ptr<TDBDGM> dgm;
        EXPECT_EQ(TDBDGM::load(file, false, dgm, true), c.result) << c.name;
        ASSERT_NE(dgm, nullptr);
        // The "plain" case holds the same facet twice and still expects 6 vertices, so equal
        // corners are not merged here either.
        EXPECT_EQ(dgm->vertices().maxind(), 3 * c.triangles) << c.name;
        EXPECT_EQ(dgm->hasData(), c.triangles > 0) << c.name;
    }
}

// The side file is named like the model plus ".xml", and its translation is added to the corners:
// (1, 2, 3) becomes (1001, 2002, 3) in the first case. An axis left out counts as 0. A translation
// outside "transformation", a damaged side file or none at all moves nothing, and load still
// returns 0.
TEST(STL, SideFileTranslatesEveryCorner) {
    test::TTempDir dir;
    const std::string file = dir.write("shifted.stl", "solid AutoCAD\n" + facet("outer loop", "vertex"));
    const struct {
        const char* side;
        TFloat3d first;
    } cases[] = {
        {"<m><transformation><translation x='1000' y='2000' z='0'/></transformation></m>",
         makeFloat3d(1001, 2002, 3)},
        {"<m><transformation><translation z='-0.5'/></transformation></m>", makeFloat3d(1, 2, 2.5)},
        {"<m><translation x='9'/></m>", makeFloat3d(1, 2, 3)},
        {"<m><transformation><translation x='1000'", makeFloat3d(1, 2, 3)},
        {nullptr, makeFloat3d(1, 2, 3)},
    };
    for (const auto& c : cases) {
        // The cases share one model file, so the side file of the case before has to go first; the
        // last case would otherwise still find the truncated one. Removing a file that does not
        // exist is no error.
        std::filesystem::remove(file + ".xml");
        if (c.side)
            dir.write("shifted.stl.xml", c.side);
        std::unique_ptr<TDBDGM> dgm;
        ASSERT_EQ(TDBDGM::load(file, false, dgm, true), 0);
        EXPECT_TRUE(cornersOf(*dgm)[0].isEqual(c.first, 1e-12)) << (c.side ? c.side : "no side file");
    }
}

TEST(STL, FixturesCountTheFacetsAdmeshCounts) {
    const std::string folder = std::string(VX_FIXTURES_DIR) + "/stl/";
    for (const char* name : {"terrain.stl", "flat.stl", "crlf-terrain.stl"}) {
        const std::string report = test::runCommand("admesh " + test::shellQuote(folder + name) + " 2>&1");
        std::smatch match;
        // If admesh cannot be run, its report holds no such line and the test stops here with the
        // report as message.
        ASSERT_TRUE(std::regex_search(report, match, std::regex(R"(Number of facets\s*:\s*(\d+))")))
            << report;
        std::unique_ptr<TDBDGM> dgm;
        ASSERT_EQ(TDBDGM::load(folder + name, false, dgm, true), 0) << name;
        ASSERT_EQ(dgm->getMeshCount(), 1);
        // maxind counts corner ids, three for each facet.
        EXPECT_EQ(dgm->getMesh(1)->maxind() / 3, std::stoi(match[1].str())) << name;
    }
    // The fixture's side file moves it by (1000, 2000, 0).
    std::unique_ptr<TDBDGM> dgm;
    ASSERT_EQ(TDBDGM::load(folder + "terrain.stl", false, dgm, true), 0);
    TFloat2d min{};
    TFloat2d max{};
    ASSERT_TRUE(dgm->vertices().getMinMax(min, max));
    EXPECT_GE(min.x, 1000.0);
    EXPECT_LE(max.y, 2100.0);
    EXPECT_GE(min.y, 2000.0);
}

} // namespace
} // namespace vx
