/*
 * Exercises a one-based array of raw fixed-size records and its key-sorted variant through thin
 * test subclasses. Records go in through add or fill and come back as columns of keys and tags,
 * while resetItem logs the tag of each record the array releases, so a test can check content,
 * order, capacity and ownership together. The sections cover growth, moving and sorting, items
 * taken from a private file mapping, searches by key, and the stream format. Stream tests build or
 * compare exact bytes, and the search tests check the results against the standard library's
 * bounds.
 */
#include "core/UDBAbstract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include <unistd.h>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UUtils.h"

namespace vx {
namespace {

// A record with a key and a tag that tells equal keys apart; resetItem logs the tag so that
// tests see exactly which items were released, and in which order.
struct TRec {
    // Two int32_t fields leave no padding, so a record is exactly 8 bytes; the stream, mapping and
    // address tests count on that.
    int32_t key;
    int32_t tag;
};

// A record array of TRec over either base, with helpers to add and read back items.
template <class Base>
class TRecs : public Base {
public:
    explicit TRecs(int32_t Aautoinc) : Base(sizeof(TRec), Aautoinc) {}
    // The reset has to happen in this destructor: here resetItem still dispatches to the override
    // and the log still exists. Once the base destructor runs, the virtual call would no longer
    // reach this class.
    ~TRecs() override { this->reset(); }
    // Reads the tag from the item itself, so the array must call this while the item's memory is
    // still valid, before it frees the block or unmaps a file.
    void resetItem(void* Aitem) override { released.push_back(static_cast<TRec*>(Aitem)->tag); }

    // Returns the one-based index the item has afterwards, or in a sorted array that refuses
    // duplicates, the index of the item already there.
    int32_t add(int32_t Akey, int32_t Atag = 0) {
        TRec rec{Akey, Atag}; // writable: a refused duplicate is released in place
        return this->addItem(&rec);
    }
    // The reference points into the array's block, so an addition that moves the block, or a shift
    // of the items, makes it stale.
    const TRec& at(int32_t Aind) const { return *static_cast<const TRec*>(this->getItem(Aind)); }
    std::vector<int32_t> keys() const { return column(&TRec::key); }
    std::vector<int32_t> tags() const { return column(&TRec::tag); }
    std::vector<int32_t> released;

private:
    // Copies one field of each item by way of a member pointer. The loop runs from 1 to maxind
    // inclusive, so reserved slots beyond the count are left out.
    std::vector<int32_t> column(int32_t TRec::*Afield) const {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= this->maxind(); ++i)
            out.push_back(at(i).*Afield);
        return out;
    }
};

class TRecArray : public TRecs<TDBAbstract> {
public:
    // With the default step of 4, three items occupy a block of four, which several tests use to
    // tell count from capacity.
    explicit TRecArray(int32_t Aautoinc = 4) : TRecs(Aautoinc) {}
};

class TRecSort : public TRecs<TDBAbstractSort> {
public:
    explicit TRecSort(int32_t Aautoinc = 4) : TRecs(Aautoinc) {}
    // Returns an address inside the item, not a copy, so the key is valid only as long as the item
    // stays where it is.
    const void* getItemKey(const void* Aitem) const override { return &static_cast<const TRec*>(Aitem)->key; }
    // Three-way result: negative when A sorts before B, zero when equal. Comparing instead of
    // subtracting avoids signed overflow for keys far apart.
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override {
        const int32_t a = *static_cast<const int32_t*>(AkeyA);
        const int32_t b = *static_cast<const int32_t*>(AkeyB);
        return a < b ? -1 : (a > b ? 1 : 0);
    }

    // The typed searches a key type adds: one through the inlinable callback, one through
    // the virtual key comparison, so both paths are exercised.
    int32_t searchIndex(int32_t Akey) const {
        // The callback compares the sought key with the item at the index, in that order. A
        // negative result means the sought key lies before the item; with the operands swapped,
        // bisection would walk the wrong way.
        return searchIndexWith([&](int32_t Aind) {
            const int32_t k = at(Aind).key;
            return Akey < k ? -1 : (Akey > k ? 1 : 0);
        });
    }
    // Runs the same search along both paths and returns the callback's result. A disagreement is
    // recorded as a non-fatal failure, so the caller's own check still runs.
    int32_t searchIndexMode(int32_t Akey, uint16_t Amode) const {
        const int32_t viaCallback = searchIndexModeWith(
            [&](int32_t Aind) {
                const int32_t k = at(Aind).key;
                return Akey < k ? -1 : (Akey > k ? 1 : 0);
            },
            Amode);
        EXPECT_EQ(viaCallback, searchKeyIndexMode(&Akey, Amode));
        return viaCallback;
    }
};

// Tags count from 1 again at every call, so tag n is the n-th key of that call. With keys 1, 2, 3
// the tags equal the keys and release logs read like key lists.
void fill(TRecArray& Aarray, std::initializer_list<int32_t> Akeys) {
    int32_t tag = 0;
    for (int32_t key : Akeys)
        Aarray.add(key, ++tag);
}

using Keys = std::vector<int32_t>;

// An operation on an array and the keys it must leave.
struct OpCase {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so a case works solely on the
    // array handed to it.
    void (*op)(TRecArray&);
    Keys expected;
};

TEST(DBAbstractTest, ItemsAreOneBasedAndInsertedAfterThePosition) {
    struct Case {
        int32_t after;
        int32_t expectedIndex;
        Keys expected;
    };
    // The new item lands at position + 1: after 0 it becomes item 1, after 3 item 4. Position 8
    // lies beyond the three items and is treated as 3, so the item is appended at 4.
    const Case cases[] = {
        {0, 1, {99, 1, 2, 3}}, {1, 2, {1, 99, 2, 3}}, {2, 3, {1, 2, 99, 3}},
        {3, 4, {1, 2, 3, 99}}, {8, 4, {1, 2, 3, 99}},
    };
    for (const Case& c : cases) {
        TRecArray a;
        fill(a, {1, 2, 3});
        const TRec rec{99, 0};
        EXPECT_EQ(a.addItemAt(c.after, &rec), c.expectedIndex) << "after " << c.after;
        EXPECT_EQ(a.keys(), c.expected) << "after " << c.after;
    }
}

TEST(DBAbstractTest, GrowsInWholeSteps) {
    TRecArray a(10);
    // No block is allocated until the first item needs one, so both the capacity and the data
    // pointer start out empty.
    EXPECT_EQ(a.getDimension(), 0);
    EXPECT_EQ(a.getDataPtr(), nullptr);
    a.add(1);
    EXPECT_EQ(a.getDimension(), 10);

    TRecArray b(10);
    std::vector<TRec> recs(25);
    for (int32_t i = 0; i < 25; ++i)
        recs[i] = {i, i};
    // All 25 items arrive in one call: three steps of 10 are needed, which gives 30. The second
    // batch brings the count to 50, which five steps hold exactly, so no spare step is added.
    b.addItems(recs.data(), 25);
    EXPECT_EQ(b.getDimension(), 30);
    EXPECT_EQ(b.maxind(), 25);
    EXPECT_EQ(b.at(25).key, 24);
    // Growth must keep what was there.
    b.addItems(recs.data(), 25);
    EXPECT_EQ(b.getDimension(), 50);
    EXPECT_EQ(b.at(1).key, 0);
    // Index 26 is the first record of the second batch, which shows it was appended right behind
    // the 25 kept ones.
    EXPECT_EQ(b.at(26).key, 0);
    EXPECT_EQ(b.at(50).key, 24);

    TRecArray c(0); // a step below 1 would never grow
    c.add(1);
    c.add(2);
    EXPECT_EQ(c.keys(), (Keys{1, 2}));
    EXPECT_EQ(c.getAutoInc(), 1);
}

TEST(DBAbstractTest, SmallArraysOfALargeStepStaySmall) {
    // Every capacity an array takes while items are appended one at a time: within the
    // first step it doubles from 16 items (never past the step), after that whole steps.
    struct Case {
        int32_t step;
        int32_t items;
        std::vector<int32_t> capacities;
    };
    // With step 100 the capacity goes 16, 32, 64; doubling again would give 128, so it stops at
    // 100 and then adds 100 each time. Step 10 is smaller than 16, so its first block already has
    // the full 10.
    const Case cases[] = {
        {65536,
         200000,
         {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 196608, 262144}},
        {100, 250, {16, 32, 64, 100, 200, 300}},
        {16, 40, {16, 32, 48}},
        {10, 25, {10, 20, 30}},
        {1, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TRecArray a(c.step);
        std::vector<int32_t> capacities;
        for (int32_t i = 1; i <= c.items; ++i) {
            a.add(i);
            // Records a capacity only when it differs from the last one, which turns 200000
            // additions into the short list of sizes the block went through.
            if (capacities.empty() || capacities.back() != a.getDimension())
                capacities.push_back(a.getDimension());
        }
        EXPECT_EQ(capacities, c.capacities) << "step " << c.step;
        // Every move of the block kept the items.
        ASSERT_EQ(a.maxind(), c.items);
        for (int32_t i = 1; i <= c.items; ++i)
            ASSERT_EQ(a.at(i).key, i) << "step " << c.step;
    }
}

TEST(DBAbstractTest, RoomAskedForAtOnceFollowsTheSameRule) {
    struct Case {
        const char* what;
        int32_t step;
        int32_t before; // capacity set exactly beforehand (as loading does)
        int32_t need;
        int32_t expected;
    };
    // Capacity 3 with a need of 4 goes to 16, the smallest doubling size. Capacity 60 with a need
    // of 70 would double to 120 and is held at the step of 100. Capacity 30 with a need of 150
    // lacks 120, which takes two steps of 100 and ends at 230.
    const Case cases[] = {
        {"within the step, from empty", 65536, 0, 40, 64},
        {"within the step, from an exact size", 65536, 3, 4, 16},
        {"doubling an exact size", 65536, 100, 101, 200},
        {"doubling stops at the step", 100, 60, 70, 100},
        {"exactly the step", 100, 0, 100, 100},
        {"beyond the step: whole steps from the capacity", 100, 0, 250, 300},
        {"beyond the step from an exact size", 100, 30, 150, 230},
    };
    for (const Case& c : cases) {
        TRecArray a(c.step);
        // Sets the capacity exactly, without rounding to the step, so a case can start from a size
        // that growth alone would not produce.
        a.setDimension(c.before);
        a.checkDimension(c.need);
        EXPECT_EQ(a.getDimension(), c.expected) << c.what;
    }
}

#ifndef NDEBUG
// Debug builds catch an index outside the block at the access itself.
TEST(DBAbstractDeathTest, DebugBuildsStopOnAnIndexOutsideTheBlock) {
    // One item with step 2 leaves a reserved second slot. The check is on capacity, not count:
    // index 2 may be addressed although maxind is 1, while 0 and 3 stop the program.
    TRecArray a(2);
    a.add(1);
    ASSERT_EQ(a.getDimension(), 2);
    // The second argument is a pattern that the dying process's error output must match, so the
    // check's message has to name the index parameter.
    EXPECT_DEATH(a.getItem(0), "Aind");
    EXPECT_DEATH(a.getItem(3), "Aind");
    EXPECT_NE(a.getItem(2), nullptr); // reserved room may be addressed
}
#endif

TEST(DBAbstractTest, AddsCopiesOfItsOwnItems) {
    // With step 1 every addition moves the block; with step 16 nothing grows, but inserting
    // in front shifts the source item away before it would be read.
    const OpCase cases[] = {
        {"append item 2", [](TRecArray& a) { a.addItem(a.getItem(2)); }, {1, 2, 3, 2}},
        {"insert item 2 in front", [](TRecArray& a) { a.addItemAt(0, a.getItem(2)); }, {2, 1, 2, 3}},
        {"insert item 3 after item 1", [](TRecArray& a) { a.addItemAt(1, a.getItem(3)); }, {1, 3, 2, 3}},
        {"append all items",
         [](TRecArray& a) { a.addItems(a.getDataPtr(), a.maxind()); },
         {1, 2, 3, 1, 2, 3}},
    };
    // The two steps cover different hazards. With step 1 the source pointer refers to the old
    // block after growth. With step 16 it stays valid, but inserting item 2 in front moves item 1
    // into slot 2, and a late read would give 1, 1, 2, 3.
    for (int32_t step : {1, 16}) {
        for (const OpCase& c : cases) {
            TRecArray a(step);
            fill(a, {1, 2, 3});
            c.op(a);
            EXPECT_EQ(a.keys(), c.expected) << c.what << ", step " << step;
        }
    }
}

TEST(DBAbstractTest, RoomBeyondA32BitCountIsRefused) {
    TRecArray a;
    fill(a, {1, 2});
    const TRec rec{9, 9};
    // The request counts on top of the two items present, so the sum exceeds INT32_MAX and must be
    // refused instead of wrapping to a negative size.
    EXPECT_THROW(a.checkIncDimension(INT32_MAX), std::bad_alloc);
    // Only one record stands behind the pointer, so the refusal has to come before any item is
    // read.
    EXPECT_THROW(a.addItems(&rec, INT32_MAX), std::bad_alloc);
    // The request itself fits in 32 bits, but the next multiple of 4 above 2147483647 is
    // 2147483648, which does not.
    EXPECT_THROW(a.checkDimension(INT32_MAX), std::bad_alloc); // whole steps of 4 overshoot
    // A refused request leaves items and capacity as they were, so the array stays usable after
    // the exception.
    EXPECT_EQ(a.keys(), (Keys{1, 2}));
    EXPECT_EQ(a.getDimension(), 4);
}

TEST(DBAbstractTest, ReleasesExactlyTheDroppedItems) {
    TRecArray a;
    fill(a, {10, 20, 30, 40, 50});
    // Removing closes the gap but leaves the release to whoever took the item over; deleteItem,
    // clear and reset call resetItem for what they drop.
    a.removeItem(2); // taken over elsewhere: not released
    EXPECT_TRUE(a.released.empty());
    EXPECT_EQ(a.keys(), (Keys{10, 30, 40, 50}));

    a.deleteItem(1);
    EXPECT_EQ(a.released, (Keys{1}));
    EXPECT_EQ(a.keys(), (Keys{30, 40, 50}));

    a.released.clear();
    // The capacity is noted because clear releases the items and keeps the block for reuse, while
    // reset further down gives the block up too.
    const int32_t dim = a.getDimension();
    a.clear();
    EXPECT_EQ(a.released, (Keys{3, 4, 5}));
    EXPECT_EQ(a.maxind(), 0);
    EXPECT_EQ(a.getDimension(), dim);

    fill(a, {1, 2});
    // Empties the log of tags 3, 4 and 5 from clear, so that only what reset releases is counted.
    a.released.clear();
    a.reset();
    EXPECT_EQ(a.released, (Keys{1, 2}));
    EXPECT_EQ(a.getDimension(), 0);
    EXPECT_EQ(a.getDataPtr(), nullptr);
}

TEST(DBAbstractTest, DeleteItemsRanges) {
    struct Case {
        int32_t a, b;
        Keys left;
        Keys released;
    };
    // Both ends are inclusive, so 5..5 deletes one item. A start beyond the end, as in 3..2, is an
    // empty range and changes nothing. Items are released in ascending index order.
    const Case cases[] = {
        {3, 2, {1, 2, 3, 4, 5}, {}},
        {2, 4, {1, 5}, {2, 3, 4}},
        {1, 5, {}, {1, 2, 3, 4, 5}},
        {5, 5, {1, 2, 3, 4}, {5}},
    };
    for (const Case& c : cases) {
        TRecArray arr;
        fill(arr, {1, 2, 3, 4, 5});
        arr.deleteItems(TIndex2d{c.a, c.b});
        EXPECT_EQ(arr.keys(), c.left) << c.a << ".." << c.b;
        EXPECT_EQ(arr.released, c.released) << c.a << ".." << c.b;
    }
}

TEST(DBAbstractTest, MovesSwapsAndReverses) {
    // The second argument of moveItem is the index the item has afterwards, and the items between
    // shift by one: moving 1 to 4 gives 2, 3, 4, 1. swapItem exchanges just two items, while swap
    // reverses the whole array or an inclusive range.
    const OpCase cases[] = {
        {"move 4 to 1", [](TRecArray& a) { a.moveItem(4, 1); }, {4, 1, 2, 3}},
        {"move 1 to 4", [](TRecArray& a) { a.moveItem(1, 4); }, {2, 3, 4, 1}},
        {"move 2 to 3", [](TRecArray& a) { a.moveItem(2, 3); }, {1, 3, 2, 4}},
        {"swap items 1 and 4", [](TRecArray& a) { a.swapItem(1, 4); }, {4, 2, 3, 1}},
        {"reverse all", [](TRecArray& a) { a.swap(); }, {4, 3, 2, 1}},
        {"reverse 2..3",
         [](TRecArray& a) {
             a.swap(TIndex2d{2, 3});
         },
         {1, 3, 2, 4}},
        {"reverse 1..4",
         [](TRecArray& a) {
             a.swap(TIndex2d{1, 4});
         },
         {4, 3, 2, 1}},
    };
    for (const OpCase& c : cases) {
        TRecArray a;
        fill(a, {1, 2, 3, 4});
        c.op(a);
        EXPECT_EQ(a.keys(), c.expected) << c.what;
        // Reordering only relocates records, so nothing may be released; a release here would mean
        // that an item still in the array had been given up.
        EXPECT_TRUE(a.released.empty()) << c.what;
    }
    // With an odd count the middle item has no partner and must stay at index 3.
    TRecArray odd;
    fill(odd, {1, 2, 3, 4, 5});
    odd.swap();
    EXPECT_EQ(odd.keys(), (Keys{5, 4, 3, 2, 1}));
}

TEST(DBAbstractTest, TrimAndCheckIndex) {
    TRecArray empty;
    // On an empty array an index below 1 still becomes 1, and one above the count becomes the
    // count, 0. Neither names an item, so a trimmed index needs hasData or checkIndex before use.
    EXPECT_EQ(empty.trimIndex(0), 1);
    EXPECT_EQ(empty.trimIndex(5), 0);
    EXPECT_FALSE(empty.checkIndex(0));
    EXPECT_FALSE(empty.checkIndex(1));
    EXPECT_FALSE(empty.hasData());

    TRecArray a;
    fill(a, {1, 2, 3});
    EXPECT_TRUE(a.hasData());
    // The search sentinel for a key above the last item lies above the count, so trimming turns it
    // into the last index.
    for (auto [in, out] : {std::pair{-7, 1}, {0, 1}, {1, 1}, {3, 3}, {4, 3}, {SEARCH_ABOVE_LAST, 3}})
        EXPECT_EQ(a.trimIndex(in), out) << in;
    for (auto [in, ok] : {std::pair{0, false}, {1, true}, {3, true}, {4, false}, {-1, false}})
        EXPECT_EQ(a.checkIndex(in), ok) << in;
    // Trimming works on both ends in place, so a range of 0 to the sentinel becomes the whole
    // array, 1..3.
    TIndex2d range{0, SEARCH_ABOVE_LAST};
    a.trimIndex(range);
    EXPECT_EQ(range, (TIndex2d{1, 3}));
}

TEST(DBAbstractTest, IndexOfAnItemAddress) {
    TRecArray a;
    fill(a, {1, 2, 3});
    const auto* base = static_cast<const std::byte*>(a.getDataPtr());
    // The byte distance from the start is turned into a one-based index: 0 bytes gives 1 and 16
    // bytes gives 3. Zero is the answer for an address that is not the start of a counted item.
    EXPECT_EQ(a.getIndex(base), 1);
    EXPECT_EQ(a.getIndex(base + 2 * sizeof(TRec)), 3);
    EXPECT_EQ(a.getIndex(base + 1), 0);                // inside an item, not its start
    EXPECT_EQ(a.getIndex(base + 3 * sizeof(TRec)), 0); // capacity beyond the count
    // Holds the same key as item 2, which shows that the lookup goes by address and not by
    // content.
    const TRec outside{2, 0};
    EXPECT_EQ(a.getIndex(&outside), 0);
    // The size covers the three items, 24 bytes, and not the 32 bytes of the block with its spare
    // slot.
    EXPECT_EQ(a.getDataSize(), 3 * static_cast<int32_t>(sizeof(TRec)));
    TRec copy{};
    a.getItemCopy(2, &copy);
    EXPECT_EQ(copy.key, 2);
}

TEST(DBAbstractTest, AssignCopiesItemsWithoutReleasingOrCopyingTheStep) {
    TRecArray source(7);
    fill(source, {5, 6, 7});
    TRecArray target(3);
    // Six items with step 3 give a capacity of 6, so the later capacity of 3 shows the block was
    // fitted to the three copied items.
    fill(target, {1, 2, 3, 4, 5, 6});
    target.released.clear();
    target.assign(source);
    EXPECT_EQ(target.keys(), (Keys{5, 6, 7}));
    EXPECT_EQ(target.getDimension(), 3);
    EXPECT_EQ(target.getAutoInc(), 3);
    // The six replaced items are dropped without resetItem. Whatever such items own must therefore
    // be dealt with before assign is called.
    EXPECT_TRUE(target.released.empty());
    // Independent copy.
    source.deleteItem(1);
    EXPECT_EQ(target.keys(), (Keys{5, 6, 7}));
}

TEST(DBAbstractTest, AssignRefusesAnotherRecordSize) {
    struct TWide : TDBAbstract {
        // One record here is 24 bytes, three times the size of a TRec, so items of the two arrays
        // cannot be copied as raw blocks.
        TWide() : TDBAbstract(3 * sizeof(TRec), 4) {}
    };
    TRecArray source;
    fill(source, {1, 2, 3});
    TWide wide;
    const TRec three[3] = {{7, 0}, {8, 0}, {9, 0}};
    // The three small records together supply the bytes of a single wide one, hence the count of
    // 1.
    wide.addItems(three, 1);
    // Three wide items would take 72 bytes from a block of 32. The mismatch is refused quietly: no
    // exception, and the target keeps its item.
    wide.assign(source); // would read past the source's block
    EXPECT_EQ(wide.maxind(), 1);
    source.assign(wide); // would overrun this block
    EXPECT_EQ(source.keys(), (Keys{1, 2, 3}));
}

TEST(DBAbstractTest, RecordsLargerThanTheSwapBufferMoveWhole) {
    struct TBig {
        int32_t key;
        int32_t payload[40]; // 164 bytes: several rounds of the swap buffer
    };
    struct TBigArray : TDBAbstract {
        TBigArray() : TDBAbstract(sizeof(TBig), 8) {}
    };
    TBigArray a;
    for (int32_t k : {5, 3, 9, 1, 7, 2}) {
        TBig big{};
        big.key = k;
        // Each payload value encodes its key and position, such as 9005 for key 9 at position 5,
        // so a record exchanged only in part shows up in the final check.
        for (int32_t i = 0; i < 40; ++i)
            big.payload[i] = k * 1000 + i;
        a.addItem(&big);
    }
    a.sort([](const void* A, const void* B) {
        return static_cast<const TBig*>(A)->key < static_cast<const TBig*>(B)->key;
    });
    // The sort leaves the keys ascending and the reversal turns them around, so both ways of
    // exchanging large records are tested before the comparison.
    a.swap();
    const int32_t expected[] = {9, 7, 5, 3, 2, 1};
    for (int32_t i = 1; i <= 6; ++i) {
        const auto* big = static_cast<const TBig*>(a.getItem(i));
        ASSERT_EQ(big->key, expected[i - 1]);
        for (int32_t j = 0; j < 40; ++j)
            ASSERT_EQ(big->payload[j], big->key * 1000 + j) << "item " << i;
    }
}

TEST(DBAbstractTest, SetDimensionAndMaxind) {
    TRecArray a;
    fill(a, {1, 2, 3, 4, 5});
    // Cuts the block of 8 to exactly 3. Items 4 and 5 disappear without being released.
    a.setDimension(3);
    EXPECT_EQ(a.getDimension(), 3);
    EXPECT_EQ(a.maxind(), 3); // the count cannot outlive the block
    EXPECT_TRUE(a.released.empty());
    a.setMaxind(2);
    EXPECT_EQ(a.keys(), (Keys{1, 2}));
    a.checkIncDimension(5); // room for count + 5 = 7: 3 + one step of 4
    EXPECT_EQ(a.getDimension(), 7);
    // A need below the present capacity does nothing; checkDimension does not shrink the block.
    a.checkDimension(4);
    EXPECT_EQ(a.getDimension(), 7);
    a.checkDimension(8); // two more steps would overshoot by one: only one is taken
    EXPECT_EQ(a.getDimension(), 11);
}

TEST(DBAbstractTest, HeapSortFollowsTheCallback) {
    // The fixed seed makes every run use the same keys, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int32_t n : {0, 1, 2, 3, 10, 1000}) {
        TRecArray a(16);
        std::vector<TRec> recs;
        // Fifty possible keys make duplicates certain at 1000 items, and the tag holds the
        // record's original position for the survival check below.
        for (int32_t i = 0; i < n; ++i)
            recs.push_back({static_cast<int32_t>(rng() % 50), i});
        a.addItems(recs.data(), n);

        // The callback returns true when A belongs before B, so greater-than sorts descending. It
        // is strict: equal items give false both ways.
        a.sort([](const void* A, const void* B) {
            return static_cast<const TRec*>(A)->key > static_cast<const TRec*>(B)->key;
        });
        std::vector<int32_t> expected;
        for (const TRec& r : recs)
            expected.push_back(r.key);
        std::sort(expected.begin(), expected.end(), std::greater<>());
        EXPECT_EQ(a.keys(), expected) << n;

        // Every record survives exactly once (the sort moves whole items).
        std::vector<int32_t> tags;
        for (int32_t i = 1; i <= a.maxind(); ++i) {
            tags.push_back(a.at(i).tag);
            // The tag leads back to the source record, so a key that was separated from its tag
            // during the sort is caught.
            EXPECT_EQ(a.at(i).key, recs[a.at(i).tag].key);
        }
        std::sort(tags.begin(), tags.end());
        // Sorted tags must read 0 to n - 1; a lost or doubled record would leave a gap or a
        // repeat.
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(tags[i], i);
        EXPECT_TRUE(a.released.empty());
    }
}

TEST(DBAbstractTest, HeapSortIsNotStable) {
    // [1a, 1b, 1c] sorted ascending by key: the first exchange of the heap sort moves the
    // first item to the end, so equal items do not keep their order.
    TRecArray a;
    fill(a, {1, 1, 1});
    a.sort([](const void* A, const void* B) {
        return static_cast<const TRec*>(A)->key < static_cast<const TRec*>(B)->key;
    });
    // A stable sort would leave tag 3 in the last place. Callers that need an order among equal
    // keys have to include it in the comparison.
    EXPECT_EQ(a.at(3).tag, 1);
}

// Mode search as the table defines it, computed with the standard bounds, as an oracle.
int32_t referenceModeSearch(const Keys& Akeys, int32_t Akey, uint16_t Amode) {
    if (Akeys.empty())
        return 0;
    // Keys outside the stored range are settled before the mode is looked at: above the last gives
    // the sentinel and below the first gives 0, in every mode. The switch then sees only keys from
    // the first to the last.
    if (Akey > Akeys.back())
        return SEARCH_ABOVE_LAST;
    if (Akey < Akeys.front())
        return 0;
    // For keys 10, 20, 20, 30 and a search for 20, lower is 1 and upper is 3, so last becomes 3
    // and first becomes 2. For 25 both are 3, which marks the key as absent.
    const auto lower = std::lower_bound(Akeys.begin(), Akeys.end(), Akey) - Akeys.begin();
    const auto upper = std::upper_bound(Akeys.begin(), Akeys.end(), Akey) - Akeys.begin();
    const bool present = lower != upper;
    const auto last = static_cast<int32_t>(upper);      // 1-based last index with key <= Akey
    const auto first = static_cast<int32_t>(lower) + 1; // 1-based first equal, when present
    switch (Amode) {
    case 1:
        // Last index with a smaller key: 1 for the search for 20, or 0 when the key equals the
        // first item.
        return present ? first - 1 : last;
    case 2:
        // First index with a larger key. For the greatest stored key this is count + 1, as with 30
        // giving 5 among four items, so it need not name an item.
        return last + 1;
    case 3:
        // First equal item, or the last smaller one when the key is absent.
        return present ? first : last;
    case 5:
        // First item that is not smaller: 2 for 20, and 4 for the absent 25.
        return present ? first : last + 1;
    case 6:
        // Last equal item, or the next larger one when the key is absent: 3 for 20 and 4 for 25.
        return last + (present ? 0 : 1);
    // Modes 0, 4 and 7, and any unknown mode, give the last item that is not larger than the key.
    default:
        return last;
    }
}

// A file of Acount records (key i + 1, tag 100 + i + 1) after Aoffset bytes of a header.
std::string writeRecords(const test::TTempDir& Adir, int64_t Aoffset, int32_t Acount) {
    std::string bytes(static_cast<size_t>(Aoffset), 'h');
    for (int32_t i = 1; i <= Acount; ++i) {
        const TRec rec{i, 100 + i};
        // Appends the record's raw memory, because a mapped list uses the file bytes directly as
        // items without converting them.
        bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
    return Adir.write("records", bytes);
}

std::unique_ptr<TFileMapping> mapFile(const std::string& Afile) {
    TFileHandle handle = fileOpenRetry(Afile);
    std::unique_ptr<TFileMapping> mapping = TFileMapping::mapPrivate(handle);
    // A mapping stays valid after its file handle is closed, so the handle need not be kept along
    // with the returned object.
    fileClose(handle);
    return mapping;
}

TEST(DBAbstractMappingTest, AnEmptyListTakesItemsWhereTheyLieUntilItGrowsPastThem) {
    const test::TTempDir dir;
    const std::string file = writeRecords(dir, 8, 5);
    const std::string stored = test::readFile(file);
    {
        TRecArray list(4);
        list.add(7, 7);
        // Logs tag 7 as released and leaves an allocated block behind, so the list must give up
        // that block when it takes the mapping.
        list.clear(); // no items, but a block of its own
        std::unique_ptr<TFileMapping> mapping = mapFile(file);
        ASSERT_NE(mapping, nullptr);
        // The address has to be read before the mapping is moved into the list, since the local
        // pointer is empty afterwards.
        const std::byte* items = mapping->data() + 8;
        ASSERT_TRUE(list.takeMappedItems(std::move(mapping), 8, 5, alignof(TRec)));
        EXPECT_EQ(list.getDataPtr(), items);
        EXPECT_TRUE(test::isMappedFrom(list.getDataPtr(), file));
        EXPECT_EQ(list.maxind(), 5);
        // The capacity equals the stored count, so a mapped list has no spare slot until an item
        // is removed.
        EXPECT_EQ(list.getDimension(), 5);
        EXPECT_EQ(list.keys(), (Keys{1, 2, 3, 4, 5}));
        EXPECT_EQ(list.tags(), (Keys{101, 102, 103, 104, 105}));
        // Its writes stay in the process.
        static_cast<TRec*>(list.getItem(2))->key = 20;
        // Shifts four items down inside the mapping; the list now has four items in a capacity of
        // five.
        list.removeItem(1);
        EXPECT_EQ(list.keys(), (Keys{20, 3, 4, 5}));
        EXPECT_EQ(test::readFile(file), stored);
        // The slot the removed item left is filled in place; room for one more moves the
        // items to the heap and lets the file go.
        list.add(6, 106);
        EXPECT_TRUE(test::isMappedFrom(list.getDataPtr(), file));
        // The sixth item exceeds the capacity of five, so the items are copied to the heap before
        // it is added.
        list.add(8, 108);
        EXPECT_EQ(list.keys(), (Keys{20, 3, 4, 5, 6, 8}));
        EXPECT_EQ(list.tags(), (Keys{102, 103, 104, 105, 106, 108}));
        EXPECT_GE(list.getDimension(), 6);
        EXPECT_TRUE(test::mappingsOf(file).empty());
        // Only the tag from the earlier clear is there: moving to the heap keeps the items alive,
        // and the removed one was not released.
        EXPECT_EQ(list.released, (Keys{7}));
    }
    // reset, and the list's end, release a mapping it still holds.
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "destroyed");
        {
            TRecArray list(4);
            ASSERT_TRUE(list.takeMappedItems(mapFile(file), 8, 5, alignof(TRec)));
            EXPECT_FALSE(test::mappingsOf(file).empty());
            // In the second round nothing is called here, and the destructor at the end of the
            // scope has to drop the mapping.
            if (reset) {
                list.reset();
                EXPECT_EQ(list.maxind(), 0);
                EXPECT_EQ(list.getDimension(), 0);
                EXPECT_EQ(list.getDataPtr(), nullptr);
                // Mapped items are released like any others, and since the log reads each tag from
                // the item, that happens before the pages are unmapped.
                EXPECT_EQ(list.released, (Keys{101, 102, 103, 104, 105}));
                EXPECT_TRUE(test::mappingsOf(file).empty());
            }
        }
        EXPECT_TRUE(test::mappingsOf(file).empty());
    }
    EXPECT_EQ(test::readFile(file), stored);
}

TEST(DBAbstractMappingTest, AListTellsWhenTheFileOfItsMappedItemsWasCutShort) {
    const test::TTempDir dir;
    // Enough records to fill several pages.
    const std::string file = writeRecords(dir, 8, 4000);
    TRecArray list(4);
    // A list that holds no mapping has nothing that could be cut.
    EXPECT_FALSE(list.mappedItemsCut());
    ASSERT_TRUE(list.takeMappedItems(mapFile(file), 8, 4000, alignof(TRec)));
    EXPECT_FALSE(list.mappedItemsCut());
    // The file is shortened from a second process while this one keeps its mapping. The result of
    // truncate comes back as text, so "0" means success. The new length of 88 bytes holds the
    // header and exactly ten records.
    test::TSecondProcess cutter(
        [&] { return std::to_string(::truncate(file.c_str(), 8 + 10 * sizeof(TRec))); });
    ASSERT_EQ(cutter.ready(), "0");
    EXPECT_TRUE(list.mappedItemsCut());
    // The records before the cut are there, those after it read as zeros.
    EXPECT_EQ(static_cast<const TRec*>(list.getItem(10))->tag, 110);
    // Item 4000 starts at byte 32000, far beyond the cut. Reading a mapped page wholly past the
    // end of its file normally raises a bus error, so the zero shows that the list survives such
    // access.
    EXPECT_EQ(static_cast<const TRec*>(list.getItem(4000))->tag, 0);
    // On the heap, the items are the list's own.
    list.add(1, 1);
    EXPECT_FALSE(list.mappedItemsCut());
    // All 4000 items, zeros included, were carried over to the heap before the new one was
    // appended.
    EXPECT_EQ(list.maxind(), 4001);
}

TEST(DBAbstractMappingTest, ItemsThatCannotBeTakenWhereTheyLieLeaveTheListAsItWas) {
    const test::TTempDir dir;
    // Five records after a header of 4 bytes: whole, but only on a 4-byte boundary.
    const std::string file = writeRecords(dir, 4, 5);
    // Each case breaks one condition. The file is 44 bytes long: six records from offset 4 would
    // need 52, and offset 45 is already outside. That case asks for alignment 1 so that only the
    // range can be the reason for refusal.
    struct TCase {
        const char* what;
        bool holdsItems;
        int64_t offset;
        int32_t count;
        size_t align;
        bool mapped;
    } cases[] = {
        {"a list that holds items", true, 4, 5, 4, true},    {"no items", false, 4, 0, 4, true},
        {"a negative count", false, 4, -1, 4, true},         {"one item past the end", false, 4, 6, 4, true},
        {"an offset past the end", false, 45, 1, 1, true},   {"a negative offset", false, -4, 1, 4, true},
        {"items off their alignment", false, 4, 5, 8, true}, {"no mapping", false, 4, 5, 4, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRecArray list(4);
        if (c.holdsItems)
            fill(list, {9});
        // Noted before the attempt, since a list with an item already has a block and an empty one
        // has none.
        const int32_t dimension = list.getDimension();
        EXPECT_FALSE(list.takeMappedItems(c.mapped ? mapFile(file) : nullptr, c.offset, c.count, c.align));
        EXPECT_EQ(list.keys(), c.holdsItems ? Keys{9} : Keys{});
        EXPECT_EQ(list.getDimension(), dimension);
        // The mapping is handed over even when it is refused, and must be gone afterwards rather
        // than stay mapped.
        EXPECT_TRUE(test::mappingsOf(file).empty());
    }
    // The same items on a boundary of 4 are taken.
    TRecArray list(4);
    ASSERT_TRUE(list.takeMappedItems(mapFile(file), 4, 5, alignof(TRec)));
    EXPECT_EQ(list.keys(), (Keys{1, 2, 3, 4, 5}));
}

TEST(DBAbstractSortTest, ModeSearchOnKeysWithADuplicate) {
    TRecSort s;
    s.setAllowdouble(true);
    for (int32_t k : {10, 20, 20, 30})
        s.add(k);
    struct Case {
        int32_t key;
        // The position in the array is the search mode, so each row lists the results for modes 0
        // to 7.
        int32_t byMode[8];
    };
    // Key 5 gives 0 even in modes 2, 5 and 6, although a larger key exists at index 1, and 35
    // gives the sentinel in all modes. Callers have to handle both ends themselves.
    const Case cases[] = {
        {5, {0, 0, 0, 0, 0, 0, 0, 0}},
        {10, {1, 0, 2, 1, 1, 1, 1, 1}},
        {20, {3, 1, 4, 2, 3, 2, 3, 3}},
        {25, {3, 3, 4, 3, 3, 4, 4, 3}},
        {30, {4, 3, 5, 4, 4, 4, 4, 4}},
        {35,
         {SEARCH_ABOVE_LAST, SEARCH_ABOVE_LAST, SEARCH_ABOVE_LAST, SEARCH_ABOVE_LAST, SEARCH_ABOVE_LAST,
          SEARCH_ABOVE_LAST, SEARCH_ABOVE_LAST, SEARCH_ABOVE_LAST}},
    };
    for (const Case& c : cases)
        for (uint16_t mode = 0; mode < 8; ++mode)
            EXPECT_EQ(s.searchIndexMode(c.key, mode), c.byMode[mode]) << "key " << c.key << " mode " << mode;
    // An unknown mode behaves like mode 0.
    EXPECT_EQ(s.searchIndexMode(20, 1000), 3);
    // With duplicates allowed the exact search returns the first of the equal items. Unlike the
    // mode search it gives 0 for every absent key, also for one above the last.
    EXPECT_EQ(s.searchIndex(20), 2);
    EXPECT_EQ(s.searchIndex(25), 0);
    EXPECT_EQ(s.searchIndex(5), 0);
    EXPECT_EQ(s.searchIndex(35), 0);
    EXPECT_EQ(s.searchIndex(30), 4);

    TRecSort empty;
    // An empty array gives 0 and not the sentinel, because there is no last item to be above.
    for (uint16_t mode = 0; mode < 8; ++mode)
        EXPECT_EQ(empty.searchIndexMode(1, mode), 0);
    EXPECT_EQ(empty.searchIndex(1), 0);
}

TEST(DBAbstractSortTest, ModeSearchAgreesWithTheStandardBounds) {
    std::mt19937 rng(11);
    for (int32_t round = 0; round < 60; ++round) {
        TRecSort s;
        s.setAllowdouble(true);
        // Up to 39 items share 12 possible keys, so most rounds contain runs of duplicates; a
        // count of 0 is possible too.
        const int32_t n = static_cast<int32_t>(rng() % 40);
        for (int32_t i = 0; i < n; ++i)
            s.add(static_cast<int32_t>(rng() % 12) * 2); // even keys, so odd keys fall between
        const Keys keys = s.keys();
        // The standard bounds are only defined on sorted input, so the order is asserted before
        // the oracle is used.
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        // Stored keys lie between 0 and 22, so this range also tries keys below the first, above
        // the last and between neighbours.
        for (int32_t key = -2; key <= 26; ++key) {
            for (uint16_t mode = 0; mode <= 7; ++mode)
                ASSERT_EQ(s.searchIndexMode(key, mode), referenceModeSearch(keys, key, mode))
                    << "n " << n << " key " << key << " mode " << mode;
            const auto lower = std::lower_bound(keys.begin(), keys.end(), key);
            const int32_t expected =
                lower != keys.end() && *lower == key ? static_cast<int32_t>(lower - keys.begin()) + 1 : 0;
            ASSERT_EQ(s.searchIndex(key), expected) << "n " << n << " key " << key;
        }
    }
}

TEST(DBAbstractSortTest, AddKeepsKeyOrderAndRefusesDuplicates) {
    TRecSort s;
    EXPECT_EQ(s.add(20, 1), 1);
    // The smaller key goes in front and pushes 20 to index 2. Later 25 goes before 30 and takes
    // index 3, so a returned index holds only until the next insertion.
    EXPECT_EQ(s.add(10, 2), 1);
    EXPECT_EQ(s.add(30, 3), 3);
    EXPECT_EQ(s.add(25, 4), 3);
    EXPECT_EQ(s.keys(), (Keys{10, 20, 25, 30}));
    EXPECT_TRUE(s.released.empty());

    // A second 20 is refused: the present index comes back, the caller's item is released.
    EXPECT_EQ(s.add(20, 5), 2);
    EXPECT_EQ(s.maxind(), 4);
    EXPECT_EQ(s.released, (Keys{5}));
    // The stored item keeps its tag of 1: a refused duplicate does not overwrite it.
    EXPECT_EQ(s.at(2).tag, 1);
    // Plain search without allowdouble returns whichever hit bisection lands on: here the only one.
    EXPECT_EQ(s.searchIndex(20), 2);
}

TEST(DBAbstractSortTest, EqualKeysKeepInsertionOrderWhenAllowed) {
    TRecSort s;
    s.setAllowdouble(true);
    s.add(20, 1);
    s.add(10, 2);
    s.add(20, 3);
    s.add(20, 4);
    s.add(5, 5);
    EXPECT_EQ(s.keys(), (Keys{5, 10, 20, 20, 20}));
    EXPECT_EQ(s.tags(), (Keys{5, 2, 1, 3, 4}));
    EXPECT_TRUE(s.released.empty());
    // The run of 20 covers indexes 3 to 5, and the search returns its start.
    EXPECT_EQ(s.searchIndex(20), 3);

    // Works from the end of the array: index 5 with tag 4 is released first, then index 4 with tag
    // 3. The log's order shows this.
    s.deleteDouble();
    EXPECT_EQ(s.keys(), (Keys{5, 10, 20}));
    EXPECT_EQ(s.tags(), (Keys{5, 2, 1})); // the first of each run stays
    EXPECT_EQ(s.released, (Keys{4, 3}));
}

TEST(DBAbstractSortTest, ManualSortAppendsAndSortRestoresOrder) {
    TRecSort s;
    // Additions now go to the end without a search for their place, so the array may be out of
    // order until sort is called.
    s.setManualsort(true);
    s.add(30, 1);
    s.add(10, 2);
    s.add(10, 3); // not checked while sorting by hand
    s.add(20, 4);
    EXPECT_EQ(s.keys(), (Keys{30, 10, 10, 20}));
    EXPECT_FALSE(s.isSorted());
    // Sorting goes by key with manual sorting still switched on, and keeps both items with key 10,
    // since it only reorders.
    s.sort();
    EXPECT_TRUE(s.isSorted());
    EXPECT_EQ(s.keys(), (Keys{10, 10, 20, 30}));
    EXPECT_TRUE(s.released.empty());
}

TEST(DBAbstractSortTest, AssignCopiesTheSwitches) {
    TRecSort source;
    source.setAllowdouble(true);
    source.setManualsort(true);
    source.add(3);
    source.add(1);
    TRecSort target;
    // The sorted variant copies its two switches along with the items. The keys stay 3, 1, and
    // without the copied manual switch the target would hold an order it does not expect.
    target.assign(source);
    EXPECT_TRUE(target.allowdouble());
    EXPECT_TRUE(target.manualsort());
    EXPECT_EQ(target.keys(), (Keys{3, 1}));
}

// Bytes of a little-endian 32-bit value.
void put32(std::vector<uint8_t>& Abytes, uint32_t Avalue) {
    // Shifting by 8 bits a round emits the lowest byte first: 0x01020304 becomes 04 03 02 01,
    // whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        Abytes.push_back(static_cast<uint8_t>(Avalue >> (8 * i)));
}

std::vector<uint8_t> written(const TDBAbstract& Aarray) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Aarray.writeToStream(out);
    EXPECT_EQ(out.error(), 0);
    // Copies the bytes out, because the stream's buffer ends with the local stream object.
    return std::vector<uint8_t>(out.stream(), out.stream() + out.getSize());
}

TEST(DBAbstractStreamTest, BlockLayoutAndRoundTrip) {
    TRecArray a(5);
    a.add(1, -1);
    a.add(0x01020304, 7);
    const std::vector<uint8_t> bytes = written(a);

    std::vector<uint8_t> expected = {0x66, 0x54, 0x52, 0x4D}; // "fTRM"
    put32(expected, 5);                                       // growth step
    put32(expected, 2);                                       // count
    // The tag of -1 appears as 0xFFFFFFFF, as the items are stored as raw memory. Header, step,
    // count and two records make 28 bytes.
    for (uint32_t v : {1u, 0xFFFFFFFFu, 0x01020304u, 7u})     // raw items in index order
        put32(expected, v);
    EXPECT_EQ(bytes, expected);

    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    // Starts with step 1, so the 5 found after loading can only have come from the stream.
    TRecArray b(1);
    b.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(b.getAutoInc(), 5);
    EXPECT_EQ(b.keys(), a.keys());
    EXPECT_EQ(b.at(1).tag, -1);
    EXPECT_EQ(b.at(2).tag, 7);
    EXPECT_EQ(b.getDimension(), 2); // what was stored; the step is for additions
}

TEST(DBAbstractStreamTest, EmptyArrayWritesNoBlockAndLoadingItKeepsItems) {
    TRecArray empty(9);
    const std::vector<uint8_t> bytes = written(empty);
    // Four bytes of header, four of step and four of count; with no items, nothing follows.
    EXPECT_EQ(bytes.size(), 4u + 8u);

    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TRecArray target(3);
    fill(target, {4, 5});
    target.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    // A stored count of zero leaves the present items alone, yet the stored step is still taken
    // over.
    EXPECT_EQ(target.keys(), (Keys{4, 5}));
    EXPECT_EQ(target.getAutoInc(), 9);
}

TEST(DBAbstractStreamTest, DamagedStreamsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body; // after the header
        int32_t expectedError;
        int32_t expectedCount;
    };
    // Builds everything after the header: the step, then the count and item values as given, so a
    // case can let the count and the stored bytes disagree.
    auto body = [](int32_t Astep, std::initializer_list<uint32_t> Arest) {
        std::vector<uint8_t> out;
        put32(out, static_cast<uint32_t>(Astep));
        for (uint32_t v : Arest)
            put32(out, v);
        return out;
    };
    // Loading takes all items or none: with three announced and two stored, not even the two
    // complete ones are kept. The huge counts must be compared with the bytes left before room is
    // made, which the capacity check below confirms.
    const Case cases[] = {
        {"a billion items on 8 bytes", body(4, {1000000000u, 1, 2}), RESULT_READ_SHORT, 0},
        {"the largest count", body(4, {0x7FFFFFFFu}), RESULT_READ_SHORT, 0},
        {"negative count", body(4, {0xFFFFFFFFu, 1, 2}), RESULT_READ_SHORT, 0},
        {"three items, two stored", body(4, {3, 1, 1, 2, 2}), RESULT_READ_SHORT, 0},
        {"the count missing", body(4, {}), RESULT_READ_SHORT, 0},
        {"half an item", {4, 0, 0, 0, 1, 0, 0, 0, 9, 9}, RESULT_READ_SHORT, 0},
        {"intact", body(4, {1, 6, 6}), 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = {0x66, 0x54, 0x52, 0x4D};
        bytes.insert(bytes.end(), c.body.begin(), c.body.end());
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        TRecArray target(4);
        target.loadFromStream(in);
        EXPECT_EQ(in.error(), c.expectedError) << c.what;
        EXPECT_EQ(target.maxind(), c.expectedCount) << c.what;
        // Never more room than the stream could have filled.
        EXPECT_LE(target.getDimension(), 4) << c.what;
    }
}

TEST(DBAbstractStreamTest, AHugeStoredGrowthStepIsCut) {
    std::vector<uint8_t> bytes = {0x66, 0x54, 0x52, 0x4D};
    put32(bytes, 0x32A6B432u); // a growth step of 850 million items
    // The first value is the count, the other four are two records: key 1 with tag 2, and key 3
    // with tag 4.
    for (uint32_t v : {2u, 1u, 2u, 3u, 4u})
        put32(bytes, v);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TRecArray target(4);
    target.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(target.keys(), (Keys{1, 3}));
    EXPECT_EQ(target.getAutoInc(), MAX_LOADED_AUTOINC);
    // Room for what the stream held; the stored step steers only later additions, and a
    // few of them take a small block, not a whole step.
    EXPECT_EQ(target.getDimension(), 2);
    target.add(5);
    // The exact capacity of 2 is too small for a third item, so growth within the large step
    // starts at 16 items.
    EXPECT_EQ(target.getDimension(), 16);
    EXPECT_EQ(target.keys(), (Keys{1, 3, 5}));
}

TEST(DBAbstractStreamTest, EveryTruncationIsReportedAndTakesNothing) {
    TRecArray full(4);
    for (int32_t i = 1; i <= 5; ++i)
        full.add(i * 11, i);
    const std::vector<uint8_t> bytes = written(full);
    // The full stream is 52 bytes and the loop stops one short of it, so each cut loses something:
    // part of the header, the step, the count or the items.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(cut), STREAM_FLAG_HEADER);
        TRecArray target(4);
        target.loadFromStream(in);
        EXPECT_NE(in.error(), 0) << "cut at " << cut;
        EXPECT_EQ(target.maxind(), 0) << "cut at " << cut;
        EXPECT_LE(target.getDimension(), 8) << "cut at " << cut;
    }
}

TEST(DBAbstractStreamTest, FlaggedStreamsCarryOneFlagBeforeTheBlock) {
    // Each value is preceded by a flag byte of its own, but the item block has a single one for
    // all its bytes, however many items it holds.
    auto flagged = [](uint8_t AblockFlag) {
        std::vector<uint8_t> bytes = {0x00, 0x66, 0x54, 0x52, 0x4D}; // zero byte: value flags follow
        bytes.push_back(0);
        put32(bytes, 8); // step
        bytes.push_back(0);
        put32(bytes, 1); // count
        bytes.push_back(AblockFlag);
        put32(bytes, 42);
        put32(bytes, 43);
        return bytes;
    };
    {
        const std::vector<uint8_t> bytes = flagged(0);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        TRecArray target;
        target.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        ASSERT_EQ(target.maxind(), 1);
        EXPECT_EQ(target.at(1).key, 42);
        EXPECT_EQ(target.at(1).tag, 43);
        EXPECT_EQ(target.getAutoInc(), 8);
    }
    {
        // A refusing flag leaves the block unread and the array as it was.
        const std::vector<uint8_t> bytes = flagged(1);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        TRecArray target;
        fill(target, {5});
        target.loadFromStream(in);
        EXPECT_EQ(in.error(), RESULT_READ_SHORT);
        EXPECT_EQ(target.keys(), (Keys{5}));
    }
}

TEST(DBAbstractStreamTest, SortedArrayKeepsTheStoredOrder) {
    TRecSort s;
    // Manual sorting keeps 3, 1, 2 as added, so the stream holds items out of key order.
    s.setManualsort(true);
    for (int32_t k : {3, 1, 2})
        s.add(k);
    const std::vector<uint8_t> bytes = written(s);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TRecSort back;
    // Loading copies the block as stored and does not sort, although this array has manual sorting
    // off. Bisection needs key order, so sort has to come before any search on such data.
    back.loadFromStream(in);
    EXPECT_EQ(back.keys(), (Keys{3, 1, 2}));
    EXPECT_FALSE(back.isSorted());
}

} // namespace
} // namespace vx
