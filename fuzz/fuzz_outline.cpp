// Loads outlines, sorted outline lists, point stores and polygon lists from arbitrary bytes,
// as they come from project caches: a damaged stream must end in the stream's error, never in
// a crash, a read outside a store, a loop or a huge allocation; whatever was loaded must then
// answer the geometric queries and write itself again.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/UDataStream.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutline3dmm.h"
#include "geometry/UDBPolygons.h"

namespace {

// A volatile write has to be carried out, so results that end up here keep the compiler from
// dropping the queries that produced them.
volatile double g_sink;

void exercise(const vx::TDBOutlineAbstract& Aoutline) {
    // Bounds the time one input can take: an outline with a larger count has been loaded but gets
    // no queries.
    if (Aoutline.count() > 4096)
        return;
    vx::TFloat2d mmin, mmax;
    Aoutline.getMinMax(mmin, mmax);
    // The middle of the bounding box serves as query point, so the tests run near the outline
    // wherever its coordinates lie; corners (0, 0) and (10, 4) give (5, 2).
    const vx::TFloat2d centre = vx::makeFloat2d((mmin.x + mmax.x) / 2, (mmin.y + mmax.y) / 2);
    double sum = Aoutline.getGenericLength() + Aoutline.getArea();
    sum +=
        Aoutline.checkPoint(centre) + Aoutline.checkRect(mmin, centre) + Aoutline.checkDistance(centre, 1.0);
    vx::TFloat2d rel;
    Aoutline.absTorel(centre, rel);
    sum += rel.x + Aoutline.getU(1.0);
    // A cut may come back null, so its count is added only when there is a result.
    if (auto cut = Aoutline.cut(mmin, centre, vx::TDBOutline2d::classInfo()))
        sum += cut->count();
    vx::TDBOutline2d shifted;
    Aoutline.calcShift(1.0, shifted, false);
    sum += shifted.count();
    vx::TDataStreamHeap out;
    Aoutline.writeToStream(out);
    g_sink = sum + static_cast<double>(out.getSize());
}

template <class T>
void loadOutline(const uint8_t* Adata, size_t Asize, uint32_t Aflags) {
    vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), Aflags);
    T outline;
    outline.loadFromStream(stream);
    // Runs without asking for the stream's error, so an outline left by a broken load has to
    // answer the queries too.
    exercise(outline);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    // Bit 7 of the first byte turns the stream header on and the low three bits choose the loader;
    // bits 3 to 6 have no effect. 0x82 reads a TDBOutline3d behind a header.
    const uint32_t flags = (Adata[0] & 0x80) != 0 ? vx::STREAM_FLAG_HEADER : 0;
    const uint8_t* data = Adata + 1;
    const size_t size = Asize - 1;
    switch (Adata[0] & 0x07) {
    case 0:
        loadOutline<vx::TDBOutline2d>(data, size, flags);
        break;
    case 1:
        loadOutline<vx::TDBOutline2dmm>(data, size, flags);
        break;
    case 2:
        loadOutline<vx::TDBOutline3d>(data, size, flags);
        break;
    case 3:
        loadOutline<vx::TDBOutline3dmm>(data, size, flags);
        break;
    case 4: {
        vx::TDataStreamHeap stream(data, static_cast<int64_t>(size), flags);
        vx::TDBSortOutlines list;
        list.loadFromStream(stream);
        for (int32_t i = 1; i <= list.maxind(); ++i)
            exercise(*list.getOutline(i));
        break;
    }
    case 5: {
        vx::TDataStreamHeap stream(data, static_cast<int64_t>(size), flags);
        vx::TDBPolygonPoints2d store;
        store.loadFromStream(stream);
        // The order is required even after a failed load; only an empty store is exempt.
        if (store.maxind() > 0 && !store.isSorted())
            std::abort();
        for (int32_t i = 1; i <= store.maxind(); ++i)
            g_sink = store.getPoint2d(store.getItemIdData(i))->x;
        break;
    }
    // Takes the two remaining values, 6 and 7.
    default: {
        vx::TDataStreamHeap stream(data, static_cast<int64_t>(size), flags);
        vx::TDBPolygonsAutoId list(std::make_unique<vx::TDBPolygonPoints2d>());
        list.loadFromStream(stream);
        for (int32_t i = 1; i <= list.maxind(); ++i) {
            if (list.getOutline(i) == nullptr)
                std::abort();
            exercise(*list.getOutline(i));
        }
        // Deleting comes last because it changes the list the loop above walks; the lower bound
        // ensures that item 1 exists.
        if (list.maxind() > 0 && list.maxind() < 512)
            list.deleteItem(1);
        break;
    }
    }
    return 0;
}
