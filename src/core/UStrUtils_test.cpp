/*
 * Checks the string helpers with literal inputs, mostly from small case tables whose rows pair an
 * input with the expected result. Paths, editing, tokens, GUID texts, code-page conversion and
 * version comparison are covered in turn. Two tests get their expectations from a second source
 * instead: a plain search-from-the-start replacement loop and Python's uuid module. The current
 * folder, XDG_CONFIG_HOME, the base64 decoder and the system language id are shared by the whole
 * process, so the tests that change them put them back for the tests that follow.
 */
#include "core/UStrUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include "platform/CodePage.h"

namespace vx {
namespace {

// --- paths -----------------------------------------------------------------------------

TEST(StrPaths, NamePartsAcceptBothSeparatorsAndDrives) {
    struct Case {
        const char* name;
        const char* fileName;
        const char* path;
        const char* ext;
        const char* noExt;
    };
    // In every row path + fileName and noExt + ext both rebuild the name. The extension is looked
    // for in the last part only, so the dot in "dir.d/file" does not count.
    const Case cases[] = {
        {"/home/u/a.txt", "a.txt", "/home/u/", ".txt", "/home/u/a"},
        {"C:\\data\\b.tar.gz", "b.tar.gz", "C:\\data\\", ".gz", "C:\\data\\b.tar"},
        {"C:b.x", "b.x", "C:", ".x", "C:b"},
        {"dir.d/file", "file", "dir.d/", "", "dir.d/file"},
        {"a/b\\c.d", "c.d", "a/b\\", ".d", "a/b\\c"},
        {"noext", "noext", "", "", "noext"},
        // A dot that begins the name starts its extension too.
        {".profile", ".profile", "", ".profile", ""},
        {"dir/.txt", ".txt", "dir/", ".txt", "dir/"},
        {"C:.x", ".x", "C:", ".x", "C:"},
        {"folder/", "", "folder/", "", "folder/"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFileName(c.name), c.fileName) << c.name;
        EXPECT_EQ(getFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(getFileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(removeFileExt(c.name), c.noExt) << c.name;
    }
    // Only the last extension is exchanged, so "a.b.c" with an empty one becomes "a.b". A name
    // without an extension gets the new one appended.
    EXPECT_EQ(changeFileExt("C:\\x\\a.txt", ".xml"), "C:\\x\\a.xml");
    EXPECT_EQ(changeFileExt("dir.d/file", ".x"), "dir.d/file.x");
    EXPECT_EQ(changeFileExt("a.b.c", ""), "a.b");
}

// The added separator follows the style of the path: "/a" gets a slash, "C:\a" a backslash. Either
// kind at the end is accepted as it is, and an empty path stays empty instead of turning into the
// root.
TEST(StrPaths, IncludeBackslash) {
    EXPECT_EQ(includeBackslash(""), "");
    EXPECT_EQ(includeBackslash("/a"), "/a/");
    EXPECT_EQ(includeBackslash("/a/"), "/a/");
    EXPECT_EQ(includeBackslash("a\\"), "a\\");
    EXPECT_EQ(includeBackslash("C:\\a"), "C:\\a\\");
}

// Runs the body with the current folder set to a fresh temporary folder.
class StrPathsInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_temp.path());
        // Read back from the system instead of taken from m_temp, because the temporary path may
        // lead through a symbolic link and the current folder is reported resolved.
        m_cwd = std::filesystem::current_path().string() + "/";
    }
    // Runs before the members are destroyed, so the process has left the folder by the time m_temp
    // goes away.
    void TearDown() override { std::filesystem::current_path(m_old); }
    std::filesystem::path m_old;
    test::TTempDir m_temp;
    std::string m_cwd;
};

TEST_F(StrPathsInFolder, FullNamesResolveDotsAndSeparators) {
    EXPECT_EQ(getCurrentFolder(), m_cwd);
    struct Case {
        std::string name;
        std::string full;
    };
    // Names with a drive come back with backslashes, the others with slashes, and a separator at
    // the end is kept. In "C:\a\..\..\b" the first ".." removes "a" and the second has nothing
    // left to remove, which gives "C:\b".
    const Case cases[] = {
        {"x/../y/./z.txt", m_cwd + "y/z.txt"},
        {"sub\\file", m_cwd + "sub/file"},
        {"/a/b/../../../c", "/c"}, // ".." above the root stays at the root
        {"/..", "/"},
        {"//a//b/", "/a/b/"},
        {"\\a\\b", "/a/b"},
        {"C:\\a\\..\\..\\b", "C:\\b"},
        {"C:/a/./b\\", "C:\\a\\b\\"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getFullFileName(c.name), c.full) << c.name;
    EXPECT_EQ(getFullFilePath("q/r.txt"), m_cwd + "q/");
    EXPECT_EQ(getRelativeFileName(m_cwd + "q/r.txt"), "q/r.txt");
    // The dots are resolved before the current folder is taken off, so "q/" leaves no trace in the
    // result.
    EXPECT_EQ(getRelativeFileName("q/../r.txt"), "r.txt");
}

TEST_F(StrPathsInFolder, RelativePaths) {
    struct Case {
        const char* path;
        const char* base;
        const char* relative;
    };
    // The base counts as a folder with or without a separator at its end. From "/a/x/y" to
    // "/a/b/c.txt" the common part is "/a"; the two base folders left over give "../../", followed
    // by "b/c.txt". Drive paths are compared without regard to case, local ones with it.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/", "b/c.txt"},
        {"/a/b/c.txt", "/a", "b/c.txt"},
        {"/a/b/c.txt", "/a/x/y", "../../b/c.txt"},
        {"/a", "/a/b/c", "../.."},
        {"/a/", "/a/b/c", "../../"},
        {"/a/b/", "/a/b", ""},
        {"/a/b/c/", "/a", "b/c/"},
        {"/a/../b/c", "/x/../b", "c"},
        {"/A/b", "/a", "../A/b"}, // this machine's names are case-sensitive
        {"C:\\A\\b.txt", "c:\\a\\", "b.txt"},
        {"C:\\a\\b.txt", "C:\\a\\d\\", "..\\b.txt"},
        {"D:\\a\\b.txt", "C:\\a", "D:\\a\\b.txt"}, // another drive: unchanged
        {"C:\\a\\b", "/a", "C:\\a\\b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getRelativePath(c.path, c.base), c.relative) << c.path << " from " << c.base;
    // Local results lead back from the base to the path.
    for (const Case& c : cases) {
        // Rows with a drive are left out: some of them give back the whole path, which cannot be
        // appended to a base.
        if (c.path[0] != '/')
            continue;
        const std::string joined =
            includeBackslash(getFullFileName(c.base)) + getRelativePath(c.path, c.base);
        // Both sides get a separator at the end, so the check compares the places reached and not
        // whether a name happened to end in one.
        EXPECT_EQ(includeBackslash(getFullFileName(joined)), includeBackslash(getFullFileName(c.path)))
            << c.path;
    }
}

TEST(StrPaths, ValidFileNames) {
    // Blanks at the ends are dropped, while each inner blank and each special character becomes
    // one underscore. The accent \xC2\xB4 takes two bytes but is one character, so it also gives a
    // single underscore.
    EXPECT_EQ(makeValidFileName(" a b:c<d>e?f\"g'h;i*j|k,l=m`n\xC2\xB4o{p}q/r "),
              "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r");
    // The literal is split because a hexadecimal escape takes in all hexadecimal digits that
    // follow it; the "e" would otherwise become part of \x9F.
    EXPECT_EQ(makeValidFileName("Stra\xC3\x9F"
                                "e 1"),
              "Stra\xC3\x9F"
              "e_1");                               // other letters stay
    EXPECT_EQ(makeValidFileName("x\xC2"), "x\xC2"); // a cut-off sequence stays as it is
    EXPECT_EQ(makeValidFileName("   "), "");
}

TEST(StrPaths, ExtensionLists) {
    // An entry must match the whole extension, in upper or lower case and with or without the
    // leading "*". ".xyz" therefore matches neither "*.xyzw" nor "*.xy", and an empty extension
    // does not match the empty entry in "a;;b".
    EXPECT_TRUE(isInExtensionList(".XYZ", "*.dxf; *.xyz"));
    EXPECT_TRUE(isInExtensionList(".dxf", ".DXF"));
    EXPECT_FALSE(isInExtensionList(".xy", "*.xyz"));
    EXPECT_FALSE(isInExtensionList(".xyz", "*.xyzw;*.xy"));
    EXPECT_FALSE(isInExtensionList("", "a;;b"));
    EXPECT_FALSE(isInExtensionList(".dxf", ""));
}

class StrPathsAppData : public ::testing::Test {
protected:
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv has changed the variable.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (m_hadOld)
            m_old = old;
    }
    // A variable that was not set before is removed again, since an empty value is not the same as
    // a missing one.
    void TearDown() override {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    bool m_hadOld = false;
    std::string m_old;
    test::TTempDir m_temp;
    // Must be declared after m_temp: members are initialised in the order of their declaration,
    // and this one reads m_temp.
    const std::filesystem::path m_dir = m_temp.path();
};

TEST_F(StrPathsAppData, SubFolderIsCreatedOrFallsBackToTheBase) {
    const std::string base = m_dir.string() + "/config";
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    EXPECT_EQ(getAppDataFolder(), base + "/");
    // The test itself never makes the base folder, so the calls have to create it along with both
    // levels below. The backslash in the argument separates folders just as a slash does.
    const std::string sub = getAppDataSubFolder("vireo\\forms");
    EXPECT_EQ(sub, base + "/vireo/forms/");
    EXPECT_TRUE(std::filesystem::is_directory(sub));

    // A file where the folder should be: the sub-folder cannot be made.
    std::ofstream(base + "/blocked") << "x";
    // The unnamed stream above is destroyed at the end of its statement, so the file is written
    // and closed before this call.
    EXPECT_EQ(getAppDataSubFolder("blocked/inner"), base + "/");
}

// --- editing ---------------------------------------------------------------------------

TEST(StrEditing, CaseAndTrimming) {
    EXPECT_EQ(upperCaseText("abc\xC3\xA4z-1"), "ABC\xC3\xA4Z-1"); // only a to z
    // The literal begins with a blank and a tab, followed by the letters "ab".
    EXPECT_EQ(trimUpperCase(" \tab\r\n"), "AB");
    // Control characters at both ends are trimmed like blanks; the blank between the letters
    // stays.
    EXPECT_EQ(trimName("\x01 x y \x1F"), "x y");
    EXPECT_EQ(trimView("   "), "");
}

TEST(StrEditing, CutCharactersCountsCharactersAndKeepsSequencesWhole) {
    // Five characters in 1 + 2 + 3 + 4 + 1 = 11 bytes. A count of 2 must therefore cut after byte
    // 3, and a count beyond the end gives the whole text.
    const std::string mixed = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a, ä, €, an emoji, z
    const struct {
        size_t count;
        std::string expected;
    } cases[] = {{0, ""},
                 {1, "a"},
                 {2, "a\xC3\xA4"},
                 {3, "a\xC3\xA4\xE2\x82\xAC"},
                 {4, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
                 {5, mixed},
                 {128, mixed}};
    for (const auto& c : cases)
        EXPECT_EQ(cutCharacters(mixed, c.count), c.expected) << c.count;
}

TEST(StrEditing, QuotesAndBrackets) {
    // stripQuotes and stripBrackets remove all nested pairs, stripQuotesOnce only the outer one.
    // These change the text in place and tell whether a pair was found; getUnquoted returns the
    // result instead.
    std::string t = "\"\"a\"\"";
    EXPECT_TRUE(stripQuotes(t, '"'));
    EXPECT_EQ(t, "a");
    t = "\"";
    EXPECT_FALSE(stripQuotes(t, '"')); // one character is no pair
    EXPECT_EQ(t, "\"");
    t = "''x''";
    EXPECT_TRUE(stripQuotesOnce(t, '\''));
    EXPECT_EQ(t, "'x'");
    EXPECT_EQ(getUnquoted("\"\"\"q\"\"\"", '"'), "q");
    // An opening quote without its partner is left alone.
    EXPECT_EQ(getUnquoted("\"q", '"'), "\"q");
    t = "((a+b))";
    EXPECT_TRUE(stripBrackets(t, '(', ')'));
    EXPECT_EQ(t, "a+b");
    EXPECT_FALSE(stripBrackets(t, '(', ')'));
}

TEST(StrEditing, QuoteFileName) {
    struct Case {
        const char* text;
        bool changed;
        const char* result;
    };
    // Only the row with a blank in its name changes. "a\\nb.txt" holds a backslash and the letter
    // n, not a line break.
    const Case cases[] = {
        {"a b.txt", true, "\"a b.txt\""},  {"", false, ""},
        {"\"a.txt", false, "\"a.txt"},     {"f(1).txt", false, "f(1).txt"},
        {"a\\nb.txt", false, "a\\nb.txt"}, {"noext", false, "noext"},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(quoteFileName(t, '"'), c.changed) << c.text;
        EXPECT_EQ(t, c.result);
    }
}

TEST(StrEditing, DeletingTrimmingReplacing) {
    std::string t = "key: v:w";
    // The text after the first colon is kept with its leading blank, and later colons stay in it.
    EXPECT_TRUE(cutAfterColon(t));
    EXPECT_EQ(t, " v:w");
    t = "none";
    EXPECT_FALSE(cutAfterColon(t));
    EXPECT_EQ(t, "none");

    t = "a-b_c-";
    EXPECT_TRUE(deleteChar(t, '-'));
    EXPECT_EQ(t, "ab_c");
    EXPECT_FALSE(deleteChar(t, '-'));
    // The second argument is a set of characters, not a word: "_" and "b" are deleted wherever
    // they stand.
    EXPECT_TRUE(deleteChars(t, "_b"));
    EXPECT_EQ(t, "ac");

    t = "xyaxy";
    // Trimming also works with a set, so the order "yx" does not matter. It stops at the first
    // character outside the set, here the "a", and the "xy" behind it stays.
    EXPECT_TRUE(trimLeftChars(t, "yx"));
    EXPECT_EQ(t, "axy");
    EXPECT_TRUE(trimRightChars(t, "yx"));
    EXPECT_EQ(t, "a");
    EXPECT_FALSE(trimRightChars(t, "yx"));
    t = "xxx";
    // A text made up only of characters from the set ends up empty.
    EXPECT_TRUE(trimLeftChars(t, "x"));
    EXPECT_EQ(t, "");

    t = "a.b.c";
    EXPECT_TRUE(replaceChar(t, '.', ','));
    EXPECT_EQ(t, "a,b,c");
    t = "a|b";
    EXPECT_TRUE(replaceCharByText(t, '|', "||")); // not scanned again
    EXPECT_EQ(t, "a||b");
}

TEST(StrEditing, ReplacingTexts) {
    struct Case {
        const char* text;
        const char* find;
        const char* repl;
        bool changed;
        const char* result;
    };
    // "abbb" goes to "abb", "ab" and then "a". In "aabaa" the match at the second letter gives
    // "aba", a new occurrence that starts before the replaced place, so a search resuming right at
    // the replacement would miss it. Replacing "a" by "a" reports a change, because the result
    // tells whether an occurrence was found, not whether the text differs.
    const Case cases[] = {
        // Replacements that form a new occurrence are replaced as well.
        {"abbb", "ab", "a", true, "a"},
        {"aaaa", "aa", "b", true, "bb"},
        {"x&amp;amp;y", "&amp;", "&", true, "x&y"},
        {"aabaa", "aba", "b", true, "b"},
        // A replacement holding the searched text is made once per occurrence and ends.
        {"xax", "a", "aa", true, "xaax"},
        {"aa", "a", "a", true, "aa"},
        {"aa", "", "x", false, "aa"},
        {"aa", "q", "x", false, "aa"},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(replaceText(t, c.find, c.repl), c.changed) << c.text << " " << c.find;
        EXPECT_EQ(t, c.result) << c.text << " " << c.find;
        // Rows with a one-character replacement are run through replaceTextByChar as well, which
        // must give the same result and the same flag.
        if (std::strlen(c.repl) == 1) {
            t = c.text;
            EXPECT_EQ(replaceTextByChar(t, c.find, c.repl[0]), c.changed) << c.text;
            EXPECT_EQ(t, c.result) << c.text;
        }
    }
}

// The replacement resumes its search near the last replacement instead of at the start;
// that must give what searching from the start after every replacement gives.
TEST(StrEditing, ReplacingTextMatchesSearchingFromTheStart) {
    // A fixed seed repeats the same rounds on each run with one standard library. The distribution
    // used below may give other values with another library.
    std::mt19937 random(20261213);
    // Two letters are enough, and they make overlapping and newly formed occurrences frequent.
    // Each call draws from the shared generator, so the order of the calls decides the words.
    const auto word = [&](size_t Amin, size_t Amax) {
        std::string w(std::uniform_int_distribution<size_t>(Amin, Amax)(random), 'a');
        for (char& c : w)
            c = "ab"[random() % 2];
        return w;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string find = word(1, 3);
        const std::string repl = word(0, 3);
        // Searching from the start would find the text again inside its own replacement and never
        // finish. The table above covers this case, which follows a different rule.
        if (repl.find(find) != std::string::npos)
            continue;
        const std::string text = word(0, 12);
        std::string expected = text;
        bool finished = false;
        // The bound keeps long rewritings out. With "ab" -> "bba" a text of n times "a" and one
        // "b" takes 2^n - 1 steps: 3 for "aab", but 2047 for eleven "a", which is beyond the
        // bound, so that round is skipped.
        for (int step = 0; step < 1000 && !finished; ++step) {
            const size_t pos = expected.find(find);
            finished = pos == std::string::npos;
            if (!finished)
                expected.replace(pos, find.size(), repl);
        }
        if (!finished)
            continue; // this rewriting would not end; callers never ask for it
        std::string t = text;
        EXPECT_EQ(replaceText(t, find, repl), text.find(find) != std::string::npos);
        EXPECT_EQ(t, expected) << text << " " << find << " -> " << repl;
    }
}

TEST(StrEditing, PaddingOnTheLeft) {
    // The width is a minimum: longer texts are not cut, and a negative width adds nothing.
    EXPECT_EQ(padLeft("7", 3, '0'), "007");
    EXPECT_EQ(padLeft("1234", 3, '0'), "1234");
    EXPECT_EQ(padLeft("x", -2, '0'), "x");
}

// --- tokens ------------------------------------------------------------------------------

TEST(StrTokens, PartsBetweenDelimiters) {
    struct Case {
        int n;
        const char* part;
    };
    // Parts are counted from 0, two delimiters in a row enclose an empty part, and an index
    // outside the range gives an empty text.
    const Case cases[] = {{0, "a"}, {1, "b"}, {2, ""}, {3, "c"}, {4, ""}, {-1, ""}};
    for (const Case& c : cases) {
        // The delimiter can be given as a small number or as the character itself: 4 stands for
        // the semicolon here, and further down 1 stands for the comma.
        EXPECT_EQ(getToken("a;b;;c", c.n, 4), c.part) << c.n;
        EXPECT_EQ(getToken("a;b;;c", c.n, ';'), c.part) << c.n;
    }
    EXPECT_EQ(getToken("", 0, ','), "");
    // Delimiters inside single or double quotes do not separate, and the quotes stay in the
    // returned part.
    EXPECT_EQ(getTokenQuoted("'a;b';\"c;d\";e", 0, ';'), "'a;b'");
    EXPECT_EQ(getTokenQuoted("'a;b';\"c;d\";e", 1, 4), "\"c;d\"");
    EXPECT_EQ(getTokenQuoted("'a;b';\"c;d\";e", 2, ';'), "e");
    EXPECT_EQ(getTokenQuoted("'a;b';\"c;d\";e", 3, ';'), "");
    EXPECT_EQ(getTokenQuoted("\"it's;x\";y", 1, ';'), "y"); // an apostrophe inside double quotes

    EXPECT_EQ(getTokenIndex("a,b,c", "c", ','), 2);
    EXPECT_EQ(getTokenIndex("a,b,c", "d", ','), -1);
    EXPECT_EQ(getTokenIndex("a,,c", "", ','), 1);
    // Whole parts are compared, so "ab" is no match for "a".
    EXPECT_EQ(getTokenIndex("ab,a", "a", ','), 1);
}

TEST(StrTokens, Cutting) {
    std::string t = "abc";
    // The first part is returned and removed from the text together with its delimiter. Without a
    // delimiter the whole text is taken and nothing remains.
    EXPECT_EQ(cutToken(t, ','), "abc");
    EXPECT_EQ(t, "");
    t = "a,b,c";
    EXPECT_EQ(cutToken(t, ','), "a");
    EXPECT_EQ(t, "b,c");
    EXPECT_EQ(cutToken(t, 1), "b");
    EXPECT_EQ(t, "c");
    t = " a , b ,c";
    // Both the part and the front of the remaining text are trimmed; the blank before the next
    // comma stays until that part is cut.
    EXPECT_EQ(cutTokenTrim(t, ','), "a");
    EXPECT_EQ(t, "b ,c");
    EXPECT_EQ(cutTokenTrim(t, 1), "b");
    t = "\"x,y\",z,w";
    EXPECT_EQ(cutTokenQuoted(t, ','), "\"x,y\"");
    EXPECT_EQ(t, "z,w");
    t = "(p;q);r";
    // Parentheses protect a delimiter in the same way as quotes.
    EXPECT_EQ(cutTokenQuoted(t, 4), "(p;q)");
    EXPECT_EQ(t, "r");
}

TEST(StrTokens, FirstWords) {
    // Blanks, a tab and a comma all end a word, and several blanks in a row count as one gap.
    // Unlike cutTokenQuoted, this drops the quotes around "a b".
    std::string t = "  \"a b\",c\td  e";
    EXPECT_EQ(cutFirstWord(t), "a b");
    EXPECT_EQ(cutFirstWord(t), "c");
    EXPECT_EQ(cutFirstWord(t), "d");
    EXPECT_EQ(cutFirstWord(t), "e");
    EXPECT_EQ(t, "");
    EXPECT_EQ(cutFirstWord(t), "");
    t = "f(a, b) g";
    // The blank and the comma inside the parentheses do not end the word.
    EXPECT_EQ(cutFirstWord(t), "f(a, b)");
}

TEST(StrTokens, JoiningAndAppending) {
    EXPECT_EQ(joinTokens("a", "b", 1, false), "a,b");
    EXPECT_EQ(joinTokens("", "b", 1, false), "b");
    // With true as the last argument the delimiter is written even when the first text is empty.
    // An empty second text still adds nothing, as the next line shows.
    EXPECT_EQ(joinTokens("", "b", 4, true), ";b");
    EXPECT_EQ(joinTokens("a", "", 1, true), "a");
    std::string list;
    appendToken("x", list, 4);
    // An empty token is skipped, so the list gets no doubled delimiter.
    appendToken("", list, 4);
    appendToken("y", list, 4);
    EXPECT_EQ(list, "x;y");
    list.clear();
    appendTokenBlank("x", list, 1);
    appendTokenBlank("y", list, 1);
    EXPECT_EQ(list, "x, y");
}

TEST(StrTokens, Positions) {
    // Positions count from 1, and 0 means not found. A start below 1 counts as 1; a start beyond
    // the end or an empty search text gives 0.
    EXPECT_EQ(posFrom("b", "abcb", 3), 4);
    EXPECT_EQ(posFrom("b", "abcb", 0), 2);
    EXPECT_EQ(posFrom("b", "abcb", -5), 2);
    EXPECT_EQ(posFrom("", "abcb", 1), 0);
    EXPECT_EQ(posFrom("b", "abcb", 5), 0);
    EXPECT_EQ(posFrom("x", "abcb", 1), 0);
    // The first \n stands at positions 4 and 5 inside the quotes and is passed over; the next one
    // begins at 8.
    EXPECT_EQ(posFromUnquoted("\\n", "a\"x\\ny\"\\nb", 1), 8);
    EXPECT_EQ(posFromUnquoted("\\n", "a'x\\n\"y'\\nb", 1), 9); // " inside '...' is no quote
    // A quote that is never closed protects everything up to the end.
    EXPECT_EQ(posFromUnquoted("\\n", "\"\\n", 1), 0);
    EXPECT_EQ(getCharAt("abc", 1), 'a');
    EXPECT_EQ(getCharAt("abc", 3), 'c');
    EXPECT_EQ(getCharAt("abc", 0), '\0');
    EXPECT_EQ(getCharAt("abc", 4), '\0');
}

TEST(StrTokens, InvalidUtf8IsCutAndCopiedWithoutHarm) {
    // \xC3 and \xE2\x82 begin sequences that the semicolons cut short. The semicolons must still
    // separate and the broken bytes must come through unchanged.
    const std::string bad = "\xFF\xC3;\xE2\x82;\x80";
    EXPECT_EQ(getToken(bad, 1, ';'), "\xE2\x82");
    std::string t = bad;
    EXPECT_EQ(cutTokenQuoted(t, ';'), "\xFF\xC3");
    EXPECT_EQ(upperCaseText(bad), bad);
    EXPECT_EQ(getFileName("/x/\xFF.\xC3"), "\xFF.\xC3");
    // 38 is the length of the form with braces and dashes, so the length alone cannot rule this
    // text out.
    EXPECT_TRUE(strToGuid(std::string(38, '\xFF')) == GUID_NULL);
}

// --- GUIDs, string kinds, versions -------------------------------------------------------

TEST(GuidTexts, FormsOfAKnownGuid) {
    // The first three fields are printed as numbers, the last eight bytes in their order in
    // memory.
    const TGUID g{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(guidToStr(g), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(guidToStr(g, false), "01234567-89AB-CDEF-0123-456789ABCDEF");
    EXPECT_EQ(guidToPlainStr(g), "0123456789ABCDEF0123456789ABCDEF");
    // Braces, dashes and letter case are independent of each other, which gives valid texts of 38,
    // 36, 34 and 32 characters.
    for (const char* text : {"{01234567-89AB-CDEF-0123-456789ABCDEF}", "01234567-89ab-cdef-0123-456789abcdef",
                             "{0123456789ABCDEF0123456789ABCDEF}", "0123456789abcdef0123456789ABCDEF"})
        EXPECT_TRUE(strToGuid(text) == g) << text;
}

// Python's uuid module reads the same 16 bytes in the Windows layout (bytes_le) and must
// print the same text.
TEST(GuidTexts, RegistryFormAgreesWithPythonUuid) {
    // One script prints a line for each GUID, so Python starts only once and the lines pair up
    // with the GUIDs by order.
    std::string script = "import uuid\n";
    std::vector<TGUID> guids(8);
    for (TGUID& g : guids) {
        ASSERT_TRUE(createGuid(g));
        // Reading the memory directly gives the bytes_le layout on a little-endian machine, where
        // the first three fields are stored lowest byte first.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&g);
        // 32 digits and the closing zero. Each snprintf call writes two digits and a zero, which
        // the next call overwrites.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
        script +=
            std::string("print('{' + str(uuid.UUID(bytes_le=bytes.fromhex('") + hex + "'))).upper() + '}')\n";
    }
    std::istringstream lines(test::runPython(script));
    for (const TGUID& g : guids) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        EXPECT_EQ(guidToStr(g), expected);
        EXPECT_TRUE(strToGuid(expected) == g);
        EXPECT_TRUE(strToGuid(guidToPlainStr(g)) == g);
        EXPECT_TRUE(strToGuid(guidToStr(g, false)) == g);
    }
}

TEST(GuidTexts, BadTextsGiveTheNilGuid) {
    const std::string good = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    // Several rows have a valid length and fail only by one character: a "+", which common number
    // parsers accept as a sign, or a blank in place of the closing brace.
    const std::string bad[] = {
        "0123456789ABCDEF0123456789ABCDE",        // 31 digits
        "0123456789ABCDEF0123456789ABCDEF0",      // 33
        "[01234567-89AB-CDEF-0123-456789ABCDEF]", // wrong braces
        "{01234567-89AB-CDEF-0123-456789ABCDEG}", // not hexadecimal
        "{0123456-789AB-CDEF-0123-456789ABCDEF}", // dash out of place
        "01234567-89AB-CDEF-0123+456789ABCDEF",
        "+123456789ABCDEF0123456789ABCDEF",
        "{0123456789ABCDEF0123456789ABCDEF ",
        "",
        good.substr(0, 37),
        good + " ",
    };
    for (const std::string& t : bad)
        EXPECT_TRUE(strToGuid(t) == GUID_NULL) << t;
}

// Accepts a single text of 22 characters, the number base64 needs for 16 bytes (128 bits at 6 bits
// each), and leaves Aguid untouched when it refuses.
bool fakeBase64Decoder(std::string_view Atext, TGUID& Aguid) {
    if (Atext != "ABCDEFGHIJKLMNOPQRSTUV")
        return false;
    Aguid = TGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    return true;
}

TEST(GuidTexts, Base64FormGoesThroughTheRegisteredDecoder) {
    EXPECT_TRUE(strToGuid("ABCDEFGHIJKLMNOPQRSTUV") == GUID_NULL); // no decoder yet
    setBase64GuidDecoder(fakeBase64Decoder);
    EXPECT_TRUE(strToGuid("ABCDEFGHIJKLMNOPQRSTUV") == (TGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
    EXPECT_TRUE(strToGuid("ABCDEFGHIJKLMNOPQRSTUW") == GUID_NULL); // the decoder refused
    // The decoder stays registered for the whole process, and the first check of this test relies
    // on none being set.
    setBase64GuidDecoder(nullptr);
    EXPECT_TRUE(strToGuid("ABCDEFGHIJKLMNOPQRSTUV") == GUID_NULL);
}

TEST(GuidTexts, GuidsInObjectNames) {
    const TGUID g{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    // The part between the first and the second "_" is read, or the rest if there is no second
    // one. The whole name counts only when it has no "_" at all.
    EXPECT_TRUE(nameToGuid("obj_0123456789ABCDEF0123456789ABCDEF_3") == g);
    EXPECT_TRUE(nameToGuid("obj_0123456789abcdef0123456789abcdef") == g);
    EXPECT_TRUE(nameToGuid("0123456789ABCDEF0123456789ABCDEF") == g);
    EXPECT_TRUE(nameToGuid("0123456789ABCDEF0123456789ABCDEF_x") == GUID_NULL); // the part after "_"
    EXPECT_TRUE(nameToGuid("obj_123") == GUID_NULL);
    EXPECT_TRUE(nameToGuid("a_") == GUID_NULL);
    EXPECT_TRUE(nameToGuid("") == GUID_NULL);
}

TEST(StrKinds, AnsiShortAndZeroTerminatedCopies) {
    // The conversions below depend on this setting. It is put back before the ASSERT further down,
    // which would leave the function early on failure.
    const uint16_t original = systemLanguageId();
    setSystemLanguageId(languageIdOfLocale("en_US.UTF-8")); // code page 1252
    EXPECT_EQ(stringToAnsi("Gr\xC3\xBC\xC3\x9F"
                           "e"),
              "Gr\xFC\xDF"
              "e");
    EXPECT_EQ(ansiToString("Gr\xFC\xDF"
                           "e"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    const std::string longText(300, 'x');
    // A short string holds at most 255 bytes; longer input is cut in both directions.
    EXPECT_EQ(stringToShort(longText).size(), 255u);
    EXPECT_EQ(shortToString(std::string(300, 'y')).size(), 255u);
    EXPECT_EQ(shortToString(stringToShort("\xC3\xA9t\xC3\xA9")), "\xC3\xA9t\xC3\xA9");
    setSystemLanguageId(original);

    auto p = newPChar("abc");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p.get(), "abc");
    // Takes the pointer by reference and leaves it null, so it cannot be used again by mistake.
    disposePChar(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_STREQ(strAllocCopy("").get(), "");
}

TEST(StrKinds, VersionComparison) {
    struct Case {
        const char* a;
        const char* b;
        bool older;
    };
    // The result is true when b is older than a, not the other way round: "4.8" against "4.7.9"
    // gives true. Missing parts count as 0, and equal versions give false.
    const Case cases[] = {
        {"4.8", "4.7.9", true},    {"4.7.2.9", "4.7.2.1", false}, // only three parts count
        {"4.7", "4.7.0", false},   {"1.10", "1.9", true},         // numbers, not texts
        {"1.9", "1.10", false},    {"a.b", "0", false},           // non-numeric parts are 0
        {"2", "1.x", true},        {"", "", false},
        {"1.2.3", "1.2.4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOlderVersion(c.a, c.b), c.older) << c.a << " vs " << c.b;
}

} // namespace
} // namespace vx
