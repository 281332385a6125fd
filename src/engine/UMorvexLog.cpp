/*
 * Forwards the engine's text lookup, log handler and log calls to its C exports. Texts go in
 * through a TValueArgs and come back through takeText16, while returned object references go
 * through adoptRef, which turns 0 into nil. In the text functions the result is read and released
 * inside the return expression, before the argument handles are released at scope exit. Log
 * callbacks take one step more: TLogMessageMap links the program's callback to the engine handle
 * that is registered or removed.
 */
#include "engine/UMorvexLog.h"

namespace vx {

// Each call makes the parameters' handles in order, reads and releases the result, then
// gives the parameters back in order (the TValueArgs going out of scope).

std::string TT::Get(int32_t Atoken) {
    // Without text parameters there are no argument handles to own, so only the result needs
    // releasing.
    return takeText16(mvx_TT_Get0(Atoken));
}

std::string TT::Get(int32_t Atoken, const std::string& Aarg1) {
    TValueArgs a;
    // The std::string is complete before a is destroyed, so the argument handle stays alive
    // through the call and the reading of its result.
    return takeText16(mvx_TT_Get1(Atoken, a.text16(Aarg1)));
}

std::string TT::Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2) {
    TValueArgs a;
    return takeText16(mvx_TT_Get2(Atoken, a.text16(Aarg1), a.text16(Aarg2)));
}

std::string TT::Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2,
                    const std::string& Aarg3) {
    TValueArgs a;
    return takeText16(mvx_TT_Get3(Atoken, a.text16(Aarg1), a.text16(Aarg2), a.text16(Aarg3)));
}

std::string TT::Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2,
                    const std::string& Aarg3, const std::string& Aarg4) {
    TValueArgs a;
    return takeText16(
        mvx_TT_Get4(Atoken, a.text16(Aarg1), a.text16(Aarg2), a.text16(Aarg3), a.text16(Aarg4)));
}

std::string TT::Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2,
                    const std::string& Aarg3, const std::string& Aarg4, const std::string& Aarg5) {
    TValueArgs a;
    return takeText16(mvx_TT_Get5(Atoken, a.text16(Aarg1), a.text16(Aarg2), a.text16(Aarg3), a.text16(Aarg4),
                                  a.text16(Aarg5)));
}

std::string TT::GetByArgsArray(int32_t Atoken, const TArray_UString* Aargs) {
    // The array crosses as the reference its wrapper already holds. Nothing is made here, so there
    // is nothing to release but the result, and a nil array goes over as 0.
    return takeText16(mvx_TT_GetByArgsArray(Atoken, refOf(Aargs)));
}

std::string TT::Get(std::string_view AtokenName) {
    TValueArgs a;
    // The key crosses as an 8-bit text handle, unlike the parameters of the longer forms, which
    // cross as UTF-16.
    return takeText16(mvx_TT_GetKey0(a.text8(AtokenName)));
}

std::string TT::Get(std::string_view AtokenName, const std::string& Aarg1) {
    TValueArgs a;
    // C++ does not fix the order in which function arguments are evaluated. Making the key in a
    // statement of its own puts its handle first in a, and so first in the release order.
    const int64_t key = a.text8(AtokenName);
    return takeText16(mvx_TT_GetKey1(key, a.text16(Aarg1)));
}

std::string TT::Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2) {
    TValueArgs a;
    const int64_t key = a.text8(AtokenName);
    const int64_t p1 = a.text16(Aarg1);
    // Just one conversion is left inside the call, so it is bound to run after key and p1: the
    // handles are made as key, Aarg1, Aarg2.
    return takeText16(mvx_TT_GetKey2(key, p1, a.text16(Aarg2)));
}

std::string TT::Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2,
                    const std::string& Aarg3) {
    TValueArgs a;
    const int64_t key = a.text8(AtokenName);
    const int64_t p1 = a.text16(Aarg1);
    const int64_t p2 = a.text16(Aarg2);
    return takeText16(mvx_TT_GetKey3(key, p1, p2, a.text16(Aarg3)));
}

std::string TT::Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2,
                    const std::string& Aarg3, const std::string& Aarg4) {
    TValueArgs a;
    const int64_t key = a.text8(AtokenName);
    const int64_t p1 = a.text16(Aarg1);
    const int64_t p2 = a.text16(Aarg2);
    const int64_t p3 = a.text16(Aarg3);
    return takeText16(mvx_TT_GetKey4(key, p1, p2, p3, a.text16(Aarg4)));
}

std::string TT::Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2,
                    const std::string& Aarg3, const std::string& Aarg4, const std::string& Aarg5) {
    TValueArgs a;
    const int64_t key = a.text8(AtokenName);
    const int64_t p1 = a.text16(Aarg1);
    const int64_t p2 = a.text16(Aarg2);
    const int64_t p3 = a.text16(Aarg3);
    const int64_t p4 = a.text16(Aarg4);
    // With the first five handles made in their own statements, the last one can be made in place.
    // Moving another conversion into this argument list would give up the fixed order.
    return takeText16(mvx_TT_GetKey5(key, p1, p2, p3, p4, a.text16(Aarg5)));
}

std::string TT::GetByArgsArray(std::string_view AtokenName, const TArray_UString* Aargs) {
    TValueArgs a;
    // Mixes both kinds of argument: the key's handle belongs to a, while the array's reference
    // stays with the caller's wrapper.
    return takeText16(mvx_TT_GetKeyByArgsArray(a.text8(AtokenName), refOf(Aargs)));
}

std::string TT::Concatenate(const std::string& Astr, const std::string& Aarg1) {
    TValueArgs a;
    // Astr takes the place a key has in Get but is user text, so it crosses through text16 and not
    // text8.
    const int64_t text = a.text16(Astr);
    return takeText16(mvx_TT_Concatenate1(text, a.text16(Aarg1)));
}

std::string TT::Concatenate(const std::string& Astr, const std::string& Aarg1, const std::string& Aarg2) {
    TValueArgs a;
    const int64_t text = a.text16(Astr);
    const int64_t p1 = a.text16(Aarg1);
    return takeText16(mvx_TT_Concatenate2(text, p1, a.text16(Aarg2)));
}

std::string TT::Concatenate(const std::string& Astr, const std::string& Aarg1, const std::string& Aarg2,
                            const std::string& Aarg3) {
    TValueArgs a;
    const int64_t text = a.text16(Astr);
    const int64_t p1 = a.text16(Aarg1);
    const int64_t p2 = a.text16(Aarg2);
    return takeText16(mvx_TT_Concatenate3(text, p1, p2, a.text16(Aarg3)));
}

std::string TT::Concatenate(const std::string& Astr, const std::string& Aarg1, const std::string& Aarg2,
                            const std::string& Aarg3, const std::string& Aarg4) {
    TValueArgs a;
    const int64_t text = a.text16(Astr);
    const int64_t p1 = a.text16(Aarg1);
    const int64_t p2 = a.text16(Aarg2);
    const int64_t p3 = a.text16(Aarg3);
    return takeText16(mvx_TT_Concatenate4(text, p1, p2, p3, a.text16(Aarg4)));
}

std::string TT::Concatenate(const std::string& Astr, const std::string& Aarg1, const std::string& Aarg2,
                            const std::string& Aarg3, const std::string& Aarg4, const std::string& Aarg5) {
    TValueArgs a;
    const int64_t text = a.text16(Astr);
    const int64_t p1 = a.text16(Aarg1);
    const int64_t p2 = a.text16(Aarg2);
    const int64_t p3 = a.text16(Aarg3);
    const int64_t p4 = a.text16(Aarg4);
    // Six handles are alive during this call, the base text and five parameters, and a releases
    // them in that order once the result has been copied.
    return takeText16(mvx_TT_Concatenate5(text, p1, p2, p3, p4, a.text16(Aarg5)));
}

bool TLogHandler::IsType_LogHandler() const {
    return asBool(mvx_IsType(m_classID, MVX_CLASS_LOG_HANDLER));
}

std::unique_ptr<TLogHandler> TLogHandler::AsType_LogHandler() const {
    // The new wrapper releases the reference that mvx_AsType returned, independently of this one.
    // If the engine answers 0 the result is nil, so callers must test it before use.
    return adoptRef<TLogHandler>(mvx_AsType(m_classID, MVX_CLASS_LOG_HANDLER));
}

bool TLogHandler::IsType_MessageLogHandler() const {
    return asBool(mvx_IsType(m_classID, MVX_CLASS_MESSAGE_LOG_HANDLER));
}

std::unique_ptr<TMessageLogHandler> TLogHandler::AsType_MessageLogHandler() const {
    // The engine makes the conversion because the two wrapper classes are unrelated in C++; a
    // static_cast between them would not compile.
    return adoptRef<TMessageLogHandler>(mvx_AsType(m_classID, MVX_CLASS_MESSAGE_LOG_HANDLER));
}

bool TMessageLogHandler::IsType_LogHandler() const {
    return asBool(mvx_IsType(m_classID, MVX_CLASS_LOG_HANDLER));
}

std::unique_ptr<TLogHandler> TMessageLogHandler::AsType_LogHandler() const {
    // The way back to the general handler, needed wherever a TLogHandler is asked for, as in
    // TLog::SetRedirection.
    return adoptRef<TLogHandler>(mvx_AsType(m_classID, MVX_CLASS_LOG_HANDLER));
}

int32_t TMessageLogHandler::GetNumMessages() const {
    return mvx_MessageLogHandler_GetNumMessages(m_classID);
}

void TMessageLogHandler::GetMessageAt(TLogLevel& aimLogLevel, std::string& aimMessage, int32_t Aindex) const {
    aimMessage.clear();
    // The engine writes the level through an int32_t pointer, so a local integer stands in for the
    // enum. It starts with the caller's value, which therefore survives if the engine leaves the
    // level alone.
    int32_t level = static_cast<int32_t>(aimLogLevel);
    // Starts with an empty text handle, so an engine call that leaves the slot untouched results
    // in an empty message.
    TOutText16 text;
    // Aindex goes over unchecked; what happens outside the range is up to the engine.
    mvx_MessageLogHandler_GetMessageAt(m_classID, &level, text.slot(), Aindex);
    aimLogLevel = static_cast<TLogLevel>(level);
    // Reads whichever handle the slot now holds and releases it, then empties the slot so that the
    // destructor of text has nothing left to give back.
    aimMessage = text.take();
}

std::string TMessageLogHandler::Summarize() const {
    return takeText16(mvx_MessageLogHandler_Summarize(m_classID));
}

void TMessageLogHandler::Clear() {
    mvx_MessageLogHandler_Clear(m_classID);
}

void TEventLogHandler::AfterAttach() {
    mvx_EventLogHandler_AfterAttach(m_classID);
}

void TEventLogHandler::OnMessage_AddHandler(const TLogMessage_Callback& AcallbackFunction) {
    // Add gives a reference that this method owns until the release below. That release must come
    // after the registration, when the handler has taken its own.
    const int64_t callback = TLogMessageMap::Add(AcallbackFunction);
    mvx_EventLogHandler_OnMessage_AddHandler(m_classID, callback);
    // The handler keeps its own reference to the callback.
    mvx_Release(callback);
}

// The callback must be one the map can find again. For an unknown one TryGetHandler gives 0 and
// the engine is not called, so removing it has no effect.
void TEventLogHandler::OnMessage_RemHandler(const TLogMessage_Callback& AcallbackFunction) {
    // The map's record goes when the engine releases the callback.
    if (const int64_t callback = TLogMessageMap::TryGetHandler(AcallbackFunction))
        mvx_EventLogHandler_OnMessage_RemHandler(m_classID, callback);
}

bool TLog::IsValid() {
    return asBool(mvx_Log_IsValid());
}

std::unique_ptr<TEventLogHandler> TLog::GetVREventLogHandler() {
    // The wrapper owns the reference that came back, and destroying it gives up just that one. A 0
    // from the engine becomes nil.
    return adoptRef<TEventLogHandler>(mvx_Log_GetVREventLogHandler());
}

std::unique_ptr<TEventLogHandler> TLog::GetCLREventLogHandler() {
    return adoptRef<TEventLogHandler>(mvx_Log_GetCLREventLogHandler());
}

void TLog::Message(TLogLevel Alevel, const std::string& Amsg) {
    TValueArgs a;
    // The text handle lives until the function returns, which covers the whole engine call. The
    // level crosses as its plain number.
    mvx_Log_Message(static_cast<int32_t>(Alevel), a.text16(Amsg));
}

void TLog::Critical(const std::string& Amsg) {
    TValueArgs a;
    mvx_Log_Critical(a.text16(Amsg));
}

void TLog::SetRedirection(const TLogHandler* Aredirection) {
    // Passes the wrapper's reference and leaves its ownership with the caller. A nil pointer
    // crosses as 0 through this same export, while UnsetRedirection uses one of its own.
    mvx_Log_SetRedirection(refOf(Aredirection));
}

void TLog::UnsetRedirection() {
    mvx_Log_UnsetRedirection();
}

} // namespace vx
