#include "core/UThreadOwn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "platform/UKeyState.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

using test::eventually;

// The user's keyboard as the tests set it, installed for one test.
class FakeKeys {
public:
    FakeKeys() { setKeyState(&m_keys); }
    ~FakeKeys() { setKeyState(nullptr); }
    FakeKeys(const FakeKeys&) = delete;
    FakeKeys& operator=(const FakeKeys&) = delete;
    void set(bool Aescape, bool AprogramWindow) {
        m_keys.setEscapeDown(Aescape);
        m_keys.setProgramWindowActive(AprogramWindow);
    }

private:
    TKeyStateFlags m_keys;
};

// Counts its work calls; the value its constructor sets shows what the first call saw.
class CountingThread : public TThreadOwn {
public:
    std::atomic<int32_t> calls{0};
    std::atomic<int32_t> seenByFirstCall{-1};
    std::atomic<bool> onCreatorThread{false};

protected:
    CountingThread() : m_creator(std::this_thread::get_id()), m_ready(42) {}
    void work() override {
        if (calls.fetch_add(1) == 0)
            seenByFirstCall = m_ready;
        if (std::this_thread::get_id() == m_creator)
            onCreatorThread = true;
    }

private:
    std::thread::id m_creator;
    int32_t m_ready;
};

TEST(ThreadOwn, WorkRunsAtOnceOnItsOwnThreadAfterTheObjectIsBuilt) {
    auto thread = TThreadOwn::create<CountingThread>();
    ASSERT_TRUE(eventually([&] { return thread->calls >= 3; }));
    EXPECT_EQ(thread->seenByFirstCall, 42);
    EXPECT_FALSE(thread->onCreatorThread);
}

TEST(ThreadOwn, SuspendStopsTheCallsAndContinueResumesThem) {
    auto thread = TThreadOwn::create<CountingThread>();
    ASSERT_TRUE(eventually([&] { return thread->calls >= 1; }));
    for (int round = 0; round < 3; ++round) {
        thread->suspendWork();
        // A call that was running when the signal changed may still end and count.
        std::this_thread::sleep_for(50ms);
        const int32_t paused = thread->calls;
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(thread->calls, paused) << "round " << round;
        thread->continueWork();
        EXPECT_TRUE(eventually([&] { return thread->calls > paused; })) << "round " << round;
    }
}

// A work call that takes long, so the owner frees the thread while it runs.
class SlowThread : public TThreadOwn {
public:
    std::atomic<bool> started{false};
    std::atomic<bool>* finished = nullptr;

protected:
    explicit SlowThread(std::atomic<bool>* Afinished) : finished(Afinished) {}
    void work() override {
        started = true;
        std::this_thread::sleep_for(200ms);
        // The object is still whole here: its members are only freed after this returns.
        finished->store(started.load());
    }
};

TEST(ThreadOwn, FreeingWaitsForTheRunningWorkCall) {
    std::atomic<bool> finished{false};
    auto thread = TThreadOwn::create<SlowThread>(&finished);
    ASSERT_TRUE(eventually([&] { return thread->started.load(); }));
    thread.reset();
    EXPECT_TRUE(finished);
}

TEST(ThreadOwn, FreeingAPausedThreadReturnsPromptly) {
    auto thread = TThreadOwn::create<CountingThread>();
    thread->suspendWork();
    const auto start = std::chrono::steady_clock::now();
    thread.reset();
    // The sleep between tests is woken, not waited out in full steps.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(CancelThread, EscapeCancelsOnlyWhileAProgramWindowIsActive) {
    struct Case {
        bool escape;
        bool programWindow;
        bool cancels;
    };
    for (const Case& c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false},
                          Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "escape " << c.escape << ", program window " << c.programWindow);
        FakeKeys keys;
        auto thread = TThreadOwn::create<TCancelThread>();
        keys.set(c.escape, c.programWindow);
        if (c.cancels) {
            EXPECT_TRUE(eventually([&] { return thread->cancel(); }));
        } else {
            // Many periods pass without a cancel.
            std::this_thread::sleep_for(150ms);
            EXPECT_FALSE(thread->cancel());
        }
    }
}

TEST(CancelThread, ReleasingEscapeKeepsTheCancel) {
    FakeKeys keys;
    auto thread = TThreadOwn::create<TCancelThread>();
    keys.set(true, true);
    ASSERT_TRUE(eventually([&] { return thread->cancel(); }));
    keys.set(false, true);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(thread->cancel());
}

TEST(CancelThread, EscapeWhileSuspendedIsNotSeenUntilWorkContinues) {
    FakeKeys keys;
    auto thread = TThreadOwn::create<TCancelThread>();
    thread->suspendWork();
    std::this_thread::sleep_for(50ms);
    keys.set(true, true);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(thread->cancel());
    thread->continueWork();
    EXPECT_TRUE(eventually([&] { return thread->cancel(); }));
}

TEST(CancelThread, SetCancelWorksWithoutKeysAndWithoutAKeyState) {
    // No key state installed: nothing is held, nothing is cancelled by the thread.
    auto thread = TThreadOwn::create<TCancelThread>();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(thread->cancel());
    thread->setCancel();
    EXPECT_TRUE(thread->cancel());
    thread->setCancel();
    EXPECT_TRUE(thread->cancel());
}

} // namespace
} // namespace vx
