#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "morvex/Location.h"
#include "morvex/catalogue/buildings_services.h"

// 10,000 gabled LOD2 buildings with 24-cornered footprints and addresses (about 100 MB of
// CityGML, written by the fixture script into a folder removed when the program ends), read
// by the engine's importer and moved to their zero point; beside it, ogrinfo summarising the
// same file.

namespace {

namespace mv = vx::morvex;

const std::string& benchFile() {
    static const std::string path = [] {
        const std::string folder = vx::benchFolder("vx_bench_citygml");
        const std::string command =
            "/usr/bin/python3 " VX_FIXTURES_DIR "/buildings/make_citygml.py " + folder + " 10000";
        return std::system(command.c_str()) == 0 ? folder + "/bench.gml" : std::string();
    }();
    return path;
}

void BM_ImportCityGml10000(benchmark::State& Astate) {
    if (benchFile().empty()) {
        Astate.SkipWithError("the fixture script failed");
        return;
    }
    const int64_t location = mv::newRef<mv::TMvxLocation>(benchFile());
    int32_t buildings = 0;
    for (auto _ : Astate) {
        const MvxRef importer = mv::buildingImportCityGML(location, 0, 1, 0);
        MvxRef zero = mvx_Point3_Create(0, 0, 0);
        mv::buildingImporterToZero(importer, &zero);
        buildings = mv::buildingImporterNumBuildings(importer);
        mvx_Release(zero);
        mvx_Release(importer);
    }
    mvx_Release(location);
    Astate.counters["buildings"] = buildings;
    Astate.counters["MB"] = static_cast<double>(std::filesystem::file_size(benchFile())) / 1e6;
}
BENCHMARK(BM_ImportCityGml10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OgrinfoSummary10000(benchmark::State& Astate) {
    if (benchFile().empty()) {
        Astate.SkipWithError("the fixture script failed");
        return;
    }
    const std::string command = "ogrinfo -ro -al -so " + benchFile() + " > /dev/null";
    int status = 0;
    for (auto _ : Astate)
        status = std::system(command.c_str());
    if (status != 0)
        Astate.SkipWithError("ogrinfo failed");
}
BENCHMARK(BM_OgrinfoSummary10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
