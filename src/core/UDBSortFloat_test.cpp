/*
 * Checks the sorted station sets by building small sets with known keys, running one operation and
 * comparing the surviving keys or the returned index with values worked out by hand. Most tests
 * are driven by case tables whose loop builds a fresh set for each row, so a mutating call can't
 * affect the next row. Two small helpers turn key lists into sets and back; tiny subclasses
 * defined beside the tests supply wider items, axes and interval lists. Keys are compared exactly,
 * which works because the inputs lead to results that doubles reproduce.
 */
#include "core/UDBSortFloat.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/UIntervals2dInterface.h"
#include "core/UKMInterface.h"

namespace vx {
namespace {

// Goes through the sorted insertion one key at a time, so the order of the arguments doesn't
// matter. The growth step of 4 makes the longer sets outgrow their first block.
std::unique_ptr<TDBSortFloat> stations(std::initializer_list<double> Akeys) {
    auto set = std::make_unique<TDBSortFloat>(4);
    for (double key : Akeys)
        set->add(key);
    return set;
}

// Indices are 1-based and maxind() is itself a valid index, hence the start at 1 and the <=. An
// empty set gives an empty vector.
std::vector<double> keysOf(const TDBAbstractSortFloat& Aset) {
    std::vector<double> keys;
    for (int32_t i = 1; i <= Aset.maxind(); ++i)
        keys.push_back(Aset.getItemId(i));
    return keys;
}

using TKeys = std::vector<double>;

TEST(DBSortFloat, TolerantSearches) {
    const auto set = stations({0, 10, 20});
    struct TCase {
        double key, eps;
        int32_t expected;
    };
    // The nearer neighbour is chosen first and its distance tested afterwards. For 14 that is key
    // 10 at distance 4, below 5, so index 2; for 15 both neighbours are exactly 5 away, which is
    // not below 5, so 0.
    const TCase cases[] = {
        {14, 5, 2},  {15, 5, 0}, {16, 5, 3},   {-4, 5, 1}, {-5, 5, 0},
        {24, 5, 3},  {25, 5, 0}, {10, 0.1, 2}, {5, 5, 0}, // a tie goes to the lower key but needs < eps
        {5, 5.1, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(set->searchIndexEps(c.key, c.eps), c.expected) << c.key << " " << c.eps;
    // The tolerance is 1e-8: the first key is 1e-9 away from 10, the second 2e-8.
    EXPECT_TRUE(set->contains(10.000000001));
    EXPECT_FALSE(set->contains(10.00000002));
    EXPECT_EQ(set->findIndex(-100), 1);
    EXPECT_EQ(set->findIndex(14), 2);
    EXPECT_EQ(set->findIndex(16), 3);
    EXPECT_EQ(set->findIndex(1000), 3);
    EXPECT_EQ(TDBSortFloat(4).findIndex(1), 0);
    EXPECT_EQ(TDBSortFloat(4).searchIndexEps(1, 10), 0);
}

TEST(DBSortFloat, AddEpsInsertsOnlyAwayFromPresentKeys) {
    struct TCase {
        double key;
        int32_t expected;
        TKeys after;
    };
    // The returned index doesn't tell an insertion from a hit: -3 is inserted as key 1, while -0.5
    // finds key 0, also at index 1. That is why the keys are compared too.
    const TCase cases[] = {
        {10.5, 2, {0, 10, 20}},   {12, 3, {0, 10, 12, 20}}, {9.5, 2, {0, 10, 20}},    {-0.5, 1, {0, 10, 20}},
        {-3, 1, {-3, 0, 10, 20}}, {20.9, 3, {0, 10, 20}},   {25, 4, {0, 10, 20, 25}}, {19.2, 3, {0, 10, 20}},
    };
    for (const TCase& c : cases) {
        auto set = stations({0, 10, 20});
        EXPECT_EQ(set->addEps(c.key, 1), c.expected) << c.key;
        EXPECT_EQ(keysOf(*set), c.after) << c.key;
    }
    TDBSortFloat empty(4);
    EXPECT_EQ(empty.addEps(3, 1), 1);
    EXPECT_EQ(keysOf(empty), TKeys{3});
}

TEST(DBSortFloat, IndexRangesAndDeleteRange) {
    const auto set = stations({0, 10, 20, 30});
    TIndex2d ind;
    ASSERT_TRUE(set->getIndex2d(5, 25, ind));
    EXPECT_EQ(ind, (TIndex2d{2, 3}));
    ASSERT_TRUE(set->getIndex2d(10, 20, ind));
    EXPECT_EQ(ind, (TIndex2d{2, 3}));
    // The first key not below 12 is number 3 and the last not above 18 is number 2, so the result
    // is crossed although the call returns true. Callers must check a <= b before treating it as a
    // range with keys.
    ASSERT_TRUE(set->getIndex2d(12, 18, ind)); // nothing inside: a > b
    EXPECT_EQ(ind, (TIndex2d{3, 2}));
    ASSERT_TRUE(set->getIndex2d(-50, 50, ind)); // clamped to the array
    EXPECT_EQ(ind, (TIndex2d{1, 4}));
    ASSERT_TRUE(set->getOverlapedIndex2d(5, 25, ind));
    EXPECT_EQ(ind, (TIndex2d{1, 4}));
    // Range ends that coincide with keys are covered by those keys, so the range isn't widened to
    // 0 and 30.
    ASSERT_TRUE(set->getOverlapedIndex2d(10, 20, ind));
    EXPECT_EQ(ind, (TIndex2d{2, 3}));
    EXPECT_FALSE(TDBSortFloat(4).getIndex2d(0, 1, ind));

    struct TCase {
        double min, max;
        bool result;
        TKeys after;
    };
    // True means that the range overlaps the span of the keys, not that something was deleted:
    // 12..18 lies in a gap and returns true with the set unchanged. Keys equal to a range end are
    // deleted.
    const TCase cases[] = {
        {5, 25, true, {0, 30}},           {10, 20, true, {0, 30}},          {12, 18, true, {0, 10, 20, 30}},
        {40, 50, false, {0, 10, 20, 30}}, {-9, -1, false, {0, 10, 20, 30}}, {30, 40, true, {0, 10, 20}},
        {-5, 0, true, {10, 20, 30}},
    };
    for (const TCase& c : cases) {
        auto target = stations({0, 10, 20, 30});
        EXPECT_EQ(target->deleteRange(c.min, c.max), c.result) << c.min << ".." << c.max;
        EXPECT_EQ(keysOf(*target), c.after) << c.min << ".." << c.max;
    }
}

TEST(DBSortFloat, CutToRange) {
    auto set = stations({0, 10, 20});
    set->cutToRange(5, 15);
    EXPECT_EQ(keysOf(*set), (TKeys{5, 10, 15}));
    EXPECT_EQ(set->getDimension(), 3); // the block shrinks to the kept keys

    // The set's own cut adds the range ends first, so a range beyond the keys is kept...
    auto beyond = stations({0, 10, 20});
    beyond->cutToRange(30, 40);
    EXPECT_EQ(keysOf(*beyond), (TKeys{30, 40}));
    // ...while the plain cut empties the array.
    auto outside = stations({0, 10, 20});
    // The qualified name switches off virtual dispatch. A plain call would reach the override,
    // which adds 30 and 40 before cutting.
    outside->TDBAbstractSortFloat::cutToRange(30, 40);
    EXPECT_FALSE(outside->hasData());

    auto overlapped = stations({0, 10, 20, 30});
    // No key lies inside 12..18; the neighbours 10 and 20 are what remains.
    overlapped->cutToRangeOverlaped(12, 18);
    EXPECT_EQ(keysOf(*overlapped), (TKeys{10, 20}));
}

TEST(DBSortFloat, InsertReplacesTheCoveredRange) {
    struct TCase {
        TKeys data, after;
    };
    // The span from the first to the last new key is cleared before the new items count: 15..25
    // removes 20, and 10..30 removes 20 although the data has no key there. A single key spans
    // nothing but itself, so 12 removes nothing.
    const TCase cases[] = {
        {{15, 17, 25}, {0, 10, 15, 17, 25, 30, 40}},
        {{10, 30}, {0, 10, 30, 40}},
        {{50, 60}, {0, 10, 20, 30, 40, 50, 60}},
        {{-5}, {-5, 0, 10, 20, 30, 40}},
        {{12}, {0, 10, 12, 20, 30, 40}},
        {{-10, 100}, {-10, 100}},
    };
    for (const TCase& c : cases) {
        auto set = stations({0, 10, 20, 30, 40});
        TDBSortFloat data(4);
        for (double key : c.data)
            data.add(key);
        set->insert(data);
        EXPECT_EQ(keysOf(*set), c.after);
    }
}

// Stations that carry a value each: items twice the size of a plain station.
class TValuedStations : public TDBAbstractSortFloat {
public:
    // The base is given the item size in bytes. The station has to be the first double of the
    // item, since that is where the key is read; the value follows at [1].
    TValuedStations() : TDBAbstractSortFloat(2 * sizeof(double), 4) {}
    void add(double Astation, double Avalue) {
        const double item[2] = {Astation, Avalue};
        addItem(item);
    }
};

TEST(DBSortFloat, InsertTakesOverOnlyItemsOfTheSameSize) {
    TValuedStations valued;
    valued.add(5, 50);
    valued.add(15, 150);
    auto plain = stations({0, 10, 20});
    plain->insert(valued); // would copy 32 bytes out of a block of 16 per item
    EXPECT_EQ(keysOf(*plain), (TKeys{0, 10, 20}));

    TValuedStations target;
    target.add(0, 1);
    target.add(10, 2);
    target.add(20, 3);
    // The span 5..15 removes station 10 together with its value 2. The value checks below show
    // that whole items move, not just keys: item 2 brings its 50 along and item 4 still has its
    // own 3.
    target.insert(valued);
    ASSERT_EQ(keysOf(target), (TKeys{0, 5, 15, 20}));
    EXPECT_EQ(static_cast<const double*>(target.getItem(2))[1], 50);
    EXPECT_EQ(static_cast<const double*>(target.getItem(4))[1], 3);
}

TEST(DBSortFloat, GeneratedStations) {
    TDBSortFloat steps(4);
    // After 9 the next step would be 12, beyond the end, so the 10 comes from the border flag
    // alone.
    steps.add(makeFloat2d(0, 10), 3.0, true);
    EXPECT_EQ(keysOf(steps), (TKeys{0, 3, 6, 9, 10}));
    TDBSortFloat stepsOpen(4);
    stepsOpen.add(makeFloat2d(0, 10), 3.0, false);
    EXPECT_EQ(keysOf(stepsOpen), (TKeys{0, 3, 6, 9}));
    TDBSortFloat exact(4);
    exact.add(makeFloat2d(0, 9), 3.0, true); // the end is a step already
    EXPECT_EQ(keysOf(exact), (TKeys{0, 3, 6, 9}));
    TDBSortFloat noStep(4);
    noStep.add(makeFloat2d(0, 9), 0.0, true);
    EXPECT_EQ(keysOf(noStep), (TKeys{0, 9}));

    TDBSortFloat parts(4);
    // Two arguments select the division into equal parts, here 10 / 4 = 2.5, while three select
    // the stepping used above.
    parts.add(makeFloat2d(0, 10), 4);
    EXPECT_EQ(keysOf(parts), (TKeys{0, 2.5, 5, 7.5, 10}));
    TDBSortFloat noParts(4);
    noParts.add(makeFloat2d(0, 10), 0);
    EXPECT_EQ(keysOf(noParts), (TKeys{0}));

    TDBSortFloat grid(4);
    // Grid stations are multiples of the step counted from 0, not from the range start: 4 and 6
    // rather than 2.5, 4.5 and 6.5.
    grid.addInGrid(makeFloat2d(2.5, 7), 2, false);
    EXPECT_EQ(keysOf(grid), (TKeys{4, 6}));
    TDBSortFloat gridBorders(4);
    gridBorders.addInGrid(makeFloat2d(2.5, 7), 2, true);
    EXPECT_EQ(keysOf(gridBorders), (TKeys{2.5, 4, 6, 7}));
    TDBSortFloat gridNearMultiple(4);
    gridNearMultiple.addInGrid(makeFloat2d(4.000000001, 8), 2, false); // 4 lies less than 1e-8 below
    EXPECT_EQ(keysOf(gridNearMultiple), (TKeys{4, 6}));
}

TEST(DBSortFloat, AddFromAnotherSet) {
    const auto source = stations({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    TDBSortFloat inside(4);
    inside.add(*source, makeFloat2d(2.5, 7));
    EXPECT_EQ(keysOf(inside), (TKeys{3, 4, 5, 6, 7}));
    TDBSortFloat thinned(4);
    // The distance is measured from the last key added, not from the previous source key: after 3,
    // key 4 is only 1 away and is skipped, 5 is 2 away and is taken, then 7 likewise.
    thinned.add(*source, makeFloat2d(2.5, 7), 1.5);
    EXPECT_EQ(keysOf(thinned), (TKeys{3, 5, 7}));
    TDBSortFloat byIndex(4);
    // Two integers are 1-based indices, not stations: items 2 to 4 hold the keys 1, 2 and 3.
    byIndex.add(*source, 2, 4);
    EXPECT_EQ(keysOf(byIndex), (TKeys{1, 2, 3}));
    // Without this the set would refuse its own keys as duplicates and stay at 3.
    byIndex.setAllowdouble(true);
    byIndex.add(byIndex); // itself: as many keys again, and the loop ends
    EXPECT_EQ(byIndex.maxind(), 6);
    EXPECT_TRUE(byIndex.isSorted());
    TDBSortFloat outside(4);
    outside.add(*source, makeFloat2d(20, 30));
    EXPECT_FALSE(outside.hasData());

    const auto other = stations({0.5, 20});
    TDBSortFloat merged(4);
    // The null entry is skipped, and the 11 and 2 keys have none in common, which gives 13.
    const TDBAbstractSortFloat* sets[] = {source.get(), nullptr, other.get()};
    merged.add(sets);
    EXPECT_EQ(merged.maxind(), 13);

    const auto coarse = stations({0, 10, 20, 30});
    struct TCase {
        double min, max;
        TKeys local;
    };
    // Both limits are exclusive and Amin becomes the new zero: in 10..30 only 20 is strictly
    // inside and is stored as 10. With a negative Amin the shift goes up, so -10..15 turns 0 and
    // 10 into 10 and 20.
    const TCase cases[] = {{10, 30, {10}}, {5, 25, {5, 15}}, {30, 40, {}}, {-10, 0, {}}, {-10, 15, {10, 20}}};
    for (const TCase& c : cases) {
        TDBSortFloat local(4);
        local.addOpenLocalEps(*coarse, c.min, c.max);
        EXPECT_EQ(keysOf(local), c.local) << c.min << ".." << c.max;
    }
}

TEST(DBSortFloat, NeighboursAndSegments) {
    const auto set = stations({0, 10, 20});
    struct TCase {
        double station;
        bool trim;
        double next, prev;
    };
    // Both searches are strict: a station lying on key 10 gets 20 and 0, not 10 itself.
    const TCase cases[] = {
        {5, false, 10, 0},
        {10, false, 20, 0},
        {20, true, 20, 10},
        // Beyond either end both searches fail: the station itself, or with Atrim the last key
        // (next) and the first key (prev), whichever end the station lies at.
        {25, false, 25, 25},
        {25, true, 20, 0},
        {-5, false, -5, -5},
        {-5, true, 20, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(set->getNext(c.station, c.trim), c.next) << c.station << c.trim;
        EXPECT_EQ(set->getPrev(c.station, c.trim), c.prev) << c.station << c.trim;
    }
    EXPECT_EQ(set->getLength(), 20);
    // The argument type chooses the overload: an int32_t is an index, a double is a station. Index
    // 3 is the last key and starts no segment, hence 0; station 15.0 lies in the segment 10..20.
    EXPECT_EQ(set->getSegmentLength(int32_t{1}), 10);
    EXPECT_EQ(set->getSegmentLength(int32_t{3}), 0);
    EXPECT_EQ(set->getSegmentLength(15.0), 10);
    EXPECT_EQ(set->getSegmentLength(-1.0), 0);
    EXPECT_EQ(set->getSegmentMiddle(int32_t{2}), 15);
    EXPECT_EQ(set->getSegmentMiddle(25.0), 0);
    EXPECT_EQ(set->rangeId().x, 0);
    EXPECT_EQ(set->rangeId().y, 20);
    TDBSortFloat empty(4);
    // The empty range is inverted, so merging it with another range by minimum and maximum leaves
    // the other one unchanged.
    EXPECT_EQ(empty.rangeId().x, 1e100);
    EXPECT_EQ(empty.rangeId().y, -1e100);
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(empty.getStartStation(), 0);
    // Trimming needs a last key; an empty set has none, so the station itself comes back.
    EXPECT_EQ(empty.getNext(3, true), 3);

    const auto copy = set->clone();
    EXPECT_EQ(keysOf(*copy), keysOf(*set));
    // The source was built with growth step 4; the copy doesn't take that over.
    EXPECT_EQ(copy->getAutoInc(), 64);
    // Writing 50 in front of 10 and 20 breaks the order that the searches rely on, so a caller has
    // to restore it. The source keeps its 0, which shows that the copy owns its keys.
    copy->setItemId(1, 50); // no re-sort
    EXPECT_FALSE(copy->isSorted());
    EXPECT_EQ(set->getItemId(1), 0);
}

TEST(DBSortFloat, DensifyAndThin) {
    auto set = stations({0, 10});
    // Halving gives 5, still above 3, then 2.5. The result can therefore be finer than Amaxds asks
    // for.
    set->densify(3);
    EXPECT_EQ(keysOf(*set), (TKeys{0, 2.5, 5, 7.5, 10}));
    set->densify(0); // would never end
    EXPECT_EQ(set->maxind(), 5);

    auto part = stations({0, 10});
    // Only the part 2..6 of the segment is halved: its middle 4, then 3 and 5, leaving parts of
    // length 1. The limits 2 and 6 themselves don't become keys.
    part->densify(makeFloat2d(2, 6), 1.5);
    EXPECT_EQ(keysOf(*part), (TKeys{0, 3, 4, 5, 10}));
    auto beyond = stations({0, 10});
    beyond->densify(makeFloat2d(20, 30), 1);
    EXPECT_EQ(keysOf(*beyond), (TKeys{0, 10}));

    // Segments too short to hold a distinct middle (the spacing of doubles near 1e17 is 16)
    // stay as they are, also when equal keys are allowed.
    for (const bool allowdouble : {false, true}) {
        // The first middle, 1e17 + 16, is a double of its own. The halves are still longer than 1,
        // but the middle of each rounds to one of its ends, so halving has to stop there or it
        // would go on for ever.
        auto coarse = stations({1e17, 1e17 + 32});
        coarse->setAllowdouble(allowdouble);
        coarse->densify(1);
        EXPECT_EQ(keysOf(*coarse), (TKeys{1e17, 1e17 + 16, 1e17 + 32})) << allowdouble;
        auto coarsePart = stations({1e17, 1e17 + 32});
        coarsePart->setAllowdouble(allowdouble);
        coarsePart->densify(makeFloat2d(0, 2e17), 1);
        EXPECT_EQ(keysOf(*coarsePart), (TKeys{1e17, 1e17 + 16, 1e17 + 32})) << allowdouble;
    }

    auto dense = stations({0, 0.5, 1, 3, 3.2});
    // The direction matters. From the end, 3.2 goes because of 3, 1 because of 0.5 and 0.5 because
    // of 0. A pass from the front would drop 0.5 first and then keep 1, which is exactly 1.0 from
    // 0.
    dense->clear(1.0);
    EXPECT_EQ(keysOf(*dense), (TKeys{0, 3}));
}

// An axis without geometry: every position query answers -1.
class TNoGeometryAxis : public TKMInterface {
public:
    TFloat3d getZero() const override { return TFloat3d{}; }
    void setZero(const TFloat3d&) override {}
    TFloat2d getDefb() const override { return makeFloat2d(0, 100); }
    std::unique_ptr<TKMInterface> clone() const override { return std::make_unique<TNoGeometryAxis>(); }
};

// An axis that runs along x up to station 50 and then turns left by 90 degrees.
class TBentAxis : public TNoGeometryAxis {
public:
    using TKMInterface::get2dK;
    // Station 50 maps to (50, 0) and station 70 to (50, 20), so the two legs meet without a gap.
    // The return value 1 reports a position, unlike the -1 of the base axis. Without the
    // using-declaration above, this override would hide the other get2dK overloads.
    int32_t get2dK(double Astation, double /*Att*/, TFloat2d& Aposition) override {
        if (Astation <= 50)
            Aposition.init(Astation, 0);
        else
            Aposition.init(50, Astation - 50);
        return 1;
    }
};

TEST(DBSortFloat, LinelateKeepsOnlyTheBends) {
    auto set = stations({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    TBentAxis axis;
    // Only at 50 do the neighbouring positions form a right angle, far beyond the 0.01 allowed;
    // the other inner stations lie on a straight leg. The first and last station have no neighbour
    // on one side and stay.
    set->linelate(axis, 0.01);
    EXPECT_EQ(keysOf(*set), (TKeys{0, 50, 100}));

    auto unknown = stations({0, 10, 20, 30});
    TNoGeometryAxis noGeometry; // no position, nothing removed
    unknown->linelate(noGeometry, 0.01);
    EXPECT_EQ(unknown->maxind(), 4);
}

// The smallest interval list: the intervals with untouched tags.
class TTestIntervals : public TIntervals2dInterface {
public:
    TTestIntervals() : TIntervals2dInterface(sizeof(TIntervals2dData), 4) {}
    std::unique_ptr<TIntervals2dInterface> clone() const override {
        auto copy = std::make_unique<TTestIntervals>();
        // Copies the items into the new list, so the clone doesn't share them with its source.
        copy->assign(*this);
        return copy;
    }
    void add(double Amin, double Amax) {
        const TIntervals2dData item{makeFloat2d(Amin, Amax)};
        addItem(&item);
    }
};

TEST(DBSortFloat, MinusLocalRemovesStationsInsideIntervalsButKeepsTheEnds) {
    struct TCase {
        std::vector<std::pair<double, double>> intervals;
        double min, max;
        TKeys after;
    };
    // Stations on an interval end are removed too: 2..4 takes 2, 3 and 4. In the second row
    // 102..104 becomes 2..4 after subtracting Amin, and Amax = 100 is compared with the shifted
    // values; otherwise both intervals would lie beyond it. The interval -1..20 covers the whole
    // set, yet 0 and 10 survive as its ends.
    const TCase cases[] = {
        {{{2, 4}, {6, 7}}, 0, 100, {0, 1, 5, 8, 9, 10}},
        {{{102, 104}, {106, 107}}, 100, 100, {0, 1, 5, 8, 9, 10}}, // global stations, local set
        {{{2, 4}, {6, 7}}, 0, 5, {0, 1, 5, 6, 7, 8, 9, 10}},       // the second starts beyond Amax
        {{{-1, 20}}, 0, 100, {0, 10}}, // the only interval starts before the first station
        {{{-3, -2}, {-1, 20}}, 0, 100, {0, 10}},
        {{}, 0, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const TCase& c : cases) {
        auto set = stations({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        TTestIntervals intervals;
        for (const auto& [from, to] : c.intervals)
            intervals.add(from, to);
        set->minusLocal(intervals, c.min, c.max);
        EXPECT_EQ(keysOf(*set), c.after);
    }
}

TEST(DBSortFloat, IntervalStartSearch) {
    // The intervals are added out of order and end up sorted by start: 0, 10, 30.
    TTestIntervals intervals;
    intervals.add(10, 20);
    intervals.add(0, 5);
    intervals.add(30, 40);
    EXPECT_EQ(intervals.searchStartIndex(-1), 0);
    EXPECT_EQ(intervals.searchStartIndex(0), 1);
    // The result is the last interval starting at or before the station; the interval's end plays
    // no part. So 31 is reported as above the last start although it lies inside 30..40, and
    // callers must handle that value separately from an index.
    EXPECT_EQ(intervals.searchStartIndex(15), 2);
    EXPECT_EQ(intervals.searchStartIndex(30), 3);
    EXPECT_EQ(intervals.searchStartIndex(31), SEARCH_ABOVE_LAST);
    EXPECT_EQ(intervals.getItemData(2)->interval.y, 20);
}

} // namespace
} // namespace vx
