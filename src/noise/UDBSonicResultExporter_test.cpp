#include "noise/UDBSonicResultExporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "RecordingProcessLog.h"
#include "SonicTestDocument.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UUtils2d.h"
#include "noise/UDBSonicResult.h"
#include "noise/USonic.h"
#include "resources/UResourceManager.h"

namespace vx {
namespace {

// A square grid of Anodes × Anodes nodes Astep apart, x along rows from 1000 and y along
// columns from 5000, levels from Alevel at each position.
std::unique_ptr<TDBSonicResult> gridOf(int32_t Anodes, double Astep,
                                       const std::function<double(double, double)>& Alevel) {
    TGridDefinitionRC grid;
    grid.init(Astep, Astep, 1000, 5000, Anodes, Anodes);
    auto result = std::make_unique<TDBSonicResult>(grid);
    for (int32_t row = 1; row <= Anodes; ++row)
        for (int32_t col = 1; col <= Anodes; ++col) {
            const double x = grid.getY(row), y = grid.getX(col);
            result->add(row, col, makeFloat3d(x, y, 3), Alevel(x, y));
        }
    result->sort();
    return result;
}

// The program with its own resources, so that the constants are the published ones.
class TExporterTest : public testing::Test {
protected:
    test::TTempDir dir;
    test::TStartedProgram program{dir};
    test::TApplicationLogScope logScope;

    void useProgramConstants() {
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    }
};

// A cone: 85 dB at (1100, 5100), falling by 0.4 dB per metre; 101 × 101 nodes 2 m apart.
constexpr double kPeak = 85, kFall = 0.4, kCx = 1100, kCy = 5100;
double cone(double Ax, double Ay) {
    return kPeak - kFall * std::hypot(Ax - kCx, Ay - kCy);
}

// "NAME: Type" per field, in the order ogrinfo lists them. OGR reads the writer's 32-bit
// integer fields, eleven digits wide to hold every value, as 64-bit ones.
std::string fieldsOf(const std::string& Ashape) {
    std::istringstream info(test::runCommand("ogrinfo -ro -so -al " + test::shellQuote(Ashape)));
    const std::regex field(R"(^(\S+): (String|Real|Integer)(?:64)? \()");
    std::string fields, line;
    std::smatch match;
    while (std::getline(info, line))
        if (std::regex_search(line, match, field))
            fields += match[1].str() + ": " + match[2].str() + "\n";
    return fields;
}

TEST_F(TExporterTest, FieldsAndTheirTypesAsOgrReadsThem) {
    useProgramConstants();
    auto result = gridOf(11, 10, cone);
    const std::string isophones = dir.file("iso.shp"), difference = dir.file("diff.shp");
    {
        TDBSonicResultExporter exporter(result.get(), isophones);
        exporter.writeShapeIsophones();
    }
    {
        TDBSonicResultExporter exporter(result.get(), difference);
        exporter.writeShapeDeltaIsophones();
    }
    const std::string eight = "$SOURCE: String\nNAME: String\nINFO: String\nVALUE: Real\nLEVEL: Integer\n"
                              "BImSchV: Integer\nTAGNACHT: String\nCOLOR: Integer\n";
    EXPECT_EQ(fieldsOf(isophones), eight);
    EXPECT_EQ(fieldsOf(difference), eight + "DIFFVALUE: Real\n");
}

// The judge reads the file with OGR and shapely: one valid shape per level in ascending
// order, areas that do not overlap and match the cone's annuli cut by the grid, and limit
// rings whose lengths match gdal_contour's lines on a GeoTIFF of the same grid.
constexpr const char* kJudge = R"(
import json, subprocess, sys
import numpy as np
from osgeo import gdal, ogr
from shapely import wkb
from shapely.geometry import Point, box
from shapely.ops import unary_union

shp, tif, contours = sys.argv[1:4]
peak, fall, cx, cy = 85.0, 0.4, 1100.0, 5100.0
edges = [35, 40, 45, 50, 55, 60, 65, 70, 75, 80]
limits = [57, 59, 64, 69]
grid = box(1000, 5000, 1200, 5200)
step = 2.0

ds = ogr.Open(shp)
layer = ds.GetLayer()
features = [(f.GetField('LEVEL'), f.GetField('VALUE'), f.GetField('BImSchV'), f.GetField('COLOR'),
             f.GetField('NAME'), f.GetField('$SOURCE'), wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())))
            for f in layer]
iso = [f for f in features if f[0]]
lim = [f for f in features if f[2]]
assert len(iso) + len(lim) == len(features)
assert features[:len(iso)] == iso, 'isophones come first'
assert [f[0] for f in iso] == list(range(1, 11)), [f[0] for f in iso]
assert [f[1] for f in iso] == edges
assert all(f[5] == 'radial.shp' for f in features)

def disc(r):
    return Point(cx, cy).buffer(r, 1024) if r > 0 else Point(cx, cy).buffer(0)

for k, (level, value, _, _, _, _, g) in enumerate(iso):
    assert g.is_valid, (value, g)
    upper = edges[k + 1] if k + 1 < len(edges) else None
    annulus = disc((peak - value) / fall)
    if upper is not None:
        annulus = annulus.difference(disc((peak - upper) / fall))
    exact = annulus.intersection(grid)
    tolerance = exact.boundary.length * step * 0.05
    assert abs(g.area - exact.area) < tolerance, (value, g.area, exact.area, tolerance)
    assert g.symmetric_difference(exact).area < exact.boundary.length * step * 0.1, value
for i in range(len(iso)):
    for j in range(i + 1, len(iso)):
        assert iso[i][6].intersection(iso[j][6]).area < 1e-6, (i, j)
union = unary_union([f[6] for f in iso])
assert abs(union.area - sum(f[6].area for f in iso)) < 1e-6

assert [f[2] for f in lim] == [1, 2, 3, 4], [f[2] for f in lim]
xs = 1000 + step * np.arange(101)
ys = 5000 + step * np.arange(101)
X, Y = np.meshgrid(xs, ys[::-1])
values = peak - fall * np.hypot(X - cx, Y - cy)
raster = gdal.GetDriverByName('GTiff').Create(tif, 101, 101, 1, gdal.GDT_Float64)
raster.SetGeoTransform((xs[0] - step / 2, step, 0, ys[-1] + step / 2, 0, -step))
raster.GetRasterBand(1).WriteArray(values)
raster = None
subprocess.run(['gdal_contour', '-q', '-a', 'ELEV', '-fl'] + [str(v) for v in limits] + [tif, contours], check=True)
reference = {}
lines = ogr.Open(contours)  # the layer lives only as long as its data source
for f in lines.GetLayer():
    reference[f.GetField('ELEV')] = reference.get(f.GetField('ELEV'), 0) + f.GetGeometryRef().Length()
lengths = {}
for n, (_, _, number, _, _, _, g) in zip(limits, lim):
    assert g.is_valid and g.area > 0, number
    lengths[n] = g.length
    assert abs(g.length - reference[n]) < 0.01 * reference[n], (n, g.length, reference[n])
print(json.dumps({'isophones': len(iso), 'limits': len(lim)}))
)";

TEST_F(TExporterTest, RadialFieldIsophonesAndLimitsAgainstShapelyAndGdalContour) {
    useProgramConstants();
    auto result = gridOf(101, 2, cone);
    const std::string shape = dir.file("radial.shp");
    {
        TDBSonicResultExporter exporter(result.get(), shape);
        exporter.writeShapeIsophones();
        exporter.writeLimits(true);
    }
    // The limits are taken up to the last one there is, so the export logs nothing.
    EXPECT_TRUE(logScope.log.lines.empty()) << logScope.log.lines.front().second;
    EXPECT_EQ(test::runPython(kJudge, {shape, dir.file("same.tif"), dir.file("contours.shp")}),
              "{\"isophones\": 10, \"limits\": 4}\n");
}

// What OGR reads of every record: "$SOURCE|NAME|DIFFVALUE|VALUE|LEVEL|COLOR|area > 0" lines.
std::string recordsOf(const std::string& Ashape) {
    return test::runPython(R"(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer():
    print('|'.join(str(f.GetField(n)) for n in ('$SOURCE', 'NAME', 'DIFFVALUE', 'VALUE', 'LEVEL', 'COLOR')) +
          '|' + str(int(f.GetGeometryRef().GetArea() > 0)))
)",
                           {Ashape});
}

TEST_F(TExporterTest, DifferenceIsophonesCarryTheirValueAndTheFullPath) {
    useProgramConstants();
    // Differences from 12 dB at the centre down to 0 at 120 m: the edges 1, 3, 5 and 10.
    auto result =
        gridOf(61, 5, [](double Ax, double Ay) { return 12 - 0.1 * std::hypot(Ax - 1150, Ay - 5150); });
    const std::string shape = dir.file("difference.shp");
    {
        TDBSonicResultExporter exporter(result.get(), shape);
        exporter.writeShapeDeltaIsophones();
    }
    std::string expected;
    auto scale = TSonic::createDiffColors();
    for (int32_t k = 1; k <= scale->maxind(); ++k) {
        const TDBSonicColorData& entry = *scale->getItemData(k);
        expected += shape + "|" + entry.getDiffName() + "|" + std::to_string(std::lround(entry.m_value)) +
                    ".0|None|None|" + // whole edges
                    std::to_string(entry.m_color) + "|1\n";
    }
    EXPECT_EQ(scale->maxind(), 4);
    EXPECT_EQ(recordsOf(shape), expected);
}

TEST_F(TExporterTest, ALimitOfValueZeroIsSkippedAndTheLaterOnesAreWritten) {
    // Limit 2 has no day value; limits 1 and 3 cut the cone in rings of 62.5 and 37.5 m.
    test::useSonicDocument(dir, R"(<?xml version="1.0" encoding="UTF-8"?><sonic version="1">
<limitGuides><guide name="1" label="Guide"/></limitGuides>
<limits><limit label="none" guide="0" day="0" night="0" rgb="#000000" id=""/>
<limit label="sixty" guide="1" day="60" night="50" rgb="#010203" id=""/>
<limit label="unset" guide="1" day="0" night="40" rgb="#040506" id=""/>
<limit label="seventy" guide="1" day="70" night="60" rgb="#070809" id=""/></limits></sonic>)",
                           1);
    auto result = gridOf(101, 2, cone);
    const std::string shape = dir.file("limits.shp");
    {
        TDBSonicResultExporter exporter(result.get(), shape);
        exporter.writeLimits(true);
    }
    // Each ring's area is that of its circle, within what the 2 m grid's triangles cut off.
    EXPECT_EQ(test::runPython(R"(
import math, sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer():
    g = f.GetGeometryRef()
    r = (85 - {1: 60, 3: 70}[f.GetField('BImSchV')]) / 0.4
    print(f.GetField('BImSchV'), f.GetField('NAME'), f.GetField('INFO'), f.GetField('COLOR'),
          g.IsValid() and abs(g.GetArea() - math.pi * r * r) < 0.01 * math.pi * r * r)
)",
                              {shape}),
              "1 Guide sixty 66051 True\n3 Guide seventy 460809 True\n");
}

// A ring of loud ground 30 to 70 m around a quiet centre that holds a loud island of 6.5 m:
// the limit's shape is one valid multipolygon whose hole is the quiet ring between, so its
// area is the ring's and the island's, and the quiet ground counts as not exceeded (OGR and
// shapely).
TEST_F(TExporterTest, AQuietCentreIsWrittenAsAHole) {
    test::useSonicDocument(dir, R"(<?xml version="1.0" encoding="UTF-8"?><sonic version="1">
<limitGuides><guide name="1" label="Guide"/></limitGuides>
<limits><limit label="none" guide="0" day="0" night="0" rgb="#000000" id=""/>
<limit label="loud" guide="1" day="77" night="67" rgb="#010203" id=""/></limits></sonic>)",
                           1);
    auto result = gridOf(101, 2, [](double Ax, double Ay) {
        const double d = std::hypot(Ax - kCx, Ay - kCy);
        return std::max(85 - 0.4 * std::fabs(d - 50), 90 - 2 * d);
    });
    const std::string shape = dir.file("ring.shp");
    {
        TDBSonicResultExporter exporter(result.get(), shape);
        exporter.writeLimits(true);
    }
    EXPECT_EQ(test::runPython(R"(
import math, sys
from osgeo import ogr
from shapely import wkb
from shapely.geometry import Point
ds = ogr.Open(sys.argv[1])  # the layer lives only as long as its data source
features = list(ds.GetLayer())
assert len(features) == 1, len(features)
g = features[0].GetGeometryRef()
shape = wkb.loads(bytes(g.ExportToWkb()))
exact = math.pi * (70 ** 2 - 30 ** 2 + 6.5 ** 2)
print(g.IsValid(), g.GetGeometryName(), len(shape.geoms),
      sum(len(p.interiors) for p in shape.geoms), abs(shape.area - exact) < 0.01 * exact,
      [shape.contains(Point(1100 + r, 5100)) for r in (0, 18, 50, 85)])
)",
                              {shape}),
              "True MULTIPOLYGON 2 1 True [True, False, True, False]\n");
}

TEST_F(TExporterTest, WithoutConstantsTheFileHoldsTheFieldsOnly) {
    auto result = gridOf(11, 10, cone);
    const std::string shape = dir.file("empty.shp");
    {
        TDBSonicResultExporter exporter(result.get(), shape);
        exporter.writeShapeIsophones();
        exporter.writeLimits(false);
    }
    EXPECT_EQ(recordsOf(shape), "");
    EXPECT_EQ(fieldsOf(shape), "$SOURCE: String\nNAME: String\nINFO: String\nVALUE: Real\nLEVEL: Integer\n"
                               "BImSchV: Integer\nTAGNACHT: String\nCOLOR: Integer\n");
    // No limit is asked for that is not there.
    for (const auto& [flag, text] : logScope.log.lines)
        EXPECT_EQ(text.find("Immission limit"), std::string::npos) << text;
}

} // namespace
} // namespace vx
