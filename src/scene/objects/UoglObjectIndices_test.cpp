/*
 * Checks the index list mostly through its stored entries: building, merging, renumbering,
 * deleting a vertex, text and stream round trips, the dump, and the notice to the engine on
 * destruction. The helper stored copies the raw 0-based block, and fromStored builds a list from
 * such values with the changed mark cleared, so that a test can see which edits raise it. Expected
 * lists are therefore 0-based, while the vertex numbers passed to the add and delete methods are
 * 1-based.
 */
#include "scene/objects/UoglObjectIndices.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecordingOglEngine.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

std::vector<int32_t> stored(const ToglObjectIndices& Alist) {
    return std::vector<int32_t>(Alist.getItems(), Alist.getItems() + Alist.maxind());
}

// add subtracts 1, so 1 is put on first and the list ends up holding Aentries exactly. The mark is
// cleared because the adds have raised it.
std::unique_ptr<ToglObjectIndices> fromStored(const std::vector<int32_t>& Aentries) {
    auto list = std::make_unique<ToglObjectIndices>();
    for (const int32_t e : Aentries)
        list->add(e + 1);
    list->setUnChanged();
    return list;
}

TEST(oglObjectIndices, StoresZeroBasedAndReadsOneBased) {
    ToglObjectIndices list;
    EXPECT_EQ(list.add(1), 1);
    EXPECT_EQ(stored(list), std::vector<int32_t>{0});
    EXPECT_EQ(list.getIndex(1), 1);
    // contains takes the stored value, so vertex number 1 is found as 0.
    EXPECT_TRUE(list.contains(0));
    EXPECT_FALSE(list.contains(1));

    ToglObjectIndices tri;
    EXPECT_EQ(tri.addTriangleIndex(true, 1, 2, 3), 1);
    EXPECT_EQ(tri.addTriangleIndex(true, 4, 5, 6), 4);
    tri.addTriangle(false, 1, 2, 3);
    tri.addQuad(true, 1, 2, 3, 4);
    tri.addLine(7, 8);
    EXPECT_EQ(stored(tri), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 2, 1, 0, 0, 1, 2, 0, 2, 3, 6, 7}));

    tri.setUnChanged();
    tri.redefineTriangle(1, 9, 9, 9);
    EXPECT_FALSE(tri.changed());
    EXPECT_EQ(tri.getIndex(2), 9);
    tri.setIndex(1, 5);
    EXPECT_TRUE(tri.changed());
    EXPECT_EQ(tri.getIndex(1), 5);
}

TEST(oglObjectIndices, MergingAddsTheOffsetToEveryEntry) {
    const auto a = fromStored({0, 1, 2});
    const auto b = fromStored({2, 0, 1, 1, 2, 3});
    a->add(*b, 10);
    EXPECT_EQ(stored(*a), (std::vector<int32_t>{0, 1, 2, 12, 10, 11, 11, 12, 13}));
    EXPECT_TRUE(a->changed());
    // Added to itself, the list gets its 9 old entries a second time, each raised by 1, so the
    // last one, 13, comes back as 14.
    a->add(*a, 1);
    EXPECT_EQ(a->maxind(), 18);
    EXPECT_EQ(a->getItems()[17], 14);
}

// before, deleted, replacement and after are stored values; marks is the changed mark expected
// afterwards.
struct TRenumberCase {
    const char* name;
    std::vector<int32_t> before;
    int32_t deleted, replacement;
    std::vector<int32_t> after;
    bool marks;
};

TEST(oglObjectIndices, RenumberingAfterOneDeletedVertex) {
    // In the first case 4 becomes 9, which is not lowered, while 5 moves down to 4. The second
    // case lowers 5 without replacing anything, so the mark stays clear.
    const TRenumberCase cases[] = {
        {"entry replaced", {3, 4, 5}, 4, 9, {3, 9, 4}, true},
        {"only lowered", {3, 5}, 4, 9, {3, 4}, false},
        {"all below", {0, 1, 2}, 7, 0, {0, 1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = fromStored(c.before);
        list->checkDeleteIndex(c.deleted, c.replacement);
        EXPECT_EQ(stored(*list), c.after);
        EXPECT_EQ(list->changed(), c.marks);
    }
}

TEST(oglObjectIndices, RenumberingThroughAMapOfRemovedVertices) {
    TDBSortIntIntMap map;
    // Removed 2 is replaced by 0 and removed 5 by 1, so 3 and 4 drop by one and 6 drops by two.
    map.add(2, 0);
    map.add(5, 1);
    const auto list = fromStored({0, 1, 2, 3, 4, 5, 6});
    list->checkDeleteIndex(map);
    EXPECT_EQ(stored(*list), (std::vector<int32_t>{0, 1, 0, 2, 3, 1, 4}));
    EXPECT_TRUE(list->changed());

    // Without a hit the mark stays; every entry moves down by the removed ones below it.
    const auto shifted = fromStored({1, 3, 4, 6, 9});
    shifted->checkDeleteIndex(map);
    EXPECT_EQ(stored(*shifted), (std::vector<int32_t>{1, 2, 3, 4, 7}));
    EXPECT_FALSE(shifted->changed());
}

TEST(oglObjectIndices, NeighboursAndDeletionOfAVertex) {
    ToglObjectIndices tri;
    tri.addTriangle(true, 1, 2, 3);
    tri.addTriangle(true, 3, 4, 5);
    int32_t index = 0;
    EXPECT_TRUE(tri.searchTriangle(3, 4, index));
    EXPECT_EQ(index, 2);
    // 1 and 5 lie in different triangles, so neither triangle reaches two hits.
    EXPECT_FALSE(tri.searchTriangle(1, 5, index));

    std::unique_ptr<TDBSortInt> knots;
    // No triangle uses vertex 9, so no container is made.
    tri.getVertexEdgeIndicesTriangle(9, knots);
    EXPECT_EQ(knots, nullptr);
    tri.getVertexEdgeIndicesTriangle(3, knots);
    ASSERT_NE(knots, nullptr);
    std::vector<int32_t> around;
    for (int32_t i = 1; i <= knots->maxind(); ++i)
        around.push_back(knots->getItemData(i));
    EXPECT_EQ(around, (std::vector<int32_t>{1, 2, 4, 5}));

    // The first triangle goes with vertex 2; the second, stored as 2, 3, 4, moves down by one.
    tri.deleteVertexIndexTriangle(2);
    EXPECT_EQ(stored(tri), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(tri.getIndex(1), 2);

    // Every segment with the vertex goes, also ones that follow each other.
    ToglObjectIndices lines;
    lines.addLine(1, 2);
    lines.addLine(2, 3);
    lines.addLine(3, 4);
    lines.addLine(4, 2);
    // Just the segment 3-4 survives, stored as 2, 3 and lowered to 1, 2, so its ends are now
    // vertices 2 and 3.
    lines.deleteVertexIndexLine(2);
    EXPECT_EQ(stored(lines), (std::vector<int32_t>{1, 2}));
    std::unique_ptr<TDBSortInt> ends;
    lines.getVertexEdgeIndicesLine(3, ends);
    ASSERT_NE(ends, nullptr);
    EXPECT_EQ(ends->maxind(), 1);
    EXPECT_EQ(ends->getItemData(1), 2);
}

TEST(oglObjectIndices, XmlTextOfVertexNumbers) {
    ToglObjectIndices list;
    list.add(1);
    list.add(2);
    list.add(3);
    TXMLTag tag("indices");
    list.save(tag);
    EXPECT_EQ(tag.m_plaintext, "1 2 3");
    ToglObjectIndices back;
    back.load(tag);
    EXPECT_EQ(stored(back), stored(list));
    TXMLTag odd("indices");
    // Splitting at each blank gives 4, an empty piece, x and 7; the middle two read as 0 and are
    // stored as -1.
    odd.m_plaintext = "4  x 7";
    back.load(odd);
    EXPECT_EQ(stored(back), (std::vector<int32_t>{0, 1, 2, 3, -1, -1, 6}));
    TXMLTag empty("indices");
    // Empty text appends nothing and leaves the 7 entries from before.
    back.load(empty);
    EXPECT_EQ(back.maxind(), 7);
}

TEST(oglObjectIndices, StreamBlockRoundTripAndDamage) {
    ToglObjectIndices list(32);
    for (int i = 1; i <= 6; ++i)
        list.add(i);
    TDataStreamHeap out;
    list.writeToStream(out);
    // Two 4-byte fields, the growth step and the count, then six 4-byte entries: 32 bytes.
    ASSERT_EQ(out.getSize(), 8 + 6 * 4);
    {
        TDataStreamHeap in(out.stream(), out.getSize(), 0);
        ToglObjectIndices back;
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        // back was made with the default step of 64; loading takes over the 32 from the stream.
        EXPECT_EQ(back.getAutoInc(), 32);
        EXPECT_EQ(stored(back), stored(list));
    }
    {
        // A count of 0 reads nothing.
        ToglObjectIndices empty;
        TDataStreamHeap zero;
        empty.writeToStream(zero);
        TDataStreamHeap in(zero.stream(), zero.getSize(), 0);
        ToglObjectIndices back;
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        EXPECT_EQ(back.maxind(), 0);
    }
    {
        // Cut after two and a half entries: two stay.
        TDataStreamHeap in(out.stream(), 8 + 10, 0);
        ToglObjectIndices back;
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), RESULT_READ_SHORT);
        EXPECT_EQ(stored(back), (std::vector<int32_t>{0, 1}));
    }
    {
        // A count larger than the stream sizes nothing.
        std::string bytes(reinterpret_cast<const char*>(out.stream()), out.getSize());
        // Bytes 4 to 7 hold the count, low byte first, so it becomes 2147483647. The capacity
        // checked below must not follow it.
        bytes[4] = '\xff';
        bytes[5] = '\xff';
        bytes[6] = '\xff';
        bytes[7] = '\x7f';
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
        ToglObjectIndices back;
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), RESULT_READ_SHORT);
        EXPECT_EQ(back.maxind(), 0);
        EXPECT_LT(back.getDimension(), 1000);
    }
}

TEST(oglObjectIndices, DumpWritesWholeTriangles) {
    test::TTempDir dir;
    ToglObjectIndices list;
    list.addTriangle(true, 1, 2, 3);
    list.addTriangle(true, 4, 5, 6);
    // A seventh entry makes no whole triangle and gets no line in the dump.
    list.add(7);
    const std::string path = dir.file("t.txt");
    list.dump(path);
    EXPECT_EQ(test::readFile(path), "1 2 3\r\n4 5 6\r\n");
}

TEST(oglObjectIndices, DestructionTellsTheEngineOnce) {
    test::TRecordingOglEngine engine;
    // No list has a count of -1, so a 0 at the end shows both that the callback ran and that the
    // list was already emptied.
    int countSeen = -1;
    engine.onNotice = [&](const std::string&, const void* Aobject) {
        countSeen = static_cast<const ToglObjectIndices*>(Aobject)->maxind();
    };
    auto list = std::make_unique<ToglObjectIndices>();
    list->add(1);
    // Taken before the reset, after which list.get() would be null.
    const void* address = list.get();
    list.reset();
    EXPECT_EQ(engine.count("indices", address), 1);
    EXPECT_EQ(engine.notices.size(), 1u);
    EXPECT_EQ(countSeen, 0);
}

} // namespace
} // namespace vx
