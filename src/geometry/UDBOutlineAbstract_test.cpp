/*
 * Checks the outline base class with small outlines whose results can be worked out by hand:
 * closing, area and directions first, then queries, cutting, editing, parallel offsets and text
 * output. A test fills an outline from a point list, calls one or more operations and compares
 * points through expectPoints and flags through flagsOf; the constant squares are the only data
 * the tests share. Points are numbered from 1, and a fractional position such as 2.5 means halfway
 * from point 2 to point 3. Walking direction matters throughout: counter-clockwise gives a
 * positive area, and a positive offset lies to the right of the line.
 */
#include "geometry/UDBOutlineAbstract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "TestSupport.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline2dmm.h"

namespace vx {
namespace {

using Points = std::vector<TFloat2d>;

// A plan outline filled from a list of points (and flags).
class TLine : public TDBOutline2d {
public:
    // Aflags may be shorter than Apoints; points without a flag of their own get 0, so most tests
    // can leave the flags out.
    explicit TLine(const Points& Apoints, const std::vector<int32_t>& Aflags = {}) {
        for (size_t i = 0; i < Apoints.size(); ++i)
            add(Apoints[i], i < Aflags.size() ? Aflags[i] : 0);
    }
};

// Collects the flags in point order. The loop runs from 1 up to and including count() because
// outline items are 1-based.
std::vector<int32_t> flagsOf(const TDBOutlineAbstract& Ao) {
    std::vector<int32_t> r;
    for (int32_t i = 1; i <= Ao.count(); ++i)
        r.push_back(Ao.getItemFlagData(i));
    return r;
}

// Compares coordinates but not flags; flagsOf is there for those. The fatal count check leaves
// this helper before the loop could index past Aexpected, yet the calling test carries on
// afterwards.
void expectPoints(const TDBOutlineAbstract& Ao, const Points& Aexpected, double Aeps = 1e-12) {
    ASSERT_EQ(Ao.count(), static_cast<int32_t>(Aexpected.size()));
    for (int32_t i = 1; i <= Ao.count(); ++i) {
        EXPECT_NEAR(Ao.item2d(i).x, Aexpected[i - 1].x, Aeps) << "point " << i;
        EXPECT_NEAR(Ao.item2d(i).y, Aexpected[i - 1].y, Aeps) << "point " << i;
    }
}

// Both squares run counter-clockwise and repeat the first corner at the end. Tests for area sign,
// top and bottom, and offset side depend on this order, so reversing it would change their
// expected values.
const Points SQUARE10 = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const Points UNIT_SQUARE = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

// --- base: closing, area, orientation, lengths ------------------------------------------------

TEST(OutlineBase, ClosedNeedsFirstAndLastWithinTolerance) {
    // An empty outline is never closed, while a single point is its own first and last point and
    // so counts as closed.
    EXPECT_FALSE(TLine({}).isClosed(OUTLINE_EPS));
    EXPECT_TRUE(TLine({{3, 4}}).isClosed(OUTLINE_EPS));
    EXPECT_FALSE(TLine({{0, 0}, {1, 0}}).isClosed(OUTLINE_EPS));
    EXPECT_TRUE(TLine({{0, 0}, {0.5e-8, -0.5e-8}}).isClosed(OUTLINE_EPS));
    EXPECT_FALSE(TLine({{0, 0}, {1e-8, 0}}).isClosed(OUTLINE_EPS)); // strict
}

TEST(OutlineBase, AreaOnlyOfClosedOutlinesSignedByOrientation) {
    TLine open({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Without the closing point the area is exactly 0, not the 100 that the four corners would
    // enclose. close() appends the fifth point and the area appears.
    EXPECT_EQ(open.getArea(), 0.0);
    open.close();
    EXPECT_EQ(open.count(), 5);
    EXPECT_DOUBLE_EQ(open.getArea(), 100.0);
    open.close(); // already closed: nothing appended
    EXPECT_EQ(open.count(), 5);
    TLine cw({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    EXPECT_DOUBLE_EQ(cw.getArea(), -100.0);
}

TEST(OutlineBase, CloseCopiesTheFirstRecordWithItsFlag) {
    // Flag 7 sits on the first point so that the appended fourth record shows whether the whole
    // record was copied or just its coordinates.
    TLine o({{1, 2}, {5, 2}, {5, 6}}, {7, 0, 0});
    o.close();
    EXPECT_EQ(o.getItemFlagData(4), 7);
    EXPECT_TRUE(o.item2d(4).isEqual(o.item2d(1)));
}

TEST(OutlineBase, OrientateReversesClockwiseAndRemembersHoles) {
    TLine cw({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    // The area is -100, so the points are reversed; true asks for the hole mark to be set from
    // what was found.
    cw.orientate(true);
    EXPECT_TRUE(cw.isHole());
    EXPECT_GT(cw.getArea(), 0.0);
    expectPoints(cw, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});

    TLine ccw(SQUARE10);
    // The mark is set beforehand to show that orientate(true) also clears it when the outline
    // already runs counter-clockwise.
    ccw.setSwaped(true);
    ccw.orientate(true);
    EXPECT_FALSE(ccw.isHole());

    TLine keep({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    // With false the points are still reversed, but a mark that was set before stays as it is.
    keep.setSwaped(true);
    keep.orientate(false);
    EXPECT_GT(keep.getArea(), 0.0);
    EXPECT_TRUE(keep.isHole());

    TLine open({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    // An open outline has area 0 and thus no orientation, so neither the order nor the mark
    // changes, even with true.
    open.setSwaped(true);
    open.orientate(true);
    EXPECT_TRUE(open.isHole());
    expectPoints(open, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
}

TEST(OutlineBase, OptimizeKeepsTheLastOfEachRunAndBothEnds) {
    TLine o({{0, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}});
    o.optimize();
    expectPoints(o, {{0, 0}, {1, 0}, {2, 0}});
    // Both ends survive even when they coincide, so three equal points shrink to two and not to
    // one.
    TLine ends({{0, 0}, {0, 0}, {0, 0}});
    ends.optimize();
    expectPoints(ends, {{0, 0}, {0, 0}});
    TLine two({{0, 0}, {0, 0}});
    two.optimize();
    EXPECT_EQ(two.count(), 2);
}

TEST(OutlineBase, LengthsAlongPointsAndPositions) {
    const TLine o({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_DOUBLE_EQ(o.getLength(), 20.0);
    // A double argument is a position, an integer a point number. Position 2.5 gives the first
    // segment plus half the second, 10 + 5 = 15; positions past the last point stop at the full
    // length 20.
    EXPECT_DOUBLE_EQ(o.getLengthTo(2.5), 15.0);
    EXPECT_DOUBLE_EQ(o.getLengthTo(3.0), 20.0);
    EXPECT_DOUBLE_EQ(o.getLengthTo(7.0), 20.0);
    EXPECT_DOUBLE_EQ(o.getLengthTo(3), 20.0);
    EXPECT_DOUBLE_EQ(o.getLengthTo(2), 10.0);
    EXPECT_DOUBLE_EQ(o.getLengthTo(1), 0.0);
    // Here the number selects a segment by its start point. Point 0 does not exist and point 3,
    // the last, starts no segment, so both give 0.
    EXPECT_DOUBLE_EQ(o.getLength(0), 0.0);
    EXPECT_DOUBLE_EQ(o.getLength(3), 0.0);
    EXPECT_EQ(TLine({}).getLength(), 0.0);
}

// Positions below 1, beyond the count or not finite are clamped to the outline.
TEST(OutlineBase, PositionsOutsideTheOutlineAreClamped) {
    const TLine o({{0, 0}, {10, 0}, {10, 10}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double u;
        TFloat2d vertex;
        double length;
    };
    // NaN goes to the first point like the values below 1. A value such as 1e300 does not fit an
    // int32_t, so clamping has to come before any conversion to an index, as that conversion would
    // be undefined in C++.
    for (const Case& c :
         {Case{-5.0, {0, 0}, 0.0}, Case{0.2, {0, 0}, 0.0}, Case{nan, {0, 0}, 0.0}, Case{-inf, {0, 0}, 0.0},
          Case{inf, {10, 10}, 20.0}, Case{1e300, {10, 10}, 20.0}, Case{1.5, {5, 0}, 5.0}}) {
        TFloat2d v;
        o.getVertex(c.u, v);
        EXPECT_TRUE(v.isEqual(c.vertex)) << c.u;
        EXPECT_DOUBLE_EQ(o.getLengthTo(c.u), c.length) << c.u;
        TFloat2d d;
        o.getDirection(c.u, d);
        EXPECT_TRUE(d.isValid()) << c.u;
    }
    TFloat2d v;
    TLine({}).getVertex(2.0, v);
    EXPECT_TRUE(v.isZero());
}

TEST(OutlineBase, DirectionsAreBisectorsAndWrapAtClosedEnds) {
    const TLine open({{0, 0}, {10, 0}, {10, 10}});
    // Component of a unit vector at 45 degrees, which is the bisector of the directions (1, 0) and
    // (0, 1) that meet at point 2.
    const double h = std::sqrt(0.5);
    EXPECT_TRUE(open.getDirection(1).isEqual(makeFloat2d(1, 0)));
    EXPECT_TRUE(open.getDirection(2).isEqual(makeFloat2d(h, h)));
    EXPECT_TRUE(open.getDirection(3).isEqual(makeFloat2d(0, 1)));
    const TLine closed(SQUARE10);
    // On the closed square, points 1 and 5 are the same corner: the last edge arrives with (0, -1)
    // and the first leaves with (1, 0), giving (h, -h) at both. An open line uses its single end
    // segment instead.
    EXPECT_TRUE(closed.getDirection(1).isEqual(makeFloat2d(h, -h)));
    EXPECT_TRUE(closed.getDirection(5).isEqual(makeFloat2d(h, -h)));
    EXPECT_TRUE(TLine({{1, 1}}).getDirection(1).isZero());
    // Right-hand normal halfway along the first segment of the open line.
    TFloat2d n;
    open.getDirection(1.5, n);
    // The normal is (0, -1) at point 1 and (h, -h) at point 2. Halfway the two are averaged
    // without scaling back to unit length.
    EXPECT_NEAR(n.x, (0.0 + h) / 2.0, 1e-12);
    EXPECT_NEAR(n.y, (-1.0 - h) / 2.0, 1e-12);
}

TEST(OutlineBase, ConvexityByConsecutiveTurns) {
    EXPECT_TRUE(TLine(SQUARE10).isConvex());
    // A straight continuation does not break convexity, but a right turn does. The fourth case is
    // a plain corner walked clockwise, so it fails although its shape has no dent.
    EXPECT_TRUE(TLine({{0, 0}, {1, 0}, {2, 0}}).isConvex());
    EXPECT_FALSE(TLine({{0, 0}, {10, 0}, {5, 1}, {10, 10}, {0, 0}}).isConvex());
    EXPECT_FALSE(TLine({{0, 0}, {0, 10}, {10, 10}}).isConvex());
}

TEST(OutlineBase, AddAnotherOutlineForwardsAndBackwardsWithFlags) {
    const TLine src({{1, 1}, {2, 2}, {3, 3}}, {0, 1, 5});
    TDBOutline2d fwd, back;
    fwd.add(src, true);
    back.add(src, false);
    expectPoints(fwd, {{1, 1}, {2, 2}, {3, 3}});
    // Flags travel with their points when the order is reversed: the last source point, flag 5,
    // comes first.
    EXPECT_EQ(flagsOf(back), (std::vector<int32_t>{5, 1, 0}));
    expectPoints(back, {{3, 3}, {2, 2}, {1, 1}});
}

// --- queries ----------------------------------------------------------------------------------

TEST(OutlineQueries, CheckPointNeedsTheStoredClosingEdge) {
    const TLine closed(UNIT_SQUARE);
    EXPECT_TRUE(closed.checkPoint(0.5, 0.5));
    EXPECT_FALSE(closed.checkPoint(1.5, 0.5));
    EXPECT_FALSE(closed.checkPoint(0.5, -0.5));
    // The same four corners without the repeated first point leave the left side open, so even the
    // centre counts as outside. A clockwise walk makes no difference.
    const TLine open({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_FALSE(open.checkPoint(0.5, 0.5));
    const TLine cw({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    EXPECT_TRUE(cw.checkPoint(0.5, 0.5));
    EXPECT_FALSE(TLine({}).checkPoint(0.0, 0.0));
}

TEST(OutlineQueries, CheckPointTwiceWoundCountsOutside) {
    // The square walked twice winds the centre twice.
    Points twice = UNIT_SQUARE;
    // The second lap skips its first corner because the first lap already ended there; copying it
    // too would add a zero-length segment.
    twice.insert(twice.end(), UNIT_SQUARE.begin() + 1, UNIT_SQUARE.end());
    EXPECT_FALSE(TLine(twice).checkPoint(0.5, 0.5));
}

TEST(OutlineQueries, BoundingBoxFromPointsOrEmpty) {
    TBBox2d box;
    TLine({{3, -1}, {-2, 4}, {1, 1}}).getMinMax(box);
    EXPECT_EQ(box.m_state, BBOX_DEFINED);
    EXPECT_TRUE(box.min.isEqual(makeFloat2d(-2, -1)));
    EXPECT_TRUE(box.max.isEqual(makeFloat2d(3, 4)));
    // A box that held something before is emptied, corners at the zero point.
    TLine(Points{}).getMinMax(box);
    EXPECT_EQ(box.m_state, BBOX_EMPTY);
    EXPECT_TRUE(box.min.isEqual(makeFloat2d(0, 0)));
    EXPECT_TRUE(box.max.isEqual(makeFloat2d(0, 0)));
}

TEST(OutlineQueries, CheckRectCodes) {
    // The same square is held in two outline kinds, and both must return the same code for each
    // rectangle.
    const TLine square(UNIT_SQUARE);
    TDBOutline2dmm boxed;
    boxed.copyFrom(square);
    struct Case {
        TFloat2d min, max;
        int32_t code;
    };
    // The flat band from (-1, 0.25) to (2, 0.75) has no corner inside the square and holds no
    // corner of it, so a test of corners alone would miss this crossing. The last rectangle
    // overlaps the square in y but lies wholly to its left.
    for (const Case& c : {Case{{0.25, 0.25}, {0.75, 0.75}, RECT_INSIDE_OUTLINE},
                          Case{{-1, -1}, {2, 2}, RECT_CONTAINS_OUTLINE},
                          Case{{0.5, 0.5}, {2, 2}, RECT_CROSSED}, Case{{3, 3}, {4, 4}, RECT_APART},
                          Case{{-1, 0.25}, {2, 0.75}, RECT_CROSSED}, Case{{-1, -1}, {-0.5, 2}, RECT_APART}}) {
        EXPECT_EQ(square.checkRect(c.min, c.max), c.code) << c.min.x << "," << c.min.y;
        EXPECT_EQ(boxed.checkRect(c.min, c.max), c.code) << c.min.x << "," << c.min.y;
    }
}

TEST(OutlineQueries, CheckDistanceSkipsGapSegments) {
    const TLine line({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_TRUE(line.checkDistance(makeFloat2d(5, 0.5), 1.0));
    EXPECT_FALSE(line.checkDistance(makeFloat2d(5, 1.0), 1.0)); // strict
    // Past the end of the line the distance runs to the end point: sqrt(0.5), about 0.71, which is
    // below 1.
    EXPECT_TRUE(line.checkDistance(makeFloat2d(10.5, 10.5), 1.0));
    // The flag on point 1 governs the segment from point 1 to point 2. That stretch no longer
    // counts, while the second segment still does. A lone point has no segment and is never near.
    const TLine gap({{0, 0}, {10, 0}, {10, 10}}, {OUTLINE_FLAG_GAP, 0, 0});
    EXPECT_FALSE(gap.checkDistance(makeFloat2d(5, 0.5), 1.0));
    EXPECT_TRUE(gap.checkDistance(makeFloat2d(10.5, 5), 1.0));
    EXPECT_FALSE(TLine({{0, 0}}).checkDistance(makeFloat2d(0, 0), 1.0));
}

TEST(OutlineQueries, AbsTorelSignsOffsetsBySide) {
    const TLine line({{0, 0}, {10, 0}});
    struct Case {
        TFloat2d p;
        double u, offset;
    };
    // The point (4, 2) lies 4 of 10 along the line, so u = 1.4, and 2 to the left, so the offset
    // is -2. Beyond an end u stops at that end and the offset is the positive distance to it: (13,
    // 4) is 3 and 4 away from (10, 0), hence 5.
    for (const Case& c :
         {Case{{4, 2}, 1.4, -2}, Case{{4, -2}, 1.4, 2}, Case{{-3, 0}, 1, 3}, Case{{13, 4}, 2, 5}}) {
        TFloat2d rel;
        ASSERT_TRUE(line.absTorel(c.p, rel));
        EXPECT_NEAR(rel.x, c.u, 1e-12);
        EXPECT_NEAR(rel.y, c.offset, 1e-12);
    }
    TFloat2d rel;
    EXPECT_FALSE(TLine({}).absTorel(makeFloat2d(1, 1), rel));
}

TEST(OutlineQueries, AbsTorelOverSeveralOutlinesKeepsTheNearest) {
    const TLine a({{0, 0}, {10, 0}});
    const TLine b({{0, 5}, {10, 5}});
    // rel and ol carry the best result from call to call, so they must be reset before a new
    // search. The point is 4 to the left of a (offset -4) and 1 to the right of b (offset 1);
    // nearness goes by the absolute offset.
    TFloat2d rel{};
    const TDBOutlineAbstract* ol = nullptr;
    a.absTorel(makeFloat2d(3, 4), rel, ol);
    b.absTorel(makeFloat2d(3, 4), rel, ol);
    EXPECT_EQ(ol, &b);
    EXPECT_NEAR(rel.x, 1.3, 1e-12);
    EXPECT_NEAR(rel.y, 1.0, 1e-12);
}

TEST(OutlineQueries, GetUByStation) {
    const TLine line({{0, 0}, {10, 0}, {10, 0}, {10, 10}});
    EXPECT_DOUBLE_EQ(line.getU(5), 1.5);
    // The segments are 10, 0 and 10 long. Station 15 lies 5 into the third, which starts at point
    // 3.
    EXPECT_DOUBLE_EQ(line.getU(15), 3.5); // the zero-length segment is passed over
    // A station equal to the full length already counts as outside. The result 0 can mean "not
    // found" because positions start at 1.
    EXPECT_EQ(line.getU(20), 0.0);
    EXPECT_EQ(line.getU(-1), 0.0);
    EXPECT_EQ(TLine({{0, 0}, {10, 0}}).getU(10), 0.0);
}

TEST(OutlineQueries, IntersectionsWithLines) {
    const TLine zig({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    double u = -1;
    // The vertical line x = 5 meets the bottom at position 1.5 and the top at 3.5. From (5, 12)
    // the top is 2 away and the bottom 12, so the last argument decides which of the two is
    // returned.
    ASSERT_TRUE(zig.getIntersection(makeFloat2d(5, 12), makeFloat2d(0, 1), u, true));
    EXPECT_DOUBLE_EQ(u, 1.5); // first in order
    ASSERT_TRUE(zig.getIntersection(makeFloat2d(5, 12), makeFloat2d(0, 1), u, false));
    EXPECT_DOUBLE_EQ(u, 3.5); // nearest to the point
    // Reset to a marker value to show that a failed search leaves u untouched.
    u = -1;
    EXPECT_FALSE(zig.getIntersection(makeFloat2d(20, 0), makeFloat2d(0, 1), u, false));
    EXPECT_EQ(u, -1);
    ASSERT_TRUE(zig.getIntersectionX(2.5, u));
    EXPECT_DOUBLE_EQ(u, 1.25);
    EXPECT_FALSE(zig.getIntersectionX(11, u));
}

TEST(OutlineQueries, ProfileValues) {
    // A closed counter-clockwise outline read as a profile: bottom chain 0..2, top chain 4..6.
    const TLine ring({{0, 0}, {10, 2}, {10, 6}, {0, 4}, {0, 0}});
    double y;
    // At x = 5 the lower edge from (0, 0) to (10, 2) gives 1 and the upper edge from (10, 6) to
    // (0, 4) gives 5; the flag true asks for the lower one.
    ASSERT_TRUE(ring.getValue(5, true, y));
    EXPECT_DOUBLE_EQ(y, 1.0);
    ASSERT_TRUE(ring.getValue(5, false, y));
    EXPECT_DOUBLE_EQ(y, 5.0);
    int32_t ind;
    ASSERT_TRUE(ring.getValue(5, false, true, y, ind));
    EXPECT_EQ(ind, 1);
    ASSERT_TRUE(ring.getProjection(5, y));
    EXPECT_DOUBLE_EQ(y, 5.0);
    EXPECT_FALSE(ring.getValue(11, y));

    const TLine vee({{0, 4}, {5, 1}, {10, 4}});
    std::vector<double> buf;
    // Point 2 lies exactly at x = 5 and belongs to both segments, so its value is reported twice.
    ASSERT_EQ(vee.getValues(5, buf), 2);
    EXPECT_DOUBLE_EQ(buf[0], 1.0);
    EXPECT_DOUBLE_EQ(buf[1], 1.0);
    // A buffer that is already larger is not shrunk. Callers must go by the returned count, not by
    // size().
    std::vector<double> longer(10, -1.0);
    EXPECT_EQ(vee.getValues(5, longer), 2);
    EXPECT_EQ(longer.size(), 10u);

    TFloat2d diam;
    // The wall has a vertical segment at x = 5, so one x yields a whole range of y, from 1 to 7.
    const TLine wall({{0, 0}, {5, 1}, {5, 7}, {10, 8}});
    ASSERT_TRUE(wall.getMinMaxYAt(5, diam));
    EXPECT_DOUBLE_EQ(diam.min, 1.0);
    EXPECT_DOUBLE_EQ(diam.max, 7.0);
    EXPECT_FALSE(wall.getMinMaxYAt(-1, diam));
}

TEST(OutlineQueries, TieSegmentsAndRanges) {
    const TLine ring(SQUARE10);
    // The mean runs over five stored points, so each coordinate is 20 / 5 = 4 and not the centre
    // value 5.
    EXPECT_TRUE(ring.getTie().isEqual(makeFloat2d(4, 4))); // the closing duplicate counts
    // The sign follows the x direction: a segment running to larger x is bottom (-1), one running
    // back is top (1), a vertical one is neither (0). This reading fits a counter-clockwise
    // outline.
    EXPECT_EQ(ring.getSegmentTopOrBottom(1), -1);
    EXPECT_EQ(ring.getSegmentTopOrBottom(2), 0);
    EXPECT_EQ(ring.getSegmentTopOrBottom(3), 1);
    // The last point starts no segment, so it takes the direction of the segment that ends there.
    EXPECT_TRUE(ring.getSegmentDirection(5).isEqual(makeFloat2d(0, -1)));
    TFloat2d d;
    ASSERT_TRUE(ring.getMinMaxY(d));
    EXPECT_TRUE(d.isEqual(makeFloat2d(0, 10)));
    EXPECT_FALSE(TLine({}).getMinMaxX(d));
}

TEST(OutlineQueries, SplitIntoBottomAndTopChains) {
    // Counter-clockwise: the bottom runs to larger x, the top back; the vertical end drops out.
    const TLine ring({{0, 0}, {5, -1}, {10, 0}, {10, 4}, {5, 5}, {0, 4}, {0, 0}});
    TDBSortFloat2d top, bottom;
    ASSERT_TRUE(ring.trySplitTopBottom(top, bottom));
    ASSERT_EQ(bottom.maxind(), 3); // the shared middle point once
    EXPECT_TRUE(bottom.getItemFloat2d(2)->isEqual(makeFloat2d(5, -1)));
    // Halfway between (5, -1) and (10, 0) the bottom curve gives -0.5; the top curve gives 4.5
    // between (5, 5) and (10, 4).
    EXPECT_DOUBLE_EQ(bottom.getValue(7.5), -0.5);
    ASSERT_EQ(top.maxind(), 3);
    EXPECT_DOUBLE_EQ(top.getValue(7.5), 4.5);
    TDBSortFloat2d none;
    EXPECT_FALSE(TLine({}).trySplitTopBottom(none, none));

    // A curve appended forwards and backwards.
    TLine fromCurve({});
    fromCurve.add(bottom, false);
    ASSERT_EQ(fromCurve.count(), 3);
    EXPECT_TRUE(fromCurve.item2d(1).isEqual(makeFloat2d(10, 0)));
    EXPECT_EQ(fromCurve.getItemFlagData(1), 0);
}

// --- editing ------------------------------------------------------------------------------------

TEST(OutlineCut, RectangleCasesKeepGapFlags) {
    struct Case {
        const char* name;
        Points subject;
        TFloat2d min, max;
        Points expected; // empty: no result
        std::vector<int32_t> flags;
    };
    // Flag 1 marks a segment that joins an exit to the next entry and is not part of the subject:
    // in "square half" it runs from (5, 10) to (5, 0). In "gap crossing a later border" the cut at
    // x = 0 leaves a gap from (0, -5) to (0, 6.5). The cut at y = 0 then adds a gap from (5, 0) to
    // (0, 0) and keeps the rest of the first one, so two flags in a row are set.
    const std::vector<Case> cases = {
        {"square half",
         SQUARE10,
         {5, -1},
         {11, 11},
         {{5, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0}},
         {0, 0, 0, 1, 0}},
        {"line through", {{0, 5}, {20, 5}}, {5, 0}, {10, 10}, {{5, 5}, {10, 5}}, {0, 1}},
        {"line leaves and returns",
         {{0, 5}, {8, 5}, {8, 20}, {9, 20}, {9, 5}, {20, 5}},
         {5, 0},
         {10, 10},
         {{5, 5}, {8, 5}, {8, 10}, {9, 10}, {9, 5}, {10, 5}},
         {0, 0, 1, 0, 0, 1}},
        // The gap left by the first pass runs from below the rectangle back into it: the part
        // of it that the second pass keeps is still a gap.
        {"gap crossing a later border",
         {{5, 5}, {5, -5}, {-5, -5}, {-5, 5}, {5, 8}},
         {0, 0},
         {10, 10},
         {{5, 5}, {5, 0}, {0, 0}, {0, 6.5}, {5, 8}},
         {0, 1, 1, 0, 0}},
        {"inside", {{1, 1}, {2, 2}}, {0, 0}, {10, 10}, {{1, 1}, {2, 2}}, {0, 0}},
        {"outside", {{11, 1}, {12, 2}}, {0, 0}, {10, 10}, {}, {}},
    };
    for (const Case& c : cases) {
        const TLine subject(c.subject);
        // The class argument decides which kind of outline is created for the result, and the
        // caller owns it.
        std::unique_ptr<TDBOutlineAbstract> r = subject.cut(c.min, c.max, TDBOutline2d::classInfo());
        if (c.expected.empty()) {
            EXPECT_EQ(r, nullptr) << c.name;
            continue;
        }
        // A fatal check, since the lines below dereference r; a null result ends the whole test
        // here.
        ASSERT_NE(r, nullptr) << c.name;
        SCOPED_TRACE(c.name);
        expectPoints(*r, c.expected);
        EXPECT_EQ(flagsOf(*r), c.flags);
    }
}

TEST(OutlineCut, ConvexOutlineAndRefusals) {
    const TLine subject(SQUARE10);
    const TLine triangle({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    // The slanted side of the triangle is the diagonal of the square, so half of 100 remains. The
    // result takes the requested class and not that of the subject.
    std::unique_ptr<TDBOutlineAbstract> r = subject.cut(triangle, TDBOutline2dmm::classInfo());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isClass(TDBOutline2dmm::classInfo()));
    EXPECT_NEAR(r->getArea(), 50.0, 1e-9);
    const TLine openClip({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(subject.cut(openClip, TDBOutline2d::classInfo()), nullptr);
    EXPECT_EQ(TLine({}).cut(makeFloat2d(0, 0), makeFloat2d(1, 1), TDBOutline2d::classInfo()), nullptr);
    // A class that is no outline kind makes nothing.
    EXPECT_EQ(subject.cut(makeFloat2d(5, 5), makeFloat2d(20, 20), TDBAbstract::classInfo()), nullptr);
}

TEST(OutlineEdit, ProfileCullsTrimsAndCrossings) {
    TLine o({{0, 0}, {5, 1}, {10, 2}, {15, 3}});
    // Points are kept or dropped whole, limits included; no new points are made at x = 5 or x =
    // 10.
    o.cullT(5, 10);
    expectPoints(o, {{5, 1}, {10, 2}});
    TLine z({{0, 0}, {5, 10}, {10, 5}});
    // The two flags switch the lower and upper limit on y. With the upper one off, (5, 10) stays
    // although 10 exceeds 6.
    z.cullZ(makeFloat2d(1, 6), true, false);
    expectPoints(z, {{5, 10}, {10, 5}});
    TLine t({{0, 0}, {5, 10}, {10, 5}});
    // Trimming moves coordinates down to the limit and does not interpolate along the segment: (5,
    // 10) becomes (4, 10) and then (4, 6), and (10, 5) becomes (4, 5).
    t.trimT(4, true);
    t.trimZ(6, true);
    expectPoints(t, {{0, 0}, {4, 6}, {4, 5}});

    struct Case {
        Points profile;
        int32_t result;
        Points expected;
    };
    // The result is 0 when the height is crossed, and points are then inserted at the crossings;
    // -1 means the profile lies wholly above the height and 1 wholly below, both leaving it
    // unchanged.
    for (const Case& c :
         {Case{{{0, 0}, {10, 10}}, 0, {{0, 0}, {5, 5}, {10, 10}}},
          Case{{{0, 6}, {10, 8}}, -1, {{0, 6}, {10, 8}}}, Case{{{0, 1}, {10, 2}}, 1, {{0, 1}, {10, 2}}},
          Case{{{0, 0}, {10, 10}, {20, 0}}, 0, {{0, 0}, {5, 5}, {10, 10}, {15, 5}, {20, 0}}}}) {
        TLine p(c.profile);
        EXPECT_EQ(p.intersectZ(5), c.result);
        expectPoints(p, c.expected);
    }
    TLine clr({{0, 1}, {10, 2}});
    // The profile lies below 5, so intersectZ returns 1, and together with true that empties the
    // outline.
    clr.tryClear(clr.intersectZ(5), true);
    EXPECT_EQ(clr.count(), 0);

    TLine x({{0, 0}, {10, 10}, {0, 20}});
    EXPECT_TRUE(x.insertIntersectionsX(5, 9));
    expectPoints(x, {{0, 0}, {5, 5}, {10, 10}, {5, 15}, {0, 20}});
    EXPECT_EQ(x.getItemFlagData(2), 9);
    // x = 10 is reached just at the existing point (10, 10), so nothing is inserted and the call
    // returns false.
    EXPECT_FALSE(x.insertIntersectionsX(10, 9)); // only strictly between
}

TEST(OutlineEdit, TrimAtPositionsAndPoints) {
    TLine end({{0, 0}, {10, 0}, {10, 10}});
    end.tryTrimEndU(2.5);
    expectPoints(end, {{0, 0}, {10, 0}, {10, 5}});
    TLine start({{0, 0}, {10, 0}, {10, 10}});
    start.tryTrimStartU(1.5);
    expectPoints(start, {{5, 0}, {10, 0}, {10, 10}});
    TLine far({{0, 0}, {10, 0}});
    far.tryTrimEnd(makeFloat2d(5, -11)); // 11 to the right: too far
    EXPECT_EQ(far.count(), 2);
    far.tryTrimEnd(makeFloat2d(5, 30)); // left of the line always passes
    expectPoints(far, {{0, 0}, {5, 0}});
    TLine nanTrim({{0, 0}, {10, 0}});
    // A NaN position leaves the end as it was; had it been taken as position 1, (0, 0) would
    // remain. The infinite start position is then clamped to the last point, which is all that is
    // left.
    nanTrim.tryTrimEndU(std::numeric_limits<double>::quiet_NaN());
    nanTrim.tryTrimStartU(std::numeric_limits<double>::infinity());
    expectPoints(nanTrim, {{10, 0}});
}

TEST(OutlineEdit, DensifyHalvesUntilTheStepAndLinelateDropsStraightPoints) {
    TLine d({{0, 0}, {10, 0}});
    // Segments are halved and not divided evenly: 10 to 5 to 2.5, the first length within 3, which
    // gives four pieces.
    d.densifyXY(3);
    expectPoints(d, {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}});
    TLine fine({{0, 0}, {10, 0}});
    // A step this small is not carried out, so the line keeps its two points.
    fine.densifyXY(0.05);
    EXPECT_EQ(fine.count(), 2);
    // Half of an infinite length is still infinite, so halving until the length fits would never
    // finish on its own.
    TLine inf({{0, 0}, {std::numeric_limits<double>::infinity(), 0}});
    inf.densifyXY(1); // must end
    EXPECT_EQ(inf.count(), 2);

    // A bend of 0.5 degrees goes (the limit 0.01 is about 0.57 degrees), a right angle stays.
    const double off = std::tan(0.25 * std::numbers::pi / 180.0) * 10.0;
    TLine l({{0, 0}, {10, off}, {20, 0}, {20, 10}});
    l.linelateXY(0.01);
    expectPoints(l, {{0, 0}, {20, 0}, {20, 10}});
}

// A plane-only transformer that refuses negative eastings; outlines use only its
// plane-to-plane conversion.
class TShift : public TTransformerInterface {
public:
    // Returns before writing to point when the easting is negative, so a refused conversion leaves
    // the caller's value alone.
    bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const override {
        if (Axx < 0)
            return false;
        point.init(Axx + 100, Ayy * 2);
        return true;
    }
    bool isGeographicTransform() const override { return false; }
    bool isCartesianTransform() const override { return true; }
    bool isKZTransform() const override { return false; }
    bool transformblbl(double, double, double&, double&) const override { return false; }
    bool transformblxy(double, double, TFloat2d&) const override { return false; }
    bool transformxybl(double, double, double&, double&) const override { return false; }
    std::unique_ptr<TTransformerInterface> getInverseTransformer() const override { return nullptr; }
};

TEST(OutlineEdit, MovesAndTransforms) {
    TDBOutline2dmm o;
    o.add(makeFloat2d(-1, 1), 0);
    o.add(makeFloat2d(2, 3), 0);
    // The first point goes from (-1, 1) to (0, 2) by pan and on to (0, 0) by minus; the second
    // ends at (3, 2).
    o.pan(makeFloat2d(1, 1));
    o.minus(makeFloat2d(0, 2));
    expectPoints(o, {{0, 0}, {3, 2}});
    EXPECT_TRUE(o.max().isEqual(makeFloat2d(3, 2))); // refreshed box
    TLine t({{-1, 1}, {2, 3}});
    t.transform(TShift());
    expectPoints(t, {{-1, 1}, {102, 6}}); // a refused point stays
    t.transform([](const TFloat2d& p) { return makeFloat2d(p.y, p.x); });
    expectPoints(t, {{1, -1}, {6, 102}});
}

// --- offsets ------------------------------------------------------------------------------------

TEST(OutlineShift, SquareGrowsOutwardsAndHolesShrink) {
    const TLine square(SQUARE10);
    // Positive shifts go to the right of the walking direction, which is outwards on a
    // counter-clockwise square. Being closed, it gets a full corner at its first and last point
    // too.
    std::unique_ptr<TDBOutlineAbstract> r = square.calcShift(1.0, TDBOutline2d::classInfo(), false);
    ASSERT_NE(r, nullptr);
    expectPoints(*r, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}}, 1e-12);
    TLine hole(SQUARE10);
    // The points still run counter-clockwise, but the hole mark turns the offset to the other side
    // and is passed on to the result.
    hole.setSwaped(true);
    TDBOutline2d res;
    hole.calcShift(1.0, res, false);
    EXPECT_TRUE(res.isHole());
    expectPoints(res, {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}}, 1e-12);
}

TEST(OutlineShift, CornerCasesTable) {
    struct Case {
        const char* name;
        Points line;
        double shift;
        bool restricted;
        Points expected;
    };
    // A thin wedge with its tip at (10, 0); k is the sine of half the tip angle.
    const double k = 1.0 / std::sqrt(101.0);
    // Shifted by 1, the two legs would meet 1 / k, about 10.05, beyond the tip. The bevel cuts
    // them off 1 beyond it, at x = 11, and over the remaining 9.05 the legs open with slope 0.1,
    // giving h of about 0.905.
    const double h = 0.1 * (1.0 / k - 1.0); // half the bevel width at offset 1
    const Points wedge = {{0, 1}, {10, 0}, {0, -1}};
    // The wedge turns right at its tip, so a negative shift lies on the outer side and a positive
    // one on the inner. At shift 2 the inner corner would lie 2 / k, about 20.1, back from the
    // tip, while the legs are about 10.05 long; it is therefore dropped, or left at (10, 0) when
    // restricted. Repeated points take over a neighbouring direction and keep their number.
    const std::vector<Case> cases = {
        {"open ends square to the line", {{0, 0}, {10, 0}}, 2.0, false, {{0, -2}, {10, -2}}},
        {"right angle, open", {{0, 0}, {10, 0}, {10, 10}}, 1.0, false, {{0, -1}, {11, -1}, {11, 10}}},
        {"outer tip bevelled", wedge, -1.0, false, {{k, 1 + 10 * k}, {11, h}, {11, -h}, {k, -1 - 10 * k}}},
        {"outer tip restricted to the bevel middle",
         wedge,
         -1.0,
         true,
         {{k, 1 + 10 * k}, {11, 0}, {k, -1 - 10 * k}}},
        {"inner tip longer than its legs drops",
         wedge,
         2.0,
         false,
         {{-2 * k, 1 - 20 * k}, {-2 * k, -1 + 20 * k}}},
        {"inner tip kept in place when restricted",
         wedge,
         2.0,
         true,
         {{-2 * k, 1 - 20 * k}, {10, 0}, {-2 * k, -1 + 20 * k}}},
        {"repeated points are skipped",
         {{0, 0}, {0, 0}, {10, 0}, {10, 0}},
         1.0,
         false,
         {{0, -1}, {0, -1}, {10, -1}, {10, -1}}},
    };
    // Inside this loop k is the current case and hides the sine k declared above.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TDBOutline2d res;
        TLine(k.line).calcShift(k.shift, res, k.restricted);
        expectPoints(res, k.expected, 1e-9);
    }
}

// Offsets at spikes, in both directions and at angles next to a full turn, stay finite.
TEST(OutlineShift, SpikesGiveFinitePoints) {
    for (const double eps : {0.0, 1e-12, 1e-9, 1e-8, 2e-8, 1e-6}) {
        for (const double sign : {1.0, -1.0}) {
            for (const double shift : {0.5, -0.5}) {
                // The second segment runs back almost along the first. With eps 0 it retraces it
                // exactly, and sign puts the returning end above or below, so the turn comes close
                // to a full reversal from either side.
                const TLine spike({{0, 0}, {10, 0}, {0, sign * eps}, {0, 10}});
                for (const bool restricted : {false, true}) {
                    TDBOutline2d res;
                    spike.calcShift(shift, res, restricted);
                    // The number of result points depends on how each spike is resolved, so
                    // whatever comes out is checked for valid coordinates and no count is
                    // expected.
                    for (int32_t i = 1; i <= res.count(); ++i)
                        EXPECT_TRUE(res.item2d(i).isValid())
                            << eps << " " << sign << " " << shift << " point " << i;
                }
            }
        }
    }
}

// --- persistence of the base fields --------------------------------------------------------

TEST(OutlineBase, TextFormWritesEightDecimalsAndAxisOrder) {
    test::TTempDir dir;
    const TLine o({{1.5, 2.25}, {3.123456789, -4}});
    // The given offset is added before writing, so 1.5 becomes 101.5. Values are rounded to eight
    // decimals without trailing zeros, separated by a tab, and each line ends with CR LF.
    ASSERT_TRUE(o.save(dir.file("xy.txt"), makeFloat2d(100, 0), true));
    EXPECT_EQ(test::readFile(dir.file("xy.txt")), "101.5\t2.25\r\n103.12345679\t-4\r\n");
    // With false the y value is written first; the zero offset leaves the numbers as stored.
    ASSERT_TRUE(o.save(dir.file("yx.txt"), makeFloat2d(0, 0), false));
    EXPECT_EQ(test::readFile(dir.file("yx.txt")), "2.25\t1.5\r\n-4\t3.12345679\r\n");
}

} // namespace
} // namespace vx
