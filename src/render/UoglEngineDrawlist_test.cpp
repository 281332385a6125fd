/*
 * Checks the order, grouping and reuse of draw-list entries with tiny meshes whose materials have
 * chosen ids, flags and blend modes. Most tests follow the frame pattern of init and adds, some
 * with finish, filling the list directly or by way of a cull list, then read entries and faces
 * back by 1-based index. The lists hold plain pointers to materials and meshes, which the test's
 * own unique_ptrs keep alive.
 */
#include "render/UoglEngineDrawlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SceneTestContent.h"
#include "core/UDBSort.h"
#include "core/UoglColor.h"
#include "render/UoglEngineCulling.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {
namespace {

std::unique_ptr<ToglMaterial> material(int32_t Amid, uint16_t Aflags, uint16_t Ablendmode) {
    auto m = std::make_unique<ToglMaterial>(nullptr, ToglColor{1, 1, 1, 1}, Aflags, Ablendmode, 1.0f);
    // The id is set by hand, so a test can fix the sort order or give two materials the same id.
    m->setMid(Amid);
    return m;
}

// One triangle item per material given.
std::unique_ptr<ToglObject> mesh(const std::vector<ToglMaterial*>& Amaterials) {
    auto object = std::make_unique<ToglObject>();
    object->vertices().add(0, 0, 0, 0, 0);
    object->vertices().add(1, 0, 0, 0, 0);
    object->vertices().add(1, 1, 0, 0, 0);
    // A material named twice has to give two items, as DistinctMaterialsOfOneIdStayApart counts
    // on. The items share the same three vertices and differ in their index lists.
    for (ToglMaterial* m : Amaterials) {
        const int32_t item = object->addAndUse(OGL_FACE_TRIANGLES, m);
        object->getItemIndices(item).addTriangle(true, 1, 2, 3);
    }
    object->calcBounding();
    return object;
}

class Drawlist : public ::testing::Test {
protected:
    void SetUp() override { createOglRegistries(); }
    void TearDown() override { freeOglRegistries(); }

    // (layer, material id) of every entry in order.
    static std::vector<std::pair<int32_t, int32_t>> keys(const ToglEngineDrawlist& Alist) {
        // Reads the id through the material pointer, so it suits only lists whose entries have a
        // material.
        std::vector<std::pair<int32_t, int32_t>> result;
        for (int32_t i = 1; i <= Alist.maxind(); ++i)
            result.emplace_back(Alist.getItemData(i).key.layer, Alist.getItemData(i).key.material->mid());
        return result;
    }

    ToglEngineFrustum m_frustum;
};

TEST_F(Drawlist, LayersAscendThenOpaqueThenBlendModeDescendingThenId) {
    // Flag 4 marks the blended materials. The ids run against the expected order: blended id 3
    // with mode 1 must come before id 2 with mode 0, and opaque 9 before 7, so sorting by id alone
    // would fail.
    auto opaque7 = material(7, 1, 0), blended1 = material(3, 4 | 1, 1), blended0 = material(2, 4 | 1, 0);
    auto opaque9 = material(9, 1, 1);
    auto a = mesh({blended0.get(), opaque7.get(), blended1.get()});
    auto b = mesh({opaque9.get(), opaque7.get()});
    auto c = mesh({opaque7.get()});
    ToglEngineCulling cull;
    cull.init(&m_frustum);
    cull.setLayer(0);
    cull.add(a.get());
    cull.add(b.get());
    // Layer -1 is added last but expected first, so the order can't come from the order of adding.
    cull.setLayer(-1);
    cull.add(c.get());
    ToglEngineDrawlist list;
    list.init(&m_frustum);
    list.add(cull);
    list.finish();
    using K = std::vector<std::pair<int32_t, int32_t>>;
    // Opaque 9 has blend mode 1, opaque 7 blend mode 0: the larger mode first also among opaque ones.
    EXPECT_EQ(keys(list), (K{{-1, 7}, {0, 9}, {0, 7}, {0, 3}, {0, 2}}));
    // Two items of material 7 on layer 0 share one entry, faces grouped by vertex list.
    const ToglEngineDrawlistFaces& faces = *list.getItemData(3).data;
    // Entry 3 is {0, 7} and holds one face each from a and b. Mesh c has the same material but
    // lies on layer -1, in entry 1.
    ASSERT_EQ(faces.maxind(), 2);
    EXPECT_NE(faces.getItemData(1).vertices, faces.getItemData(2).vertices);
    EXPECT_EQ(faces.getItemData(1).typ, ToglEngineDrawlistFacesData::TYP_IDENT);
    EXPECT_EQ(faces.getItemData(1).ftyp, OGL_FACE_TRIANGLES);
}

TEST_F(Drawlist, DistinctMaterialsOfOneIdStayApart) {
    // Id, flags and blend mode are equal, so the comparison falls through to the addresses.
    auto first = material(0, 1, 0), second = material(0, 1, 0);
    auto object = mesh({first.get(), second.get(), first.get()});
    ToglEngineDrawlist list;
    list.init(&m_frustum);
    list.addIdent(0, object.get());
    ASSERT_EQ(list.maxind(), 2);
    // Which material comes first depends on the addresses, so the test sums the faces, 2 and 1,
    // without saying which entry has which.
    EXPECT_EQ(list.getItemData(1).data->maxind() + list.getItemData(2).data->maxind(), 3);
    EXPECT_NE(list.getItemData(1).key.material, list.getItemData(2).key.material);
}

TEST_F(Drawlist, FacesOfOneVertexListStandTogether) {
    auto m = material(1, 1, 0);
    auto a = mesh({m.get()}), b = mesh({m.get()});
    ToglEngineDrawlist list;
    list.init(&m_frustum);
    TMatrix matrix;
    TMatrixHelper::ident(matrix);
    ToglInstanzStatic instances;
    // The adds alternate between the vertex lists of a and b, so faces kept in order of adding
    // would not stand together.
    list.addIdent(0, a.get());
    list.addSingle(0, b.get(), &matrix);
    list.addMulti(0, a.get(), &instances);
    // The material given is the one the mesh already uses, so this face joins the same entry and
    // brings the count to 4.
    list.addIdent(0, m.get(), b.get());
    const ToglEngineDrawlistFaces& faces = *list.getItemData(1).data;
    ASSERT_EQ(faces.maxind(), 4);
    // Equal neighbours are faces of one mesh; with the addresses ascending, a vertex list can't
    // turn up again after another one.
    for (int32_t i = 1; i < faces.maxind(); ++i)
        EXPECT_LE(faces.getItemData(i).vertices, faces.getItemData(i + 1).vertices);
    int32_t kinds[3] = {};
    for (int32_t i = 1; i <= faces.maxind(); ++i) {
        const ToglEngineDrawlistFacesData& face = faces.getItemData(i);
        // The face types are 0, 1 and 2 and serve directly as the index.
        ++kinds[face.typ];
        if (face.typ == ToglEngineDrawlistFacesData::TYP_SINGLE)
            EXPECT_EQ(face.getMatrix(), &matrix);
        if (face.typ == ToglEngineDrawlistFacesData::TYP_MULTI)
            EXPECT_EQ(face.getInstances(), &instances);
    }
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 1);
    EXPECT_EQ(kinds[2], 1);
}

TEST_F(Drawlist, LevelRangeWidens) {
    auto m = material(1, 1, 0);
    ToglEngineDrawlist list;
    list.init(&m_frustum);
    // A new entry starts with both ends at 2. Level 0 then lowers the minimum, and level 5 later
    // raises the maximum to 5. No faces are needed, because finish isn't called.
    ToglEngineDrawlistFaces* first = list.add({0, m.get()}, 2);
    ToglEngineDrawlistFaces* again = list.add({0, m.get()}, 0);
    EXPECT_EQ(first, again);
    ASSERT_EQ(list.maxind(), 1);
    EXPECT_EQ(list.getItemData(1).levelmin, 0);
    EXPECT_EQ(list.getItemData(1).levelmax, 2);
    list.add({0, m.get()}, 5);
    EXPECT_EQ(list.getItemData(1).levelmax, 5);
}

TEST_F(Drawlist, EntriesSurviveFramesUntilAMaterialGoes) {
    auto m1 = material(1, 1, 0), m2 = material(2, 1, 0);
    auto a = mesh({m1.get()}), b = mesh({m2.get()});
    ToglEngineDrawlist list;
    // One call is a whole frame, so what is still in the list afterwards was either used in it or
    // kept on purpose.
    const auto frame = [&](std::vector<ToglObject*> Aobjects) {
        list.init(&m_frustum);
        for (ToglObject* object : Aobjects)
            list.addIdent(0, object);
        list.finish();
    };
    frame({a.get(), b.get()});
    ASSERT_EQ(list.maxind(), 2);
    // An unchanged scene reuses every entry, face list and block.
    const void* block = list.getDataPtr();
    const ToglEngineDrawlistFaces* faces = list.getItemData(1).data;
    const void* facesBlock = faces->getDataPtr();
    for (int i = 0; i < 3; ++i) {
        frame({a.get(), b.get()});
        EXPECT_EQ(list.getDataPtr(), block);
        EXPECT_EQ(list.getItemData(1).data, faces);
        EXPECT_EQ(faces->getDataPtr(), facesBlock);
        // If init left the old faces in place, the count would grow by one per frame and reach 4
        // after the loop.
        EXPECT_EQ(faces->maxind(), 1);
    }
    // A material without faces in a frame loses its entry.
    frame({a.get()});
    ASSERT_EQ(list.maxind(), 1);
    EXPECT_EQ(list.getItemData(1).key.material, m1.get());

    // No entry names m2 any more, yet the list is emptied, m1's entry included: the event doesn't
    // look for the material among the keys.
    list.event_deleteMaterial(m2.get());
    list.init(&m_frustum);
    EXPECT_EQ(list.maxind(), 0) << "keys may name the deleted material";
    EXPECT_FALSE(list.isRebuild());
    list.addIdent(0, a.get());
    list.finish();
    // This init follows a normal frame, so it empties the face list of m1 but leaves its entry to
    // be counted.
    list.init(&m_frustum);
    EXPECT_EQ(list.maxind(), 1) << "without a deletion the entries stay";
}

TEST_F(Drawlist, UsedLayersInRange) {
    auto m = material(1, 1, 0);
    auto a = mesh({m.get()});
    ToglEngineDrawlist list;
    list.init(&m_frustum);
    TDBSortInt layers;
    list.getUsedLayers(-100, 100, layers);
    EXPECT_EQ(layers.maxind(), 0);
    // Layer 0 comes twice to show that it is reported once. -1000 and 10000 fall outside the range
    // asked for below, while -5 lies exactly on its lower bound.
    for (int32_t layer : {-1000, -5, 0, 0, 7, 10000})
        list.addIdent(layer, a.get());
    list.getUsedLayers(-5, 9999, layers);
    ASSERT_EQ(layers.maxind(), 3);
    EXPECT_EQ(layers.getItemData(1), -5);
    EXPECT_EQ(layers.getItemData(2), 0);
    EXPECT_EQ(layers.getItemData(3), 7);
}

TEST_F(Drawlist, ContentsGoToTheirOwnListInCullOrder) {
    auto m = material(1, 1, 0);
    auto a = mesh({m.get()});
    test::TTestContent first, second;
    TBBox3d box;
    box.init(TFloat3d{0, 0, 0}, TFloat3d{1, 1, 1});
    ToglEngineCulling cull;
    cull.init(&m_frustum);
    cull.setLayer(3);
    // The object called second goes in first and on the higher layer, so neither sorting by layer
    // nor the order of declaration would give the expected result. Contents bring no mesh, so
    // their box is handed in.
    cull.add(&second, box);
    cull.add(a.get());
    cull.setLayer(-2);
    cull.add(&first, box);
    ToglEngineDrawlist list;
    list.init(&m_frustum);
    list.add(cull);
    list.finish();
    // The single entry comes from mesh a; the two contents in the same cull list leave no trace
    // here.
    ASSERT_EQ(list.maxind(), 1);
    EXPECT_EQ(list.getItemData(1).data->maxind(), 1);
    ToglEngineContents contents;
    contents.init();
    contents.add(cull);
    contents.finish();
    ASSERT_EQ(contents.maxind(), 2);
    EXPECT_EQ(contents.getItemData(1).renderable, &second);
    EXPECT_EQ(contents.getItemData(1).layer, 3);
    EXPECT_EQ(contents.getItemData(2).renderable, &first);
    EXPECT_EQ(contents.getItemData(2).layer, -2);
    // Emptying the list leaves the contents themselves alone; they are locals of this test and the
    // list doesn't own them.
    contents.init();
    EXPECT_EQ(contents.maxind(), 0);
}

} // namespace
} // namespace vx
