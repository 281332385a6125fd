/*
 * Stores a triangle mesh as three point lists (vertices, normals, UVWs) and a list of segments,
 * each a material with its own triangles, which refer to the points by index. A mesh is filled
 * through the extern "C" functions and read back through the free functions, both of which turn a
 * handle into a shared pointer first. Points and segments have to be added before the triangles
 * that name them, because a triangle is checked on entry. One mutex guards all the lists, and
 * reads hand out copies or new references, so nothing returned depends on the lock.
 */
#include "morvex/objectlibrary/MeshGeometry3D.h"

#include "morvex/Values.h"
#include "morvex/catalogue/object_library_services.h"
#include "morvex/catalogue/object_library_tags.h"

namespace vx::morvex {

TMvxMeshGeometry3D::TMvxMeshGeometry3D() : TMvxGenericObject(MVX_CLASS_TMeshGeometry3D) {}

// Gives back the reference addSegment took for each segment. No lock is taken: the functions below
// hold a shared pointer for the length of a call, so destruction cannot overlap one.
TMvxMeshGeometry3D::~TMvxMeshGeometry3D() {
    for (const TSegment& segment : m_segments)
        mvx_Release(segment.material);
}

// The result is the zero-based index that triangles use for this point: the third vertex added
// returns 2. Equal points are not merged, so each call yields a new index.
int32_t TMvxMeshGeometry3D::add(TList Alist, const MvxPoint3& Avalue) {
    std::lock_guard guard(m_meshLock);
    m_lists[Alist].push_back(Avalue);
    return static_cast<int32_t>(m_lists[Alist].size()) - 1;
}

// A material of 0 is accepted and makes a segment without one; any other handle must pass the
// material type check. The check comes before the AddRef, so a refusal with -1 leaves no reference
// behind.
int32_t TMvxMeshGeometry3D::addSegment(int64_t Amaterial) {
    if (Amaterial != 0 && mvx_IsType(Amaterial, MVX_CLASS_TSDK_Material) == 0)
        return -1;
    mvx_AddRef(Amaterial);
    std::lock_guard guard(m_meshLock);
    m_segments.push_back(TSegment{Amaterial, {}});
    return static_cast<int32_t>(m_segments.size()) - 1;
}

// Takes no lock itself, so the caller must already hold m_meshLock, as addTriangle does.
bool TMvxMeshGeometry3D::fits(const TTriple& Aindices, TList Alist) const {
    for (int32_t i : Aindices)
        if (i < 0 || static_cast<size_t>(i) >= m_lists[Alist].size())
            return false;
    return true;
}

// Checks and append share one lock, so the lists cannot change between them. With 4 vertices,
// positions 0, 1, 3 pass while 0, 1, 4 return -1, since 4 is not below the size. Normal and UVW
// indices are looked at only when their flag is set. A refused triangle changes nothing, and the
// index returned counts within its segment, not over the whole mesh.
int32_t TMvxMeshGeometry3D::addTriangle(int32_t Asegment, const TTriangle& Atriangle) {
    std::lock_guard guard(m_meshLock);
    if (Asegment < 0 || static_cast<size_t>(Asegment) >= m_segments.size() ||
        !fits(Atriangle.positions, Vertices) || (Atriangle.hasNormals && !fits(Atriangle.normals, Normals)) ||
        (Atriangle.hasUvws && !fits(Atriangle.uvws, Uvws)))
        return -1;
    auto& triangles = m_segments[Asegment].triangles;
    triangles.push_back(Atriangle);
    return static_cast<int32_t>(triangles.size()) - 1;
}

int32_t TMvxMeshGeometry3D::count(TList Alist) const {
    std::lock_guard guard(m_meshLock);
    return static_cast<int32_t>(m_lists[Alist].size());
}

// Avalue is left as it was when the index is out of range, so callers have to test the result.
bool TMvxMeshGeometry3D::at(TList Alist, int32_t Aindex, MvxPoint3& Avalue) const {
    std::lock_guard guard(m_meshLock);
    if (Aindex < 0 || static_cast<size_t>(Aindex) >= m_lists[Alist].size())
        return false;
    Avalue = m_lists[Alist][Aindex];
    return true;
}

int32_t TMvxMeshGeometry3D::segmentCount() const {
    std::lock_guard guard(m_meshLock);
    return static_cast<int32_t>(m_segments.size());
}

// The caller receives a reference of its own and must release it. It is added under the lock,
// while the segment still holds the material. An index out of range gives 0, the same answer as a
// segment without a material.
int64_t TMvxMeshGeometry3D::material(int32_t Asegment) const {
    std::lock_guard guard(m_meshLock);
    if (Asegment < 0 || static_cast<size_t>(Asegment) >= m_segments.size())
        return 0;
    const int64_t material = m_segments[Asegment].material;
    mvx_AddRef(material);
    return material;
}

int32_t TMvxMeshGeometry3D::triangleCount(int32_t Asegment) const {
    std::lock_guard guard(m_meshLock);
    if (Asegment < 0 || static_cast<size_t>(Asegment) >= m_segments.size())
        return 0;
    return static_cast<int32_t>(m_segments[Asegment].triangles.size());
}

bool TMvxMeshGeometry3D::triangle(int32_t Asegment, int32_t Aindex, TTriangle& Atriangle) const {
    std::lock_guard guard(m_meshLock);
    if (Asegment < 0 || static_cast<size_t>(Asegment) >= m_segments.size())
        return false;
    const auto& triangles = m_segments[Asegment].triangles;
    if (Aindex < 0 || static_cast<size_t>(Aindex) >= triangles.size())
        return false;
    // Copied out because a later addTriangle can reallocate the vector once the lock is released.
    Atriangle = triangles[Aindex];
    return true;
}

// Covers every vertex in the list, including those no triangle uses, and is computed anew on each
// call, so it follows later additions at the cost of a full scan under the lock.
MvxBox3 TMvxMeshGeometry3D::box() const {
    std::lock_guard guard(m_meshLock);
    MvxBox3 box{};
    for (const MvxPoint3& p : m_lists[Vertices])
        widenBox3(box, p);
    return box;
}

// Empty when the handle does not yield a mesh, which callers test before use. While held, the
// pointer keeps the mesh alive even if its handle is released elsewhere.
std::shared_ptr<TMvxMeshGeometry3D> meshGeometry3DOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxMeshGeometry3D>(Aref, MVX_CLASS_TMeshGeometry3D);
}

namespace {

int32_t countOf(int64_t Aself, TMvxMeshGeometry3D::TList Alist) {
    auto self = meshGeometry3DOf(Aself);
    return self ? self->count(Alist) : 0;
}

// Writes all three outputs or none: with a bad handle or index they keep the caller's values, so a
// caller can't tell a miss from the outputs alone.
void readAt(int64_t Aself, TMvxMeshGeometry3D::TList Alist, int32_t Aindex, double* Ax, double* Ay,
            double* Az) {
    MvxPoint3 value{};
    auto self = meshGeometry3DOf(Aself);
    if (!self || !self->at(Alist, Aindex, value))
        return;
    *Ax = value.x, *Ay = value.y, *Az = value.z;
}

void put(const TMvxMeshGeometry3D::TTriple& Avalues, int32_t* Aa, int32_t* Ab, int32_t* Ac) {
    *Aa = Avalues[0], *Ab = Avalues[1], *Ac = Avalues[2];
}

// The triangle, or false when there is none.
bool triangleOf(int64_t Aself, int32_t Asegment, int32_t Aindex, TMvxMeshGeometry3D::TTriangle& Atriangle) {
    auto self = meshGeometry3DOf(Aself);
    return self && self->triangle(Asegment, Aindex, Atriangle);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeMeshGeometry3D() {
    return std::make_shared<TMvxMeshGeometry3D>();
}

// A handle that is not a mesh still yields a new box object, built from a zeroed box, rather than
// 0.
MvxRef meshGeometryBox(MvxRef Aself) {
    auto self = meshGeometry3DOf(Aself);
    return newBox3(self ? self->box() : MvxBox3{});
}

int32_t meshGeometryNumVertices(MvxRef Aself) {
    return countOf(Aself, TMvxMeshGeometry3D::Vertices);
}

void meshGeometryVertexAt(MvxRef Aself, double* aimX, double* aimY, double* aimZ, int32_t AvertexIndex) {
    readAt(Aself, TMvxMeshGeometry3D::Vertices, AvertexIndex, aimX, aimY, aimZ);
}

int32_t meshGeometryNumNormals(MvxRef Aself) {
    return countOf(Aself, TMvxMeshGeometry3D::Normals);
}

void meshGeometryNormalAt(MvxRef Aself, double* aimX, double* aimY, double* aimZ, int32_t AnormalIndex) {
    readAt(Aself, TMvxMeshGeometry3D::Normals, AnormalIndex, aimX, aimY, aimZ);
}

int32_t meshGeometryNumUVWs(MvxRef Aself) {
    return countOf(Aself, TMvxMeshGeometry3D::Uvws);
}

void meshGeometryUVWAt(MvxRef Aself, double* aimU, double* aimV, double* aimW, int32_t AuvwIndex) {
    readAt(Aself, TMvxMeshGeometry3D::Uvws, AuvwIndex, aimU, aimV, aimW);
}

int32_t meshGeometryNumSegments(MvxRef Aself) {
    auto self = meshGeometry3DOf(Aself);
    return self ? self->segmentCount() : 0;
}

MvxRef meshSegmentMaterial(MvxRef Aself, int32_t AsegmentIndex) {
    auto self = meshGeometry3DOf(Aself);
    return self ? self->material(AsegmentIndex) : 0;
}

int32_t meshSegmentNumTriangles(MvxRef Aself, int32_t AsegmentIndex) {
    auto self = meshGeometry3DOf(Aself);
    return self ? self->triangleCount(AsegmentIndex) : 0;
}

void meshSegmentTrianglePositions(MvxRef Aself, int32_t* aimPositionA, int32_t* aimPositionB,
                                  int32_t* aimPositionC, int32_t AsegmentIndex, int32_t AtriangleIndex) {
    TMvxMeshGeometry3D::TTriangle triangle;
    if (triangleOf(Aself, AsegmentIndex, AtriangleIndex, triangle))
        put(triangle.positions, aimPositionA, aimPositionB, aimPositionC);
}

// Returns 0 both for a triangle that does not exist and for one stored without normals; the
// outputs are then untouched. On 1 they hold indices for meshGeometryNormalAt, not coordinates.
int32_t meshSegmentTriangleNormals(MvxRef Aself, int32_t* aimNormalX, int32_t* aimNormalY,
                                   int32_t* aimNormalZ, int32_t AsegmentIndex, int32_t AtriangleIndex) {
    TMvxMeshGeometry3D::TTriangle triangle;
    if (!triangleOf(Aself, AsegmentIndex, AtriangleIndex, triangle) || !triangle.hasNormals)
        return 0;
    put(triangle.normals, aimNormalX, aimNormalY, aimNormalZ);
    return 1;
}

int32_t meshSegmentTriangleUVWs(MvxRef Aself, int32_t* aimUVWA, int32_t* aimUVWB, int32_t* aimUVWC,
                                int32_t AsegmentIndex, int32_t AtriangleIndex) {
    TMvxMeshGeometry3D::TTriangle triangle;
    if (!triangleOf(Aself, AsegmentIndex, AtriangleIndex, triangle) || !triangle.hasUvws)
        return 0;
    put(triangle.uvws, aimUVWA, aimUVWB, aimUVWC);
    return 1;
}

// An item without a placement counts as placed at the origin, unrotated and unscaled, so a fresh
// identity matrix is returned in place of 0.
MvxRef meshItemPlacement(MvxRef Aself) {
    if (const int64_t placement = getAttrRef(Aself, "Placement"))
        return placement;
    // The identity equals its own transpose, so row or column order makes no difference here.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const MvxRef matrix = mvx_Matrix_Create();
    mvx_Matrix_Fill(matrix, identity);
    return matrix;
}

} // namespace vx::morvex

using namespace vx::morvex;

extern "C" {

int32_t mvx_MeshGeometry3D_AddVertex(MvxRef Amesh, double Ax, double Ay, double Az) {
    auto mesh = meshGeometry3DOf(Amesh);
    return mesh ? mesh->add(TMvxMeshGeometry3D::Vertices, MvxPoint3{Ax, Ay, Az}) : -1;
}

int32_t mvx_MeshGeometry3D_AddNormal(MvxRef Amesh, double Ax, double Ay, double Az) {
    auto mesh = meshGeometry3DOf(Amesh);
    return mesh ? mesh->add(TMvxMeshGeometry3D::Normals, MvxPoint3{Ax, Ay, Az}) : -1;
}

int32_t mvx_MeshGeometry3D_AddUVW(MvxRef Amesh, double Au, double Av, double Aw) {
    auto mesh = meshGeometry3DOf(Amesh);
    return mesh ? mesh->add(TMvxMeshGeometry3D::Uvws, MvxPoint3{Au, Av, Aw}) : -1;
}

int32_t mvx_MeshGeometry3D_AddSegment(MvxRef Amesh, MvxRef Amaterial) {
    auto mesh = meshGeometry3DOf(Amesh);
    return mesh ? mesh->addSegment(Amaterial) : -1;
}

// Each array given must hold three indices. Null Anormals or Auvws means the triangle has none,
// whereas null Apositions is refused with -1. The index ranges are left to addTriangle, which
// checks them under the lock.
int32_t mvx_MeshGeometry3D_AddTriangle(MvxRef Amesh, int32_t Asegment, const int32_t* Apositions,
                                       const int32_t* Anormals, const int32_t* Auvws) {
    auto mesh = meshGeometry3DOf(Amesh);
    if (!mesh || !Apositions)
        return -1;
    TMvxMeshGeometry3D::TTriangle triangle;
    std::copy(Apositions, Apositions + 3, triangle.positions.begin());
    // The assignment inside the condition is intended: it records the flag and decides the copy in
    // one step.
    if ((triangle.hasNormals = Anormals != nullptr))
        std::copy(Anormals, Anormals + 3, triangle.normals.begin());
    if ((triangle.hasUvws = Auvws != nullptr))
        std::copy(Auvws, Auvws + 3, triangle.uvws.begin());
    return mesh->addTriangle(Asegment, triangle);
}

// Both handles are checked before either attribute is written, so a return of 0 leaves the item as
// it was. Zero is allowed for either one and is passed on to the attribute.
int32_t mvx_MeshGeometry3DItem_Set(MvxRef Aitem, MvxRef Ageometry, MvxRef Aplacement) {
    if (mvx_ClassOf(Aitem) != MVX_CLASS_TMeshGeometry3DItem ||
        (Ageometry != 0 && !meshGeometry3DOf(Ageometry)) ||
        (Aplacement != 0 && mvx_ClassOf(Aplacement) != MVX_CLASS_MATRIX))
        return 0;
    setAttrRef(Aitem, "Geometry", Ageometry);
    setAttrRef(Aitem, "Placement", Aplacement);
    return 1;
}

} // extern "C"
