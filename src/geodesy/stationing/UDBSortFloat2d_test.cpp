/*
 * Checks the curve container from several sides: interpolation under each data model, value range
 * bookkeeping, editing of points, and the stream, XML and card file forms. Small curves are built
 * from literal points, changed in place and compared point by point. The data models are instead
 * judged by a Python script that evaluates its own formulas at the same stations. Two rules recur
 * throughout: stations within 1e-8 of a point count as that point, and beyond the ends the first
 * or last value continues.
 */
#include "geodesy/stationing/UDBSortFloat2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

using vx::test::TTempDir;

// Points are added in the order given, under the linear model unless another one is named.
std::unique_ptr<TDBSortFloat2d> curve(std::initializer_list<TFloat2d> Apoints,
                                      int32_t Amodel = DATAMODEL_LINEAR) {
    auto c = std::make_unique<TDBSortFloat2d>(4, Amodel);
    for (const TFloat2d& p : Apoints)
        c->add(p);
    return c;
}

std::vector<TFloat2d> pointsOf(const TDBAbstractSortFloat2d& Acurve) {
    std::vector<TFloat2d> points;
    for (int32_t i = 1; i <= Acurve.maxind(); ++i)
        points.push_back(*Acurve.getItemFloat2d(i));
    return points;
}

// The size check returns from this helper only, not from the calling test, which goes on with its
// next statement after a mismatch. It also keeps the loop from indexing past the shorter list.
void expectPoints(const TDBAbstractSortFloat2d& Acurve, std::vector<std::pair<double, double>> Aexpected) {
    const std::vector<TFloat2d> points = pointsOf(Acurve);
    ASSERT_EQ(points.size(), Aexpected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x, Aexpected[i].first) << "point " << i + 1;
        EXPECT_DOUBLE_EQ(points[i].y, Aexpected[i].second) << "point " << i + 1;
    }
}

TEST(DBSortFloat2d, DataModelNames) {
    // Numbers outside 1 to 12 share the fallback name. This concerns the name alone: the next test
    // still expects model 13 to follow a sine formula, not a fallback value.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "UNBEKANNT"},
        {1, "linear"},
        {2, "Linkswert"},
        {3, "Rechtswert"},
        {4, "Mimimum"},
        {5, "Maximum"},
        {6, "logarithmisch X, linear Y"},
        {7, "logarithmisch"},
        {8, "reziprok"},
        {9, "Bloss"},
        {10, "Schramm"},
        {11, "Bloss 1f"},
        {12, "Schramm 1f"},
        {13, "UNBEKANNT"},
        {-1, "UNBEKANNT"},
    };
    for (const auto& [model, name] : cases)
        EXPECT_EQ(TDBAbstractSortFloatCalc::getDataModelName(model), name) << model;
}

// Every data model over random intervals, judged by numpy evaluating the same formulas on
// its own, including the constant continuation and the 1e-8 snapping at the points.
TEST(DBSortFloat2d, EveryDataModelAgreesWithNumpy) {
    TTempDir dir;
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> step(0.5, 5.0);
    std::uniform_real_distribution<double> value(0.5, 10.0);
    std::vector<std::unique_ptr<TDBSortFloat2d>> curves;
    std::vector<std::vector<double>> queries;
    std::vector<std::string> arguments;
    // Model 14 has no formula of its own in the script and is expected to act like the left-value
    // model.
    for (int32_t model = 1; model <= 14; ++model) {
        auto c = std::make_unique<TDBSortFloat2d>(16, model);
        // The first station is at least 1.5 and the values at least 0.5, apart from the zeros set
        // for the "1f" models. That keeps the logarithms and the division by the station defined
        // in models 6 to 8.
        double x = 1.0 + step(rng);
        for (int i = 0; i < 40; ++i) {
            // Zero right values exercise the falling branches of the "1f" models.
            const bool zero = (model == DATAMODEL_BLOSS1F || model == DATAMODEL_SCHRAMM1F) && i % 4 == 3;
            c->add(x, zero ? 0.0 : value(rng));
            x += step(rng);
        }
        std::vector<double> q;
        // Reaching 3 beyond both ends brings in the constant continuation. Each point is then
        // queried exactly and 5e-9 to either side, half the snapping distance, where the point's
        // own value must come back whatever the model.
        std::uniform_real_distribution<double> anywhere(c->keyAt(1) - 3.0, c->keyAt(c->maxind()) + 3.0);
        for (int i = 0; i < 400; ++i)
            q.push_back(anywhere(rng));
        for (int32_t i = 1; i <= c->maxind(); ++i)
            for (double offset : {0.0, 5e-9, -5e-9})
                q.push_back(c->keyAt(i) + offset);
        std::ostringstream points;
        std::ostringstream stations;
        points.precision(17);
        stations.precision(17);
        for (const TFloat2d& p : pointsOf(*c))
            points << p.x << ' ' << p.y << '\n';
        for (double v : q)
            stations << v << '\n';
        // Each model contributes three arguments: its number, the points file and the stations
        // file. The script steps through them in threes and prints one line per model in the same
        // order.
        arguments.push_back(std::to_string(model));
        arguments.push_back(dir.write("points" + std::to_string(model), points.str()));
        arguments.push_back(dir.write("queries" + std::to_string(model), stations.str()));
        curves.push_back(std::move(c));
        queries.push_back(std::move(q));
    }
    // The right-sided search minus one gives the index of the left point, -1 before the first
    // point and n - 1 from the last one on. Those two groups get the end values, and only the rest
    // goes through the formulas, with the snapping applied over the formula's result.
    const std::string out = vx::test::runPython(R"(
import sys
import numpy as np

def evaluate(model, x, y, q):
    n = len(x)
    L = np.searchsorted(x, q, side='right') - 1
    res = np.empty_like(q)
    before = L < 0
    after = L >= n - 1
    res[before] = y[0]
    res[after] = y[-1]
    m = ~before & ~after
    i = L[m]
    x0, x1, y0, y1, X = x[i], x[i + 1], y[i], y[i + 1], q[m]
    t = (X - x0) / (x1 - x0)
    with np.errstate(all='ignore'):
        if model == 1:
            v = y0 + (y1 - y0) / (x1 - x0) * (X - x0)
        elif model == 2:
            v = y0.copy()
        elif model == 3:
            v = y1.copy()
        elif model == 4:
            v = np.minimum(y0, y1)
        elif model == 5:
            v = np.maximum(y0, y1)
        elif model == 6:
            v = np.exp(np.log(y0) + t * (np.log(y1) - np.log(y0)))
        elif model == 7:
            v = np.exp(np.log(y0) + (np.log(X) - np.log(x0)) * (np.log(y1) - np.log(y0)) / (np.log(x1) - np.log(x0)))
        elif model == 8:
            v = x0 * y0 / X + (x0 * y0 - x1 * y1) / (x0 - x1) * (1 - x0 / X)
        elif model == 9:
            v = y0 + (y1 - y0) * t**2 * (3 - 2 * t)
        elif model == 10:
            u = (x1 - X) / (x1 - x0)
            v = np.where(X < (x0 + x1) / 2, y0 + 2 * (y1 - y0) * t**2, y1 - 2 * (y1 - y0) * u**2)
        elif model == 11:
            s0 = (X - x0) / (2 * (x1 - x0))
            s1 = ((X - x0) + (x1 - x0)) / (2 * (x1 - x0))
            v = np.where(y1 == 0, y0 - 2 * y0 * s0**2 * (3 - 2 * s0), 2 * y1 * s1**2 * (3 - 2 * s1) - y1)
        elif model == 12:
            v = np.where(y1 == 0, y0 - y0 * t**2, y1 * (2 * t - t**2))
        elif model == 13:
            v = y0 + (y1 - y0) * (t - np.sin(2 * np.pi * t) / (2 * np.pi))
        else:
            v = y0.copy()
    res[m] = np.where(X < x0 + 1e-8, y0, np.where(x1 < X + 1e-8, y1, v))
    return res

args = sys.argv[1:]
for k in range(0, len(args), 3):
    P = np.loadtxt(args[k + 1]).reshape(-1, 2)
    q = np.loadtxt(args[k + 2])
    print(' '.join(repr(float(r)) for r in evaluate(int(args[k]), P[:, 0], P[:, 1], q)))
)",
                                                arguments);
    std::istringstream lines(out);
    for (size_t k = 0; k < curves.size(); ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << "model " << k + 1;
        std::istringstream expected(line);
        for (double query : queries[k]) {
            double want = 0;
            ASSERT_TRUE(expected >> want) << "model " << k + 1;
            // The tolerance is absolute up to a value of 1 and relative above it, so 1e-9 becomes
            // 1e-8 for an expected 10.
            EXPECT_NEAR(curves[k]->getValue(query), want, 1e-9 * std::max(1.0, std::abs(want)))
                << "model " << k + 1 << " at " << query;
        }
    }
}

TEST(DBSortFloat2d, LookupsAtTheEndsAndOnEmptyCurves) {
    TDBSortFloat2d empty;
    EXPECT_EQ(empty.getValue(5), 0.0);
    EXPECT_EQ(empty.getValueInd(5, 1), 0.0);

    const auto single = curve({{{3, 7}}});
    for (double at : {-100.0, 3.0, 100.0})
        EXPECT_EQ(single->getValue(at), 7.0) << at;

    const auto c = curve({{{0, 1}}, {{10, 3}}, {{20, 9}}});
    EXPECT_EQ(c->getValue(-5), 1.0);
    EXPECT_EQ(c->getValue(25), 9.0);
    EXPECT_EQ(c->getValue(5), 2.0);
    // "As if the point were absent".
    EXPECT_EQ(c->getValueInd(10, 0), 1.0);
    EXPECT_EQ(c->getValueInd(10, 1), 3.0);
    // Without point 2 the value at station 10 comes from (0, 1) and (20, 9): 1 + 8 * 10 / 20 = 5.
    // Leaving out point 1 or 3 does not matter there, since point 2 answers itself.
    EXPECT_EQ(c->getValueInd(10, 2), 5.0);
    EXPECT_EQ(c->getValueInd(10, 3), 3.0);
    // An index past the last point returns the last value, just as index 0 returns the first, even
    // though station 10 has a point of its own.
    EXPECT_EQ(c->getValueInd(10, 4), 9.0);
}

TEST(DBSortFloat2d, StepModelsAndSnappingAtThePoints) {
    // The left model holds 1 up to the next point and the right model jumps to 5 at once, so 9.9
    // and 0.1 tell them apart from linear interpolation.
    const auto left = curve({{{0, 1}}, {{10, 5}}}, DATAMODEL_LEFT);
    const auto right = curve({{{0, 1}}, {{10, 5}}}, DATAMODEL_RIGHT);
    EXPECT_EQ(left->getValue(9.9), 1.0);
    EXPECT_EQ(right->getValue(0.1), 5.0);
    EXPECT_EQ(right->getValue(5e-9), 1.0); // within 1e-8 of a point: that point's value
    EXPECT_EQ(left->getValue(10 - 5e-9), 5.0);

    const auto schramm = curve({{{0, 0}}, {{10, 10}}}, DATAMODEL_SCHRAMM);
    const auto bloss = curve({{{0, 0}}, {{10, 10}}}, DATAMODEL_BLOSS);
    EXPECT_DOUBLE_EQ(schramm->getValue(5), 5.0);
    EXPECT_DOUBLE_EQ(bloss->getValue(5), 5.0);
    // A quarter of the way along, the first half's parabola gives 2 * 10 * 0.25 * 0.25 = 1.25,
    // where a straight line would give 2.5.
    EXPECT_DOUBLE_EQ(schramm->getValue(2.5), 1.25);

    // A right value of 0 selects the falling branch, which runs from the left value down to 0.
    // Otherwise the curve rises from 0 to the right value, and the left value does not enter the
    // formula. The checks sit 1e-6 inside the ends, outside the snapping distance, so they test
    // the formula itself.
    const auto falling = curve({{{0, 4}}, {{10, 0}}}, DATAMODEL_BLOSS1F);
    const auto rising = curve({{{0, 0}}, {{10, 4}}}, DATAMODEL_BLOSS1F);
    EXPECT_NEAR(falling->getValue(1e-6), 4.0, 1e-6);
    EXPECT_NEAR(falling->getValue(10 - 1e-6), 0.0, 1e-6);
    EXPECT_NEAR(rising->getValue(1e-6), 0.0, 1e-6);
    EXPECT_NEAR(rising->getValue(10 - 1e-6), 4.0, 1e-6);
}

TEST(DBSortFloat2d, ValueRangeFollowsAddsButNotDeletes) {
    TDBSortFloat2d c;
    EXPECT_EQ(c.m_rangey.x, 0.0);
    // The first point sets both ends of the range. Merely widening the initial 0..0 would leave
    // the lower end at 0 instead of 5.
    c.add(1, 5);
    EXPECT_EQ(c.m_rangey.x, 5.0);
    EXPECT_EQ(c.m_rangey.y, 5.0);
    c.insert(1, {{2, -3}});
    c.add(3, 8);
    EXPECT_EQ(c.m_rangey.x, -3.0);
    EXPECT_EQ(c.m_rangey.y, 8.0);
    // Removes the point with value 8, but the range keeps it. After a delete the range is
    // therefore an outer bound, not the exact extrema.
    c.deleteItem(3);
    EXPECT_EQ(c.m_rangey.y, 8.0);
    // The stored range is multiplied rather than recomputed: -3..8 becomes 6..-16 and is swapped
    // into order. The -16 comes from the deleted point, since the remaining values are only -10
    // and 6.
    c.multiply(-2);
    EXPECT_EQ(c.m_rangey.x, -16.0);
    EXPECT_EQ(c.m_rangey.y, 6.0);
    // The range is taken afresh from the points here. The values -10 and 6 become 10 and 6, and
    // the leftover from the deleted point is gone.
    c.orientate(true);
    EXPECT_EQ(c.m_rangey.x, 6.0);
    EXPECT_EQ(c.m_rangey.y, 10.0);
    c.reset();
    EXPECT_EQ(c.m_rangey.y, 0.0);

    const auto copy = curve({{{0, 1}}, {{4, 2}}}, DATAMODEL_SCHRAMM);
    copy->m_name = "kept";
    // A clone carries the points, data model and value range, but its name starts out empty.
    const auto cloned = copy->clone();
    EXPECT_EQ(cloned->getDataModel(1), DATAMODEL_SCHRAMM);
    EXPECT_EQ(cloned->m_rangey.y, 2.0);
    EXPECT_EQ(static_cast<TDBSortFloat2d&>(*cloned).m_name, "");
    expectPoints(*cloned, {{0, 1}, {4, 2}});
}

TEST(DBSortFloat2d, InsertPlacesPointsWithoutSorting) {
    auto c = curve({{{0, 1}}, {{10, 2}}});
    // The first argument is the number of points that stay in front: 0 puts the new one first, and
    // a number past the end appends it. Station order is not restored, so the caller is
    // responsible for it.
    c->insert(0, {{50, 0}});
    c->insert(1, {{40, 0}});
    c->insert(99, {{-5, 0}});
    expectPoints(*c, {{50, 0}, {40, 0}, {0, 1}, {10, 2}, {-5, 0}});
}

TEST(DBSortFloat2d, StationEditsResort) {
    auto c = curve({{{0, 1}}, {{10, 2}}, {{20, 3}}});
    // Stations from 10 onward move by 100, including the point exactly at 10. The one at 0 stays.
    c->panStations(10, 100);
    expectPoints(*c, {{0, 1}, {110, 2}, {120, 3}});
    // Each station x becomes 120 - x, which reverses the order, so the points have to be sorted
    // again to read 0, 10, 120.
    c->invertStations(120);
    expectPoints(*c, {{0, 3}, {10, 2}, {120, 1}});
    // The span 0..120 is mapped onto 1000..1012, a factor of 0.1, so station 10 lands at 1001.
    c->remapStations(0, 120, 1000, 1012);
    expectPoints(*c, {{1000, 3}, {1001, 2}, {1012, 1}});
    c->pan(-1000, 1);
    expectPoints(*c, {{0, 4}, {1, 3}, {12, 2}});
    c->scale(-1, 2);
    expectPoints(*c, {{0, 8}, {-1, 6}, {-12, 4}}); // not re-sorted
}

TEST(DBSortFloat2d, OptimizeRemovesWhatNeighboursReproduce) {
    auto c = curve({{{0, 0}}, {{1, 1}}, {{2, 2}}, {{3, 5}}});
    // (1, 1) lies on the line between its neighbours and goes. (2, 2) stays, because without it
    // the line from (0, 0) to (3, 5) would give 3.33 there. The result is the number of points
    // removed.
    EXPECT_EQ(c->optimize(0.001), 1);
    expectPoints(*c, {{0, 0}, {2, 2}, {3, 5}});

    // Removing (2, 0.9) makes (1, 2) removable: a second pass takes it.
    auto steps = curve({{{0, 0}}, {{1, 2}}, {{2, 0.9}}, {{3, 1.9}}, {{4, 5}}}, DATAMODEL_RIGHT);
    // Under the right-value model a removed point takes the value of its right neighbour. At first
    // (1, 2) differs from 0.9 by 1.1 and stays, while (2, 0.9) differs from 1.9 by 1 and goes.
    // Then (1, 2) differs from 1.9 by only 0.1.
    EXPECT_EQ(steps->optimize(1), 2);
    expectPoints(*steps, {{0, 0}, {3, 1.9}, {4, 5}});
    auto two = curve({{{0, 0}}, {{1, 0}}});
    // Both values are equal, yet the end points are kept because they carry the curve's extent.
    EXPECT_EQ(two->optimize(1), 0);
}

TEST(DBSortFloat2d, Extrema) {
    const auto c = curve({{{0, 1}}, {{10, 5}}, {{20, -2}}, {{30, 4}}});
    struct TCase {
        double a, b, lo, hi;
    };
    // Range ends are interpolated: over 5..15 the candidates are 3, 5 and 1.5, so the extrema are
    // 1.5 and 5. The range 22..24 contains no point, and 50..60 sees only the continued last
    // value.
    const TCase cases[] = {
        {-10, 40, -2, 5}, {5, 15, 1.5, 5}, {0, 10, 1, 5}, {22, 24, -0.8, 0.4}, {50, 60, 4, 4}};
    for (const TCase& t : cases) {
        const TFloat2d e = c->getExtrema({{t.a, t.b}});
        EXPECT_DOUBLE_EQ(e.x, t.lo) << t.a << ".." << t.b;
        EXPECT_DOUBLE_EQ(e.y, t.hi) << t.a << ".." << t.b;
    }
    // A step at a range end belongs outside the range.
    const auto right = curve({{{0, 1}}, {{10, 5}}, {{20, 9}}}, DATAMODEL_RIGHT);
    const TFloat2d r = right->getExtrema({{10, 20}});
    EXPECT_EQ(r.x, 9.0);
    EXPECT_EQ(r.y, 9.0);
    const auto left = curve({{{0, 1}}, {{10, 5}}, {{20, 9}}}, DATAMODEL_LEFT);
    const TFloat2d l = left->getExtrema({{0, 10}});
    EXPECT_EQ(l.x, 1.0);
    EXPECT_EQ(l.y, 1.0);
    // An empty curve returns the minimum above the maximum. This pair is a neutral start for
    // further min/max merging but no usable range, so callers have to test for it.
    const TFloat2d none = TDBSortFloat2d().getExtrema({{0, 1}});
    EXPECT_EQ(none.x, MAX_VALID);
    EXPECT_EQ(none.y, -MAX_VALID);
}

TEST(DBSortFloat2d, CutToRangeKeepsTheShape) {
    struct TCase {
        double a, b;
        std::vector<std::pair<double, double>> expected;
    };
    // Cut ends get interpolated points, but the curve is not extended: -5 still starts at station
    // 0. A range narrower than 1e-8 keeps the one point instead of adding a near duplicate, and a
    // range beyond the curve empties it, although a lookup there would return 4.
    const TCase cases[] = {
        {5, 25, {{5, 1.5}, {10, 2}, {20, 3}, {25, 3.5}}},
        {-5, 15, {{0, 1}, {10, 2}, {15, 2.5}}},
        {10, 10 + 5e-9, {{10, 2}}},
        {40, 50, {}},
    };
    for (const TCase& t : cases) {
        auto c = curve({{{0, 1}}, {{10, 2}}, {{20, 3}}, {{30, 4}}});
        c->cutToRange(t.a, t.b);
        expectPoints(*c, t.expected);
    }
}

TEST(DBSortFloat2d, IntervalLengthCountsTheLeftValue) {
    const auto c = curve({{{0, 0}}, {{10, 10}}, {{15, 5}}, {{30, 11}}, {{40, 3}}}, DATAMODEL_LEFT);
    // Left value 0 is not above the lower bound; 10 counts as inside; 11 is outside.
    EXPECT_DOUBLE_EQ(c->getIntervalLength(0, 10), 5 + 15);
    // Each of the four intervals counts with its full length once its left value fits the bounds.
    // The last point opens no interval, so its value 3 adds nothing.
    EXPECT_DOUBLE_EQ(c->getIntervalLength(-1, 100), 40);
}

TEST(DBSortFloat2d, AddStationsAndPanByAnotherCurve) {
    auto c = curve({{{0, 0}}, {{10, 10}}});
    const auto other = curve({{{5, 1}}, {{10 + 5e-9, 2}}, {{20, 3}}});
    // The other curve's stations are added first, then twice its value at each station. At 0 its
    // first value continues, 0 + 2 * 1 = 2, and at 20 this curve's last value does, 10 + 2 * 3 =
    // 16. The station 10 + 5e-9 is taken as the existing 10, so no second point appears there.
    c->pan(*other, true, 2.0);
    expectPoints(*c, {{0, 2}, {5, 7}, {10, 14}, {20, 16}});
    EXPECT_EQ(c->m_rangey.x, 2.0);
    EXPECT_EQ(c->m_rangey.y, 16.0);
}

// Streams: the current form, an old "STRM" form with 10-byte floats, and a cut stream.
TEST(DBSortFloat2d, StreamsRoundTrip) {
    auto c = curve({{{0.5, -1}}, {{2.25, 7.125}}}, DATAMODEL_BLOSS);
    c->setAutoInc(12);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    c->writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    // The sum is the 4-byte mark, 8 bytes ahead of the points, 16 bytes per point, 4 for the data
    // model and 16 for the value range.
    ASSERT_EQ(out.getSize(), 4 + 8 + 2 * 16 + 4 + 16);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    TDBSortFloat2d loaded;
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    expectPoints(loaded, {{0.5, -1}, {2.25, 7.125}});
    EXPECT_EQ(loaded.m_model, DATAMODEL_BLOSS);
    EXPECT_EQ(loaded.getAutoInc(), 12);
    EXPECT_EQ(loaded.m_rangey.x, -1.0);

    std::vector<uint8_t> old = {'S', 'T', 'R', 'M', 8, 0, 0, 0, 2, 0, 0, 0};
    // Appends the first 10 bytes of a long double. This matches the old form only where long
    // double is the 80-bit x87 type in little-endian order; the rest of its storage is padding.
    const auto extended = [&old](long double Avalue) {
        uint8_t raw[sizeof(long double)] = {};
        std::memcpy(raw, &Avalue, sizeof Avalue);
        old.insert(old.end(), raw, raw + 10);
    };
    for (long double v : {1.5L, 2.0L, 3.5L, -4.0L})
        extended(v);
    old.insert(old.end(), {3, 0, 0, 0});
    extended(-4.0L);
    extended(2.0L);
    TDataStreamHeap oldIn(old.data(), static_cast<int64_t>(old.size()), STREAM_FLAG_HEADER);
    TDBSortFloat2d oldLoaded;
    oldLoaded.loadFromStream(oldIn);
    EXPECT_EQ(oldIn.error(), 0);
    expectPoints(oldLoaded, {{1.5, 2}, {3.5, -4}});
    EXPECT_EQ(oldLoaded.m_model, DATAMODEL_RIGHT);
    EXPECT_EQ(oldLoaded.m_rangey.x, -4.0);

    // Cut inside the second point: the first stays, the error is the short read.
    TDataStreamHeap cut(out.stream(), 4 + 8 + 16 + 8, STREAM_FLAG_HEADER);
    // The length ends after the station of the second point. The half-read point must not be
    // added, while the complete one before it remains usable.
    TDBSortFloat2d partial;
    partial.loadFromStream(cut);
    EXPECT_EQ(cut.error(), RESULT_READ_SHORT);
    expectPoints(partial, {{0.5, -1}});
}

TEST(DBSortFloat2d, XmlOmitsTheLinearModel) {
    const auto c = curve({{{1.5, 2}}, {{3, -0.25}}});
    TXMLTag tag("curve");
    c->write(tag);
    EXPECT_FALSE(tag.hasParam("model"));
    ASSERT_EQ(tag.getChildCount(), 2);
    EXPECT_EQ(tag.getChildAt(1)->getParam("y"), "-0.25");

    // The curve starts with another model on purpose: a tag without the parameter must set the
    // linear model, not leave the old one in place.
    TDBSortFloat2d back(4, DATAMODEL_SCHRAMM);
    // A child with a different name has to be skipped, even though it carries a station.
    tag.newChild("other")->setParamFloat("x", 99);
    back.load(tag);
    EXPECT_EQ(back.m_model, DATAMODEL_LINEAR);
    expectPoints(back, {{1.5, 2}, {3, -0.25}});

    const auto stepped = curve({{{0, 1}}}, DATAMODEL_RIGHT);
    TXMLTag tag3("curve");
    stepped->write(tag3);
    // The default of 0 differs from the expected model, so the check also proves that the
    // parameter was written.
    EXPECT_EQ(tag3.getParamInt("model", 0), DATAMODEL_RIGHT);
}

// Card files in both layouts; the caller's separators survive every import.
TEST(DBSortFloat2d, CardImport) {
    TTempDir dir;
    struct TCase {
        const char* text;
        const char* ids;
        int32_t result;
        std::vector<std::pair<double, double>> expected;
    };
    // A VERSION line switches to decimal commas with semicolons between columns. Comment and blank
    // lines are skipped, a leading "!" is ignored, and text in place of a number reads as 0. With
    // ids "AC" only lines starting with A or C count. Values are multiplied by 2, so 2.25 becomes
    // 4.5, and a file without any points gives 32.
    const TCase cases[] = {
        {"VERSION 8000\n100,5;2,25\n", "", 0, {{100.5, 4.5}}},
        {"100.5,2.25\n", "", 0, {{100.5, 4.5}}},
        {"# head\n* more\n\n  100.5 ,\t 2.25 rest\n| note\n!200,3\n", "", 0, {{100.5, 4.5}, {200, 6}}},
        {"A 10 1\nB 20 2\nC 30 3\n", "AC", 0, {{10, 2}, {30, 6}}},
        {"10 abc\r\n20 4\r\n", "", 0, {{10, 0}, {20, 8}}},
        {"# only\n* comments\n", "", 32, {}},
        {"VERSION 8000\n", "", 32, {}},
        {"", "", 32, {}},
    };
    for (const TCase& t : cases) {
        const std::string file = dir.write("card.txt", t.text);
        setDecimalSeparator('.');
        setColumnSeparator('\t');
        TDBSortFloat2d c;
        // The import must replace this point, also when the file holds no data and the result is
        // 32.
        c.add(1, 1);
        EXPECT_EQ(c.loadASCII(t.ids, 2.0, file), t.result) << t.text;
        EXPECT_EQ(c.m_name, file);
        expectPoints(c, t.expected);
        EXPECT_EQ(getDecimalSeparator(), '.') << t.text;
        EXPECT_EQ(getColumnSeparator(), '\t') << t.text;
    }
    // The separators are shared settings outside the curve, so the tab set in the loop is taken
    // back before other code formats numbers.
    setColumnSeparator(',');

    TDBSortFloat2d missing;
    // A file that cannot be opened has its own result, different from the 32 for an empty one, and
    // the curve still takes the file's name.
    EXPECT_EQ(missing.loadASCII("", 1.0, dir.file("none.txt")), RESULT_CANNOT_OPEN);
    EXPECT_EQ(missing.m_name, dir.file("none.txt"));
}

TEST(DBSortFloat2d, WriteAsciiReadsBack) {
    TTempDir dir;
    const auto c = curve({{{1.23456, 0.123456789}}, {{10, -2}}});
    const std::string file = dir.file("out.txt");
    ASSERT_TRUE(c->writeASCII(file));
    const std::string text = vx::test::readFile(file);
    // Stations are written with three decimals and values with eight, so 1.23456 becomes 1.235. A
    // round trip through this format loses digits, and the points read back below are the rounded
    // ones.
    EXPECT_NE(text.find("1.235, 0.12345679"), std::string::npos) << text;
    EXPECT_NE(text.find("10, -2"), std::string::npos) << text;
    TDBSortFloat2d back;
    EXPECT_EQ(back.loadASCII("", 1.0, file), 0);
    expectPoints(back, {{1.235, 0.12345679}, {10, -2}});
}

} // namespace
} // namespace vx
