#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

// Text is UTF-8 in memory. Files written by older Windows programs hold it in an 8-bit
// code page (single-byte such as 1252, or double-byte such as 936) or in UTF-16; these
// helpers convert between them.
//
// Conversions never fail and never throw:
// - invalid UTF-8 input counts one U+FFFD per maximal invalid subsequence (as Unicode
//   recommends), which then converts like any character;
// - a character a code page lacks becomes "?" (one per character);
// - a byte (or byte pair) a code page does not define becomes U+FFFD.

inline constexpr char16_t REPLACEMENT_CHARACTER = 0xFFFD;
// What a character that a code page lacks becomes.
inline constexpr char DEFAULT_CHARACTER = '?';

// Decodes the UTF-8 sequence at Apos (Apos < Aend) and moves Apos past it; an invalid
// sequence gives U+FFFD and moves past its maximal invalid prefix (at least one byte).
char32_t decodeUtf8(const char*& Apos, const char* Aend);
// Appends the UTF-8 form of Acode (a code point up to U+10FFFF; surrogates become U+FFFD).
void appendUtf8(std::string& Aout, char32_t Acode);
// True when Atext is well-formed UTF-8.
bool isValidUtf8(std::string_view Atext);
// Atext with every invalid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view Atext);

// UTF-8 to UTF-16 code units and back. Unpaired surrogates become U+FFFD.
std::u16string utf8ToUtf16(std::string_view Atext);
std::string utf16ToUtf8(std::u16string_view Atext);

// One code page, converted through tables built once from the C library's iconv. Instances
// are shared for the whole process (`get`) and are immutable, so any thread may use them.
class TCodePage {
public:
    // The shared converter of code page Anumber (a Windows code page number such as 1252).
    // A number iconv does not know gives a converter that knows only ASCII.
    static const TCodePage& get(uint16_t Anumber);

    uint16_t number() const { return m_number; }
    // False for the ASCII-only stand-in of an unknown code page.
    bool isKnown() const { return m_known; }
    // True when Abyte starts a two-byte character (double-byte code pages such as 936).
    bool isLeadByte(uint8_t Abyte) const { return m_lead[Abyte]; }

    // The character of one byte (U+FFFD for a lead byte or an undefined byte).
    char16_t toUnicode(uint8_t Abyte) const { return m_single[Abyte]; }
    // The character of a lead byte and a trail byte (U+FFFD when the pair is undefined).
    char16_t toUnicode(uint8_t Alead, uint8_t Atrail) const;
    // The bytes of Acode: one byte in the low half, or a lead byte in the high half and
    // a trail byte in the low half; -1 when the code page lacks the character.
    int32_t fromUnicode(char16_t Acode) const;

    std::string toUtf8(std::string_view Abytes) const;
    std::string fromUtf8(std::string_view Atext) const;

    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;
    ~TCodePage();

private:
    explicit TCodePage(uint16_t Anumber);
    void appendNative(std::string& Aout, char32_t Acode) const;

    uint16_t m_number;
    bool m_known = false;
    bool m_lead[256] = {};
    char16_t m_single[256];
    // Double-byte characters, indexed by lead byte * 256 + trail byte; empty for
    // single-byte code pages.
    std::unique_ptr<char16_t[]> m_double;
    // Bytes of every BMP character plus one (0 when the code page lacks it).
    std::unique_ptr<uint16_t[]> m_reverse;
};

// Windows language identifiers (primary language and sublanguage) are what the program's
// choice of code pages is keyed on; on Linux they come from the locale.
inline constexpr uint16_t LANGUAGE_NEUTRAL = 0;

// The language identifier of a POSIX locale name such as "ru_RU.UTF-8" or "zh_CN";
// LANGUAGE_NEUTRAL for "C", "POSIX", an empty name or a language without an entry.
uint16_t languageIdOfLocale(std::string_view Alocale);

// The system language: taken once from the first non-empty of LC_ALL, LC_CTYPE and LANG,
// unless pinned by setSystemLanguageId.
uint16_t systemLanguageId();
// Pins the system language (tests, or a user's explicit choice); every later call of
// systemLanguageId and the code-page functions below use it.
void setSystemLanguageId(uint16_t Alanguage);

// The 8-bit code pages a language's Windows system uses: the "ANSI" one for text and
// data files and the "OEM" one for console-era files. 1252 and 850 for languages without
// their own.
uint16_t ansiCodePageOf(uint16_t Alanguage);
uint16_t oemCodePageOf(uint16_t Alanguage);
// The same for the system language.
uint16_t ansiCodePage();
uint16_t oemCodePage();

} // namespace vx
