// Reads arbitrary bytes as a shape file: the first two 16-bit numbers give the sizes of the
// geometry (.shp) and index (.shx) parts, the rest is the attribute table (.dbf). Opening,
// every record with its geometry and box, every value of the table and the file's import as
// buildings must neither crash nor leave an engine reference behind, and every text must come
// out as valid UTF-8.

#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/buildings_services.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/shapes_services.h"
#include "morvex/polygons/PolygonObjects.h"
#include "platform/CodePage.h"

namespace {

namespace mv = vx::morvex;

using vx::fuzz::check;

// Records, table rows and fields looked at per input: enough for every seed, bounded for
// speed.
constexpr int32_t MAX_RECORDS = 200;

void walkGeometry(int64_t Ageometry) {
    using TCount = int32_t (*)(MvxRef);
    using TAt = MvxRef (*)(MvxRef, int32_t);
    const std::pair<TCount, TAt> kinds[] = {{mv::shapeGeometryNumPolygons2D, mv::shapeGeometryPolygon2DAt},
                                            {mv::shapeGeometryNumPolygons3D, mv::shapeGeometryPolygon3DAt},
                                            {mv::shapeGeometryNumPolylines2D, mv::shapeGeometryPolyline2DAt},
                                            {mv::shapeGeometryNumPolylines3D, mv::shapeGeometryPolyline3DAt}};
    for (const auto& [count, at] : kinds) {
        for (int32_t i = 0; i < count(Ageometry); ++i) {
            const int64_t element = at(Ageometry, i);
            check(element != 0);
            check(mv::chainNumPoints(element) >= 0);
            mvx_Release(element);
        }
    }
    mvx_Release(mv::shapeGeometryPoint2DAt(Ageometry, 0));
    mvx_Release(mv::shapeGeometryBBox2D(Ageometry));
    mvx_Release(mv::shapeGeometryBBox3D(Ageometry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 4)
        return 0;
    const size_t shpSize = std::min<size_t>(Adata[0] | (Adata[1] << 8), Asize - 4);
    const size_t shxSize = std::min<size_t>(Adata[2] | (Adata[3] << 8), Asize - 4 - shpSize);
    const uint8_t* shp = Adata + 4;
    const uint8_t* dbf = shp + shpSize + shxSize;
    const size_t dbfSize = Asize - 4 - shpSize - shxSize;
    const std::string path = vx::fuzz::writeInput("f.shp", shp, shpSize);
    vx::fuzz::writeInput("f.shx", shp + shpSize, shxSize);
    vx::fuzz::writeInput("f.dbf", dbf, dbfSize);
    // The rows the table's header announces, and one past them.
    const int64_t rows =
        dbfSize < 8 ? 0
                    : int64_t{dbf[4]} | int64_t{dbf[5]} << 8 | int64_t{dbf[6]} << 16 | int64_t{dbf[7]} << 24;
    const auto rowsRead = static_cast<int32_t>(std::min<int64_t>(rows + 1, MAX_RECORDS));

    const int64_t before = mvx_LiveReferences();
    const int64_t location = mv::newRef<mv::TMvxLocation>(path);
    mv::shapeFileGuessUtf8(location);
    const int64_t file = mv::shapeFileTryGet(location);
    if (file != 0) {
        check(mv::shapeFileLoad(file) == 1);
        mvx_Release(mv::shapeFileBBox(file));
        const int32_t records = mv::shapeFileNumObjects(file);
        check(records >= 0);
        for (int32_t i = 0; i < std::min(records, MAX_RECORDS); ++i) {
            int64_t box = mvx_Box2_Create();
            mv::shapeFileObjectBBox(file, &box, i);
            mvx_Release(box);
            const int64_t object = mv::shapeFileLoadObject(file, i);
            if (object == 0)
                continue;
            check(mv::shapeObjectIndex(object) == i);
            const int64_t geometry = mv::shapeObjectGeometry(object);
            walkGeometry(geometry);
            mvx_Release(geometry);
            mvx_Release(object);
        }
        const int64_t db = mv::shapeFileDB(file);
        if (db != 0) {
            const int32_t fields = std::min(mv::shapeDBNumFields(db), 20);
            for (int32_t f = -1; f <= fields; ++f) {
                mvx_Release(mv::shapeDBFieldName(db, f));
                mv::shapeDBFieldType(db, f);
                for (int32_t r = 0; r < rowsRead; ++r) {
                    const int64_t text = mv::shapeDBUString(db, f, r);
                    check(vx::isValidUtf8(mv::text16Utf8(text)));
                    mvx_Release(text);
                    mv::shapeDBInt32(db, f, r);
                    mv::shapeDBFloat64(db, f, r);
                }
            }
            mvx_Release(db);
        }
        mvx_Release(file);
        // The records as buildings (no field named).
        if (records <= MAX_RECORDS) {
            const int64_t field = mv::newText16("");
            mvx_Release(mv::buildingImportShape(location, field, field, field, field, field, field, 0, 0));
            mvx_Release(field);
        }
    }
    mvx_Release(location);
    check(mvx_LiveReferences() == before);
    return 0;
}
