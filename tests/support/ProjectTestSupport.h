#pragma once

// Helpers of the project-model tests: the engine started (its text table gives the logged
// texts their parameters) with a recording process log for one test. Header only, so the
// shared test-support library needs nothing of the engine.

#include "RecordingProcessLog.h"
#include "engine/UMorvexEvents.h"
#include "project/UvxPMObject.h"

namespace vx::test {

class TEngineLogScope {
public:
    TEngineLogScope() { BindingStartup(2000, u"VireoModel"); }
    ~TEngineLogScope() { BindingShutdown(); }
    TEngineLogScope(const TEngineLogScope&) = delete;
    TEngineLogScope& operator=(const TEngineLogScope&) = delete;

    // The lines of one class, in order.
    std::vector<std::string> lines(int32_t Aflag) const {
        std::vector<std::string> found;
        for (const auto& line : m_log.log.lines)
            if (line.first == Aflag)
                found.push_back(line.second);
        return found;
    }
    TRecordingProcessLog& log() { return m_log.log; }

private:
    TApplicationLogScope m_log;
};

// Background work that finishes after a number of polls.
struct TCountdownWorker : TvxPMLazyWorkerInterface {
    int32_t polls;
    explicit TCountdownWorker(int32_t Apolls) : polls(Apolls) {}
    TvxPMLazyWorkerEventResult event() override {
        return --polls <= 0 ? lazyWorkerEventResultSuccseed : lazyWorkerEventResultNone;
    }
};

} // namespace vx::test
