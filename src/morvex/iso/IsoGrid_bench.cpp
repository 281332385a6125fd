/*
 * Times two ways of contouring one grid: all meshes in a single call, and lines fetched one level
 * at a time. Each benchmark fills its own grid before the timed loop and releases it afterwards,
 * so the figures cover contouring and the release of each result, not the filling. One iteration
 * of the line benchmark spans all the levels.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "morvex/catalogue/iso_services.h"
#include "morvex/morvex.h"

// A 2,000 × 2,000 grid of a smooth field with many hills, contoured at twelve levels;
// scripts/bench-iso-contourpy.py times contourpy on the same formula and levels.

namespace {

namespace mv = vx::morvex;

constexpr int32_t kSize = 2000;
constexpr int kLevels = 12;

double fieldAt(int32_t Arow, int32_t Acolumn) {
    const double x = Acolumn / 100.0, y = Arow / 100.0;
    return std::sin(1.3 * x) * std::cos(0.9 * y) + 0.5 * std::sin(0.31 * x * y) + 0.05 * x;
}

double levelAt(int Aindex) {
    // Index 0 gives -1.4 and the last index, 11, gives -1.4 + 2.75 = 1.35.
    return -1.4 + 0.25 * Aindex;
}

int64_t makeGrid() {
    const int64_t grid = mv::isoGridGet(kSize, kSize);
    for (int32_t r = 0; r < kSize; ++r)
        for (int32_t c = 0; c < kSize; ++c) {
            // Column goes to x and row to y. The handle is released in the same pass, otherwise
            // four million of them would pile up.
            const int64_t point = mvx_Point3_Create(c, r, 0);
            mv::isoGridSetPosition(grid, r, c, point);
            mvx_Release(point);
            mv::isoGridSetValue(grid, r, c, fieldAt(r, c));
        }
    for (int i = 0; i < kLevels; ++i)
        mv::isoGridAddLevel(grid, levelAt(i));
    return grid;
}

void BM_IsoXYMeshes(benchmark::State& Astate) {
    const int64_t grid = makeGrid();
    for (auto _ : Astate) {
        const int64_t meshes = mv::isoGridCreateMeshes(grid);
        benchmark::DoNotOptimize(meshes);
        mvx_Release(meshes);
    }
    mvx_Release(grid);
}
BENCHMARK(BM_IsoXYMeshes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IsoLinesEveryLevel(benchmark::State& Astate) {
    const int64_t grid = makeGrid();
    for (auto _ : Astate)
        for (int i = 0; i < kLevels; ++i) {
            const int64_t lines = mv::isoGridCreateLines(grid, i);
            benchmark::DoNotOptimize(lines);
            mvx_Release(lines);
        }
    mvx_Release(grid);
}
BENCHMARK(BM_IsoLinesEveryLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
