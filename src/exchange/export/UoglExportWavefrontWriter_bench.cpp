/*
 * Measures how long the OBJ writer takes for a large terrain mesh, with faces in line and with
 * normals and split faces. The mesh is built once outside the timed loop; each pass builds a new
 * structure and writer around it and ends with close().
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchUsage.h"
#include "exchange/export/UoglExportWavefrontWriter.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {
namespace {

// The terrain of scripts/bench-obj-assimp: 708 x 708 points 2 m apart with texture
// coordinates, about one million triangles, one item per 100 rows as the script's file has
// one object per 100 rows.
std::unique_ptr<ToglObject> terrain() {
    // 707 x 707 cells of two triangles give 999698 triangles.
    constexpr int32_t N = 708;
    constexpr int32_t ROWS_PER_ITEM = 100;
    auto object = std::make_unique<ToglObject>(8);
    for (int32_t j = 0; j < N; ++j)
        for (int32_t i = 0; i < N; ++i)
            object->vertices().add(i * 2.0, j * 2.0, 10 * std::sin(i * 0.05) * std::cos(j * 0.07),
                                   i / double(N - 1), j / double(N - 1));
    ToglObjectIndices* tries = nullptr;
    for (int32_t j = 0; j < N - 1; ++j) {
        // Row 0 passes this test too, so the pointer is set before its first use. Rows 0 to 706
        // make 8 items.
        if (j % ROWS_PER_ITEM == 0)
            tries = &object->getItemIndices(object->newItem(OGL_FACE_TRIANGLES, nullptr));
        for (int32_t i = 0; i < N - 1; ++i) {
            // Vertex numbers count from 1. The first cell gives the triangles 1, 2, 710 and 1,
            // 710, 709, which share a diagonal and turn the same way.
            const int32_t a = j * N + i + 1;
            tries->addTriangle(true, a, a + 1, a + N + 1);
            tries->addTriangle(true, a, a + N + 1, a + N);
        }
    }
    object->calcBounding();
    return object;
}

// Writing the terrain as one placed object, to the file VX_BENCH_OBJ_OUT names (else a
// temporary one), with the mode given.
void BM_ObjWrite(benchmark::State& Astate, int32_t Amode) {
    createOglRegistries();
    auto mesh = terrain();
    const char* named = std::getenv("VX_BENCH_OBJ_OUT");
    // The process id keeps runs at the same time from sharing a file.
    const std::string file = named ? named : "/tmp/vx-bench-objwrite-" + std::to_string(::getpid()) + ".obj";
    for (auto _ : Astate) {
        ToglExportStructure structure;
        const int64_t id =
            structure.beginStructure("terrain", GUID_NULL, GUID_NULL, 0, false, nullptr, nullptr);
        // The mesh stays owned by this function, since the next pass uses it again.
        structure.getContent(id)->add(mesh.get(), GUID_NULL, GUID_NULL, false);
        ToglExportWavefrontWriter writer(file, Amode);
        writer.setTransformer(makeFloat3d(3500000, 5500000, 100), makeFloat3d(0, 0, 0), nullptr, nullptr);
        writer.write(structure, false);
        // Inside the timed loop, because split faces reach the file only here.
        benchmark::DoNotOptimize(writer.close());
    }
    Astate.counters["triangles"] = static_cast<double>(mesh->getCount(3));
    test::reportPeakMemory(Astate);
    // A file the caller named is kept. Neither mode writes materials, so there is no other file to
    // remove.
    if (!named)
        std::remove(file.c_str());
    // Released by hand, as it would otherwise outlive the registries freed next.
    mesh.reset();
    freeOglRegistries();
}

// With a file named by the caller both cases write to it, so the later one's output remains.
BENCHMARK_CAPTURE(BM_ObjWrite, plain, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ObjWrite, normals_splitfaces, WAVEFRONT_NORMALS | WAVEFRONT_SPLIT_FACES)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace vx
