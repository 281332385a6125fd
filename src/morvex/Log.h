#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "morvex/HandleTable.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// A registered pair of program functions for log messages. The library calls the release
// function when the last reference to the callback goes, i.e. when no event holds it any
// more and the program has given back its own.
class TMvxLogCallback : public TMvxObject {
public:
    TMvxLogCallback(MvxLogMessageInvoke Ainvoke, MvxCallbackRelease Arelease)
        : TMvxObject(MVX_CLASS_CALLBACK), m_invoke(Ainvoke), m_release(Arelease) {}
    ~TMvxLogCallback() override;
    void invoke(int32_t Alevel, const std::string& Autf8) const;

private:
    MvxLogMessageInvoke m_invoke;
    MvxCallbackRelease m_release;
};

// What every log handler does with a message.
class TMvxLogHandler : public TMvxObject {
public:
    using TMvxObject::TMvxObject;
    bool hasFacet(int32_t AclassTag) const override {
        return AclassTag == MVX_CLASS_LOG_HANDLER || TMvxObject::hasFacet(AclassTag);
    }
    virtual void handle(int32_t Alevel, const std::string& Autf8) = 0;
};

// Passes each message to the callbacks attached to it, on the writing thread.
class TMvxEventLogHandler : public TMvxLogHandler {
public:
    TMvxEventLogHandler() : TMvxLogHandler(MVX_CLASS_EVENT_LOG_HANDLER) {}
    ~TMvxEventLogHandler() override;
    void handle(int32_t Alevel, const std::string& Autf8) override;
    void addCallback(int64_t Acallback);
    void removeCallback(int64_t Acallback);

private:
    std::mutex m_lock;
    std::vector<int64_t> m_callbacks;
};

// Keeps the messages it receives.
class TMvxMessageLogHandler : public TMvxLogHandler {
public:
    TMvxMessageLogHandler() : TMvxLogHandler(MVX_CLASS_MESSAGE_LOG_HANDLER) {}
    void handle(int32_t Alevel, const std::string& Autf8) override;
    int32_t count();
    bool messageAt(int32_t Aindex, int32_t& Alevel, std::string& Atext);
    std::string summarize();
    void clear();

private:
    std::mutex m_lock;
    std::vector<std::pair<int32_t, std::string>> m_messages;
};

// Something that collects the messages written while it is registered, whatever else
// receives them. The log holds recorders weakly: one that dies simply stops recording.
class TMvxLogRecorder {
public:
    virtual ~TMvxLogRecorder() = default;
    virtual void record(int32_t Alevel, const std::string& Autf8) = 0;
};
void addLogRecorder(const std::shared_ptr<TMvxLogRecorder>& Arecorder);
void removeLogRecorder(const TMvxLogRecorder* Arecorder);

// Writes a message into the engine log (services of the library report through this).
void logMessage(int32_t Alevel, const std::string& Autf8);

// The log's own handlers live from start-up to shut-down.
void startLog();
void stopLog();

} // namespace vx::morvex
