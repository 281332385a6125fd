#pragma once

// The vertex-and-face geometry of an imported or modelled 3-D object. The library's readers
// of such objects fill it; the program only reads it through the binding.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "morvex/mesh/Mesh.h"

namespace vx::morvex {

// A vertex as the geometry keeps it: position, normal, texture coordinates.
using TMvxVertex8 = MvxVertex;

class TMvxFace3D : public TMvxGenericObject {
public:
    TMvxFace3D();
    // Corners of the face's outline and its triangles, as vertex indices of the geometry.
    std::vector<int32_t> m_indices;
    std::vector<TMvxTriangle> m_triangles;
};

class TMvxGeometry3D : public TMvxGenericObject {
public:
    TMvxGeometry3D();
    ~TMvxGeometry3D() override;
    std::vector<TMvxVertex8> m_vertices;

    // The geometry keeps a reference of its own to every face; a face handed out is the
    // stored one.
    void addFace(std::shared_ptr<TMvxFace3D> Aface);
    int32_t faceCount() const;
    // A new counted reference to the stored face, 0 when out of range.
    int64_t faceAt(int32_t Aindex) const;

private:
    mutable std::mutex m_facesLock;
    std::vector<std::pair<int64_t, std::shared_ptr<TMvxFace3D>>> m_faces;
};

// The objects behind references, null for other references.
std::shared_ptr<TMvxGeometry3D> geometry3DOf(int64_t Aref);
std::shared_ptr<TMvxFace3D> face3DOf(int64_t Aref);

} // namespace vx::morvex
