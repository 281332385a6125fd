/*
 * Checks the table's file parsing, its mark substitution and the built-in texts. Each test that
 * loads entries fills a local table instead of the shared instance(), so the tests do not affect
 * each other. The last two load builtinTexts(), so an edit to those texts can break them without
 * any change to the parser.
 */
#include "morvex/TextTable.h"

#include <gtest/gtest.h>

#include <set>

#include "core/UResultCodes.h"

using namespace vx::morvex;

TEST(TextTableFile, EntriesCommentsEscapesAndProblems) {
    TMvxTextTable table;
    std::vector<std::string> problems;
    const int32_t taken = table.load("\xEF\xBB\xBF# a comment\r\n"
                                     "\n"
                                     "  12 =  Padded text  \r\n"
                                     "IDS_a.b-c = Line\\none\\tTab \\\\ done\n"
                                     "no equals sign here\n"
                                     "12x = neither number nor key\n"
                                     "IDS_bad = broken \\q escape\n"
                                     "-3 = negative numbers are numbers\n"
                                     "12 = replaced\n"
                                     "IDS_empty =",
                                     "sample.txt", &problems);
    // Replacing an entry counts as taking one: 12 twice, the dotted key, -3 and the empty text
    // make 5.
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(table.get(12), "replaced");
    EXPECT_EQ(table.get(-3), "negative numbers are numbers");
    EXPECT_EQ(table.get("IDS_a.b-c"), "Line\none\tTab \\ done");
    EXPECT_EQ(table.get("IDS_empty"), "");
    EXPECT_EQ(table.get("IDS_bad"), "[IDS_bad]");
    // Must be an ASSERT: the lines below index into problems and would read past its end if fewer
    // were reported.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "sample.txt, line 5: no \"=\" after the number or key");
    EXPECT_EQ(problems[1], "sample.txt, line 6: \"12x\" is neither a text number nor a key");
    EXPECT_EQ(problems[2], "sample.txt, line 7: unknown escape sequence");
}

TEST(TextTableFile, MarksAreReplacedByPosition) {
    struct TCase {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    // The last row pins down that inserted arguments are not scanned again; a second pass would
    // turn "%2" into an empty string.
    const TCase cases[] = {
        {"%1 %2", {"a", "b"}, "a b"},
        {"%2%1", {"a", "b"}, "ba"},
        {"%1 %1", {"x"}, "x x"},
        {"%3", {"a"}, ""},
        {"plain", {"a", "b"}, "plain"},
        {"%%1", {"a"}, "%1"},
        {"50%", {}, "50%"},
        {"%0 %a %{} %{x} %{0}", {"a"}, "%0 %a %{} %{x} %{0}"},
        {"%{11}|%{2}", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, "11|2"},
        {"%{3", {"a", "b", "c"}, "%{3"},
        {"%1", {"%2"}, "%2"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TMvxTextTable::substitute(c.text, c.args), c.expected) << c.text;
}

TEST(TextTableFile, TheBuiltInTextsLoadCleanly) {
    TMvxTextTable table;
    std::vector<std::string> problems;
    EXPECT_GT(table.load(builtinTexts(), "built-in", &problems), 0);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// Failures reach the user and the process log as "IDS_err_" and the code's number, and stored
// logs keep the number: each shared code must keep the number whose message says what it means.
TEST(TextTableFile, EverySharedResultCodeHasTheMessageOfItsMeaning) {
    TMvxTextTable table;
    table.load(builtinTexts(), "built-in", nullptr);
    const struct {
        int32_t code;
        const char* message;
    } cases[] = {
        {vx::RESULT_NO_DOCUMENT, "the file is not readable"},
        {vx::RESULT_CANNOT_OPEN, "the file cannot be opened"},
        {vx::RESULT_CANNOT_CREATE, "the file cannot be created"},
        {vx::RESULT_BAD_FORM, "the file does not fit its format"},
        {vx::RESULT_DAMAGED, "the file has an unknown or damaged format"},
        {vx::RESULT_READ_SHORT, "the file ends too early"},
        {vx::RESULT_WRITE_SHORT, "the file cannot be written"},
        {vx::RESULT_UNSUPPORTED, "the operation is not supported"},
        {vx::RESULT_NO_DATA, "the file holds no usable data"},
        {vx::RESULT_ALREADY_OPEN, "the file is open already"},
        {vx::RESULT_TRANSFORM_FAILED, "a coordinate transformation failed"},
    };
    // Starts with RESULT_OK so that a failure code sharing its value is caught as a duplicate as
    // well.
    std::set<int32_t> codes{vx::RESULT_OK};
    for (const auto& c : cases) {
        // A missing message also fails here, since get() then returns the bracketed key.
        EXPECT_EQ(table.get("IDS_err_" + std::to_string(c.code)), c.message) << c.code;
        EXPECT_TRUE(codes.insert(c.code).second) << c.code << " names two results";
    }
}
