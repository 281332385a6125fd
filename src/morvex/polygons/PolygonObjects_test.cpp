/*
 * Drives the polygon services through counted int64_t references and compares the answers with
 * hand-computed values or with GEOS, reached by running Python with shapely. The helpers engine3D
 * and points3Of carry 3-D points into a chain and back, while the included test sets supply the
 * 2-D rings and meshes. Tests that need a judge write the same geometry as WKT text, let the
 * script print its verdict and compare it with the engine's result. References obtained from the
 * engine are given back with mvx_Release once their values have been read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "PolygonTestSets.h"
#include "morvex/catalogue/object_model_tags.h"

using namespace vx::test;
namespace mv = vx::morvex;

namespace {

// Each point goes in through a temporary point object that is released right after the add. The
// chain reference comes back unchanged, so a create call can be wrapped directly; the caller still
// owns that reference and must release it.
int64_t engine3D(int64_t Achain, const std::vector<MvxPoint3>& Apoints) {
    for (const MvxPoint3& p : Apoints) {
        const int64_t point = mvx_Point3_Create(p.x, p.y, p.z);
        mv::chain3Add(Achain, point);
        mvx_Release(point);
    }
    return Achain;
}

// chain3PointAt hands out a reference for each index, so the coordinates are copied out before the
// release; reading through the pointer afterwards would be too late.
std::vector<MvxPoint3> points3Of(int64_t Achain) {
    std::vector<MvxPoint3> points;
    for (int32_t i = 0; i < mv::chainNumPoints(Achain); ++i) {
        const int64_t point = mv::chain3PointAt(Achain, i);
        points.push_back(*mvx_Point3_Read(point));
        mvx_Release(point);
    }
    return points;
}

TEST(PolygonObjects, ClosedOutlinesLoseAndRegainTheirClosingPoint) {
    for (const TTestRing& closed : {TTestRing{{0, 0}, {4, 0}, {4, 3}, {0, 0}},
                                    TTestRing{{1, 1}, {5, 1}, {5, 5}, {3, 7}, {1, 5}, {1, 1}}}) {
        // n counts the repeated closing point: the triangle is written with 4 points but has 3
        // corners to store.
        const size_t n = closed.size();
        const int64_t polygon = mv::polygon2DGet(static_cast<int32_t>(n - 1));
        // Stopping one before the end leaves out the repeated first point, because the engine
        // implies the closing edge. Pushing the front corner again afterwards must restore the
        // outline exactly, which also fixes the start corner and the order.
        engineRing(TTestRing(closed.begin(), closed.end() - 1), polygon);
        EXPECT_EQ(mv::chainNumPoints(polygon), static_cast<int32_t>(n - 1));
        TTestRing back = ringOf(polygon);
        back.push_back(back.front());
        EXPECT_EQ(back, closed);
        mvx_Release(polygon);
    }
}

// By the shoelace sum the ring measures (0 + 12 + 17 + 0) / 2 = 14.5, positive because it turns
// counter-clockwise. Inverting must flip the sign and the hole flag together, for a plain polygon
// and a clipper polygon alike.
TEST(PolygonObjects, HoleAndAreaSignTurnTogether) {
    const TTestRing ring{{0, 0}, {4, 0}, {4, 3}, {1, 5}};
    const double area = testRingArea(ring);
    ASSERT_GT(area, 0);
    for (int64_t polygon : {engineRing(ring), engineRing(ring, mv::clipperPolygonGet(4))}) {
        EXPECT_DOUBLE_EQ(mv::ring2Area(polygon), area);
        EXPECT_EQ(mv::ring2IsHole(polygon), 0);
        mv::chainInvert(polygon);
        EXPECT_DOUBLE_EQ(mv::ring2Area(polygon), -area);
        EXPECT_EQ(mv::ring2IsHole(polygon), 1);
        // The perimeter does not depend on the direction of turn. The last term is the implied
        // edge from (1, 5) back to (0, 0), which would be missing if the ring were measured as an
        // open chain.
        EXPECT_DOUBLE_EQ(mv::ring2Perimeter(polygon), 4 + 3 + std::hypot(3, 2) + std::hypot(1, 5));
        mvx_Release(polygon);
    }
    // A 3-D polygon's projections change sign with it.
    const int64_t polygon3 = engine3D(mv::polygon3DCreate(), {{0, 0, 0}, {4, 0, 1}, {4, 3, 2}, {1, 5, 3}});
    // The corners have differing heights so that the projections on the upright planes have an
    // area too: 7 on xz and 2 on yz in size. With a flat ring those would be 0 and a sign change
    // could not show.
    std::vector<double> before;
    for (int32_t plane = 0; plane < 3; ++plane)
        before.push_back(mv::polygon3DArea(polygon3, plane));
    EXPECT_DOUBLE_EQ(before[0], area);
    mv::chainInvert(polygon3);
    for (int32_t plane = 0; plane < 3; ++plane)
        EXPECT_DOUBLE_EQ(mv::polygon3DArea(polygon3, plane), -before[plane]);
    // The plan is taken after the inversion, so it must come out clockwise, as a hole.
    const int64_t plan = mv::polygon3DXYPolygon(polygon3);
    EXPECT_EQ(mv::ring2IsHole(plan), 1);
    mvx_Release(plan);
    mvx_Release(polygon3);
}

TEST(PolygonObjects, MeshesKeepTheirOwnPolygons) {
    const int64_t mesh = mv::polyMesh2DCreate();
    const int64_t polygon = engineRing(testRectangle(0, 0, 2, 2));
    mv::ringSetAdd(mesh, polygon);
    // Changing or giving back the caller's polygon does not reach the mesh.
    mv::chainInvert(polygon);
    mvx_Release(polygon);
    const int64_t stored = mv::ringSetPolygonAt(mesh, 0);
    EXPECT_EQ(mvx_ClassOf(stored), MVX_CLASS_TPolygon2D);
    // Still +4: the inversion above changed the caller's polygon, not the copy taken by
    // ringSetAdd.
    EXPECT_DOUBLE_EQ(mv::ring2Area(stored), 4);
    // The stored polygon is handed out, not a copy of it.
    const int64_t again = mv::ringSetPolygonAt(mesh, 0);
    // Both calls give the same reference value but each counts one reference, hence two releases
    // below. An index out of range gives 0, which needs none.
    EXPECT_EQ(again, stored);
    EXPECT_EQ(mv::ringSetPolygonAt(mesh, 1), 0);
    EXPECT_EQ(mv::ringSetPolygonAt(mesh, -1), 0);
    mvx_Release(again);
    mvx_Release(stored);

    const int64_t other = enginePolyMesh({testRectangle(5, 5, 9, 9), testRectangle(6, 6, 7, 8, true)});
    mv::ringSetAddSet(mesh, other);
    // Adding the set to itself must double the three polygons it held at the start, giving 6 with
    // 4 corners each, and not go on to copy the ones just added.
    mv::ringSetAddSet(mesh, mesh);
    EXPECT_EQ(mv::ringSetNumPolygons(mesh), 6);
    EXPECT_EQ(mv::ringSetTotalNumPoints(mesh), 24);
    EXPECT_DOUBLE_EQ(mv::ringSetAreaFills(mesh), 2 * (4 + 16));
    // The area of holes is reported as a positive number, 1 x 2 for each copy, and is taken off in
    // the net area: 2 * (20 - 2) = 36. The perimeter adds hole edges like fill edges: 2 * (8 + 16
    // + 6) = 60.
    EXPECT_DOUBLE_EQ(mv::ringSetAreaHoles(mesh), 2 * 2);
    EXPECT_DOUBLE_EQ(mv::ringSetArea(mesh), 2 * (4 + 16 - 2));
    EXPECT_DOUBLE_EQ(mv::ringSetPerimeter(mesh), 2 * (8 + 16 + 6));
    const int64_t box = mv::ringSetBBox(mesh);
    EXPECT_EQ(mvx_Box2_Read(box)->state, 1);
    EXPECT_EQ(mvx_Box2_Read(box)->maxX, 9);
    mvx_Release(box);
    const int64_t empty = mv::polyMesh2DCreate();
    const int64_t emptyBox = mv::ringSetBBox(empty);
    EXPECT_EQ(mvx_Box2_Read(emptyBox)->state, 0);
    const int64_t request = mv::polyMesh2DRequestObject(mesh);
    EXPECT_EQ(mvx_ClassOf(request), MVX_CLASS_TRequestObjectContainer);
    for (int64_t ref : {mesh, other, empty, emptyBox, request})
        mvx_Release(ref);
}

// GEOS's "covers" for each point "x y" of the line, as a string of 0 and 1.
const char* const JUDGE_COVERS = R"(
import sys
from shapely import wkt
from shapely.geometry import Point
for line in open(sys.argv[1]):
    region, points = line.rstrip('\n').split(';')
    region = wkt.loads(region)
    print(''.join('1' if region.covers(Point(*map(float, p.split()))) else '0' for p in points.split(',') if p))
)";

TEST(PolygonObjects, PointsInsideAsGeosSeesThem) {
    std::mt19937 random(99);
    // A braced list is evaluated left to right, so the stars draw from the generator in a fixed
    // order. Nesting a fill in a hole in a fill exercises the sum of windings: 1, then 0, then 1
    // again towards the centre.
    const TTestSet set{randomStar(random, 0, 0, 30, 50, 60), randomStar(random, 0, 0, 10, 20, 30, true),
                       randomStar(random, 0, 0, 3, 6, 12), testRectangle(60, -5, 70, 5)};
    std::vector<MvxPoint2> points;
    std::uniform_real_distribution<double> coordinate(-60, 75);
    for (int i = 0; i < 3000; ++i)
        points.push_back({coordinate(random), coordinate(random)});
    // Corners and points on edges count as inside.
    for (const TTestRing& ring : set)
        for (size_t i = 0; i < ring.size(); ++i)
            points.push_back({ring[i].first, ring[i].second});
    // These two lie in the middle of the rectangle's bottom and left edges, where no corner can
    // decide the answer.
    points.push_back({65, -5});
    points.push_back({60, 0});
    const int64_t mesh = enginePolyMesh(set);
    std::string ours, list;
    for (const MvxPoint2& p : points) {
        const int64_t point = mvx_Point2_Create(p.x, p.y);
        ours += mv::ringSetIsPointInside(mesh, point) ? '1' : '0';
        mvx_Release(point);
        list += wktNumber(p.x) + " " + wktNumber(p.y) + ",";
    }
    mvx_Release(mesh);
    // The whole set and its points form one input line, so one verdict line comes back with a
    // digit for each point. The list ends in a comma; the script skips the empty piece after it.
    const std::vector<std::string> verdict = judgeLines(JUDGE_COVERS, {wktSet(set) + ";" + list});
    ASSERT_EQ(verdict.size(), 1u);
    EXPECT_EQ(ours, verdict[0]);
    // Both digits must occur, otherwise the match could come from points lying all inside or all
    // outside.
    EXPECT_NE(ours.find('1'), std::string::npos);
    EXPECT_NE(ours.find('0'), std::string::npos);
}

// Prints, for each input line, the position of the first fill that covers the hole, shared edges
// included, or -1 when none does.
const char* const JUDGE_FIRST_FILL = R"(
import sys
from shapely import wkt
for line in open(sys.argv[1]):
    fills, hole = line.rstrip('\n').split(';')
    fills, hole = wkt.loads(fills), wkt.loads(hole)
    print(next((i for i, f in enumerate(fills.geoms) if f.covers(hole)), -1))
)";

TEST(PolygonObjects, FirstFillContainingAHoleAsGeosSeesIt) {
    const TTestRing u = turned({{0, 0}, {6, 0}, {6, 5}, {4, 5}, {4, 2}, {2, 2}, {2, 5}, {0, 5}}, false);
    // The mesh lists fills and a hole; only fills count.
    const TTestSet mesh{u, testRectangle(0, 0, 20, 20, true), testRectangle(-1, -1, 30, 30),
                        testRectangle(40, 40, 50, 50)};
    // Expected mesh indices are 0, 2, 0, 3 and -1. The second hole has its corners in the arms of
    // the U but spans the gap from x = 2 to 4, so testing corners alone would wrongly give 0; the
    // ring at index 1 surrounds it but is a hole and is passed over.
    const std::vector<TTestRing> holes{
        testRectangle(0.5, 0.5, 1.5, 4, true), // in an arm of the U
        testRectangle(1, 3, 5, 4, true),       // corners in both arms, crossing the gap between
        testRectangle(0, 0, 6, 2, true),       // along the U's own edges
        testRectangle(42, 42, 45, 45, true),   testRectangle(25, 25, 45, 45, true), // in no fill
    };
    const int64_t engineMesh = enginePolyMesh(mesh);
    std::vector<std::string> lines;
    std::vector<int32_t> ours;
    TTestSet fills;
    // The judge sees fills only, so its positions differ from the mesh's: here fillIndex is {0, 2,
    // 3}, and a verdict of 1 means mesh index 2. This relies on wktSet keeping the order of the
    // rings.
    std::vector<int32_t> fillIndex; // mesh index of each fill
    for (size_t i = 0; i < mesh.size(); ++i)
        if (testRingArea(mesh[i]) > 0)
            fills.push_back(mesh[i]), fillIndex.push_back(static_cast<int32_t>(i));
    for (const TTestRing& hole : holes) {
        const int64_t polygon = engineRing(hole);
        ours.push_back(mv::ringSetFirstFillContaining(engineMesh, polygon));
        mvx_Release(polygon);
        // The hole is turned the other way for the judge, which needs it as a region of its own
        // rather than as something cut out.
        lines.push_back(wktSet(fills) + ";" + wktSet({turned(hole, false)}));
    }
    mvx_Release(engineMesh);
    const std::vector<std::string> verdicts = judgeLines(JUDGE_FIRST_FILL, lines);
    ASSERT_EQ(verdicts.size(), holes.size());
    for (size_t i = 0; i < holes.size(); ++i) {
        const int fill = std::stoi(verdicts[i]);
        // A verdict of -1 must be caught before the lookup, since it is no index into fillIndex.
        EXPECT_EQ(ours[i], fill < 0 ? -1 : fillIndex[fill]) << "hole " << i;
    }
}

TEST(PolygonObjects, SpacePolygonsMoveAndMeasure) {
    const int64_t polygon = engine3D(mv::polygon3DGet(4), {{0, 0, 1}, {4, 0, 1}, {4, 2, 5}, {0, 2, 5}});
    const int64_t delta = mvx_Vector3_Create(10, 20, -1);
    // The shift comes before the replacement below, so corner 3 ends at exactly (0, 3, 4) while
    // the others have moved, for example (4, 2, 5) to (14, 22, 4).
    mv::chain3Pan(polygon, delta);
    mvx_Release(delta);
    const int64_t changed = mvx_Point3_Create(0, 3, 4);
    mv::chain3SetPointAt(polygon, 3, changed);
    // Index 9 is past the four corners: the call must change nothing and not lengthen the chain.
    mv::chain3SetPointAt(polygon, 9, changed);
    mvx_Release(changed);
    const std::vector<MvxPoint3> points = points3Of(polygon);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(points[2].z, 4);
    EXPECT_EQ(points[3].y, 3);
    const int64_t box3 = mv::chain3BBox3D(polygon);
    const MvxBox3 b = *mvx_Box3_Read(box3);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.minX, 0);
    EXPECT_EQ(b.maxX, 14);
    EXPECT_EQ(b.minZ, 0);
    EXPECT_EQ(b.maxZ, 4);
    const int64_t xy = mv::chain3PointXYAt(polygon, 1);
    EXPECT_EQ(mvx_Point2_Read(xy)->y, 20);
    for (int64_t ref : {box3, xy, polygon})
        mvx_Release(ref);
    const int64_t empty = mv::polygon3DGetEmpty();
    const int64_t emptyBox = mv::chain3BBox2D(empty);
    EXPECT_EQ(mvx_Box2_Read(emptyBox)->state, 0);
    mvx_Release(emptyBox);
    mvx_Release(empty);
}

// The L splits into areas 12 and 6, so its centroid is about (2.33, 1.83) and the height there
// 8.625. The mean of the corners would be about (2.67, 2.33), so averaging corners fails here.
TEST(PolygonObjects, CentroidOfATiltedConcavePolygonIsGeosCentroid) {
    // The L-shaped plan polygon set on a slope z = 0.5 x + 0.25 y + 7.
    const TTestRing plan = turned({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, false);
    std::vector<MvxPoint3> space;
    for (const auto& [x, y] : plan)
        space.push_back({x, y, 0.5 * x + 0.25 * y + 7});
    const int64_t polygon = engine3D(mv::polygon3DCreate(), space);
    const int64_t centroid = mv::polygon3DCentroid(polygon);
    const MvxPoint3 c = *mvx_Point3_Read(centroid);
    mvx_Release(centroid);
    mvx_Release(polygon);
    const std::string out = runPython("from shapely import wkt\nc = wkt.loads('" + wktSet({plan}) +
                                      "').centroid\nprint(repr(c.x), repr(c.y))\n");
    // If the script prints no numbers, x and y end up 0, far from the true centroid, and the
    // comparison fails instead of passing by chance.
    double x = 0, y = 0;
    std::istringstream(out) >> x >> y;
    // On a plane the area centroid of the slope lies over the plan's centroid.
    EXPECT_NEAR(c.x, x, 1e-12);
    EXPECT_NEAR(c.y, y, 1e-12);
    EXPECT_NEAR(c.z, 0.5 * x + 0.25 * y + 7, 1e-12);
}

TEST(PolygonObjects, ThinningKeepsPointsApart) {
    struct TCase {
        const char* name;
        std::vector<MvxPoint3> points;
        double tolerance;
        size_t kept;
    };
    // Distance counts from the last kept point: heights 0, 0.3 and 0.6 at tolerance 0.5 keep the
    // first and last, although neighbours are only 0.3 apart. When thinning would leave a lone
    // point of several, the chain becomes empty, yet a chain that had one point from the start
    // keeps it.
    const std::vector<TCase> cases{
        {"spread out", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.5, 3},
        {"close neighbours", {{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {1, 0, 0}, {1, 0, 0.05}}, 0.5, 2},
        {"in height too", {{0, 0, 0}, {0, 0, 0.3}, {0, 0, 0.6}}, 0.5, 2},
        {"all within", {{0, 0, 0}, {0.1, 0.1, 0}, {0.2, 0, 0.1}}, 1, 0},
        {"not a number keeps all", {{0, 0, 0}, {0, 0, 0}}, std::nan(""), 2},
        {"a single point stays", {{5, 5, 5}}, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t line = engine3D(mv::polyline3DGet(8), c.points);
        mv::polyline3DThin(line, c.tolerance);
        const std::vector<MvxPoint3> kept = points3Of(line);
        ASSERT_EQ(kept.size(), c.kept);
        // The finite check skips the case with a NaN tolerance, because a comparison with NaN is
        // false and EXPECT_GE would fail on it.
        for (size_t i = 1; i < kept.size() && std::isfinite(c.tolerance); ++i)
            EXPECT_GE(
                std::hypot(kept[i].x - kept[i - 1].x, kept[i].y - kept[i - 1].y, kept[i].z - kept[i - 1].z),
                c.tolerance);
        mvx_Release(line);
    }
}

TEST(PolygonObjects, RawPointsAndRectanglesForTheCutter) {
    const int64_t line = engine3D(mv::polyline3DCreate(), {{1, 2, 3}, {4, 5, 6}});
    // The fourth element is a sentinel: a point fills three doubles, so -1 must survive.
    double raw[4] = {0, 0, 0, -1};
    mv::chain3RawPointAt(line, raw, 1);
    EXPECT_EQ(raw[0], 4);
    EXPECT_EQ(raw[2], 6);
    EXPECT_EQ(raw[3], -1); // nothing written past the point
    // Index 2 is one past the end and the next call passes no buffer; both must return quietly and
    // leave the earlier point in raw.
    mv::chain3RawPointAt(line, raw, 2);
    mv::chain3RawPointAt(line, nullptr, 0);
    EXPECT_EQ(raw[0], 4);
    mvx_Release(line);

    // A box as the outline cutter hands it over: corners counter-clockwise from the lowest.
    const int64_t rectangle = engineRing({{1, 2}, {5, 2}, {5, 4}, {1, 4}}, mv::clipperPolygonGet(4));
    EXPECT_EQ(mv::chainNumPoints(rectangle), 4);
    EXPECT_EQ(mv::ring2IsHole(rectangle), 0);
    const int64_t box = mv::chain2BBox(rectangle);
    EXPECT_EQ(mvx_Box2_Read(box)->minY, 2);
    mv::chainRemoveAt(rectangle, 3);
    // The first removal took the last corner, so index 3 is now out of range and this call must
    // leave the remaining three alone.
    mv::chainRemoveAt(rectangle, 3);
    EXPECT_EQ(mv::chainNumPoints(rectangle), 3);
    mvx_Release(box);
    mvx_Release(rectangle);
}

} // namespace
