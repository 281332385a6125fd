#pragma once

// Helpers of the shape-import tests: shape files written by OGR from WKT, and what an
// environment leaf holds after an import, as JSON for the OGR and shapely judge in
// tests/support/python/shape_import_judge.py. Header only.

#include <cstdio>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "environments/import/UImportShapeAbstract.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "geodesy/transform/UTransformer.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMTransform.h"

namespace vx::test {

// Writes a shape file from a JSON description: {"type": OGR geometry type name, "fields":
// [[name, "string"|"int"|"real"|"date"], ...], "features": [[WKT or "", value, ...], ...]}.
inline const char* const OGR_SHAPE_WRITER = R"(
import sys, json, datetime
from osgeo import ogr
path, spec = sys.argv[1], json.load(open(sys.argv[2], encoding='utf-8'))
kinds = {'string': ogr.OFTString, 'int': ogr.OFTInteger, 'real': ogr.OFTReal, 'date': ogr.OFTDate}
ds = ogr.GetDriverByName('ESRI Shapefile').CreateDataSource(path)
layer = ds.CreateLayer('layer', None, getattr(ogr, spec['type']), ['ENCODING=UTF-8'])
for name, kind in spec['fields']:
    field = ogr.FieldDefn(name, kinds[kind])
    if kind == 'real':
        field.SetWidth(24)
        field.SetPrecision(10)
    layer.CreateField(field)
for wkt, *values in spec['features']:
    f = ogr.Feature(layer.GetLayerDefn())
    if wkt:
        f.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
    for i, ((name, kind), value) in enumerate(zip(spec['fields'], values)):
        if kind == 'date':
            d = datetime.date.fromisoformat(value)
            f.SetField(i, d.year, d.month, d.day, 0, 0, 0, 0)
        else:
            f.SetField(i, value)
    layer.CreateFeature(f)
ds = None
)";

inline std::string writeShapeFile(const TTempDir& Adir, const std::string& Aname, const std::string& Aspec) {
    const std::string path = Adir.file(Aname);
    runPython(OGR_SHAPE_WRITER, {path, Adir.write(Aname + ".json", Aspec)});
    return path;
}

inline std::string jsonNumber(double Avalue) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", Avalue);
    return text;
}

inline std::string jsonText(const std::string& Atext) {
    std::string out = "\"";
    for (const char c : Atext) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Every shape of the leaf in shape-table order: {"id", "guid", "rings": [[hole, area,
// [[x, y], ...]], ...], "values": {name: value}}, in global coordinates. The record of a
// shape is the one its import shape id names (records follow the produced shapes).
inline std::string describeLeaf(TvxPMEnvironmentAbstract& Aleaf) {
    const TDBShapes& shapes = Aleaf.getShapes();
    const TDBShapeFields& fields = Aleaf.getSource().fields();
    const TFloat2d zero = Aleaf.getZero();
    std::string out = "[";
    for (int32_t i = 1; i <= shapes.maxind();) {
        const int32_t shapeId = shapes.getShapeId(i);
        out += "{\"id\": " + std::to_string(shapeId) +
               ", \"guid\": " + jsonText(guidToStr(Aleaf.getShapesId().get(shapeId))) + ", \"rings\": [";
        for (; i <= shapes.maxind() && shapes.getShapeId(i) == shapeId; ++i) {
            const TDBPolygonAbstract* polygon = Aleaf.getPolygonId(shapes.getPolyId(i));
            out += std::string("[") + (polygon->isHole() ? "true" : "false") + ", " +
                   (polygon->isArea() ? "true" : "false") + ", [";
            for (int32_t k = 1; k <= polygon->count(); ++k)
                out += "[" + jsonNumber(polygon->item2d(k).x + zero.x) + ", " +
                       jsonNumber(polygon->item2d(k).y + zero.y) + "],";
            out += "]],";
        }
        out += "], \"values\": {";
        for (int32_t f = 1; f <= fields.getFieldsCount(); ++f) {
            const TDBShapeFieldInterface* field = fields.getField(f);
            double number = 0;
            const bool isFloat = dynamic_cast<const TDBShapeFieldFloat*>(field) != nullptr;
            if (isFloat)
                field->getDataFloat(shapeId + 1, number);
            out += jsonText(field->name()) + ": " +
                   (isFloat ? jsonNumber(number) : jsonText(field->getDataString(shapeId + 1))) + ",";
        }
        out += "}},";
    }
    return out + "]";
}

// Files in the project's own system (UTM zone 32 on WGS84, with the geodetic catalogue
// installed) are read unchanged.
inline void inProjectSystem(TvxPMTransform& Atransform) {
    TWriteGuard guard(Atransform);
    Atransform.setSourceSystem(TvxPMTransformDataServer::global().getSystem("WGS84", 9, 0));
}

// Refuses every point east of a line, as a transformation outside its area would.
class TRefuseEast : public TTransformerInterface {
public:
    explicit TRefuseEast(double Alimit) : m_limit(Alimit) {}
    bool isGeographicTransform() const override { return false; }
    bool isCartesianTransform() const override { return false; }
    bool isKZTransform() const override { return false; }
    bool transformblbl(double, double, double&, double&) const override { return false; }
    bool transformblxy(double, double, TFloat2d&) const override { return false; }
    bool transformxybl(double, double, double&, double&) const override { return false; }
    bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const override {
        point = makeFloat2d(Axx, Ayy);
        return Axx <= m_limit;
    }
    std::unique_ptr<TTransformerInterface> getInverseTransformer() const override { return nullptr; }

private:
    double m_limit;
};

// The judge's verdict ("ok" or what differs) on the leaf against OGR's reading of the file;
// Aoptions are the judge's options after the side file.
inline std::string judgeImport(const TTempDir& Adir, const std::string& Afile,
                               TvxPMEnvironmentAbstract& Aleaf, const std::string& Aoptions) {
    const std::string sidefile = TvxPMEnvironmentShapeImporterAbstract::globalIdsFilename(Afile);
    const std::string options = "{\"sidefile\": " + jsonText(sidefile) + ", " + Aoptions + "}";
    const std::string verdict = runCommand(
        "/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/shape_import_judge.py " + Afile + " " +
        Adir.write("ours.json", describeLeaf(Aleaf)) + " " + Adir.write("options.json", options));
    return std::string(trimView(verdict));
}

} // namespace vx::test
