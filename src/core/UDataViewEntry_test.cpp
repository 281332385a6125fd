/*
 * Checks a tree of TDataViewEntry nodes in two tests: one builds folders from paths split at
 * backslashes, the other adds, finds, hides, retags and deletes entries. The steps of each test
 * work on one root, so later expectations rest on the entries that earlier steps left there.
 */
#include "core/UDataViewEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// A tag that reports its destruction.
class TCountedTag : public TObject {
public:
    // Holds the counter by reference, so it must outlive the tag; the test therefore declares its
    // counter outside the block that holds the tree.
    explicit TCountedTag(int& Acount) : m_count(Acount) {}
    ~TCountedTag() override { ++m_count; }

private:
    int& m_count;
};

TEST(DataViewEntry, PathsReuseFoldersAndLeaveTheLastPart) {
    TDataViewEntry root(0, DATAVIEW_HEADING, "", "");
    const struct {
        const char* path;
        const char* name;
        const char* folder; // text of the returned entry
        int32_t depth;
    } cases[] = {
        {"Name", "Name", "", 0},  {"A\\x", "x", "A", 1}, {" A \\ B \\ y ", "y", "B", 2},
        {"A\\B\\z", "z", "B", 2}, {"C\\", "", "C", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string name = c.path;
        // The argument goes in as the whole path and comes back as its last part: "C\\" leaves an
        // empty name and returns the folder "C".
        TDataViewEntry* folder = root.makePathNameChild(name);
        ASSERT_TRUE(folder);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(folder->text(), c.folder);
        EXPECT_EQ(TDataViewEntry::getDepth(folder), c.depth);
        if (folder != &root) {
            EXPECT_EQ(folder->typ(), DATAVIEW_HEADING);
            EXPECT_TRUE(folder->expanded());
        }
    }
    // "A" and "C" once each at the top, "B" once below "A".
    EXPECT_EQ(root.childcount(), 2);
    EXPECT_EQ(root.child(0)->childcount(), 1);
    EXPECT_EQ(root.makePathChild("A\\B"), root.search("B", true));
    EXPECT_EQ(root.makePathChild(""), &root);
}

TEST(DataViewEntry, ChildrenSearchHideAndOwnedTags) {
    int freed = 0;
    {
        TDataViewEntry root(0, DATAVIEW_HEADING, "root", "");
        TDataViewEntry* a = root.addChild(std::make_unique<TDataViewEntry>(1, DATAVIEW_HEADING, "a", ""));
        a->addChild(std::make_unique<TDataViewEntry>(2, DATAVIEW_VALUE, "x", "1"));
        root.insertChild(0, std::make_unique<TDataViewEntry>(3, DATAVIEW_TEXT, "first", ""));
        // Index 99 lies past the two entries present, so the new one lands at the end, at index 2.
        root.insertChild(99, std::make_unique<TDataViewEntry>(4, DATAVIEW_VALUE, "last", ""));
        EXPECT_EQ(root.child(0)->id(), 3);
        EXPECT_EQ(root.child(2)->id(), 4);
        EXPECT_EQ(root.child(3), nullptr);
        EXPECT_EQ(root.search(2, false), nullptr);
        ASSERT_NE(root.search(2, true), nullptr);
        EXPECT_EQ(root.search(2, true)->owner(), a);

        root.setHide(true, 1, true, DATAVIEW_HEADING);
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(root.search(2, true)->isVisible());
        EXPECT_FALSE(a->hasVisibleChildren());
        // Called on the root, this reaches entry 2 below "a" and also brings that hidden entry
        // back into view.
        root.setData(2, "2");
        EXPECT_EQ(root.search(2, true)->data(), "2");
        EXPECT_TRUE(a->hasVisibleChildren());

        a->setTag(new TCountedTag(freed), true);
        // Replacing an owned tag destroys the one before it.
        a->setTag(new TCountedTag(freed), true);
        EXPECT_EQ(freed, 1);
        root.child(0)->setTag(new TCountedTag(freed), true);
        root.deleteChild(root.child(0));
        EXPECT_EQ(freed, 2);
        root.deleteChild(7);
        EXPECT_EQ(root.childcount(), 2);
    }
    // One tag was replaced, one went with its deleted entry, and the last one goes with the tree.
    EXPECT_EQ(freed, 3);
}

} // namespace
} // namespace vx
