// Hands arbitrary rings to the polygon services: set operations, offsets and both
// triangulators. Coordinates come mostly from small integers, so that rings cross, touch and
// repeat points, and now and then from values no survey holds (not a number, infinite, far
// beyond any map). Nothing may crash, convert out of range or leave a reference behind;
// every result ring has at least 3 finite corners and every triangle indexes a point.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/polygons/PolygonSets.h"

namespace {

namespace mv = vx::morvex;

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

const double SPECIAL[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e300,
                          1e12,
                          -1e12,
                          2e12,
                          1e-300};

// Each 5-byte record is one corner: a control byte and two 16-bit coordinates (in steps of
// 1/16). Control bit 7 starts a new ring, bit 6 takes x from the special values.
mv::TRings2 ringsOf(const uint8_t* Adata, size_t Asize) {
    mv::TRings2 rings(1);
    for (size_t i = 0; i + 5 <= Asize; i += 5) {
        const uint8_t control = Adata[i];
        if ((control & 0x80) && !rings.back().empty())
            rings.emplace_back();
        double x = static_cast<int16_t>(Adata[i + 1] | Adata[i + 2] << 8) / 16.0;
        const double y = static_cast<int16_t>(Adata[i + 3] | Adata[i + 4] << 8) / 16.0;
        if (control & 0x40)
            x = SPECIAL[control % std::size(SPECIAL)];
        rings.back().push_back(MvxPoint2{x, y});
    }
    return rings;
}

void checkRings(const std::optional<mv::TRings2>& Arings) {
    if (!Arings)
        return;
    for (const mv::TRing2& ring : *Arings) {
        check(ring.size() >= 3);
        for (const MvxPoint2& p : ring)
            check(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

void checkTriangles(int64_t Atesselator) {
    const int32_t points = mv::tesselatorNumPoints(Atesselator);
    for (int32_t t = 0; t < mv::tesselatorNumTriangles(Atesselator); ++t) {
        int32_t a = -1, b = -1, c = -1;
        mv::tesselatorTriangleAt(Atesselator, &a, &b, &c, t);
        for (int32_t corner : {a, b, c})
            check(corner >= 0 && corner < points);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const int64_t live = mvx_LiveReferences();
    const size_t half = 1 + (Asize - 1) / 10 * 5;
    const mv::TRings2 left = ringsOf(Adata + 1, half - 1);
    const mv::TRings2 right = ringsOf(Adata + half, Asize - half);
    for (int operation = 0; operation < 4; ++operation)
        checkRings(mv::combineSets(static_cast<mv::TSetOperation>(operation), left, right));
    checkRings(mv::offsetSet(left, (static_cast<int8_t>(Adata[0]) / 8.0)));

    const int64_t mesh = mv::polyMesh2DCreate();
    const int64_t space = mv::tesselator3DGet();
    for (const mv::TRing2& ring : left) {
        const int64_t polygon = mv::polygon2DCreate();
        const int64_t polygon3 = mv::polygon3DCreate();
        for (const MvxPoint2& p : ring) {
            const int64_t point = mvx_Point2_Create(p.x, p.y);
            const int64_t point3 = mvx_Point3_Create(p.x, p.y, p.x * 0.5 - p.y);
            mv::chain2Add(polygon, point);
            mv::chain3Add(polygon3, point3);
            mvx_Release(point);
            mvx_Release(point3);
        }
        mv::ringSetAdd(mesh, polygon);
        (Adata[0] & 1) ? mv::tesselator3DAddHole(space, polygon3)
                       : mv::tesselator3DAddPolygon(space, polygon3);
        mvx_Release(polygon);
        mvx_Release(polygon3);
    }
    const int64_t plan = mv::tesselator2DGet();
    mv::tesselator2DTriangulateMesh(plan, mesh);
    checkTriangles(plan);
    check(mv::tesselator3DTriangulate(space) == (mv::tesselatorNumTriangles(space) > 0 ? 1 : 0));
    checkTriangles(space);
    for (int64_t ref : {mesh, space, plan})
        mvx_Release(ref);
    check(mvx_LiveReferences() == live);
    return 0;
}
