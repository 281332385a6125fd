/*
 * Checks boolean operations, fusions and offsets of polygon sets, mostly by comparing them with
 * GEOS, called from a Python script through shapely. A case is turned into engine sets, run
 * through the services and read back as rings; operands and result then travel as WKT in one text
 * line. The lines of a test are judged in one batch, by the area that differs and, where wanted,
 * by the number of fills and holes. The remaining tests need no judge: they check ring directions,
 * triangulated surfaces, refused coordinates and empty operands against known values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "PolygonTestSets.h"
#include "morvex/polygons/PolygonSets.h"

using namespace vx::test;
namespace mv = vx::morvex;

namespace {

// GEOS's answer for each case line "operation;A;B;ours;distance": the area between ours and
// GEOS's result, the two boundaries' length, GEOS's fills, holes and area.
const char* const JUDGE_SETS = R"(
import sys
from shapely import wkt
for line in open(sys.argv[1]):
    op, a, b, ours, distance = line.rstrip('\n').split(';')
    a, b, ours = wkt.loads(a), wkt.loads(b), wkt.loads(ours)
    if not ours.is_valid:
        ours = ours.buffer(0)
    if op == 'intersection': ref = a.intersection(b)
    elif op in ('union', 'fusion'): ref = a.union(b)
    elif op == 'difference': ref = a.difference(b)
    elif op == 'xor': ref = a.symmetric_difference(b)
    elif op == 'offset': ref = a.buffer(float(distance), join_style=2, mitre_limit=2.0)
    parts = [g for g in getattr(ref, 'geoms', [ref]) if g.geom_type == 'Polygon' and g.area > 0]
    print(ours.symmetric_difference(ref).area, ref.length + ours.length, len(parts),
          sum(len(p.interiors) for p in parts), ref.area)
)";

// For a difference, a is the set that is cut and b the one taken away. A fusion puts both into one
// container task.
struct TSetCase {
    const char* name;
    TTestSet a;
    TTestSet b;
};

// A block of 6 by 5 with a notch from x = 2 to 4 above y = 2, area 24. The strip from y = 3 to 4
// in the cases meets both arms, so the intersection falls into two pieces of 2 by 1.
TTestRing uShape() {
    return turned({{0, 0}, {6, 0}, {6, 5}, {4, 5}, {4, 2}, {2, 2}, {2, 5}, {0, 5}}, false);
}

std::vector<TSetCase> setCases() {
    std::vector<TSetCase> cases{
        {"overlap", {testRectangle(0, 0, 4, 4)}, {testRectangle(2, 1, 6, 3)}},
        {"disjoint", {testRectangle(0, 0, 1, 1)}, {testRectangle(3, 3, 4, 5)}},
        {"shared edge", {testRectangle(0, 0, 2, 2)}, {testRectangle(2, 0, 4, 2)}},
        {"U-shape cut in two", {uShape()}, {testRectangle(-1, 3, 7, 4)}},
        {"square minus concentric square", {testRectangle(0, 0, 10, 10)}, {testRectangle(3, 3, 7, 7)}},
        {"holed operands",
         {testRectangle(0, 0, 10, 10), testRectangle(2, 2, 5, 8, true)},
         {testRectangle(4, -1, 12, 6), testRectangle(8, 1, 10, 4, true)}},
        {"island in a hole",
         {testRectangle(0, 0, 10, 10), testRectangle(2, 2, 8, 8, true), testRectangle(4, 4, 6, 6)},
         {testRectangle(5, 5, 12, 12)}},
    };
    // A copy of "holed operands", picked by its position: a case inserted before it would change
    // what is shifted here. The odd fractions keep the corners off the engine's grid, whose origin
    // is a whole metre, so rounding takes part in this case.
    TSetCase far = cases[5];
    far.name = "holed operands near (4.5e6, 5.8e6)";
    far.a = shifted(far.a, 4.5e6 + 0.123, 5.8e6 + 0.456);
    far.b = shifted(far.b, 4.5e6 + 0.123, 5.8e6 + 0.456);
    cases.push_back(far);
    return cases;
}

// The sign of the area tells the kind: negative is a hole, anything else counts as a fill, a ring
// of zero area included.
int32_t countRings(const TTestSet& Aset, bool Aholes) {
    int32_t count = 0;
    for (const TTestRing& ring : Aset)
        count += (testRingArea(ring) < 0) == Aholes ? 1 : 0;
    return count;
}

// One line for the judge and what we computed.
struct TOutcome {
    std::string line;
    TTestSet ours;
    std::string label;
};

// Asks GEOS about every outcome: ours covers its result up to the resolution along the
// boundaries, with as many fills and holes (unless AcheckCounts is false).
void judge(const std::vector<TOutcome>& Aoutcomes, bool AcheckCounts = true) {
    std::vector<std::string> lines;
    for (const TOutcome& outcome : Aoutcomes)
        lines.push_back(outcome.line);
    // One run of the script answers the whole batch, one verdict per line and in the same order.
    const std::vector<std::string> verdicts = judgeLines(JUDGE_SETS, lines);
    // Must stop here on a mismatch, as the loop pairs verdicts and outcomes by index.
    ASSERT_EQ(verdicts.size(), Aoutcomes.size());
    for (size_t i = 0; i < verdicts.size(); ++i) {
        double gap = 0, length = 0, area = 0;
        int fills = 0, holes = 0;
        // The order of reading follows the script's print: differing area, summed boundary length,
        // fills, holes, area.
        std::istringstream(verdicts[i]) >> gap >> length >> fills >> holes >> area;
        SCOPED_TRACE(Aoutcomes[i].label);
        // A boundary shifted by one grid step sweeps an area of about its length times the step: a
        // summed length of 100 m allows about 0.000095 square metres. The second term leaves room
        // for floating-point error in large areas.
        EXPECT_LE(gap, mv::POLYGON_RESOLUTION * length + 1e-12 * area);
        if (AcheckCounts) {
            EXPECT_EQ(countRings(Aoutcomes[i].ours, false), fills);
            EXPECT_EQ(countRings(Aoutcomes[i].ours, true), holes);
        }
    }
}

// Aoperation is both the engine's code and the index into the names, so the names must keep the
// order of TSetOperation, 0 to 3.
TOutcome clipOutcome(int32_t Aoperation, const TTestSet& Aa, const TTestSet& Ab, const std::string& Alabel) {
    static const char* const names[] = {"intersection", "union", "difference", "xor"};
    const int64_t a = engineSet(Aa), b = engineSet(Ab);
    const int64_t result = mv::micMeshClip(Aoperation, a, b, 1);
    TOutcome outcome{"", ringsOfSet(result), Alabel + " " + names[Aoperation]};
    // The script splits at semicolons into exactly five fields, so the distance is given even
    // here, where it is not used.
    outcome.line = std::string(names[Aoperation]) + ";" + wktSet(Aa) + ";" + wktSet(Ab) + ";" +
                   wktSet(outcome.ours) + ";0";
    for (int64_t ref : {a, b, result})
        mvx_Release(ref);
    return outcome;
}

// A leaf task over one or more sets, calculated through Amake into its single result.
TTestSet taskResult(const std::vector<TTestSet>& Asets, const std::function<int64_t(int64_t)>& Amake) {
    const int64_t array = mvx_ArrayObject_Create(MVX_CLASS_TMICMesh);
    for (const TTestSet& set : Asets) {
        const int64_t mesh = engineSet(set);
        mvx_ArrayObject_Add(array, mesh);
        mvx_Release(mesh);
    }
    const int64_t leaf = mv::micTaskContainer(array);
    // Array and leaf are released as soon as the next object is built from them, so this relies on
    // each task keeping hold of its source.
    mvx_Release(array);
    const int64_t task = Amake(leaf);
    mvx_Release(leaf);
    mv::micTaskCalculate(task);
    // State 2 is what a successful calculation leaves; a failed one leaves 3.
    EXPECT_EQ(mv::micTaskState(task), 2);
    // No result is allowed too: an empty outcome has none, index 0 then gives the handle 0, and
    // the rings are expected to be empty.
    EXPECT_LE(mv::micTaskNumResults(task), 1);
    const int64_t result = mv::micTaskResultAt(task, 0);
    TTestSet rings = ringsOfSet(result);
    mvx_Release(result);
    mvx_Release(task);
    return rings;
}

TEST(PolygonSets, OperationsGiveGeosResults) {
    std::vector<TOutcome> outcomes;
    for (const TSetCase& c : setCases()) {
        for (int32_t operation = 0; operation < 4; ++operation)
            outcomes.push_back(clipOutcome(operation, c.a, c.b, c.name));
        // Fusion must equal the plain union of both sets, which is how the script judges it. With
        // 8 cases this makes 40 outcomes.
        TOutcome fusion{"", taskResult({c.a, c.b}, mv::micTaskFusion), std::string(c.name) + " fusion"};
        fusion.line = "fusion;" + wktSet(c.a) + ";" + wktSet(c.b) + ";" + wktSet(fusion.ours) + ";0";
        outcomes.push_back(fusion);
    }
    judge(outcomes);
}

TEST(PolygonSets, SeededRandomPolygonsGiveGeosAreas) {
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> centre(0, 30);
    std::vector<TOutcome> outcomes;
    for (int i = 0; i < 12; ++i) {
        const double ax = centre(random), ay = centre(random);
        // Fill and hole share the centre (ax, ay), so that the first operand has a hole for the
        // operations to deal with.
        const TTestSet a{randomStar(random, ax, ay, 8, 15, 40), randomStar(random, ax, ay, 2, 5, 12, true)};
        const TTestSet b{randomStar(random, centre(random), centre(random), 5, 18, 60)};
        for (int32_t operation = 0; operation < 4; ++operation)
            outcomes.push_back(clipOutcome(operation, a, b, "random " + std::to_string(i)));
    }
    // Random stars may meet at single points, where GEOS and the engine may split a region
    // into parts differently; the areas must agree all the same.
    judge(outcomes, false);
}

TEST(PolygonSets, OffsetsGiveGeosMitreBuffers) {
    const TTestRing lShape = turned({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, false);
    // Right-angled corners reach 1.41 times the distance, below the mitre limit of 2, and so stay
    // sharp: the 4 by 3 rectangle grown by 1.5 is 7 by 6. Holes move the other way: the holed
    // square grown by 1 is 12 by 12 less 2 by 2, area 140; shrunk by 1 it is 8 by 8 less 6 by 6,
    // area 28.
    const std::vector<std::pair<TTestSet, double>> cases{
        {{testRectangle(0, 0, 4, 3)}, 1.5},
        {{testRectangle(0, 0, 4, 3)}, -0.5},
        {{lShape}, 0.75},
        {{lShape}, -0.4},
        {{testRectangle(0, 0, 10, 10), testRectangle(3, 3, 7, 7, true)}, 1},
        {{testRectangle(0, 0, 10, 10), testRectangle(3, 3, 7, 7, true)}, -1},
        {shifted({lShape}, 4.5e6, 5.8e6), 0.25},
    };
    std::vector<TOutcome> outcomes;
    for (const auto& [set, distance] : cases) {
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const double d = distance;
        TOutcome outcome{"", taskResult({set}, [d](int64_t Aleaf) { return mv::micTaskOffset(Aleaf, d); }),
                         "offset " + std::to_string(d)};
        // The script parses the second operand of each line, so an offset passes an empty one.
        outcome.line =
            "offset;" + wktSet(set) + ";MULTIPOLYGON EMPTY;" + wktSet(outcome.ours) + ";" + wktNumber(d);
        outcomes.push_back(outcome);
    }
    judge(outcomes);
}

TEST(PolygonSets, ShrinkingAwayGivesNoResult) {
    // Taking 1.5 from both sides of a width of 2 leaves nothing. That is a calculated task without
    // results, not an error.
    const TTestSet gone = taskResult({{testRectangle(0, 0, 2, 2)}},
                                     [](int64_t Aleaf) { return mv::micTaskOffset(Aleaf, -1.5); });
    EXPECT_TRUE(gone.empty());
}

TEST(PolygonSets, ResultsTurnFillsCounterClockwiseAndHolesClockwise) {
    const TTestSet result =
        taskResult({{testRectangle(0, 0, 10, 10)}, {testRectangle(3, 3, 7, 7, true)}}, mv::micTaskFusion);
    // A lone hole takes area from the fill around it, whichever set it came in.
    ASSERT_EQ(result.size(), 2u);
    // The fill comes first with its full 100, as a ring's area ignores the holes in it; the hole
    // follows as -16.
    EXPECT_NEAR(testRingArea(result[0]), 100, 1e-9);
    EXPECT_NEAR(testRingArea(result[1]), -16, 1e-9);
}

// A triangulated surface whose inner corners do not lie on a regular grid: the union of its
// triangles is the one square they tile, not fragments cut along their corners.
TEST(PolygonSets, UnionOfATriangulatedSurfaceIsOneFill) {
    // Small surfaces go through the library in one pass, large ones neighbourhood by
    // neighbourhood; a few clockwise triangles among them (holes) force the single pass.
    struct Case {
        // Two triangles per cell: 6 cells a side give 72 pieces, below CASCADE_MIN_PATHS (256),
        // and 20 give 800, above it.
        int cells;
        bool withHoles;
    };
    for (const Case& test : {Case{6, false}, Case{20, false}, Case{20, true}}) {
        const int n = test.cells;
        // Inner corners move by at most 0.1 each way, too little to turn a triangle over. Border
        // corners stay put, so the outline remains the exact square. Equal indices give equal
        // coordinates, so neighbours share their edges exactly.
        const auto corner = [n](int Ai, int Aj) {
            const bool inner = Ai > 0 && Ai < n && Aj > 0 && Aj < n;
            return std::pair<double, double>{Ai + (inner ? 0.1 * std::sin(Ai * 7.0 + Aj * 3.0) : 0.0),
                                             Aj + (inner ? 0.1 * std::cos(Ai * 5.0 - Aj) : 0.0)};
        };
        TTestSet triangles;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Both halves of the cell run counter-clockwise and meet along the diagonal from
                // (i, j) to (i + 1, j + 1).
                triangles.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
                triangles.push_back({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
            }
        if (test.withHoles)
            triangles.push_back(testRectangle(2, 2, 3, 3, true));
        const auto united = mv::uniteSet(toRings(triangles));
        ASSERT_TRUE(united) << n;
        ASSERT_EQ(united->size(), test.withHoles ? 2u : 1u) << n;
        // The outer ring alone measures n * n, with or without the hole: 400 for 20 cells.
        EXPECT_NEAR(mv::ringSignedArea((*united)[0]), n * n, 1e-9 * n * n) << n;
        EXPECT_EQ((*united)[0].size(), 4u) << n << ": the straight sides keep no corners of the triangles";
        if (test.withHoles) {
            EXPECT_NEAR(mv::ringSignedArea((*united)[1]), -1, 1e-9) << "the hole stays";
        }
    }
}

TEST(PolygonSets, UnusableCoordinatesAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 2e12 is an ordinary finite number that lies beyond the coordinate limit; the others are not
    // finite or far too large.
    for (double bad : {nan, inf, -inf, 1e300, 2e12}) {
        SCOPED_TRACE(bad);
        const TTestSet broken{{{0, 0}, {bad, 0}, {1, 1}}};
        EXPECT_FALSE(
            mv::combineSets(mv::TSetOperation::Union, toRings(broken), toRings({testRectangle(0, 0, 1, 1)})));
        // The distance is held to the same limit as a coordinate, even when the rings themselves
        // are good.
        EXPECT_FALSE(mv::offsetSet(toRings({testRectangle(0, 0, 1, 1)}), bad));
        const int64_t a = engineSet(broken), b = engineSet({testRectangle(0, 0, 1, 1)});
        // Through the services a refusal shows as the handle 0, and in a task as state 3 without
        // results.
        EXPECT_EQ(mv::micMeshClip(1, a, b, 1), 0);
        const int64_t left = mv::micTaskTrivial(a), right = mv::micTaskTrivial(b);
        const int64_t task = mv::micTaskUnion(left, right);
        mv::micTaskCalculate(task);
        EXPECT_EQ(mv::micTaskState(task), 3);
        EXPECT_EQ(mv::micTaskNumResults(task), 0);
        // An error below spreads upwards.
        const int64_t above = mv::micTaskFusion(task);
        mv::micTaskCalculate(above);
        EXPECT_EQ(mv::micTaskState(above), 3);
        for (int64_t ref : {a, b, left, right, task, above})
            mvx_Release(ref);
    }
    // The largest coordinates accepted still convert exactly enough.
    const auto far = mv::uniteSet(toRings({testRectangle(-1e12, -1e12, 1e12, 1e12)}));
    // The local origin is 0 here, so the corners become about 1.05e18 grid steps, within the
    // 9.2e18 of a signed 64-bit integer.
    ASSERT_TRUE(far);
    EXPECT_NEAR(mv::ringSignedArea((*far)[0]), 4e24, 4e24 * 1e-12);
}

TEST(PolygonSets, EmptyAndDegenerateOperandsGiveNoResult) {
    const TTestSet square{testRectangle(0, 0, 1, 1)};
    // In turn: no rings, a ring of two points, three points on one line, and a ring without
    // points. The two short rings are dropped before the library sees them; the collinear one has
    // enough points to reach it, but encloses no area.
    const std::vector<TTestSet> degenerate{{}, {{{0, 0}, {1, 1}}}, {{{0, 0}, {1, 1}, {2, 2}}}, {{}}};
    for (const TTestSet& other : degenerate) {
        const int64_t a = engineSet(square), b = engineSet(other);
        const int64_t cut = mv::micMeshClip(0, a, b, 0);
        EXPECT_EQ(cut, 0);
        const int64_t alone = mv::micMeshClip(1, b, b, 0);
        EXPECT_EQ(alone, 0);
        // Taking away nothing must leave the square as it was, in contrast to the two calls above.
        const int64_t kept = mv::micMeshClip(2, a, b, 0);
        EXPECT_EQ(ringsOfSet(kept).size(), 1u);
        // The other two handles are expected to be 0, so there is nothing to release for them.
        for (int64_t ref : {a, b, kept})
            mvx_Release(ref);
    }
    // Missing operands give no set and no task.
    EXPECT_EQ(mv::micMeshClip(1, 0, 0, 0), 0);
    EXPECT_EQ(mv::micTaskTrivial(0), 0);
    EXPECT_EQ(mv::micTaskUnion(0, 0), 0);
    EXPECT_EQ(mv::micMeshFromPolyMesh(0), 0);
}

} // namespace
