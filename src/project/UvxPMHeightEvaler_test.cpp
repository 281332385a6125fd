/*
 * Checks the two height evaluators and the kd-tree below them against independent answers: Python
 * programs using scipy, sums written out in the tests, and plain scans over all points. Most
 * evaluator tests fill a TvxPMVertices with seeded or hand-placed global points, build an
 * evaluator with a zero point, set a sector and then ask for heights at local positions. The
 * sector has to be set before an inverse distance query, because sources outside the grown sector
 * are passed over. The tree tests also pin the order in which points are found, since the weighted
 * sum depends on it in its last bits.
 */
#include "project/UvxPMHeightEvaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "GeoTestCatalogue.h"
#include "ProjectTestSources.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "project/UDBKdFloat3d.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMVertexImport.h"
#include "project/UvxPMVertices.h"

using namespace vx;

namespace {

constexpr double GLOBAL_X = 512000.0;
constexpr double GLOBAL_Y = 5403000.0;
// The zero point lies inside the scatter, so local coordinates take both signs: a global x of
// 512000 to 512200 becomes -40 to 160, and y becomes -25 to 175.
const TFloat3d ZERO = makeFloat3d(GLOBAL_X + 40.0, GLOBAL_Y + 25.0, 310.0);

// The two vectors run in parallel: active[i] tells whether points[i] belongs to an active source.
struct TScatter {
    std::vector<TFloat3d> points; // global
    std::vector<bool> active;
};

// Two sources, the second inactive, over 200 m x 200 m; some points repeat exactly.
TScatter addScatter(TvxPMVertices& Avertices, uint32_t Aseed) {
    // A fixed seed gives the same points on each run, so a failing position can be found again.
    std::mt19937 random(Aseed);
    std::uniform_real_distribution<double> plan(0.0, 200.0);
    TScatter scatter;
    for (int32_t s = 0; s < 2; ++s) {
        auto source = std::make_unique<test::TPointSource>();
        for (int32_t i = 0; i < (s == 0 ? 900 : 150); ++i) {
            const double x = GLOBAL_X + plan(random), y = GLOBAL_Y + plan(random);
            const double z = 300.0 + 20.0 * std::sin(x / 30.0) + 0.1 * (y - GLOBAL_Y);
            // Seventy equal points are more than the 64 at which a tree splits a leaf, and no
            // split can part them. The first source gets ten such piles (i = 0, 97, ... 873) and
            // so holds 1590 points.
            const int32_t copies = i % 97 == 0 ? 70 : 1;
            for (int32_t c = 0; c < copies; ++c) {
                source->m_points.add(x, y, z);
                scatter.points.push_back(makeFloat3d(x, y, z));
                scatter.active.push_back(s == 0);
            }
        }
        // Activity is a property of the whole source, so the flags recorded above for its points
        // must follow the same condition.
        source->setActive(s == 0);
        Avertices.addVertex(std::move(source));
    }
    return scatter;
}

// Local query positions: a 4 m grid over the scatter and beyond it, the points themselves
// and positions half a millimetre beside them.
std::vector<TFloat2d> queries(const TScatter& Ascatter) {
    std::vector<TFloat2d> result;
    for (double x = -60.0; x <= 190.0; x += 4.0)
        for (double y = -45.0; y <= 200.0; y += 4.0)
            result.push_back(makeFloat2d(x, y));
    // The 1878 points are taken in steps of 37, which gives 51 points from both sources. For the
    // weighting, the exact position and the one 0.0005 beside it both fall under the 0.001 snap
    // distance if the source is active. The subtraction is the one the evaluator makes, so the
    // distance at the exact position is zero.
    for (size_t i = 0; i < Ascatter.points.size(); i += 37) {
        const TFloat3d& p = Ascatter.points[i];
        result.push_back(makeFloat2d(p.x - ZERO.x, p.y - ZERO.y));
        result.push_back(makeFloat2d(p.x - ZERO.x + 0.0005, p.y - ZERO.y));
    }
    return result;
}

std::string writeTable(test::TTempDir& Adir, const std::string& Aname,
                       const std::vector<std::vector<double>>& Arows) {
    std::ostringstream out;
    // Seventeen significant digits bring a double back unchanged, so Python works on the same
    // coordinates as the evaluator.
    out.precision(17);
    for (const auto& row : Arows) {
        for (double v : row)
            out << v << ' ';
        out << '\n';
    }
    return Adir.write(Aname, out.str());
}

// The evaluator's answers beside those of a Python program that prints one height per query
// ("nan" for none).
void compareWithPython(TvxPMHeightEvalerInterface& Aevaler, const TScatter& Ascatter,
                       const std::vector<TFloat2d>& Aqueries, const std::string& Aprogram,
                       const std::vector<std::string>& Aparameters) {
    // The folder has to outlive the Python run below, which reads both tables from it.
    test::TTempDir dir;
    std::vector<std::vector<double>> points, asked;
    for (size_t i = 0; i < Ascatter.points.size(); ++i) {
        const TFloat3d& p = Ascatter.points[i];
        points.push_back({p.x, p.y, p.z, Ascatter.active[i] ? 1.0 : 0.0});
    }
    for (const TFloat2d& q : Aqueries)
        asked.push_back({q.x, q.y});
    // The order is fixed by the programs' argv: points, queries, the three zero coordinates, then
    // the parameters of the method.
    std::vector<std::string> arguments = {writeTable(dir, "points.txt", points),
                                          writeTable(dir, "queries.txt", asked)};
    for (double v : {ZERO.x, ZERO.y, ZERO.z}) {
        std::ostringstream text;
        text.precision(17);
        text << v;
        arguments.push_back(text.str());
    }
    arguments.insert(arguments.end(), Aparameters.begin(), Aparameters.end());
    std::istringstream expected(test::runPython(Aprogram, arguments));
    int32_t defined = 0, undefined = 0;
    for (const TFloat2d& q : Aqueries) {
        std::string word;
        // One word is read per query in the order the queries were written, so a program that
        // stops early or prints too little fails here. An ASSERT leaves this function but not the
        // calling test.
        ASSERT_TRUE(expected >> word);
        double height = 0.0;
        const bool got = Aevaler.getHeight(q, height);
        if (word == "nan") {
            EXPECT_FALSE(got) << q.x << " " << q.y << " gave " << height;
            ++undefined;
        } else {
            ASSERT_TRUE(got) << q.x << " " << q.y;
            // The two sides may add the points in different orders, so heights are compared within
            // a tolerance and not bit by bit.
            EXPECT_NEAR(height, std::stod(word), 1e-6) << q.x << " " << q.y;
            ++defined;
        }
    }
    // Both kinds of node occur, so neither half of the comparison is empty.
    EXPECT_GT(defined, 100);
    EXPECT_GT(undefined, 100);
}

// The weighting written out with numpy over the neighbours scipy's tree finds.
const char* IDW_PROGRAM = R"(
import sys, numpy as np
from scipy.spatial import cKDTree
pts = np.loadtxt(sys.argv[1]); qs = np.loadtxt(sys.argv[2])
zx, zy, zz, r = (float(v) for v in sys.argv[3:7]); p = int(sys.argv[7])
act = pts[pts[:, 3] == 1]
tree = cKDTree(act[:, :2])
out = []
for ax, ay in qs:
    idx = tree.query_ball_point([ax + zx, ay + zy], max(r + 1e-6, 0.0011))
    num = den = 0.0; snap = None
    for i in sorted(idx):
        dx = act[i, 0] - zx - ax; dy = act[i, 1] - zy - ay
        d = np.sqrt(dx * dx + dy * dy); z = act[i, 2] - zz
        if d < 0.001:
            snap = z; break
        if d <= r + 1e-8:
            num += z / d ** p; den += 1.0 / d ** p
    if snap is not None: out.append(repr(snap))
    elif den > 1e-8: out.append(repr(num / den))
    else: out.append("nan")
print("\n".join(out))
)";

// Repeated plan positions are reduced to their first occurrence, which loses nothing because
// copies carry the same height. LinearNDInterpolator gives nan outside the convex hull, matching
// the evaluator's false. The Delaunay triangulation of points in general position is unique, so
// both sides interpolate in the same triangles.
const char* LINEAR_PROGRAM = R"(
import sys, numpy as np
from scipy.interpolate import LinearNDInterpolator
pts = np.loadtxt(sys.argv[1]); qs = np.loadtxt(sys.argv[2])
zx, zy, zz = (float(v) for v in sys.argv[3:6])
_, first = np.unique(pts[:, :2], axis=0, return_index=True)
pts = pts[np.sort(first)]
f = LinearNDInterpolator(np.c_[pts[:, 0] - zx, pts[:, 1] - zy], pts[:, 2] - zz)
print("\n".join("nan" if np.isnan(v) else repr(float(v)) for v in f(qs)))
)";

class HeightEvalerTest : public ::testing::Test {
protected:
    // The fixture is made anew for each test, so this scope is entered before the test body and
    // left after it.
    test::TEngineLogScope m_log;
};

TEST_F(HeightEvalerTest, IdwAgreesWithTheFormulaOverScipysNeighbours) {
    TvxPMVertices vertices;
    const TScatter scatter = addScatter(vertices, 7);
    const std::vector<TFloat2d> asked = queries(scatter);
    for (int32_t power : {2, 3}) {
        SCOPED_TRACE(power);
        TvxPMHeightEvalerIDW evaler(vertices, ZERO, power, 9.5);
        // One sector covers the whole query grid, so no source is lost to the sector test. The
        // grid runs through y fastest, so nearly each query has new rows and makes findPoints
        // rebuild its band.
        evaler.setSector(makeFloat2d(-60, -45), makeFloat2d(190, 200));
        compareWithPython(evaler, scatter, asked, IDW_PROGRAM, {"9.5", std::to_string(power)});
    }
}

// The nodes of a sector are asked row by row, as the terrain step samples them, and each
// height is the weighting of exactly the points the source's tree finds for the node's box,
// summed in the order the tree gives them: the same bits whatever order the nodes come in.
TEST_F(HeightEvalerTest, IdwSumsWhatTheTreeFindsInItsOrder) {
    TvxPMVertices vertices;
    addScatter(vertices, 11);
    // With both sources active the sum runs over two trees, so the order of the sources matters as
    // well as the order within each tree.
    vertices.getVertex(2)->setActive(true);
    constexpr double radius = 9.5;
    const int32_t count = vertices.getVertexCount();
    std::vector<std::unique_ptr<TDBFloat3dKdTree>> trees;
    for (int32_t s = 1; s <= count; ++s)
        trees.push_back(std::make_unique<TDBFloat3dKdTree>(
            static_cast<test::TPointSource*>(vertices.getVertex(s))->m_points));
    // The reference searches the tree anew for each node, without bands, and otherwise follows the
    // evaluator step by step.
    auto expected = [&](double Ax, double Ay, double& height) {
        const double half = radius + 1e-8;
        TBBox2d box;
        // The half width is taken off before the zero point is added, in the same order as the
        // evaluator's init and pan. Another order could round an edge differently and let a point
        // in or out.
        box.init(Ax - half + ZERO.x, Ay - half + ZERO.y, Ax + half + ZERO.x, Ay + half + ZERO.y);
        double sum = 0;
        height = 0;
        for (const auto& tree : trees) {
            std::vector<const TFloat3d*> found;
            tree->filterPoints(box, found);
            for (const TFloat3d* p : found) {
                const double dx = p->x - ZERO.x - Ax, dy = p->y - ZERO.y - Ay;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < 0.001) {
                    height = p->z - ZERO.z;
                    return true;
                }
                if (d <= half) {
                    // For power 2 integerPower squares d once and multiplies by 1, which is
                    // exactly d * d. The weights therefore have the same bits as the evaluator's.
                    height += (p->z - ZERO.z) / (d * d);
                    sum += 1.0 / (d * d);
                }
            }
        }
        // Without any point in reach this is 0 / 0 and leaves a NaN. The caller reads the
        // reference height only after a true answer, so it is not compared.
        height /= sum;
        return sum > 1e-8;
    };
    TvxPMHeightEvalerIDW evaler(vertices, ZERO, 2, radius);
    int32_t defined = 0;
    for (const auto& [min, max] : {std::pair{makeFloat2d(-60, -45), makeFloat2d(65, 80)},
                                   std::pair{makeFloat2d(65, -45), makeFloat2d(190, 80)},
                                   std::pair{makeFloat2d(-60, 80), makeFloat2d(190, 200)}}) {
        // The evaluator and its bands are kept from sector to sector. The second sector ends on
        // the row y = 80 and the third starts on it, but at x = -60, where the query box begins at
        // -69.5 while the kept band begins near 54.5. The rows match and only the x check forces a
        // new band.
        evaler.setSector(min, max);
        // With y in the outer loop, the nodes of a row share one band per source and each cuts its
        // own stretch out of it. This is the path on which reuse could change the points or their
        // order.
        for (double y = min.y; y <= max.y; y += 2.5)
            for (double x = min.x; x <= max.x; x += 2.5) {
                double height = 0, reference = 0;
                const bool got = evaler.getHeight(x, y, height);
                ASSERT_EQ(got, expected(x, y, reference)) << x << " " << y;
                if (got) {
                    // Exact equality is meant: a different order of summing would already show in
                    // the last bits.
                    ASSERT_EQ(height, reference) << x << " " << y;
                    ++defined;
                }
            }
    }
    // Guards against a run in which both sides find nothing and agree on that.
    EXPECT_GT(defined, 1000);
}

TEST_F(HeightEvalerTest, IdwEdgeCases) {
    // One source: a point at the query's distance d and height z each; query at (0, 0) local.
    struct TCase {
        const char* what;
        int32_t power;
        // This may be zero; the query box then still reaches out to the snap distance of 0.001.
        double radius;
        // The heights here are global, whereas the expected height below is local.
        std::vector<std::pair<double, double>> points; // (distance along x, height)
        bool defined;
        double height; // local
    };
    const double r = 10.0;
    // The limit is radius + 1e-8, so a point at r + 5e-9 counts and one at r + 2e-8 does not. Near
    // 512050 neighbouring doubles are about 6e-11 apart, so these small offsets survive the global
    // coordinates. For power 1 the weights are 1 and 1/4, hence the division by 1.25. In the first
    // case the point at 0.0009 snaps and discards what the point at 3.0 had already added.
    const std::vector<TCase> cases = {
        {"on a point, nearer ones ignored",
         2,
         r,
         {{3.0, 50.0}, {0.0009, 7.0}, {1.0, 90.0}},
         true,
         7.0 - ZERO.z},
        {"just inside the tolerance", 2, r, {{r + 5e-9, 20.0}}, true, 20.0 - ZERO.z},
        {"beyond the tolerance", 2, r, {{r + 2e-8, 20.0}}, false, 0},
        {"power 0 is the mean", 0, r, {{1.0, 10.0}, {5.0, 20.0}, {9.0, 60.0}}, true, 30.0 - ZERO.z},
        {"power 1", 1, r, {{1.0, 10.0}, {4.0, 20.0}}, true, (10.0 - ZERO.z + (20.0 - ZERO.z) / 4) / 1.25},
        {"radius 0 needs a point under the query", 2, 0.0, {{0.0005, 4.0}}, true, 4.0 - ZERO.z},
        {"radius 0 and no point under it", 2, 0.0, {{0.002, 4.0}}, false, 0},
        {"no points", 2, r, {}, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TvxPMVertices vertices;
        auto source = std::make_unique<test::TPointSource>();
        for (const auto& [d, z] : c.points)
            source->m_points.add(ZERO.x + d, ZERO.y, z);
        vertices.addVertex(std::move(source));
        TvxPMHeightEvalerIDW evaler(vertices, ZERO, c.power, c.radius);
        // Grown by a radius of 10 the sector reaches from -11 to 11, so the point at r + 2e-8 is
        // turned down by its distance and not by the sector test.
        evaler.setSector(makeFloat2d(-1, -1), makeFloat2d(1, 1));
        double height = -1.0;
        ASSERT_EQ(evaler.getHeight(0.0, 0.0, height), c.defined);
        // After a false answer the height means nothing, so it is not looked at.
        if (c.defined) {
            EXPECT_NEAR(height, c.height, 1e-9);
        }
    }
}

TEST_F(HeightEvalerTest, IdwSkipsSourcesAwayFromTheSector) {
    TvxPMVertices vertices;
    auto source = std::make_unique<test::TPointSource>();
    source->m_points.add(ZERO.x + 100.0, ZERO.y, 5.0);
    vertices.addVertex(std::move(source));
    TvxPMHeightEvalerIDW evaler(vertices, ZERO, 2, 10.0);
    double height = 0.0;
    // The sector lies 20 m from the source: grown by the radius it still misses it.
    evaler.setSector(makeFloat2d(0, 0), makeFloat2d(80, 10));
    // The query is 5 m from the point and well within the radius of 10, yet the source is skipped
    // because only the sector decides which sources are searched.
    EXPECT_FALSE(evaler.getHeight(95.0, 0.0, height));
    // Grown by 10 this sector ends at x = 100, exactly on the point: boxes that merely touch must
    // count as cutting. A single point gives its own height, since its weight cancels.
    evaler.setSector(makeFloat2d(0, 0), makeFloat2d(90, 10));
    ASSERT_TRUE(evaler.getHeight(95.0, 0.0, height));
    EXPECT_DOUBLE_EQ(height, 5.0 - ZERO.z);
}

TEST_F(HeightEvalerTest, DelaunayAgreesWithScipyInsideTheHullAndHasNothingOutside) {
    TvxPMVertices vertices;
    const TScatter scatter = addScatter(vertices, 19);
    // The network is complete once constructed, and setSector does nothing for this evaluator, so
    // it is not called.
    TvxPMHeightEvalerDelauny evaler(vertices, ZERO);
    // Inactive sources belong to the network as well.
    TScatter all = scatter;
    all.active.assign(all.active.size(), true);
    compareWithPython(evaler, all, queries(scatter), LINEAR_PROGRAM, {});
}

// A tree over points Apoints, with its node count and a region query beside a plain scan.
struct TTreeCase {
    // Names the case in the trace of a failure.
    const char* what;
    std::vector<TFloat3d> points;
    int32_t nodes; // -1: only at least 3
};

TEST(KdTree, SplitsAndFindsWhatAPlainScanFinds) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> plan(-50.0, 50.0);
    // The generator is captured by reference, so each call continues the sequence and the cases
    // get different points. The height holds the point's 0-based number.
    auto randomPoints = [&](int32_t Acount) {
        std::vector<TFloat3d> points;
        for (int32_t i = 0; i < Acount; ++i)
            points.push_back(makeFloat3d(plan(random), plan(random), i));
        return points;
    };
    std::vector<TFloat3d> sameX, same, nearlySame;
    for (int32_t i = 0; i < 100; ++i) {
        sameX.push_back(makeFloat3d(5.0, i, 0));
        same.push_back(makeFloat3d(1.5, -2.5, i));
        // Two neighbouring doubles: their mean is one of them, so no split separates them.
        nearlySame.push_back(makeFloat3d(i % 2 ? 1.0 : std::nextafter(1.0, 2.0), 7.0, i));
    }
    // A node count of 1 means the root is itself a leaf, and 3 means one split after which the
    // building stops.
    const std::vector<TTreeCase> cases = {
        {"63 points stay one leaf", randomPoints(63), 1},
        {"64 points are split", randomPoints(64), -1},
        {"equal x: an empty left leaf, then split on y", sameX, -1},
        {"one plan position", same, 3},
        {"positions no mean separates", nearlySame, 3},
        {"many points", randomPoints(5000), -1},
    };
    for (const TTreeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDBFloat3d list;
        for (const TFloat3d& p : c.points)
            list.add(p);
        TDBFloat3dKdTree tree(list);
        if (c.nodes > 0)
            EXPECT_EQ(tree.maxind(), c.nodes);
        else
            EXPECT_GE(tree.maxind(), 3);
        // Leaves must stay below 64 points, except in trees of three nodes: there the points
        // cannot be parted, and a leaf may keep more than that.
        for (int32_t n = 1; n <= tree.maxind(); ++n)
            if (tree.getNode(n)->leaf && tree.maxind() > 3) {
                EXPECT_LT(tree.getNode(n)->indices->maxind(), 64);
            }
        std::uniform_real_distribution<double> corner(-60.0, 60.0);
        for (int32_t q = 0; q < 200; ++q) {
            TBBox2d box;
            const double x = corner(random), y = corner(random);
            // Widths and heights run from 0 to 39, so some boxes have no extent in one direction.
            // As 7 and 40 share no factor, the heights pass through all 40 values.
            box.init(x, y, x + q % 40, y + (q * 7) % 40);
            if (q == 0)
                box.init(c.points[0].f2d); // a box that is one point
            TDBInt found;
            tree.filter(box, found);
            std::vector<int32_t> got, want;
            for (int32_t i = 1; i <= found.maxind(); ++i)
                got.push_back(found.getItemData(i));
            for (int32_t i = 1; i <= list.maxind(); ++i)
                if (box.isPointIn(list.getItemData(i)->f2d))
                    want.push_back(i);
            // The tree reports indices leaf by leaf and the scan in ascending order. Sorting
            // removes that difference, while an index found twice or missed still fails the
            // comparison.
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, want);
        }
    }
    // The first split of equal x values: everything right of the mean, an empty leaf left.
    TDBFloat3d list;
    for (const TFloat3d& p : sameX)
        list.add(p);
    TDBFloat3dKdTree tree(list);
    // Node 1 is the root. The mean of a hundred values of 5.0 is exactly 5.0, so it can be
    // compared for equality. No x lies below it, which leaves the left leaf with an empty index
    // list and all points on the right, where the split on y follows.
    ASSERT_FALSE(tree.getNode(1)->leaf);
    EXPECT_EQ(tree.getNode(1)->value, 5.0);
    EXPECT_EQ(tree.getNode(tree.getNode(1)->left)->indices->maxind(), 0);
    EXPECT_FALSE(tree.getNode(tree.getNode(1)->right)->leaf);
}

// The search as the node records describe it, recursively with the regions of the nodes:
// the indices inside Abound, leaf by leaf from left to right.
void recordSearch(const TDBKdFloat3dAbstract& Atree, int32_t Anode, TBBox2d Aregion, const TBBox2d& Abound,
                  int32_t Adepth, std::vector<int32_t>& Afound) {
    const TDBKdFloat3dData& node = *Atree.getNode(Anode);
    if (node.leaf) {
        for (int32_t i = 1; i <= node.indices->maxind(); ++i)
            if (Abound.isPointIn(Atree.getVertex(node.indices->getItemData(i))->f2d))
                Afound.push_back(node.indices->getItemData(i));
        return;
    }
    // The depth chooses the axis: x at even depths, y at odd ones. Each child takes the parent's
    // region with one side moved to the split value, so a split at x = 5 gives a left region
    // ending at 5 and a right one starting there.
    TBBox2d left = Aregion, right = Aregion;
    (Adepth % 2 == 0 ? left.max.x : left.max.y) = node.value;
    (Adepth % 2 == 0 ? right.min.x : right.min.y) = node.value;
    // The left child is visited first, which fixes the order of the result. A bound that touches
    // the split line enters both children, and the leaves then test each point.
    if (left.hasCut(Abound))
        recordSearch(Atree, node.left, left, Abound, Adepth + 1, Afound);
    if (right.hasCut(Abound))
        recordSearch(Atree, node.right, right, Abound, Adepth + 1, Afound);
}

// Random sets on a 1 m lattice, with repeated points, so that many points lie exactly on the
// edges of the query boxes and exactly at the radius (3-4-5 and axis distances): the search
// finds what a plain scan finds, in the order of the records' leaves (the order in which the
// weighting adds the points up), and the weighted height is the one summed in that order.
TEST(KdTree, SearchMatchesAPlainScanAndKeepsTheLeafOrder) {
    std::mt19937 random(11);
    // The counts are positions drawn; with the extra copies the lists hold 3, 89, 90, 700 and 5600
    // points.
    for (const int32_t count : {1, 63, 64, 500, 4000}) {
        SCOPED_TRACE(count);
        std::uniform_int_distribution<int32_t> lattice(0, count < 100 ? 12 : 60);
        TvxPMVertices vertices;
        auto source = std::make_unique<test::TPointSource>();
        TDBFloat3d list;
        for (int32_t i = 0; i < count; ++i) {
            // The height follows i and not the position, so two draws that land on the same
            // lattice point usually bring different heights.
            const TFloat3d p = makeFloat3d(GLOBAL_X + lattice(random), GLOBAL_Y + lattice(random),
                                           300.0 + (i * 37) % 101 * 0.173);
            // Every fifth point is there three times.
            for (int32_t copies = i % 5 == 0 ? 3 : 1; copies > 0; --copies) {
                list.add(p);
                source->m_points.add(p.x, p.y, p.z);
            }
        }
        vertices.addVertex(std::move(source));
        const TDBFloat3dKdTree tree(list);
        const double radius = 5.0;
        TvxPMHeightEvalerIDW evaler(vertices, ZERO, 2, radius);
        evaler.setSector(makeFloat2d(-100, -100), makeFloat2d(100, 100));
        std::vector<const TFloat3d*> points;
        for (int32_t q = 0; q < 300; ++q) {
            // Every third query stands half a metre off the lattice in x, so no point can snap and
            // the weighting is used. The others may stand exactly on a point.
            const double x = GLOBAL_X + lattice(random) + (q % 3 == 0 ? 0.5 : 0.0);
            const double y = GLOBAL_Y + lattice(random);
            TBBox2d box;
            // The evaluator's own box is wider by the tolerance of 1e-8. On this lattice no point
            // can lie in that thin strip, so both boxes hold the same points.
            box.init(x - radius, y - radius, x + radius, y + radius);
            TDBInt found;
            tree.filter(box, found);
            std::vector<int32_t> got;
            for (int32_t i = 1; i <= found.maxind(); ++i)
                got.push_back(found.getItemData(i));
            std::vector<int32_t> inOrder;
            recordSearch(tree, 1, tree.getDefinition(), box, 0, inOrder);
            // This compares the order too, so it has to come before got is sorted for the plain
            // scan.
            ASSERT_EQ(got, inOrder);
            std::vector<int32_t> scan;
            for (int32_t i = 1; i <= list.maxind(); ++i)
                if (box.isPointIn(list.getItemData(i)->f2d))
                    scan.push_back(i);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, scan);

            points.clear();
            tree.filterPoints(box, points);
            // The sizes must agree first, because the loop below uses one index for both lists.
            ASSERT_EQ(points.size(), inOrder.size());
            double height = 0.0, sum = 0.0;
            bool snapped = false;
            for (size_t i = 0; i < points.size(); ++i) {
                const TFloat3d& p = *list.getItemData(inOrder[i]);
                ASSERT_TRUE(points[i]->x == p.x && points[i]->y == p.y && points[i]->z == p.z);
                // The evaluator receives x - ZERO.x as its local position, so the distance is
                // formed here from the same terms.
                const double dx = p.x - ZERO.x - (x - ZERO.x), dy = p.y - ZERO.y - (y - ZERO.y);
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < 0.001) {
                    height = p.z - ZERO.z;
                    snapped = true;
                    break;
                }
                // Points at distance exactly 5, such as an offset of 3 and 4, belong to the sum.
                if (d <= radius + 1e-8) {
                    height += (p.z - ZERO.z) / (d * d);
                    sum += 1.0 / (d * d);
                }
            }
            double evaluated = 0.0;
            ASSERT_EQ(evaler.getHeight(x - ZERO.x, y - ZERO.y, evaluated), snapped || sum > 1e-8);
            if (snapped || sum > 1e-8) {
                // After a snap the height is the point's own and must not be divided: sum may
                // already hold weights of points met before it.
                EXPECT_NEAR(evaluated, snapped ? height : height / sum, 1e-12);
            }
        }
    }
}

TEST(KdTree, AnEmptyListGivesAnEmptyTree) {
    TDBFloat3d list;
    TDBFloat3dKdTree tree(list);
    TDBInt found;
    TBBox2d box;
    box.init(-1e9, -1e9, 1e9, 1e9);
    tree.filter(box, found);
    // Without points there is not even an empty root, so a search must not start at node 1
    // unasked.
    EXPECT_EQ(tree.maxind(), 0);
    EXPECT_EQ(found.maxind(), 0);
}

} // namespace

namespace {

TEST_F(HeightEvalerTest, TheProjectChoosesTheMethodAndItsSettings) {
    TvxPMProject project;
    {
        // The write lock is held for the reset alone and released before the project is used
        // further.
        TWriteGuard guard(project);
        project.reset();
    }
    const TFloat3d zero = *project.getZero();
    auto source = std::make_unique<test::TPointSource>();
    // Local heights 40, 20 and 60 at distances 1, 2 and 3 from the local query (0, 0).
    source->m_points.add(zero.x + 1.0, zero.y, zero.z + 40.0);
    source->m_points.add(zero.x - 2.0, zero.y, zero.z + 20.0);
    // This third point lies beyond the radius of 2.5 and within 3.5, and it gives the network its
    // one triangle.
    source->m_points.add(zero.x, zero.y + 3.0, zero.z + 60.0);
    project.getVertices().addVertex(std::move(source));
    struct TCase {
        int32_t mode, power;
        double radius;
        double height;
    };
    // With power 2 and radius 2.5 the weights 1 and 1/4 give 45 / 1.25 = 36; radius 3.5 adds the
    // third point with weight 1/9. In mode 1 power and radius play no part: the query lies on the
    // triangle's edge from (-2, 0) to (1, 0), two thirds of the way from 20 to 40, which is 40 -
    // 20/3. A position on the outer edge must therefore still have a height.
    for (const TCase& c : std::vector<TCase>{{0, 2, 2.5, (40.0 + 20.0 / 4) / 1.25},
                                             {0, 1, 2.5, (40.0 + 20.0 / 2) / 1.5},
                                             {0, 2, 3.5, (40.0 + 20.0 / 4 + 60.0 / 9) / (1.25 + 1.0 / 9)},
                                             {1, 0, 0.0, 40.0 - 20.0 / 3.0}}) {
        project.setHeighterMode(c.mode);
        project.setIdwP(c.power);
        project.setIdwR(c.radius);
        // The evaluator is fetched after the settings are made, and a new one is asked for in each
        // round.
        std::unique_ptr<TvxPMHeightEvalerInterface> evaler = project.getHeighter();
        ASSERT_TRUE(evaler);
        EXPECT_EQ(dynamic_cast<TvxPMHeightEvalerDelauny*>(evaler.get()) != nullptr, c.mode == 1);
        evaler->setSector(makeFloat2d(-5, -5), makeFloat2d(5, 5));
        double height = 0.0;
        ASSERT_TRUE(evaler->getHeight(0.0, 0.0, height));
        EXPECT_NEAR(height, c.height, 1e-9) << c.mode << " " << c.power << " " << c.radius;
    }
}

} // namespace

namespace {

// Point-file sources are indexed over their own point list; the heights are the same as
// over any other source of the same points.
TEST_F(HeightEvalerTest, FileSourcesGiveTheSameHeightsAsOtherSources) {
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    std::ostringstream text;
    text.precision(17);
    auto plain = std::make_unique<test::TPointSource>();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> plan(0.0, 100.0);
    for (int32_t i = 0; i < 500; ++i) {
        const double x = ZERO.x + plan(random), y = ZERO.y + plan(random), z = 300.0 + plan(random);
        text << x << ' ' << y << ' ' << z << '\n';
    }
    auto file = std::make_unique<TvxPMVertexImportBase>();
    ASSERT_EQ(file->load(dir.write("points.xyz", text.str())), 0);
    ASSERT_EQ(file->getVertexCount(), 500);
    // The points are copied from the loaded file and not from the numbers written, so both sources
    // hold the same doubles in the same order. This must happen before file is moved away below.
    plain->m_points.add(file->getVertices());
    TvxPMVertices fromFile, fromPlain;
    fromFile.addVertex(std::move(file));
    fromPlain.addVertex(std::move(plain));
    TvxPMHeightEvalerIDW a(fromFile, ZERO, 2, 8.0), b(fromPlain, ZERO, 2, 8.0);
    a.setSector(makeFloat2d(0, 0), makeFloat2d(100, 100));
    b.setSector(makeFloat2d(0, 0), makeFloat2d(100, 100));
    int32_t defined = 0;
    // The positions go up to 5 m beyond the sector, where findPoints widens its band to the
    // query's own box. The grid has 30 x 30 = 900 positions, more than 500 of which must have a
    // height.
    for (double x = -5; x <= 105; x += 3.7)
        for (double y = -5; y <= 105; y += 3.7) {
            double ha = 0, hb = 0;
            const bool ga = a.getHeight(x, y, ha), gb = b.getHeight(x, y, hb);
            ASSERT_EQ(ga, gb) << x << " " << y;
            if (ga) {
                // Equal bits require both trees to hand out the points in the same order, not
                // merely the same set.
                EXPECT_EQ(ha, hb) << x << " " << y;
                ++defined;
            }
        }
    EXPECT_GT(defined, 500);
}

} // namespace
