// The picture builder cutting a large orthophoto into tiles of a given size over the sectors'
// extent: by default 20,000 x 20,000 pixels of 0.5 m (a 10 km square, VX_BENCH_PICBUILDER_PIXELS
// sets the side) into 1 km TIFF tiles at 0.5 m with world files. The orthophoto is made by
// scripts/bench-picbuilder-gdalwarp.py in a child process, so its memory is not counted here;
// the same script times gdalwarp making the same tiles from it.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "BenchUsage.h"
#include "RecordingProcessLog.h"
#include "core/UEncodingEncoder.h"
#include "core/UTrustee.h"
#include "core/UXMLFile.h"
#include "engine/UMorvexEvents.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "pictures/UvxPMPicBuilderGenerator.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"

namespace vx {
namespace {

constexpr double PIXEL = 0.5;
constexpr double TILE = 1000.0;

int32_t orthoPixels() {
    const char* given = std::getenv("VX_BENCH_PICBUILDER_PIXELS");
    return given ? std::atoi(given) : 20000;
}

// A file of the source tree (the benchmark runs from build/release/src/pictures).
std::string sourceFile(const std::string& Aname) {
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / "../../../.." / Aname)
        .lexically_normal()
        .string();
}

// The geodetic catalogue, which placing a picture by its world file asks for.
void installCatalogue() {
    TGeoKoordsServer::setLoader([catalogue = sourceFile("data/geokoords.xml")]() {
        auto file = std::make_unique<TXMLFile>();
        file->load(catalogue, DECODING_UTF8, 0);
        return file;
    });
}

// Runs the script's "make" in Afolder; false when it failed.
bool makeOrthophoto(const std::string& Afolder) {
    const std::string script = sourceFile("scripts/bench-picbuilder-gdalwarp.py");
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/usr/bin/python3", "python3", script.c_str(), "make", Afolder.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_TilesOfOneKilometre(benchmark::State& Astate) {
    BindingStartup(2000, u"VireoModel");
    installCatalogue();
    test::TApplicationLogScope logged;
    const std::string& folder = benchFolder("vx_picbuilder_bench");
    const int32_t pixels = orthoPixels();
    if (pixels <= 0 || !makeOrthophoto(folder)) {
        Astate.SkipWithError("the orthophoto was not made");
        return;
    }
    TvxPMProject project;
    {
        TWriteGuard guard(project);
        project.reset();
    }
    vxPMProject = &project;
    TXMLFile parts;
    parts.loadFromString("<project><container name=\"pictures\"><d type=\"TvxPMPicturePelko\" name=\"" +
                         folder + "/ortho.tif\" active=\"true\"/></container></project>");
    project.load(*parts.getRoot());
    {
        TvxPMSectors& sectors = project.getSectors();
        TWriteGuard guard(sectors);
        TvxPMSectorBaseGridProperty grid = sectors.getBaseGrid();
        grid.typ = 2;
        grid.ssizex = grid.ssizey = TILE;
        grid.cutToPics = true;
        sectors.setBaseGrid(grid);
        sectors.createSectors(nullptr, nullptr, &project.getPictures());
    }
    const double side = std::ceil(pixels * PIXEL / TILE - 1e-9);
    const int32_t expected = static_cast<int32_t>(side * side);
    int32_t written = 0;
    for (auto _ : Astate) {
        TvxPMPicBuilderGenerator generator(project, nullptr);
        generator.setResolution(1 / PIXEL);
        generator.setOutput(folder + "/out", PICBUILDER_FORMAT_TIF, PICBUILDER_GEO_TFW);
        if (!generator.generatePicturesSize(TILE, TILE)) {
            // The first reason the builder logged.
            const std::string error =
                logged.log.lines.empty() ? "a tile failed" : logged.log.lines.front().second;
            Astate.SkipWithError(error.c_str());
        }
        written = generator.written();
    }
    vxPMProject = nullptr;
    if (written != expected) {
        const std::string error =
            "the builder wrote " + std::to_string(written) + " tiles, not " + std::to_string(expected);
        Astate.SkipWithError(error.c_str());
    }
    Astate.counters["tiles"] = written;
    Astate.counters["ortho_px"] = pixels;
    test::reportPeakMemory(Astate);
}
BENCHMARK(BM_TilesOfOneKilometre)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace vx
