#include <benchmark/benchmark.h>

#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

constexpr int32_t INSTANCES = 1000000;

// Appending 1 M instances one at a time to a list with the usual step of 64, as a forest
// generator fills its multi content.
void BM_AppendInstances(benchmark::State& state) {
    TMatrix m;
    TMatrixHelper::ident(m);
    for (auto _ : state) {
        ToglInstanzStatic instances;
        for (int32_t i = 0; i < INSTANCES; ++i) {
            m[12] = static_cast<float>(i);
            instances.add(m, OGL_INSTANCE_VISIBLE);
        }
        benchmark::DoNotOptimize(instances.items());
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_AppendInstances)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
