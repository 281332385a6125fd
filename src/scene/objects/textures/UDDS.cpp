#include "scene/objects/textures/UDDS.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vx {

namespace {
constexpr uint32_t FOURCC_DXT1 = 0x31545844;
}

uint32_t TDDSHeader::blockSize() const {
    return ddspfFourCC == FOURCC_DXT1 ? 8 : 16;
}

uint32_t TDDSHeader::fullChainLevels() const {
    const uint32_t edge = std::max(dwWidth, dwHeight);
    return edge == 0 ? 0 : static_cast<uint32_t>(std::bit_width(edge));
}

int64_t TDDSHeader::calcDataSize() const {
    int64_t size = DDS_DATA_OFFSET;
    int64_t width = dwWidth;
    int64_t height = dwHeight;
    const int64_t block = blockSize();
    const uint32_t levels = levelCount();
    uint32_t level = 0;
    for (; level < levels && (width > 1 || height > 1); ++level) {
        // Sizes of up to 2^32 pixels a side: the byte count may pass 64 bits, which no
        // stream holds anyway.
        const int64_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
        if (blocks > (std::numeric_limits<int64_t>::max() - size) / block)
            return std::numeric_limits<int64_t>::max();
        size += blocks * block;
        if (width >= 2)
            width /= 2;
        if (height >= 2)
            height /= 2;
    }
    // Every level left is one block of 1 x 1 (or of an empty size): counted at once, so a
    // damaged count costs no time.
    if (width > 0 && height > 0)
        size += static_cast<int64_t>(levels - level) * block;
    return size;
}

} // namespace vx
