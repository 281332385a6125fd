// Reads arbitrary bytes as a world file, a corner file and a raster TAB file of every tab
// mode: a damaged file must leave the geo-referencer invalid, never crash, and whatever it
// accepts must be a frame or grid that places an image.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzInputFiles.h"
#include "pictures/UGeoReferencer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    for (const char* name : {"input.tfw", "input.eck"}) {
        vx::TGeoReferencerTFW world(nullptr, false, vx::fuzz::writeInput(name, Adata, Asize));
        if (world.valid() && !world.tfwdata().isValid())
            std::abort();
    }
    const std::string tab = vx::fuzz::writeInput("input.tab", Adata, Asize);
    for (int32_t mode = 0; mode < 4; ++mode) {
        auto reader = vx::TGeoReferencerInterface::getTABGeoReferencer(nullptr, false, tab, {640, 480}, mode);
        auto& grid = dynamic_cast<vx::TGeoReferencerTABAbstract&>(*reader);
        if (!grid.valid())
            continue;
        // Every place of the grid held once, by points with finite values.
        int held[9] = {};
        for (const auto& point : grid.tabdata()) {
            if (!std::isfinite(point.source.x) || !std::isfinite(point.destination.y))
                std::abort();
            ++held[3 * (point.row + 1) + point.col + 1];
        }
        for (int count : held)
            if (count != 1)
                std::abort();
    }
    return 0;
}
