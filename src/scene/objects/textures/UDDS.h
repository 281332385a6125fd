#pragma once

#include <cstdint>

namespace vx {

// The DDS images that textures hold: the magic, the 124-byte header and the DXT blocks of
// every level, level 0 first. All numbers little-endian.
inline constexpr uint32_t DDS_MAGIC = 0x20534444; // "DDS "
inline constexpr int32_t DDS_HEADER_OFFSET = 4;
inline constexpr int32_t DDS_DATA_OFFSET = 128;
// A cube map in either caps field: its six faces do not fit a flat texture.
inline constexpr uint32_t DDS_CAPS_CUBEMAP = 0x200;

#pragma pack(push, 1)
struct TDDSHeader {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHeight;
    uint32_t dwWidth;
    uint32_t dwPitchOrLinearSize;
    uint32_t dwDepth;
    uint32_t dwMipMapCount;
    uint32_t dwReserved1[11];
    uint32_t ddspfSize;
    uint32_t ddspfFlags;
    uint32_t ddspfFourCC;
    uint32_t ddspfRGBBitCount;
    uint32_t ddspfRBitMask;
    uint32_t ddspfGBitMask;
    uint32_t ddspfBBitMask;
    uint32_t ddspfABitMask;
    uint32_t dwCaps;
    uint32_t dwCaps2;
    uint32_t dwCaps3;
    uint32_t dwCaps4;
    uint32_t dwReserved2;

    // Bytes of one 4 x 4 block: 8 for DXT1, 16 for any other format.
    uint32_t blockSize() const;
    // Levels the image holds: the mip-map count, at least 1.
    uint32_t levelCount() const { return dwMipMapCount > 1 ? dwMipMapCount : 1; }
    // Levels down to 1 x 1 that the size allows; 0 for an empty size.
    uint32_t fullChainLevels() const;
    // Bytes of the whole image, magic and header included, for levelCount levels halved
    // from the header's size; the largest 64-bit number when it would not fit.
    int64_t calcDataSize() const;
};
#pragma pack(pop)
static_assert(sizeof(TDDSHeader) == 124);

} // namespace vx
