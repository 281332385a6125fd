/*
 * Checks how C++ code reaches the engine's texts and its log. The text tests load a small table
 * and compare what TT makes of numbers, keys and parameters. The log tests send messages through
 * TLog, look at what a redirected collector holds, and compare wrappers of engine objects. The
 * last test stops the library and must start it again, since the library is shared with the other
 * tests.
 */
#include "engine/UMorvexLog.h"

#include <gtest/gtest.h>

#include "morvex/TextTable.h"

using namespace vx;

namespace {

class TextTable : public ::testing::Test {
protected:
    // Runs before each text test, so the same texts are loaded repeatedly into the one table; a
    // repeated load must report no problem either.
    void SetUp() override {
        std::vector<std::string> problems;
        // A mark is %1 to %9, or a number in braces from ten on. A doubled percent sign gives one,
        // and %x, being no mark, stays as written.
        morvex::TMvxTextTable::instance().load("9001 = Two: %1 and %2\n"
                                               "9002 = No marks\n"
                                               "IDS_test_two = %2 before %1\n"
                                               "IDS_test_sixteen = %1-%9-%{10}-%{16}\n"
                                               "IDS_test_percent = 100%% of %1, 5%x\n",
                                               "test texts", &problems);
        ASSERT_TRUE(problems.empty());
    }
};

} // namespace

TEST_F(TextTable, NumbersAndKeysTakeTheirParameters) {
    EXPECT_EQ(TT::Get(9001, "a", "b"), "Two: a and b");
    EXPECT_EQ(TT::Get("IDS_test_two", "a", "b"), "b before a");
    EXPECT_EQ(TT::Get(9002), "No marks");
    EXPECT_EQ(TT::Get("IDS_test_percent", "all"), "100% of all, 5%x");
    // More parameters than marks: the extra ones are not used; fewer: missing ones are empty.
    EXPECT_EQ(TT::Get(9002, "x", "y", "z", "u", "v"), "No marks");
    EXPECT_EQ(TT::Get(9001, "only"), "Two: only and ");
    EXPECT_EQ(TT::Get(9001, "", "b"), "Two:  and b");
    // Concatenate takes the pattern itself, not a number or key to look up.
    EXPECT_EQ(TT::Concatenate("%3/%2/%1", "a", "b", "c"), "c/b/a");
    EXPECT_EQ(TT::Concatenate("%1%2%3%4%5", "1", "2", "3", "4", "5"), "12345");
}

TEST_F(TextTable, UnknownNumbersAndKeysShowWhatWasAsked) {
    EXPECT_EQ(TT::Get(424242), "[text 424242]");
    EXPECT_EQ(TT::Get("IDS_not_there", "x"), "[IDS_not_there]");
}

TEST_F(TextTable, AnArgumentArrayServesMoreThanFiveParameters) {
    TArray_UString args;
    for (int i = 1; i <= 16; ++i)
        args.Add("p" + std::to_string(i));
    EXPECT_EQ(args.Size(), 16);
    EXPECT_EQ(TT::GetByArgsArray("IDS_test_sixteen", &args), "p1-p9-p10-p16");
    EXPECT_EQ(TT::GetByArgsArray(9001, &args), "Two: p1 and p2");
    // A null array acts like having no parameters: both marks turn into empty text.
    EXPECT_EQ(TT::GetByArgsArray(9001, nullptr), "Two:  and ");
}

TEST(EngineLog, RedirectionSendsMessagesToOneHandler) {
    EXPECT_TRUE(TLog::IsValid());
    auto collector = adoptRef<TMessageLogHandler>(mvx_MessageLogHandler_Create());
    auto asLogHandler = collector->AsType_LogHandler();
    ASSERT_TRUE(asLogHandler);
    EXPECT_TRUE(asLogHandler->IsEqualTo(collector->m_classID));
    EXPECT_TRUE(asLogHandler->IsType_MessageLogHandler());

    TLog::SetRedirection(asLogHandler.get());
    TLog::Message(TLogLevel_Note, "first");
    TLog::Message(TLogLevel_Warn, "second");
    EXPECT_EQ(collector->GetNumMessages(), 2);
    TLogLevel level = TLogLevel_TODO;
    std::string text = "stale";
    collector->GetMessageAt(level, text, 1);
    EXPECT_EQ(level, TLogLevel_Warn);
    EXPECT_EQ(text, "second");
    // Valid indexes here are 0 and 1. With 2 the text is emptied, but the level keeps the Warn
    // read before.
    collector->GetMessageAt(level, text, 2);
    EXPECT_EQ(text, "") << "out of range: the cleared text stays empty";
    EXPECT_EQ(level, TLogLevel_Warn);
    EXPECT_EQ(collector->Summarize(), "Note: first\nWarn: second");

    TLog::UnsetRedirection();
    TLog::Message(TLogLevel_Note, "third");
    EXPECT_EQ(collector->GetNumMessages(), 2);
    collector->Clear();
    EXPECT_EQ(collector->GetNumMessages(), 0);
    TLog::SetRedirection(nullptr);
}

TEST(EngineLog, FacetsOfTheEventHandler) {
    auto handler = TLog::GetVREventLogHandler();
    auto again = TLog::GetVREventLogHandler();
    ASSERT_TRUE(handler && again);
    // The two calls made separate wrappers, so the pointers differ; IsEqualTo looks at the engine
    // objects behind them.
    EXPECT_NE(handler.get(), again.get());
    EXPECT_TRUE(handler->IsEqualTo(*again)) << "the same engine object";
    auto asLog = adoptRef<TLogHandler>(mvx_AsType(handler->m_classID, MVX_CLASS_LOG_HANDLER));
    ASSERT_TRUE(asLog);
    EXPECT_TRUE(asLog->IsType_LogHandler());
    EXPECT_FALSE(asLog->IsType_MessageLogHandler());
    EXPECT_EQ(asLog->AsType_MessageLogHandler(), nullptr);
    handler->AfterAttach();
}

TEST(EngineLog, NothingIsHandedOutWhileStopped) {
    BindingShutdown();
    EXPECT_FALSE(TLog::IsValid());
    EXPECT_EQ(TLog::GetVREventLogHandler(), nullptr);
    TLog::Message(TLogLevel_Print, "into the void");
    // The lookup misses while the library is stopped, though the same key is found after the start
    // below.
    EXPECT_EQ(TT::Get("IDS_engine_stopped"), "[IDS_engine_stopped]");
    BindingStartup(2000, u"VireoModel");
    EXPECT_TRUE(TLog::IsValid());
    EXPECT_EQ(TT::Get("IDS_engine_stopped"), "Engine library stopped.");
}
