#include "core/UProcessLogInterface.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <utility>
#include <vector>

#include "RecordingProcessLog.h"

namespace vx {
namespace {

using TRecordingLog = test::TRecordingProcessLog;

TEST(ProcessLogInterfaceTest, ConvenienceOperationsTagTheirClass) {
    TRecordingLog log;
    TProcessLogInterface& reporter = log; // callers only know the interface
    reporter.addLine("plain");
    reporter.addDump("dump");
    reporter.addMessage("message");
    reporter.addHint("hint");
    reporter.addWarning("warning");
    reporter.addError("error: \xC3\xA4");
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "plain"}, {1, "dump"}, {2, "message"}, {4, "hint"}, {8, "warning"}, {16, "error: \xC3\xA4"},
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_TRUE(log.codes.empty());

    // The numeric form is a different operation: it adds no text line by itself.
    reporter.addError(21);
    EXPECT_EQ(log.codes, (std::vector<int32_t>{21}));
    EXPECT_EQ(log.lines.size(), expected.size());

    // The classes are distinct bits, so a count can select several.
    EXPECT_EQ(reporter.getCount(PROCESSLOG_WARNING | PROCESSLOG_ERROR), 2);
    EXPECT_EQ(reporter.getCount(PROCESSLOG_DUMP | PROCESSLOG_MESSAGE | PROCESSLOG_HINT), 3);
}

TEST(ProcessLogInterfaceTest, EveryLogCarriesItsLock) {
    TRecordingLog log;
    TProcessLogInterface& reporter = log;
    EXPECT_TRUE(reporter.tryGetWrite());
    EXPECT_TRUE(reporter.isWriting());
    EXPECT_FALSE(reporter.tryGetRead());
    reporter.doneWrite();

    // A writer holding the log's lock keeps a reader out until it is done.
    reporter.getWrite();
    auto reader = test::runDetached([&] {
        reporter.getRead();
        return reporter.isReading();
    });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    reporter.doneWrite();
    ASSERT_TRUE(test::mustFinish(reader));
    EXPECT_TRUE(reader.get());
    reporter.doneRead();
    EXPECT_FALSE(reporter.isReading());
}

} // namespace
} // namespace vx
