// 100,000 shape-file polygons (a tenth of them with a hole) read through the engine into an
// outline list, as the shape-file outline loader reads them, beside ogr2ogr converting the
// same file into a new shape file. Both run once; the file is written by OGR beforehand.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UEngineOutlineConversions.h"

namespace vx {
namespace {

// Lays the polygons on a grid of 400 columns at a spacing of 30, wider than their extent of 25, so
// none touch. For i = 410 the corner is x = 500300, y = 5600030, and since 410 % 10 is 0 it gets a
// hole, whose ring runs clockwise against the counterclockwise outer one. The final ds = None
// closes the data source, which flushes it to disk.
const char* const WRITE_POLYGONS = R"(
import sys
from osgeo import ogr
ds = ogr.GetDriverByName('ESRI Shapefile').CreateDataSource(sys.argv[1])
layer = ds.CreateLayer('areas', None, ogr.wkbPolygon)
layer.CreateField(ogr.FieldDefn('id', ogr.OFTInteger))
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
    f.SetField('id', i)
    layer.CreateFeature(f)
layer.CommitTransaction()
ds = None
)";

// The static's initializer writes the file on the first call, and later calls only return the
// path, so the benchmarks share one input. Call it before the timed loop, or the writing is
// measured too.
const std::string& folder() {
    static const std::string path = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "vx_shape_bench").string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string script = dir + "/write.py";
        if (FILE* file = std::fopen(script.c_str(), "w")) {
            std::fputs(WRITE_POLYGONS, file);
            std::fclose(file);
        }
        // A script that could not be opened for writing also ends here: the folder was just
        // emptied, so python3 finds nothing to run and returns nonzero.
        if (std::system(("/usr/bin/python3 " + script + " " + dir + "/areas.shp").c_str()) != 0)
            std::abort();
        return dir;
    }();
    return path;
}

// The list is built and destroyed inside the loop, so both count towards the time.
void BM_ShapeFilePolygonsIntoOutlines(benchmark::State& Astate) {
    const std::string file = folder() + "/areas.shp";
    int64_t outlines = 0;
    for (auto _ : Astate) {
        TDBOutlines list;
        TLocation location(file);
        auto shapes = TShapeFile::Factory::TryGet(&location);
        for (int32_t i = 0; i < shapes->GetNumObjects(); ++i) {
            auto geometry = shapes->LoadObject(i)->GetShapeGeometry();
            for (int32_t k = 0; k < geometry->GetNumPolygons2D(); ++k) {
                auto polygon = geometry->GetPolygon2DAt(k);
                // A hole becomes an outline of its own in the list, like an outer ring; IsHole
                // only picks the conversion.
                auto outline = polygon->IsHole()
                                   ? polygon2DToOutlineReversed(*polygon, TDBOutline2d::classInfo())
                                   : polygon2DToOutline(*polygon, TDBOutline2d::classInfo());
                list.add(outline.release());
            }
        }
        // Read before the list goes out of scope at the end of the pass.
        outlines = list.maxind();
    }
    Astate.counters["outlines"] = static_cast<double>(outlines);
    // Items are polygon records, not rings, and the number must match the range in the script.
    Astate.SetItemsProcessed(Astate.iterations() * 100000);
}
BENCHMARK(BM_ShapeFilePolygonsIntoOutlines)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine's part alone: every record read with its rings, without the conversion.
void BM_ShapeFileRecordsOnly(benchmark::State& Astate) {
    const std::string file = folder() + "/areas.shp";
    int64_t rings = 0;
    for (auto _ : Astate) {
        // Starts again at 0 so that the counter holds one pass, not a sum over passes; the script
        // writes 100,000 outer rings and 10,000 holes.
        rings = 0;
        TLocation location(file);
        auto shapes = TShapeFile::Factory::TryGet(&location);
        for (int32_t i = 0; i < shapes->GetNumObjects(); ++i)
            rings += shapes->LoadObject(i)->GetShapeGeometry()->GetNumPolygons2D();
    }
    Astate.counters["rings"] = static_cast<double>(rings);
    Astate.SetItemsProcessed(Astate.iterations() * 100000);
}
BENCHMARK(BM_ShapeFileRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

// The conversion runs in a child process, so the wall time is the one to compare, and it includes
// starting the shell and the tool.
void BM_Ogr2ogrConvertsTheFile(benchmark::State& Astate) {
    const std::string dir = folder();
    for (auto _ : Astate) {
        // Clears the previous copy, so each pass creates its output anew.
        std::filesystem::remove_all(dir + "/copy");
        if (std::system(("ogr2ogr -f 'ESRI Shapefile' " + dir + "/copy " + dir + "/areas.shp").c_str()) != 0)
            Astate.SkipWithError("ogr2ogr failed");
    }
    Astate.SetItemsProcessed(Astate.iterations() * 100000);
}
BENCHMARK(BM_Ogr2ogrConvertsTheFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vx
