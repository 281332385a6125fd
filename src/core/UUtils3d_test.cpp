/*
 * Pins down the numeric behaviour of the 3D double point type and its free functions: storage
 * layout, tolerances, degenerate input and text form. The inputs are mostly small numbers whose
 * results can be checked by hand. Cases share no state, but several reuse one output variable, so
 * a check on it refers to the call just before.
 */
#include "core/UUtils3d.h"

#include <cstddef>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace vx {
namespace {

TFloat3d P(double Ax, double Ay, double Az) {
    return makeFloat3d(Ax, Ay, Az);
}

// The x, y, z members, the b and c names, the index array and the plan part followed by f3 are
// views of the same three doubles, so a write through one must show in the others.
TEST(UUtils3dFloat3d, NamesAndPlanPartShareStorage) {
    static_assert(offsetof(TFloat3d, x) == 0 && offsetof(TFloat3d, z) == 16);
    static_assert(offsetof(TFloat3d, f2d) == 0 && offsetof(TFloat3d, f3) == 16);
    TFloat3d p = P(1, 2, 3);
    double raw[3];
    std::memcpy(raw, &p, sizeof raw);
    EXPECT_EQ(raw[0], 1.0);
    EXPECT_EQ(raw[1], 2.0);
    EXPECT_EQ(raw[2], 3.0);
    EXPECT_EQ(p.c, 3.0);
    EXPECT_EQ(p.ind[1], 2.0);
    EXPECT_EQ(p.f2d.y, 2.0);
    EXPECT_EQ(p.f3, 3.0);
    // Overwrites only the first two doubles: x and b follow, z keeps its 3.
    p.f2d.init(7, 8);
    EXPECT_EQ(p.x, 7.0);
    EXPECT_EQ(p.b, 8.0);
    EXPECT_EQ(p.z, 3.0);
}

TEST(UUtils3dFloat3d, TestsAndInits) {
    TFloat3d p;
    p.init(TDouble3{1, 2, 3});
    EXPECT_TRUE(p.isEqual(P(1, 2, 3)));
    // The default tolerance lies below 2e-8, while an explicit 0.5 lets a difference of 0.4 pass.
    EXPECT_FALSE(p.isEqual(P(1, 2, 3 + 2e-8)));
    EXPECT_TRUE(p.isEqual(P(1.4, 2, 3), 0.5));
    p.init(makeFloat2d(4, 5), 6);
    EXPECT_TRUE(p.isEqual(P(4, 5, 6)));
    p.zero();
    EXPECT_TRUE(p.isZero());
    EXPECT_FALSE(P(0, 0, 1e-8).isZero());
    EXPECT_TRUE(P(1.7e308, 0, -1.7e308).isValid());
    EXPECT_FALSE(P(0, 0, std::numeric_limits<double>::quiet_NaN()).isValid());
    // A plan component of 0.3 beside 0.7 still passes as roughly vertical and 0.4 does not, so the
    // limit lies between them.
    EXPECT_TRUE(P(0.3, -0.3, 0.7).isAboutZ());
    EXPECT_FALSE(P(0.3, -0.4, 0.7).isAboutZ());
    // Either sign of the unit vector counts, but the length matters, and a plan part of 1e-8
    // already rules a vector out.
    EXPECT_TRUE(P(0, 0, -1).isZ());
    EXPECT_TRUE(UP_VECTOR_3D.isZ());
    EXPECT_FALSE(P(0, 0, 2).isZ());
    EXPECT_FALSE(P(1e-8, 0, 1).isZ());
}

TEST(UUtils3dVector, Arithmetic) {
    TFloat3d r;
    getCrossProduct3d(P(1, 0, 0), P(0, 1, 0), r);
    EXPECT_TRUE(r.isEqual(P(0, 0, 1)));
    // x = 3*7 - 4*6 = -3, y = 4*5 - 2*7 = 6, z = 2*6 - 3*5 = -3.
    getCrossProduct3d(P(2, 3, 4), P(5, 6, 7), r);
    EXPECT_TRUE(r.isEqual(P(-3, 6, -3)));
    TFloat3d a = P(2, 3, 4);
    getCrossProduct3d(a, P(5, 6, 7), a); // output may alias an input
    EXPECT_TRUE(a.isEqual(P(-3, 6, -3)));
    EXPECT_EQ(getDotProduct3d(P(1, 2, 3), P(4, 5, 6)), 32.0);
    // The differences are 2, 3 and 6, and sqrt(4 + 9 + 36) = 7.
    EXPECT_EQ(getDistance3d(P(1, 1, 1), P(3, 4, 7)), 7.0);
    EXPECT_EQ(getLength3dXYZ(2, 3, 6), 7.0);
    scale3d(P(1, 2, 3), -2, r);
    EXPECT_TRUE(r.isEqual(P(-2, -4, -6)));
    multiply3d(P(1, 2, 3), P(4, 5, 6), r);
    EXPECT_TRUE(r.isEqual(P(4, 10, 18)));
    add3d(P(1, 2, 3), P(4, 5, 6), r);
    EXPECT_TRUE(r.isEqual(P(5, 7, 9)));
    subtract3d(P(1, 2, 3), P(4, 5, 6), r);
    EXPECT_TRUE(r.isEqual(P(-3, -3, -3)));
    combine3d(P(1, 0, 0), P(0, 1, 0), 2, 3, r);
    EXPECT_TRUE(r.isEqual(P(2, 3, 0)));
    combine3d(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), 2, 3, 4, r);
    EXPECT_TRUE(r.isEqual(P(2, 3, 4)));
    combine3d(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(1, 1, 1), 2, 3, 4, 5, r);
    EXPECT_TRUE(r.isEqual(P(7, 8, 9)));
    // The fraction is measured from the first point: 0.1 of the way to 10 is 1.
    interpolate3d(P(0, 0, 0), P(10, 20, 30), 0.1, r);
    EXPECT_TRUE(r.isEqual(P(1, 2, 3)));
    setFloat3dFrom2d(makeFloat2d(1, 2), 3, r);
    EXPECT_TRUE(r.isEqual(P(1, 2, 3)));
}

TEST(UUtils3dVector, Normalize) {
    TFloat3d v = P(2, 3, 6);
    // The return value is the length before scaling, not the new one.
    EXPECT_EQ(normalize3d(v), 7.0);
    EXPECT_NEAR(getLength3d(v), 1.0, 1e-15);
    v = P(1e-9, 0, 0);
    // Too short to give a direction: the length is still returned, but the vector keeps its value
    // instead of being divided.
    EXPECT_EQ(normalize3d(v), 1e-9);
    EXPECT_EQ(v.x, 1e-9);
}

constexpr double PI = std::numbers::pi;

TEST(UUtils3dGeometry, ProfileAngle) {
    // A bend in plan is straight in the profile.
    EXPECT_NEAR(getProfileAngle(P(10, 0, 0), P(0, 0, 0), P(0, 10, 0)), PI, 1e-12);
    // Both legs run 5 in plan and the second climbs 5, so the profile bends by 45 degrees from
    // straight: 180 - 45 = 135.
    EXPECT_NEAR(getProfileAngle(P(0, 0, 0), P(3, 4, 0), P(6, 8, 5)), 3 * PI / 4, 1e-12);
    EXPECT_NEAR(getProfileAngle(P(0, 0, -5), P(0, 0, 0), P(5, 0, 0)), PI / 2, 1e-12);
    // A leg of zero length has no slope of its own, and the result is then exactly that of a
    // straight profile.
    EXPECT_NEAR(getProfileAngle(P(1, 1, 1), P(1, 1, 1), P(5, 0, 0)), PI, 0.0);
}

TEST(UUtils3dGeometry, Triangles) {
    // The plane z = 1 + 2x + 3y.
    auto plane = [](double Ax, double Ay) { return P(Ax, Ay, 1 + 2 * Ax + 3 * Ay); };
    const TFloat3d a = plane(0, 0), b = plane(4, 0), c = plane(0, 2);
    // The three corners, one point inside and one far outside, where the height must continue
    // along the same plane.
    const TFloat2d probes[] = {a.f2d, b.f2d, c.f2d, makeFloat2d(1, 0.5), makeFloat2d(-3, 7)};
    for (const TFloat2d& p : probes) {
        EXPECT_NEAR(getHeightInTriangle(p, a, b, c), 1 + 2 * p.x + 3 * p.y, 1e-12) << p.x << "," << p.y;
        EXPECT_NEAR(getHeightInTriangle(p, c, b, a), 1 + 2 * p.x + 3 * p.y, 1e-12) << "clockwise";
    }
    EXPECT_EQ(getHeightInTriangle(a.f2d, a, b, c), a.z);
    // No plan area: the mean height.
    EXPECT_DOUBLE_EQ(getHeightInTriangle(makeFloat2d(9, 9), P(0, 0, 1), P(1, 1, 2), P(2, 2, 6)), 3.0);

    EXPECT_TRUE(isInTriangle2d(a.f2d, a, b, c));
    EXPECT_TRUE(isInTriangle2d(makeFloat2d(2, 1), a, b, c)); // on the hypotenuse
    EXPECT_TRUE(isInTriangle2d(makeFloat2d(2, 0), a, b, c)); // on an edge
    // The centroid: (0 + 4 + 0) / 3 and (0 + 0 + 2) / 3.
    EXPECT_TRUE(isInTriangle2d(makeFloat2d(4.0 / 3, 2.0 / 3), a, b, c));
    EXPECT_FALSE(isInTriangle2d(makeFloat2d(4.0 / 3, 2.0 / 3), a, c, b)); // clockwise contains nothing
    EXPECT_FALSE(isInTriangle2d(makeFloat2d(3, 1), a, b, c));
    EXPECT_FALSE(isInTriangle2d(makeFloat2d(-0.001, 1), a, b, c));

    // The plan length is 5 and the limit is ten times that: a height of 50 is not steep, 50.001
    // is, whatever its sign.
    EXPECT_FALSE(isSteep3d(P(3, 4, 50)));
    EXPECT_TRUE(isSteep3d(P(3, 4, -50.001)));
    // Without plan length even a tiny height is steep, but the zero vector is not.
    EXPECT_TRUE(isSteep3d(P(0, 0, 1e-9)));
    EXPECT_FALSE(isSteep3d(P(0, 0, 0)));
}

// Bits 1 and 2 mean below and above in x, 4 and 8 in y, 16 and 32 in z; a point on a bound counts
// as inside.
TEST(UUtils3dGeometry, OutCodes) {
    const TFloat3d lo = P(0, 0, 0), hi = P(1, 1, 1);
    EXPECT_EQ(getOutCode3d(P(0.5, 0.5, 0.5), lo, hi), 0);
    EXPECT_EQ(getOutCode3d(P(0, 1, 1), lo, hi), 0);
    EXPECT_EQ(getOutCode3d(P(-1, 0.5, -1), lo, hi), 1 | 16);
    EXPECT_EQ(getOutCode3d(P(2, 2, 2), lo, hi), 2 | 8 | 32);
    EXPECT_EQ(getOutCode3dXYZ(0.5, -1, 0.5, lo, hi), 4);
}

TEST(UUtils3dGeometry, PlaneAgainstLine) {
    double s = 0, t = 0, u = 0;
    // The segment falls from z = 1 to z = -1 at plan position (1, 2), so it meets the plane
    // halfway.
    ASSERT_TRUE(solveIntersection3d(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 2, 1), P(1, 2, -1), s, t, u));
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_DOUBLE_EQ(t, 2.0);
    EXPECT_DOUBLE_EQ(u, 0.5);

    // Planes whose first direction is largest in y or z need the row swaps.
    struct Case {
        TFloat3d p0, d1, d2, a, dir;
    };
    const Case cases[] = {
        {P(1, 2, 3), P(0, 2, 0.5), P(1, 0, 0), P(5, -4, 9), P(0.3, 1, -2)},
        {P(-4, 0, 2), P(0.1, 0.2, 3), P(0, 1, 1), P(2, 2, 2), P(1, 0, 0)},
        {P(0, 0, 0), P(1, 1, 1), P(1, -1, 0), P(3, 0, 7), P(-1, -2, 0.5)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(solveIntersectionPlane3d(c.p0, c.d1, c.d2, c.a, c.dir, s, t, u));
        TFloat3d onPlane, onLine;
        // Both parameter forms must lead to the same point, which checks s, t and u without
        // listing expected values.
        combine3d(c.p0, c.d1, c.d2, 1, s, t, onPlane);
        combine3d(c.a, c.dir, 1, u, onLine);
        EXPECT_TRUE(onPlane.isEqual(onLine, 1e-10)) << onPlane.x << " " << onLine.x;
        TFloat3d b;
        add3d(c.a, c.dir, b);
        double s2, t2, u2;
        // With b one direction vector beyond a, the two-point form must yield the same parameters.
        ASSERT_TRUE(solveIntersection3d(c.p0, c.d1, c.d2, c.a, b, s2, t2, u2));
        EXPECT_NEAR(u2, u, 1e-12);
        EXPECT_NEAR(s2, s, 1e-12);
    }

    const Case failures[] = {
        {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 5), P(1, 1, 0)},  // line parallel to the plane
        {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0), P(3, -1, 0)}, // line in the plane
        {P(0, 0, 0), P(1, 1, 0), P(2, 2, 0), P(0, 0, 5), P(0, 0, 1)},  // directions span no plane
        {P(0, 0, 0), P(0, 0, 0), P(0, 1, 0), P(0, 0, 5), P(0, 0, 1)},  // vanishing direction
    };
    for (const Case& c : failures) {
        // A recognisable value shows that a failed solve leaves the outputs alone.
        s = t = u = -7;
        EXPECT_FALSE(solveIntersectionPlane3d(c.p0, c.d1, c.d2, c.a, c.dir, s, t, u));
        EXPECT_EQ(s, -7.0);
        EXPECT_EQ(u, -7.0);
    }
}

TEST(UUtils3dText, WritesAndReadsTriples) {
    EXPECT_EQ(P(1, -2.5, 1e-3).getText(8), "1, -2.5, 0.001");
    // The argument counts decimals, and trailing zeros are dropped.
    EXPECT_EQ(P(1.23456, 0, 9.87654).getText(3), "1.235, 0, 9.877");
    TFloat3d p = P(-9, -9, -9);
    p.setText(" 4 , 5.5,6 ");
    EXPECT_TRUE(p.isEqual(P(4, 5.5, 6)));
    // A missing or unreadable number becomes 0; the former -9 must not survive.
    p.setText("1, 2");
    EXPECT_TRUE(p.isEqual(P(1, 2, 0)));
    p.setText("1, x, 3");
    EXPECT_TRUE(p.isEqual(P(1, 0, 3)));
    TFloat3d back;
    // 651234.125 has nine significant digits, so this round trip would fail if 8 limited those
    // rather than the decimals.
    back.setText(P(651234.125, 5712345.5, 312.25).getText(8));
    EXPECT_TRUE(back.isEqual(P(651234.125, 5712345.5, 312.25)));
}

} // namespace
} // namespace vx
