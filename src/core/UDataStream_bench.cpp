#include "core/UDataStream.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A write stream growing from empty to Astate.range(0) bytes, as generators fill one per
// object: value by value (8-byte doubles) and in large blocks (vertex and index lists).
void BM_HeapStreamGrowthByValues(benchmark::State& Astate) {
    const auto count = static_cast<int32_t>(Astate.range(0) / 8);
    for (auto _ : Astate) {
        vx::TDataStreamHeap stream(vx::STREAM_FLAG_HEADER);
        for (int32_t i = 0; i < count; ++i)
            stream.writeDouble(i * 0.5);
        benchmark::DoNotOptimize(stream.stream());
    }
    Astate.SetBytesProcessed(Astate.iterations() * Astate.range(0));
}
BENCHMARK(BM_HeapStreamGrowthByValues)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

void BM_HeapStreamGrowthByBlocks(benchmark::State& Astate) {
    const std::vector<uint8_t> block(512 * 1024, 7);
    const auto count = static_cast<int32_t>(Astate.range(0) / static_cast<int64_t>(block.size()));
    for (auto _ : Astate) {
        vx::TDataStreamHeap stream(vx::STREAM_FLAG_HEADER);
        for (int32_t i = 0; i < count; ++i)
            stream.write(static_cast<int32_t>(block.size()), block.data());
        benchmark::DoNotOptimize(stream.stream());
    }
    Astate.SetBytesProcessed(Astate.iterations() * Astate.range(0));
}
BENCHMARK(BM_HeapStreamGrowthByBlocks)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace
