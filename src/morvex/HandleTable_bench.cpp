#include <benchmark/benchmark.h>

#include "morvex/morvex.h"

namespace {

// Every binding call with a point, text or box argument makes, reads and releases value
// handles, so their round trip bounds the cost of a forwarding call.
void BM_PointHandleRoundTrip(benchmark::State& Astate) {
    double sum = 0;
    for (auto _ : Astate) {
        const MvxRef point = mvx_Point3_Create(1, 2, 3);
        sum += mvx_Point3_Read(point)->z;
        mvx_Release(point);
    }
    benchmark::DoNotOptimize(sum);
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_PointHandleRoundTrip)->Threads(1)->Threads(4)->Threads(8);

void BM_TextHandleRoundTrip(benchmark::State& Astate) {
    size_t length = 0;
    for (auto _ : Astate) {
        const MvxRef text = mvx_Text16_Create(u"C:/projects/road/section_0042.dxf");
        length += mvx_Text16_Chars(text)[0];
        mvx_Release(text);
    }
    benchmark::DoNotOptimize(length);
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_TextHandleRoundTrip)->Threads(1)->Threads(8);

// Wrappers copied and dropped on one shared object: every thread counts on the same entry.
void BM_SharedAddRefRelease(benchmark::State& Astate) {
    static const MvxRef shared = mvx_Box2_Create();
    for (auto _ : Astate) {
        mvx_AddRef(shared);
        mvx_Release(shared);
    }
    Astate.SetItemsProcessed(Astate.iterations());
}
BENCHMARK(BM_SharedAddRefRelease)->Threads(1)->Threads(8);

} // namespace
