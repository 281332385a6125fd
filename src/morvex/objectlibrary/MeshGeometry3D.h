#pragma once

// Triangulated solids as the object library hands them out: vertices, normals and texture
// coordinates, and segments (groups of triangles with an optional material). The binding
// only reads them; the library's C interface builds them (morvex.h).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx::morvex {

class TMvxMeshGeometry3D : public TMvxGenericObject {
public:
    using TTriple = std::array<int32_t, 3>;
    // A triangle: three vertex indices, and normal and texture-coordinate indices when given.
    struct TTriangle {
        TTriple positions{};
        TTriple normals{};
        TTriple uvws{};
        bool hasNormals = false;
        bool hasUvws = false;
    };
    struct TSegment {
        int64_t material = 0; // a reference of the mesh's own, 0 for none
        std::vector<TTriangle> triangles;
    };
    enum TList { Vertices, Normals, Uvws, LIST_COUNT };

    TMvxMeshGeometry3D();
    ~TMvxMeshGeometry3D() override;

    int32_t add(TList Alist, const MvxPoint3& Avalue);
    // -1 for a reference that is neither 0 nor a material.
    int32_t addSegment(int64_t Amaterial);
    // -1 when the segment does not exist or an index lies outside its list.
    int32_t addTriangle(int32_t Asegment, const TTriangle& Atriangle);

    int32_t count(TList Alist) const;
    // False (Avalue untouched) when Aindex lies outside the list.
    bool at(TList Alist, int32_t Aindex, MvxPoint3& Avalue) const;
    int32_t segmentCount() const;
    // A new counted reference to the segment's material, 0 for none or no such segment.
    int64_t material(int32_t Asegment) const;
    int32_t triangleCount(int32_t Asegment) const;
    // False (Atriangle untouched) when there is no such triangle.
    bool triangle(int32_t Asegment, int32_t Aindex, TTriangle& Atriangle) const;
    MvxBox3 box() const;

private:
    bool fits(const TTriple& Aindices, TList Alist) const;

    mutable std::mutex m_meshLock;
    std::vector<MvxPoint3> m_lists[LIST_COUNT];
    std::vector<TSegment> m_segments;
};

// The mesh behind Aref, null for other references.
std::shared_ptr<TMvxMeshGeometry3D> meshGeometry3DOf(int64_t Aref);

} // namespace vx::morvex
