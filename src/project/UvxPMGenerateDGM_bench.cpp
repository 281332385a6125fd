// One generation run over 140,000 height points: 22 × 22 sectors of 500 m with 10 m cells
// (1.26 million nodes), sampled by inverse distance weighting (power 2, radius 50) or in
// the network of all points. The points follow closed formulas, so that
// scripts/bench-terrain-gdal.py hands the very same points and grid to gdal_grid.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "../../tests/support/ProjectTestSources.h"
#include "engine/UApplicationStartup.h"
#include "engine/UMorvexEvents.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "scene/objects/UoglMaterials.h"

namespace {

constexpr int32_t POINTS = 140000;
constexpr int32_t SECTORS = 22;
constexpr double SECTOR = 500.0;
constexpr int32_t CELLS = 50;

// Point i of the survey: a low-discrepancy scatter over the extent on a rolling surface.
vx::TFloat3d point(int32_t Ai) {
    const double extent = SECTORS * SECTOR;
    const double x = std::fmod(Ai * 0.6180339887498949, 1.0) * extent;
    const double y = std::fmod(Ai * 0.41421356237309515, 1.0) * extent;
    return vx::makeFloat3d(x, y, 300.0 + 25.0 * std::sin(x / 700.0) * std::cos(y / 900.0) + 0.002 * x);
}

void runTerrain(benchmark::State& Astate, int32_t AheighterMode) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vx_bench_terrain";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    vx::BindingStartup(2000, u"VireoModel");
    vx::initApplication(false, "", "vireo");
    vx::createOglRegistries();
    {
        vx::TvxPMProject project;
        {
            vx::TWriteGuard guard(project);
            project.reset();
        }
        vx::vxPMProject = &project;
        project.getResman().getWriter().setPath((dir / "out").string() + "/");
        project.setHeighterMode(AheighterMode);
        project.setIdwP(2);
        project.setIdwR(50.0);
        auto source = std::make_unique<vx::test::TPointSource>();
        for (int32_t i = 0; i < POINTS; ++i)
            source->m_points.add(point(i));
        project.getVertices().addVertex(std::move(source));
        for (int32_t line = 1; line <= SECTORS; ++line)
            for (int32_t column = 1; column <= SECTORS; ++column)
                project.getSectors().addSector(std::make_unique<vx::TvxPMDBSector>(
                    line, column, vx::TFloat2d{(column - 1) * SECTOR, (line - 1) * SECTOR},
                    vx::TFloat2d{column * SECTOR, line * SECTOR}, CELLS, CELLS, 256, 256));
        for (auto _ : Astate)
            if (!project.generate(nullptr))
                Astate.SkipWithError("the run failed");
        Astate.counters["nodes"] = static_cast<double>(SECTORS * SECTORS * (CELLS + 1) * (CELLS + 1));
        vx::vxPMProject = nullptr;
    }
    vx::freeOglRegistries();
    vx::finalizeApplication();
    vx::BindingShutdown();
    std::filesystem::remove_all(dir);
}

void BM_TerrainIdw(benchmark::State& Astate) {
    runTerrain(Astate, 0);
}
BENCHMARK(BM_TerrainIdw)->Unit(benchmark::kSecond)->Iterations(1);

void BM_TerrainDelaunay(benchmark::State& Astate) {
    runTerrain(Astate, 1);
}
BENCHMARK(BM_TerrainDelaunay)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
