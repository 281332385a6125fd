#include "engine/UMorvexEvents.h"

#include <mutex>
#include <vector>

#include "engine/UMorvexFrame.h"
#include "engine/UMorvexObjectEvents.h"
#include "engine/UProjectDomainObjects.h"
#include "morvex/morvex.h"

namespace vx {

VX_REGISTER_CLASS(TMorvexEventMap, TDBAbstractSort)

// The map doubles up to its step before growing by whole steps: a terrain model records one
// handler per section, and tens of thousands of them must not be copied over and over.
TMorvexEventMap::TMorvexEventMap() : TDBAbstractSort(sizeof(TRecord), 65536) {}

int32_t TMorvexEventMap::compareKeys(const void* AkeyA, const void* AkeyB) const {
    const int64_t a = static_cast<const TRecord*>(AkeyA)->ref;
    const int64_t b = static_cast<const TRecord*>(AkeyB)->ref;
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t TMorvexEventMap::searchRef(int64_t Aref) const {
    std::lock_guard guard(m_lock);
    return searchRefUnlocked(Aref);
}

int32_t TMorvexEventMap::searchRefUnlocked(int64_t Aref) const {
    return searchIndexWith([&](int32_t Aind) {
        const int64_t ref = static_cast<const TRecord*>(getItem(Aind))->ref;
        return Aref < ref ? -1 : (Aref > ref ? 1 : 0);
    });
}

int64_t TMorvexEventMap::findMethod(void* Acode, void* Aobject) const {
    std::lock_guard guard(m_lock);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const auto* record = static_cast<const TRecord*>(getItem(i));
        if (record->code == Acode && record->object == Aobject)
            return record->ref;
    }
    return 0;
}

bool TMorvexEventMap::lookup(int64_t Aref, TRecord& Arecord) const {
    std::lock_guard guard(m_lock);
    const int32_t index = searchRefUnlocked(Aref);
    if (index == 0)
        return false;
    Arecord = *static_cast<const TRecord*>(getItem(index));
    return true;
}

void TMorvexEventMap::addRecord(int64_t Aref, void* Acode, void* Aobject) {
    TRecord record{Aref, Acode, Aobject};
    std::lock_guard guard(m_lock);
    addItem(&record);
}

void TMorvexEventMap::removeRef(int64_t Aref) {
    std::lock_guard guard(m_lock);
    if (const int32_t index = searchRefUnlocked(Aref))
        deleteItem(index);
}

int32_t TLogMessageMap::invoke(int64_t Acallback, int32_t Alevel, int64_t Atext16) {
    // The text handle is ours for this call: read it and give it back whatever happens.
    const std::string message = takeText16(Atext16);
    TLogMessage_Callback method;
    if (find(Acallback, method))
        method(static_cast<TLogLevel>(Alevel), message);
    return 1;
}

void TLogMessageMap::release(int64_t Acallback) {
    forget(Acallback);
}

int64_t TLogMessageMap::Add(const TLogMessage_Callback& Adelegate) {
    return record(Adelegate,
                  mvx_LogMessage_RegisterCallback(&TLogMessageMap::invoke, &TLogMessageMap::release));
}

int64_t BindingStartup(int32_t Aversion, const char16_t* Aproduct) {
    const int64_t result = mvx_Startup(Aversion, Aproduct);
    TLogMessageMap::Shutdown();
    ShutdownObjectEventMaps();
    return result;
}

namespace {

struct TShutdownHooks {
    std::mutex lock;
    std::vector<std::function<void()>> hooks;
};

TShutdownHooks& shutdownHooks() {
    static TShutdownHooks instance;
    return instance;
}

} // namespace

void addBindingShutdownHook(std::function<void()> Ahook) {
    std::lock_guard guard(shutdownHooks().lock);
    shutdownHooks().hooks.push_back(std::move(Ahook));
}

void BindingShutdown() {
    // Kept wrappers give their references back while the engine still runs.
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard guard(shutdownHooks().lock);
        hooks.swap(shutdownHooks().hooks);
    }
    for (const std::function<void()>& hook : hooks)
        hook();
    TProjectDomainObjects::finalize();
    // The other event kinds' maps join here, in the order of their kinds, as their engine
    // classes arrive.
    TLogMessageMap::Shutdown();
    ShutdownObjectEventMaps();
    mvx_Shutdown();
}

} // namespace vx
