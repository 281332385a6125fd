// Reads arbitrary bytes as a terrain tile entry (first byte even) or as a tile table (first
// byte odd). Whatever the counts claim, nothing may be allocated beyond what the bytes can
// hold or read outside them; a tile that loads answers its queries inside its heights and
// reads back as written, and a table keeps only records that arrived whole.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UDataStream.h"
#include "project/UGridBase.h"
#include "project/UGridObject.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

std::string bytesOf(vx::TDataStreamHeap& Astream) {
    return std::string(reinterpret_cast<const char*>(Astream.stream()),
                       static_cast<size_t>(Astream.getSize()));
}

void fuzzTile(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    vx::TGridObject tile;
    if (!tile.loadFromStream(in)) {
        check(!tile.hasData() && tile.hh() == nullptr);
        return;
    }
    check(tile.cntCol() >= 2 && tile.cntRow() >= 2);
    check(static_cast<int64_t>(tile.cntCol()) * tile.cntRow() * 8 <= static_cast<int64_t>(Asize));
    // Queries inside, on the border and outside the tile stay inside the heights.
    for (double f : {-0.5, 0.0, 0.3, 1.0, 1.7})
        for (double g : {-1.0, 0.0, 0.5, 1.0})
            if (tile.isDefined(f * tile.gridwidth(), g * tile.gridheight()))
                (void)tile.getHeight(f * tile.gridwidth(), g * tile.gridheight());
    vx::TFloat2d range{};
    (void)tile.getMinMaxZ(range);

    vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
    tile.writeToStream(out);
    const std::string written = bytesOf(out);
    vx::TDataStreamHeap again(written.data(), static_cast<int64_t>(written.size()), vx::STREAM_FLAG_HEADER);
    vx::TGridObject back;
    check(back.loadFromStream(again));
    check(back.cntCol() == tile.cntCol() && back.cntRow() == tile.cntRow());
    for (int32_t r = 0; r < tile.cntRow(); ++r)
        for (int32_t c = 0; c < tile.cntCol(); ++c) {
            const double a = back.node(r, c), b = tile.node(r, c);
            check(a == b || (a != a && b != b));
        }
    tile.tryFillGaps();
}

void fuzzTable(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    vx::TGridBase table(64);
    table.loadFromStream(in);
    // Every record costs at least 33 bytes.
    check(static_cast<int64_t>(table.maxind()) * 33 <= static_cast<int64_t>(Asize));
    for (int32_t i = 1; i <= table.maxind(); ++i) {
        const vx::TGridBaseData* item = table.getItemData(i);
        check(item->gridObject != nullptr && !item->gridObject->hasData() && item->rid.length <= 128);
        (void)table.getSectorIndex(item->definition.x.min, item->definition.y.max);
    }
    vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
    table.writeToStream(out);
    const std::string written = bytesOf(out);
    vx::TDataStreamHeap again(written.data(), static_cast<int64_t>(written.size()), vx::STREAM_FLAG_HEADER);
    vx::TGridBase back(64);
    back.loadFromStream(again);
    check(again.error() == 0 && back.maxind() == table.maxind());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    if (Adata[0] % 2 == 0)
        fuzzTile(Adata + 1, Asize - 1);
    else
        fuzzTable(Adata + 1, Asize - 1);
    return 0;
}
