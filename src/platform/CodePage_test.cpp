#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(CodePageUtf8, InvalidInputIsReplacedLikePython) {
    const std::vector<std::string> inputs = {
        "plain",
        "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", // a umlaut, euro sign, an emoji
        "\x80\xBF",                             // lone continuation bytes
        "\xC0\x80\xC1\xBF",                     // overlong forms
        "\xE0\x80\x80",                         // overlong three-byte form
        "\xED\xA0\x80",                         // an encoded surrogate
        "\xF4\x90\x80\x80",                     // above U+10FFFF
        "\xF5\x80",                             // never a lead byte
        "a\xE2\x82",                            // cut off at the end
        "\xE2\x82z\xF0\x9F\x98",                // cut off in the middle
        "\xFE\xFF",
        "\xEF\xBF\xBD",             // U+FFFD itself is valid
        "\xF0\x9F\x98\xEF\xBF\xBD", // a cut-off sequence before U+FFFD
    };
    std::string program = "for h in [";
    for (const std::string& input : inputs)
        program += "'" + hex(input) + "',";
    program += "]:\n"
               "    b = bytes.fromhex(h)\n"
               "    try: valid = b.decode('utf-8') is not None\n"
               "    except UnicodeError: valid = False\n"
               "    print(b.decode('utf-8', 'replace').encode('utf-8').hex(), int(valid))\n";
    std::istringstream expected(runPython(program));
    for (const std::string& input : inputs) {
        std::string replaced;
        int valid = -1;
        expected >> replaced >> valid;
        EXPECT_EQ(hex(validUtf8(input)), replaced) << "input " << hex(input);
        EXPECT_EQ(isValidUtf8(input), valid == 1) << "input " << hex(input);
        // The UTF-16 path decodes the same way.
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(input)), validUtf8(input)) << "input " << hex(input);
    }
}

TEST(CodePageUtf16, SurrogatesPairUpOrBecomeReplacements) {
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xDE00, u'a', 0xD83D}), "\xEF\xBF\xBD"
                                                                 "a\xEF\xBF\xBD");
    EXPECT_EQ(utf8ToUtf16("\xC3\xA4x"), (std::u16string{0xE4, u'x'}));
    EXPECT_EQ(utf8ToUtf16(""), u"");
}

// Python's bytes of every BMP character in Acodec (a pair as lead * 256 + trail), -1 for
// the characters the codec lacks.
std::vector<int32_t> pythonEncodings(const std::string& Acodec) {
    std::istringstream encoded(runPython("import sys\n"
                                         "for c in range(65536):\n"
                                         "    try: b = chr(c).encode(sys.argv[1])\n"
                                         "    except UnicodeError: continue\n"
                                         "    print(c, int.from_bytes(b, 'big'))\n",
                                         {Acodec}));
    std::vector<int32_t> expected(0x10000, -1);
    int code, bytes;
    while (encoded >> code >> bytes)
        expected[code] = bytes;
    return expected;
}

// Every BMP character (surrogates aside) converts to the bytes Aexpected gives.
void expectEncodings(const TCodePage& Apage, const std::vector<int32_t>& Aexpected) {
    for (int c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        ASSERT_EQ(Apage.fromUnicode(static_cast<char16_t>(c)), Aexpected[c])
            << "code page " << Apage.number() << " character " << c;
    }
}

// Each single-byte code page must agree with Python's codec on every byte and on every
// character of the Basic Multilingual Plane.
class CodePageAgainstPython : public testing::TestWithParam<uint16_t> {};

TEST_P(CodePageAgainstPython, EveryByteAndEveryCharacterAgree) {
    const uint16_t number = GetParam();
    const TCodePage& page = TCodePage::get(number);
    ASSERT_TRUE(page.isKnown());
    const std::string codec = "cp" + std::to_string(number);
    std::istringstream decoded(runPython("for b in range(256):\n"
                                         "    print(ord(bytes([b]).decode('" +
                                         codec + "', 'replace')))\n"));
    for (int b = 0; b < 256; ++b) {
        int expected = -1;
        decoded >> expected;
        EXPECT_EQ(page.toUnicode(static_cast<uint8_t>(b)), expected) << codec << " byte " << b;
        EXPECT_FALSE(page.isLeadByte(static_cast<uint8_t>(b)));
    }
    expectEncodings(page, pythonEncodings(codec));
}

INSTANTIATE_TEST_SUITE_P(CodePageSingleByte, CodePageAgainstPython,
                         testing::Values(1251, 1252, 850, 855, 866));

TEST(CodePage936, AgreesWithPythonGbkExceptTheEuroSign) {
    const TCodePage& page = TCodePage::get(936);
    ASSERT_TRUE(page.isKnown());
    // Python's gbk codec lacks the Windows extension that puts the euro sign on byte 0x80;
    // everything else must match, pair by pair and character by character.
    EXPECT_EQ(page.toUnicode(0x80), 0x20AC);
    EXPECT_EQ(page.fromUnicode(0x20AC), 0x80);
    std::istringstream decoded(runPython("for l in range(0x81, 0xFF):\n"
                                         "    for t in range(256):\n"
                                         "        print(ord(bytes([l, t]).decode('gbk', 'replace')[0]))\n"));
    for (int lead = 0x81; lead < 0xFF; ++lead) {
        ASSERT_TRUE(page.isLeadByte(static_cast<uint8_t>(lead)));
        for (int trail = 0; trail < 256; ++trail) {
            int expected = -1;
            decoded >> expected;
            ASSERT_EQ(page.toUnicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)), expected)
                << lead << " " << trail;
        }
    }
    std::vector<int32_t> expected = pythonEncodings("gbk");
    expected[0x20AC] = 0x80;
    expectEncodings(page, expected);
}

TEST(CodePage936, TextRoundTripsAndDamagedInputStaysDefined) {
    const TCodePage& page = TCodePage::get(936);
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87 abc \xE2\x82\xAC"; // two Han characters, euro
    const std::string native = page.fromUtf8(text);
    EXPECT_EQ(hex(native), "d6d0cec4206162632080");
    EXPECT_EQ(page.toUtf8(native), text);
    // A lead byte cut off at the end, and an undefined pair that still takes two bytes.
    EXPECT_EQ(page.toUtf8("a\xD6"), "a\xEF\xBF\xBD");
    EXPECT_EQ(page.toUtf8("\x81\x7F"
                          "b"),
              "\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(page.toUtf8("\xFF"
                          "c"),
              "\xEF\xBF\xBD"
              "c");
}

TEST(CodePageConversion, MissingCharactersAndInvalidInputBecomeQuestionMarks) {
    struct TCase {
        uint16_t page;
        std::string utf8;
        std::string native;
    };
    const std::vector<TCase> cases = {
        {1252, "\xC3\xA4\xE2\x82\xAC", "\xE4\x80"}, // a umlaut, euro sign
        {1252, "\xD0\x96", "?"},                    // Cyrillic Zhe
        {1251, "\xD0\x96\xC3\xA4", "\xC6?"},        // Zhe, a umlaut
        {850, "\xC3\xA4\xE2\x82\xAC", "\x84?"},     // the OEM page has no euro sign
        {936,
         "\xF0\x9F\x98\x80"
         "x",
         "?x"}, // outside the BMP
        {1252,
         "a\xFF"
         "b\xE2\x82",
         "a?b?"},                  // invalid UTF-8
        {1252, "a\xCC\x88", "a?"}, // a combining mark stays separate
        {1252, "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(hex(TCodePage::get(c.page).fromUtf8(c.utf8)), hex(c.native)) << c.page << " " << c.utf8;
}

TEST(CodePageConversion, UnknownPageKeepsOnlyAscii) {
    const TCodePage& page = TCodePage::get(4711);
    EXPECT_FALSE(page.isKnown());
    EXPECT_EQ(page.fromUtf8("Ab\xC3\xA4"), "Ab?");
    EXPECT_EQ(page.toUtf8("Ab\xE4"), "Ab\xEF\xBF\xBD");
    EXPECT_EQ(&TCodePage::get(4711), &page); // shared
}

TEST(CodePageLanguage, LocaleNamesGiveLanguageIdentifiersAndCodePages) {
    struct TCase {
        const char* locale;
        uint16_t language;
        uint16_t ansi;
        uint16_t oem;
    };
    const TCase cases[] = {
        {"de_DE.UTF-8", 1031, 1252, 850},
        {"en_US.UTF-8", 1033, 1252, 850},
        {"ru_RU.UTF-8", 1049, 1251, 866},
        {"uk_UA", 1058, 1251, 866},
        {"bg_BG.UTF-8", 1026, 1251, 866},
        {"be_BY.UTF-8", 1059, 1251, 866},
        {"mk_MK.UTF-8", 1071, 1251, 866},
        {"kk_KZ.UTF-8", 1087, 1251, 866},
        {"ky_KG.UTF-8", 1088, 1251, 866},
        {"tt_RU.UTF-8", 1092, 1251, 866},
        {"mn_MN.UTF-8", 1104, 1251, 866},
        {"sr_RS.UTF-8", 3098, 1251, 855},
        {"sr_RS.UTF-8@latin", 2074, 1252, 850},
        {"az_AZ.UTF-8", 1068, 1252, 850},
        {"az_AZ@cyrillic", 2092, 1251, 866},
        {"uz_UZ.UTF-8@cyrillic", 2115, 1251, 866},
        {"uz_UZ.UTF-8", 1091, 1252, 850},
        {"zh_CN.UTF-8", 2052, 936, 936},
        {"zh.GB18030", 4, 936, 936},
        {"zh_TW.UTF-8", 1028, 1252, 850},
        {"C.UTF-8", 0, 1252, 850},
        {"POSIX", 0, 1252, 850},
        {"", 0, 1252, 850},
        {"xx_YY", 0, 1252, 850},
    };
    for (const TCase& c : cases) {
        const uint16_t language = languageIdOfLocale(c.locale);
        EXPECT_EQ(language, c.language) << c.locale;
        EXPECT_EQ(ansiCodePageOf(language), c.ansi) << c.locale;
        EXPECT_EQ(oemCodePageOf(language), c.oem) << c.locale;
    }
}

TEST(CodePageLanguage, PinnedSystemLanguageDecidesTheSystemCodePages) {
    const uint16_t original = systemLanguageId();
    setSystemLanguageId(1049);
    EXPECT_EQ(systemLanguageId(), 1049);
    EXPECT_EQ(ansiCodePage(), 1251);
    EXPECT_EQ(oemCodePage(), 866);
    setSystemLanguageId(2052);
    EXPECT_EQ(ansiCodePage(), 936);
    setSystemLanguageId(original);
    EXPECT_EQ(systemLanguageId(), original);
}

} // namespace
} // namespace vx
