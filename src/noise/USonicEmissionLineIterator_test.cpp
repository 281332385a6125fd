/*
 * Checks the walk over a source line against hand-made tables, general coverage rules and step
 * lengths computed by numpy. TStraightRoad builds a planning, a road line and an iterator on a
 * straight test axis, and its walk method records each subsection of one receiver. expectCovers
 * then tests such a record against the intervals it came from. Other tests call the iterator
 * directly for locations, on a straight line and on a circle, for emission points and for segments
 * around a station. The last one covers the road line itself: its height, level, way types and
 * junctions.
 */
#include "noise/USonicEmissionLineIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "StationTestAxes.h"
#include "TestSupport.h"
#include "core/UDBArrays.h"
#include "engine/binding/noise.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "geometry/UDBFloat3d.h"
#include "noise/USonicPlanningInterface.h"

namespace vx {
namespace {

// numpy's subsection lengths: for each inner end p of a subsection, the minimal step
// grown with the square of p's distance from the receiver's station.
const char* const STEP_LENGTHS = R"(import sys
import numpy as np
station, smin, smax = map(float, sys.argv[2:5])
p = np.loadtxt(sys.argv[1], ndmin=1)
d = p - station
for v in smin + (smax - smin) * 6.0 * d * d / 6250000.0:
    print('%.17g' % v)
)";

// The ends are in ascending order on both sides of the receiver, so the inner end, where the step
// length is taken, is b for a left subsection and a for a right one.
struct TSubsection {
    double a;
    double b;
    bool valid;
    // 0 the first, 1 left, 2 right.
    int side;
};

// Tags count 1, 2, 3 in list order; the way type test at the end reads them back as the type of
// each interval.
std::unique_ptr<TIntervals2d> intervalsOf(const std::vector<std::pair<double, double>>& Aintervals) {
    auto intervals = std::make_unique<TIntervals2d>();
    int32_t tag = 1;
    for (const auto& [a, b] : Aintervals)
        intervals->add(a, b, TIntervals2dTag(tag++));
    return intervals;
}

// A straight road along x from 0, its source line 2 to the right of the axis.
class TStraightRoad {
public:
    TStraightRoad(const std::vector<std::pair<double, double>>& Aintervals, double AstepMin,
                  double AstepMax) {
        auto axis = std::make_unique<test::TStraightAxis>();
        axis->m_defb = makeFloat2d(-5000, 5000);
        // Taken before the move below empties the unique_ptr, so that a test can still change the
        // axis while the planning uses it.
        m_axis = axis.get();
        planning = std::make_unique<TSonicPlanningInterface>(std::move(axis), nullptr, nullptr);
        auto deltaT = std::make_unique<TDBSortFloat2d>();
        // Equal values at both ends give the same offset of 2 at each station the tests use.
        deltaT->add(-5000, 2);
        deltaT->add(5000, 2);
        line = std::make_unique<TSonicEmissionLineRoad>(nullptr, AstepMin, AstepMax, intervalsOf(Aintervals),
                                                        std::move(deltaT), 70, 0.5, nullptr);
        iterator = std::make_unique<TSonicEmissionLineIterator>(planning.get(), line.get());
    }

    // Every subsection of the walk for a receiver 30 beside station Astation.
    std::vector<TSubsection> walk(double Astation) {
        std::vector<TSubsection> steps;
        TSonicImmission receiver;
        receiver.position = makeFloat3d(Astation, 30, 4);
        receiver.h = 4;
        if (!iterator->initEmission(receiver))
            return steps;
        int side = 0;
        do {
            steps.push_back({iterator->section().x, iterator->section().y, iterator->valid(), side});
            // Must be read before nextEmission raises the counter: an even count means that the
            // coming step goes left, so count 0 gives side 1 and count 1 gives side 2. The size
            // limit ends the loop even if the walk never does.
            side = iterator->counter() % 2 == 0 ? 1 : 2;
        } while (iterator->nextEmission() && steps.size() < 2000000);
        return steps;
    }

    test::TStraightAxis* m_axis;
    // Members are destroyed in reverse order, so the iterator, which holds plain pointers to the
    // planning and the line, goes before both.
    std::unique_ptr<TSonicPlanningInterface> planning;
    std::unique_ptr<TSonicEmissionLineRoad> line;
    std::unique_ptr<TSonicEmissionLineIterator> iterator;
};

// The walk's emitting subsections never overlap, each lies in one emitting stretch (touching
// intervals count as one), together they cover every interval, and the subsections that emit
// nothing lie in gaps.
void expectCovers(const std::vector<std::pair<double, double>>& Aintervals,
                  const std::vector<TSubsection>& Asteps, const std::string& Acase) {
    // Merging matters because the first subsection may span the point where two intervals touch:
    // 100 to 150 and 150 to 300 become 100 to 300. Only the last stretch is compared, so the
    // intervals must come in ascending order.
    std::vector<std::pair<double, double>> stretches;
    for (const auto& iv : Aintervals)
        if (!stretches.empty() && iv.first <= stretches.back().second + 1e-12)
            stretches.back().second = iv.second;
        else
            stretches.push_back(iv);
    std::vector<std::pair<double, double>> emitting;
    for (const TSubsection& s : Asteps) {
        ASSERT_LE(s.a, s.b) << Acase;
        // Same threshold as the iterator's own. An exhausted side yields such empty pieces while
        // the other side goes on, and they are neither emitting nor silent.
        if (s.b - s.a <= 1e-8)
            continue;
        const auto holder = std::find_if(stretches.begin(), stretches.end(), [&](const auto& Astretch) {
            return s.a >= Astretch.first - 1e-9 && s.b <= Astretch.second + 1e-9;
        });
        if (s.valid) {
            EXPECT_NE(holder, stretches.end()) << Acase << " emits on [" << s.a << ", " << s.b << "]";
            emitting.emplace_back(s.a, s.b);
        } else {
            // A silent piece has to lie wholly before or wholly after each stretch; touching a
            // border is allowed within the tolerance.
            for (const auto& st : stretches)
                EXPECT_TRUE(s.b <= st.first + 1e-9 || s.a >= st.second - 1e-9)
                    << Acase << " silent on [" << s.a << ", " << s.b << "] inside [" << st.first << ", "
                    << st.second << "]";
        }
    }
    // The walk alternates between left and right, so the pieces must be sorted before neighbours
    // can be compared.
    std::sort(emitting.begin(), emitting.end());
    double covered = 0.0;
    for (size_t i = 0; i < emitting.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(emitting[i - 1].second, emitting[i].first + 1e-9)
                << Acase << " overlap at " << emitting[i].first;
        }
        covered += emitting[i].second - emitting[i].first;
    }
    double total = 0.0;
    for (const auto& st : stretches)
        total += st.second - st.first;
    // Pieces that stay inside the stretches and do not overlap can only reach the total length if
    // they leave no hole, so comparing the sums proves full coverage.
    EXPECT_NEAR(covered, total, 1e-6 * std::max(1.0, total)) << Acase;
}

TEST(SonicEmissionLineIterator, WalksTheStationsOfTheTable) {
    // Comes to 1.00000216 for steps 1 and 10. Cases whose first step starts at the station itself
    // have no distance yet and use exactly 1, such as 100 to 101 and 199 to 200.
    const double step = 1 + 9 * 6 * 0.25 / 6250000; // from 0.5 off the receiver's station
    struct TCase {
        const char* name;
        std::vector<std::pair<double, double>> intervals;
        double station;
        // The first three subsections: first, left, right.
        double first[2];
        double left[2];
        double right[2];
        // Where the two sides end.
        double leftEnd;
        double rightEnd;
    };
    // clang-format off
    const TCase cases[] = {
        {"one interval",                    {{0, 1000}},             500,  {499.5, 500.5}, {499.5 - step, 499.5}, {500.5, 500.5 + step}, 0, 1000},
        {"receiver beyond the end",         {{0, 1000}},             1300, {999.5, 1000},  {999.5 - step, 999.5}, {1000, 1000},          0, 1000},
        {"receiver before the start",       {{0, 1000}},             -40,  {0, 0.5},       {0, 0},                {0.5, 0.5 + step},     0, 1000},
        {"gap, receiver at 250",            {{0, 100}, {200, 300}},  250,  {249.5, 250.5}, {249.5 - step, 249.5}, {250.5, 250.5 + step}, 0, 300},
        // The right side goes on over a gap as the left does.
        {"gap, receiver at 50",             {{0, 100}, {200, 300}},  50,   {49.5, 50.5},   {49.5 - step, 49.5},   {50.5, 50.5 + step},   0, 300},
        // On the border of an interval the first subsection is only its emitting half.
        {"receiver at an end before a gap", {{0, 100}, {200, 300}},  100,  {99.5, 100},    {99.5 - step, 99.5},   {100, 101},            0, 300},
        {"receiver at a start after a gap", {{0, 100}, {200, 300}},  200,  {200, 200.5},   {199, 200},            {200.5, 200.5 + step}, 0, 300},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TStraightRoad road(c.intervals, 1, 10);
        const std::vector<TSubsection> steps = road.walk(c.station);
        // An assertion, not an expectation, since the lines below index the first three entries.
        ASSERT_GE(steps.size(), 3u) << c.name;
        EXPECT_NEAR(steps[0].a, c.first[0], 1e-9) << c.name;
        EXPECT_NEAR(steps[0].b, c.first[1], 1e-9) << c.name;
        // Holds in each case because the clamped station lies inside an interval or on its border,
        // where the emitting half is chosen.
        EXPECT_TRUE(steps[0].valid) << c.name;
        EXPECT_NEAR(steps[1].a, c.left[0], 1e-9) << c.name;
        EXPECT_NEAR(steps[1].b, c.left[1], 1e-9) << c.name;
        EXPECT_NEAR(steps[2].a, c.right[0], 1e-9) << c.name;
        EXPECT_NEAR(steps[2].b, c.right[1], 1e-9) << c.name;
        // Exact comparison is possible because the last step of a side takes over the interval's
        // border itself instead of a computed sum.
        EXPECT_DOUBLE_EQ(road.iterator->active().x, c.leftEnd) << c.name;
        EXPECT_DOUBLE_EQ(road.iterator->active().y, c.rightEnd) << c.name;
        EXPECT_EQ(road.iterator->stop(), SONIC_STOP_LEFT | SONIC_STOP_RIGHT) << c.name;
        expectCovers(c.intervals, steps, c.name);
    }
}

TEST(SonicEmissionLineIterator, StepsReachTheGrowthParameterAbout1020MetresOut) {
    TStraightRoad road({{0, 1000}}, 1, 10);
    // The walk is needed for its side effect: getStepLength measures from the station that
    // initEmission stored, here 500.
    road.walk(500);
    EXPECT_DOUBLE_EQ(road.iterator->getStepLength(500), 1);
    // 1020.62 squared times 6 / 6250000 is almost 1, so nearly the whole difference of 9 is added
    // to the minimal step. The station lies outside the interval, which the formula does not look
    // at.
    EXPECT_NEAR(road.iterator->getStepLength(500 - 1020.62), 10, 1e-4);
    EXPECT_NEAR(road.iterator->getStepLength(500 + 1020.62), 10, 1e-4);
    // No upper bound further out.
    EXPECT_NEAR(road.iterator->getStepLength(2500), 1 + 9 * 6 * 4e6 / 6250000, 1e-9);
}

TEST(SonicEmissionLineIterator, GapSubsectionsEmitNothingAndNeverStraddleABorder) {
    TStraightRoad road({{0, 100}, {200, 300}}, 1, 10);
    const std::vector<TSubsection> steps = road.walk(250);
    int silent = 0;
    for (const TSubsection& s : steps) {
        // The right side ends after 50, the left one only after 250, so many right pieces in this
        // walk are empty and not valid without lying in the gap.
        if (s.b - s.a <= 1e-8)
            continue;
        for (const double border : {100.0, 200.0})
            EXPECT_FALSE(s.a < border - 1e-9 && s.b > border + 1e-9) << s.a << " " << s.b;
        const bool inGap = s.a >= 100 - 1e-9 && s.b <= 200 + 1e-9;
        EXPECT_EQ(s.valid, !inGap) << s.a << " " << s.b;
        silent += inGap ? 1 : 0;
    }
    // Keeps the loop from passing without having seen a gap piece. The gap is 100 long and the
    // steps there are between 1 and 1.2, so there are far more than ten.
    EXPECT_GT(silent, 10);
}

TEST(SonicEmissionLineIterator, SeededIntervalSetsAreCoveredWithNumpysStepLengths) {
    test::TTempDir dir;
    // Fixed seeds repeat the same sets from run to run, so a failure can be reproduced from the
    // seed in its message.
    for (const uint32_t seed : {1u, 72u, 105u, 2026u, 31337u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<std::pair<double, double>> intervals;
        double at = -1500 + 1000 * unit(random);
        // One to six intervals, each 10 to 800 long.
        const int count = 1 + static_cast<int>(unit(random) * 6);
        for (int i = 0; i < count; ++i) {
            const double length = 10 + 790 * unit(random);
            intervals.emplace_back(at, at + length);
            // Every third interval touches the next one.
            at += length + (i % 3 == 1 ? 0.0 : 1 + 300 * unit(random));
        }
        const double stepMin = 0.5 + 4.5 * unit(random);
        // Never below stepMin, because the numpy formula has no lower bound and would differ from
        // getStepLength for a smaller growth parameter.
        const double stepMax = stepMin + 50 * unit(random);
        // Ranges from 200 before the first interval to at least 200 after the last one, so that
        // the station can also fall into a gap or outside, where it is clamped.
        const double station =
            intervals.front().first - 200 + (at - intervals.front().first + 400) * unit(random);
        const std::string name = "seed " + std::to_string(seed);

        TStraightRoad road(intervals, stepMin, stepMax);
        const std::vector<TSubsection> steps = road.walk(station);
        ASSERT_GT(steps.size(), 3u) << name;
        expectCovers(intervals, steps, name);

        // Each step that no border cut short is as long as numpy's step from its inner end.
        const auto onBorder = [&](double Ax) {
            // A step whose outer end lies on a border was probably cut there, so its length says
            // nothing about the formula.
            return std::any_of(intervals.begin(), intervals.end(), [&](const auto& Aiv) {
                return std::abs(Ax - Aiv.first) < 1e-9 || std::abs(Ax - Aiv.second) < 1e-9;
            });
        };
        std::vector<const TSubsection*> free;
        std::ostringstream inner;
        inner.precision(17);
        for (const TSubsection& s : steps)
            if (s.side != 0 && s.b - s.a > 1e-8 && !onBorder(s.side == 1 ? s.a : s.b)) {
                // Pointers into steps, which must not change from here on. The inner ends are
                // written in the same order, so that line n of numpy's output belongs to entry n.
                // Silent pieces are kept, as gaps are walked with the same step lengths.
                free.push_back(&s);
                inner << (s.side == 1 ? s.b : s.a) << '\n';
            }
        ASSERT_GT(free.size(), 10u) << name;
        std::ostringstream args;
        // 17 significant digits bring a double back unchanged when the script parses it.
        args.precision(17);
        std::vector<std::string> argv{dir.write("inner.txt", inner.str())};
        // The order has to match the script's arguments after the file name. The station is asked
        // from the iterator because it may have been clamped and differ from the random one.
        for (const double v : {road.iterator->station(), stepMin, stepMax}) {
            args.str("");
            args << v;
            argv.push_back(args.str());
        }
        std::istringstream numpy(test::runPython(STEP_LENGTHS, argv));
        for (const TSubsection* s : free) {
            double expected = 0.0;
            ASSERT_TRUE(numpy >> expected) << name;
            // The length is a difference of two stations, whose rounding error grows with their
            // size, so the tolerance grows with it.
            EXPECT_NEAR(s->b - s->a, expected, 1e-9 * std::max(1.0, std::abs(s->a)))
                << name << " at " << s->a;
        }
    }
}

TEST(SonicEmissionLineIterator, UnusableStepsEmitNothingAndAreLoggedOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        double stepMin;
        double stepMax;
    };
    for (const TCase c : {TCase{0, 10}, TCase{-1, 10}, TCase{nan, 10}, TCase{inf, inf}, TCase{1, nan}}) {
        // Opened before the road is built, because the one error is already counted right after
        // construction.
        test::TApplicationLogScope scope;
        TStraightRoad road({{0, 1000}}, c.stepMin, c.stepMax);
        EXPECT_EQ(scope.log.getCount(PROCESSLOG_ERROR), 1) << c.stepMin << " " << c.stepMax;
        // Repeated walks must stay empty and, as the count further down shows, add no further
        // errors.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(road.walk(500).empty()) << c.stepMin << " " << c.stepMax;
        TDBFloat3d lines;
        TDBFloat stations;
        road.iterator->getEmissionSegments(500, lines, stations);
        EXPECT_EQ(stations.maxind(), 0);
        EXPECT_EQ(scope.log.getCount(PROCESSLOG_ERROR), 1);
    }
    // A growth parameter below the minimal step keeps the minimal step: the walk ends.
    test::TApplicationLogScope scope;
    // At 1500 from the receiver the plain formula gives 2 - 2 * 2.16 = -2.32; it reaches zero at
    // about 1020.6, where the walk would stall without the lower bound of 2.
    TStraightRoad shrinking({{0, 3000}}, 2, 0);
    const std::vector<TSubsection> steps = shrinking.walk(1500);
    EXPECT_EQ(scope.log.getCount(PROCESSLOG_ERROR), 0);
    expectCovers({{0, 3000}}, steps, "shrinking");
    EXPECT_DOUBLE_EQ(shrinking.iterator->getStepLength(0), 2);
}

TEST(SonicEmissionLineIterator, ReceiversTheAxisCannotStationGoToTheNearerEnd) {
    TStraightRoad road({{0, 1000}}, 1, 10);
    road.m_axis->m_absTorel = false;
    // The nearer end decides here. With the default ends at -5000 and 5000, a receiver at 400
    // would be nearer to the second one and be clamped to 1000 instead of going to 0.
    road.m_axis->m_defb = makeFloat2d(0, 1000);
    // From 900 the end at 1000 is nearer, so the first subsection is 999.5 to 1000 and its outer
    // end is checked; from 400 it is 0 to 0.5.
    EXPECT_EQ(road.walk(900).front().b, 1000);
    EXPECT_EQ(road.walk(400).front().a, 0);
    // Equally far: the end station.
    EXPECT_EQ(road.walk(500).front().b, 1000);
}

TEST(SonicEmissionLineIterator, LocationsOnTheSourceLine) {
    TStraightRoad road({{0, 1000}}, 1, 10);
    TSonicImmission receiver;
    receiver.position = makeFloat3d(500, 30, 4);
    ASSERT_TRUE(road.iterator->initEmission(receiver));
    TSonicEmissionLocation location;
    ASSERT_TRUE(road.iterator->getLocation(location));
    EXPECT_DOUBLE_EQ(location.station, 500);
    // 2 to the right of an eastward axis is 2 south, at the axis height (2 %).
    EXPECT_DOUBLE_EQ(location.position.x, 500);
    EXPECT_DOUBLE_EQ(location.position.y, -2);
    EXPECT_DOUBLE_EQ(location.position.z, 10);
    // The receiver is 30 to the left of the axis and the source 2 to the right; the height
    // difference does not count.
    EXPECT_DOUBLE_EQ(location.d2d, 32);
    EXPECT_NEAR(location.alpha, std::numbers::pi / 2, 1e-12);
    TFloat2d sub{};
    ASSERT_TRUE(road.iterator->getSubsection(sub));
    EXPECT_DOUBLE_EQ(sub.x, 499.5);
    EXPECT_DOUBLE_EQ(sub.y, 500.5);
    // Further left the receiver lies ahead along the axis: alpha shrinks.
    for (int k = 0; k < 41; ++k)
        road.iterator->nextEmission();
    // The last of the 41 calls has an odd count, so the current subsection is a left one, about 21
    // away and still inside the interval.
    ASSERT_TRUE(road.iterator->getLocation(location));
    EXPECT_LT(location.station, 500);
    // The receiver is 32 across from the source line and 500 minus the station ahead of it, which
    // gives the angle independently of the iterator's acos.
    EXPECT_NEAR(location.alpha, std::atan2(32, 500 - location.station), 1e-12);

    // A receiver on the source line itself has no direction.
    receiver.position = makeFloat3d(500, -2, 4);
    // The receiver is stored by initEmission, so a new position takes effect only after another
    // call, which also restarts the walk.
    ASSERT_TRUE(road.iterator->initEmission(receiver));
    EXPECT_FALSE(road.iterator->getLocation(location));
    EXPECT_EQ(location.alpha, 0);
}

TEST(SonicEmissionLineIterator, LocationsOnACircle) {
    auto axis = std::make_unique<test::TCircleAxis>();
    axis->m_defb = makeFloat2d(0, 2 * std::numbers::pi * 100);
    TSonicPlanningInterface planning(std::move(axis), nullptr, nullptr);
    auto deltaT = std::make_unique<TDBSortFloat2d>();
    // A single entry serves the whole line: the offset is 5 at each station checked below.
    deltaT->add(0, 5);
    TSonicEmissionLineRoad line(nullptr, 1, 10, intervalsOf({{0, 600}}), std::move(deltaT), 70, 0.5, nullptr);
    TSonicEmissionLineIterator iterator(&planning, &line);
    TSonicImmission receiver;
    receiver.position = makeFloat3d(0, 150, 4); // a quarter round, outside the circle
    ASSERT_TRUE(iterator.initEmission(receiver));
    // A quarter of the circumference of a circle with radius 100, about 157.08.
    EXPECT_NEAR(iterator.station(), 50 * std::numbers::pi, 1e-9);
    // Looks at the first subsection and then at 12 on each side.
    for (int k = 0; k < 25; ++k) {
        TSonicEmissionLocation location;
        if (iterator.getLocation(location)) {
            const double angle = location.station / 100;
            // The right side of a counterclockwise circle is its outside, so the source line runs
            // at radius 100 + 5. The station divided by the radius is the angle.
            EXPECT_NEAR(location.position.x, 105 * std::cos(angle), 1e-9);
            EXPECT_NEAR(location.position.y, 105 * std::sin(angle), 1e-9);
            EXPECT_NEAR(location.tangent.x, -std::sin(angle), 1e-12);
            EXPECT_NEAR(location.tangent.y, std::cos(angle), 1e-12);
            const double dx = receiver.position.x - location.position.x;
            const double dy = receiver.position.y - location.position.y;
            EXPECT_NEAR(location.d2d, std::hypot(dx, dy), 1e-9);
            // Compares cosines, because acos magnifies tiny errors where the angle is near 0 or
            // pi.
            EXPECT_NEAR(std::cos(location.alpha),
                        (location.tangent.x * dx + location.tangent.y * dy) / location.d2d, 1e-9);
        }
        iterator.nextEmission();
    }
}

TEST(SonicEmissionLineIterator, EmissionPointsOfTheCurrentSubsection) {
    TStraightRoad road({{0, 1000}}, 1, 10);
    TSonicImmission receiver;
    receiver.position = makeFloat3d(500, 30, 4);
    ASSERT_TRUE(road.iterator->initEmission(receiver));
    TSonicEmissionLocation location;
    ASSERT_TRUE(road.iterator->getLocation(location));
    std::unique_ptr<TEmissionPoint> emission;
    ASSERT_TRUE(road.iterator->getEmission(location, 1, 0, emission));
    ASSERT_NE(emission, nullptr);
    const TFloat3d source = emission->GetPosition();
    EXPECT_DOUBLE_EQ(source.x, 500);
    EXPECT_DOUBLE_EQ(source.y, -2);
    // The axis height at station 500, which is 10, plus the source's own height of 0.5.
    EXPECT_DOUBLE_EQ(source.z, 10.5);
    // The next call frees the old point first; an unknown guide gives none.
    EXPECT_FALSE(road.iterator->getEmission(location, 1, TSonicGuide_NUM, emission));
    EXPECT_EQ(emission, nullptr);
}

TEST(SonicEmissionLineIterator, SegmentsAroundAStation) {
    TStraightRoad road({{0, 100}, {200, 300}}, 1, 10);
    TDBFloat3d lines;
    TDBFloat stations;
    // Needs no initEmission before it, as the method sets up its own walk from the given station.
    road.iterator->getEmissionSegments(250, lines, stations);
    ASSERT_GT(stations.maxind(), 0);
    // Holds because the axis finds each point here: every emitting piece adds two stations and two
    // points.
    ASSERT_EQ(lines.maxind(), stations.maxind());
    double total = 0.0;
    // Lists are 1-based and hold pairs: an odd index is the start of a piece, the next one its
    // end.
    for (int32_t i = 1; i < stations.maxind(); i += 2) {
        const double a = *stations.getItemData(i);
        const double b = *stations.getItemData(i + 1);
        EXPECT_TRUE((a >= 0 && b <= 100) || (a >= 200 && b <= 300)) << a << " " << b;
        total += b - a;
        EXPECT_DOUBLE_EQ(lines.getItemData(i)->x, a);
        EXPECT_DOUBLE_EQ(lines.getItemData(i)->y, -2);
        EXPECT_DOUBLE_EQ(lines.getItemData(i)->z, 0.02 * a);
        EXPECT_DOUBLE_EQ(lines.getItemData(i + 1)->x, b);
    }
    // Both intervals are 100 long; the gap between them is walked but adds nothing.
    EXPECT_NEAR(total, 200, 1e-9);
}

TEST(SonicEmissionLineRoad, OneHeightOneLevelAndWayTypes) {
    auto junctions = std::make_unique<TDBObject>(false);
    TSonicEmissionLineRoad road(nullptr, 1, 10, intervalsOf({{0, 100}, {100, 150}, {200, 300}}), nullptr,
                                72.5, 0.5, junctions.get());
    EXPECT_EQ(road.getHeights(), 1);
    // There is one height only, so index 3 gives the same value as index 1.
    EXPECT_EQ(road.getHeight(3), 0.5);
    EXPECT_EQ(road.getEmissionLocalHeight(1), 0.5);
    EXPECT_FALSE(road.hasOctaves());
    std::unique_ptr<TDBFloat> levels;
    ASSERT_TRUE(road.getEmissions(1, levels));
    ASSERT_EQ(levels->maxind(), 1);
    EXPECT_EQ(*levels->getItemData(1), 72.5);
    EXPECT_EQ(&road.junctionPoints(), junctions.get());
    EXPECT_EQ(road.defb().x, 0);
    // Spans from the first interval's start to the last one's end, with the gap included.
    EXPECT_EQ(road.defb().y, 300);
    // Inside an interval its tag is expected, ends such as 150 and 300 included, and 0 in the gap
    // at 170 and outside at -1 and 301.
    const std::pair<double, int32_t> wayTypes[] = {{-1, 0},  {0, 1},   {50, 1},  {120, 2},
                                                   {150, 2}, {170, 0}, {300, 3}, {301, 0}};
    for (const auto& [station, type] : wayTypes)
        EXPECT_EQ(road.getEmissionsWayType(station), type) << station;

    TSonicEmissionLineRoad alone(nullptr, 1, 10, intervalsOf({{0, 1}}), nullptr, 60, 0.5, nullptr);
    // Without a junction list the road still returns a usable, empty one instead of passing on the
    // null.
    EXPECT_EQ(alone.junctionPoints().maxind(), 0);
    EXPECT_FALSE(alone.junctionPoints().freeobject());
}

} // namespace
} // namespace vx
