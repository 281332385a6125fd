/*
 * Checks that objects behind references live exactly as long as their counts and lookups say.
 * Objects are made with newRef or add, counted up and down through the table, and watched from two
 * sides: g_destroyed tells when a destructor ran, liveReferences tells how many counted references
 * remain. Both totals span the whole process, so a test that checks them compares with values read
 * at its start and gives back what it made.
 */
#include "morvex/HandleTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "morvex/morvex.h"

using namespace vx::morvex;

namespace {

// Atomic because the concurrent test runs destructors on several threads at once.
std::atomic<int> g_destroyed{0};

class TCounted : public TMvxObject {
public:
    TCounted() : TMvxObject(900) {}
    ~TCounted() override { ++g_destroyed; }
};

// Releases references it holds when it dies, as container objects of the engine do.
class TParent : public TMvxObject {
public:
    TParent() : TMvxObject(901) {}
    ~TParent() override {
        for (int64_t child : children)
            THandleTable::instance().release(child);
    }
    // Each entry is one counted reference owned by the parent; the destructor gives back exactly
    // one per entry.
    std::vector<int64_t> children;
};

} // namespace

TEST(HandleTable, ReferenceIsIdentityAndCountsAreKept) {
    THandleTable& table = THandleTable::instance();
    const int64_t live = table.liveReferences();
    const int destroyed = g_destroyed;

    const int64_t ref = newRef<TCounted>();
    ASSERT_NE(ref, 0);
    auto object = table.find(ref);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->ref(), ref);
    EXPECT_EQ(object->classTag(), 900);
    EXPECT_EQ(mvx_ClassOf(ref), 900);
    // The lookup shares ownership, so keeping it would hold the object alive past the last release
    // and the destructor check below would fail.
    object.reset();

    EXPECT_TRUE(table.addRef(ref));
    EXPECT_TRUE(table.addRef(ref));
    // One reference from newRef and two from addRef.
    EXPECT_EQ(table.liveReferences(), live + 3);
    table.release(ref);
    table.release(ref);
    EXPECT_EQ(g_destroyed, destroyed) << "two of three references given back";
    EXPECT_TRUE(table.find(ref));
    table.release(ref);
    EXPECT_EQ(g_destroyed, destroyed + 1);
    EXPECT_EQ(table.liveReferences(), live);

    // A stale reference names nothing and is never handed to a new object.
    EXPECT_FALSE(table.find(ref));
    EXPECT_FALSE(table.addRef(ref));
    EXPECT_EQ(mvx_ClassOf(ref), MVX_CLASS_NONE);
    table.release(ref);
    EXPECT_EQ(table.liveReferences(), live);
    const int64_t next = newRef<TCounted>();
    EXPECT_NE(next, ref);
    table.release(next);
}

TEST(HandleTable, ZeroAndWrongClassFindNothing) {
    THandleTable& table = THandleTable::instance();
    EXPECT_FALSE(table.find(0));
    EXPECT_FALSE(table.addRef(0));
    table.release(0);
    const int64_t ref = newRef<TCounted>();
    EXPECT_TRUE((table.get<TCounted>(ref, 900)));
    // get compares the tag before its static cast, so a wrong tag gives null and not a pointer of
    // the wrong type.
    EXPECT_FALSE((table.get<TCounted>(ref, 901)));
    table.release(ref);
}

TEST(HandleTable, ALookupKeepsTheObjectAliveAfterTheLastRelease) {
    const int destroyed = g_destroyed;
    const int64_t ref = newRef<TCounted>();
    auto inUse = THandleTable::instance().find(ref);
    THandleTable::instance().release(ref);
    EXPECT_FALSE(THandleTable::instance().find(ref));
    EXPECT_EQ(g_destroyed, destroyed) << "another thread may still be inside a call on it";
    inUse.reset();
    EXPECT_EQ(g_destroyed, destroyed + 1);
}

TEST(HandleTable, ADyingObjectMayReleaseReferencesOfTheSameShard) {
    // Sixteen consecutive children cover every shard, the parent's own included; releasing
    // them from the parent's destructor must not wait on a lock the release holds.
    const int64_t live = THandleTable::instance().liveReferences();
    // add is called directly, as newRef would return only the reference and the test needs the
    // object to fill its children.
    auto parent = std::make_shared<TParent>();
    TParent* raw = parent.get();
    const int64_t ref = THandleTable::instance().add(parent);
    // Leaves the table as sole owner, so the release below runs the destructor at once. The raw
    // pointer stays valid until then.
    parent.reset();
    // With the parent at r the children get r+1 to r+17, and r+16 falls into the parent's shard,
    // since the shard is the reference modulo 16.
    for (int i = 0; i < 17; ++i)
        raw->children.push_back(newRef<TCounted>());
    THandleTable::instance().release(ref);
    EXPECT_EQ(THandleTable::instance().liveReferences(), live);
}

TEST(HandleTable, ConcurrentUseKeepsCountsExact) {
    THandleTable& table = THandleTable::instance();
    const int64_t live = table.liveReferences();
    const int destroyed = g_destroyed;
    const int64_t shared = newRef<TCounted>();

    constexpr int THREADS = 8;
    constexpr int ROUNDS = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                const int64_t own = newRef<TCounted>();
                // The creator's reference to the shared object is held until after the joins, so
                // its count never reaches zero here.
                table.addRef(shared);
                auto object = table.find(shared);
                EXPECT_TRUE(object);
                table.addRef(own);
                table.release(own);
                table.release(shared);
                // The count of own went 1, 2, 1 and now 0, so each round destroys one object: 8 *
                // 2000 = 16000 in total.
                table.release(own);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(table.liveReferences(), live + 1);
    EXPECT_EQ(g_destroyed, destroyed + THREADS * ROUNDS);
    table.release(shared);
    EXPECT_EQ(table.liveReferences(), live);
}

TEST(HandleTable, ReplacingASlotReleasesWhatItHeld) {
    const int64_t live = THandleTable::instance().liveReferences();
    int64_t slot = newRef<TCounted>();
    const int64_t placeholder = slot;
    replaceSlot(&slot, newRef<TCounted>());
    EXPECT_NE(slot, placeholder);
    EXPECT_FALSE(THandleTable::instance().find(placeholder));
    // The old object's reference is gone and the new one's is now held by the slot.
    EXPECT_EQ(THandleTable::instance().liveReferences(), live + 1);
    THandleTable::instance().release(slot);
}
