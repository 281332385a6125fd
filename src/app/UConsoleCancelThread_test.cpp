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
