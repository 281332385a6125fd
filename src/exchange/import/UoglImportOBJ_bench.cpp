#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchUsage.h"
#include "exchange/import/UoglImportOBJ.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The model file the benchmark script writes (scripts/bench-obj-assimp); the benchmark
// does not make inputs of this size itself.
const char* modelFile() {
    return std::getenv("VX_BENCH_OBJ");
}

// Reading the file and building its one merged mesh, as a model import does.
void BM_ObjReadAndBuild(benchmark::State& Astate, bool Afullexpand) {
    if (!modelFile()) {
        Astate.SkipWithError("VX_BENCH_OBJ names no model file");
        return;
    }
    createOglRegistries();
    int64_t triangles = 0;
    for (auto _ : Astate) {
        ToglImportObj importer(modelFile(), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        importer.setFullexpand(Afullexpand);
        ToglObject mesh;
        importer.load(mesh);
        triangles = mesh.getCount(3);
        benchmark::DoNotOptimize(triangles);
    }
    Astate.counters["triangles"] = static_cast<double>(triangles);
    test::reportPeakMemory(Astate);
    freeOglRegistries();
}

// Reading alone.
void BM_ObjRead(benchmark::State& Astate) {
    if (!modelFile()) {
        Astate.SkipWithError("VX_BENCH_OBJ names no model file");
        return;
    }
    for (auto _ : Astate) {
        ToglWavefront reader(false);
        benchmark::DoNotOptimize(reader.loadFromASCII(modelFile()));
    }
    test::reportPeakMemory(Astate);
}

BENCHMARK(BM_ObjRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ObjReadAndBuild, shared, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ObjReadAndBuild, expanded, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vx
