/*
 * Pins down the sorted containers of core/UDBSort.h: key orders, searches, ownership, operations
 * of single maps and stream formats. Behaviour common to the maps is written once as typed tests,
 * for which a traits struct per map turns a number n into a key and a value. The key of n must
 * ascend with n, since the tests compare n with 1-based indices. Frees are observed through
 * objects that count their destruction. The persistence tests copy the written bytes and load them
 * into a fresh map, and also feed in hand-made and shortened streams.
 */
#include "core/UDBSort.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/UDataStream.h"

namespace vx {
namespace {

// An object that counts its destructions, so tests see exactly how often a map freed it.
struct TCounted : TObject {
    // Without a counter the object goes unobserved, which suits the pool and the stack objects
    // whose destruction no test counts.
    explicit TCounted(int* Adestroyed = nullptr) : destroyed(Adestroyed) {}
    ~TCounted() override {
        if (destroyed)
            ++*destroyed;
    }
    // Not owned. The integer has to outlive the object, so tests declare it before the map or
    // vector that may still destroy objects when the scope ends.
    int* destroyed;
};

// Ahigh fills bytes 0 to 7 and Alow bytes 8 to 15, in the byte order of the machine. The first
// half decides the order and the second breaks ties, both as signed numbers, so guidOf(1, 5) comes
// after guidOf(1, 0).
TGUID guidOf(uint64_t Ahigh, uint64_t Alow) {
    TGUID guid;
    std::memcpy(reinterpret_cast<char*>(&guid), &Ahigh, 8);
    std::memcpy(reinterpret_cast<char*>(&guid) + 8, &Alow, 8);
    return guid;
}

// --- key orders --------------------------------------------------------------------------

TEST(DBSortKeys, GuidsOrderBySignedHalves) {
    // Bytes 0..7 decide first, read as a signed little-endian number: a set top bit is negative.
    const TGUID negative = guidOf(0x8000000000000000ull, 0);
    const TGUID zero = guidOf(0, 0);
    const TGUID small = guidOf(1, 0);
    // The top bit of the second half is set, which makes it negative: this GUID sorts before
    // guidOf(1, 0), where an unsigned comparison would put it after.
    const TGUID smallLater = guidOf(1, 0x8000000000000001ull);
    const TGUID smallLast = guidOf(1, 5);
    // The exact values -1, 0 and 1 are expected here, not merely the sign.
    EXPECT_EQ(compareSortKeys(negative, zero), -1);
    EXPECT_EQ(compareSortKeys(zero, small), -1);
    EXPECT_EQ(compareSortKeys(smallLater, small), -1); // second half negative
    EXPECT_EQ(compareSortKeys(small, smallLast), -1);
    EXPECT_EQ(compareSortKeys(smallLast, smallLast), 0);
    EXPECT_EQ(compareSortKeys(smallLast, small), 1);
}

TEST(DBSortKeys, TextsOrderByUtf16CodeUnitsAsPythonDoes) {
    // Python sorts by UTF-16 code units when the key is the UTF-16BE encoding; the map must
    // agree, including characters beyond U+FFFF against U+E000..U+FFFF.
    const std::vector<std::string> texts = {"b",
                                            "a",
                                            "ab",
                                            "",
                                            "\xEF\xBF\xBD",     // U+FFFD
                                            "\xF0\x9F\x98\x80", // U+1F600
                                            "\xEE\x80\x80",     // U+E000
                                            "\xED\x9F\xBF",     // U+D7FF
                                            "Z",
                                            "\xC3\xA9", // é
                                            "A"};
    // The interesting case is U+1F600. In UTF-16 it begins with the unit D83D, so it must stand
    // after U+D7FF but before U+E000 and U+FFFD. By UTF-8 bytes its leading F0 would put it last.
    TDBSortStringIntMap map(8);
    std::string script = "import sys\nt=[";
    for (size_t i = 0; i < texts.size(); ++i) {
        map.add(texts[i], static_cast<int32_t>(i));
        // Texts travel to Python as hex digits, so that neither quoting nor the encoding of the
        // script can alter them.
        script += "bytes.fromhex('";
        for (unsigned char c : texts[i]) {
            // Two hex digits and the terminating zero.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            script += hex;
        }
        script += "').decode(),";
    }
    // The result comes back as hex, one text per line. The empty text yields an empty line, which
    // std::getline still delivers, so it keeps its place in the expected list.
    script += "]\nfor s in sorted(t, key=lambda s: s.encode('utf-16-be')): print(s.encode().hex())\n";
    std::istringstream lines(test::runPython(script));
    std::vector<std::string> expected;
    for (std::string line; std::getline(lines, line);)
        expected.push_back(test::fromHex(line));
    // Must hold before the loop, which uses the map's index to reach into expected; it also
    // catches a script that printed nothing.
    ASSERT_EQ(static_cast<int32_t>(expected.size()), map.maxind());
    for (int32_t i = 1; i <= map.maxind(); ++i)
        EXPECT_EQ(map.keyAt(i), expected[static_cast<size_t>(i - 1)]) << "position " << i;
}

// The bases without a member of their own, through the smallest records of their kind.
class TTestInt64Set : public TDBAbstractSortInt64 {
public:
    // The record is nothing but the key, so no getItemKey override is needed, unlike in the short
    // string table below.
    TTestInt64Set() : TDBAbstractSortInt64(sizeof(int64_t), 4) {}
    void add(int64_t Akey) { addItem(&Akey); }
};

// Records that begin with a short string (length byte, then the bytes), as point tables do.
struct TPointRecord {
    uint8_t length;
    // Holds at most 11 bytes and no terminating zero; the length byte alone tells where the text
    // ends.
    char number[11];
    int32_t value;
};

class TTestShortStringTable : public TDBAbstractSortShortString {
public:
    TTestShortStringTable() : TDBAbstractSortShortString(sizeof(TPointRecord), 4) {}
    // The key is the length byte and the text after it, which start the record, so the item's
    // address is also the key's address.
    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    // Anumber may have at most 11 bytes, since it is copied without a check. The record starts out
    // zeroed, which leaves the bytes behind a shorter number defined.
    void add(std::string_view Anumber, int32_t Avalue) {
        TPointRecord record{};
        record.length = static_cast<uint8_t>(Anumber.size());
        std::memcpy(record.number, Anumber.data(), Anumber.size());
        record.value = Avalue;
        addItem(&record);
    }
};

TEST(DBSortKeys, Int64KeysAreSigned) {
    TTestInt64Set set;
    // Sorted, these are INT64_MIN, -5, 0, 2^40 and INT64_MAX, hence index 4 for 2^40 below. Both
    // extremes are included because a comparison by subtraction would overflow on them.
    for (int64_t key : {int64_t{1} << 40, int64_t{-5}, INT64_MIN, INT64_MAX, int64_t{0}})
        set.add(key);
    ASSERT_TRUE(set.isSorted());
    EXPECT_EQ(set.keyAt(1), INT64_MIN);
    EXPECT_EQ(set.keyAt(5), INT64_MAX);
    EXPECT_EQ(set.searchIndex(int64_t{1} << 40), 4);
    // 2^41 is absent and falls between entry 4 (2^40) and entry 5 (INT64_MAX); this mode answers
    // with the greater neighbour.
    EXPECT_EQ(set.searchIndexMode(int64_t{1} << 41, 2), 5);
    // One present key is enough for isIn: 7 is missing, -5 is there.
    const int64_t probe[] = {7, -5};
    EXPECT_TRUE(set.isIn(probe));
    EXPECT_TRUE(set.deleteKey(-5));
    EXPECT_FALSE(set.contains(-5));
}

TEST(DBSortKeys, ShortStringsCompareUnsignedBytesThenLength) {
    TTestShortStringTable table;
    // The byte E4 must come last. Compared as a signed char it would be negative and come first.
    // "P", "P1" and "P10" are prefixes of one another, so there the length decides.
    for (const char* number : {"P10", "P2", "P1", "\xE4", "P", "p1"})
        table.add(number, 0);
    table.add("P2", 9); // refused: the first stays
    ASSERT_EQ(table.maxind(), 6);
    const std::vector<std::string> expected = {"P", "P1", "P10", "P2", "p1", "\xE4"};
    for (int32_t i = 1; i <= 6; ++i)
        EXPECT_EQ(table.keyAt(i), expected[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(table.searchIndex("P10"), 3);
    EXPECT_EQ(table.searchIndex("P3"), 0);
    // "P3" would stand between "P2" (4) and "p1" (5), and mode 4 gives the last smaller entry.
    // Beyond the ends there is no such neighbour: 0 means below the first entry, SEARCH_ABOVE_LAST
    // above the last.
    EXPECT_EQ(table.searchIndexMode("P3", 4), 4);
    EXPECT_EQ(table.searchIndexMode("A", 4), 0);
    EXPECT_EQ(table.searchIndexMode("\xFF", 4), SEARCH_ABOVE_LAST);
    // Entry 4 is "P2"; its value 0 shows that the refused second add did not overwrite it with 9.
    EXPECT_EQ(static_cast<const TPointRecord*>(table.getItem(4))->value, 0);
    // "P1" is a prefix of "P10", so a deletion that compared just the shorter length would take
    // the wrong entry too.
    table.deleteKey("P1");
    EXPECT_FALSE(table.contains("P1"));
    EXPECT_TRUE(table.contains("P10"));
}

// --- behaviour common to every map: a typed test over one traits struct per map ---------

// deleteKey of the maps that report nothing: true when the key was present.
template <class Map, class Key>
bool deleteReporting(Map& Amap, const Key& Akey) {
    // Has to be asked before the deletion. Where equal keys are allowed, the key may still be
    // present afterwards, so checking later would not tell what happened.
    const bool present = Amap.contains(Akey);
    Amap.deleteKey(Akey);
    return present;
}

// Names the map, key and value types for the typed tests. A traits struct derives from it and adds
// make, key, value, add, get and deleteKey, all static.
template <class Map, class Key, class Value>
struct TMapTraitsBase {
    using TMap = Map;
    using TKey = Key;
    using TValue = Value;
    // Tells whether one deleteKey call removes all entries with an equal key. The traits of the
    // text maps hide it with false, as those maps remove one entry per call.
    static constexpr bool deletesWholeRun = true;
};

struct TIntSetTraits : TMapTraitsBase<TDBSortInt, int32_t, int32_t> {
    // With a growth step of 4, the 20 entries of the shared fill do not fit into the first step,
    // so growing is exercised along the way.
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(4); }
    static int32_t key(int32_t An) { return An * 10 - 50; } // negative keys too
    static void add(TMap& Amap, int32_t Ak, int32_t /*Av*/) { Amap.add(Ak); }
    // A set stores no value, so get reports 0 and value() returns 0 for every n. Value comparisons
    // in the shared tests then hold by construction, and the return value carries the information.
    static bool get(const TMap& Amap, int32_t Ak, int32_t& Av) {
        Av = 0;
        return Amap.contains(Ak);
    }
    static int32_t value(int32_t /*An*/) { return 0; }
    static bool deleteKey(TMap& Amap, int32_t Ak) { return Amap.deleteKey(Ak); }
};

struct TIntIntTraits : TMapTraitsBase<TDBSortIntIntMap, int32_t, int32_t> {
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(4); }
    static int32_t key(int32_t An) { return An * 10 - 50; }
    static int32_t value(int32_t An) { return An + 1000; }
    static void add(TMap& Amap, int32_t Ak, int32_t Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, int32_t Ak, int32_t& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, int32_t Ak) { return Amap.deleteKey(Ak); }
};

struct TGuidSetTraits : TMapTraitsBase<TDBSortGuid, TGUID, int32_t> {
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(4); }
    // The first half crosses zero within the range used: n = 6 gives -2 and n = 7 gives 1. The
    // cast extends the sign to 64 bits, so an unsigned comparison would break the ascending order.
    static TGUID key(int32_t An) { return guidOf(static_cast<uint64_t>(An * 3 - 20), 7); }
    static int32_t value(int32_t /*An*/) { return 0; }
    static void add(TMap& Amap, const TGUID& Ak, int32_t /*Av*/) { Amap.add(Ak); }
    static bool get(const TMap& Amap, const TGUID& Ak, int32_t& Av) {
        Av = 0;
        return Amap.contains(Ak);
    }
    static bool deleteKey(TMap& Amap, const TGUID& Ak) { return Amap.deleteKey(Ak); }
};

struct TGuidIntTraits : TMapTraitsBase<TDBSortGuidIntMap, TGUID, int32_t> {
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(4); }
    // The first half is the same for every n, so the order rests on the second half alone.
    static TGUID key(int32_t An) { return guidOf(5, static_cast<uint64_t>(An)); }
    static int32_t value(int32_t An) { return -An; }
    static void add(TMap& Amap, const TGUID& Ak, int32_t Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, const TGUID& Ak, int32_t& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, const TGUID& Ak) { return Amap.deleteKey(Ak); }
};

struct TGuidGuidTraits : TMapTraitsBase<TDBSortGuidGuidMap, TGUID, TGUID> {
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(4); }
    static TGUID key(int32_t An) { return guidOf(static_cast<uint64_t>(An), 0); }
    static TGUID value(int32_t An) { return guidOf(99, static_cast<uint64_t>(An)); }
    static void add(TMap& Amap, const TGUID& Ak, const TGUID& Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, const TGUID& Ak, TGUID& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, const TGUID& Ak) { return Amap.deleteKey(Ak); }
};

struct TStringIntTraits : TMapTraitsBase<TDBSortStringIntMap, std::string, int32_t> {
    // Text maps drop one entry per deleteKey call, so the test with equal keys has to call it
    // repeatedly.
    static constexpr bool deletesWholeRun = false;
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(4); }
    // Zero-padded so that text order is numeric order.
    static std::string key(int32_t An) {
        char text[16];
        std::snprintf(text, sizeof text, "k%04d", An);
        return text;
    }
    static int32_t value(int32_t An) { return An * 7; }
    static void add(TMap& Amap, const std::string& Ak, int32_t Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, const std::string& Ak, int32_t& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, const std::string& Ak) { return deleteReporting(Amap, Ak); }
};

// Object-valued maps in their non-owning form; values are addresses of a fixed pool.
TCounted g_pool[64];

struct TIntObjectTraits : TMapTraitsBase<TDBSortIntObjectMap, int32_t, TObject*> {
    // Must not own: the pool objects are static, and deleting one would free memory that did not
    // come from new.
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(false, 4); }
    static int32_t key(int32_t An) { return An; }
    // An has to stay below 64, the size of the pool; the largest number the shared tests use is
    // 31.
    static TObject* value(int32_t An) { return &g_pool[An]; }
    static void add(TMap& Amap, int32_t Ak, TObject* Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, int32_t Ak, TObject*& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, int32_t Ak) { return Amap.deleteKey(Ak); }
};

struct TStringObjectTraits : TMapTraitsBase<TDBSortStringObjectMap, std::string, TObject*> {
    static constexpr bool deletesWholeRun = false;
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(false, 4); }
    static std::string key(int32_t An) { return TStringIntTraits::key(An); }
    static TObject* value(int32_t An) { return &g_pool[An]; }
    static void add(TMap& Amap, const std::string& Ak, TObject* Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, const std::string& Ak, TObject*& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, const std::string& Ak) { return deleteReporting(Amap, Ak); }
};

struct TUpperStringObjectTraits : TMapTraitsBase<TDBSortUpperStringObjectMap, std::string, TObject*> {
    static constexpr bool deletesWholeRun = false;
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(false, 4); }
    // The map stores its key in upper case but looks up the text as given, so the traits must
    // supply upper case already: n = 7 gives "K0007".
    static std::string key(int32_t An) { return "K" + TStringIntTraits::key(An).substr(1); }
    static TObject* value(int32_t An) { return &g_pool[An]; }
    static void add(TMap& Amap, const std::string& Ak, TObject* Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, const std::string& Ak, TObject*& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, const std::string& Ak) { return deleteReporting(Amap, Ak); }
};

struct TGuidObjectTraits : TMapTraitsBase<TDBSortGuidObjectMap, TGUID, TObject*> {
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(false, 4); }
    // Negative below n = 10 and zero at n = 10, so the shared tests cover the signed order of the
    // first half here too.
    static TGUID key(int32_t An) { return guidOf(static_cast<uint64_t>(An - 10), 1); }
    static TObject* value(int32_t An) { return &g_pool[An]; }
    static void add(TMap& Amap, const TGUID& Ak, TObject* Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, const TGUID& Ak, TObject*& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, const TGUID& Ak) { return Amap.deleteKey(Ak); }
};

struct TObjectObjectTraits : TMapTraitsBase<TDBSortObjectObjectMap, TObject*, TObject*> {
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(false, 4); }
    static TObject* key(int32_t An) { return &g_pool[An]; } // addresses ascend with An
    // Counted from the other end of the pool, so values descend while keys ascend: n = 1 pairs
    // object 1 with object 62. Up to n = 31 a value cannot be mistaken for a key.
    static TObject* value(int32_t An) { return &g_pool[63 - An]; }
    static void add(TMap& Amap, TObject* Ak, TObject* Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, TObject* Ak, TObject*& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, TObject* Ak) { return deleteReporting(Amap, Ak); }
};

struct TObjectInt64Traits : TMapTraitsBase<TDBSortObjectInt64Map, TObject*, int64_t> {
    static std::unique_ptr<TMap> make() { return std::make_unique<TMap>(4); }
    static TObject* key(int32_t An) { return &g_pool[An]; }
    // All set bits lie above bit 39, so a value cut to 32 bits anywhere on its way would come back
    // as 0.
    static int64_t value(int32_t An) { return int64_t{An} << 40; }
    static void add(TMap& Amap, TObject* Ak, int64_t Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, TObject* Ak, int64_t& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, TObject* Ak) { return deleteReporting(Amap, Ak); }
};

struct THashObjectTraits : TMapTraitsBase<TDBSortHashObjectMap, uint32_t, TObject*> {
    static std::unique_ptr<TMap> make() {
        auto map = std::make_unique<TMap>(4);
        map->setAllowdouble(false); // the shared cases switch it on where they want it
        return map;
    }
    // Above 2^31 from n = 8 on: the order is unsigned.
    static uint32_t key(int32_t An) {
        // Neighbours differ either in the lowest bit or in the upper part: n = 6 gives 0x30000000,
        // n = 7 gives 0x30000001. n = 16 gives 0x80000000, where a signed comparison would turn
        // negative and break the ascending order.
        return 0x10000000u * static_cast<uint32_t>(An / 2) + static_cast<uint32_t>(An % 2);
    }
    static TObject* value(int32_t An) { return &g_pool[An]; }
    static void add(TMap& Amap, uint32_t Ak, TObject* Av) { Amap.add(Ak, Av); }
    static bool get(const TMap& Amap, uint32_t Ak, TObject*& Av) { return Amap.get(Ak, Av); }
    static bool deleteKey(TMap& Amap, uint32_t Ak) { return Amap.deleteKey(Ak); }
};

template <class Traits>
class DBSortMap : public ::testing::Test {
protected:
    using TMap = typename Traits::TMap;
    // Keys 1..20 (key(n) ascends with n) added in a scrambled order.
    static std::unique_ptr<TMap> filled() {
        // All of 1 to 20 are added once, so after the fill the entry for n must stand at index n.
        // The shared tests build on this equality.
        auto map = Traits::make();
        for (int32_t n : {7, 3, 19, 1, 12, 20, 5, 9, 2, 15, 11, 4, 18, 6, 14, 8, 17, 10, 16, 13})
            Traits::add(*map, Traits::key(n), Traits::value(n));
        return map;
    }
};

using TMapTypes =
    ::testing::Types<TIntSetTraits, TIntIntTraits, TGuidSetTraits, TGuidIntTraits, TGuidGuidTraits,
                     TStringIntTraits, TIntObjectTraits, TStringObjectTraits, TUpperStringObjectTraits,
                     TGuidObjectTraits, TObjectObjectTraits, TObjectInt64Traits, THashObjectTraits>;
// Every TYPED_TEST of this suite runs once per listed traits struct. A new map joins the shared
// tests by adding its traits to the list, provided its keys ascend with n.
TYPED_TEST_SUITE(DBSortMap, TMapTypes);

TYPED_TEST(DBSortMap, InsertsInKeyOrderAndFindsEveryKey) {
    auto map = this->filled();
    ASSERT_EQ(map->maxind(), 20);
    EXPECT_TRUE(map->isSorted());
    for (int32_t n = 1; n <= 20; ++n) {
        EXPECT_EQ(map->searchIndex(TypeParam::key(n)), n);
        // Starts out as zero or null, so a get that returned true without filling the value would
        // show up, except in the sets, whose values are 0 anyway.
        typename TypeParam::TValue value{};
        ASSERT_TRUE(TypeParam::get(*map, TypeParam::key(n), value));
        EXPECT_EQ(value, TypeParam::value(n));
    }
}

TYPED_TEST(DBSortMap, AbsentKeysAndSearchesBeyondBothEnds) {
    auto map = this->filled();
    // Take keys 1 and 20 and 10 out: 1 then lies below the first key, 20 above the last.
    ASSERT_TRUE(TypeParam::deleteKey(*map, TypeParam::key(1)));
    ASSERT_TRUE(TypeParam::deleteKey(*map, TypeParam::key(20)));
    ASSERT_TRUE(TypeParam::deleteKey(*map, TypeParam::key(10)));
    // Left are the keys 2 to 9 at indices 1 to 8 and the keys 11 to 19 at indices 9 to 17.
    ASSERT_EQ(map->maxind(), 17);
    // A second deletion of the same key must report that nothing was there.
    EXPECT_FALSE(TypeParam::deleteKey(*map, TypeParam::key(10)));
    typename TypeParam::TValue value{};
    for (int32_t n : {1, 10, 20}) {
        EXPECT_EQ(map->searchIndex(TypeParam::key(n)), 0) << n;
        EXPECT_FALSE(TypeParam::get(*map, TypeParam::key(n), value)) << n;
    }
    // Outside the stored range the mode makes no difference: below the first key the answer is 0
    // and above the last it is SEARCH_ABOVE_LAST, for all modes from 0 to 7.
    for (uint16_t mode = 0; mode <= 7; ++mode) {
        EXPECT_EQ(map->searchIndexMode(TypeParam::key(1), mode), 0) << mode;
        EXPECT_EQ(map->searchIndexMode(TypeParam::key(20), mode), SEARCH_ABOVE_LAST) << mode;
    }
    // Key 10 between items 8 (key 9) and 9 (key 11): last smaller or first greater.
    EXPECT_EQ(map->searchIndexMode(TypeParam::key(10), 4), 8);
    EXPECT_EQ(map->searchIndexMode(TypeParam::key(10), 5), 9);
    // Present keys at both ends.
    EXPECT_EQ(map->searchIndexMode(TypeParam::key(2), 3), 1);
    EXPECT_EQ(map->searchIndexMode(TypeParam::key(19), 2), 18);
}

TYPED_TEST(DBSortMap, ExistingKeyKeepsTheStoredEntry) {
    auto map = this->filled();
    // 30 lies outside the filled range, so where values are stored, value(30) differs from
    // value(5) and an overwritten entry would be noticed.
    TypeParam::add(*map, TypeParam::key(5), TypeParam::value(30));
    EXPECT_EQ(map->maxind(), 20);
    typename TypeParam::TValue value{};
    ASSERT_TRUE(TypeParam::get(*map, TypeParam::key(5), value));
    EXPECT_EQ(value, TypeParam::value(5));
}

TYPED_TEST(DBSortMap, AllowdoubleKeepsEqualKeysInInsertionOrder) {
    auto map = this->filled();
    // Switched on after the fill, so the two further entries join an existing one. New equal keys
    // go behind the old ones, which moves key 6 from index 6 to 8.
    map->setAllowdouble(true);
    TypeParam::add(*map, TypeParam::key(5), TypeParam::value(30));
    TypeParam::add(*map, TypeParam::key(5), TypeParam::value(31));
    ASSERT_EQ(map->maxind(), 22);
    EXPECT_TRUE(map->isSorted());
    // The first of the run is found; the run is 5..7.
    EXPECT_EQ(map->searchIndex(TypeParam::key(5)), 5);
    // Mode 3 yields the first entry of a run of equal keys and mode 6 the last, here 5 and 7.
    EXPECT_EQ(map->searchIndexMode(TypeParam::key(5), 3), 5);
    EXPECT_EQ(map->searchIndexMode(TypeParam::key(5), 6), 7);
    typename TypeParam::TValue value{};
    ASSERT_TRUE(TypeParam::get(*map, TypeParam::key(5), value));
    EXPECT_EQ(value, TypeParam::value(5));
    // Deleting the key removes the whole run (text keys: one entry per call) and nothing else.
    EXPECT_TRUE(TypeParam::deleteKey(*map, TypeParam::key(5)));
    // Three of the 22 entries have key 5: removing the run leaves 19, removing a single entry
    // leaves 21.
    EXPECT_EQ(map->maxind(), TypeParam::deletesWholeRun ? 19 : 21);
    // Brings both kinds of map to the same state. Maps that removed the run skip the loop; text
    // maps need two more calls.
    while (map->contains(TypeParam::key(5)))
        TypeParam::deleteKey(*map, TypeParam::key(5));
    EXPECT_EQ(map->maxind(), 19);
    EXPECT_EQ(map->searchIndex(TypeParam::key(6)), 5);
}

TYPED_TEST(DBSortMap, ManualsortAppendsThenSortRestoresOrder) {
    auto map = TypeParam::make();
    // While this is on, add() appends at the end, so the entries stand as 4, 2, 3, 1 and
    // isSorted() must say so.
    map->setManualsort(true);
    for (int32_t n : {4, 2, 3, 1})
        TypeParam::add(*map, TypeParam::key(n), TypeParam::value(n));
    EXPECT_FALSE(map->isSorted());
    // Switching manual sort off comes before the explicit sort(), the same sequence the bulk fill
    // of the benchmarks uses.
    map->setManualsort(false);
    map->sort();
    EXPECT_TRUE(map->isSorted());
    for (int32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(map->searchIndex(TypeParam::key(n)), n);
}

// --- ownership -------------------------------------------------------------------------------

template <class Traits>
class DBSortOwningMap : public ::testing::Test {};

struct TIntObjectOwn {
    using TMap = TDBSortIntObjectMap;
    static int32_t key(int32_t An) { return An; }
};
struct TStringObjectOwn {
    using TMap = TDBSortStringObjectMap;
    // The capital K matters for the upper-case map, which shares this form of key and finds a text
    // only if it is given in upper case.
    static std::string key(int32_t An) { return "K" + std::to_string(An); }
};
struct TUpperStringObjectOwn {
    using TMap = TDBSortUpperStringObjectMap;
    static std::string key(int32_t An) { return "K" + std::to_string(An); }
};
struct TGuidObjectOwn {
    using TMap = TDBSortGuidObjectMap;
    static TGUID key(int32_t An) { return guidOf(static_cast<uint64_t>(An), 3); }
};
struct TObjectObjectOwn {
    using TMap = TDBSortObjectObjectMap;
    // Keys are static pool objects, although the tests also build this map as an owner: ownership
    // covers the values, not the keys.
    static TObject* key(int32_t An) { return &g_pool[An]; }
};
using TOwningTypes = ::testing::Types<TIntObjectOwn, TStringObjectOwn, TUpperStringObjectOwn, TGuidObjectOwn,
                                      TObjectObjectOwn>;
TYPED_TEST_SUITE(DBSortOwningMap, TOwningTypes);

TYPED_TEST(DBSortOwningMap, OwningMapFreesEachObjectOnceIncludingTheRefusedOne) {
    // Declared outside the block, so the count can still be read after the map's destructor has
    // run.
    int destroyed = 0;
    {
        typename TypeParam::TMap map(true, 2);
        for (int32_t n = 1; n <= 5; ++n)
            map.add(TypeParam::key(n), new TCounted(&destroyed));
        // A second object under key 3 is refused and freed at once; the first stays.
        TObject* first = map.get(TypeParam::key(3));
        // The caller gives the object away with the call, even when the map refuses it; the test
        // could not free it without freeing it twice.
        map.add(TypeParam::key(3), new TCounted(&destroyed));
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(map.get(TypeParam::key(3)), first);
        // Deleting an entry frees its object.
        map.deleteKey(TypeParam::key(2));
        EXPECT_EQ(destroyed, 2);
        // Six objects have been made so far and two are gone, so clear() must free the remaining
        // four, under keys 1, 3, 4 and 5.
        map.clear();
        EXPECT_EQ(destroyed, 6);
        // Shows that the map can be used again after clear(), and leaves one entry for the
        // destructor.
        map.add(TypeParam::key(9), new TCounted(&destroyed));
    }
    EXPECT_EQ(destroyed, 7); // the destructor freed the last one; ASan reports any second free
}

TYPED_TEST(DBSortOwningMap, NonOwningMapNeverFrees) {
    int destroyed = 0;
    // The vector owns the objects and outlives the inner block, so the map's destructor runs while
    // they are all still alive and any free by the map would be counted.
    std::vector<std::unique_ptr<TCounted>> objects;
    for (int32_t n = 0; n < 4; ++n)
        objects.push_back(std::make_unique<TCounted>(&destroyed));
    {
        typename TypeParam::TMap map(false, 2);
        for (int32_t n = 0; n < 3; ++n)
            map.add(TypeParam::key(n), objects[static_cast<size_t>(n)].get());
        map.add(TypeParam::key(1), objects[3].get()); // refused, not freed
        // Walks through every way out of the map in turn: a refused add, a deletion, clear() and,
        // with one entry left, the destructor.
        map.deleteKey(TypeParam::key(0));
        map.clear();
        map.add(TypeParam::key(5), objects[0].get());
    }
    EXPECT_EQ(destroyed, 0); // the unique_ptrs free them; a map free would be a double free
}

// --- member operations -----------------------------------------------------------------------

std::vector<int32_t> valuesOf(const TDBSortInt& Aset) {
    std::vector<int32_t> values;
    // Entries are numbered from 1 to maxind(); for an empty set the loop does not run.
    for (int32_t i = 1; i <= Aset.maxind(); ++i)
        values.push_back(Aset.getItemData(i));
    return values;
}

std::unique_ptr<TDBSortInt> setOf(std::initializer_list<int32_t> Avalues) {
    auto set = std::make_unique<TDBSortInt>(8);
    for (int32_t value : Avalues)
        set->add(value);
    return set;
}

// Both operands share 3 and 7. Or must not enter them twice, And keeps just these two, Minus
// removes them and ignores 4 and 8, which the left set lacks. The result replaces the left set; b
// is read again at the end, so it has to stay unchanged.
TEST(DBSortInt, SetOperations) {
    const auto b = setOf({3, 4, 7, 8});
    auto orSet = setOf({1, 3, 5, 7});
    orSet->operatorOr(*b);
    EXPECT_EQ(valuesOf(*orSet), (std::vector<int32_t>{1, 3, 4, 5, 7, 8}));
    auto andSet = setOf({1, 3, 5, 7});
    andSet->operatorAnd(*b);
    EXPECT_EQ(valuesOf(*andSet), (std::vector<int32_t>{3, 7}));
    auto minusSet = setOf({1, 3, 5, 7});
    minusSet->operatorMinus(*b);
    EXPECT_EQ(valuesOf(*minusSet), (std::vector<int32_t>{1, 5}));
    auto sum = setOf({2, 9});
    sum->add(*b);
    EXPECT_EQ(valuesOf(*sum), (std::vector<int32_t>{2, 3, 4, 7, 8, 9}));
    auto twice = setOf({2, 9});
    // Without this the set would refuse its own values as already present and stay at two entries.
    twice->setAllowdouble(true);
    twice->add(*twice); // itself: as many values again, and the loop ends
    EXPECT_EQ(twice->maxind(), 4);
    EXPECT_TRUE(twice->isSorted());
    const std::array<int32_t, 2> absent{0, 6};
    const std::array<int32_t, 3> oneThere{0, 6, 8};
    EXPECT_FALSE(b->isIn(absent));
    EXPECT_TRUE(b->isIn(oneThere));
}

// Follows numbers that refer to positions in a list from which one position is deleted. The
// deleted number becomes the replacement and greater ones drop by one: with 5 deleted and 0 as
// replacement, {2, 5, 9} turns into 2, 0, 8, which must then be sorted again to {0, 2, 8}. If the
// deleted number is absent, the replacement is not used, as with 1 and 7.
TEST(DBSortInt, CheckDeleteIndexRenumbersAndResorts) {
    struct TCase {
        std::vector<int32_t> before;
        int32_t deleted, replacement;
        std::vector<int32_t> after;
    };
    const TCase cases[] = {
        {{2, 5, 9}, 5, 0, {0, 2, 8}},
        {{2, 5, 9}, 1, 7, {1, 4, 8}},
        {{2, 5, 9}, 9, 1, {1, 2, 5}},
        {{2, 5, 9}, 4, 3, {2, 4, 8}}, // equal values after the shift stay side by side
    };
    for (const TCase& c : cases) {
        TDBSortInt set(4);
        for (int32_t v : c.before)
            set.add(v);
        set.checkDeleteIndex(c.deleted, c.replacement);
        EXPECT_EQ(valuesOf(set), c.after) << c.deleted;
    }
}

TEST(DBSortIntIntMap, SetAndIncData) {
    TDBSortIntIntMap map(4);
    EXPECT_EQ(map.add(5, 1), 1);
    EXPECT_EQ(map.add(5, 2), 1); // the index of the present entry
    EXPECT_EQ(map.get(5), 1);
    // The returned index is the place at the time of the call: key 3 goes in before key 5, so the
    // 1 returned for key 5 above no longer refers to it.
    EXPECT_EQ(map.add(3, 10), 1);
    EXPECT_EQ(map.add(8, 20), 3);
    map.setData(8, 21);
    map.setData(4, 99); // absent: nothing
    EXPECT_EQ(map.maxind(), 3);
    EXPECT_EQ(map.get(4), 0);
    // The limit applies to the stored values, not to the keys: 10 becomes 15 and 21 becomes 26,
    // while the 1 under key 5 stays below the limit.
    map.incData(10, 5); // values >= 10 grow
    EXPECT_EQ(map.get(5), 1);
    EXPECT_EQ(map.get(3), 15);
    EXPECT_EQ(map.get(8), 26);
    map.add(9, INT32_MAX);
    map.incData(INT32_MAX, 1); // wraps like 32-bit arithmetic instead of overflowing
    EXPECT_EQ(map.get(9), INT32_MIN);
    EXPECT_EQ(map.get(8), 26);
}

TEST(DBSortIntObjectMap, SearchSetDataAndDeleteData) {
    // Stands before the map so that it outlives it: the object still held at the end is freed by
    // the map's destructor and counted then.
    int destroyed = 0;
    TDBSortIntObjectMap map(true, 4);
    map.setAllowdouble(true);
    auto* a = new TCounted(&destroyed);
    auto* b = new TCounted(&destroyed);
    auto* c = new TCounted(&destroyed);
    map.add(1, a);
    map.add(2, b);
    map.add(2, c);
    EXPECT_EQ(map.search(c), 3);
    // No entry holds null, so the search ends without a hit and gives 0.
    EXPECT_EQ(map.search(nullptr), 0);
    // The key tells where the scan starts and the object which entry goes. Entry 2 holds b and is
    // passed over, so b survives although it has the same key.
    map.deleteData(2, c); // the second entry of key 2 holds c
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(map.maxind(), 2);
    map.deleteData(2, a); // a stands before the run of key 2: not found from there
    EXPECT_EQ(map.maxind(), 2);
    map.deleteData(0, a); // below the first key: the scan starts at entry 1
    EXPECT_EQ(destroyed, 2);
    // Replacing: the old object is freed only when asked, and never when it is the new one.
    auto* d = new TCounted(&destroyed);
    // Entry 1 now holds b under key 2, the other two being gone. Storing b again without freeing
    // keeps it alive, so that the next call has an old object to free.
    map.setData(1, b, false);
    map.setData(1, d, true);
    EXPECT_EQ(destroyed, 3);
    map.setData(1, d, true);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(map.get(2), d);
}

TEST(DBSortObjectObjectMap, SetDataFreesTheOldValueOnlyWhenOwning) {
    int destroyed = 0;
    // Lives on the stack while it is a key of an owning map, which works because the map frees
    // values and leaves keys alone.
    TCounted key;
    {
        TDBSortObjectObjectMap owner(true, 4);
        owner.add(&key, new TCounted(&destroyed));
        auto* replacement = new TCounted(&destroyed);
        owner.setData(1, replacement);
        EXPECT_EQ(destroyed, 1);
        // Storing the object already held must not free it, or the entry would point to a
        // destroyed object.
        owner.setData(1, replacement); // the same object: kept
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(owner.get(&key), replacement);
    }
    EXPECT_EQ(destroyed, 2);
    TCounted kept(&destroyed);
    TCounted other;
    TDBSortObjectObjectMap view(false, 4);
    view.add(&key, &kept);
    // The view does not own, so kept is replaced without being destroyed and the count stays at 2.
    view.setData(1, &other);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(view.get(&key), &other);
}

TEST(DBSortStringObjectMap, GetSetCollectsTheRunOfAKey) {
    TCounted x, y, z;
    TDBSortStringObjectMap map(false, 4);
    map.setAllowdouble(true);
    map.add("b", &x);
    map.add("a", &z);
    map.add("b", &y);
    // An absent key gives null rather than an empty set, so a caller has to test the result.
    EXPECT_EQ(map.getSet("c"), nullptr);
    auto set = map.getSet("b");
    ASSERT_NE(set, nullptr);
    // The set does not own the collected objects. They belong to the map's side, and here they lie
    // on the stack, so freeing them with the set would be fatal.
    EXPECT_FALSE(set->freeobject());
    ASSERT_EQ(set->maxind(), 2);
    // x was added before y under "b", and the set keeps that order; z, under "a", is left out.
    EXPECT_EQ(set->getObject(1), &x);
    EXPECT_EQ(set->getObject(2), &y);
    EXPECT_TRUE(map.contains("b", &y));
    // Both the text and the object have to match in the same entry: z is in the map, but under
    // "a".
    EXPECT_FALSE(map.contains("b", &z));
    EXPECT_FALSE(map.contains("B", &x));
}

TEST(DBSortStringMaps, SetDataChangesOnlyAPresentText) {
    TDBSortStringIntMap map(4);
    map.add("b", 2);
    map.add("a", 1);
    map.setData("b", 20);
    map.setData("c", 30); // absent: nothing
    map.setData("B", 40); // texts are case-sensitive
    ASSERT_EQ(map.maxind(), 2);
    EXPECT_EQ(map.get("a"), 1);
    EXPECT_EQ(map.get("b"), 20);
    EXPECT_EQ(map.get("c"), 0);
}

TEST(DBSortStringMaps, AssignCopiesTheTexts) {
    // Texts are owned by the items: a byte copy would free them twice.
    auto source = std::make_unique<TDBSortStringIntMap>(4);
    source->add("b", 2);
    source->add("a", 1);
    TDBSortStringIntMap target(4);
    target.add("old", 0);
    target.assign(*source);
    // Destroying the source before reading the target is the point of the test: a target that had
    // merely taken over the text pointers would now read freed memory.
    source.reset();
    ASSERT_EQ(target.maxind(), 2);
    EXPECT_EQ(target.get("a"), 1);
    EXPECT_EQ(target.get("b"), 2);
    // assign() replaces the contents; entries the target had before are gone.
    EXPECT_FALSE(target.contains("old"));

    TCounted x;
    auto upperSource = std::make_unique<TDBSortUpperStringObjectMap>(false, 4);
    upperSource->add("Name", &x);
    TDBSortUpperStringObjectMap upper(false, 4);
    upper.assign(*upperSource);
    upperSource.reset();
    EXPECT_EQ(upper.get("NAME"), &x);
    // This map holds two texts per entry, the upper-case key and the original, and both must be
    // copies that survive the source.
    EXPECT_STREQ(upper.getItemData(1)->original, "Name");

    TDBSortStringObjectMap objects(false, 4);
    objects.assign(target); // another kind of map: nothing
    EXPECT_FALSE(objects.hasData());
}

TEST(DBSortUpperStringObjectMap, KeyIsUpperCasedOriginalKept) {
    TDBSortUpperStringObjectMap map(false, 4);
    map.add("Beta", 7);
    map.add("alpha", 3);
    // Upper-cased it equals the key of "alpha", so the first entry keeps its original text and its
    // tag 3.
    map.add("ALPHA", 4); // same key: refused
    ASSERT_EQ(map.maxind(), 2);
    EXPECT_STREQ(map.getItemData(1)->source, "ALPHA");
    EXPECT_STREQ(map.getItemData(1)->original, "alpha");
    EXPECT_EQ(map.getItemData(1)->tag, 3);
    EXPECT_TRUE(map.contains("BETA"));
    EXPECT_FALSE(map.contains("Beta")); // look-ups take the text as given
    EXPECT_EQ(map.getIndexByTag(7), 2);
    // 0 says that no entry has this tag; valid indices start at 1.
    EXPECT_EQ(map.getIndexByTag(5), 0);
    // Only ASCII letters change case.
    map.add("\xC3\xA9t\xC3\xA9", 1);
    EXPECT_TRUE(map.contains("\xC3\xA9T\xC3\xA9"));
    // With allowdouble the same text under several cases is kept, in insertion order.
    map.setAllowdouble(true);
    // Goes in at index 3, right behind "Beta", and pushes the accented text to 4.
    map.add("beta", 8);
    EXPECT_EQ(map.searchIndex("BETA"), 2);
    EXPECT_STREQ(map.getItemData(3)->original, "beta");
    EXPECT_EQ(map.getIndexByTag(8), 3);
}

TEST(DBSortGuidObjectMap, SetDataDeleteDataAndMerge) {
    int destroyed = 0;
    TDBSortGuidObjectMap owner(true, 4);
    auto* shared = new TCounted(&destroyed);
    owner.add(guidOf(1, 0), shared);
    owner.add(guidOf(2, 0), shared); // the same object under two keys
    owner.add(guidOf(3, 0), new TCounted(&destroyed));
    // Removes every entry that holds the object, not just the first, and must free it once at the
    // end; freeing it per entry would destroy it twice.
    owner.deleteData(shared);
    EXPECT_EQ(destroyed, 1); // freed once although two entries held it
    EXPECT_EQ(owner.maxind(), 1);

    owner.setData(guidOf(3, 0), new TCounted(&destroyed));
    EXPECT_EQ(destroyed, 2);
    // Key 7 is not there, so the call neither adds an entry nor frees an object.
    owner.setData(guidOf(7, 0), nullptr); // absent: nothing
    EXPECT_EQ(owner.maxind(), 1);

    // Does not own, so after the merge below the object under key 3 is held by both maps but freed
    // by owner alone. Being declared later, the view is also destroyed first.
    TDBSortGuidObjectMap view(false, 4);
    TCounted other;
    view.add(guidOf(0, 0), &other);
    view.add(owner);
    ASSERT_EQ(view.maxind(), 2);
    EXPECT_EQ(view.get(guidOf(3, 0)), owner.get(guidOf(3, 0)));
    EXPECT_EQ(view.get(guidOf(9, 9)), nullptr);
    // Needed for the self-merge to add anything, as its keys are all present already.
    view.setAllowdouble(true);
    view.add(view); // itself: as many entries again, and the loop ends
    EXPECT_EQ(view.maxind(), 4);
    EXPECT_TRUE(view.isSorted());
}

// Sorted, the five entries are (k1, b), (k2, a), (k2, b), (k2, a), (k3, a): equal keys stay in the
// order they were added. The first deletePair leaves (k1, b), (k2, b), (k3, a), and
// deleteByData(b) then leaves the last of these.
TEST(DBSortGuidGuidMap, MultimapOperations) {
    TDBSortGuidGuidMap map(4);
    map.setAllowdouble(true);
    const TGUID k1 = guidOf(1, 0), k2 = guidOf(2, 0), k3 = guidOf(3, 0);
    const TGUID a = guidOf(0, 10), b = guidOf(0, 11);
    map.add(k2, a);
    map.add(k1, b);
    map.add(k2, b);
    map.add(k2, a);
    map.add(k3, a);
    TDBSortGuidGuidMap copy(4);
    // The copied run has three entries with one key; without this the copy would keep just the
    // first.
    copy.setAllowdouble(true);
    map.copyTo(k2, copy);
    ASSERT_EQ(copy.maxind(), 3);
    EXPECT_EQ(copy.getItemData(2)->data, b);

    EXPECT_TRUE(map.deletePair(k2, a)); // both (k2, a) go, (k2, b) stays
    EXPECT_EQ(map.maxind(), 3);
    EXPECT_EQ(map.get(k2), b);
    // The result reports whether the key exists, not whether a pair was removed.
    EXPECT_TRUE(map.deletePair(k2, a)); // key present, nothing deleted: still true
    EXPECT_FALSE(map.deletePair(guidOf(5, 0), a));
    map.deleteByData(b);
    ASSERT_EQ(map.maxind(), 1);
    EXPECT_EQ(map.getItemData(1)->id, k3);
    // An absent key yields the nil GUID, so a stored nil GUID could not be told apart by this
    // call.
    EXPECT_EQ(map.get(guidOf(9, 0)), GUID_NULL);
}

TEST(DBSortHashObjectMap, EqualHashesKeepTheFirstAdded) {
    TCounted first, second, third;
    TDBSortHashObjectMap map(4);
    // This map permits equal keys from the start, since different objects can have the same hash;
    // no call to setAllowdouble is needed.
    EXPECT_TRUE(map.allowdouble());
    map.add(7, &first);
    map.add(0xFFFFFFFFu, &third);
    map.add(7, &second);
    // With two entries under hash 7, the one added first is found; the second is reachable by its
    // index, 2.
    EXPECT_EQ(map.tryGet(7), &first);
    EXPECT_EQ(map.tryGet(8), nullptr);
    EXPECT_EQ(map.get(7), &first);
    EXPECT_EQ(map.getItemData(2)->data, &second);
    EXPECT_EQ(*map.getItemHash(3), 0xFFFFFFFFu); // unsigned order: the largest hash last
    EXPECT_TRUE(map.contains(&second));
    // The cast picks the look-up by object; contains() takes a hash as well.
    EXPECT_FALSE(map.contains(static_cast<const TObject*>(&g_pool[0])));
}

// --- persistence -----------------------------------------------------------------------------

std::vector<uint8_t> bytesOf(TDataStreamHeap& Astream) {
    // The bytes are copied, so the vector stays valid independently of the stream it came from.
    const uint8_t* data = Astream.stream();
    return {data, data + Astream.getSize()};
}

TEST(DBSortPersistence, RawBlockMapsRoundTrip) {
    TDBSortGuidGuidMap map(16);
    map.setAllowdouble(true);
    map.add(guidOf(2, 0), guidOf(0, 1));
    map.add(guidOf(1, 0), guidOf(0, 2));
    map.add(guidOf(2, 0), guidOf(0, 3));
    TDataStreamHeap out;
    map.writeToStream(out);
    const std::vector<uint8_t> bytes = bytesOf(out);
    // 8 + 3 * 32 = 104 bytes: two 4-byte numbers, then both 16-byte GUIDs of each entry without
    // anything between them.
    ASSERT_EQ(bytes.size(), 8u + 3u * 32u); // step, count, raw 32-byte pairs
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    // Built with step 1 and without allowing equal keys, yet it must end up with step 16 and all
    // three entries, including both under guidOf(2, 0).
    TDBSortGuidGuidMap loaded(1);
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    ASSERT_EQ(loaded.maxind(), 3);
    EXPECT_EQ(loaded.getAutoInc(), 16);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(loaded.getItemData(i)->id, map.getItemData(i)->id);
        EXPECT_EQ(loaded.getItemData(i)->data, map.getItemData(i)->data);
    }

    TDBSortGuid set(4);
    for (uint64_t n : {9u, 3u, 6u})
        set.add(guidOf(n, n));
    TDataStreamHeap setOut;
    set.writeToStream(setOut);
    const std::vector<uint8_t> setBytes = bytesOf(setOut);
    TDataStreamHeap setIn(setBytes.data(), static_cast<int64_t>(setBytes.size()), 0);
    TDBSortGuid setLoaded(4);
    setLoaded.loadFromStream(setIn);
    ASSERT_EQ(setLoaded.maxind(), 3);
    // The keys went in as 9, 3, 6, so the first loaded entry being 3 confirms that the sorted
    // order was stored.
    EXPECT_EQ(*setLoaded.getItemData(1), guidOf(3, 3));
    EXPECT_TRUE(setLoaded.contains(guidOf(9, 9)));
}

TEST(DBSortPersistence, GuidIntMapIsTypedAndSortedOnLoad) {
    // Written unsorted (manualsort), so the loader must sort.
    TDBSortGuidIntMap map(8);
    // Stays on while writing, so the stream holds the keys in the order 3, 1, 2.
    map.setManualsort(true);
    map.add(guidOf(3, 0), 30);
    map.add(guidOf(1, 0), 10);
    map.add(guidOf(2, 0), 20);
    TDataStreamHeap out;
    map.writeToStream(out);
    const std::vector<uint8_t> bytes = bytesOf(out);
    ASSERT_EQ(bytes.size(), 8u + 3u * 20u);
    // Offset 24: 8 bytes of step and count, then the 16-byte GUID of the first entry. Its integer
    // is 30, because the entry added first is also written first.
    EXPECT_EQ(bytes[8 + 16], 30); // GUID, then the integer, little-endian

    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBSortGuidIntMap loaded(1);
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    // Manual sort belongs to the written map and is not carried over, so the loaded map keeps its
    // entries in order by itself.
    EXPECT_FALSE(loaded.manualsort());
    ASSERT_EQ(loaded.maxind(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(loaded.getItemData(i)->id, guidOf(static_cast<uint64_t>(i), 0));
        EXPECT_EQ(loaded.tryGet(guidOf(static_cast<uint64_t>(i), 0)), 10 * i);
    }
    EXPECT_EQ(loaded.tryGet(guidOf(4, 0)), 0);

    // A stream read with value flag bytes: one zero byte before each typed value.
    std::vector<uint8_t> flagged = {0, 'f', 'T', 'R', 'M'};
    // Appends the flag byte 0 and then the raw bytes of the value, so an integer takes 5 bytes and
    // a GUID 17.
    auto addValue = [&flagged](const void* Avalue, size_t Asize) {
        flagged.push_back(0);
        const auto* bytes = static_cast<const uint8_t*>(Avalue);
        flagged.insert(flagged.end(), bytes, bytes + Asize);
    };
    const int32_t step = 8, count = 2;
    addValue(&step, 4);
    addValue(&count, 4);
    // Key 2 comes before key 1 so that the loader has to sort this form too: 101 must end up first
    // and 102 second.
    for (int32_t i : {2, 1}) {
        const TGUID id = guidOf(static_cast<uint64_t>(i), 0);
        const int32_t value = 100 + i;
        addValue(&id, 16);
        addValue(&value, 4);
    }
    TDataStreamHeap flaggedIn(flagged.data(), static_cast<int64_t>(flagged.size()), STREAM_FLAG_HEADER);
    TDBSortGuidIntMap fromFlagged(1);
    fromFlagged.loadFromStream(flaggedIn);
    EXPECT_EQ(flaggedIn.error(), 0);
    ASSERT_EQ(fromFlagged.maxind(), 2);
    EXPECT_EQ(fromFlagged.getItemData(1)->data, 101);
    EXPECT_EQ(fromFlagged.getItemData(2)->data, 102);
    // A value refused by its flag byte is a read error, and no entry is made of it.
    flagged[flagged.size() - 5] = 1;
    // The last value is a 4-byte integer, so the byte at size - 5 is its flag. Refusing it costs
    // the entry of key 1, which came last; the entry of key 2 was complete before and stays.
    TDataStreamHeap refusedIn(flagged.data(), static_cast<int64_t>(flagged.size()), STREAM_FLAG_HEADER);
    TDBSortGuidIntMap refused(1);
    refused.loadFromStream(refusedIn);
    EXPECT_EQ(refusedIn.error(), RESULT_READ_SHORT);
    ASSERT_EQ(refused.maxind(), 1);
    EXPECT_EQ(refused.getItemData(1)->data, 102);

    // Cut inside the second entry: an error, and no made-up entry.
    TDataStreamHeap cut(bytes.data(), 8 + 20 + 10, 0);
    // The cut leaves 8 bytes of step and count, the 20 bytes of the first entry and 10 of the
    // second one's 16 GUID bytes. At most the first entry can come back, and its value is 30.
    TDBSortGuidIntMap partial(1);
    partial.loadFromStream(cut);
    EXPECT_NE(cut.error(), 0);
    EXPECT_LE(partial.maxind(), 1);
    for (int32_t i = 1; i <= partial.maxind(); ++i)
        EXPECT_EQ(partial.getItemData(i)->data, 30);
}

} // namespace
} // namespace vx
