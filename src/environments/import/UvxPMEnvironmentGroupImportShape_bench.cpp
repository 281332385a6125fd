// 100,000 shape-file polygons (a tenth of them with a hole) split by a tree of 30 rules into
// the children of a shape-file group, beside ogr2ogr copying the same file. The file is in
// the project's own system (UTM zone 32), so the transformation changes no point; it is
// written by OGR beforehand.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "EnvironmentBench.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"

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

void BM_ShapeFileIntoGroupWith30Rules(benchmark::State& Astate) {
    const std::string file = folder() + "/areas.shp";
    const test::TRulesBenchProject project(
        RULES, [](int32_t Ar) { return "NUTZUNG = Nutzung" + std::to_string(Ar) + " AND KLASSE >= 0"; });
    int64_t children = 0, records = 0, polygons = 0;
    for (auto _ : Astate) {
        TvxPMEnvironmentGroupImportShape group;
        test::TRulesBenchProject::inProjectSystem(group.getTransform());
        group.load(file);
        children = group.getEnvironmentCount();
        records = group.getSource().fields().getRecordsCount();
        polygons = group.getSource().polygons().maxind();
        if (records == 0)
            Astate.SkipWithError("nothing imported");
    }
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
