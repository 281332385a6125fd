// Reads arbitrary bytes as the source tables of generated buildings: the first byte chooses
// whether the stream has a version header. A damaged stream must end in the stream's error,
// never in a crash or a huge allocation; the tables stay sorted, and what was read must
// write itself again and read back the same.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "buildings_trees/buildings/UDBBuildingsSource.h"
#include "core/UDataStream.h"
#include "geometry/UDBPolygons.h"

using vx::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint32_t flags = (Adata[0] & 0x80) != 0 ? vx::STREAM_FLAG_HEADER : 0;
    vx::TDataStreamHeap stream(Adata + 1, static_cast<int64_t>(Asize - 1), flags);
    vx::TDBBuildingsSource source;
    vx::TDBBuildings table;
    source.loadFromStream(stream);
    table.loadFromStream(stream);
    check(table.isSorted() && source.meta().isSorted() && source.ADVfunc().isSorted());
    for (int32_t i = 1; i <= table.getCount(); ++i)
        (void)source.getPolygonId(table.getPolyId(i));

    vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
    source.writeToStream(out);
    table.writeToStream(out);
    check(out.error() == 0);
    vx::TDataStreamHeap in(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
    vx::TDBBuildingsSource sourceBack;
    vx::TDBBuildings tableBack;
    sourceBack.loadFromStream(in);
    tableBack.loadFromStream(in);
    check(in.error() == 0);
    check(sourceBack.info() == source.info());
    check(sourceBack.polygons().maxind() == source.polygons().maxind());
    check(sourceBack.meta().maxind() == source.meta().maxind());
    check(sourceBack.ADVfunc().maxind() == source.ADVfunc().maxind());
    check(tableBack.getCount() == table.getCount());
    for (int32_t i = 1; i <= table.getCount(); ++i)
        check(tableBack.getBuildingId(i) == table.getBuildingId(i) &&
              tableBack.getPolyId(i) == table.getPolyId(i));
    return 0;
}
