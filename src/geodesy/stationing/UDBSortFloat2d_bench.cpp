/*
 * Measures value lookups on one large linear curve, with stations in rising order and at random.
 * Both runs share the same curve and loop and differ only in the list of stations, so a gap
 * between them shows what the access order costs.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "geodesy/stationing/UDBSortFloat2d.h"

namespace vx {
namespace {

constexpr int32_t POINTS = 100000;
constexpr int32_t LOOKUPS = 10000000;

// A linear curve over stations 0 .. 100,000 with random steps and values.
const TDBSortFloat2d& curve() {
    // Built on first use and then kept, so both benchmarks read the same points.
    static const std::unique_ptr<TDBSortFloat2d> c = [] {
        auto built = std::make_unique<TDBSortFloat2d>(POINTS, DATAMODEL_LINEAR);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> step(0.5, 1.5);
        std::uniform_real_distribution<double> value(-50, 50);
        // Manual sorting is on only while the points are added. They already come in rising order,
        // since each step is at least 0.5.
        built->setManualsort(true);
        double x = 0;
        for (int32_t i = 0; i < POINTS; ++i) {
            built->add(x, value(rng));
            x += step(rng);
        }
        built->setManualsort(false);
        return built;
    }();
    return *c;
}

std::vector<double> stations(bool Aordered) {
    // Stations reach 10 beyond both ends, so lookups outside the curve are timed too.
    const double last = curve().keyAt(curve().maxind());
    std::vector<double> s(LOOKUPS);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> anywhere(-10, last + 10);
    for (int32_t i = 0; i < LOOKUPS; ++i)
        s[static_cast<size_t>(i)] = Aordered ? -10 + (last + 20) * i / LOOKUPS : anywhere(rng);
    return s;
}

void lookups(benchmark::State& Astate, bool Aordered) {
    const TDBSortFloat2d& c = curve();
    const std::vector<double> s = stations(Aordered);
    for (auto _ : Astate) {
        double sum = 0;
        for (double x : s)
            sum += c.getValue(x);
        // Keeps the sum, and with it the lookups, from being optimized away.
        benchmark::DoNotOptimize(sum);
    }
    Astate.SetItemsProcessed(Astate.iterations() * LOOKUPS);
}

void BM_GetValueInOrder(benchmark::State& Astate) {
    lookups(Astate, true);
}
void BM_GetValueRandom(benchmark::State& Astate) {
    lookups(Astate, false);
}
BENCHMARK(BM_GetValueInOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetValueRandom)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vx
