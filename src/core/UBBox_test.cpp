/*
 * Pins down how 2-D and 3-D boxes and the bounding sphere behave at their limits: which edges
 * count as inside, how large the tolerances are, and which calls touch the state field. Small
 * helpers turn plain numbers into points and boxes, and the larger tests run a table of named
 * cases through several overloads that must agree. Corners and state are independent here, so
 * several tests set a misleading state first and then check whether a call overwrites, keeps or
 * ignores it. Each test builds its own boxes, so their order does not matter.
 */
#include "core/UBBox.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/UXMLTag.h"

namespace vx {
namespace {

TFloat2d p2(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}
TFloat3d p3(double Ax, double Ay, double Az) {
    return makeFloat3d(Ax, Ay, Az);
}

TBBox2d box2(double AminX, double AminY, double AmaxX, double AmaxY) {
    TBBox2d box;
    box.init(AminX, AminY, AmaxX, AmaxY);
    return box;
}

TBBox3d box3(double AminX, double AminY, double AminZ, double AmaxX, double AmaxY, double AmaxZ) {
    TBBox3d box;
    box.init(AminX, AminY, AminZ, AmaxX, AmaxY, AmaxZ);
    return box;
}

// zero() differs by dimension: it leaves a 2-D box empty but a 3-D box defined, with all corners
// at the origin in both.
TEST(BBox, StatesFollowHowTheBoxWasMade) {
    TBBox2d b2;
    b2.init(1, 1, 2, 2);
    b2.zero();
    EXPECT_TRUE(b2.isEmpty());
    EXPECT_TRUE(b2.min.isZero() && b2.max.isZero());
    TBBox3d b3;
    // Starting from infinite shows that the defined state seen afterwards comes from zero() and is
    // not left over.
    b3.m_state = BBOX_INFINITE;
    b3.zero();
    EXPECT_EQ(b3.m_state, BBOX_DEFINED);
    EXPECT_TRUE(b3.min.isZero() && b3.max.isZero());

    // Widening neither reads nor changes the state.
    b2.zero();
    // The zero corners take part as if they were a real point, so adding (5, 5) gives 0 to 5 on
    // each axis, not a box of the single point.
    b2.add(p2(5, 5));
    EXPECT_TRUE(b2.isEmpty());
    EXPECT_TRUE(b2.min.isZero());
    EXPECT_TRUE(b2.max.isEqual(p2(5, 5)));

    // A 2-D copy is defined whatever it copies; a 3-D copy keeps the state.
    TBBox2d copy2;
    copy2.init(b2);
    EXPECT_EQ(copy2.m_state, BBOX_DEFINED);
    // A 3-D box that was only constructed counts as empty, and the copy below has to carry that
    // over.
    TBBox3d empty3;
    TBBox3d copy3;
    copy3.init(empty3);
    EXPECT_TRUE(copy3.IsEmpty());
    b3.m_state = BBOX_INFINITE;
    copy3.init(b3);
    EXPECT_TRUE(copy3.IsInfinit());

    // Built from a 2-D box: the 2-D state is ignored; the plan rectangle comes back defined.
    TBBox2d source;
    source.zero();
    source.max.init(3, 4);
    TBBox3d lifted;
    lifted.init(source, -1, 2);
    EXPECT_EQ(lifted.m_state, BBOX_DEFINED);
    EXPECT_TRUE(lifted.max.isEqual(p3(3, 4, 2)));
    TBBox2d plan;
    lifted.getBBox2d(plan);
    EXPECT_EQ(plan.m_state, BBOX_DEFINED);
    EXPECT_TRUE(plan.max.isEqual(p2(3, 4)));
}

// One 2-D case, seen from the tested box: cut means the two share at least a point, fullCut that
// other lies strictly inside, fullOverlay that other lies strictly around it.
struct TBox2dCase {
    const char* name;
    TBBox2d other;
    bool cut, fullCut, fullOverlay;
};

// Edges are closed for a plain cut, so boxes that share only x = 10 or a single corner still cut.
// The full tests are strict on all four sides, which is why equal boxes, or one with its left side
// on x = 0, give neither.
TEST(BBox, TwoDimensionalOverlapTests) {
    const TBBox2d box = box2(0, 0, 10, 10);
    const TBox2dCase cases[] = {
        {"equal", box2(0, 0, 10, 10), true, false, false},
        {"touching edge", box2(10, 0, 20, 10), true, false, false},
        {"touching corner", box2(-5, -5, 0, 0), true, false, false},
        {"apart in x", box2(10.001, 0, 20, 10), false, false, false},
        {"apart in y", box2(0, -3, 10, -0.5), false, false, false},
        {"strictly inside", box2(1, 1, 9, 9), true, true, false},
        {"inside touching", box2(0, 1, 9, 9), true, false, false},
        {"strictly around", box2(-1, -1, 11, 11), true, false, true},
        {"partial", box2(5, 5, 15, 15), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.hasCut(c.other), c.cut);
        EXPECT_EQ(box.hasCut(c.other.min, c.other.max), c.cut);
        EXPECT_EQ(box.hasEmptyCut(c.other), !c.cut);
        EXPECT_EQ(box.hasFullCut(c.other), c.fullCut);
        EXPECT_EQ(box.hasFullOverlay(c.other), c.fullOverlay);
        // The 3-D plan test agrees with the 2-D one, whatever the heights.
        TBBox3d a;
        // Heights 0 to 1 and 5 to 6 have nothing in common, so a test that looked at z would fail
        // the cutting cases.
        a.init(box, 0, 1);
        TBBox3d b;
        b.init(c.other, 5, 6);
        EXPECT_EQ(a.isBoxIntersection(b), c.cut);
    }
}

// The expected code is a sum of bits: 1 left of the box, 2 right, 4 below, 8 above, and 0 inside
// or on the edge. For the box 0, 0 to 10, 5 the point (11, 6) is right and above, so 2 + 8 = 10.
struct TPointCase {
    double x, y;
    bool inside;
    int32_t code;
};

TEST(BBox, PointsAndRegionCodes) {
    const TBBox2d box = box2(0, 0, 10, 5);
    const TPointCase cases[] = {
        {5, 2, true, 0},   {0, 0, true, 0},  {10, 5, true, 0},   {-1, 2, false, 1},  {11, 2, false, 2},
        {5, -1, false, 4}, {5, 6, false, 8}, {-1, -1, false, 5}, {11, 6, false, 10}, {-1, 6, false, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(box.isPointIn(c.x, c.y), c.inside);
        EXPECT_EQ(box.isPointIn(p2(c.x, c.y)), c.inside);
        // The table holds small whole numbers, which float represents exactly, so narrowing cannot
        // push a border point such as (10, 5) over the edge.
        EXPECT_EQ(box.isPointIn(static_cast<float>(c.x), static_cast<float>(c.y)), c.inside);
        EXPECT_EQ(box.codeP(c.x, c.y), c.code);
        TBBox3d b3;
        b3.init(box, 0, 1);
        EXPECT_EQ(b3.isPointIn(c.x, c.y), c.inside);
        // 1.0 is the top face and still inside; 1.5 is above it, so the answer is no even where
        // the plan position fits.
        EXPECT_EQ(b3.isPointIn(c.x, c.y, 1.0), c.inside);
        EXPECT_FALSE(b3.isPointIn(c.x, c.y, 1.5));
    }
}

TEST(BBox, MovingMeasuringAndTexts) {
    TBBox2d b2 = box2(1, 2, 3.5, 4);
    // Values are rounded to two decimals and lose trailing zeros, so -1.004 prints as -1. Nothing
    // separates the x range from the Y label, and the expected text depends on that.
    EXPECT_EQ(b2.getInfo(), "X: 1 - 3.5Y: 2 - 4");
    EXPECT_EQ(box2(0.126, -1.004, 2, 3).getInfo(), "X: 0.13 - 2Y: -1 - 3");
    EXPECT_TRUE(b2.getMiddle().isEqual(p2(2.25, 3)));
    b2.pan(p2(1, 1));
    EXPECT_TRUE(b2.min.isEqual(p2(2, 3)) && b2.max.isEqual(p2(4.5, 5)));
    b2.minus(p2(2, 3));
    EXPECT_TRUE(b2.min.isZero() && b2.max.isEqual(p2(2.5, 2)));

    TBBox3d b3 = box3(0, 0, 0, 2, 4, 6);
    double sx = 0, sy = 0, sz = 0;
    b3.getSize(sx, sy, sz);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(sy, 4);
    EXPECT_EQ(sz, 6);
    EXPECT_TRUE(b3.getMiddleF3d().isEqual(p3(1, 2, 3)));
    b3.move(p3(1, 1, 1));
    EXPECT_TRUE(b3.min.isEqual(p3(1, 1, 1)) && b3.max.isEqual(p3(3, 5, 7)));
    EXPECT_FALSE(b3.isZero());
    TBBox3d point;
    point.init(p3(4, 4, 4));
    // isZero() is about extent, not position: a box made from one point away from the origin
    // qualifies.
    EXPECT_TRUE(point.isZero());
}

// Corners run around the lower face from the minimum corner, y changing first, and then repeat in
// that order on the upper face, so index i + 4 lies directly above i.
TEST(BBox, CornersByIndex) {
    const TBBox3d b = box3(1, 2, 3, 4, 5, 6);
    const TFloat3d expected[] = {p3(1, 2, 3), p3(1, 5, 3), p3(4, 5, 3), p3(4, 2, 3),
                                 p3(1, 2, 6), p3(1, 5, 6), p3(4, 5, 6), p3(4, 2, 6)};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(b.getBoundingVertex(i).isEqual(expected[i])) << i;
    // An index outside 0 to 7, on either side, yields the last corner.
    EXPECT_TRUE(b.getBoundingVertex(9).isEqual(expected[7]));
    EXPECT_TRUE(b.getBoundingVertex(-1).isEqual(expected[7]));
}

struct TEpsCase {
    const char* name;
    TBBox3d other;
    bool in, inEps, cutEps;
};

// Containment here ignores height, as "inside" passes with z 5 to 6 against 0 to 1. The tolerance
// lies between 5e-9 and 1e-6: it forgives a tiny overhang for isBoxInEps, but makes
// isBoxIntersectionEps demand more than a tiny overlap, so touching boxes fail.
TEST(BBox, ContainmentAndOverlapWithTolerance) {
    const TBBox3d box = box3(0, 0, 0, 10, 10, 1);
    const TEpsCase cases[] = {
        {"equal", box3(0, 0, 0, 10, 10, 1), true, true, true},
        {"inside", box3(1, 1, 5, 9, 9, 6), true, true, true},
        {"a hair outside", box3(-5e-9, 0, 0, 10, 10, 1), false, true, true},
        {"clearly outside", box3(-1e-6, 0, 0, 10, 10, 1), false, false, true},
        {"touching", box3(10, 0, 0, 20, 10, 1), false, false, false},
        {"overlap below tolerance", box3(10 - 5e-9, 0, 0, 20, 10, 1), false, false, false},
        {"overlap above tolerance", box3(10 - 1e-6, 0, 0, 20, 10, 1), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.isBoxIn(c.other), c.in);
        EXPECT_EQ(box.isBoxInEps(c.other), c.inEps);
        EXPECT_EQ(box.isBoxIntersectionEps(c.other), c.cutEps);
    }
}

// ta and tb bound the ray parameter t, where a point on the ray is origin + t * dir.
struct TRayCase {
    const char* name;
    TFloat3d origin, dir;
    double ta, tb;
    bool hit;
};

// A hit needs the parameter span inside the box to overlap the range by more than an end point:
// entry at 1 with a range ending at 1 misses. In the slanted case x is inside for t 1 to 2 but y
// only up to 0.1, so no t satisfies both.
TEST(BBox, RaysThroughTheBox) {
    const TBBox3d box = box3(0, 0, 0, 1, 1, 1);
    const TRayCase cases[] = {
        {"along x through the middle", p3(-1, 0.5, 0.5), p3(1, 0, 0), 0, 1e10, true},
        {"along x with y outside", p3(-1, 2, 0.5), p3(1, 0, 0), 0, 1e10, false},
        {"along x with z outside", p3(-1, 0.5, 2), p3(1, 0, 0), 0, 1e10, false},
        {"backwards from beyond", p3(2, 0.5, 0.5), p3(-1, 0, 0), 0, 1e10, true},
        {"pointing away", p3(2, 0.5, 0.5), p3(1, 0, 0), 0, 1e10, false},
        {"range ends before the box", p3(-3, 0.5, 0.5), p3(1, 0, 0), 0, 2, false},
        {"range ends exactly at entry", p3(-1, 0.5, 0.5), p3(1, 0, 0), 0, 1, false},
        {"range starts exactly at exit", p3(-1, 0.5, 0.5), p3(1, 0, 0), 2, 5, false},
        {"diagonal", p3(-1, -1, -1), p3(1, 1, 1), 0, 10, true},
        {"diagonal missing", p3(-1, -1, 3), p3(1, 1, 0), 0, 10, false},
        {"parallel on the face", p3(-1, 1, 1), p3(1, 0, 0), 0, 10, true},
        {"slanted through two slabs", p3(-1, 0.9, 0.5), p3(1, 1, 0), 0, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.isRayIntersectionDirection(c.origin, c.dir, c.ta, c.tb), c.hit);
        // With the end at origin + dir, the two-point form has the same parameter scale, so the
        // same ta, tb and answer apply.
        const TFloat3d end = makeFloat3d(c.origin.x + c.dir.x, c.origin.y + c.dir.y, c.origin.z + c.dir.z);
        EXPECT_EQ(box.isRayIntersection(c.origin, end, c.ta, c.tb), c.hit);
    }
    // Entry and exit parameters stay also when the range test fails.
    double tmin = 0, tmax = 0;
    EXPECT_FALSE(box.isRayIntersection(p3(-1, 0.5, 0.5), p3(0, 0.5, 0.5), 0, 1, tmin, tmax));
    EXPECT_DOUBLE_EQ(tmin, 1);
    EXPECT_DOUBLE_EQ(tmax, 2);
    // The plan forms ignore z.
    const TBBox3d flat = box3(0, 0, 5, 1, 1, 6);
    EXPECT_TRUE(flat.isRayIntersectionDirection(p2(-1, 0.5), p2(1, 0), 0, 10));
    EXPECT_FALSE(flat.isRayIntersectionDirection(p3(-1, 0.5, 0), p3(1, 0, 0), 0, 10));
    EXPECT_TRUE(flat.isRayIntersection(p2(-1, 0.5), p2(0.5, 0.5), 0, 1, tmin, tmax));
    // The segment is 1.5 long in x and reaches x = 0 after 1, hence entry at 1 / 1.5.
    EXPECT_DOUBLE_EQ(tmin, 2.0 / 3.0);
    EXPECT_FALSE(flat.isRayIntersection(p2(-1, 2), p2(3, 2), 0, 1));
}

TEST(BBox, TransformedBoxes) {
    TMatrix m{};
    // A quarter turn about z swaps the 2 by 1 footprint to 1 by 2, which the diameters below
    // confirm. Sine and cosine of the rounded angle are not exact, so comparisons allow 1e-6.
    TMatrixHelper::rotate(M_PI / 2, 0, 0, 1, m);
    TMatrixHelper::pan(m, 10, 0, 0);
    const TBBox3d unit = box3(0, 0, 0, 2, 1, 1);
    TBBox3d turned;
    turned.m_state = BBOX_EMPTY;
    turned.init(unit, m);
    EXPECT_EQ(turned.m_state, BBOX_DEFINED);
    // Independent: transform each corner and take the extent.
    TBBox3d expected;
    for (int i = 0; i < 8; ++i) {
        TFloat3d p;
        TMatrixHelper::multiply(m, unit.getBoundingVertex(i), p);
        // The first corner must start the box; adding it to a fresh one would let that box's
        // initial corners count as points.
        if (i == 0)
            expected.init(p);
        else
            expected.add(p);
    }
    EXPECT_TRUE(turned.min.isEqual(expected.min, 1e-6));
    EXPECT_TRUE(turned.max.isEqual(expected.max, 1e-6));
    EXPECT_NEAR(turned.diamX(), 1, 1e-6);
    EXPECT_NEAR(turned.diamY(), 2, 1e-6);

    TBBox3d widened = box3(100, 100, 100, 101, 101, 101);
    widened.m_state = BBOX_INFINITE;
    widened.add(m, unit);
    EXPECT_EQ(widened.m_state, BBOX_INFINITE);
    // The turned box lies near x = 10, well below 100, so only the minimum moves and the old
    // maximum survives.
    EXPECT_TRUE(widened.min.isEqual(expected.min, 1e-6));
    EXPECT_TRUE(widened.max.isEqual(p3(101, 101, 101)));
}

// Loading replaces both corners but leaves the target's state alone, so a caller that needs a
// certain state has to set it separately.
TEST(BBox, XmlCarriesTheCornersNotTheState) {
    TBBox3d box = box3(-1.5, 2, 3, 4, 5.25, 6);
    TXMLTag tag("box");
    box.save(tag);
    EXPECT_TRUE(tag.hasParam("min"));
    TBBox3d back;
    back.m_state = BBOX_INFINITE;
    back.load(tag);
    EXPECT_EQ(back.m_state, BBOX_INFINITE);
    EXPECT_TRUE(back.min.isEqual(box.min));
    EXPECT_TRUE(back.max.isEqual(box.max));
}

// The sphere takes its centre and half diagonal from the corners even if the box is marked empty:
// from (1, 1, 1) to (2, 2, 2) is the square root of 3.
TEST(BoundingSphere, AroundABoxAndStrictlyInside) {
    TBBox3d box = box3(0, 0, 0, 2, 2, 2);
    box.m_state = BBOX_EMPTY;
    TBoundingSphere sphere;
    sphere.init(box);
    EXPECT_TRUE(sphere.center.isEqual(p3(1, 1, 1)));
    EXPECT_DOUBLE_EQ(sphere.radius, std::sqrt(3.0));
    EXPECT_TRUE(sphere.isPointIn(p3(1.5, 1.5, 1.5)));
    // A box corner lies exactly on the surface, which does not count as inside.
    EXPECT_FALSE(sphere.isPointIn(p3(2, 2, 2)));
    EXPECT_FALSE(sphere.isPointIn(3, 1, 1));
    TBoundingSphere copy;
    copy.init(sphere);
    EXPECT_EQ(copy.radius, sphere.radius);
    copy.zero();
    EXPECT_EQ(copy.radius, 0);
    // With radius 0 no distance is small enough for the strict test, so a zeroed sphere holds no
    // point.
    EXPECT_FALSE(copy.isPointIn(0, 0, 0));
}

} // namespace
} // namespace vx
