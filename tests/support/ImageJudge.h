#pragma once

// Pictures judged by ImageMagick: its decode of a file as raw bytes, and the largest step
// between two pixel strings.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TestSupport.h"

namespace vx::test {

// All pixels of a picture file as blue, green, red, alpha bytes, rows top-down, as
// ImageMagick decodes them; a path may name one frame ("file.dds[0]").
inline std::string magickPixels(const std::string& Apath) {
    return runCommand("/usr/bin/convert " + shellQuote(Apath) + " -depth 8 bgra:-");
}

// The largest difference of two byte strings of equal size, 256 when the sizes differ.
inline int32_t largestStep(const std::string& Aa, const std::string& Ab) {
    if (Aa.size() != Ab.size())
        return 256;
    int32_t worst = 0;
    for (size_t i = 0; i < Aa.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<uint8_t>(Aa[i]) - static_cast<uint8_t>(Ab[i])));
    return worst;
}

} // namespace vx::test
