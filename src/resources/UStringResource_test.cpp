/*
 * Checks how a table of keyed texts is filled, searched, saved and loaded, and how marks inside a
 * text are replaced by parameters. Texts enter a table from a file, from memory or one by one, and
 * come back by key or by 1-based index. The helper records() turns the indexed view into a list,
 * so whole tables compare in one step. Tests share no state, as they build the tables and streams
 * they need themselves.
 */
#include "resources/UStringResource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"

using namespace vx;

namespace {

// Indexes run from 1 to maxind() inclusive, so an empty table gives an empty list. The pairs keep
// the table's own order, which makes a comparison check the sorting too.
std::vector<std::pair<std::string, std::string>> records(const TDBStringResource& Atable) {
    std::vector<std::pair<std::string, std::string>> result;
    for (int32_t i = 1; i <= Atable.maxind(); ++i) {
        std::string id;
        std::string text;
        Atable.getItemIndId(i, id);
        Atable.getItemIndTxt(i, text);
        result.emplace_back(id, text);
    }
    return result;
}

} // namespace

TEST(DBStringResource, ReadsKeyedTextFileWithCommentsMarksAndLineBreaks) {
    vx::test::TTempDir dir;
    // The last literal is split before its final letter e, because a hex escape takes every hex
    // digit that follows it and would swallow the e.
    const std::string file = dir.write("texts.txt", "# comment\r\n"
                                                    "\r\n"
                                                    "KEY_B ;  Two#lines\r\n"
                                                    "* another comment\n"
                                                    "| and another\n"
                                                    "KEY_A;Text one with a||bar\r\n"
                                                    "KEY_ALONE\r\n"
                                                    "<config a=1>;not a text\n"
                                                    "KEY_EMPTY;\n"
                                                    "KEY_A;a second text for KEY_A\n"
                                                    "\xC3\x84MLAUT;Gr\xC3\xBC\xC3\x9F"
                                                    "e");
    // Only three lines yield a record. A line without a semicolon, one starting with an angle
    // bracket and one with an empty text are dropped, and the second KEY_A loses to the first.
    // Blanks on either side of the semicolon go, and the last line counts without a line break.
    TDBStringResource table;
    ASSERT_TRUE(table.add(file, STRING_FILE_UTF8, true));

    // Sorted by the unsigned key bytes: the UTF-8 lead byte 0xC3 sorts after ASCII.
    const std::vector<std::pair<std::string, std::string>> expected{{"KEY_A", "Text one with a|bar"},
                                                                    {"KEY_B", "Two\nlines"},
                                                                    {"\xC3\x84MLAUT", "Gr\xC3\xBC\xC3\x9F"
                                                                                      "e"}};
    EXPECT_EQ(records(table), expected);

    // The third argument decides about the number sign: true turned it into a line break above,
    // false leaves it as it is.
    TDBStringResource plain;
    plain.add(file, STRING_FILE_UTF8, false);
    EXPECT_EQ(plain.getStringUnicode("KEY_B"), "Two#lines");
}

TEST(DBStringResource, ReadsEightBitFilesInTheirCodePage) {
    TDBStringResource table;
    table.addText("CYR;\xCF\xF0\xE8\xE2\xE5\xF2\n", ENCODING_CYRILLIC, false);
    // Lookups answer in UTF-8 whatever the source's code page: byte 0xCF comes back as 0xD0 0x9F,
    // so six bytes become twelve.
    EXPECT_EQ(table.getStringUnicode("CYR"), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
}

TEST(DBStringResource, LookupsAnswerTheKeyWhenAbsent) {
    TDBStringResource table;
    table.add("b", "bee");
    table.add("a", "ay");
    table.add("a", "ignored");
    std::string text;
    EXPECT_TRUE(table.getStringUnicode("a", text));
    EXPECT_EQ(text, "ay");
    // A miss returns false and overwrites the output with the key, so "ay" from the lookup before
    // is gone.
    EXPECT_FALSE(table.getStringUnicode("missing", text));
    EXPECT_EQ(text, "missing");
    EXPECT_FALSE(table.getStringUnicode("", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(table.hasString("b"));
    EXPECT_FALSE(table.hasString("B")); // keys are case-sensitive
    EXPECT_FALSE(table.getStringNative("gone", text));
    EXPECT_EQ(text, "gone");
}

TEST(DBStringResource, KeysAreCutToFortyBytes) {
    TDBStringResource table;
    const std::string longKey(50, 'k');
    table.add(longKey, "long");
    std::string id;
    table.getItemIndId(1, id);
    EXPECT_EQ(id, std::string(40, 'k'));
    // The full 50-byte key still finds the entry stored under 40 bytes, so lookups have to apply
    // the same limit as add().
    EXPECT_EQ(table.getStringUnicode(longKey), "long");
}

TEST(DBStringResource, StreamRoundTripKeepsRecordsAndTakesFurtherTexts) {
    TDBStringResource table(16);
    table.add("zeta", "last");
    table.add("alpha", "first \xE2\x82\xAC");
    table.add("mid", "");
    TDataStreamHeap out;
    table.writeToStream(out);
    ASSERT_EQ(out.error(), 0);

    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBStringResource loaded;
    loaded.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    EXPECT_EQ(loaded.getAutoInc(), 16);
    EXPECT_EQ(loaded.version(), 2);
    EXPECT_EQ(records(loaded), records(table));

    // New texts go behind the loaded block, never over it.
    loaded.add("beta", "second");
    // "beta" sorts directly behind "alpha", so its entry lands among the loaded ones while its
    // text goes to the end. The neighbours must still find their own texts.
    EXPECT_EQ(loaded.getStringUnicode("alpha"), "first \xE2\x82\xAC");
    EXPECT_EQ(loaded.getStringUnicode("beta"), "second");
    EXPECT_EQ(loaded.getStringUnicode("zeta"), "last");
}

TEST(DBStringResource, DamagedStreamsAreRefused) {
    TDBStringResource table;
    table.add("key", "text");
    TDataStreamHeap out;
    table.writeToStream(out);
    // The length is passed because the binary image can contain zero bytes, which would end a
    // plain C string early.
    const std::string good(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));

    struct TCase {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Layout: growth step, count, key offset, text offset, text length, version, block size.
    for (const TCase& c : {TCase{"huge count", 4, 1000000}, TCase{"key outside", 8, 500},
                           TCase{"text outside", 16, 9999}, TCase{"block too large", 24, 4096}}) {
        // Each case patches one field in a fresh copy, so a refusal can be traced to that field.
        // The offsets fit a table with exactly one record.
        std::string bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
        TDBStringResource loaded;
        loaded.loadFromStream(in);
        EXPECT_NE(in.error(), 0) << c.what;
        // Setting the error is not enough: a refused load must also leave no half-read records
        // behind.
        EXPECT_EQ(loaded.maxind(), 0) << c.what;
    }
}

TEST(IDSString, FillsMarksInOrder) {
    struct TCase {
        const char* source;
        std::initializer_list<std::string_view> parameters;
        const char* expected;
    };
    // Parameters fill the bars from left to right. Bars left over stay in the text ("aXb|c"), and
    // surplus parameters are appended at its end ("plainXY").
    for (const TCase& c : {TCase{"a|b|c", {"X", "Y"}, "aXbYc"}, TCase{"a|b|c", {"X"}, "aXb|c"},
                           TCase{"plain", {"X", "Y"}, "plainXY"}, TCase{"|", {}, "|"}}) {
        EXPECT_EQ(TIDSString::getString(c.source, c.parameters), c.expected) << c.source;
    }
}
