/*
 * Times the DXF writer against ogr2ogr on the same generated geometry: 300,000 four-point 3-D
 * lines and a height grid split into about a million triangles. Both sides take their coordinates
 * from the same two point functions, so a change there moves both. Wall-clock time is used because
 * ogr2ogr works in a child process. The rate comes from the size of the finished file, so it is
 * set after the timed loop.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchFolder.h"
#include "formats/dxf/UDXFFile.h"
#include "geometry/UDBOutline3d.h"
#include "resources/UResourceManager.h"

namespace vx {
namespace {

constexpr int32_t POLYLINES = 300000;
constexpr int32_t GRID = 708; // (708 - 1)^2 * 2 = 999,698 triangles, about a million

TFloat3d polylinePoint(int32_t Aline, int32_t Ak) {
    return makeFloat3d(4500000.0 + Aline * 0.5 + Ak, 5600000.0 + Aline * 0.25 - Ak, 100.0 + Ak * 0.125);
}

// The remainder keeps heights between 100 and 101 and makes neighbours differ: (10, 20) gives 130
// % 101 = 29, so 100.29.
TFloat3d gridPoint(int32_t Ai, int32_t Aj) {
    return makeFloat3d(4500000.0 + Ai * 1.5, 5600000.0 + Aj * 1.5, 100.0 + 0.01 * ((Ai * 7 + Aj * 3) % 101));
}

void setRate(benchmark::State& Astate, const std::string& Apath) {
    const double bytes = static_cast<double>(std::filesystem::file_size(Apath));
    Astate.SetBytesProcessed(static_cast<int64_t>(bytes) * Astate.iterations());
    Astate.counters["file_MB"] = bytes / 1e6;
}

void BM_WritePolylines3d(benchmark::State& Astate) {
    const std::string path = benchFolder("vx_dxf_bench") + "/polylines.dxf";
    // The drawing's fixed parts are not what is measured: no resources.
    TResourceManager resources;
    for (auto _ : Astate) {
        TDXFFile dxf(path, true, resources);
        dxf.makeDefault();
        TDBOutline3d outline(8);
        for (int32_t i = 0; i < POLYLINES; ++i) {
            outline.clear();
            for (int32_t k = 0; k < 4; ++k)
                outline.add(polylinePoint(i, k), 0);
            dxf.polyLine(outline, 0, -1, -1);
        }
        benchmark::DoNotOptimize(dxf.close());
    }
    setRate(Astate, path);
}
BENCHMARK(BM_WritePolylines3d)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WritePolyfaceMesh(benchmark::State& Astate) {
    const std::string path = benchFolder("vx_dxf_bench") + "/mesh.dxf";
    TResourceManager resources;
    for (auto _ : Astate) {
        TDXFFile dxf(path, true, resources);
        dxf.makeDefault();
        const int32_t cells = GRID - 1;
        TBBox3d box;
        box.init(0, 0, 0, 0, 0, 0);
        dxf.meshEnter(box, GRID * GRID, 2 * cells * cells);
        // The row loop is outermost, so point (i, j) becomes vertex j * GRID + i + 1; the triangle
        // indices below rely on this order.
        for (int32_t j = 0; j < GRID; ++j)
            for (int32_t i = 0; i < GRID; ++i)
                dxf.meshVertex(gridPoint(i, j));
        for (int32_t j = 0; j < cells; ++j)
            for (int32_t i = 0; i < cells; ++i) {
                // Mesh vertices count from 1. Cell (0, 0) has a = 1 and gives triangles 1, 2, 710
                // and 1, 710, 709, which share the diagonal.
                const int32_t a = j * GRID + i + 1;
                dxf.meshTriangle(a, a + 1, a + GRID + 1);
                dxf.meshTriangle(a, a + GRID + 1, a + GRID);
            }
        dxf.meshEnd();
        benchmark::DoNotOptimize(dxf.close());
    }
    setRate(Astate, path);
}
BENCHMARK(BM_WritePolyfaceMesh)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// GDAL writing the same geometry from a CSV of WKT, for comparison; the CSV is made
// outside the timing.
void runOgr2ogr(benchmark::State& Astate, const std::string& Acsv, const std::string& Aname) {
    const std::string out = benchFolder("vx_dxf_bench") + "/" + Aname + "_ogr.dxf";
    const std::string command = "ogr2ogr -f DXF -overwrite '" + out + "' '" + Acsv + "' >/dev/null 2>&1";
    for (auto _ : Astate) {
        // An output left from an earlier run must not be measured by setRate; removing a file that
        // is not there is no error.
        std::filesystem::remove(out);
        // A missing ogr2ogr also ends here, since the shell then returns non-zero. The return
        // skips setRate, which needs the output file.
        if (std::system(command.c_str()) != 0) {
            Astate.SkipWithError("ogr2ogr failed");
            return;
        }
    }
    setRate(Astate, out);
}

void BM_Ogr2ogrPolylines3d(benchmark::State& Astate) {
    const std::string csv = benchFolder("vx_dxf_bench") + "/polylines.csv";
    {
        // The enclosing block closes the stream, so the CSV is complete on disk before ogr2ogr
        // reads it.
        std::ofstream file(csv);
        // The default six digits would write 4500003.5 as 4.5e+06.
        file.precision(12);
        file << "id,WKT\n"; // GDAL takes a one-column file for no table
        for (int32_t i = 0; i < POLYLINES; ++i) {
            file << i << ",\"LINESTRING Z (";
            for (int32_t k = 0; k < 4; ++k) {
                const TFloat3d p = polylinePoint(i, k);
                file << (k ? "," : "") << p.x << ' ' << p.y << ' ' << p.z;
            }
            file << ")\"\n";
        }
    }
    runOgr2ogr(Astate, csv, "polylines");
}
BENCHMARK(BM_Ogr2ogrPolylines3d)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Ogr2ogrTriangles(benchmark::State& Astate) {
    const std::string csv = benchFolder("vx_dxf_bench") + "/triangles.csv";
    {
        std::ofstream file(csv);
        file.precision(12);
        file << "id,WKT\n"; // GDAL takes a one-column file for no table
        auto corner = [&](const TFloat3d& Ap) { file << Ap.x << ' ' << Ap.y << ' ' << Ap.z; };
        int64_t id = 0;
        for (int32_t j = 0; j < GRID - 1; ++j)
            for (int32_t i = 0; i < GRID - 1; ++i) {
                const TFloat3d a = gridPoint(i, j), b = gridPoint(i + 1, j), c = gridPoint(i + 1, j + 1),
                               d = gridPoint(i, j + 1);
                // The first pass writes a, b, c and the second a, c, d, the same split as in the
                // mesh benchmark; a is repeated to close each ring.
                for (const TFloat3d* t : {&b, &d}) {
                    file << ++id << ",\"POLYGON Z ((";
                    corner(a);
                    file << ',';
                    corner(t == &b ? b : c);
                    file << ',';
                    corner(t == &b ? c : d);
                    file << ',';
                    corner(a);
                    file << "))\"\n";
                }
            }
    }
    runOgr2ogr(Astate, csv, "triangles");
}
BENCHMARK(BM_Ogr2ogrTriangles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace vx
