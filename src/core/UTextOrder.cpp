#include "core/UTextOrder.h"

#include <algorithm>
#include <cstdint>

namespace vx {

namespace {

// The code point of the UTF-8 sequence at Aind, moved so that plain comparison gives the
// order of the first UTF-16 unit: U+E000..U+FFFF go above every surrogate pair. A byte
// that starts no valid sequence stands for itself.
uint32_t utf16OrderKey(std::string_view Atext, size_t Aind) {
    const auto byte = [&](size_t Ai) { return static_cast<unsigned char>(Atext[Ai]); };
    const unsigned char lead = byte(Aind);
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length <= 1 || Aind + length > Atext.size())
        return lead;
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(Aind + i) & 0xC0) != 0x80)
            return lead;
        code = (code << 6) | (byte(Aind + i) & 0x3F);
    }
    return code >= 0xE000 && code <= 0xFFFF ? code + 0x110000 : code;
}

} // namespace

int compareUtf16Order(std::string_view Aa, std::string_view Ab) {
    const size_t common = std::min(Aa.size(), Ab.size());
    size_t i = 0;
    while (i < common && Aa[i] == Ab[i])
        ++i;
    if (i == common)
        return Aa.size() < Ab.size() ? -1 : Aa.size() > Ab.size() ? 1 : 0;
    // Back to the first byte of the character in which the texts differ.
    while (i > 0 && (static_cast<unsigned char>(Aa[i]) & 0xC0) == 0x80)
        --i;
    const uint32_t ka = utf16OrderKey(Aa, i);
    const uint32_t kb = utf16OrderKey(Ab, i);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    return Aa.substr(i).compare(Ab.substr(i)) < 0 ? -1 : 1;
}

} // namespace vx
