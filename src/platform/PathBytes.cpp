#include "platform/PathBytes.h"

#include <cstdint>

#include "platform/CodePage.h"

namespace vx {

namespace {

// The lone surrogates and the private-use characters that stand for the bytes 0x80..0xFF
// (bytes below 0x80 are always valid UTF-8).
constexpr char32_t UTF16_ESCAPE = 0xDC00;
constexpr char32_t TEXT_ESCAPE = 0xEF00;

bool escapes(char32_t Abase, char32_t Acode) {
    return Acode >= Abase + 0x80 && Acode <= Abase + 0xFF;
}

// Calls Avalid(run) for each run of well-formed UTF-8 and Abyte(byte) for each byte of an
// invalid sequence, in order.
template <class Valid, class Byte>
void splitInvalid(std::string_view Abytes, Valid&& Avalid, Byte&& Abyte) {
    const char* const end = Abytes.data() + Abytes.size();
    const char* run = Abytes.data();
    const char* pos = run;
    while (pos != end) {
        if (static_cast<uint8_t>(*pos) < 0x80) {
            ++pos;
            continue;
        }
        const char* const start = pos;
        // U+FFFD itself (EF BF BD) is well-formed.
        if (decodeUtf8(pos, end) != REPLACEMENT_CHARACTER || std::string_view(start, pos) == "\xEF\xBF\xBD")
            continue;
        Avalid(std::string_view(run, start));
        // The bytes after the first are continuation bytes, invalid on their own: each is
        // taken in its turn.
        Abyte(static_cast<uint8_t>(*start));
        run = pos = start + 1;
    }
    Avalid(std::string_view(run, end));
}

} // namespace

std::u16string bytesToUtf16(std::string_view Abytes) {
    std::u16string out;
    out.reserve(Abytes.size());
    splitInvalid(
        Abytes, [&](std::string_view Arun) { out += utf8ToUtf16(Arun); },
        [&](uint8_t Abyte) { out += static_cast<char16_t>(UTF16_ESCAPE + Abyte); });
    return out;
}

std::string utf16ToBytes(std::u16string_view Atext) {
    std::string out;
    out.reserve(Atext.size());
    size_t run = 0;
    for (size_t i = 0; i < Atext.size(); ++i) {
        if (!escapes(UTF16_ESCAPE, Atext[i]))
            continue;
        // A low surrogate after a high one is the second half of a pair, not a byte.
        if (i > 0 && Atext[i - 1] >= 0xD800 && Atext[i - 1] < 0xDC00)
            continue;
        out += utf16ToUtf8(Atext.substr(run, i - run));
        out += static_cast<char>(Atext[i] - UTF16_ESCAPE);
        run = i + 1;
    }
    out += utf16ToUtf8(Atext.substr(run));
    return out;
}

bool needsTextEscape(std::string_view Abytes) {
    // In valid UTF-8, EE BE and EE BF start exactly the characters U+EF80..U+EFFF.
    return !isValidUtf8(Abytes) || Abytes.find("\xEE\xBE") != std::string_view::npos ||
           Abytes.find("\xEE\xBF") != std::string_view::npos;
}

std::string textFromBytes(std::string_view Abytes) {
    std::string out;
    out.reserve(Abytes.size());
    const auto escape = [&](uint8_t Abyte) { appendUtf8(out, TEXT_ESCAPE + Abyte); };
    splitInvalid(
        Abytes,
        [&](std::string_view Arun) {
            const char* pos = Arun.data();
            const char* const end = pos + Arun.size();
            while (pos != end) {
                const char* const start = pos;
                if (escapes(TEXT_ESCAPE, decodeUtf8(pos, end)))
                    for (const char* byte = start; byte != pos; ++byte)
                        escape(static_cast<uint8_t>(*byte));
                else
                    out.append(start, pos);
            }
        },
        escape);
    return out;
}

std::string bytesFromText(std::string_view Atext) {
    std::string out;
    out.reserve(Atext.size());
    const char* pos = Atext.data();
    const char* const end = pos + Atext.size();
    while (pos != end) {
        const char* const start = pos;
        const char32_t code = decodeUtf8(pos, end);
        if (escapes(TEXT_ESCAPE, code))
            out += static_cast<char>(code - TEXT_ESCAPE);
        else
            out.append(start, pos);
    }
    return out;
}

std::string readableText(std::string_view Abytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Abytes.size());
    splitInvalid(
        Abytes, [&](std::string_view Arun) { out += Arun; },
        [&](uint8_t Abyte) {
            out += "\\x";
            out += HEX[Abyte >> 4];
            out += HEX[Abyte & 0xF];
        });
    return out;
}

} // namespace vx
