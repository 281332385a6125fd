#include "core/UTrustee.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace vx {
namespace {

using namespace std::chrono_literals;

// A lock call on a thread of its own, to watch whether it waits.
template <class F>
auto inBackground(F Acall) {
    return test::runDetached(Acall);
}
// Still waiting after a pause long enough for a free lock to be taken.
template <class T>
bool waiting(std::future<T>& Acall) {
    return Acall.wait_for(30ms) == std::future_status::timeout;
}
// The watchdog: a call that never finishes ends the test at once.
template <class T>
bool finishes(std::future<T>& Acall, std::chrono::milliseconds Alimit = 5s) {
    return test::mustFinish(Acall, Alimit);
}

TEST(TrusteeTest, SignalAsCounterAndFlag) {
    TSignal s;
    EXPECT_TRUE(s.isZero());
    s.state(true);
    s.state(true);
    s.state(false);
    EXPECT_EQ(s.getValue(), 1);
    EXPECT_TRUE(s.isReading());
    EXPECT_FALSE(s.isWriting());
    s.setValue(-1);
    EXPECT_TRUE(s.isWriting());
    s.init(7);
    s.inc();
    s.dec();
    s.dec();
    EXPECT_EQ(s.getValue(), 6);
    s.setZero();
    EXPECT_TRUE(s.isZero());
}

TEST(TrusteeTest, WriterWaitsForEveryReader) {
    TSignal s;
    s.getRead();
    s.getRead();
    EXPECT_EQ(s.getValue(), 2);

    auto writer = inBackground([&] { s.getWrite(); });
    EXPECT_TRUE(waiting(writer));
    s.doneRead();
    EXPECT_TRUE(waiting(writer)); // one reader is still in
    s.doneRead();
    ASSERT_TRUE(finishes(writer));
    EXPECT_EQ(s.getValue(), -1);

    // A reader now waits for the writer.
    auto reader = inBackground([&] { s.getRead(); });
    EXPECT_TRUE(waiting(reader));
    s.doneWrite();
    ASSERT_TRUE(finishes(reader));
    EXPECT_EQ(s.getValue(), 1);
    s.doneRead();
    EXPECT_TRUE(s.isZero());
}

TEST(TrusteeTest, ReadersShareTheLock) {
    TSignal s;
    constexpr int readers = 4;
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::vector<std::future<void>> threads;
    for (int i = 0; i < readers; ++i)
        threads.push_back(inBackground([&] {
            s.getRead();
            ++inside;
            // Held until every reader is in at the same time: would never end if readers
            // excluded each other.
            test::eventually([&] { return release.load(); });
            s.doneRead();
        }));
    EXPECT_TRUE(test::eventually([&] { return inside.load() == readers; }));
    EXPECT_EQ(s.getValue(), readers);
    release = true;
    for (auto& t : threads)
        ASSERT_TRUE(finishes(t));
    EXPECT_TRUE(s.isZero());
}

TEST(TrusteeTest, WritersExcludeEveryoneElse) {
    TSignal s;
    // Two values that writers change together, with a pause between: a reader or writer
    // that got in beside a writer would see or make them differ.
    int64_t first = 0;
    int64_t second = 0;
    std::atomic<int> torn{0};
    constexpr int writers = 3;
    constexpr int rounds = 40;
    std::vector<std::future<void>> threads;
    for (int w = 0; w < writers; ++w)
        threads.push_back(inBackground([&] {
            for (int i = 0; i < rounds; ++i) {
                TWriteGuard guard(s);
                const int64_t seen = first;
                std::this_thread::yield();
                first = seen + 1;
                second = second + 1;
            }
        }));
    for (int r = 0; r < 2; ++r)
        threads.push_back(inBackground([&] {
            for (int i = 0; i < rounds; ++i) {
                TReadGuard guard(s);
                if (first != second)
                    ++torn;
            }
        }));
    for (auto& t : threads)
        ASSERT_TRUE(finishes(t, 20s));
    EXPECT_EQ(first, writers * rounds);
    EXPECT_EQ(second, writers * rounds);
    EXPECT_EQ(torn, 0);
    EXPECT_TRUE(s.isZero());
}

// Counts the virtual calls, to see that the try operations go through them.
class TCountingTrustee : public TTrustee {
public:
    void getRead() override {
        ++reads;
        TTrustee::getRead();
    }
    void getWrite() override {
        ++writes;
        TTrustee::getWrite();
    }
    int reads = 0;
    int writes = 0;
};

TEST(TrusteeTest, TryOperationsFailAtOnceOnlyAgainstTheOtherKind) {
    TCountingTrustee t;
    EXPECT_TRUE(t.tryGetRead());
    EXPECT_TRUE(t.tryGetRead());
    EXPECT_TRUE(t.tryGetRead());
    EXPECT_TRUE(t.isReading());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.tryGetWrite()); // three readers in
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(t.writes, 0);
    for (int i = 0; i < 3; ++i)
        t.doneRead();

    EXPECT_TRUE(t.tryGetWrite());
    EXPECT_TRUE(t.isWriting());
    EXPECT_FALSE(t.tryGetRead());
    EXPECT_EQ(t.reads, 3);
    EXPECT_EQ(t.writes, 1);

    // Against another writer tryGetWrite waits instead of failing.
    auto second = inBackground([&] { return t.tryGetWrite(); });
    EXPECT_TRUE(waiting(second));
    t.doneWrite();
    ASSERT_TRUE(finishes(second));
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(t.isWriting());
    t.doneWrite();
    EXPECT_FALSE(t.isWriting());
}

TEST(TrusteeTest, SignalObjectHandsOutItsObjectOnce) {
    TObject x;
    TSignalObject guarded;
    guarded.init(&x);
    EXPECT_TRUE(guarded.isAssigned());
    EXPECT_EQ(guarded.getObject(), &x);
    EXPECT_EQ(guarded.getObjectAndClear(), &x);
    EXPECT_FALSE(guarded.isAssigned());
    EXPECT_EQ(guarded.getObjectAndClear(), nullptr);
    EXPECT_TRUE(guarded.m_signal.isZero());

    // Many takers at once: exactly one of them receives it.
    for (int round = 0; round < 20; ++round) {
        guarded.setObject(&x);
        std::atomic<int> received{0};
        std::vector<std::future<void>> takers;
        for (int i = 0; i < 4; ++i)
            takers.push_back(inBackground([&] {
                if (guarded.getObjectAndClear() == &x)
                    ++received;
            }));
        for (auto& t : takers)
            ASSERT_TRUE(finishes(t));
        EXPECT_EQ(received, 1);
    }
}

} // namespace
} // namespace vx
