/*
 * Times getFusedArea on one large triangle item. The mesh is built once outside the timed loop,
 * and the area goes out as a counter so that a wrong result shows beside the time.
 */
#include "scene/objects/UoglObjectOutlines.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace {

// A terrain tile of 100,000 cells, 200,000 triangles in one item, its inner corners moved
// off the grid by a smooth wobble (scripts/bench-footprint-shapely.py builds the same).
constexpr int32_t CELLS_X = 400;
constexpr int32_t CELLS_Y = 250;

double wobbleX(int Ai, int Aj) {
    return 0.3 * std::sin(Ai * 0.7 + Aj * 0.3);
}
double wobbleY(int Ai, int Aj) {
    return 0.3 * std::cos(Ai * 0.5 - Aj * 0.9);
}

void FootprintOfATerrainTile(benchmark::State& state) {
    vx::createOglRegistries();
    vx::ToglObject tile;
    for (int j = 0; j <= CELLS_Y; ++j)
        for (int i = 0; i <= CELLS_X; ++i) {
            // Border corners stay on the grid, so the footprint remains a 400 by 250 rectangle
            // with area 100,000 whatever the wobble does inside.
            const bool inner = i > 0 && i < CELLS_X && j > 0 && j < CELLS_Y;
            tile.vertices().add(i + (inner ? wobbleX(i, j) : 0), j + (inner ? wobbleY(i, j) : 0), 0, 0, 0);
        }
    vx::ToglObjectIndices& triangles = tile.getItemIndices(tile.newItem(vx::OGL_FACE_TRIANGLES, nullptr));
    // Vertices were added row by row and count from 1, with 401 to a row: at(0, 0) is 1 and at(0,
    // 1) is 402.
    const auto at = [](int Ai, int Aj) { return Aj * (CELLS_X + 1) + Ai + 1; };
    for (int j = 0; j < CELLS_Y; ++j)
        for (int i = 0; i < CELLS_X; ++i) {
            triangles.addTriangle(true, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            triangles.addTriangle(true, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    double area = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(area = vx::getFusedArea(tile));
    state.counters["area"] = area;
    // The figure is for one iteration; the flag makes the library multiply by the iterations and
    // divide by the time.
    state.counters["triangles/s"] =
        benchmark::Counter(2.0 * CELLS_X * CELLS_Y, benchmark::Counter::kIsIterationInvariantRate);
    // The tile is destroyed only after the registries are freed, so it has to let go of its
    // contents first.
    tile.reset();
    vx::freeOglRegistries();
}
BENCHMARK(FootprintOfATerrainTile)->Unit(benchmark::kMillisecond);

} // namespace
