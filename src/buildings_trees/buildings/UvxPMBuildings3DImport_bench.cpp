// 10,000 gabled LOD2 CityGML buildings (about 100 MB, written by the fixture script) taken
// through the program's building export: read by the engine's importer and moved to their
// zero point, each turned into a textured mesh by the building modeller, sorted into the
// quadtree of cells and written as a scene entry of a resource file. Beside it, ogr2ogr
// converting the same file into a GeoPackage; GDAL's GML reader reads the whole file but
// keeps only each building's attributes (it takes every "bldg:boundedBy", which holds the
// LOD2 surfaces, for a "gml:boundedBy" envelope and skips it), so its output is far smaller
// than ours. Like for like: ogr2ogr over a copy in which that element is renamed, with a
// template that reads the ground, wall and roof surfaces as three geometry fields, into
// SQLite (a GeoPackage table keeps only one geometry field).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "SkewTexBuildingsList.h"
#include "buildings_trees/buildings/USkewTexModeller.h"
#include "core/UDataStream.h"
#include "core/UUtils.h"
#include "engine/binding/buildings.h"
#include "engine/binding/values.h"
#include "resources/UResource.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace {

using namespace vx;

constexpr int32_t kBuildings = 10000;

const std::string& benchFile() {
    static const std::string path = [] {
        const std::string folder = benchFolder("vx_bench_citygml_export");
        const std::string command = "/usr/bin/python3 " VX_FIXTURES_DIR "/buildings/make_citygml.py " +
                                    folder + " " + std::to_string(kBuildings);
        return std::system(command.c_str()) == 0 ? folder + "/bench.gml" : std::string();
    }();
    return path;
}

void BM_ExportCityGml10000(benchmark::State& Astate) {
    if (benchFile().empty()) {
        Astate.SkipWithError("the fixture script failed");
        return;
    }
    createOglRegistries();
    const std::string out = benchFolder("vx_bench_citygml_export") + "/buildings.res";
    int64_t bytes = 0;
    size_t buildings = 0;
    for (auto _ : Astate) {
        test::TSkewTexBuildingsList list;
        {
            TLocation location(benchFile());
            std::unique_ptr<TBuildingImporter> importer =
                TBuildingImporter::Factory::TryImportCityGML(&location, false, true, false);
            if (!importer) {
                Astate.SkipWithError("the importer refused the file");
                break;
            }
            TFloat3d zero{};
            importer->SetToZero(zero);
            for (int32_t i = 0; i < importer->GetNumBuildings(); ++i)
                if (std::unique_ptr<TBuilding> building = importer->GetBuildingAt(i))
                    list.buildings.push_back(std::move(building));
        }
        buildings = list.buildings.size();
        TSkewTexImageManager images;
        ToglImportTextureGenerator generator(true);
        TSkewTexModeller modeller(&images, new ToglObjects(true), true, &generator, nullptr);
        const std::unique_ptr<ToglSceneNodeInterface> scene =
            modeller.calcBuildings(list, newGuid(), "Buildings", false);
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        scene->writeToStream(stream, nullptr);
        TResourceWrite writer;
        writer.newFile(out, 0, 0);
        writer.write("SB_BENCH", stream.stream(), static_cast<int32_t>(stream.getSize()), RES_TYPE_SCENENODE,
                     0, false);
        if (writer.close() != 0)
            Astate.SkipWithError("the resource file was not written");
        bytes = static_cast<int64_t>(std::filesystem::file_size(out));
    }
    freeOglRegistries();
    Astate.counters["buildings"] = static_cast<double>(buildings);
    Astate.counters["MB_in"] = static_cast<double>(std::filesystem::file_size(benchFile())) / 1e6;
    Astate.counters["MB_out"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportCityGml10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Ogr2ogrGpkg10000(benchmark::State& Astate) {
    if (benchFile().empty()) {
        Astate.SkipWithError("the fixture script failed");
        return;
    }
    const std::string out = benchFolder("vx_bench_citygml_export") + "/buildings.gpkg";
    const std::string command = "ogr2ogr -f GPKG -overwrite " + out + " " + benchFile() + " > /dev/null 2>&1";
    int status = 0;
    for (auto _ : Astate)
        status = std::system(command.c_str());
    if (status != 0)
        Astate.SkipWithError("ogr2ogr failed");
    else
        Astate.counters["MB_out"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_Ogr2ogrGpkg10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The GML reader's template for the renamed copy: a building's surfaces by kind.
constexpr const char* LOD2_TEMPLATE = R"(<GMLFeatureClassList><GMLFeatureClass>
<Name>Building</Name><ElementPath>Building</ElementPath><SRSName>EPSG:25832</SRSName>
<GeomPropertyDefn><Name>ground</Name><ElementPath>surfaces|GroundSurface|lod2MultiSurface</ElementPath>
<Type>MultiPolygon25D</Type></GeomPropertyDefn>
<GeomPropertyDefn><Name>walls</Name><ElementPath>surfaces|WallSurface|lod2MultiSurface</ElementPath>
<Type>MultiPolygon25D</Type></GeomPropertyDefn>
<GeomPropertyDefn><Name>roofs</Name><ElementPath>surfaces|RoofSurface|lod2MultiSurface</ElementPath>
<Type>MultiPolygon25D</Type></GeomPropertyDefn>
<PropertyDefn><Name>name</Name><ElementPath>name</ElementPath><Type>String</Type></PropertyDefn>
<PropertyDefn><Name>function</Name><ElementPath>function</ElementPath><Type>String</Type></PropertyDefn>
</GMLFeatureClass></GMLFeatureClassList>
)";

void BM_Ogr2ogrLod2Sqlite10000(benchmark::State& Astate) {
    if (benchFile().empty()) {
        Astate.SkipWithError("the fixture script failed");
        return;
    }
    const std::string folder = benchFolder("vx_bench_citygml_export");
    const std::string renamed = folder + "/surfaces.gml";
    const std::string gfs = folder + "/surfaces.gfs";
    const std::string prepare = "sed -E 's#(</?)bldg:boundedBy>#\\1bldg:surfaces>#g' " + benchFile() + " > " +
                                renamed + " && printf '%s' '" + LOD2_TEMPLATE + "' > " + gfs;
    if (std::system(prepare.c_str()) != 0) {
        Astate.SkipWithError("the renamed copy could not be written");
        return;
    }
    const std::string out = folder + "/buildings.sqlite";
    const std::string command = "ogr2ogr -f SQLite -overwrite -oo GFS_TEMPLATE=" + gfs + " " + out + " " +
                                renamed + " > /dev/null 2>&1";
    int status = 0;
    for (auto _ : Astate)
        status = std::system(command.c_str());
    if (status != 0)
        Astate.SkipWithError("ogr2ogr failed");
    else
        Astate.counters["MB_out"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_Ogr2ogrLod2Sqlite10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
