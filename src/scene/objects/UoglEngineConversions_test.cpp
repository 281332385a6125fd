/*
 * Runs the engine conversions on small shapes whose results can be worked out by hand. The fixture
 * reads the engine's count of live references around a test and sets up the registries in between,
 * so a conversion with correct values still fails when it keeps a reference. Helper functions
 * build the input; the tests convert it and read the result back through 1-based vertex numbers,
 * comparing positions, signed areas or volumes, with numpy as the judge for the matrix case.
 * Several targets already hold a vertex or point before the conversion, so numbers that are not
 * offset by the existing content show up.
 */
#include "scene/objects/UoglEngineConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "RecordingOglEngine.h"
#include "TestSupport.h"
#include "core/UDBArrays.h"
#include "core/UDBFloat2d.h"
#include "engine/binding/ifc.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/styles.h"
#include "engine/binding/values.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {
namespace {

// Every conversion gives back the engine references it took, the registries' included.
class oglEngineConversions : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the registries exist, so the references they take are part of what must be
        // given back by the end.
        m_live = mvx_LiveReferences();
        createOglRegistries();
    }
    void TearDown() override {
        // Has to come before the comparison: what the registries hold was taken after m_live was
        // read. The test body has returned by now, so its local engine objects are already
        // released.
        freeOglRegistries();
        EXPECT_EQ(mvx_LiveReferences(), m_live) << "engine references left behind";
    }
    // Needs the registry that SetUp creates, so it can only be called from a running test. The
    // tests use the pointer without ever deleting it.
    static ToglMaterial* red() { return oglMaterials->add(nullptr, ToglColor{1, 0, 0, 1}, 417, 0, 1.0f); }

    // The triangles of an item as corner positions, in order.
    static std::vector<TFloat3d> corners(const ToglObject& Aobject, int32_t Aind) {
        // Looks up a position for every index entry, so a vertex used by two triangles appears
        // twice in the result. That makes the list independent of sharing, and separate and shared
        // meshes can be held against the same expectation.
        std::vector<TFloat3d> result;
        const ToglObjectIndices& indices = Aobject.getItemIndices(Aind);
        for (int32_t i = 1; i <= indices.maxind(); ++i) {
            TFloat3d p;
            Aobject.vertices().getVertex(indices.getIndex(i), p);
            result.push_back(p);
        }
        return result;
    }

private:
    int64_t m_live = 0;
};

// Two triangles over four points, the points given in another order than they are used.
std::unique_ptr<TMesh> twoTriangles() {
    auto mesh = TMesh::Factory::Get();
    for (const TFloat3d& p :
         {makeFloat3d(1, 1, 2), makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 1), makeFloat3d(0, 1, 1)})
        mesh->AddPoint(p);
    // Engine indices count from 0, so this is (0,0,0), (1,0,1), (1,1,2), and the next triangle is
    // (0,0,0), (1,1,2), (0,1,1). Since the first index used is 1 and not 0, a conversion that
    // ignored the indices and took the points in stored order would give other corners.
    mesh->AddTriangle(1, 2, 0);
    mesh->AddTriangle(1, 0, 3);
    return mesh;
}

TEST_F(oglEngineConversions, MeshTrianglesSeparateOrSharedAfterTheVerticesThereWere) {
    auto mesh = twoTriangles();
    const std::vector<TFloat3d> expected = {makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 1), makeFloat3d(1, 1, 2),
                                            makeFloat3d(0, 0, 0), makeFloat3d(1, 1, 2), makeFloat3d(0, 1, 1)};
    struct TCase {
        bool separate;
        int32_t vertices;
    };
    // Two triangles with three vertices of their own make 6; shared, the mesh's 4 points are
    // enough. In the shared case, behind the one earlier vertex, engine point i becomes vertex i +
    // 2, so triangle (1, 2, 0) is entered as 3, 4, 2.
    for (const TCase c : {TCase{true, 6}, TCase{false, 4}}) {
        SCOPED_TRACE(c.separate);
        ToglObject object;
        object.vertices().add(9, 9, 9, 0, 0); // a vertex from before: numbers continue after it
        const int32_t item = object.addAndUse(OGL_FACE_TRIANGLES, nullptr);
        meshAddToObject(*mesh, object, item, c.separate);
        EXPECT_EQ(object.vertices().maxind(), 1 + c.vertices);
        const std::vector<TFloat3d> got = corners(object, item);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].x, expected[k].x) << k;
            EXPECT_EQ(got[k].y, expected[k].y) << k;
            EXPECT_EQ(got[k].z, expected[k].z) << k;
        }
        // Starts at 2 to pass over the vertex that was there before. The mesh brings no texture
        // coordinates along, and the new vertices must hold zeros.
        for (int32_t v = 2; v <= object.vertices().maxind(); ++v) {
            TFloat2d uv;
            object.vertices().getUV(v, uv);
            EXPECT_EQ(uv.x, 0.0);
            EXPECT_EQ(uv.y, 0.0);
        }
    }
}

TEST_F(oglEngineConversions, MeshObjectsOnlyForMeshesWithTriangles) {
    auto empty = TMesh::Factory::Get();
    // One point but no triangle: it is the triangle count that decides, not whether the mesh has
    // points. The object given to meshAddItemToObject must not be left with an empty item either.
    empty->AddPoint(makeFloat3d(1, 2, 3));
    EXPECT_EQ(meshToObject(*empty, red(), true), nullptr);
    ToglObject object;
    meshAddItemToObject(*empty, object, red(), false);
    EXPECT_EQ(object.maxind(), 0);

    ToglMaterial* material = red();
    auto mesh = twoTriangles();
    auto made = meshToObject(*mesh, material, false);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->maxind(), 1);
    EXPECT_EQ(made->getItemData(1)->material, material);
    EXPECT_EQ(made->getItemData(1)->typ, OGL_FACE_TRIANGLES);
    EXPECT_EQ(made->getItemIndices(1).maxind(), 6);
    // A second item every time, also of the same material.
    meshAddItemToObject(*mesh, *made, material, true);
    EXPECT_EQ(made->maxind(), 2);
    // 4 shared vertices from the first call and 6 separate ones from the second; the second item
    // does not reuse the vertices of the first.
    EXPECT_EQ(made->vertices().maxind(), 10);
}

std::unique_ptr<TPolygon3D> polygon3D(const std::vector<TFloat3d>& Apoints) {
    auto polygon = TPolygon3D::Factory::Get();
    for (const TFloat3d& p : Apoints)
        polygon->Add(p);
    return polygon;
}

// A wall 5 long in plan along (0.8, 0.6) and 2 high: mapped from its own plane in mode 3,
// texture u from the height and v from the distance along the wall; in plan otherwise.
TEST_F(oglEngineConversions, WallTexturesFollowTheirPlaneInMode3) {
    auto wall = polygon3D({makeFloat3d(10, 20, 100), makeFloat3d(14, 23, 100), makeFloat3d(14, 23, 102),
                           makeFloat3d(10, 20, 102)});
    struct TCase {
        int32_t mode;
        double scaleU, scaleV;
    };
    // For the corner (14, 23, 102) mode 3 gives u = 2 * 0.5 = 1 and v = 5 * 2 = 10, while mode 1
    // gives u = 14 * 0.5 = 7 and v = 23 * 2 = 46. With scales of zero every coordinate must come
    // out as 0.
    for (const TCase c : {TCase{3, 0.5, 2.0}, TCase{1, 0.5, 2.0}, TCase{1, 0.0, 0.0}}) {
        SCOPED_TRACE(c.mode);
        ToglObject object;
        ASSERT_TRUE(polygon3DTriangulateInto(*wall, object, red(), c.mode, c.scaleU, c.scaleV, true));
        ASSERT_EQ(object.maxind(), 1);
        EXPECT_EQ(object.vertices().maxind(), 4); // the corners are shared
        EXPECT_EQ(object.getItemIndices(1).maxind(), 6);
        for (int32_t v = 1; v <= 4; ++v) {
            TFloat3d p;
            TFloat2d uv;
            object.vertices().getVertex(v, p);
            object.vertices().getUV(v, uv);
            // Distance in plan from the wall's first corner. Together with the height above 100
            // this fixes the origin of the mapping at that corner, so the texture does not depend
            // on where the wall stands in the world.
            const double along = std::hypot(p.x - 10, p.y - 20);
            const double u = c.mode == 3 ? (p.z - 100) * c.scaleU : p.x * c.scaleU;
            const double w = c.mode == 3 ? along * c.scaleV : p.y * c.scaleV;
            EXPECT_NEAR(uv.x, u, 1e-5) << v;
            EXPECT_NEAR(uv.y, w, 1e-5) << v;
        }
    }
}

TEST_F(oglEngineConversions, TooFewPointsLeaveNoItemBehind) {
    auto line = polygon3D({makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0)});
    ToglObject object;
    EXPECT_FALSE(polygon3DTriangulateInto(*line, object, red(), 1, 1, 1, true));
    EXPECT_EQ(object.maxind(), 0);
    // The refusal must come before any vertex is written, otherwise unused vertices would stay in
    // the object.
    EXPECT_EQ(object.vertices().maxind(), 0);
    // An item the object had before stays, even when nothing arrives in it.
    ToglMaterial* material = red();
    // Same material as in the call below, so the conversion finds this item and does not make one.
    // Only an item made by the call itself may be removed when it stays empty.
    object.addAndUse(OGL_FACE_TRIANGLES, material);
    EXPECT_FALSE(polygon3DTriangulateInto(*line, object, material, 1, 1, 1, true));
    EXPECT_EQ(object.maxind(), 1);
}

// A square with a square hole: eight corners, eight triangles, each corner a vertex once.
std::unique_ptr<TPolyMesh2D> squareWithHole() {
    // The outer ring runs counter-clockwise and the hole clockwise. The area left is 16 - 4 = 12,
    // which the triangulation tests add up again from the triangles.
    auto mesh = TPolyMesh2D::Factory::Get();
    TPolygon2D outer, hole;
    for (const TFloat2d& p : {makeFloat2d(0, 0), makeFloat2d(4, 0), makeFloat2d(4, 4), makeFloat2d(0, 4)})
        outer.Add(p);
    for (const TFloat2d& p : {makeFloat2d(1, 1), makeFloat2d(1, 3), makeFloat2d(3, 3), makeFloat2d(3, 1)})
        hole.Add(p);
    mesh->Add(&outer);
    mesh->Add(&hole);
    return mesh;
}

double planArea(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Ac) {
    // Signed: positive for counter-clockwise corners, negative for clockwise ones. (0,0), (4,0),
    // (4,4) gives 0.5 * (4 * 4 - 4 * 0) = 8. A triangle turned the wrong way is therefore
    // subtracted and spoils the total instead of going unnoticed.
    return 0.5 * ((Ab.x - Aa.x) * (Ac.y - Aa.y) - (Ac.x - Aa.x) * (Ab.y - Aa.y));
}

TEST_F(oglEngineConversions, PlanPolygonsTriangulateWithHeightsAndTextureFromTheCallback) {
    auto mesh = squareWithHole();
    for (const bool callback : {true, false}) {
        SCOPED_TRACE(callback);
        ToglObject object;
        // Left empty in the second round, which must then give height 0 and the plan position
        // itself as texture coordinates.
        TGetZUVProc getZUV;
        if (callback)
            getZUV = [](const TFloat2d& Ap, double& Az, double& Au, double& Av) {
                // Gives a different height at each of the eight corners, so a value stored at the
                // wrong vertex is noticed: (3, 1) gets height 13, u = -3 and v = 2. The values are
                // small whole numbers, which singles hold exactly, so the checks below can compare
                // without a tolerance.
                Az = Ap.x + 10 * Ap.y;
                Au = -Ap.x;
                Av = 2 * Ap.y;
            };
        ASSERT_TRUE(polyMesh2DTriangulateInto(*mesh, object, red(), getZUV));
        EXPECT_EQ(object.vertices().maxind(), 8);
        const ToglObjectIndices& indices = object.getItemIndices(1);
        ASSERT_EQ(indices.maxind(), 24);
        double area = 0;
        for (int32_t i = 1; i <= indices.maxind(); i += 3) {
            TFloat2d p[3];
            for (int k = 0; k < 3; ++k)
                object.vertices().getVertex(indices.getIndex(i + k), p[k]);
            area += planArea(p[0], p[1], p[2]);
        }
        EXPECT_NEAR(area, 12.0, 1e-9); // counter-clockwise, the hole left out
        for (int32_t v = 1; v <= 8; ++v) {
            TFloat3d p;
            TFloat2d uv;
            object.vertices().getVertex(v, p);
            object.vertices().getUV(v, uv);
            EXPECT_EQ(p.z, callback ? p.x + 10 * p.y : 0.0);
            EXPECT_EQ(uv.x, callback ? -p.x : p.x);
            EXPECT_EQ(uv.y, callback ? 2 * p.y : p.y);
        }
    }
    // Nothing to triangulate: false, nothing added.
    ToglObject object;
    auto none = TPolyMesh2D::Factory::Get();
    EXPECT_FALSE(polyMesh2DTriangulateInto(*none, object, red(), nullptr));
    EXPECT_EQ(object.maxind(), 0);
}

TEST_F(oglEngineConversions, PlanTriangulationIntoListsNumbersEachPointOnce) {
    auto mesh = squareWithHole();
    TDBFloat2d points;
    points.add(-1, -1); // numbers continue after what the list held
    TDBInt indices;
    ASSERT_TRUE(polyMesh2DTriangulateToLists(*mesh, points, indices));
    EXPECT_EQ(points.maxind(), 9);
    ASSERT_EQ(indices.maxind(), 24);
    double area = 0;
    for (int32_t i = 1; i <= indices.maxind(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            // Point 1 is the one the list held before, so the eight new corners must be numbered 2
            // to 9. A 1 here would mean that the numbers were not offset.
            EXPECT_GE(indices.getItemData(i + k), 2);
            EXPECT_LE(indices.getItemData(i + k), 9);
        }
        area += planArea(*points.getItemData(indices.getItemData(i)),
                         *points.getItemData(indices.getItemData(i + 1)),
                         *points.getItemData(indices.getItemData(i + 2)));
    }
    EXPECT_NEAR(area, 12.0, 1e-9);
    auto none = TPolyMesh2D::Factory::Get();
    // The lists still hold the first result; a call without triangles must leave them as they are.
    EXPECT_FALSE(polyMesh2DTriangulateToLists(*none, points, indices));
    EXPECT_EQ(points.maxind(), 9);
}

// numpy applies the matrix as OpenGL does: column-major, the translation in the last column.
constexpr const char* APPLY = R"(
import sys, numpy
m = numpy.array([float(v) for v in sys.argv[1].split()], dtype=numpy.float32).astype(float).reshape(4, 4).T
for p in numpy.array([float(v) for v in sys.argv[2].split()]).reshape(-1, 3):
    q = m @ numpy.append(p, 1.0)
    print(repr(float(q[0])), repr(float(q[1])), repr(float(q[2])))
)";

TEST_F(oglEngineConversions, PointArraysBecomeVerticesPlainOrMovedByAMatrix) {
    TPointD3Array array;
    const std::vector<TFloat3d> points = {makeFloat3d(1, 2, 3), makeFloat3d(-4, 0.5, 10),
                                          makeFloat3d(7, -8, 0)};
    std::ostringstream xyz;
    for (const TFloat3d& p : points) {
        array.Add(p);
        xyz << p.x << ' ' << p.y << ' ' << p.z << ' ';
    }
    ToglVertices plain;
    plain.add(0, 0, 0, 0, 0);
    pointArrayAddVertices(array, plain);
    ASSERT_EQ(plain.maxind(), 4);
    for (int32_t i = 0; i < 3; ++i) {
        TFloat3d p;
        // One step because vertex numbers start at 1, another because of the vertex added
        // beforehand.
        plain.getVertex(i + 2, p);
        EXPECT_EQ(p.x, points[i].x);
        EXPECT_EQ(p.y, points[i].y);
        EXPECT_EQ(p.z, points[i].z);
    }

    // A rotation about z by 30 degrees, scaled by 2 in z, moved by (100, 200, 300).
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    // Column by column: elements 0 to 2 are the image of the x axis, and 12 to 14 the translation.
    // The point (1, 2, 3) goes to x = 0.866 - 1 + 100 = 99.866, y = 0.5 + 1.732 + 200 = 202.232
    // and z = 2 * 3 + 300 = 306. A transposed matrix would turn the other way and lose the
    // translation.
    const TMatrix m = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 2, 0, 100, 200, 300, 1};
    std::ostringstream matrix;
    // Nine significant digits bring a single back unchanged from text, so numpy works with the
    // same matrix as the conversion. The stream's default of six would add an error of its own.
    matrix.precision(9);
    for (float v : m)
        matrix << v << ' ';
    ToglVertices moved;
    pointArrayAddVerticesTransformed(array, moved, m);
    ASSERT_EQ(moved.maxind(), 3);
    std::istringstream judged(test::runPython(APPLY, {matrix.str(), xyz.str()}));
    for (int32_t i = 1; i <= 3; ++i) {
        double x = 0, y = 0, z = 0;
        // Stops the test when the script printed too little, instead of comparing against zeros.
        ASSERT_TRUE(judged >> x >> y >> z);
        TFloat3d p;
        moved.getVertex(i, p);
        // Vertices keep singles.
        EXPECT_NEAR(p.x, x, 1e-4);
        EXPECT_NEAR(p.y, y, 1e-4);
        EXPECT_NEAR(p.z, z, 1e-4);
    }
}

TEST_F(oglEngineConversions, ColoursAreOpaqueAndPackInEitherOrder) {
    const auto colour = color4FromOglColor(ToglColor{1, 0, 0, 0.25f});
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetAlpha(), 1.0);
    // Pure red is 0x000000FF in Windows order, which is 255, and 0x00FF0000 otherwise, which is
    // 16711680.
    EXPECT_EQ(color4ToInteger(*colour, true), 255);
    EXPECT_EQ(color4ToInteger(*colour, false), 16711680);
    // Three different bytes, so swapped channels cannot cancel out. Dividing by 255 may leave a
    // value slightly beside the whole step, and packing must still return the same byte: 0x12 must
    // not become 0x11.
    const auto mixed = color4FromOglColor(ToglColor{0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0});
    EXPECT_EQ(color4ToInteger(*mixed, false), 0x123456);
    EXPECT_EQ(color4ToInteger(*mixed, true), 0x563412);
}

TEST_F(oglEngineConversions, MaterialNamesPathsAndRegistryMaterials) {
    struct Case {
        const char* name;
        double r, g, b;
        const char* shown;
    } cases[] = {
        {"", 1, 0, 0, "Farbe $FF0000"},
        {"", 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, "Farbe $123456"},
        {"", 0, 0, 0, "Farbe $000000"},
        {"Ziegel", 1, 0, 0, "Ziegel"},
    };
    // The unnamed cases fix the format at six hexadecimal digits with leading zeros, black being
    // $000000. A material with a name shows nothing of its colour.
    for (const Case& c : cases) {
        TColor4 colour(c.r, c.g, c.b, 1);
        auto material = TMaterial::Factory::Get(&colour);
        material->SetName(c.name);
        EXPECT_EQ(materialDisplayName(*material), c.shown) << c.shown;
    }

    // The registry's colour material: found again, not added twice.
    TColor4 red(1, 0, 0, 1);
    auto material = TMaterial::Factory::Get(&red);
    ToglMaterial* ogl = materialToOglMaterial(*material, 417);
    ASSERT_NE(ogl, nullptr);
    EXPECT_EQ(ogl->color().r, 1.0f);
    EXPECT_EQ(ogl->color().g, 0.0f);
    EXPECT_EQ(ogl->color().b, 0.0f);
    EXPECT_EQ(ogl->flags(), 417);
    EXPECT_EQ(ogl->blendmode(), 1);
    EXPECT_EQ(ogl->linewidth(), 1.0f);
    EXPECT_EQ(materialToOglMaterial(*material, 417), ogl);
    // The flags are part of what identifies a material in the registry: same colour, other flags,
    // other material.
    EXPECT_NE(materialToOglMaterial(*material, 0), ogl);

    TLocation location("/survey/textures/gravel.png");
    TTexture texture(&location);
    EXPECT_EQ(imageSourceResolvedText(*texture.GetImageSource()), "\\survey\\textures\\gravel.png");
    EXPECT_EQ(imageSourceResolvedText(TImageSource()), "");
}

// A unit cube's eight corners and twelve outward triangles (1-based), added to a new item.
int32_t addCube(ToglObject& Aobject, ToglMaterial* Amaterial, float Ax) {
    // The triangle table below counts the cube's own corners from 1, so the vertices already
    // present are added to every number. For a second cube base is 8, and the triangle 1, 3, 2
    // becomes 9, 11, 10.
    const int32_t base = Aobject.vertices().maxind();
    for (const auto& p :
         {makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), makeFloat3d(1, 1, 0), makeFloat3d(0, 1, 0),
          makeFloat3d(0, 0, 1), makeFloat3d(1, 0, 1), makeFloat3d(1, 1, 1), makeFloat3d(0, 1, 1)}) {
        ToglVertexData v;
        v.x = float(p.x) + Ax, v.y = float(p.y), v.z = float(p.z);
        Aobject.vertices().add(v);
    }
    const int32_t item = Aobject.addTypedAndUse(OGL_FACE_TRIANGLES, Amaterial);
    const int32_t t[12][3] = {{1, 3, 2}, {1, 4, 3}, {5, 6, 7}, {5, 7, 8}, {1, 2, 6}, {1, 6, 5},
                              {2, 3, 7}, {2, 7, 6}, {3, 4, 8}, {3, 8, 7}, {4, 1, 5}, {4, 5, 8}};
    for (const auto& c : t)
        Aobject.getItemIndices(item).addTriangle(true, base + c[0], base + c[1], base + c[2]);
    return item;
}

double volumeOf(TIfcObject& Aobject) {
    std::unique_ptr<TGeometry3D> geometry;
    // The count is tested first, so representation 0 is only asked for when there is one. -1
    // cannot be mistaken for the volume of an outward-facing solid and stands for "no geometry" in
    // the test table.
    if (Aobject.GetNumRepresentations() == 0 || !Aobject.GetRepresentationAt(0)->TryGetGeometry(geometry))
        return -1;
    double volume = 0;
    for (int32_t f = 0; f < geometry->GetNumFaces(); ++f) {
        auto face = geometry->GetFaceAt(f);
        for (int32_t i = 0; i < face->GetNumTriangles(); ++i) {
            int32_t a = 0, b = 0, c = 0;
            face->GetTriangleIndicesAt(a, b, c, i);
            const ToglVertexData p = geometry->GetVertexAt(a), q = geometry->GetVertexAt(b),
                                 r = geometry->GetVertexAt(c);
            // Signed volume of the tetrahedron between the origin and the triangle. Over a closed
            // surface facing outwards the sum is the enclosed volume, wherever the solid lies. For
            // a unit cube at the origin the three faces touching it give 0 and the other three 1/3
            // each. A triangle missing or turned round changes the sum.
            volume += (p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) +
                       p.z * (q.x * r.y - q.y * r.x)) /
                      6;
        }
    }
    return volume;
}

TEST_F(oglEngineConversions, MeshObjectsBecomeIfcGeometriesPerTriangleItem) {
    const ToglColor textureColour{0, 0.5, 1, 1};
    ToglMaterial* glass = oglMaterials->add(nullptr, ToglColor{0.2f, 0.4f, 0.6f, 0.5f}, 417, 1, 1.0f);
    struct TCase {
        const char* name;
        std::function<void(ToglObject&)> build;
        size_t geometries;
        double volume; // of the object added to an IFC object, moved 10 along x
    };
    const TCase cases[] = {
        {"no vertices", [](ToglObject&) {}, 0, -1},
        {"lines only",
         [&](ToglObject& Ao) {
             addCube(Ao, red(), 0);
             // The eight vertices and the index entries stay; only the item's type changes. This
             // shows that geometries are chosen by type and not by whether there are entries.
             Ao.getItemData(1)->typ = OGL_FACE_LINES;
         },
         0, -1},
        {"two cubes in two items",
         [&](ToglObject& Ao) {
             addCube(Ao, red(), 0);
             addCube(Ao, glass, 3);
         },
         2, 2.0},
        {"an empty item is left out",
         [&](ToglObject& Ao) {
             addCube(Ao, red(), 0);
             Ao.addTypedAndUse(OGL_FACE_TRIANGLES, glass);
         },
         1, 1.0},
    };
    for (const TCase& c : cases) {
        ToglObject object;
        c.build(object);
        const auto geometries = oglObjectToIfcGeometries(object, textureColour);
        EXPECT_EQ(geometries.size(), c.geometries) << c.name;
        TGUID id;
        createGuid(id);
        auto ifcObject = TIfcObject::Factory::Get(id, c.name);
        const TMatrix moved{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
        ifcAddOglObject(*ifcObject, object, moved, textureColour);
        // Vertices come back as singles, 10 away from the origin.
        EXPECT_NEAR(volumeOf(*ifcObject), c.volume, 1e-5) << c.name;
        // Only objects with a geometry have a box worth checking. The cubes start at x = 0, so the
        // matrix must bring the smallest x to 10.
        if (c.volume > 0)
            EXPECT_GE(ifcObject->CreateBBox().minX(), 10.0) << c.name;
    }
    // Materials: the construction text and the colour, opaque; a textured material takes the
    // texture colour.
    ToglObject object;
    addCube(object, glass, 0);
    const auto geometries = oglObjectToIfcGeometries(object, textureColour);
    ASSERT_EQ(geometries.size(), 1u);
    const auto material = geometries[0]->TryGetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName(), glass->getConstruction(' '));
    EXPECT_NEAR(material->GetSolidColor()->GetBlue(), 0.6, 1e-6);
    // The material was registered with alpha 0.5; the IFC colour must not take that over.
    EXPECT_EQ(material->GetSolidColor()->GetAlpha(), 1.0);
}

TEST_F(oglEngineConversions, InstancedSegmentsRepeatEveryGeometryPerInstanceInOrder) {
    ToglMaterial* blue = oglMaterials->add(nullptr, ToglColor{0, 0, 1, 1}, 417, 0, 1.0f);
    ToglObject twoItems;
    addCube(twoItems, red(), 0);
    addCube(twoItems, blue, 3);
    ToglObject oneItem;
    addCube(oneItem, red(), 0);
    const auto placedAt = [](float Ax, float Ascale) {
        // The same scale on all three axes in elements 0, 5 and 10, and the shift along x in
        // element 12. The checks read elements 0 and 12 back.
        return TMatrix{Ascale, 0, 0, 0, 0, Ascale, 0, 0, 0, 0, Ascale, 0, Ax, 0, 0, 1};
    };
    struct TCase {
        const char* name;
        const ToglObject* object;
        std::vector<std::pair<float, int32_t>> instances; // x and flags
        std::vector<float> segmentX;                      // expected, in order
        std::vector<int32_t> segmentItem;                 // 0 or 1: which geometry
    };
    const ToglObject empty;
    const TCase cases[] = {
        {"no instances", &twoItems, {}, {}, {}},
        {"no geometry", &empty, {{5, 1}, {7, 1}}, {}, {}},
        {"one geometry, three instances", &oneItem, {{5, 1}, {7, 1}, {-2, 1}}, {5, 7, -2}, {0, 0, 0}},
        {"two geometries per instance, the hidden one too",
         &twoItems,
         {{5, 1}, {7, 0}},
         {5, 5, 7, 7},
         {0, 1, 0, 1}},
    };
    for (const TCase& c : cases) {
        const auto geometries = oglObjectToIfcGeometries(*c.object, ToglColor{1, 1, 1, 1});
        ToglInstanzStatic instances;
        for (const auto& [x, flags] : c.instances)
            instances.add(placedAt(x, 2.0), flags);
        auto representation = TIfcRepresentation::Factory::Get();
        ifcAddInstancedSegments(geometries, instances, *representation);
        // Stops here on a wrong count, because the loop below uses the segment number as an index
        // into the expected lists.
        ASSERT_EQ(representation->GetNumSegments(), static_cast<int32_t>(c.segmentX.size())) << c.name;
        for (int32_t i = 0; i < representation->GetNumSegments(); ++i) {
            TMatrix matrix{};
            std::unique_ptr<TIfcGeometry3D> segment;
            representation->GetSegmentAt(matrix, segment, i);
            // The expected order has the instances outside and the geometries inside: 5, 5, 7, 7
            // with items 0, 1, 0, 1. Loops nested the other way round would give 5, 7, 5, 7.
            EXPECT_EQ(matrix[12], c.segmentX[i]) << c.name << " segment " << i;
            EXPECT_EQ(matrix[0], 2.0) << c.name << " keeps the instance's scale";
            ASSERT_NE(segment, nullptr);
            EXPECT_TRUE(segment->IsEqualTo(*geometries[c.segmentItem[i]])) << c.name << " segment " << i;
        }
    }
}

TEST_F(oglEngineConversions, PropertySetsAreAddedInOrder) {
    TGUID id;
    createGuid(id);
    auto ifcObject = TIfcObject::Factory::Get(id, "Wall");
    std::vector<std::unique_ptr<TIfcPropertySet>> sets;
    for (const char* name : {"General", "GIS"}) {
        // A new id for every set; the variable was last used for the object itself.
        createGuid(id);
        sets.push_back(TIfcPropertySet::Factory::Get(id, name));
    }
    ifcAddPropertySets(*ifcObject, sets);
    // Called after the sets were added, so the count of 2 below also proves that a null BIM object
    // neither adds a set nor removes one.
    ifcFillFromBIM(*ifcObject, nullptr, 2); // nothing for nil
    ASSERT_EQ(ifcObject->GetNumPropertySets(), 2);
    EXPECT_EQ(ifcObject->GetPropertySetAt(0)->GetName(), "General");
    EXPECT_EQ(ifcObject->GetPropertySetAt(1)->GetName(), "GIS");
}

} // namespace
} // namespace vx
