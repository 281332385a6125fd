// Geometries of 3-D objects and their faces, read by index; counts from 0.

#include "morvex/mesh/Geometry3D.h"

#include "morvex/catalogue/meshes_services.h"
#include "morvex/catalogue/meshes_tags.h"

namespace vx::morvex {

TMvxFace3D::TMvxFace3D() : TMvxGenericObject(MVX_CLASS_TFace3D) {}

TMvxGeometry3D::TMvxGeometry3D() : TMvxGenericObject(MVX_CLASS_TGeometry3D) {}

TMvxGeometry3D::~TMvxGeometry3D() {
    // Gives back the table reference that addFace took for each face; the shared pointers beside
    // them go with the vector.
    for (const auto& face : m_faces)
        THandleTable::instance().release(face.first);
}

void TMvxGeometry3D::addFace(std::shared_ptr<TMvxFace3D> Aface) {
    // The reference returned here belongs to the geometry and is held until its destructor runs.
    const int64_t ref = THandleTable::instance().add(Aface);
    std::lock_guard guard(m_facesLock);
    m_faces.emplace_back(ref, std::move(Aface));
}

int32_t TMvxGeometry3D::faceCount() const {
    std::lock_guard guard(m_facesLock);
    return static_cast<int32_t>(m_faces.size());
}

int64_t TMvxGeometry3D::faceAt(int32_t Aindex) const {
    // The lock spans both the range check and the reads, because addFace may move the vector's
    // storage while it grows.
    std::lock_guard guard(m_facesLock);
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_faces.size()))
        return 0;
    // This count is for the caller, who must release it; the geometry's own reference stays, so
    // asking again for the same index yields the same handle.
    THandleTable::instance().addRef(m_faces[Aindex].first);
    return m_faces[Aindex].first;
}

std::shared_ptr<TMvxGeometry3D> geometry3DOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxGeometry3D>(Aref, MVX_CLASS_TGeometry3D);
}

std::shared_ptr<TMvxFace3D> face3DOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxFace3D>(Aref, MVX_CLASS_TFace3D);
}

// Hands back the bare object rather than a handle: unlike addFace, nothing here enters it in the
// handle table.
std::shared_ptr<TMvxGenericObject> makeGeometry3D() {
    return std::make_shared<TMvxGeometry3D>();
}

std::shared_ptr<TMvxGenericObject> makeFace3D() {
    return std::make_shared<TMvxFace3D>();
}

int32_t geometry3DNumVertices(MvxRef Aself) {
    auto geometry = geometry3DOf(Aself);
    return geometry ? static_cast<int32_t>(geometry->m_vertices.size()) : 0;
}

// An index outside the vertices gives no handle (the binding reads the zero vertex).
MvxRef geometry3DVertex(MvxRef Aself, int32_t AvertexIndex) {
    auto geometry = geometry3DOf(Aself);
    if (!geometry || AvertexIndex < 0 || AvertexIndex >= static_cast<int32_t>(geometry->m_vertices.size()))
        return 0;
    // Passes the address of the stored record; the local shared pointer keeps the geometry alive
    // during the call.
    return mvx_Vertex_Create(&geometry->m_vertices[AvertexIndex]);
}

// An index outside the vertices leaves the out values as they were.
void geometry3DVertexAt(MvxRef Aself, double* aimX, double* aimY, double* aimZ, double* aimNX, double* aimNY,
                        double* aimNZ, double* aimU, double* aimV, int32_t AvertexIndex) {
    auto geometry = geometry3DOf(Aself);
    if (!geometry || AvertexIndex < 0 || AvertexIndex >= static_cast<int32_t>(geometry->m_vertices.size()))
        return;
    const TMvxVertex8& v = geometry->m_vertices[AvertexIndex];
    *aimX = v.x;
    *aimY = v.y;
    *aimZ = v.z;
    *aimNX = v.nx;
    *aimNY = v.ny;
    *aimNZ = v.nz;
    *aimU = v.u;
    *aimV = v.v;
}

int32_t geometry3DNumFaces(MvxRef Aself) {
    auto geometry = geometry3DOf(Aself);
    return geometry ? geometry->faceCount() : 0;
}

MvxRef geometry3DFaceAt(MvxRef Aself, int32_t AfaceIndex) {
    auto geometry = geometry3DOf(Aself);
    // The index is left to faceAt, which checks it under the same lock as the read. A check
    // against faceCount here would be a separate locking. 0 therefore means either a wrong handle
    // or a wrong index.
    return geometry ? geometry->faceAt(AfaceIndex) : 0;
}

// Counts corners of the outline, not of the triangles: a four-cornered face split in two gives 4
// here and 2 from face3DNumTriangles.
int32_t face3DNumIndices(MvxRef Aself) {
    auto face = face3DOf(Aself);
    return face ? static_cast<int32_t>(face->m_indices.size()) : 0;
}

// -1 for a corner the face does not have: no vertex has that index.
int32_t face3DIndexAt(MvxRef Aself, int32_t Aindex) {
    auto face = face3DOf(Aself);
    if (!face || Aindex < 0 || Aindex >= static_cast<int32_t>(face->m_indices.size()))
        return -1;
    // The value is a position in the geometry's m_vertices. The face holds no link to its
    // geometry, so the caller needs that handle too to reach the vertex.
    return face->m_indices[Aindex];
}

int32_t face3DNumTriangles(MvxRef Aself) {
    auto face = face3DOf(Aself);
    return face ? static_cast<int32_t>(face->m_triangles.size()) : 0;
}

// triangleAt checks the range and returns without writing, so a wrong index, like a wrong handle,
// leaves all three outputs untouched; callers should set them beforehand.
void face3DTriangleAt(MvxRef Aself, int32_t* aimA, int32_t* aimB, int32_t* aimC, int32_t AtriangleIndex) {
    if (auto face = face3DOf(Aself))
        triangleAt(face->m_triangles, AtriangleIndex, aimA, aimB, aimC);
}

int32_t face3DHasMaterial(MvxRef Aself) {
    // The material is no field of TMvxFace3D; it is asked for by attribute name through the
    // handle.
    return hasAttrRef(Aself, "Material");
}

} // namespace vx::morvex
