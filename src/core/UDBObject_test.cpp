/*
 * Checks the owning and non-owning object lists, the address-sorted sets and the class table by
 * counting destructor calls. Test objects carry an id, and their destructor raises a counter for
 * it in a static map that the fixture empties before each test. A test fills a container, changes
 * it and then compares slots and counters, often after an inner block has ended so that the
 * container's destructor is covered too. Non-owning containers mostly refer to stack objects, or
 * to heap objects held by unique_ptrs that outlive them. Slot numbers start at 1.
 */
#include "core/UDBObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vx {

// A small class tree for the look-ups by class: A <- B, A <- C, B <- D.
class TListA : public TObject {
    VX_CLASS(TListA)
public:
    // Every destruction is counted per object, so that a double free shows as a count of 2
    // (and under ASan as a report) and a missed one as 0.
    explicit TListA(int Aid = 0) : id(Aid) {}
    // The counter outlives the object, so a test can ask about an id after the object is gone
    // without touching freed memory.
    ~TListA() override { ++destroyed()[id]; }
    // The map is a function-local static: it is built at the first call and shared by the
    // subclasses, so an id must be unique across all four classes within a test.
    static std::map<int, int>& destroyed() {
        static std::map<int, int> counts;
        return counts;
    }
    int id;
};
class TListB : public TListA {
    VX_CLASS(TListB)
public:
    using TListA::TListA;
};
class TListC : public TListA {
    VX_CLASS(TListC)
public:
    using TListA::TListA;
};
class TListD : public TListB {
    VX_CLASS(TListD)
public:
    using TListB::TListB;
};
VX_REGISTER_ABSTRACT_CLASS(TListA, TObject)
VX_REGISTER_ABSTRACT_CLASS(TListB, TListA)
VX_REGISTER_ABSTRACT_CLASS(TListC, TListA)
VX_REGISTER_ABSTRACT_CLASS(TListD, TListB)

namespace {

class DBObjectTest : public ::testing::Test {
protected:
    // Tests use the same small ids again and again, so counts left from an earlier test would
    // spoil the next. Tests that loop over cases clear the map themselves at the start of each
    // pass.
    void SetUp() override { TListA::destroyed().clear(); }
    // Indexing the map enters 0 for an id that was never destroyed. Such an entry adds nothing to
    // destroyedTotal.
    int destroyed(int Aid) const { return TListA::destroyed()[Aid]; }
    int destroyedTotal() const {
        int total = 0;
        for (const auto& [id, n] : TListA::destroyed())
            total += n;
        return total;
    }
    // Copies the slots in order, null ones included, so that one vector comparison checks length,
    // order and empty slots. It works for lists and sorted sets alike, since it needs only maxind
    // and getObject.
    template <class List>
    static std::vector<TObject*> objects(const List& Alist) {
        std::vector<TObject*> out;
        for (int32_t i = 1; i <= Alist.maxind(); ++i)
            out.push_back(Alist.getObject(i));
        return out;
    }
};

TEST_F(DBObjectTest, BaseListOwnsItsObjectsUnlessToldNotTo) {
    auto* kept = new TListA(2);
    {
        TDBObjectBase list;
        list.add(new TListA(1));
        list.add(kept);
        list.add(new TListA(3));
        list.add(nullptr); // empty slots are allowed and free nothing

        // The later slots move down: [1, 2, 3, null] becomes [1, 3, null]. That is why the next
        // deletion at slot 1 hits object 1 and leaves [3, null].
        list.deleteObject(2, false);
        EXPECT_EQ(destroyed(2), 0);
        EXPECT_EQ(list.maxind(), 3);
        EXPECT_EQ(list.getIndex(kept), 0);

        list.deleteObject(1);
        EXPECT_EQ(destroyed(1), 1);
        EXPECT_EQ(list.maxind(), 2);
    }
    EXPECT_EQ(destroyed(3), 1); // destruction frees the rest, once
    EXPECT_EQ(destroyed(1), 1);
    EXPECT_EQ(destroyed(2), 0);
    // The list let go of this object without freeing it, so the test has to. Objects 1, 2 and 3
    // then make a total of three destructions.
    delete kept;
    EXPECT_EQ(destroyedTotal(), 3);
}

TEST_F(DBObjectTest, OwnershipSwitchDecidesWhoFrees) {
    struct Case {
        bool owning;
        int expectedPerObject;
    };
    // The same steps run against both kinds of list. An owning list must free each object exactly
    // once, a non-owning one must free none, whichever way the object leaves the list.
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        TListA::destroyed().clear();
        // Declared before the list, so the objects of the non-owning case are still alive when the
        // list is destroyed.
        std::vector<std::unique_ptr<TListA>> outside;
        // Gives the object a second owner only when the list is not to own it; with both owning
        // it, it would be freed twice.
        auto make = [&](int Aid) {
            auto* object = new TListA(Aid);
            if (!c.owning)
                outside.emplace_back(object);
            return object;
        };
        {
            TDBObject list(c.owning);
            EXPECT_EQ(list.freeobject(), c.owning);
            for (int id = 1; id <= 6; ++id)
                list.add(make(id));
            list.deleteObject(1);                 // slot 1, object 1
            // Slot 1 changes its occupant with each deletion: [1..6] becomes [2..6], then [3..6]
            // here, and tryDelete below leaves [4, 5, 6].
            list.deleteObject(list.getObject(1)); // object 2
            EXPECT_TRUE(list.tryDelete(list.getObject(1)));
            EXPECT_FALSE(list.tryDelete(nullptr));
            auto* replacement = make(7);
            list.setObject(1, replacement); // replaces object 4
            EXPECT_EQ(list.getObject(1), replacement);
            list.clear(); // objects 5, 6, 7
            EXPECT_EQ(list.maxind(), 0);
            list.add(make(8));
        } // destruction: object 8
        for (int id : {1, 2, 3, 4, 5, 6, 7, 8})
            EXPECT_EQ(destroyed(id), c.expectedPerObject) << "owning " << c.owning << " object " << id;
        // This must follow the expectations, because freeing the outside objects raises the same
        // counters that were just compared with 0.
        outside.clear();
    }
}

TEST_F(DBObjectTest, DeleteARangeOfSlots) {
    // The two pointers live outside the block, so objects 3 and 4 survive the list and their
    // counts can still be read as 0 after its destruction.
    std::unique_ptr<TObject> third;
    std::unique_ptr<TObject> fourth;
    {
        TDBObject list(true);
        for (int id = 1; id <= 5; ++id)
            list.add(new TListA(id));
        // From here until the second deleteObjects call both the list and the pointer would free
        // this object. Removing the slots with Afree false ends that double ownership before the
        // list is destroyed.
        third.reset(list.getObject(3));
        fourth.reset(list.getObject(4));
        list.deleteObjects(2, 1, true);  // [1, 3, 4, 5], object 2 freed
        list.deleteObjects(2, 2, false); // [1, 5], objects 3 and 4 released to the caller
        EXPECT_EQ(destroyed(2), 1);
        EXPECT_EQ(destroyed(3), 0);
        EXPECT_EQ(destroyed(4), 0);
        ASSERT_EQ(list.maxind(), 2);
        EXPECT_EQ(static_cast<TListA*>(list.getObject(2))->id, 5);
    }
    EXPECT_EQ(destroyed(1), 1);
    EXPECT_EQ(destroyed(5), 1);
    EXPECT_EQ(destroyed(3), 0);
}

TEST_F(DBObjectTest, LookUpByReferenceClassAndGuid) {
    // The objects below live on the stack, so the list must not own them: deleting one would be
    // undefined behaviour.
    TDBObject list(false);
    TListA a(1);
    TListB b(2);
    TListC c(3);
    TListD d(4);
    // The slots become [a, b, a, null, d]. The repeated a and the null slot are there on purpose,
    // for the counting and for the searches that have to get past slot 4.
    list.add(&a);
    list.add(&b);
    list.add(&a);
    list.add(nullptr);
    list.add(&d);

    EXPECT_EQ(list.getIndex(&a), 1);
    EXPECT_EQ(list.getCount(&a), 2);
    EXPECT_EQ(list.getCount(&c), 0);
    EXPECT_TRUE(list.contains(&b));
    EXPECT_FALSE(list.contains(&c));
    EXPECT_EQ(list.addUnique(&a), 0);
    EXPECT_EQ(list.tryAdd(nullptr), 0);

    EXPECT_EQ(list.search(TListB::classInfo()), 2); // B itself
    EXPECT_EQ(list.search(TListD::classInfo()), 5);
    // An A search stops at slot 1 although b and d, being descendants, would match as well.
    EXPECT_EQ(list.search(TListA::classInfo()), 1);
    EXPECT_EQ(list.search(TListC::classInfo()), 0);
    // Slots 3 to 5 hold a, null and d, none of which is a C.
    EXPECT_TRUE(list.isLast(2, TListC::classInfo()));
    EXPECT_FALSE(list.isLast(2, TListB::classInfo())); // D after position 2 is a B
    // Nothing follows the last slot, so the answer is true even for a class that all the objects
    // share.
    EXPECT_TRUE(list.isLast(5, TListA::classInfo()));

    // Turns the id into a GUID by its last byte. It dereferences its argument, so finding d in
    // slot 5 depends on search not calling it for the null slot 4.
    const auto guidOf = [](TObject* Aobject) {
        TGUID id = GUID_NULL;
        id.D4[7] = static_cast<uint8_t>(static_cast<TListA*>(Aobject)->id);
        return id;
    };
    TGUID wanted = GUID_NULL;
    wanted.D4[7] = 4;
    EXPECT_EQ(list.search(wanted, guidOf), 5);
    // Id 3 belongs to c, which was never added.
    wanted.D4[7] = 3;
    EXPECT_FALSE(list.contains(wanted, guidOf));

    TDBObject some(false);
    some.add(&c);
    some.add(&b);
    // Of [c, b] only b is in the list: enough for containsOne, too little for containsAll. Once c
    // is removed, both would hold.
    EXPECT_TRUE(list.containsOne(some));
    EXPECT_FALSE(list.containsAll(some));
    some.deleteObject(&c);
    EXPECT_TRUE(list.containsAll(some));
}

TEST_F(DBObjectTest, SyncMovesMissingObjectsAndDeletesTheRest) {
    TListA a(1), b(2), c(3);
    TDBObject list(false);
    list.add(&a);
    list.add(&b);
    TDBObject wanted(false);
    wanted.add(&b);
    wanted.add(&c);

    std::vector<int32_t> deleted;
    // The list goes from [a, b] to [b, c]: a is missing from wanted and is deleted through the
    // callback, b is in both and stays, c moves over. The callback has to remove the slot itself,
    // and it also records the index it was given.
    const bool changed = list.sync(
        wanted,
        [&](int32_t Aind) {
            deleted.push_back(Aind);
            list.deleteObject(Aind);
        },
        true, true);
    EXPECT_TRUE(changed);
    EXPECT_EQ(deleted, (std::vector<int32_t>{1}));
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&b, &c}));
    EXPECT_EQ(objects(wanted), (std::vector<TObject*>{&b, nullptr}));

    // Nothing left to do.
    TDBObject same(false);
    same.add(&c);
    same.add(&b);
    // The two lists hold the same objects in a different order. Only membership counts, so nothing
    // changes and neither list is reordered.
    EXPECT_FALSE(list.sync(same, true));
    EXPECT_EQ(objects(same), (std::vector<TObject*>{&c, &b}));

    // Without deletion, slots stay; without insertion nothing moves.
    TDBObject other(false);
    other.add(&a);
    // With deletion off, b and c stay although other lacks them, and a is appended. Its slot in
    // other becomes null instead of disappearing.
    EXPECT_TRUE(list.sync(other, false));
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&b, &c, &a}));
    EXPECT_EQ(objects(other), (std::vector<TObject*>{nullptr}));
}

TEST_F(DBObjectTest, SyncOfAnOwningListFreesWhatItDropsAndTakesOverWhatMoves) {
    auto* b = new TListA(2);
    {
        TDBObject list(true);
        list.add(new TListA(1));
        list.add(b);
        TDBObject wanted(true);
        wanted.add(b);
        wanted.add(new TListA(3));
        // b must stay owned by one list only: the wanted list lets go of it.
        wanted.setObject(1, nullptr, false);
        // Both owning lists now refer to b, with wanted at [null, 3, b]. That is allowed only for
        // a while: slot 3 is emptied before the block ends, or b would be freed by each list.
        wanted.add(b);
        EXPECT_TRUE(list.sync(wanted, true));
        EXPECT_EQ(destroyed(1), 1);
        EXPECT_EQ(list.maxind(), 2);
        // The null left behind is what keeps wanted from freeing object 3, which now belongs to
        // list.
        EXPECT_EQ(wanted.getObject(2), nullptr); // moved over, not freed
        EXPECT_EQ(wanted.getObject(3), b);       // b was already in the list: it stays
        EXPECT_EQ(destroyed(3), 0);
        wanted.setObject(3, nullptr, false);
    }
    EXPECT_EQ(destroyed(2), 1);
    EXPECT_EQ(destroyed(3), 1);
}

TEST_F(DBObjectTest, UniqueMinusAndOrder) {
    TListA a(1), b(2), c(3);
    TDBObject list(false);
    // The list is [a, b, a, c, b]. makeUnique keeps the first slot of each reference, so slots 3
    // and 5 go and the order of the rest is unchanged.
    for (TObject* o : {&a, &b, &a, &c, &b})
        list.add(o);
    EXPECT_FALSE(list.isUnique());
    list.makeUnique();
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&a, &b, &c}));
    EXPECT_TRUE(list.isUnique());

    TDBObject order(false);
    for (TObject* o : {&c, &a, &b})
        order.add(o);
    list.setOrder(order);
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&c, &a, &b}));

    TDBObject drop(false);
    drop.add(&a);
    drop.add(&c);
    list.minus(drop, false);
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&b}));

    TDBObject more(false);
    more.add(&a);
    more.add(&c);
    // Position 0 means before the first slot, so c comes to the front.
    list.insert(0, &c);
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&c, &b}));
    // Appending does not look for repetitions: c is already in slot 1 and still gets a second
    // slot.
    list.addObjects(more);
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&c, &b, &a, &c}));
    EXPECT_EQ(destroyedTotal(), 0);
}

TEST_F(DBObjectTest, MinusOnAnOwningListFreesWhenAsked) {
    TDBObject list(true);
    auto* a = new TListA(1);
    auto* b = new TListA(2);
    list.add(a);
    list.add(b);
    // Only list may free the objects. After minus, drop holds the addresses of freed objects,
    // which does no harm because releasing a slot of a non-owning list does nothing.
    TDBObject drop(false);
    drop.add(a);
    drop.add(b);
    list.minus(drop, true);
    EXPECT_EQ(list.maxind(), 0);
    EXPECT_EQ(destroyed(1), 1);
    EXPECT_EQ(destroyed(2), 1);
}

TEST_F(DBObjectTest, ClassFilterIsTheDeepestCommonAncestor) {
    TListA a(1);
    TListB b(2);
    TListC c(3);
    TListD d(4);
    // A bare TObject shares only the root class with the others, which forces the filter all the
    // way up.
    TObject plain;
    struct Case {
        std::vector<TObject*> members;
        TObjectClass expected;
    };
    // Each object counts for its own class and all its ancestors, and the answer is the deepest
    // class that every object counts for. For d, c and a the counts are D 1, B 1, C 1, A 3 and
    // TObject 3, so A wins over the root. Null slots are left out of the comparison, and a list
    // without objects gives null.
    const Case cases[] = {
        {{}, nullptr},
        {{&b}, TListB::classInfo()},
        {{&b, &c}, TListA::classInfo()},
        {{&d, &b}, TListB::classInfo()},
        {{&d, &d}, TListD::classInfo()},
        {{&d, &c, &a}, TListA::classInfo()},
        {{&d, &plain}, TObject::classInfo()},
        {{&c, nullptr}, TListC::classInfo()},
        {{nullptr}, nullptr},
    };
    for (const Case& cs : cases) {
        TDBObject list(false);
        for (TObject* o : cs.members)
            list.add(o);
        EXPECT_EQ(list.getClassFilter(), cs.expected)
            << (cs.expected ? cs.expected->name : "null") << " from " << cs.members.size() << " objects";
    }
}

TEST_F(DBObjectTest, ClassTypesCountByName) {
    TDBSortClassTypes types;
    // The levels count from 1 at the root TObject, so A has 2, and B and C have 3.
    types.add(TListB::classInfo(), 3);
    types.add(TListA::classInfo(), 2);
    types.add(TListC::classInfo(), 3);
    types.add(TListA::classInfo(), 2);
    types.add(TListB::classInfo(), 3);
    ASSERT_EQ(types.maxind(), 3);
    EXPECT_TRUE(types.isSorted());
    // A comes first by name although B was entered first. Entering a class again raises its count
    // and adds no slot, so five calls give three entries.
    EXPECT_STREQ(types.getItemData(1)->m_classname, "TListA");
    EXPECT_EQ(types.getItemData(1)->m_count, 2);
    EXPECT_TRUE(types.contains(TListC::classInfo()));
    EXPECT_FALSE(types.contains(TListD::classInfo()));
    // B and A are both counted twice; B lies deeper.
    EXPECT_EQ(types.getHighestClassWithCount(2), TListB::classInfo());
    EXPECT_EQ(types.getHighestClassWithCount(1), TListC::classInfo());
    EXPECT_EQ(types.getHighestClassWithCount(5), nullptr);
    // By name TListD comes after TListC, the last entry.
    EXPECT_EQ(types.searchIndexMode(TListD::classInfo(), 2), SEARCH_ABOVE_LAST);
}

TEST_F(DBObjectTest, SortedSetRefusesADuplicateWithoutFreeingIt) {
    auto* a = new TListA(1);
    auto* b = new TListA(2);
    {
        TDBSortObjectBase set;
        set.add(a);
        set.add(b);
        // The set owns its objects, so freeing the refused item here would destroy the object that
        // slot still refers to. The call returns the index of the slot already there.
        const int32_t again = set.add(a);
        EXPECT_EQ(set.getObject(again), a);
        EXPECT_EQ(set.maxind(), 2);
        EXPECT_EQ(destroyed(1), 0); // the refused item is the stored object itself
        EXPECT_TRUE(set.contains(a));
        EXPECT_TRUE(set.isSorted());
        EXPECT_TRUE(set.contains(b));
        EXPECT_TRUE(set.contains(TListA::classInfo()));
        EXPECT_FALSE(set.contains(TListB::classInfo()));
    }
    EXPECT_EQ(destroyed(1), 1);
    EXPECT_EQ(destroyed(2), 1);
}

TEST_F(DBObjectTest, SortedSetKeepsAddressOrderAndFindsEveryMember) {
    // Declared before the set so that the objects outlive it.
    std::vector<std::unique_ptr<TListA>> owned;
    TDBSortObject set(false);
    for (int id = 0; id < 50; ++id) {
        owned.push_back(std::make_unique<TListA>(id));
        set.add(owned.back().get());
    }
    ASSERT_EQ(set.maxind(), 50);
    EXPECT_TRUE(set.isSorted());
    // Allocation order says nothing about addresses, so the order is checked on the integer
    // values; comparing unrelated pointers with < has no specified result. The strict comparison
    // also rules out a repeated reference.
    for (int32_t i = 1; i < set.maxind(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(set.getObject(i)),
                  reinterpret_cast<uintptr_t>(set.getObject(i + 1)));
    for (const auto& object : owned)
        EXPECT_EQ(set.getObject(set.getIndex(object.get())), object.get());
    TListA stranger(99);
    EXPECT_EQ(set.getIndex(&stranger), 0);

    // One deletion by reference and one by index. The second removes whichever object has the
    // lowest address by then, so only the count is checked for it.
    set.deleteObject(owned[10].get());
    set.deleteObject(1);
    EXPECT_EQ(set.maxind(), 48);
    EXPECT_FALSE(set.contains(owned[10].get()));
    set.clear();
    EXPECT_EQ(destroyedTotal(), 0); // non-owning: the vector frees them below
}

TEST_F(DBObjectTest, SortedSetWithDoublesDeletesEveryCopyAndFreesOnce) {
    struct Case {
        // The two lambdas capture nothing, which is why they convert to a plain function pointer.
        const char* what;
        void (*erase)(TDBSortObject&, TObject*);
    };
    const Case cases[] = {
        {"deleteObject", [](TDBSortObject& Aset, TObject* Akey) { Aset.deleteObject(Akey); }},
        {"deleteKey", [](TDBSortObject& Aset, TObject* Akey) { Aset.deleteKey(Akey); }},
    };
    for (const Case& c : cases) {
        TListA::destroyed().clear();
        auto* a = new TListA(1);
        {
            TDBSortObject set(true);
            set.setAllowdouble(true);
            set.add(a);
            set.add(new TListA(2));
            set.add(a);
            set.add(a);
            EXPECT_EQ(set.maxind(), 4);
            // Three neighbouring slots hold a. Both look-ups must give the first of them, whether
            // object 2 sorts before or after.
            EXPECT_EQ(set.getObject(set.getIndex(a)), a);
            EXPECT_EQ(set.searchIndexMode(a, 3), set.getIndex(a));

            // Every slot holding a goes, but a itself is freed only once.
            c.erase(set, a);
            EXPECT_EQ(set.maxind(), 1) << c.what;
            EXPECT_FALSE(set.contains(a)) << c.what;
            EXPECT_EQ(destroyed(1), 1) << c.what;
        }
        // Leaving the block frees object 2 and must not touch a again.
        EXPECT_EQ(destroyed(1), 1) << c.what;
        EXPECT_EQ(destroyed(2), 1) << c.what;
    }
}

TEST_F(DBObjectTest, AddingAListToItselfDoublesItOnce) {
    TListA a(1), b(2);
    TDBObject list(false);
    list.add(&a);
    list.add(&b);
    // The source grows while it is being read. The two references present at the start are
    // appended once; a loop running to the current end would never finish.
    list.addObjects(list);
    EXPECT_EQ(objects(list), (std::vector<TObject*>{&a, &b, &a, &b}));

    TDBSortObject set(false);
    set.add(&b);
    set.add(&a);
    set.addObjects(set); // every reference is present: refused
    EXPECT_EQ(set.maxind(), 2);
    set.setAllowdouble(true);
    set.addObjects(set);
    ASSERT_EQ(set.maxind(), 4);
    EXPECT_TRUE(set.isSorted());
    // Equal references stand side by side. Whether a or b has the lower address is unknown, so the
    // test compares the pairs and not the objects themselves.
    EXPECT_EQ(set.getObject(1), set.getObject(2));
    EXPECT_EQ(set.getObject(3), set.getObject(4));
    EXPECT_NE(set.getObject(1), set.getObject(3));
    EXPECT_EQ(destroyedTotal(), 0);
}

TEST_F(DBObjectTest, DeleteKeyRemovesEveryItemOfTheKey) {
    TListA a(1), b(2);
    TDBSortObject set(false);
    set.setAllowdouble(true);
    for (TObject* o : {&a, &b, &a})
        set.add(o);
    set.deleteKey(&a);
    EXPECT_EQ(objects(set), (std::vector<TObject*>{&b}));
    set.deleteKey(&a); // absent: nothing happens
    EXPECT_EQ(set.maxind(), 1);
}

TEST_F(DBObjectTest, OwningSortedSetFreesOnceAndNonOwningNever) {
    for (bool owning : {true, false}) {
        TListA::destroyed().clear();
        std::vector<std::unique_ptr<TListA>> outside;
        {
            TDBSortObject set(owning);
            for (int id = 1; id <= 4; ++id) {
                auto* object = new TListA(id);
                if (!owning)
                    outside.emplace_back(object);
                set.add(object);
            }
            // One object goes by reference, one by index and the last two with the set. Which ids
            // these are depends on their addresses, so the check below covers all four the same
            // way.
            set.deleteObject(set.getObject(1));
            set.deleteObject(1);
        }
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ(destroyed(id), owning ? 1 : 0) << "owning " << owning << " object " << id;
    }
}

TEST_F(DBObjectTest, SortedSetAddsObjectListsInOrder) {
    TListA a(1), b(2), c(3);
    TDBObject list(false);
    list.add(&c);
    list.add(&a);
    list.add(&c);
    TDBSortObject set(false);
    set.add(&b);
    // The list offers c, a and c. The second c is refused, so with b the set ends at three.
    set.addObjects(list);
    EXPECT_EQ(set.maxind(), 3);
    EXPECT_TRUE(set.isSorted());
    TDBObject back(false);
    back.addObjects(set);
    EXPECT_EQ(back.maxind(), 3);
    EXPECT_TRUE(back.containsAll(list));

    TDBSortClassTypes notObjects;
    back.addObjects(notObjects);
    EXPECT_EQ(back.maxind(), 3);
}

} // namespace
} // namespace vx
