/*
 * Follows log messages from the engine to listener methods and watches the map that ties callback
 * references to those methods. A test attaches a method to a log handler, sends messages, then
 * checks what the listener got and how many records remain. A record goes when the engine releases
 * its callback, which can be later than the removal of the handler. The map is shared by the whole
 * process and several tests count its records from zero, so each test removes its handlers or
 * frees the map.
 */
#include "engine/UMorvexEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/UMorvexLog.h"

using namespace vx;

namespace {

// Handlers may be called on several threads at once: onMessage guards the lists with its lock,
// onCount needs only the atomic counter.
class TListener {
public:
    void onMessage(TLogLevel Alevel, const std::string& Amessage) {
        std::lock_guard guard(lock);
        levels.push_back(Alevel);
        messages.push_back(Amessage);
        threads.push_back(std::this_thread::get_id());
    }
    void onCount(TLogLevel, const std::string&) { ++count; }

    std::mutex lock;
    std::vector<TLogLevel> levels;
    std::vector<std::string> messages;
    std::vector<std::thread::id> threads;
    std::atomic<int> count{0};
};

int32_t mapCount() {
    TMorvexEventMap* map = TLogMessageMap::map();
    return map ? map->maxind() : 0;
}

} // namespace

TEST(EngineEvents, AHandlerReceivesMessagesUntilRemoved) {
    TListener listener;
    const auto method = methodOf<&TListener::onMessage>(&listener);
    auto handler = TLog::GetVREventLogHandler();
    ASSERT_TRUE(handler);
    const int64_t live = mvx_LiveReferences();

    handler->OnMessage_AddHandler(method);
    EXPECT_EQ(mapCount(), 1);
    EXPECT_NE(TLogMessageMap::TryGetHandler(method), 0);
    // The second letter takes two bytes in UTF-8 and has to come back unchanged from the engine's
    // text handle.
    TLog::Message(TLogLevel_Wrong, "K\xC3\xB6rper");
    TLog::Critical("");
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.levels[0], TLogLevel_Wrong);
    EXPECT_EQ(listener.messages[0], "K\xC3\xB6rper");
    EXPECT_EQ(listener.levels[1], TLogLevel_Critical);
    EXPECT_EQ(listener.messages[1], "");

    handler->OnMessage_RemHandler(method);
    EXPECT_EQ(mapCount(), 0) << "the engine dropped the callback, whose release removed the record";
    EXPECT_EQ(TLogMessageMap::TryGetHandler(method), 0);
    TLog::Message(TLogLevel_Note, "unheard");
    EXPECT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(mvx_LiveReferences(), live) << "each message's text handle was given back";
    // Removing what is not there asks the engine for nothing.
    handler->OnMessage_RemHandler(method);
}

TEST(EngineEvents, TheRecordStaysUntilTheEngineReleasesTheCallback) {
    TListener listener;
    const auto method = methodOf<&TListener::onMessage>(&listener);
    auto handler = TLog::GetVREventLogHandler();
    handler->OnMessage_AddHandler(method);
    const int64_t callback = TLogMessageMap::TryGetHandler(method);
    // Someone else in the engine still holds the callback.
    mvx_AddRef(callback);
    // Ends the log's hold only. The extra reference keeps the callback alive, so its release
    // trampoline has not run and the record stays.
    handler->OnMessage_RemHandler(method);
    EXPECT_EQ(mapCount(), 1);
    TLog::Message(TLogLevel_Print, "after removal");
    EXPECT_TRUE(listener.messages.empty()) << "no longer attached to the log";
    // With the last reference gone the engine calls the release trampoline, which removes the
    // record.
    mvx_Release(callback);
    EXPECT_EQ(mapCount(), 0);
}

TEST(EngineEvents, TheSameMethodTwiceGivesTwoRecords) {
    TListener listener;
    const auto method = methodOf<&TListener::onCount>(&listener);
    auto handler = TLog::GetVREventLogHandler();
    handler->OnMessage_AddHandler(method);
    handler->OnMessage_AddHandler(method);
    // Each add registers a new callback, and records are keyed by callback, so equal methods are
    // not merged.
    EXPECT_EQ(mapCount(), 2);
    TLog::Message(TLogLevel_Print, "twice");
    EXPECT_EQ(listener.count, 2);
    // One call removes one record, so the next message raises the count from 2 to 3.
    handler->OnMessage_RemHandler(method);
    EXPECT_EQ(mapCount(), 1);
    TLog::Message(TLogLevel_Print, "once");
    EXPECT_EQ(listener.count, 3);
    handler->OnMessage_RemHandler(method);
    EXPECT_EQ(mapCount(), 0);
}

TEST(EngineEvents, MessagesFromOtherThreadsReachTheHandlerOnThoseThreads) {
    TListener listener;
    auto handler = TLog::GetCLREventLogHandler();
    handler->OnMessage_AddHandler(methodOf<&TListener::onMessage>(&listener));
    std::thread::id worker;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        TLog::Message(TLogLevel_Failed, "from a worker");
    });
    thread.join();
    ASSERT_EQ(listener.threads.size(), 1u);
    EXPECT_EQ(listener.threads[0], worker);
    EXPECT_EQ(listener.messages[0], "from a worker");

    // Many writers at once, while the handler counts.
    TListener counter;
    const auto count = methodOf<&TListener::onCount>(&counter);
    // The first listener is still attached and takes the 1800 ticks too, so its lists grow from
    // six threads.
    handler->OnMessage_AddHandler(count);
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([] {
            for (int i = 0; i < 300; ++i)
                TLog::Message(TLogLevel_Trace, "tick " + std::to_string(i));
        });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(counter.count, 6 * 300);
    handler->OnMessage_RemHandler(count);
    // Binding again gives an equal method, same code and same object, so it still matches the
    // first add.
    handler->OnMessage_RemHandler(methodOf<&TListener::onMessage>(&listener));
}

TEST(EngineEvents, CallsAfterTheMapIsFreedDoNothing) {
    TListener listener;
    auto handler = TLog::GetVREventLogHandler();
    handler->OnMessage_AddHandler(methodOf<&TListener::onCount>(&listener));
    TLogMessageMap::Shutdown();
    EXPECT_EQ(TLogMessageMap::map(), nullptr);
    const int64_t live = mvx_LiveReferences();
    TLog::Message(TLogLevel_Print, "nobody listens");
    EXPECT_EQ(listener.count, 0);
    // invoke takes over the text before it looks up the method, so the handle is given back even
    // with no map.
    EXPECT_EQ(mvx_LiveReferences(), live);
    EXPECT_EQ(TLogMessageMap::TryGetHandler(methodOf<&TListener::onCount>(&listener)), 0);
    // The callback stays attached in the engine until the log stops; its release then finds
    // no map and does nothing.
}
