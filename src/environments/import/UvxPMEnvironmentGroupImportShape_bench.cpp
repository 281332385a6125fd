// 100,000 shape-file polygons (a tenth of them with a hole) split by a tree of 30 rules into
// the children of a shape-file group, beside ogr2ogr copying the same file. The file is in
// the project's own system (UTM zone 32), so the transformation changes no point; it is
// written by OGR beforehand.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "core/UEncodingEncoder.h"
#include "core/UTrustee.h"
#include "core/UXMLFile.h"
#include "engine/UMorvexEvents.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"

namespace vx {
namespace {

constexpr int32_t SHAPES = 100000;
constexpr int32_t RULES = 30;

// Each polygon has a kind of use (one of 40, so that ten match no rule) and a class.
const char* const WRITE_POLYGONS = R"(
import sys
from osgeo import ogr
ds = ogr.GetDriverByName('ESRI Shapefile').CreateDataSource(sys.argv[1])
layer = ds.CreateLayer('areas', None, ogr.wkbPolygon)
layer.CreateField(ogr.FieldDefn('nutzung', ogr.OFTString))
layer.CreateField(ogr.FieldDefn('klasse', ogr.OFTInteger))
defn = layer.GetLayerDefn()
layer.StartTransaction()
for i in range(100000):
    x, y = 500000 + (i % 400) * 30.0, 5600000 + (i // 400) * 30.0
    wkt = 'POLYGON((%f %f,%f %f,%f %f,%f %f,%f %f,%f %f,%f %f)' % (
        x, y, x + 20, y, x + 25, y + 10, x + 20, y + 20, x + 10, y + 25, x, y + 20, x, y)
    if i % 10 == 0:
        wkt += ',(%f %f,%f %f,%f %f,%f %f,%f %f)' % (x + 5, y + 5, x + 5, y + 15, x + 15, y + 15, x + 15, y + 5, x + 5, y + 5)
    f = ogr.Feature(defn)
    f.SetGeometry(ogr.CreateGeometryFromWkt(wkt + ')'))
    f.SetField('nutzung', 'Nutzung%d' % (i % 40))
    f.SetField('klasse', i % 7)
    layer.CreateFeature(f)
layer.CommitTransaction()
ds = None
)";

const std::string& folder() {
    static const std::string path = [] {
        const std::string& dir = benchFolder("vx_group_shape_bench");
        const std::string script = dir + "/write.py";
        if (FILE* file = std::fopen(script.c_str(), "w")) {
            std::fputs(WRITE_POLYGONS, file);
            std::fclose(file);
        }
        if (std::system(("/usr/bin/python3 " + script + " " + dir + "/areas.shp").c_str()) != 0)
            std::abort();
        return dir;
    }();
    return path;
}

// The geodetic catalogue from the source tree (the benchmark runs from
// build/release/src/environments).
void installCatalogue() {
    const auto catalogue =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "../../../../data/geokoords.xml";
    TGeoKoordsServer::setLoader([catalogue]() {
        auto file = std::make_unique<TXMLFile>();
        file->load(catalogue.string(), DECODING_UTF8, 0);
        return file;
    });
}

void BM_ShapeFileIntoGroupWith30Rules(benchmark::State& Astate) {
    const std::string file = folder() + "/areas.shp";
    BindingStartup(2000, u"VireoModel");
    installCatalogue();
    TvxPMProject project;
    vxPMProject = &project;
    auto& environments = dynamic_cast<TvxPMEnvironments&>(project.getEnvironments());
    for (int32_t r = 0; r < RULES; ++r) {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>("Gruppe" + std::to_string(r));
        auto rule = std::make_unique<TvxPMEnvironmentRule>("Regel" + std::to_string(r));
        rule->getConstraints().addFormular("NUTZUNG = Nutzung" + std::to_string(r) + " AND KLASSE >= 0");
        rule->setGroupProperties(group.get());
        environments.getGroupProperties().addGroup(std::move(group));
        environments.getRules().addRule(std::move(rule));
    }
    int64_t children = 0, records = 0, polygons = 0;
    for (auto _ : Astate) {
        TvxPMEnvironmentGroupImportShape group;
        {
            TWriteGuard guard(group.getTransform());
            group.getTransform().setSourceSystem(TvxPMTransformDataServer::global().getSystem("WGS84", 9, 0));
        }
        group.load(file);
        children = group.getEnvironmentCount();
        records = group.getSource().fields().getRecordsCount();
        polygons = group.getSource().polygons().maxind();
        if (records == 0)
            Astate.SkipWithError("nothing imported");
    }
    vxPMProject = nullptr;
    Astate.counters["children"] = static_cast<double>(children);
    Astate.counters["records"] = static_cast<double>(records);
    Astate.counters["polygons"] = static_cast<double>(polygons);
    Astate.SetItemsProcessed(Astate.iterations() * SHAPES);
}
BENCHMARK(BM_ShapeFileIntoGroupWith30Rules)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Ogr2ogrCopiesTheFile(benchmark::State& Astate) {
    const std::string dir = folder();
    for (auto _ : Astate) {
        std::filesystem::remove_all(dir + "/copy");
        if (std::system(("ogr2ogr -f 'ESRI Shapefile' " + dir + "/copy " + dir + "/areas.shp").c_str()) != 0)
            Astate.SkipWithError("ogr2ogr failed");
    }
    Astate.SetItemsProcessed(Astate.iterations() * SHAPES);
}
BENCHMARK(BM_Ogr2ogrCopiesTheFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vx
