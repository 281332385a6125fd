#pragma once

// The process log file of a run: the console's export, a contract and the desktop window's
// generation all write the lines of their run, as the console writes them, into one file
// beside their outputs.

#include <cstdint>
#include <string>

#include "resources/UProcessLog.h"

namespace vx {

// The process log file, saved beside the outputs of a run.
inline constexpr const char* CONSOLE_LOG_NAME = "VireoModellog.txt";

// The process log of a run as the console writes it: time, class word and text on each line.
// It keeps the text of the first error apart (which names the file and the reason of a failed
// export): the program's own, or the engine's where the program wrote none. Every line goes on
// to Anext as well when there is one (the window's log).
class TProgramProcessLog : public TProcessLogStringsDB {
public:
    explicit TProgramProcessLog(TProcessLogInterface* Anext = nullptr) : m_next(Anext) {}
    using TProcessLogStringsDB::addLine;
    void addLine(int32_t Aflag, const std::string& Aline) override;
    const std::string& firstError() const { return m_firstError.empty() ? m_firstEngineError : m_firstError; }
    void forgetErrors() {
        m_firstError.clear();
        m_firstEngineError.clear();
    }
    TProcessLogInterface* next() const { return m_next; }

private:
    TProcessLogInterface* m_next;
    std::string m_firstError;
    std::string m_firstEngineError;
};

// Saves Alog as CONSOLE_LOG_NAME in Afolder (with its trailing separator; empty for the
// current folder), replacing a link of that name rather than the file it points to; false
// when the file could not be written whole.
bool saveProgramLog(TProcessLogStringsDB& Alog, const std::string& Afolder);

// For its life, a run (the desktop window's generation, a contract of the console) logs as
// the console's export does: the program's process log is a TProgramProcessLog that passes
// every line on to the log in place before (the window's or the console's). Ended, it puts
// that log back and saves the run's lines as CONSOLE_LOG_NAME in Afolder, the run's output
// folder; a file that cannot be written is a warning in the log put back.
class TRunLogFile {
public:
    explicit TRunLogFile(std::string Afolder);
    ~TRunLogFile();
    TRunLogFile(const TRunLogFile&) = delete;
    TRunLogFile& operator=(const TRunLogFile&) = delete;

private:
    std::string m_folder;
    TProgramProcessLog m_log;
};

} // namespace vx
