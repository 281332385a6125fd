#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/UProcessLogInterface.h"
#include "resources/UApplication.h"

namespace vx::test {

// A process log that keeps its lines with their classes, for checking what code reported.
class TRecordingProcessLog : public TProcessLogInterface {
public:
    using TProcessLogInterface::addError;
    using TProcessLogInterface::addLine;

    void addLine(int32_t Aflag, const std::string& Aline) override { lines.emplace_back(Aflag, Aline); }
    void newLog() override {}
    void clear() override { lines.clear(); }
    void done() override {}
    void addError(int32_t Aerrorcode) override { codes.push_back(Aerrorcode); }
    void add(TProcessLogInterface&) override {}
    int32_t getCount(int32_t Aflag) override {
        int32_t n = 0;
        for (const auto& line : lines)
            if ((line.first & Aflag) != 0)
                ++n;
        return n;
    }
    void save(const std::string&) override {}
    void setInhibitUpdate(bool) override {}

    std::vector<std::pair<int32_t, std::string>> lines;
    std::vector<int32_t> codes;
};

// A recording log that also passes every line on to another log (next, when set): a test
// support class installs it as the program's process log in front of a test's own, so that
// both see what the libraries wrote.
class TPassingProcessLog : public TRecordingProcessLog {
public:
    using TRecordingProcessLog::addError;
    using TRecordingProcessLog::addLine;

    void addLine(int32_t Aflag, const std::string& Aline) override {
        TRecordingProcessLog::addLine(Aflag, Aline);
        if (next)
            next->addLine(Aflag, Aline);
    }
    void addError(int32_t Aerrorcode) override {
        TRecordingProcessLog::addError(Aerrorcode);
        if (next)
            next->addError(Aerrorcode);
    }

    TProcessLogInterface* next = nullptr;
};

// Installs a recording log as the application's process log for one scope.
class TApplicationLogScope {
public:
    TApplicationLogScope() : m_saved(application().processLog) { application().processLog = &log; }
    ~TApplicationLogScope() { application().processLog = m_saved; }
    TApplicationLogScope(const TApplicationLogScope&) = delete;
    TApplicationLogScope& operator=(const TApplicationLogScope&) = delete;

    TRecordingProcessLog log;

private:
    TProcessLogInterface* m_saved;
};

} // namespace vx::test
