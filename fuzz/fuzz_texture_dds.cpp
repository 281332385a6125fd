// Reads arbitrary bytes as the DDS image of a texture. Whatever the header claims, the
// texture must either refuse it, holding nothing, or hold exactly the image the header
// sizes, taken from the front of the input.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/UDataStream.h"
#include "scene/objects/textures/UDDS.h"
#include "scene/objects/textures/UoglTexturesStored.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    // A copy of exactly the input's size, so that a read past its end is reported.
    std::vector<uint8_t> bytes(Adata, Adata + Asize);
    vx::TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    vx::ToglTextureDDSRes texture;
    texture.readDDS(stream);
    bool loaded = false;
    const auto* image = static_cast<const uint8_t*>(texture.get(loaded, 0));
    if (!image) {
        if (texture.valid() || texture.size() != 0)
            std::abort();
        return 0;
    }
    vx::TDDSHeader header;
    std::memcpy(&header, bytes.data() + vx::DDS_HEADER_OFFSET, sizeof header);
    if (texture.size() != header.calcDataSize() || static_cast<size_t>(texture.size()) > Asize ||
        std::memcmp(image, bytes.data(), static_cast<size_t>(texture.size())) != 0 || texture.width() <= 0 ||
        texture.height() <= 0 || header.levelCount() > header.fullChainLevels())
        std::abort();
    return 0;
}
