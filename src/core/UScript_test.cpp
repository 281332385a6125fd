/*
 * Tests the script walker and its builder through their public calls. Most cases build a TScript
 * from a literal, step to a line with setFirst or getNext, and then read tokens in the order they
 * stand, since each getter but getLine shortens the line that the next one sees. In the literals
 * "\\n" is the two-character separator, while "\n" is a real line feed.
 */
#include "core/UScript.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/UStrNumbers.h"

namespace vx {
namespace {

// Starts with setFirst, so the result does not depend on where the walk stood before; afterwards
// the script stands on its last non-empty line.
std::vector<std::string> allLines(TScript& Ascript) {
    std::vector<std::string> lines;
    for (bool ok = Ascript.setFirst(); ok; ok = Ascript.getNext())
        lines.push_back(Ascript.line());
    return lines;
}

TEST(Scripts, MakerJoinsLinesWithTheTwoCharacterSeparator) {
    TScriptMaker maker;
    maker.add("a");
    maker.add("b");
    maker.add("c");
    const std::string text = maker.get();
    EXPECT_EQ(text, "a\\nb\\nc");
    // Three letters and two separators of two characters each: 3 + 2 * 2 = 7.
    EXPECT_EQ(text.size(), 7u);
    EXPECT_EQ(maker.get(), ""); // get empties the maker
    maker.add("x");
    EXPECT_EQ(maker.get(), "x");

    TScript script(text);
    EXPECT_EQ(allLines(script), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Scripts, WalkSkipsEmptyLinesAndQuotedSeparators) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // Empty stretches between, before and after separators yield no line, and a separator inside
    // either kind of quotes stays in the text. A lone backslash is only half a separator, so it
    // counts as content.
    const Case cases[] = {
        {"a\\n\\nb", {"a", "b"}},
        {"\\n\\na\\n", {"a"}},
        {"say \"x\\ny\"\\nnext", {"say \"x\\ny\"", "next"}},
        {"it's \\n here'\\nz", {"it's \\n here'", "z"}},
        {"  \\nb", {"  ", "b"}}, // a line of blanks is a line
        {"a\nb", {"a\nb"}},      // a real line feed is no separator
        {"", {}},
        {"\\n", {}},
        {"\\", {"\\"}},
    };
    for (const Case& c : cases) {
        TScript script(c.text);
        EXPECT_EQ(allLines(script), c.lines) << c.text;
    }
}

TEST(Scripts, EndOfTheWalkKeepsTheLastLine) {
    TScript script("one\\ntwo\\n\\n");
    ASSERT_TRUE(script.setFirst());
    ASSERT_TRUE(script.getNext());
    EXPECT_EQ(script.line(), "two");
    // The text still has an empty stretch after "two". The walk passes over it without storing it,
    // which is why the last line survives a failed step.
    EXPECT_FALSE(script.getNext());
    EXPECT_EQ(script.line(), "two");
    EXPECT_FALSE(script.getNext());
    // setFirst starts over.
    ASSERT_TRUE(script.setFirst());
    EXPECT_EQ(script.line(), "one");
}

TEST(Scripts, SetScriptTrimsBracketsAndRestarts) {
    TScript script("x\\ny");
    ASSERT_TRUE(script.setFirst());
    ASSERT_TRUE(script.getNext());
    // The walk of the old text has ended with its index at 5. If that were kept, the new text
    // would be entered at position 7 and the first line would read "nsecond".
    script.setScript("  ((first\\nsecond))  ", true);
    EXPECT_EQ(script.script(), "first\\nsecond");
    ASSERT_TRUE(script.getNext()); // the walk of the new text begins at its first line
    EXPECT_EQ(script.line(), "first");
    script.setScript(" (kept) ", false);
    EXPECT_EQ(script.script(), " (kept) ");
}

TEST(Scripts, IdentifierAndParameters) {
    TScript script("MOVE \"a b\",c d\\n  \"Long Name\" 1,5 -2 $1F\\nset x");
    ASSERT_TRUE(script.setFirst());
    EXPECT_EQ(script.getIdent(), "MOVE");
    EXPECT_TRUE(script.hasParam());
    EXPECT_EQ(script.getParam(), "a b");
    EXPECT_EQ(script.getParam(), "c");
    EXPECT_EQ(script.getParam(), "d");
    EXPECT_FALSE(script.hasParam());
    EXPECT_EQ(script.getParam(), "");

    ASSERT_TRUE(script.getNext());
    EXPECT_EQ(script.getIdent(), "Long Name"); // an indented line keeps its identifier
    EXPECT_EQ(script.getFloat(), 1.0);         // "," ends a parameter
    EXPECT_EQ(script.getFloat(), 5.0);
    EXPECT_EQ(script.getInt(), -2);
    // "$" marks a hexadecimal number: 1 * 16 + 15 = 31.
    EXPECT_EQ(script.getInt(), 31);
    EXPECT_FALSE(script.hasParam());

    ASSERT_TRUE(script.getNext());
    EXPECT_EQ(script.getUpperIdent(), "SET");
    EXPECT_EQ(script.getUpperParam(), "X");
}

// The same line must give the same numbers under both layouts, so reading a parameter may not
// depend on the selected one.
TEST(Scripts, NumbersInEitherLayout) {
    for (const char* layout : {"7000", "8000"}) {
        selectCardFileLayout(layout);
        // "," ends a parameter, so a decimal comma needs quotes.
        TScript script("P 2.5\t\"3,25\" 4,5");
        ASSERT_TRUE(script.setFirst());
        script.getIdent();
        EXPECT_EQ(script.getFloat(), 2.5) << layout;
        EXPECT_EQ(script.getFloat(), 3.25) << layout;
        // Without quotes the comma splits "4,5" into two parameters, read as 4 and 5.
        EXPECT_EQ(script.getFloat(), 4.0) << layout;
        EXPECT_EQ(script.getFloat(), 5.0) << layout;
    }
    selectCardFileLayout("");
    TScript script("P abc 12x");
    ASSERT_TRUE(script.setFirst());
    script.getIdent();
    EXPECT_EQ(script.getFloat(), 0.0);
    // Text after the digits spoils the whole number: "12x" gives 0, not 12.
    EXPECT_EQ(script.getInt(), 0);
}

TEST(Scripts, ParametersWithSpacesAndTheRestOfTheLine) {
    TScript script("TEXT  hello world , \"quoted, part\"\tlast one  ");
    ASSERT_TRUE(script.setFirst());
    EXPECT_EQ(script.getIdent(), "TEXT");
    EXPECT_EQ(script.getParamWithSpace(), "hello world");
    // getLine does not consume what it returns, so the quoted parameter can still be read
    // afterwards.
    EXPECT_EQ(script.getLine(), "\"quoted, part\"\tlast one");
    EXPECT_EQ(script.line(), "\"quoted, part\"\tlast one");
    EXPECT_EQ(script.getParamWithSpace(), "quoted, part");
    EXPECT_EQ(script.getParamWithSpace(), "last one");
    EXPECT_FALSE(script.hasParam());
}

TEST(Scripts, SumTermsAndFactors) {
    std::string param = "2*a + (b-c) - 3";
    std::string part;
    char symbol = 0;
    TScript::getConcat(param, part, symbol);
    EXPECT_EQ(part, "2*a");
    EXPECT_EQ(symbol, '+');
    double factor = 0;
    TScript::getFactor(part, factor);
    EXPECT_EQ(factor, 2.0);
    EXPECT_EQ(part, "a");
    // The minus inside the brackets does not end the term; the one after them does. The symbol
    // returned with a term is therefore the sign of the term that follows, here of the 3.
    TScript::getConcat(param, part, symbol);
    EXPECT_EQ(part, "(b-c)");
    EXPECT_EQ(symbol, '-');
    TScript::getFactor(part, factor);
    // A term without a leading number sets the factor to 1, replacing the 2 left from the term
    // before.
    EXPECT_EQ(factor, 1.0);
    TScript::getConcat(param, part, symbol);
    EXPECT_EQ(part, "3");
    // A symbol of 0 tells the caller that no further term follows.
    EXPECT_EQ(symbol, 0);
}

} // namespace
} // namespace vx
