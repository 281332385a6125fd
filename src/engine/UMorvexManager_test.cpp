/*
 * Checks that TMorvexManager starts the library once, listens to its log and leaves no live
 * reference when it ends. The fixture stops the shared library before a test and sets a recording
 * log as the process log, so a message sent through TLog travels over the event handler to
 * logMessage and shows up in log.lines. After a test the manager is ended and the library started
 * again for the tests that follow.
 */
#include "engine/UMorvexManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/UProcessLogInterface.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

#include "RecordingProcessLog.h"
#include "resources/UApplication.h"

using namespace vx;

namespace {

using TRecordingLog = vx::test::TRecordingProcessLog;

// The manager owns the library in these tests: the shared environment's start is undone
// first and restored afterwards.
class MorvexManager : public ::testing::Test {
protected:
    void SetUp() override {
        BindingShutdown();
        // References left over from earlier tests would spoil the count checked after finalize, so
        // none may be alive here.
        ASSERT_EQ(mvx_LiveReferences(), 0);
        application().processLog = &log;
    }
    void TearDown() override {
        // The manager goes first: its destructor stops the library, so the start below has to come
        // after it.
        TMorvexManager::finalize();
        application().processLog = nullptr;
        BindingStartup(2000, u"VireoModel");
    }
    TRecordingLog log;
};

} // namespace

TEST_F(MorvexManager, StartsOnceAndStopsWithEveryReferenceGiven) {
    EXPECT_EQ(TMorvexManager::instance(), nullptr);
    TMorvexManager::finalize(); // nothing to finalize yet
    EXPECT_EQ(mvx_IsStarted(), 0);

    TMorvexManager::initiate();
    TMorvexManager* manager = TMorvexManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(mvx_IsStarted(), 1);
    TEventLogHandler* handler = TMorvexManager::getHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(TLogMessageMap::map(), nullptr);
    EXPECT_EQ(TLogMessageMap::map()->maxind(), 1);

    TMorvexManager::initiate();
    EXPECT_EQ(TMorvexManager::instance(), manager) << "no second manager";
    EXPECT_EQ(TMorvexManager::getHandler(), handler);
    EXPECT_EQ(TLogMessageMap::map()->maxind(), 1) << "no second start, no second listener";

    TMorvexManager::finalize();
    EXPECT_EQ(TMorvexManager::instance(), nullptr);
    EXPECT_EQ(mvx_IsStarted(), 0);
    EXPECT_EQ(TLogMessageMap::map(), nullptr);
    EXPECT_EQ(mvx_LiveReferences(), 0);
}

TEST_F(MorvexManager, EachLevelLandsInTheProcessLogAsItsClass) {
    TMorvexManager::initiate();
    struct TCase {
        TLogLevel level;
        int32_t flag;
    };
    // Warn is recorded as an error here; the process log's warning class belongs to Wrong.
    const TCase cases[] = {
        {TLogLevel_TODO, PROCESSLOG_DUMP},     {TLogLevel_Print, PROCESSLOG_MESSAGE},
        {TLogLevel_Trace, PROCESSLOG_DUMP},    {TLogLevel_Note, PROCESSLOG_MESSAGE},
        {TLogLevel_Wrong, PROCESSLOG_WARNING}, {TLogLevel_Failed, PROCESSLOG_ERROR},
        {TLogLevel_Warn, PROCESSLOG_ERROR},    {TLogLevel_Critical, PROCESSLOG_ERROR},
    };
    for (const TCase& c : cases) {
        log.lines.clear();
        TLog::Message(c.level, "level " + std::to_string(c.level));
        ASSERT_EQ(log.lines.size(), 1u) << c.level;
        EXPECT_EQ(log.lines[0].first, c.flag) << c.level;
        EXPECT_EQ(log.lines[0].second, "level " + std::to_string(c.level));
    }

    log.lines.clear();
    // The value 8 matches no case in logMessage, so it ends in the default branch. Texts that are
    // empty or hold only line breaks return before the level is looked at.
    TLog::Message(static_cast<TLogLevel>(8), "beyond the levels");
    TLog::Message(TLogLevel_Note, "");
    TLog::Message(TLogLevel_Note, "\n\n\n");
    EXPECT_TRUE(log.lines.empty());

    // Only leading line breaks are cut: the first other character is at index 2, and the text is
    // taken from there.
    TLog::Message(TLogLevel_Wrong, "\n\nword");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], std::make_pair(PROCESSLOG_WARNING, std::string("word")));

    application().processLog = nullptr;
    TLog::Critical("dropped without a process log");
    // The one line is still the one from the check above.
    EXPECT_EQ(log.lines.size(), 1u);
}

#if defined(__x86_64__) || defined(__i386__)
TEST_F(MorvexManager, EveryInitiateSetsTheFloatingPointControl) {
    // In the second round the manager exists already, which shows that initiate sets the control
    // words whether or not it creates one.
    for (int round = 0; round < 2; ++round) {
        fpu_control_t changed = 0x037F & ~0x0001; // invalid operation unmasked, double precision
        _FPU_SETCW(changed);
        _mm_setcsr(_mm_getcsr() & ~0x1F80u);
        TMorvexManager::initiate();
        fpu_control_t word = 0;
        _FPU_GETCW(word);
        // The mask leaves out bits 6 and 7, which the x87 control word reserves.
        EXPECT_EQ(word & 0x1F3F, 0x133F) << "round " << round;
        EXPECT_EQ(_mm_getcsr() & 0x1F80u, 0x1F80u) << "round " << round;
    }
    // Leave the thread as the test runner expects it.
    fpu_control_t standard = _FPU_DEFAULT;
    _FPU_SETCW(standard);
}
#endif
