/*
 * Tests the encoder against fixed byte values and against Python's codecs, covering encoding
 * numbers, the default encoding, sharing, whole texts, single characters, broken UTF-8 and the OEM
 * page. The shared encoders outlive a single test, so an encoder may have been made under another
 * system language than the one a test pins. Tests that depend on the language therefore pin it
 * themselves, for one scope at a time.
 */
#include "core/UEncodingEncoder.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "platform/CodePage.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(TEncodingEncoder, EncodingNumbersCodePagesAndUnitLengths) {
    struct TCase {
        int32_t encoding;
        uint16_t codepage;
        uint16_t lengthOfHighByte; // of byte 0x81
    };
    // The numbers 0, 7 and -1 name no encoding and must fall back to page 1252 with one byte per
    // character.
    const TCase cases[] = {{1, 1251, 1}, {2, 1252, 1}, {3, 936, 2},
                           {0, 1252, 1}, {7, 1252, 1}, {-1, 1252, 1}};
    for (const TCase& c : cases) {
        EXPECT_EQ(TEncodingEncoder::getCodePage(c.encoding), c.codepage) << c.encoding;
        EXPECT_EQ(TEncodingEncoder::getNativeLength(c.encoding, 0x81), c.lengthOfHighByte) << c.encoding;
        EXPECT_EQ(TEncodingEncoder::getNativeLength(c.encoding, 0x41), 1) << c.encoding;
        EXPECT_EQ(TEncodingEncoder::getEncoder(c.encoding)->codePage(), c.codepage) << c.encoding;
    }
    // 0x80 is a character of its own (the euro sign) even in the double-byte encoding.
    EXPECT_EQ(TEncodingEncoder::getNativeLength(ENCODING_CHINESE, 0x80), 1);
    EXPECT_EQ(TEncodingEncoder::getDecodingLength(DECODING_UCS2), 2);
    // The 0 stands for an unknown decoding, which counts one byte per unit like the others here.
    for (int32_t decoding : {DECODING_UTF8, DECODING_CODEPAGE, DECODING_OEM, 0})
        EXPECT_EQ(TEncodingEncoder::getDecodingLength(decoding), 1) << decoding;
}

TEST(TEncodingEncoder, DefaultEncodingFollowsTheSystemLanguage) {
    struct TCase {
        uint16_t language;
        int32_t encoding;
    };
    const TCase cases[] = {{1049, ENCODING_CYRILLIC}, {1058, ENCODING_CYRILLIC}, {3098, ENCODING_CYRILLIC},
                           {2115, ENCODING_CYRILLIC}, {1031, ENCODING_WESTERN},  {1033, ENCODING_WESTERN},
                           {0, ENCODING_WESTERN},     {2052, ENCODING_CHINESE},  {4, ENCODING_CHINESE},
                           {1028, ENCODING_WESTERN}};
    for (const TCase& c : cases) {
        // Lives for one pass of the loop, so each case sees its own language. The default encoding
        // is worked out anew at each call, so no earlier result can leak in.
        TPinnedLanguage pinned(c.language);
        EXPECT_EQ(TEncodingEncoder::getDefaultEncoding(), c.encoding) << c.language;
    }
}

TEST(TEncodingEncoder, EncodersAreSharedPerEncodingNumber) {
    TEncodingEncoder* first = TEncodingEncoder::getEncoder(ENCODING_WESTERN);
    EXPECT_EQ(TEncodingEncoder::getEncoder(ENCODING_WESTERN), first);
    EXPECT_NE(TEncodingEncoder::getEncoder(ENCODING_CYRILLIC), first);
    // Another number with the same code page is an encoder of its own.
    TEncodingEncoder* other = TEncodingEncoder::getEncoder(9);
    // Numbers 9 and 2 both lead to page 1252, but the shared list is searched by number.
    EXPECT_NE(other, first);
    EXPECT_EQ(other->encoding(), 9);
    // Only sets the caller's pointer to null. The overload without an argument would destroy the
    // shared encoders, including the one "first" points to.
    TEncodingEncoder::freeEncoder(other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(TEncodingEncoder::getEncoder(9)->encoding(), 9);
}

// Texts with characters that each code page has and lacks, judged by Python's codecs.
TEST(TEncodingEncoder, TextRoundTripsAgreeWithPython) {
    struct TCase {
        int32_t encoding;
        const char* codec;
    };
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" would be read as part of it.
    const std::string text = "Stra\xC3\x9F"
                             "e \xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C "         // German, Russian
                             "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA4\xC3\xB6 \xC2\xB0 " // Chinese, umlauts
                             "\xF0\x9F\x98\x80 end";                               // outside the BMP
    const TCase cases[] = {
        {ENCODING_CYRILLIC, "cp1251"}, {ENCODING_WESTERN, "cp1252"}, {ENCODING_CHINESE, "gbk"}};
    for (const TCase& c : cases) {
        const TEncodingEncoder* encoder = TEncodingEncoder::getEncoder(c.encoding);
        const std::string native = encoder->getNativeString(text);
        const std::string expected = pythonEncodeHex(text, c.codec);
        EXPECT_EQ(hex(native), expected) << c.codec;
        // Decoding gives the text back with "?" where characters were missing.
        EXPECT_EQ(encoder->getUnicodeString(native), encoder->getUnicodeString(fromHex(expected))) << c.codec;
        // Compared as native bytes rather than with the original text, since characters the page
        // lacks have already become "?". Those question marks must survive a second pass
        // unchanged.
        EXPECT_EQ(encoder->getNativeString(encoder->getUnicodeString(native)), native) << c.codec;
    }
    // A fixed expectation that needs no Python: D6 D0 gives U+4E2D and CE C4 gives U+6587.
    EXPECT_EQ(TEncodingEncoder::getEncoder(ENCODING_CHINESE)->getUnicodeString("\xD6\xD0\xCE\xC4"),
              "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(TEncodingEncoder, SingleCharacters) {
    const TEncodingEncoder* western = TEncodingEncoder::getEncoder(ENCODING_WESTERN);
    const TEncodingEncoder* cyrillic = TEncodingEncoder::getEncoder(ENCODING_CYRILLIC);
    const TEncodingEncoder* chinese = TEncodingEncoder::getEncoder(ENCODING_CHINESE);
    EXPECT_EQ(western->getUnicode1(0xE4), 0x00E4);
    EXPECT_EQ(western->getUnicode1(0x80), 0x20AC);
    EXPECT_EQ(western->getUnicode1(0x81), 0xFFFD); // undefined in 1252
    EXPECT_EQ(western->getNative(0x00E4), 0xE4);
    EXPECT_EQ(western->getNative(0x0416), '?');
    EXPECT_EQ(western->getNative(0xD83D), '?'); // half a surrogate pair
    // Without a lead byte, the first byte of the pair is read alone.
    EXPECT_EQ(western->getUnicode2(0x41E4), 0x00E4);
    EXPECT_EQ(cyrillic->getUnicode1(0xC6), 0x0416);
    EXPECT_EQ(cyrillic->getNative(0x0416), 0xC6);
    // The first byte is in the low half: D6 D0 is the character for "middle".
    EXPECT_EQ(chinese->getUnicode2(0xD0D6), 0x4E2D);
    EXPECT_EQ(chinese->getUnicode1(0xD6), 0xFFFD); // a lead byte alone
    EXPECT_EQ(chinese->getUnicode1(0x41), 'A');
    EXPECT_EQ(chinese->getNative(0x4E2D), '?'); // needs two bytes
    // Page 936 has the euro sign as the single byte 0x80, so it fits the one-byte result, unlike
    // the character above.
    EXPECT_EQ(chinese->getNative(0x20AC), 0x80);
}

TEST(TEncodingEncoder, InvalidUtf8GivesQuestionMarksOrReplacementCharacters) {
    // Split before "b" because that letter is a hex digit too and would join the escape.
    const std::string broken = "a\xC3"
                               "b\xFF\xE2\x82";
    // Three faults give three marks: C3 lacks its second byte, FF can start no sequence, and E2 82
    // is a three-byte sequence cut short, which counts once.
    EXPECT_EQ(TEncodingEncoder::getEncoder(ENCODING_WESTERN)->getNativeString(broken), "a?b??");
    EXPECT_EQ(TEncodingEncoder::getEncoder(ENCODING_CHINESE)->getNativeString(broken), "a?b??");
    EXPECT_EQ(TEncodingEncoder::getStringUTF8(broken), "a\xEF\xBF\xBD"
                                                       "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(TEncodingEncoder::getStringUTF8("\xC3\xA4"), "\xC3\xA4");
    EXPECT_EQ(TEncodingEncoder::getEncoder(ENCODING_WESTERN)->getNativeString(""), "");
    EXPECT_EQ(TEncodingEncoder::getEncoder(ENCODING_WESTERN)->getUnicodeString(""), "");
}

TEST(TEncodingEncoder, OemCodePageFollowsTheSystemLanguage) {
    const std::string text = "\xC3\xA4\xD0\x96\xE2\x94\x80"; // a umlaut, Zhe, box-drawing line
    struct TCase {
        uint16_t language;
        const char* codec;
    };
    const TCase cases[] = {{1031, "cp850"}, {1049, "cp866"}, {3098, "cp855"}};
    for (const TCase& c : cases) {
        TPinnedLanguage pinned(c.language);
        // The Western encoder serves every language here, which shows that the OEM methods follow
        // the pinned language and not the encoder's own page.
        const TEncodingEncoder* encoder = TEncodingEncoder::getEncoder(ENCODING_WESTERN);
        const std::string oem = encoder->getNativeOEMString(text);
        EXPECT_EQ(hex(oem), pythonEncodeHex(text, c.codec)) << c.codec;
        // Starts from the OEM bytes, because a character missing from the page is already lost in
        // them and the UTF-8 text could not come back.
        EXPECT_EQ(encoder->getNativeOEMString(encoder->getUnicodeOEMString(oem)), oem) << c.codec;
        // The text ends with the box-drawing line, a single byte in these three pages, so the last
        // byte of the result is that character.
        EXPECT_EQ(encoder->getNativeOEM(0x2500), static_cast<uint8_t>(oem.back())) << c.codec;
        EXPECT_EQ(encoder->getUnicodeOEM1(static_cast<uint8_t>(oem.back())), 0x2500) << c.codec;
        // The high half is zero here, and the byte starts no pair in these pages, so it is read
        // alone.
        EXPECT_EQ(encoder->getUnicodeOEM2(static_cast<uint8_t>(oem.back())), 0x2500) << c.codec;
    }
    // Stays pinned to the end of the test, so the OEM page is now a double-byte one.
    TPinnedLanguage chinese(2052);
    const TEncodingEncoder* encoder = TEncodingEncoder::getEncoder(ENCODING_WESTERN);
    // The low half D6 is now a lead byte, so both bytes form one character, though the encoder
    // itself is Western.
    EXPECT_EQ(encoder->getUnicodeOEM2(0xD0D6), 0x4E2D);
    EXPECT_EQ(encoder->getNativeOEMString("\xE4\xB8\xAD"), "\xD6\xD0");
}

} // namespace
} // namespace vx
