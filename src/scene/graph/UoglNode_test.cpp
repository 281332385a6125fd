/*
 * Checks the node itself: its flag bits, its content list and the ways it is copied, culled, saved
 * and loaded. Test contents with a settable box and data switch stand in for real geometry, so
 * most tests need no registry and no running program. Stream tests write a node into memory and
 * read it back whole, cut short or from a failed stream. The resource tests at the end run on a
 * started program, because they need a resource manager and a process log.
 */
#include "scene/graph/UoglNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingOglCulling.h"
#include "RecordingProcessLog.h"
#include "SceneTestContent.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UApplication.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

using test::makeTestContent;
using test::TTestContent;

TTestContent* addBox(ToglNode& Anode, const TFloat3d& Amin, const TFloat3d& Amax) {
    auto content = makeTestContent(Amin, Amax);
    // The raw pointer is taken before the move, as the list owns the content afterwards. It stays
    // usable only while the node keeps that content.
    TTestContent* added = content.get();
    Anode.contents()->addContent(std::move(content));
    return added;
}

// The node record with the "fTRM" header in front, as a resource entry holds it.
std::string entryOf(ToglNode& Anode) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Anode.writeToStream(out, nullptr);
    // After writing, the stream position is the length of the entry in bytes.
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getPosition()));
}

std::string intBytes(int32_t Avalue) {
    // The four bytes are taken in the machine's own order, to be compared with what the stream
    // wrote.
    return std::string(reinterpret_cast<const char*>(&Avalue), 4);
}

// Stands for a registry: nodes only pass it on.
ToglObjects* const kRegistry = reinterpret_cast<ToglObjects*>(0x1000);

TEST(ToglNode, NewNodeIsVisibleAndWritesNoFlags) {
    ToglNode node(kRegistry);
    EXPECT_EQ(node.objects(), kRegistry);
    EXPECT_EQ(node.getFlags(), 1);
    EXPECT_TRUE(node.isVisible());
    EXPECT_FALSE(node.isHide());
    EXPECT_EQ(node.contents()->getAutoInc(), 64);
    TXMLTag tag("node");
    node.writeToXML(tag);
    // Flags of 1 are the default that loadFromXML assumes, so a new node leaves the parameter out.
    EXPECT_FALSE(tag.hasParam("flags"));
    EXPECT_EQ(tag.getChildCount(), 0);
}

TEST(ToglNode, FlagBits) {
    struct TCase {
        int32_t start;
        bool visible, hide;
        int32_t expected;
    };
    // Bit 1 is visible and bit 4 is hide, and the setters must leave the other bits alone: 0x72
    // with both set becomes 0x77, not 5.
    for (const TCase& c : std::vector<TCase>{{1, true, false, 1},
                                             {1, false, false, 0},
                                             {1, true, true, 5},
                                             {0, false, true, 4},
                                             {0x72, true, true, 0x77}}) {
        SCOPED_TRACE(c.start);
        ToglNode node(nullptr);
        node.setFlags(c.start);
        node.setVisible(c.visible);
        node.setHide(c.hide);
        EXPECT_EQ(node.getFlags(), c.expected);
        EXPECT_EQ(node.isVisible(), c.visible);
        EXPECT_EQ(node.isHide(), c.hide);
    }
}

TEST(ToglNode, HiddenDataNeedsContentsWithData) {
    ToglNode node(nullptr);
    node.setHide(true);
    // Being hidden is not enough, and neither is having data: both conditions are switched off in
    // turn below.
    EXPECT_FALSE(node.hasHidedData());
    TTestContent* content = addBox(node, {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(node.hasHidedData());
    content->data = false;
    EXPECT_FALSE(node.hasHidedData());
    content->data = true;
    node.setHide(false);
    EXPECT_FALSE(node.hasHidedData());
}

TEST(ToglNode, CloneTakesRegistryFlagsAndContents) {
    ToglNode node(kRegistry);
    node.setFlags(5);
    addBox(node, {0, 0, 0}, {1, 1, 1});
    // This second content has no data, which is what makes the copy end up with one content
    // instead of two.
    addBox(node, {0, 0, 0}, {1, 1, 1})->data = false;
    for (const bool copyId : {false, true}) {
        SCOPED_TRACE(copyId);
        std::unique_ptr<ToglNode> copy = node.clone(copyId);
        EXPECT_EQ(copy->objects(), kRegistry);
        EXPECT_EQ(copy->getFlags(), 5);
        // Copies without data are refused.
        ASSERT_EQ(copy->contents()->getContentCount(), 1);
        // With copyId the content in the copy has the same id as its source, otherwise a different
        // one.
        EXPECT_EQ(copy->contents()->getContent(1)->getId() == node.contents()->getContent(1)->getId(),
                  copyId);
    }
    // Resetting empties the list only; flags and registry belong to the node and survive.
    node.reset();
    EXPECT_EQ(node.contents()->getContentCount(), 0);
    EXPECT_EQ(node.getFlags(), 5);
    EXPECT_EQ(node.objects(), kRegistry);
}

TEST(ToglNode, CullingLeavesTheFlagsToTheSceneNode) {
    test::TRecordingOglCulling culling;
    culling.lookAt({0, -100, 0}, {0, 0, 0});
    ToglNode node(nullptr);
    node.setVisible(false);
    node.setHide(true);
    TTestContent* content = addBox(node, {-1, -1, -1}, {1, 1, 1});
    content->setLayer(8);
    // The node is both invisible and hidden here, yet each call still hands its content to the
    // culling, which makes two recorded contents.
    node.cull(culling);
    node.cullLayered(culling);
    ASSERT_EQ(culling.contents().size(), 2u);
    // Entry 1 comes from cullLayered and carries the content's own layer.
    EXPECT_EQ(culling.entries[1].layer, 8);
    node.setLayer(2);
    // The node passes a new layer on to its contents, replacing the 8 set before.
    EXPECT_EQ(content->layer(), 2);
}

TEST(ToglNode, StreamRecordRoundTrips) {
    ToglNode node(kRegistry);
    node.setFlags(5 | 0x100);
    TTestContent* content = addBox(node, {1, 2, 3}, {4, 5, 6});
    content->setTag(12);
    const std::string entry = entryOf(node);
    // After the 4 header bytes the record begins with the flags, 5 | 0x100 = 0x105. The 64 equals
    // the list's auto increment of a new node.
    EXPECT_EQ(entry.substr(0, 4 + 16), "fTRM" + intBytes(0x105) + intBytes(0) + intBytes(64) + intBytes(1));

    TDataStreamHeap in(entry.data(), static_cast<int64_t>(entry.size()), STREAM_FLAG_HEADER);
    ToglNode back(kRegistry);
    back.loadFromStream(in, nullptr);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(in.getRemaining(), 0);
    EXPECT_EQ(back.getFlags(), 0x105);
    ASSERT_EQ(back.contents()->getContentCount(), 1);
    EXPECT_TRUE(back.contents()->getContent(1)->getId() == content->getId());
    EXPECT_EQ(back.contents()->getContent(1)->tag(), 12);

    // Each truncation is a read error; the node keeps its flags unless they were read whole.
    for (size_t length = 4; length < entry.size(); ++length) {
        // The shortest cut is 4 bytes, which leaves just the header; the loop stops one byte
        // before the whole entry.
        SCOPED_TRACE(length);
        TDataStreamHeap cut(entry.data(), static_cast<int64_t>(length), STREAM_FLAG_HEADER);
        ToglNode damaged(nullptr);
        damaged.loadFromStream(cut, nullptr);
        EXPECT_EQ(cut.error(), RESULT_READ_SHORT);
        // The flags take effect once the eight bytes after the 4 byte header are there, hence 12.
        // With 8 to 11 bytes the node still has its initial 1.
        EXPECT_EQ(damaged.getFlags(), length >= 12 ? 0x105 : 1);
        // A content that was not read completely is not added to the list.
        EXPECT_EQ(damaged.contents()->getContentCount(), 0);
    }

    // A stream that has failed already leaves the node as it is.
    TDataStreamHeap failed(entry.data(), static_cast<int64_t>(entry.size()), STREAM_FLAG_HEADER);
    failed.setError(RESULT_READ_SHORT);
    ToglNode untouched(nullptr);
    untouched.loadFromStream(failed, nullptr);
    EXPECT_EQ(untouched.getFlags(), 1);
    EXPECT_EQ(untouched.contents()->getContentCount(), 0);
}

TEST(ToglNode, StreamFileRoundTrips) {
    test::TTempDir dir;
    ToglNode node(nullptr);
    node.setFlags(4);
    addBox(node, {0, 0, 0}, {1, 1, 1});
    const std::string path = dir.write("node.strm", entryOf(node));
    ToglNode back(nullptr);
    back.loadFromStream(path, nullptr);
    EXPECT_EQ(back.getFlags(), 4);
    EXPECT_EQ(back.contents()->getContentCount(), 1);
    ToglNode missing(nullptr);
    // A file that does not exist leaves the node empty instead of throwing.
    missing.loadFromStream(dir.file("none.strm"), nullptr);
    EXPECT_EQ(missing.contents()->getContentCount(), 0);
}

TEST(ToglNode, XmlKeepsFlagsAndContents) {
    ToglNode node(nullptr);
    node.setFlags(4);
    addBox(node, {0, 0, 0}, {1, 2, 3});
    TXMLTag tag("node");
    node.writeToXML(tag);
    EXPECT_EQ(tag.getParam("flags"), "4");
    ToglNode back(nullptr);
    back.loadFromXML(tag);
    EXPECT_EQ(back.getFlags(), 4);
    ASSERT_EQ(back.contents()->getContentCount(), 1);
    EXPECT_EQ(back.contents()->getBoundBox()->max.z, 3);

    tag.deleteParam("flags");
    ToglNode defaulted(nullptr);
    // Starting from 0 shows that loading without the parameter sets the flags to 1 and does not
    // merely keep them.
    defaulted.setFlags(0);
    defaulted.loadFromXML(tag);
    EXPECT_EQ(defaulted.getFlags(), 1);
}

// A started program with a recording log and a resource file of node entries.
class ToglNodeResources : public ::testing::Test {
protected:
    // The program needs the directory and the log pointer refers to a member, so both are declared
    // before m_program. Members go in reverse order, so the program ends first; the destructor
    // clears the pointer while the log still exists.
    ToglNodeResources() : m_program(dir) { application().processLog = &log; }
    ~ToglNodeResources() override { application().processLog = nullptr; }

    // Each entry is a pair of resource id and bytes. An ASSERT in here leaves only this helper, so
    // the calling test would still run on after a failure.
    void openNodes(const std::vector<std::pair<std::string, std::string>>& Aentries) {
        const std::string path = dir.file("nodes.res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        for (const auto& [id, bytes] : Aentries)
            ASSERT_EQ(writer.write(id, bytes.data(), static_cast<int32_t>(bytes.size()), RES_TYPE_OBJECTNODE,
                                   0, false),
                      0);
        // The file has to be closed before the manager opens it.
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }

    test::TTempDir dir;
    test::TRecordingProcessLog log;

private:
    test::TStartedProgram m_program;
};

TEST_F(ToglNodeResources, LoadsEntriesAndReportsMissingOrDamagedOnes) {
    ToglNode node(nullptr);
    node.setFlags(5);
    addBox(node, {0, 0, 0}, {1, 1, 1});
    addBox(node, {0, 0, 0}, {2, 1, 1});
    const std::string entry = entryOf(node);
    // Dropping the last 3 bytes damages the second content only.
    openNodes({{"ONDGM_GOOD", entry}, {"ONDGM_CUT", entry.substr(0, entry.size() - 3)}});
    struct TCase {
        const char* id;
        bool loaded;
        size_t lines;
        int32_t contents;
    };
    // The cut entry reports failure but keeps the first content, which was read whole. An empty id
    // also fails, yet without a log line, unlike an id that is not found.
    for (const TCase& c : {TCase{"ONDGM_GOOD", true, 0, 2}, TCase{"ONDGM_CUT", false, 1, 1},
                           TCase{"ONDGM_NONE", false, 1, 0}, TCase{"", false, 0, 0}}) {
        SCOPED_TRACE(c.id);
        // Emptied for each case, so that the line count and the first line belong to this case
        // alone.
        log.lines.clear();
        ToglNode loaded(nullptr);
        EXPECT_EQ(loaded.loadFromResource(c.id, nullptr), c.loaded);
        EXPECT_EQ(loaded.contents()->getContentCount(), c.contents);
        ASSERT_EQ(log.lines.size(), c.lines);
        if (c.lines > 0) {
            EXPECT_EQ(log.lines[0].first, PROCESSLOG_ERROR);
            EXPECT_NE(log.lines[0].second.find(c.id), std::string::npos) << log.lines[0].second;
        }
        if (c.loaded) {
            EXPECT_EQ(loaded.getFlags(), 5);
        }
    }
}

} // namespace
} // namespace vx
