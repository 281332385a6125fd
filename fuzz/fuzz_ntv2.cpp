// Loads grid shift tables from arbitrary bytes, as the binary stream of a resource entry and
// as one sub-grid of the text form: a damaged table must end in an error, never in a crash
// or an over-read, and every grid it keeps must interpolate inside its own nodes.

#include <cstdint>
#include <memory>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "geodesy/transform/UNTv2.h"

namespace {

volatile double g_sink;

// The limits and the centre of every sub-grid, both ways.
void probe(vx::TNTv2& Atable) {
    for (const auto& grid : Atable.m_grids) {
        const double lats[] = {grid->m_minb, grid->m_maxb, (grid->m_minb + grid->m_maxb) / 2};
        const double lons[] = {-grid->m_minl, -grid->m_maxl, -(grid->m_minl + grid->m_maxl) / 2};
        for (double b : lats)
            for (double l : lons) {
                double bb = 0, ll = 0;
                if (Atable.transform(b, l, bb, ll))
                    g_sink = bb + ll;
                if (Atable.inverseTransform(b, l, bb, ll))
                    g_sink = bb + ll;
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    {
        vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), 0);
        vx::TNTv2 table;
        table.m_loaded = true;
        table.loadFromStream(stream);
        probe(table);
    }
    {
        vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), 0);
        vx::TParser parser(stream, vx::DECODING_CODEPAGE, vx::ENCODING_WESTERN, 4096);
        auto grid = std::make_unique<vx::TDBNTv2Grid>();
        if (grid->loadASCII(parser) == 0) {
            vx::TNTv2 table;
            table.m_loaded = true;
            table.m_grids.push_back(std::move(grid));
            probe(table);
        }
    }
    return 0;
}
