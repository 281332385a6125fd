#include "core/UBitmapMemory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Textures are brought into the renderer's format before upload: a 2048 × 2048 picture of
// 4-byte pixels swapped to the other byte order, flipped, and both, against a plain copy
// of the same bytes as the yardstick.
constexpr int32_t SIDE = 2048;

void BM_BitmapTargetFormat(benchmark::State& Astate) {
    vx::TBitmapMemory bitmap;
    bitmap.setSize(SIDE, SIDE);
    std::memset(bitmap.getData(), 0x5a, static_cast<size_t>(SIDE) * bitmap.getLineSize());
    const bool swap = Astate.range(0) != 0;
    const bool flip = Astate.range(1) != 0;
    for (auto _ : Astate) {
        // Every round converts away from the current marks.
        bitmap.setTargetFormat(swap ? 1 - bitmap.getByteOrder() : bitmap.getByteOrder(),
                               flip ? !bitmap.getFlip() : bitmap.getFlip());
        benchmark::DoNotOptimize(bitmap.getData());
    }
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations()) * SIDE * bitmap.getLineSize());
}
BENCHMARK(BM_BitmapTargetFormat)->Args({1, 0})->Args({0, 1})->Args({1, 1});

void BM_BitmapCopyYardstick(benchmark::State& Astate) {
    std::vector<uint8_t> from(static_cast<size_t>(SIDE) * SIDE * 4, 0x5a);
    std::vector<uint8_t> to(from.size());
    for (auto _ : Astate) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_BitmapCopyYardstick);

} // namespace
