/*
 * Carries geometry, colours and materials between the engine's types and the scene's objects.
 * Polygons and plan meshes go through an engine tesselator, whose points become vertices when a
 * triangle first needs them; triangle meshes are copied directly, with shared or separate corners.
 * Towards IFC, the mesh items of an object become geometries, which are then added to a
 * representation under one matrix or many. Engine points count from 0 but scene vertices and items
 * from 1, so each crossing maps the number or adds 1.
 */
#include "scene/objects/UoglEngineConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/UDBArrays.h"
#include "core/UDBFloat2d.h"
#include "core/UDBSort.h"
#include "core/UoglPlane.h"
#include "engine/binding/ifc.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/renderer.h"
#include "engine/binding/styles.h"
#include "engine/binding/values.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {

namespace {

// The plane of a vertical wall: through the polygon's first point, "right" along the wall
// in plan, "up" straight up or down. Invalid when the points neither leave the first one in
// plan nor in height.
ToglPlane verticalPlane(const TPolygon3D& Apolygon) {
    // A plane returned before its directions are set is the invalid one, which callers test with
    // isValid.
    ToglPlane plane;
    const int32_t n = Apolygon.GetNumPoints();
    if (n < 1)
        return plane;
    const TFloat3d zero = Apolygon.GetPointAt(0);
    TFloat3d right{}, up{};
    bool haveRight = false, haveUp = false;
    for (int32_t i = 1; i < n && !(haveRight && haveUp); ++i) {
        const TFloat3d p = Apolygon.GetPointAt(i);
        const double dx = p.x - zero.x, dy = p.y - zero.y, dz = p.z - zero.z;
        // A point sets at most one direction. For (0,0,0), (4,0,0), (4,0,3) the second point makes
        // right (1,0,0) and the third makes up (0,0,1). The limit of 1e-8 also keeps the division
        // by length away from zero.
        if (!haveRight && std::hypot(dx, dy) > 1e-8) {
            const double length = std::hypot(dx, dy);
            right = makeFloat3d(dx / length, dy / length, 0.0);
            haveRight = true;
        } else if (!haveUp && std::fabs(dz) > 1e-8) {
            up = makeFloat3d(0.0, 0.0, dz > 0 ? 1.0 : -1.0);
            haveUp = true;
        }
    }
    // Both directions are needed: a level polygon never gets an up, so its plane stays invalid.
    if (haveRight && haveUp)
        plane.initNormally(zero, right, up);
    return plane;
}

// Maps the engine's 0-based point numbers to vertex numbers, making each point a vertex the
// first time a triangle uses it.
class TPointVertices {
public:
    // Amake runs once for each point number, and later triangles get the stored vertex. Triangles
    // (0,1,2) and (0,2,3) therefore share two corners and make four vertices, not six.
    template <class MakeVertex>
    int32_t vertexOf(int32_t Apoint, MakeVertex&& Amake) {
        int32_t vertex = 0;
        if (!m_map.get(Apoint, vertex)) {
            vertex = Amake(Apoint);
            m_map.add(Apoint, vertex);
        }
        return vertex;
    }

private:
    TDBSortIntIntMap m_map{64};
};

// Every triangle of the tesselator into Aindices, in order, its points made vertices by
// AmakeVertex the first time a triangle uses them.
template <class Tesselator, class MakeVertex>
void addTesselatedTriangles(const Tesselator& Atesselator, ToglObjectIndices& Aindices, bool Adir,
                            MakeVertex&& AmakeVertex) {
    const int32_t triangles = Atesselator.GetNumTriangles();
    // Room for all corners is made at once, so the list need not grow while triangles are added.
    Aindices.checkIncDimension(3 * triangles);
    TPointVertices map;
    for (int32_t t = 0; t < triangles; ++t) {
        int32_t a = 0, b = 0, c = 0;
        Atesselator.GetTriangleAt(a, b, c, t);
        // The three lookups are separate statements because each may create a vertex; as arguments
        // of one call their order would be unspecified, and so would the numbering of the
        // vertices.
        const int32_t va = map.vertexOf(a, AmakeVertex);
        const int32_t vb = map.vertexOf(b, AmakeVertex);
        const int32_t vc = map.vertexOf(c, AmakeVertex);
        Aindices.addTriangle(Adir, va, vb, vc);
    }
}

// The triangles of a 2-D tesselator that has triangulated Amesh; null when there are none.
std::unique_ptr<TPolygon2DTesselator> planTriangles(const TPolyMesh2D& Amesh) {
    auto tesselator = TPolygon2DTesselator::Factory::Get();
    if (!tesselator)
        return nullptr;
    tesselator->Triangulate(&Amesh);
    // The move is spelled out because a local inside a conditional expression is not moved
    // implicitly, and a unique_ptr cannot be copied.
    return tesselator->GetNumTriangles() > 0 ? std::move(tesselator) : nullptr;
}

} // namespace

// The result tells whether the tesselator could work on the polygon, not whether triangles were
// added. New vertices and indices are appended to those already there.
bool polygon3DTriangulateIntoItem(const TPolygon3D& Apolygon, ToglObject& Aobject,
                                  ToglObjectIndices& Aindices, int32_t Amode, double AscaleU, double AscaleV,
                                  bool Adir) {
    if (Apolygon.GetNumPoints() < 3)
        return false;
    auto tesselator = TPolygon3DTesselator::Factory::Get();
    if (!tesselator)
        return false;
    tesselator->AddPolygon(&Apolygon);
    if (!tesselator->Triangulate())
        return false;
    // A successful run without triangles still counts as success; the object and its indices are
    // left as they were.
    if (tesselator->GetNumTriangles() <= 0)
        return true;
    // In other modes the plane stays invalid, which sends each point to the plan mapping below.
    const ToglPlane wall = Amode == TRIANGULATE_WALL_MAPPING ? verticalPlane(Apolygon) : ToglPlane{};
    ToglVertices& vertices = Aobject.vertices();
    vertices.checkIncDimension(tesselator->GetNumPoints());
    addTesselatedTriangles(*tesselator, Aindices, Adir, [&](int32_t Apoint) {
        const TFloat3d p = tesselator->GetPointAt(Apoint);
        // Points off the wall's plane are mapped in plan like every point of other modes.
        TFloat2d local;
        // On the wall, u comes from local y and v from local x; in the plan mapping it is the
        // other way round, u from x and v from y.
        if (wall.isValid() && wall.getLocal(p, local))
            return vertices.add(p.x, p.y, p.z, local.y * AscaleU, local.x * AscaleV);
        return vertices.add(p.x, p.y, p.z, p.x * AscaleU, p.y * AscaleV);
    });
    return true;
}

bool polygon3DTriangulateIntoIndex(const TPolygon3D& Apolygon, ToglObject& Aobject, int32_t Aind,
                                   int32_t Amode, double AscaleU, double AscaleV, bool Adir) {
    return polygon3DTriangulateIntoItem(Apolygon, Aobject, Aobject.getItemIndices(Aind), Amode, AscaleU,
                                        AscaleV, Adir);
}

// Only an item made here is taken away again: an item the object had before stays its own.
bool polygon3DTriangulateInto(const TPolygon3D& Apolygon, ToglObject& Aobject, ToglMaterial* Amaterial,
                              int32_t Amode, double AscaleU, double AscaleV, bool Adir) {
    // Remembered because addTypedAndUse may return an item that was already there. With two items
    // before, a new one is number 3, and only a number above 2 may be deleted below.
    const int32_t before = Aobject.maxind();
    const int32_t ind = Aobject.addTypedAndUse(OGL_FACE_TRIANGLES, Amaterial);
    const bool result = polygon3DTriangulateIntoIndex(Apolygon, Aobject, ind, Amode, AscaleU, AscaleV, Adir);
    // An empty new item leaves no stray vertices behind, since vertices are made only for the
    // corners of triangles.
    if (ind > before && !Aobject.getItemIndices(ind).hasData())
        Aobject.deleteItem(ind);
    return result;
}

bool polyMesh2DTriangulateInto(const TPolyMesh2D& Amesh, ToglObject& Aobject, ToglMaterial* Amaterial,
                               const TGetZUVProc& AgetZUV) {
    // Triangulated before the object is touched, so a mesh that gives no triangles adds neither an
    // item nor vertices.
    auto tesselator = planTriangles(Amesh);
    if (!tesselator)
        return false;
    ToglObjectIndices& indices =
        Aobject.getItemIndices(Aobject.addTypedAndUse(OGL_FACE_TRIANGLES, Amaterial));
    ToglVertices& vertices = Aobject.vertices();
    vertices.checkIncDimension(tesselator->GetNumPoints());
    addTesselatedTriangles(*tesselator, indices, true, [&](int32_t Apoint) {
        const TFloat2d p = tesselator->GetPointAt(Apoint);
        // These values hold when AgetZUV is empty: height 0 and the plan position as texture
        // coordinates. The callback gets them by reference and may change only some of them.
        double z = 0.0, u = p.x, v = p.y;
        if (AgetZUV)
            AgetZUV(p, z, u, v);
        return vertices.add(p, z, u, v);
    });
    return true;
}

// Both lists are appended to, and on failure neither is changed. The indices are the numbers
// Apoints.add returned, so they remain right when Apoints already held points.
bool polyMesh2DTriangulateToLists(const TPolyMesh2D& Amesh, TDBFloat2d& Apoints, TDBInt& Aindices) {
    auto tesselator = planTriangles(Amesh);
    if (!tesselator)
        return false;
    const int32_t triangles = tesselator->GetNumTriangles();
    Aindices.checkIncDimension(3 * triangles);
    TPointVertices map;
    auto makePoint = [&](int32_t Apoint) { return Apoints.add(tesselator->GetPointAt(Apoint)); };
    for (int32_t t = 0; t < triangles; ++t) {
        int32_t a = 0, b = 0, c = 0;
        tesselator->GetTriangleAt(a, b, c, t);
        // The braced list fixes the order a, b, c, which keeps the corners in the tesselator's
        // order.
        for (const int32_t point : {a, b, c})
            Aindices.add(map.vertexOf(point, makePoint));
    }
    return true;
}

std::unique_ptr<ToglObject> meshToObject(const TMesh& Amesh, ToglMaterial* Amaterial, bool Aseparate) {
    if (Amesh.GetNumOfTriangles() <= 0)
        return nullptr;
    auto object = std::make_unique<ToglObject>(8);
    meshAddItemToObject(Amesh, *object, Amaterial, Aseparate);
    return object;
}

void meshAddItemToObject(const TMesh& Amesh, ToglObject& Aobject, ToglMaterial* Amaterial, bool Aseparate) {
    // Tested before addAndUse, so an empty mesh does not leave an empty item in the object.
    if (Amesh.GetNumOfTriangles() <= 0)
        return;
    meshAddToObject(Amesh, Aobject, Aobject.addAndUse(OGL_FACE_TRIANGLES, Amaterial), Aseparate);
}

void meshAddToObject(const TMesh& Amesh, ToglObject& Aobject, int32_t Aind, bool Aseparate) {
    const int32_t triangles = Amesh.GetNumOfTriangles();
    if (triangles <= 0)
        return;
    ToglVertices& vertices = Aobject.vertices();
    ToglObjectIndices& indices = Aobject.getItemIndices(Aind);
    indices.checkIncDimension(3 * triangles);
    // Each triangle gets three vertices of its own, so nothing set at one corner reaches a
    // neighbour. A cube of 12 triangles takes 36 vertices this way, against 8 when its corners are
    // shared.
    if (Aseparate) {
        vertices.checkIncDimension(3 * triangles);
        for (int32_t t = 0; t < triangles; ++t) {
            int32_t corner[3] = {0, 0, 0};
            Amesh.GetTriangleIndicesAt(corner[0], corner[1], corner[2], t);
            int32_t vertex[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
                vertex[k] = vertices.add(Amesh.GetPointAt(corner[k]), 0.0, 0.0);
            indices.addTriangle(true, vertex[0], vertex[1], vertex[2]);
        }
        return;
    }
    // Read before the points are added, because it is the offset of this mesh within the object's
    // vertices.
    const int32_t n = vertices.maxind();
    auto points = Amesh.GetPoints();
    if (!points)
        return;
    pointArrayAddVertices(*points, vertices);
    for (int32_t t = 0; t < triangles; ++t) {
        int32_t a = 0, b = 0, c = 0;
        Amesh.GetTriangleIndicesAt(a, b, c, t);
        // Mesh points count from 0 and vertices from 1: with 10 vertices before, point 0 becomes
        // vertex 11. This holds only as long as pointArrayAddVertices adds each point in order,
        // without merging or leaving any out.
        indices.addTriangle(true, n + a + 1, n + b + 1, n + c + 1);
    }
}

void pointArrayAddVertices(const TPointD3Array& Apoints, ToglVertices& Avertices) {
    const int32_t count = Apoints.Size();
    Avertices.checkIncDimension(count);
    for (int32_t i = 0; i < count; ++i)
        Avertices.add(Apoints.GetAt(i), 0.0, 0.0);
}

void pointArrayAddVerticesTransformed(const TPointD3Array& Apoints, ToglVertices& Avertices,
                                      const TMatrix& Amatrix) {
    const int32_t count = Apoints.Size();
    Avertices.checkIncDimension(count);
    const TMatrix& m = Amatrix;
    for (int32_t i = 0; i < count; ++i) {
        const TFloat3d p = Apoints.GetAt(i);
        TFloat3d moved;
        // The matrix is stored by columns, with the shift in elements 12 to 14. A pure shift by
        // (10, 20, 30) takes (1, 2, 3) to (11, 22, 33). Elements 3, 7, 11 and 15 are not read, so
        // the matrix has to be affine.
        moved.x = m[12] + m[0] * p.x + m[4] * p.y + m[8] * p.z;
        moved.y = m[13] + m[1] * p.x + m[5] * p.y + m[9] * p.z;
        moved.z = m[14] + m[2] * p.x + m[6] * p.y + m[10] * p.z;
        Avertices.add(moved, 0.0, 0.0);
    }
}

// The alpha of Acolor is dropped; the result has the fourth component fixed at 1.
std::unique_ptr<TColor4> color4FromOglColor(const ToglColor& Acolor) {
    return std::make_unique<TColor4>(Acolor.r, Acolor.g, Acolor.b, 1.0);
}

int32_t color4ToInteger(const TColor4& Acolor, bool AwindowsOrder) {
    const int32_t red = Acolor.GetRedByte(), green = Acolor.GetGreenByte(), blue = Acolor.GetBlueByte();
    // Red 0x12, green 0x34 and blue 0x56 give 0x563412 in Windows order and 0x123456 otherwise.
    return AwindowsOrder ? (blue << 16) | (green << 8) | red : (red << 16) | (green << 8) | blue;
}

// A source without a location gives an empty text. The slashes are turned after resolving, so
// "a/b.png" comes out as "a\b.png".
std::string imageSourceResolvedText(const TImageSource& AimageSource) {
    const auto location = AimageSource.GetLocation();
    std::string text = location ? location->GetResolved() : std::string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

namespace {

int32_t materialColorWord(const TMaterial& Amaterial) {
    const auto color = Amaterial.GetColor();
    // A material without a colour gives 0, the same word as black.
    return color ? color4ToInteger(*color, false) : 0;
}

} // namespace

std::string materialDisplayName(const TMaterial& Amaterial) {
    std::string name = Amaterial.GetName();
    if (!name.empty())
        return name;
    // The text needs 7 characters, 6 hexadecimal digits and the closing zero, 14 in all. Pure red
    // gives "Farbe $FF0000".
    char text[16];
    std::snprintf(text, sizeof(text), "Farbe $%06X", static_cast<unsigned>(materialColorWord(Amaterial)));
    return text;
}

ToglMaterial* materialToOglMaterial(const TMaterial& Amaterial, uint16_t Aflags) {
    // Of Amaterial only the colour goes over; its name is not passed on.
    return oglMaterials->addC(static_cast<uint32_t>(materialColorWord(Amaterial)), Aflags, 1, 1.0f);
}

} // namespace vx

namespace vx {

std::vector<std::unique_ptr<TIfcGeometry3D>> oglObjectToIfcGeometries(const ToglObject& Aobject,
                                                                      const ToglColor& AtextureColor) {
    std::vector<std::unique_ptr<TIfcGeometry3D>> geometries;
    const ToglVertices& vertices = Aobject.vertices();
    if (!vertices.hasData())
        return geometries;
    // One vertex buffer serves all items, because their indices refer to the vertices of the whole
    // object.
    const auto vertexBuffer = TVRE_Vertices::Factory::Get(vertices.maxind(), vertices.getItems());
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const ToglObjectData& item = *Aobject.getItemData(i);
        // Items that are no mesh are passed over, as are those for which no geometry can be made,
        // so a position in the result does not tell the item number.
        if (!item.isVREMesh())
            continue;
        const auto indexBuffer = TVRE_Indices::Factory::Get(item.indices->maxind(), item.indices->getItems());
        auto geometry = TIfcGeometry3D::Factory::GetBrep(vertexBuffer.get(), indexBuffer.get());
        if (!geometry)
            continue;
        if (item.material) {
            // An item without a material still yields a geometry, only with no material set on it.
            auto material = TIfcMaterial::Factory::Get(item.material->getConstruction(' '));
            // A textured material is given the caller's AtextureColor, as only one solid colour is
            // set here; others keep their own colour.
            const auto colour =
                color4FromOglColor(item.material->hasTexture() ? AtextureColor : item.material->color());
            material->SetSolidColor(colour.get());
            geometry->SetMaterial(material.get());
        }
        geometries.push_back(std::move(geometry));
    }
    return geometries;
}

void ifcAddSegments(const std::vector<std::unique_ptr<TIfcGeometry3D>>& Ageometries,
                    const TMatrix& AlocalToGlobal, TIfcRepresentation& Arepresentation) {
    // The vector keeps ownership and lends out raw pointers, which lets the same geometries be
    // added again under another matrix.
    for (const auto& geometry : Ageometries)
        Arepresentation.AddSegment(AlocalToGlobal, geometry.get());
}

void ifcAddInstancedSegments(const std::vector<std::unique_ptr<TIfcGeometry3D>>& Ageometries,
                             const ToglInstanzStatic& Ainstances, TIfcRepresentation& Arepresentation) {
    // The geometries are added once for each instance: 3 instances of 2 geometries make 6
    // segments, without converting the object again.
    for (int32_t i = 1; i <= Ainstances.maxind(); ++i)
        ifcAddSegments(Ageometries, Ainstances.getItemData(i)->m_matrix, Arepresentation);
}

void oglObjectToIfcRepresentation(const ToglObject& Aobject, const ToglColor& AtextureColor,
                                  const TMatrix& AlocalToGlobal, TIfcRepresentation& Arepresentation) {
    // The temporary vector lives until the call has returned, so the pointers lent out are valid
    // while the segments are added.
    ifcAddSegments(oglObjectToIfcGeometries(Aobject, AtextureColor), AlocalToGlobal, Arepresentation);
}

void ifcAddOglObject(TIfcObject& AifcObject, const ToglObject& Aobject, const TMatrix& AlocalToGlobal,
                     const ToglColor& AtextureColor) {
    auto representation = TIfcRepresentation::Factory::Get();
    // The representation is filled before it is attached, and it is attached even if the object
    // yields no geometry.
    oglObjectToIfcRepresentation(Aobject, AtextureColor, AlocalToGlobal, *representation);
    AifcObject.AddRepresentation(representation.get());
}

void ifcAddPropertySets(TIfcObject& AifcObject, const std::vector<std::unique_ptr<TIfcPropertySet>>& Asets) {
    for (const auto& set : Asets)
        AifcObject.AddPropertySet(set.get());
}

std::string bimIfcObjectTypeText(const TBIMObject* AbimObject) {
    // A null object and one without the attribute both end in "Unknown"; the null test has to come
    // first.
    if (AbimObject && AbimObject->HasValue(TBIM_ATTRIBUTE_IFC_OBJECT_TYPE))
        return AbimObject->GetUString(TBIM_ATTRIBUTE_IFC_OBJECT_TYPE);
    return "Unknown";
}

void ifcFillFromBIM(TIfcObject& AifcObject, const TBIMObject* AbimObject, int32_t AresolveReferenceCounter) {
    // Without a BIM object AifcObject is left unchanged.
    if (AbimObject)
        AifcObject.FillPropertiesFromBIM(AbimObject, AresolveReferenceCounter);
}

} // namespace vx
