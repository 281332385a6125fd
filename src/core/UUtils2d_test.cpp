#include "core/UUtils2d.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "core/UUtils3d.h"

namespace vx {
namespace {

TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

TEST(UUtils2dFloat2d, AllNamesShareTheTwoDoubles) {
    static_assert(offsetof(TFloat2d, x) == 0 && offsetof(TFloat2d, y) == 8);
    TFloat2d p = P(1.25, -7.5);
    double raw[2];
    std::memcpy(raw, &p, sizeof raw);
    EXPECT_EQ(raw[0], 1.25);
    EXPECT_EQ(raw[1], -7.5);
    const double firsts[] = {p.min, p.t, p.station, p.length, p.a, p.ind[0]};
    const double seconds[] = {p.max, p.z, p.data, p.height, p.b, p.ind[1]};
    for (double v : firsts)
        EXPECT_EQ(v, 1.25);
    for (double v : seconds)
        EXPECT_EQ(v, -7.5);
    p.ind[1] = 3.0;
    EXPECT_EQ(p.y, 3.0);
}

TEST(UUtils2dFloat2d, ToleranceIsStrict) {
    EXPECT_FALSE(P(0, 0).isEqual(P(1e-8, 0)));
    EXPECT_TRUE(P(0, 0).isEqual(P(0.9e-8, -0.9e-8)));
    EXPECT_TRUE(P(0, 0).isEqual(P(0.4, 0), 0.5));
    EXPECT_FALSE(P(0, 0).isEqual(P(0, 0.5), 0.5));
    EXPECT_TRUE(P(1 + 0.9e-8, 1).isOne());
    EXPECT_FALSE(P(1, 1 + 2e-8).isOne());
    EXPECT_TRUE(P(0.9e-8, -0.9e-8).isZero());
    EXPECT_FALSE(P(0, -1e-8).isZero());
}

TEST(UUtils2dFloat2d, Validity) {
    EXPECT_TRUE(P(1.7e308, -1.7e308).isValid());
    EXPECT_FALSE(P(1.75e308, 0).isValid());
    EXPECT_FALSE(P(0, -1.75e308).isValid());
    EXPECT_FALSE(P(std::numeric_limits<double>::quiet_NaN(), 0).isValid());
    EXPECT_FALSE(P(0, std::numeric_limits<double>::infinity()).isValid());
}

TEST(UUtils2dRange, OverlapAndContainment) {
    const TFloat2d r = P(0, 1);
    EXPECT_TRUE(r.hasOverlap(P(1, 2)));
    EXPECT_TRUE(r.hasOverlap(-1, 0));
    EXPECT_FALSE(r.hasOverlap(1.0000001, 2));
    EXPECT_TRUE(r.containsOpen(0.5));
    EXPECT_FALSE(r.containsOpen(1e-9));
    EXPECT_FALSE(r.containsOpen(1 - 1e-9));
    EXPECT_TRUE(r.contains(0.0));
    EXPECT_TRUE(r.contains(1.0));
    EXPECT_FALSE(r.contains(1.0000001));
    EXPECT_TRUE(r.contains(1.05, 0.1));
    EXPECT_FALSE(r.contains(1.1, 0.1)); // strict
    EXPECT_TRUE(r.contains(P(0, 1)));
    EXPECT_FALSE(r.contains(P(-0.1, 0.5)));
    EXPECT_TRUE(r.contains(P(-0.05, 1.05), 0.1));
    EXPECT_TRUE(isInRange(1.0, r));
    EXPECT_TRUE(isInRangeEps(-0.05, r, 0.1));
    EXPECT_FALSE(isInRangeOpen(0.05, r, 0.1));
    EXPECT_TRUE(isInRangeOpen(0.5, r, 0.1));
}

TEST(UUtils2dRange, GrowShrinkAndTrim) {
    struct Case {
        const char* what;
        TFloat2d start;
        void (*op)(TFloat2d&);
        TFloat2d expected;
    };
    const Case cases[] = {
        {"minimize value leaves empty", P(0, 3), [](TFloat2d& r) { r.minimize(5); }, P(5, 3)},
        {"maximize value", P(0, 3), [](TFloat2d& r) { r.maximize(5); }, P(0, 5)},
        {"maximize never narrows", P(0, 3), [](TFloat2d& r) { r.maximize(P(1, 2)); }, P(0, 3)},
        {"minimize never widens", P(0, 3), [](TFloat2d& r) { r.minimize(P(-1, 4)); }, P(0, 3)},
        {"minimize intersects", P(0, 3), [](TFloat2d& r) { r.minimize(1, 4); }, P(1, 3)},
        {"maximize unites", P(0, 3), [](TFloat2d& r) { r.maximize(-2, 2); }, P(-2, 3)},
        {"below valid", P(0, 5), [](TFloat2d& r) { r.trimToValidRange(P(10, 20)); }, P(10, 10)},
        {"above valid", P(30, 40), [](TFloat2d& r) { r.trimToValidRange(P(10, 20)); }, P(20, 20)},
        {"straddling", P(5, 15), [](TFloat2d& r) { r.trimToValidRange(P(10, 20)); }, P(10, 15)},
        {"covering", P(0, 40), [](TFloat2d& r) { r.trimToValidRange(P(10, 20)); }, P(10, 20)},
        {"pan", P(1, 2), [](TFloat2d& r) { r.pan(0.5); }, P(1.5, 2.5)},
        {"expand", P(1, 2), [](TFloat2d& r) { r.expand(0.5); }, P(0.5, 2.5)},
        {"swap", P(1, 2), [](TFloat2d& r) { r.swap(); }, P(2, 1)},
    };
    for (const Case& c : cases) {
        TFloat2d r = c.start;
        c.op(r);
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
    }
}

TEST(UUtils2dRange, TrimToOutputLeavesSelf) {
    const TFloat2d r = P(5, 15);
    TFloat2d out = P(-1, -1);
    r.trimToValidRange(P(10, 20), out);
    EXPECT_EQ(out.min, 10.0);
    EXPECT_EQ(out.max, 15.0);
    EXPECT_EQ(r.min, 5.0);
    double v = -3;
    r.trimValue(v);
    EXPECT_EQ(v, 5.0);
    v = 99;
    r.trimValue(v);
    EXPECT_EQ(v, 15.0);
    v = 7;
    r.trimValue(v);
    EXPECT_EQ(v, 7.0);
}

TEST(UUtils2dRange, Measures) {
    const TFloat2d r = P(2, 6);
    EXPECT_EQ(r.middle(), 4.0);
    EXPECT_EQ(r.diam(), 4.0);
    EXPECT_EQ(getRangeLength(r), 4.0);
    EXPECT_EQ(r.interpolate(0.25), 3.0);
    EXPECT_EQ(P(6, 2).getMin(), 2.0);
    EXPECT_EQ(P(6, 2).getMax(), 6.0);
}

TEST(UUtils2dVector, Arithmetic) {
    TFloat2d r;
    add2d(P(1, 2), P(3, 5), r);
    EXPECT_TRUE(r.isEqual(P(4, 7)));
    subtract2d(P(1, 2), P(3, 5), r);
    EXPECT_TRUE(r.isEqual(P(-2, -3)));
    scale2d(P(1, -2), 3, r);
    EXPECT_TRUE(r.isEqual(P(3, -6)));
    multiply2d(P(2, 3), makeFloat3d(4, 5, 99), r);
    EXPECT_TRUE(r.isEqual(P(8, 15)));
    negate2d(r);
    EXPECT_TRUE(r.isEqual(P(-8, -15)));
    combine2d(P(1, 0), P(0, 1), 2, 3, r);
    EXPECT_TRUE(r.isEqual(P(2, 3)));
    combine2d(P(1, 0), P(0, 1), P(1, 1), P(2, 0), 1, 2, 3, 4, r);
    EXPECT_TRUE(r.isEqual(P(12, 5)));
    interpolate2d(P(0, 10), P(10, 20), 0.3, r);
    EXPECT_TRUE(r.isEqual(P(3, 13)));
    EXPECT_EQ(getDistance2d(P(1, 1), P(4, 5)), 5.0);
    EXPECT_EQ(getLength2dXY(3, 4), 5.0);
    EXPECT_EQ(getDotProduct2d(P(1, 2), P(3, 4)), 11.0);
    EXPECT_EQ(getCrossProduct2d(P(1, 0), P(0, 1)), 1.0);
    EXPECT_EQ(getCrossProduct2d(P(0, 1), P(1, 0)), -1.0);
}

TEST(UUtils2dVector, RotateIsCounterClockwise) {
    TFloat2d r;
    rotate2d(P(1, 0), std::numbers::pi / 2, r);
    EXPECT_TRUE(r.isEqual(P(0, 1)));
    rotate2d(P(1, 1), std::numbers::pi, r);
    EXPECT_TRUE(r.isEqual(P(-1, -1)));
}

TEST(UUtils2dVector, NormalizeKeepsTinyVectors) {
    TFloat2d v = P(0, 1e-9);
    EXPECT_EQ(normalize2d(v), 1e-9);
    EXPECT_EQ(v.y, 1e-9);
    v = P(3, 4);
    EXPECT_EQ(normalize2d(v), 5.0);
    EXPECT_TRUE(v.isEqual(P(0.6, 0.8)));
}

TEST(UUtils2dHelpers, DivideSafeAndQuadrant) {
    EXPECT_EQ(divideSafe(0, 5, 7), 7.0);
    EXPECT_EQ(divideSafe(0.9e-8, 5, 7), 7.0);
    EXPECT_EQ(divideSafe(2, 5, 7), 2.5);
    const TFloat2d c = P(1, 1);
    EXPECT_EQ(getQuadrant(c, P(2, 2)), 0);
    EXPECT_EQ(getQuadrant(c, P(0, 2)), 1);
    EXPECT_EQ(getQuadrant(c, P(0, 0)), 2);
    EXPECT_EQ(getQuadrant(c, P(2, 0)), 3);
    EXPECT_EQ(getQuadrant(c, c), 2);
    EXPECT_EQ(getQuadrant(c, P(2, 1)), 3);
    EXPECT_EQ(getQuadrant(c, P(1, 2)), 1);
}

} // namespace
} // namespace vx
