#pragma once

// Memory bitmaps of two plain file kinds: uncompressed true-colour Targa files, read and
// written, and uncompressed baseline TIFF files, written only. Both keep to what their
// header fields can state: a side beyond 65535 pixels, or a TIFF beyond 4 GiB, is refused
// with 30 before anything is written.

#include <string>

#include "core/UBitmapMemory.h"

namespace vx {

class TBitmapTGA : public TBitmapMemorySave {
    VX_CLASS(TBitmapTGA)
public:
    // Rows bottom-up, as Targa files usually keep them.
    TBitmapTGA();
    static std::string getExtension() { return ".tga"; }
    std::string getDefaultExtension() const override { return getExtension(); }
    // 0 loaded, 11 cannot open, 13 not an uncompressed 24- or 32-bit Targa with all its
    // pixels present (type, depth and length are checked before any memory is taken; an
    // image ID is skipped), the bitmap then empty unless the file was too short for a
    // header. With Aforce32bit 24-bit files get 4 bytes per pixel with alpha 255.
    int32_t load(const std::string& Afilename, bool Aforce32bit) override;
    // Abpp 3 or 4; any other, or a side beyond 65535, gives 30.
    int32_t save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip,
                 int32_t Abpp) override;
    using TBitmapMemorySave::save;
};

class TBitmapTIF : public TBitmapMemorySave {
    VX_CLASS(TBitmapTIF)
public:
    TBitmapTIF();
    static std::string getExtension() { return ".tif"; }
    std::string getDefaultExtension() const override { return getExtension(); }
    // Reading TIFF files is not offered: always 13.
    int32_t load(const std::string& Afilename, bool Aforce32bit) override;
    // Three 8-bit samples per pixel whatever Abpp says, red first when AtargetByteOrder
    // equals the bitmap's byte order (the reverse of the Targa writer's rule).
    int32_t save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip,
                 int32_t Abpp) override;
    using TBitmapMemorySave::save;
};

} // namespace vx
