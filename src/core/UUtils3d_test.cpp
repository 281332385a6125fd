#include "core/UUtils3d.h"

#include <cstddef>
#include <limits>

#include <gtest/gtest.h>

namespace vx {
namespace {

TFloat3d P(double Ax, double Ay, double Az) {
    return makeFloat3d(Ax, Ay, Az);
}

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
    p.f2d.init(7, 8);
    EXPECT_EQ(p.x, 7.0);
    EXPECT_EQ(p.b, 8.0);
    EXPECT_EQ(p.z, 3.0);
}

TEST(UUtils3dFloat3d, TestsAndInits) {
    TFloat3d p;
    p.init(TDouble3{1, 2, 3});
    EXPECT_TRUE(p.isEqual(P(1, 2, 3)));
    EXPECT_FALSE(p.isEqual(P(1, 2, 3 + 2e-8)));
    EXPECT_TRUE(p.isEqual(P(1.4, 2, 3), 0.5));
    p.init(makeFloat2d(4, 5), 6);
    EXPECT_TRUE(p.isEqual(P(4, 5, 6)));
    p.zero();
    EXPECT_TRUE(p.isZero());
    EXPECT_FALSE(P(0, 0, 1e-8).isZero());
    EXPECT_TRUE(P(1.7e308, 0, -1.7e308).isValid());
    EXPECT_FALSE(P(0, 0, std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_TRUE(P(0.3, -0.3, 0.7).isAboutZ());
    EXPECT_FALSE(P(0.3, -0.4, 0.7).isAboutZ());
    EXPECT_TRUE(P(0, 0, -1).isZ());
    EXPECT_TRUE(UP_VECTOR_3D.isZ());
    EXPECT_FALSE(P(0, 0, 2).isZ());
    EXPECT_FALSE(P(1e-8, 0, 1).isZ());
}

TEST(UUtils3dVector, Arithmetic) {
    TFloat3d r;
    getCrossProduct3d(P(1, 0, 0), P(0, 1, 0), r);
    EXPECT_TRUE(r.isEqual(P(0, 0, 1)));
    getCrossProduct3d(P(2, 3, 4), P(5, 6, 7), r);
    EXPECT_TRUE(r.isEqual(P(-3, 6, -3)));
    TFloat3d a = P(2, 3, 4);
    getCrossProduct3d(a, P(5, 6, 7), a); // output may alias an input
    EXPECT_TRUE(a.isEqual(P(-3, 6, -3)));
    EXPECT_EQ(getDotProduct3d(P(1, 2, 3), P(4, 5, 6)), 32.0);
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
    interpolate3d(P(0, 0, 0), P(10, 20, 30), 0.1, r);
    EXPECT_TRUE(r.isEqual(P(1, 2, 3)));
    setFloat3dFrom2d(makeFloat2d(1, 2), 3, r);
    EXPECT_TRUE(r.isEqual(P(1, 2, 3)));
}

TEST(UUtils3dVector, Normalize) {
    TFloat3d v = P(2, 3, 6);
    EXPECT_EQ(normalize3d(v), 7.0);
    EXPECT_NEAR(getLength3d(v), 1.0, 1e-15);
    v = P(1e-9, 0, 0);
    EXPECT_EQ(normalize3d(v), 1e-9);
    EXPECT_EQ(v.x, 1e-9);
}

} // namespace
} // namespace vx
