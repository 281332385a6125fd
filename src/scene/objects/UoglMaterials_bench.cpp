/*
 * Times the material registry at a size of 100,000 entries: filling it from empty, asking for
 * definitions it already holds, and dropping half of the materials in one call. The benchmarks
 * share fill(), which registers one material per distinct colour, and two of them check the entry
 * count so that a wrong run is reported as an error.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "scene/objects/UoglMaterials.h"

namespace vx {
namespace {

constexpr int32_t MATERIALS = 100000;
constexpr int32_t REQUESTS = 1000000;

// Distinct colours: the material index spread over the 24 bits of an integer colour.
ToglColor distinctColor(int32_t Ai) {
    ToglColor color;
    // The largest product is 99,999 * 131 = 13,099,869, below 0x1000000, so the remainder never
    // wraps and no two indices share a colour.
    color.initi(Ai * 131 % 0x1000000, 1.0f, false);
    return color;
}

void fill(ToglMaterials& Amaterials) {
    for (int32_t i = 0; i < MATERIALS; ++i)
        Amaterials.addC(distinctColor(i), MATERIAL_DEFAULT_FLAGS, MATERIAL_BLEND_ALPHA, 1.0f);
}

// Registering 100,000 distinct materials from empty.
void BM_CreateMaterials(benchmark::State& state) {
    for (auto _ : state) {
        // The registry is destroyed at the end of each round, so the time covers freeing the
        // materials as well.
        ToglMaterials materials;
        fill(materials);
        benchmark::DoNotOptimize(materials.maxind());
    }
    state.SetItemsProcessed(state.iterations() * MATERIALS);
}
BENCHMARK(BM_CreateMaterials)->Unit(benchmark::kMillisecond);

// 1 M find-or-create requests in random order over 100,000 registered materials.
void BM_FindOrCreate(benchmark::State& state) {
    ToglMaterials materials;
    fill(materials);
    // The seed is fixed, so each run asks in the same order.
    std::mt19937 random(7);
    std::vector<ToglColor> requests(REQUESTS);
    for (ToglColor& color : requests)
        color = distinctColor(static_cast<int32_t>(random() % MATERIALS));
    for (auto _ : state) {
        for (const ToglColor& color : requests)
            benchmark::DoNotOptimize(
                materials.addC(color, MATERIAL_DEFAULT_FLAGS, MATERIAL_BLEND_ALPHA, 1.0f));
    }
    if (materials.maxind() != MATERIALS)
        state.SkipWithError("a request created a material");
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}
BENCHMARK(BM_FindOrCreate)->Unit(benchmark::kMillisecond);

// deleteUnusedMaterials over 100,000 materials, every second one unused.
void BM_DeleteUnusedMaterials(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ToglMaterials materials;
        fill(materials);
        for (int32_t i = 1; i <= materials.maxind(); i += 2)
            materials.getMaterial(i)->use();
        state.ResumeTiming();
        materials.deleteUnusedMaterials();
        state.PauseTiming();
        if (materials.maxind() != MATERIALS / 2)
            state.SkipWithError("wrong survivors");
        // Freed while the clock stands, so that the destructor, which runs after ResumeTiming,
        // finds an empty registry.
        materials.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteUnusedMaterials)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
