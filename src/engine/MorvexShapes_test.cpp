// Shape files read and written by the engine, judged by GDAL's OGR and GEOS (shapely) on
// files that OGR writes from WKT while the test runs.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "EngineLogLines.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "engine/UMorvexTransformers.h"
#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// Writes a shape file with OGR: argv = path, geometry type, encoding ("" for none), then
// per feature one argument "WKT|name|count|value" (WKT "" for no geometry).
const char* const OGR_WRITER = R"(
import sys
from osgeo import ogr
path, gtype, encoding = sys.argv[1], sys.argv[2], sys.argv[3]
drv = ogr.GetDriverByName('ESRI Shapefile')
ds = drv.CreateDataSource(path)
opts = ['ENCODING=' + encoding] if encoding else []
layer = ds.CreateLayer('layer', None, getattr(ogr, gtype), opts)
layer.CreateField(ogr.FieldDefn('name', ogr.OFTString))
layer.CreateField(ogr.FieldDefn('count', ogr.OFTInteger))
real = ogr.FieldDefn('value', ogr.OFTReal)
real.SetWidth(24)
real.SetPrecision(15)
layer.CreateField(real)
for arg in sys.argv[4:]:
    wkt, name, count, value = arg.split('|')
    f = ogr.Feature(layer.GetLayerDefn())
    if wkt:
        f.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
    f.SetField('name', name)
    f.SetField('count', int(count))
    f.SetField('value', float(value))
    layer.CreateFeature(f)
ds = None
)";

// Compares the engine's reading (a Python literal in argv[2]) with OGR's of file argv[1]:
// outer rings and holes as GEOS sees them, turning counter-clockwise and clockwise, one
// corner fewer than OGR's closed rings; lines, points and heights exactly; values and
// envelopes. Prints "ok" or what differs.
const char* const OGR_JUDGE = R"(
import sys, ast
from osgeo import ogr
from shapely import wkb
from shapely.geometry import Polygon, LinearRing, LineString
ours = ast.literal_eval(open(sys.argv[2], encoding='utf-8').read())
ds = ogr.Open(sys.argv[1])
layer = ds.GetLayer(0)
problems = []
ext = layer.GetExtent()
if ours['bbox'] != [ext[0], ext[1], ext[2], ext[3]]:
    problems.append('file box %r vs %r' % (ours['bbox'], ext))
feats = list(layer)
if len(feats) != len(ours['objects']):
    problems.append('count %d vs %d' % (len(ours['objects']), len(feats)))
def polys(g):
    if g.geom_type == 'Polygon':
        return [g]
    return list(g.geoms)
for i, (f, o) in enumerate(zip(feats, ours['objects'])):
    for k, v in o['values'].items():
        if f.GetField(k) != v:
            problems.append('%d %s: %r vs %r' % (i, k, v, f.GetField(k)))
    g = f.GetGeometryRef()
    if g is None:
        if o['rings'] or o['lines'] or o['points'] or o['box'] is not None:
            problems.append('%d: geometry where OGR has none' % i)
        continue
    env = g.GetEnvelope()
    if o['box'] != [env[0], env[1], env[2], env[3]]:
        problems.append('%d: box %r vs %r' % (i, o['box'], env))
    s = wkb.loads(bytes(g.ExportToIsoWkb()))
    if s.geom_type in ('Polygon', 'MultiPolygon'):
        outer = [p.exterior for p in polys(s)]
        inner = [r for p in polys(s) for r in p.interiors]
        got_outer = [r for r, hole in o['rings'] if not hole]
        got_inner = [r for r, hole in o['rings'] if hole]
        for name, want, got, ccw in (('outer', outer, got_outer, True), ('hole', inner, got_inner, False)):
            if len(want) != len(got):
                problems.append('%d: %d %s rings vs %d' % (i, len(got), name, len(want)))
                continue
            for w, r in zip(want, got):
                if len(r) != len(w.coords) - 1:
                    problems.append('%d: %s ring of %d corners vs %d' % (i, name, len(r), len(w.coords)))
                    continue
                ring = LinearRing(r)
                if ring.is_ccw != ccw:
                    problems.append('%d: %s ring turns the wrong way' % (i, name))
                if not Polygon(ring).equals(Polygon(w)):
                    problems.append('%d: %s ring %r vs %r' % (i, name, r, list(w.coords)))
                if s.has_z and sorted(r) != sorted(w.coords[:-1]):
                    problems.append('%d: %s heights %r vs %r' % (i, name, r, list(w.coords)))
    elif s.geom_type in ('LineString', 'MultiLineString'):
        lines = [s] if s.geom_type == 'LineString' else list(s.geoms)
        if [list(l.coords) for l in lines] != o['lines']:
            problems.append('%d: lines %r vs %r' % (i, o['lines'], [list(l.coords) for l in lines]))
    else:
        points = [s] if s.geom_type == 'Point' else list(s.geoms)
        if [p.coords[0] for p in points] != o['points']:
            problems.append('%d: points %r vs %r' % (i, o['points'], [p.coords[0] for p in points]))
print('\n'.join(problems) if problems else 'ok')
)";

// Seventeen significant digits are enough to bring any double back unchanged, so the judge can
// compare numbers exactly instead of with a tolerance. The longest such text, with sign, point and
// a three-digit exponent, has 24 characters and fits the buffer. NaN and infinity would print as
// words that Python's literal_eval refuses, so only finite values may come here.
std::string num(double Av) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", Av);
    return text;
}

// Only the quote and the backslash could end or change the Python literal, so these get a
// backslash in front: Wiese 'x' becomes 'Wiese \'x\''. Going byte by byte does no harm to UTF-8,
// since no byte of a multi-byte character equals either sign.
std::string quoted(const std::string& Autf8) {
    std::string out = "'";
    for (char c : Autf8) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// Lists the corners as Python tuples, each followed by a comma, which Python accepts before the
// closing bracket too. The first corner is not repeated at the end, as the judge expects one
// corner fewer than OGR has. A3d matters only for chains whose points have a height.
template <class P>
std::string coords(const P& Achain, bool A3d) {
    std::string out = "[";
    for (int32_t i = 0; i < Achain.GetNumPoints(); ++i) {
        // The choice falls at compile time by the type of the point, because chains of both kinds
        // come through here and TFloat2d is handled without touching a z.
        if constexpr (std::is_same_v<decltype(Achain.GetPointAt(0)), TFloat3d>) {
            const TFloat3d p = Achain.GetPointAt(i);
            out += "(" + num(p.x) + "," + num(p.y) + (A3d ? "," + num(p.z) : "") + "),";
        } else {
            const TFloat2d p = Achain.GetPointAt(i);
            out += "(" + num(p.x) + "," + num(p.y) + "),";
        }
    }
    return out + "]";
}

// The order is min x, max x, min y, max y, as in OGR's GetExtent and GetEnvelope, and not corner
// by corner. The judge compares the four numbers by position, so another order would fail for
// correct boxes.
std::string box(const TBBox2d& Abox) {
    return "[" + num(Abox.min.x) + "," + num(Abox.max.x) + "," + num(Abox.min.y) + "," + num(Abox.max.y) +
           "]";
}

// Everything the engine reads of a file, as the judge's Python literal; as the program
// does, every wrapper is freed right after use.
std::string describe(TShapeFile& Afile) {
    // The keys written here and per object below are the ones OGR_JUDGE looks up, so a changed key
    // has to change in both places.
    std::string out = "{'bbox': " + box(Afile.GetBBox()) + ", 'objects': [";
    // This is null for a shape file without a table. The field loop below tests it first, and such
    // objects then get an empty 'values' entry.
    auto db = Afile.GetShapeDB();
    for (int32_t i = 0; i < Afile.GetNumObjects(); ++i) {
        auto object = Afile.LoadObject(i);
        EXPECT_EQ(object->GetShapeObjectIndex(), i);
        auto geometry = object->GetShapeGeometry();
        // Each kind of geometry is gathered on its own, 2-D before 3-D, and the judge compares
        // each list in order. Parts must therefore come out in the order OGR reports them.
        std::string rings, lines, points;
        for (int32_t k = 0; k < geometry->GetNumPolygons2D(); ++k) {
            auto polygon = geometry->GetPolygon2DAt(k);
            rings += "(" + coords(*polygon, false) + "," + (polygon->IsHole() ? "True" : "False") + "),";
        }
        for (int32_t k = 0; k < geometry->GetNumPolygons3D(); ++k) {
            auto polygon = geometry->GetPolygon3DAt(k);
            // Shoelace sum over the edges, where the modulo joins the last corner to the first.
            // For (0,0),(10,0),(10,10),(0,10) the terms are 0, 100, 100 and 0, so the sum is 200,
            // twice the area and positive because the ring turns counter-clockwise.
            double twiceArea = 0;
            for (int32_t c = 0, n = polygon->GetNumPoints(); c < n; ++c) {
                const TFloat3d a = polygon->GetPointAt(c), b = polygon->GetPointAt((c + 1) % n);
                twiceArea += a.x * b.y - b.x * a.y;
            }
            // Holes among 3-D rings are told by their direction alone. A ring that turns the wrong
            // way thus shows up in the judge as a wrong number of outer rings or holes, not as its
            // message about direction.
            const bool hole = twiceArea < 0;
            rings += "(" + coords(*polygon, true) + "," + (hole ? "True" : "False") + "),";
        }
        for (int32_t k = 0; k < geometry->GetNumPolylines2D(); ++k)
            lines += coords(*geometry->GetPolyline2DAt(k), false) + ",";
        for (int32_t k = 0; k < geometry->GetNumPolylines3D(); ++k)
            lines += coords(*geometry->GetPolyline3DAt(k), true) + ",";
        for (int32_t k = 0; k < geometry->GetNumPoints2D(); ++k)
            points += "(" + num(geometry->GetPoint2DAt(k).x) + "," + num(geometry->GetPoint2DAt(k).y) + "),";
        for (int32_t k = 0; k < geometry->GetNumPoints3D(); ++k) {
            const TFloat3d p = geometry->GetPoint3DAt(k);
            points += "(" + num(p.x) + "," + num(p.y) + "," + num(p.z) + "),";
        }
        TBBox2d objectBox;
        // An object without a box is written as None. The judge accepts that only where OGR has no
        // geometry, and it demands None there.
        const bool hasBox = Afile.TryGetObjectBoundingBox(objectBox, i);
        std::string values;
        // The test of db has to stand before GetNumFields, since the table may be missing.
        for (int32_t f = 0; db && f < db->GetNumFields(); ++f) {
            const std::string name = db->GetFieldName(f);
            EXPECT_EQ(db->GetFieldIndex(name), f);
            // Whole and floating numbers are written bare and everything else as quoted text, so
            // that Python compares int, float and str with what OGR returns for the same field.
            switch (db->GetFieldType(f)) {
            case TShapeDBFieldType_Int32:
                values += quoted(name) + ": " + std::to_string(db->GetInt32(f, i)) + ",";
                break;
            case TShapeDBFieldType_Float64:
                values += quoted(name) + ": " + num(db->GetFloat64(f, i)) + ",";
                break;
            default:
                values += quoted(name) + ": " + quoted(db->GetUString(f, i)) + ",";
            }
        }
        // One dictionary per record, null records included, so that position i in the list stays
        // record i in the file.
        out += "{'rings': [" + rings + "], 'lines': [" + lines + "], 'points': [" + points +
               "], 'box': " + (hasBox ? box(objectBox) : "None") + ", 'values': {" + values + "}},";
    }
    return out + "]}";
}

// Gives null where the factory cannot open the file, so callers check before use. The location
// lives only during this call, while the returned file goes on being used after it.
std::unique_ptr<TShapeFile> openShape(const std::string& Apath) {
    TLocation location(Apath);
    return TShapeFile::Factory::TryGet(&location);
}

std::string judge(const test::TTempDir& Adir, const std::string& Ashp, TShapeFile& Afile) {
    // The reading goes through a file and not the command line, which keeps long texts and quoting
    // out of the arguments. The judge opens it as UTF-8.
    const std::string ours = Adir.write("ours.txt", describe(Afile));
    // The result is "ok" with the line break that Python's print adds, or one line per difference.
    return test::runPython(OGR_JUDGE, {Ashp, ours});
}

// One file for OGR to write. The type is the name of a constant that the script looks up in the
// ogr module, and the name serves both as file name and as trace in failures.
struct TFixture {
    const char* name;
    const char* type;
    const char* encoding;
    // Each text is split at every '|' into exactly four parts, so neither the WKT nor the name may
    // hold that sign.
    std::vector<std::string> features;
};

// Each fixture is written by OGR, read by the engine and given to the judge. Together they cover
// 2-D and 3-D parts, several parts in one record, records without geometry, umlauts, quotes in a
// text, a negative number and the largest 32-bit integer.
TEST(ShapeFile, ReadsAsOgrDoes) {
    const std::vector<TFixture> fixtures = {
        {"polygons",
         "wkbPolygon",
         "UTF-8",
         {"POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,2 8,8 8,8 2,2 2))|Grünfläche Äß|3|2.5",
          "MULTIPOLYGON(((20 0,30 0,30 10,20 10,20 0),(22 2,22 4,24 4,24 2,22 2)),((40 0,45 0,45 5,40 0)))|"
          "Wiese 'x'|-7|1e-3",
          "|kein Umriss|0|0",
          // An island in a lake: outer ring, hole, and an outer ring again.
          "MULTIPOLYGON(((0 20,10 20,10 30,0 30,0 20),(2 22,2 28,8 28,8 22,2 22)),((4 24,6 24,6 26,4 26,4 "
          "24)))|"
          "Insel|2147483647|123456.125"}},
        {"polygonz",
         "wkbPolygon25D",
         "UTF-8",
         // OGR writes every 3-D ring clockwise, holes too, and then reads them back as outer
         // rings; the engine's reading of holed 3-D rings is judged on a file of our own below.
         {"MULTIPOLYGON Z(((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1)),((20 0 1,30 0 2,25 5 3,20 0 1)))|z|1|1"}},
        {"lines",
         "wkbLineString",
         "",
         {"LINESTRING(0 0,1 1,2 0)|a|1|1", "MULTILINESTRING((5 5,6 6),(7 7,8 8,9 7))|b|2|2", "|c|3|3"}},
        {"linesz", "wkbLineString25D", "", {"LINESTRING Z(0 0 1,1 1 2,2 0 3)|a|1|1"}},
        {"points", "wkbPoint", "", {"POINT(1.5 2.25)|p|1|1", "POINT(-3 4)|q|2|2"}},
        {"pointsz", "wkbPoint25D", "", {"POINT Z(1.5 2.25 9.75)|p|1|1"}},
        {"multipoints", "wkbMultiPoint", "", {"MULTIPOINT((1 2),(3 4),(5 6))|m|1|1"}},
    };
    for (const TFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        test::TTempDir dir;
        const std::string shp = dir.file(std::string(fixture.name) + ".shp");
        // The order follows the script's argv: path, type, encoding, then one argument per
        // feature. An empty encoding still has to be passed to hold its place.
        std::vector<std::string> arguments = {shp, fixture.type, fixture.encoding};
        arguments.insert(arguments.end(), fixture.features.begin(), fixture.features.end());
        test::runPython(OGR_WRITER, arguments);
        auto file = openShape(shp);
        // Has to end the test at once, since the lines below use the pointer.
        ASSERT_NE(file, nullptr);
        // Answers without Load, and Load then agrees.
        EXPECT_EQ(file->GetNumObjects(), static_cast<int32_t>(fixture.features.size()));
        EXPECT_TRUE(file->Load());
        EXPECT_TRUE(file->HasShapeDB());
        // The judge gets the same file object that has already been counted and loaded, so the
        // reading must not depend on a freshly opened file.
        EXPECT_EQ(judge(dir, shp, *file), "ok\n");
    }
}

// The files hold no features, so the type has to come from the file itself and not from a first
// record.
TEST(ShapeFile, ShapeTypeOrdinals) {
    const std::vector<std::pair<const char*, TShapeType>> types = {
        {"wkbPoint", TShapeType_Point},           {"wkbLineString", TShapeType_PolyLine},
        {"wkbPolygon", TShapeType_Polygon},       {"wkbMultiPoint", TShapeType_MultiPoint},
        {"wkbPoint25D", TShapeType_PointZ},       {"wkbLineString25D", TShapeType_PolyLineZ},
        {"wkbPolygon25D", TShapeType_PolygonZ},   {"wkbMultiPoint25D", TShapeType_MultiPointZ},
        {"wkbLineStringM", TShapeType_PolyLineM}, {"wkbPolygonM", TShapeType_PolygonM}};
    for (const auto& [ogrType, ordinal] : types) {
        SCOPED_TRACE(ogrType);
        test::TTempDir dir;
        // Nothing follows the empty encoding, so the script's loop over features does not run and
        // the layer stays empty.
        test::runPython(OGR_WRITER, {dir.file("t.shp"), ogrType, ""});
        auto file = openShape(dir.file("t.shp"));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetFileObjectType(), ordinal);
    }
}

// One text is stored once in CP1252 and once in UTF-8, and both files must give the same UTF-8
// string.
TEST(ShapeFile, TextsInAWindowsCodePageAndGuessingUtf8) {
    test::TTempDir dir;
    // The euro sign is the telling character: CP1252 holds it as the byte 0x80, which is no euro
    // sign in Latin-1. A reader that took the file for Latin-1 would get the umlauts right and
    // still fail here.
    const std::string text = "Straße Öl Ü €";
    test::runPython(OGR_WRITER, {dir.file("cp.shp"), "wkbPoint", "CP1252", "POINT(1 2)|" + text + "|1|1"});
    test::runPython(OGR_WRITER, {dir.file("utf.shp"), "wkbPoint", "UTF-8", "POINT(1 2)|" + text + "|1|1"});
    // The CP1252 file holds the text in single bytes.
    ASSERT_EQ(test::runPython(
                  "import sys\nprint(open(sys.argv[1],'rb').read().count('Straße Öl Ü €'.encode('cp1252')))",
                  {dir.file("cp.dbf")}),
              "1\n");
    TLocation cp(dir.file("cp.shp")), utf(dir.file("utf.shp"));
    // Both .cpg files still exist at this point, so the answers may rest on them. The bytes
    // themselves are put to the test further down, once those files are gone.
    EXPECT_FALSE(TShapeFile::GuessIfUTF8Encdoded(&cp));
    EXPECT_TRUE(TShapeFile::GuessIfUTF8Encdoded(&utf));
    // Each file is opened twice, once with the encoding left to the factory and once with it
    // stated, where false goes with the code page and true with UTF-8. All four must agree.
    std::vector<std::unique_ptr<TShapeFile>> files;
    files.push_back(TShapeFile::Factory::TryGet(&cp));
    files.push_back(TShapeFile::Factory::TryGet(&cp, false));
    files.push_back(TShapeFile::Factory::TryGet(&utf));
    files.push_back(TShapeFile::Factory::TryGet(&utf, true));
    for (const auto& file : files) {
        ASSERT_NE(file, nullptr);
        auto db = file->GetShapeDB();
        // The column was created as "name" and is asked for as "NAME", so this also relies on the
        // lookup ignoring case.
        EXPECT_EQ(db->GetUString(db->GetFieldIndex("NAME"), 0), text);
    }
    // Without its code-page file a table is guessed from its bytes.
    std::remove(dir.file("utf.cpg").c_str());
    std::remove(dir.file("cp.cpg").c_str());
    EXPECT_TRUE(TShapeFile::GuessIfUTF8Encdoded(&utf));
    // Opened anew, because the files opened above had their .cpg beside them.
    auto guessed = TShapeFile::Factory::TryGet(&utf);
    EXPECT_EQ(guessed->GetShapeDB()->GetUString(0, 0), text);
}

// Whole-number fields ten or more characters wide may hold values beyond 32 bits: they are
// read as floats, whole; narrower ones as 32-bit integers. ogrinfo judges the values, and
// which fields are 32-bit ("Integer", ours int) or wider ("Integer64", ours float).
TEST(ShapeFile, WideWholeNumberFieldsKeepValuesBeyond32Bits) {
    test::TTempDir dir;
    const std::string shp = dir.file("ids.shp");
    // The values sit at the edges: 9999999999 has ten digits but exceeds 2147483647, -2147483649
    // is one below the smallest 32-bit integer, and 4294967296 is 2 to the power 32. The largest,
    // 999999999999999, is below 2 to the power 53, so a double holds it exactly. The script prints
    // lines such as "W9 int 999999999".
    const std::string judged = test::runPython(R"(
import re, subprocess, sys
from osgeo import ogr
ds = ogr.GetDriverByName('ESRI Shapefile').CreateDataSource(sys.argv[1])
layer = ds.CreateLayer('ids', None, ogr.wkbPoint)
fields = [('W9', ogr.OFTInteger, 9, [999999999, -99999999]),
          ('W10', ogr.OFTInteger64, 10, [9999999999, -999999999]),
          ('W11', ogr.OFTInteger64, 11, [99999999999, -2147483649]),
          ('W18', ogr.OFTInteger64, 18, [999999999999999, 4294967296])]
for name, kind, width, _ in fields:
    d = ogr.FieldDefn(name, kind)
    d.SetWidth(width)
    layer.CreateField(d)
for row in range(2):
    f = ogr.Feature(layer.GetLayerDefn())
    f.SetGeometry(ogr.CreateGeometryFromWkt('POINT(%d 0)' % row))
    for name, _, _, values in fields:
        f.SetField(name, values[row])
    layer.CreateFeature(f)
ds = None
out = subprocess.check_output(['ogrinfo', '-al', '-q', sys.argv[1]], text=True)
kinds = {'Integer': 'int', 'Integer64': 'float'}
for name, kind, value in re.findall(r'^\s+(\w+) \((\w+)\) = (\S+)$', out, re.M):
    print(name, kinds.get(kind, kind), value)
)",
                                               {shp});
    // Makes sure that the pattern found ogrinfo's lines at all. If their format changed, the test
    // stops here with the output instead of blaming the engine's values below.
    ASSERT_NE(judged.find("W11 float -2147483649"), std::string::npos) << judged;
    auto file = openShape(shp);
    ASSERT_NE(file, nullptr);
    auto db = file->GetShapeDB();
    // Built in the same form and order as the script's output, record by record and field by field
    // within it, since the two texts are compared as a whole.
    std::string ours;
    for (int32_t row = 0; row < file->GetNumObjects(); ++row)
        for (int32_t f = 0; f < db->GetNumFields(); ++f) {
            ours += db->GetFieldName(f);
            if (db->GetFieldType(f) == TShapeDBFieldType_Int32) {
                ours += " int " + std::to_string(db->GetInt32(f, row));
            } else {
                const double value = db->GetFloat64(f, row);
                // Checked before the cast below, which would silently drop a fraction and let a
                // wrong value pass.
                EXPECT_EQ(value, std::trunc(value));
                // Going through int64 prints all digits without decimals or exponent, as ogrinfo
                // does, and also holds the values beyond 32 bits.
                ours += " float " + std::to_string(static_cast<int64_t>(value));
            }
            ours += "\n";
        }
    EXPECT_EQ(ours, judged);
}

// Failure to open is told by a null pointer for each path: no file, files with senseless content,
// a sound .shp without its index, and a folder.
TEST(ShapeFile, UnopenableFilesGiveNil) {
    test::TTempDir dir;
    // At 200 bytes the text is longer than the 100-byte header of a shape file, so the files are
    // not refused merely for being too short to hold one.
    dir.write("garbage.shp", std::string(200, 'x'));
    dir.write("garbage.shx", std::string(200, 'x'));
    test::runPython(OGR_WRITER, {dir.file("noindex.shp"), "wkbPoint", "", "POINT(1 2)|a|1|1"});
    std::remove(dir.file("noindex.shx").c_str());
    for (const std::string& path :
         {dir.file("missing.shp"), dir.file("garbage.shp"), dir.file("noindex.shp"), dir.path() + "/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(openShape(path), nullptr);
    }
    TLocation missing(dir.file("missing.shp"));
    // The guess has no error of its own: a file that does not exist answers false, the same as one
    // that is not UTF-8.
    EXPECT_FALSE(TShapeFile::GuessIfUTF8Encdoded(&missing));
}

// Follows one table through closing and opening again, then opens the same shape file without its
// table. The single record holds the name "a", the count 5 and the value 1.
TEST(ShapeFile, TableClosesAndOpensAgainAndAFileWithoutTableHasNone) {
    test::TTempDir dir;
    test::runPython(OGR_WRITER, {dir.file("t.shp"), "wkbPoint", "UTF-8", "POINT(1 2)|a|5|1"});
    auto file = openShape(dir.file("t.shp"));
    auto db = file->GetShapeDB();
    EXPECT_EQ(db->GetNumFields(), 3);
    // An unknown name gives -1, which callers have to tell from the valid index 0.
    EXPECT_EQ(db->GetFieldIndex("nothing"), -1);
    // The column is called "count", so the spelling with a capital must find it too.
    EXPECT_EQ(db->GetFieldIndex("Count"), 1);
    db->Close();
    // A closed table answers as if it had no fields, and values come back as zero instead of
    // failing.
    EXPECT_EQ(db->GetNumFields(), 0);
    EXPECT_EQ(db->GetInt32(1, 0), 0);
    // The same object opens again without being told the path, and the 5 that read as 0 while
    // closed is back.
    EXPECT_TRUE(db->Open());
    EXPECT_EQ(db->GetInt32(1, 0), 5);
    // Values out of range are empty.
    EXPECT_EQ(db->GetUString(0, 1), "");
    // The table has the fields 0 to 2, so field 7 does not exist. Record 1 above is likewise one
    // past the only record.
    EXPECT_EQ(db->GetFloat64(7, 0), 0);
    EXPECT_EQ(file->LoadObject(1), nullptr);
    EXPECT_EQ(file->LoadObject(-1), nullptr);

    // A second file object is opened after the removal, because the first was opened while the
    // table still existed. Geometry and count need only the .shp and .shx.
    std::remove(dir.file("t.dbf").c_str());
    auto bare = openShape(dir.file("t.shp"));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->HasShapeDB());
    EXPECT_EQ(bare->GetShapeDB(), nullptr);
    EXPECT_EQ(bare->GetNumObjects(), 1);
}

// A record that cannot be read, or with a corner that is no number or beyond any map, is
// damaged and gives no object, and the log says so once with the file and the record, however
// often it is asked for; a null record gives an empty one, and bytes after the last record do
// not matter.
TEST(ShapeFile, DamagedRecordsGiveNoObject) {
    test::TTempDir dir;
    // Five corners with the closing one. In the file such a record takes 136 bytes: 8 for its
    // header and 128 for its content.
    const std::string square = "POLYGON((0 0,10 0,10 10,0 10,0 0))|a|1|1";
    // Five records, of which number 3 has no geometry. The expectations below count from zero in
    // this order.
    test::runPython(OGR_WRITER,
                    {dir.file("sound.shp"), "wkbPolygon", "", square, square, square, "|null|0|0", square});
    const std::string shp = test::readFile(dir.file("sound.shp"));
    const std::string shx = test::readFile(dir.file("sound.shx"));
    const std::string dbf = test::readFile(dir.file("sound.dbf"));
    // Gives back a function that damages record 1. Ax is captured by value because the returned
    // function outlives this call, while shx lives until the end of the test and can be held by
    // reference.
    const auto cornerX = [&](double Ax) {
        return [&shx, Ax](std::string& Abytes) { test::setShapeCornerX(Abytes, shx, 1, 2, Ax); };
    };
    const struct TCase {
        const char* what;
        std::function<void(std::string&)> damage;
        // What LoadObject should give for each record. The cases at -9.9e11 and -1.1e12 enclose
        // the limit on the negative side: the first still loads, the second does not. At 1e308 the
        // number is finite and refused all the same.
        std::array<bool, 5> loads;
    } cases[] = {
        {"sound", [](std::string&) {}, {true, true, true, true, true}},
        {"padded after the last record",
         [](std::string& Abytes) { Abytes += std::string(1000, '\0'); },
         {true, true, true, true, true}},
        {"a corner far out but on the map", cornerX(-9.9e11), {true, true, true, true, true}},
        {"a corner at NaN", cornerX(std::nan("")), {true, false, true, true, true}},
        {"a corner at infinity", cornerX(HUGE_VAL), {true, false, true, true, true}},
        {"a corner at 1e308", cornerX(1e308), {true, false, true, true, true}},
        {"a corner at -1.1e12", cornerX(-1.1e12), {true, false, true, true, true}},
        {"2^31 - 1 parts",
         [&](std::string& Abytes) { test::setShapePartCount(Abytes, shx, 1, 2147483647); },
         {true, false, true, true, true}},
        {"cut to 60 %",
         [](std::string& Abytes) { Abytes.resize(Abytes.size() * 6 / 10); },
         {true, true, false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up. The index and the table are
        // written unchanged and still describe five records.
        std::string bytes = shp;
        // For the cut file the sizes are 100 bytes of header, four records of 136 and a null
        // record of 12, together 656. Sixty percent leaves 393 bytes: records 0 and 1 end at 236
        // and 372, record 2 would end at 508, so it and all after it are lost.
        c.damage(bytes);
        dir.write("t.shp", bytes);
        dir.write("t.shx", shx);
        dir.write("t.dbf", dbf);
        // Started before the file is opened, so that lines written while opening are counted too.
        const auto log = test::TLogLines::start();
        auto file = openShape(dir.file("t.shp"));
        ASSERT_NE(file, nullptr);
        // The count stays at five even for the cut file. Damage shows only when the record itself
        // is asked for.
        ASSERT_EQ(file->GetNumObjects(), 5);
        for (int32_t i = 0; i < 5; ++i) {
            auto object = file->LoadObject(i);
            EXPECT_EQ(object != nullptr, c.loads[i]) << "record " << i;
            if (object) {
                // Record 3 is the null record: it does give an object, but one without polygons,
                // which sets it apart from a damaged record.
                EXPECT_EQ(object->GetShapeGeometry()->GetNumPolygons2D(), i == 3 ? 0 : 1) << "record " << i;
            }
            // The second request must give the same answer as the first, and the count of log
            // lines below comes after both, so a line per request would show as 2.
            EXPECT_EQ(file->LoadObject(i) != nullptr, c.loads[i]) << "record " << i;
            // The space after the number ends it, so that "record 1 " could not match a longer
            // number beginning with 1.
            EXPECT_EQ(log->count("Shape file " + dir.file("t.shp") + ": record " + std::to_string(i) + " "),
                      c.loads[i] ? 0 : 1)
                << "record " << i;
        }
    }
}

// A file whose rings all turn the wrong way (outer counter-clockwise, hole clockwise)
// still gives engine rings: the outer one counter-clockwise, the hole clockwise.
TEST(ShapeFile, RingsTakeTheEngineOrientationWhateverTheFileDoes) {
    test::TTempDir dir;
    // Packed byte by byte so that the rings keep the direction they are listed in. Lengths and
    // offsets count 16-bit words: the content has 212 bytes and is entered as 106, and the first
    // record starts at word 50, after the 100-byte header. File codes, lengths and record headers
    // are big-endian, the rest little-endian. No table is written.
    test::runPython(R"(
import sys, struct
def ring_bytes(rings):
    pts = [p for r in rings for p in r]
    xs = [p[0] for p in pts]; ys = [p[1] for p in pts]
    body = struct.pack('<i4d2i', 5, min(xs), min(ys), max(xs), max(ys), len(rings), len(pts))
    start = 0
    for r in rings:
        body += struct.pack('<i', start); start += len(r)
    for p in pts:
        body += struct.pack('<2d', *p)
    return body, (min(xs), min(ys), max(xs), max(ys))
outer = [(0,0),(10,0),(10,10),(0,10),(0,0)]
hole = [(2,2),(2,8),(8,8),(8,2),(2,2)]
body, bb = ring_bytes([outer, hole])
rec = struct.pack('>2i', 1, len(body) // 2) + body
def header(length):
    return struct.pack('>7i', 9994, 0, 0, 0, 0, 0, length // 2) + struct.pack('<2i', 1000, 5) + \
        struct.pack('<4d', *bb) + struct.pack('<4d', 0, 0, 0, 0)
shp = header(100 + len(rec)) + rec
shx = header(108) + struct.pack('>2i', 50, len(body) // 2)
open(sys.argv[1] + '.shp', 'wb').write(shp)
open(sys.argv[1] + '.shx', 'wb').write(shx)
)",
                    {dir.file("wrong")});
    auto file = openShape(dir.file("wrong.shp"));
    ASSERT_NE(file, nullptr);
    // The object is a temporary that is gone after this line, so the geometry has to stay usable
    // without it.
    auto geometry = file->LoadObject(0)->GetShapeGeometry();
    ASSERT_EQ(geometry->GetNumPolygons2D(), 2);
    auto outer = geometry->GetPolygon2DAt(0);
    auto hole = geometry->GetPolygon2DAt(1);
    EXPECT_FALSE(outer->IsHole());
    // The area is that of the outer ring alone, 10 by 10, without taking off the hole's 36. It
    // must also be positive after the ring has been turned.
    EXPECT_NEAR(outer->GetArea(), 100, 1e-9);
    EXPECT_TRUE(hole->IsHole());
    // The file lists five points for the hole, and the repeated last one is dropped.
    EXPECT_EQ(hole->GetNumPoints(), 4);
    TBBox2d objectBox;
    ASSERT_TRUE(file->TryGetObjectBoundingBox(objectBox, 0));
    EXPECT_EQ(objectBox.max.x, 10);
    // There is only record 0, so the box of record 1 is refused by the return value.
    EXPECT_FALSE(file->TryGetObjectBoundingBox(objectBox, 1));
}

// ---- writing

// Reads a written file with OGR: per feature its WKT and its fields, then the layer's
// field names and types.
const char* const OGR_READER = R"(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
layer = ds.GetLayer(0)
defn = layer.GetLayerDefn()
for f in layer:
    g = f.GetGeometryRef()
    print(g.ExportToIsoWkt() if g else 'NONE', '|'.join(repr(f.GetField(i)) for i in range(defn.GetFieldCount())))
print(' '.join(defn.GetFieldDefn(i).GetName() + ':' + defn.GetFieldDefn(i).GetTypeName()
               for i in range(defn.GetFieldCount())))
)";

// Whether GEOS finds the two WKT geometries equal as point sets, with the same corners
// (heights included).
bool geosEqual(const std::string& Aours, const std::string& Atheirs) {
    // Equality in GEOS ignores heights and extra corners on a straight edge, so the corners are
    // compared as well. They are compared as sets, which leaves out the direction of a ring, its
    // starting corner and the order of the parts.
    return test::runPython(R"(
import sys
from shapely import wkt
def corners(g):
    if hasattr(g, 'geoms'):
        return [c for part in g.geoms for c in corners(part)]
    if g.geom_type == 'Polygon':
        return list(g.exterior.coords) + [c for r in g.interiors for c in r.coords]
    return list(g.coords)
a, b = wkt.loads(sys.argv[1]), wkt.loads(sys.argv[2])
print(a.equals(b) and set(corners(a)) == set(corners(b)))
)",
                           {Aours, Atheirs}) == "True\n";
}

// Takes the corners without repeating the first, in the direction wanted: counter-clockwise for an
// outer ring, clockwise for a hole, as in (2,2),(2,8),(8,8),(8,2).
std::unique_ptr<TPolygon2D> polygon(const std::vector<TFloat2d>& Apoints) {
    auto result = TPolygon2D::Factory::Get(static_cast<int32_t>(Apoints.size()));
    for (const TFloat2d& p : Apoints)
        result->Add(p);
    return result;
}

// Splits at line breaks and drops whatever follows the last one. Python's print ends each line
// with a break, so "a\nb\n" gives two entries and no empty third.
std::vector<std::string> lines(const std::string& Atext) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = Atext.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(Atext.substr(start, end - start));
    return result;
}

// The areas of a noise export: polygons turned counter-clockwise (holes clockwise), the
// fields declared in the export's order, released without Close.
TEST(ShapeWriter, NoiseExportAreasReadBackInOgr) {
    test::TTempDir dir;
    {
        // The inner block ends the writer's life without a call to Close. Everything must be on
        // disk by then, as OGR reads the files right after it.
        TLocation location(dir.file("noise.shp"));
        auto writer = TShapeWriter::Factory::Get(&location, true, nullptr);
        ASSERT_NE(writer, nullptr);
        writer->Open(TShapeType_Areas);
        ASSERT_TRUE(writer->IsOpen());
        EXPECT_EQ(writer->GetShapeType(), TShapeType_Areas);
        for (const char* name : {"$SOURCE", "NAME", "INFO"})
            EXPECT_TRUE(writer->AppendField_UString(name));
        EXPECT_TRUE(writer->AppendField_Float64("VALUE"));
        EXPECT_TRUE(writer->AppendField_Int32("LEVEL"));
        EXPECT_TRUE(writer->AppendField_Int32("BImSchV"));
        EXPECT_TRUE(writer->AppendField_UString("TAGNACHT"));
        EXPECT_TRUE(writer->AppendField_Int32("COLOR"));
        // The name is already taken, so the second declaration is refused and the table keeps a
        // single COLOR column.
        EXPECT_FALSE(writer->AppendField_Int32("COLOR"));
        // A field is found only if both name and type agree.
        EXPECT_TRUE(writer->HasField("VALUE", TShapeDBFieldType_Float64));
        EXPECT_FALSE(writer->HasField("VALUE", TShapeDBFieldType_Int32));

        auto area = TShapeObject::Factory::Get();
        // The object gets two polygons through a mesh and a third directly, and all of them must
        // end up in one record. Each polygon is a temporary that dies with its statement, so the
        // mesh and the object may not rely on the pointer afterwards.
        auto mesh = TPolyMesh2D::Factory::Get();
        mesh->Add(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).get());
        mesh->Add(polygon({{2, 2}, {2, 8}, {8, 8}, {8, 2}}).get());
        area->Add(mesh.get());
        area->Add(polygon({{20, 0}, {25, 0}, {25, 5}}).get());
        // Append returns the index of the new record, counting from 0, and the SetValue calls
        // below address the record by it.
        EXPECT_EQ(writer->Append(area.get()), 0);
        // An object without geometry still takes a record and an index, and can carry values.
        auto empty = TShapeObject::Factory::Get();
        EXPECT_EQ(writer->Append(empty.get()), 1);
        // Values are set after the records exist, in any order. Those that are not set, such as
        // INFO in both records, must read back as None and not as an empty text or zero.
        writer->SetValue_UString("$SOURCE", 0, "Straße A 7");
        writer->SetValue_UString("NAME", 0, "Grün ä");
        writer->SetValue_Float64("VALUE", 0, 55.125);
        writer->SetValue_Float64("VALUE", 1, 123456789.5);
        writer->SetValue_Int32("LEVEL", 0, -3);
        writer->SetValue_Int32("BImSchV", 1, 2147483647);
        writer->SetValue_UString("TAGNACHT", 1, "Nacht");
        writer->SetValue_Int32("COLOR", 0, 16711680);
        // Unknown fields and objects change nothing.
        writer->SetValue_Int32("NOFIELD", 0, 1);
        // Only the records 0 and 1 exist, so index 2 must not create a third. The count of lines
        // read back would show it.
        writer->SetValue_Int32("COLOR", 2, 1);
    }
    const auto read = lines(test::runPython(OGR_READER, {dir.file("noise.shp")}));
    // Two records and the closing line with the fields.
    ASSERT_EQ(read.size(), 3u);
    // The WKT itself contains spaces, so it is cut where the first quoted text begins. That works
    // because the first field of this record is a string with a value.
    const std::string wkt0 = read[0].substr(0, read[0].find(" '"));
    EXPECT_TRUE(geosEqual(
        wkt0, "MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0),(2 2,2 8,8 8,8 2,2 2)),((20 0,25 0,25 5,20 0)))"))
        << wkt0;
    EXPECT_EQ(read[0].substr(read[0].find(" '") + 1),
              "'Straße A 7'|'Grün ä'|None|55.125|-3|None|None|16711680");
    EXPECT_EQ(read[1], "NONE None|None|None|123456789.5|None|2147483647|'Nacht'|None");
    EXPECT_EQ(read[2], "$SOURCE:String NAME:String INFO:String VALUE:Real LEVEL:Integer64 BImSchV:Integer64 "
                       "TAGNACHT:String COLOR:Integer64");
    EXPECT_EQ(test::readFile(dir.file("noise.cpg")), "UTF-8");

    // The engine reads its own file back with the same values.
    auto file = openShape(dir.file("noise.shp"));
    ASSERT_NE(file, nullptr);
    auto db = file->GetShapeDB();
    // Its integers are eleven characters wide, so they come back as floats.
    EXPECT_EQ(db->GetFieldType(db->GetFieldIndex("LEVEL")), TShapeDBFieldType_Float64);
    EXPECT_EQ(db->GetFloat64(db->GetFieldIndex("LEVEL"), 0), -3.0);
    // Asking a floating field for an integer converts the value, so callers may use either getter
    // here.
    EXPECT_EQ(db->GetInt32(db->GetFieldIndex("LEVEL"), 0), -3);
    EXPECT_EQ(db->GetFloat64(db->GetFieldIndex("VALUE"), 1), 123456789.5);
    EXPECT_EQ(db->GetUString(db->GetFieldIndex("NAME"), 0), "Grün ä");
    auto geometry = file->LoadObject(0)->GetShapeGeometry();
    // The two polygons of the mesh and the single one, all as rings of record 0. The hole keeps
    // its place after its outer ring.
    EXPECT_EQ(geometry->GetNumPolygons2D(), 3);
    EXPECT_TRUE(geometry->GetPolygon2DAt(1)->IsHole());
}

// The same object, holding one part of each kind, is written once per type, and the type of the
// file decides which parts are taken and in what form.
TEST(ShapeWriter, LinesPointsAndHeightsKeepTheirCoordinates) {
    struct TCase {
        TShapeType type;
        const char* expected;
    };
    // Line files take both lines: the 2-D one gets the height 0 where heights are kept, and the
    // 3-D one loses its heights where they are not. The polygon file takes only the ring. A point
    // file has room for one point and takes the 2-D one, though the 3-D point was added first,
    // while the multipoint file takes both.
    const std::vector<TCase> cases = {
        {TShapeType_PolyLine, "MULTILINESTRING ((0 0,1 2,3 1),(5 5,6 6))"},
        {TShapeType_PolyLineZ, "MULTILINESTRING Z ((0 0 0,1 2 0,3 1 0),(5 5 7,6 6 8))"},
        {TShapeType_PolygonZ, "POLYGON Z ((0 0 1,0 4 3,4 0 2,0 0 1))"},
        {TShapeType_Point, "POINT (0.5 0.25)"},
        {TShapeType_MultiPointZ, "MULTIPOINT Z ((9 8 7),(0.5 0.25 0))"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.expected);
        test::TTempDir dir;
        TLocation location(dir.file("out.shp"));
        auto writer = TShapeWriter::Factory::Get(&location, false, nullptr);
        writer->Open(c.type);
        ASSERT_TRUE(writer->IsOpen());
        auto object = TShapeObject::Factory::Get();
        auto line = TPolyline2D::Factory::Get(3);
        for (TFloat2d p : {TFloat2d{0, 0}, TFloat2d{1, 2}, TFloat2d{3, 1}})
            line->Add(p);
        object->Add(line.get());
        auto line3 = TPolyline3D::Factory::Get(2);
        line3->Add(TFloat3d{5, 5, 7});
        line3->Add(TFloat3d{6, 6, 8});
        object->Add(line3.get());
        auto ring = TPolygon3D::Factory::Get(3);
        for (TFloat3d p : {TFloat3d{0, 0, 1}, TFloat3d{4, 0, 2}, TFloat3d{0, 4, 3}})
            ring->Add(p);
        object->Add(ring.get());
        object->Add(TFloat3d{9, 8, 7});
        object->Add(TFloat2d{0.5, 0.25});
        EXPECT_EQ(writer->Append(object.get()), 0);
        writer->Close();
        EXPECT_FALSE(writer->IsOpen());
        const auto read = lines(test::runPython(OGR_READER, {dir.file("out.shp")}));
        ASSERT_EQ(read.size(), 2u);
        // The last space parts the WKT from the field values, which works even when that part is
        // empty, but only as long as no value contains a space.
        const std::string wkt = read[0].substr(0, read[0].rfind(' '));
        EXPECT_TRUE(geosEqual(wkt, c.expected)) << wkt;
    }
}

// A name with a dot before its extension keeps it in every part: two such files in one folder
// ("levels.day", "levels.night") neither share nor lose their geometry, and read back apart.
TEST(ShapeWriter, NamesWithADotKeepEveryPartApart) {
    test::TTempDir dir;
    // The numbers of points differ, so that files which were mixed up or overwrote each other show
    // in the count.
    const std::vector<std::pair<std::string, int>> files = {{"levels.day", 1}, {"levels.night", 2}};
    for (const auto& [name, count] : files) {
        TLocation location(dir.file(name + ".shp"));
        auto writer = TShapeWriter::Factory::Get(&location, false, nullptr);
        writer->Open(TShapeType_Point);
        ASSERT_TRUE(writer->IsOpen());
        for (int i = 0; i < count; ++i) {
            auto object = TShapeObject::Factory::Get();
            object->Add(TFloat2d{1.0 + i, 2});
            // Each writer counts its own records, so the index begins at 0 again for the second
            // file.
            EXPECT_EQ(writer->Append(object.get()), i);
        }
        writer->Close();
    }
    // The whole folder is compared, so a part written under a shortened name such as "levels.dbf"
    // fails as well.
    EXPECT_EQ(test::fileNamesIn(dir.path()),
              (std::vector<std::string>{"levels.day.cpg", "levels.day.dbf", "levels.day.shp",
                                        "levels.day.shx", "levels.night.cpg", "levels.night.dbf",
                                        "levels.night.shp", "levels.night.shx"}));
    for (const auto& [name, count] : files) {
        SCOPED_TRACE(name);
        auto file = openShape(dir.file(name + ".shp"));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetNumObjects(), count);
        // One line per point and one for the fields.
        EXPECT_EQ(lines(test::runPython(OGR_READER, {dir.file(name + ".shp")})).size(),
                  static_cast<size_t>(count) + 1);
    }
}

TEST(ShapeWriter, LongFieldNamesGetUniqueShortNamesAndLongTextsAreCutAtACharacter) {
    test::TTempDir dir;
    // The "ü" takes the bytes 254 and 255. A text column holds at most 254 bytes, so a plain cut
    // would leave half of the character, and the text has to end after the 253rd.
    const std::string longText = std::string(253, 'a') + "ü" + "tail";
    {
        TLocation location(dir.file("long.shp"));
        auto writer = TShapeWriter::Factory::Get(&location, true, nullptr);
        writer->Open(TShapeType_Point);
        // Column names have room for ten bytes. The first becomes "Eigenschaf", the second would
        // be the same and becomes "Eigensch_1", and the third clashes with the first when case is
        // ignored and becomes "EIGENSCH_2". In the last, "ö" and "ß" take two bytes each, so ten
        // bytes end after "Größenkl".
        const std::vector<std::string> names = {"Eigenschaft\\Breite", "Eigenschaft\\Hoehe", "EIGENSCHAF",
                                                "Größenklasse"};
        for (const std::string& name : names)
            ASSERT_TRUE(writer->AppendField_UString(name)) << name;
        // Checked once all fields exist: the writer is still asked by the full names, whatever the
        // columns are called in the file.
        for (const std::string& name : names)
            EXPECT_TRUE(writer->HasField(name, TShapeDBFieldType_String)) << name;
        auto object = TShapeObject::Factory::Get();
        object->Add(TFloat2d{1, 1});
        ASSERT_EQ(writer->Append(object.get()), 0);
        for (const std::string& name : names)
            writer->SetValue_UString(name, 0, "v " + name);
        // Replaces the value that the loop has just set for this field, so the last value wins.
        writer->SetValue_UString("Größenklasse", 0, longText);
    }
    const auto read = lines(test::runPython(OGR_READER, {dir.file("long.shp")}));
    ASSERT_EQ(read.size(), 2u);
    // Four distinct columns, each holding its own value; the long text ends before the
    // character that would not fit whole.
    EXPECT_EQ(read[1], "Eigenschaf:String Eigensch_1:String EIGENSCH_2:String Größenkl:String");
    EXPECT_EQ(read[0], "POINT (1 1) 'v Eigenschaft\\\\Breite'|'v Eigenschaft\\\\Hoehe'|'v EIGENSCHAF'|'" +
                           std::string(253, 'a') + "'");
}

TEST(ShapeWriter, TransformerMovesTheWrittenCoordinates) {
    test::TTempDir dir;
    // The shift stands in the last four elements, 100 in x and 200 in y, and the rest is the
    // identity. The corner (1,0) must therefore be written as (101,200).
    std::array<double, 16> shift = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 0, 1};
    auto transformer = makeMatrixD44Transformer(shift);
    // Both the matrix transformer and this view of it stay alive until the writer is gone, since
    // the writer receives only a plain pointer.
    auto engineTransformer = transformer->AsType_Transformer();
    TLocation location(dir.file("moved.shp"));
    auto writer = TShapeWriter::Factory::Get(&location, true, engineTransformer.get());
    writer->Open(TShapeType_Polygon);
    auto object = TShapeObject::Factory::Get();
    object->Add(polygon({{0, 0}, {1, 0}, {0, 1}}).get());
    writer->Append(object.get());
    // Ends the writer, and with it the writing, before OGR opens the file.
    writer.reset();
    const auto read = lines(test::runPython(OGR_READER, {dir.file("moved.shp")}));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(
        geosEqual(read[0].substr(0, read[0].rfind(' ')), "POLYGON((100 200,101 200,100 201,100 200))"))
        << read[0];
}

// Walks one writer through its states: before Open, after a refused Open, open, and closed again.
// Outside the open state, Append gives -1 and fields are refused.
TEST(ShapeWriter, NothingIsWrittenBeforeOpenOrAfterClose) {
    test::TTempDir dir;
    TLocation location(dir.file("w.shp"));
    auto writer = TShapeWriter::Factory::Get(&location, true, nullptr);
    auto object = TShapeObject::Factory::Get();
    EXPECT_FALSE(writer->IsOpen());
    EXPECT_EQ(writer->Append(object.get()), -1);
    EXPECT_FALSE(writer->AppendField_Int32("A"));
    // This type is not supported for writing. The refusal leaves the writer closed but still
    // usable, as the next Open shows.
    writer->Open(TShapeType_MultiPatch);
    EXPECT_FALSE(writer->IsOpen());
    writer->Open(TShapeType_Polygon);
    EXPECT_TRUE(writer->IsOpen());
    writer->Close();
    EXPECT_EQ(writer->Append(object.get()), -1);
    // The folder does not exist and is not created. Open returns nothing, so IsOpen is the way to
    // learn that it failed.
    TLocation folder(dir.path() + "/missing/w.shp");
    auto nowhere = TShapeWriter::Factory::Get(&folder, true, nullptr);
    nowhere->Open(TShapeType_Polygon);
    EXPECT_FALSE(nowhere->IsOpen());
}

// Checks what empty shapes answer, that geometry can be copied from one object to another, and
// that a list may hold null entries.
TEST(ShapeGeometry, EmptyGeometryAndElementsOutOfRange) {
    TShapeGeometry geometry;
    EXPECT_EQ(geometry.GetNumPolygons2D(), 0);
    // An index outside the range gives null for polygons and lines, also when it is negative.
    EXPECT_EQ(geometry.GetPolygon2DAt(0), nullptr);
    EXPECT_EQ(geometry.GetPolyline3DAt(-1), nullptr);
    EXPECT_TRUE(geometry.CreateBBox2D().isEmpty());
    // Null is allowed and means no colour.
    geometry.SetColor(nullptr);
    EXPECT_EQ(geometry.GetColor(), nullptr);
    TColor4 red(1, 0, 0, 1);
    geometry.SetColor(&red);
    EXPECT_EQ(geometry.GetColor()->GetRed(), 1);
    geometry.SetLineSize(2.5);
    EXPECT_EQ(geometry.GetLineSize(), 2.5);

    auto object = TShapeObject::Factory::Get();
    // Objects that were made by hand and not loaded from a file have the index -1.
    EXPECT_EQ(object->GetShapeObjectIndex(), -1);
    object->Add(TFloat3d{1, 2, 3});
    object->Add(polygon({{0, 0}, {4, 0}, {0, 5}}).get());
    auto copy = TShapeObject::Factory::Get();
    // The geometry passed in is released after this line, so the copy has to hold its own parts
    // for the checks below.
    copy->Add(object->GetShapeGeometry().get());
    auto geometryCopy = copy->GetShapeGeometry();
    EXPECT_EQ(geometryCopy->GetNumPoints3D(), 1);
    EXPECT_EQ(geometryCopy->GetPoint3DAt(0).z, 3);
    // The box covers the 3-D point (1,2,3) and the 2-D polygon together, with the polygon lying at
    // height 0. Its upper y of 5 comes from the polygon, its upper z of 3 from the point and its
    // lower z of 0 from the polygon again.
    const TBBox3d box = geometryCopy->CreateBBox3D();
    EXPECT_EQ(box.max.y, 5);
    EXPECT_EQ(box.max.z, 3);
    EXPECT_EQ(box.min.z, 0);

    TArray_ShapeGeometry list;
    // A null entry is stored and counted like any other, so the size becomes 2 and the reader of
    // the list has to expect null.
    list.Add(nullptr);
    list.Add(geometryCopy.get());
    EXPECT_EQ(list.Size(), 2);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetAt(1)->GetNumPolygons2D(), 1);
}

} // namespace
} // namespace vx
