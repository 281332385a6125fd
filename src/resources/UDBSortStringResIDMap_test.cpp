#include "resources/UDBSortStringResIDMap.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

TEST(TDBSortStringResIDMap, SortedExactTextsWithTheirIds) {
    TDBSortStringResIDMap map(4);
    map.add("roof.png", "T_1");
    map.add("Roof.png", "T_2");
    map.add("wall.png", "T_3");
    map.add("a.png", "T_4");
    map.add("a.png", "T_5"); // the first id stays
    EXPECT_EQ(map.maxind(), 4);
    const char* order[] = {"Roof.png", "a.png", "roof.png", "wall.png"};
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_STREQ(map.getItemData(i)->source, order[i - 1]);
    EXPECT_EQ(map.searchIndex("roof.png"), 3);
    EXPECT_STREQ(map.getItemData(map.searchIndex("a.png"))->data, "T_4");
    EXPECT_EQ(map.searchIndex("ROOF.PNG"), 0);
    EXPECT_EQ(map.searchIndex("roof"), 0);
    EXPECT_TRUE(map.hasResId("T_2"));
    EXPECT_FALSE(map.hasResId("T_5"));
    EXPECT_FALSE(map.hasResId("t_2"));
    // An id is kept to the 128 characters an index record holds.
    map.add("long.png", std::string(200, 'L'));
    EXPECT_TRUE(map.hasResId(std::string(128, 'L')));
    EXPECT_FALSE(map.hasResId(std::string(200, 'L')));
    map.deleteItem(map.searchIndex("long.png"));

    // A copy owns its own texts: both free cleanly (the sanitizers watch).
    TDBSortStringResIDMap copy;
    copy.assign(map);
    map.reset();
    EXPECT_EQ(copy.maxind(), 4);
    EXPECT_STREQ(copy.getItemData(4)->data, "T_3");
}

} // namespace
} // namespace vx
