#include "core/UCharSet.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "core/UStrNumbers.h"

namespace vx {
namespace {

TEST(CharSets, NameCharsAreASortedSetWithTheExpectedMembers) {
    // The binary search depends on the order.
    EXPECT_TRUE(std::is_sorted(NAME_CHARS.begin(), NAME_CHARS.end()));
    EXPECT_EQ(std::adjacent_find(NAME_CHARS.begin(), NAME_CHARS.end()), NAME_CHARS.end());
    for (char c : NAME_CHARS)
        EXPECT_TRUE(isInCharSet(c, NAME_CHARS)) << c;
    for (char c : std::string(" /@[`{,\t\x80\xC3"))
        EXPECT_FALSE(isCharInSet(c, NAME_CHARS)) << int(static_cast<unsigned char>(c));
    EXPECT_FALSE(isInCharSet('a', ""));
}

TEST(CharSets, AddingKeepsTheSetSortedByUnsignedCode) {
    const std::string set = addCharsToCharSet("mz", "azq\xC3"
                                                    "a-");
    EXPECT_EQ(set, "-amqz\xC3"); // 0xC3 sorts after every ASCII character
    EXPECT_TRUE(isInCharSet('\xC3', set));
    EXPECT_TRUE(isInCharSet('-', set));
    EXPECT_FALSE(isInCharSet('b', set));
    EXPECT_EQ(addToCharSet(set, 'q'), set);
    EXPECT_EQ(addToCharSet("", 'x'), "x");
}

TEST(CharSets, AllInSetAndCounting) {
    EXPECT_TRUE(isAllInCharSet("", "abc"));
    EXPECT_TRUE(isAllInCharSet("Layer_1.dxf", NAME_CHARS));
    EXPECT_FALSE(isAllInCharSet("Layer 1", NAME_CHARS));
    EXPECT_EQ(countCharsInSet("a1 b2-", NAME_CHARS), 5);
    EXPECT_TRUE(containsChar("a;b", ';'));
    EXPECT_FALSE(containsChar("", ';'));
    EXPECT_TRUE(containsDelimiter("a;b", 4));
    EXPECT_FALSE(containsDelimiter("a;b", 1));
    EXPECT_EQ(countChar("a;b;;c", ';'), 3);
    EXPECT_EQ(countDelimiter("a|b|c", 8), 2);
}

TEST(CharSets, UnquotedCountingTogglesEachQuoteKindOnItsOwn) {
    // Inside "d,'e" the apostrophe opens a single-quoted stretch that the closing double
    // quote does not end, so the last comma is not counted either.
    EXPECT_EQ(countCharUnquoted("a,'b,c',\"d,'e\",f", ','), 2);
    EXPECT_EQ(countCharUnquoted("a,b,\"c,d\"", ','), 2);
    EXPECT_EQ(countDelimiterUnquoted("x;'y;z';w", 4), 2);
    EXPECT_EQ(countCharUnquoted("", ','), 0);
}

TEST(CharSets, DelimiterCodes) {
    const char expected[] = {',', ',', '"', ' ', ';', ':', '\n', '#', '|', '\\', '/', '.', '\t', '_'};
    selectCardFileLayout("");
    for (int code = 0; code < 14; ++code)
        EXPECT_EQ(getDelimiterChar(code), expected[code]) << code;
    EXPECT_EQ(getDelimiterChar('A'), 'A');
    EXPECT_EQ(getDelimiterChar('~'), '~');
    selectCardFileLayout("8000");
    EXPECT_EQ(getDelimiterChar(0), ';');
    selectCardFileLayout("");
    EXPECT_EQ(getDelimiterChar(0), ',');
}

// Marks each character the tracker counts as outside every stretch with "o".
std::string outsideMarks(std::string_view Atext, bool Asquare, bool AquotesHide) {
    TStretchTracker stretches(Asquare, AquotesHide);
    std::string marks;
    for (char c : Atext)
        marks += stretches.isOutside(c) ? 'o' : '.';
    return marks;
}

TEST(CharSets, StretchTrackingInItsTwoModes) {
    struct Case {
        const char* text;
        bool square;
        bool quotesHide;
        const char* marks;
    };
    const Case cases[] = {
        // A bracket inside quotes opens a stretch of its own unless quotes hide brackets.
        {"\"(\",x", false, false, "....."},
        {"\"(\",x", true, true, "...oo"},
        // A closer that is not on top of the stack closes nothing.
        {"x(a\"b)\"y)z", false, false, "o........o"},
        {")a", false, false, ".o"},
        {"'a\"b'c", false, false, "......"}, // the double quote inside opens a stretch
        // Square brackets only count when asked for.
        {"[a]b", true, true, "...o"},
        {"[a]b", false, false, "oooo"},
        {"([)]x", true, true, "....."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outsideMarks(c.text, c.square, c.quotesHide), c.marks) << c.text;
}

TEST(CharSets, QuotedCuttingSkipsQuotesAndNestedBrackets) {
    std::string text = "\"a,b\",(c,(d,e)),'f,g',h";
    EXPECT_EQ(cutTokenQuotedSet(text, ","), "\"a,b\"");
    EXPECT_EQ(text, "(c,(d,e)),'f,g',h");
    EXPECT_EQ(cutTokenQuotedSet(text, ","), "(c,(d,e))");
    EXPECT_EQ(cutTokenQuotedSet(text, ","), "'f,g'");
    EXPECT_EQ(cutTokenQuotedSet(text, ","), "h");
    EXPECT_EQ(text, "");
    EXPECT_EQ(cutTokenQuotedSet(text, ","), "");

    // An unclosed quote swallows the rest; a stray closing bracket is an ordinary character.
    text = "\"open,x";
    EXPECT_EQ(cutTokenQuotedSet(text, ","), "\"open,x");
    EXPECT_EQ(text, "");
    text = "a),b";
    EXPECT_EQ(cutTokenQuotedSet(text, ","), "a)");
    EXPECT_EQ(text, "b");
}

TEST(CharSets, QuotedCuttingWithDelimiterCodes) {
    std::string text = "a;b,c";
    EXPECT_EQ(cutTokenQuoted2(text, 4, 1), "a"); // ";" and "," in any order
    EXPECT_EQ(cutTokenQuoted2(text, 1, 4), "b");
    EXPECT_EQ(text, "c");
    text = "x\ty z,'q r'";
    EXPECT_EQ(cutTokenQuoted3(text, 3, 1, 12), "x");
    EXPECT_EQ(cutTokenQuoted3(text, 3, 1, 12), "y");
    EXPECT_EQ(cutTokenQuoted3(text, 3, 1, 12), "z");
    EXPECT_EQ(cutTokenQuoted3(text, 3, 1, 12), "'q r'");
}

} // namespace
} // namespace vx
