/*
 * Times filling, changing and searching sorted containers of a million integer or GUID keys. Fill
 * benchmarks build a fresh map in every iteration, so its allocation and destruction are part of
 * the time. The single insertion and look-up benchmarks prepare their map and probe keys before
 * the loop, so just the one operation is timed. Random keys come from fixed seeds, a different one
 * per use, which makes runs repeatable.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/UDBSort.h"

namespace vx {
namespace {

constexpr int32_t COUNT = 1000000;
// Step handed to the containers; sixteen steps (16 * 65536 = 1048576) are enough for COUNT
// entries.
constexpr int32_t STEP = 65536;

// The raw 32-bit output is taken as signed, so keys may be negative. Equal keys are possible too:
// a million draws out of 2^32 values will usually contain some.
std::vector<int32_t> randomInts(int32_t Acount, uint32_t Aseed) {
    std::mt19937 random(Aseed);
    std::vector<int32_t> keys(static_cast<size_t>(Acount));
    for (int32_t& key : keys)
        key = static_cast<int32_t>(random());
    return keys;
}

std::vector<TGUID> randomGuids(int32_t Acount, uint32_t Aseed) {
    std::mt19937_64 random(Aseed);
    std::vector<TGUID> keys(static_cast<size_t>(Acount));
    for (TGUID& key : keys) {
        // Two 64-bit draws supply the 16 bytes of one GUID. The braces fix the evaluation order,
        // so a seed gives the same keys on each run.
        const uint64_t halves[2] = {random(), random()};
        std::memcpy(&key, halves, sizeof key);
    }
    return keys;
}

// Keys in random order: appended unsorted, then sorted once; the values count up.
template <class Map, class Key>
void addBulk(Map& Amap, const std::vector<Key>& Akeys) {
    // Manual sort must be on before the first add, otherwise every insertion into the middle would
    // move the tail. It is switched off again before the one sort() that puts the entries in
    // order.
    Amap.setManualsort(true);
    for (size_t i = 0; i < Akeys.size(); ++i)
        Amap.add(Akeys[i], static_cast<int32_t>(i));
    Amap.setManualsort(false);
    Amap.sort();
}

// The fastest way to fill a map: keys arriving in order only ever append.
void BM_IntIntMapInsertAscending(benchmark::State& Astate) {
    for (auto _ : Astate) {
        TDBSortIntIntMap map(STEP);
        for (int32_t i = 0; i < COUNT; ++i)
            map.add(i, i);
        benchmark::DoNotOptimize(map.maxind());
    }
    // Counts single insertions rather than whole fills, so the reported rate compares with the
    // other fill benchmarks.
    Astate.SetItemsProcessed(Astate.iterations() * COUNT);
}
BENCHMARK(BM_IntIntMapInsertAscending)->Unit(benchmark::kMillisecond);

void BM_IntIntMapInsertRandomBulk(benchmark::State& Astate) {
    const std::vector<int32_t> keys = randomInts(COUNT, 1);
    for (auto _ : Astate) {
        TDBSortIntIntMap map(STEP);
        addBulk(map, keys);
        benchmark::DoNotOptimize(map.maxind());
    }
    Astate.SetItemsProcessed(Astate.iterations() * COUNT);
}
BENCHMARK(BM_IntIntMapInsertRandomBulk)->Unit(benchmark::kMillisecond);

// One sorted insertion (and its deletion) at a random place in a map of a million keys:
// the cost of moving the tail.
void BM_IntIntMapInsertRandomOne(benchmark::State& Astate) {
    // Keys are the even numbers 0 to 1999998, which leaves an odd gap after each for the timed
    // insertion.
    TDBSortIntIntMap map(STEP);
    for (int32_t i = 0; i < COUNT; ++i)
        map.add(2 * i, i);
    const std::vector<int32_t> keys = randomInts(4096, 2);
    size_t next = 0;
    for (auto _ : Astate) {
        // Twice a number plus one is odd and so cannot equal a stored key: a draw of 1000003
        // leaves 3, giving key 7 between 6 and 8. The mask 4095 works because there are exactly
        // 4096 probe keys.
        const int32_t key = 2 * (keys[next++ & 4095] % COUNT) + 1;
        const int32_t ind = map.add(key, 0);
        // Deleting by the index add() returned avoids a second search and brings the map back to
        // COUNT entries for the next round.
        map.deleteItem(ind);
    }
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_IntIntMapInsertRandomOne);

void BM_IntIntMapFind(benchmark::State& Astate) {
    TDBSortIntIntMap map(STEP);
    for (int32_t i = 0; i < COUNT; ++i)
        map.add(2 * i, i);
    const std::vector<int32_t> keys = randomInts(COUNT, 3);
    size_t next = 0;
    for (auto _ : Astate) {
        // The probe is a remainder between -1999999 and 1999999, so std::abs cannot overflow. A
        // draw of -7 looks up 7, which is absent; 2000006 looks up 6, which holds 3.
        int32_t data = 0;
        // Half of the keys are present (even), half absent (odd).
        benchmark::DoNotOptimize(map.get(std::abs(keys[next++ % keys.size()] % (2 * COUNT)), data));
    }
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_IntIntMapFind);

void BM_GuidIntMapInsertRandomBulk(benchmark::State& Astate) {
    const std::vector<TGUID> keys = randomGuids(COUNT, 4);
    for (auto _ : Astate) {
        TDBSortGuidIntMap map(STEP);
        addBulk(map, keys);
        benchmark::DoNotOptimize(map.maxind());
    }
    Astate.SetItemsProcessed(Astate.iterations() * COUNT);
}
BENCHMARK(BM_GuidIntMapInsertRandomBulk)->Unit(benchmark::kMillisecond);

void BM_GuidSetInsertAscending(benchmark::State& Astate) {
    std::vector<TGUID> keys = randomGuids(COUNT, 5);
    // Sorting by compareSortKeys happens before the timed loop; plain byte order would differ,
    // because the halves of a GUID compare as signed numbers.
    std::sort(keys.begin(), keys.end(),
              [](const TGUID& Aa, const TGUID& Ab) { return compareSortKeys(Aa, Ab) < 0; });
    for (auto _ : Astate) {
        TDBSortGuid set(STEP);
        for (const TGUID& key : keys)
            set.add(key);
        benchmark::DoNotOptimize(set.maxind());
    }
    Astate.SetItemsProcessed(Astate.iterations() * COUNT);
}
BENCHMARK(BM_GuidSetInsertAscending)->Unit(benchmark::kMillisecond);

void BM_GuidIntMapInsertRandomOne(benchmark::State& Astate) {
    const std::vector<TGUID> stored = randomGuids(COUNT, 6);
    TDBSortGuidIntMap map(STEP);
    addBulk(map, stored);
    const std::vector<TGUID> keys = randomGuids(4096, 7);
    size_t next = 0;
    for (auto _ : Astate) {
        map.add(keys[next++ & 4095], 0);
        // next has already moved on, so next - 1 picks the key just added. Deleting by key adds a
        // second search to the time, unlike the integer benchmark, which deletes by index.
        map.deleteKey(keys[(next - 1) & 4095]);
    }
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_GuidIntMapInsertRandomOne);

void BM_GuidIntMapFind(benchmark::State& Astate) {
    const std::vector<TGUID> stored = randomGuids(COUNT, 8);
    TDBSortGuidIntMap map(STEP);
    addBulk(map, stored);
    // Present keys in random order.
    std::vector<TGUID> keys = stored;
    // Shuffled with its own seed so that look-ups follow neither the sorted order nor the order in
    // which the keys were added.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(9));
    size_t next = 0;
    for (auto _ : Astate) {
        int32_t data = 0;
        benchmark::DoNotOptimize(map.get(keys[next++ % keys.size()], data));
    }
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_GuidIntMapFind);

} // namespace
} // namespace vx
