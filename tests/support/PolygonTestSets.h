#pragma once

// Test helpers of this folder: test sets into engine meshes and polygon sets, and back.

#include "PolygonJudge.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::test {

inline morvex::TRings2 toRings(const TTestSet& Aset) {
    morvex::TRings2 rings;
    for (const TTestRing& ring : Aset) {
        rings.emplace_back();
        for (const auto& [x, y] : ring)
            rings.back().push_back(MvxPoint2{x, y});
    }
    return rings;
}

inline int64_t engineRing(const TTestRing& Aring, int64_t Aring2 = morvex::polygon2DCreate()) {
    for (const auto& [x, y] : Aring) {
        const int64_t point = mvx_Point2_Create(x, y);
        morvex::chain2Add(Aring2, point);
        mvx_Release(point);
    }
    return Aring2;
}

inline int64_t enginePolyMesh(const TTestSet& Aset) {
    const int64_t mesh = morvex::polyMesh2DCreate();
    for (const TTestRing& ring : Aset) {
        const int64_t polygon = engineRing(ring);
        morvex::ringSetAdd(mesh, polygon);
        mvx_Release(polygon);
    }
    return mesh;
}

// A set made over a fresh mesh of Aset; the test keeps no reference to the mesh.
inline int64_t engineSet(const TTestSet& Aset) {
    const int64_t mesh = enginePolyMesh(Aset);
    const int64_t set = morvex::micMeshFromPolyMesh(mesh);
    mvx_Release(mesh);
    return set;
}

inline TTestRing ringOf(int64_t Achain) {
    TTestRing ring;
    for (int32_t i = 0; i < morvex::chainNumPoints(Achain); ++i) {
        const int64_t point = morvex::chain2PointAt(Achain, i);
        ring.emplace_back(mvx_Point2_Read(point)->x, mvx_Point2_Read(point)->y);
        mvx_Release(point);
    }
    return ring;
}

inline TTestSet ringsOfMesh(int64_t Amesh) {
    TTestSet set;
    for (int32_t i = 0; i < morvex::ringSetNumPolygons(Amesh); ++i) {
        const int64_t polygon = morvex::ringSetPolygonAt(Amesh, i);
        set.push_back(ringOf(polygon));
        mvx_Release(polygon);
    }
    return set;
}

// The rings of a polygon set (through its 2-D polygon mesh); none for 0.
inline TTestSet ringsOfSet(int64_t Aset) {
    const int64_t mesh = morvex::micMeshPolyMesh(Aset);
    TTestSet set = ringsOfMesh(mesh);
    mvx_Release(mesh);
    return set;
}

} // namespace vx::test
