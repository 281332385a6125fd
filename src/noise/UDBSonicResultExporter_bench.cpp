// 100,000 immission points (316 × 316 nodes 10 m apart) read from a points file, made a day
// grid and exported as isophones. The levels follow a closed formula (three sources), so
// that scripts/bench-noise-numpy.py writes the very same file for numpy.loadtxt and the
// same grid as a GeoTIFF for gdal_contour -p.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../tests/support/BenchFolder.h"
#include "engine/UApplicationStartup.h"
#include "engine/UMorvexEvents.h"
#include "noise/UDBSonicPoints.h"
#include "noise/UDBSonicResult.h"
#include "noise/UDBSonicResultExporter.h"
#include "resources/UResourceManager.h"

namespace {

constexpr int32_t NODES = 316;
constexpr double STEP = 10.0;

// The day level at a node: three point sources of 105, 100 and 98 dB spreading spherically.
double dayLevel(double Ax, double Ay) {
    const double sources[3][3] = {{1500, 6200, 105}, {3400, 6900, 100}, {2600, 7800, 98}};
    double sum = 0;
    for (const auto& s : sources) {
        const double r = std::max(std::hypot(Ax - s[0], Ay - s[1]), 1.0);
        sum += std::pow(10.0, (s[2] - 20 * std::log10(r) - 11) / 10);
    }
    return 10 * std::log10(sum);
}

// Per line x, y, z, an ignored value, day and night level, tab-separated with decimal
// commas, as noise programs hand them over.
std::string writePoints() {
    const std::string file = vx::benchFolder("vx_bench_noise") + "/points.txt";
    std::ofstream out(file);
    char line[160];
    for (int32_t i = 0; i < NODES; ++i)
        for (int32_t j = 0; j < NODES; ++j) {
            const double x = 1000 + i * STEP, y = 5000 + j * STEP, day = dayLevel(x, y);
            int n = std::snprintf(line, sizeof line, "%.1f\t%.1f\t%.2f\t0\t%.2f\t%.2f\n", x, y, 312.5, day,
                                  day - 10);
            for (int k = 0; k < n; ++k)
                if (line[k] == '.')
                    line[k] = ',';
            out.write(line, n);
        }
    return file;
}

struct TProgram {
    TProgram() {
        const std::string config = vx::benchFolder("vx_bench_noise") + "/config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        vx::BindingStartup(2000, u"VireoModel");
        vx::initApplication(false, "", "vireo");
        int32_t error = 0;
        vx::getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1);
    }
    ~TProgram() {
        vx::finalizeApplication();
        vx::BindingShutdown();
    }
};

void BM_NoiseReadGridExport100k(benchmark::State& Astate) {
    TProgram program;
    const std::string points = writePoints();
    const std::string shape = vx::benchFolder("vx_bench_noise") + "/isophones.shp";
    int64_t shapes = 0;
    for (auto _ : Astate) {
        vx::TDBSonicPoints read;
        if (!read.load(points, vx::TFloat3d{}))
            Astate.SkipWithError("the points form no grid");
        std::unique_ptr<vx::TDBSonicResult> day = read.getDay(false);
        vx::TDBSonicResultExporter exporter(day.get(), shape);
        exporter.writeShapeIsophones();
        shapes = day->maxind();
    }
    Astate.counters["points"] = static_cast<double>(shapes);
}
BENCHMARK(BM_NoiseReadGridExport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NoiseRead100k(benchmark::State& Astate) {
    TProgram program;
    const std::string points = writePoints();
    for (auto _ : Astate) {
        vx::TDBSonicPoints read;
        benchmark::DoNotOptimize(read.load(points, vx::TFloat3d{}));
    }
}
BENCHMARK(BM_NoiseRead100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NoiseExport100k(benchmark::State& Astate) {
    TProgram program;
    vx::TDBSonicPoints read;
    read.load(writePoints(), vx::TFloat3d{});
    std::unique_ptr<vx::TDBSonicResult> day = read.getDay(false);
    const std::string shape = vx::benchFolder("vx_bench_noise") + "/export.shp";
    for (auto _ : Astate) {
        vx::TDBSonicResultExporter exporter(day.get(), shape);
        exporter.writeShapeIsophones();
    }
}
BENCHMARK(BM_NoiseExport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
