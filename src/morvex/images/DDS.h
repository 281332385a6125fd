#pragma once

// The DDS container for DXT-compressed textures: our writer and a bounded reader.

#include <cstdint>
#include <string>
#include <vector>

namespace vx::morvex {

// Pixels of 4 bytes: red, green, blue, alpha, rows top-down.
struct TRgbaPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Our own fit for large textures, given in place of squish's fit flags: the block's principal
// axis refined by least squares, far faster than squish's cluster fits and close to them.
constexpr int32_t DXT_FIT_FAST = 1 << 16;

// The DDS file of the given levels (level 0 first, each half the size of the one before),
// compressed as DXT1 or DXT5 with the given squish fit flag or DXT_FIT_FAST; the blocks are
// compressed on every core.
std::vector<uint8_t> writeDDS(const std::vector<TRgbaPicture>& Alevels, bool Adxt5, int32_t AfitFlags);
// The top level of a DXT1, DXT3 or DXT5 DDS file; false for anything else, or a header
// that asks for more bytes than the file holds.
bool readDDS(const uint8_t* Adata, size_t Asize, TRgbaPicture& Apicture);
// The next smaller mip level: each pixel the rounded mean of the up to 2 × 2 pixels it covers.
TRgbaPicture halvePicture(const TRgbaPicture& Apicture);

} // namespace vx::morvex
