// Reads arbitrary bytes as the engine terrain grid reads its entries: a tile table (first
// byte 0 mod 3), a whole grid of tiles (1 mod 3) or one tile handed to an engine grid
// section (2 mod 3). Whatever the counts claim, nothing may be allocated beyond what the
// bytes can hold or read outside them; a damaged entry adds no section, and sections that
// arrive answer their queries.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/UDataStream.h"
#include "engine/binding/elevation.h"
#include "engine/binding/meshes.h"
#include "project/UGridObject.h"
#include "project/UMorvexGrid.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Queries over the grid's extent, beyond it and on its border.
void query(const vx::TMorvexGrid& Agrid) {
    vx::TBBox2d box;
    if (!Agrid.getMinMax(box))
        return;
    for (double f : {-0.25, 0.0, 0.4, 1.0, 1.5})
        for (double g : {-1.0, 0.0, 0.6, 1.0}) {
            const double x = box.min.x + f * (box.max.x - box.min.x),
                         y = box.min.y + g * (box.max.y - box.min.y);
            if (Agrid.isDefined(x, y))
                check(!std::isnan(Agrid.getHeight(x, y)));
            vx::TResourceId id;
            (void)Agrid.getRegionId(id, {x, y}, 4);
        }
}

void fuzzEntry(const uint8_t* Adata, size_t Asize, bool Awhole) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    vx::TMorvexGrid grid;
    grid.setResId("SNDGMGRID_F");
    const bool read = Awhole ? grid.loadFromStreamUnStreamed(in) : grid.loadFromStream(in);
    if (!read) {
        check(grid.getSectorCount() == 0);
        return;
    }
    // Every section costs at least the bytes of its box.
    check(static_cast<int64_t>(grid.getSectorCount()) * 32 <= static_cast<int64_t>(Asize));
    if (Awhole)
        query(grid);
}

void fuzzTile(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    vx::TGridObject tile;
    if (!tile.loadFromStream(in))
        return;
    vx::TBBox2d box;
    box.init(0.0, 0.0, tile.gridwidth(), tile.gridheight());
    auto section = vx::TElevationSectionGrid::Factory::Get("T", box);
    section->SetHeightGridData(tile.cntCol() - 1, tile.cntRow() - 1, tile.hh(), tile.undefined());
    for (double f : {0.0, 0.5, 1.0})
        for (double g : {0.0, 0.3, 1.0}) {
            const double x = f * tile.gridwidth(), y = g * tile.gridheight();
            const bool defined = section->IsDefined(x, y);
            check(!defined || tile.isDefined(x, y) || !section->IsLoaded());
        }
    (void)section->TryGetMesh();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    switch (Adata[0] % 3) {
    case 0:
        fuzzEntry(Adata + 1, Asize - 1, false);
        break;
    case 1:
        fuzzEntry(Adata + 1, Asize - 1, true);
        break;
    default:
        fuzzTile(Adata + 1, Asize - 1);
    }
    return 0;
}
