/*
 * Checks a range that limits geometry in one of three modes: undefined, a rectangle, or an outline
 * read from a text file. The early tests cover equality, saving, loading and unreadable files; the
 * later ones cut polygons. A cut answers with a bool for whether anything is kept and a list of
 * pieces, which stays empty when the outline is kept unchanged. Expected piece areas come from
 * Shapely, which gets the same shapes as lines of WKT. An outline range must be initialised after
 * its file is set, and again after a copy, before it tests points or cuts.
 */
#include "environments/range/UvxPMRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PolygonJudge.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

// The corners are held in the range itself, so the result can test and cut at once, without the
// initRange call that an outline range needs.
TvxPMRange rectangle(double Ax0, double Ay0, double Ax1, double Ay1, bool AonlyWhole = false) {
    TvxPMRange range;
    range.setRectangle(makeFloat2d(Ax0, Ay0), makeFloat2d(Ax1, Ay1));
    range.setOnlyWhole(AonlyWhole);
    return range;
}

// Closing repeats the first point at the end, so Apoints must not be empty then. Without it the
// points form an open line, which a defined range refuses to cut.
std::unique_ptr<TDBOutline2d> polygon(const std::vector<TFloat2d>& Apoints, bool Aclose = true) {
    auto outline = std::make_unique<TDBOutline2d>();
    for (const TFloat2d& p : Apoints)
        outline->add(p, 0);
    if (Aclose)
        outline->add(Apoints.front(), 0);
    return outline;
}

// The area of what cut keeps of Aoutline: the outline itself, or its pieces less their holes.
double keptArea(const TvxPMRange& Arange, const TDBOutlineAbstract& Aoutline) {
    // Starts empty, so that a count of zero after a successful cut can be told from real pieces.
    TDBOutlines pieces;
    if (!Arange.cut(Aoutline, pieces))
        return 0.0;
    // True without pieces means the outline is kept as it is, so its own area counts.
    if (pieces.maxind() == 0)
        return std::fabs(Aoutline.getArea());
    double area = 0.0;
    // Piece numbers are 1-based. A piece flagged like the outline adds its area and one flagged
    // the other way is a hole and subtracts: a piece of 7000 with a hole of 400 gives 6600. The
    // absolute value takes the direction of the points out of the sum.
    for (int32_t i = 1; i <= pieces.maxind(); ++i)
        area += (pieces.getOutline(i)->swaped() == Aoutline.swaped() ? 1 : -1) *
                std::fabs(pieces.getOutline(i)->getArea());
    return area;
}

TEST(Range, EqualityFollowsModeCornersFileAndOnlyWhole) {
    // An undefined range has nothing to keep whole, so the flag set on the second one must not
    // make them differ.
    TvxPMRange undefinedA, undefinedB;
    undefinedB.setOnlyWhole(true);
    TvxPMRange outlineA, outlineB;
    // No such file is needed: neither range is initialised, so equality rests on the file name
    // alone.
    outlineA.setOutline("a.txt");
    outlineB.setOutline("a.txt");
    // The two corner cases enclose the tolerance: a difference of 5e-9 still counts as equal, one
    // of 2e-8 does not. A rectangle with all corners at zero also differs from an undefined range,
    // so the mode is compared and not just the coordinates.
    struct TCase {
        const char* what;
        TvxPMRange a, b;
        bool equal;
    } cases[] = {
        {"undefined, only-whole differs", undefinedA, undefinedB, true},
        {"corners 5e-9 apart", rectangle(0, 0, 1, 1), rectangle(5e-9, 0, 1, 1), true},
        {"corners 2e-8 apart", rectangle(0, 0, 1, 1), rectangle(2e-8, 0, 1, 1), false},
        {"rectangle only-whole differs", rectangle(0, 0, 1, 1), rectangle(0, 0, 1, 1, true), false},
        {"modes differ", rectangle(0, 0, 0, 0), undefinedA, false},
        {"same outline file", outlineA, outlineB, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.what;
    // File names are compared with regard to case, on every platform.
    outlineB.setOutline("A.txt");
    EXPECT_FALSE(outlineA.isEqual(outlineB));
}

TEST(Range, PointTestIncludesTheEdges) {
    const TvxPMRange range = rectangle(0, 0, 10, 5);
    // The corner lies on both upper limits at once; a point a millionth beyond the limit is
    // already outside, so the test has no tolerance of that size.
    EXPECT_TRUE(range.checkPoint(10, 5));
    EXPECT_TRUE(range.checkPoint(0, 2));
    EXPECT_FALSE(range.checkPoint(10.000001, 2));
    // An undefined range sets no limit, so even far points are inside.
    EXPECT_TRUE(TvxPMRange().checkPoint(1e9, -1e9));
}

TEST(Range, XmlKeysFollowTheMode) {
    // Each case gives the attributes of an element and the mode and flag that loading must derive
    // from them. Both corners are needed for a rectangle: a minimum alone leaves the range
    // undefined. The only-whole flag is read in any mode.
    struct TCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> attributes;
        int32_t mode;
        bool onlyWhole;
    } cases[] = {
        {"rectangle",
         {{"range_min", "1; 2"}, {"range_max", "3; 4"}, {"onlywhole", "true"}},
         RANGE_RECTANGLE,
         true},
        {"outline", {{"range_outline", "x.txt"}}, RANGE_OUTLINE, false},
        {"only a minimum", {{"range_min", "1; 2"}}, RANGE_UNDEFINED, false},
        {"nothing but only-whole", {{"onlywhole", "true"}}, RANGE_UNDEFINED, true},
    };
    for (const TCase& c : cases) {
        TXMLTag element("properties");
        for (const auto& [key, value] : c.attributes)
            element.setParam(key, value);
        // A fresh range for each case, so no mode or flag is carried over from the case before.
        TvxPMRange range;
        range.load(element);
        EXPECT_EQ(range.m_defined, c.mode) << c.what;
        EXPECT_EQ(range.m_onlyWhole, c.onlyWhole) << c.what;
        // What is saved reads back the same.
        TXMLTag saved("properties");
        range.save(saved);
        TvxPMRange again;
        again.load(saved);
        EXPECT_TRUE(again.isEqual(range)) << c.what;
        // An undefined range writes no attribute at all, so in the last case the only-whole flag
        // is lost on saving. The reloaded range still equals the first, because equality ignores
        // that flag when both are undefined.
        if (!range.isDefined()) {
            EXPECT_EQ(saved.getParamCount(), 0) << c.what;
        }
    }
    // The round trip would also pass if saving and loading shared a wrong format, so the written
    // text is pinned once: x and y parted by a semicolon and a blank.
    TXMLTag element("properties");
    rectangle(1, 2, 3, 4).save(element);
    EXPECT_EQ(element.getParam("range_max"), "3; 4");
}

TEST(Range, SettingOneCoordinateMakesARectangleKeepingTheOthers) {
    test::TTempDir folder;
    TvxPMRange range;
    range.setOutline(folder.write("square.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n"));
    // The outline must be loaded first, since the coordinates that are not set come from its
    // extent, here 0 to 4 by 0 to 3.
    range.initRange();
    ASSERT_NE(range.m_outline, nullptr);
    // Moves the left edge from 0 to 1 and leaves the outline mode; the right and upper edges stay
    // at 4 and 3.
    range.setRectangleMinX(1);
    EXPECT_EQ(range.m_defined, RANGE_RECTANGLE);
    EXPECT_EQ(range.m_rectangle.min.x, 1);
    EXPECT_EQ(range.m_rectangle.max.x, 4);
    EXPECT_EQ(range.m_rectangle.max.y, 3);
}

TEST(Range, UpdateLoadsTheOutlineOnceAndCopiesNeverShareIt) {
    test::TTempDir folder;
    TvxPMRange declared;
    declared.setOutline(folder.write("square.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n"));
    TvxPMRange range;
    // The undefined range differs from the declared one, so it takes over the file, loads it and
    // reports a change.
    EXPECT_TRUE(range.updateRange(declared));
    ASSERT_NE(range.m_outline, nullptr);
    // The address is kept to show that the second update, with an equal declaration, neither
    // reloads nor replaces the outline.
    const TDBOutlineAbstract* loaded = range.m_outline.get();
    EXPECT_FALSE(range.updateRange(declared));
    EXPECT_EQ(range.m_outline.get(), loaded);
    // A copy keeps the declaration but not the loaded outline, so it has to be initialised before
    // use.
    const TvxPMRange copy = range;
    EXPECT_EQ(copy.m_outline, nullptr);
    // Moves the loaded outline along with the rectangle: 0 to 4 by 0 to 3 becomes -1 to 3 by -1 to
    // 2. The point at x 2.5 is still inside, while x 3.5, inside before the move, is now beyond
    // the edge.
    range.minus(makeFloat2d(1, 1));
    EXPECT_EQ(range.m_rectangle.min.x, -1);
    EXPECT_TRUE(range.checkPoint(2.5, 1.5));
    EXPECT_FALSE(range.checkPoint(3.5, 1.5));
}

TEST(Range, AnUnreadableOutlineCoversNothingAndIsLogged) {
    // Opened before the range is initialised, so that it catches the error written while loading.
    test::TEngineLogScope log;
    test::TTempDir folder;
    TvxPMRange range;
    range.setOutline(folder.file("missing.txt"));
    range.initRange();
    EXPECT_EQ(range.m_outline, nullptr);
    EXPECT_EQ(log.lines(PROCESSLOG_ERROR).size(), 1u);
    auto square = polygon({makeFloat2d(0, 0), makeFloat2d(1, 0), makeFloat2d(1, 1), makeFloat2d(0, 1)});
    TDBOutlines pieces;
    // The range is still defined, so a missing outline means that nothing is covered, the opposite
    // of an undefined range, which covers everything.
    EXPECT_FALSE(range.checkPoint(0.5, 0.5));
    EXPECT_EQ(range.checkCut(*square), RECT_APART);
    EXPECT_FALSE(range.cut(*square, pieces));
    EXPECT_EQ(pieces.maxind(), 0);
    // Moving a range without a loaded outline must work too, and must not drop it back to
    // undefined.
    range.minus(makeFloat2d(1, 1));
    EXPECT_EQ(range.m_defined, RANGE_OUTLINE);
}

TEST(Range, ANonConvexOutlineIsUsedAfterAWarning) {
    test::TEngineLogScope log;
    test::TTempDir folder;
    TvxPMRange range;
    // An L: a foot 4 wide and 1 high and an upright 1 wide and 4 high.
    const std::string file = folder.write("l.txt", "0 0\n4 0\n4 1\n1 1\n1 4\n0 4\n0 0\n");
    range.setOutline(file);
    range.initRange();
    ASSERT_NE(range.m_outline, nullptr);
    // The whole list is compared, so the warning must appear once, name the file and be the single
    // one.
    EXPECT_EQ(log.lines(PROCESSLOG_WARNING),
              std::vector<std::string>{resourceText(TEXT_RANGE_NOT_CONVEX, {file})});
    // The first point lies in the upright. The second lies in the bounding box of the L but
    // outside the L itself, so the point test has to follow the outline and not its extent.
    EXPECT_TRUE(range.checkPoint(0.5, 3));
    EXPECT_FALSE(range.checkPoint(3, 3));
}

TEST(Range, OpenPolylinesAreNotClippedAndUndefinedRangesKeepThePolygon) {
    const TvxPMRange range = rectangle(0, 0, 2, 2);
    // The line crosses the rectangle from side to side, so it is refused for being open and not
    // for lying apart.
    auto line = polygon({makeFloat2d(-1, 1), makeFloat2d(3, 1)}, false);
    TDBOutlines pieces;
    EXPECT_FALSE(range.cut(*line, pieces));
    EXPECT_EQ(pieces.maxind(), 0);
    // Without a range there is nothing to clip, so even an open line is kept, as true with no
    // pieces.
    EXPECT_TRUE(TvxPMRange().cut(*line, pieces));
    EXPECT_EQ(pieces.maxind(), 0);
}

// Writes the points as a WKT polygon for Shapely. WKT rings must end on their first point, so the
// index runs one past the last point and wraps round; Apoints must hold at least one point.
std::string wktOf(const std::vector<TFloat2d>& Apoints) {
    std::ostringstream wkt;
    // 17 significant digits restore a double exactly, so Shapely measures the same coordinates as
    // the engine.
    wkt.precision(17);
    wkt << "POLYGON ((";
    for (size_t i = 0; i <= Apoints.size(); ++i)
        wkt << (i ? ", " : "") << Apoints[i % Apoints.size()].x << " " << Apoints[i % Apoints.size()].y;
    wkt << "))";
    return wkt.str();
}

// Non-convex polygons whose parts cross the range's edge: every piece is kept, a hole's
// pieces stay holes, and only-whole keeps the polygon as it is. Shapely counts the pieces
// and measures them.
TEST(Range, EveryPieceOfAPolygonTheRangeCutsIsKept) {
    test::TTempDir folder;
    const auto points = [](const test::TTestRing& Aring) {
        std::vector<TFloat2d> out;
        for (const auto& [x, y] : Aring)
            out.push_back(makeFloat2d(x, y));
        return out;
    };
    // The legs of an arch reach down into the range, its bow stays above it; a river 8 wide
    // meanders across the range's upper edge.
    const std::vector<TFloat2d> arch = points(test::testArch(10));
    const std::vector<TFloat2d> river = points(test::testMeander(-20, 220, 80, 25, 45, 4));
    const std::vector<TFloat2d> square = {makeFloat2d(10, 50), makeFloat2d(90, 50), makeFloat2d(90, 80),
                                          makeFloat2d(10, 80)};
    // A base 30 high with two arms 30 wide. The square from 10 to 90 by 50 to 80 meets the arms at
    // x 10 to 30 and 70 to 90, which gives two pieces of 20 by 30, 600 each.
    const std::vector<TFloat2d> u = {makeFloat2d(0, 0),    makeFloat2d(100, 0), makeFloat2d(100, 100),
                                     makeFloat2d(70, 100), makeFloat2d(70, 30), makeFloat2d(30, 30),
                                     makeFloat2d(30, 100), makeFloat2d(0, 100)};
    // An outline file holds one point to a line and ends with the first point again.
    std::string uText;
    for (size_t i = 0; i <= u.size(); ++i)
        uText += std::to_string(u[i % u.size()].x) + " " + std::to_string(u[i % u.size()].y) + "\n";
    TvxPMRange byU;
    byU.setOutline(folder.write("u.txt", uText));
    byU.initRange();
    // The same rectangle as in the cases below, as points for Shapely; the two must be changed
    // together.
    const std::vector<TFloat2d> box = {makeFloat2d(0, 0), makeFloat2d(200, 0), makeFloat2d(200, 60),
                                       makeFloat2d(0, 60)};
    struct TCase {
        const char* what;
        std::vector<TFloat2d> shape;
        bool hole;
        TvxPMRange range;
        std::vector<TFloat2d> clip;
        bool whole; // only-whole: the polygon comes back as it is
    } cases[] = {
        {"arch across the edge", arch, false, rectangle(0, 0, 200, 60), box, false},
        {"meandering river", river, false, rectangle(0, 0, 200, 60), box, false},
        {"clearing cut in two", arch, true, rectangle(0, 0, 200, 60), box, false},
        {"square under a U-shaped range", square, false, byU, u, false},
        {"arch, only whole", arch, false, rectangle(0, 0, 200, 60, true), box, true},
    };
    std::vector<std::string> lines;
    for (const TCase& c : cases)
        lines.push_back(wktOf(c.shape) + "|" + wktOf(c.clip));
    // Each line holds a shape and a clip parted by a bar, and each answer lists the areas of the
    // parts in ascending order. A result that is a single polygon has no geoms, so it is wrapped
    // in a list.
    const std::vector<std::string> judged =
        test::judgeLines("import sys\n"
                         "from shapely import wkt\n"
                         "for line in open(sys.argv[1]):\n"
                         "    shape, clip = (wkt.loads(t) for t in line.strip().split('|'))\n"
                         "    part = shape.intersection(clip)\n"
                         "    parts = list(getattr(part, 'geoms', [part]))\n"
                         "    print(' '.join('%.9g' % a for a in sorted(p.area for p in parts)))\n",
                         lines);
    ASSERT_EQ(judged.size(), std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n) {
        const TCase& c = cases[n];
        auto shape = polygon(c.shape);
        shape->setSwaped(c.hole);
        TvxPMRange range = c.range;
        // Copying a range drops its loaded outline, so the U-shaped range must read its file again
        // here; the folder lives until the test ends.
        range.initRange();
        TDBOutlines pieces;
        ASSERT_TRUE(range.cut(*shape, pieces)) << c.what;
        std::istringstream words(judged[n]);
        std::vector<double> theirs;
        for (double a = 0; words >> a;)
            theirs.push_back(a);
        // A shape that stays in one piece would let a cut that loses pieces pass unseen.
        ASSERT_GE(theirs.size(), 2u) << c.what << ": the fixture must fall into pieces";
        // Shapely still counts the parts a real clip would give, but only-whole must answer true
        // with no pieces.
        if (c.whole) {
            EXPECT_EQ(pieces.maxind(), 0) << c.what;
            continue;
        }
        std::vector<double> ours;
        for (int32_t i = 1; i <= pieces.maxind(); ++i) {
            ours.push_back(std::fabs(pieces.getOutline(i)->getArea()));
            EXPECT_EQ(pieces.getOutline(i)->swaped(), c.hole) << c.what << " piece " << i;
        }
        // The engine and Shapely may list the pieces in different orders, so both are compared by
        // size.
        std::sort(ours.begin(), ours.end());
        // Has to stop the test on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(ours.size(), theirs.size()) << c.what;
        // The engine clips on an integer grid of a micrometre or finer.
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_NEAR(ours[i], theirs[i], 1e-4) << c.what << " piece " << i;
    }
}

// A forest ring that reaches round its clearing through a slit, as shape files may hold a
// polygon with a hole. The range cuts the forest but holds the whole clearing, so the cut
// gives the clearing as a hole of the forest's piece: flagged against the forest, whichever
// way the forest itself is flagged. Shapely measures the piece and its hole.
TEST(Range, AHoleWithinACutPieceIsFlaggedAgainstTheOutlineCut) {
    // The ring leaves the outer edge at (100, 50), runs in to (60, 50), goes round the clearing
    // against the direction of the outer edge and returns on the same line, so the slit has no
    // width.
    const std::vector<TFloat2d> forest = {makeFloat2d(0, 0),    makeFloat2d(100, 0),   makeFloat2d(100, 50),
                                          makeFloat2d(60, 50),  makeFloat2d(60, 40),   makeFloat2d(40, 40),
                                          makeFloat2d(40, 60),  makeFloat2d(60, 60),   makeFloat2d(60, 50),
                                          makeFloat2d(100, 50), makeFloat2d(100, 100), makeFloat2d(0, 100)};
    // Cuts the forest at x 70, beyond the clearing, which ends at 60. The piece is 70 by 100, or
    // 7000, and the clearing 20 by 20, or 400.
    const TvxPMRange range = rectangle(-10, -10, 70, 110);
    // Shapely gets the clearing as a proper inner ring, because a ring that runs along itself is
    // not a valid polygon there. It prints the area within the outer edge and the area of the
    // holes separately.
    const std::vector<std::string> judged =
        test::judgeLines("import sys\n"
                         "from shapely import wkt\n"
                         "from shapely.geometry import Polygon\n"
                         "for line in open(sys.argv[1]):\n"
                         "    shape, clip = (wkt.loads(t) for t in line.strip().split('|'))\n"
                         "    part = shape.intersection(clip)\n"
                         "    holes = sum(Polygon(h).area for h in part.interiors)\n"
                         "    print('%.9g %.9g' % (Polygon(part.exterior).area, holes))\n",
                         {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0), (40 40, 40 60, 60 60, 60 40, 40 40))|"
                          "POLYGON ((-10 -10, 70 -10, 70 110, -10 110, -10 -10))"});
    ASSERT_EQ(judged.size(), 1u);
    std::istringstream words(judged[0]);
    double outer = 0, clearing = 0;
    ASSERT_TRUE(words >> outer >> clearing) << judged[0];
    ASSERT_GT(clearing, 0) << "the fixture must keep the clearing whole within the piece";
    for (const bool hole : {false, true}) {
        SCOPED_TRACE(hole ? "the forest a hole itself" : "the forest an area");
        auto shape = polygon(forest);
        shape->setSwaped(hole);
        TDBOutlines pieces;
        ASSERT_TRUE(range.cut(*shape, pieces));
        // Sums the areas by flag and not by position, so the order of the pieces does not matter.
        double like = 0, against = 0;
        for (int32_t i = 1; i <= pieces.maxind(); ++i)
            (pieces.getOutline(i)->swaped() == hole ? like : against) +=
                std::fabs(pieces.getOutline(i)->getArea());
        // The engine clips on an integer grid of a micrometre or finer.
        EXPECT_NEAR(like, outer, 1e-4) << "the piece flagged as the forest is";
        EXPECT_NEAR(against, clearing, 1e-4) << "the clearing flagged against the forest";
        // Cuts once more through the helper, whose signs must give 7000 less 400, or 6600,
        // whichever way the forest is flagged.
        EXPECT_NEAR(keptArea(range, *shape), outer - clearing, 1e-4);
    }
}

// Seeded convex polygons clipped by a rectangle and by an outline read from a file, with and
// without only-whole; shapely judges the area and relation of each result.
TEST(Range, ClippingAgreesWithShapely) {
    test::TTempDir folder;
    const std::string outlineFile = folder.write("hexagon.txt", "0 -6\n6 -3\n6 3\n0 6\n-6 3\n-6 -3\n0 -6\n");
    // The same hexagon as in the file. It is convex, so loading it gives no warning about its
    // shape.
    const std::string outlineWkt = "POLYGON ((0 -6, 6 -3, 6 3, 0 6, -6 3, -6 -3, 0 -6))";
    // A fixed seed repeats the run. Another standard library may draw other polygons from it, but
    // both sides always measure the same ones.
    std::mt19937 random(58);
    // Centres up to 9 from the origin and radii from 0.5 to 5 allow shapes wholly inside, across
    // the edge and wholly outside.
    std::uniform_real_distribution<double> centre(-9, 9), radius(0.5, 5), angle(0, 2 * std::numbers::pi);
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (int n = 0; n < 60; ++n) {
        std::vector<double> angles(7);
        for (double& a : angles)
            a = angle(random);
        // Points on a circle taken in order of their angle form a convex polygon; unsorted they
        // would cross.
        std::sort(angles.begin(), angles.end());
        const TFloat2d c = makeFloat2d(centre(random), centre(random));
        const double r = radius(random);
        std::vector<TFloat2d> points;
        for (double a : angles)
            points.push_back(makeFloat2d(c.x + r * std::cos(a), c.y + r * std::sin(a)));
        auto shape = polygon(points);
        const std::string wkt = wktOf(points);
        for (bool onlyWhole : {false, true}) {
            TvxPMRange byRectangle = rectangle(-4, -3, 5, 4, onlyWhole);
            TvxPMRange byOutline;
            byOutline.setOutline(outlineFile);
            byOutline.setOnlyWhole(onlyWhole);
            byOutline.initRange();
            // Pointers, because a copied range would lose the outline just loaded. 60 shapes with
            // two flags and two ranges make 240 lines.
            for (const auto& [range, clip] :
                 {std::pair<const TvxPMRange*, std::string>{&byRectangle,
                                                            "POLYGON ((-4 -3, 5 -3, 5 4, -4 4, -4 -3))"},
                  std::pair<const TvxPMRange*, std::string>{&byOutline, outlineWkt}}) {
                std::ostringstream result;
                result.precision(9);
                result << keptArea(*range, *shape);
                lines.push_back(wkt + "|" + clip + "|" + (onlyWhole ? "1" : "0"));
                // Holds the engine's own area, although the name suggests the judge's; entry i
                // belongs to line i.
                expected.push_back(result.str());
            }
        }
    }
    // With only-whole set, a shape that meets the clip counts with its full area and one that
    // misses it counts as zero; otherwise the area of the common part counts.
    const std::vector<std::string> judged =
        test::judgeLines("import sys\n"
                         "from shapely import wkt\n"
                         "for line in open(sys.argv[1]):\n"
                         "    shape, clip, whole = line.strip().split('|')\n"
                         "    shape, clip = wkt.loads(shape), wkt.loads(clip)\n"
                         "    part = shape.intersection(clip)\n"
                         "    area = shape.area if (whole == '1' and not part.is_empty) else part.area\n"
                         "    print('%.9g' % area)\n",
                         lines);
    ASSERT_EQ(judged.size(), expected.size());
    // The engine clips on an integer grid of a micrometre or finer.
    for (size_t i = 0; i < judged.size(); ++i)
        EXPECT_NEAR(std::stod(expected[i]), std::stod(judged[i]), 1e-5) << lines[i];
}

} // namespace
} // namespace vx
