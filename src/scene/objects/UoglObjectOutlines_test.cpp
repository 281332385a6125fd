/*
 * Checks the plan footprints and line outlines of ToglObject, first on small meshes whose area and
 * border can be worked out by hand, then on random ones against GEOS. The fixture keeps the
 * registries alive around each test, and its helper turns corner triples into a triangle item. The
 * random test collects its own results and the input texts in two lists of the same order, asks
 * the Python judge once for all of them, and then compares the answers by position.
 */
#include "scene/objects/UoglObjectOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PolygonJudge.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The engine's polygon sets round to 2^-20 m; areas and lengths of unit-sized footprints
// agree within a few of those steps.
constexpr double TOL = 1e-5;

class ObjectOutlines : public ::testing::Test {
protected:
    void SetUp() override { createOglRegistries(); }
    void TearDown() override { freeOglRegistries(); }

    // Triangles given as corner triples in one triangle item.
    static int32_t addTriangles(ToglObject& Aobject, const std::vector<std::array<TFloat2d, 3>>& Atriangles) {
        const int32_t item = Aobject.newItem(OGL_FACE_TRIANGLES, nullptr);
        for (const auto& triangle : Atriangles) {
            // Taken before the corners go in: on an empty object it is 0 and the triangle gets
            // vertices 1, 2 and 3. Corners shared by two triangles are stored twice, so the fusion
            // has to join them by position.
            const int32_t first = Aobject.vertices().maxind();
            for (const TFloat2d& p : triangle)
                Aobject.vertices().add(p.x, p.y, 3.0, 0, 0);
            Aobject.getItemIndices(item).addTriangle(true, first + 1, first + 2, first + 3);
        }
        return item;
    }
};

// The two triangles share a diagonal that must vanish in the union. If it stayed, there would be a
// second outline or a border longer than 4.
TEST_F(ObjectOutlines, UnitSquare) {
    ToglObject o;
    addTriangles(o, {{{{0, 0}, {1, 0}, {1, 1}}}, {{{0, 0}, {1, 1}, {0, 1}}}});
    TDBOutlines outlines;
    o.addToOutlines(outlines, TDBOutline2d::classInfo());
    ASSERT_EQ(outlines.maxind(), 1);
    EXPECT_EQ(outlines.getOutline(1)->id(), 1) << "the item's number";
    EXPECT_NEAR(outlines.getArea(), 1, TOL);
    EXPECT_NEAR(o.getArea(), 1, TOL);
    EXPECT_NEAR(o.getCoverage(), 4, TOL) << "the closing side counts";

    // Twice the plan size: four times the area, twice the border.
    TMatrix scale{};
    TMatrixHelper::transScale(10, 20, 0, 2, 2, 1, 0, scale);
    EXPECT_NEAR(o.getArea(scale), 4, TOL);
    EXPECT_NEAR(o.getCoverage(scale), 8, TOL);
    TDBOutlines placed;
    // The outline class is independent of the matrix: a plan footprint can be asked for as 3D
    // outlines too.
    o.addToOutlines(scale, placed, TDBOutline3d::classInfo());
    ASSERT_EQ(placed.maxind(), 1);
    EXPECT_EQ(placed.getOutline(1)->classType(), TDBOutline3d::classInfo());
    TFloat2d a, b;
    ASSERT_TRUE(placed.getOutline(1)->getMinMax(a, b));
    // The unit square doubled and moved to (10, 20) spans 10 to 12 in x and 20 to 22 in y.
    EXPECT_NEAR(a.x, 10, TOL);
    EXPECT_NEAR(b.y, 22, TOL);
}

// A triangle with sides 3, 4 and 5 has area 4 * 3 / 2 = 6 and border 12. Its clockwise twin would
// count as a hole if it were not turned round before the union.
TEST_F(ObjectOutlines, ClockwiseTrianglesCountAsTheirTwins) {
    ToglObject ccw, cw;
    addTriangles(ccw, {{{{0, 0}, {4, 0}, {0, 3}}}});
    addTriangles(cw, {{{{0, 0}, {0, 3}, {4, 0}}}});
    EXPECT_NEAR(ccw.getArea(), 6, TOL);
    EXPECT_NEAR(cw.getArea(), 6, TOL);
    EXPECT_NEAR(cw.getCoverage(), 12, TOL);
}

// Eight triangles around a square hole: an outer outline and a reversed hole.
TEST_F(ObjectOutlines, RingAroundAHole) {
    ToglObject o;
    const TFloat2d outer[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    const TFloat2d inner[4] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    std::vector<std::array<TFloat2d, 3>> triangles;
    for (int i = 0; i < 4; ++i) {
        // The index wraps, so side 3 runs from corner 3 back to corner 0. Each side of the ring is
        // a four-cornered strip cut into two triangles.
        const int j = (i + 1) % 4;
        triangles.push_back({outer[i], outer[j], inner[j]});
        triangles.push_back({outer[i], inner[j], inner[i]});
    }
    addTriangles(o, triangles);
    TDBOutlines outlines;
    o.addToOutlines(outlines, TDBOutline2d::classInfo());
    ASSERT_EQ(outlines.maxind(), 2);
    int holes = 0;
    for (int32_t i = 1; i <= 2; ++i)
        holes += outlines.getOutline(i)->isHole();
    EXPECT_EQ(holes, 1);
    // The outer square less the hole is 9 - 1 = 8, and the two borders are 12 + 4 = 16.
    EXPECT_NEAR(o.getArea(), 8, TOL);
    EXPECT_NEAR(o.getCoverage(), 16, TOL);
}

// The heights 5, 6 and 7 must not matter in plan. Vertex 4 belongs to no line and must not appear,
// and the triangle item must be passed over.
TEST_F(ObjectOutlines, LineItemsGivePlanPolylines) {
    ToglObject o;
    o.vertices().add(0, 0, 5, 0, 0);
    o.vertices().add(1, 0, 6, 0, 0);
    o.vertices().add(1, 1, 7, 0, 0);
    o.vertices().add(5, 5, 0, 0, 0);
    ToglObjectIndices& lines = o.getItemIndices(o.newItem(OGL_FACE_LINES, nullptr));
    lines.addLine(1, 2);
    lines.addLine(2, 3);
    o.newItem(OGL_FACE_LINES, nullptr); // empty: adds nothing
    addTriangles(o, {{{{0, 0}, {1, 0}, {1, 1}}}});
    TDBOutlines outlines;
    o.addToLines(outlines, TDBOutline2d::classInfo());
    ASSERT_EQ(outlines.maxind(), 1);
    const TDBOutlineAbstract& line = *outlines.getOutline(1);
    // Two segments are four entries; the shared vertex 2 is kept once, which leaves three points.
    ASSERT_EQ(line.count(), 3);
    EXPECT_EQ(line.item2d(3).x, 1);
    EXPECT_EQ(line.item2d(3).y, 1);

    TMatrix shift{};
    TMatrixHelper::translate(100, 0, 0, shift);
    TDBOutlines placed;
    o.addToLines(shift, placed, TDBOutline2d::classInfo());
    ASSERT_EQ(placed.maxind(), 1);
    EXPECT_EQ(placed.getOutline(1)->item2d(1).x, 100);

    // An object without items measures 0 and does not fail.
    ToglObject empty;
    EXPECT_EQ(empty.getArea(), 0);
    EXPECT_EQ(empty.getCoverage(), 0);
}

// Footprints of random triangles (terrain tiles and scattered overlapping triangles)
// against GEOS's union of the same triangles.
TEST_F(ObjectOutlines, FootprintsAgreeWithGeos) {
    // A fixed seed repeats the same sets from run to run, so a failing case number can be looked
    // up again.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), place(0, 20), size(0.5, 4);
    std::vector<std::string> cases;
    std::vector<std::pair<double, double>> ours;
    for (int tile = 0; tile < 3; ++tile) {
        // A terrain tile: a jittered grid, every cell two triangles; enough of them to be
        // united neighbourhood by neighbourhood.
        const int n = 12;
        std::vector<TFloat2d> grid;
        // i % n is 0 at both ends of a row, so border points keep their x on the left and right
        // sides and their y on the lower and upper ones. They may slide along the border, but the
        // tile remains a 12 by 12 square of area 144.
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                grid.push_back({i + (i % n ? jitter(random) : 0.0), j + (j % n ? jitter(random) : 0.0)});
        std::vector<std::array<TFloat2d, 3>> triangles;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const TFloat2d& a = grid[j * (n + 1) + i];
                const TFloat2d& b = grid[j * (n + 1) + i + 1];
                const TFloat2d& c = grid[(j + 1) * (n + 1) + i + 1];
                const TFloat2d& d = grid[(j + 1) * (n + 1) + i];
                triangles.push_back({a, b, c});
                triangles.push_back({a, c, d});
            }
        // Scattered triangles, some overlapping, some apart, some clockwise.
        std::vector<std::array<TFloat2d, 3>> scattered;
        // The second corner lies 0.5 to 4 to the right and the third as far below, with at most
        // 0.3 of sideways jitter. The cross product is at most -0.25 + 0.09, so these triangles
        // turn clockwise and are never flat.
        for (int k = 0; k < 25; ++k) {
            const TFloat2d c{place(random), place(random)};
            scattered.push_back({{{c.x, c.y},
                                  {c.x + size(random), c.y + jitter(random)},
                                  {c.x + jitter(random), c.y - size(random)}}});
        }
        for (const auto& set : {triangles, scattered}) {
            ToglObject o;
            addTriangles(o, set);
            ours.emplace_back(o.getArea(), o.getCoverage());
            // One line for each set with six numbers for each triangle, which is how the script
            // below cuts it up.
            std::string line;
            for (const auto& t : set)
                for (const TFloat2d& p : t)
                    line += test::wktNumber(p.x) + " " + test::wktNumber(p.y) + " ";
            cases.push_back(line);
        }
    }
    const std::vector<std::string> judged = test::judgeLines(R"PY(
import sys
from shapely.geometry import Polygon
from shapely.ops import unary_union
for line in open(sys.argv[1]):
    v = [float(x) for x in line.split()]
    tris = [Polygon([(v[i], v[i + 1]), (v[i + 2], v[i + 3]), (v[i + 4], v[i + 5])]) for i in range(0, len(v), 6)]
    u = unary_union(tris)
    print(repr(u.area), repr(u.length))
)PY",
                                                             cases);
    // Checked with ASSERT because the loop reads judged[i] for each of our results.
    ASSERT_EQ(judged.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        std::istringstream numbers(judged[i]);
        double area = 0, length = 0;
        numbers >> area >> length;
        // The allowance is 1e-4 up to an area of 100 and grows in proportion above it: a tile of
        // 144 gets 1.44e-4.
        EXPECT_NEAR(ours[i].first, area, 1e-4 * std::max(1.0, area / 100)) << "case " << i;
        EXPECT_NEAR(ours[i].second, length, 1e-4) << "case " << i;
    }
}

} // namespace
} // namespace vx
