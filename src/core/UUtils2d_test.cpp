/*
 * Exercises the 2-D point, range, vector and polygon helpers with exact numbers. One pair type
 * plays two roles: a plan position (x, y) and a range (min, max), which is why range and vector
 * tests share the builder P. Most larger tests run a table of cases through one loop and print the
 * case on failure. Outputs are often preset to an unlikely value such as -99, so a check can tell
 * "written" from "left alone". Tests share no mutable state and can run in any order.
 */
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
    // The offsets are checked at compile time because the memcpy below, like any raw storage of
    // the pair, relies on x filling bytes 0 to 7 and y bytes 8 to 15.
    static_assert(offsetof(TFloat2d, x) == 0 && offsetof(TFloat2d, y) == 8);
    TFloat2d p = P(1.25, -7.5);
    double raw[2];
    std::memcpy(raw, &p, sizeof raw);
    EXPECT_EQ(raw[0], 1.25);
    EXPECT_EQ(raw[1], -7.5);
    // Each name in the first list must read the double stored as x, each in the second the one
    // stored as y. Both values are exact in binary, so EXPECT_EQ needs no tolerance.
    const double firsts[] = {p.min, p.t, p.station, p.length, p.a, p.ind[0]};
    const double seconds[] = {p.max, p.z, p.data, p.height, p.b, p.ind[1]};
    for (double v : firsts)
        EXPECT_EQ(v, 1.25);
    for (double v : seconds)
        EXPECT_EQ(v, -7.5);
    // A write through the index must show up under the name y, since both are the same storage and
    // not copies.
    p.ind[1] = 3.0;
    EXPECT_EQ(p.y, 3.0);
}

TEST(UUtils2dFloat2d, ToleranceIsStrict) {
    // A difference of exactly 1e-8 already fails with the default tolerance while 0.9e-8 passes.
    // The same holds for an explicit tolerance: 0.4 is within 0.5, but 0.5 is not.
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
    // 1.75e308 is still a finite double, yet it is rejected: the valid span ends somewhere between
    // 1.7e308 and 1.75e308, on both signs. NaN and infinity in either coordinate fail too.
    EXPECT_FALSE(P(1.75e308, 0).isValid());
    EXPECT_FALSE(P(0, -1.75e308).isValid());
    EXPECT_FALSE(P(std::numeric_limits<double>::quiet_NaN(), 0).isValid());
    EXPECT_FALSE(P(0, std::numeric_limits<double>::infinity()).isValid());
}

TEST(UUtils2dRange, OverlapAndContainment) {
    const TFloat2d r = P(0, 1);
    // Ranges that share just one end point overlap, here at 1 and in the next line at 0.
    EXPECT_TRUE(r.hasOverlap(P(1, 2)));
    EXPECT_TRUE(r.hasOverlap(-1, 0));
    EXPECT_FALSE(r.hasOverlap(1.0000001, 2));
    EXPECT_TRUE(r.containsOpen(0.5));
    // The open test keeps a default margin at both ends: 1e-9 is greater than 0 but still counts
    // as lying on the end.
    EXPECT_FALSE(r.containsOpen(1e-9));
    EXPECT_FALSE(r.containsOpen(1 - 1e-9));
    EXPECT_TRUE(r.contains(0.0));
    EXPECT_TRUE(r.contains(1.0));
    EXPECT_FALSE(r.contains(1.0000001));
    EXPECT_TRUE(r.contains(1.05, 0.1));
    EXPECT_FALSE(r.contains(1.1, 0.1)); // strict
    EXPECT_TRUE(r.contains(P(0, 1)));
    EXPECT_FALSE(r.contains(P(-0.1, 0.5)));
    // The tolerance widens the range at both ends, so -0.05 to 1.05 fits into 0 to 1 with 0.1.
    EXPECT_TRUE(r.contains(P(-0.05, 1.05), 0.1));
    EXPECT_TRUE(isInRange(1.0, r));
    EXPECT_TRUE(isInRangeEps(-0.05, r, 0.1));
    // In the open test the tolerance narrows the range instead: 0.05 lies inside 0 to 1 but closer
    // than 0.1 to its end, while the same tolerance let -0.05 pass one line earlier.
    EXPECT_FALSE(isInRangeOpen(0.05, r, 0.1));
    EXPECT_TRUE(isInRangeOpen(0.5, r, 0.1));
}

TEST(UUtils2dRange, GrowShrinkAndTrim) {
    struct Case {
        const char* what;
        TFloat2d start;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*op)(TFloat2d&);
        TFloat2d expected;
    };
    // The names refer to the range, not to its ends: minimize narrows (min can only rise, max can
    // only fall) and maximize widens. Narrowing 0 to 3 by the value 5 leaves min 5 and max 3, an
    // empty range that is not repaired. trimToValidRange clamps both ends, so a range wholly below
    // 10 to 20 collapses to 10, 10 and does not become empty.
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
        // The operation changes its argument in place, so it works on a copy of the constant table
        // entry.
        TFloat2d r = c.start;
        c.op(r);
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
    }
}

TEST(UUtils2dRange, TrimToOutputLeavesSelf) {
    const TFloat2d r = P(5, 15);
    // The preset of -1, -1 makes sure that both ends are written. The overload with an output
    // leaves the range itself at 5, 15, which the value checks below then use as bounds.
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
    // The parameter runs from 0 at min to 1 at max: 2 + 0.25 * 4 = 3.
    EXPECT_EQ(r.interpolate(0.25), 3.0);
    // getMin and getMax compare the two values, so they also work on a pair stored in reverse
    // order.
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
    // The second factor is a 3-D point of which just the plan part counts; the 99 would show up if
    // the height got in.
    multiply2d(P(2, 3), makeFloat3d(4, 5, 99), r);
    EXPECT_TRUE(r.isEqual(P(8, 15)));
    // Works in place on the 8, 15 left by the multiplication above, so these two steps belong
    // together.
    negate2d(r);
    EXPECT_TRUE(r.isEqual(P(-8, -15)));
    combine2d(P(1, 0), P(0, 1), 2, 3, r);
    EXPECT_TRUE(r.isEqual(P(2, 3)));
    // The four weights follow the four vectors in order: x is 1*1 + 2*0 + 3*1 + 4*2 = 12 and y is
    // 2*1 + 3*1 = 5.
    combine2d(P(1, 0), P(0, 1), P(1, 1), P(2, 0), 1, 2, 3, 4, r);
    EXPECT_TRUE(r.isEqual(P(12, 5)));
    interpolate2d(P(0, 10), P(10, 20), 0.3, r);
    EXPECT_TRUE(r.isEqual(P(3, 13)));
    EXPECT_EQ(getDistance2d(P(1, 1), P(4, 5)), 5.0);
    EXPECT_EQ(getLength2dXY(3, 4), 5.0);
    EXPECT_EQ(getDotProduct2d(P(1, 2), P(3, 4)), 11.0);
    // The sign tells the turn from the first vector to the second: positive for counter-clockwise,
    // negative once the arguments are exchanged.
    EXPECT_EQ(getCrossProduct2d(P(1, 0), P(0, 1)), 1.0);
    EXPECT_EQ(getCrossProduct2d(P(0, 1), P(1, 0)), -1.0);
}

TEST(UUtils2dVector, RotateIsCounterClockwise) {
    TFloat2d r;
    rotate2d(P(1, 0), std::numbers::pi / 2, r);
    // Compared with the tolerance because the cosine of the rounded pi / 2 is a tiny number and
    // not exactly 0.
    EXPECT_TRUE(r.isEqual(P(0, 1)));
    rotate2d(P(1, 1), std::numbers::pi, r);
    EXPECT_TRUE(r.isEqual(P(-1, -1)));
}

TEST(UUtils2dVector, NormalizeKeepsTinyVectors) {
    TFloat2d v = P(0, 1e-9);
    // The return value is the length before scaling. A vector of 1e-9 is too short to give a
    // reliable direction and stays as it is, so a caller has to look at the returned length before
    // treating the result as a unit vector.
    EXPECT_EQ(normalize2d(v), 1e-9);
    EXPECT_EQ(v.y, 1e-9);
    v = P(3, 4);
    EXPECT_EQ(normalize2d(v), 5.0);
    EXPECT_TRUE(v.isEqual(P(0.6, 0.8)));
}

TEST(UUtils2dHelpers, DivideSafeAndQuadrant) {
    // The divisor comes first, then the dividend, then the fallback: 5 / 2 gives 2.5, while a
    // divisor of 0 or 0.9e-8 gives the fallback 7.
    EXPECT_EQ(divideSafe(0, 5, 7), 7.0);
    EXPECT_EQ(divideSafe(0.9e-8, 5, 7), 7.0);
    EXPECT_EQ(divideSafe(2, 5, 7), 2.5);
    const TFloat2d c = P(1, 1);
    // Quadrants count counter-clockwise from the upper right, 0 to 3. A point on a dividing line
    // goes to the left or lower side: the centre itself gives 2, a point straight to the right 3
    // and one straight above 1.
    EXPECT_EQ(getQuadrant(c, P(2, 2)), 0);
    EXPECT_EQ(getQuadrant(c, P(0, 2)), 1);
    EXPECT_EQ(getQuadrant(c, P(0, 0)), 2);
    EXPECT_EQ(getQuadrant(c, P(2, 0)), 3);
    EXPECT_EQ(getQuadrant(c, c), 2);
    EXPECT_EQ(getQuadrant(c, P(2, 1)), 3);
    EXPECT_EQ(getQuadrant(c, P(1, 2)), 1);
}

constexpr double PI = std::numbers::pi;

TEST(UUtils2dGeometry, Angles) {
    struct Case {
        TFloat2d a, v, b;
        double expected;
    };
    // The angle is the one between the legs from v to a and to b, so a straight line gives pi and
    // not 0; a leg too short to have a direction is treated as straight too. The last case guards
    // precision: its cosine differs from 1 by about 5e-19, which a double cannot hold, so an acos
    // of it would return 0 and miss the limit of 1e-12.
    const Case angles[] = {
        {P(0, 0), P(1, 1), P(2, 2), PI},        // straight continuation
        {P(5, 0), P(0, 0), P(0, 3), PI / 2},    // right angle
        {P(2, 0), P(0, 0), P(1, 1), PI / 4},    //
        {P(1, 1), P(1, 1), P(4, 0), PI},        // leg of length 0
        {P(3, 0), P(0, 0), P(1e-9, 0), PI},     // leg shorter than the tolerance
        {P(1, 0), P(0, 0), P(1, 0), 0.0},       // legs in one direction
        {P(1, 1e-9), P(0, 0), P(1e9, 0), 1e-9}, // nearly parallel legs
    };
    for (const Case& c : angles)
        EXPECT_NEAR(getAngle2d(c.a, c.v, c.b), c.expected, 1e-12) << c.a.x << "," << c.a.y;

    // The difference is the first direction's angle minus the second's, brought to the range from
    // 0 up to 2 pi. Up against right is 90 degrees; exchanged, -90 becomes 270.
    EXPECT_NEAR(getDirectionDiff(P(0, 1), P(1, 0)), PI / 2, 1e-15);
    EXPECT_NEAR(getDirectionDiff(P(1, 0), P(0, 1)), 3 * PI / 2, 1e-15);
    EXPECT_EQ(getDirectionDiff(P(2, 2), P(1, 1)), 0.0);
    // The angles are about -pi + 1e-12 and pi - 1e-12. Their difference of -2 pi + 2e-12 needs one
    // full turn added to give 2e-12.
    EXPECT_NEAR(getDirectionDiff(P(-1, -1e-12), P(-1, 1e-12)), 2e-12, 1e-15); // across the cut of atan2
    EXPECT_NEAR(getDirectionDiff(P(-1, 1e-12), P(-1, -1e-12)), 2 * PI - 2e-12, 1e-15);
}

TEST(UUtils2dGeometry, PolygonArea) {
    const TOpenFloat2dArray ccw = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
    const TOpenFloat2dArray cw = {P(0, 0), P(0, 1), P(1, 1), P(1, 0)};
    // Repeating the first point at the end adds an edge of length 0 and so no area; open and
    // closed forms give the same result.
    const TOpenFloat2dArray closed = {P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)};
    EXPECT_EQ(getPolygonArea2d(ccw), 1.0);
    EXPECT_EQ(getPolygonArea2d(cw), -1.0);
    EXPECT_EQ(getPolygonArea2d(closed), 1.0);
    // An L shape away from the origin.
    const TOpenFloat2dArray ell = {P(10, 10), P(14, 10), P(14, 11), P(11, 11), P(11, 13), P(10, 13)};
    // The two bars of the L cover 4 * 1 and 1 * 2, together 6. Being off the origin, the shape
    // also shows that the position cancels out.
    EXPECT_DOUBLE_EQ(getPolygonArea2d(ell), 6.0);
    EXPECT_EQ(getPolygonArea2d(TOpenFloat2dArray{}), 0.0);
    EXPECT_EQ(getPolygonArea2d(TOpenFloat2dArray{P(3, 4)}), 0.0);
    EXPECT_EQ(getTriangleArea2d(P(0, 0), P(4, 0), P(0, 3)), 6.0);
    EXPECT_EQ(getTriangleArea2d(P(0, 0), P(0, 3), P(4, 0)), -6.0);
    EXPECT_EQ(getTriangleArea2d(P(0, 0), P(1, 1), P(3, 3)), 0.0); // collinear
}

TEST(UUtils2dGeometry, ConvexPolygonContainment) {
    const TOpenFloat2dArray open = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
    const TOpenFloat2dArray closed = {P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)};
    EXPECT_TRUE(isInConvexPolygon2d(0.5, 0.5, open, true));
    EXPECT_TRUE(isInConvexPolygon2d(0.5, 0.5, closed, true));
    // The last argument states the orientation of the points, true for counter-clockwise. It is
    // not detected: with the wrong value the centre of the square counts as outside.
    EXPECT_FALSE(isInConvexPolygon2d(0.5, 0.5, closed, false));
    // Beyond the left side: only the closed form tests that edge.
    EXPECT_TRUE(isInConvexPolygon2d(-0.5, 0.5, open, true));
    EXPECT_FALSE(isInConvexPolygon2d(-0.5, 0.5, closed, true));
    // On an edge line or at a vertex: not strictly inside.
    EXPECT_FALSE(isInConvexPolygon2d(0.5, 0.0, closed, true));
    EXPECT_FALSE(isInConvexPolygon2d(1.0, 1.0, closed, true));
    EXPECT_FALSE(isInConvexPolygon2d(0.0, 0.5, closed, true));
    const TOpenFloat2dArray clockwise = {P(0, 0), P(0, 1), P(1, 1), P(1, 0), P(0, 0)};
    EXPECT_TRUE(isInConvexPolygon2d(0.5, 0.5, clockwise, false));
    EXPECT_FALSE(isInConvexPolygon2d(1.5, 0.5, clockwise, false));
    // With fewer than two points there is no edge to fail, so even 9, 9 counts as inside. Callers
    // that may hold such polygons have to check the size first.
    EXPECT_TRUE(isInConvexPolygon2d(9, 9, TOpenFloat2dArray{P(0, 0)}, true));
    EXPECT_TRUE(isInConvexPolygon2d(9, 9, TOpenFloat2dArray{}, false));
}

TEST(UUtils2dGeometry, OutCodesAndBoxes) {
    const TFloat2d lo = P(0, 0), hi = P(10, 5);
    struct Case {
        TFloat2d p;
        int32_t code;
    };
    // The code is a sum of bits: 1 left, 2 right, 4 below, 8 above, so the corner regions give 1 +
    // 4 = 5 and 2 + 8 = 10. The border belongs to the box, and there is no tolerance: -1e-12 is
    // already left of it.
    const Case cases[] = {
        {P(5, 2), 0},  {P(0, 2), 0}, {P(10, 5), 0},  {P(-1, 2), 1},  {P(11, 2), 2},
        {P(5, -1), 4}, {P(5, 6), 8}, {P(-1, -1), 5}, {P(11, 6), 10}, {P(-1e-12, 0), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getOutCode2d(c.p, lo, hi), c.code) << c.p.x << "," << c.p.y;
        EXPECT_EQ(getOutCode2dXY(c.p.x, c.p.y, lo, hi), c.code);
    }
    // Touching boxes overlap; strict containment needs a margin on every side.
    EXPECT_FALSE(isBoxOutside2d(lo, hi, P(10, 5), P(12, 8)));
    EXPECT_TRUE(isBoxOverlap2d(lo, hi, P(10, 0), P(12, 8)));
    EXPECT_TRUE(isBoxOutside2d(lo, hi, P(10.001, 0), P(12, 8)));
    EXPECT_TRUE(isBoxOutside2d(lo, hi, P(0, -3), P(10, -0.5)));
    EXPECT_TRUE(isBoxContaining2d(lo, hi, P(1, 1), P(9, 4)));
    EXPECT_FALSE(isBoxContaining2d(lo, hi, P(0, 1), P(9, 4)));
    EXPECT_FALSE(isBoxContaining2d(lo, hi, lo, hi));
    // The same question as isBoxContaining2d with the two boxes exchanged: does the first lie
    // strictly within the second?
    EXPECT_TRUE(isBoxInside2d(P(1, 1), P(9, 4), lo, hi));
    EXPECT_FALSE(isBoxInside2d(lo, hi, P(1, 1), P(9, 4)));
}

TEST(UUtils2dGeometry, LineIntersectionParameters) {
    TFloat2d t;
    // Each line is given as a point and a direction, not as two points. They meet at (1, 0), which
    // is 0.5 of (2, 0) on the first line and 0.25 of (0, 4) on the second; t.x belongs to the
    // first and t.y to the second.
    ASSERT_TRUE(getLineIntersection2d(P(0, 0), P(2, 0), P(1, -1), P(0, 4), t));
    EXPECT_DOUBLE_EQ(t.x, 0.5);
    EXPECT_DOUBLE_EQ(t.y, 0.25);
    ASSERT_TRUE(getLineIntersection2d(P(1, -1), P(0, 4), P(0, 0), P(2, 0), t)); // the other branch
    EXPECT_DOUBLE_EQ(t.x, 0.25);
    EXPECT_DOUBLE_EQ(t.y, 0.5);
    // The parameters are not limited to 0 to 1: the lines meet at (2, 2), two steps along either
    // direction.
    ASSERT_TRUE(getLineIntersection2d(P(0, 0), P(1, 1), P(4, 0), P(-1, 1), t));
    EXPECT_DOUBLE_EQ(t.x, 2.0);
    EXPECT_DOUBLE_EQ(t.y, 2.0);
    const TFloat2d failures[][4] = {
        {P(0, 0), P(1, 1), P(0, 1), P(2, 2)},   // parallel
        {P(0, 0), P(1, 1), P(3, 3), P(-1, -1)}, // collinear
        {P(0, 0), P(0, 0), P(0, 1), P(1, 0)},   // vanishing direction
        {P(0, 0), P(0, 1), P(1, 0), P(0, 3)},   // both vertical
        {P(0, 0), P(0, 0), P(1, 0), P(0, 0)},   // both vanishing
    };
    for (const auto& f : failures) {
        // Reset for each case, so that a write by an earlier case cannot hide or fake one here.
        t = P(-7, -7);
        EXPECT_FALSE(getLineIntersection2d(f[0], f[1], f[2], f[3], t));
        EXPECT_EQ(t.x, -7.0); // not written
    }
}

TEST(UUtils2dGeometry, SegmentIntersectionModes) {
    struct Case {
        const char* what;
        TFloat2d a1, a2, b1, b2;
        // The expected answers for the four modes, from the strictest to plain unbounded lines.
        bool interior, closed, tolerant, lines;
        TFloat2d point;
    };
    // In these cases each mode accepts all that the one before it accepts. Shared end points need
    // the closed mode, a gap of 0.00005 needs the tolerant one, and a crossing at x = 3 on a
    // segment that ends at x = 1 counts just for lines.
    const Case cases[] = {
        {"crossing", P(0, 0), P(4, 4), P(0, 4), P(4, 0), true, true, true, true, P(2, 2)},
        {"meeting at ends", P(0, 0), P(2, 2), P(2, 2), P(4, 0), false, true, true, true, P(2, 2)},
        {"end on the other's interior", P(0, 0), P(4, 0), P(2, 0), P(2, 3), false, true, true, true, P(2, 0)},
        {"first segment's start on the other's interior", P(2, 0), P(2, 3), P(0, 0), P(4, 0), false, true,
         true, true, P(2, 0)},
        {"first segment's end on the other's interior", P(2, 3), P(2, 0), P(0, 0), P(4, 0), false, true, true,
         true, P(2, 0)},
        {"just short", P(0, 0), P(1, 0), P(1.00005, -1), P(1.00005, 1), false, false, true, true,
         P(1.00005, 0)},
        {"lines cross outside", P(0, 0), P(1, 0), P(3, -1), P(3, 1), false, false, false, true, P(3, 0)},
    };
    for (const Case& c : cases) {
        const std::pair<int32_t, bool> modes[] = {{SEGMENT_INTERIOR, c.interior},
                                                  {SEGMENT_CLOSED, c.closed},
                                                  {SEGMENT_TOLERANT, c.tolerant},
                                                  {0, c.lines}};
        for (auto [mode, expected] : modes) {
            TFloat2d p = P(-99, -99);
            EXPECT_EQ(getSegmentIntersection2d(c.a1, c.a2, c.b1, c.b2, mode, p), expected)
                << c.what << ", mode " << mode;
            // Checked even when false is expected: the crossing point of the lines is written
            // whether or not the mode accepts it, so a changed point does not mean a hit.
            EXPECT_TRUE(p.isEqual(c.point, 1e-12)) << c.what << ", mode " << mode;
        }
    }
    // No crossing point at all: collinear (overlapping or touching), parallel, zero length.
    const TFloat2d none[][4] = {
        {P(0, 0), P(2, 0), P(1, 0), P(3, 0)}, {P(0, 0), P(2, 2), P(2, 2), P(4, 4)},
        {P(0, 0), P(2, 0), P(0, 1), P(2, 1)}, {P(1, 1), P(1, 1), P(0, 0), P(2, 2)},
        {P(0, 0), P(4, 0), P(2, 0), P(2, 0)},
    };
    for (const auto& n : none)
        for (int32_t mode : {1, 2, 3, 0}) {
            TFloat2d p = P(-99, -99);
            // Without a single crossing point no mode succeeds, not even the one for lines, and
            // the output stays untouched. This includes segments on one line that overlap or share
            // an end.
            EXPECT_FALSE(getSegmentIntersection2d(n[0], n[1], n[2], n[3], mode, p));
            EXPECT_EQ(p.x, -99.0);
        }
}

TEST(UUtils2dGeometry, ParametersAndPointsAtCoordinates) {
    double t = -1;
    // The parameter is the share of the way from the first point to the second: (3 - 2) / (6 - 2)
    // = 0.25. At x = 5 it is 1.25, so a place beyond the end is still a success.
    EXPECT_TRUE(getParamAtY(P(0, 2), P(4, 6), 3, t));
    EXPECT_EQ(t, 0.25);
    EXPECT_TRUE(getParamAtX(P(0, 2), P(4, 6), 5, t));
    EXPECT_EQ(t, 1.25);
    t = -1;
    // A level line has no single parameter for a height and an upright one none for an x; t then
    // keeps its value.
    EXPECT_FALSE(getParamAtY(P(0, 2), P(4, 2), 3, t));
    EXPECT_FALSE(getParamAtX(P(1, 0), P(1, 9), 3, t));
    EXPECT_EQ(t, -1.0);

    TFloat2d p;
    // The pair after the two points limits the other coordinate: for a given y it is the range
    // allowed for x. The point is (4, 4), so 0 to 10 accepts it and 5 to 10 does not.
    EXPECT_TRUE(getPointAtY(P(0, 0), P(10, 10), P(0, 10), 4, p));
    EXPECT_TRUE(p.isEqual(P(4, 4)));
    EXPECT_FALSE(getPointAtY(P(0, 0), P(10, 10), P(5, 10), 4, p));
    EXPECT_TRUE(p.isEqual(P(4, 4)));                              // written although outside the range
    EXPECT_TRUE(getPointAtY(P(0, 0), P(10, 10), P(4, 10), 4, p)); // range ends count
    EXPECT_TRUE(getPointAtX(P(0, 0), P(10, 20), P(0, 20), 3, p));
    EXPECT_TRUE(p.isEqual(P(3, 6)));
    p = P(-5, -5);
    // Upright at exactly the x asked for, the line offers infinitely many points, so this fails
    // and, unlike a point outside the range, writes nothing.
    EXPECT_FALSE(getPointAtX(P(2, 0), P(2, 20), P(0, 20), 2, p));
    EXPECT_EQ(p.x, -5.0);
}

TEST(UUtils2dGeometry, ClipSegmentToBox) {
    const TFloat2d lo = P(0, 0), hi = P(10, 10);
    struct Case {
        const char* what;
        TFloat2d a, b;
        int32_t result;
        TFloat2d ra, rb;
        int32_t sideA, sideB;
    };
    const int32_t untouched = -1;
    // The result is 0 for a miss, 1 for a segment already inside, otherwise 2 for a moved start
    // plus 4 for a moved end. The sides are 1 left, 2 bottom, 4 right, 8 top, a different order
    // from the out codes, and 0 for an end that stayed. A corner hit from the lower left reports
    // the left side. With result 1 the sides are not written.
    const Case cases[] = {
        {"through left to right", P(-5, 5), P(15, 5), 6, P(0, 5), P(10, 5), 1, 4},
        {"through bottom to top", P(3, -5), P(3, 15), 6, P(3, 0), P(3, 10), 2, 8},
        {"inside", P(2, 2), P(8, 8), 1, P(2, 2), P(8, 8), untouched, untouched},
        {"on the border", P(0, 0), P(10, 0), 1, P(0, 0), P(10, 0), untouched, untouched},
        {"only the start moves", P(5, -5), P(5, 5), 2, P(5, 0), P(5, 5), 2, 0},
        {"only the end moves", P(5, 5), P(5, 15), 4, P(5, 5), P(5, 10), 0, 8},
        {"misses past a corner", P(-5, 8), P(8, 21), 0, P(-5, 8), P(8, 21), 0, 0},
        {"touches a corner", P(-5, 5), P(5, 15), 6, P(0, 10), P(0, 10), 1, 8},
        {"runs along an edge", P(0, -5), P(0, 15), 6, P(0, 0), P(0, 10), 2, 8},
        {"enters through a corner", P(-5, -5), P(5, 5), 2, P(0, 0), P(5, 5), 1, 0},
    };
    for (const Case& c : cases) {
        TFloat2d ra = P(-99, -99), rb = P(-99, -99);
        int32_t sa = untouched, sb = untouched;
        EXPECT_EQ(clipSegment2d(c.a, c.b, lo, hi, ra, rb, sa, sb), c.result) << c.what;
        EXPECT_TRUE(ra.isEqual(c.ra, 1e-12)) << c.what << ": start " << ra.x << "," << ra.y;
        EXPECT_TRUE(rb.isEqual(c.rb, 1e-12)) << c.what << ": end " << rb.x << "," << rb.y;
        EXPECT_EQ(sa, c.sideA) << c.what;
        EXPECT_EQ(sb, c.sideB) << c.what;
    }
    // Both ends beyond one side: nothing is written.
    TFloat2d ra = P(-99, -99), rb = P(-99, -99);
    int32_t sa = untouched, sb = untouched;
    // Also a miss, but unlike "misses past a corner", which copies the original ends and sets the
    // sides to 0, this one returns before any output. After a 0 the outputs therefore mean nothing
    // definite.
    EXPECT_EQ(clipSegment2d(P(-5, 5), P(-1, 8), lo, hi, ra, rb, sa, sb), 0);
    EXPECT_EQ(ra.x, -99.0);
    EXPECT_EQ(rb.x, -99.0);
    EXPECT_EQ(sa, untouched);
}

TEST(UUtils2dText, WritesAndReadsPairs) {
    EXPECT_EQ(P(1.5, -2).getText(8), "1.5, -2");
    // The argument is the largest number of decimals, not a fixed one: 1.23456 is cut to 1.23, but
    // 0.1 gets no padding.
    EXPECT_EQ(P(1.23456, 0.1).getText(2), "1.23, 0.1");
    struct Case {
        const char* text;
        TFloat2d expected;
    };
    // Each part is read on its own: a missing or unreadable one gives 0 without disturbing the
    // other, blanks around a part are skipped, and a third part is ignored.
    const Case cases[] = {
        {"1.5, 2", P(1.5, 2)}, {"7", P(7, 0)},      {" -3.25 ,  4e2 ", P(-3.25, 400)},
        {"", P(0, 0)},         {"abc, 4", P(0, 4)}, {"1, 2, 3", P(1, 2)},
        {", 9", P(0, 9)},
    };
    for (const Case& c : cases) {
        TFloat2d p = P(-99, -99);
        p.setText(c.text);
        EXPECT_EQ(p.x, c.expected.x) << '"' << c.text << '"';
        EXPECT_EQ(p.y, c.expected.y) << '"' << c.text << '"';
    }
    TFloat2d back;
    back.setText(P(123456.789, -0.000125).getText(8));
    // Both numbers need at most 6 decimals, so text with 8 brings them back within the tolerance.
    EXPECT_TRUE(back.isEqual(P(123456.789, -0.000125)));
}

} // namespace
} // namespace vx
