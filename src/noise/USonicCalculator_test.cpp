/*
 * Runs the noise calculation on small synthetic scenes and checks the levels it stores in the
 * receivers. The fixture builds a world with straight roads and, on request, a wall, hands model,
 * sources and receivers to a TSonic, and calc then fills in the levels. Reference levels come from
 * a Python script fed with the calculator's own subsections, so that comparison tests the level
 * formulas rather than the cutting of the roads. Other tests cover the split over threads,
 * progress log, guide names, result order, hulls and scene bounds. The TSonic owns model and
 * receivers, so pointers to them end with sonic.reset().
 */
#include "noise/USonicCalculator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RecordingProcessLog.h"
#include "SceneRegistryTest.h"
#include "SonicTestWorld.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UProcessLogInterface.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "geometry/UDBOutline3d.h"
#include "noise/UDBSonicResult.h"
#include "noise/USonic.h"
#include "noise/USonicCalculatorModel.h"
#include "noise/USonicPlanningInterface.h"
#include "noise/USonicSection.h"
#include "platform/UTickClock.h"
#include "resources/UResourceManager.h"

namespace vx {
namespace {

using test::TSonicTestMeshes;

constexpr double kLw = 80.0;
constexpr double kSourceHeight = 0.5;

// Receivers on the ground model at a height above it; the levels are kept per index.
class TTestReceivers : public TSonicImmissionInterface {
public:
    // The level list is sized from the member points, not from the moved-out parameter, so points
    // must stay declared before levels. The start value -1 marks a receiver that got no level.
    TTestReceivers(std::vector<TFloat2d> Apoints, double Ah)
        : TSonicImmissionInterface(nullptr), points(std::move(Apoints)), h(Ah), levels(points.size(), -1.0) {}

    double getImmissionLocalHeight() override { return h; }
    int32_t getImmissionsCount() override { return static_cast<int32_t>(points.size()); }
    // Receiver numbers are 1-based here and in the other overrides, while the vectors start at 0.
    double getImmission(int32_t Aind) override { return levels[Aind - 1]; }
    bool getImmissionPosition(TSonicPlanningInterface*, int32_t Aind, TFloat2d& position) override {
        // The hook runs before the blocking check, so it is called even for a receiver that is
        // then held back.
        if (onPosition)
            onPosition();
        if (Aind == blocked) {
            std::unique_lock lock(mutex);
            // The predicate makes the wait return at once when release() came first, and sends the
            // thread back to sleep after a spurious wake-up.
            wake.wait(lock, [this] { return released; });
        }
        position = points[Aind - 1];
        return true;
    }
    bool getImmissionHeight(TSonicCalculatorModel* Amodel, const TFloat2d& Aposition,
                            double& height) override {
        // Without a ground height the receiver has no height either, and false is passed on to the
        // caller.
        if (!Amodel->getGroundHeight(Aposition, height))
            return false;
        height += h;
        return true;
    }
    // Takes no lock: calculators work on separate receiver ranges, so two threads do not write the
    // same element.
    void setImmission(int32_t Aind, double Aimmission) override { levels[Aind - 1] = Aimmission; }
    std::unique_ptr<TDBSonicResult> createResult(TSonicModelInterface*) override { return nullptr; }

    void release() {
        {
            // The flag changes under the mutex; otherwise a waiter could test it, miss the
            // notification and then sleep for good.
            std::lock_guard lock(mutex);
            released = true;
        }
        wake.notify_all();
    }

    std::vector<TFloat2d> points;
    double h;
    std::vector<double> levels;
    // Called on the calculator's thread before each receiver's position is given.
    std::function<void()> onPosition;
    // A receiver whose position is only given once released.
    int32_t blocked = 0;
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
};

enum class TWorld { FreeField, Wall, TwoRoads, Sloped };

// Straight roads along x from station 0 to 200, the source line 2 to the right (south) of
// the axis; the ground is the plane of the world; a wall from (40, 15) to (160, 15) up to 6.
class SonicCalculator : public test::SceneRegistryTest {
protected:
    // Loads the resources first and stops the test if that fails, because numpyLevels later reads
    // its octave table from the sonic constants without a null check.
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
        ASSERT_NE(TSonic::getSonicConstants(), nullptr);
    }
    void TearDown() override {
        // The sources inside sonic point to virtual models obtained for the tracks, so sonic goes
        // first and the tracks after it.
        sonic.reset();
        tracks.clear();
        test::SceneRegistryTest::TearDown();
    }

    // Replaces the world and the calculation but only appends to tracks. A test that builds
    // several worlds therefore resets sonic and clears tracks between them.
    void build(TWorld Aworld, TDBObject* AjunctionPoints = nullptr) {
        const TFloat2d slope = Aworld == TWorld::Sloped ? makeFloat2d(0.01, 0.03) : makeFloat2d(0, 0);
        auto model = std::make_unique<test::TSonicTestWorld>(objects, 0.0, slope);
        // The plain pointer is taken before the model moves into the TSonic, which owns it from
        // then on; it dangles after sonic.reset() until the next build.
        world = model.get();
        sonic = std::make_unique<TSonic>(std::move(model));
        if (Aworld == TWorld::Wall)
            TSonicTestMeshes::addWall(*world->world, makeFloat2d(40, 15), makeFloat2d(160, 15), -10, 6);
        addRoad(makeFloat2d(0, 0), AjunctionPoints);
        if (Aworld == TWorld::TwoRoads)
            addRoad(makeFloat2d(0, 70), AjunctionPoints);
    }

    // Adds a 200 long road starting at Aorigin and one line source on it, with way type 1 over the
    // whole length. The world must already exist, since the source needs the virtual model of the
    // new track.
    void addRoad(const TFloat2d& Aorigin, TDBObject* AjunctionPoints) {
        auto axis = std::make_unique<test::TStraightAxis>();
        axis->m_origin = Aorigin;
        axis->m_defb = makeFloat2d(0, 200);
        tracks.push_back(std::make_unique<test::TSonicTestTrack>(objects, std::move(axis)));
        auto intervals = std::make_unique<TIntervals2d>();
        intervals->add(0, 200, TIntervals2dTag(1));
        auto deltaT = std::make_unique<TDBSortFloat2d>();
        // The same offset at both ends keeps the source line parallel to the axis: for the road at
        // y 0 it runs at y -2, for the one at y 70 at y 68.
        deltaT->add(0, 2);
        deltaT->add(200, 2);
        sonic->addEmission(std::make_unique<TSonicEmissionLineRoad>(
            world->getOrCreateVirtualModel(tracks.back().get()), 1, 10, std::move(intervals),
            std::move(deltaT), kLw, kSourceHeight, AjunctionPoints));
    }

    // Returns a reference to an object that sonic now owns; levels needed after sonic.reset() have
    // to be copied out before.
    TTestReceivers& addReceivers(std::vector<TFloat2d> Apoints, double Ah = 2) {
        auto receivers = std::make_unique<TTestReceivers>(std::move(Apoints), Ah);
        TTestReceivers& result = *receivers;
        sonic->addImmission(std::move(receivers));
        return result;
    }

    // The cases of noise_section.py for every subsection the sources send to a receiver; with
    // Awall, the wall's top where the path crosses it above the sight line is the hull.
    std::string casesOf(const TFloat2d& Areceiver, double Ah, int32_t Aguide, bool Awall,
                        int* Acount = nullptr) {
        // Gives the hull as JSON text: one point on the wall's top, or null where the wall does
        // not matter to this path.
        const auto wallTop = [&](const TSonicEmissionLocation& Aat, const TSonicImmission& Areceived) {
            // Where the plan path crosses y = 15 between x 40 and 160.
            const TFloat2d source = makeFloat2d(Aat.position.x, Aat.position.y);
            // The share of the path that lies before the wall. From a source at (100, -2) to the
            // receiver (100, 30) it is 17 / 32 = 0.53, and the crossing is at x 100.
            const double f = (15 - source.y) / (Areceiver.y - source.y);
            const double x = source.x + f * (Areceiver.x - source.x);
            // Height of the sight line at the crossing. With the source on ground 0 and the
            // receiver at z 2 it is 0.5 + 0.53 * 1.5 = 1.3, below the top at 6, so the wall
            // counts.
            const double sight =
                Aat.position.z + kSourceHeight + f * (Areceived.position.z - Aat.position.z - kSourceHeight);
            if (f > 0 && f < 1 && x > 40 && x < 160 && sight < 6)
                return "[" + test::sonicPoint3(makeFloat3d(x, 15, 6)) + "]";
            return std::string("null");
        };
        return test::sonicCases(*sonic, world->ground, Areceiver, Ah, Aguide, kSourceHeight, kLw,
                                Awall ? test::TSonicHull(wallTop) : test::TSonicHull(), Acount);
    }

    // The levels of the numpy model for each receiver's cases.
    std::vector<double> numpyLevels(const std::vector<std::string>& Areceivers) {
        // Writes one JSON object holding a triple per octave (frequency and two absorption values)
        // and the receiver cases, which are already JSON text. The script reads that file and
        // prints its levels as numbers separated by white space.
        TSonicConstants* constants = TSonic::getSonicConstants();
        std::string text = "{\"octaves\": [";
        for (int32_t i = 0; i < constants->GetNumOctaves(); ++i)
            text += (i ? ",[" : "[") + test::sonicNum(constants->GetOctaveFrequencyAt(i)) + "," +
                    test::sonicNum(constants->GetAlphaValueISOForOctave(i)) + "," +
                    test::sonicNum(constants->GetAlphaValueBImSchVForOctave(i)) + "]";
        text += "], \"receivers\": [";
        for (size_t i = 0; i < Areceivers.size(); ++i)
            text += (i ? "," : "") + Areceivers[i];
        const std::string file = dir.write("receivers.json", text + "]}");
        std::istringstream out(test::runCommand(
            "/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/noise_receivers.py " + file));
        std::vector<double> levels;
        // Reading stops at the first text that is no number, so a failed script shows up as a
        // short list; the tests compare the size before they use the values.
        for (double level = 0; out >> level;)
            levels.push_back(level);
        return levels;
    }

    // Declared before program, which is constructed from it.
    test::TTempDir dir;
    test::TStartedProgram program{dir};
    test::TApplicationLogScope logScope;
    test::TSonicTestWorld* world = nullptr;
    std::vector<std::unique_ptr<test::TSonicTestTrack>> tracks;
    std::unique_ptr<TSonic> sonic;
};

// Three receivers lie between the two roads of the TwoRoads world; (100, 120) lies beyond both.
// (100, 30) is straight behind the middle of the wall.
const std::vector<TFloat2d> kReceivers = {makeFloat2d(100, 30), makeFloat2d(20, 45), makeFloat2d(190, 25),
                                          makeFloat2d(100, 120)};

// Each case pairs the guide name given to calc with the number that tells the script which
// formulas to use: 0 for RLS19, 1 for RLS90, 2 for BImSchV.
TEST_F(SonicCalculator, LevelsEqualTheNumpyModelOverTheSameSubsections) {
    struct TCase {
        TWorld world;
        const char* guide;
        int32_t code;
    };
    for (const TCase& c : {TCase{TWorld::FreeField, "RLS19", 0}, TCase{TWorld::Wall, "RLS19", 0},
                           TCase{TWorld::TwoRoads, "RLS90", 1}, TCase{TWorld::Sloped, "RLS19", 0},
                           TCase{TWorld::Wall, "BImSchV", 2}}) {
        SCOPED_TRACE(c.guide + std::string(" world ") + std::to_string(static_cast<int>(c.world)));
        build(c.world);
        TTestReceivers& receivers = addReceivers(kReceivers);
        sonic->setProcessorCount(1);
        sonic->calc("noise", c.guide, dir.file("progress.txt"));
        std::vector<std::string> cases;
        for (const TFloat2d& p : kReceivers)
            cases.push_back(casesOf(p, 2, c.code, c.world == TWorld::Wall));
        const std::vector<double> expected = numpyLevels(cases);
        ASSERT_EQ(expected.size(), kReceivers.size());
        for (size_t i = 0; i < kReceivers.size(); ++i) {
            // A floor on the reference itself, so that two results that are both empty or near
            // zero cannot pass as agreement.
            EXPECT_GT(expected[i], 20.0) << i;
            EXPECT_NEAR(receivers.levels[i], expected[i], 0.01) << i;
        }
        sonic.reset();
        tracks.clear();
    }
}

TEST_F(SonicCalculator, AReceiverBehindTheWallIsLower) {
    double level[2] = {};
    for (const TWorld w : {TWorld::FreeField, TWorld::Wall}) {
        build(w);
        TTestReceivers& receivers = addReceivers({makeFloat2d(100, 30)});
        sonic->calc("noise", "RLS90", dir.file("progress.txt"));
        // The comparison serves as index: 0 holds the level without the wall, 1 the level behind
        // it.
        level[w == TWorld::Wall] = receivers.levels[0];
        sonic.reset();
        tracks.clear();
    }
    EXPECT_GT(level[0], 30.0);
    EXPECT_LT(level[1], level[0] - 3.0);
}

// One processor is left free, but at least one range remains when there are receivers. Ranges are
// 1-based with both ends included.
TEST(SonicCalculatorRanges, ReceiversAreSpreadOverOneThreadFewerThanProcessors) {
    using R = std::vector<TSonicCalculatorRange>;
    const auto same = [](const R& Aa, const R& Ab) {
        if (Aa.size() != Ab.size())
            return false;
        for (size_t i = 0; i < Aa.size(); ++i)
            if (Aa[i].name != Ab[i].name || Aa[i].start != Ab[i].start || Aa[i].end != Ab[i].end)
                return false;
        return true;
    };
    struct TCase {
        int32_t receivers;
        int32_t processors;
        R ranges;
    };
    // 100 receivers on 8 processors make 7 ranges of 100 / 7 rounded up, which is 15, and the last
    // keeps the remaining 10. With 28 receivers, 4 for each of 7 threads, the work stays in one
    // range, while 9 for 2 threads is split into 5 and 4. No receivers give no range.
    const std::vector<TCase> cases = {
        {100,
         8,
         {{"calc_1", 1, 15},
          {"calc_2", 16, 30},
          {"calc_3", 31, 45},
          {"calc_4", 46, 60},
          {"calc_5", 61, 75},
          {"calc_6", 76, 90},
          {"calc_7", 91, 100}}},
        {20, 8, {{"calc", 1, 20}}},
        {28, 8, {{"calc", 1, 28}}},
        {1000, 1, {{"calc", 1, 1000}}},
        {1000, 2, {{"calc", 1, 1000}}},
        {9, 3, {{"calc_1", 1, 5}, {"calc_2", 6, 9}}},
        {0, 8, {}},
    };
    for (const TCase& c : cases)
        EXPECT_TRUE(same(TSonic::calculatorRanges(c.receivers, c.processors), c.ranges))
            << c.receivers << " on " << c.processors;
}

// 48 points, x from 10 to 185 and y from 20 to 95, all north of the wall's line at y 15. Seven
// calculators get 7 each, the last one 6.
std::vector<TFloat2d> receiverGrid() {
    std::vector<TFloat2d> points;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j)
            points.push_back(makeFloat2d(10 + 25 * i, 20 + 15 * j));
    return points;
}

TEST_F(SonicCalculator, LevelsAreTheSameOnOneAndSevenCalculators) {
    std::vector<double> levels[2];
    // Two processors give one calculator, eight give seven.
    for (const int32_t processors : {2, 8}) {
        build(TWorld::Wall);
        TTestReceivers& receivers = addReceivers(receiverGrid());
        sonic->setProcessorCount(processors);
        sonic->calc("noise", "BImSchV", dir.file("progress.txt"));
        levels[processors == 8] = receivers.levels;
        sonic.reset();
        tracks.clear();
    }
    ASSERT_EQ(levels[0].size(), 48u);
    // Exact equality is meant: a level must not depend on which calculator works on the receiver
    // or on what that calculator did before.
    EXPECT_EQ(levels[0], levels[1]);
    for (const double level : levels[0])
        EXPECT_GT(level, 20.0);
}

// Reads a text file without the UTF-8 byte order mark and without carriage returns, so lines
// compare equal whatever the line ending. A file that does not exist yet gives an empty list,
// which the polling below relies on.
std::vector<std::string> linesOf(const std::string& Afile) {
    std::ifstream in(Afile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(SonicCalculator, ProgressIsLoggedWhenItGrowsOrStandsLong) {
    // Each reading of the clock is 31 minutes after the one before: a standing figure is
    // logged again at every poll.
    std::atomic<uint32_t> now{0};
    // The counter is atomic because the clock may be read from more than one thread; 1860000
    // milliseconds are the 31 minutes.
    setTickClock([&] { return now += 1860000; });
    build(TWorld::FreeField);
    TTestReceivers& receivers = addReceivers(receiverGrid());
    // The first calculator (receivers 1 to 7) waits at its first receiver; the six others
    // finish 41 receivers.
    receivers.blocked = 1;
    sonic->setProcessorCount(8);
    const std::string file = dir.file("progress.txt");
    // 41 of 48 is 85.4 percent, shown as 85. The bracket lists the count per calculator, 0 for the
    // one that is held back.
    const std::string standing = ": 41/48 (85 %) [ 0 7 7 7 7 7 6 ]";
    const auto standingLines = [&] {
        int n = 0;
        for (const std::string& line : linesOf(file))
            n += line.find(standing) != std::string::npos;
        return n;
    };
    std::thread releaser([&] {
        // Polls for at most 600 * 50 ms = 30 seconds and then releases in either case, so a
        // missing log line fails the expectation below instead of hanging the test.
        for (int i = 0; i < 600 && standingLines() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        receivers.release();
    });
    std::vector<int32_t> reported;
    sonic->calc("task", "RLS19", file, [&](const std::string& Atask, int32_t Ap) {
        EXPECT_EQ(Atask, "task");
        reported.push_back(Ap);
    });
    releaser.join();
    // The clock function refers to the local counter, so it has to be taken out before this test
    // returns.
    setTickClock(nullptr);
    const std::vector<std::string> lines = linesOf(file);
    EXPECT_GE(standingLines(), 2);
    ASSERT_GE(lines.size(), 3u);
    // The callback runs once more than lines are written; its first call reports 0.
    ASSERT_EQ(reported.size(), lines.size() + 1);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
    // Each line starts with the date, year first, and ends with every calculator's count.
    const std::regex last(R"(^\d{4}\D\d\d\D\d\d.*: 48/48 \(100 %\) \[ 7 7 7 7 7 7 6 \]$)");
    EXPECT_TRUE(std::regex_match(lines.back(), last)) << lines.back();
    for (const double level : receivers.levels)
        EXPECT_GT(level, 20.0);
}

TEST_F(SonicCalculator, SingleImmissionHandsEveryJunctionPointToEverySectionCalculator) {
    TDBObject junctions(true, 4);
    auto* first = new test::TSonicTestJunctionPoint;
    auto* second = new test::TSonicTestJunctionPoint;
    junctions.add(first);
    junctions.add(second);
    // The road keeps a plain pointer to the local list and does not free it.
    build(TWorld::FreeField, &junctions);
    TSonicImmission point;
    point.position = makeFloat3d(100, 30, 2);
    point.h = 2;
    test::TSonicTestReceiver receiver(nullptr, point);
    const double level = sonic->calcSingleImmission("RLS19", receiver);
    int subsections = 0;
    // casesOf also counts the subsections sent to this receiver, which is the number of junction
    // points each of the two objects must have made.
    const std::vector<double> expected =
        numpyLevels({casesOf(makeFloat2d(100, 30), 2, 0, false, &subsections)});
    ASSERT_EQ(expected.size(), 1u);
    // Guide code 0 reached the engine: the numpy model of the RLS19 terms agrees.
    EXPECT_NEAR(level, expected[0], 0.01);
    EXPECT_EQ(level, receiver.getImmission(1));
    EXPECT_GT(subsections, 10);
    EXPECT_EQ(first->made.load(), subsections);
    EXPECT_EQ(second->made.load(), subsections);
    // The fixture would keep sonic until TearDown, after the local junction list is gone, so it is
    // released here.
    sonic.reset();
}

TEST_F(SonicCalculator, AnUnknownGuideLogsAnErrorAndCalculatesNothing) {
    build(TWorld::FreeField);
    TTestReceivers& receivers = addReceivers({makeFloat2d(100, 30)});
    sonic->calc("noise", "ISO9613", dir.file("progress.txt"));
    // The start value is still there: an unknown guide leaves the receivers untouched, and no
    // progress file is created.
    EXPECT_EQ(receivers.levels[0], -1.0);
    EXPECT_FALSE(std::ifstream(dir.file("progress.txt")).good());
    test::TSonicTestReceiver point(nullptr, TSonicImmission{makeFloat3d(100, 30, 2), 2});
    // Guide names are case-sensitive, so the lower-case name is as unknown as ISO9613. The single
    // calculation then answers 0 and leaves the receiver without a valid level.
    EXPECT_EQ(sonic->calcSingleImmission("rls19", point), 0.0);
    EXPECT_FALSE(point.immissionIsValid());
    int errors = 0;
    for (const auto& [flag, line] : logScope.log.lines)
        errors += flag == PROCESSLOG_ERROR && line.find("guide") != std::string::npos;
    // One error from calc and one from calcSingleImmission.
    EXPECT_EQ(errors, 2);
}

TEST_F(SonicCalculator, ResultsStayAlignedWithTheReceiverObjects) {
    build(TWorld::FreeField);
    auto known =
        std::make_unique<test::TSonicTestReceiver>(nullptr, TSonicImmission{makeFloat3d(100, 30, 2), 2});
    auto unknown =
        std::make_unique<test::TSonicTestReceiver>(nullptr, TSonicImmission{makeFloat3d(50, 30, 2), 2});
    // This receiver gets no result entry, yet it must keep its place in the list.
    unknown->known = false;
    test::TSonicTestReceiver* knownPoint = known.get();
    sonic->addImmission(std::move(known));
    sonic->addImmission(std::move(unknown));
    sonic->calc("noise", "RLS90", dir.file("progress.txt"));
    EXPECT_TRUE(knownPoint->immissionIsValid());
    std::unique_ptr<TDBSonicResults> results = sonic->createResults();
    ASSERT_EQ(results->maxind(), 2);
    ASSERT_NE(results->getSonicResult(1), nullptr);
    EXPECT_EQ(results->getSonicResult(1)->maxind(), 1);
    ASSERT_NE(results->getSonicResult(2), nullptr);
    // An empty result stands at index 2 instead of being dropped, so result n belongs to receiver
    // n.
    EXPECT_EQ(results->getSonicResult(2)->maxind(), 0);
}

// The straight axis of the tests whose road height is unknown everywhere.
class TNoRoadHeightAxis : public test::TTestAxis<TNoRoadHeightAxis> {
public:
    using TKMInterface::get2dK;
    using TKMInterface::getH;
    // Offsets count to the right of an axis along x, hence the sign change: offset 2 is y -2.
    // absTorel below is the inverse.
    int32_t get2dK(double Astation, double Att, TFloat2d& Ap) override {
        Ap.init(Astation, -Att);
        return 1;
    }
    // The negative return reports that there is no height, and the output is left unset.
    int32_t getH(double, double, double, double&) override { return -2; }
    bool absTorel(const TFloat2d& Aabs, TFloat2d& Arel, bool) override {
        Arel.init(Aabs.x, -Aabs.y);
        return true;
    }
};

TEST_F(SonicCalculator, BImSchVLowersHullPointsJustAboveTheRoadNearItsAxis) {
    // A wall 1 beside the axis of a road at height 2 (station 100), its mesh in single
    // precision: hull points 0.5 to 1
    // above the road come down to 0.7 of that.
    struct TCase {
        double top;
        double expected;
    };
    // A top at 2.8 is 0.8 above the road and comes down to 2 + 0.7 * 0.8 = 2.56. The tops at 2.4
    // and 4 are 0.4 and 2 above it, outside the band, and stay.
    for (const TCase c : {TCase{2.8, 2.56}, TCase{2.4, 2.4}, TCase{2.95, 2.0 + 0.7 * 0.95}, TCase{4, 4}}) {
        SCOPED_TRACE(c.top);
        build(TWorld::FreeField);
        TSonicTestMeshes::addWall(*world->world, makeFloat2d(0, 1), makeFloat2d(200, 1), -10, c.top);
        TTestReceivers receivers({makeFloat2d(100, 30)}, 2);
        TSonicCalculatorBImSchV calculator("calculator", *sonic, receivers);
        TSonicPlanningInterface* planning = calculator.model().getPlanning(world->getVirtualModel(1));
        ASSERT_NE(planning, nullptr);
        // The steps build on each other: reset sets the path of length 30 + 2 = 32,
        // makeSonicSection fills the section from the scene, calcHull takes the source and
        // receiver heights, and only then can createSectionHull be asked.
        calculator.section().reset(makeFloat2d(100, -2), makeFloat2d(100, 30), 0, 32);
        calculator.model().makeSonicSection(planning, calculator.section());
        calculator.section().calcHull(0.5, 2);
        ASSERT_TRUE(calculator.section().profile().hasHull());
        std::unique_ptr<TDBOutline3d> hull = calculator.createSectionHull(planning);
        ASSERT_NE(hull, nullptr);
        ASSERT_GE(hull->maxind(), 1);
        for (int32_t i = 1; i <= hull->maxind(); ++i)
            EXPECT_NEAR(hull->getItemFloat3dData(i)->z, c.expected, 1e-6) << i;
        // The other guides hand the hull as it is.
        TSonicCalculatorRLS90 plain("calculator", *sonic, receivers);
        plain.section().reset(makeFloat2d(100, -2), makeFloat2d(100, 30), 0, 32);
        plain.model().makeSonicSection(planning, plain.section());
        plain.section().calcHull(0.5, 2);
        std::unique_ptr<TDBOutline3d> unchanged = plain.createSectionHull(planning);
        ASSERT_NE(unchanged, nullptr);
        EXPECT_NEAR(unchanged->getItemFloat3dData(1)->z, c.top, 1e-6);
        // Without the road's height no hull results, and the section goes without one.
        TSonicPlanningInterface noHeight(std::make_unique<TNoRoadHeightAxis>(), nullptr, nullptr);
        EXPECT_EQ(calculator.createSectionHull(&noHeight), nullptr);
        sonic.reset();
        tracks.clear();
    }
}

TEST_F(SonicCalculator, SharedScenesHaveTheirBoundsBeforeTheCalculatorsStart) {
    build(TWorld::Wall);
    std::vector<ToglSceneNode*> scenes = {world->world.get()};
    for (const auto& track : tracks) {
        scenes.push_back(track->planningScene.get());
        scenes.push_back(track->groundScene.get());
    }
    // Invalidated on purpose, so that a zero count later shows calc itself restored the bounds.
    for (ToglSceneNode* scene : scenes)
        scene->setInvalidBound();
    TTestReceivers& receivers = addReceivers({makeFloat2d(100, 30), makeFloat2d(60, 30)});
    // Read before the calculator walks anything of the first receiver.
    std::atomic<int> invalid{-1};
    receivers.onPosition = [&] {
        int n = 0;
        for (ToglSceneNode* scene : scenes)
            n += scene->invalidBound();
        int unset = -1;
        // Stores the count only while the value is still -1, so the first receiver's reading is
        // kept. The expected value is a fresh local because a failed exchange overwrites it.
        invalid.compare_exchange_strong(unset, n);
    };
    sonic->setProcessorCount(1);
    sonic->calc("noise", "RLS90", dir.file("progress.txt"));
    EXPECT_EQ(invalid.load(), 0);
    EXPECT_GT(receivers.levels[0], 20.0);
}

} // namespace
} // namespace vx
