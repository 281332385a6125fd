/*
 * Checks the projection analysers against numpy on seeded random scenes and against hand-made
 * triangles with known heights. The seeded test writes scene and positions to text files, lets a
 * Python script work out the highest surface at each position and compares the answers in the same
 * order. The smaller tests use a recording subclass to see which triangles report and in what
 * order, and the highest-surface class for heights below zero, reuse, hidden contents, texts and
 * box checks.
 */
#include "noise/UAnalyzerProjection.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "NoiseTestScenes.h"
#include "SceneRegistryTest.h"
#include "SceneTestPlacements.h"
#include "SceneTestTriangles.h"
#include "TestSupport.h"
#include "scene/graph/UoglContentText.h"

namespace vx {
namespace {

// numpy's highest surface over each position: the triangles placed by their objects'
// matrices, barycentric weights each above -1e-8 (their sum below 1 + 1e-8), plan area
// above 1e-8. Per position "1 height" or "0 0".
const char* const HIGHEST_SURFACE = R"(import sys
import numpy as np
lines = open(sys.argv[1]).read().split('\n')
mats = [np.array(l.split()[1:], float).reshape(4, 4) for l in lines if l.startswith('O')]
tris = [l.split() for l in lines if l.startswith('T')]
world = []
for t in tris:
    m = mats[int(t[1])]
    v = np.array(t[2:], float).reshape(3, 3)
    world.append(np.hstack([v, np.ones((3, 1))]) @ m)
W = np.array(world)[:, :, :3]
x, y, z = W[:, :, 0], W[:, :, 1], W[:, :, 2]
area = ((x[:, 1] - x[:, 0]) * (y[:, 2] - y[:, 0]) - (x[:, 2] - x[:, 0]) * (y[:, 1] - y[:, 0])) / 2
flat = np.abs(area) > 1e-8
safe = np.where(flat, area, 1)
for l in open(sys.argv[2]).read().split('\n'):
    if not l:
        continue
    px, py = map(float, l.split())
    w = np.stack([((x[:, (k + 1) % 3] - px) * (y[:, (k + 2) % 3] - py) - (x[:, (k + 2) % 3] - px) * (y[:, (k + 1) % 3] - py)) / 2 / safe for k in range(3)], axis=1)
    over = flat & np.all(w > -1e-8, axis=1) & (w.sum(axis=1) < 1.00000001)
    over &= (px >= x.min(axis=1)) & (px <= x.max(axis=1)) & (py >= y.min(axis=1)) & (py <= y.max(axis=1))
    h = (w * z).sum(axis=1)
    print('1 %.17g' % h[over].max() if over.any() else '0 0')
)";

// Records every height handed over, in order.
class TRecordingProjection : public TAnalyzerProjection {
public:
    // Overriding this hook shows each hit before any choice is made among them; the base call
    // keeps projection and hasProjection working as in the plain class.
    void setProjection(double Aheight) override {
        heights.push_back(Aheight);
        TAnalyzerProjection::setProjection(Aheight);
    }
    std::vector<double> heights;
};

using test::makeTriangles;

class AnalyzerProjection : public test::SceneRegistryTest {};

TEST_F(AnalyzerProjection, HighestSurfaceOfSeededScenesEqualsNumpy) {
    for (const uint32_t seed : {7u, 72u, 2026u}) {
        test::TNoiseTestScene scene(objects, seed);
        std::mt19937 random(seed + 1);
        std::uniform_real_distribution<double> plan(-30, 30);
        std::ostringstream positions;
        // 17 digits carry a double through text unchanged, so numpy is asked at exactly the
        // positions the analyser gets.
        positions.precision(17);
        std::vector<TFloat2d> asked;
        for (int i = 0; i < 300; ++i) {
            asked.push_back(makeFloat2d(plan(random), plan(random)));
            positions << asked.back().x << ' ' << asked.back().y << '\n';
        }
        test::TTempDir dir;
        const std::string expected = test::runPython(
            HIGHEST_SURFACE, {dir.write("scene.txt", scene.text()), dir.write("at.txt", positions.str())});
        std::istringstream numpy(expected);
        // One analyser serves all 300 positions of a seed, so a height left over from an earlier
        // position would show as a mismatch.
        TAnalyzerProjectionMax analyzer;
        int hits = 0;
        int below = 0;
        for (const TFloat2d& p : asked) {
            int hit = 0;
            double height = 0.0;
            // The script prints one line per position in the order asked, so the stream and the
            // loop move together. A miss reads as 0 0, which is also what projection gives after a
            // reset.
            numpy >> hit >> height;
            analyzer.reset(p);
            EXPECT_EQ(analyzer.analyze(scene.root()), hit == 1) << seed << " at " << p.x << ' ' << p.y;
            EXPECT_EQ(analyzer.hasProjection(), hit == 1) << seed << " at " << p.x << ' ' << p.y;
            EXPECT_NEAR(analyzer.projection(), height, 1e-7) << seed << " at " << p.x << ' ' << p.y;
            hits += hit;
            below += hit == 1 && height < 0;
        }
        // The scenes must ask something: many positions over surfaces, some of them below 0.
        EXPECT_GT(hits, 60) << seed;
        EXPECT_GT(below, 10) << seed;
    }
}

// The standing triangle lies wholly at x = 1, so its plan area is 0. Both shared positions are
// within its plan rectangle, yet none of its heights from 9 to 20 may be reported.
TEST_F(AnalyzerProjection, SharedEdgesCountForBothAndStandingTrianglesNever) {
    // Two triangles sharing the edge x = 1 (heights 1 and 3 there), and one on edge over it.
    auto object = makeTriangles({makeFloat3d(0, 0, 1), makeFloat3d(1, 0, 1), makeFloat3d(1, 2, 1),
                                 makeFloat3d(1, 0, 3), makeFloat3d(2, 0, 3), makeFloat3d(1, 2, 3),
                                 makeFloat3d(1, 0, 9), makeFloat3d(1, 2, 9), makeFloat3d(1, 1, 20)});
    // The heights stand in triangle order and rise, so the last is also the highest. Position
    // (0.5, 1.5) is inside the first triangle's plan rectangle but beyond its slanting edge: its
    // weight for the second corner is -0.25.
    struct TCase {
        const char* name;
        TFloat2d at;
        std::vector<double> heights;
    } cases[] = {
        {"on the shared edge", makeFloat2d(1, 0.5), {1, 3}},
        {"on the shared corner", makeFloat2d(1, 2), {1, 3}},
        {"inside the first", makeFloat2d(0.5, 0.2), {1}},
        {"just outside both", makeFloat2d(0.5, 1.5), {}},
        {"off the plan box", makeFloat2d(3, 1), {}},
    };
    for (const TCase& c : cases) {
        TRecordingProjection recorder;
        recorder.reset(c.at);
        EXPECT_EQ(recorder.analyze(object.get()), !c.heights.empty()) << c.name;
        ASSERT_EQ(recorder.heights.size(), c.heights.size()) << c.name;
        for (size_t i = 0; i < c.heights.size(); ++i)
            EXPECT_NEAR(recorder.heights[i], c.heights[i], 1e-12) << c.name;
        TAnalyzerProjectionMax highest;
        highest.reset(c.at);
        // The shift by -10 turns the heights 1 and 3 into -9 and -7 and takes the overload with a
        // matrix; -7 must win, not the 0 a reset leaves.
        highest.analyze(object.get(), test::translation(0, 0, -10));
        EXPECT_EQ(highest.hasProjection(), !c.heights.empty()) << c.name;
        EXPECT_DOUBLE_EQ(highest.projection(), c.heights.empty() ? 0.0 : c.heights.back() - 10) << c.name;
    }
}

TEST_F(AnalyzerProjection, SurfacesBelowZeroGiveTheirHeightAndNothingGivesZero) {
    // Only surfaces below 0: the highest of them counts, not 0.
    auto object = makeTriangles({makeFloat3d(0, 0, -5), makeFloat3d(4, 0, -5), makeFloat3d(0, 4, -5),
                                 makeFloat3d(0, 0, -2), makeFloat3d(4, 0, -2), makeFloat3d(0, 4, -2)});
    TAnalyzerProjectionMax analyzer;
    analyzer.reset(makeFloat2d(1, 1));
    EXPECT_TRUE(analyzer.analyze(object.get()));
    EXPECT_TRUE(analyzer.hasProjection());
    EXPECT_DOUBLE_EQ(analyzer.projection(), -2.0);
    // A later run at a position over nothing answers false and 0.
    analyzer.reset(makeFloat2d(5, 5));
    // Both triangles end at 4, so a hit or a -2 here could only be left over from the run before.
    EXPECT_FALSE(analyzer.analyze(object.get()));
    EXPECT_FALSE(analyzer.hasProjection());
    EXPECT_EQ(analyzer.projection(), 0.0);
}

TEST_F(AnalyzerProjection, FinishOnFirstSkipsTheRestOfTheTriangleList) {
    // Both triangles cover (1, 1), so without the flag the recorder would hold 1 and 6.
    auto object = makeTriangles({makeFloat3d(0, 0, 1), makeFloat3d(4, 0, 1), makeFloat3d(0, 4, 1),
                                 makeFloat3d(0, 0, 6), makeFloat3d(4, 0, 6), makeFloat3d(0, 4, 6)});
    TRecordingProjection recorder;
    recorder.setFinishOnFirst(true);
    recorder.reset(makeFloat2d(1, 1));
    EXPECT_TRUE(recorder.analyze(object.get()));
    EXPECT_EQ(recorder.heights, std::vector<double>{1.0});
}

TEST_F(AnalyzerProjection, HiddenContentsCountAndTextsAreNoSurface) {
    ToglSceneNode root(&objects, "root");
    root.getNode()->addObjectStaticIdent(
        makeTriangles({makeFloat3d(0, 0, 7), makeFloat3d(4, 0, 7), makeFloat3d(0, 4, 7)}));
    root.getNode()->setVisible(false);
    // The label stands right over the asked position at height 50; were it taken as a surface, the
    // result would rise above 7.
    auto label = std::make_unique<ToglContentText>("label", makeFloat3d(1, 1, 50));
    root.getNode()->contents()->addContent(std::move(label));
    root.calcBound();
    TAnalyzerProjectionMax analyzer;
    analyzer.reset(makeFloat2d(1, 1));
    EXPECT_TRUE(analyzer.analyze(&root));
    EXPECT_DOUBLE_EQ(analyzer.projection(), 7.0);

    struct TCase {
        const char* name;
        TBBox3d box;
        bool passes;
    } cases[] = {
        {"inside",
         [] {
             // This box lies far below the surface found at 7 and still passes, as height plays no
             // part in the check.
             TBBox3d b;
             b.init(0, 0, -9, 2, 2, -8);
             return b;
         }(),
         true},
        {"on its edge",
         [] {
             TBBox3d b;
             b.init(1, 0, 0, 3, 2, 1);
             return b;
         }(),
         true},
        {"beside it",
         [] {
             TBBox3d b;
             // The box limits are exact: starting at 1.001 is enough to leave out the position's x
             // of 1.
             b.init(1.001, 0, 0, 3, 2, 1);
             return b;
         }(),
         false},
        {"empty", TBBox3d{}, false},
        {"infinite",
         [] {
             TBBox3d b;
             // Only the state is set, so the answer has to come from it and not from the
             // coordinates.
             b.m_state = BBOX_INFINITE;
             return b;
         }(),
         true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(analyzer.checkBoundBox(c.box), c.passes) << c.name;
}

} // namespace
} // namespace vx
