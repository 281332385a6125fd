// Road noise at many receivers: a 2 km straight road, a 1 km wall beside it and 200 buildings;
// receivers on a grid north of the road. Receivers per second on one and on seven
// calculators.
//
// VX_BENCH_RECEIVERS sets the number of receivers (default 100,000). With VX_BENCH_SONIC_CASES
// naming a folder, the free-field run on seven calculators writes there the numpy model's
// cases of every 500th receiver and our levels for them, which
// scripts/bench-noise-receivers-numpy.py times and compares.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/support/BenchFolder.h"
#include "../../tests/support/SonicTestWorld.h"
#include "engine/UApplicationStartup.h"
#include "engine/UMorvexEvents.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "noise/UDBSonicResult.h"
#include "noise/USonic.h"
#include "noise/USonicCalculator.h"
#include "noise/USonicCalculatorModel.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglObjects.h"

namespace {

using namespace vx;

// These constants feed both the road source and the exported cases, so the two calculations being
// compared start from the same values.
constexpr double kLw = 80.0;
constexpr double kSourceHeight = 0.5;
constexpr double kRoadLength = 2000.0;

// Text that is not a number reads as 0 and is raised to 1, so the mean level never divides by
// zero.
int32_t receiverCount() {
    const char* text = std::getenv("VX_BENCH_RECEIVERS");
    return text ? std::max(1, std::atoi(text)) : 100000;
}

// Receivers on rows 2.5 m apart north of the road, 400 to a row, 2 m above the ground.
class TGridReceivers : public TSonicImmissionInterface {
public:
    // Each level starts at -1, so a receiver the calculation leaves out stays recognisable and
    // pulls the mean down.
    explicit TGridReceivers(int32_t Acount)
        : TSonicImmissionInterface(nullptr), levels(size_t(Acount), -1.0) {}

    // Receiver numbers start at 1. Number 1 lies at (2.5, 20), number 400 at (1997.5, 20) and
    // number 401 starts the next row at (2.5, 22.5). The default 100,000 receivers fill 250 rows,
    // up to y = 642.5.
    static TFloat2d position(int32_t Aind) {
        const int32_t k = Aind - 1;
        return makeFloat2d(2.5 + 5.0 * (k % 400), 20.0 + 2.5 * (k / 400));
    }
    double getImmissionLocalHeight() override { return 2.0; }
    int32_t getImmissionsCount() override { return static_cast<int32_t>(levels.size()); }
    double getImmission(int32_t Aind) override { return levels[size_t(Aind - 1)]; }
    bool getImmissionPosition(TSonicPlanningInterface*, int32_t Aind, TFloat2d& position) override {
        // The class name is needed here because the output parameter hides the static function of
        // the same name.
        position = TGridReceivers::position(Aind);
        return true;
    }
    bool getImmissionHeight(TSonicCalculatorModel* Amodel, const TFloat2d& Aposition,
                            double& height) override {
        if (!Amodel->getGroundHeight(Aposition, height))
            return false;
        // This 2 m must match getImmissionLocalHeight and the height given to the exported cases,
        // or the compared levels would belong to different points.
        height += 2.0;
        return true;
    }
    // The vector keeps its size from construction on, so calculators on several threads can store
    // levels of different receivers without moving each other's elements.
    void setImmission(int32_t Aind, double Aimmission) override { levels[size_t(Aind - 1)] = Aimmission; }
    std::unique_ptr<TDBSonicResult> createResult(TSonicModelInterface*) override { return nullptr; }

    std::vector<double> levels;
};

// Keeps the application running for one benchmark run. The configuration folder is set before the
// application starts, and the scene registries exist before a world is built; the destructor
// undoes the steps in reverse order.
struct TProgram {
    TProgram() {
        const std::string config = benchFolder("vx_bench_sonic") + "/config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        BindingStartup(2000, u"VireoModel");
        initApplication(false, "", "vireo");
        int32_t error = 0;
        getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1);
        createOglRegistries();
    }
    ~TProgram() {
        freeOglRegistries();
        finalizeApplication();
        BindingShutdown();
    }
};

// The world of the benchmark, with or without its wall and buildings.
struct TWorld {
    explicit TWorld(bool Aobstacles) {
        auto model = std::make_unique<test::TSonicTestWorld>(objects, 0.0, makeFloat2d(0, 0));
        // The plain pointer is taken before the model moves into TSonic, which owns it from then
        // on, so world is valid only as long as sonic.
        world = model.get();
        sonic = std::make_unique<TSonic>(std::move(model));
        if (Aobstacles) {
            // The wall stands at y = 15, between the road at y = 0 and the first receiver row at y
            // = 20, along the middle half of the road.
            test::TSonicTestMeshes::addWall(*world->world, makeFloat2d(500, 15), makeFloat2d(1500, 15), -10,
                                            6);
            // Twenty columns 100 m apart times ten rows 45 m apart give 200 boxes, with corners
            // from (40, 60) to (1940, 465). Each starts 1 m below the flat ground, so no gap is
            // left under it.
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 10; ++j) {
                    const double x = 40 + 100.0 * i, y = 60 + 45.0 * j;
                    test::TSonicTestMeshes::addBox(*world->world, makeFloat3d(x, y, -1),
                                                   makeFloat3d(x + 12, y + 10, 9));
                }
        }
        auto axis = std::make_unique<test::TStraightAxis>();
        axis->m_defb = makeFloat2d(0, kRoadLength);
        track = std::make_unique<test::TSonicTestTrack>(objects, std::move(axis));
        auto intervals = std::make_unique<TIntervals2d>();
        // The interval and both deltaT entries span the whole axis, so a new road length needs
        // changing only in kRoadLength.
        intervals->add(0, kRoadLength, TIntervals2dTag(1));
        auto deltaT = std::make_unique<TDBSortFloat2d>();
        deltaT->add(0, 2);
        deltaT->add(kRoadLength, 2);
        sonic->addEmission(std::make_unique<TSonicEmissionLineRoad>(
            world->getOrCreateVirtualModel(track.get()), 1, 10, std::move(intervals), std::move(deltaT), kLw,
            kSourceHeight, nullptr));
    }
    ~TWorld() {
        // sonic goes first because it owns the world, whose virtual model was made from the track.
        // objects is declared first and so outlives both, which were built on it.
        sonic.reset();
        track.reset();
    }

    ToglObjects objects;
    test::TSonicTestWorld* world = nullptr;
    std::unique_ptr<test::TSonicTestTrack> track;
    std::unique_ptr<TSonic> sonic;
};

// Each iteration builds a new world and new receivers, so no level or cached state carries over
// from an earlier run. Setting up the world, summing the levels and writing the cases happen while
// the timer is paused.
void runCalculation(benchmark::State& Astate, bool Aobstacles) {
    TProgram program;
    const int32_t processors = static_cast<int32_t>(Astate.range(0));
    const int32_t count = receiverCount();
    double sum = 0;
    for (auto _ : Astate) {
        Astate.PauseTiming();
        TWorld world(Aobstacles);
        auto receivers = std::make_unique<TGridReceivers>(count);
        // The reference is taken before ownership passes to the calculation, so the levels can
        // still be read after calc.
        TGridReceivers& levels = *receivers;
        world.sonic->addImmission(std::move(receivers));
        world.sonic->setProcessorCount(processors);
        Astate.ResumeTiming();
        world.sonic->calc("bench", "BImSchV", benchFolder("vx_bench_sonic") + "/progress.txt");
        Astate.PauseTiming();
        sum = 0;
        for (const double level : levels.levels)
            sum += level;
        const char* casesFolder = std::getenv("VX_BENCH_SONIC_CASES");
        // Just one of the registered runs meets this condition, so no other run overwrites the two
        // files.
        if (casesFolder && !Aobstacles && processors == 8) {
            std::ofstream cases(std::string(casesFolder) + "/free_field_cases.json");
            std::ofstream ours(std::string(casesFolder) + "/free_field_levels.txt");
            TSonicConstants* constants = TSonic::getSonicConstants();
            cases << "{\"octaves\": [";
            // One row per octave: the frequency, then the ISO and the BImSchV alpha value. The
            // comma goes before every row but the first, which keeps the list valid JSON.
            for (int32_t i = 0; i < constants->GetNumOctaves(); ++i)
                cases << (i ? ",[" : "[") << test::sonicNum(constants->GetOctaveFrequencyAt(i)) << ","
                      << test::sonicNum(constants->GetAlphaValueISOForOctave(i)) << ","
                      << test::sonicNum(constants->GetAlphaValueBImSchVForOctave(i)) << "]";
            cases << "], \"receivers\": [";
            // Takes receivers 1, 501, 1001 and so on, 200 of them at the default count. As a row
            // holds 400, each step moves 100 columns on, so the cases cycle through x = 2.5,
            // 502.5, 1002.5 and 1502.5.
            for (int32_t k = 1; k <= count; k += 500) {
                cases << (k > 1 ? "," : "")
                      << test::sonicCases(*world.sonic, world.world->ground, TGridReceivers::position(k), 2.0,
                                          SONIC_GUIDE_BIMSCHV, kSourceHeight, kLw, {});
                // One level per line in the order of the cases, so line n belongs to the n-th
                // case, receiver 1 + 500 * (n - 1).
                ours << test::sonicNum(levels.levels[size_t(k - 1)]) << "\n";
            }
            cases << "]}";
        }
        Astate.ResumeTiming();
    }
    Astate.counters["receivers/s"] =
        benchmark::Counter(double(count) * double(Astate.iterations()), benchmark::Counter::kIsRate);
    // The sum is that of the last iteration alone, so it is divided by count and not by the
    // iterations. Equal means on one and on seven calculators hint that splitting the receivers
    // left the levels unchanged.
    Astate.counters["mean dB"] = sum / count;
}

void BM_SonicObstacles(benchmark::State& Astate) {
    runCalculation(Astate, true);
}
void BM_SonicFreeField(benchmark::State& Astate) {
    runCalculation(Astate, false);
}

// Processors 2 give one calculator, 8 give seven.
BENCHMARK(BM_SonicObstacles)->Arg(2)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// Real time is measured because the work runs on the calculators' own threads, which the CPU time
// of the benchmark's thread would not show. One iteration already covers every receiver.
BENCHMARK(BM_SonicFreeField)->Arg(2)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
