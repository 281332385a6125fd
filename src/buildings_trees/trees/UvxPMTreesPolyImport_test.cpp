// Forest-polygon imports: TXT-LR bands with either line end, outline files, shape files
// written by OGR with attribute filters and end heights, range clipping judged by shapely,
// Gauss-Krueger files placed where PROJ's cct puts them, and the sources' XML form.

#include "buildings_trees/trees/UvxPMTreesPolyImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "PolygonJudge.h"
#include "RecordingProcessLog.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "buildings_trees/trees/UDBOutline2dLR.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/rules/UvxPMShapeRuleConstraints.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBOutlines.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"

namespace vx {
namespace {

// What a test expects of one imported polygon.
struct TExpectedPoly {
    // Bounds and area in project coordinates. The area is positive for holes too, since it is
    // compared with getArea() as it stands.
    double minx, miny, maxx, maxy, area;
    // Kept apart from the mode because the two can differ: a shape's inner ring read with
    // orientation by hand is a hole of mode 0.
    bool hole;
    int32_t mode;
};

// Compares the source with Aexpected position by position, so the order of the polygons is part of
// the expectation. The ASSERT macros here leave this function only; the calling test goes on after
// a failure.
void expectPolys(const TvxPMTreesPolyAbstract& Asource, const std::vector<TExpectedPoly>& Aexpected,
                 const std::string& Awhat) {
    // The counts must agree before the loop, which would otherwise ask the source for polygons it
    // does not hold.
    ASSERT_EQ(Asource.getPolyCount(), static_cast<int32_t>(Aexpected.size())) << Awhat;
    for (size_t i = 0; i < Aexpected.size(); ++i) {
        const auto ind = static_cast<int32_t>(i) + 1;
        const TDBPolygon2d& poly = *Asource.getPoly(ind);
        const TExpectedPoly& e = Aexpected[i];
        TFloat2d pmin, pmax;
        ASSERT_TRUE(poly.getMinMax(pmin, pmax)) << Awhat << " polygon " << ind;
        EXPECT_NEAR(pmin.x, e.minx, 1e-6) << Awhat << " polygon " << ind;
        EXPECT_NEAR(pmin.y, e.miny, 1e-6) << Awhat << " polygon " << ind;
        EXPECT_NEAR(pmax.x, e.maxx, 1e-6) << Awhat << " polygon " << ind;
        EXPECT_NEAR(pmax.y, e.maxy, 1e-6) << Awhat << " polygon " << ind;
        // Every polygon is kept counter-clockwise; holes say so by their flag. Cuts are made on
        // a grid of about 1e-5.
        EXPECT_NEAR(poly.getArea(), e.area, 1e-4) << Awhat << " polygon " << ind;
        EXPECT_TRUE(poly.isClosed(1e-8)) << Awhat << " polygon " << ind;
        EXPECT_EQ(poly.isHole(), e.hole) << Awhat << " polygon " << ind;
        EXPECT_EQ(Asource.getPolyMode(ind), e.mode) << Awhat << " polygon " << ind;
        // Ids equal positions after a first load or after the holes were sorted up. A reload
        // without that sorting numbers on, so such a source cannot be checked with this function.
        EXPECT_EQ(poly.id(), ind) << Awhat << " polygon " << ind;
    }
}

// Counts the entries whose level is a warning; messages of other levels do not matter to the
// tests.
int32_t countWarnings(const test::TRecordingProcessLog& Alog) {
    return static_cast<int32_t>(std::count_if(Alog.lines.begin(), Alog.lines.end(), [](const auto& Aline) {
        return Aline.first == PROCESSLOG_WARNING;
    }));
}

// The geodetic catalogue the default transformation needs.
class TreesPolyImports : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so nothing held here carries over from one
    // test to the next.
    test::TGeoCatalogueScope m_catalogue;
    test::TTempDir m_dir;
};

// --- TXT-LR ----------------------------------------------------------------------------------

TEST_F(TreesPolyImports, TxtLrBandsWithEitherLineEnd) {
    // Each line gives x, y and the left and right offsets, with left positive as seen along the
    // axis. An axis from (0, 0) to (100, 0) with 5 and -5 gives a band from y = -5 to y = 5, 100 *
    // 10 = 1000 in area. An axis running north with 6 and 2 has both edges at negative x: from -6
    // to -2, area 4 * 100 = 400.
    struct TCase {
        const char* what;
        std::string text;
        bool semicolons; // the card layout with ";" between values and "," as decimal mark
        std::vector<TExpectedPoly> bands;
        // One warning stands for all the lines left out of a file: the case with three unusable
        // lines expects 1. Such a line does not end the axis either, so the points before and
        // after "none" still form one band from 0 to 100.
        int32_t warnings;
    } cases[] = {
        {"CR LF",
         "0 0 5 -5\r\n100 0 5 -5\r\n\r\n0 50 2 -2\r\n50 50 2 -2\r\n",
         false,
         {{0, -5, 100, 5, 1000, false, 0}, {0, 48, 50, 52, 200, false, 0}},
         0},
        // An empty line ends an axis line whatever ends the lines.
        {"LF",
         "0 0 5 -5\n100 0 5 -5\n\n0 50 2 -2\n50 50 2 -2\n",
         false,
         {{0, -5, 100, 5, 1000, false, 0}, {0, 48, 50, 52, 200, false, 0}},
         0},
        {"blank line, no end at the end",
         "0 0 5 -5\n100 0 5 -5\n \t \n0 50 2 -2\n50 50 2 -2",
         false,
         {{0, -5, 100, 5, 1000, false, 0}, {0, 48, 50, 52, 200, false, 0}},
         0},
        {"several empty lines",
         "\r\n\r\n0 0 5 -5\r\n100 0 5 -5\r\n\r\n\r\n",
         false,
         {{0, -5, 100, 5, 1000, false, 0}},
         0},
        // Both edges on the left: the band lies between 2 and 6 to the left of the axis.
        {"comma separated, both edges left",
         "0,0,6,2\n0,100,6,2\n",
         false,
         {{-6, 0, -2, 100, 400, false, 0}},
         0},
        {"only x and y: no width", "0 0\n10 0\n", false, {{0, 0, 10, 0, 0, false, 0}}, 0},
        // Lines whose position holds no number would put vertices at 0: left out, counted once.
        {"lines without numbers",
         "x y 1 1\n0 0 5 -5\n  none\n100 0 5 -5\n5\n",
         false,
         {{0, -5, 100, 5, 1000, false, 0}},
         1},
        {"semicolons under the comma layout", "10;20;1;-1\n", false, {}, 1},
        {"semicolons under the card layout 8",
         "10;20;1;-1\n10;40;1,5;-1,5\n",
         true,
         {{8.5, 20, 11.5, 40, 50, false, 0}},
         0},
    };
    for (const TCase& c : cases) {
        // Made anew for each case, so that the warnings of one case are not counted in the next.
        test::TApplicationLogScope logged;
        if (c.semicolons)
            TParser::setCardFileVersion8();
        TvxPMTreesPolyImportTXTLR source;
        // In the layout 8 case the axis runs 20 units north while the full width grows from 2 to
        // 3, so the area is 2.5 * 20 = 50 and the bounds reach 1.5 to either side of x = 10.
        const int32_t code = source.load(m_dir.write("bands.txtlr", c.text));
        // The card layout is a static setting of the parser, not of the source. It is put back
        // right after the reading, so the next case starts under the comma layout again.
        TParser::setCardFileVersion7();
        // Lines left out do not fail the reading: a file without one usable line still gives
        // RESULT_OK, with no polygons and a warning.
        EXPECT_EQ(code, RESULT_OK) << c.what;
        expectPolys(source, c.bands, c.what);
        EXPECT_EQ(countWarnings(logged.log), c.warnings) << c.what;
    }
}

TEST_F(TreesPolyImports, TxtLrReaderKeepsOffsetsAndReportsMissingFiles) {
    TDBOutlines axes;
    // Calls the reader directly, without a forest source, so that the axis and its offsets can be
    // seen before a band is made of them.
    ASSERT_EQ(
        TDBOutline2dLR::loadOutlinesTXTLR(m_dir.write("a.txtlr", "1 2 3 -4\r\n5 6 7 -8\r\n"), false, axes),
        RESULT_OK);
    ASSERT_EQ(axes.maxind(), 1);
    // The cast is unchecked. It relies on the TXT-LR reader filling the list with TDBOutline2dLR
    // objects, and on the count checked just before.
    const auto& axis = static_cast<const TDBOutline2dLR&>(*axes.getOutline(1));
    ASSERT_EQ(axis.count(), 2);
    // Without Axy the first column is y.
    EXPECT_EQ(axis.getItemData(2)->vertex.x, 6.0);
    EXPECT_EQ(axis.getItemData(2)->vertex.y, 5.0);
    // Only the position columns change places. The offsets stay in the third and fourth column, so
    // "5 6 7 -8" still gives left 7 and right -8.
    EXPECT_EQ(axis.getItemData(2)->left, 7.0);
    EXPECT_EQ(axis.getItemData(2)->right, -8.0);

    TvxPMTreesPolyImportTXTLR source;
    // Any error code will do here; what matters is that the failure reaches the caller and no
    // polygon is left in the source.
    EXPECT_NE(source.load(m_dir.file("absent.txtlr")), RESULT_OK);
    EXPECT_EQ(source.getPolyCount(), 0);
}

// --- outline files ---------------------------------------------------------------------------

// Four squares, the second and fourth clockwise.
const char* const FOUR_SQUARES = "0 0\n100 0\n100 100\n0 100\n0 0\n\n"
                                 "20 20\n20 40\n40 40\n40 20\n20 20\n\n"
                                 "200 0\n300 0\n300 100\n200 100\n200 0\n\n"
                                 "220 20\n220 40\n240 40\n240 20\n220 20\n";

// Orientation in the file decides only when it is not set by hand: the second and fourth squares
// then become holes of mode 1. Their stored area is +400 in every case, because clockwise outlines
// are turned on reading. Sorting keeps the order among the holes and among the forests, and in the
// last case it changes nothing since there are no holes.
TEST_F(TreesPolyImports, OutlineFilesOrientationAndHolesFirst) {
    const std::string file = m_dir.write("forest.txt", FOUR_SQUARES);
    struct TCase {
        const char* what;
        bool manual, sortUp;
        std::vector<TExpectedPoly> polys;
    } cases[] = {
        {"clockwise ones are clearings",
         false,
         false,
         {{0, 0, 100, 100, 10000, false, 0},
          {20, 20, 40, 40, 400, true, 1},
          {200, 0, 300, 100, 10000, false, 0},
          {220, 20, 240, 40, 400, true, 1}}},
        {"clearings first",
         false,
         true,
         {{20, 20, 40, 40, 400, true, 1},
          {220, 20, 240, 40, 400, true, 1},
          {0, 0, 100, 100, 10000, false, 0},
          {200, 0, 300, 100, 10000, false, 0}}},
        {"orientation by hand: all forests of the default's mode",
         true,
         true,
         {{0, 0, 100, 100, 10000, false, 0},
          {20, 20, 40, 40, 400, false, 0},
          {200, 0, 300, 100, 10000, false, 0},
          {220, 20, 240, 40, 400, false, 0}}},
    };
    for (const TCase& c : cases) {
        TvxPMTreesPolyImport source(nullptr, c.manual, c.sortUp);
        EXPECT_EQ(source.load(file), RESULT_OK) << c.what;
        expectPolys(source, c.polys, c.what);
        EXPECT_EQ(source.getName(), file);
        EXPECT_EQ(source.getSourceFile(), file);
    }
}

// The first file holds valid outlines under an extension no reader knows, so the extension alone
// must cause the error. The second has a known extension but does not exist, which gives a
// different code.
TEST_F(TreesPolyImports, OutlineFileOfUnknownKindOrUnreadableIsAnError) {
    test::TApplicationLogScope logged;
    struct TCase {
        const char* what;
        std::string file;
        int32_t code;
    } cases[] = {
        {"unknown extension", m_dir.write("forest.qqq", FOUR_SQUARES), RESULT_UNSUPPORTED},
        {"missing file", m_dir.file("absent.txt"), RESULT_BAD_FORM},
    };
    for (const TCase& c : cases) {
        TvxPMTreesPolyImport source;
        EXPECT_EQ(source.load(c.file), c.code) << c.what;
        EXPECT_EQ(source.getPolyCount(), 0) << c.what;
    }
}

TEST_F(TreesPolyImports, ReloadNumbersOnOrRenumbers) {
    const std::string bands = m_dir.write("b.txtlr", "0 0 5 -5\n100 0 5 -5\n\n0 50 2 -2\n50 50 2 -2\n");
    TvxPMTreesPolyImportTXTLR txtlr;
    ASSERT_EQ(txtlr.load(bands), RESULT_OK);
    // The reload empties the list first, so there are two bands again and not four.
    ASSERT_EQ(txtlr.reloadPolys(), RESULT_OK);
    ASSERT_EQ(txtlr.getPolyCount(), 2);
    // The first reading used ids 1 and 2, and emptying the list does not set the numbering back,
    // so the same bands come back as 3 and 4.
    EXPECT_EQ(txtlr.getPoly(1)->id(), 3);
    EXPECT_EQ(txtlr.getPoly(2)->id(), 4);

    // This source sorts its holes up after every reading, and that sorting numbers the polygons
    // from 1 again, so a reload shows the same ids as the first load.
    TvxPMTreesPolyImport outlines(nullptr, false, true);
    ASSERT_EQ(outlines.load(m_dir.write("forest.txt", FOUR_SQUARES)), RESULT_OK);
    ASSERT_EQ(outlines.reloadPolys(), RESULT_OK);
    ASSERT_EQ(outlines.getPolyCount(), 4);
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(outlines.getPoly(i)->id(), i);
}

// --- range clipping --------------------------------------------------------------------------

// Writes the polygons of argv[2] (WKT, one per line) as an outline text file argv[1] and
// prints, per polygon that meets the box (0 0, 100 80), the bounds and area of the part
// inside it.
const char* const CLIP_JUDGE = R"PY(
import sys
from shapely import wkt
from shapely.geometry import box
polys = [wkt.loads(line) for line in open(sys.argv[2]) if line.strip()]
with open(sys.argv[1], 'w') as out:
    for p in polys:
        out.write(''.join('%r %r\n' % c for c in p.exterior.coords) + '\n')
r = box(0, 0, 100, 80)
for p in polys:
    q = p.intersection(r)
    if q.area > 0:
        print('%.9f %.9f %.9f %.9f %.9f' % (q.bounds + (q.area,)))
)PY";

// Five counter-clockwise polygons against a range of 100 by 80. The first is cut to 50 * 30 =
// 1500, the triangle lies inside and keeps its 300, the third lies outside and disappears, the
// fourth is cut by two edges, and the last covers the range and becomes the range itself, 8000.
TEST_F(TreesPolyImports, RangeClipsOutlinesAsShapelyDoes) {
    const std::string wkts = m_dir.write("polys.wkt", "POLYGON ((-20 -10, 50 -10, 50 30, -20 30, -20 -10))\n"
                                                      "POLYGON ((10 10, 30 10, 20 40, 10 10))\n"
                                                      "POLYGON ((150 0, 200 0, 200 50, 150 50, 150 0))\n"
                                                      "POLYGON ((60 50, 140 60, 90 120, 60 50))\n"
                                                      "POLYGON ((-5 -5, 105 -5, 105 85, -5 85, -5 -5))\n");
    const std::string file = m_dir.file("clip.txt");
    // The script both writes the outline file and prints the expected values, so it has to run
    // before the source loads the file.
    std::istringstream judged(test::runPython(CLIP_JUDGE, {file, wkts}));
    std::vector<TExpectedPoly> expected;
    // Reads five numbers per polygon until the output ends. The hole flag and the mode are never
    // read and keep the false and 0 of the empty initializer, which is what counter-clockwise
    // forests must show.
    for (TExpectedPoly e{}; judged >> e.minx >> e.miny >> e.maxx >> e.maxy >> e.area;)
        expected.push_back(e);
    // Four of the five polygons meet the range. The check also keeps an empty output of the script
    // from passing as agreement.
    ASSERT_EQ(expected.size(), 4u);

    TvxPMTreesGroup group("g");
    TvxPMRange range;
    range.setRectangle(makeFloat2d(0, 0), makeFloat2d(100, 80));
    group.setRange(range);
    auto owned = std::make_unique<TvxPMTreesPolyImport>(nullptr, false, false);
    // Taken before the move: afterwards the pointer is empty, and the source lives as long as the
    // group that owns it.
    TvxPMTreesPolyImport& source = *owned;
    // The source was built without an owner and gets its range from the group, so it has to join
    // the group before it loads.
    group.addTrees(std::move(owned));
    ASSERT_EQ(source.load(file), RESULT_OK);
    expectPolys(source, expected, "clipped outlines");

    // A band crossing the range is cut like any outline.
    auto band = std::make_unique<TvxPMTreesPolyImportTXTLR>();
    TvxPMTreesPolyImportTXTLR& bands = *band;
    group.addTrees(std::move(band));
    // The band spans x from -50 to 50 and y from 30 to 50. The range cuts off the half left of x =
    // 0, which leaves 50 * 20 = 1000.
    ASSERT_EQ(bands.load(m_dir.write("cross.txtlr", "-50 40 10 -10\n50 40 10 -10\n")), RESULT_OK);
    expectPolys(bands, {{0, 30, 50, 50, 1000, false, 0}}, "clipped band");
}

// Rings given as "hole|WKT" lines after a first line holding the range's WKT: prints
// "hole area" for every piece the range cuts from each ring, in sorted order.
const char* const PIECES_JUDGE = R"PY(
import sys
from shapely import wkt
lines = [l.strip() for l in open(sys.argv[1]) if l.strip()]
clip = wkt.loads(lines[0])
pieces = []
for line in lines[1:]:
    hole, ring = line.split('|')
    part = wkt.loads(ring).intersection(clip)
    pieces += [(int(hole), p.area) for p in getattr(part, 'geoms', [part]) if p.area > 0]
for hole, area in sorted(pieces):
    print('%d %.6f' % (hole, area))
)PY";

// What a source holds as "hole area" lines, sorted.
std::vector<std::string> polysAsPieces(const TvxPMTreesPolyAbstract& Asource) {
    // Pairs sort by hole flag and then by area, the same order the script prints, so the
    // comparison does not depend on the order in which a cut delivers its pieces.
    std::vector<std::pair<int, double>> pieces;
    for (int32_t i = 1; i <= Asource.getPolyCount(); ++i)
        pieces.emplace_back(Asource.getPoly(i)->isHole() ? 1 : 0, std::fabs(Asource.getPoly(i)->getArea()));
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::string> lines;
    for (const auto& [hole, area] : pieces) {
        char line[64];
        // Must stay in the script's output format, flag and area separated by a space, because
        // both sides are parsed the same way later.
        std::snprintf(line, sizeof line, "%d %.6f", hole, area);
        lines.push_back(line);
    }
    return lines;
}

// Forests whose parts reach across the range's edge: an arch whose two legs stand in it, a
// clearing of the same shape in a forest, and a meandering strip. Every piece is kept, the
// clearing's pieces as clearings, read from an outline file and from a shape file.
TEST_F(TreesPolyImports, RangeKeepsEveryPieceOfNonConvexForests) {
    using test::wktRing;
    const test::TTestRing arch = test::testArch(10), forest = test::testRectangle(120, 20, 240, 100);
    // Clockwise, as an outline file gives clearings.
    const test::TTestRing clearing = test::testArch(150, true);
    // Together with the arch and the clearing this strip makes the range cut single outlines into
    // several pieces, the case where a cut that kept one piece per outline would lose area.
    const test::TTestRing strip = test::testMeander(260, 500, 40, 20, 40, 3);
    std::vector<std::string> judgeInput = {"POLYGON ((0 0, 520 0, 520 60, 0 60, 0 0))"};
    // Each ring is judged as a polygon of its own. The forest's piece therefore counts its full
    // 120 * 40 = 4800 without subtracting the clearing, just as the source holds the forest and
    // the clearing as separate polygons.
    for (const auto& [ring, hole] :
         {std::pair{&arch, 0}, std::pair{&forest, 0}, std::pair{&clearing, 1}, std::pair{&strip, 0}})
        judgeInput.push_back(std::to_string(hole) + "|POLYGON (" + wktRing(*ring) + ")");
    const std::vector<std::string> theirs = test::judgeLines(PIECES_JUDGE, judgeInput);
    ASSERT_GE(theirs.size(), 8u) << "the fixtures must fall into pieces";

    // The outline file: counter-clockwise forests, the clockwise clearing.
    std::string text;
    for (const test::TTestRing* ring : {&arch, &forest, &clearing, &strip}) {
        // The ring's text comes in parentheses. Dropping the first and last character and turning
        // commas into line ends gives one vertex per line, and the empty line added after it ends
        // the outline.
        std::string coordinates = wktRing(*ring).substr(1);
        coordinates.pop_back();
        std::replace(coordinates.begin(), coordinates.end(), ',', '\n');
        text += coordinates + "\n\n";
    }
    // The same four rings in three features: here the clearing is an inner ring of the forest's
    // polygon, while in the outline file it is known only by its clockwise direction.
    const std::string shapes = "{\"type\": \"wkbPolygon\", \"fields\": [], \"features\": [[\"POLYGON(" +
                               wktRing(arch) + ")\"], [\"POLYGON(" + wktRing(forest) + "," +
                               wktRing(clearing) + ")\"], [\"POLYGON(" + wktRing(strip) + ")\"]]}";
    std::vector<std::pair<std::string, std::unique_ptr<TvxPMTreesPolyImportAbstract>>> sources;
    // Orientation is not set by hand, which lets the clockwise outline become a clearing. The
    // holes are not sorted up in this source; the pieces are sorted before the comparison anyway.
    sources.emplace_back(m_dir.write("forests.txt", text),
                         std::make_unique<TvxPMTreesPolyImport>(nullptr, false));
    sources.emplace_back(test::writeShapeFile(m_dir, "forests.shp", shapes),
                         std::make_unique<TvxPMTreesPolyImportShape>(nullptr, false));
    TvxPMTreesGroup group("g");
    TvxPMRange drawn;
    // The same rectangle as the first line of judgeInput. The two must change together, or both
    // sides cut differently.
    drawn.setRectangle(makeFloat2d(0, 0), makeFloat2d(520, 60));
    group.setRange(drawn);
    for (auto& [file, owned] : sources) {
        TvxPMTreesPolyImportAbstract& source = *owned;
        group.addTrees(std::move(owned));
        ASSERT_EQ(source.load(file), RESULT_OK) << file;
        const std::vector<std::string> ours = polysAsPieces(source);
        ASSERT_EQ(ours.size(), theirs.size()) << file;
        for (size_t i = 0; i < ours.size(); ++i) {
            // The engine cuts on a grid of a micrometre or finer.
            double ourHole = 0, ourArea = 0, theirHole = 0, theirArea = 0;
            // The lines are read back into numbers because the areas agree only within a
            // tolerance; comparing the texts would fail on the last digits.
            std::istringstream(ours[i]) >> ourHole >> ourArea;
            std::istringstream(theirs[i]) >> theirHole >> theirArea;
            EXPECT_EQ(ourHole, theirHole) << file << " piece " << i;
            EXPECT_NEAR(ourArea, theirArea, 1e-3) << file << " piece " << i;
        }
    }
}

// --- shape files -----------------------------------------------------------------------------

// A forest with a clearing, a park and a field, each with its kind and a height.
const char* const SHAPES = R"J({"type": "wkbPolygon",
    "fields": [["kind", "string"], ["height", "real"], ["n", "int"]], "features": [
    ["POLYGON((0 0,100 0,100 100,0 100,0 0),(20 20,20 40,40 40,40 20,20 20))", "Forest", 18.5, 1],
    ["POLYGON((200 0,300 0,300 100,200 100,200 0))", "Park", 12.25, 2],
    ["POLYGON((400 0,500 0,500 100,400 100,400 0))", "Field", 7, 3]]})J";

TEST_F(TreesPolyImports, ShapeFilesFilteredWithEndHeights) {
    const std::string file = test::writeShapeFile(m_dir, "forest.shp", SHAPES);
    // Stands before its forest in the expected lists because a shape source sorts its holes up.
    const TExpectedPoly clearing{20, 20, 40, 40, 400, true, 1};
    const TExpectedPoly forest{0, 0, 100, 100, 10000, false, 0};
    const TExpectedPoly park{200, 0, 300, 100, 10000, false, 0};
    const TExpectedPoly field{400, 0, 500, 100, 10000, false, 0};
    struct TCase {
        const char* what;
        bool manual;
        std::string filter, heightField;
        std::vector<TExpectedPoly> polys;
        // One value per expected polygon, in the same order. A clearing carries the height of the
        // shape it belongs to, hence 18.5 twice in the first case.
        std::vector<double> endHeights;
    } cases[] = {
        {"two formulas, heights",
         false,
         "kind = Forest ;  ; kind = Park",
         "height",
         {clearing, forest, park},
         {18.5, 18.5, 12.25}},
        {"no filter, no height field", false, "", "", {clearing, forest, park, field}, {0, 0, 0, 0}},
        // A clearing by its hole flag, yet of the default property's mode.
        {"by hand", true, "n > 2", "HEIGHT", {{400, 0, 500, 100, 10000, false, 0}}, {7}},
        {"by hand keeps holes", true, "n = 1", "", {{20, 20, 40, 40, 400, true, 0}, forest}, {0, 0}},
        // Only fields holding floating-point values give heights.
        {"whole numbers give none", false, "kind = Park", "n", {park}, {0}},
        {"no such field", false, "kind = Park", "missing", {park}, {0}},
    };
    for (const TCase& c : cases) {
        TvxPMTreesPolyImportShape source(nullptr, c.manual, c.heightField);
        // Set before loading, since the reading applies it. A shape is taken when one of the
        // formulas holds: Forest and Park both pass the first case, although no shape meets both.
        // The blank part between the semicolons adds no formula.
        source.setFilter(c.filter);
        EXPECT_EQ(source.load(file), RESULT_OK) << c.what;
        expectPolys(source, c.polys, c.what);
        for (int32_t i = 1; i <= source.getPolyCount(); ++i)
            EXPECT_EQ(source.getEndHeight(i), c.endHeights[i - 1]) << c.what << " polygon " << i;
    }
}

TEST_F(TreesPolyImports, ShapeRangeChoosesByTransformedBoxAndCuts) {
    const std::string file = test::writeShapeFile(m_dir, "forest.shp", SHAPES);
    TvxPMTreesGroup group("g");
    TvxPMRange range;
    // Cuts the forest to x from 50 to 100 and the park to x from 200 to 250, each 50 * 50 = 2500.
    // The clearing ends at x = 40 and the field starts at 400, so neither leaves a polygon.
    range.setRectangle(makeFloat2d(50, -10), makeFloat2d(250, 50));
    group.setRange(range);
    auto owned = std::make_unique<TvxPMTreesPolyImportShape>(nullptr, false, "height");
    TvxPMTreesPolyImportShape& source = *owned;
    group.addTrees(std::move(owned));
    ASSERT_EQ(source.load(file), RESULT_OK);
    expectPolys(source, {{50, 0, 100, 50, 2500, false, 0}, {200, 0, 250, 50, 2500, false, 0}}, "cut shapes");
    // Cutting does not lose the attribute: each piece still has the end height of its whole shape.
    EXPECT_EQ(source.getEndHeight(1), 18.5);
    EXPECT_EQ(source.getEndHeight(2), 12.25);
}

TEST_F(TreesPolyImports, ShapePointsThatDoNotTransformAreCounted) {
    const std::string file = test::writeShapeFile(m_dir, "forest.shp", SHAPES);
    TvxPMTreesPolyImportShape source(nullptr, false);
    // The importer is driven directly, with the source only receiving polygons. The source's own
    // steps after a reading do not run, so the clearing stays behind its forest here.
    TvxPMTreesShapeImporter importer(file, source);
    importer.setTransformer(std::make_unique<test::TRefuseEast>(250));
    // Refused points do not change the importer's own code. They are only counted, and it is the
    // source's reading that turns such a count into an error.
    EXPECT_EQ(importer.load(nullptr), RESULT_OK);
    // The forest and its clearing stay; the park and the field each lose their ring at the
    // first point east of the line.
    EXPECT_EQ(importer.failedPoints(), 2);
    expectPolys(source, {{0, 0, 100, 100, 10000, false, 0}, {20, 20, 40, 40, 400, true, 1}}, "refused east");

    TvxPMTreesShapeImporter absent(m_dir.file("absent.shp"), source);
    EXPECT_EQ(absent.load(nullptr), RESULT_NO_DOCUMENT);
}

TEST_F(TreesPolyImports, ShapeSourceRoundTripsThroughXml) {
    const std::string file = test::writeShapeFile(m_dir, "forest.shp", SHAPES);
    TvxPMTreesPolyImportShape source(nullptr, false, "height");
    // The semicolon within quotes belongs to its formula, so this gives two formulas and not
    // three. No shape has the kind "Forest;Park", which is why the park alone is read back.
    source.setFilter("kind = \"Forest;Park\" ; kind = Park");
    ASSERT_EQ(source.getFilter().maxind(), 2);
    ASSERT_EQ(source.load(file), RESULT_OK);
    TXMLTag saved;
    source.save(saved);
    // Saving also clears the changed state that the settings and the loading left behind.
    EXPECT_FALSE(source.getChanged());

    // Built with other defaults, by hand and without a height field, so the values checked below
    // can only come from the saved tag.
    TvxPMTreesPolyImportShape again;
    EXPECT_EQ(again.load(saved), RESULT_OK);
    EXPECT_EQ(again.getSourceFile(), file);
    EXPECT_FALSE(again.manualOrientate());
    EXPECT_TRUE(again.sortsHolesUp());
    EXPECT_EQ(again.getFieldNameEndHeight(), "height");
    ASSERT_EQ(again.getFilter().maxind(), 2);
    EXPECT_EQ(again.getFilter().getConstraint(1)->getFormular(), "kind = \"Forest;Park\"");
    EXPECT_EQ(again.getId(), source.getId());
    // The tag holds no polygons. This one comes from the shape file, read again with the restored
    // filter and height field.
    expectPolys(again, {{200, 0, 300, 100, 10000, false, 0}}, "read back");
    EXPECT_EQ(again.getEndHeight(1), 12.25);

    // Without the flags: orientation by hand, holes not sorted up, the transformation reset.
    TXMLTag bare;
    bare.setParam("name", m_dir.write("forest.txt", FOUR_SQUARES));
    // Built with the opposite of both expected flags, to show that loading replaces the
    // constructor's values even when the attributes are absent.
    TvxPMTreesPolyImport outlines(nullptr, false, true);
    EXPECT_EQ(outlines.load(bare), RESULT_OK);
    EXPECT_TRUE(outlines.manualOrientate());
    EXPECT_FALSE(outlines.sortsHolesUp());
    EXPECT_EQ(outlines.getPolyCount(), 4);
}

// --- Gauss-Krueger files in a UTM project ------------------------------------------------------

// A square surveyed in Gauss-Krueger zone 3 reaches a project in UTM zone 32 through the
// import's transformation where PROJ's pipeline of the same steps puts its corners, read as
// an outline file and as a shape file.
TEST_F(TreesPolyImports, GaussKruegerFilesLandWherePROJPutsThem) {
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    auto preset = [&](const char* Aname) {
        THelmert set;
        set.loadPreset(Aname);
        return server.getHelmert(set, false);
    };
    TvxPMProject project;
    vxPMProject = &project;
    project.setTargetSystem(server.getSystem("ETRS89 UTM32", 9, 0));
    project.setTargetHelmert(preset("ETRS89-WGS84"));
    // The fractions are sums of powers of two, so the corners are exact as doubles and rounding of
    // the input adds nothing to the deviation.
    const double x0 = 3475000.125, y0 = 5550000.375;
    const std::vector<TFloat2d> corners = {makeFloat2d(x0, y0), makeFloat2d(x0 + 250.5, y0),
                                           makeFloat2d(x0 + 250.5, y0 + 120.25),
                                           makeFloat2d(x0, y0 + 120.25)};
    std::ostringstream text, wkt;
    // The default of six digits would write 3475000.125 as 3.475e+06 and move the corner by
    // kilometres less than a grid zone but far beyond the tolerance; 15 digits keep every decimal.
    text.precision(15);
    wkt.precision(15);
    wkt << "POLYGON((";
    // Runs one step past the last corner, and the modulo brings back the first one: for i = 4 the
    // index is 0. This closes the ring in both texts.
    for (size_t i = 0; i <= corners.size(); ++i) {
        const TFloat2d& c = corners[i % corners.size()];
        text << c.x << ' ' << c.y << '\n';
        wkt << (i ? "," : "") << c.x << ' ' << c.y;
    }
    wkt << "))";
    const std::vector<TFloat2d> theirs = test::runCct(test::gk3ToUtm32Pipeline(), corners, false);
    ASSERT_EQ(theirs.size(), 4u);

    std::vector<std::unique_ptr<TvxPMTreesPolyImportAbstract>> sources;
    sources.push_back(std::make_unique<TvxPMTreesPolyImport>());
    sources.push_back(std::make_unique<TvxPMTreesPolyImportShape>());
    const std::vector<std::string> files = {
        m_dir.write("gk.txt", text.str()),
        test::writeShapeFile(m_dir, "gk.shp",
                             R"({"type": "wkbPolygon", "fields": [], "features": [[")" + wkt.str() +
                                 R"("]]})")};
    double deviation = 0;
    for (size_t s = 0; s < sources.size(); ++s) {
        TvxPMTreesPolyImportAbstract& source = *sources[s];
        {
            TvxPMTransform& transform = source.getTransform();
            // The settings change under the write lock. The block ends before load, which takes
            // the transformation's read lock for its reading.
            TWriteGuard guard(transform);
            transform.setSourceSystem(server.getSystem("DHDN GK3", 9, 0));
            transform.setMode(TRANSFORM_MODE_HELMERT);
            transform.setSourceHelmert(preset("DHDN-WGS84 West"));
        }
        ASSERT_EQ(source.load(files[s]), RESULT_OK) << files[s];
        ASSERT_EQ(source.getPolyCount(), 1) << files[s];
        const TDBPolygon2d& poly = *source.getPoly(1);
        // Looks for the nearest vertex instead of comparing by index, so the test does not depend
        // on where the stored ring starts or which way it runs.
        for (const TFloat2d& p : theirs) {
            double nearest = 1e30;
            for (int32_t k = 1; k <= poly.count(); ++k)
                nearest = std::min(nearest, std::hypot(poly.item2d(k).x - p.x, poly.item2d(k).y - p.y));
            EXPECT_LT(nearest, 0.001) << files[s];
            deviation = std::max(deviation, nearest);
        }
    }
    std::printf("forest polygons GK3 -> UTM32: largest deviation from cct %.3g m\n", deviation);
    // The project is a local object, so the global pointer is cleared before it goes out of scope.
    vxPMProject = nullptr;
}

// --- polygons with their own end heights, holes sorted up ----------------------------------------

TEST(TreesPolyAbstract, HolesSortUpAndTaggedPolygonsKeepTheirEndHeight) {
    TvxPMTreesPolyConstruct source;
    // The fallback for polygons without a tag. It differs from every tag below, so a wrong choice
    // between the two shows up.
    source.getPolyProperties().setEndHeight(25);
    TDBSortPointsAbstract* points = source.getPolygons().points();
    const std::vector<bool> holes = {false, true, false, true};
    for (size_t i = 0; i < holes.size(); ++i) {
        auto poly = std::make_unique<TDBPolygon2dTag>(points, false);
        const double x = 100.0 * static_cast<double>(i);
        for (const TFloat2d& p : {makeFloat2d(x, 0), makeFloat2d(x + 10, 0), makeFloat2d(x + 10, 10)})
            poly->add(p, 0);
        // The flag alone makes the polygon a hole; all four triangles run counter-clockwise.
        poly->setSwaped(holes[i]);
        // The tag is the polygon's place before sorting, which lets the order afterwards be read
        // from the end heights. The first one is 0, a value that must still count as given.
        poly->setTag(static_cast<double>(i));
        source.addPoly(std::move(poly));
    }
    // Has no tag and is no hole. Added last, it stays behind the other forests at position 5 and
    // takes the property's height.
    auto plain = std::make_unique<TvxPMTreesPolygon>(points, false);
    plain->add(makeFloat2d(900, 0), 0);
    source.addPoly(std::move(plain));

    source.sortHolesUp();
    ASSERT_EQ(source.getPolyCount(), 5);
    // Holes first, each run in its earlier order; ids from 1 in the new order.
    const std::vector<double> tags = {1, 3, 0, 2};
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(source.getPoly(i)->id(), i);
        EXPECT_EQ(source.getPoly(i)->isHole(), i <= 2);
        EXPECT_EQ(source.getPolyIndex(i), i);
        // The tag, even 0, before the property's 25.
        EXPECT_EQ(source.getEndHeight(i), tags[i - 1]) << i;
    }
    EXPECT_EQ(source.getEndHeight(5), 25.0);
    EXPECT_EQ(source.getPolyIndex(5), 5);
}

} // namespace
} // namespace vx
