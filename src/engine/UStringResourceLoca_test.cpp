/*
 * Asks the table for known texts by number, by key and from a pattern, then for an empty and an
 * unknown key.
 */
#include "engine/UStringResourceLoca.h"

#include <gtest/gtest.h>

using namespace vx;

// The engine is started by the test environment of this executable.
TEST(StringResourceLoca, AnswersFromTheEngineTextTable) {
    TStringResourceLoca texts;
    // Calls go through the base class, which shows that the overrides answer them.
    TStringResourceInterface& table = texts;
    EXPECT_EQ(table.getString(1), "OK");
    EXPECT_EQ(table.getStringParameter(100, "a.txt"), "The file \"a.txt\" cannot be opened.");
    EXPECT_EQ(table.getStringParameter(100, std::vector<std::string>{"b.txt"}),
              "The file \"b.txt\" cannot be opened.");
    EXPECT_EQ(table.getStringParameter(std::string_view("IDS_app_pelko_err_open"), "c", "why"),
              "The file \"c\" cannot be opened: why");
    // The marks count, not their order: %2 takes "two" although it stands first.
    EXPECT_EQ(table.concatenateStringParameter("%2 before %1", "one", "two"), "two before one");
}

TEST(StringResourceLoca, EmptyKeyGivesEmptyTextAndUnknownOnesStayVisible) {
    TStringResourceLoca texts;
    EXPECT_EQ(texts.getString(std::string_view()), "");
    const std::string unknown = texts.getString(std::string_view("IDS_no_such_key"));
    // The exact wording is left open; the key must appear in it, so that a missing text gets
    // noticed.
    EXPECT_NE(unknown, "");
    EXPECT_NE(unknown.find("IDS_no_such_key"), std::string::npos);
}
