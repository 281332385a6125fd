#include "app/UConsoleCancelThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "platform/UKeyState.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

bool cancelledWithin(const TCancelThread& Athread, std::chrono::milliseconds Alimit) {
    return test::eventually([&] { return Athread.cancel(); }, Alimit);
}

// An interrupt holds Escape down, so any cancel flag of the process is set by it; a key
// state installed earlier (a window's) comes back after the scope.
TEST(ConsoleCancelThread, InterruptsSetTheFlagEscapeSets) {
    TKeyStateFlags window;
    setKeyState(&window);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TInterruptScope interrupts;
        auto thread = TThreadOwn::create<TCancelThread>();
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(thread->cancel());
        EXPECT_FALSE(TInterruptScope::interrupted());
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(TInterruptScope::interrupted());
        EXPECT_TRUE(cancelledWithin(*thread, 5s));
    }
    EXPECT_EQ(getKeyState(), &window);
    {
        // A new scope forgets the earlier interrupt.
        TInterruptScope interrupts;
        auto thread = TThreadOwn::create<TCancelThread>();
        EXPECT_FALSE(cancelledWithin(*thread, 100ms));
    }
    setKeyState(nullptr);
}

// With a window, Escape in it cancels as well as an interrupt does, but only while one of the
// program's windows is active; an interrupt cancels whatever the window's keys say.
TEST(ConsoleCancelThread, AFollowedWindowsEscapeCancelsAsWellAsAnInterrupt) {
    TKeyStateFlags window;
    struct TCase {
        bool escape;
        bool active;
        bool interrupt;
        bool cancels;
    } cases[] = {{false, true, false, false},
                 {true, false, false, false},
                 {true, true, false, true},
                 {false, false, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.escape << c.active << c.interrupt);
        TInterruptScope interrupts;
        // The window installed its key state after the scope began, as the console's does.
        setKeyState(&window);
        interrupts.alsoFollow(getKeyState());
        EXPECT_EQ(getKeyState(), &interrupts);
        window.setEscapeDown(c.escape);
        window.setProgramWindowActive(c.active);
        if (c.interrupt)
            ASSERT_EQ(std::raise(SIGTERM), 0);
        auto thread = TThreadOwn::create<TCancelThread>();
        EXPECT_EQ(cancelledWithin(*thread, c.cancels ? 5000ms : 100ms), c.cancels);
    }
    setKeyState(nullptr);
}

TEST(ConsoleCancelThread, TheEarlierHandlersComeBackAfterTheScope) {
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    {
        TInterruptScope interrupts;
        struct sigaction during {};
        sigaction(SIGINT, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace vx
