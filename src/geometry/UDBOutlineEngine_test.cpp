// Outlines into engine geometry and back, exact clipping and the set operations of outline
// lists, judged by GEOS (shapely under Debian's Python).

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PolygonJudge.h"
#include "engine/MorvexBinding.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlineCutter.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygons.h"
#include "geometry/UEngineOutlineConversions.h"

namespace vx {
namespace {

// Builds an outline from corner points given without a closing vertex. close() then repeats the
// first corner at the end, so a triangle holds 4 vertices, while Aclose = false leaves it at 3 and
// not closed. Ahole only sets the flag through setSwaped and does not turn the points round, so a
// hole made here runs in the same direction as a filled ring.
std::unique_ptr<TDBOutlineAbstract> ring(const std::vector<TFloat2d>& Apoints, bool Ahole = false,
                                         bool Aclose = true) {
    auto out = std::make_unique<TDBOutline2d>();
    for (const TFloat2d& p : Apoints)
        out->add(p, 0);
    if (Aclose)
        out->close();
    out->setSwaped(Ahole);
    return out;
}

// Starts at (Ax0, Ay0) and runs counter-clockwise as long as Ax0 < Ax1 and Ay0 < Ay1, also for
// holes.
std::unique_ptr<TDBOutlineAbstract> rect(double Ax0, double Ay0, double Ax1, double Ay1, bool Ahole = false) {
    return ring({{Ax0, Ay0}, {Ax1, Ay0}, {Ax1, Ay1}, {Ax0, Ay1}}, Ahole);
}

// A U open to the top: two 2-wide legs on a 2-high base, 6 wide and 6 high.
std::unique_ptr<TDBOutlineAbstract> uShape(double Ax = 0, double Ay = 0) {
    // Counter-clockwise from the lower left corner. The area is 6 * 2 for the base plus two legs
    // of 2 * 4, together 28. A window whose lower edge lies above Ay + 2 meets just the two legs,
    // which the tests use to get two pieces.
    return ring({{Ax, Ay},
                 {Ax + 6, Ay},
                 {Ax + 6, Ay + 6},
                 {Ax + 4, Ay + 6},
                 {Ax + 4, Ay + 2},
                 {Ax + 2, Ay + 2},
                 {Ax + 2, Ay + 6},
                 {Ax, Ay + 6}});
}

TEST(OutlineEngine, PolygonsLeaveOutTheClosingPointAndHolesGoReversed) {
    // The same triangle twice: closed holds 4 vertices with the repeated first one, open holds 3.
    // Both have to give polygons of 3 points, so a conversion may drop the last vertex only if it
    // repeats the first.
    auto closed = ring({{0, 0}, {1, 0}, {0, 1}});
    auto open = ring({{0, 0}, {1, 0}, {0, 1}}, false, false);
    EXPECT_EQ(toPolygon2D(*closed)->GetNumPoints(), 3);
    // An outline that does not end on its first vertex is a ring all the same: no corner lost.
    EXPECT_EQ(toPolygon2D(*open)->GetNumPoints(), 3);
    EXPECT_EQ(toPolygon3D(*open)->GetNumPoints(), 3);
    EXPECT_EQ(toClipperPolygon(*open)->GetNumPoints(), 3);
    EXPECT_EQ(toPolygon2D(*open)->GetPointAt(2).y, 1);
    EXPECT_EQ(toClipperPolygon(*closed)->GetNumPoints(), 3);
    // Polylines are not implicitly closed as polygons are, so they have to keep the repeated
    // vertex: 4 points, the last at index 3.
    EXPECT_EQ(toPolyline2D(*closed)->GetNumPoints(), 4);
    EXPECT_EQ(toPolyline3D(*closed)->GetPointAt(3).z, 0);
    // Reversed, the ring begins with its last distinct corner (0, 1), hence y = 1. The turned
    // direction is also what makes the engine polygon report itself as a hole.
    auto reversed = toPolygon2DReversed(*closed);
    EXPECT_EQ(reversed->GetPointAt(0).y, 1);
    EXPECT_TRUE(reversed->IsHole());
    auto polygon3d = toPolygon3D(*closed);
    ASSERT_EQ(polygon3d->GetNumPoints(), 3);
    EXPECT_EQ(polygon3d->GetPointAt(1).z, 0);
    // Distinct heights per corner show whether z travels with its own point: index 2 has to carry
    // 7, and the polyline's closing point at index 3 has to repeat the 5 of the first corner.
    TDBOutline3d heights;
    heights.add(0, 0, 5, 0);
    heights.add(1, 0, 6, 0);
    heights.add(0, 1, 7, 0);
    heights.close();
    EXPECT_EQ(toPolygon3D(heights)->GetPointAt(2).z, 7);
    EXPECT_EQ(toPolyline3D(heights)->GetPointAt(3).z, 5);

    TDBOutlines list;
    // After release() nothing in the test frees the outline any more, so it must go straight into
    // the list.
    list.add(rect(0, 0, 10, 10).release());
    list.add(rect(2, 2, 8, 8, true).release());
    auto mesh = toPolyMesh2D(list);
    ASSERT_EQ(mesh->GetNumPolygons(), 2);
    EXPECT_FALSE(mesh->GetPolygonAt(0)->IsHole());
    EXPECT_TRUE(mesh->GetPolygonAt(1)->IsHole());
    // The hole counts negatively in the mesh: 10 * 10 - 6 * 6 = 64.
    EXPECT_DOUBLE_EQ(mesh->GetArea(), 64);
    // And back: the hole comes out counter-clockwise, marked, and closed.
    TDBOutlines back;
    // The last argument is the id that the new outlines receive, and the class info decides their
    // type. Outline lists count from 1 and mesh polygons from 0, so polygon 1, the hole, comes
    // back as outline 2.
    polyMesh2DToOutlines(*mesh, back, TDBOutline2dmm::classInfo(), 4);
    ASSERT_EQ(back.maxind(), 2);
    EXPECT_TRUE(back.getOutline(2)->isHole());
    EXPECT_FALSE(back.getOutline(1)->isHole());
    // The area is positive although the ring is a hole: the points run counter-clockwise again and
    // the hole is told by the flag alone.
    EXPECT_DOUBLE_EQ(back.getOutline(2)->getArea(), 36);
    EXPECT_TRUE(back.getOutline(2)->isClosed(OUTLINE_EPS));
    EXPECT_EQ(back.getOutline(2)->id(), 4);
    EXPECT_EQ(back.getOutline(2)->className(), std::string("TDBOutline2dmm"));
}

// Polygons over a point store go to the clipper in reverse order.
TEST(OutlineEngine, StorePolygonsGoToTheClipperReversed) {
    // The store numbers its polygons from 1, so the first import is reached as polygon 1.
    TDBPolygonsAutoId numbered(std::make_unique<TDBPolygonPoints2d>());
    numbered.import(*rect(0, 0, 4, 2));
    const TDBPolygonAbstract& polygon = *numbered.getPolygon(1);
    auto clipper = toClipperPolygon(polygon);
    ASSERT_EQ(clipper->GetNumPoints(), 4);
    EXPECT_TRUE(clipper->IsHole());
    // Reversing the 4 by 2 rectangle turns its signed area from 8 to -8. The first clipper point
    // is therefore the polygon's fourth item.
    EXPECT_DOUBLE_EQ(clipper->GetArea(), -8);
    EXPECT_EQ(clipper->GetPointAt(0).x, polygon.item2d(4).x);
    EXPECT_EQ(clipper->GetPointAt(0).y, polygon.item2d(4).y);
    // The overload is picked by the static type. Seen as a plain outline, the same object keeps
    // its order and gives +8, so a change in the declared type of an argument silently changes the
    // direction.
    EXPECT_DOUBLE_EQ(toClipperPolygon(static_cast<const TDBOutlineAbstract&>(polygon))->GetArea(), 8);
}

TEST(OutlineEngine, EngineChainsBecomeOutlinesOfTheAskedShape) {
    // The polygon starts empty, whatever the 4 passed to Get. After four Add calls the outline has
    // 5 vertices, the corners and the closing one.
    auto square = TPolygon2D::Factory::Get(4);
    for (const TFloat2d& p : std::vector<TFloat2d>{{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        square->Add(p);
    auto closed = polygon2DToOutline(*square, TDBOutline2d::classInfo());
    ASSERT_EQ(closed->count(), 5);
    EXPECT_TRUE(closed->isClosed(OUTLINE_EPS));
    EXPECT_FALSE(closed->swaped());
    auto reversed = polygon2DToOutlineReversed(*square, TDBOutline2d::classInfo());
    ASSERT_EQ(reversed->count(), 5);
    EXPECT_TRUE(reversed->swaped());
    // Outline items count from 1 and engine points from 0: item 1 has to be point 3, item 4 point
    // 0. Item 5 is the closing vertex and is covered by the count above.
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(reversed->item2d(i).isEqual(square->GetPointAt(4 - i), 1e-12)) << i;
    // A class that cannot serve as the asked outline gives null instead of an object of some other
    // type.
    EXPECT_EQ(polygon2DToOutline(*square, TDBOutlines::classInfo()), nullptr);

    // An empty chain is not a failure: the result is an outline of the asked class without
    // vertices, not null.
    auto empty = TPolyline3D::Factory::Get(0);
    auto emptyOutline = polyline3DToOutline(*empty, TDBOutline2dmm::classInfo());
    ASSERT_NE(emptyOutline, nullptr);
    EXPECT_EQ(emptyOutline->count(), 0);
    EXPECT_EQ(emptyOutline->className(), std::string("TDBOutline2dmm"));

    // The sign of the plan area, the engine's hole flag and the outline's flag agree.
    struct TCase {
        bool clockwise;
        double area;
    };
    for (const TCase& c : {TCase{false, 1}, TCase{true, -1}}) {
        auto polygon = TPolygon3D::Factory::Get(4);
        // The heights 1 to 4 differ so that a lost or swapped corner shows, while their mean stays
        // 2.5 in both directions.
        std::vector<TFloat3d> corners = {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}};
        if (c.clockwise)
            std::reverse(corners.begin(), corners.end());
        for (const TFloat3d& p : corners)
            polygon->Add(p);
        EXPECT_DOUBLE_EQ(polygon3DSignedAreaXY(*polygon), c.area);
        EXPECT_EQ(polygon->CreateXYPolygon()->IsHole(), c.clockwise);
        // getArea keeps the sign of the direction, so the clockwise ring gives -1 here and not 1.
        EXPECT_EQ(polygon3DToOutline2d(*polygon)->getArea(), c.area);
        auto withHeights = polygon3DToOutline(*polygon, TDBOutline3d::classInfo());
        // item3d(2) is the second vertex and belongs to corners[1]: height 2 counter-clockwise, 3
        // after the reversal.
        EXPECT_EQ(static_cast<TDBOutline3d&>(*withHeights).item3d(2).z, corners[1].z);
        const TFloat3d centre = polygon3DCenter(*polygon);
        EXPECT_DOUBLE_EQ(centre.z, 2.5);
        TFloat2d a, b;
        ASSERT_TRUE(polygon3DBoundsXY(*polygon, a, b));
        EXPECT_EQ(b.x, 1);
    }
    auto none = TPolygon3D::Factory::Get(0);
    // Without points the bounds call returns false and leaves its output arguments as they were,
    // so callers have to test the result before they use a and b. The value 7 is there to make an
    // overwrite visible.
    TFloat2d a = makeFloat2d(7, 7), b = a;
    EXPECT_FALSE(polygon3DBoundsXY(*none, a, b));
    EXPECT_EQ(a.x, 7);
    EXPECT_EQ(polygon3DSignedAreaXY(*none), 0);
}

TEST(OutlineEngine, ClipperCutGivesTheSinglePieceOrNull) {
    auto square = rect(0, 0, 10, 10);
    // Every vertex of the subject is marked as a gap, so that the loop at the end can show that
    // the flags of the source do not reach the vertices of the piece.
    for (int32_t i = 1; i <= square->count(); ++i)
        square->setItemFlagData(i, OUTLINE_FLAG_GAP);
    // The window reaches beyond the square on three sides and cuts it at x = 5, which leaves 5 *
    // 10 = 50.
    auto piece = square->clippercut(makeFloat2d(5, -1), makeFloat2d(11, 11), TDBOutline2d::classInfo());
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->isClosed(OUTLINE_EPS));
    EXPECT_NEAR(piece->getArea(), 50, 1e-6);
    TFloat2d a, b;
    piece->getMinMax(a, b);
    EXPECT_NEAR(a.x, 5, 1e-6);
    EXPECT_NEAR(b.x, 10, 1e-6);
    for (int32_t i = 1; i <= piece->count(); ++i)
        EXPECT_EQ(piece->itemFlag(i), 0);

    // The U cut above its base falls in two: no single piece, two listed ones.
    auto u = uShape();
    // The overload that returns an outline can hold only one piece and answers null when there are
    // several. Null thus does not mean that nothing was left; the overload that fills a list tells
    // the two apart.
    EXPECT_EQ(u->clippercut(makeFloat2d(-1, 3), makeFloat2d(7, 7), TDBOutline2d::classInfo()), nullptr);
    TDBOutlines pieces;
    u->clippercut(makeFloat2d(-1, 3), makeFloat2d(7, 7), TDBOutline2d::classInfo(), pieces);
    ASSERT_EQ(pieces.maxind(), 2);
    // Each leg keeps the part from y = 3 to y = 6, so 2 * 3 = 6 per leg and 12 in all.
    EXPECT_NEAR(pieces.getArea(), 12, 1e-6);

    // Open outlines never reach the engine.
    auto open = ring({{0, 0}, {10, 0}, {10, 10}}, false, false);
    // An open outline is refused both as the cutter and as the subject. The list overloads add
    // nothing in that case, so one list can serve for both calls below.
    EXPECT_EQ(square->clippercut(*open, TDBOutline2d::classInfo()), nullptr);
    EXPECT_EQ(open->clippercut(makeFloat2d(0, 0), makeFloat2d(5, 5), TDBOutline2d::classInfo()), nullptr);
    TDBOutlines none;
    square->clippercut(*open, TDBOutline2d::classInfo(), none);
    open->clippercut(makeFloat2d(0, 0), makeFloat2d(5, 5), TDBOutline2d::classInfo(), none);
    EXPECT_EQ(none.maxind(), 0);
    // Squares that do not touch have no common region, and this too is answered with null.
    EXPECT_EQ(TDBOutlineClipperCutter::clip(*square, *rect(20, 20, 30, 30), TDBOutline2d::classInfo()),
              nullptr);
}

TEST(OutlineEngine, UnusableCoordinatesGiveNoResult) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Not a number, infinity and a finite value far beyond any usable coordinate all have to end
    // the same way: no result, and no half-finished change.
    for (const double odd : {nan, std::numeric_limits<double>::infinity(), 1e300}) {
        auto bad = rect(0, 0, odd, 10);
        EXPECT_EQ(bad->clippercut(makeFloat2d(0, 0), makeFloat2d(5, 5), TDBOutline2d::classInfo()), nullptr);
        TDBOutlines list;
        list.add(bad.release());
        list.add(rect(0, 0, 1, 1).release());
        // With an unusable member the list has to stay as it was. A count of 2 shows that neither
        // outline was dropped or merged.
        list.fusionize();
        EXPECT_EQ(list.maxind(), 2) << odd;
        EXPECT_EQ(list.differenceTo(*rect(0, 0, 5, 5)), nullptr);
    }
}

// --- judged by GEOS --------------------------------------------------------------------------

// The region of an outline list as the engine reads it: rings nested properly, so the
// alternating union of all rings.
std::string ringsJson(const TDBOutlines& Alist) {
    // Writes each ring as a list of [x, y] pairs, closing vertex included. The hole flag is not
    // written, because the judge recovers holes from the nesting; an empty list becomes [].
    std::string text = "[";
    for (int32_t i = 1; i <= Alist.maxind(); ++i) {
        const TDBOutlineAbstract& o = *Alist.getOutline(i);
        text += std::string(i > 1 ? "," : "") + "[";
        for (int32_t k = 1; k <= o.count(); ++k)
            text += std::string(k > 1 ? "," : "") + "[" + test::wktNumber(o.item2d(k).x) + "," +
                    test::wktNumber(o.item2d(k).y) + "]";
        text += "]";
    }
    return text + "]";
}

// Reads one JSON case per line and prints one line of five numbers for each, in the order that the
// sscanf in judge expects. Rings are combined by symmetric difference: 10 by 10 with a 6 by 6 hole
// gives 64, and a 2 by 2 island inside makes it 68. Rings of fewer than 4 points are skipped,
// since a closed triangle already has 4. The order of rings does not matter, but rings that
// overlap instead of nesting would cancel each other out.
const char* JUDGE = R"PY(
import sys, json
from functools import reduce
from shapely.geometry import Polygon
from shapely.ops import unary_union

def region(rings):
    polys = [Polygon(r).buffer(0) for r in rings if len(r) >= 4]
    return reduce(lambda a, b: a.symmetric_difference(b), polys, Polygon())

def parts(g):
    return list(getattr(g, 'geoms', [g])) if not g.is_empty else []

for line in open(sys.argv[1]):
    case = json.loads(line)
    a, b, r = region(case['a']), region(case['b']), region(case['r'])
    op = case['op']
    if op == 'intersection': want = a.intersection(b)
    elif op == 'union': want = unary_union([a, b])
    elif op == 'difference': want = a.difference(b)
    want = want.buffer(0)
    holes = sum(len(p.interiors) for p in parts(want))
    print(want.symmetric_difference(r).area, want.length + r.length, len(parts(want)), holes, want.area)
)PY";

// One answer line of the judge. symdiff is the area in which the expected region and ours differ,
// perimeter the boundary lengths of both added up; pieces, holes and area describe the expected
// region alone.
struct TJudged {
    double symdiff, perimeter;
    int pieces, holes;
    double area;
};

std::vector<TJudged> judge(const std::vector<std::string>& Acases) {
    std::vector<TJudged> judged;
    for (const std::string& line : test::judgeLines(JUDGE, Acases)) {
        // Zeroed first, so fields that sscanf cannot read stay 0 instead of being undefined.
        TJudged j{};
        std::sscanf(line.c_str(), "%lf %lf %d %d %lf", &j.symdiff, &j.perimeter, &j.pieces, &j.holes,
                    &j.area);
        judged.push_back(j);
    }
    return judged;
}

// The whole case has to stay on one line, because the judge takes each line of its input as a
// separate JSON document. Aa is the minuend when Aop is a difference.
std::string caseLine(const char* Aop, const TDBOutlines& Aa, const TDBOutlines& Ab, const TDBOutlines& Ar) {
    return std::string("{\"op\":\"") + Aop + "\",\"a\":" + ringsJson(Aa) + ",\"b\":" + ringsJson(Ab) +
           ",\"r\":" + ringsJson(Ar) + "}";
}

// Counts the rings that are not holes. Each of them bounds one connected piece, so the number can
// be held against the judge's count of parts.
int fills(const TDBOutlines& Alist) {
    int n = 0;
    for (int32_t i = 1; i <= Alist.maxind(); ++i)
        n += !Alist.getOutline(i)->isHole();
    return n;
}

int holes(const TDBOutlines& Alist) {
    return Alist.maxind() - fills(Alist);
}

struct TPair {
    std::string name;
    TDBOutlines a, b;
};

// The table of operand pairs, shifted to a place, plus seeded random stars.
std::vector<std::unique_ptr<TPair>> pairs(double Adx, double Ady) {
    // Each pair sits behind a unique_ptr, so growing the vector moves pointers and leaves the
    // outline lists where they are.
    std::vector<std::unique_ptr<TPair>> all;
    // The outlines are released from their pointers into the lists of the pair, and then both
    // lists are shifted by the same amount, so the relative position of a and b is the same at
    // every place.
    auto make = [&](const std::string& Aname, std::vector<std::unique_ptr<TDBOutlineAbstract>> Aa,
                    std::vector<std::unique_ptr<TDBOutlineAbstract>> Ab) {
        auto pair = std::make_unique<TPair>();
        pair->name = Aname;
        for (auto& o : Aa)
            pair->a.add(o.release());
        for (auto& o : Ab)
            pair->b.add(o.release());
        pair->a.pan(makeFloat2d(Adx, Ady));
        pair->b.pan(makeFloat2d(Adx, Ady));
        all.push_back(std::move(pair));
    };
    // Collects outlines into a vector with a fold over push_back. A braced initializer would have
    // to copy its elements, which unique_ptr does not allow.
    auto list = [](auto... Aoutlines) {
        std::vector<std::unique_ptr<TDBOutlineAbstract>> v;
        (v.push_back(std::move(Aoutlines)), ...);
        return v;
    };
    make("overlap", list(rect(0, 0, 10, 10)), list(rect(5, 5, 15, 15)));
    make("disjoint", list(rect(0, 0, 10, 10)), list(rect(20, 0, 30, 10)));
    // Touching along x = 10 only: the intersection has no area and so no piece, and the union is a
    // single 20 by 10 rectangle without the inner edge.
    make("shared edge", list(rect(0, 0, 10, 10)), list(rect(10, 0, 20, 10)));
    make("U cut in two", list(uShape()), list(rect(-1, 3, 7, 7)));
    make("concentric", list(rect(0, 0, 10, 10)), list(rect(3, 3, 7, 7)));
    // Operands of more than one ring skip the clipping of single outlines in the test below and go
    // through the list operations only.
    make("holed operands", list(rect(0, 0, 10, 10), rect(2, 2, 8, 8, true)),
         list(rect(5, -2, 12, 12), rect(6, 0, 11, 4, true)));
    make("island in a hole", list(rect(0, 0, 10, 10), rect(2, 2, 8, 8, true), rect(4, 4, 6, 6)),
         list(rect(-1, 5, 11, 11)));
    // The fixed seed makes the stars the same in each run, and the one generator is shared, so any
    // further draw changes all the stars after it.
    std::mt19937 random(40);
    for (int i = 0; i < 6; ++i) {
        auto star = [&](double Acx, double Acy) {
            const test::TTestRing points = test::randomStar(random, Acx, Acy, 3, 9, 24);
            std::vector<TFloat2d> corners;
            for (const auto& [x, y] : points)
                corners.push_back(makeFloat2d(x, y));
            return ring(corners);
        };
        make("random " + std::to_string(i), list(star(0, 0)), list(star(4, 1)));
    }
    return all;
}

void checkJudged(const std::vector<std::string>& Anames, const std::vector<std::pair<int, int>>& Aours,
                 const std::vector<std::string>& Acases) {
    const std::vector<TJudged> judged = judge(Acases);
    // The loop indexes the names and counts by the judge's lines, so a missing answer must stop
    // here. The assertion leaves only this helper, not the calling test.
    ASSERT_EQ(judged.size(), Acases.size());
    for (size_t i = 0; i < judged.size(); ++i) {
        // Corners move by at most the engine's resolution (2^-20 m) per axis.
        EXPECT_LT(judged[i].symdiff, 1e-6 * judged[i].perimeter + 1e-9) << Anames[i];
        EXPECT_EQ(Aours[i].first, judged[i].pieces) << Anames[i];
        EXPECT_EQ(Aours[i].second, judged[i].holes) << Anames[i];
    }
}

// The parameter is the shift applied to all operand pairs.
class OutlineSetsAgainstGeos : public ::testing::TestWithParam<TFloat2d> {};

TEST_P(OutlineSetsAgainstGeos, ClippingDifferenceStampAndFusion) {
    std::vector<std::string> names, cases;
    std::vector<std::pair<int, int>> ours;
    // Keeps the three vectors in step: entry i of each belongs to the same case, which checkJudged
    // relies on. The counts are taken at once, so Ar need not outlive the call.
    auto record = [&](const std::string& Aname, const char* Aop, const TDBOutlines& Aa, const TDBOutlines& Ab,
                      const TDBOutlines& Ar) {
        names.push_back(Aname + " " + Aop);
        cases.push_back(caseLine(Aop, Aa, Ab, Ar));
        ours.emplace_back(fills(Ar), holes(Ar));
    };
    for (const auto& pair : pairs(GetParam().x, GetParam().y)) {
        // Stands in for a null result, so that an operation that leaves nothing is judged as an
        // empty region and not skipped.
        const TDBOutlines empty;
        // Exact clipping of single outlines.
        if (pair->a.maxind() == 1 && pair->b.maxind() == 1) {
            TDBOutlines pieces;
            pair->a.getOutline(1)->clippercut(*pair->b.getOutline(1), TDBOutline2d::classInfo(), pieces);
            record(pair->name, "intersection", pair->a, pair->b, pieces);
        }
        // The list less another, the other less the list.
        const auto stamped = pair->a.stamp(pair->b);
        record(pair->name, "difference", pair->a, pair->b, stamped ? *stamped : empty);
        if (pair->a.maxind() == 1) {
            // The list is what gets subtracted here and the argument is what remains, so this is a
            // less b again and is recorded with the operands in the same order as the stamp.
            const auto rest = pair->b.differenceTo(*pair->a.getOutline(1));
            record(pair->name, "difference", pair->a, pair->b, rest ? *rest : empty);
            // record has just given this entry the same name as the stamp case; the new name lets
            // a failure tell them apart.
            names.back() = pair->name + " differenceTo";
        }
        // Both lists fused as one.
        TDBOutlines both;
        // copyFrom appends, so both operands end up in one list. Copies are needed because
        // fusionize works in place and the judge still has to see the original a and b.
        both.copyFrom(pair->a);
        both.copyFrom(pair->b);
        both.fusionize();
        record(pair->name, "union", pair->a, pair->b, both);
    }
    // All cases go to the judge together after the loop, in one call.
    checkJudged(names, ours, cases);
}

INSTANTIATE_TEST_SUITE_P(Places, OutlineSetsAgainstGeos,
                         ::testing::Values(TFloat2d{0, 0}, TFloat2d{4.5e6, 5.8e6}));

// A holed square and a square over half its hole: the union keeps the other half of the
// hole open.
TEST(OutlineEngine, FusionKeepsTheHolesOfItsMembers) {
    // The third square covers the hole from x = 2 to x = 5, so the part from 5 to 8 stays open: 3
    // * 6 = 18.
    TDBOutlines list;
    list.add(rect(0, 0, 10, 10).release());
    list.add(rect(2, 2, 8, 8, true).release());
    list.add(rect(1, 1, 5, 9).release());
    TDBOutlines operands;
    operands.copyFrom(list);
    list.fusionize();
    EXPECT_EQ(holes(list), 1);
    // The list's area adds holes as positive values: 100 + 18 = 118. Taking the hole area off
    // twice gives the region that is really covered, 118 - 36 = 82.
    EXPECT_NEAR(
        list.getArea() - 2 *
                             [&] {
                                 double h = 0;
                                 for (int32_t i = 1; i <= list.maxind(); ++i)
                                     if (list.getOutline(i)->isHole())
                                         h += list.getOutline(i)->getArea();
                                 return h;
                             }(),
        100 - 18, 1e-6);
    // The operands are built again in two lists because fusionize has changed the first one. They
    // must not share a list for the judge: its alternating union would cancel the overlap of the
    // third square with the first instead of uniting them.
    TDBOutlines first, second;
    first.add(rect(0, 0, 10, 10).release());
    first.add(rect(2, 2, 8, 8, true).release());
    second.add(rect(1, 1, 5, 9).release());
    checkJudged({"holed square fused"}, {{fills(list), holes(list)}},
                {caseLine("union", first, second, list)});
}

TEST(OutlineEngine, SplitPiecesAddUpToTheOutline) {
    std::mt19937 random(17);
    const test::TTestRing points = test::randomStar(random, 4.5e6, 5.8e6, 30, 90, 200);
    std::vector<TFloat2d> corners;
    for (const auto& [x, y] : points)
        corners.push_back(makeFloat2d(x, y));
    auto star = ring(corners);
    TDBOutlines pieces;
    // The split has to run before the star is released into whole, because the pointer is null
    // from then on.
    ASSERT_TRUE(star->split(25, pieces, TDBOutline2d::classInfo()));
    EXPECT_GT(pieces.maxind(), 20);
    TDBOutlines whole;
    whole.add(star.release());
    TDBOutlines none;
    // The pieces, taken together, are the outline itself (the judge unites the rings; the
    // pieces of separate cells never overlap).
    const std::vector<TJudged> judged = judge({caseLine("union", whole, none, whole)});
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_NEAR(pieces.getArea(), judged[0].area, 1e-6 * judged[0].perimeter);
    EXPECT_NEAR(pieces.getArea(), whole.getArea(), 1e-6 * judged[0].perimeter);
}

} // namespace
} // namespace vx
