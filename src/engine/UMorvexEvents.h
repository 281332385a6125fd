#pragma once

// Engine events reach the program's methods through one map per event kind: the map ties
// each callback reference the engine handed out to the method (code and object) it stands
// for, and the kind's two C-callable trampolines look the method up when the engine calls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/UDBAbstract.h"

namespace vx {

// A method pointer: a plain function taking the object first, and the object. Two are the
// same handler when both parts are equal.
template <class... Args>
struct TMorvexMethod {
    static constexpr size_t arity = sizeof...(Args);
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

// The slot of one event kind's map: the map exists from the first add until Shutdown. The
// slot outlives every static object, so a late release from the engine still finds it, and
// look-ups hold the slot so that Shutdown cannot free the map under them.
template <class Callback>
class TMorvexEventSlot {
public:
    // The map, null before the first add.
    static TMorvexEventMap* map() {
        std::lock_guard guard(lock());
        return slot().get();
    }
    // The reference recorded first for Adelegate, 0 when none (or no map).
    static int64_t TryGetHandler(const Callback& Adelegate) {
        std::lock_guard guard(lock());
        TMorvexEventMap* events = slot().get();
        return events ? events->findMethod(reinterpret_cast<void*>(Adelegate.code), Adelegate.object) : 0;
    }
    static void Shutdown() {
        std::unique_ptr<TMorvexEventMap> events;
        std::lock_guard guard(lock());
        events = std::move(slot());
    }

protected:
    // Records Adelegate under Aref, a callback reference the engine has just handed out.
    static int64_t record(const Callback& Adelegate, int64_t Aref) {
        TMorvexEventMap* events;
        {
            std::lock_guard guard(lock());
            if (!slot())
                slot() = std::make_unique<TMorvexEventMap>();
            events = slot().get();
        }
        events->addRecord(Aref, reinterpret_cast<void*>(Adelegate.code), Adelegate.object);
        return Aref;
    }
    // The method recorded for Aref; false when there is none or no map.
    static bool find(int64_t Aref, Callback& Amethod) {
        TMorvexEventMap::TRecord record{};
        std::lock_guard guard(lock());
        TMorvexEventMap* events = slot().get();
        if (!events || !events->lookup(Aref, record))
            return false;
        Amethod.code = reinterpret_cast<decltype(Amethod.code)>(record.code);
        Amethod.object = record.object;
        return true;
    }
    // The release trampolines' work: the record of Aref goes.
    static void forget(int64_t Aref) {
        std::lock_guard guard(lock());
        if (TMorvexEventMap* events = slot().get())
            events->removeRef(Aref);
    }

private:
    static std::unique_ptr<TMorvexEventMap>& slot() {
        static auto* events = new std::unique_ptr<TMorvexEventMap>();
        return *events;
    }
    static std::mutex& lock() {
        static auto* mutex = new std::mutex();
        return *mutex;
    }
};

// The map of log messages.
class TLogMessageMap : public TMorvexEventSlot<TLogMessage_Callback> {
public:
    // Registers the kind's trampolines with the engine and records Adelegate under the new
    // callback reference, which the caller owns.
    static int64_t Add(const TLogMessage_Callback& Adelegate);

private:
    static int32_t invoke(int64_t Acallback, int32_t Alevel, int64_t Atext16);
    static void release(int64_t Acallback);
};

// Starts the engine with Aversion and Aproduct and clears every event map slot; returns what
// the engine's start-up returned.
int64_t BindingStartup(int32_t Aversion, const char16_t* Aproduct);
// Runs the shutdown hooks, frees the event maps, then stops the engine.
void BindingShutdown();
// Work the next shutdown runs while the engine still runs, once, in the order added: later
// subsystems give back the engine objects they keep for the program's life.
void addBindingShutdownHook(std::function<void()> Ahook);

} // namespace vx
