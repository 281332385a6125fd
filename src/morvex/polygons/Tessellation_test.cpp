/*
 * Cuts plan and tilted polygons through the engine's tessellator calls and has GEOS judge the
 * outcome by way of a small Python script. trianglesOf reads a tessellator back into plain values,
 * the tests add up the triangle areas, and centroidList writes the centroids into the judge's
 * input line. expectGeosAreasAndInside then compares both with the region; area and centroids
 * together show gaps, overlaps and triangles outside it. Other tests look at crossing points,
 * far-off coordinates and input that must give no triangles. Engine objects are counted
 * references, so each helper releases what it makes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "PolygonTestSets.h"

using namespace vx::test;
namespace mv = vx::morvex;

namespace {

// For each line "region;x y,x y,…": GEOS's area of the region, and how many of the points
// (triangle centroids) lie outside its interior.
const char* const JUDGE_TRIANGLES = R"(
import sys
from shapely import wkt
from shapely.geometry import Point
from shapely.prepared import prep
for line in open(sys.argv[1]):
    region, points = line.rstrip('\n').split(';')
    region = wkt.loads(region)
    inside = prep(region)
    outside = sum(1 for p in points.split(',') if p and not inside.contains(Point(*map(float, p.split()))))
    print(repr(region.area), outside)
)";

// corners and indices run in step: entry i of both describes triangle i, once as positions and
// once as places in points.
struct TTriangles {
    std::vector<std::array<MvxPoint3, 3>> corners;
    std::vector<std::array<int32_t, 3>> indices;
    std::vector<MvxPoint3> points;
};

// Reads the points first, because the triangles' corners are looked up in them.
TTriangles trianglesOf(int64_t Atesselator, bool A3d) {
    TTriangles out;
    for (int32_t i = 0; i < mv::tesselatorNumPoints(Atesselator); ++i) {
        const int64_t p =
            A3d ? mv::tesselator3DPointAt(Atesselator, i) : mv::tesselator2DPointAt(Atesselator, i);
        // The coordinates are copied out before the point is released below.
        out.points.push_back(A3d ? *mvx_Point3_Read(p)
                                 : MvxPoint3{mvx_Point2_Read(p)->x, mvx_Point2_Read(p)->y, 0});
        mvx_Release(p);
    }
    for (int32_t i = 0; i < mv::tesselatorNumTriangles(Atesselator); ++i) {
        // Starting at -1 makes a corner that was not written fail the range check.
        std::array<int32_t, 3> t{-1, -1, -1};
        mv::tesselatorTriangleAt(Atesselator, &t[0], &t[1], &t[2], i);
        std::array<MvxPoint3, 3> corners{};
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(t[k], 0);
            EXPECT_LT(t[k], static_cast<int32_t>(out.points.size()));
            // The EXPECT checks do not stop the test, so a bad index must be kept from reading
            // outside the list; its corner stays at zero.
            if (t[k] >= 0 && t[k] < static_cast<int32_t>(out.points.size()))
                corners[k] = out.points[t[k]];
        }
        out.indices.push_back(t);
        out.corners.push_back(corners);
    }
    return out;
}

// Mesh and tessellator can be released at the end because trianglesOf has copied everything into
// out.
TTriangles triangulate2D(const TTestSet& Aset) {
    const int64_t mesh = enginePolyMesh(Aset);
    const int64_t tesselator = mv::tesselator2DGet();
    mv::tesselator2DTriangulateMesh(tesselator, mesh);
    TTriangles out = trianglesOf(tesselator, false);
    mvx_Release(mesh);
    mvx_Release(tesselator);
    return out;
}

// Cross product of the two edges from corner 0. Its length is twice the area, and its direction is
// the side from which the triangle turns counter-clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0, 0,
// 1).
MvxPoint3 crossOf(const std::array<MvxPoint3, 3>& At) {
    const double ax = At[1].x - At[0].x, ay = At[1].y - At[0].y, az = At[1].z - At[0].z;
    const double bx = At[2].x - At[0].x, by = At[2].y - At[0].y, bz = At[2].z - At[0].z;
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

// Aplan brings each centroid into the plane of the judge, which works in two dimensions. The list
// ends in a comma, which is why the script skips empty entries. A centroid lies strictly inside
// its triangle, so it does not land on the region's edge when the cut is right.
std::string centroidList(const TTriangles& Atriangles,
                         const std::function<MvxPoint2(const MvxPoint3&)>& Aplan) {
    std::string list;
    for (const auto& t : Atriangles.corners) {
        const MvxPoint2 c = Aplan(MvxPoint3{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3,
                                            (t[0].z + t[1].z + t[2].z) / 3});
        list += wktNumber(c.x) + " " + wktNumber(c.y) + ",";
    }
    return list;
}

// The triangles' areas add up to GEOS's area of the region (1e-9 relative), and their
// centroids lie inside it; one judge line and one area sum per case.
void expectGeosAreasAndInside(const std::vector<std::string>& Alines, const std::vector<double>& Asums) {
    const std::vector<std::string> verdicts = judgeLines(JUDGE_TRIANGLES, Alines);
    // Stops here if the judge gave fewer or more lines than cases, since the loop below indexes
    // both lists alike.
    ASSERT_EQ(verdicts.size(), Asums.size());
    for (size_t i = 0; i < Asums.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        double area = 0;
        // Starts at -1 so that a verdict that cannot be read fails the check for 0.
        int outside = -1;
        std::istringstream(verdicts[i]) >> area >> outside;
        // The tolerance grows with the area: for the square with a hole, 84, it is 8.4e-8.
        EXPECT_NEAR(Asums[i], area, 1e-9 * area);
        EXPECT_EQ(outside, 0);
    }
}

struct TPlanCase {
    const char* name;
    TTestSet set;
    std::string region; // GEOS's view of what the set covers, when it differs from the set
};

std::vector<TPlanCase> planCases() {
    // The fixed seed gives the same generator sequence on each run, so a failing star can be met
    // again.
    std::mt19937 random(2024);
    // Covers 100 - 16 = 84. The island case below it covers 100 - 36 + 4 = 68.
    const TTestSet holed{testRectangle(0, 0, 10, 10), testRectangle(3, 3, 7, 7, true)};
    return {
        {"square with a hole", holed, ""},
        {"island in a hole",
         {testRectangle(0, 0, 10, 10), testRectangle(2, 2, 8, 8, true), testRectangle(4, 4, 6, 6)},
         ""},
        {"U-shape", {turned({{0, 0}, {6, 0}, {6, 5}, {4, 5}, {4, 2}, {2, 2}, {2, 5}, {0, 5}}, false)}, ""},
        // Two squares meeting at a corner, walked as one ring.
        {"self-touching", {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}}, ""},
        // A figure eight: its left loop turns counter-clockwise, its right loop clockwise
        // and so takes nothing.
        {"crossing edges", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, "POLYGON ((1 1, 0 2, 0 0, 1 1))"},
        {"holed square near (4.5e6, 5.8e6)", shifted(holed, 4.5e6 + 0.25, 5.8e6 + 0.75), ""},
        {"random star with a hole",
         {randomStar(random, 0, 0, 50, 90, 300), randomStar(random, 0, 0, 10, 40, 100, true)},
         ""},
    };
}

TEST(Tessellation, PlanMeshesGiveGeosAreasWithCounterClockwiseTriangles) {
    std::vector<std::string> lines;
    std::vector<double> sums;
    const std::vector<TPlanCase> cases = planCases();
    for (const TPlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TTriangles triangles = triangulate2D(c.set);
        ASSERT_FALSE(triangles.corners.empty());
        double sum = 0;
        for (const auto& t : triangles.corners) {
            // In plan the z part alone is twice the signed area; a clockwise or flat triangle
            // would give a value of zero or less.
            const double twice = crossOf(t).z;
            EXPECT_GT(twice, 0);
            sum += twice / 2;
        }
        sums.push_back(sum);
        // The set itself is the region unless the case names another one, as the figure eight
        // does, where only one loop counts.
        lines.push_back((c.region.empty() ? wktSet(c.set) : c.region) + ";" +
                        centroidList(triangles, [](const MvxPoint3& Ap) {
                            return MvxPoint2{Ap.x, Ap.y};
                        }));
    }
    expectGeosAreasAndInside(lines, sums);
}

TEST(Tessellation, CrossingEdgesAddTheirCrossingPoint) {
    // The edges (0,0)-(2,2) and (2,0)-(0,2) meet at (1, 1). The four given points keep the indices
    // 0 to 3, so the crossing has to be point 4.
    const TTriangles triangles = triangulate2D({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
    ASSERT_EQ(triangles.points.size(), 5u);
    EXPECT_NEAR(triangles.points[4].x, 1, 1e-12);
    EXPECT_NEAR(triangles.points[4].y, 1, 1e-12);
}

// The comparison is exact, without tolerance. Relative to its first corner the far square has the
// same coordinates as the near one, as 4.5e6 + 1 - 4.5e6 is exactly 1 in a double, so GLU gets
// equal input and must give equal indices.
TEST(Tessellation, FarOffPolygonsAreCutAsAtTheOrigin) {
    const TTriangles near = triangulate2D({testRectangle(0, 0, 1, 1)});
    const TTriangles far = triangulate2D({testRectangle(4.5e6, 5.8e6, 4.5e6 + 1, 5.8e6 + 1)});
    ASSERT_EQ(near.indices.size(), 2u);
    EXPECT_EQ(far.indices, near.indices);
    ASSERT_EQ(far.points.size(), near.points.size());
    for (size_t i = 0; i < near.points.size(); ++i) {
        EXPECT_EQ(far.points[i].x, near.points[i].x + 4.5e6);
        EXPECT_EQ(far.points[i].y, near.points[i].y + 5.8e6);
    }
}

// A plan point tilted into space: turned about the x axis, then about the z axis, then moved.
MvxPoint3 tilt(double Ax, double Ay) {
    const double a = 0.5, b = 0.35;
    const double y1 = Ay * std::cos(a), z1 = Ay * std::sin(a);
    return {100 + Ax * std::cos(b) - y1 * std::sin(b), 200 + Ax * std::sin(b) + y1 * std::cos(b), 50 + z1};
}

// Undoes tilt in reverse order: the move, then the turn about z, then the one about x. The angles
// have to match those in tilt. For tilt(1, 0) the sums give cos² + sin² = 1 and 0, so (1, 0) comes
// back.
MvxPoint2 untilt(const MvxPoint3& Ap) {
    const double a = 0.5, b = 0.35;
    const double x = Ap.x - 100, y = Ap.y - 200, z = Ap.z - 50;
    const double x0 = x * std::cos(b) + y * std::sin(b), y1 = -x * std::sin(b) + y * std::cos(b);
    return {x0, y1 * std::cos(a) + z * std::sin(a)};
}

int64_t tiltedPolygon(const TTestRing& Aring) {
    const int64_t polygon = mv::polygon3DCreate();
    for (const auto& [x, y] : Aring) {
        const MvxPoint3 p = tilt(x, y);
        const int64_t point = mvx_Point3_Create(p.x, p.y, p.z);
        mv::chain3Add(polygon, point);
        mvx_Release(point);
    }
    return polygon;
}

TEST(Tessellation, TiltedPolygonsFaceTheirOwnWay) {
    // The outer ring is an 8 by 6 rectangle less a notch of 12, so 36; less the 2 by 2 hole each
    // of the three cases should cover 32.
    const TTestRing outer = turned({{0, 0}, {8, 0}, {8, 6}, {4, 3}, {0, 6}}, false);
    const TTestRing hole = testRectangle(1, 1, 3, 2, true);
    // A hole is cut out whichever way it turns; a polygon given clockwise faces the other way.
    struct TCase {
        TTestRing outer;
        TTestRing hole;
        double sense;
    };
    const TCase cases[] = {
        {outer, hole, 1}, {outer, turned(hole, false), 1}, {turned(outer, true), hole, -1}};
    std::vector<std::string> lines;
    std::vector<double> sums;
    for (const TCase& c : cases) {
        const int64_t tesselator = mv::tesselator3DGet();
        const int64_t polygon = tiltedPolygon(c.outer), cut = tiltedPolygon(c.hole);
        mv::tesselator3DAddPolygon(tesselator, polygon);
        mv::tesselator3DAddHole(tesselator, cut);
        // Released before the cut on purpose: the tessellator has to work from its own copy of the
        // contours.
        mvx_Release(polygon);
        mvx_Release(cut);
        ASSERT_EQ(mv::tesselator3DTriangulate(tesselator), 1);
        const TTriangles triangles = trianglesOf(tesselator, true);
        mvx_Release(tesselator);
        // The plan normal (0, 0, 1) tilted the same way.
        const MvxPoint3 o = tilt(0, 0), up0 = tilt(1, 0), up1 = tilt(0, 1);
        // Built from the tilted zero point and the two tilted unit axes, so it follows tilt
        // without a formula of its own.
        const MvxPoint3 normal = crossOf({o, up0, up1});
        double sum = 0;
        for (const auto& t : triangles.corners) {
            const MvxPoint3 n = crossOf(t);
            // sense is -1 for the polygon given clockwise, whose triangles must face against the
            // tilted plan normal.
            EXPECT_GT(c.sense * (n.x * normal.x + n.y * normal.y + n.z * normal.z), 0);
            // The triangles do not lie in the x-y plane, so the area comes from the full length of
            // the cross product, not from z alone.
            sum += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2;
        }
        sums.push_back(sum);
        // All three cases cover the same region, whichever way their rings turn, so the judge
        // always gets the same outer ring and hole.
        lines.push_back(wktSet({outer, hole}) + ";" + centroidList(triangles, untilt));
    }
    expectGeosAreasAndInside(lines, sums);
}

TEST(Tessellation, DegenerateAndUnusableInputGivesNoTriangles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<const char*, TTestRing>> cases{
        {"empty", {}},
        {"two points", {{0, 0}, {1, 0}}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"repeated point", {{1, 1}, {1, 1}, {1, 1}}},
        {"not a number", {{0, 0}, {1, 0}, {nan, 1}}},
        {"infinite", {{0, 0}, {inf, 0}, {1, 1}}},
        {"1e300", {{0, 0}, {1e300, 0}, {1, 1}}},
        {"a lone hole", testRectangle(0, 0, 1, 1, true)},
    };
    // Each ring goes through all three ways in: as a plan mesh, as a plan polygon and as a polygon
    // in space.
    for (const auto& [name, ring] : cases) {
        SCOPED_TRACE(name);
        // The lone clockwise ring winds -1 times about the plan normal (0, 0, 1), which the
        // positive rule does not count as inside.
        EXPECT_TRUE(triangulate2D({ring}).indices.empty());
        const int64_t polygon = engineRing(ring);
        const int64_t plan = mv::tesselator2DGet();
        mv::tesselator2DTriangulatePolygon(plan, polygon);
        EXPECT_EQ(mv::tesselatorNumTriangles(plan), 0);
        const int64_t space = mv::tesselator3DGet();
        const int64_t polygon3 = mv::polygon3DCreate();
        for (const auto& [x, y] : ring) {
            const int64_t point = mvx_Point3_Create(x, y, 0);
            mv::chain3Add(polygon3, point);
            mvx_Release(point);
        }
        // Added as a polygon, not as a hole, so the ring's own normal is the one it is cut about.
        mv::tesselator3DAddPolygon(space, polygon3);
        // In space a lone polygon faces its own way, so only the lone hole has triangles.
        EXPECT_EQ(mv::tesselator3DTriangulate(space), std::string(name) == "a lone hole" ? 1 : 0);
        for (int64_t ref : {polygon, plan, space, polygon3})
            mvx_Release(ref);
    }
    // Nothing added, or objects of other classes: nothing to do.
    const int64_t space = mv::tesselator3DGet();
    EXPECT_EQ(mv::tesselator3DTriangulate(space), 0);
    // Reference 0 stands for no object and must give 0 as well.
    EXPECT_EQ(mv::tesselator3DTriangulate(0), 0);
    // The value -7 is no possible index, so it shows whether a call for a missing triangle wrote
    // to its targets.
    int32_t a = -7, b = -7, c = -7;
    mv::tesselatorTriangleAt(space, &a, &b, &c, 0);
    EXPECT_EQ(a, -7);
    mvx_Release(space);
}

} // namespace
