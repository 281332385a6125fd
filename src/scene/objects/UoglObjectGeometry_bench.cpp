// Welding and smoothing at a terrain tile's sizes, at two sizes a factor of four apart, so
// that the figures show whether the time grows with the mesh.
//
// The C library keeps freed blocks below its mapping threshold for reuse but returns larger
// ones to the system, so at the larger size every run touches fresh pages, which on a
// virtual machine can cost more than the work. To compare the algorithm alone, run once
// more with freed memory kept:
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4294967295:glibc.malloc.trim_threshold=4294967295 \
//     vx_scene_objects_bench --benchmark_filter='BM_Optimize|BM_CalcNormals' --benchmark_min_time=4

#include <benchmark/benchmark.h>

#include <cmath>

#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace {

vx::ToglMaterial* material() {
    static vx::ToglMaterial* const shared = [] {
        vx::createOglRegistries();
        return vx::oglMaterials->add(nullptr, vx::ToglColor{0.5f, 0.5f, 0.5f, 1}, 417, 1, 1);
    }();
    return shared;
}

float height(int Ai, int Aj) {
    return static_cast<float>(3 * std::sin(Ai * 0.01) + 2 * std::cos(Aj * 0.013));
}

// A terrain grid of about Avertices vertices, every triangle over its own three copies:
// welding removes five of every six.
void separateTriangles(vx::ToglObject& Aobject, int32_t Avertices) {
    const int side = static_cast<int>(std::sqrt(Avertices / 6.0)) + 1;
    vx::ToglVertices& v = Aobject.vertices();
    v.checkDimension(6 * (side - 1) * (side - 1));
    vx::ToglObjectIndices& list =
        Aobject.getItemIndices(Aobject.addAndUse(vx::OGL_FACE_TRIANGLES, material()));
    list.checkDimension(6 * (side - 1) * (side - 1));
    auto corner = [&](int Ai, int Aj) {
        return v.add(Ai, Aj, height(Ai, Aj), 0, 0, 1, Ai * 0.01, Aj * 0.01);
    };
    for (int i = 0; i + 1 < side; ++i)
        for (int j = 0; j + 1 < side; ++j) {
            const int32_t a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
            list.addTriangle(true, a, b, c);
            const int32_t d = corner(i, j), e = corner(i + 1, j + 1), f = corner(i, j + 1);
            list.addTriangle(true, d, e, f);
        }
}

// A welded terrain grid of about Avertices vertices, plus 0.4 % planted duplicates that
// some triangles use instead of the originals.
void sharedGrid(vx::ToglObject& Aobject, int32_t Avertices, bool AplantDuplicates) {
    const int side = static_cast<int>(std::sqrt(static_cast<double>(Avertices)));
    vx::ToglVertices& v = Aobject.vertices();
    v.checkDimension(side * side + side * side / 250);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            v.add(i, j, height(i, j), 0, 0, 1, i * 0.01, j * 0.01);
    vx::ToglObjectIndices& list =
        Aobject.getItemIndices(Aobject.addAndUse(vx::OGL_FACE_TRIANGLES, material()));
    list.checkDimension(6 * (side - 1) * (side - 1));
    for (int i = 0; i + 1 < side; ++i)
        for (int j = 0; j + 1 < side; ++j) {
            int32_t a = i * side + j + 1;
            if (AplantDuplicates && (i * side + j) % 250 == 0)
                a = v.add(*v.getItemData(a));
            list.addQuad(true, a, (i + 1) * side + j + 1, (i + 1) * side + j + 2, i * side + j + 2);
        }
}

template <class Build>
void runOptimize(benchmark::State& Astate, const Build& Abuild) {
    vx::ToglObject prototype;
    Abuild(prototype, static_cast<int32_t>(Astate.range(0)));
    const int32_t before = prototype.vertices().maxind();
    int32_t after = 0;
    for (auto _ : Astate) {
        Astate.PauseTiming();
        vx::ToglObject object;
        object.assign(prototype);
        Astate.ResumeTiming();
        object.optimize();
        after = object.vertices().maxind();
    }
    Astate.counters["vertices"] = before;
    Astate.counters["kept"] = after;
}

void BM_OptimizeSeparateTriangles(benchmark::State& Astate) {
    runOptimize(Astate, separateTriangles);
}
BENCHMARK(BM_OptimizeSeparateTriangles)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OptimizeFewDuplicates(benchmark::State& Astate) {
    runOptimize(Astate,
                [](vx::ToglObject& Aobject, int32_t Avertices) { sharedGrid(Aobject, Avertices, true); });
}
BENCHMARK(BM_OptimizeFewDuplicates)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CalcNormalsExtended(benchmark::State& Astate) {
    vx::ToglObject object;
    sharedGrid(object, static_cast<int32_t>(Astate.range(0)), false);
    for (auto _ : Astate)
        object.calcNormals(false, true, 60);
    Astate.counters["vertices"] = object.vertices().maxind();
}
BENCHMARK(BM_CalcNormalsExtended)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
