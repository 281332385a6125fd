#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "BenchUsage.h"
#include "engine/binding/ifc.h"
#include "engine/binding/values.h"
#include "exchange/import/UoglImportIFC.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The model file the benchmark script writes (scripts/bench-obj-assimp); the benchmark
// does not make inputs of this size itself.
const char* modelFile() {
    return std::getenv("VX_BENCH_IFC");
}

int32_t countObjects(const TIfcObject& Aobject) {
    int32_t count = 1;
    for (int32_t i = 0; i < Aobject.GetNumChilds(); ++i)
        count += countObjects(*Aobject.GetChildAt(i));
    return count;
}

// The engine's reading of the file into its model.
void BM_IfcRead(benchmark::State& Astate) {
    if (!modelFile()) {
        Astate.SkipWithError("VX_BENCH_IFC names no model file");
        return;
    }
    int32_t objects = 0;
    for (auto _ : Astate) {
        const TLocation location(modelFile());
        const std::unique_ptr<TIfcFile> file = TPortIfc::Factory::Get()->TryImport(&location);
        objects = file ? countObjects(*file->AsType_IfcObject()) : 0;
        benchmark::DoNotOptimize(objects);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    test::reportFileRun(Astate, modelFile(), objects, test::peakMegabytes(usage), test::cpuSeconds(usage));
}

// Reading and building the whole model as one mesh, as a model import does.
void BM_IfcReadAndBuild(benchmark::State& Astate) {
    if (!modelFile()) {
        Astate.SkipWithError("VX_BENCH_IFC names no model file");
        return;
    }
    createOglRegistries();
    int64_t triangles = 0;
    for (auto _ : Astate) {
        ToglImportIFC importer(modelFile(), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ToglObject mesh;
        importer.load(mesh);
        triangles = mesh.getCount(3);
        benchmark::DoNotOptimize(triangles);
    }
    Astate.counters["triangles"] = static_cast<double>(triangles);
    test::reportPeakMemory(Astate);
    freeOglRegistries();
}

BENCHMARK(BM_IfcRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IfcReadAndBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vx
