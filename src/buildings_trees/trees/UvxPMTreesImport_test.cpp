// Single-tree sources: the drawn list and its XML form, and the XYHT, BAA and DXF imports
// with range clipping, read from files Python writes (ezdxf for the drawing).

#include "buildings_trees/trees/UvxPMTreesImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"

namespace vx {
namespace {

// What a source should hold for one tree, with the position in project coordinates and the type as
// text.
struct TExpectedTree {
    const char* type;
    double x, y, hgt;
};

// Compares in list order, so the expected trees must be given in the order of reading. A wrong
// count ends the helper before any tree is indexed, but not the calling test. Awhat names the case
// in each message.
void expectTrees(TvxPMTreesAbstract& Asource, const std::vector<TExpectedTree>& Aexpected,
                 const std::string& Awhat) {
    ASSERT_EQ(Asource.getTreeCount(), static_cast<int32_t>(Aexpected.size())) << Awhat;
    for (size_t i = 0; i < Aexpected.size(); ++i) {
        // Tree indexes count from 1, the vector from 0.
        const auto ind = static_cast<int32_t>(i) + 1;
        TvxPMTreeType type{};
        Asource.getTreeType(ind, type);
        const TvxPMTreeGeometryData& tree = *Asource.getTree(ind);
        EXPECT_EQ(type.get(), Aexpected[i].type) << Awhat << " tree " << ind;
        EXPECT_NEAR(tree.pos.x, Aexpected[i].x, 1e-9) << Awhat << " tree " << ind;
        EXPECT_NEAR(tree.pos.y, Aexpected[i].y, 1e-9) << Awhat << " tree " << ind;
        EXPECT_NEAR(tree.hgt, Aexpected[i].hgt, 1e-9) << Awhat << " tree " << ind;
        // The XYHT and DXF imports pass an end height of 0 and the BAA import sets the default
        // itself; both must end up with the default.
        EXPECT_EQ(tree.hgtend, TREE_DEFAULT_END_HEIGHT) << Awhat << " tree " << ind;
        EXPECT_TRUE(tree.active) << Awhat << " tree " << ind;
    }
}

// --- drawn trees ---------------------------------------------------------------------------

TEST(TreesConstruct, TreesRoundTripThroughXmlAndResetKeepsThem) {
    // The two trees cover different paths: the first has the end height 0, which becomes the
    // default, and the second an explicit 30, a type name that is too long and the inactive state.
    TvxPMTreesConstruct drawn(nullptr, "Allee");
    drawn.addTree("Linde", 10.5, 20.25, 12, 0, true, 0, 0);
    drawn.addTree(std::string(45, 'L'), -3, 4, 0, 30, false, 0, 0);
    EXPECT_TRUE(drawn.getChanged());
    TXMLTag saved;
    drawn.save(saved);
    // Saving clears the changed flag.
    EXPECT_FALSE(drawn.getChanged());
    TvxPMTreesConstruct again;
    ASSERT_EQ(again.load(saved), 0);
    EXPECT_EQ(again.getName(), "Allee");
    EXPECT_EQ(again.getId(), drawn.getId());
    ASSERT_EQ(again.getTreeCount(), 2);
    TvxPMTreeType type{};
    again.getTreeType(2, type);
    // Of the 45 letters 40 remain, the longest type name that is kept.
    EXPECT_EQ(type.get(), std::string(40, 'L'));
    EXPECT_EQ(again.getTree(1)->hgtend, TREE_DEFAULT_END_HEIGHT);
    EXPECT_EQ(again.getTree(2)->hgtend, 30.0);
    EXPECT_FALSE(again.getTree(2)->active);
    EXPECT_EQ(again.getTree(1)->pos.y, 20.25);
    TFloat2d gmin, gmax;
    ASSERT_TRUE(again.getMinmax(gmin, gmax));
    // The lower x comes from the second tree, so an inactive tree still belongs to the box. The
    // upper y comes from the first.
    EXPECT_EQ(gmin.x, -3.0);
    EXPECT_EQ(gmax.y, 20.25);

    // For drawn trees reset clears the name but leaves the trees, unlike the imports, whose reset
    // empties their list.
    again.reset();
    EXPECT_EQ(again.getName(), "");
    EXPECT_EQ(again.getTreeCount(), 2);
}

TEST(TreesConstruct, DeletingByPolygonRemovesScatteredRuns) {
    TvxPMTreesConstruct drawn;
    // The polygon number also serves as x, so the box can be checked against it. Number 2 stands
    // at places 2, 3, 6 and 9: a run of two, a single one in the middle and one at the very end.
    for (int polyid : {1, 2, 2, 1, 3, 2, 1, 1, 2})
        drawn.addTree("t", polyid, 0, 0, 0, true, polyid, 0);
    drawn.deleteTrees(2);
    std::vector<int32_t> left;
    for (int32_t i = 1; i <= drawn.getTreeCount(); ++i)
        left.push_back(drawn.getTreeSourcePolyId(i));
    // The remaining trees must keep their order, not just their number.
    EXPECT_EQ(left, (std::vector<int32_t>{1, 1, 3, 1, 1}));
    TFloat2d gmin, gmax;
    drawn.getMinmax(gmin, gmax);
    EXPECT_EQ(gmax.x, 3.0);
}

// --- imports ------------------------------------------------------------------------------

// The geodetic catalogue the default transformation needs.
class TreesImports : public ::testing::Test {
protected:
    test::TGeoCatalogueScope m_catalogue;
};

TEST_F(TreesImports, XyhtRowsWithQuotesSeparatorsAndRange) {
    test::TTempDir dir;
    // The rows differ in separator (blank, comma, tab) and line end, and one starts with a tab.
    // The quoted type contains a blank, the fourth row has no numbers, and the last lies outside
    // the range used below.
    const std::string file = dir.write("trees.xyht", "100 200 12 \"Acer campestre\"\n"
                                                     "101,201,8,Linde\r\n"
                                                     "\t102\t202\t0\tEiche\n"
                                                     "no position here\n"
                                                     "500 600 5 Far\n");
    struct TCase {
        const char* what;
        bool ranged;
        std::vector<TExpectedTree> trees;
    } cases[] = {
        {"no range",
         false,
         {{"Acer campestre", 100, 200, 12},
          {"Linde", 101, 201, 8},
          {"Eiche", 102, 202, 0},
          {"Far", 500, 600, 5}}},
        {"range box",
         true,
         {{"Acer campestre", 100, 200, 12}, {"Linde", 101, 201, 8}, {"Eiche", 102, 202, 0}}},
    };
    // Both cases read the same file; only the group's range differs. It reaches from (0, 0) to
    // (200, 300), so of the four readable rows just "Far" at (500, 600) drops out.
    for (const TCase& c : cases) {
        test::TApplicationLogScope logged;
        TvxPMTreesGroup group("g");
        if (c.ranged) {
            TvxPMRange range;
            range.setRectangle(makeFloat2d(0, 0), makeFloat2d(200, 300));
            group.setRange(range);
        }
        auto owned = std::make_unique<TvxPMTreesImportXYHT>();
        // The group takes over the pointer, not a copy, so this reference stays valid after the
        // move.
        TvxPMTreesImportXYHT& source = *owned;
        // The import must be in the group before it loads, because the range is taken from its
        // owner at the time of reading.
        group.addTrees(std::move(owned));
        EXPECT_EQ(source.load(file), 0) << c.what;
        expectTrees(source, c.trees, c.what);
        // One warning in both cases, for the row without a position. The tree dropped by the range
        // is not reported.
        ASSERT_EQ(logged.log.lines.size(), 1u) << c.what;
        EXPECT_EQ(logged.log.lines[0].first, PROCESSLOG_WARNING);
    }
}

// Three trees in the fixed columns of BAA layouts 3 and 4 (and a line without a position).
constexpr const char* BAA_PY = R"PY(
import sys
d = sys.argv[1]
trees = [(4500001.5, 5800002.25, 17, 12.5, 0.35), (4500010.0, 5800020.0, 3, 8.0, 0.2),
         (4500100.0, 5800200.0, 251, 22.75, 0.61)]
def line(version, x, y, species, hgt, stm):
    cols = [' '] * 80
    def put(first, last, text):
        text = text.rjust(last - first + 1)
        cols[first - 1:last] = list(text)
    put(1, 12, '%.3f' % x)
    put(14, 25, '%.3f' % y)
    put(44, 47, '%d' % species)
    if version == 3:
        put(61, 68, '%.2f' % hgt)
        put(69, 75, '%.2f' % stm)
    else:
        put(60, 66, '%.2f' % stm)
        put(67, 73, '%.2f' % hgt)
    return ''.join(cols).rstrip()
for version in (3, 4, 5):
    rows = ['DATEIHEADER-ANFANG', '  VERSION "%d"' % version, 'DATEIHEADER-ENDE', '# trees']
    rows += [line(min(version, 4), *t) for t in trees]
    rows.insert(5, ' ' * 40 + '  17')
    open('%s/v%d.baa' % (d, version), 'w').write('\r\n'.join(rows) + '\r\n')
open('%s/empty.baa' % d, 'w').write('DATEIHEADER-ANFANG\n  VERSION "4"\nDATEIHEADER-ENDE\n# none\n')
)PY";

TEST_F(TreesImports, BaaLayoutsThreeAndFourReadTheirColumns) {
    test::TTempDir dir;
    // Writes v3, v4 and v5 with the same three trees and one line without a position, and an
    // empty.baa with a header and a comment only. v5 uses the columns of version 4 under a version
    // number that has no layout.
    test::runPython(BAA_PY, {dir.path()});
    // The species codes are expected as decimal text. Height and stem trade places between the
    // layouts, so equal results from both files show that each was read with its own columns.
    const std::vector<TExpectedTree> trees = {
        {"17", 4500001.5, 5800002.25, 12.5}, {"3", 4500010, 5800020, 8}, {"251", 4500100, 5800200, 22.75}};
    for (const char* name : {"v3.baa", "v4.baa"}) {
        test::TApplicationLogScope logged;
        TvxPMTreesImportBAA source;
        EXPECT_EQ(source.load(dir.file(name)), 0) << name;
        expectTrees(source, trees, name);
        EXPECT_EQ(logged.log.lines.size(), 1u) << name; // the line without a position
    }
    // The stem column is kept with the tree.
    TDBTrees read;
    // Read through the list itself, because the geometry that getTree returns does not carry the
    // stem.
    ASSERT_EQ(read.loadbaa(dir.file("v4.baa")), 0);
    EXPECT_EQ(read.getItemData(3)->stm, 0.61);

    // A file whose last row has no line end was cut there: within the row, or just before
    // its end, or within the first row.
    const std::string whole = test::readFile(dir.file("v4.baa"));
    // Drops the line end and ".75", so the last height reads as 22: a valid number, but a wrong
    // one. Only the missing line end gives the cut away.
    dir.write("cut-in-row.baa", whole.substr(0, whole.size() - 5));
    // Here the row is complete and just its "\r\n" is missing; it still counts as cut, since more
    // rows could have followed.
    dir.write("cut-before-end.baa", whole.substr(0, whole.size() - 2));
    // The header and the comment take 62 characters, so 38 remain of the first row: x and y are
    // whole, the species and the columns behind it are gone.
    dir.write("cut-at-100.baa", whole.substr(0, 100));
    struct TCase {
        const char* file;
        int32_t code;
    } failures[] = {{"v5.baa", RESULT_NO_DATA},
                    {"empty.baa", RESULT_NO_DATA},
                    {"missing.baa", RESULT_CANNOT_OPEN},
                    {"cut-in-row.baa", RESULT_READ_SHORT},
                    {"cut-before-end.baa", RESULT_READ_SHORT},
                    {"cut-at-100.baa", RESULT_READ_SHORT}};
    // The list must stay empty even for the files cut at the end, whose earlier rows can be read.
    for (const TCase& c : failures) {
        TvxPMTreesImportBAA source;
        EXPECT_EQ(source.load(dir.file(c.file)), c.code) << c.file;
        EXPECT_EQ(source.getTreeCount(), 0) << c.file;
    }

    // A range that holds none of the trees: no error, no trees.
    TvxPMTreesGroup group("g");
    TvxPMRange range;
    // The trees lie around x 4500000, far outside this box.
    range.setRectangle(makeFloat2d(0, 0), makeFloat2d(10, 10));
    group.setRange(range);
    auto owned = std::make_unique<TvxPMTreesImportBAA>();
    TvxPMTreesImportBAA& source = *owned;
    group.addTrees(std::move(owned));
    EXPECT_EQ(source.load(dir.file("v3.baa")), 0);
    EXPECT_EQ(source.getTreeCount(), 0);
}

constexpr const char* DXF_PY = R"PY(
import sys, ezdxf
doc = ezdxf.new()
msp = doc.modelspace()
msp.add_point((1, 2), dxfattribs={'layer': 'Ahorn'})
msp.add_point((3, 4), dxfattribs={'layer': 'Ahorn'})
msp.add_lwpolyline([(10, 10), (11, 12), (13, 15)], dxfattribs={'layer': 'Ahorn'})
msp.add_point((7, 8), dxfattribs={'layer': 'Birke'})
msp.add_line((20, 21), (22, 23), dxfattribs={'layer': 'Birke'})
doc.saveas(sys.argv[1])
)PY";

TEST_F(TreesImports, DxfLayersGiveTypedTreesInReaderOrder) {
    test::TTempDir dir;
    test::runPython(DXF_PY, {dir.file("trees.dxf")});
    TvxPMTreesImportDXF source;
    ASSERT_EQ(source.load(dir.file("trees.dxf")), 0);
    // The order is by layer and then by kind, not by drawing order. The polyline gives its three
    // vertices and the line its two ends. The drawing's elements bring no height, so all are 0.
    expectTrees(source,
                {{"Ahorn", 1, 2, 0},
                 {"Ahorn", 3, 4, 0},
                 {"Ahorn", 10, 10, 0},
                 {"Ahorn", 11, 12, 0},
                 {"Ahorn", 13, 15, 0},
                 {"Birke", 7, 8, 0},
                 {"Birke", 20, 21, 0},
                 {"Birke", 22, 23, 0}},
                "dxf");
}

TEST_F(TreesImports, ProjectKeepsAnImportWhoseFileIsGone) {
    test::TTempDir dir;
    const std::string file = dir.write("t.xyht", "1 2 3 A\n");
    TvxPMTrees trees;
    {
        auto group = std::make_unique<TvxPMTreesGroup>("g");
        auto drawn = std::make_unique<TvxPMTreesConstruct>(nullptr, "drawn");
        drawn->addTree("B", 5, 6, 7, 0, true, 0, 0);
        group->addTrees(std::move(drawn));
        auto import = std::make_unique<TvxPMTreesImportXYHT>();
        // Loaded while the file still exists, so the failure further down comes from the removed
        // file alone.
        ASSERT_EQ(import->load(file), 0);
        group->addTrees(std::move(import));
        trees.addTreesGroup(std::move(group));
    }
    // Saved before the file is removed, so the XML describes an import that was in order.
    TXMLTag saved;
    trees.save(saved);
    std::remove(file.c_str());

    // The log is captured from here on, so the lines checked below come from loading and saving
    // again.
    test::TApplicationLogScope logged;
    TvxPMTrees again;
    again.load(saved);
    TvxPMTreesGroup& group = *again.getTreesGroup(1);
    ASSERT_EQ(group.getTreesCount(), 2);
    EXPECT_EQ(group.getTrees(1)->getTreeCount(), 1);
    // The failed import is replaced by a TvxPMTreesKept in the same place, and the drawn trees
    // beside it load as usual.
    EXPECT_NE(dynamic_cast<TvxPMTreesKept*>(group.getTrees(2)), nullptr);
    // The error must name the file; other lines in the log do not matter.
    bool reported = false;
    for (const auto& [flag, line] : logged.log.lines)
        reported = reported || (flag == PROCESSLOG_ERROR && line.find(file) != std::string::npos);
    EXPECT_TRUE(reported);
    // Saved again, the import is still there as it was.
    TXMLTag second;
    again.save(second);
    // XML children count from 0, while groups and trees count from 1, so child 1 here is the
    // source that getTrees(2) returned.
    const TXMLTag* container = second.getChildAt(0)->findChild("container");
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->getChildCount(), 2);
    // The kept source is written under the import's class name, with its file name and
    // transformation, so the entry still describes the import.
    EXPECT_EQ(container->getChildAt(1)->getParam("type"), "TvxPMTreesImportXYHT");
    EXPECT_EQ(container->getChildAt(1)->getParam("name"), file);
    EXPECT_NE(container->getChildAt(1)->findChild("transform"), nullptr);
}

// Trees surveyed in Gauss-Krueger zone 3 reach a project in UTM zone 32 through the import's
// transformation (DHDN to WGS84 by the Helmert set, WGS84 to ETRS89 by zeros) where PROJ's
// pipeline of the same steps puts them.
TEST_F(TreesImports, XyhtFromGaussKruegerLandsWherePROJPutsIt) {
    test::TTempDir dir;
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    auto preset = [&](const char* Aname) {
        THelmert set;
        set.loadPreset(Aname);
        return server.getHelmert(set, false);
    };
    TvxPMProject project;
    // The import's constructor builds its transformation from getProject(), so the project and its
    // target system are set up before the import is created.
    vxPMProject = &project;
    project.setTargetSystem(server.getSystem("ETRS89 UTM32", 9, 0));
    project.setTargetHelmert(preset("ETRS89-WGS84"));
    std::vector<TFloat2d> surveyed;
    std::ostringstream rows;
    // The default of 6 significant digits would write 3475000.125 as 3.475e+06. The coordinates
    // need 10 digits to keep their three decimals.
    rows.precision(12);
    for (int i = 0; i < 6; ++i) {
        // The six points run along a slanted line, the last one 6172.5 east and 4936.25 south of
        // the first, so the check does not rest on a single place.
        surveyed.push_back(makeFloat2d(3475000.125 + 1234.5 * i, 5550000.375 - 987.25 * i));
        rows << surveyed.back().x << ' ' << surveyed.back().y << " 12 Linde\n";
    }
    TvxPMTreesImportXYHT source;
    {
        TvxPMTransform& transform = source.getTransform();
        // The guard must be released before load, which takes the read guard on the same
        // transformation; the enclosing block sees to that.
        TWriteGuard guard(transform);
        transform.setSourceSystem(server.getSystem("DHDN GK3", 9, 0));
        transform.setMode(TRANSFORM_MODE_HELMERT);
        transform.setSourceHelmert(preset("DHDN-WGS84 West"));
    }
    ASSERT_EQ(source.load(dir.write("gk.xyht", rows.str())), 0);
    ASSERT_EQ(source.getTreeCount(), 6);
    // The reference gets the numbers that were written to the file, in the same order, so point i
    // - 1 belongs to tree i.
    const std::vector<TFloat2d> theirs = test::runCct(test::gk3ToUtm32Pipeline(), surveyed, false);
    ASSERT_EQ(theirs.size(), 6u);
    double deviation = 0;
    for (int32_t i = 1; i <= 6; ++i) {
        const TFloat2d& ours = source.getTree(i)->pos;
        const double d = std::hypot(ours.x - theirs[i - 1].x, ours.y - theirs[i - 1].y);
        // The plan distance must stay below one millimetre for each tree.
        EXPECT_LT(d, 0.001) << "tree " << i;
        deviation = std::max(deviation, d);
    }
    std::printf("XYHT trees GK3 -> UTM32: largest deviation from cct %.3g m\n", deviation);
    // The project is a local of this test, so the global pointer must not outlive it.
    vxPMProject = nullptr;
}

} // namespace
} // namespace vx
