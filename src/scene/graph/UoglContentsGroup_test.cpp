/*
 * Checks how object groups are expanded into content lists and node data, using components that
 * really lie in a resource file. The fixture writes that file and registers it; each test then
 * builds a group document, loads it directly or through its XML form, and inspects the resulting
 * contents. Placements are compared with an independent numpy calculation, and merged BIM ids with
 * what sqlite3 reads from the saved storage. Other tests cover what places nothing, animation,
 * light points, the bound on fan-out and groups added to a node. Contents point at objects of the
 * registry, so lists have to be emptied before the registry is torn down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>
#include <sstream>
#include <vector>

#include "ObjectGroupTestDocuments.h"
#include "RecordingProcessLog.h"
#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglAnimator.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjectGroup.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

// A registry whose resource file holds the component objects "R1" to "R3", "LAMP" and "POST".
class ObjectGroupExpansion : public test::SceneRegistryTest {
protected:
    // Runs the base set-up first, since the temporary directory and the resource manager used here
    // come from it. The file must be closed before it is added to the manager.
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        const std::string path = dir.file("components.res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        float x = 0;
        for (const char* id : {"R1", "R2", "R3", "LAMP", "POST"}) {
            TDataStreamHeap out(STREAM_FLAG_HEADER);
            // The cube's x goes up by one per component: "R1" lies at 0, "R2" at 1, "R3" at 2,
            // "LAMP" at 3 and "POST" at 4. The node data test relies on these positions for its
            // bounds.
            test::makeCube(x++)->writeToStream(out);
            ASSERT_EQ(writer.write(id, out.stream(), static_cast<int32_t>(out.getSize()), RES_TYPE_OBJECT, 0,
                                   false),
                      0);
        }
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }
    void TearDown() override {
        // The list is a fixture member and would outlive the base tear-down, so its references to
        // registry objects are given up here first.
        list.reset();
        test::SceneRegistryTest::TearDown();
    }

    static TMatrix identity() {
        TMatrix m;
        TMatrixHelper::ident(m);
        return m;
    }

    ToglContents list;
};

// Random nested groups are expanded twice, as singles and as instances. The singles are checked
// against numpy, then serve as the expected values for the instances.
TEST_F(ObjectGroupExpansion, RandomGroupsArePlacedAsNumpyPlacesThem) {
    for (const uint32_t seed : {3u, 99u, 4711u}) {
        SCOPED_TRACE(seed);
        const test::TGroupDocument document = test::randomGroupDocument(seed, 5, 7);
        test::TTempDir files;
        const std::string file = document.write(files, "random.xml");
        // References only pass their matrix on to the group they name and make no content, so
        // their rows are left out of the expected list.
        std::vector<TMatrix> expected;
        for (const test::TPlacedRow& row : test::numpyPlacements(file, false))
            if (!row.reference)
                expected.push_back(row.matrix);
        // Guards against a document so small that the comparisons below would prove little.
        ASSERT_GT(expected.size(), 20u);
        auto root = document.xml();

        ToglContents singles;
        singles.loadFromGroup(&objects, *root, identity(), true);
        // Counts must agree before the loop, because contents and expected rows are paired by
        // position: content i, counted from 1, belongs to row i - 1.
        ASSERT_EQ(singles.getContentCount(), static_cast<int32_t>(expected.size()));
        std::map<ToglObject*, std::vector<TMatrix>> byObject;
        for (int32_t i = 1; i <= singles.getContentCount(); ++i) {
            SCOPED_TRACE(i);
            auto* single = dynamic_cast<ToglContentSingle*>(singles.getContent(i));
            ASSERT_NE(single, nullptr);
            test::expectSamePlacement(*single->getMatrix(), expected[static_cast<size_t>(i - 1)]);
            // Gathers the placements per object in walk order, which is the order in which a multi
            // content should receive its instances.
            byObject[single->refobj()].push_back(*single->getMatrix());
        }

        // As instances: one multi content per object, its instances in placement order.
        ToglContents multis;
        multis.loadFromGroup(&objects, *root, identity(), false);
        ASSERT_EQ(multis.getContentCount(), static_cast<int32_t>(byObject.size()));
        for (int32_t i = 1; i <= multis.getContentCount(); ++i) {
            auto* multi = dynamic_cast<ToglContentMulti*>(multis.getContent(i));
            ASSERT_NE(multi, nullptr);
            // Looking up an object that no single showed would create an empty entry, and the
            // count comparison below would then fail for any multi that has instances.
            const std::vector<TMatrix>& placed = byObject[multi->refobj()];
            const ToglInstanzStatic& instances = *multi->data()->m_instances;
            ASSERT_EQ(instances.maxind(), static_cast<int32_t>(placed.size()));
            // Exact equality is fair here, since both runs compute their matrices by the same
            // code; only the comparison with numpy goes through a placement helper.
            for (int32_t k = 1; k <= instances.maxind(); ++k)
                EXPECT_EQ(instances.getItemData(k)->m_matrix, placed[static_cast<size_t>(k - 1)]);
        }
    }
}

// Both modes run on the same group. The two "POST" entities end up as two instances of one multi,
// or as two singles that keep their entity ids in document order.
TEST_F(ObjectGroupExpansion, EntitiesOfOneObjectShareAMultiOrBecomeSinglesWithTheirIds) {
    test::TGroupDocument document;
    const int post = document.addGroup("post");
    const TGUID first = document.addResource(post, "POST", {{{1, 0, 0}}}).getId();
    const TGUID second = document.addResource(post, "POST", {{{2, 0, 0}}}).getId();
    // No component of this name was written to the resource file, so the entity adds nothing and
    // does not stop the others.
    document.addResource(post, "MISSING");
    document.addResource(post, "");

    list.loadFromGroup(&objects, document.group(post), identity(), nullptr, false);
    // One content, not two: the second "POST" finds the multi made for the first and only adds an
    // instance.
    ASSERT_EQ(list.getContentCount(), 1);
    auto* multi = dynamic_cast<ToglContentMulti*>(list.getContent(1));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->data()->m_instances->maxind(), 2);

    ToglContents singles;
    singles.loadFromGroup(&objects, document.group(post), identity(), nullptr, true);
    ASSERT_EQ(singles.getContentCount(), 2);
    EXPECT_EQ(singles.getContent(1)->getId(), first);
    EXPECT_EQ(singles.getContent(2)->getId(), second);
    EXPECT_EQ(singles.getContent(1)->classType(), ToglContentSingle::classInfo());
    singles.reset();
}

// Covers a hidden reference, a hidden resource and a reference to no group, then a missing
// connector and a missing model. The list is never reset between the loads, so a count of 0 at the
// end holds for all three of them.
TEST_F(ObjectGroupExpansion, HiddenEntitiesAndUnknownGroupsPlaceNothing) {
    test::TGroupDocument document;
    const int top = document.addGroup("top");
    const int sub = document.addGroup("sub");
    document.addResource(sub, "R1");
    document.addReference(top, sub, false);
    document.addResource(top, "R2").setVisible(false);
    auto& dangling = document.addReference(top, sub);
    // The reference is visible but its target id is replaced by the null id, so there is no group
    // to follow.
    dangling.setRef(GUID_NULL);
    auto root = document.xml();
    list.loadFromGroup(&objects, *root, identity(), false);
    EXPECT_EQ(list.getContentCount(), 0);
    // Without a connector even a visible reference is not followed.
    document.group(top).getEntity(1)->setVisible(true);
    list.loadFromGroup(&objects, document.group(top), identity(), nullptr, false);
    EXPECT_EQ(list.getContentCount(), 0);
    // A document without a model adds nothing.
    auto empty = test::parseXml("<objectgroups/>");
    list.loadFromGroup(&objects, *empty, identity(), false);
    EXPECT_EQ(list.getContentCount(), 0);
}

// The animator decides before the choice between singles and instances, so an animated entity gets
// an animated content although singles are asked for.
TEST_F(ObjectGroupExpansion, AnimatedEntitiesGetAnAnimatedContentWithTheirPlacement) {
    test::TGroupDocument document;
    const int fan = document.addGroup("fan");
    auto& blade = document.addResource(fan, "R3", {{{5, 0, 2}}});
    blade.setAlpha(std::numbers::pi / 2);
    blade.setAnimator(std::make_unique<ToglAnimatorRotateYZ>());
    TMatrix moved;
    TMatrixHelper::translate(100, 0, 0, moved);
    list.loadFromGroup(&objects, document.group(fan), moved, nullptr, true);
    ASSERT_EQ(list.getContentCount(), 1);
    auto* animated = dynamic_cast<ToglContentAnimated*>(list.getContent(1));
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(animated->animator(), nullptr);
    // The entity's animator must stay untouched; the content owns a separate one that carries the
    // placement.
    EXPECT_NE(animated->animator(), blade.getAnimator()) << "a clone";
    const TMatrix expected = blade.getMatrix(moved);
    EXPECT_EQ(*animated->animator()->getMatrix(), expected);
    // Element 12 is the x translation: 5 from the entity plus 100 from the parent matrix. The
    // quarter turn of the entity does not shift its origin.
    EXPECT_FLOAT_EQ(expected[12], 105);
}

// Four entities use one component but need three objects: the first two share an eye, the third
// has another eye, and the last is the plain component without one.
TEST_F(ObjectGroupExpansion, LightPointsMakeDistinctObjectsOfOneResource) {
    test::TGroupDocument document;
    const int mast = document.addGroup("mast");
    document.addEye(mast, "LAMP", {{{0, 0, 8}}}, {{{0, 0, -0.5}}});
    document.addEye(mast, "LAMP", {{{0, 3, 8}}}, {{{0, 0, -0.5}}});
    document.addEye(mast, "LAMP", {{{0, 6, 8}}}, {{{0.25, 0, -0.5}}});
    document.addResource(mast, "LAMP");
    // Contents follow the first appearance of each object: the multi for the shared eye, then the
    // one for the differing eye, then the plain lamp.
    list.loadFromGroup(&objects, document.group(mast), identity(), nullptr, false);
    ASSERT_EQ(list.getContentCount(), 3);
    std::vector<ToglObject*> shown;
    for (int32_t i = 1; i <= 3; ++i)
        shown.push_back(static_cast<ToglContentRefObjInterface*>(list.getContent(i))->refobj());
    // The first two masts differ only in position, which goes into the instance matrix and not
    // into the object.
    EXPECT_EQ(static_cast<ToglContentMulti*>(list.getContent(1))->data()->m_instances->maxind(), 2)
        << "equal light points share their object";
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[0], shown[2]);
    EXPECT_NE(shown[1], shown[2]);
    // Only the first two objects come from light points, so only their metadata is checked for the
    // eye record; index 2 is the plain lamp.
    for (int32_t i = 0; i < 2; ++i) {
        auto* metadata =
            dynamic_cast<const ToglMetadataImportEye*>(shown[static_cast<size_t>(i)]->metadata());
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->getResId(), "LAMP");
    }
    EXPECT_TRUE(
        static_cast<const ToglMetadataImportEye*>(shown[1]->metadata())->eye().isEqual({{{0.25, 0, -0.5}}}));
    // Every one of them holds the component's mesh.
    EXPECT_EQ(shown[0]->getCount(3), shown[2]->getCount(3));
    EXPECT_GT(shown[0]->getCount(3), 0);
}

// An acyclic document can still ask for a huge number of placements. The expansion has to end
// early, keep what it placed so far and report the cut.
TEST_F(ObjectGroupExpansion, FanOutIsCutAtTheBound) {
    // Each level places the next twice: 2^20 components were asked for.
    test::TGroupDocument document;
    // 21 groups are joined by 20 steps, each doubling the count, which gives 1,048,576 placements
    // of the single "R1" in the last group.
    constexpr int LEVELS = 21;
    for (int level = 0; level < LEVELS; ++level)
        document.addGroup("level " + std::to_string(level));
    for (int level = 0; level + 1 < LEVELS; ++level) {
        document.addReference(level, level + 1).setPos({{{1, 0, 0}}});
        document.addReference(level, level + 1).setPos({{{0, 1, 0}}});
    }
    document.addResource(LEVELS - 1, "R1");
    auto root = document.xml();
    test::TRecordingProcessLog log;
    // The log is a local object, so the application's pointer to it is cleared right after the
    // load, before an assertion can leave the test.
    application().processLog = &log;
    list.loadFromGroup(&objects, *root, identity(), false);
    application().processLog = nullptr;
    // Every placement shows the same "R1", so however many survive, they are instances of one
    // multi.
    ASSERT_EQ(list.getContentCount(), 1);
    const int32_t placed = static_cast<ToglContentMulti*>(list.getContent(1))->data()->m_instances->maxind();
    EXPECT_GT(placed, 1000);
    EXPECT_LT(placed, OBJECTGROUP_MAX_PLACEMENTS);
    // One warning stands for the whole load, not one for each branch that was cut.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, PROCESSLOG_WARNING);
}

// Whichever overload is called, the node gains exactly one content, a group holding the expanded
// components.
TEST_F(ObjectGroupExpansion, NodeDataAddsAGroupAsOneGroupContent) {
    test::TGroupDocument document;
    const int post = document.addGroup("post");
    document.addResource(post, "POST", {{{1, 0, 0}}});
    document.addResource(post, "R1", {{{2, 0, 0}}});
    auto root = document.xml();
    const TMatrix up = test::translation(0, 0, 10);

    enum TForm { ENTITIES, XML_PLACED, XML };
    struct TCase {
        TForm form;
        bool singles;
        int32_t contents;
        float z;
    };
    // Each case gives the form, the mode, the number of inner contents and the expected lowest z.
    // Two different components make two contents in either mode. The XML form without a matrix
    // stays at 0, while the others are raised by 10.
    for (const TCase& c : {TCase{ENTITIES, true, 2, 10}, TCase{ENTITIES, false, 2, 10},
                           TCase{XML_PLACED, true, 2, 10}, TCase{XML, false, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << "form " << c.form << " singles " << c.singles);
        ToglNode node(&objects);
        ToglContentInterface* added = c.form == ENTITIES
                                          ? node.addGroup(document.group(post), up, nullptr, c.singles)
                                      : c.form == XML_PLACED ? node.addGroup(*root, up, c.singles)
                                                             : node.addGroup(*root, c.singles);
        ASSERT_NE(added, nullptr);
        ASSERT_EQ(node.contents()->getContentCount(), 1);
        auto* group = dynamic_cast<ToglContentGroup*>(node.contents()->getContent(1));
        // The returned pointer is the very content the node holds, not a copy.
        ASSERT_EQ(group, added);
        ASSERT_EQ(group->group()->getContentCount(), c.contents);
        const TClassInfo* kind = c.singles ? ToglContentSingle::classInfo() : ToglContentMulti::classInfo();
        EXPECT_EQ(group->group()->getContent(1)->classType(), kind);
        // Placed by the matrix given: the components' boxes start at its height.
        EXPECT_FLOAT_EQ(group->getBoundBox()->min.z, c.z);
        // "R1" is the cube at x = 0, moved 2 east; "POST" the cube at x = 4, moved 1 east.
        EXPECT_FLOAT_EQ(group->getBoundBox()->min.x, 2);
        // The cube of "POST" starts at 4 + 1 = 5 and is one unit wide, so the box ends at 6.
        EXPECT_FLOAT_EQ(group->getBoundBox()->max.x, 6);
    }

    // A group that places nothing is refused and leaves the node empty.
    test::TGroupDocument hidden;
    const int only = hidden.addGroup("hidden");
    hidden.addResource(only, "POST").setVisible(false);
    auto hiddenRoot = hidden.xml();
    ToglNode node(&objects);
    EXPECT_EQ(node.addGroup(*hiddenRoot, true), nullptr);
    EXPECT_EQ(node.addGroup(hidden.group(only), identity(), nullptr, false), nullptr);
    EXPECT_EQ(node.contents()->getContentCount(), 0);
}

// The 32 hexadecimal digits of a GUID's 16 bytes in memory order, as sqlite3's hex() shows a
// stored GUID.
std::string guidBytesHex(const TGUID& Aid) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // Reads the structure byte by byte, so multi-byte fields appear in the machine's storage order
    // rather than in the order of a printed GUID. Each byte gives its high digit first: 0x3F
    // becomes "3F".
    const auto* bytes = reinterpret_cast<const uint8_t*>(&Aid);
    for (size_t i = 0; i < sizeof(TGUID); ++i)
        text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return text;
}

// Object groups in a node, some of them with BIM objects in a real storage: merging keeps
// exactly the ids of those objects, as sqlite3 finds them in the saved file.
TEST_F(ObjectGroupExpansion, MergedGroupsKeepTheBimIdsOfTheStorage) {
    test::TGroupDocument document;
    const int post = document.addGroup("post");
    document.addResource(post, "POST", {{{1, 0, 0}}});
    document.addResource(post, "R1", {{{2, 0, 0}}});
    const int lamp = document.addGroup("lamp");
    document.addResource(lamp, "LAMP", {{{0, 5, 0}}});

    TBIMDatabaseManager::openBIMDatabaseManager();
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    bool existed = true;
    const std::string path = dir.file("groups_bim.db");
    TBIMStorageManager* storage = manager.add(path, existed, false);
    ASSERT_NE(storage, nullptr);
    ASSERT_FALSE(existed);
    std::vector<TGUID> withObject; // the program ids of the contents that have a BIM object
    {
        // The node lives in an inner block so that it is gone before the BIM database manager is
        // closed at the end.
        ToglNode node(&objects);
        std::vector<ToglContentInterface*> contents;
        // The "post" group is added twice on purpose: the two contents show the same components
        // but need separate BIM objects.
        for (int group : {post, lamp, post})
            contents.push_back(node.addGroup(document.group(group), identity(), nullptr, true));
        // A plain single beside the groups shows that merging collects ids from both kinds of
        // content.
        contents.push_back(node.addStaticSingle(objects.getObject(1), test::translation(0, 0, 20)));
        for (ToglContentInterface* content : contents)
            ASSERT_NE(content, nullptr);
        // The second group stays without a BIM object.
        for (size_t i : {0u, 2u, 3u}) {
            // The ids are noted before the merge, because merging replaces these contents and the
            // pointers must not be used afterwards.
            withObject.push_back(contents[i]->getId());
            ASSERT_TRUE(manager.TryGetOrCreateBIMObject(contents[i]->getId(), storage, false));
        }
        // Summed before the merge for the same reason; afterwards only the merged content is left
        // to count.
        const int32_t vertices = [&] {
            int32_t sum = 0;
            for (int32_t i = 1; i <= node.contents()->getContentCount(); ++i)
                sum += node.contents()->getContent(i)->getCount(1, true);
            return sum;
        }();
        node.merge();
        ASSERT_EQ(node.contents()->getContentCount(), 1);
        ToglObject* merged = ToglContents::getContentObject(node.contents()->getContent(1));
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->vertices().maxind(), vertices) << "every group's geometry is in the merged object";
        auto* metadata = dynamic_cast<const ToglMetadataGenerateBIMIds*>(merged->metadata());
        ASSERT_NE(metadata, nullptr);
        std::vector<std::string> kept;
        // These are the ids of the BIM objects, not of the contents. The contents' ids are
        // compared separately through the owners.
        for (int32_t i = 1; i <= metadata->bimIds()->maxind(); ++i)
            kept.push_back(guidBytesHex(*metadata->bimIds()->getItemData(i)));
        std::sort(kept.begin(), kept.end());

        // The storage as saved: the BIM objects of exactly those contents, and no other.
        ASSERT_TRUE(storage->TrySave());
        // foreign_id is the id of the content that owns the BIM object and guid is the object's
        // own id. Both come as hexadecimal text without spaces, so a row splits cleanly at the
        // separator.
        std::istringstream rows(test::runCommand("sqlite3 -separator ' ' " + test::shellQuote(path) +
                                                 " 'select hex(foreign_id), hex(guid) from object'"));
        std::vector<std::string> stored;
        std::vector<std::string> owners;
        std::string owner, id;
        while (rows >> owner >> id) {
            owners.push_back(owner);
            stored.push_back(id);
        }
        // Neither the merge nor the query promises an order here, so both sides are sorted before
        // they are compared.
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(kept, stored);
        std::vector<std::string> expectedOwners;
        for (const TGUID& content : withObject)
            expectedOwners.push_back(guidBytesHex(content));
        std::sort(owners.begin(), owners.end());
        std::sort(expectedOwners.begin(), expectedOwners.end());
        EXPECT_EQ(owners, expectedOwners);
    }
    TBIMDatabaseManager::closeBIMDatabaseManager();
}

} // namespace
} // namespace vx
