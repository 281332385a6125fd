// The terrain grid at the sizes of large projects, each beside GDAL on the same data: 10
// million heights in grid order over 100 sections of 500 x 500 nodes that load on first
// need, beside gdalwarp's bilinear resampling of the same tiles (a VRT mosaic) onto the same
// points; an ESRI grid of 25 million values beside gdal_translate; and the opening of a table
// of 10,000 sections, with the memory it takes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "BenchFolder.h"
#include "core/UDataStream.h"
#include "engine/UMorvexEvents.h"
#include "engine/binding/elevation.h"
#include "project/UDBAGR.h"
#include "project/UGridBase.h"
#include "project/UMorvexGrid.h"

namespace vx {
namespace {

constexpr int32_t TILES = 10;  // tiles per side
constexpr int32_t NODES = 500; // nodes per tile side, 1 m apart
constexpr double TILE = NODES - 1.0;
constexpr int32_t SAMPLES = 3163; // per side: 10 million points

double terrain(double Ax, double Ay) {
    return 300.0 + 20.0 * std::sin(Ax / 300.0) * std::cos(Ay / 400.0) + 0.01 * Ax;
}

std::string folder() {
    return benchFolder("vx_grid_bench");
}

std::string tileFile(int32_t Atx, int32_t Aty) {
    return folder() + "/tile_" + std::to_string(Atx) + "_" + std::to_string(Aty) + ".bil";
}

// Seconds a shell command takes.
double timeCommand(const std::string& Acommand) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(Acommand.c_str()) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The header with which GDAL's ENVI driver reads Aside x Aside raw 64-bit values, northernmost
// row first, whose upper-left node lies at (Ax, Ay) with nodes 1 apart.
std::string enviHeader(int32_t Aside, double Ax, double Ay) {
    return "ENVI\nsamples = " + std::to_string(Aside) + "\nlines = " + std::to_string(Aside) +
           "\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\ndata type = 5\ninterleave = bsq\n"
           "byte order = 0\ndata ignore value = -1\nmap info = {Arbitrary, 1, 1, " +
           std::to_string(Ax - 0.5) + ", " + std::to_string(Ay + 0.5) + ", 1, 1}\n";
}

// The tiles as raw 64-bit rows, northernmost first, each with its header, and their mosaic.
std::string writeTiles() {
    std::vector<double> row(NODES);
    for (int32_t ty = 0; ty < TILES; ++ty)
        for (int32_t tx = 0; tx < TILES; ++tx) {
            const std::string name = tileFile(tx, ty);
            std::ofstream out(name, std::ios::binary);
            for (int32_t j = NODES - 1; j >= 0; --j) {
                for (int32_t i = 0; i < NODES; ++i)
                    row[i] = terrain(tx * TILE + i, ty * TILE + j);
                out.write(reinterpret_cast<const char*>(row.data()), NODES * sizeof(double));
            }
            std::ofstream(name.substr(0, name.size() - 4) + ".hdr")
                << enviHeader(NODES, tx * TILE, ty * TILE + TILE);
        }
    const std::string vrt = folder() + "/mosaic.vrt";
    timeCommand("gdalbuildvrt -q " + vrt + " " + folder() + "/tile_*.bil");
    return vrt;
}

// Hands a section its tile when the engine asks, read from its file as the program reads a
// tile from its resource file.
struct TTileLoader {
    std::vector<double> rows, heights;
    void onLoad(const TElevationSection& Asection) {
        const TBBox2d box = Asection.GetBBox2D();
        const auto tx = static_cast<int32_t>(std::lround(box.min.x / TILE));
        const auto ty = static_cast<int32_t>(std::lround(box.min.y / TILE));
        rows.resize(size_t(NODES) * NODES);
        heights.resize(rows.size());
        std::ifstream(tileFile(tx, ty), std::ios::binary)
            .read(reinterpret_cast<char*>(rows.data()),
                  static_cast<std::streamsize>(rows.size() * sizeof(double)));
        for (int32_t j = 0; j < NODES; ++j)
            std::copy_n(rows.data() + size_t(NODES - 1 - j) * NODES, NODES,
                        heights.data() + size_t(j) * NODES);
        Asection.AsType_ElevationSectionGrid()->SetHeightGridData(NODES - 1, NODES - 1, heights.data(),
                                                                  -1e10);
    }
};

void BM_TenMillionHeightsOverLazyTiles(benchmark::State& Astate) {
    BindingStartup(2000, u"VireoModel");
    const std::string vrt = writeTiles();
    const double extent = TILES * TILE, step = extent / SAMPLES;
    double ours = 0.0, sum = 0.0;
    TTileLoader loader;
    for (auto _ : Astate) {
        const auto start = std::chrono::steady_clock::now();
        auto model = TElevationModel::Factory::Get();
        for (int32_t ty = 0; ty < TILES; ++ty)
            for (int32_t tx = 0; tx < TILES; ++tx) {
                TBBox2d box;
                box.init(tx * TILE, ty * TILE, tx * TILE + TILE, ty * TILE + TILE);
                auto grid = TElevationSectionGrid::Factory::Get("T" + std::to_string(ty * TILES + tx), box);
                auto section = grid->AsType_ElevationSection();
                section->OnLoadRequested_AddHandler(methodOf<&TTileLoader::onLoad>(&loader));
                model->AddSection(section.get());
            }
        auto evaluator = TElevationEvaluator::Factory::Get(model.get());
        sum = 0.0;
        for (int32_t j = 0; j < SAMPLES; ++j)
            for (int32_t i = 0; i < SAMPLES; ++i)
                sum += evaluator->GetHeight((i + 0.5) * step, (j + 0.5) * step);
        benchmark::DoNotOptimize(sum);
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const std::string size = std::to_string(SAMPLES);
    const double gdal = timeCommand("gdalwarp -q -overwrite -r bilinear -ot Float64 -of GTiff -te 0 0 " +
                                    std::to_string(extent) + " " + std::to_string(extent) + " -ts " + size +
                                    " " + size + " " + vrt + " " + folder() + "/warped.tif");
    Astate.counters["ours_s"] = ours;
    Astate.counters["gdalwarp_s"] = gdal;
    Astate.counters["ratio"] = gdal > 0 ? ours / gdal : -1.0;
    Astate.counters["points"] = double(SAMPLES) * SAMPLES;
    Astate.counters["mean_height"] = sum / (double(SAMPLES) * SAMPLES);
    BindingShutdown();
}

constexpr int32_t AGR_SIDE = 5000; // 25 million values

void BM_EsriGridOf25MillionValues(benchmark::State& Astate) {
    TDBAGR grid;
    if (!grid.define({0.0, 0.0}, {AGR_SIDE - 1.0, AGR_SIDE - 1.0}, 1.0, 1.0)) {
        Astate.SkipWithError("no memory for the grid");
        return;
    }
    // The same values as a raw raster for gdal_translate, northernmost row first.
    const std::string raw = folder() + "/values.bil";
    {
        std::ofstream out(raw, std::ios::binary);
        std::vector<double> row(AGR_SIDE);
        for (int32_t r = AGR_SIDE; r >= 1; --r) {
            for (int32_t c = 1; c <= AGR_SIDE; ++c) {
                row[c - 1] = (r * 7 + c * 13) % 50 == 0 ? -1.0 : terrain(c - 1.0, r - 1.0);
                grid.setHeight(r, c, row[c - 1]);
            }
            out.write(reinterpret_cast<const char*>(row.data()), AGR_SIDE * sizeof(double));
        }
        std::ofstream(folder() + "/values.hdr") << enviHeader(AGR_SIDE, 0.0, AGR_SIDE - 1.0);
    }
    const std::string ours = folder() + "/ours.asc";
    double seconds = 0.0;
    for (auto _ : Astate) {
        const auto start = std::chrono::steady_clock::now();
        if (!grid.writeAGR(ours, -1.0))
            Astate.SkipWithError("the grid was not written");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double gdal = timeCommand("gdal_translate -q -of AAIGrid " + raw + " " + folder() + "/gdal.asc");
    Astate.counters["ours_s"] = seconds;
    Astate.counters["gdal_translate_s"] = gdal;
    Astate.counters["ratio"] = gdal > 0 ? seconds / gdal : -1.0;
    Astate.counters["values"] = double(AGR_SIDE) * AGR_SIDE;
}

// Resident and peak memory of the process in KiB.
std::pair<double, double> memoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double resident = 0.0, peak = 0.0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            resident = std::atof(line.c_str() + 6);
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::atof(line.c_str() + 6);
    }
    return {resident, peak};
}

constexpr int32_t TABLE_SECTIONS = 10000;

void BM_OpenTableOf10000Sections(benchmark::State& Astate) {
    BindingStartup(2000, u"VireoModel");
    TDataStreamHeap table(STREAM_FLAG_HEADER);
    table.writeInt(2);
    table.writeInt(64);
    table.writeInt(TABLE_SECTIONS);
    for (int32_t i = 0; i < TABLE_SECTIONS; ++i) {
        TGridDefinition d;
        d.init({i % 100 * 250.0, i / 100 * 250.0}, {i % 100 * 250.0 + 250.0, i / 100 * 250.0 + 250.0});
        d.writeToStream(table);
        table.writeShortStr("SDGMGRID_T" + std::to_string(i + 1));
        table.writeShortStr("TGridObject");
    }
    double seconds = 0.0, grown = 0.0, peak = 0.0;
    for (auto _ : Astate) {
        TDataStreamHeap stream(table.stream(), table.getSize(), STREAM_FLAG_HEADER);
        const double before = memoryKiB().first;
        const auto start = std::chrono::steady_clock::now();
        TMorvexGrid grid;
        if (!grid.loadFromStream(stream) || grid.getSectorCount() != TABLE_SECTIONS)
            Astate.SkipWithError("the table was not read");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto [resident, high] = memoryKiB();
        grown = resident - before;
        peak = high;
    }
    Astate.counters["open_s"] = seconds;
    Astate.counters["grown_KiB"] = grown;
    Astate.counters["peak_KiB"] = peak;
    BindingShutdown();
}

} // namespace
} // namespace vx

// The table first, so that its peak is not that of the large grids after it.
BENCHMARK(vx::BM_OpenTableOf10000Sections)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(vx::BM_TenMillionHeightsOverLazyTiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(vx::BM_EsriGridOf25MillionValues)->Unit(benchmark::kMillisecond)->Iterations(1);
