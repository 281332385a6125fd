// One cut of about a million sectors of 100 x 100 under an imported outline area of 10,000
// corners tested for touching, with a combining area over one corner of the extent. The
// outline and the cells follow closed formulas, so that scripts/bench-sectors-shapely.py
// times GEOS's prepared geometry on the very same rectangles.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMSectors.h"

namespace vx {
namespace {

constexpr int32_t CORNERS = 10000;
constexpr double WIDTH = 125000.0;
constexpr double HEIGHT = 100000.0;
constexpr double CELL = 100.0;

// A smooth closed outline around the extent's centre, reaching beyond its top and bottom.
std::string writeOutline(const std::filesystem::path& Afile) {
    std::ofstream out(Afile);
    out.precision(12);
    for (int32_t i = 0; i <= CORNERS; ++i) {
        const double a = 2.0 * std::numbers::pi * (i % CORNERS) / CORNERS;
        const double r = 58000.0 * (1.0 + 0.1 * std::sin(7.0 * a) + 0.05 * std::sin(31.0 * a));
        out << WIDTH / 2 + r * std::cos(a) << '\t' << HEIGHT / 2 + r * std::sin(a) << '\n';
    }
    return Afile.string();
}

// The geodetic catalogue from the source tree (the benchmark runs from build/release/src/project).
void installCatalogue() {
    const auto catalogue =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "../../../../data/geokoords.xml";
    TGeoKoordsServer::setLoader([catalogue]() {
        auto file = std::make_unique<TXMLFile>();
        file->load(catalogue.string(), DECODING_UTF8, 0);
        return file;
    });
}

void BM_CutUnderImportedArea(benchmark::State& Astate) {
    installCatalogue();
    const auto dir = std::filesystem::temp_directory_path() / ("vx_sector_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    TvxPMAreas areas;
    auto extent = std::make_unique<TvxPMAreaRectangle>("extent");
    extent->setGmax(makeFloat2d(WIDTH, HEIGHT));
    extent->setPropgeo(true);
    extent->setGeo(AREA_GEO_EXTENT);
    areas.addArea(std::move(extent));
    auto outline = std::make_unique<TvxPMAreaOutlineImport>();
    if (outline->load(writeOutline(dir / "outline.txt")) != 0) {
        Astate.SkipWithError("the outline file was not read");
        return;
    }
    outline->setComplete(false);
    outline->setPropgeo(true);
    outline->setGeo(AREA_GEO_KEEP);
    areas.addArea(std::move(outline));
    auto combine = std::make_unique<TvxPMAreaRectangle>("combine");
    combine->setGmax(makeFloat2d(30000, 30000));
    combine->setPropcomb(true);
    areas.addArea(std::move(combine));

    TvxPMSectors sectors;
    TvxPMSectorBaseGridProperty grid;
    grid.typ = 2;
    grid.ssizex = grid.ssizey = CELL;
    sectors.setBaseGrid(grid);
    for (auto _ : Astate)
        sectors.createSectors(&areas, nullptr);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Astate.counters["sectors"] = sectors.getSectorCount();
    Astate.counters["cells"] = (WIDTH / CELL) * (HEIGHT / CELL);
    Astate.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CutUnderImportedArea)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
