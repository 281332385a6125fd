#include <benchmark/benchmark.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchSequence.h"
#include "buildings_trees/trees/UDBKdSingle3d.h"

// 10 million points on a 10 km square and a million 10 m query squares, made by the generator
// that scripts/bench-kdtree-scipy.py repeats for scipy's cKDTree (query_ball_point, p = inf).
// Query centres lie on a 1/1024 m raster, so that the square's edges are exact in single
// precision and both sides count the same points.

namespace vx {
namespace {

constexpr int32_t POINTS = 10000000;
constexpr int32_t QUERIES = 1000000;
constexpr float HALF = 5.0f;

struct TKdData {
    TKdData() {
        test::TSequence random;
        set = std::make_unique<TDBKdSingle3d>(POINTS);
        for (int32_t i = 0; i < POINTS; ++i) {
            const auto x = static_cast<float>(10000 * random.next());
            const auto y = static_cast<float>(10000 * random.next());
            set->add(x, y, static_cast<float>(30 * random.next()));
        }
        centres.resize(2 * static_cast<size_t>(QUERIES));
        for (float& c : centres)
            c = static_cast<float>(std::floor(10000 * random.next() * 1024) / 1024);
    }
    std::unique_ptr<TDBKdSingle3d> set;
    std::vector<float> centres;
};

TKdData& data() {
    static TKdData d;
    return d;
}

void BM_KdBuildTenMillion(benchmark::State& Astate) {
    TKdData& d = data();
    for (auto _ : Astate)
        d.set->build();
    Astate.counters["nodes"] = d.set->m_KdTree->maxind();
}
BENCHMARK(BM_KdBuildTenMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KdMillionSquareQueries(benchmark::State& Astate) {
    TKdData& d = data();
    if (d.set->m_KdTree->maxind() == 0)
        d.set->build();
    int64_t found = 0;
    for (auto _ : Astate) {
        found = tbb::parallel_reduce(
            tbb::blocked_range<int32_t>(0, QUERIES), int64_t{0},
            [&d](const tbb::blocked_range<int32_t>& Arange, int64_t Asum) {
                TDBInt result(512);
                for (int32_t q = Arange.begin(); q != Arange.end(); ++q) {
                    const float cx = d.centres[2 * static_cast<size_t>(q)];
                    const float cy = d.centres[2 * static_cast<size_t>(q) + 1];
                    result.clear();
                    d.set->filter(cx - HALF, cx + HALF, cy - HALF, cy + HALF, result);
                    Asum += result.maxind();
                }
                return Asum;
            },
            [](int64_t Aa, int64_t Ab) { return Aa + Ab; });
    }
    Astate.SetItemsProcessed(Astate.iterations() * QUERIES);
    Astate.counters["points found"] = static_cast<double>(found);
}
BENCHMARK(BM_KdMillionSquareQueries)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vx
