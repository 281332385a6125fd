/*
 * Times ten million position lookups per iteration in three ways: through the list's remembering
 * search, through its base search, and through a bisection over plain vectors. The first two share
 * one list that is built once, before timing starts, and all three walk the same positions, so
 * their rates can be compared.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "geodesy/stationing/UIntervals2d.h"

namespace vx {
namespace {

constexpr int32_t INTERVALS = 100000;
constexpr int32_t POSITIONS = 10000000;

// Intervals [2i, 2i + 1.5] with gaps between them.
const TIntervals2d& intervals() {
    static const std::unique_ptr<TIntervals2d> list = [] {
        auto built = std::make_unique<TIntervals2d>(INTERVALS);
        // The starts rise with i, so inserting at maxind() appends and keeps the list sorted.
        for (int32_t i = 0; i < INTERVALS; ++i)
            built->addIntervalAt(built->maxind(), 2.0 * i, 2.0 * i + 1.5, i);
        return built;
    }();
    return *list;
}

// Runs from 0 to just under 200000 in steps of 0.02, about 100 positions per interval and gap. The
// leading 2.0 makes the product a double; as int32_t, 100000 * 10000000 would overflow.
double walkPosition(int32_t Ai) {
    return 2.0 * INTERVALS * Ai / POSITIONS;
}

// A position walking along the axis: mostly served by the remembered interval.
void BM_IntervalSearchRememberedWalk(benchmark::State& Astate) {
    const TIntervals2d& list = intervals();
    for (auto _ : Astate) {
        int64_t sum = 0;
        // In a gap the search fails and forgets its interval, so roughly a quarter of the steps
        // still take the full search.
        for (int32_t i = 0; i < POSITIONS; ++i)
            sum += list.search(walkPosition(i));
        benchmark::DoNotOptimize(sum);
    }
    Astate.SetItemsProcessed(Astate.iterations() * POSITIONS);
}

// The same walk through the list's full search.
void BM_IntervalSearchFullWalk(benchmark::State& Astate) {
    const TIntervals2d& list = intervals();
    for (auto _ : Astate) {
        int64_t sum = 0;
        for (int32_t i = 0; i < POSITIONS; ++i)
            sum += list.TIntervals2dBase::search(walkPosition(i));
        benchmark::DoNotOptimize(sum);
    }
    Astate.SetItemsProcessed(Astate.iterations() * POSITIONS);
}

// A plain binary search over a vector of starts, for comparison.
void BM_IntervalSearchPlainBinary(benchmark::State& Astate) {
    std::vector<double> starts(INTERVALS);
    std::vector<double> ends(INTERVALS);
    for (int32_t i = 0; i < INTERVALS; ++i) {
        starts[static_cast<size_t>(i)] = 2.0 * i;
        ends[static_cast<size_t>(i)] = 2.0 * i + 1.5;
    }
    for (auto _ : Astate) {
        int64_t sum = 0;
        for (int32_t i = 0; i < POSITIONS; ++i) {
            const double x = walkPosition(i);
            // upper_bound gives the first start above x, so the candidate is the one before it; k
            // + 1 matches the list's 1-based index.
            const auto it = std::upper_bound(starts.begin(), starts.end(), x);
            if (it != starts.begin()) {
                const auto k = static_cast<size_t>(it - starts.begin() - 1);
                if (x <= ends[k])
                    sum += static_cast<int64_t>(k) + 1;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    Astate.SetItemsProcessed(Astate.iterations() * POSITIONS);
}

BENCHMARK(BM_IntervalSearchRememberedWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntervalSearchFullWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntervalSearchPlainBinary)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vx
