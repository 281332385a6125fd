/*
 * Converts text between UTF-8, UTF-16 and Windows code pages, and chooses the ANSI and OEM code
 * page that suit a language. Malformed input does not stop a conversion: a replacement character
 * takes its place, or a default character where the code page has no code. Code page objects are
 * built once from iconv into look-up tables and then shared, so later conversions need no iconv
 * call. The language comes from a pinned value if one was set, otherwise from the locale variables
 * in the environment.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace vx {

// Reads one character and moves Apos past it. Apos must not equal Aend on entry, since the first
// byte is read unchecked. At least one byte is consumed even on failure, so loops over a text
// always advance. A byte that breaks a sequence is left for the next call: E2 82 41 gives U+FFFD
// and then "A".
char32_t decodeUtf8(const char*& Apos, const char* Aend) {
    const auto lead = static_cast<uint8_t>(*Apos++);
    if (lead < 0x80)
        return lead;
    int follow;
    char32_t code;
    // The first continuation byte is narrowed to exclude overlong forms, surrogates and
    // code points above U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        code = lead & 0x0F;
        // E0 A0 80 is U+0800, the first character that needs three bytes; ED 9F BF is U+D7FF, the
        // last one before the surrogates.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        code = lead & 0x07;
        // F0 90 80 80 is U+10000, the first character that needs four bytes; F4 8F BF BF is
        // U+10FFFF, the last code point.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes and values that no character starts with end here, with just this one
        // byte consumed.
        return REPLACEMENT_CHARACTER;
    }
    for (int i = 0; i < follow; ++i) {
        if (Apos == Aend)
            return REPLACEMENT_CHARACTER;
        const auto byte = static_cast<uint8_t>(*Apos);
        if (byte < low || byte > high)
            return REPLACEMENT_CHARACTER;
        // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte & 0x3F);
        ++Apos;
        // The narrowed range holds for the first continuation byte only; later ones may be
        // anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

// Surrogates and values above U+10FFFF are replaced first, so the bytes appended are well-formed
// for every Acode.
void appendUtf8(std::string& Aout, char32_t Acode) {
    if ((Acode >= 0xD800 && Acode < 0xE000) || Acode > 0x10FFFF)
        Acode = REPLACEMENT_CHARACTER;
    if (Acode < 0x80) {
        Aout += static_cast<char>(Acode);
    } else if (Acode < 0x800) {
        Aout += static_cast<char>(0xC0 | (Acode >> 6));
        Aout += static_cast<char>(0x80 | (Acode & 0x3F));
    } else if (Acode < 0x10000) {
        Aout += static_cast<char>(0xE0 | (Acode >> 12));
        Aout += static_cast<char>(0x80 | ((Acode >> 6) & 0x3F));
        Aout += static_cast<char>(0x80 | (Acode & 0x3F));
    } else {
        // U+1F600, for example, becomes F0 9F 98 80.
        Aout += static_cast<char>(0xF0 | (Acode >> 18));
        Aout += static_cast<char>(0x80 | ((Acode >> 12) & 0x3F));
        Aout += static_cast<char>(0x80 | ((Acode >> 6) & 0x3F));
        Aout += static_cast<char>(0x80 | (Acode & 0x3F));
    }
}

namespace {

// Length of the well-formed UTF-8 at the start of Atext.
size_t validPrefixLength(std::string_view Atext) {
    const char* pos = Atext.data();
    const char* const end = pos + Atext.size();
    while (pos != end) {
        // ASCII bytes are stepped over without the full decoder.
        if (static_cast<uint8_t>(*pos) < 0x80) {
            ++pos;
            continue;
        }
        // U+FFFD itself (EF BF BD) is well-formed.
        const char* const start = pos;
        // The decoder returns U+FFFD both for an error and for a real U+FFFD in the text, so the
        // consumed bytes decide which it was. The result is the offset where the bad sequence
        // starts, not where decoding stopped.
        if (decodeUtf8(pos, end) == REPLACEMENT_CHARACTER && std::string_view(start, pos) != "\xEF\xBF\xBD")
            return static_cast<size_t>(start - Atext.data());
    }
    return Atext.size();
}

} // namespace

bool isValidUtf8(std::string_view Atext) {
    return validPrefixLength(Atext) == Atext.size();
}

// Returns the text with each malformed sequence replaced by one U+FFFD: 41 FF 42 gives "A",
// U+FFFD, "B". Each round copies the well-formed part up to the next error and then steps over
// that error.
std::string validUtf8(std::string_view Atext) {
    std::string out;
    out.reserve(Atext.size());
    while (true) {
        const size_t valid = validPrefixLength(Atext);
        out.append(Atext.substr(0, valid));
        if (valid == Atext.size())
            return out;
        // Skip the maximal invalid subsequence there.
        const char* pos = Atext.data() + valid;
        // Called for its effect on pos alone. It moves by at least one byte, so the loop comes to
        // an end.
        decodeUtf8(pos, Atext.data() + Atext.size());
        appendUtf8(out, REPLACEMENT_CHARACTER);
        Atext.remove_prefix(static_cast<size_t>(pos - Atext.data()));
    }
}

std::u16string utf8ToUtf16(std::string_view Atext) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, four bytes give two,
    // and an error of at least one byte gives one.
    out.reserve(Atext.size());
    const char* pos = Atext.data();
    const char* const end = pos + Atext.size();
    while (pos != end) {
        const char32_t code = decodeUtf8(pos, end);
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            // Splits the value above 0x10000 into two halves of ten bits: U+1F600 leaves 0xF600,
            // which gives D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view Atext) {
    std::string out;
    out.reserve(Atext.size());
    for (size_t i = 0; i < Atext.size(); ++i) {
        char32_t code = Atext[i];
        // The length is tested before the next unit is read, so a high surrogate at the very end
        // counts as a lone one.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < Atext.size() && Atext[i + 1] >= 0xDC00 &&
            Atext[i + 1] < 0xE000) {
            // Reverses the split into halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The low unit is then skipped so that it is not converted a second time.
            code = 0x10000 + ((code - 0xD800) << 10) + (Atext[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, code); // a lone surrogate becomes U+FFFD there
    }
    return out;
}

namespace {

// One iconv conversion descriptor, closed with its owner.
class TIconv {
public:
    TIconv(const char* Ato, const char* Afrom) : m_cd(iconv_open(Ato, Afrom)) {}
    ~TIconv() {
        if (valid())
            iconv_close(m_cd);
    }
    // Two copies would close the same descriptor twice.
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    // iconv_open reports failure as -1 cast to its handle type, not as a null pointer.
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Negative, so neither can be confused with a byte count.
    static constexpr int INVALID = -1;
    static constexpr int INCOMPLETE = -2;

    // Converts all of Ain into Aout (at most Aoutsize bytes); the number of bytes written,
    // INCOMPLETE when the input ends inside a character, else INVALID.
    int convert(const char* Ain, size_t Ainsize, char* Aout, size_t Aoutsize) {
        // Returns the descriptor to its initial state, so that an earlier failed or incomplete
        // conversion cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(Ain); // iconv's signature; it does not write the input
        char* out = Aout;
        size_t inleft = Ainsize, outleft = Aoutsize;
        // EINVAL means that the input stops in the middle of a character. Other errors, such as an
        // illegal sequence or a full output buffer, become INVALID.
        if (iconv(m_cd, &in, &inleft, &out, &outleft) == static_cast<size_t>(-1))
            return errno == EINVAL ? INCOMPLETE : INVALID;
        return static_cast<int>(out - Aout);
    }

private:
    iconv_t m_cd;
};

// The character of one UTF-16LE unit written by iconv, or U+FFFD.
char16_t singleUnit(int Alength, const char* Aunit) {
    // Rejects the negative error codes as well as results longer than one unit, which the tables
    // of single char16_t values could not hold.
    if (Alength != 2)
        return REPLACEMENT_CHARACTER;
    return static_cast<char16_t>(static_cast<uint8_t>(Aunit[0]) | (static_cast<uint8_t>(Aunit[1]) << 8));
}

} // namespace

// Builds the tables for one code page. The ASCII part is filled first, so a page that iconv does
// not know still converts ASCII, while bytes from 0x80 up give U+FFFD.
TCodePage::TCodePage(uint16_t Anumber) : m_number(Anumber) {
    for (int b = 0; b < 256; ++b)
        m_single[b] = b < 0x80 ? static_cast<char16_t>(b) : REPLACEMENT_CHARACTER;
    // Entries hold the native code plus 1. make_unique fills the table with zeros, so 0 means that
    // the character has no code, and a native code of 0 remains possible.
    m_reverse = std::make_unique<uint16_t[]>(0x10000);
    for (int c = 0; c < 0x80; ++c)
        m_reverse[c] = static_cast<uint16_t>(c + 1);

    const std::string name = "CP" + std::to_string(Anumber);
    TIconv decoder("UTF-16LE", name.c_str());
    TIconv encoder(name.c_str(), "UTF-16LE");
    // Both directions are required; if either is missing, m_known is not set here and the
    // ASCII-only tables stay.
    if (!decoder.valid() || !encoder.valid())
        return;
    m_known = true;

    // The tables are filled by asking iconv about every byte, byte pair and BMP character
    // once, so that conversions afterwards are plain look-ups without locks.
    char unit[8];
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const int length = decoder.convert(&byte, 1, unit, sizeof unit);
        m_single[b] = singleUnit(length, unit);
        // An incomplete sequence (as opposed to an undefined byte) marks a lead byte.
        m_lead[b] = length == TIconv::INCOMPLETE;
    }
    bool doubleByte = false;
    for (bool lead : m_lead)
        doubleByte = doubleByte || lead;
    if (doubleByte) {
        // Indexed by lead * 256 + trail, so the pair 81 40 is at 0x8140. Single-byte pages do
        // without this table.
        m_double = std::make_unique<char16_t[]>(0x10000);
        for (int lead = 0; lead < 256; ++lead) {
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                m_double[lead * 256 + trail] =
                    m_lead[lead] ? singleUnit(decoder.convert(pair, 2, unit, sizeof unit), unit)
                                 : REPLACEMENT_CHARACTER;
            }
        }
    }
    // Starts at 0x80, so the one-to-one ASCII entries from above are kept even if iconv would map
    // them differently.
    for (int c = 0x80; c < 0x10000; ++c) {
        // A surrogate alone is no character and has no code.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        // Low byte first, as the encoder was opened for UTF-16LE.
        const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        const int length = encoder.convert(in, 2, unit, sizeof unit);
        // In code page 1252 U+20AC has the code 0x80, so 0x81 is stored. For two bytes the lead
        // goes into the high half. Other lengths, errors included, leave the entry at 0.
        if (length == 1)
            m_reverse[c] = static_cast<uint16_t>(static_cast<uint8_t>(unit[0]) + 1);
        else if (length == 2 && doubleByte && static_cast<uint8_t>(unit[0]) != 0xFF) // FF xx would not fit
            m_reverse[c] = static_cast<uint16_t>(
                ((static_cast<uint8_t>(unit[0]) << 8) | static_cast<uint8_t>(unit[1])) + 1);
    }
}

TCodePage::~TCodePage() = default;

// Builds a page on first request and returns the same object afterwards. Nothing is removed from
// the map, so references stay valid until static objects are destroyed at exit. The lock is held
// while a page is built, so threads asking for the same number wait instead of building it twice.
const TCodePage& TCodePage::get(uint16_t Anumber) {
    static std::mutex lock;
    static std::map<uint16_t, std::unique_ptr<TCodePage>> pages;
    const std::lock_guard guard(lock);
    auto& page = pages[Anumber];
    if (!page)
        page.reset(new TCodePage(Anumber));
    return *page;
}

char16_t TCodePage::toUnicode(uint8_t Alead, uint8_t Atrail) const {
    return m_double ? m_double[Alead * 256 + Atrail] : REPLACEMENT_CHARACTER;
}

// Undoes the offset of 1, so a character without a code gives -1. For a double-byte code the lead
// byte is in bits 8 to 15.
int32_t TCodePage::fromUnicode(char16_t Acode) const {
    return static_cast<int32_t>(m_reverse[Acode]) - 1;
}

std::string TCodePage::toUtf8(std::string_view Abytes) const {
    std::string out;
    out.reserve(Abytes.size());
    for (size_t i = 0; i < Abytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(Abytes[i]);
        // ASCII bytes are copied as they are and do not consult the table.
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if (!m_lead[byte]) {
            appendUtf8(out, m_single[byte]);
        } else if (i + 1 < Abytes.size()) {
            // An undefined pair still consumes both bytes, as Windows does, so that a
            // damaged character does not shift the rest of the text.
            appendUtf8(out, toUnicode(byte, static_cast<uint8_t>(Abytes[++i])));
        } else {
            appendUtf8(out, REPLACEMENT_CHARACTER); // a lead byte cut off at the end
        }
    }
    return out;
}

// The table covers 16-bit characters, so anything from U+10000 up gets the default character, as
// does a character without a code.
void TCodePage::appendNative(std::string& Aout, char32_t Acode) const {
    const int32_t native = Acode < 0x10000 ? fromUnicode(static_cast<char16_t>(Acode)) : -1;
    if (native < 0) {
        Aout += DEFAULT_CHARACTER;
    } else if (native < 0x100) {
        Aout += static_cast<char>(native);
    } else {
        // Lead byte first, the order in which toUtf8 reads a pair.
        Aout += static_cast<char>(native >> 8);
        Aout += static_cast<char>(native & 0xFF);
    }
}

// A malformed sequence decodes to U+FFFD and is then looked up like any other character.
std::string TCodePage::fromUtf8(std::string_view Atext) const {
    std::string out;
    out.reserve(Atext.size());
    const char* pos = Atext.data();
    const char* const end = pos + Atext.size();
    while (pos != end) {
        if (static_cast<uint8_t>(*pos) < 0x80)
            out += *pos++;
        else
            appendNative(out, decodeUtf8(pos, end));
    }
    return out;
}

namespace {

// The primary language takes the low ten bits and the sublanguage the bits above: primary 0x07
// with sublanguage 1 gives 1024 + 7 = 1031.
constexpr uint16_t makeLanguageId(uint16_t Aprimary, uint16_t Asub) {
    return static_cast<uint16_t>((Asub << 10) | Aprimary);
}

struct TLanguageEntry {
    std::string_view code; // ISO 639-1
    uint16_t primary;      // Windows primary language
};

// Primary language identifiers of the languages a locale may name. The sublanguage is
// the default one except where territory or script change the code pages (below).
constexpr TLanguageEntry LANGUAGES[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"pl", 0x15},
    {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"sk", 0x1B}, {"sv", 0x1D},
    {"tr", 0x1F}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"az", 0x2C}, {"mk", 0x2F}, {"kk", 0x3F},
    {"ky", 0x40}, {"uz", 0x43}, {"tt", 0x44},
};
// languageIdOfLocale handles "mn" by itself; with sublanguage 1 this gives 1104, which is in the
// Cyrillic list below.
constexpr uint16_t PRIMARY_MONGOLIAN = 0x50;

// Languages whose Windows systems use the Cyrillic code pages (1251 and an OEM one).
constexpr uint16_t CYRILLIC_LANGUAGES[] = {1026, 1049, 1058, 1059, 1071, 1087,
                                           1088, 1092, 1104, 2092, 2115, 3098};
// Sublanguage 3 of primary 0x1A: 3 * 1024 + 26.
constexpr uint16_t SERBIAN_CYRILLIC = 3098;
// Chinese (Simplified), neutral and for the People's Republic.
constexpr uint16_t CHINESE_SIMPLIFIED = 4;
constexpr uint16_t CHINESE_PRC = 2052;

// -1 means that nothing is pinned. The type is wider than a language identifier, so every uint16_t
// value, 0 included, can be pinned.
std::atomic<int32_t> pinnedLanguage{-1};

} // namespace

// Splits the locale name and maps its parts to a Windows language identifier. For
// "sr_RS.UTF-8@latin" the language is "sr", the territory "RS" and the modifier "latin", which
// gives 2 * 1024 + 26 = 2074. Comparison is case-sensitive, and a name such as "C" ends as
// LANGUAGE_NEUTRAL.
uint16_t languageIdOfLocale(std::string_view Alocale) {
    // language[_territory][.codeset][@modifier]
    const size_t at = Alocale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? "" : Alocale.substr(at + 1);
    // Cuts at whichever of "." and "@" comes first. A missing one yields npos, the largest value,
    // so min picks the other, or the whole string if both are missing.
    const std::string_view name = Alocale.substr(0, std::min(at, Alocale.find('.')));
    const size_t underscore = name.find('_');
    const std::string_view language = name.substr(0, underscore);
    const std::string_view territory =
        underscore == std::string_view::npos ? "" : name.substr(underscore + 1);

    if (language == "mn")
        return makeLanguageId(PRIMARY_MONGOLIAN, 1);
    // The territory decides here because it separates the two identifiers that get code page 936
    // from the rest.
    if (language == "zh") {
        if (territory.empty())
            return CHINESE_SIMPLIFIED;
        if (territory == "CN")
            return CHINESE_PRC;
        if (territory == "TW")
            return makeLanguageId(0x04, 1);
        if (territory == "HK")
            return makeLanguageId(0x04, 3);
        if (territory == "SG")
            return makeLanguageId(0x04, 4);
        return makeLanguageId(0x04, 5); // Macao
    }
    // Serbian and Croatian share primary 0x1A, so the script has to be settled before the table,
    // which would give sublanguage 1.
    if (language == "sr") // written in Cyrillic unless the locale says Latin
        return modifier == "latin" ? makeLanguageId(0x1A, 2) : SERBIAN_CYRILLIC;
    if (language == "az") // written in Latin unless the locale says Cyrillic
        return makeLanguageId(0x2C, modifier == "cyrillic" ? 2 : 1);
    if (language == "uz")
        return makeLanguageId(0x43, modifier == "cyrillic" ? 2 : 1);
    for (const TLanguageEntry& entry : LANGUAGES) {
        if (entry.code == language)
            return makeLanguageId(entry.primary, 1);
    }
    return LANGUAGE_NEUTRAL;
}

// A pinned language is looked up on each call and takes precedence. The environment is read once,
// at the first call without a pin, and later changes to its variables have no effect.
uint16_t systemLanguageId() {
    const int32_t pinned = pinnedLanguage.load();
    if (pinned >= 0)
        return static_cast<uint16_t>(pinned);
    static const uint16_t fromEnvironment = [] {
        // Tried in the POSIX order of precedence, with an empty value treated as unset. The first
        // non-empty one decides, so LC_ALL=C gives the neutral language even if LANG names
        // another.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value && *value)
                return languageIdOfLocale(value);
        }
        return LANGUAGE_NEUTRAL;
    }();
    return fromEnvironment;
}

// Takes effect from the next systemLanguageId call. The parameter cannot express -1, so a pinned
// language can be replaced through this function but not withdrawn.
void setSystemLanguageId(uint16_t Alanguage) {
    pinnedLanguage.store(Alanguage);
}

namespace {
// Compares the full identifier, not just the primary language: 3098 matches, while 2074, the same
// primary with sublanguage 2, does not.
bool isCyrillic(uint16_t Alanguage) {
    for (uint16_t language : CYRILLIC_LANGUAGES) {
        if (language == Alanguage)
            return true;
    }
    return false;
}
} // namespace

// For example 1049 gives 1251, and 1031 gives 1252. Languages without a rule of their own, the
// neutral one included, also get 1252.
uint16_t ansiCodePageOf(uint16_t Alanguage) {
    if (Alanguage == CHINESE_SIMPLIFIED || Alanguage == CHINESE_PRC)
        return 936;
    return isCyrillic(Alanguage) ? 1251 : 1252;
}

uint16_t oemCodePageOf(uint16_t Alanguage) {
    if (Alanguage == CHINESE_SIMPLIFIED || Alanguage == CHINESE_PRC)
        return 936;
    // Must come before the Cyrillic test, because 3098 is in that list too and would otherwise get
    // 866.
    if (Alanguage == SERBIAN_CYRILLIC)
        return 855;
    return isCyrillic(Alanguage) ? 866 : 850;
}

// Worked out anew on each call, so pinning another language changes the result at once.
uint16_t ansiCodePage() {
    return ansiCodePageOf(systemLanguageId());
}

uint16_t oemCodePage() {
    return oemCodePageOf(systemLanguageId());
}

} // namespace vx
