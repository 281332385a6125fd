/*
 * Checks tree entries on their own, with no control or window: walks, searches, deletions, flag
 * changes, sorting, paths and the selection and visibility helpers. Each test builds its own tree
 * through entry() and holds the root in a unique_ptr, while other entries are reached through raw
 * pointers that are good only until a deletion frees them. The iterators are compared with a plain
 * recursive walk over random trees; the other tests use fixed trees whose expected results are
 * written out.
 */
#include "ui/trees/UTreeViewEntry.h"

#include "core/UDBObject.h"
#include "core/UDBSort.h"

#include <gtest/gtest.h>

#include <random>

namespace vx {
namespace {

// Leaves out the GUID, so the GUID tests depend on the constructor giving each entry a tag id of
// its own.
std::unique_ptr<TTreeViewEntry> entry(int32_t Atyp, const std::string& Atext, int32_t Atag = 0) {
    return std::make_unique<TTreeViewEntry>(Atyp, Atext, Atag, nullptr);
}

// A random tree below a root: folders and leaves, some hidden, some collapsed, some
// carrying either selection mark.
std::unique_ptr<TTreeViewEntry> randomTree(uint32_t Aseed, int32_t Acount) {
    // The standard fixes the output of mt19937 for a given seed, and the code takes remainders
    // instead of using a distribution, whose results may differ between libraries. The seed in a
    // failure message therefore rebuilds the same tree anywhere.
    std::mt19937 random(Aseed);
    auto root = entry(0, "root");
    std::vector<TTreeViewEntry*> folders{root.get()};
    for (int32_t i = 0; i < Acount; ++i) {
        // An owner is picked among the folders already placed, so no cycle can arise and leaves
        // never get children.
        TTreeViewEntry* owner = folders[random() % folders.size()];
        const bool folder = random() % 3 == 0;
        TTreeViewEntry* e = owner->addChild(entry(folder ? 0 : 1, "e" + std::to_string(i), i));
        e->hide = random() % 5 == 0;
        e->expanded = random() % 2 == 0;
        e->select = random() % 4 == 0;
        e->altselect = random() % 4 == 0;
        if (folder)
            folders.push_back(e);
    }
    return root;
}

// The reference order: an entry, then each child's whole subtree from first to last. It ignores
// hide and expanded, as the iterators under test must.
void bruteForce(TTreeViewEntry* Aentry, std::vector<TTreeViewEntry*>& Aout) {
    Aout.push_back(Aentry);
    for (int32_t i = 0; i < Aentry->childCount(); ++i)
        bruteForce(Aentry->child(i), Aout);
}

// Collects current() after each successful step, so an iterator whose setFirst fails yields an
// empty list. The virtual calls let the same loop drive the selection iterators.
std::vector<TTreeViewEntry*> walk(TTreeViewEntryIterator& Ait) {
    std::vector<TTreeViewEntry*> out;
    for (bool ok = Ait.setFirst(); ok; ok = Ait.getNext())
        out.push_back(Ait.current());
    return out;
}

TEST(TTreeViewEntry, IteratorsMatchABruteForceWalkOfRandomTrees) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        auto root = randomTree(seed, 200);
        // Walk a subtree too, so the walk must stop at its end and not run into siblings.
        TTreeViewEntry* sub = root.get();
        // Ends with the last top-level entry that has both children and a following sibling.
        // Without such an entry sub stays the root, and the same walk is just checked twice.
        for (int32_t i = 0; i < root->childCount(); ++i)
            if (root->child(i)->hasChildren() && i + 1 < root->childCount())
                sub = root->child(i);
        for (TTreeViewEntry* start : {root.get(), sub}) {
            std::vector<TTreeViewEntry*> all;
            bruteForce(start, all);
            TTreeViewEntryIterator it(start);
            EXPECT_EQ(walk(it), all) << "seed " << seed;
            // Filtering the reference list keeps its order, so the comparison checks the sequence
            // as well as which entries were picked.
            for (bool alt : {false, true}) {
                std::vector<TTreeViewEntry*> marked;
                for (TTreeViewEntry* e : all)
                    if (alt ? e->altselect : e->select)
                        marked.push_back(e);
                auto sel = getSelectionIterator(start, alt);
                EXPECT_EQ(walk(*sel), marked) << "seed " << seed << " alt " << alt;
            }
        }
    }
    // Edge cases: a null root gives no first entry, and a childless entry gives a walk of exactly
    // itself.
    TTreeViewEntryIterator none(nullptr);
    EXPECT_FALSE(none.setFirst());
    auto single = entry(1, "one");
    TTreeViewEntryIterator it(single.get());
    EXPECT_EQ(walk(it), std::vector<TTreeViewEntry*>{single.get()});
}

TEST(TTreeViewEntry, GuidSearchFollowsTagIdsInsertionsAndDeletions) {
    auto root = entry(0, "root");
    std::vector<TTreeViewEntry*> kids;
    for (int i = 0; i < 50; ++i)
        kids.push_back(root->addChild(entry(1, "k" + std::to_string(i))));
    TTreeViewEntry* deep = kids[7]->addChild(entry(1, "deep"));
    // This first search creates the index over the direct children, so what follows tests how an
    // existing index is kept up to date.
    ASSERT_EQ(root->search(kids[20]->tagid(), false), kids[20]);
    // deep is a grandchild: not seen by the search of direct children, found once deeper levels
    // are allowed.
    EXPECT_EQ(root->search(deep->tagid(), false), nullptr);
    EXPECT_EQ(root->search(deep->tagid(), true), deep);

    // A new tag id: found under the new one, no longer under the old one.
    const TGUID old = kids[20]->tagid();
    TGUID fresh;
    createGuid(fresh);
    // setTagId is called on the child, yet the index sits in its owner, so the key held there has
    // to change as well.
    kids[20]->setTagId(fresh);
    EXPECT_EQ(root->search(fresh, false), kids[20]);
    EXPECT_EQ(root->search(old, false), nullptr);

    // Inserted after the index exists: found without a rebuild.
    TTreeViewEntry* inserted = root->insertChild(3, entry(1, "ins"));
    EXPECT_EQ(root->getChildIndex(inserted), 3);
    EXPECT_EQ(root->search(inserted->tagid(), false), inserted);
    EXPECT_TRUE(root->contains(inserted->tagid()));
    // Many children after the index exists: each found while they wait and after they
    // were sorted in.
    std::vector<TTreeViewEntry*> later;
    // front() is the oldest of the late children and back() the newest, so each turn looks up one
    // that has had the longest time to be sorted in and one that was only just added.
    for (int i = 0; i < 200; ++i) {
        later.push_back(root->addChild(entry(1, "later")));
        ASSERT_EQ(root->search(later.front()->tagid(), false), later.front()) << i;
        ASSERT_EQ(root->search(later.back()->tagid(), false), later.back()) << i;
    }
    EXPECT_EQ(root->search(kids[49]->tagid(), false), kids[49]);

    // Deleted: gone from the index, the handed-back child keeps its id and has no owner.
    const TGUID gone = kids[10]->tagid();
    // kids[10] stays a valid pointer, because taken now owns the entry.
    std::unique_ptr<TTreeViewEntry> taken = root->deleteChild(kids[10], false);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->owner(), nullptr);
    EXPECT_EQ(root->search(gone, true), nullptr);
    // Asking to free an entry that is no longer a child must do nothing; if it were freed here,
    // taken would free it a second time.
    EXPECT_EQ(root->deleteChild(taken.get(), true), nullptr) << "not a child any more";

    auto map = root->createIdEntryMap();
    // One more than the descendants, because the map holds the root itself as well.
    EXPECT_EQ(map->maxind(), root->getAllChildCount() + 1);
    EXPECT_EQ(map->get(deep->tagid()), deep);
    EXPECT_EQ(map->get(root->tagid()), root.get());
}

TEST(TTreeViewEntry, SearchesByModeAndFindNextWrapsAround) {
    auto root = entry(0, "root");
    TTreeViewEntry* a = root->addChild(entry(0, "Alpha", 5));
    TTreeViewEntry* a1 = a->addChild(entry(2, "needle one", 6));
    TTreeViewEntry* b = root->addChild(entry(0, "Beta", 7));
    TTreeViewEntry* b1 = b->addChild(entry(3, "other", 8));
    TObject marker;
    b1->tagdata = &marker;

    // The prefix shows that mode 7 compares with the result of this function and not with the
    // text.
    const auto userId = [](const TTreeViewEntry* Ae) { return "u:" + Ae->text; };
    // The table also pins the misses: exact text respects case, so beta does not find Beta, while
    // the partial search ignores it and EDLE finds needle one. An unknown mode such as 99 and data
    // of the wrong kind, a string for a tag, both give null.
    struct Case {
        TTreeViewEntryMatchData data;
        int32_t mode;
        TTreeViewEntry* want;
    } cases[] = {
        {static_cast<const TTreeViewEntry*>(b1), tveMatchEntry, b1},
        {std::string("Beta"), tveMatchText, b},
        {std::string("beta"), tveMatchText, nullptr},
        {std::string("EDLE"), tveMatchTextPart, a1},
        {int32_t{8}, tveMatchTag, b1},
        {b->tagid(), tveMatchTagId, b},
        {static_cast<const TObject*>(&marker), tveMatchTagData, b1},
        {int32_t{3}, tveMatchTyp, b1},
        {std::string("u:other"), tveMatchUserId, b1},
        {int32_t{8}, 99, nullptr},
        {std::string("8"), tveMatchTag, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->search(c.data, c.mode, true, userId), c.want) << "mode " << c.mode;
    EXPECT_EQ(root->search(std::string("other"), tveMatchText, false), nullptr) << "not recursive";
    // Both conditions must hold for the same entry. Typ 0 exists and tag 8 exists, but b1, the
    // entry with tag 8, has typ 3.
    EXPECT_EQ(root->search(int32_t{0}, int32_t{8}, tveMatchTyp, tveMatchTag, true), nullptr);
    EXPECT_EQ(root->search(int32_t{3}, int32_t{8}, tveMatchTyp, tveMatchTag, true), b1);
    // The tag range includes its upper end: a1 has tag 6 but typ 2, so the search goes on to b
    // with typ 0 and tag 7.
    EXPECT_EQ(root->searchByTag(int32_t{0}, tveMatchTyp, 6, 7, true), b);
    EXPECT_EQ(root->searchByTag(int32_t{0}, tveMatchTyp, 5, true), a);

    // Find next: the only match before the start is found by wrapping; the start itself
    // when it is the only match.
    EXPECT_EQ(root->search("needle", b1), a1);
    EXPECT_EQ(root->search("needle", a1), a1);
    EXPECT_EQ(root->search("needle", nullptr), a1);
    // Now two entries match, and repeated calls starting from the last result alternate between
    // them.
    TTreeViewEntry* second = b->addChild(entry(1, "needle two"));
    EXPECT_EQ(root->search("needle", a1), second);
    EXPECT_EQ(root->search("needle", second), a1);
    EXPECT_EQ(root->search("nothing", a), nullptr);
}

TEST(TTreeViewEntry, DeletesEmptyEntriesByTagAndFromLists) {
    auto root = entry(0, "root");
    TTreeViewEntry* a = root->addChild(entry(0, "A"));
    a->addChild(entry(0, "B"));
    TTreeViewEntry* c = root->addChild(entry(0, "C"));
    c->addChild(entry(1, "leaf"));
    TTreeViewEntry* d = root->addChild(entry(0, "D"));
    // A with B inside and D are empty folders, yet with AonlyTaged set an untagged one stays.
    root->deleteEmtyEntries(0, true);
    EXPECT_EQ(root->childCount(), 3) << "nothing tagged";
    d->tagedForDelete = true;
    root->deleteEmtyEntries(0, true);
    EXPECT_EQ(root->childCount(), 2);
    // leaf has no children either but survives, because only typ 0 is asked for; it also keeps C
    // in place.
    root->deleteEmtyEntries(0, false);
    ASSERT_EQ(root->childCount(), 1) << "B goes, then A";
    EXPECT_EQ(root->child(0), c);

    c->tagedForDelete = true;
    c->child(0)->tagedForDelete = true;
    root->setUnTaged();
    EXPECT_FALSE(c->tagedForDelete || c->child(0)->tagedForDelete);

    // Nested matches: the inner one goes with the outer one and is freed once (ASan).
    TTreeViewEntry* outer = root->addChild(entry(0, "outer", 9));
    outer->addChild(entry(1, "inner", 9))->addChild(entry(1, "innermost", 9));
    // keep has another tag but sits inside outer, so it goes too. Its id is copied by value, since
    // the entry is gone when the id is searched for.
    const TGUID keepId = outer->addChild(entry(1, "keep", 1))->tagid();
    c->addChild(entry(1, "another", 9));
    root->deleteByTag(9);
    EXPECT_EQ(root->search(int32_t{9}, tveMatchTag, true), nullptr);
    EXPECT_EQ(root->search(keepId, true), nullptr);
    // C and its leaf are what remains.
    EXPECT_EQ(root->getAllChildCount(), 2);

    TDBObject list(false);
    // x and y have different owners, so the list form has to remove each from its own one.
    TTreeViewEntry* x = root->addChild(entry(1, "x"));
    TTreeViewEntry* y = c->addChild(entry(1, "y"));
    list.add(x);
    list.add(y);
    TTreeViewEntry::deleteChilds(list);
    EXPECT_EQ(root->getAllChildCount(), 2);
}

TEST(TTreeViewEntry, SetFlagsActions) {
    // Flags start as 3, binary 011, and the argument is 6, binary 110: assigning gives 6, clearing
    // gives 1 and setting gives 7. Actions 3 to 5 leave both folders at 3, and the numbers outside
    // 0 to 5 change nothing.
    struct Case {
        int32_t action;
        int32_t folderFlags, leafFlags;
    } cases[] = {
        {0, 6, 6}, {1, 1, 1}, {2, 7, 7}, {3, 3, 6}, {4, 3, 1}, {5, 3, 7}, {6, 3, 3}, {-1, 3, 3},
    };
    for (const Case& c : cases) {
        auto folder = entry(0, "f");
        TTreeViewEntry* leaf = folder->addChild(entry(1, "l"));
        TTreeViewEntry* sub = folder->addChild(entry(0, "sub"));
        folder->flags = leaf->flags = sub->flags = 3;
        folder->setFlags(6, c.action, true);
        EXPECT_EQ(folder->flags, c.folderFlags) << "action " << c.action;
        EXPECT_EQ(sub->flags, c.folderFlags) << "action " << c.action;
        EXPECT_EQ(leaf->flags, c.leafFlags) << "action " << c.action;
        // Assigns 0 to the folder alone; the leaf must keep the value from the step before.
        folder->setFlags(0, 0, false);
        EXPECT_EQ(leaf->flags, c.leafFlags) << "not recursive";
    }
    auto root = entry(0, "r");
    TTreeViewEntry* s = root->addChild(entry(1, "s"));
    TTreeViewEntry* t = root->addChild(entry(1, "t"));
    s->select = true;
    root->setFlagsSelect(2, 2);
    EXPECT_EQ(s->flags, 2);
    EXPECT_EQ(t->flags, 0);
    EXPECT_TRUE(root->hasFlaggedChildrenWithoutFolders(2));
    EXPECT_FALSE(root->hasFlaggedChildrenWithoutFolders(4));
}

TEST(TTreeViewEntry, SortsByNameAndCleansPaths) {
    auto root = entry(0, "Project: A/B");
    // Three spellings are equal once upper-cased and must stay in insertion order: Alpha, ALPHA,
    // alpha. Äpfel is expected behind all the names in plain ASCII letters.
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA", "Äpfel", "alpha"})
        root->addChild(entry(1, name));
    const TTreeViewEntry* firstAlpha = root->child(1);
    root->sortByName();
    std::vector<std::string> order;
    for (int32_t i = 0; i < root->childCount(); ++i)
        order.push_back(root->child(i)->text);
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "ALPHA", "alpha", "beta", "gamma", "Äpfel"}));
    EXPECT_EQ(root->child(0), firstAlpha) << "equal names keep their order";

    TTreeViewEntry* folder = root->addChild(entry(0, "  Sub  dir  "));
    TTreeViewEntry* leaf = folder->addChild(entry(1, " a*b "));
    // Three cleaners on one path: clearPureName leaves the names untouched, clearNoPathName trims
    // the outer blanks but keeps the two inside the folder's name, and clearPathName also turns
    // the colon, slash, asterisk and inner blanks into underscores. Code 10 joins with a slash.
    EXPECT_EQ(leaf->getPath(&TTreeViewEntry::clearPureName, 9), "Project: A/B\\  Sub  dir  \\ a*b ");
    EXPECT_EQ(leaf->getPath(&TTreeViewEntry::clearNoPathName, 10), "Project: A/B/Sub  dir/a*b");
    EXPECT_EQ(leaf->getPath(&TTreeViewEntry::clearPathName, 9), "Project__A_B\\Sub__dir\\a_b");
    // Without arguments the names stay as they are, the separator is a backslash, and the entry's
    // own name is left out.
    EXPECT_EQ(leaf->getPathName(), "Project: A/B\\  Sub  dir  ");
    EXPECT_EQ(root->getPathName(), "");
    // An empty root text adds no leading separator.
    auto bare = entry(0, "");
    bare->addChild(entry(1, "x"))->addChild(entry(1, "y"));
    EXPECT_EQ(bare->child(0)->child(0)->getPath(&TTreeViewEntry::clearPureName, 9), "x\\y");
}

TEST(TTreeViewEntry, ImageIndexStateAndSelectionHelpers) {
    // Types 1 to 4 give the type plus 2; the others in the table give 0.
    struct {
        int32_t typ, image;
    } images[] = {{0, 0}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {7, 0}, {-1, 0}};
    for (const auto& c : images)
        EXPECT_EQ(entry(c.typ, "x")->imageindex, c.image) << "type " << c.typ;

    auto root = entry(0, "r");
    TTreeViewEntry* a = root->addChild(entry(0, "a"));
    TTreeViewEntry* a1 = a->addChild(entry(0, "a1"));
    TTreeViewEntry* a11 = a1->addChild(entry(1, "a11"));
    TTreeViewEntry* b = root->addChild(entry(1, "b"));
    // The unselected a1 lies between a11 and the selected a, so the cleaning must look at all
    // ancestors and not just at the direct owner.
    a->select = a11->select = b->select = true;
    a11->altselect = true;
    EXPECT_TRUE(root->hasMultiselect());
    root->expandSelection(true);
    EXPECT_TRUE(a->expanded && a1->expanded && root->expanded);
    EXPECT_FALSE(b->expanded);
    root->setCleanSelection(false);
    EXPECT_TRUE(a->select && b->select);
    EXPECT_FALSE(a11->select) << "below a selected folder";
    root->setDeselect(false);
    EXPECT_FALSE(root->hasMultiselect());
    EXPECT_TRUE(a11->altselect);
    root->setDeselectAll();
    EXPECT_FALSE(a11->altselect);

    // The chain is a, a1, a11. Hiding both lower entries leaves nothing to show below a; showing
    // a11 again makes a1 count although it is hidden itself.
    a11->hide = true;
    EXPECT_TRUE(a1->hasVisibleChildren() == false);
    a1->hide = true;
    EXPECT_TRUE(a->hasVisibleFolders() == false);
    a11->hide = false;
    EXPECT_TRUE(a->hasVisibleFolders()) << "hidden folder with a visible descendant";
    root->setExpand(false, true);
    // Level 1 opens the root and its direct children, not a1 one step further down.
    root->setExpandLevels(1);
    EXPECT_TRUE(root->expanded && a->expanded);
    EXPECT_FALSE(a1->expanded);
    root->setHide(true, true);
    EXPECT_TRUE(a11->hide);
    EXPECT_EQ(root->getVisibleChildCount(), 0);
    // Every entry here was made with the default tag 0, so the change must reach a11 at the
    // bottom.
    root->replaceTag(0, 3);
    EXPECT_EQ(a11->tag, 3);
    EXPECT_EQ(a11->getOwnerIndex(), 0);
    EXPECT_EQ(root->getOwnerIndex(), -1);
}

} // namespace
} // namespace vx
