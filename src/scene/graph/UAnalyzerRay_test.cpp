/*
 * Fires rays at hand-placed triangles, cubes and text boxes whose hit points can be worked out on
 * paper, and checks what the nearest-hit analyser keeps. The usual order is reset, which sets the
 * ray and empties the barrier, then a walk or a box test, then a look at the barrier. Callbacks
 * set earlier in a test outlive reset, so later parts replace them. With the direction (0, 0, -1)
 * the ray parameter is simply the height dropped from the origin. The last test turns to the
 * vertex buffer of the transform and how it grows.
 */
#include "scene/graph/UAnalyzerRay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "SceneTestTriangles.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContentText.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

using test::makeCube;
using test::makeTriangles;
using test::translation;

// A start at z = 5 with direction (0, 0, -1) meets the plane z = 0 at parameter 5, which is how
// the expected values below are found.
ToglRay rayOD(double Aox, double Aoy, double Aoz, double Adx, double Ady, double Adz) {
    ToglRay ray;
    ray.initOD(makeFloat3d(Aox, Aoy, Aoz), makeFloat3d(Adx, Ady, Adz));
    return ray;
}

// The test framework builds a new fixture for each test, so a callback or option set on the
// analyser in one test cannot reach the next.
class AnalyzerRay : public test::SceneRegistryTest {
protected:
    TAnalyzerRayIntersectionImaginar analyzer;
};

// A hit needs one parameter above zero at which the ray is between both faces on all three axes.
// The oblique miss starts at (-1, -1) and moves by (1, 0.4): it is inside in x from 1 to 2, but in
// y only from 2.5. The oblique hit is inside in x from 1 to 2 and in y from 0.5 to 1.5, so the
// spans share 1 to 1.5.
TEST_F(AnalyzerRay, SlabTestOfTheEndlessRay) {
    TBBox3d box;
    box.init(0, 0, 0, 1, 1, 1);
    struct TCase {
        const char* name;
        ToglRay ray;
        bool hit;
    } cases[] = {
        {"starts inside, along x", rayOD(0.5, 0.5, 0.5, 1, 0, 0), true},
        {"from the front", rayOD(-5, 0.5, 0.5, 1, 0, 0), true},
        {"box entirely behind", rayOD(5, 0.5, 0.5, 1, 0, 0), false},
        {"parallel inside the face's slab", rayOD(-5, 1.0, 0.5, 1, 0, 0), true},
        {"parallel just outside the slab", rayOD(-5, 1.0 + 1e-9, 0.5, 1, 0, 0), false},
        {"oblique past a corner", rayOD(-1, -1, 0.5, 1, 0.4, 0), false},
        {"oblique through", rayOD(-1, -0.5, 0.5, 1, 1, 0), true},
        {"starts on the far face, pointing out", rayOD(1, 0.5, 0.5, 1, 0, 0), false},
    };
    for (const TCase& c : cases) {
        analyzer.reset(c.ray);
        EXPECT_EQ(analyzer.checkBoundBox(box), c.hit) << c.name;
    }
    analyzer.reset(rayOD(5, 5, 5, 1, 0, 0));
    TBBox3d infinite;
    // Just the state is set and the corners keep their defaults, so the state has to be looked at
    // before any arithmetic on the faces.
    infinite.m_state = BBOX_INFINITE;
    EXPECT_TRUE(analyzer.checkBoundBox(infinite));
    EXPECT_FALSE(analyzer.checkBoundBox(TBBox3d{})) << "an empty box holds nothing";
}

// Edges and corners belong to the triangle, so a ray through the seam of two neighbours cannot
// slip between them. The hits lie at parameter 5. The triangle behind gives -5 and an origin on
// the plane gives 0, and acceptTV refuses both because it wants more than zero. A ray along the
// plane has no single crossing point.
TEST_F(AnalyzerRay, TrianglesCountOnEdgesAndOnlyInFront) {
    // The triangle (0,0,0) (1,0,0) (0,1,0); rays straight down through points of the plane.
    auto triangle = makeTriangles({makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0)});
    struct TCase {
        const char* name;
        ToglRay ray;
        bool hit;
    } cases[] = {
        {"inside", rayOD(0.25, 0.25, 5, 0, 0, -1), true},
        {"on the edge u = 0", rayOD(0, 0.5, 5, 0, 0, -1), true},
        {"on the edge v = 0", rayOD(0.5, 0, 5, 0, 0, -1), true},
        {"on the edge u + v = 1", rayOD(0.5, 0.5, 5, 0, 0, -1), true},
        {"on a corner", rayOD(1, 0, 5, 0, 0, -1), true},
        {"just outside the long edge", rayOD(0.5 + 1e-6, 0.5, 5, 0, 0, -1), false},
        {"behind the origin", rayOD(0.25, 0.25, -5, 0, 0, -1), false},
        {"origin on the plane", rayOD(0.25, 0.25, 0, 0, 0, -1), false},
        {"along the plane", rayOD(-1, 0.25, 0, 1, 0, 0), false},
    };
    for (const TCase& c : cases) {
        analyzer.reset(c.ray);
        EXPECT_EQ(analyzer.analyze(triangle.get()), c.hit) << c.name;
        // A miss after a hit must show null here, which also proves that reset cleared the object
        // of the case before.
        EXPECT_EQ(analyzer.barrier().m_tvobject, c.hit ? triangle.get() : nullptr) << c.name;
    }
    // A degenerate triangle and a trailing incomplete triple count for nothing.
    auto flat = makeTriangles({makeFloat3d(0, 0, 0), makeFloat3d(1, 1, 0), makeFloat3d(2, 2, 0)});
    // One full triple is there already, so these two indices begin a second that lacks its third
    // corner. The ray passes through (1, 1, 0), the middle one of the collinear points, so it is
    // the missing area that rules out the first triple.
    flat->getItemIndices(1).add(0);
    flat->getItemIndices(1).add(1);
    analyzer.reset(rayOD(1, 1, 5, 0, 0, -1));
    EXPECT_FALSE(analyzer.analyze(flat.get()));
}

TEST_F(AnalyzerRay, DamagedIndicesAreSkipped) {
    auto object = makeTriangles({makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0)});
    // Index 99 lies beyond the three vertices and -4 below the first. Both triples have to be
    // dropped whole, while the good triple in front of them still gives its hit.
    object->getItemIndices(1).addTriangle(true, 1, 2, 99);
    object->getItemIndices(1).addTriangle(true, -4, 2, 3);
    analyzer.reset(rayOD(0.25, 0.25, 5, 0, 0, -1));
    EXPECT_TRUE(analyzer.analyze(object.get()));
    // There is no reset in between: the barrier still holds parameter 5, and the triangle raised
    // to z = 1 is met at 4, which is nearer.
    EXPECT_TRUE(analyzer.analyze(object.get(), translation(0, 0, 1)));
}

TEST_F(AnalyzerRay, NearestHitWhateverTheOrderAndVetoesLeaveTheBarrier) {
    // Two parallel triangles at z = 1 and z = 3 and one behind the origin at z = 9.
    const auto at = [](double Az) {
        return std::vector<TFloat3d>{makeFloat3d(-1, -1, Az), makeFloat3d(3, -1, Az), makeFloat3d(-1, 3, Az)};
    };
    // The corners run z = 3, z = 1, z = 9. From the origin at z = 5 looking down, these give the
    // parameters 2, 4 and -4.
    std::vector<TFloat3d> nearFirst = at(3);
    for (const TFloat3d& p : at(1))
        nearFirst.push_back(p);
    for (const TFloat3d& p : at(9))
        nearFirst.push_back(p);
    // The same triangles with z = 1 in front of z = 3 and without the one at z = 9, so the nearer
    // hit now comes second and has to replace the first.
    std::vector<TFloat3d> farFirst(nearFirst.begin() + 3, nearFirst.begin() + 6);
    farFirst.insert(farFirst.end(), nearFirst.begin(), nearFirst.begin() + 3);
    for (const auto& corners : {nearFirst, farFirst}) {
        auto object = makeTriangles(corners);
        analyzer.reset(rayOD(0, 0, 5, 0, 0, -1));
        EXPECT_TRUE(analyzer.analyze(object.get()));
        EXPECT_DOUBLE_EQ(analyzer.barrier().m_tv, 2.0);
        EXPECT_DOUBLE_EQ(analyzer.getIntersection().z, 3.0);
        EXPECT_DOUBLE_EQ(analyzer.barrier().m_tvtriangle.m_vertexA.z, 3.0);
    }
    // A veto of the hit at t = 2 keeps the one at t = 4.
    auto object = makeTriangles(nearFirst);
    std::vector<double> checked;
    // The callback is asked at 2 and 4 but not for the triangle behind, since -4 is refused before
    // it runs. With 2 vetoed the barrier is still at its start value, so 4 counts as the nearest.
    analyzer.setOnIntersectionChecked([&](TAnalyzerRay&, double Atv, bool& AisIntersection) {
        checked.push_back(Atv);
        AisIntersection = Atv > 3;
    });
    analyzer.reset(rayOD(0, 0, 5, 0, 0, -1));
    EXPECT_TRUE(analyzer.analyze(object.get()));
    EXPECT_EQ(checked, (std::vector<double>{2.0, 4.0}));
    EXPECT_DOUBLE_EQ(analyzer.barrier().m_tv, 4.0);
    EXPECT_DOUBLE_EQ(analyzer.barrier().m_tvtriangle.m_vertexA.z, 1.0);
    // Vetoing everything leaves the barrier as reset left it.
    analyzer.setOnIntersectionChecked(
        [](TAnalyzerRay&, double, bool& AisIntersection) { AisIntersection = false; });
    analyzer.reset(rayOD(0, 0, 5, 0, 0, -1));
    EXPECT_FALSE(analyzer.analyze(object.get()));
    // Exact equality is right here, because reset stores this very constant and no arithmetic
    // touches it.
    EXPECT_EQ(analyzer.barrier().m_tv, TAnalyzerRayIntersectionImaginarAbstract::INIT_TV);
    EXPECT_EQ(analyzer.barrier().m_tvobject, nullptr);
}

TEST_F(AnalyzerRay, HiddenNodesAndInstancesAreSkippedUnlessVisibilityIsIgnored) {
    ToglObject* cube = objects.add(makeCube());
    ToglSceneNode root(&objects, "root");
    auto hidden = std::make_unique<ToglSceneNode>(&objects, "hidden");
    hidden->getNode()->addStaticSingle(cube, translation(0, 0, 0));
    hidden->getNode()->setVisible(false);
    ToglSceneNode* hiddenNode = hidden.get();
    root.addChild(std::move(hidden));
    auto shown = std::make_unique<ToglSceneNode>(&objects, "shown");
    ToglContentMulti* multi = shown->getNode()->addSearchStaticMulti(cube, translation(0, 0, -4));
    multi->addInstance(translation(0, 0, -2));
    // Instance 1 is the one at z = -4 made with the content, and instance 2, added at -2, is the
    // one hidden.
    multi->data()->m_instances->setVisibleInd(2, false);
    // The second instance changed the extent, so the bounds are renewed from the inside out: the
    // content, then the list that holds it, then the whole tree. A walk that tests boxes first
    // would otherwise go by old ones.
    multi->calcBound();
    shown->getNode()->contents()->setInvalidBound();
    ToglSceneNode* shownNode = shown.get();
    root.addChild(std::move(shown));
    root.calcBound();

    // The cubes' top faces lie at z = 1 for the hidden node, -1 for the hidden instance and -3 for
    // the visible one, so the height of the hit tells which cube was met.
    const ToglRay down = rayOD(0.5, 0.5, 10, 0, 0, -1);
    struct TCase {
        const char* name;
        bool ignoreVisibility;
        ToglSceneNodeInterface* scene;
        double z;
    } cases[] = {
        {"visible only: the lowest instance", false, shownNode, -3.0},
        {"everything: the hidden node's cube", true, hiddenNode, 1.0},
    };
    for (const TCase& c : cases) {
        // The null callback brings back the default visibility check, so the cases do not depend
        // on their order.
        analyzer.setOnAllowContent(
            c.ignoreVisibility ? TAnalyzerInterfaceAllowContentEvent(&TAnalyzerInterface::nocheckVisibility)
                               : nullptr);
        analyzer.reset(down);
        EXPECT_TRUE(analyzer.analyze(&root)) << c.name;
        EXPECT_EQ(analyzer.barrier().m_tvscene, c.scene) << c.name;
        EXPECT_DOUBLE_EQ(analyzer.getIntersection().z, c.z) << c.name;
    }
    // A refused scene node is passed over with its subtree.
    analyzer.setOnAllowContent(nullptr);
    // With the shown node refused here and the other one hidden, nothing is left to hit.
    analyzer.setOnSetScene([&](TObject* Ascene) { return Ascene != shownNode; });
    analyzer.reset(down);
    EXPECT_FALSE(analyzer.analyze(&root));
    EXPECT_EQ(analyzer.barrier().m_tvcontent, nullptr);
}

TEST_F(AnalyzerRay, GroupsReportMembersOrTheCollapsedGroup) {
    ToglObject* cube = objects.add(makeCube());
    auto makeGroup = [&](bool Aexpand) {
        auto group = std::make_unique<ToglContentGroup>();
        group->setExpand(Aexpand);
        group->group()->addStaticSingle(cube, translation(0, 0, 0));
        auto inner = std::make_unique<ToglContentGroup>();
        // The inner cube's top lies at z = 4, above the outer one's at z = 1, so the nearest hit
        // is a member two groups deep.
        inner->group()->addStaticSingle(cube, translation(0, 0, 3));
        group->group()->addContent(std::move(inner));
        group->calcBound();
        return group;
    };
    const ToglRay down = rayOD(0.5, 0.5, 10, 0, 0, -1);
    for (const bool expand : {false, true}) {
        SCOPED_TRACE(expand ? "expanded" : "collapsed");
        ToglSceneNode node(&objects, "n");
        node.getNode()->contents()->addContent(makeGroup(expand));
        node.calcBound();
        // Contents count from 1: the first is the single cube and the second the inner group.
        auto* group = static_cast<ToglContentGroup*>(node.getNode()->contents()->getContent(1));
        auto* inner = static_cast<ToglContentGroup*>(group->group()->getContent(2));
        ToglContentInterface* top = inner->group()->getContent(1);

        // The scene walk goes into groups either way: the member is the content.
        analyzer.reset(down);
        EXPECT_TRUE(analyzer.analyze(&node));
        EXPECT_EQ(analyzer.barrier().m_tvcontent, top);
        EXPECT_EQ(analyzer.barrier().m_tvsubcontent, nullptr);
        EXPECT_EQ(analyzer.barrier().m_tvscene, &node);

        // Asked for the group itself, a collapsed one answers for its members.
        analyzer.reset(down);
        EXPECT_TRUE(analyzer.analyze(static_cast<ToglContentInterface*>(group)));
        // Collapsed, the group takes the content slot and the member hit moves to the sub-content.
        // Expanded, the member is the content and the sub-content stays null.
        EXPECT_EQ(analyzer.barrier().m_tvcontent, expand ? top : group);
        EXPECT_EQ(analyzer.barrier().m_tvsubcontent, expand ? nullptr : top);
        EXPECT_DOUBLE_EQ(analyzer.getIntersection().z, 4.0);
    }
}

TEST_F(AnalyzerRay, TextBoxesCountHalfWayThroughAndFinishOnFirstStopsTheWalk) {
    ToglSceneNode root(&objects, "root");
    auto text = std::make_unique<ToglContentText>("label", makeFloat3d(0, 0, 0));
    text->calcBound();
    // Copied by value, because the text itself is moved into the node a few lines below.
    const TBBox3d box = *text->getBoundBox();
    ASSERT_EQ(box.m_state, BBOX_DEFINED);
    auto first = std::make_unique<ToglSceneNode>(&objects, "a");
    first->getNode()->contents()->addContent(std::move(text));
    ToglContentInterface* label = first->getNode()->contents()->getContent(1);
    root.addChild(std::move(first));
    auto second = std::make_unique<ToglSceneNode>(&objects, "b");
    // The cube stands 10 units beside the box but higher up, so it would be the nearer hit if the
    // ray could touch it.
    second->getNode()->addStaticSingle(objects.add(makeCube()),
                                       translation(box.max.x + 10, box.min.y, box.max.z + 5));
    root.addChild(std::move(second));
    root.calcBound();

    const double x = (box.min.x + box.max.x) / 2;
    const double y = (box.min.y + box.max.y) / 2;
    std::vector<double> detected;
    analyzer.setOnIntersectionDetected([&](TAnalyzerRay&, double Atv) { detected.push_back(Atv); });
    // The ray enters the box at parameter 100 and leaves it at 100 plus the box height. The hit
    // counts in the middle, and no object belongs to it.
    analyzer.reset(rayOD(x, y, box.max.z + 100, 0, 0, -1));
    EXPECT_TRUE(analyzer.analyze(&root));
    EXPECT_EQ(analyzer.barrier().m_tvcontent, label);
    EXPECT_EQ(analyzer.barrier().m_tvobject, nullptr);
    EXPECT_DOUBLE_EQ(analyzer.getIntersection().z, (box.min.z + box.max.z) / 2);
    EXPECT_EQ(detected.size(), 1u) << "the cube lies beside the ray";

    // The walk stops with the first node that gave a hit.
    analyzer.setFinishOnFirst(true);
    std::vector<TObject*> scenes;
    analyzer.setOnSetScene([&](TObject* Ascene) {
        scenes.push_back(Ascene);
        return true;
    });
    analyzer.reset(rayOD(x, y, box.max.z + 100, 0, 0, -1));
    EXPECT_TRUE(analyzer.analyze(&root));
    // The two nodes seen are the root and \"a\"; the walk ends before it asks for \"b\".
    EXPECT_EQ(scenes.size(), 2u);
}

TEST_F(AnalyzerRay, BarrierDescribesTheHit) {
    ToglSceneNode root(&objects, "root");
    auto child = std::make_unique<ToglSceneNode>(&objects, "bridge");
    ToglObject* cube = test::addSharedCube(objects, "pier.str");
    child->getNode()->addStaticSingle(cube, translation(0, 0, 0));
    root.addChild(std::move(child));
    root.calcBound();
    analyzer.reset(makeFloat3d(0.5, 0.5, 10), makeFloat3d(0.5, 0.5, 0));
    ASSERT_TRUE(analyzer.analyze(&root));
    const TAnalyzerRayBarrier& barrier = analyzer.barrier();
    EXPECT_EQ(barrier.getBarrierInfo(), "root\\bridge");
    EXPECT_EQ(barrier.getBarrierObjectInfo(INT32_MAX), cube->metadata()->getInfo(INT32_MAX));
    EXPECT_EQ(barrier.getBarrier(), "root\\bridge [" + cube->metadata()->getInfo(INT32_MAX) + "]");
    // Any element of the scene can be asked for by itself; anything else is no hit.
    auto* bridge = static_cast<ToglSceneNode*>(root.getChild(1));
    // The cube is placed without any shift, so its top is at z = 1 whether it is asked for through
    // the scene or by itself in its own coordinates.
    TObject* const elements[] = {&root, bridge->getNode(), bridge->getNode()->contents(),
                                 bridge->getNode()->contents()->getContent(1), cube};
    for (TObject* element : elements) {
        analyzer.reset(makeFloat3d(0.5, 0.5, 10), makeFloat3d(0.5, 0.5, 0));
        EXPECT_TRUE(analyzer.analyze(element)) << element->className();
        EXPECT_DOUBLE_EQ(analyzer.getIntersection().z, 1.0) << element->className();
    }
    TAnalyzerTransform unrelated;
    EXPECT_FALSE(analyzer.analyze(static_cast<TObject*>(&unrelated)));
    TAnalyzerRayBarrier empty;
    empty.init(1);
    EXPECT_EQ(empty.getBarrier(), "");
}

// The sizes follow from the growth by half: 8 becomes 12, enough for 9 vertices. For 32 vertices
// another half would give just 18, so the buffer takes the needed 32 and keeps it when the small
// cube comes back.
TEST_F(AnalyzerRay, TransformBufferGrowsByHalfAndNeverShrinks) {
    TAnalyzerTransform transform;
    auto small = makeCube();
    transform.transform(*small, translation(1, 2, 3));
    ASSERT_EQ(transform.buffer().size(), 8u);
    const ToglVertexData& v = *small->vertices().getItemData(7);
    // Vertices count from 1 and the buffer from 0, so vertex 7 is found at place 6.
    EXPECT_EQ(transform.buffer()[6].x, double(v.x) + 1);
    EXPECT_EQ(transform.buffer()[6].y, double(v.y) + 2);
    EXPECT_EQ(transform.buffer()[6].z, double(v.z) + 3);
    auto nine = makeCube();
    nine->vertices().add(0, 0, 0, 0, 0);
    transform.transform(*nine, translation(0, 0, 0));
    EXPECT_EQ(transform.buffer().size(), 12u);
    auto large = makeCube();
    for (int i = 0; i < 3; ++i)
        test::addCube(*large, 2.0f * i, 0, 0, 1);
    transform.transform(*large, translation(0, 0, 0));
    EXPECT_EQ(transform.buffer().size(), 32u);
    transform.transform(*small, translation(0, 0, 0));
    EXPECT_EQ(transform.buffer().size(), 32u);
}

} // namespace
} // namespace vx
