/*
 * Checks the mesh conversions on a unit cube with known triangle count and volume, and on objects
 * that have no triangles. The fixture sets up the registries and a material before each test, and
 * makeCube fills an object with item 1 (caps), item 2 (a line) and item 3 (sides). The tests then
 * read the resulting meshes back by count, closedness and volume; the line item must not show up
 * in a merged mesh.
 */
#include "scene/objects/UoglObjectHelper.h"

#include <gtest/gtest.h>

#include "engine/binding/meshes.h"
#include "engine/binding/renderer.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

class oglObjectHelper : public ::testing::Test {
protected:
    void SetUp() override {
        // The registries come first because the material is added to one of them. TearDown frees
        // them after the objects local to a test body are gone.
        createOglRegistries();
        grey = oglMaterials->add(nullptr, ToglColor{0.5f, 0.5f, 0.5f, 1}, 417, 0, 1);
    }
    void TearDown() override { freeOglRegistries(); }

    // A unit cube whose faces are split over two items (bottom and top, the sides), and a
    // line item over its vertices.
    void makeCube(ToglObject& Aobject) {
        // The three low bits of i are x, y and z, so i = 5 gives (1, 0, 1).
        for (int i = 0; i < 8; ++i)
            Aobject.vertices().add(i & 1, (i >> 1) & 1, (i >> 2) & 1, 0, 0);
        // 0-based corners, each triple wound so that its normal points outwards; a flipped one
        // would spoil the volume of 1.
        const int32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        // This reference is used again after two more items are added, so the list must keep its
        // address.
        ToglObjectIndices& caps = Aobject.getItemIndices(Aobject.addAndUse(OGL_FACE_TRIANGLES, grey));
        Aobject.getItemIndices(Aobject.addAndUse(OGL_FACE_LINES, grey)).addLine(1, 8);
        ToglObjectIndices& sides = Aobject.getItemIndices(Aobject.addAndUse(OGL_FACE_TRIANGLES, grey));
        for (int f = 0; f < 12; ++f)
            (f < 4 ? caps : sides).addTriangle(true, faces[f][0] + 1, faces[f][1] + 1, faces[f][2] + 1);
    }

    ToglMaterial* grey = nullptr;
};

TEST_F(oglObjectHelper, TheEngineMeshHoldsEveryTriangleItem) {
    ToglObject cube;
    makeCube(cube);
    std::unique_ptr<TMesh> mesh = createMesh(cube);
    EXPECT_EQ(mesh->GetNumOfTriangles(), 12);
    EXPECT_TRUE(mesh->IsClosed());
    EXPECT_NEAR(mesh->GetVolume(), cube.getVolume(), 1e-12);
    EXPECT_NEAR(mesh->GetVolume(), 1, 1e-12);

    // One list only: the four cap triangles, an open mesh.
    std::unique_ptr<TMesh> caps = createMesh(cube, cube.getItemIndices(1));
    EXPECT_EQ(caps->GetNumOfTriangles(), 4);
    EXPECT_FALSE(caps->IsClosed());
    addToMesh(cube, cube.getItemIndices(3), *caps);
    EXPECT_EQ(caps->GetNumOfTriangles(), 12);
    EXPECT_NEAR(caps->GetVolume(), 1, 1e-12);

    std::unique_ptr<TSortedMesh> sorted = createSortedMesh(cube);
    std::unique_ptr<TMesh> back = sorted->CreateMesh();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetNumOfTriangles(), 12);
    // The caps are in the mesh already; the second copy is kept as well, 12 + 4 = 16.
    addToSortedMesh(cube, cube.getItemIndices(1), *sorted);
    EXPECT_EQ(sorted->CreateMesh()->GetNumOfTriangles(), 16);
}

TEST_F(oglObjectHelper, ObjectsWithoutTrianglesGiveEmptyEngineMeshes) {
    ToglObject lines;
    lines.vertices().add(0, 0, 0, 0, 0);
    lines.vertices().add(1, 0, 0, 0, 0);
    lines.getItemIndices(lines.addAndUse(OGL_FACE_LINES, grey)).addLine(1, 2);
    EXPECT_EQ(createMesh(lines)->GetNumOfTriangles(), 0);
    EXPECT_EQ(createSortedMesh(lines)->CreateMesh()->GetNumOfTriangles(), 0);
    ToglObject empty;
    EXPECT_EQ(createMesh(empty)->GetNumPoints(), 0);
    EXPECT_EQ(createTriangleMesh(lines), nullptr) << "a renderer mesh needs triangles";
    EXPECT_EQ(createTriangleMesh(empty), nullptr);
}

// The renderer gets the triangles of every item, as stored, over the whole vertex array.
TEST_F(oglObjectHelper, TheRendererMeshHoldsEveryTriangleItem) {
    ToglObject cube;
    makeCube(cube);
    std::unique_ptr<TVRE_Mesh> mesh = createTriangleMesh(cube);
    ASSERT_NE(mesh, nullptr);
    // 12 triangles of 3 entries each; the line's two entries would make it 38.
    EXPECT_EQ(mesh->GetNumIndices(), 36);
}

} // namespace
} // namespace vx
