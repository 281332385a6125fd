#include "core/UParser.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "platform/CodePage.h"

namespace vx {
namespace {

constexpr int32_t ENCODING_1251 = ENCODING_CYRILLIC;
constexpr int32_t ENCODING_1252 = ENCODING_WESTERN;
constexpr int32_t ENCODING_936 = ENCODING_CHINESE;

// A parser over a copy of Abytes in memory.
std::unique_ptr<TParser> parserOn(std::string_view Abytes, int32_t Adecoding = DECODING_UTF8,
                                  int32_t AbufferSize = TParser::DEFAULT_BUFFER_SIZE,
                                  int32_t Aencoding = ENCODING_1252) {
    auto data = std::make_unique<uint8_t[]>(Abytes.size() + 1);
    std::memcpy(data.get(), Abytes.data(), Abytes.size());
    auto stream = std::make_unique<TDataStreamHeap>(std::move(data), static_cast<int64_t>(Abytes.size()), 0);
    return std::make_unique<TParser>(std::move(stream), Adecoding, Aencoding, AbufferSize);
}

// Every character up to and including the line feed that closes the input.
std::u32string readAll(TParser& Aparser) {
    std::u32string chars;
    while (!Aparser.atEnd())
        chars.push_back(Aparser.getChar());
    chars.push_back(Aparser.sneakChar());
    return chars;
}

// Every line of the input, read as a caller of getLine and skipLine does.
std::vector<std::string> readLines(TParser& Aparser) {
    std::vector<std::string> lines;
    while (!Aparser.atEnd()) {
        lines.push_back(Aparser.getLine());
        Aparser.skipLine();
    }
    return lines;
}

// What Python writes for Ascript, which finds the bytes of Ainput as bytes.fromhex(sys.argv[1]).
std::string pythonOutput(const std::string& Ascript, std::string_view Ainput) {
    return test::runPython("import sys\n" + Ascript + "\n", {test::hex(Ainput)});
}

// Restores the program-wide separators that a test changed.
class TParserSeparators : public ::testing::Test {
protected:
    void TearDown() override { TParser::setCardFileVersion7(); }
};

TEST(TParserDecoding, BytesBecomeCharacters) {
    struct TCase {
        const char* name;
        std::string bytes;
        int32_t decoding;
        std::u32string chars; // without the closing line end
    };
    const TCase cases[] = {
        {"ascii", "ab 1", DECODING_UTF8, U"ab 1"},
        {"utf8 two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", DECODING_UTF8,
         U"\u00E4\u20AC\U0001F600"},
        {"stray continuation byte", "a\x80z", DECODING_UTF8, U"a\u0080z"},
        // Latin-1 text read as UTF-8: the lead byte stands alone and the line end survives
        {"broken sequence keeps the line end", "\xE9\r\nx", DECODING_UTF8, U"\u00E9\r\nx"},
        {"lead byte cut off by the end", "a\xE2\x82", DECODING_UTF8, U"a\u00E2\u0082"},
        // an overlong line feed or quote must not end a line or a quoted stretch
        {"overlong forms", "\xC0\x8A\xE0\x80\xA2", DECODING_UTF8, U"\u00C0\u008A\u00E0\u0080\u00A2"},
        {"surrogate and beyond U+10FFFF", "\xED\xA0\x80\xF4\x90\x80\x80", DECODING_UTF8,
         U"\u00ED\u00A0\u0080\u00F4\u0090\u0080\u0080"},
        {"replacement character is one", "\xEF\xBF\xBD", DECODING_UTF8, U"\uFFFD"},
        {"ucs2", std::string("a\0\xE4\0\xAC\x20", 6), DECODING_UCS2, U"a\u00E4\u20AC"},
        {"ucs2 surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), DECODING_UCS2, U"\U0001F600"},
        {"ucs2 odd last byte", std::string("a\0b", 3), DECODING_UCS2, U"ab"},
        {"code page 1252", "\xE4\x80", DECODING_CODEPAGE, U"\u00E4\u20AC"},
        {"unknown decoding", "ab", 9, std::u32string(2, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = parserOn(c.bytes, c.decoding);
        EXPECT_EQ(readAll(*parser), c.chars + U"\r\n");
    }
}

// Python's UTF-8 decoder judges which bytes form characters; every byte it refuses is
// read as the character of its own value, as the parser does.
TEST(TParserDecoding, Utf8AgreesWithPython) {
    // Valid forms of every length mixed with stray, cut, overlong and out-of-range bytes.
    std::string bytes;
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return seed >> 8;
    };
    for (int i = 0; i < 3000; ++i) {
        switch (next() % 4) {
        case 0:
            bytes += static_cast<char>(0x80 + next() % 0x80);
            break;
        case 1:
            bytes += static_cast<char>(next() % 0x80);
            break;
        default: {
            const char32_t limits[] = {0x800, 0x10000, 0x110000};
            appendUtf8(bytes, 0x80 + next() % (limits[next() % 3] - 0x80));
            break;
        }
        }
    }
    const std::string decoded = pythonOutput(
        "import codecs; codecs.register_error('byte', lambda e: (chr(e.object[e.start]), e.start + 1)); "
        "print(' '.join('%x' % ord(c) for c in bytes.fromhex(sys.argv[1]).decode('utf-8', 'byte')))",
        bytes);
    std::u32string expected;
    std::istringstream codes(decoded);
    for (uint32_t code; codes >> std::hex >> code;)
        expected.push_back(code);
    ASSERT_GT(expected.size(), 2000u);
    for (const int32_t size : {TParser::MIN_BUFFER_SIZE, 5, 7, TParser::DEFAULT_BUFFER_SIZE}) {
        SCOPED_TRACE(size);
        auto parser = parserOn(bytes, DECODING_UTF8, size);
        EXPECT_EQ(readAll(*parser), expected + U"\r\n");
    }
}

TEST(TParserDecoding, ByteOrderMarkOverridesTheDecoding) {
    struct TCase {
        const char* name;
        std::string bytes;
        int32_t decoding; // found
        std::string line;
    };
    const TCase cases[] = {
        {"utf-8 mark", "\xEF\xBB\xBF\xC3\xA4x", DECODING_UTF8, "\xC3\xA4x"},
        {"utf-16 little-endian mark", std::string("\xFF\xFE\xE4\0x\0", 6), DECODING_UCS2, "\xC3\xA4x"},
        // big-endian text has no mark of its own here: its bytes are read as they are
        {"big-endian mark is text", "\xFE\xFF", DECODING_CODEPAGE, "\xC3\xBE\xC3\xBF"},
        {"half a mark is text", "\xEF\xBB", DECODING_CODEPAGE, "\xC3\xAF\xC2\xBB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = parserOn(c.bytes, DECODING_CODEPAGE);
        EXPECT_EQ(parser->decoding(), c.decoding);
        EXPECT_EQ(parser->getLine(), c.line);
        // the mark is found again after a reset
        parser->reset();
        EXPECT_EQ(parser->getLine(), c.line);
    }
}

// Decoding must not depend on where the buffer happens to be refilled: every buffer size
// from the smallest up splits the multi-byte characters and tokens at every offset.
TEST(TParserDecoding, BufferBoundariesInsideCharactersAndTokens) {
    const std::string utf8 = "\xEF\xBB\xBF"
                             "# \xC3\xA4\xC3\xB6 comment\r\n"
                             "VERSION 8000\n"
                             "pt\xE2\x82\xAC"
                             "1;12,5;\"a;\xF0\x9F\x98\x80\";x\r\n"
                             "last";
    std::string ucs2 = "\xFF\xFE";
    for (const char c : std::string("ab\r\nc\xE4")) {
        ucs2.push_back(c);
        ucs2.push_back(0);
    }
    ucs2 += std::string("\x3D\xD8\x00\xDE\n\0z\0", 8);

    for (const std::string* text : std::initializer_list<const std::string*>{&utf8, &ucs2}) {
        auto reference = parserOn(*text);
        const std::u32string expected = readAll(*reference);
        // sizes below the smallest one are raised to it
        for (int32_t size = -1; size <= 24; ++size) {
            SCOPED_TRACE(size);
            auto parser = parserOn(*text, DECODING_UTF8, size);
            EXPECT_EQ(readAll(*parser), expected);
        }
    }

    // the same through the card-file readers and column reads
    for (int32_t size = TParser::MIN_BUFFER_SIZE; size <= 24; ++size) {
        SCOPED_TRACE(size);
        auto parser = parserOn(utf8, DECODING_UTF8, size);
        ASSERT_TRUE(parser->evalCardVersion());
        EXPECT_EQ(parser->version(), "8000");
        EXPECT_EQ(parser->lineNumber(), 3);
        EXPECT_EQ(parser->getToChars(";"), "pt\xE2\x82\xAC"
                                           "1");
        parser->skipChar();
        EXPECT_EQ(parser->getFloat(), 12.0); // "." separator: the comma ends the number
        parser->skipChar();
        EXPECT_EQ(parser->getInt(), 5);
        parser->skipChar();
        EXPECT_EQ(parser->getToCharsLimiter(";", U'"'), "\"a;\xF0\x9F\x98\x80\"");
    }
}

TEST(TParserInput, EmptyStreamEndsWithOneLineEnd) {
    auto parser = parserOn("");
    EXPECT_TRUE(parser->streamEnd());
    EXPECT_EQ(parser->sneakChar(), U'\r');
    EXPECT_FALSE(parser->atEnd());
    EXPECT_EQ(parser->getChar(), U'\r');
    EXPECT_EQ(parser->sneakChar(), U'\n');
    EXPECT_TRUE(parser->atEnd());
    EXPECT_EQ(parser->lineNumber(), 1);
    try {
        parser->getChar();
        FAIL() << "no error past the end";
    } catch (const EParserError& e) {
        EXPECT_STREQ(e.what(), "Reading after unexpected streamend.");
    }
    // a failed read changes nothing
    EXPECT_EQ(parser->sneakChar(), U'\n');
    EXPECT_EQ(parser->lineNumber(), 1);
    EXPECT_THROW(parser->getCharsCnt(1), EParserError);
    // readers without an end test rely on the exception to stop
    EXPECT_THROW(parser->getToChars("x"), EParserError);
}

// A stream that marks its values with flag bytes has one in front of every block a
// refill reads, whatever was left over from the block before; a refused block ends the
// input and leaves the stream's error. Reading character by character refills before
// the buffer is used up.
TEST(TParserInput, StreamsWithValueFlags) {
    struct TCase {
        const char* name;
        std::string bytes;
        int32_t bufferSize;
        std::u32string chars; // without the closing line end
        int32_t error;
    };
    const TCase cases[] = {
        {"one block", std::string("\0abc", 4), TParser::DEFAULT_BUFFER_SIZE, U"abc", 0},
        {"refused block", "\1abc", TParser::DEFAULT_BUFFER_SIZE, U"", RESULT_READ_SHORT},
        {"blocks of the buffer size", std::string("\0abcd\0efgh\0ij", 13), 4, U"abcdefghij", 0},
        {"a character across blocks", std::string("\0abc\xC3\0\xA4xyz\0!", 12), 4, U"abc\u00E4xyz!", 0},
        {"refused second block", std::string("\0abcd\2efgh", 10), 4, U"abcd", RESULT_READ_SHORT},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDataStreamHeap stream(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), STREAM_FLAG_VALUEFLAGS);
        TParser parser(stream, DECODING_UTF8, ENCODING_1252, c.bufferSize);
        EXPECT_EQ(readAll(parser), c.chars + U"\r\n");
        EXPECT_TRUE(parser.streamEnd());
        EXPECT_EQ(stream.error(), c.error);
    }
}

TEST(TParserInput, LineEndsAndLineNumbers) {
    struct TCase {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const TCase cases[] = {
        {"cr lf", "a b\r\nc\r\n", {"a b", "c", ""}},
        {"lf", "a b\nc\n", {"a b", "c", ""}},
        {"last line without a line end", "a b\r\nc", {"a b", "c"}},
        {"several line feeds count as one step", "a\n\n\nb", {"a", "b"}},
        {"empty", "", {""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = parserOn(c.text);
        EXPECT_EQ(readLines(*parser), c.lines);
    }

    auto parser = parserOn("a\r\nb\n\nc");
    parser->skipLine();
    EXPECT_EQ(parser->lineNumber(), 2);
    parser->skipLine();
    EXPECT_EQ(parser->lineNumber(), 4);
    EXPECT_EQ(parser->getLine(), "c");
    parser->skipLine(); // stops in front of the closing line feed
    EXPECT_TRUE(parser->atEnd());
    EXPECT_EQ(parser->lineNumber(), 4);

    // reads and skips that run over line feeds count them
    auto across = parserOn("a\nb\r\nc x\n\n\ny\nz");
    EXPECT_EQ(across->getToChars("x"), "a\nb\r\nc ");
    EXPECT_EQ(across->lineNumber(), 3);
    across->skiptoChars("z");
    EXPECT_EQ(across->lineNumber(), 7);
}

TEST(TParserInput, SkipCommentPassesCommentAndEmptyLines) {
    auto parser = parserOn("# one\r\n\r\n* two\n| three\n\n  data # not a comment\n");
    parser->skipComment();
    EXPECT_EQ(parser->lineNumber(), 6);
    EXPECT_EQ(parser->getLine(), "  data # not a comment");
    // only comments: stops at the end instead of reading past it
    auto comments = parserOn("#a\n#b");
    comments->skipComment();
    EXPECT_TRUE(comments->atEnd());
}

TEST(TParserInput, SkipsWithAnEndTestStopAtTheEnd) {
    auto parser = parserOn("aaab");
    parser->skipChars("a");
    EXPECT_EQ(parser->sneakChar(), U'b');
    parser->skiptoChars("x"); // never found
    EXPECT_TRUE(parser->atEnd());
    parser->skipChars("\r\n");
    EXPECT_TRUE(parser->atEnd());
}

TEST(TParserInput, ReadsByCountIdentAndValue) {
    auto parser = parserOn("\xC3\xA4\xC3\xB6xyz\tident rest 'single' \"dou ble\" plain");
    EXPECT_EQ(parser->getCharsCnt(3), "\xC3\xA4\xC3\xB6x"); // counts characters, not bytes
    parser->skipCharsCnt(2);
    parser->skipSpace();
    EXPECT_EQ(parser->getIdent(), "ident");
    parser->skipSpace();
    EXPECT_EQ(parser->getChars("erst"), "rest");
    parser->skipSpace();
    EXPECT_EQ(parser->getValue(), "single");
    parser->skipSpace();
    EXPECT_EQ(parser->getValue(), "dou ble");
    EXPECT_EQ(parser->sneakChar(), U' ');
    parser->skipSpace();
    EXPECT_EQ(parser->getValue(), ""); // not quoted: the first character is dropped
    EXPECT_EQ(parser->getIdent(), "lain");
}

TEST(TParserInput, QuotedStretchesHideTheStopCharacters) {
    struct TCase {
        const char* name;
        std::string text;
        std::string limiters;
        std::string token;
    };
    const TCase cases[] = {
        {"double quotes", "\"a,b\",c", "\"'", "\"a,b\""},
        {"single quotes", "'a,b',c", "\"'", "'a,b'"},
        {"apostrophe inside double quotes", "\"O'Neil, J\",c", "\"'", "\"O'Neil, J\""},
        {"quotes in the middle", "x\"a,b\"y,c", "\"'", "x\"a,b\"y"},
        {"stretch across a line end", "\"a\nb\",c", "\"", "\"a\nb\""},
        {"no quotes", "a,b", "\"'", "a"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = parserOn(c.text);
        EXPECT_EQ(parser->getToCharsLimiter(",", c.limiters), c.token);
        EXPECT_EQ(parser->sneakChar(), U',');
    }
    // an unclosed stretch runs into the end of the input
    auto parser = parserOn("\"a,b");
    EXPECT_THROW(parser->getToCharsLimiter(",\n", U'"'), EParserError);
}

TEST_F(TParserSeparators, ColumnsFollowTheColumnSeparator) {
    auto parser = parserOn("a b,\"c,d\" , e f\t'g h';x\r\nnext");
    EXPECT_EQ(parser->getColumn(), "a");
    parser->skipColumn();
    EXPECT_EQ(parser->getColumn(), "b");
    parser->skipColumn();
    EXPECT_EQ(parser->getColumnLimiter(), "\"c,d\"");
    parser->skipColumn();
    EXPECT_EQ(parser->getColumnWithSpace(), "e f");
    parser->skipColumn();
    EXPECT_EQ(parser->getColumnLimiterWithSpace(), "'g h';x");
    parser->skipColumnLine();
    EXPECT_EQ(parser->lineNumber(), 2);
    EXPECT_EQ(parser->getColumn(), "next");
    parser->skipColumnLine(); // stops at the end
    EXPECT_TRUE(parser->atEnd());

    TParser::setCardFileVersion8();
    auto csv = parserOn("1,5;2 3;x\r\ny");
    EXPECT_EQ(csv->getColumn(), "1,5");
    csv->skipCSVColumn();
    EXPECT_EQ(csv->getColumnWithSpace(), "2 3");
    csv->skipCSVColumn();
    csv->skipCSVColumn(); // no separator left: runs to the end
    EXPECT_TRUE(csv->atEnd());
}

TEST_F(TParserSeparators, NumbersFollowTheDecimalSeparator) {
    struct TCase {
        bool version8;
        std::string text;
        double value;
        char32_t next; // the character after the number
    };
    const TCase cases[] = {
        {false, "  1.5 ", 1.5, U' '}, {false, "\t-2.5E3;", -2500.0, U';'}, {false, "1,5", 1.0, U','},
        {false, "x", 0.0, U'x'},      {false, "1.2.3", 0.0, U'\r'},        {true, "1,5;", 1.5, U';'},
        {true, "1.5", 1.0, U'.'},     {true, "-0,25e1", -2.5, U'\r'},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.version8)
            TParser::setCardFileVersion8();
        else
            TParser::setCardFileVersion7();
        auto parser = parserOn(c.text);
        EXPECT_EQ(parser->getFloat(), c.value);
        EXPECT_EQ(parser->sneakChar(), c.next);
    }

    auto parser = parserOn("12.5x");
    EXPECT_EQ(parser->getFloat("0123456789"), 12.0);
    EXPECT_EQ(parser->str(), "12");
}

TEST(TParserNumbers, IntegersReadDecimalAndUpperCaseHexadecimal) {
    struct TCase {
        std::string text;
        int32_t value;
        char32_t next;
    };
    const TCase cases[] = {
        {" 42 ", 42, U' '}, {"$1F", 31, U'\r'}, {"1f", 1, U'f'},
        {"-7;", -7, U';'},  {"G", 0, U'G'},     {"1-2", 0, U'\r'},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto parser = parserOn(c.text);
        EXPECT_EQ(parser->getInt(), c.value);
        EXPECT_EQ(parser->sneakChar(), c.next);
    }
}

TEST_F(TParserSeparators, CardFileLayoutsSwitchTheProgramWideSeparators) {
    TParser::setCardFileVersion8();
    EXPECT_EQ(getDecimalSeparator(), ',');
    EXPECT_EQ(getColumnSeparator(), ';');
    TParser::setCardFileVersion7();
    EXPECT_EQ(getDecimalSeparator(), '.');
    EXPECT_EQ(getColumnSeparator(), ',');
}

// Both readers leave the parser on the first line after what they found, and where it was
// when they found nothing.
TEST(TParserCardFile, VersionLineAndHeaderBlock) {
    using TRead = bool (TParser::*)();
    const TRead version = &TParser::evalCardVersion;
    const TRead header = &TParser::evalCardHeader;
    struct TCase {
        const char* name;
        TRead read;
        std::string text;
        bool found;
        std::string version;
        std::string next; // the line read after the call
        int64_t line;
    };
    const TCase cases[] = {
        {"version after comments", version, "# made by hand\r\n\r\n* x\r\nVERSION 8000\r\n\r\ndata", true,
         "8000", "", 5},
        {"version of name characters only", version, "  VERSION\t7.1-b:x_Y (beta)\nrow", true, "7.1-b:x_Y",
         "row", 2},
        {"version after a blank line", version, "   \nVERSION 8000\nrow", true, "8000", "row", 3},
        {"no version line", version, "# c\n1 2 3\n", false, "", "# c", 1},
        {"lower case is no version", version, "version 8000\n", false, "", "version 8000", 1},
        {"version of an empty input", version, "", false, "", "", 1},
        {"closed header", header,
         "DATEIHEADER-----\r\n  VERSION \"8000\"\r\n  made by: x-y\r\nDATEIHEADER-----\r\n1 2", true, "8000",
         "1 2", 5},
        {"file header after comments", header, "# c\nFILEHEADER\n\tVERSION 7.5 \nFILEHEADER--end\nrow", true,
         "7.5", "row", 5},
        {"header never closed", header, "DATEIHEADER\r\nVERSION \"8000\"\r\nfoo", true, "8000", "", 3},
        {"a version line never closes the header", header, "FILEHEADER\nVERSION FILEHEADER\nFILEHEADER\nrow",
         true, "FILEHEADER", "row", 4},
        {"no header", header, "VERSION 8000\nrow", false, "", "VERSION 8000", 1},
        {"no header after comments", header, "# c\n\nrow", false, "", "# c", 1},
        {"header name must stand alone", header, "DATEIHEADERS\nrow", false, "", "DATEIHEADERS", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = parserOn(c.text);
        EXPECT_EQ(((*parser).*c.read)(), c.found);
        EXPECT_EQ(parser->version(), c.version);
        EXPECT_EQ(parser->lineNumber(), c.line);
        EXPECT_EQ(parser->getLine(), c.next);
    }
}

TEST(TParserPositions, ReturnToARememberedCharacter) {
    const std::string text = "ab\r\n\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80x\nlast";
    for (const int32_t size : {TParser::MIN_BUFFER_SIZE, 5, 7, TParser::DEFAULT_BUFFER_SIZE}) {
        SCOPED_TRACE(size);
        auto parser = parserOn(text, DECODING_UTF8, size);
        parser->skipLine();
        std::vector<TParserPosition> positions;
        std::u32string chars;
        while (!parser->atEnd()) {
            positions.push_back(parser->getPosition());
            chars.push_back(parser->getChar());
        }
        // every character, multi-byte ones included, is found again where it was
        for (size_t i = 0; i < positions.size(); ++i) {
            SCOPED_TRACE(i);
            parser->setPosition(positions[i]);
            EXPECT_EQ(parser->lineNumber(), positions[i].linenumber);
            EXPECT_EQ(parser->getPosition().streampos, positions[i].streampos);
            EXPECT_EQ(readAll(*parser), chars.substr(i) + U"\n");
        }
        EXPECT_EQ(positions.front().streampos, 4);
        EXPECT_EQ(positions.front().linenumber, 2);
    }

    auto ucs2 = parserOn(std::string("\xFF\xFEx\0y\0", 6), DECODING_UTF8);
    ucs2->skipChar();
    const TParserPosition position = ucs2->getPosition();
    EXPECT_EQ(position.streampos, 4);
    ucs2->getLine();
    ucs2->setPosition(position);
    EXPECT_EQ(ucs2->getLine(), "y");
}

// Line numbers do not stop or wrap at 32 bits.
TEST(TParserPositions, LineNumbersBeyond32Bits) {
    auto parser = parserOn("a\nb");
    parser->setPosition(TParserPosition{1, INT32_MAX});
    EXPECT_EQ(parser->getChar(), U'\n');
    EXPECT_EQ(parser->lineNumber(), int64_t{INT32_MAX} + 1);
    EXPECT_EQ(parser->getPosition().linenumber, int64_t{INT32_MAX} + 1);
}

TEST(TParserPositions, ResetBufferGoesOnWhereTheStreamStands) {
    auto parser = parserOn("abc\ndef");
    parser->getLine();
    parser->resetBuffer(); // the whole text is buffered already: the stream stands at its end
    EXPECT_EQ(parser->sneakChar(), U'\0');
    EXPECT_EQ(parser->str(), "");
    EXPECT_EQ(parser->getChar(), U'\0');
    EXPECT_EQ(parser->sneakChar(), U'\r');
    EXPECT_EQ(parser->getPosition().streampos, 7);
    parser->reset();
    EXPECT_EQ(parser->getLine(), "abc");
}

// Pins the system language for one test, which chooses the OEM code page.
class TParserSystemLanguage : public ::testing::Test {
protected:
    void TearDown() override { setSystemLanguageId(m_saved); }
    const uint16_t m_saved = systemLanguageId();
};

// Byte sequences of the code pages come from python3's codecs, an independent source.
TEST_F(TParserSystemLanguage, DecodesWhatPythonEncodes) {
    struct TCase {
        const char* codec;
        int32_t decoding;
        int32_t encoding;
        uint16_t language; // for the OEM code page
        const char* text;  // UTF-8
    };
    const TCase cases[] = {
        {"cp1252", DECODING_CODEPAGE, ENCODING_1252, 1031,
         "Stra\xC3\x9F"
         "e \xE2\x82\xAC 5"},
        {"cp1251", DECODING_CODEPAGE, ENCODING_1251, 1031,
         "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 1"},
        {"gbk", DECODING_CODEPAGE, ENCODING_936, 1031, "\xE5\x8C\x97\xE4\xBA\xAC x\xE4\xB8\xAD"},
        {"cp850", DECODING_OEM, ENCODING_1252, 1031,
         "Stra\xC3\x9F"
         "e \xC3\xA4"},
        {"cp866", DECODING_OEM, ENCODING_1252, 1049, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 1"},
        // the pairs of a double-byte OEM code page stay whole whatever the encoding
        {"gbk", DECODING_OEM, ENCODING_1252, 2052, "\xE5\x8C\x97\xE4\xBA\xAC x\xE4\xB8\xAD"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.codec);
        setSystemLanguageId(c.language);
        const std::string bytes = pythonOutput(
            std::string("sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]).decode('utf-8').encode('") +
                c.codec + "'))",
            std::string(c.text) + "\n");
        ASSERT_NE(bytes, std::string(c.text) + "\n"); // really converted

        for (const int32_t size : {TParser::MIN_BUFFER_SIZE, TParser::DEFAULT_BUFFER_SIZE}) {
            auto parser = parserOn(bytes, c.decoding, size, c.encoding);
            EXPECT_EQ(parser->getLine(), c.text);
        }
    }
}

TEST(TParserFiles, ReadsAFileAndAMissingFileAsEmpty) {
    const test::TTempDir folder;
    const std::string path = folder.write("card.txt", "\xEF\xBB\xBFVERSION 8000\r\n1;2\r\n");
    {
        TParser parser(path, DECODING_CODEPAGE, ENCODING_1252);
        EXPECT_EQ(parser.decoding(), DECODING_UTF8);
        EXPECT_TRUE(parser.evalCardVersion());
        EXPECT_EQ(parser.version(), "8000");
        EXPECT_EQ(parser.getLine(), "1;2");
    }
    std::filesystem::remove(path);

    TParser missing(path, DECODING_UTF8, ENCODING_1252);
    EXPECT_EQ(missing.sneakChar(), U'\r');
    EXPECT_TRUE(missing.streamEnd());
}

} // namespace
} // namespace vx
