#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/UDBAbstract.h"
#include "core/UProcessLogInterface.h"

namespace vx {

// What the process log needs of the panel that shows it. The panel belongs to the user
// interface, which sits above this library and implements this.
class TProcessLogViewInterface {
public:
    virtual ~TProcessLogViewInterface() = default;
    // The log's lines changed: show them.
    virtual void updateview() = 0;
    // true suspends updating, false resumes it (nested calls count).
    virtual void setInhibitUpdate(bool Ainhibitupdate) = 0;
};

// The current local date and time as a date-time value (days since 1899-12-30).
double processLogNow();

// Composes the lines of a log: an optional time stamp, the class word of classed lines,
// the markers of a run and the texts of error codes. Keeping the lines is left to the
// subclasses.
class TProcessLogAbstract : public TProcessLogInterface {
    VX_CLASS(TProcessLogAbstract)
public:
    using TProcessLogInterface::addError;
    using TProcessLogInterface::addLine;

    bool timestr() const { return m_timestr; }
    void setTimestr(bool Atimestr) { m_timestr = Atimestr; }
    bool flagstr() const { return m_flagstr; }
    void setFlagstr(bool Aflagstr) { m_flagstr = Aflagstr; }
    // The clock of the time stamps; tests set a fixed one.
    void setClock(std::function<double()> Aclock) { m_clock = std::move(Aclock); }

    // Plain lines (Aflag <= 0) are stored as given. Classed lines get the time stamp and,
    // with flagstr, the class word in front; with flagstr only the five classes make a line.
    void addLine(int32_t Aflag, const std::string& Aline) override;
    // Clears the log and starts a run with a dump line naming date and time.
    void newLog() override;
    // A dump line that ends the run; the lines stay.
    void done() override;
    // The error line of a code: its text and the code in parentheses.
    void addError(int32_t Aerrorcode) override;
    // The time stamp (hh:mm.ss,mmm and ": ") in front of Aline when timestr is on.
    virtual std::string stampLine(const std::string& Aline);
    // The text a line of class Aflag was added with: the stored Aline without the time stamp
    // and the class word that addLine put in front.
    std::string lineText(int32_t Aflag, const std::string& Aline) const;

protected:
    // Stores one finished line.
    virtual void appendLine(int32_t Aflag, const std::string& Aline) = 0;

    bool m_timestr = true;
    bool m_flagstr = true;

private:
    std::string runLine(const char* Akey);

    std::function<double()> m_clock = processLogNow;
};

// One stored line: its class and its own zero-terminated copy of the text.
struct TDBProcessLogStringsData {
    int32_t flag;
    char* line;
};
using PDBProcessLogStringsData = TDBProcessLogStringsData*;

// The lines of a log, in the order they were added.
class TDBProcessLogStrings : public TDBAbstract {
    VX_CLASS(TDBProcessLogStrings)
public:
    TDBProcessLogStrings();
    ~TDBProcessLogStrings() override;

    void resetItem(void* Aitem) override;
    void add(int32_t Aflag, const std::string& Aline);
    void add(const TDBProcessLogStrings& Alines);
    const TDBProcessLogStringsData* getItemData(int32_t Aind) const {
        return static_cast<const TDBProcessLogStringsData*>(getItem(Aind));
    }
    int32_t getFlag(int32_t Aind) const { return getItemData(Aind)->flag; }
    std::string getLine(int32_t Aind) const { return getItemData(Aind)->line; }
    // Lines whose class shares a bit with Aflags (plain lines never count).
    int32_t getCount(int32_t Aflags) const;
    // Writes the texts as UTF-8 with byte-order mark, each line ended by CR LF; false when
    // the file could not be written whole.
    bool save(const std::string& Afilename) const;
};

// A log that keeps its lines in memory, guarded by its own reader/writer lock, so that
// worker threads may add lines while another thread reads them.
class TProcessLogStringsDB : public TProcessLogAbstract {
    VX_CLASS(TProcessLogStringsDB)
public:
    TProcessLogStringsDB() = default;

    const TDBProcessLogStrings& lines() const { return m_lines; }

    void clear() override;
    // Appends copies of the lines of Alog, which must be a log of this kind and not this one.
    void add(TProcessLogInterface& Alog) override;
    int32_t getCount(int32_t Aflag) override;
    void save(const std::string& Afilename) override;
    // save, telling whether the whole log arrived in the file (an old file stays as it
    // was when not).
    bool trySave(const std::string& Afilename);
    void setInhibitUpdate(bool Ainhibitupdate) override;

protected:
    void appendLine(int32_t Aflag, const std::string& Aline) override;

    TDBProcessLogStrings m_lines;
};

// The program's log, shown in a panel: its lines carry no class word (the panel shows the
// class as a symbol), and every change asks the panel to update.
class TProcessLogStringsDBView : public TProcessLogStringsDB {
    VX_CLASS(TProcessLogStringsDBView)
public:
    // Aview may be null (no panel); it is not owned and must outlive the log.
    explicit TProcessLogStringsDBView(TProcessLogViewInterface* Aview = nullptr);

    void clear() override;
    void setInhibitUpdate(bool Ainhibitupdate) override;

protected:
    void appendLine(int32_t Aflag, const std::string& Aline) override;

private:
    TProcessLogViewInterface* m_view;
};

} // namespace vx
