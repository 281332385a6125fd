#pragma once

// Engine events reach the program's methods through one map per event kind: the map ties
// each callback reference the engine handed out to the method (code and object) it stands
// for, and the kind's two C-callable trampolines look the method up when the engine calls.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/UDBAbstract.h"

namespace vx {

// A method pointer: a plain function taking the object first, and the object. Two are the
// same handler when both parts are equal.
template <class... Args>
struct TMorvexMethod {
    void (*code)(void* Aobject, Args... Aargs) = nullptr;
    void* object = nullptr;

    void operator()(Args... Aargs) const { code(object, Aargs...); }
    friend bool operator==(const TMorvexMethod&, const TMorvexMethod&) = default;
};

template <auto M>
struct TMorvexMethodOf;
template <class C, class... Args, void (C::*M)(Args...)>
struct TMorvexMethodOf<M> {
    using TClass = C;
    static TMorvexMethod<Args...> bind(C* Aobject) {
        return {[](void* Aself, Args... Aargs) { (static_cast<C*>(Aself)->*M)(Aargs...); }, Aobject};
    }
};

// The method pointer of member function M on Aobject.
template <auto M>
auto methodOf(typename TMorvexMethodOf<M>::TClass* Aobject) {
    return TMorvexMethodOf<M>::bind(Aobject);
}

// Levels of engine log messages.
enum TLogLevel : uint32_t {
    TLogLevel_TODO = 0,
    TLogLevel_Print = 1,
    TLogLevel_Trace = 2,
    TLogLevel_Note = 3,
    TLogLevel_Wrong = 4,
    TLogLevel_Failed = 5,
    TLogLevel_Warn = 6,
    TLogLevel_Critical = 7,
    TLogLevel_NUM = 8
};

using TLogMessage_Callback = TMorvexMethod<TLogLevel, const std::string&>;

// The records of one event kind, sorted by callback reference: (reference, code, object).
// Changes and look-ups are guarded, because the engine may call a trampoline on any thread
// that raised an event or dropped a callback, while handlers are added on another.
class TMorvexEventMap : public TDBAbstractSort {
    VX_CLASS(TMorvexEventMap)
public:
    struct TRecord {
        int64_t ref;
        void* code;
        void* object;
    };

    TMorvexEventMap();
    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override;

    // 1-based index of the record of Aref, 0 when absent.
    int32_t searchRef(int64_t Aref) const;
    // Reference of the first record with this code and object, 0 when none.
    int64_t findMethod(void* Acode, void* Aobject) const;
    // The record of Aref, false when absent.
    bool lookup(int64_t Aref, TRecord& Arecord) const;
    void addRecord(int64_t Aref, void* Acode, void* Aobject);
    void removeRef(int64_t Aref);

private:
    int32_t searchRefUnlocked(int64_t Aref) const;
    mutable std::mutex m_lock;
};

// The map of log messages. The map exists from the first Add until Shutdown.
class TLogMessageMap {
public:
    // Registers the trampolines with the engine and records Adelegate under the new callback
    // reference, which the caller owns.
    static int64_t Add(const TLogMessage_Callback& Adelegate);
    // The reference recorded first for Adelegate, 0 when none (or no map).
    static int64_t TryGetHandler(const TLogMessage_Callback& Adelegate);
    static void Shutdown();
    // The map, null before the first Add.
    static TMorvexEventMap* map();
};

// Starts the engine with Aversion and Aproduct and clears every event map slot; returns what
// the engine's start-up returned.
int64_t BindingStartup(int32_t Aversion, const char16_t* Aproduct);
// Frees the event maps, then stops the engine.
void BindingShutdown();

} // namespace vx
