// A message protocol collects the engine log's messages while it records.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/UMorvexLog.h"
#include "engine/binding/protocol.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

// The reference that mvx_Object_Create hands out goes straight into the unique_ptr. EXPECT_NE
// stands here because gtest's ASSERT macros return void and cannot be used in a function with a
// result; a failed creation is reported and the null pointer still returned.
std::unique_ptr<TProtocoll> newProtocol() {
    auto protocol = adoptRef<TProtocoll>(mvx_Object_Create(MVX_CLASS_TProtocoll));
    EXPECT_NE(protocol, nullptr);
    return protocol;
}

TEST(Protocoll, RecordsOnlyBetweenStartAndEnd) {
    auto protocol = newProtocol();
    TLog::Message(TLogLevel_Note, "before");
    // Creating a protocol does not start recording, so the earlier message must leave it empty.
    EXPECT_FALSE(protocol->HasMessages());

    protocol->StartRecordLog();
    protocol->StartRecordLog(); // a second start records each message once
    TLog::Message(TLogLevel_Warn, "Dach fehlt");
    TLog::Message(TLogLevel_Failed, "Wand offen");
    // One end stops the recording although it was started twice: "after" is absent from the
    // summary below.
    protocol->EndRecordLog();
    TLog::Message(TLogLevel_Note, "after");

    EXPECT_TRUE(protocol->HasMessages());
    // Messages stand in order, joined by line feeds with none at the end; the saved file further
    // down does end its lines.
    EXPECT_EQ(protocol->Summarize(), "Warn: Dach fehlt\nFailed: Wand offen");
    protocol->Reset();
    EXPECT_FALSE(protocol->HasMessages());
    EXPECT_EQ(protocol->Summarize(), "");
}

TEST(Protocoll, KeepsRecordingWithoutWrappersAndWritesToTheLog) {
    auto protocol = newProtocol();
    auto facet = protocol->AsType_Protocoll();
    ASSERT_NE(facet, nullptr);
    facet->StartRecordLog();
    // Recording belongs to the object behind the wrappers, so dropping the facet that started it
    // must not stop it.
    facet.reset();
    TLog::Message(TLogLevel_Warn, "recorded");

    auto sink = adoptRef<TMessageLogHandler>(mvx_MessageLogHandler_Create());
    auto handler = sink->AsType_LogHandler();
    // The log gets a plain pointer, so handler stays in scope until the redirection is unset.
    TLog::SetRedirection(handler.get());
    protocol->WriteToLog();
    TLog::UnsetRedirection();
    EXPECT_EQ(sink->Summarize(), "Warn: recorded");
    // Writing to the log does not record the messages a second time.
    EXPECT_EQ(protocol->Summarize(), "Warn: recorded");
    protocol->EndRecordLog();
}

TEST(Protocoll, SavesItsSummaryAsText) {
    vx::test::TTempDir dir;
    auto protocol = newProtocol();
    protocol->StartRecordLog();
    TLog::Message(TLogLevel_Wrong, "eins");
    protocol->EndRecordLog();

    const std::string path = dir.path() + "/import.log";
    TLocation file(path);
    ASSERT_TRUE(protocol->TrySaveTXT(&file, true));
    ASSERT_TRUE(protocol->TrySaveTXT(&file, false));
    // True replaces the file and false appends, hence two lines here and one after the next call
    // with true.
    EXPECT_EQ(vx::test::readFile(path), "Wrong: eins\nWrong: eins\n");
    ASSERT_TRUE(protocol->TrySaveTXT(&file, true));
    EXPECT_EQ(vx::test::readFile(path), "Wrong: eins\n");

    // No location, a folder, or a folder that does not exist: false, nothing written.
    EXPECT_FALSE(protocol->TrySaveTXT(nullptr, true));
    TLocation folder(dir.path() + "/");
    EXPECT_FALSE(protocol->TrySaveTXT(&folder, true));
    TLocation missing(dir.path() + "/no/such.log");
    EXPECT_FALSE(protocol->TrySaveTXT(&missing, true));
}

} // namespace
} // namespace vx
