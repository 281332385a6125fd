/*
 * Checks rays and triangles on small cases that can be worked out by hand. The ray tests cover
 * construction, the point at a height, the height beside a vertex, and box hits in space compared
 * with the plan. The triangle tests cover snapping, then centroid, normal and plane, ending with a
 * triangle that has no area.
 */
#include "scene/objects/types/UoglRay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/UBBox.h"

namespace vx {
namespace {

TEST(oglRay, OrthoRayAndItsPlanPointAtAHeight) {
    ToglRay ray;
    ray.initOrtho(makeFloat2d(3, 4));
    EXPECT_EQ(ray.m_origin.getText(3), "3, 4, 10000");
    EXPECT_EQ(ray.m_direction.getText(3), "0, 0, -1");
    EXPECT_EQ(ray.m_zp.getText(3), "3, 4, 9999");
    TFloat2d p;
    ASSERT_TRUE(ray.intersectPlaneZ(100, p));
    EXPECT_EQ(p.getText(3), "3, 4");

    // A slanted ray reaches the height further along; a horizontal one answers its origin.
    ray.initAZ(makeFloat3d(0, 0, 10), makeFloat3d(2, 1, 8));
    // The direction is (2, 1, -2), so height 0 is reached at t = (0 - 10) / -2 = 5, far past the
    // end point at t = 1.
    ASSERT_TRUE(ray.intersectPlaneZ(0, p));
    EXPECT_EQ(p.getText(3), "10, 5");
    ray.initOD(makeFloat3d(1, 2, 3), makeFloat3d(1, 0, 0));
    ASSERT_TRUE(ray.intersectPlaneZ(-50, p));
    EXPECT_EQ(p.getText(3), "1, 2");

    TFloat3d at;
    ray.initOD(makeFloat3d(1, 1, 1), makeFloat3d(0, 3, 4));
    // Origin plus twice the direction: 1 + 2 * 3 = 7 and 1 + 2 * 4 = 9.
    ray.get(2, at);
    EXPECT_EQ(at.getText(3), "1, 7, 9");
    // The length is 5, so 3 and 4 become 0.6 and 0.8. The end point remains, and from here on it
    // no longer equals origin plus direction.
    ray.normalizeDirection();
    EXPECT_EQ(ray.m_direction.getText(3), "0, 0.6, 0.8");
    EXPECT_EQ(ray.m_zp.getText(3), "1, 4, 5");
}

TEST(oglRay, HeightOverTheFootOfAVertex) {
    struct Case {
        const char* name;
        TFloat3d origin, direction, vertex;
        bool solved;
        double z;
    };
    // In the second case the vertex has x = 4, which the ray reaches at t = 2, so its height there
    // is 2 + 2 * 1 = 4. The vertex's y and height drop out.
    const Case cases[] = {
        {"rising along x", makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 1), makeFloat3d(5, 3, 0), true, 5},
        {"the vertex height does not matter", makeFloat3d(0, 0, 2), makeFloat3d(2, 0, 1),
         makeFloat3d(4, -7, 99), true, 4},
        {"vertical", makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 1), makeFloat3d(5, 3, 0), false, -1},
        {"no direction", makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 0), makeFloat3d(5, 3, 0), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToglRay ray;
        ray.initOD(c.origin, c.direction);
        // The value -1 is what the unsolved cases expect to find again, which proves that z was
        // not written.
        double z = -1;
        EXPECT_EQ(ray.intersectZ(c.vertex, z), c.solved);
        EXPECT_NEAR(z, c.z, 1e-12);
    }
}

TEST(oglRay, BoxTestsInSpaceAndInPlan) {
    TBBox3d box;
    box.init(0, 0, 0, 1, 1, 1);
    ToglRay ray;
    ray.initOD(makeFloat3d(-1, 0.5, 5), makeFloat3d(1, 0, 0));
    EXPECT_FALSE(ray.isBoxIntersection(box, 0, 1e30)); // passes above
    // The same ray without its height: it runs along y = 0.5 and crosses the box's x range from 0
    // to 1.
    ToglRay2d plan;
    plan.init(ray.m_origin.f2d, ray.m_direction.f2d);
    EXPECT_TRUE(plan.isBoxIntersection(box, 0, 1e30)); // the plan ignores the height
    plan.init(makeFloat2d(-1, 2), makeFloat2d(1, 0));
    EXPECT_FALSE(plan.isBoxIntersection(box, 0, 1e30));
}

TEST(oglTriangle, SnapOnlyToTheOneNearestCornerWithinTheTolerance) {
    ToglTriangle t;
    t.init(makeFloat3d(0, 0, 0), makeFloat3d(2, 0, 0), makeFloat3d(0, 5, 0));
    struct Case {
        const char* name;
        TFloat3d point;
        double tolerance;
        TFloat3d result;
    };
    // Near A the distance is about 0.14, inside 0.5. The third point is 1 away from C, which is
    // too far. In the last case both distances are 1 and the tolerance of 2 would allow a move, so
    // the tie alone prevents it.
    const Case cases[] = {
        {"near A", makeFloat3d(0.1, 0.1, 0), 0.5, makeFloat3d(0, 0, 0)},
        {"near B", makeFloat3d(1.9, 0, 0.1), 0.5, makeFloat3d(2, 0, 0)},
        {"near C but beyond the tolerance", makeFloat3d(0, 4, 0), 0.5, makeFloat3d(0, 4, 0)},
        {"as far from A as from B", makeFloat3d(1, 0, 0), 2, makeFloat3d(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFloat3d p = c.point;
        t.snap(p, c.tolerance);
        EXPECT_EQ(p.getText(6), c.result.getText(6));
    }
}

TEST(oglTriangle, CentroidNormalAndPlane) {
    ToglTriangle t;
    t.init(makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0));
    TFloat3d zero;
    TFloat3d nn;
    ASSERT_TRUE(t.get(zero, nn));
    EXPECT_NEAR(zero.x, 1.0 / 3, 1e-15);
    EXPECT_NEAR(zero.y, 1.0 / 3, 1e-15);
    EXPECT_EQ(nn.getText(6), "0, 0, 1");
    ToglPlane plane;
    ASSERT_TRUE(t.get(plane));
    EXPECT_TRUE(plane.isValid());
    // The triangle lies in the plane z = 0, so the distance is the point's height.
    EXPECT_NEAR(plane.getDistance(makeFloat3d(5, 5, 2)), 2, 1e-12);

    ToglTriangle line;
    // The corners lie on one line, which gives a zero normal.
    line.init(makeFloat3d(0, 0, 0), makeFloat3d(1, 1, 1), makeFloat3d(3, 3, 3));
    EXPECT_FALSE(line.get(zero, nn));
    ToglPlane untouched;
    // A plane away from the line's centroid at 4/3, so an overwritten one would show.
    untouched.initGenerally(makeFloat3d(7, 7, 7), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0));
    EXPECT_FALSE(line.get(untouched));
    EXPECT_EQ(untouched.m_zero.getText(3), "7, 7, 7");
}

} // namespace
} // namespace vx
