/*
 * Measures how fast a large DXF drawing is read, by our reader and by GDAL's ogrinfo as a
 * yardstick. Both benchmarks take the path from one function, which writes the drawing on its
 * first call and hands back the same path afterwards. Each reports bytes per second from the
 * file's size, so the two rates can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/dxf/UDXFReader.h"

namespace vx {
namespace {

// Must stay a multiple of 10: the polylines go round ten layers, and the check after loading
// expects a tenth of them on the first layer.
constexpr int32_t POLYLINES = 100000;

// 100,000 closed four-point polylines on ten layers, as a CAD program writes a parcel map;
// made once per run and kept, so that ogrinfo reads the same file.
const std::string& parcelFile() {
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx_dxf_bench";
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "parcels.dxf").string();
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fprintf(out, "  0\nSECTION\n  2\nENTITIES\n");
        for (int32_t i = 0; i < POLYLINES; ++i) {
            // A grid of 1000 columns, 20 units apart: i = 1234 gives x = 3504680 and y = 5700020.
            const double x = 3500000.0 + (i % 1000) * 20.0;
            const double y = 5700000.0 + (i / 1000) * 20.0;
            std::fprintf(
                out,
                "  0\nLWPOLYLINE\n  5\n%X\n100\nAcDbEntity\n  8\nParcels%d\n100\nAcDbPolyline\n 90\n4\n"
                " 70\n1\n 43\n0.0\n",
                i + 256, i % 10);
            const double corners[4][2] = {{0, 0}, {15.5, 0}, {15.5, 12.25}, {0, 12.25}};
            for (const auto& c : corners)
                std::fprintf(out, " 10\n%.3f\n 20\n%.3f\n", x + c[0], y + c[1]);
        }
        std::fprintf(out, "  0\nENDSEC\n  0\nEOF\n");
        std::fclose(out);
        return file;
    }();
    return path;
}

void BM_ReadClosedPolylines(benchmark::State& Astate) {
    // Fetched ahead of the loop, so writing the drawing is not timed.
    const std::string& file = parcelFile();
    for (auto _ : Astate) {
        TDXFReader dxf;
        // A fresh reader is needed per round, since repeated loads into one reader add up and the
        // counts would no longer match.
        if (dxf.load(file, true) != 0 || dxf.maxind() != 10 ||
            dxf.getItemData(1)->polylines->maxind() != POLYLINES / 10)
            Astate.SkipWithError("the drawing did not read back");
        benchmark::DoNotOptimize(dxf.maxind());
    }
    Astate.SetBytesProcessed(Astate.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
    Astate.counters["polylines"] = POLYLINES;
}
BENCHMARK(BM_ReadClosedPolylines)->Unit(benchmark::kMillisecond);

// GDAL's reading of the same file, for comparison (the summary still reads every feature).
void BM_OgrinfoSummary(benchmark::State& Astate) {
    const std::string command = "ogrinfo -q -al -so '" + parcelFile() + "' > /dev/null 2>&1";
    for (auto _ : Astate) {
        if (std::system(command.c_str()) != 0)
            Astate.SkipWithError("ogrinfo failed");
    }
    Astate.SetBytesProcessed(Astate.iterations() *
                             static_cast<int64_t>(std::filesystem::file_size(parcelFile())));
}
BENCHMARK(BM_OgrinfoSummary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace vx
