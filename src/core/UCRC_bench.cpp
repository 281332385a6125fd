/*
 * Measures addBuffer in two situations: long blocks fed in one call, and many small values fed
 * through the typed overloads.
 */
#include "core/UCRC.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Checksums of files and large parameter blocks: throughput of the byte loop.
void BM_CrcBuffer(benchmark::State& Astate) {
    std::vector<uint8_t> data(static_cast<size_t>(Astate.range(0)));
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(1);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    vx::TCRC crc;
    for (auto _ : Astate) {
        crc.reset();
        crc.addBuffer(data.data(), data.size());
        benchmark::DoNotOptimize(crc.get());
    }
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations()) * Astate.range(0));
}
// These lengths are multiples of eight, so the single-byte tail loop does not run.
BENCHMARK(BM_CrcBuffer)->Arg(64)->Arg(4096)->Arg(1 << 20);

// Fingerprints of metadata: many small typed values.
void BM_CrcTypedValues(benchmark::State& Astate) {
    vx::TCRC crc;
    for (auto _ : Astate) {
        crc.reset();
        for (int32_t i = 0; i < 1000; ++i) {
            crc.add(i);
            // A double fills one eight-byte block, while the int32_t before it takes four
            // single-byte steps.
            crc.add(i * 0.5);
        }
        benchmark::DoNotOptimize(crc.get());
    }
    // 1000 rounds of two values each.
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * 2000);
}
BENCHMARK(BM_CrcTypedValues);

} // namespace
