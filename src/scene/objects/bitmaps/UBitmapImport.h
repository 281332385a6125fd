#pragma once

#include <cstdint>
#include <string>

#include "core/UBitmapMemory.h"

namespace vx {

class TMorvexImage;

// A memory bitmap filled from any picture file the engine can read: 4 bytes a pixel, blue
// first, rows top-down.
class TBitmapImport : public TBitmapMemory {
    VX_CLASS(TBitmapImport)
public:
    // 0 loaded; 10 when the picture's size or pixels cannot be read, the size is empty or
    // its memory cannot be had; 13 when the engine cannot open the file. Pixels are always
    // 32-bit: Aforce32bit changes nothing.
    int32_t load(const std::string& Afilename, bool Aforce32bit);
    int32_t load(TMorvexImage& Aimage, bool Aforce32bit);
};

} // namespace vx
