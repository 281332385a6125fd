/*
 * Checks the order, duplicate handling, ownership and streaming of the sorted outline list.
 * Outlines with equal ids are told apart by the x of their first point.
 */
#include "geometry/UDBSortOutlines.h"

#include <gtest/gtest.h>

#include <string>

#include "core/UDataStream.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutline3d.h"

namespace vx {
namespace {

// Returns a raw pointer that the receiving list must own, as no test deletes it.
TDBOutlineAbstract* outlineWithId(int32_t Aid, double Ax) {
    auto* o = new TDBOutline2d;
    o->add(makeFloat2d(Ax, 0), 0);
    o->setId(Aid);
    return o;
}

TEST(SortOutlines, SortedByIdAndDuplicatesFreedOrKept) {
    TDBSortOutlines list;
    EXPECT_EQ(list.add(outlineWithId(5, 1)), 1);
    // Id 2 goes in front of id 5, so it also gets index 1 and moves the other to index 2.
    EXPECT_EQ(list.add(outlineWithId(2, 2)), 1);
    EXPECT_EQ(list.add(outlineWithId(5, 3)), 2); // refused, freed by the owning list
    EXPECT_EQ(list.maxind(), 2);
    // x is 1, not 3, so the outline added first is the one that stayed.
    EXPECT_DOUBLE_EQ(list.getOutlineId(5)->item2d(1).x, 1);
    EXPECT_EQ(list.getOutlineId(7), nullptr);

    TDBSortOutlines doubles;
    doubles.setAllowdouble(true);
    doubles.add(outlineWithId(3, 1));
    doubles.add(outlineWithId(3, 2));
    doubles.add(outlineWithId(1, 0));
    EXPECT_EQ(doubles.maxind(), 3);
    EXPECT_DOUBLE_EQ(doubles.getOutlineId(3)->item2d(1).x, 1); // the first in list order

    TDBOutline2d kept;
    kept.setId(1);
    {
        TDBSortOutlines borrowed(false);
        borrowed.add(&kept);
    } // a list that does not own its outlines leaves them alone
    EXPECT_EQ(kept.id(), 1);
}

TEST(SortOutlines, StreamsMixedKindsByClassName) {
    TDBSortOutlines list;
    list.add(outlineWithId(4, 1));
    auto* o3 = new TDBOutline3d;
    o3->add(1, 2, 3, 0);
    o3->setId(9);
    list.add(o3);
    auto* mm = new TDBOutline2dmm;
    mm->add(makeFloat2d(5, 6), 0);
    mm->setId(1);
    list.add(mm);
    TDataStreamHeap out;
    list.writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBSortOutlines back;
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    // Sorted by id the kinds stand as 1 (2dmm), 4 (2d) and 9 (3d), whatever the order they were
    // added in.
    ASSERT_EQ(back.maxind(), 3);
    EXPECT_STREQ(back.getOutline(1)->className(), "TDBOutline2dmm");
    EXPECT_STREQ(back.getOutline(3)->className(), "TDBOutline3d");
    EXPECT_DOUBLE_EQ(dynamic_cast<TDBOutline3d*>(back.getOutline(3))->item3d(1).z, 3);

    // A name that no outline kind has stops the read with the stream's error.
    std::string bytes(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
    // The replacement has the same 12 characters, so the stored name length and all following
    // positions remain right.
    bytes.replace(bytes.find("TDBOutline3d"), 12, "TDBOutlineXX");
    TDataStreamHeap bad(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBSortOutlines partial;
    partial.loadFromStream(bad);
    EXPECT_EQ(bad.error(), RESULT_READ_SHORT);
    // Ids 1 and 4 come before the renamed outline with id 9, so those two are kept.
    EXPECT_EQ(partial.maxind(), 2);
}

} // namespace
} // namespace vx
