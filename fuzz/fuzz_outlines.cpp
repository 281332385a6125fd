// Loads outline lists from arbitrary bytes: a damaged stream must end in the stream's error,
// never in a crash, a loop or a huge allocation; what was loaded must answer the list's
// tests and write itself again.

#include <cstdint>
#include <cstdlib>

#include "core/UDataStream.h"
#include "geometry/UDBOutlines.h"

namespace {

volatile double g_sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint32_t flags = (Adata[0] & 0x80) != 0 ? vx::STREAM_FLAG_HEADER : 0;
    vx::TDataStreamHeap stream(Adata + 1, static_cast<int64_t>(Asize - 1), flags);
    vx::TDBOutlines list;
    list.loadFromStream(stream);
    int64_t points = 0;
    for (int32_t i = 1; i <= list.maxind(); ++i) {
        if (list.getOutline(i) == nullptr)
            std::abort();
        points += list.getOutline(i)->count();
    }
    if (points > 20000)
        return 0;
    vx::TFloat2d mmin{}, mmax{};
    double sum = list.getArea() + list.getCoverage() + list.getLength3d();
    if (list.getMinMax(mmin, mmax)) {
        const vx::TFloat2d centre = vx::makeFloat2d((mmin.x + mmax.x) / 2, (mmin.y + mmax.y) / 2);
        // Enough queries that large members build their edge index.
        for (int k = 0; k < 10; ++k)
            sum += list.checkPoint(centre) + list.checkPointComplete(centre);
        sum += list.checkRect(mmin, centre) + list.checkRectComplete(centre, mmax);
    }
    vx::TFloat3d min3{}, max3{};
    sum += list.getMinMax(min3, max3);
    vx::TDataStreamHeap out;
    list.writeToStream(out);
    g_sink = sum + static_cast<double>(out.getSize());
    return 0;
}
