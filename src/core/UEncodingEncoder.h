#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

class TCodePage;

// 8-bit encodings: which code page an 8-bit text is in.
inline constexpr int32_t ENCODING_CYRILLIC = 1; // code page 1251
inline constexpr int32_t ENCODING_WESTERN = 2;  // code page 1252; also every unknown number
inline constexpr int32_t ENCODING_CHINESE = 3;  // code page 936, the only double-byte one

// Decodings: how characters are stored in a file.
inline constexpr int32_t DECODING_UTF8 = 3;
inline constexpr int32_t DECODING_UCS2 = 4;     // UTF-16 little-endian, two bytes per unit
inline constexpr int32_t DECODING_CODEPAGE = 5; // the code page of an 8-bit encoding
inline constexpr int32_t DECODING_OEM = 6;      // the system's OEM code page

// Converts between text (UTF-8 in memory) and one 8-bit encoding, or the system's OEM
// code page. Characters a code page lacks become "?", bytes it does not define U+FFFD,
// and invalid UTF-8 converts as U+FFFD (so also to "?").
//
// Encoders are shared: getEncoder gives the one instance of an encoding, which lives until
// the end of the program; users only drop their pointer (freeEncoder(Aencoder)).
class TEncodingEncoder {
public:
    explicit TEncodingEncoder(int32_t Aencoding);
    TEncodingEncoder(const TEncodingEncoder&) = delete;
    TEncodingEncoder& operator=(const TEncodingEncoder&) = delete;

    // The encoding of the system language: ENCODING_CHINESE for Chinese (Simplified),
    // ENCODING_CYRILLIC for languages written in Cyrillic, else ENCODING_WESTERN. Every
    // 8-bit text without an explicit encoding is in it.
    static int32_t getDefaultEncoding();
    static uint16_t getCodePage(int32_t Aencoding);
    // Bytes of the character that starts with Anative: 2 for a lead byte of the
    // double-byte encoding (a byte above 128), else 1.
    static uint16_t getNativeLength(int32_t Aencoding, uint8_t Anative);
    // Bytes of one unit of a decoding: 2 for UCS2, else 1.
    static uint16_t getDecodingLength(int32_t Adecoding);
    // Bytes read as UTF-8, invalid sequences replaced by U+FFFD.
    static std::string getStringUTF8(std::string_view Anative);

    // The shared encoder of Aencoding, created on first request.
    static TEncodingEncoder* getEncoder(int32_t Aencoding);
    // Drops the caller's reference; the shared encoder stays.
    static void freeEncoder(TEncodingEncoder*& Aencoder) { Aencoder = nullptr; }
    // Frees every shared encoder, for the end of the program: pointers handed out
    // before are invalid afterwards.
    static void freeEncoder();

    int32_t encoding() const { return m_encoding; }
    uint16_t codePage() const { return m_codepage; }

    // One byte to one UTF-16 unit (U+FFFD for a lead byte alone or an undefined byte).
    uint16_t getUnicode1(uint8_t Anative) const;
    // A double-byte character, first byte in the low half; a first byte that starts no
    // pair gives its own character.
    uint16_t getUnicode2(uint16_t Anative) const;
    // An 8-bit text in this encoding to UTF-8.
    std::string getUnicodeString(std::string_view Anative) const;
    uint16_t getNativeLength(uint8_t Anative) const { return getNativeLength(m_encoding, Anative); }
    // The byte of one UTF-16 unit; "?" when it has none (also for double-byte characters).
    uint8_t getNative(uint16_t Aunicode) const;
    // UTF-8 to an 8-bit text in this encoding.
    std::string getNativeString(std::string_view Aunicode) const;

    // The same with the system's OEM code page.
    uint16_t getUnicodeOEM1(uint8_t Aoem) const;
    uint16_t getUnicodeOEM2(uint16_t Aoem) const;
    std::string getUnicodeOEMString(std::string_view Aoemstring) const;
    uint8_t getNativeOEM(uint16_t Aunicode) const;
    std::string getNativeOEMString(std::string_view Aunicode) const;

private:
    int32_t m_encoding;
    uint16_t m_codepage;
    const TCodePage* m_page;
};

} // namespace vx
