// Reads arbitrary bytes as a world file, a corner file and a raster TAB file of every tab
// mode, and as a world file named to the texture manager: a damaged file must leave the
// geo-referencer invalid, never crash, and whatever it accepts must be a frame or grid that
// places an image.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzInputFiles.h"
#include "engine/binding/dgmtex.h"
#include "pictures/UGeoReferencer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    for (const char* name : {"input.tfw", "input.eck"}) {
        vx::TGeoReferencerTFW world(nullptr, false, vx::fuzz::writeInput(name, Adata, Asize));
        if (world.valid() && !world.tfwdata().isValid())
            std::abort();
    }
    // No image is registered: the file is read and refused for the id whatever it holds.
    if (vx::TDGMTexManager::SetTFWFile(-1, vx::fuzz::writeInput("manager.tfw", Adata, Asize).c_str()) == 0)
        std::abort();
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
