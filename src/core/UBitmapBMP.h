#pragma once

#include <string>

#include "core/UBitmapMemory.h"

namespace vx {

// Uncompressed 24- and 32-bit Windows BMP files. The buffer keeps 3-byte rows padded to
// whole 4-byte words, exactly as the file stores them, so a file's pixel block loads in
// one read.
class TBitmapBMP : public TBitmapMemorySave {
    VX_CLASS(TBitmapBMP)
public:
    int32_t getLineSize(int32_t Abpp) const override;
    using TBitmapMemorySave::getLineSize;
    static std::string getExtension() { return ".bmp"; }
    std::string getDefaultExtension() const override { return getExtension(); }
    // 0 loaded, 11 cannot open, 13 not an uncompressed 24- or 32-bit BMP with all its
    // pixels present (or too large to hold), the bitmap then empty unless the file was
    // shorter than its headers. Rows stay bottom-up as in the file (flip mark set); the
    // pixels come in this bitmap's byte order; with Aforce32bit 24-bit files get 4 bytes
    // per pixel with alpha 255.
    int32_t load(const std::string& Afilename, bool Aforce32bit) override;
    using TBitmapMemorySave::save;
    int32_t save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip,
                 int32_t Abpp) override;
};

} // namespace vx
