/*
 * Declares the program's side of the engine's texts and log: static classes for the global
 * functions, and wrappers for log handlers that each hold one counted reference. The handler
 * wrappers are siblings in C++, so moving between the general and the message handler goes through
 * the IsType and AsType methods, which ask the engine. Objects come back as unique_ptr and may be
 * nil, whereas objects passed in as plain pointers stay with the caller.
 */
#pragma once

// The engine's text table and log.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/UMorvexEvents.h"
#include "engine/UMorvexFrame.h"
#include "engine/binding/values.h"

namespace vx {

// TLogHandler names this class in a return type before it is defined. Callers need the full
// definition below to destroy the returned pointer.
class TMessageLogHandler;

// User texts by number or key, with up to five parameters or a text array.
class TT {
public:
    // Every member is static, so creating an object is ruled out.
    TT() = delete;
    static std::string Get(int32_t Atoken);
    static std::string Get(int32_t Atoken, const std::string& Aarg1);
    static std::string Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2);
    static std::string Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2,
                           const std::string& Aarg3);
    static std::string Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2,
                           const std::string& Aarg3, const std::string& Aarg4);
    static std::string Get(int32_t Atoken, const std::string& Aarg1, const std::string& Aarg2,
                           const std::string& Aarg3, const std::string& Aarg4, const std::string& Aarg5);
    // The caller keeps the array; nil is accepted and crosses as reference 0.
    static std::string GetByArgsArray(int32_t Atoken, const TArray_UString* Aargs);

    // Keys are 8-bit texts; the overloads take them as std::string_view to tell them from
    // the numbered forms.
    static std::string Get(std::string_view AtokenName);
    // A string literal as the first argument picks the keyed form, since it converts to
    // std::string_view and not to int32_t.
    static std::string Get(std::string_view AtokenName, const std::string& Aarg1);
    static std::string Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2);
    static std::string Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2,
                           const std::string& Aarg3);
    static std::string Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2,
                           const std::string& Aarg3, const std::string& Aarg4);
    static std::string Get(std::string_view AtokenName, const std::string& Aarg1, const std::string& Aarg2,
                           const std::string& Aarg3, const std::string& Aarg4, const std::string& Aarg5);
    static std::string GetByArgsArray(std::string_view AtokenName, const TArray_UString* Aargs);

    // Takes the base text itself where Get takes a number or a key. The overloads accept one to
    // five further texts, and there is no form for a text array.
    static std::string Concatenate(const std::string& Astr, const std::string& Aarg1);
    static std::string Concatenate(const std::string& Astr, const std::string& Aarg1,
                                   const std::string& Aarg2);
    static std::string Concatenate(const std::string& Astr, const std::string& Aarg1,
                                   const std::string& Aarg2, const std::string& Aarg3);
    static std::string Concatenate(const std::string& Astr, const std::string& Aarg1,
                                   const std::string& Aarg2, const std::string& Aarg3,
                                   const std::string& Aarg4);
    static std::string Concatenate(const std::string& Astr, const std::string& Aarg1,
                                   const std::string& Aarg2, const std::string& Aarg3,
                                   const std::string& Aarg4, const std::string& Aarg5);
};

// Any handler of the engine log.
class TLogHandler : public TMorvexObject<TLogHandler> {
public:
    // Meant for adoptRef, which supplies the key. The wrapper takes over the reference without
    // adding one, so the same number must not be adopted twice for a single count.
    TLogHandler(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}
    bool IsType_LogHandler() const;
    std::unique_ptr<TLogHandler> AsType_LogHandler() const;
    bool IsType_MessageLogHandler() const;
    // Nil when the engine gives no reference. Otherwise the result holds its own and may outlive
    // this wrapper.
    std::unique_ptr<TMessageLogHandler> AsType_MessageLogHandler() const;
};

// A log handler that keeps the messages it receives.
class TMessageLogHandler : public TMorvexObject<TMessageLogHandler> {
public:
    // Not derived from TLogHandler, so a pointer to this class cannot be passed where a
    // TLogHandler is expected; use AsType_LogHandler for that.
    TMessageLogHandler(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}
    bool IsType_LogHandler() const;
    std::unique_ptr<TLogHandler> AsType_LogHandler() const;
    // Sets the range for GetMessageAt: with three messages the indexes are 0, 1 and 2.
    int32_t GetNumMessages() const;
    // Message Aindex (from 0); the text is cleared first.
    void GetMessageAt(TLogLevel& aimLogLevel, std::string& aimMessage, int32_t Aindex) const;
    std::string Summarize() const;
    void Clear();
};

// A log handler that passes each message to the program's registered methods.
class TEventLogHandler : public TMorvexObject<TEventLogHandler> {
public:
    TEventLogHandler(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}
    void AfterAttach();
    // Registers the callback through TLogMessageMap, where OnMessage_RemHandler later looks it up.
    // Pass the same callback to both, or the removal finds nothing and does nothing.
    void OnMessage_AddHandler(const TLogMessage_Callback& AcallbackFunction);
    void OnMessage_RemHandler(const TLogMessage_Callback& AcallbackFunction);
};

// The engine log.
class TLog {
public:
    TLog() = delete;
    static bool IsValid();
    // The caller owns the returned wrapper and should check for nil before using it.
    static std::unique_ptr<TEventLogHandler> GetVREventLogHandler();
    static std::unique_ptr<TEventLogHandler> GetCLREventLogHandler();
    static void Message(TLogLevel Alevel, const std::string& Amsg);
    static void Critical(const std::string& Amsg);
    // Wants the general handler type, so a message handler has to be converted first. The wrapper
    // is not consumed, and its owner still has to destroy it.
    static void SetRedirection(const TLogHandler* Aredirection);
    static void UnsetRedirection();
};

} // namespace vx
