/*
 * Checks the terrain model and its parts through their public calls: the vertex table with its
 * lazy sort by id, the mesh material, the model's reset and data test, and loading by file
 * extension. Tables are numbered from 1, so maxind() is both the last index and the count, and a
 * vertex's id is separate from its position in the table.
 */
#include "formats/dgm/UDBDGM.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "geometry/UDBParameters.h"

namespace vx {
namespace {

TEST(DGMVertices, LazySortFindsIdsAppendedBeforeAndAfterASearch) {
    TDBDGMVertices vertices(4);
    vertices.add(7, 7.0, 70.0, 700.0);
    vertices.add(3, 3.0, 30.0, 300.0);
    vertices.add(5, 5.0, 50.0, 500.0);
    EXPECT_TRUE(vertices.needResort());
    TFloat3d p{};
    ASSERT_TRUE(vertices.getVertexId(3, p));
    EXPECT_DOUBLE_EQ(p.y, 30.0);
    EXPECT_FALSE(vertices.needResort());
    // Appends after the search stay at the end until the next search sorts them in.
    vertices.add(1, 1.0, 10.0, 100.0);
    EXPECT_EQ(vertices.getItemData(4)->id, 1);
    ASSERT_TRUE(vertices.getVertexId(1, p));
    EXPECT_DOUBLE_EQ(p.z, 100.0);
    for (int32_t i = 1; i < vertices.maxind(); ++i)
        EXPECT_LT(vertices.getItemData(i)->id, vertices.getItemData(i + 1)->id);
    ASSERT_TRUE(vertices.getVertexId(7, p));
    EXPECT_DOUBLE_EQ(p.x, 7.0);
}

TEST(DGMVertices, MissingIdLeavesTargetAndAddNumbersByCount) {
    TDBDGMVertices vertices;
    for (int32_t id : {100, 50, 9, 400, 2})
        vertices.add(id, makeFloat3d(id, id, id));
    // The overload without an id numbers by count: five entries are stored, so the new one gets 6,
    // although ids up to 400 are in use.
    EXPECT_EQ(vertices.add(makeFloat3d(1, 2, 3)), 6);
    TFloat2d p = makeFloat2d(-1, -2);
    // The target starts with values no vertex here has, so a failed search that wrote to it would
    // show.
    EXPECT_FALSE(vertices.getVertexId(3, p));
    EXPECT_DOUBLE_EQ(p.x, -1);
    EXPECT_DOUBLE_EQ(p.y, -2);
    EXPECT_EQ(vertices.searchIndex(3), 0);
    ASSERT_TRUE(vertices.getVertexId(6, p));
    EXPECT_DOUBLE_EQ(p.y, 2);
}

TEST(DGMVertices, MinMaxOverAllAxesAndEmptyTable) {
    TDBDGMVertices vertices;
    TFloat3d min = makeFloat3d(9, 9, 9);
    TFloat3d max = makeFloat3d(9, 9, 9);
    // The 9s show that an empty table still overwrites both corners with zero when it returns
    // false.
    EXPECT_FALSE(vertices.getMinMax(min, max));
    EXPECT_TRUE(min.isZero());
    EXPECT_TRUE(max.isZero());
    vertices.add(1, 5, -2, 10);
    vertices.add(2, -3, 4, 12);
    vertices.add(3, 1, 1, -7);
    ASSERT_TRUE(vertices.getMinMax(min, max));
    // The corners are taken axis by axis: -3 comes from vertex 2, -2 from vertex 1 and -7 from
    // vertex 3, so no single vertex is the minimum.
    EXPECT_TRUE(min.isEqual(makeFloat3d(-3, -2, -7), 1e-12));
    EXPECT_TRUE(max.isEqual(makeFloat3d(5, 4, 12), 1e-12));
    TFloat2d min2{};
    TFloat2d max2{};
    ASSERT_TRUE(vertices.getMinMax(min2, max2));
    EXPECT_DOUBLE_EQ(min2.x, -3);
    EXPECT_DOUBLE_EQ(max2.y, 4);
}

TEST(DGMMaterial, InitKeepsTextureAndZeroClearsIt) {
    TDBDGMMeshMaterial material;
    material.zero();
    EXPECT_FALSE(material.m_isMaterial);
    EXPECT_EQ(material.m_color.r, 1.0f);
    EXPECT_EQ(material.m_color.a, 0.0f);
    ToglColor red;
    red.initf(1, 0, 0, 0.5f, false);
    material.init(red, "grass.bmp");
    EXPECT_TRUE(material.m_isMaterial);
    EXPECT_EQ(material.m_texture, "grass.bmp");
    ToglColor blue;
    blue.initf(0, 0, 1, 1, false);
    // Without a texture argument the colour is replaced, but the name from the earlier init stays
    // until zero().
    material.init(blue);
    EXPECT_EQ(material.m_texture, "grass.bmp");
    EXPECT_EQ(material.m_color.b, 1.0f);
    material.zero();
    EXPECT_TRUE(material.m_texture.empty());
}

TEST(DGM, HasDataNeedsVerticesAndMeshesAndResetKeepsRoots) {
    TDBDGM dgm("terrain");
    EXPECT_FALSE(dgm.hasData());
    dgm.vertices().add(1, 0, 0, 0);
    EXPECT_FALSE(dgm.hasData());
    auto mesh = TDBDGM::createMesh(DGM_MESH_TRIANGLES);
    // createMesh only builds the mesh; it counts for the model once its pointer is released into
    // the list.
    EXPECT_EQ(dgm.getMeshCount(), 0);
    mesh->add(1, 1, 1);
    // One triangle takes three entries, so maxind() counts corners, not triangles.
    EXPECT_EQ(mesh->maxind(), 3);
    dgm.meshs().add(mesh.release());
    EXPECT_TRUE(dgm.hasData());
    dgm.roots().add(new TDBDGMRoot());
    // The parameters are filed under the root's m_id, so reset() has to keep both lists for the
    // link to hold.
    dgm.parameters().add(dgm.getRoot(1)->m_id, new TDBParameters());
    dgm.reset();
    EXPECT_TRUE(dgm.m_name.empty());
    EXPECT_EQ(dgm.vertices().maxind(), 0);
    EXPECT_EQ(dgm.getMeshCount(), 0);
    EXPECT_EQ(dgm.getRootCount(), 1);
    EXPECT_EQ(dgm.parameters().maxind(), 1);
    // Meshes without vertices are no data either.
    dgm.meshs().add(TDBDGM::createMesh(DGM_MESH_TRIANGLES).release());
    EXPECT_FALSE(dgm.hasData());
}

TEST(DGM, NewMeshesAndRootsGetTheirOwnIdentity) {
    auto a = TDBDGM::createMesh(DGM_MESH_BOUNDARY);
    auto b = TDBDGM::createMesh(DGM_MESH_TRIANGLES);
    EXPECT_NE(a->m_id, b->m_id);
    EXPECT_EQ(a->m_type, DGM_MESH_BOUNDARY);
    EXPECT_EQ(a->getAutoInc(), 16384);
    EXPECT_FALSE(b->m_material.m_isMaterial);
    TDBDGMRoot r1;
    TDBDGMRoot r2;
    EXPECT_NE(r1.m_id, r2.m_id);
    EXPECT_TRUE(r1.m_name.empty());
}

TEST(DGM, LoadChoosesByUpperCasedExtension) {
    test::TTempDir dir;
    std::unique_ptr<TDBDGM> dgm = std::make_unique<TDBDGM>("old");
    EXPECT_EQ(TDBDGM::load(dir.write("a.txt", "x"), false, dgm, true), RESULT_BAD_FORM);
    // The model passed in is given up even when the extension is refused, so a caller can't fall
    // back on the old one.
    EXPECT_EQ(dgm, nullptr);
    // A lower-case ".xml" goes to the LandXML reader: a file that is no XML gives its code.
    const std::string xml = dir.write("a.xml", "");
    EXPECT_EQ(TDBDGM::load(xml, false, dgm, true), RESULT_NO_DOCUMENT);
    ASSERT_NE(dgm, nullptr);
    EXPECT_EQ(dgm->m_name, xml);
    // A missing DRE file: the stream's code, and the model is still handed out.
    EXPECT_EQ(TDBDGM::load(dir.file("none.Dre"), false, dgm, true), 11);
    ASSERT_NE(dgm, nullptr);
}

} // namespace
} // namespace vx
