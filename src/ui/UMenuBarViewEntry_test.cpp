/*
 * Checks the tree of menu entries: how children are owned and ordered, and how searches, flags,
 * shortcuts and colours travel through it. Owners take their children as unique_ptr, while the
 * tests work with the raw pointers that addChild returns. Several tests start from TTree, where
 * command 1 occurs twice, so that the order of a visit and the point where it stops can be seen.
 * The flag setters report a match by their return value and a change through a bool reference. The
 * last tests write shortcuts to XML elements and read them back.
 */
#include "ui/UMenuBarViewEntry.h"

#include "core/UXMLTag.h"
#include "ui/UPalette.h"

#include "TestSupport.h"

namespace vx {
namespace {

// Builds an entry without image (-1) or info and with flags 0. Aspace is a bit set: 1 asks for a
// gap after the entry, 2 for one before it, 3 for both.
std::unique_ptr<TMenuBarViewEntry> entry(int32_t Acommand, const std::string& Atext = "",
                                         TShortCut Ashortcut = 0, int32_t Aspace = 0) {
    return std::make_unique<TMenuBarViewEntry>(Acommand, -1, Atext, "", Ashortcut, Aspace, false);
}

// root
// ├── 1 "File"
// │   ├── 11 "Open"  (Ctrl+O)
// │   └── 12 "Save"
// ├── 2 "Edit"
// │   └── 1 "Again"  (the command of "File" once more)
// └── 3 "View"
struct TTree {
    TMenuBarViewEntry root;
    // Borrowed pointers: the tree under root owns the entries, so a pointer dies when its entry or
    // one above it is deleted.
    TMenuBarViewEntry *file, *open, *save, *edit, *again, *view;
    TTree() {
        file = root.addChild(entry(1, "File"));
        open = file->addChild(entry(11, "Open", 0x4000 + 'O'));
        save = file->addChild(entry(12, "Save"));
        edit = root.addChild(entry(2, "Edit"));
        again = edit->addChild(entry(1, "Again"));
        view = root.addChild(entry(3, "View"));
    }
};

TEST(MenuBarViewEntry, ConstructionSetsFlagsAndGaps) {
    TMenuBarViewEntry e(7, 3, "Text", "Info", 0x2041, 3, true);
    EXPECT_EQ(e.command(), 7);
    EXPECT_EQ(e.flags, 1);
    EXPECT_TRUE(e.spaceafter);
    EXPECT_TRUE(e.spacebefore);
    EXPECT_TRUE(e.enable);
    EXPECT_TRUE(e.visible);
    EXPECT_FALSE(e.shortcutEnable);
    EXPECT_EQ(e.fontcolor, -1);
    EXPECT_EQ(e.backcolor, -1);
    TMenuBarViewEntry only(7, 3, "", "", 0, 2, false);
    EXPECT_FALSE(only.spaceafter);
    EXPECT_TRUE(only.spacebefore);
    EXPECT_EQ(only.flags, 0);
}

TEST(MenuBarViewEntry, ChildrenKeepOrderAndOwner) {
    TTree t;
    // Inserting at 0 moves the others up, so File goes from index 0 to 1.
    TMenuBarViewEntry* first = t.root.insertChild(0, entry(9, "First"));
    EXPECT_EQ(t.root.getChildIndex(first), 0);
    EXPECT_EQ(t.file->getOwnerIndex(), 1);
    EXPECT_EQ(t.root.getOwnerIndex(), -1);
    EXPECT_EQ(first->owner(), &t.root);
    EXPECT_EQ(t.root.getLastChild(), t.view);

    // With false the child is handed back instead of destroyed, and the caller now owns Edit with
    // Again below it. First, File and View remain.
    std::unique_ptr<TMenuBarViewEntry> taken = t.root.deleteChild(t.edit, false);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->owner(), nullptr);
    EXPECT_EQ(t.root.childcount(), 3);
    // With true the child is destroyed and null comes back, so first must not be used from here
    // on.
    EXPECT_EQ(t.root.deleteChild(0, true), nullptr);
    EXPECT_EQ(t.root.getChild(0), t.file);

    t.file->tag = 5;
    t.view->tag = 5;
    t.root.deleteChildsWithTag(5);
    EXPECT_EQ(t.root.childcount(), 0);
}

TEST(MenuBarViewEntry, SearchIsDepthFirstAndNeverFindsItself) {
    TTree t;
    EXPECT_EQ(t.root.search(1, true), t.file);
    EXPECT_EQ(t.file->search(1, true), nullptr); // itself does not count
    EXPECT_EQ(t.edit->search(1, true), t.again);
    EXPECT_EQ(t.root.search(12, true), t.save); // inside File before Edit and View
    // Without the recursive flag just the direct children are compared, and Save lies one level
    // deeper.
    EXPECT_EQ(t.root.search(12, false), nullptr);
    EXPECT_EQ(t.root.search("Again", true), t.again);
    EXPECT_EQ(t.root.search("again", true), nullptr);
    t.again->tag = 4;
    // Command and tag must both match: File has the command but not the tag, so the search goes on
    // to Again.
    EXPECT_EQ(t.root.searchByTag(1, 4, true), t.again);
    EXPECT_EQ(t.root.searchByTag(1, 4, false), nullptr);
    EXPECT_TRUE(t.root.contains(t.again, true));
    EXPECT_FALSE(t.root.contains(t.again, false));
    EXPECT_FALSE(t.root.contains(&t.root, true));
    EXPECT_TRUE(t.root.hasCommand(12));
    EXPECT_FALSE(t.root.hasCommand(99));
}

TEST(MenuBarViewEntry, EmptyEntriesGoInnermostFirst) {
    TMenuBarViewEntry root;
    // Command 0 without children counts as empty. The group goes because its two gaps are removed
    // before it is judged itself; judged first, it would still have children and stay.
    TMenuBarViewEntry* group = root.addChild(entry(0, "group"));
    group->addChild(entry(0, "gap"));
    group->addChild(entry(0, "gap"));
    TMenuBarViewEntry* kept = root.addChild(entry(0, "kept"));
    kept->addChild(entry(0, "gap"));
    kept->addChild(entry(5, "real"));
    root.addChild(entry(0, "alone"));
    root.deleteEmptyChilds();
    ASSERT_EQ(root.childcount(), 1);
    EXPECT_EQ(root.getChild(0), kept);
    ASSERT_EQ(kept->childcount(), 1);
    EXPECT_EQ(kept->getChild(0)->command(), 5);
}

TEST(MenuBarViewEntry, LastVisibleEntryOfEveryLevelLosesItsGap) {
    TMenuBarViewEntry root;
    TMenuBarViewEntry* a = root.addChild(entry(1, "a", 0, 1));
    TMenuBarViewEntry* b = root.addChild(entry(2, "b", 0, 1));
    TMenuBarViewEntry* hidden = root.addChild(entry(3, "c", 0, 1));
    hidden->visible = false;
    TMenuBarViewEntry* sub = a->addChild(entry(4, "d", 0, 1));
    // The hidden entry does not count as the last one, so b ends the row and loses its gap while a
    // keeps its own. One level down, d stands alone and loses its gap too.
    root.checkSpace();
    EXPECT_TRUE(a->spaceafter);
    EXPECT_FALSE(b->spaceafter);
    EXPECT_TRUE(hidden->spaceafter);
    EXPECT_FALSE(sub->spaceafter);
}

TEST(MenuBarViewEntry, DownReachesEveryMatchOnItsPathEnableOnlyTheFirst) {
    {
        TTree t;
        bool changed = false;
        EXPECT_TRUE(t.root.setDown(1, true, false, changed));
        EXPECT_TRUE(changed);
        EXPECT_TRUE(t.file->down);
        EXPECT_FALSE(t.again->down); // the first matching child of the root ends the visit
        // Cleared by hand, so that a true from the call before cannot pass for the result of the
        // next one.
        changed = false;
        EXPECT_TRUE(t.edit->setDown(2, true, false, changed));
        EXPECT_TRUE(t.edit->down);
        EXPECT_FALSE(t.again->down);
        TMenuBarViewEntry parent(1, -1, "", "", 0, 0, false);
        TMenuBarViewEntry* child = parent.addChild(entry(1));
        // Parent and child share command 1. setDown marks the parent and goes on to the child,
        // while setEnable below stops at the parent.
        EXPECT_TRUE(parent.setDown(1, true, false, changed));
        EXPECT_TRUE(parent.down);
        EXPECT_TRUE(child->down);
        EXPECT_TRUE(parent.setEnable(1, false, false, changed));
        EXPECT_FALSE(parent.enable);
        EXPECT_TRUE(child->enable);
    }
    {
        TTree t;
        bool changed = false;
        // With the recursive flag the visit does not end at File and reaches Again under Edit too.
        EXPECT_TRUE(t.root.setEnable(1, false, true, changed));
        EXPECT_FALSE(t.file->enable);
        EXPECT_FALSE(t.again->enable);
        changed = false;
        EXPECT_TRUE(t.root.setEnable(1, false, true, changed));
        EXPECT_FALSE(changed); // nothing changed the second time
        EXPECT_FALSE(t.root.setVisible(99, false, true, changed));
        EXPECT_TRUE(t.root.setVisible(12, false, false, changed));
        EXPECT_TRUE(changed);
        EXPECT_FALSE(t.root.isVisible(12));
        EXPECT_TRUE(t.root.hasEnableChildren());
    }
}

TEST(MenuBarViewEntry, ShortcutsFollowVisibilityButPassDisabledEntries) {
    TTree t;
    const TShortCut ctrlO = 0x4000 + 'O';
    EXPECT_EQ(t.root.getShortCutCommand(ctrlO), 11);
    t.file->enable = false;
    // A disabled owner does not bar the way to its children. Open answers until it is disabled
    // itself, and shortcutEnable lets it answer even then.
    EXPECT_EQ(t.root.getShortCutCommand(ctrlO), 11);
    t.open->enable = false;
    EXPECT_EQ(t.root.getShortCutCommand(ctrlO), 0);
    t.open->shortcutEnable = true;
    EXPECT_EQ(t.root.getShortCutCommand(ctrlO), 11);
    t.file->visible = false;
    EXPECT_EQ(t.root.getShortCutCommand(ctrlO), 0);
    // A hidden entry that keeps its shortcut answers it, but hides those below it.
    t.file->shortcut = 0x2000 + 'F';
    t.file->shortcutEnable = true;
    EXPECT_EQ(t.root.getShortCutCommand(0x2000 + 'F'), 1);
    // 0 stands for no shortcut. Entries such as Save hold 0 and must not answer to it.
    EXPECT_EQ(t.root.getShortCutCommand(0), 0);
}

TEST(MenuBarViewEntry, ColoursComeFromTheOwnerOrThePalette) {
    initColors(true);
    TTree t;
    // A colour of -1 means none of its own, so the question passes up to the owners and ends at
    // the palette. Once File has colours, Open takes them over.
    EXPECT_EQ(t.open->getFontColor(), schemeMenuText);
    EXPECT_EQ(t.open->getBackColor(), schemeMenuBack);
    t.file->fontcolor = 0x123456;
    t.file->backcolor = 0x202020;
    EXPECT_EQ(t.open->getFontColor(), 0x123456);
    EXPECT_EQ(t.open->getBackColor(), 0x202020);
    // The pressed look never comes from the owner.
    EXPECT_EQ(t.open->getBackColorDown(), schemeMenuDownBack);
    EXPECT_EQ(t.open->getFontColorDown(), schemeMenuDownText);
    EXPECT_EQ(t.file->getBackColorDown(), schemeMarkBack);
    EXPECT_EQ(t.file->getFontColorDown(), getTextColorFor(schemeMarkBack));
    EXPECT_EQ(TMenuBarViewEntry::getFontColorDown(0x111111, -1), getTextColorFor(schemeMenuDownBack));
}

TEST(MenuBarViewEntry, ShortcutsSaveOneElementPerCommandAndLoadBack) {
    TTree t;
    t.open->info = "Opens a project";
    t.again->shortcut = 0x8000 + 'A';
    TFormShortCutManagerInterface manager;
    TXMLTag container("shortcuts");
    t.root.shortCutSave(container, manager);
    // The elements follow the tree order: 0 File, 1 Open, 2 Save, 3 Edit, 4 Again, 5 View. Again
    // shares command 1 with File and still gets its own element.
    ASSERT_EQ(container.getChildCount(), 6);
    const TXMLTag* open = container.getChildAt(1);
    EXPECT_EQ(open->m_tagid, "menuitem");
    EXPECT_EQ(open->getParam("command"), "11");
    // The number is stored in decimal: 0x4000 + 0x4F gives 16463. The attribute info holds the
    // readable key, while the entry's own info becomes the element's plain text.
    EXPECT_EQ(open->getParam("shortcut"), std::to_string(0x4000 + 'O'));
    EXPECT_EQ(open->getParam("info"), "Ctrl+O");
    EXPECT_EQ(open->m_plaintext, "Opens a project");
    const TXMLTag* save = container.getChildAt(2);
    EXPECT_FALSE(save->hasParam("shortcut"));
    EXPECT_FALSE(save->hasParam("info"));
    EXPECT_EQ(container.getChildAt(4)->getParam("info"), "Alt+A");

    TTree other;
    other.save->shortcut = 0x70;
    other.view->shortcut = 0x71;
    container.deleteChild(5); // View has no element: its shortcut stays
    other.root.shortCutLoad(container, manager);
    EXPECT_EQ(other.open->shortcut, 0x4000 + 'O');
    EXPECT_EQ(other.save->shortcut, 0); // an element without a shortcut clears it
    EXPECT_EQ(other.view->shortcut, 0x71);
}

TEST(FormShortCutManager, ButtonsAreKeptByName) {
    TFormShortCutManagerInterface manager;
    TXMLTag container("buttons");
    manager.saveShortCut(container, "button", "btOk", 0x0D, "");
    manager.saveShortCut(container, "button", "btHelp", 0, "Help");
    // Neither button has the value 99, so an untouched variable can be told from a loaded one.
    TShortCut value = 99;
    EXPECT_TRUE(manager.loadShortCut(container, "button", "btOk", value));
    EXPECT_EQ(value, 0x0D);
    EXPECT_EQ(container.getChildAt(0)->getParam("info"), "Enter");
    // An element without a shortcut still counts as found and loads 0.
    EXPECT_TRUE(manager.loadShortCut(container, "button", "btHelp", value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(container.getChildAt(1)->m_plaintext, "Help");
    value = 99;
    EXPECT_FALSE(manager.loadShortCut(container, "button", "btMissing", value));
    // The element name is part of the key: btOk was saved under button, so menuitem misses, and a
    // miss leaves value alone.
    EXPECT_FALSE(manager.loadShortCut(container, "menuitem", "btOk", value));
    EXPECT_EQ(value, 99);
}

} // namespace
} // namespace vx
