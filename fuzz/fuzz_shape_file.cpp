// Reads arbitrary bytes as a shape file: the first two 16-bit numbers give the sizes of the
// geometry (.shp) and index (.shx) parts, the rest is the attribute table (.dbf). Opening,
// every record with its geometry and box, and every value of the table must neither crash
// nor leave an engine reference behind, and every text must come out as valid UTF-8.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/shapes_services.h"
#include "morvex/polygons/PolygonObjects.h"
#include "platform/CodePage.h"

namespace {

namespace mv = vx::morvex;

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Records, table rows and fields looked at per input: enough for every seed, bounded for
// speed.
constexpr int32_t MAX_RECORDS = 200;

// Shared memory where the machine has it: the three parts are written for every input.
std::string tempFolder() {
    for (const char* root : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(root) + "/fuzz_shape_file_XXXXXX";
        if (mkdtemp(pattern.data()))
            return pattern;
    }
    return "/tmp";
}

void writePart(const std::string& Apath, const uint8_t* Adata, size_t Asize) {
    if (FILE* file = std::fopen(Apath.c_str(), "wb")) {
        std::fwrite(Adata, 1, Asize, file);
        std::fclose(file);
    }
}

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
    static const std::string folder = tempFolder();
    if (Asize < 4)
        return 0;
    const size_t shpSize = std::min<size_t>(Adata[0] | (Adata[1] << 8), Asize - 4);
    const size_t shxSize = std::min<size_t>(Adata[2] | (Adata[3] << 8), Asize - 4 - shpSize);
    const uint8_t* shp = Adata + 4;
    writePart(folder + "/f.shp", shp, shpSize);
    writePart(folder + "/f.shx", shp + shpSize, shxSize);
    writePart(folder + "/f.dbf", shp + shpSize + shxSize, Asize - 4 - shpSize - shxSize);

    const int64_t before = mvx_LiveReferences();
    const int64_t location = mv::newRef<mv::TMvxLocation>(folder + "/f.shp");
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
                for (int32_t r = 0; r < MAX_RECORDS; ++r) {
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
    }
    mvx_Release(location);
    check(mvx_LiveReferences() == before);
    return 0;
}
