/*
 * Measures how long it takes to crop a mesh of about a million triangles into a new object, and
 * reports the triangle counts before and after with the peak memory. The mesh and the outlines are
 * built once, ahead of the timing loop. Each iteration cuts that same mesh with a cutter of its
 * own, so no iteration sees the result of another.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "exchange/cut/UModellerCutter.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The data of scripts/bench-cut-shapely.py, made by the same formulas: a terrain of 708 by
// 707 unit cells (1,001,112 triangles) and a smooth outline of 900 corners with four holes
// of 25 corners each, 1,000 corners in all.
constexpr int32_t CELLS_X = 708;
constexpr int32_t CELLS_Y = 707;

std::unique_ptr<ToglObject> terrain() {
    auto object = std::make_unique<ToglObject>(8);
    for (int32_t j = 0; j <= CELLS_Y; ++j)
        for (int32_t i = 0; i <= CELLS_X; ++i)
            object->vertices().add(i, j, 100.0 + 10.0 * std::sin(0.01 * i) * std::cos(0.013 * j), 0.0, 0.0);
    ToglObjectIndices& tries = object->getItemIndices(object->newItem(OGL_FACE_TRIANGLES, nullptr));
    tries.checkDimension(CELLS_X * CELLS_Y * 6);
    object->vertices().checkDimension((CELLS_X + 1) * (CELLS_Y + 1));
    // Vertex indices start at 1 and run row by row, 709 to a row, so at(0, 1) is 710; this must
    // match the order of the vertex loop above.
    auto at = [](int32_t Ai, int32_t Aj) { return Aj * (CELLS_X + 1) + Ai + 1; };
    for (int32_t j = 0; j < CELLS_Y; ++j)
        for (int32_t i = 0; i < CELLS_X; ++i) {
            const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if ((i + j) % 2 == 0) {
                tries.addTriangle(true, a, b, c);
                tries.addTriangle(true, a, c, d);
            } else {
                tries.addTriangle(true, a, b, d);
                tries.addTriangle(true, b, c, d);
            }
        }
    object->calcBounding();
    return object;
}

std::unique_ptr<TDBOutline2d> ring(double Acx, double Acy, double Aradius, int32_t Acorners, bool Ahole) {
    auto outline = std::make_unique<TDBOutline2d>();
    for (int32_t k = 0; k < Acorners; ++k) {
        // Holes run clockwise, the outer ring counterclockwise. The factor below stays within 0.85
        // and 1.15, so the outer ring keeps between 255 and 345 of its centre and on the terrain.
        const double a = (Ahole ? -2.0 : 2.0) * M_PI * k / Acorners;
        const double r = Aradius * (1.0 + 0.1 * std::sin(7.0 * a) + 0.05 * std::sin(31.0 * a));
        outline->add(Acx + r * std::cos(a), Acy + r * std::sin(a), 0);
    }
    outline->setSwaped(Ahole);
    return outline;
}

std::unique_ptr<TDBOutlines> outlines() {
    auto list = std::make_unique<TDBOutlines>();
    list->add(ring(354.0, 353.5, 300.0, 900, false).release());
    for (const auto& [x, y] : {std::pair{250.0, 250.0}, {460.0, 250.0}, {250.0, 460.0}, {460.0, 460.0}})
        list->add(ring(x, y, 40.0, 25, true).release());
    return list;
}

void BM_CropTerrain(benchmark::State& Astate) {
    const auto mesh = terrain();
    const auto cut = outlines();
    int64_t kept = 0;
    for (auto _ : Astate) {
        TModellerCutter cutter(nullptr, 0, 2, 0.005);
        bool changed = false;
        // The new object leaves the mesh as it was for the next iteration and is owned here.
        std::unique_ptr<ToglObject> result(cutter.cut(mesh.get(), cut.get(), true, changed));
        kept = result ? result->getCount(3) : 0;
        benchmark::DoNotOptimize(kept);
    }
    Astate.counters["triangles"] = static_cast<double>(mesh->getCount(3));
    Astate.counters["kept"] = static_cast<double>(kept);
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes; it is the peak of the whole process, the building of the
    // mesh included.
    Astate.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_CropTerrain)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vx
