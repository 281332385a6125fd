/*
 * Turns log events into finished text lines and keeps them in memory, with saving to a file and an
 * optional panel to notify. A line passes through addLine, which cleans the text and puts stamp
 * and class word in front, then through the virtual appendLine, which stores it in m_lines under
 * the log's write lock. Composing happens before the lock is taken, so the lock covers just the
 * storing. The view variant adds a call to its panel after the base class has stored or cleared.
 */
#include "resources/UProcessLog.h"

#include <chrono>
#include <ctime>

#include "core/UDBSort.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "platform/PathBytes.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TProcessLogAbstract, TProcessLogInterface)
VX_REGISTER_CLASS(TDBProcessLogStrings, TDBAbstract)
VX_REGISTER_CLASS(TProcessLogStringsDB, TProcessLogAbstract)
VX_REGISTER_CLASS(TProcessLogStringsDBView, TProcessLogStringsDB)

namespace {

// Matches whole class values, not bits: a combination such as 3 (dump and message) finds no key
// and gives null, which addLine takes as "make no line".
const char* classKey(int32_t Aflag) {
    switch (Aflag) {
    case PROCESSLOG_DUMP:
        return "IDS_log_cls1";
    case PROCESSLOG_MESSAGE:
        return "IDS_log_cls2";
    case PROCESSLOG_HINT:
        return "IDS_log_cls4";
    case PROCESSLOG_WARNING:
        return "IDS_log_cls8";
    case PROCESSLOG_ERROR:
        return "IDS_log_cls16";
    default:
        return nullptr;
    }
}

} // namespace

double processLogNow() {
    using namespace std::chrono;
    // Seconds and milliseconds both come from this single reading; two readings could pair the old
    // second with the new millisecond count.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    double date = 0;
    double time = 0;
    tryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // A leap second may arrive as 60, so the seconds are capped at 59 to keep the time encodable.
    tryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), millis, time);
    return combineDateTime(date, time);
}

// --- TProcessLogAbstract -----------------------------------------------------------------

void TProcessLogAbstract::addLine(int32_t Aflag, const std::string& Aline) {
    // A file name that is no UTF-8 shows its odd bytes as "\xHH": the log stays UTF-8 and
    // still tells the bytes apart.
    const std::string line = readableText(Aline);
    // The flag is stored as given, so 0 and -1 stay distinguishable although both skip the stamp
    // and the class word.
    if (Aflag <= 0) {
        appendLine(Aflag, line);
    } else if (!m_flagstr) {
        // Without class words no key is looked up, so a flag outside the five classes, such as 32,
        // is stored too.
        appendLine(Aflag, stampLine(line));
    } else if (const char* key = classKey(Aflag)) {
        // The stamp goes in front of the class word, as in "14:07.09,45: Error: text". lineText
        // relies on this form and on ": " after each part.
        appendLine(Aflag, stampLine(resourceText(key)) + ": " + line);
    }
}

// Reads the clock once for both date and time, so a run started around midnight cannot get the
// date of one day and the time of the next.
std::string TProcessLogAbstract::runLine(const char* Akey) {
    const double now = m_clock();
    return resourceText(Akey, {dateToStr(now, '.') + " " + timeToStr(now, false, false, ':')});
}

// clear is virtual and comes first; the other order would wipe the marker line just written. In a
// log with a panel this makes two updates.
void TProcessLogAbstract::newLog() {
    clear();
    addLine(PROCESSLOG_DUMP, runLine("IDS_log_new"));
}

void TProcessLogAbstract::done() {
    addLine(PROCESSLOG_DUMP, runLine("IDS_log_done"));
}

void TProcessLogAbstract::addError(int32_t Aerrorcode) {
    addLine(PROCESSLOG_ERROR, getErrorText(Aerrorcode) + " (" + std::to_string(Aerrorcode) + ")");
}

std::string TProcessLogAbstract::stampLine(const std::string& Aline) {
    if (!m_timestr)
        return Aline;
    return timeToStr(m_clock(), true, true, ':') + ": " + Aline;
}

// Works from the present timestr and flagstr settings, so they must be those the line was added
// with. With both on, "14:07.09,45: Error: a: b" loses two parts and gives "a: b"; the later ": "
// is left alone.
std::string TProcessLogAbstract::lineText(int32_t Aflag, const std::string& Aline) const {
    // Neither a stamp nor a class word holds ": ", which follows each of them.
    size_t start = 0;
    for (int32_t parts = Aflag <= 0 ? 0 : int32_t{m_timestr} + int32_t{m_flagstr}; parts > 0; --parts) {
        const size_t end = Aline.find(": ", start);
        // Fewer separators than expected means the line was not composed this way, so it is
        // returned whole.
        if (end == std::string::npos)
            return Aline;
        start = end + 2;
    }
    return Aline.substr(start);
}

// --- TDBProcessLogStrings ----------------------------------------------------------------

TDBProcessLogStrings::TDBProcessLogStrings() : TDBAbstract(sizeof(TDBProcessLogStringsData), 64) {}

// The items must go while resetItem still resolves to this class; during the base destructor a
// virtual call no longer reaches it and the text copies would leak.
TDBProcessLogStrings::~TDBProcessLogStrings() {
    reset();
}

void TDBProcessLogStrings::resetItem(void* Aitem) {
    freeTextCopy(static_cast<TDBProcessLogStringsData*>(Aitem)->line);
}

void TDBProcessLogStrings::add(int32_t Aflag, const std::string& Aline) {
    TDBProcessLogStringsData item{Aflag, newTextCopy(Aline)};
    addItem(&item);
}

// The count is taken before the loop, so lines appended meanwhile do not lengthen it, even if
// Alines is this same list.
void TDBProcessLogStrings::add(const TDBProcessLogStrings& Alines) {
    const int32_t count = Alines.maxind();
    for (int32_t i = 1; i <= count; ++i)
        add(Alines.getFlag(i), Alines.getItemData(i)->line);
}

// A line with flag -1 has all bits set and so counts for any mask but 0; a line with flag 0 counts
// for none.
int32_t TDBProcessLogStrings::getCount(int32_t Aflags) const {
    int32_t count = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getFlag(i) & Aflags)
            ++count;
    return count;
}

bool TDBProcessLogStrings::save(const std::string& Afilename) const {
    TTextOutputFile output(Afilename, DECODING_UTF8, false, true);
    output.setLineEnding(LINEENDING_CRLF);
    for (int32_t i = 1; i <= maxind(); ++i)
        output.writeln(getItemData(i)->line);
    // Only closing puts the new file in the old one's place; that can fail too.
    return output.close();
}

// --- TProcessLogStringsDB ----------------------------------------------------------------

void TProcessLogStringsDB::appendLine(int32_t Aflag, const std::string& Aline) {
    TWriteGuard guard(*this);
    m_lines.add(Aflag, Aline);
}

void TProcessLogStringsDB::clear() {
    TWriteGuard guard(*this);
    m_lines.reset();
}

// Logs of another kind are silently ignored. The lines are copied as stored, with the source's
// stamps and class words, and are not composed again.
void TProcessLogStringsDB::add(TProcessLogInterface& Alog) {
    auto* source = dynamic_cast<TProcessLogStringsDB*>(&Alog);
    // Adding a log to itself would wait for its own read lock for ever.
    if (!source || source == this)
        return;
    TReadGuard readGuard(*source);
    TWriteGuard writeGuard(*this);
    m_lines.add(source->m_lines);
}

int32_t TProcessLogStringsDB::getCount(int32_t Aflag) {
    TReadGuard guard(*this);
    return m_lines.getCount(Aflag);
}

void TProcessLogStringsDB::save(const std::string& Afilename) {
    trySave(Afilename);
}

bool TProcessLogStringsDB::trySave(const std::string& Afilename) {
    // The read lock is held until the file is closed, so threads adding lines wait for the whole
    // save.
    TReadGuard guard(*this);
    return m_lines.save(Afilename);
}

void TProcessLogStringsDB::setInhibitUpdate(bool) {}

// --- TProcessLogStringsDBView ------------------------------------------------------------

TProcessLogStringsDBView::TProcessLogStringsDBView(TProcessLogViewInterface* Aview) : m_view(Aview) {
    // This also makes addLine accept flags outside the five classes.
    m_flagstr = false;
}

void TProcessLogStringsDBView::appendLine(int32_t Aflag, const std::string& Aline) {
    // The base call has released the write lock when it returns, so the panel can read the lines
    // from within updateview, which runs on the adding thread.
    TProcessLogStringsDB::appendLine(Aflag, Aline);
    if (m_view)
        m_view->updateview();
}

void TProcessLogStringsDBView::clear() {
    TProcessLogStringsDB::clear();
    if (m_view)
        m_view->updateview();
}

void TProcessLogStringsDBView::setInhibitUpdate(bool Ainhibitupdate) {
    if (m_view)
        m_view->setInhibitUpdate(Ainhibitupdate);
}

} // namespace vx
