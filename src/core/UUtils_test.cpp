/*
 * Checks the small helpers of UUtils at the edges where they are easiest to break: index ranges,
 * integer powers, bit masks, GUIDs and bitwise comparison. The range operations change a TIndex2d
 * in place, so the tests apply an operation and then compare both ends. The extreme values of
 * int32_t recur because a plain +1, -1 or negation would overflow there. The tests share no state
 * and can run in any order.
 */
#include "core/UUtils.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Streams and stored arrays hold index pairs as two packed integers; the compiler proves it.
static_assert(sizeof(TIndex2d) == 8 && offsetof(TIndex2d, a) == 0 && offsetof(TIndex2d, b) == 4);

TEST(UUtilsIndex2d, RangeOperations) {
    struct Case {
        const char* what;
        TIndex2d start;
        // A plain function pointer, so the lambdas in the table must stay without captures.
        void (*op)(TIndex2d&);
        TIndex2d expected;
    };
    const Case cases[] = {
        {"maximize below", {5, 9}, [](TIndex2d& r) { r.maximize(2); }, {2, 9}},
        {"maximize inside keeps", {5, 9}, [](TIndex2d& r) { r.maximize(7); }, {5, 9}},
        {"maximize range is union", {5, 9}, [](TIndex2d& r) { r.maximize(6, 12); }, {5, 12}},
        {"maximize pair",
         {5, 9},
         [](TIndex2d& r) {
             // The two ranges do not touch, yet the result spans both: 1..3 and 5..9 give 1..9,
             // index 4 included.
             r.maximize(TIndex2d{1, 3});
         },
         {1, 9}},
        {"minimize to index leaves empty", {0, 3}, [](TIndex2d& r) { r.minimize(5); }, {5, 3}},
        {"minimize range is intersection", {0, 10}, [](TIndex2d& r) { r.minimize(2, 12); }, {2, 10}},
        {"minimize pair",
         {0, 10},
         [](TIndex2d& r) {
             // The larger start and the smaller end win: max(0, -4) = 0 and min(10, 6) = 6.
             r.minimize(TIndex2d{-4, 6});
         },
         {0, 6}},
        {"trim clamps both ends", {-5, 50}, [](TIndex2d& r) { r.trim(0, 10); }, {0, 10}},
        {"trim range below collapses", {-9, -5}, [](TIndex2d& r) { r.trim(0, 10); }, {0, 0}},
        {"inflate at limits", {0, 10}, [](TIndex2d& r) { r.inflate(0, 10); }, {0, 10}},
        {"inflate inside", {3, 7}, [](TIndex2d& r) { r.inflate(0, 10); }, {2, 8}},
    };
    for (const Case& c : cases) {
        TIndex2d r = c.start;
        c.op(r);
        // All rows share this one check, so the text of the row is what identifies a failure.
        EXPECT_EQ(r, c.expected) << c.what << ": got [" << r.a << ", " << r.b << "]";
    }
}

TEST(UUtilsIndex2d, TryAddOnlyAdjacent) {
    TIndex2d r{5, 9};
    EXPECT_TRUE(r.tryAdd(4));
    EXPECT_EQ(r, (TIndex2d{4, 9}));
    EXPECT_TRUE(r.tryAdd(10));
    EXPECT_EQ(r, (TIndex2d{4, 10}));
    // 12 would leave a gap at 11, and 7 is already inside; both are refused and the range stays as
    // it was.
    EXPECT_FALSE(r.tryAdd(12));
    EXPECT_FALSE(r.tryAdd(7));
    EXPECT_EQ(r, (TIndex2d{4, 10}));
}

TEST(UUtilsIndex2d, ExtremeIndicesDoNotOverflow) {
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    TIndex2d full{lo, hi};
    EXPECT_FALSE(full.tryAdd(hi)); // neither lo - 1 nor hi + 1 exists
    EXPECT_FALSE(full.tryAdd(lo));
    EXPECT_EQ(full, (TIndex2d{lo, hi}));
    TIndex2d top{hi - 1, hi - 1};
    EXPECT_TRUE(top.tryAdd(hi));
    EXPECT_EQ(top, (TIndex2d{hi - 1, hi}));
    // The empty range that maximize starts from: its diam wraps like 32-bit arithmetic.
    TIndex2d empty{hi, lo};
    EXPECT_EQ(empty.diam(), 1);
    // hi - lo is 2^32 - 1, which wraps to -1; for the empty range lo - hi is 1 - 2^32, which wraps
    // to 1.
    EXPECT_EQ(full.diam(), -1);
    empty.maximize(4);
    EXPECT_EQ(empty, (TIndex2d{4, 4}));
}

TEST(UUtilsIndex2d, InitZeroDiam) {
    TIndex2d r;
    r.init(3, 7);
    // The diam is b - a, not the number of indices: 3..7 holds five.
    EXPECT_EQ(r.diam(), 4);
    EXPECT_FALSE(r.isZero());
    r.init(6);
    EXPECT_EQ(r, (TIndex2d{6, 6}));
    r.zero();
    EXPECT_TRUE(r.isZero());
    EXPECT_FALSE(r.isEqual(TIndex2d{0, 1}));
}

TEST(UUtilsPower, MatchesStdPow) {
    const double bases[] = {0.0, 1.0, -1.5, 2.0, 3.25, -0.5};
    for (double x : bases)
        for (int n = 0; n <= 20; ++n)
            EXPECT_DOUBLE_EQ(power(x, n), std::pow(x, n)) << x << "^" << n;
    EXPECT_EQ(power(2.0, 10), 1024.0);
    EXPECT_EQ(power(0.0, 0), 1.0);
    EXPECT_DOUBLE_EQ(power(2.0, -3), 0.125);
    // The most negative exponent must not overflow when negated.
    EXPECT_EQ(power(2.0, std::numeric_limits<int32_t>::min()), 0.0);
    // Base 1 shows that the result still depends on the base and is not simply 0 for this
    // exponent.
    EXPECT_EQ(power(1.0, std::numeric_limits<int32_t>::min()), 1.0);
}

TEST(UUtilsBitMask, SumsSetBitsAndWrapsAt32) {
    // Element i adds 2^i, so elements 0 and 2 give 1 + 4 = 5.
    EXPECT_EQ(getBitMask({true, false, true}), 5);
    EXPECT_EQ(getBitMask({}), 0);
    bool many[33] = {};
    many[31] = true;
    // Bit 31 is the sign bit, so alone it gives the smallest int32_t.
    EXPECT_EQ(getBitMask(many), std::numeric_limits<int32_t>::min());
    many[31] = false;
    many[32] = true; // wraps onto bit 0
    EXPECT_EQ(getBitMask(many), 1);
}

TEST(UUtilsGuid, NewGuidIsFreshAndNotNull) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const TGUID g = newGuid();
        EXPECT_FALSE(g == GUID_NULL);
        // The raw bytes serve as the key, so TGUID needs no ordering of its own.
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    }
    // The set drops duplicates, so a single repeated GUID would make it smaller than 100.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUtilsEqualPair, ComparesBitsNotValues) {
    EXPECT_TRUE(isEqualPair(1.5, 1.5));
    EXPECT_FALSE(isEqualPair(0.0, -0.0)); // equal as numbers, different bits
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With == a NaN differs even from itself; its bits do not.
    EXPECT_TRUE(isEqualPair(nan, nan));
    EXPECT_TRUE(isEqualPair(TIndex2d{1, 2}, TIndex2d{1, 2}));
    EXPECT_FALSE(isEqualPair(TIndex2d{1, 2}, TIndex2d{1, 3}));
    EXPECT_FALSE(isEqualPair(int64_t{1} << 40, int64_t{1}));
}

} // namespace
} // namespace vx
