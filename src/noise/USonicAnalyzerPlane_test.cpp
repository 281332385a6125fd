/*
 * Checks the obstacles an analyzer hands to its section, against two independent references and
 * against cases worked out by hand. Seeded scenes are cut both here and by a numpy script, and the
 * box test is compared with shapely; both scripts read a temporary file and answer with text that
 * is read back in order. The remaining tests cover single triangles, waterways and a section
 * without length. A new section line needs section.reset first and analyzer.reset after it,
 * because the analyzer takes length and direction from the section at that moment.
 */
#include "noise/USonicAnalyzerPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "NoiseTestScenes.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "SceneTestTriangles.h"
#include "SonicTestWorld.h"
#include "TestSupport.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "noise/USonicSection.h"

namespace vx {
namespace {

// numpy's cuts of the scene with the vertical plane over the section from (x0, y0) to
// (x1, y1): each edge meets it where its signed distances change sign (parameter in
// [0, 1]); a triangle cut at two points or more gives the segment from the first to the
// next distinct one, clipped to [0, length] as the section keeps them (a cut shorter than
// 1e-8 widened to 1e-8). Objects with a cut left are obstacles, except, with culling, those
// whose cut went past the receiver. Per obstacle "S n" and its segments "lt lz rt rz" sorted,
// then "I m" and its merged t intervals.
const char* const SECTION_CUTS = R"(import sys
import numpy as np
lines = open(sys.argv[1]).read().split('\n')
x0, y0, x1, y1, culling = map(float, sys.argv[2:7])
mats = [np.array(l.split()[1:], float).reshape(4, 4) for l in lines if l.startswith('O')]
tris = [l.split() for l in lines if l.startswith('T')]
ep = np.array([x0, y0]); d = np.array([x1 - x0, y1 - y0]); length = np.hypot(*d); r = d / length
n = np.array([r[1], -r[0]])
obstacles = {}
for t in tris:
    o = int(t[1])
    w = (np.hstack([np.array(t[2:], float).reshape(3, 3), np.ones((3, 1))]) @ mats[o])[:, :3]
    dist = (w[:, :2] - ep) @ n
    pts = []
    for k in range(3):
        a, b = k, (k + 1) % 3
        if dist[a] == dist[b]:
            continue
        g = dist[a] / (dist[a] - dist[b])
        if 0 <= g <= 1:
            p = w[a] + g * (w[b] - w[a])
            pts.append(np.array([(p[:2] - ep) @ r, p[2]]))
    if len(pts) < 2:
        continue
    end = pts[2] if len(pts) == 3 and np.all(np.abs(pts[0] - pts[1]) < 1e-8) else pts[1]
    A, B = sorted([pts[0], end], key=lambda q: q[0])
    segs, bits = obstacles.setdefault(o, [[], [0]])
    if B[0] < 0 or A[0] > length:
        continue
    span = B[0] - A[0] > 1e-8
    at = lambda P, Q, s: np.array([s, P[1] + (s - P[0]) / (Q[0] - P[0]) * (Q[1] - P[1])])
    if A[0] < 0:
        bits[0] |= 1
        if span:
            A = at(A, B, 0.0)
    if B[0] > length:
        bits[0] |= 2
        if span:
            B = at(A, B, length)
    if B[0] - A[0] < 1e-8:
        A = A - [5e-9, 0]; B = B + [5e-9, 0]
    segs.append((A[0], A[1], B[0], B[1]))
for o in sorted(obstacles):
    segs, bits = obstacles[o]
    if not segs or (culling and bits[0] & 2):
        continue
    print('S', len(segs))
    for s in sorted(segs):
        print('%.17g %.17g %.17g %.17g' % s)
    merged = []
    for lo, hi in sorted((s[0], s[2]) for s in segs):
        if merged and lo < merged[-1][1] + 1e-8:
            merged[-1][1] = max(merged[-1][1], hi)
        else:
            merged.append([lo, hi])
    print('I', len(merged))
    for lo, hi in merged:
        print('%.17g %.17g' % (lo, hi))
)";

// shapely's answer whether each segment "x0 y0 x1 y1" meets each rectangle "xmin ymin xmax
// ymax" (one line per pair, 1 or 0).
const char* const SEGMENT_MEETS_BOX = R"(import sys
from shapely.geometry import LineString, box
for l in open(sys.argv[1]).read().split('\n'):
    if l:
        v = list(map(float, l.split()))
        print(1 if LineString([(v[0], v[1]), (v[2], v[3])]).intersects(box(*v[4:8])) else 0)
)";

// A world scene that knows which of its contents are waterways.
using TWaterScene = test::TSonicTestScene;

// Gives each test a fresh section and an analyzer already aimed at it. Tests that need another
// line reset both again.
class SonicAnalyzerPlane : public test::SceneRegistryTest {
protected:
    // The section along x from (0, 0) to (10, 0): t is x, the height z.
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        section.reset(makeFloat2d(0, 0), makeFloat2d(10, 0), 0, 10);
        analyzer.reset(&section);
    }

    // The analyzer keeps a bare pointer to the section; declared after it, the analyzer is
    // destroyed first.
    TSonicSection section;
    TSonicAnalyzerPlane analyzer;
};

// Runs eight random sections through each seeded scene, every second one with culling, and
// compares obstacle by obstacle. Obstacles are matched by position: the script prints them by
// object number, so the scene walk has to hand them over in that same order.
TEST_F(SonicAnalyzerPlane, ObstaclesOfSeededScenesEqualNumpysEdgePlaneCuts) {
    for (const uint32_t seed : {3u, 72u, 409u}) {
        test::TNoiseTestScene scene(objects, seed, 3, 4);
        test::TTempDir dir;
        const std::string sceneFile = dir.write("scene.txt", scene.text());
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> plan(-25, 25);
        int obstacles = 0;
        int culled = 0;
        for (int run = 0; run < 8; ++run) {
            const TFloat2d ep = makeFloat2d(plan(random), plan(random));
            const TFloat2d ip = makeFloat2d(plan(random), plan(random));
            const bool culling = run % 2 == 1;
            std::ostringstream numbers;
            // With 17 significant digits a double survives the trip through text, so the script
            // cuts along exactly the same line.
            numbers.precision(17);
            numbers << ep.x << ' ' << ep.y << ' ' << ip.x << ' ' << ip.y;
            std::istringstream args(numbers.str());
            std::vector<std::string> argv{sceneFile};
            for (std::string word; args >> word;)
                argv.push_back(word);
            argv.push_back(culling ? "1" : "0");
            std::istringstream numpy(test::runPython(SECTION_CUTS, argv));

            // The counts below are for this run alone, so the test relies on this reset also
            // dropping the obstacles of the run before.
            section.reset(ep, ip, 0, getDistance2d(ep, ip));
            analyzer.reset(&section);
            analyzer.setCulling(culling);
            analyzer.analyze(scene.root());
            const TSonicAnalyzerIntersections& found = section.intersections();
            int32_t k = 0;
            for (std::string mark; numpy >> mark;) {
                ++k;
                ASSERT_LE(k, found.maxind()) << seed << " run " << run;
                const TSonicAnalyzerIntersectionsData* obstacle = found.getItemData(k);
                EXPECT_EQ(obstacle->intersections->intersectionType(), SONIC_INTERSECTION_OBSTACLE);
                EXPECT_FALSE(obstacle->added);
                int count = 0;
                numpy >> count;
                std::vector<std::array<double, 4>> mine;
                for (int32_t i = 1; i <= obstacle->intersections->maxind(); ++i) {
                    const TSonicAnalyzerIntersectionData* s = obstacle->intersections->getItemData(i);
                    if (i > 1)
                        EXPECT_LE(obstacle->intersections->getItemData(i - 1)->left.x, s->left.x);
                    mine.push_back({s->left.x, s->left.y, s->right.x, s->right.y});
                }
                // The list is ordered by left end alone, while the script sorts by all four
                // numbers, so the copy is sorted the same way before comparing. The list's own
                // order was checked in the loop above.
                std::sort(mine.begin(), mine.end());
                // Stops here on a mismatch, as the numbers that follow would be read against the
                // wrong values.
                ASSERT_EQ(static_cast<int>(mine.size()), count)
                    << seed << " run " << run << " obstacle " << k;
                for (const auto& m : mine)
                    for (const double v : m) {
                        double expected = 0.0;
                        numpy >> expected;
                        // This tolerance is too wide to show the 1e-8 widening of points;
                        // CutCasesOfSingleTriangles checks that to 1e-12.
                        EXPECT_NEAR(v, expected, 1e-6) << seed << " run " << run << " obstacle " << k;
                    }
                numpy >> mark >> count;
                ASSERT_EQ(obstacle->intervals->maxind(), count)
                    << seed << " run " << run << " obstacle " << k;
                for (int32_t i = 1; i <= count; ++i) {
                    double lo = 0.0;
                    double hi = 0.0;
                    numpy >> lo >> hi;
                    EXPECT_NEAR(obstacle->intervals->getItemData(i)->interval.x, lo, 1e-6);
                    EXPECT_NEAR(obstacle->intervals->getItemData(i)->interval.y, hi, 1e-6);
                }
            }
            // The loop can't notice surplus obstacles on the analyzer's side; this comparison
            // does.
            EXPECT_EQ(k, found.maxind()) << seed << " run " << run;
            (culling ? culled : obstacles) += k;
        }
        // Keeps the comparison from passing on empty scenes. culled counts the obstacles that
        // remain in the four runs with culling, not those left out.
        EXPECT_GT(obstacles, 8) << seed;
        EXPECT_GT(culled, 0) << seed;
    }
}

// Compares 400 random sections and boxes. The cases are collected first and sent through one
// Python run, whose answers come back one per line in the same order. The box's heights from -5 to
// 5 play no part, since the test is made in plan.
TEST_F(SonicAnalyzerPlane, BoxTestEqualsShapelysSegmentAgainstRectangle) {
    std::mt19937 random(72);
    std::uniform_real_distribution<double> plan(-20, 20);
    std::uniform_real_distribution<double> size(0.5, 16);
    std::ostringstream cases;
    cases.precision(17);
    std::vector<bool> mine;
    for (int i = 0; i < 400; ++i) {
        const TFloat2d ep = makeFloat2d(plan(random), plan(random));
        // Every tenth section runs along an axis, where one slab is unbounded.
        TFloat2d ip = makeFloat2d(plan(random), plan(random));
        // Forty cases get equal y values here and another forty equal x values below, so both axis
        // directions are covered.
        if (i % 10 == 0)
            ip.y = ep.y;
        if (i % 10 == 5)
            ip.x = ep.x;
        TBBox3d box;
        const double x = plan(random);
        const double y = plan(random);
        box.init(x, y, -5, x + size(random), y + size(random), 5);
        section.reset(ep, ip, 0, getDistance2d(ep, ip));
        analyzer.reset(&section);
        mine.push_back(analyzer.checkBoundBox(box));
        cases << ep.x << ' ' << ep.y << ' ' << ip.x << ' ' << ip.y << ' ' << box.min.x << ' ' << box.min.y
              << ' ' << box.max.x << ' ' << box.max.y << '\n';
    }
    test::TTempDir dir;
    std::istringstream shapely(test::runPython(SEGMENT_MEETS_BOX, {dir.write("cases.txt", cases.str())}));
    int met = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        // If the script's output ends early, expected stays 0; with no output at all, met stays 0
        // and the check after the loop fails.
        int expected = 0;
        shapely >> expected;
        EXPECT_EQ(mine[i], expected == 1) << "case " << i;
        met += expected;
    }
    // Both answers must be well represented, so that a box test giving one constant answer could
    // not pass by luck of the draw.
    EXPECT_GT(met, 40);
    EXPECT_LT(met, 360);
}

// Each triangle is cut by the plane y = 0. The one past the receiver meets it from (8, 2) to (12,
// 6); clipped at t = 10 its height is 2 + 2 / 4 * 4 = 4. Triangles wholly outside the stretch set
// no bounds bit, because addCut returns before it looks at the bounds.
TEST_F(SonicAnalyzerPlane, CutCasesOfSingleTriangles) {
    struct TCase {
        const char* name;
        std::array<TFloat3d, 3> corners;
        bool culling;
        // Expected obstacle: none when count is 0, else its one segment and the bounds bits.
        int count;
        // Left t, left height, right t, right height.
        std::array<double, 4> segment;
        int32_t bounds;
    } cases[] = {
        {"from -2 at 10 to 3 at 20: from 0 at 14",
         {makeFloat3d(-2, -1, 10), makeFloat3d(-2, 1, 10), makeFloat3d(3, 0, 20)},
         false,
         1,
         {0, 14, 3, 20},
         SONIC_BOUNDS_SOURCE},
        {"a touching corner, widened to 1e-8",
         {makeFloat3d(5, 0, 7), makeFloat3d(6, 1, 7), makeFloat3d(4, 1, 8)},
         false,
         1,
         {5 - 5e-9, 7, 5 + 5e-9, 7},
         0},
        {"past the receiver: ends there",
         {makeFloat3d(8, -1, 2), makeFloat3d(8, 1, 2), makeFloat3d(12, 0, 6)},
         false,
         1,
         {8, 2, 10, 4},
         SONIC_BOUNDS_RECEIVER},
        {"past the receiver with culling: left out",
         {makeFloat3d(8, -1, 2), makeFloat3d(8, 1, 2), makeFloat3d(12, 0, 6)},
         true,
         0,
         {},
         SONIC_BOUNDS_RECEIVER},
        {"wholly behind the source",
         {makeFloat3d(-5, -1, 0), makeFloat3d(-5, 1, 0), makeFloat3d(-1, 0, 0)},
         false,
         0,
         {},
         0},
        {"wholly beyond the receiver",
         {makeFloat3d(11, -1, 0), makeFloat3d(11, 1, 0), makeFloat3d(14, 0, 0)},
         false,
         0,
         {},
         0},
        {"a corner on the plane and its opposite edge crossed",
         {makeFloat3d(2, -1, 0), makeFloat3d(4, 0, 5), makeFloat3d(2, 1, 0)},
         false,
         1,
         {2, 0, 4, 5},
         0},
        {"lying in the plane",
         {makeFloat3d(1, 0, 0), makeFloat3d(2, 0, 0), makeFloat3d(1, 0, 1)},
         false,
         0,
         {},
         0},
    };
    for (const TCase& c : cases) {
        section.reset(makeFloat2d(0, 0), makeFloat2d(10, 0), 0, 10);
        analyzer.reset(&section);
        // Set for each case, since the analyzer is shared and reset leaves the culling flag as it
        // was.
        analyzer.setCulling(c.culling);
        auto object = test::makeTriangles({c.corners[0], c.corners[1], c.corners[2]});
        EXPECT_EQ(analyzer.analyze(object.get()), c.count == 1) << c.name;
        // The bits stay readable after the analysis because they are cleared by the next prepare.
        // With culling the receiver bit is therefore still set although no obstacle was handed
        // over.
        EXPECT_EQ(analyzer.boundsReached(), c.bounds) << c.name;
        ASSERT_EQ(section.intersections().maxind(), c.count) << c.name;
        if (c.count == 0)
            continue;
        const TSonicAnalyzerIntersectionsData* obstacle = section.intersections().getItemData(1);
        ASSERT_EQ(obstacle->intersections->maxind(), 1) << c.name;
        const TSonicAnalyzerIntersectionData* s = obstacle->intersections->getItemData(1);
        // 1e-12 is far below the 5e-9 added on each side of a point, so the widened case is really
        // checked.
        EXPECT_NEAR(s->left.x, c.segment[0], 1e-12) << c.name;
        EXPECT_NEAR(s->left.y, c.segment[1], 1e-12) << c.name;
        EXPECT_NEAR(s->right.x, c.segment[2], 1e-12) << c.name;
        EXPECT_NEAR(s->right.y, c.segment[3], 1e-12) << c.name;
        ASSERT_EQ(obstacle->intervals->maxind(), 1) << c.name;
        EXPECT_NEAR(obstacle->intervals->getItemData(1)->interval.x, c.segment[0], 1e-12) << c.name;
        EXPECT_NEAR(obstacle->intervals->getItemData(1)->interval.y, c.segment[2], 1e-12) << c.name;
    }
}

TEST_F(SonicAnalyzerPlane, WaterwaysOfTheWalkedSceneAreMarkedWater) {
    // A river surface and a building cube across the section, in a child of the scene.
    for (const bool waterScene : {true, false}) {
        std::unique_ptr<ToglSceneNode> root = waterScene ? std::make_unique<TWaterScene>(&objects, "world")
                                                         : std::make_unique<ToglSceneNode>(&objects, "world");
        // The objects sit one level below the root, so the waterway question has to go to the
        // scene given to analyze and not to the child node being visited.
        auto child = std::make_unique<ToglSceneNode>(&objects, "river");
        ToglColor blue;
        blue.initi(0x0000FF, 1.0f, true);
        ToglMaterial* material = oglMaterials->addC(blue, 0, 0, 1);
        ToglContentInterface* river =
            child->getNode()->addObjectStaticIdent(test::makeRectangle(2, -3, 4, 3, 0, material));
        child->getNode()->addObjectStaticIdent(test::makeCube(6));
        root->addChild(std::move(child));
        root->calcBound();
        if (waterScene)
            static_cast<TWaterScene*>(root.get())->waterways.insert(river);
        section.reset(makeFloat2d(0, 0.5), makeFloat2d(10, 0.5), 0, 10);
        analyzer.reset(&section);
        EXPECT_TRUE(analyzer.analyze(root.get()));
        ASSERT_EQ(section.intersections().maxind(), 2);
        // The river becomes water only if the walked scene can answer the question and lists it. A
        // plain scene node can't, so there the same surface stays an obstacle.
        EXPECT_EQ(section.intersections().getItemData(1)->intersections->intersectionType(),
                  waterScene ? SONIC_INTERSECTION_WATER : SONIC_INTERSECTION_OBSTACLE);
        EXPECT_EQ(section.intersections().getItemData(2)->intersections->intersectionType(),
                  SONIC_INTERSECTION_OBSTACLE);
        // The cube's faces merge into one interval, its side faces widened.
        const TIntervals2d& cube = *section.intersections().getItemData(2)->intervals;
        // The side faces are vertical cuts at t = 6 and t = 7, each widened by 5e-9 to both sides.
        // They overlap the cuts that run from 6 to 7, so merging leaves one interval.
        ASSERT_EQ(cube.maxind(), 1);
        EXPECT_NEAR(cube.getItemData(1)->interval.x, 6 - 5e-9, 1e-12);
        EXPECT_NEAR(cube.getItemData(1)->interval.y, 7 + 5e-9, 1e-12);
    }
}

TEST_F(SonicAnalyzerPlane, ASectionWithoutLengthCutsNothing) {
    section.reset(makeFloat2d(3, 3), makeFloat2d(3, 3), 0, 0);
    analyzer.reset(&section);
    EXPECT_FALSE(analyzer.plane().isValid());
    // In plan the triangle covers the point (3, 3), so an empty result comes from the invalid
    // plane and not from the triangle lying elsewhere.
    auto object = test::makeTriangles({makeFloat3d(2, 2, 0), makeFloat3d(5, 3, 0), makeFloat3d(3, 5, 1)});
    EXPECT_FALSE(analyzer.analyze(object.get()));
    EXPECT_EQ(section.intersections().maxind(), 0);
}

} // namespace
} // namespace vx
