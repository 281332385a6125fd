/*
 * Exercises crossing, capping, shifting and pairwise trimming of station/value curves, against
 * hand-computed tables and against shapely and numpy. A table test builds a curve from literal
 * points, applies one operation in place, and compares the points read back. The seeded tests
 * generate profiles, run the operation in C++, and send inputs (for the pair trims, results too)
 * as JSON to a Python script whose printed verdict is parsed here. Random numbers come from fixed
 * seeds, so adding or reordering a draw changes the cases that follow it. The level tests come
 * first because the pair trims combine the same ideas: crossings, caps and clearing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/stationing/UStation.h"
#include "resources/UApplication.h"

namespace vx {
namespace {

using Points = std::vector<std::pair<double, double>>;

// No data model is passed, and the expected values below are those of straight lines between
// neighbouring points. The caller owns the curve, and its points are listed with rising stations.
std::unique_ptr<TDBSortFloat2d> curveOf(const Points& Apoints) {
    auto c = std::make_unique<TDBSortFloat2d>(4);
    for (const auto& [x, y] : Apoints)
        c->add(x, y);
    return c;
}

// Items count from 1 up to and including maxind(), so an empty curve yields an empty list. The
// coordinates are copied into plain pairs, which lets a whole curve be compared with == in one
// expectation.
Points pointsOf(const TDBAbstractSortFloat2d& Acurve) {
    Points points;
    for (int32_t i = 1; i <= Acurve.maxind(); ++i)
        points.emplace_back(Acurve.getItemFloat2d(i)->x, Acurve.getItemFloat2d(i)->y);
    return points;
}

TFloat2d pt(double Ax, double Ay) {
    TFloat2d p;
    p.init(Ax, Ay);
    return p;
}

// Seventeen significant digits bring a double back unchanged when Python parses it, so the judge
// computes on the same numbers as the C++ side. The longest such text has 24 characters, which
// fits the buffer with its terminator.
std::string num(double Av) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", Av);
    return buffer;
}

// A length above 1 means that something already follows the opening bracket, so a comma goes
// before every point but the first. No points give "[]".
std::string jsonPoints(const Points& Apoints) {
    std::string s = "[";
    for (const auto& [x, y] : Apoints)
        s += (s.size() > 1 ? ",[" : "[") + num(x) + "," + num(y) + "]";
    return s + "]";
}

// A seeded profile: Acount points with rising stations over [0, Alength] and values around
// Abase.
Points randomProfile(std::mt19937& Arng, int Acount, double Alength, double Abase, double Aspread) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Points points;
    for (int i = 0; i < Acount; ++i) {
        // The first and last points sit exactly at 0 and Alength, and the inner ones move by at
        // most 0.4 of a step. Neighbours therefore stay at least 0.2 steps apart and in order.
        // With 6 points over 100 the step is 20, so point i = 1 lands between 12 and 28. Acount
        // must be at least 2 because of the division.
        const double x =
            Alength * (i + (i == 0 || i == Acount - 1 ? 0.0 : 0.8 * unit(Arng) - 0.4)) / (Acount - 1);
        points.emplace_back(x, Abase + Aspread * (unit(Arng) - 0.5));
    }
    return points;
}

// --- Levels ----------------------------------------------------------------------------------

TEST(CurveLevels, IntersectZInsertsCrossingsAndTellsTheSide) {
    // The side is 0 when the curve crosses or touches the level, -1 when it lies above and 1 when
    // it lies below. A single point reports -1 here although its value 1 is under the level 5, so
    // the sign says nothing about such a curve.
    struct Case {
        const char* name;
        Points curve;
        double level;
        int32_t side;
        Points after;
    };
    // In the case "twice" the rising segment reaches 4 at station 4 and the falling one, y = 20 -
    // x, at station 16. Both become points, while the peak between them stays.
    const Case cases[] = {
        {"rising", {{0, 0}, {10, 10}}, 5, 0, {{0, 0}, {5, 5}, {10, 10}}},
        {"above", {{0, 6}, {10, 8}}, 5, -1, {{0, 6}, {10, 8}}},
        {"below", {{0, 1}, {10, 2}}, 5, 1, {{0, 1}, {10, 2}}},
        {"one point", {{3, 1}}, 5, -1, {{3, 1}}},
        {"twice", {{0, 0}, {10, 10}, {20, 0}}, 4, 0, {{0, 0}, {4, 4}, {10, 10}, {16, 4}, {20, 0}}},
        // A segment lying on the level or touching it at an end has its crossing already.
        {"on the level", {{0, 5}, {10, 5}}, 5, 0, {{0, 5}, {10, 5}}},
        {"touching", {{0, 0}, {5, 5}, {10, 0}}, 5, 0, {{0, 0}, {5, 5}, {10, 0}}},
        {"from the level", {{0, 5}, {10, 9}, {20, 9}}, 5, 0, {{0, 5}, {10, 9}, {20, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = curveOf(c.curve);
        EXPECT_EQ(curve->intersectZ(c.level), c.side);
        EXPECT_EQ(pointsOf(*curve), c.after);
    }
    // An empty curve also reports 0, so 0 alone does not prove that there is a crossing.
    TDBSortFloat2d empty;
    EXPECT_EQ(empty.intersectZ(1.0), 0);
}

TEST(CurveLevels, TrimCullAndClear) {
    auto trimmed = curveOf({{0, 0}, {10, 10}});
    // With true the values are capped, with false they are raised. No crossing point is inserted:
    // the result runs straight from (0, 0) to (10, 5) instead of bending at (5, 5). To keep the
    // exact shape, the crossings have to be inserted with intersectZ first.
    trimmed->trimZ(5, true);
    EXPECT_EQ(pointsOf(*trimmed), (Points{{0, 0}, {10, 5}}));
    EXPECT_EQ(trimmed->m_rangey.y, 10.0) << "values changed in place leave the range";
    trimmed->trimZ(2, false);
    EXPECT_EQ(pointsOf(*trimmed), (Points{{0, 2}, {10, 5}}));

    // With true the points above the level go, with false those below it. A point exactly on the
    // level survives both ways, so crossings inserted beforehand remain as the new ends.
    const std::tuple<bool, Points> culls[] = {{true, {{0, 0}, {5, 5}}}, {false, {{5, 5}, {10, 10}}}};
    for (const auto& [over, kept] : culls) {
        auto culled = curveOf({{0, 0}, {5, 5}, {10, 10}});
        culled->cullZ(5, over);
        EXPECT_EQ(pointsOf(*culled), kept);
    }

    // Result 1 clears together with true, and -1 together with false. Every other pairing listed,
    // including both with result 0, must leave the points alone.
    const std::tuple<int32_t, bool, bool> clears[] = {{1, true, true},   {-1, true, false},
                                                      {0, true, false},  {-1, false, true},
                                                      {1, false, false}, {0, false, false}};
    for (const auto& [result, over, cleared] : clears) {
        auto curve = curveOf({{0, 0}, {5, 5}});
        curve->tryClear(result, over);
        EXPECT_EQ(curve->hasData(), !cleared) << result << " " << over;
    }
}

TEST(CurveLevels, AgainstAnotherCurve) {
    auto curve = curveOf({{0, 0}, {10, 10}, {20, 0}});
    // On the falling segment the curve is 20 - x and the level 3 + 0.2x, which meet at x = 17 /
    // 1.2 = 85/6 with the value 35/6. The rising segment meets the flat part of the level at (4,
    // 4). The level's own corners at 5 and 15 are not added to the curve.
    const auto level = curveOf({{-5, 4}, {5, 4}, {15, 6}, {25, 6}});
    EXPECT_EQ(curve->intersectZ(*level), 0);
    const Points crossed = pointsOf(*curve);
    const Points expected{{0, 0}, {4, 4}, {10, 10}, {85.0 / 6, 35.0 / 6}, {20, 0}};
    ASSERT_EQ(crossed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(crossed[i].first, expected[i].first, 1e-12);
        EXPECT_NEAR(crossed[i].second, expected[i].second, 1e-12);
    }

    auto over = curveOf({{0, 8}, {20, 9}});
    EXPECT_EQ(over->intersectZ(*level), -1);
    auto under = curveOf({{0, 1}, {20, 2}});
    EXPECT_EQ(under->intersectZ(*level), 1);
    EXPECT_EQ(under->intersectZ(*curveOf({{0, 1}})), 0) << "a single point is no curve";

    // Capped to the other curve, which lends its corners where it lies below.
    const std::tuple<bool, Points, Points> trims[] = {
        {true, {{-5, 10}, {10, 2}, {25, 10}}, {{0, 5}, {10, 2}, {20, 5}}},
        {false, {{-5, 0}, {10, 8}, {25, 0}}, {{0, 5}, {10, 8}, {20, 5}}},
        {true, {{-5, 10}, {10, 12}, {25, 10}}, {{0, 5}, {20, 5}}},
        {true, {{30, 0}, {40, 0}}, {{0, 0}, {20, 0}}},
    };
    // Only corners of the other curve are taken over, not the crossings: in the first case it
    // passes 5 at station 4.375, yet no point appears there. In the last case it starts at station
    // 30, right of the capped curve, so its first value 0 continues to the left and caps both
    // ends.
    for (const auto& [over, other, after] : trims) {
        auto capped = curveOf({{0, 5}, {20, 5}});
        capped->trimZ(*curveOf(other), over);
        EXPECT_EQ(pointsOf(*capped), after);
    }
    auto untouched = curveOf({{0, 0}, {10, 10}});
    untouched->trimZ(TDBSortFloat2d(), true);
    EXPECT_EQ(pointsOf(*untouched), (Points{{0, 0}, {10, 10}})) << "an empty curve is no level";
}

// --- Lines and segments ----------------------------------------------------------------------

TEST(CurveSegments, SegmentResultBits) {
    const auto curve = curveOf({{0, 0}, {10, 10}, {20, 0}});
    // The bits add up: 1 for a hit, 2 when the segment's start lies outside the curve's stations
    // and 4 when its end does. A start outside with a hit gives 1 + 2 = 3, and both ends outside
    // give 2 + 4 = 6.
    struct Case {
        const char* name;
        TFloat2d a, b;
        int8_t bits;
        TFloat2d sp;
    };
    // The segment from (18, 5) to (2, 5) crosses at 15 and at 5, and the crossing nearer its start
    // wins. A plain miss zeroes the point, whereas a vertical miss leaves the curve's own point at
    // that station, here (5, 5).
    const Case cases[] = {
        {"hit", pt(2, 8), pt(8, 2), 1, pt(5, 5)},
        {"walks from the start", pt(18, 5), pt(2, 5), 1, pt(15, 5)},
        {"miss", pt(2, 20), pt(18, 20), 0, pt(0, 0)},
        {"start outside", pt(-5, 3), pt(5, 3), 3, pt(3, 3)},
        {"end outside, miss", pt(5, 20), pt(25, 20), 4, pt(0, 0)},
        {"both outside", pt(25, 0), pt(30, 9), 6, pt(-1, -1)},
        {"vertical hit", pt(5, 0), pt(5, 9), 1, pt(5, 5)},
        {"vertical miss", pt(5, 6), pt(5, 9), 0, pt(5, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset (-1, -1) shows whether the call wrote the point at all. With both ends
        // outside it must come back untouched.
        TFloat2d sp = pt(-1, -1);
        EXPECT_EQ(curve->getIntersection(c.a, c.b, sp), c.bits);
        EXPECT_NEAR(sp.x, c.sp.x, 1e-12);
        EXPECT_NEAR(sp.y, c.sp.y, 1e-12);
    }
    TFloat2d sp;
    // A curve of one point has no segment to hit and answers -1, a value that must be told apart
    // from the bit mask before single bits are tested.
    EXPECT_EQ(curveOf({{1, 1}})->getIntersection(pt(0, 0), pt(2, 2), sp), -1);
}

TEST(CurveSegments, LineSearches) {
    // This zigzag passes the height 5 at stations 5, 15 and 25. The line is given by a point and a
    // direction, so (0, 5) with (1, 0) is the horizontal at 5.
    const auto curve = curveOf({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    TFloat2d s;
    EXPECT_TRUE(curve->getIntersectionFromLeftToRight(pt(0, 5), pt(1, 0), s));
    EXPECT_EQ(s.x, 5.0);
    EXPECT_TRUE(curve->getIntersectionFromRightToLeft(pt(0, 5), pt(1, 0), s));
    EXPECT_EQ(s.x, 25.0);
    // The "Cut" searches begin at the station of the line's point instead of the curve's end. From
    // 12 to the right the first hit is 15, from 22 to the left it is 15 again, and nothing lies
    // left of -1.
    EXPECT_TRUE(curve->getIntersectionFromLeftToRightCut(pt(12, 5), pt(1, 0), s));
    EXPECT_EQ(s.x, 15.0);
    EXPECT_TRUE(curve->getIntersectionFromRightToLeftCut(pt(22, 5), pt(1, 0), s));
    EXPECT_EQ(s.x, 15.0);
    EXPECT_FALSE(curve->getIntersectionFromRightToLeftCut(pt(-1, 5), pt(1, 0), s));
    // After a failed search the point reads (0, 0), which could also be a real position on a
    // curve. Only the returned bool separates the two.
    EXPECT_FALSE(curve->getIntersectionFromLeftToRight(pt(0, 50), pt(1, 0), s));
    EXPECT_EQ(s.x, 0.0);
    EXPECT_EQ(s.y, 0.0);

    // The shifted curve against a line: the hit point and the segment's end it names.
    int32_t ind = 0;
    // The shift of 2 lifts the curve, so the line at 7 meets it where the unshifted value is 5.
    // The index names the segment's far end as seen in the search direction: point 2 when coming
    // from the left, point 3 when coming from the right.
    EXPECT_TRUE(curve->getIntersection(pt(0, 7), pt(1, 0), s, ind, true, true, 2.0));
    EXPECT_EQ(s.x, 5.0);
    EXPECT_EQ(ind, 2);
    EXPECT_TRUE(curve->getIntersection(pt(0, 7), pt(1, 0), s, ind, false, false, 2.0));
    EXPECT_EQ(s.x, 25.0);
    EXPECT_EQ(ind, 3);
    EXPECT_FALSE(curve->getIntersection(pt(0, 20), pt(1, 0), s, ind, true, true, 0.0));
}

// Intersections of seeded profiles with segments and with other profiles, judged by
// shapely: a hit is the crossing nearest the segment's start, or the leftmost and
// rightmost crossing of two profiles.
TEST(CurveSegments, IntersectionsAgreeWithShapely) {
    std::mt19937 rng(39);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        std::unique_ptr<TDBSortFloat2d> curve, other;
        TFloat2d a, b;
    };
    std::vector<Case> cases;
    std::string json = "[";
    for (int i = 0; i < 60; ++i) {
        const Points p = randomProfile(rng, 6 + i % 9, 100.0, 5.0, 10.0);
        const Points q = randomProfile(rng, 4 + i % 7, 100.0, 5.0, 10.0);
        // The stations are drawn from 0 to 100, within the profile's own range, and the heights
        // from -1 to 11, slightly beyond the profile's 0 to 10. This gives a mix of hits and
        // misses.
        Case c{curveOf(p), curveOf(q), pt(100 * unit(rng), 12 * unit(rng) - 1),
               pt(100 * unit(rng), 12 * unit(rng) - 1)};
        json += std::string(i ? "," : "") + "{\"p\":" + jsonPoints(p) + ",\"q\":" + jsonPoints(q) +
                ",\"s\":[[" + num(c.a.x) + "," + num(c.a.y) + "],[" + num(c.b.x) + "," + num(c.b.y) + "]]}";
        cases.push_back(std::move(c));
    }
    json += "]";
    // The script prints one line per case: a hit flag with its point, then a crossing flag with
    // the leftmost and rightmost points. Misses are padded with zeros so that each line has the
    // same eight fields for the reader below.
    static const char* const JUDGE = R"(
import json, sys
from shapely.geometry import LineString, Point
def points(g):
    if g.is_empty: return []
    if g.geom_type == 'Point': return [g]
    return [p for p in getattr(g, 'geoms', []) if p.geom_type == 'Point']
for c in json.load(open(sys.argv[1])):
    p, q, s = LineString(c['p']), LineString(c['q']), LineString(c['s'])
    hits = points(p.intersection(s))
    start = Point(c['s'][0])
    if hits:
        h = min(hits, key=lambda h: h.distance(start))
        line = '1 %.17g %.17g' % (h.x, h.y)
    else:
        line = '0 0 0'
    cross = sorted(points(p.intersection(q)), key=lambda h: h.x)
    if cross:
        line += ' 1 %.17g %.17g %.17g %.17g' % (cross[0].x, cross[0].y, cross[-1].x, cross[-1].y)
    else:
        line += ' 0 0 0 0 0'
    print(line)
)";
    test::TTempDir dir;
    std::istringstream judged(test::runPython(JUDGE, {dir.write("cases.json", json)}));
    int hits = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        int segmentHit = 0, crossing = 0;
        double sx, sy, lx, ly, rx, ry;
        ASSERT_TRUE(judged >> segmentHit >> sx >> sy >> crossing >> lx >> ly >> rx >> ry);
        const Case& c = cases[i];
        TFloat2d sp;
        // Both ends of the segment lie within the curve's stations, so the outside bits stay unset
        // and the result equals the judge's 0 or 1 directly.
        EXPECT_EQ(c.curve->getIntersection(c.a, c.b, sp), segmentHit);
        if (segmentHit) {
            EXPECT_NEAR(sp.x, sx, 1e-9);
            EXPECT_NEAR(sp.y, sy, 1e-9);
            ++hits;
        }
        TFloat2d left, right;
        // The start station lies far beyond either end of the curve, which makes the search cover
        // all of it: from the far left for the leftmost crossing, from the far right for the
        // rightmost.
        EXPECT_EQ(c.curve->getIntersection(-1.7e308, *c.other, left, true), crossing == 1);
        EXPECT_EQ(c.curve->getIntersection(1.7e308, *c.other, right, false), crossing == 1);
        if (crossing) {
            EXPECT_NEAR(left.x, lx, 1e-9);
            EXPECT_NEAR(left.y, ly, 1e-9);
            EXPECT_NEAR(right.x, rx, 1e-9);
            EXPECT_NEAR(right.y, ry, 1e-9);
        }
    }
    // Without a minimum number of hits the test could pass on misses alone, with no hit point ever
    // compared.
    EXPECT_GT(hits, 10) << "the seeded cases should mostly hit";
}

// --- Shifting a domain -----------------------------------------------------------------------

TEST(CurveManipulate, FlanksJoinTheCurveOrContinueTheirSlope) {
    struct Case {
        const char* name;
        double delta;
        TIndex2d domain, joined;
        Points after;
    };
    // In the first case the plateau drops from 4 to 2 and is extended level to both sides. It
    // meets the slopes at 15 and 35, and the two new points widen the domain from 3..4 to 3..6. In
    // the second the flank slope 0.4 carries -10 at station 10 down to -14 at station 0, replacing
    // the old end value.
    const Case cases[] = {
        // The plateau lowered: both flanks meet the slopes beside it.
        {"lowered plateau",
         -2,
         {3, 4},
         {3, 6},
         {{0, 0}, {10, 0}, {15, 2}, {20, 2}, {30, 2}, {35, 2}, {40, 0}, {50, 0}}},
        // Sunk below everything: the flanks continue with their first segment's slope to
        // the curve's ends.
        {"sunk", -10, {2, 5}, {1, 6}, {{0, -14}, {10, -10}, {20, -6}, {30, -6}, {40, -10}, {50, -14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = curveOf({{0, 0}, {10, 0}, {20, 4}, {30, 4}, {40, 0}, {50, 0}});
        // manipulate() rewrites the domain to the joined point indexes, so it gets a copy and the
        // table keeps its input.
        TIndex2d domain = c.domain;
        curve->manipulate(c.delta, domain);
        EXPECT_EQ(domain.a, c.joined.a);
        EXPECT_EQ(domain.b, c.joined.b);
        const Points got = pointsOf(*curve);
        ASSERT_EQ(got.size(), c.after.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.after[i].first, 1e-12) << i;
            EXPECT_NEAR(got[i].second, c.after[i].second, 1e-12) << i;
        }
    }
    // With two points the call changes nothing, although the delta is not zero.
    auto tooShort = curveOf({{0, 0}, {10, 0}});
    TIndex2d domain{2, 2};
    tooShort->manipulate(5, domain);
    EXPECT_EQ(pointsOf(*tooShort), (Points{{0, 0}, {10, 0}}));
}

// --- Trimming a pair of profiles -------------------------------------------------------------

TIndex2d innerDomain(const TDBAbstractSortFloat2d& Aprofile) {
    // Leaves out the first and last point. The three-point profiles below give {2, 2}, just their
    // middle point.
    return {2, Aprofile.maxind() - 1};
}

TEST(CurveTrimPair, RefusedModesAndBottomAboveTop) {
    test::TRecordingProcessLog log;
    // The refusal is visible only as a false result and one warning, so a recording log takes the
    // application's place for it.
    application().processLog = &log;
    auto top = curveOf({{0, 5}, {10, 6}, {20, 5}});
    auto bottom = curveOf({{0, 1}, {10, 2}, {20, 1}});
    EXPECT_FALSE(TDBAbstractSortFloat2d::tryTrimToZ(*top, *bottom, 10, pt(0, 10), 3, 2, innerDomain));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, PROCESSLOG_WARNING);
    EXPECT_NE(log.lines[0].second.find("197591088"), std::string::npos);
    EXPECT_NE(log.lines[0].second.find("DB_FLOAT2D_TRIMZ_BASELINEBOTTOM-to-DB_FLOAT2D_TRIMZ_BASELINETOP"),
              std::string::npos);
    // The application holds a plain pointer to a local of this test, so it has to be reset before
    // the log goes out of scope.
    application().processLog = nullptr;

    // The two profiles are passed in swapped roles here. The call still returns true while both
    // keep their points, so true does not mean that something was trimmed.
    EXPECT_TRUE(TDBAbstractSortFloat2d::tryTrimToZ(*bottom, *top, 10, pt(0, 10), 0, 0, innerDomain));
    EXPECT_EQ(pointsOf(*top), (Points{{0, 5}, {10, 6}, {20, 5}}));
    EXPECT_EQ(pointsOf(*bottom), (Points{{0, 1}, {10, 2}, {20, 1}}));
}

// Seeded cross-sections trimmed to a height band, judged by numpy: between the outermost
// crossings of the capped top and the raised bottom, the profiles equal min(top, upper)
// and max(bottom, lower) everywhere, not only at their points.
TEST(CurveTrimPair, LevelsAgreeWithNumpy) {
    std::mt19937 rng(3902);
    std::string json = "[";
    for (int i = 0; i < 20; ++i) {
        Points top = randomProfile(rng, 12 + i % 5, 100.0, 0.0, 3.0);
        for (auto& [x, y] : top)
            y += 12.0 - (x - 50.0) * (x - 50.0) / 200.0; // a hump from 0.5 to 12
        const Points bottom = randomProfile(rng, 8 + i % 4, 100.0, 3.0, 3.0);
        // The top's ends reach at most 12 - 12.5 + 1.5 = 1, under the lower level 3.5, while its
        // middle rises above 9. So both levels take effect, and the capped top crosses the raised
        // bottom on each side.
        const TFloat2d range = pt(3.5, 9.0);
        auto t = curveOf(top);
        auto b = curveOf(bottom);
        EXPECT_TRUE(TDBAbstractSortFloat2d::tryTrimToZ(*t, *b, 50.0, range, 0, 0, innerDomain));
        json += std::string(i ? "," : "") + "{\"top\":" + jsonPoints(top) +
                ",\"bottom\":" + jsonPoints(bottom) + ",\"range\":[" + num(range.x) + "," + num(range.y) +
                "],\"rtop\":" + jsonPoints(pointsOf(*t)) + ",\"rbottom\":" + jsonPoints(pointsOf(*b)) + "}";
    }
    json += "]";
    // The script samples both limits every 0.00025 stations and interpolates where their
    // difference changes sign. Errors at the ends count a tenth, so the bound of 1e-4 allows 1e-3
    // in station but only 1e-4 in height.
    static const char* const JUDGE = R"(
import json, sys
import numpy as np
worst = 0.0
for c in json.load(open(sys.argv[1])):
    top, bottom, rtop, rbottom = (np.array(c[k]) for k in ('top', 'bottom', 'rtop', 'rbottom'))
    lower, upper = c['range']
    xs = np.linspace(0, 100, 400001)
    f = lambda x, p: np.interp(x, p[:, 0], p[:, 1])
    t = np.minimum(f(xs, top), upper)
    b = np.maximum(f(xs, bottom), lower)
    d = t - b
    roots = [xs[i] - d[i] * (xs[i + 1] - xs[i]) / (d[i + 1] - d[i]) for i in np.nonzero(np.diff(np.sign(d)))[0]]
    ends = [rtop[0, 0] - roots[0], rtop[-1, 0] - roots[-1], rbottom[0, 0] - roots[0], rbottom[-1, 0] - roots[-1]]
    worst = max(worst, max(abs(e) for e in ends) / 10)
    inside = xs[(xs >= rtop[0, 0]) & (xs <= rtop[-1, 0])]
    worst = max(worst, np.max(np.abs(f(inside, rtop) - np.minimum(f(inside, top), upper))))
    worst = max(worst, np.max(np.abs(f(inside, rbottom) - np.maximum(f(inside, bottom), lower))))
print('%.3g' % worst)
)";
    test::TTempDir dir;
    const double worst = std::stod(test::runPython(JUDGE, {dir.write("pairs.json", json)}));
    EXPECT_LT(worst, 1e-4);
}

TEST(CurveTrimPair, ProfilesThatNeverOverlapAreCleared) {
    // The top lies under the lower level everywhere: nothing of the section is left.
    auto top = curveOf({{0, 2}, {10, 3}, {20, 2}});
    auto bottom = curveOf({{0, 0}, {10, 1}, {20, 0}});
    // The top peaks at 3 and the bottom is raised to 5, so they have no common area. Both curves
    // are emptied and the call still returns true, which is why a caller has to ask hasData()
    // afterwards.
    EXPECT_TRUE(TDBAbstractSortFloat2d::tryTrimToZ(*top, *bottom, 10, pt(5, 9), 0, 0, innerDomain));
    EXPECT_FALSE(top->hasData());
    EXPECT_FALSE(bottom->hasData());
}

} // namespace
} // namespace vx
