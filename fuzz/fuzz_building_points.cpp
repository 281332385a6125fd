// Loads the 3-D point store of outline buildings from arbitrary bytes (the first byte says
// whether a stream header comes first). A damaged stream must end in the stream's error,
// never in a crash, a loop or an allocation the bytes cannot back; a store that loaded must
// be sorted, find each of its ids and write itself to the same points again.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "geometry/UDBPolygonPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint32_t flags = (Adata[0] & 0x80) != 0 ? vx::STREAM_FLAG_HEADER : 0;
    vx::TDataStreamHeap stream(Adata + 1, static_cast<int64_t>(Asize - 1), flags);
    vx::TDBPolygonPoints3d store;
    store.loadFromStream(stream);
    // Every point stored takes at least 32 bytes, so room is never made for more points
    // than the input could hold (plus one growth step).
    vx::fuzz::check(static_cast<int64_t>(store.maxind()) * 32 <= static_cast<int64_t>(Asize));
    if (stream.error() != 0)
        return 0;
    vx::fuzz::check(store.isSorted() &&
                    store.lastid() >= (store.maxind() > 0 ? store.getItemIdData(store.maxind()) : 0));
    for (int32_t i = 1; i <= store.maxind(); ++i) {
        const int32_t found = store.searchIndex(store.getItemIdData(i));
        vx::fuzz::check(store.checkIndex(found) && store.getItemIdData(found) == store.getItemIdData(i));
    }
    vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
    store.writeToStream(out);
    vx::fuzz::check(out.error() == 0);
    vx::TDataStreamHeap in(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
    vx::TDBPolygonPoints3d again;
    again.loadFromStream(in);
    vx::fuzz::check(in.error() == 0 && again.maxind() == store.maxind() && again.lastid() == store.lastid());
    for (int32_t i = 1; i <= store.maxind(); ++i) {
        const vx::TDBPolygonPoints3dData& a = *store.getItemData(i);
        const vx::TDBPolygonPoints3dData& b = *again.getItemData(i);
        // NaN heights compare unequal to themselves; the bytes must agree.
        vx::fuzz::check(a.id == b.id && a.flag == b.flag &&
                        std::memcmp(&a.vertex, &b.vertex, sizeof a.vertex) == 0);
    }
    return 0;
}
