/*
 * Checks that a content group behaves as one content towards the list holding it while its nested
 * contents still supply bounds, measures, drawing and references. Most tests build a group from
 * box contents with known coordinates, hand it to a list and compare results worked out by hand.
 * Storage tests write a group to a stream or XML and read it back, including chains at and just
 * past the nesting bound. The last part exports groups of a shared cube and has an outside script
 * measure the DXF outlines. Lists own what they are given, so the tests keep raw pointers to
 * nested contents for later comparison.
 */
#include "scene/graph/UoglContentGroup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "RecordingOglCulling.h"
#include "SceneRegistryTest.h"
#include "SceneTestContent.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "formats/dxf/UDXFFile.h"
#include "geometry/UDBParameters.h"
#include "geometry/UStyleParams.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

using test::makeTestContent;
using test::translation;
using test::TRecordingOglCulling;
using test::TTestContent;

// A box content that rises by one unit with every animation step.
class TRisingContent : public TTestContent {
public:
    TRisingContent() { box.init(makeFloat3d(0, 0, 0), makeFloat3d(1, 1, 1)); }
    // Returns true to report a change; its own bounds are renewed here, while the list around it
    // has to renew its own afterwards.
    bool updateAnimation(uint32_t) override {
        box.min.z += 1;
        box.max.z += 1;
        calcBound();
        return true;
    }
};

TBBox2d square(double AminX, double AminY, double AmaxX, double AmaxY) {
    TBBox2d result;
    result.init(AminX, AminY, AmaxX, AmaxY);
    return result;
}

// The list owns the new content. The returned pointer is for inspection and lasts as long as the
// list keeps the content.
TTestContent* addBox(ToglContents& Alist, const TFloat3d& Amin, const TFloat3d& Amax, int32_t Alayer = 0,
                     int32_t Atag = 0) {
    std::unique_ptr<TTestContent> content = makeTestContent(Amin, Amax);
    content->setLayer(Alayer);
    content->setTag(Atag);
    // Taken before the move, which leaves content null.
    TTestContent* raw = content.get();
    Alist.addContent(std::move(content));
    return raw;
}

// Hands Agroup to Alist, which keeps it only when it has data.
ToglContentGroup* offer(ToglContents& Alist, std::unique_ptr<ToglContentGroup> Agroup) {
    // addContentCheck needs a named pointer of the base type to work on, so the group is converted
    // first. For a refused group the call gives null, and the cast keeps it null.
    std::unique_ptr<ToglContentInterface> content = std::move(Agroup);
    return static_cast<ToglContentGroup*>(Alist.addContentCheck(content));
}

// Agroups groups nested in each other, the innermost holding a unit box at the origin; the
// outermost one.
std::unique_ptr<ToglContentGroup> nestedGroups(int Agroups) {
    auto inner = std::make_unique<ToglContentGroup>();
    addBox(*inner->group(), {0, 0, 0}, {1, 1, 1});
    // Starts at 1 because the innermost group already exists: for Agroups = 3 the loop wraps
    // twice. Any value below 1 still gives one group.
    for (int i = 1; i < Agroups; ++i) {
        auto outer = std::make_unique<ToglContentGroup>();
        outer->group()->addContent(std::move(inner));
        // The wrapper becomes the thing to wrap next, so inner ends up as the outermost group.
        inner = std::move(outer);
    }
    inner->calcBound();
    return inner;
}

// How many groups nest in Acontent, counting itself.
int nesting(ToglContentInterface* Acontent) {
    int levels = 0;
    // Follows only the first content of each group, which is where nestedGroups() puts the next
    // one. Contents are numbered from 1, and the count is checked before the first is asked for. A
    // null pointer or a content that is no group gives 0.
    for (auto* group = dynamic_cast<ToglContentGroup*>(Acontent); group;
         group = group->group()->getContentCount()
                     ? dynamic_cast<ToglContentGroup*>(group->group()->getContent(1))
                     : nullptr)
        ++levels;
    return levels;
}

void expectBox(const TBBox3d& Abox, const TFloat3d& Amin, const TFloat3d& Amax) {
    EXPECT_FLOAT_EQ(Abox.min.x, Amin.x);
    EXPECT_FLOAT_EQ(Abox.min.y, Amin.y);
    EXPECT_FLOAT_EQ(Abox.min.z, Amin.z);
    EXPECT_FLOAT_EQ(Abox.max.x, Amax.x);
    EXPECT_FLOAT_EQ(Abox.max.y, Amax.y);
    EXPECT_FLOAT_EQ(Abox.max.z, Amax.z);
}

// Tests that read and write through a registry or scene nodes.
class ToglContentGroupShared : public test::SceneRegistryTest {};

// Runs the three culling calls for both values of the expand flag, first with the group in view
// and then looking away. The recorder notes which contents arrive, in which order and in which
// layer.
TEST(ToglContentGroup, CullingHandsOnTheWholeGroupOrItsVisibleContents) {
    // The group (layer 7) holds a box at the origin (layer 3, tag 1), one behind the eye
    // (layer 4, tag 1) and another at the origin (layer 5, tag 2). Its sphere reaches the view.
    ToglContents list;
    auto made = std::make_unique<ToglContentGroup>();
    TTestContent* front = addBox(*made->group(), {-1, -1, -1}, {1, 1, 1}, 3, 1);
    TTestContent* behind = addBox(*made->group(), {-1, -400, -1}, {1, -399, 1}, 4, 1);
    TTestContent* other = addBox(*made->group(), {-1, -1, -1}, {1, 1, 1}, 5, 2);
    // The group's layer goes to its contents too; give them their own again.
    made->setLayer(7);
    front->setLayer(3);
    behind->setLayer(4);
    other->setLayer(5);
    // Ownership moves but the objects do not, so the pointers to the three boxes stay valid.
    ToglContentGroup* group = offer(list, std::move(made));
    ASSERT_NE(group, nullptr);

    enum TForm { CULL, LAYERED, VISUALS };
    struct TCase {
        bool expand;
        TForm form;
        std::vector<TTestContent*> contents;
        std::vector<int32_t> layers;
    };
    const TCase cases[] = {
        // As one content: everything it holds goes over, in the group's layer when layered.
        {false, CULL, {front, behind, other}, {0, 0, 0}},
        {false, LAYERED, {front, behind, other}, {7, 7, 7}},
        {false, VISUALS, {front, behind, other}, {7, 7, 7}},
        // Expanded: each content is culled itself, in its own layer, filtered by its tag.
        {true, CULL, {front, behind, other}, {0, 0, 0}},
        {true, LAYERED, {front, other}, {3, 5}},
        {true, VISUALS, {front}, {3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "expand " << c.expand << " form " << c.form);
        group->setExpand(c.expand);
        // A new recorder for each case, since entries of an earlier case would otherwise add up.
        TRecordingOglCulling culling;
        // The eye is at y = -100 and looks towards larger y, so the box at y = -400 is behind it.
        // The group spans y from -400 to 1, which gives a sphere around y = -199.5 with a radius
        // of about 200.5; the eye lies inside it, and the group as a whole counts as visible.
        culling.lookAt({0, -100, 0}, {0, 0, 0});
        if (c.form == CULL)
            group->cull(culling);
        else if (c.form == LAYERED)
            group->cullLayered(culling);
        else
            group->cullLayered(culling, 1);
        // Converted to the recorder's pointer type so the vectors compare directly, order
        // included.
        std::vector<ToglContentBaseInterface*> expected(c.contents.begin(), c.contents.end());
        EXPECT_EQ(culling.contents(), expected);
        std::vector<int32_t> layers;
        for (const TRecordingOglCulling::TEntry& entry : culling.entries)
            layers.push_back(entry.layer);
        EXPECT_EQ(layers, c.layers);

        // Looking away, the group's sphere is out of view and nothing goes over.
        TRecordingOglCulling away;
        // The eye at y = 500 looks further away from the group, whose sphere ends near y = 1. One
        // recorder serves all three calls, so a single entry from any of them fails the check.
        away.lookAt({0, 500, 0}, {0, 1000, 0});
        group->cull(away);
        group->cullLayered(away);
        group->cullLayered(away, 1);
        EXPECT_TRUE(away.entries.empty());
    }
}

TEST(ToglContentGroup, DrawsItsContentsInItsOwnLayer) {
    ToglContentGroup group;
    TTestContent* box = addBox(*group.group(), {0, 0, 0}, {1, 1, 1}, 3);
    // The qualified call runs the base setter alone and leaves the box in layer 3. The virtual one
    // would give the box layer 7 too and hide whether drawing uses the group's layer or the
    // content's.
    group.ToglContentInterface::setLayer(7);
    group.render(99);
    group.render(12, nullptr);
    // The 99 is ignored in favour of the group's layer 7, while the call with a material passes
    // its 12 through.
    EXPECT_EQ(box->renders, (std::vector<int32_t>{7, 12}));
    // Setting the group's layer sets its contents' layers too.
    group.setLayer(8);
    EXPECT_EQ(box->layer(), 8);
}

TEST(ToglContentGroup, BoundsFollowTheNestedContents) {
    ToglContents list;
    auto made = std::make_unique<ToglContentGroup>();
    addBox(*made->group(), {0, 0, 0}, {1, 1, 1});
    auto inner = std::make_unique<ToglContentGroup>();
    addBox(*inner->group(), {10, -2, 0}, {11, -1, 3});
    made->group()->addContent(std::move(inner));
    ToglContentGroup* group = offer(list, std::move(made));
    ASSERT_NE(group, nullptr);
    // The union of both boxes, the second one level deeper: x from 0 to 11, y from -2 to 1, z from
    // 0 to 3.
    expectBox(*group->getBoundBox(), {0, -2, 0}, {11, 1, 3});
    // Half the diagonal of that box, whose sides are 11, 3 and 3: about 5.9.
    EXPECT_FLOAT_EQ(group->getBoundSphere()->radius,
                    static_cast<float>(std::sqrt(11.0 * 11.0 + 3.0 * 3.0 + 3.0 * 3.0) / 2));
    list.validateBound();
    expectBox(*list.getBoundBox(), {0, -2, 0}, {11, 1, 3});

    // A content added later counts once the group recomputes.
    addBox(*group->group(), {-5, 0, 0}, {0, 1, 1});
    group->calcBound();
    expectBox(*group->getBoundBox(), {-5, -2, 0}, {11, 1, 3});
}

TEST(ToglContentGroup, AnimationStepReportsWhetherTheBoundsWereRecomputed) {
    ToglContentGroup still;
    addBox(*still.group(), {0, 0, 0}, {1, 1, 1});
    // Brings the bounds up to date first, so that a recomputation in the step below could only
    // come from the step itself.
    still.calcBound();
    EXPECT_FALSE(still.updateAnimation(40));
    expectBox(*still.getBoundBox(), {0, 0, 0}, {1, 1, 1});

    ToglContentGroup moving;
    addBox(*moving.group(), {0, 0, 0}, {1, 1, 1});
    moving.group()->addContent(std::make_unique<TRisingContent>());
    moving.calcBound();
    EXPECT_TRUE(moving.updateAnimation(40));
    // The still box keeps z from 0 to 1 and the rising one is now at 1 to 2, so together they
    // reach 2; the next step takes the top to 3.
    expectBox(*moving.getBoundBox(), {0, 0, 0}, {1, 1, 2});
    EXPECT_TRUE(moving.updateAnimation(40));
    expectBox(*moving.getBoundBox(), {0, 0, 0}, {1, 1, 3});

    // The list holding an animated group follows it.
    ToglContents list;
    // The lambda is called on the spot, so the group is complete, with its content, before the
    // list decides whether to keep it.
    ToglContentGroup* group = offer(list, [] {
        auto made = std::make_unique<ToglContentGroup>();
        made->group()->addContent(std::make_unique<TRisingContent>());
        return made;
    }());
    ASSERT_NE(group, nullptr);
    list.validateBound();
    EXPECT_TRUE(list.updateAnimation(40));
    // The step leaves the list's own bounds out of date; validateBound() renews them and says so.
    // The top is 2 because the only box has risen from 1 by one unit.
    EXPECT_TRUE(list.validateBound());
    EXPECT_FLOAT_EQ(list.getBoundBox()->max.z, 2);
}

TEST(ToglContentGroup, AGroupWithoutContentsHasNoDataAndListsRefuseIt) {
    ToglContents list;
    auto empty = std::make_unique<ToglContentGroup>();
    EXPECT_FALSE(empty->hasData());
    // The null result shows that the list asked for data before accepting.
    EXPECT_EQ(offer(list, std::move(empty)), nullptr);
    EXPECT_EQ(list.getContentCount(), 0);

    // A group that only held groups without contents is refused the same way when read.
    auto outer = std::make_unique<ToglContentGroup>();
    // addContent takes a group without data, unlike addContentCheck, which is how the test gets an
    // empty group into a list at all.
    outer->group()->addContent(std::make_unique<ToglContentGroup>());
    TXMLTag root("contents");
    ToglContents source;
    source.addContent(std::move(outer));
    source.writeToXML(nullptr, root);
    ToglContents read;
    read.loadFromXML(nullptr, root);
    // Refusal works from the inside out: the inner group is dropped on reading, which leaves the
    // outer one empty, so that is dropped as well.
    EXPECT_EQ(read.getContentCount(), 0);

    // Emptying a group takes its data away.
    ToglContentGroup group;
    addBox(*group.group(), {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(group.hasData());
    group.reset();
    EXPECT_FALSE(group.hasData());
}

TEST(ToglContentGroup, CopiesCarryTheirOwnNestedContents) {
    ToglContentGroup group;
    // Set before any content is added, so the box keeps its own layer.
    group.setLayer(4);
    group.setTag(9);
    group.setExpand(true);
    group.setCombine(true);
    TTestContent* box = addBox(*group.group(), {0, 0, 0}, {1, 1, 1});
    box->setId(newGuid());
    auto inner = std::make_unique<ToglContentGroup>();
    addBox(*inner->group(), {5, 0, 0}, {6, 1, 1});
    inner->calcBound();
    group.group()->addContent(std::move(inner));
    group.calcBound();

    for (const bool copyId : {false, true}) {
        SCOPED_TRACE(copyId);
        std::unique_ptr<ToglContentInterface> cloned = group.clone(nullptr, 0, copyId);
        auto* copy = dynamic_cast<ToglContentGroup*>(cloned.get());
        ASSERT_NE(copy, nullptr);
        // Compares two truth values: the ids must be equal when copying them was asked for and
        // must differ otherwise.
        EXPECT_EQ(copy->getId() == group.getId(), copyId);
        EXPECT_EQ(copy->tag(), 9);
        EXPECT_EQ(copy->layer(), 4);
        EXPECT_TRUE(copy->expand());
        EXPECT_TRUE(copy->combine());
        ASSERT_EQ(copy->group()->getContentCount(), 2);
        auto* copiedBox = dynamic_cast<TTestContent*>(copy->group()->getContent(1));
        ASSERT_NE(copiedBox, nullptr);
        EXPECT_NE(copiedBox, box);
        EXPECT_EQ(copiedBox->getId() == box->getId(), copyId);
        EXPECT_EQ(nesting(copy->group()->getContent(2)), 1);
        // A nested group has to be copied too; sharing it would let a change in the copy reach the
        // original.
        EXPECT_NE(copy->group()->getContent(2), group.group()->getContent(2));
        copy->calcBound();
        // The boxes reach from x = 0 to 1 and from 5 to 6, so the copy spans 0 to 6.
        expectBox(*copy->getBoundBox(), {0, 0, 0}, {6, 1, 1});
        // The copy is independent of the original.
        copiedBox->box.max.z = 50;
        EXPECT_FLOAT_EQ(box->box.max.z, 1);
    }

    // Assigning onto an existing group appends the source's contents.
    ToglContentGroup target;
    target.assign(nullptr, &group, false, 0);
    EXPECT_EQ(target.group()->getContentCount(), 2);
    // The target holds copies, so the original box is not found in it although an equal one is
    // there.
    EXPECT_FALSE(target.group()->containsContent(box));
}

TEST_F(ToglContentGroupShared, ListsPlaceAGroupByMovingItsContents) {
    ToglObject* cube = test::addSharedCube(objects, "cube.obj");
    ToglContents list;
    auto made = std::make_unique<ToglContentGroup>();
    // Kept to see later whether the original placement moved; it stays valid when the list takes
    // over the group.
    ToglContentInterface* placed = made->group()->addStaticSingle(cube, translation(0, 0, 0));
    ASSERT_NE(offer(list, std::move(made)), nullptr);

    // A copy through a placement matrix moves the copied contents, not the original ones.
    const TMatrix east = translation(10, 0, 0);
    // The matrix goes in with the cloning call, so the copy comes out already placed.
    std::unique_ptr<ToglContentInterface> copy =
        ToglContents::clone(nullptr, list.getContent(1), false, 0, &east);
    ASSERT_NE(copy, nullptr);
    copy->calcBound();
    expectBox(*copy->getBoundBox(), {10, 0, 0}, {11, 1, 1});
    // Element 12 holds the shift in x and element 13 the one in y. The original must still be at x
    // = 0 after its copy went to 10.
    EXPECT_FLOAT_EQ((*placed->getMatrix())[12], 0);

    // Moving the list in place moves the group's contents and its bounds.
    list.multiply(translation(0, 5, 0));
    // Read without a calcBound() in between, so moving the list has to leave the group's bounds
    // usable at once.
    expectBox(*list.getContent(1)->getBoundBox(), {0, 5, 0}, {1, 6, 1});
    EXPECT_FLOAT_EQ((*placed->getMatrix())[13], 5);
    // Both hold placements of the shared cube, so they are emptied while the registry of the
    // fixture still exists.
    copy.reset();
    list.reset();
}

TEST(ToglContentGroup, ContainsSeesThroughNestedGroups) {
    ToglContents list;
    auto made = std::make_unique<ToglContentGroup>();
    auto inner = std::make_unique<ToglContentGroup>();
    TTestContent* deep = addBox(*inner->group(), {0, 0, 0}, {1, 1, 1});
    ToglContentGroup* innerRaw = inner.get();
    made->group()->addContent(std::move(inner));
    TTestContent* near = addBox(*made->group(), {0, 0, 0}, {1, 1, 1});
    ToglContentGroup* group = offer(list, std::move(made));
    ASSERT_NE(group, nullptr);
    std::unique_ptr<TTestContent> outside = makeTestContent({0, 0, 0}, {1, 1, 1});

    // The casts give all four entries one type, which the braced list needs. They cover the group
    // itself, the inner group and a box at each level.
    for (ToglContentInterface* content :
         {static_cast<ToglContentInterface*>(group), static_cast<ToglContentInterface*>(innerRaw),
          static_cast<ToglContentInterface*>(deep), static_cast<ToglContentInterface*>(near)}) {
        EXPECT_TRUE(group->contains(content));
        EXPECT_TRUE(list.containsContent(content));
    }
    // The search goes downwards only: this box lies beside the inner group, not in it.
    EXPECT_FALSE(innerRaw->contains(near));
    // Has the same corners as the other boxes but is a different object, so the match is by
    // identity and not by geometry.
    EXPECT_FALSE(group->contains(outside.get()));
    EXPECT_FALSE(list.containsContent(outside.get()));
}

TEST(ToglContentGroup, MeasuresComeFromTheNestedContents) {
    ToglContentGroup group;
    TTestContent* a = addBox(*group.group(), {0, 0, 0}, {2, 2, 1});
    TTestContent* b = addBox(*group.group(), {1, 0, 0}, {3, 2, 1});
    // Only this box has a station range, 0 to 10, which the weighted sum below relies on.
    a->properties = {
        {BIM_PROPERTY_LENGTH, 4.5}, {BIM_PROPERTY_STARTSTATION, 0}, {BIM_PROPERTY_ENDSTATION, 10}};
    b->properties = {{BIM_PROPERTY_LENGTH, 1.5}, {BIM_PROPERTY_VOLUME, 7}};
    // Two overlapping squares: 4 + 4 - 2 in plan.
    a->squares = {square(0, 0, 2, 2)};
    b->squares = {square(1, 0, 3, 2)};
    group.calcBound();

    struct TCase {
        int32_t property;
        bool answered;
        double value;
    };
    // Length is 4.5 + 1.5, and volume comes from the second box alone. The fused area is 6 because
    // the overlap counts once, and the width is 3 because x runs from 0 to 3. The nested station
    // values must not show through the group.
    const TCase cases[] = {
        {BIM_PROPERTY_LENGTH, true, 6.0},      {BIM_PROPERTY_VOLUME, true, 7.0},
        {BIM_PROPERTY_COUNT, true, 2.0},       {BIM_PROPERTY_AREAFUSION, true, 6.0},
        {BIM_PROPERTY_BBOX_DX, true, 3.0},     {BIM_PROPERTY_STARTSTATION, false, 0.0},
        {BIM_PROPERTY_ENDSTATION, false, 0.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.property);
        // A start value that no case expects, so an answer that leaves it unset fails.
        double value = -1;
        EXPECT_EQ(group.getBIMProperty(c.property, value), c.answered);
        if (c.answered)
            EXPECT_NEAR(value, c.value, 1e-9);
    }
    EXPECT_EQ(group.getCount(0, true), 2);
    // Station weighting is the nested list's: half of a's range lies in [0, 5].
    double weighted = 0;
    EXPECT_TRUE(group.getBIMPropertySum(makeFloat2d(0, 5), BIM_PROPERTY_LENGTH, weighted));
    // The range 0 to 5 covers half of 0 to 10, so 4.5 * 0.5 = 2.25. The second box has no range
    // and adds nothing.
    EXPECT_NEAR(weighted, 2.25, 1e-9);
}

TEST_F(ToglContentGroupShared, StreamAndXmlKeepNestedGroups) {
    auto made = std::make_unique<ToglContentGroup>();
    made->setLayer(3);
    made->setTag(5);
    made->setFlags(8);
    made->setId(newGuid());
    addBox(*made->group(), {0, 0, 0}, {1, 1, 1});
    auto inner = std::make_unique<ToglContentGroup>();
    addBox(*inner->group(), {4, 4, 4}, {5, 6, 7});
    inner->calcBound();
    // Both ids are noted before the objects are moved away, since the comparison happens after
    // that.
    const TGUID innerId = inner->getId();
    made->group()->addContent(std::move(inner));
    made->calcBound();
    const TGUID id = made->getId();

    // Shared by both formats; the flag leaves out layer and tag for XML. An ASSERT in here ends
    // only the lambda, not the test.
    auto check = [&](ToglContentInterface* Aread, bool AlayerAndTag) {
        auto* read = dynamic_cast<ToglContentGroup*>(Aread);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getId(), id);
        EXPECT_EQ(read->getFlags(), 8);
        if (AlayerAndTag) {
            EXPECT_EQ(read->layer(), 3);
            EXPECT_EQ(read->tag(), 5);
        }
        ASSERT_EQ(read->group()->getContentCount(), 2);
        EXPECT_EQ(read->group()->getContent(2)->getId(), innerId);
        EXPECT_EQ(nesting(read->group()->getContent(2)), 1);
        read->calcBound();
        // Joins the unit box with the inner one at 4,4,4 to 5,6,7, so the inner contents must have
        // been read as well.
        expectBox(*read->getBoundBox(), {0, 0, 0}, {5, 6, 7});
    };

    {
        SCOPED_TRACE("stream");
        std::unique_ptr<ToglContentInterface> read = test::streamRoundTrip(objects, *made);
        check(read.get(), true);
    }
    {
        SCOPED_TRACE("xml");
        ToglContents list;
        // Gives the group away, so the stream part, which still needs it, has to come first.
        list.addContent(std::move(made));
        TXMLFile file;
        file.setRoot(std::make_unique<TXMLTag>("node"));
        TXMLTag& root = *file.getRoot();
        list.writeToXML(nullptr, root);
        test::TTempDir dir;
        const std::string path = dir.file("group.xml");
        // The file is for the outside tool only; the reading below works on the tag tree in
        // memory.
        ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);
        // An outside reader sees the groups nested in each other with the boxes in them.
        EXPECT_EQ(test::runCommand("xmllint --xpath "
                                   "'count(/node/content[@contenttype=\"ToglContentGroup\"]/"
                                   "content[@contenttype=\"ToglContentGroup\"]/content[@contenttype="
                                   "\"TTestContent\"])' " +
                                   path),
                  "1\n");
        ToglContents read;
        read.loadFromXML(nullptr, root);
        ASSERT_EQ(read.getContentCount(), 1);
        check(read.getContent(1), false);
    }
}

// Tries a chain exactly at the bound, one group longer and three times as long, through a stream
// and through XML.
TEST(ToglContentGroup, NestingDeeperThanATreeStopsTheReader) {
    const int bound = ToglSceneNodeInterface::MAX_DEPTH;
    struct TCase {
        int groups;
        bool complete;
    };
    for (const TCase c : {TCase{bound, true}, TCase{bound + 1, false}, TCase{3 * bound, false}}) {
        SCOPED_TRACE(c.groups);
        // No scene node is being read here, so the outermost group enters at level 1 and the group
        // count equals the deepest level.
        std::unique_ptr<ToglContentGroup> chain = nestedGroups(c.groups);

        // Writer and reader get the same header flag, so that both expect the same layout.
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        ToglContents::saveContentToStream(chain.get(), nullptr, out, nullptr);
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        std::unique_ptr<ToglContentInterface> read =
            ToglContents::loadContentFromStream(nullptr, in, nullptr);
        // Just one group too many must already set the error, and a far longer chain has to end in
        // the same one.
        EXPECT_EQ(in.error(), c.complete ? 0 : RESULT_BAD_FORM);
        if (c.complete)
            EXPECT_EQ(nesting(read.get()), c.groups);

        // XML has no error to raise: the part below the bound is not read, and a chain
        // that ends up holding nothing is refused.
        TXMLTag root("node");
        ToglContents source;
        // Moves the chain away, which is possible only because the stream part has finished with
        // it.
        source.addContent(std::move(chain));
        source.writeToXML(nullptr, root);
        ToglContents list;
        list.loadFromXML(nullptr, root);
        // The group past the bound stays empty and is refused by the one around it, which is then
        // empty too. This goes on up to the outermost, so nothing is left.
        EXPECT_EQ(list.getContentCount(), c.complete ? 1 : 0);
        if (c.complete)
            EXPECT_EQ(nesting(list.getContent(1)), c.groups);
    }
}

TEST_F(ToglContentGroupShared, SceneNodesAndTheirGroupsShareTheDepthBound) {
    // A chain of scene nodes, the last holding a chain of groups: together they must stay
    // within the bound of the tree.
    const int bound = ToglSceneNodeInterface::MAX_DEPTH;
    // Half of the bound goes to the nodes and the rest to groups. With a bound of 10, for
    // instance, the last node would be at depth 5, five groups would fill levels 6 to 10, and a
    // sixth would be too deep.
    const int nodes = bound / 2;
    struct TCase {
        int groups;
        bool complete;
    };
    for (const TCase c : {TCase{bound - nodes, true}, TCase{bound - nodes + 1, false}}) {
        SCOPED_TRACE(c.groups);
        ToglSceneNode root(&objects, "root");
        ToglSceneNode* last = &root;
        // Each new node goes below the previous one. The root is at depth 0, so the last child
        // ends up at depth nodes, which is checked before the groups go in.
        for (int i = 1; i <= nodes; ++i) {
            auto child = std::make_unique<ToglSceneNode>(&objects, "n");
            ToglSceneNode* raw = child.get();
            last->addChild(std::move(child));
            last = raw;
        }
        ASSERT_EQ(last->getDepth(), nodes);
        // The groups hang in the deepest node, so their levels continue from its depth.
        last->getNode()->contents()->addContent(nestedGroups(c.groups));

        TDataStreamHeap out(STREAM_FLAG_HEADER);
        root.writeToStream(out, nullptr);
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        // Reads into a new root that uses the same registry as the tree that was written.
        ToglSceneNode stream(&objects, "");
        stream.loadFromStream(in, nullptr);
        EXPECT_EQ(in.error(), c.complete ? 0 : RESULT_BAD_FORM);

        TXMLTag xml("node");
        root.writeToXML(xml);
        ToglSceneNode fromXml(&objects, "");
        fromXml.loadFromXML(xml);
        const ToglSceneNode* deepest = &fromXml;
        // Each node has at most one child, so following the first one leads to the node that held
        // the groups.
        while (deepest->getChildCount() > 0)
            deepest = deepest->getSceneChild(1);
        // The nodes are within the bound and must survive in both cases; only the chain of groups
        // is lost when it is too long.
        EXPECT_EQ(deepest->getDepth(), nodes);
        EXPECT_EQ(deepest->getNode()->contents()->getContentCount(), c.complete ? 1 : 0);
    }
}

TEST_F(ToglContentGroupShared, ListsReachIntoGroupsForSharedObjectsAndScopes) {
    ToglObject* cube = test::addSharedCube(objects, "cube.obj");
    ToglContents list;
    auto made = std::make_unique<ToglContentGroup>();
    made->group()->addStaticSingle(cube, translation(1, 0, 0));
    // The second call with the same cube joins the multi content of the first, so the group ends
    // up with two contents for three placements.
    made->group()->addSearchStaticMulti(cube, translation(2, 0, 0));
    made->group()->addSearchStaticMulti(cube, translation(3, 0, 0));
    const TGUID scope = newGuid();
    // Only the single placement gets the scope, so that the filter further down has exactly one
    // content to find.
    made->group()->getContent(1)->setScope(scope);
    ToglContentGroup* group = offer(list, std::move(made));
    ASSERT_NE(group, nullptr);
    list.addStaticIdent(cube);

    // The single, the two instances of the multi and the plain reference in the list make 4. With
    // a multi counted once it is 3.
    EXPECT_EQ(list.getRefObjCount(cube, false), 4);
    EXPECT_EQ(list.getRefObjCount(cube, true), 3);
    TDBSortInt oids;
    list.getRefObjsTo(oids);
    // Several contents refer to the cube, but its id is listed once.
    EXPECT_EQ(oids.maxind(), 1);
    EXPECT_NE(group->getRefObjContent(cube), nullptr);

    // Contents of a scope are lifted out of a group of another scope.
    ToglContents scoped;
    // Collects only contents of the given scope. The group has another one, so it is not taken as
    // a whole, and its matching content arrives directly in the new list.
    scoped.addContents(scope, &objects, list, false, 0);
    ASSERT_EQ(scoped.getContentCount(), 1);
    EXPECT_EQ(scoped.getContent(1)->classType(), ToglContentSingle::classInfo());

    // Moving the references to another registry reaches the nested contents.
    ToglObjects other;
    // Added under the same name as the cube in the first registry, so the references have a
    // counterpart to move to.
    ToglObject* otherCube = test::addSharedCube(other, "cube.obj");
    list.setRefObjsSource(&objects, &other);
    EXPECT_EQ(list.getRefObjCount(otherCube, false), 4);
    // Covers the single and the multi, each of which must now point to the new cube.
    for (int32_t i = 1; i <= group->group()->getContentCount(); ++i)
        EXPECT_EQ(group->group()->getContentObject(i), otherCube) << i;
    // The reference standing beside the group in the list has to move along with the nested ones.
    EXPECT_EQ(list.getContentObject(2), otherCube);
    // The lists are emptied before the second registry, because their contents still refer to its
    // cube.
    list.reset();
    scoped.reset();
    other.reset();
}

} // namespace
} // namespace vx

// --- export and DXF -----------------------------------------------------------------------

namespace vx {
namespace {

// Supplies the export tests with a group that covers both kinds of placement, with all of them
// showing one shared cube.
class ToglContentGroupOutput : public test::SceneRegistryTest {
protected:
    // A group of the cube placed alone at x = 0 and x = 5 and twice by one multi content at
    // x = 10 and x = 20.
    std::unique_ptr<ToglContentGroup> cubes(bool Acombine) {
        ToglObject* cube = cubeObject();
        auto group = std::make_unique<ToglContentGroup>();
        group->setCombine(Acombine);
        group->group()->addStaticSingle(cube, translation(0, 0, 0));
        group->group()->addStaticSingle(cube, translation(5, 0, 0));
        // Both calls end in one multi content, so the group has three contents for its four cubes.
        // The record counts in the tests build on this.
        group->group()->addSearchStaticMulti(cube, translation(10, 0, 0));
        group->group()->addSearchStaticMulti(cube, translation(20, 0, 0));
        group->calcBound();
        return group;
    }
    ToglObject* cubeObject() {
        // Created on first use and then reused, so that groups made by separate calls refer to the
        // same object. The registry holds the cube; this is a plain pointer to it.
        if (!m_cube)
            m_cube = test::addSharedCube(objects, "cube");
        return m_cube;
    }

private:
    ToglObject* m_cube = nullptr;
};

// Looks at the structure twice: after writing, when the records are still separate and only the
// request is set, and after checkCombines(), when a combining group has become one record.
TEST_F(ToglContentGroupOutput, ACombiningGroupEndsAsOneExportedObject) {
    struct TCase {
        const char* name;
        bool combine;
        bool plainAfter;
        int32_t records;
    };
    const TCase cases[] = {
        {"plain", false, false, 3},
        {"combining", true, false, 1},
        // A plain group written after it into the same structure keeps the request.
        {"combining, then plain", true, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglContents list;
        ASSERT_NE(offer(list, cubes(c.combine)), nullptr);
        if (c.plainAfter) {
            auto plain = std::make_unique<ToglContentGroup>();
            plain->group()->addStaticSingle(cubeObject(), translation(0, 30, 0));
            ASSERT_NE(offer(list, std::move(plain)), nullptr);
        }
        ToglExportStructure structure;
        const int64_t id = structure.beginStructure("node", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
        list.writeToFile(structure, id, nullptr, nullptr);
        // In the last case a plain group is written after the combining one, so this also shows
        // that the later group does not clear the flag.
        EXPECT_EQ(structure.getStructure(id)->m_combine, c.combine);
        // Three contents of the group, or four with the plain one. Combining has not reduced them
        // yet.
        EXPECT_EQ(structure.getContent(id)->maxind(), c.plainAfter ? 4 : 3);

        structure.checkCombines();
        ToglExportStructureContent* content = structure.getContent(id);
        ASSERT_EQ(content->maxind(), c.records);
        if (c.combine) {
            // The one object holds every placement: the five cubes' span.
            const ToglExportStructureContentData* record = content->getItemData(1);
            EXPECT_TRUE(record->m_combined);
            ASSERT_NE(record->m_refobj, nullptr);
            // The cube at x = 20 ends at 21. The plain group's cube at y = 30 takes part in the
            // merging as well, so with it the box reaches y = 31.
            const TBBox3d* box = &record->m_refobj->getBoundBox();
            EXPECT_FLOAT_EQ(box->min.x, 0);
            EXPECT_FLOAT_EQ(box->max.x, 21);
            EXPECT_FLOAT_EQ(box->max.y, c.plainAfter ? 31 : 1);
        }
        structure.reset();
        list.reset();
    }
}

TEST_F(ToglContentGroupOutput, ExportRespectsTheBoundCheckOfTheNestedContents) {
    ToglContents list;
    ASSERT_NE(offer(list, cubes(false)), nullptr);
    struct TCase {
        const char* name;
        double minXBelow;
        int32_t records;
        int32_t instances;
    };
    const TCase cases[] = {
        {"everything", 100, 3, 2},
        // The nested list as a whole stays; the multi's instance at x = 20 does not.
        {"left of 15", 15, 3, 1},
        // Refusing the nested list's box writes nothing of it.
        {"nothing", -1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglExportStructure structure;
        const int64_t id = structure.beginStructure("node", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
        // Accepts a box by its left edge alone. With a limit of 15 the nested list passes at 0, as
        // do the cubes at 0, 5 and 10, while the one at 20 fails. With -1 the list's own box is
        // refused at once.
        const ToglContentInterfaceCheckBoundingFunc check = [&](TBBox3d& Abox, bool, bool) {
            return Abox.min.x < c.minXBelow;
        };
        // Calls the group itself and not the outer list, so the first box checked belongs to the
        // nested list.
        list.getContent(1)->writeToFile(structure, id, check, nullptr);
        ToglExportStructureContent* content = structure.getContent(id);
        ASSERT_EQ(content->maxind(), c.records);
        if (c.records > 0) {
            // The second record is the single at x = 5, so the order of the contents is kept.
            EXPECT_FLOAT_EQ(content->getItemData(2)->m_matrix[12], 5);
            ASSERT_NE(content->getItemData(3)->m_instances, nullptr);
            // The multi keeps its record as long as one instance is left; only its number of
            // instances drops.
            EXPECT_EQ(content->getItemData(3)->m_instances->maxind(), c.instances);
        }
        structure.reset();
    }
    list.reset();
}

// What a 2-D drawing holds: the number of closed outlines, the sum of their areas, the area
// shapely's union of them covers, and the area of shapely's union of the squares given.
constexpr const char* OUTLINE_AREAS = R"(import sys, ezdxf
from shapely.geometry import Polygon, box
from shapely.ops import unary_union
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
assert not aud.errors and not aud.fixes, [e.message for e in aud.errors + aud.fixes]
rings = []
for e in doc.modelspace():
    if e.dxftype() == 'POLYLINE' and e.is_closed:
        rings.append(Polygon([(v.dxf.location[0], v.dxf.location[1]) for v in e.vertices]))
    elif e.dxftype() == 'LWPOLYLINE' and e.closed:
        rings.append(Polygon(list(e.get_points('xy'))))
squares = [box(*map(float, s.split(','))) for s in sys.argv[2:]]
print('%d %.4f %.4f %.4f' % (len(rings), sum(r.area for r in rings), unary_union(rings).area,
                             unary_union(squares).area))
)";

TEST_F(ToglContentGroupOutput, ACombiningGroupWritesOneFusedOutlineSetInPlan) {
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    // The first three squares overlap and the fourth stands apart. Their areas add up to 4 + 4 + 9
    // + 1 = 18, but they cover only 14: the first two share 2, and the third shares 2 with those
    // two together.
    const std::vector<std::string> squares = {"0,0,2,2", "1,0,3,2", "1,1,4,4", "10,10,11,11"};
    struct TCase {
        bool combine;
        bool mode3d;
        int rings;
    };
    // Only a combining group in a 2-D file gives two outlines, the merged figure and the separate
    // square. Each other case writes all four squares.
    for (const TCase c : {TCase{true, false, 2}, TCase{false, false, 4}, TCase{true, true, 4}}) {
        SCOPED_TRACE(testing::Message() << "combine " << c.combine << " 3-D " << c.mode3d);
        ToglContentGroup group;
        group.setCombine(c.combine);
        for (const std::string& square : squares) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // The same text is parsed here and handed to the script later, so the drawing and the
            // expected area come from one source.
            ASSERT_EQ(std::sscanf(square.c_str(), "%lf,%lf,%lf,%lf", &x0, &y0, &x1, &y1), 4);
            TTestContent* content = addBox(*group.group(), {x0, y0, 0}, {x1, y1, 1});
            // The loop variable hides the helper function of the same name, so the helper has to
            // be called with its namespace.
            content->squares = {vx::square(x0, y0, x1, y1)};
        }
        group.calcBound();
        const std::string path = dir.file("group.dxf");
        {
            // Lives in a block of its own, so that the file is closed and the writer gone before
            // the script opens it.
            TDXFFile dxf(path, c.mode3d, *getResourceManager());
            dxf.makeDefault();
            dxf.setDXF(TFloat3d{}, makeFloat3d(1, 1, 1));
            dxf.setLayer("group");
            TStyleBorderParams border;
            border.init();
            TStyleFillParams fill;
            fill.init();
            group.writeToDXF(dxf, border, fill);
            ASSERT_EQ(dxf.close(), 0);
        }
        std::vector<std::string> arguments = {path};
        arguments.insert(arguments.end(), squares.begin(), squares.end());
        int rings = 0;
        double sum = 0, covered = 0, expected = 0;
        const std::string answer = test::runPython(OUTLINE_AREAS, arguments);
        // A script that fails does not print four numbers, and its output then appears in the
        // message.
        ASSERT_EQ(std::sscanf(answer.c_str(), "%d %lf %lf %lf", &rings, &sum, &covered, &expected), 4)
            << answer;
        EXPECT_EQ(rings, c.rings);
        // Fused or not, the outlines cover what the squares cover; fused ones do not overlap.
        EXPECT_NEAR(covered, expected, 1e-3);
        // Fused outlines add up to the covered area, 14. Separate ones count overlaps twice and
        // give 18, well past the margin of 1.
        if (c.rings == 2)
            EXPECT_NEAR(sum, expected, 1e-3);
        else
            EXPECT_GT(sum, expected + 1);
    }
}

} // namespace
} // namespace vx
