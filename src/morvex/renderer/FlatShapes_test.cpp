// The flat shapes' triangles against shapely: strokes of several pen widths against the
// buffers with flat ends and bevelled corners, rounded rectangles against the exact ones,
// and the two winding rules of filled rings.

#include "morvex/renderer/FlatShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace vx::morvex {
namespace {

using test::runPython;

// Writes the points as a Python list of tuples. 17 digits let Python read back exactly the same
// doubles, and the comma after the last tuple is valid there.
std::string pythonPoints(const std::vector<MvxPoint2>& Apoints) {
    std::ostringstream out;
    out.precision(17);
    out << "[";
    for (const MvxPoint2& p : Apoints)
        out << "(" << p.x << ", " << p.y << "), ";
    out << "]";
    return out.str();
}

// For each case (triangles and the reference region as a shapely expression) the area of
// the union of the triangles, of the region, and of what lies in only one of them, each
// rounded to 1e-9.
const char* kCompare = R"(
import sys
from shapely.geometry import LineString, Polygon, box
from shapely.ops import unary_union
for corners, region in eval(open(sys.argv[1]).read()):
    region = eval(region)
    ours = unary_union([Polygon(corners[i:i + 3]) for i in range(0, len(corners), 3)])
    print(round(ours.area, 9), round(region.area, 9), round(ours.symmetric_difference(region).area, 9))
)";

struct TAreas {
    double ours = -1, region = -1, differing = -1;
};

// Sends all cases through one Python run and returns their areas in the same order. The region is
// put in single quotes and evaluated by the script, so an expression must not contain a single
// quote itself.
std::vector<TAreas> compare(const std::vector<std::pair<TFlatTriangles, std::string>>& Acases) {
    std::string cases = "[";
    for (const auto& [triangles, region] : Acases)
        cases += "(" + pythonPoints(triangles) + ", '" + region + "'),\n";
    test::TTempDir dir;
    std::istringstream words(runPython(kCompare, {dir.write("cases.py", cases + "]")}));
    std::vector<TAreas> out(Acases.size());
    // The script prints three numbers a line for each case, and reading by words takes them in
    // that order.
    for (TAreas& areas : out)
        words >> areas.ours >> areas.region >> areas.differing;
    return out;
}

// Runs 8 chains at 4 widths. Repeated points must give the same stroke as the chain without them,
// and a point on a straight line must add nothing.
TEST(FlatShapes, StrokesArePenWideWithFlatEndsAndBevelledCorners) {
    struct TChain {
        const char* name;
        std::vector<MvxPoint2> points;
        bool closed;
    };
    const TChain chains[] = {
        {"straight", {{0, 0}, {10, 0}}, false},
        {"right angle to the left", {{0, 0}, {10, 0}, {10, 8}}, false},
        {"right angle to the right", {{0, 0}, {10, 0}, {10, -8}}, false},
        {"acute and obtuse", {{0, 0}, {20, 3}, {4, 9}, {15, 18.5}}, false},
        {"repeated points", {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 8}}, false},
        {"straight through a middle point", {{0, 0}, {5, 0}, {10, 0}}, false},
        {"closed square", {{0, 0}, {12, 0}, {12, 12}, {0, 12}}, true},
        {"closed square, last point repeating the first", {{0, 0}, {12, 0}, {12, 12}, {0, 12}, {0, 0}}, true},
    };
    std::vector<std::pair<TFlatTriangles, std::string>> cases;
    std::vector<std::string> names;
    for (double width : {0.5, 1.0, 3.0, 7.25})
        for (const TChain& c : chains) {
            names.push_back(std::string(c.name) + " " + std::to_string(width));
            TFlatTriangles triangles;
            strokeChain(c.points, c.closed, width, triangles);
            EXPECT_EQ(triangles.size() % 3, 0u) << names.back();
            std::ostringstream region;
            // The same precision as the points, so that half the width reaches the reference
            // unrounded.
            region.precision(17);
            // shapely 1.8: flat ends 2, mitred corners 2, bevelled corners 3.
            if (c.closed)
                region << "Polygon(" << pythonPoints(c.points) << ").buffer(" << width / 2
                       << ", join_style=3).difference(Polygon(" << pythonPoints(c.points) << ").buffer("
                       << -width / 2 << ", join_style=2))";
            else
                region << "LineString(" << pythonPoints(c.points) << ").buffer(" << width / 2
                       << ", cap_style=2, join_style=3)";
            // The reference for a ring is the bevelled outer outline less an inner one with sharp
            // corners, because a stroke's inner side has no bevel. For the square of side 12 and
            // width 3 that is 220.5 - 81 = 139.5.
            cases.emplace_back(std::move(triangles), region.str());
        }
    const auto areas = compare(cases);
    for (size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // Without this, an empty reference or areas still at -1 because no output was read would
        // satisfy the two checks below.
        EXPECT_GT(areas[i].region, 0);
        EXPECT_NEAR(areas[i].ours, areas[i].region, 1e-6);
        // Equal areas could still lie in different places; the area covered by only one of the two
        // shapes rules that out.
        EXPECT_LE(areas[i].differing, 1e-6);
    }
}

// Covers both ways to get nothing: too few distinct points, and numbers a stroke can't be built
// from. One bad point empties the whole stroke, not just its own segments.
TEST(FlatShapes, StrokesOfUnusableChainsOrWidthsAreEmpty) {
    const double nan = std::nan(""), inf = INFINITY;
    struct TCase {
        const char* name;
        std::vector<MvxPoint2> points;
        double width;
    };
    const TCase cases[] = {
        {"no points", {}, 1},
        {"one point", {{3, 4}}, 1},
        {"one point repeated", {{3, 4}, {3, 4}}, 1},
        {"not a number", {{0, 0}, {nan, 4}, {5, 5}}, 1},
        {"infinite", {{0, 0}, {inf, 4}}, 1},
        {"zero width", {{0, 0}, {5, 5}}, 0},
        {"negative width", {{0, 0}, {5, 5}}, -2},
        {"width no number", {{0, 0}, {5, 5}}, nan},
        {"infinite width", {{0, 0}, {5, 5}}, inf},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the chain must not make a single point usable, even though it adds a segment
        // back to the start.
        for (bool closed : {false, true}) {
            TFlatTriangles triangles;
            strokeChain(c.points, closed, c.width, triangles);
            EXPECT_TRUE(triangles.empty());
        }
    }
}

// Compares each ring with a reference whose arcs have 512 segments a quarter, fine enough to stand
// for the true arc.
TEST(FlatShapes, RoundedRectanglesStayWithinATenthOfAPixelOfTheTrueOnes) {
    struct TCase {
        MvxPoint2 a, b;
        // trueRadius is the radius after limiting: 50 on a rectangle 20 by 10 becomes 5, half the
        // shorter side.
        double radius, pixelsPerUnit, trueRadius;
    };
    // Besides ordinary radii there are swapped corners, a tiny rectangle at a large scale, and a
    // radius of 0.05 pixels, which is below the tolerance and gets one segment for each corner.
    const TCase cases[] = {
        {{0, 0}, {20, 10}, 3, 1, 3},       {{0, 0}, {20, 10}, 3, 25, 3}, {{20, 10}, {0, 0}, 3, 1, 3},
        {{0, 0}, {20, 10}, 5, 4, 5},       {{0, 0}, {20, 10}, 50, 4, 5}, {{-1, -2}, {1, 2}, 0.01, 1000, 0.01},
        {{0, 0}, {20, 10}, 0.05, 1, 0.05},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + " at " + std::to_string(c.pixelsPerUnit));
        const auto ring = roundedRectangle(c.a, c.b, c.radius, c.pixelsPerUnit);
        std::ostringstream program;
        program.precision(17);
        const double x0 = std::min(c.a.x, c.b.x), y0 = std::min(c.a.y, c.b.y);
        const double x1 = std::max(c.a.x, c.b.x), y1 = std::max(c.a.y, c.b.y), r = c.trueRadius;
        // The reference grows a box, shrunk by r on each side, by r again. The distance is
        // multiplied by the scale because the tolerance is in pixels. The area may not exceed the
        // true one, since chords lie inside their arc.
        program << "from shapely.geometry import Polygon, box\n"
                << "ours = Polygon(" << pythonPoints(ring) << ")\n"
                << "true = box(" << x0 + r << ", " << y0 + r << ", " << x1 - r << ", " << y1 - r
                << ").buffer(" << r << ", resolution=512)\n"
                << "print(ours.is_valid, ours.exterior.is_ccw, round(ours.hausdorff_distance(true) * "
                << c.pixelsPerUnit << ", 6), round(ours.area, 9) <= round(true.area, 9))\n";
        std::istringstream words(runPython(program.str()));
        std::string valid, counterClockwise, inside;
        double pixels = -1;
        words >> valid >> counterClockwise >> pixels >> inside;
        // Python prints its truth values as words, so they are compared as text.
        EXPECT_EQ(valid, "True");
        EXPECT_EQ(counterClockwise, "True");
        EXPECT_LE(pixels, 0.1);
        EXPECT_EQ(inside, "True");
    }
    // No radius, or one that is no number: the plain corners.
    const std::vector<std::pair<double, double>> plain = {{1, 2}, {5, 2}, {5, 4}, {1, 4}};
    for (double radius : {0.0, -1.0, std::nan("")}) {
        // The corners are given as upper left and lower right, yet the ring must start at the
        // smallest x and y and run counter-clockwise. Exact comparison works because the
        // coordinates are passed through without arithmetic.
        const auto ring = roundedRectangle({1, 4}, {5, 2}, radius, 10);
        std::vector<std::pair<double, double>> got;
        for (const MvxPoint2& p : ring)
            got.emplace_back(p.x, p.y);
        EXPECT_EQ(got, plain);
    }
    // A corner that is not a number gives no ring at all, even where no arc is asked for.
    EXPECT_TRUE(roundedRectangle({std::nan(""), 0}, {1, 1}, 0, 1).empty());
}

TEST(FlatShapes, FilledRingsFollowTheirWindingRule) {
    // With y pointing up this order is clockwise, so the winding inside is -1: filled by the
    // nonzero rule, left empty by the positive one.
    const std::vector<MvxPoint2> clockwise = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // Crosses itself at (5, 5), which is not one of its points. The left half runs
    // counter-clockwise and the right half clockwise, so the positive rule keeps the left one, 25
    // of the 50 units of area.
    const std::vector<MvxPoint2> bowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    // Clockwise inside a counter-clockwise square: the windings add up to 1 - 1 = 0 there, which
    // leaves 100 - 9 = 91 filled.
    const std::vector<MvxPoint2> hole = {{3, 3}, {3, 6}, {6, 6}, {6, 3}};
    const std::vector<MvxPoint2> counterClockwise(clockwise.rbegin(), clockwise.rend());
    struct TCase {
        const char* name;
        std::vector<std::vector<MvxPoint2>> rings;
        TWindingRule rule;
        const char* region;
    };
    const TCase cases[] = {
        {"clockwise, any winding", {clockwise}, TWindingRule::NonZero, "box(0, 0, 10, 10)"},
        {"clockwise, positive winding", {clockwise}, TWindingRule::Positive, "Polygon()"},
        {"crossing itself, any winding",
         {bowTie},
         TWindingRule::NonZero,
         "Polygon([(0, 0), (5, 5), (0, 10)]).union(Polygon([(10, 0), (5, 5), (10, 10)]))"},
        {"crossing itself, positive winding",
         {bowTie},
         TWindingRule::Positive,
         "Polygon([(0, 0), (5, 5), (0, 10)])"},
        {"with a hole",
         {counterClockwise, hole},
         TWindingRule::Positive,
         "box(0, 0, 10, 10).difference(box(3, 3, 6, 6))"},
    };
    std::vector<std::pair<TFlatTriangles, std::string>> filled;
    for (const TCase& c : cases) {
        TFlatTriangles triangles;
        // Each case gets a list of its own, as fillRings appends to what is already there.
        fillRings(c.rings, c.rule, triangles);
        filled.emplace_back(std::move(triangles), c.region);
    }
    const auto areas = compare(filled);
    for (size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Tighter than for the strokes: the expected corners are whole numbers, and the areas
        // arrive rounded to 1e-9.
        EXPECT_NEAR(areas[i].ours, areas[i].region, 1e-9);
        EXPECT_LE(areas[i].differing, 1e-9);
    }
}

} // namespace
} // namespace vx::morvex
