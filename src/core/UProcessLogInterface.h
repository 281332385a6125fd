#pragma once

#include <cstdint>
#include <string>

#include "core/UTrustee.h"

namespace vx {

// Line classes of the process log, one per line. They are bits so that views and counts
// can select several classes at once.
inline constexpr int32_t PROCESSLOG_PLAIN = 0;
inline constexpr int32_t PROCESSLOG_DUMP = 1;
inline constexpr int32_t PROCESSLOG_MESSAGE = 2;
inline constexpr int32_t PROCESSLOG_HINT = 4;
inline constexpr int32_t PROCESSLOG_WARNING = 8;
inline constexpr int32_t PROCESSLOG_ERROR = 16;

// The process log through which long operations report what happened. Callers hold a
// reference of this type and do not lock; an implementation guards its lines with the
// inherited reader/writer lock (writing for changes, reading when another log reads it).
//
// An implementation that overrides addLine or addError adds
// `using TProcessLogInterface::addLine;` and `using TProcessLogInterface::addError;` so
// that the one-argument forms stay visible.
class TProcessLogInterface : public TTrustee {
    VX_CLASS(TProcessLogInterface)
public:
    // Appends one line of class Aflag.
    virtual void addLine(int32_t Aflag, const std::string& Aline) = 0;
    // Starts a new log (a new run).
    virtual void newLog() = 0;
    // Removes all lines.
    virtual void clear() = 0;
    // Ends the current run.
    virtual void done() = 0;
    // Appends the error line that belongs to an error code.
    virtual void addError(int32_t Aerrorcode) = 0;
    // Appends the lines of another log (never this one).
    virtual void add(TProcessLogInterface& Alog) = 0;
    // Number of lines of the classes in Aflag.
    virtual int32_t getCount(int32_t Aflag) = 0;
    // Writes the log to a text file.
    virtual void save(const std::string& Afilename) = 0;
    // true holds back view updates during a burst of entries; false lets them run again.
    virtual void setInhibitUpdate(bool Ainhibitupdate) = 0;

    // One line of a fixed class, the text unchanged.
    void addLine(const std::string& Aline) { addLine(PROCESSLOG_PLAIN, Aline); }
    void addDump(const std::string& Aline) { addLine(PROCESSLOG_DUMP, Aline); }
    void addMessage(const std::string& Aline) { addLine(PROCESSLOG_MESSAGE, Aline); }
    void addHint(const std::string& Aline) { addLine(PROCESSLOG_HINT, Aline); }
    void addWarning(const std::string& Aline) { addLine(PROCESSLOG_WARNING, Aline); }
    void addError(const std::string& Aline) { addLine(PROCESSLOG_ERROR, Aline); }
};

} // namespace vx
