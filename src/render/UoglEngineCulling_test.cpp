/*
 * Checks the cull list first with hand-made boxes, then with large seeded scenes. The small tests
 * add meshes directly and compare the list's running box, layers and entry fields with values
 * worked out by hand. The scene test builds a node tree, lets the layered walk fill a list, and
 * compares the result, as sorted keys, with a plain sphere test over the same tree. Entries refer
 * to meshes and matrices by address, so these stay alive until the list has been read.
 */
#include "render/UoglEngineCulling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "SceneTestObjects.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {
namespace {

// A mesh whose box is exactly Amin..Amax: one triangle across it.
std::unique_ptr<ToglObject> boxMesh(const TFloat3d& Amin, const TFloat3d& Amax) {
    auto object = std::make_unique<ToglObject>();
    // Dereferences the global oglMaterials, which must therefore be set before a mesh is built.
    const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, oglMaterials->getDefaultMat());
    object->vertices().add(Amin.x, Amin.y, Amin.z, 0, 0);
    object->vertices().add(Amax.x, Amin.y, Amin.z, 0, 0);
    // With this corner three vertices reach both extremes on each axis: x runs from the first to
    // the second, y and z from the second to the third.
    object->vertices().add(Amax.x, Amax.y, Amax.z, 0, 0);
    object->getItemIndices(item).addTriangle(true, 1, 2, 3);
    // Runs after the last vertex, because the tests and the scene read the mesh's box and would
    // miss vertices added later.
    object->calcBounding();
    return object;
}

// The tolerance leaves room for rounding when a box has gone through a matrix. A mismatch doesn't
// stop the test, so one run reports all the axes that differ.
void expectBox(const TBBox3d& Abox, const TFloat3d& Amin, const TFloat3d& Amax) {
    EXPECT_EQ(Abox.m_state, BBOX_DEFINED);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(Abox.min.ind[i], Amin.ind[i], 1e-6) << "axis " << i;
        EXPECT_NEAR(Abox.max.ind[i], Amax.ind[i], 1e-6) << "axis " << i;
    }
}

// Locals of a test body are destroyed before TearDown runs, so the meshes are gone by the time the
// registries are freed.
class CullingList : public ::testing::Test {
protected:
    void SetUp() override { createOglRegistries(); }
    void TearDown() override { freeOglRegistries(); }
};

// The list is given a layer and an entry before init, so the zeros checked afterwards must come
// from init and not from a newly built list.
TEST_F(CullingList, InitEmptiesAndStartsAtTheOrigin) {
    ToglEngineFrustum frustum;
    ToglEngineCulling list;
    auto mesh = boxMesh({2, 2, 2}, {3, 3, 3});
    list.setLayer(4);
    list.add(mesh.get());
    list.init(&frustum);
    EXPECT_EQ(list.maxind(), 0);
    EXPECT_EQ(list.getLayer(), 0);
    EXPECT_EQ(list.getFrustum(), &frustum);
    expectBox(list.getBounding(), {0, 0, 0}, {0, 0, 0});
}

// The first entry's box replaces the origin point; later ones widen it.
TEST_F(CullingList, BoundingFollowsTheEntries) {
    ToglEngineFrustum frustum;
    ToglEngineCulling list;
    list.init(&frustum);
    auto far = boxMesh({2, 2, 2}, {3, 3, 3});
    auto near = boxMesh({0, 0, 0}, {1, 1, 1});
    // The far mesh goes first because its box leaves out the origin: if the starting point were
    // kept, the minimum would come out as 0 instead of 2.
    list.add(far.get());
    expectBox(list.getBounding(), {2, 2, 2}, {3, 3, 3});
    list.add(near.get());
    expectBox(list.getBounding(), {0, 0, 0}, {3, 3, 3});

    // Boxes handed in with instances and contents count as given.
    TBBox3d given;
    // The values are the minimum (-5, 1, 1), then the maximum (-4, 2, 9). Joined with the present
    // 0..3 box, x now starts at -5 and z ends at 9, while y stays 0..3. The instance set is empty
    // and the mesh itself lies within 0..3, so the change can come only from the given box.
    given.init(-5, 1, 1, -4, 2, 9);
    ToglInstanzStatic instances;
    list.add(near.get(), &instances, given);
    expectBox(list.getBounding(), {-5, 0, 0}, {3, 3, 9});
}

// A quarter turn about z: the box of the turned corners, also for the first entry.
TEST_F(CullingList, PlacedMeshTakesItsTurnedCorners) {
    ToglEngineFrustum frustum;
    ToglEngineCulling list;
    list.init(&frustum);
    auto mesh = boxMesh({1, 2, 3}, {4, 5, 6});
    TMatrix turn;
    TMatrixHelper::ident(turn);
    // Elements 0 to 3 hold the image of the x axis, 4 to 7 that of the y axis, and 12 to 14 the
    // shift.
    turn[0] = 0, turn[1] = 1, turn[4] = -1, turn[5] = 0; // x' = -y, y' = x
    turn[12] = 10;
    list.add(mesh.get(), turn);
    // y 2..5 becomes x -5..-2 and, shifted by 10, 5..8; x 1..4 becomes y 1..4; z stays 3..6. The
    // smallest x comes from the mesh's maximum corner, so turning the two corners without sorting
    // them again would give a reversed box.
    expectBox(list.getBounding(), {5, 1, 3}, {8, 4, 6});
    const ToglEngineCullingData& entry = list.getItemData(1);
    EXPECT_EQ(entry.m_typ, ToglEngineCullingData::TYP_PLACED);
    EXPECT_EQ(entry.getRefObj(), mesh.get());
    // The entry holds the address of the caller's matrix, so the matrix must outlive the use of
    // the list.
    EXPECT_EQ(entry.getMatrix(), &turn);
}

// The layer is a setting of the list that is stamped on entries as they are added; changing it
// leaves earlier entries alone. Adding the same mesh four times gives four entries, as repeats
// aren't merged.
TEST_F(CullingList, LayerAppliesToLaterEntries) {
    ToglEngineFrustum frustum;
    ToglEngineCulling list;
    list.init(&frustum);
    auto mesh = boxMesh({0, 0, 0}, {1, 1, 1});
    list.setLayer(5);
    for (int32_t i = 0; i < 3; ++i)
        list.add(mesh.get());
    list.setLayer(-1);
    list.add(mesh.get());
    ASSERT_EQ(list.maxind(), 4);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(list.getItemData(i).m_layer, 5);
    EXPECT_EQ(list.getItemData(4).m_layer, -1);
}

// What a frame would draw from a scene: (kind, layer, mesh or content, matrix or instances).
using TEntryKey = std::tuple<int32_t, int32_t, const void*, const void*>;

// A seeded scene of 100,000 contents: 10 groups of 100 nodes, each node 100 contents
// clustered around a point of a 10 km square, taking turns as a mesh of its own (ident), a
// shared mesh placed by a matrix (single) and a shared mesh at one to three instances
// (multi), on layers -1 to 6.
class SeededScene {
public:
    // The sequence of random draws defines the scene of a seed. Adding, dropping or reordering a
    // draw here or in addContent gives different scenes, and the size limits in the test must then
    // still hold.
    explicit SeededScene(uint32_t Aseed) : m_random(Aseed) {
        for (int32_t i = 0; i < 50; ++i) {
            const double s = uniform(0.5, 5);
            // Up to 10 units wide and centred on the origin in x and y, so a matrix that only
            // shifts puts the mesh where the content belongs. m_objects takes over the mesh;
            // m_shared keeps a plain pointer.
            m_shared.push_back(m_objects.add(boxMesh({-s, -s, 0}, {s, s, 2 * s})));
        }
        for (int32_t g = 0; g < 10; ++g) {
            auto group = std::make_unique<ToglSceneNode>(&m_objects, "group");
            for (int32_t n = 0; n < 100; ++n) {
                auto node = std::make_unique<ToglSceneNode>(&m_objects, "node");
                const TFloat3d centre{uniform(0, 10000), uniform(0, 10000), uniform(0, 100)};
                // c % 3 gives 34 ident, 33 single and 33 multi contents per node.
                for (int32_t c = 0; c < 100; ++c)
                    addContent(*node, centre, c % 3);
                // The pointer is noted before the move, which leaves node empty. Leaves are stored
                // group after group, and bruteForce relies on this to find a leaf's group.
                m_leaves.push_back(node.get());
                group->addChild(std::move(node));
            }
            m_groups.push_back(group.get());
            root.addChild(std::move(group));
        }
        // Needs the complete tree, since bruteForce reads the spheres of the root, groups and
        // leaves directly.
        root.validateBound();
    }

    // The entries a sphere test of every content and of the nodes above it keeps.
    std::vector<TEntryKey> bruteForce(const ToglEngineFrustum& Afrustum) {
        std::vector<TEntryKey> keys;
        if (!Afrustum.isVisible(*root.getBoundSphere()))
            return keys;
        for (size_t leaf = 0; leaf < m_leaves.size(); ++leaf) {
            ToglSceneNode* node = m_leaves[leaf];
            ToglContents* contents = node->getNode()->contents();
            // Leaf / 100 is the index of the group: leaf 250 belongs to group 2. One failed sphere
            // on the way down drops the whole leaf.
            if (!Afrustum.isVisible(*m_groups[leaf / 100]->getBoundSphere()) ||
                !Afrustum.isVisible(*node->getBoundSphere()) ||
                !Afrustum.isVisible(*contents->getBoundSphere()))
                continue;
            for (int32_t i = 1; i <= contents->getContentCount(); ++i) {
                ToglContentInterface* content = contents->getContent(i);
                if (Afrustum.isVisible(*content->getBoundSphere()))
                    keys.push_back(keyOf(content));
            }
        }
        // Both sides are sorted because the walk may meet contents in another order. Repeated keys
        // stay in, so an entry listed twice fails the comparison just as a lost one does.
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Copies the raw fields, so a plain mesh entry matches keyOf only if its m_position is null.
    static std::vector<TEntryKey> listed(const ToglEngineCulling& Alist) {
        std::vector<TEntryKey> keys;
        for (int32_t i = 1; i <= Alist.maxind(); ++i) {
            const ToglEngineCullingData& entry = Alist.getItemData(i);
            keys.emplace_back(entry.m_typ, entry.m_layer, entry.m_object, entry.m_position);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The factor 100 must follow the content loop in the constructor.
    int32_t contentCount() const { return static_cast<int32_t>(m_leaves.size()) * 100; }

    // Declared before root, which takes its address; members are destroyed in reverse order, so
    // the tree goes while the meshes it refers to still exist.
    ToglObjects m_objects{true};
    ToglSceneNode root{&m_objects, "root"};

private:
    double uniform(double Alow, double Ahigh) {
        return std::uniform_real_distribution<double>(Alow, Ahigh)(m_random);
    }

    void addContent(ToglSceneNode& Anode, const TFloat3d& Acentre, int32_t Akind) {
        const TFloat3d at{Acentre.x + uniform(-50, 50), Acentre.y + uniform(-50, 50),
                          Acentre.z + uniform(0, 20)};
        ToglObject* shared =
            m_shared[std::uniform_int_distribution<size_t>(0, m_shared.size() - 1)(m_random)];
        std::unique_ptr<ToglContentInterface> content;
        if (Akind == 0) {
            const double s = uniform(0.5, 4);
            // An ident content has no matrix, so its mesh is built at its final place.
            content = std::make_unique<ToglContentIdent>(
                m_objects.add(boxMesh(at, {at.x + s, at.y + s, at.z + s})));
        } else if (Akind == 1) {
            TMatrix matrix;
            TMatrixHelper::translate(at, matrix);
            content = std::make_unique<ToglContentSingle>(shared, matrix);
        } else {
            auto multi = std::make_unique<ToglContentMulti>(shared);
            const int32_t instances = std::uniform_int_distribution<int32_t>(1, 3)(m_random);
            for (int32_t i = 0; i < instances; ++i) {
                TMatrix matrix;
                TMatrixHelper::translate(at.x + uniform(-10, 10), at.y + uniform(-10, 10), at.z, matrix);
                multi->addInstance(matrix);
            }
            content = std::move(multi);
        }
        // Drawn from -1 to 6, both ends included, so layers below zero take part too.
        content->setLayer(std::uniform_int_distribution<int32_t>(-1, 6)(m_random));
        // Comes after the instances have been added, because the sphere must cover them.
        content->calcBound();
        Anode.getNode()->contents()->addContent(std::move(content));
    }

    // The final static_cast is unchecked and holds because addContent makes just three kinds;
    // another kind would need its own branch before it.
    static TEntryKey keyOf(ToglContentInterface* Acontent) {
        const int32_t layer = Acontent->layer();
        if (auto* multi = dynamic_cast<ToglContentMulti*>(Acontent))
            return {ToglEngineCullingData::TYP_INSTANCES, layer, multi->refobj(),
                    multi->data()->m_instances.get()};
        if (auto* single = dynamic_cast<ToglContentSingle*>(Acontent))
            return {ToglEngineCullingData::TYP_PLACED, layer, single->refobj(), single->getMatrix()};
        return {ToglEngineCullingData::TYP_OBJECT, layer, static_cast<ToglContentIdent*>(Acontent)->refobj(),
                nullptr};
    }

    std::mt19937 m_random;
    std::vector<ToglObject*> m_shared;
    std::vector<ToglSceneNode*> m_groups;
    std::vector<ToglSceneNode*> m_leaves;
};

// Every view keeps some of the scene and leaves some out, so both sides of each test are
// exercised; the layered walk of the scene fills the list with exactly what the brute-force
// sphere test keeps, on each content's layer, and the list's box holds every entry's.
TEST_F(CullingList, SeededScenesGiveTheBruteForceList) {
    struct TView {
        uint32_t seed;
        bool perspective;
    };
    for (const TView& view : {TView{1, true}, TView{2, true}, TView{3, false}, TView{4, false}}) {
        SCOPED_TRACE(testing::Message() << "seed " << view.seed);
        SeededScene scene(view.seed);
        // The view has an engine of its own, so changing how it is drawn leaves the scene of that
        // seed as it was.
        std::mt19937 random(view.seed * 7919u);
        std::uniform_real_distribution<double> coordinate(0, 10000);
        ToglEngineFrustum frustum;
        frustum.setAspect(800, 600);
        frustum.setZ(1, 4000);
        if (view.perspective) {
            // Contents reach a height of about 130, so the eye at 300 looks down on them.
            const TFloat3d eye{coordinate(random), coordinate(random), 300};
            const TFloat3d target{coordinate(random), coordinate(random), 0};
            frustum.set3d(60, eye, target);
        } else {
            // Halving keeps the start within 0..5000, so the 3000 by 2000 window ends by 8000 and
            // 7000, inside the square. It covers 6 of 100 square kilometres, roughly 6,000
            // contents, which fits the limits checked below.
            const double x = coordinate(random) / 2, y = coordinate(random) / 2;
            frustum.setOrtho({x, y}, {x + 3000, y + 2000});
        }
        ToglEngineCulling list;
        list.init(&frustum);
        scene.root.cullLayered(list);

        const std::vector<TEntryKey> expected = scene.bruteForce(frustum);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_LT(expected.size(), static_cast<size_t>(scene.contentCount()) / 2);
        EXPECT_EQ(SeededScene::listed(list), expected);
        for (int32_t i = 1; i <= list.maxind(); ++i) {
            const ToglEngineCullingData& entry = list.getItemData(i);
            TBBox3d box = entry.getRefObj()->getBoundBox();
            if (entry.m_typ == ToglEngineCullingData::TYP_PLACED)
                box.init(entry.getRefObj()->getBoundBox(), *entry.getMatrix());
            // Instance entries are left out because the mesh's own box doesn't tell where its
            // instances stand. For the others, two opposite corners inside an axis-aligned box
            // mean the whole box is inside.
            if (entry.m_typ != ToglEngineCullingData::TYP_INSTANCES)
                ASSERT_TRUE(list.getBounding().isPointIn(box.min) && list.getBounding().isPointIn(box.max))
                    << i;
        }
    }
}

} // namespace
} // namespace vx
