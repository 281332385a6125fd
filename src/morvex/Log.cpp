/*
 * Distributes log messages to handlers and recorders that are known by counted handles. One state
 * object behind a mutex holds the log's own two handlers, an optional redirection and weak
 * recorder entries. logMessage copies the receivers under that mutex and calls them after
 * unlocking it, so a receiver may itself log or change the log. startLog has to run before the own
 * handlers exist, and stopLog gives their references back. The C functions at the end turn handles
 * into objects and ignore handles of the wrong class.
 */
#include "morvex/Log.h"

#include <algorithm>
#include <memory>

#include "morvex/Values.h"

using namespace vx::morvex;

namespace vx::morvex {

namespace {

// Indexed by the level number, so the order is fixed: 4 is "Wrong", which start-up problems use,
// and 7 is "Critical", which mvx_Log_Critical passes.
const char* const LEVEL_NAMES[] = {"To do", "Print", "Trace", "Note", "Wrong", "Failed", "Warn", "Critical"};

// Each nonzero handle here stands for one counted reference that the log owns; 0 means there is
// none.
struct TLogState {
    std::mutex lock;
    int64_t vrHandler = 0;
    int64_t clrHandler = 0;
    int64_t redirection = 0;
    std::vector<std::weak_ptr<TMvxLogRecorder>> recorders;
};

TLogState& logState() {
    // Allocated once and not deleted, so code that logs while static objects are being destroyed
    // still finds a valid mutex.
    static TLogState* state = new TLogState();
    return *state;
}

std::shared_ptr<TMvxLogHandler> handlerOf(int64_t Aref) {
    auto object = THandleTable::instance().find(Aref);
    // The static cast below checks nothing itself, so the facet test has to come first.
    if (!object || !object->hasFacet(MVX_CLASS_LOG_HANDLER))
        return nullptr;
    return std::static_pointer_cast<TMvxLogHandler>(object);
}

// A counted reference to an own handler for the caller, 0 when the log is not running.
int64_t handOut(int64_t TLogState::*Afield) {
    TLogState& state = logState();
    // Held across addRef as well: otherwise stopLog could release the handler between reading the
    // handle and counting it.
    std::lock_guard guard(state.lock);
    const int64_t ref = state.*Afield;
    return THandleTable::instance().addRef(ref) ? ref : 0;
}

} // namespace

// The release function gets the same ref() value that invoke passes to the program.
TMvxLogCallback::~TMvxLogCallback() {
    if (m_release)
        m_release(ref());
}

void TMvxLogCallback::invoke(int32_t Alevel, const std::string& Autf8) const {
    // The text handle is the program's for the call; its trampoline gives it back.
    if (m_invoke)
        m_invoke(ref(), Alevel, newText16(Autf8));
}

// Gives back one reference per list entry, matching the one addCallback took for it.
TMvxEventLogHandler::~TMvxEventLogHandler() {
    for (int64_t callback : m_callbacks)
        THandleTable::instance().release(callback);
}

// Works on a snapshot in order of attachment. The shared pointers keep the callbacks alive, so one
// that is removed during delivery can still receive this message.
void TMvxEventLogHandler::handle(int32_t Alevel, const std::string& Autf8) {
    // Callbacks run without the lock, so that a handler may attach or remove handlers.
    std::vector<std::shared_ptr<TMvxLogCallback>> callbacks;
    {
        std::lock_guard guard(m_lock);
        callbacks.reserve(m_callbacks.size());
        for (int64_t ref : m_callbacks)
            if (auto callback = THandleTable::instance().get<TMvxLogCallback>(ref, MVX_CLASS_CALLBACK))
                callbacks.push_back(std::move(callback));
    }
    for (const auto& callback : callbacks)
        callback->invoke(Alevel, Autf8);
}

// Attaching the same callback twice makes two entries, hence two calls per message and two
// references to give back.
void TMvxEventLogHandler::addCallback(int64_t Acallback) {
    if (!THandleTable::instance().get<TMvxLogCallback>(Acallback, MVX_CLASS_CALLBACK))
        return;
    // The handle may have lost its last reference since the check above, so the entry is made only
    // if counting it succeeds.
    if (!THandleTable::instance().addRef(Acallback))
        return;
    std::lock_guard guard(m_lock);
    m_callbacks.push_back(Acallback);
}

// Removes the first matching entry only; a callback attached twice stays attached once.
void TMvxEventLogHandler::removeCallback(int64_t Acallback) {
    {
        std::lock_guard guard(m_lock);
        auto it = std::find(m_callbacks.begin(), m_callbacks.end(), Acallback);
        if (it == m_callbacks.end())
            return;
        m_callbacks.erase(it);
    }
    // This may drop the last reference and run the program's release function. The lock is not
    // recursive, so it must be free in case that function calls this handler again.
    THandleTable::instance().release(Acallback);
}

void TMvxMessageLogHandler::handle(int32_t Alevel, const std::string& Autf8) {
    std::lock_guard guard(m_lock);
    m_messages.emplace_back(Alevel, Autf8);
}

int32_t TMvxMessageLogHandler::count() {
    std::lock_guard guard(m_lock);
    return static_cast<int32_t>(m_messages.size());
}

// On an index outside 0 to count - 1 it returns false and leaves both outputs as they were.
bool TMvxMessageLogHandler::messageAt(int32_t Aindex, int32_t& Alevel, std::string& Atext) {
    std::lock_guard guard(m_lock);
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_messages.size()))
        return false;
    Alevel = m_messages[Aindex].first;
    Atext = m_messages[Aindex].second;
    return true;
}

// Gives one entry per message without a trailing line break: levels 3 and 9 with texts "a" and "b"
// become "Note: a", a line break and "Level 9: b".
std::string TMvxMessageLogHandler::summarize() {
    std::lock_guard guard(m_lock);
    std::string summary;
    for (const auto& [level, text] : m_messages) {
        // After the first message the summary holds at least its level and colon, so this test
        // separates correctly even when texts are empty.
        if (!summary.empty())
            summary += '\n';
        summary += level >= 0 && level <= 7 ? LEVEL_NAMES[level] : "Level " + std::to_string(level);
        summary += ": ";
        summary += text;
    }
    return summary;
}

void TMvxMessageLogHandler::clear() {
    std::lock_guard guard(m_lock);
    m_messages.clear();
}

// Stores a weak entry, so the caller must keep the recorder alive. Adding it twice records each
// message twice.
void addLogRecorder(const std::shared_ptr<TMvxLogRecorder>& Arecorder) {
    TLogState& state = logState();
    std::lock_guard guard(state.lock);
    state.recorders.push_back(Arecorder);
}

void removeLogRecorder(const TMvxLogRecorder* Arecorder) {
    TLogState& state = logState();
    std::lock_guard guard(state.lock);
    // Entries whose recorder has died go in the same pass, which keeps the list from growing with
    // dead ones.
    std::erase_if(state.recorders, [&](const std::weak_ptr<TMvxLogRecorder>& Aentry) {
        auto recorder = Aentry.lock();
        return !recorder || recorder.get() == Arecorder;
    });
}

void logMessage(int32_t Alevel, const std::string& Autf8) {
    std::vector<std::shared_ptr<TMvxLogHandler>> targets;
    std::vector<std::shared_ptr<TMvxLogRecorder>> recorders;
    {
        TLogState& state = logState();
        std::lock_guard guard(state.lock);
        for (const auto& entry : state.recorders)
            if (auto recorder = entry.lock())
                recorders.push_back(std::move(recorder));
        // A redirection takes the place of both own handlers; the recorders gathered above are
        // served either way.
        if (state.redirection != 0) {
            targets.push_back(handlerOf(state.redirection));
        } else {
            // Before startLog and after stopLog these are null pointers, which the delivery loop
            // skips.
            targets.push_back(handlerOf(state.vrHandler));
            targets.push_back(handlerOf(state.clrHandler));
        }
    }
    for (const auto& recorder : recorders)
        recorder->record(Alevel, Autf8);
    for (const auto& target : targets)
        if (target)
            target->handle(Alevel, Autf8);
}

// Overwrites the handles without releasing earlier ones, so it must not run twice without stopLog
// between; mvx_Startup ensures that with its started flag.
void startLog() {
    TLogState& state = logState();
    std::lock_guard guard(state.lock);
    state.vrHandler = newRef<TMvxEventLogHandler>();
    state.clrHandler = newRef<TMvxEventLogHandler>();
}

void stopLog() {
    int64_t refs[3];
    {
        TLogState& state = logState();
        std::lock_guard guard(state.lock);
        // Zeroing under the lock makes the log count as stopped before any handler goes, and a
        // repeated stop finds only zeros.
        refs[0] = std::exchange(state.redirection, 0);
        refs[1] = std::exchange(state.vrHandler, 0);
        refs[2] = std::exchange(state.clrHandler, 0);
    }
    // Releasing may call the program's release functions: not under the log's lock.
    for (int64_t ref : refs)
        THandleTable::instance().release(ref);
}

} // namespace vx::morvex

namespace {
std::shared_ptr<TMvxMessageLogHandler> messageHandler(MvxRef Aref) {
    return THandleTable::instance().get<TMvxMessageLogHandler>(Aref, MVX_CLASS_MESSAGE_LOG_HANDLER);
}
} // namespace

extern "C" {

// The returned reference belongs to the program; an event handler takes its own on attaching.
// Either function may be null and is then not called.
MvxRef mvx_LogMessage_RegisterCallback(MvxLogMessageInvoke Ainvoke, MvxCallbackRelease Arelease) {
    return newRef<TMvxLogCallback>(Ainvoke, Arelease);
}

int32_t mvx_Log_IsValid(void) {
    TLogState& state = logState();
    std::lock_guard guard(state.lock);
    // One handle is enough to tell, because startLog and stopLog change both under the same lock.
    return state.vrHandler != 0 ? 1 : 0;
}

// The caller has to release the handle it gets.
MvxRef mvx_Log_GetVREventLogHandler(void) {
    return handOut(&TLogState::vrHandler);
}

MvxRef mvx_Log_GetCLREventLogHandler(void) {
    return handOut(&TLogState::clrHandler);
}

void mvx_Log_Message(int32_t Alevel, MvxRef Atext16) {
    logMessage(Alevel, text16Utf8(Atext16));
}

void mvx_Log_Critical(MvxRef Atext16) {
    logMessage(7, text16Utf8(Atext16));
}

void mvx_Log_SetRedirection(MvxRef AlogHandler) {
    // The reference is taken before the old one is released, so setting the current handler again
    // cannot destroy it: a count of 2 goes to 3 and back to 2. A handle that is no log handler
    // leaves the redirection as it is.
    if (!handlerOf(AlogHandler) || !THandleTable::instance().addRef(AlogHandler))
        return;
    int64_t previous;
    {
        TLogState& state = logState();
        std::lock_guard guard(state.lock);
        previous = std::exchange(state.redirection, AlogHandler);
    }
    THandleTable::instance().release(previous);
}

void mvx_Log_UnsetRedirection(void) {
    int64_t previous;
    {
        TLogState& state = logState();
        std::lock_guard guard(state.lock);
        previous = std::exchange(state.redirection, 0);
    }
    THandleTable::instance().release(previous);
}

void mvx_EventLogHandler_AfterAttach(MvxRef /*Ahandler*/) {
    // Handlers deliver from the moment a callback is attached; nothing is pending.
}

void mvx_EventLogHandler_OnMessage_AddHandler(MvxRef Ahandler, MvxRef Acallback) {
    if (auto handler =
            THandleTable::instance().get<TMvxEventLogHandler>(Ahandler, MVX_CLASS_EVENT_LOG_HANDLER))
        handler->addCallback(Acallback);
}

void mvx_EventLogHandler_OnMessage_RemHandler(MvxRef Ahandler, MvxRef Acallback) {
    if (auto handler =
            THandleTable::instance().get<TMvxEventLogHandler>(Ahandler, MVX_CLASS_EVENT_LOG_HANDLER))
        handler->removeCallback(Acallback);
}

// The log delivers to this handler once it is set with mvx_Log_SetRedirection.
MvxRef mvx_MessageLogHandler_Create(void) {
    return newRef<TMvxMessageLogHandler>();
}

int32_t mvx_MessageLogHandler_GetNumMessages(MvxRef Ahandler) {
    auto handler = messageHandler(Ahandler);
    return handler ? handler->count() : 0;
}

// With an unknown handle or a bad index neither output is written, so the caller should set them
// beforehand.
void mvx_MessageLogHandler_GetMessageAt(MvxRef Ahandler, int32_t* AaimLevel, MvxRef* AaimText16,
                                        int32_t Aindex) {
    auto handler = messageHandler(Ahandler);
    int32_t level = 0;
    std::string text;
    if (!handler || !handler->messageAt(Aindex, level, text))
        return;
    if (AaimLevel)
        *AaimLevel = level;
    replaceSlot(AaimText16, newText16(text));
}

MvxRef mvx_MessageLogHandler_Summarize(MvxRef Ahandler) {
    auto handler = messageHandler(Ahandler);
    return newText16(handler ? handler->summarize() : std::string());
}

void mvx_MessageLogHandler_Clear(MvxRef Ahandler) {
    if (auto handler = messageHandler(Ahandler))
        handler->clear();
}

} // extern "C"
