#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The shapes of one environment source: one object per shape, all naming one data set.
constexpr int32_t SHAPES = 100000;
const char* const RESOURCE = "ENV_0001_SHAPES";

std::unique_ptr<ToglMetadataImportShape> shapeRecord(int32_t AshapeId, ToglMetadataSourceShapes* Asource) {
    return std::make_unique<ToglMetadataImportShape>(OGL_SOURCE_RESOURCE, RESOURCE, AshapeId, Asource);
}

// Making the metadata of every shape object and registering the objects (no meshes: the
// records and the registry are measured).
void BM_MakeShapeObjects(benchmark::State& state) {
    ToglMetadataSourceShapes source;
    source.use(); // kept by the benchmark, so no record frees it
    for (auto _ : state) {
        ToglObjects objects;
        for (int32_t i = 0; i < SHAPES; ++i) {
            auto object = std::make_unique<ToglObject>(8);
            object->setMetadata(shapeRecord(i, &source));
            objects.add(std::move(object));
        }
        benchmark::DoNotOptimize(objects.maxind());
        state.PauseTiming();
        objects.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SHAPES);
}
BENCHMARK(BM_MakeShapeObjects)->Unit(benchmark::kMillisecond);

// Finding each shape object again from a new, equal record.
void BM_FindShapeObjects(benchmark::State& state) {
    ToglMetadataSourceShapes source;
    source.use();
    ToglObjects objects;
    for (int32_t i = 0; i < SHAPES; ++i) {
        auto object = std::make_unique<ToglObject>(8);
        object->setMetadata(shapeRecord(i, &source));
        objects.add(std::move(object));
    }
    for (auto _ : state) {
        int32_t found = 0;
        for (int32_t i = 0; i < SHAPES; ++i)
            found += objects.searchObject(*shapeRecord(i, &source)) != nullptr;
        if (found != SHAPES)
            state.SkipWithError("a shape object was not found again");
    }
    state.SetItemsProcessed(state.iterations() * SHAPES);
}
BENCHMARK(BM_FindShapeObjects)->Unit(benchmark::kMillisecond);

// Only the hashes of the records: what zlib's CRC-32 is compared with.
void BM_HashShapeRecords(benchmark::State& state) {
    ToglMetadataSourceShapes source;
    source.use();
    std::vector<std::unique_ptr<ToglMetadataImportShape>> records;
    for (int32_t i = 0; i < SHAPES; ++i)
        records.push_back(shapeRecord(i, &source));
    for (auto _ : state) {
        uint32_t all = 0;
        for (const auto& record : records)
            all ^= record->getHash();
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(state.iterations() * SHAPES);
}
BENCHMARK(BM_HashShapeRecords)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
