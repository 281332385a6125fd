// Reads arbitrary bytes as the ".meta" and ".info" side files of a picture: reading must stop
// quietly wherever the text ends or breaks, and every pair kept has a name.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "pictures/UvxPMPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TDBStringPairs pairs;
    pairs.loadMETA(vx::fuzz::writeInput("input.meta", Adata, Asize));
    for (int32_t i = 1; i <= pairs.maxind(); ++i)
        vx::fuzz::check(!pairs.getItemData(i).left.empty() && !pairs.getItemData(i).right.empty());
    const int32_t meta = pairs.maxind();
    pairs.loadINFO(vx::fuzz::writeInput("input.info", Adata, Asize));
    for (int32_t i = meta + 1; i <= pairs.maxind(); ++i)
        vx::fuzz::check(pairs.getItemData(i).left.size() >= 1 && pairs.getItemData(i).left[0] == '#');
    return 0;
}
