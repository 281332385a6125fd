/*
 * Checks how a node and its content list treat multis, the contents that show one shared object at
 * many placements, and animated contents. The tests build nodes from shared cubes in the fixture's
 * registry, run one operation such as expanding, merging or cloning, and then compare content
 * pointers, use counts, bounds and the registry's size. Records of an older layout come from a
 * Python fixture script, which also writes the text that describe() has to reproduce. Since
 * registry and use counts are shared state within a test, the expected numbers depend on the order
 * of the calls before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

using test::translation;

// The contents as the fixture script describes them.
std::vector<std::string> describe(const ToglContents& Acontents) {
    // Each content gives one line: class name, vertex count, then for a multi each instance as its
    // flags, a colon and the matrix values joined by commas. The layout has to match the text
    // files of the fixture script character for character.
    std::vector<std::string> result;
    for (int32_t i = 1; i <= Acontents.getContentCount(); ++i) {
        ToglContentInterface* content = Acontents.getContent(i);
        ToglObject* object = ToglContents::getContentObject(content);
        // A content without an object is written with a vertex count of 0.
        std::string line = std::string(content->className()) + " " +
                           std::to_string(object ? object->vertices().maxind() : 0);
        if (PoglContentMultiData data = getContentMultiData(content))
            for (int32_t k = 1; k <= data->m_instances->maxind(); ++k) {
                // The instance store counts from 1, like the content list, while the matrix
                // entries below count from 0.
                const ToglInstanzStaticData& item = *data->m_instances->getItemData(k);
                line += " " + std::to_string(item.m_flags) + ":";
                for (size_t j = 0; j < item.m_matrix.size(); ++j) {
                    char number[32];
                    // Six significant digits keep float noise out of the text comparison.
                    std::snprintf(number, sizeof number, "%.6g", item.m_matrix[j]);
                    line += (j ? "," : "") + std::string(number);
                }
            }
        if (content->isAPTranslate())
            line += " aptranslate";
        result.push_back(line);
    }
    return result;
}

class oglNodeMulti : public test::SceneRegistryTest {
protected:
    ToglObject* sharedCube(const std::string& Asource) { return test::addSharedCube(objects, Asource); }
};

TEST_F(oglNodeMulti, OldRecordsReadTheirInstanceItems) {
    test::TTempDir dir;
    const std::string folder = dir.file("old");
    // The script gets the fixture directory and the output folder, where the loop below expects a
    // .bin record and a .txt description for each name.
    test::runPython(test::readFile(std::string(VX_FIXTURES_DIR) + "/scene/old_multi_records.py"),
                    {VX_FIXTURES_DIR, folder});
    for (const char* name : {"old_multi", "old_multi_eye"}) {
        SCOPED_TRACE(name);
        const std::string bytes = test::readFile(folder + "/" + name + ".bin");
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        ToglNode node(&objects);
        node.loadFromStream(in, nullptr);
        EXPECT_EQ(in.error(), 0);
        // Nothing may be left over: a wrongly sized instance item would show here even if the read
        // reported no error.
        EXPECT_EQ(in.getRemaining(), 0);
        EXPECT_EQ(describe(*node.contents()), test::textLines(test::readFile(folder + "/" + name + ".txt")));
        // The instances, the hidden one too, are in the bounds.
        const TBBox3d& box = *node.contents()->getContent(2)->getBoundBox();
        EXPECT_NEAR(box.max.x, 10 + 0.2 * std::cos(0.5), 1e-6);
        EXPECT_NEAR(box.max.y, 20, 1e-6);
        EXPECT_NEAR(box.min.y, -4, 1e-6);
        EXPECT_NEAR(box.max.z, 4.5, 1e-6);
    }
}

TEST_F(oglNodeMulti, ExpandingReplacesPlainMultisByIdentsInPlace) {
    ToglObject* cube = sharedCube("ODGM_expand");
    ToglObject* post = sharedCube("ODGM_post");
    ToglNode node(&objects);
    node.addStaticIdent(cube);
    // Both calls name the same object, so they share one multi with two instances. That is why six
    // additions give five contents: ident, multi, single, segment multi and the multi with its
    // only instance hidden.
    node.addSearchStaticMulti(post, translation(1, 0, 0));
    node.addSearchStaticMulti(post, translation(5, 0, 0));
    node.addStaticSingle(cube, translation(0, 9, 0));
    auto segment = std::make_unique<ToglContentSegmentMulti>(cube);
    segment->addInstance(translation(2, 2, 2));
    node.contents()->addContent(std::move(segment));
    auto hiddenOnly = std::make_unique<ToglContentMulti>(cube);
    hiddenOnly->addInstance(translation(3, 3, 3));
    hiddenOnly->data()->m_instances->setVisibleInd(1, false);
    node.contents()->addContent(std::move(hiddenOnly));
    ASSERT_EQ(node.contents()->getContentCount(), 5);
    // These pointers are kept to prove afterwards that the contents were left in place and not
    // replaced by equal ones.
    ToglContentInterface* ident = node.contents()->getContent(1);
    ToglContentInterface* single = node.contents()->getContent(3);
    ToglContentInterface* segmentKept = node.contents()->getContent(4);
    // Taken after the setup, so the later difference counts only what expanding registers.
    const int32_t registered = objects.maxind();

    node.expandInstances();
    ToglContents& contents = *node.contents();
    ASSERT_EQ(contents.getContentCount(), 5);
    EXPECT_EQ(contents.getContent(1), ident);
    EXPECT_EQ(contents.getContent(3), single);
    EXPECT_EQ(contents.getContent(4), segmentKept);
    for (int32_t i : {2, 5})
        EXPECT_EQ(contents.getContent(i)->classType(), ToglContentIdent::classInfo()) << i;
    // Two copies of the post, each in its registry's place; the multi's use is given back.
    ToglObject* expanded = ToglContents::getContentObject(contents.getContent(2));
    EXPECT_EQ(objects.maxind(), registered + 2);
    // Two cubes of 8 vertices make 16. A cube from 0 to 1 placed at x 1 and x 5 spans 1 to 6.
    EXPECT_EQ(expanded->vertices().maxind(), 16);
    EXPECT_EQ(expanded->getBoundBox().min.x, 1);
    EXPECT_EQ(expanded->getBoundBox().max.x, 6);
    EXPECT_EQ(expanded->usecount(), 1);
    EXPECT_EQ(post->usecount(), 0);
    EXPECT_NE(objects.getObjectFromId(expanded->oid()), nullptr);
    // Only visible instances are expanded: the hidden-only multi leaves an empty object.
    EXPECT_FALSE(ToglContents::getContentObject(contents.getContent(5))->hasData());
}

TEST_F(oglNodeMulti, AnimatedContentsNeedWhatMovesThem) {
    ToglObject* cube = sharedCube("ODGM_anim");
    ToglNode node(&objects);
    // A refused content must not reach the list or keep a use of the cube; the counts of 1 further
    // down, after one successful addition, confirm both.
    EXPECT_EQ(node.addAnimated(cube, nullptr), nullptr);
    EXPECT_EQ(node.addAnimatedMulti(cube, nullptr), nullptr);
    auto animator = std::make_unique<ToglAnimatorRotateYZ>();
    animator->setMatrix(translation(4, 0, 0));
    ToglContentInterface* added = node.addAnimated(cube, std::move(animator));
    ASSERT_NE(added, nullptr);
    // The bounds include the animator's matrix: the cube begins at x 0 and is moved by 4.
    EXPECT_EQ(added->getBoundBox()->min.x, 4);
    EXPECT_EQ(node.contents()->getContentCount(), 1);
    EXPECT_EQ(cube->usecount(), 1);
    // Moving marks the list's bounds stale.
    node.contents()->validateBound();
    EXPECT_TRUE(node.contents()->updateAnimation(40));
    // validateBound cleared the mark before the step, so it can only have been set again by
    // updateAnimation.
    EXPECT_TRUE(node.contents()->invalidBound());
}

TEST_F(oglNodeMulti, ListsFindAndPlaceTheirMultis) {
    ToglObject* cube = sharedCube("ODGM_a");
    ToglObject* other = sharedCube("ODGM_b");
    const TGUID scope = newGuid();
    ToglContents list;
    ToglContentMulti* first = list.addSearchStaticMulti(cube, translation(1, 0, 0));
    // The same object without a tag finds the existing multi, which gains a second instance
    // instead of a second content being made.
    EXPECT_EQ(list.addSearchStaticMulti(cube, translation(2, 0, 0)), first);
    EXPECT_EQ(first->data()->m_instances->maxind(), 2);
    ToglContentMulti* second = list.addSearchStaticMulti(other);
    EXPECT_NE(second, first);
    // An empty multi is kept unchecked until it gets instances.
    EXPECT_EQ(list.getContentCount(), 2);
    // The untagged multi of the same cube does not match scope and tag 7, so a new one is made,
    // with layer 3.
    ToglContentMulti* tagged = list.getMultiContent(cube, scope, 7, 3);
    EXPECT_NE(tagged, first);
    EXPECT_EQ(tagged->layer(), 3);
    // The layer takes no part in the search: asking with layer 0 still finds the multi made with
    // layer 3.
    EXPECT_EQ(list.getMultiContent(cube, scope, 7, 0), tagged);
    EXPECT_EQ(list.searchStaticMulti(7, cube), tagged);
    // The tag alone is enough in the two argument search, but a scope that is passed has to match,
    // and the null id does not stand for any scope.
    EXPECT_EQ(list.searchStaticMulti(GUID_NULL, 7, cube), nullptr);
    EXPECT_EQ(list.searchStaticMulti(0, other), second);
    EXPECT_EQ(list.searchAnimatedMulti(cube), nullptr);
    // A segment multi is not a plain one.
    ToglContents segments;
    segments.addContent(std::make_unique<ToglContentSegmentMulti>(cube));
    EXPECT_EQ(segments.searchStaticMulti(cube), nullptr);

    // Copies through a matrix move every instance; so does moving the list.
    const TMatrix lift = translation(0, 0, 10);
    auto copy = ToglContents::clone(&objects, first, false, 0, &lift);
    PoglContentMultiData copied = getContentMultiData(copy.get());
    ASSERT_NE(copied, nullptr);
    // The second instance sat at x 2; the lift adds z 10 in the copy, and the next check shows
    // that the source keeps its own matrix.
    EXPECT_EQ(copied->m_instances->getItemData(2)->m_matrix, translation(2, 0, 10));
    EXPECT_EQ(first->data()->m_instances->getItemData(2)->m_matrix, translation(2, 0, 0));
    list.validateBound();
    // The bounds are validated first, so that the stale mark tested at the end is known to come
    // from multiply.
    list.multiply(translation(0, 5, 0));
    EXPECT_EQ(first->data()->m_instances->getItemData(1)->m_matrix, translation(1, 5, 0));
    EXPECT_EQ(first->getBoundBox()->min.y, 5);
    EXPECT_TRUE(list.invalidBound());
}

TEST_F(oglNodeMulti, MergingMakesOneObjectOfAllContents) {
    ToglObject* cube = sharedCube("ODGM_merge");
    // One content showing a shared object is left alone, whatever its kind.
    for (bool multi : {false, true}) {
        ToglNode alone(&objects);
        if (multi)
            alone.addSearchStaticMulti(cube, translation(1, 1, 1));
        else
            alone.addStaticIdent(cube);
        ToglContentInterface* before = alone.contents()->getContent(1);
        // Counted inside the loop, so each kind is compared with the registry as it was just
        // before its own merge.
        const int32_t registered = objects.maxind();
        alone.merge();
        EXPECT_EQ(alone.contents()->getContent(1), before);
        EXPECT_EQ(objects.maxind(), registered);
    }

    ToglNode node(&objects);
    node.addStaticIdent(cube);
    node.addStaticSingle(cube, translation(3, 0, 0));
    // The two calls fill one multi, so the node holds three contents that show four cubes.
    node.addSearchStaticMulti(cube, translation(0, 5, 0));
    node.addSearchStaticMulti(cube, translation(0, 8, 0));
    const int32_t registered = objects.maxind();
    node.merge();
    ASSERT_EQ(node.contents()->getContentCount(), 1);
    ToglContentInterface* merged = node.contents()->getContent(1);
    EXPECT_EQ(merged->classType(), ToglContentIdent::classInfo());
    ToglObject* object = ToglContents::getContentObject(merged);
    EXPECT_EQ(objects.maxind(), registered + 1);
    EXPECT_EQ(objects.getObjectFromId(object->oid()), object);
    // Four cubes of 8 vertices make 32. The cube at x 3 reaches 4, and the one at y 8 reaches 9.
    EXPECT_EQ(object->vertices().maxind(), 4 * 8);
    EXPECT_EQ(object->getBoundBox().max.x, 4);
    EXPECT_EQ(object->getBoundBox().max.y, 9);
    // Without a BIM database the contents have no BIM ids, so nothing is recorded.
    EXPECT_FALSE(object->hasMetadata());
    // The old contents gave back their uses when the list was reset; the merged object holds a
    // mesh of its own.
    EXPECT_EQ(cube->usecount(), 0);
}

} // namespace
} // namespace vx
