/*
 * Times makePrototypes on a scene of a million records against a plain sort of the same million
 * object references. Both benchmarks draw on one shared scene, built at first use and kept, so
 * marks and ids left by one pass are still there for the next.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

constexpr int32_t OBJECTS = 200000;
constexpr int32_t RECORDS = 1000000;
constexpr int32_t RECORDS_PER_STRUCTURE = 100;

const TGUID IFC_ID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

// A million records naming 200,000 objects five times each, in shuffled order, spread over
// structures of 100 records.
struct TPrototypeScene {
    // Declared before the structure and therefore destroyed after it: the records only point at
    // these objects.
    std::vector<std::unique_ptr<ToglObject>> objects;
    std::vector<ToglObject*> references;
    ToglExportStructure structure;

    TPrototypeScene() {
        for (int32_t i = 0; i < OBJECTS; ++i)
            objects.push_back(std::make_unique<ToglObject>(8));
        for (int32_t i = 0; i < RECORDS; ++i)
            references.push_back(objects[static_cast<size_t>(i % OBJECTS)].get());
        // The fixed seed gives the same shuffle from run to run, so timings stay comparable.
        std::mt19937 random(37);
        std::shuffle(references.begin(), references.end(), random);
        int64_t id = 0;
        for (int32_t i = 0; i < RECORDS; ++i) {
            // A new structure starts at every hundredth record, 10,000 in all.
            if (i % RECORDS_PER_STRUCTURE == 0)
                id = structure.beginStructure("n", GUID_NULL, GUID_NULL, 0, true, nullptr, nullptr);
            structure.getContent(id)->add(references[static_cast<size_t>(i)], IFC_ID, GUID_NULL, false);
        }
    }
};

TPrototypeScene& scene() {
    static TPrototypeScene instance;
    return instance;
}

void BM_makePrototypes(benchmark::State& Astate) {
    // Fetched ahead of the timed loop, so building the scene is not measured.
    TPrototypeScene& s = scene();
    for (auto _ : Astate) {
        std::unique_ptr<TDBSortObjectInt64Map> map = s.structure.makePrototypes(2);
        benchmark::DoNotOptimize(map->maxind());
    }
}
BENCHMARK(BM_makePrototypes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The yardstick: sorting the same million references once.
void BM_sortReferences(benchmark::State& Astate) {
    TPrototypeScene& s = scene();
    for (auto _ : Astate) {
        // Copied afresh inside the loop, because sorting in place would hand later iterations
        // sorted input; the copy counts towards the time.
        std::vector<ToglObject*> copy = s.references;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_sortReferences)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vx
