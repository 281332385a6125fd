#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

constexpr int32_t OBJECTS = 1000000;

std::string source(int32_t Ai) {
    return "ODGM_" + std::to_string(Ai);
}

// A million objects imported from distinct resources (no meshes: only the registry is
// measured). Every other one is used by a content when Ahalf.
std::vector<ToglObject*> fill(ToglObjects& Aobjects, bool Ahalf) {
    std::vector<ToglObject*> made;
    made.reserve(OBJECTS);
    for (int32_t i = 0; i < OBJECTS; ++i) {
        auto object = std::make_unique<ToglObject>(8);
        object->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, source(i)));
        made.push_back(Aobjects.add(std::move(object)));
        if (Ahalf && i % 2 == 0)
            made.back()->use();
    }
    return made;
}

void release(const std::vector<ToglObject*>& Amade, bool Ahalf) {
    for (size_t i = 0; Ahalf && i < Amade.size(); i += 2)
        Amade[i]->unuse();
}

// Registering a million import objects, each indexed by its metadata.
void BM_RegisterImportObjects(benchmark::State& state) {
    for (auto _ : state) {
        ToglObjects objects;
        fill(objects, false);
        benchmark::DoNotOptimize(objects.maxind());
        state.PauseTiming();
        objects.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_RegisterImportObjects)->Unit(benchmark::kMillisecond)->Iterations(1);

// Finding an object again by an equal record among a million.
void BM_FindByEqualMetadata(benchmark::State& state) {
    ToglObjects objects;
    fill(objects, false);
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> pick(0, OBJECTS - 1);
    for (auto _ : state) {
        state.PauseTiming();
        const ToglMetadataImport wanted(OGL_SOURCE_RESOURCE, source(pick(random)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(objects.searchObject(wanted));
    }
}
BENCHMARK(BM_FindByEqualMetadata)->Unit(benchmark::kMicrosecond);

// Deleting the unused half of a million objects, every other one.
void BM_DeleteEveryOtherUnused(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto objects = std::make_unique<ToglObjects>();
        const std::vector<ToglObject*> made = fill(*objects, true);
        state.ResumeTiming();
        objects->deleteUnusedObjects();
        state.PauseTiming();
        if (objects->maxind() != OBJECTS / 2)
            state.SkipWithError("wrong survivors");
        release(made, true);
        objects.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteEveryOtherUnused)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vx
