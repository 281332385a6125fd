#include "engine/UMorvexEvents.h"

#include "engine/UMorvexFrame.h"
#include "morvex/morvex.h"

namespace vx {

VX_REGISTER_CLASS(TMorvexEventMap, TDBAbstractSort)

TMorvexEventMap::TMorvexEventMap() : TDBAbstractSort(sizeof(TRecord), 16) {}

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

namespace {

// The slot of the log-message map. Slots are only set while the program starts or stops
// the binding, and on the thread that adds handlers.
std::unique_ptr<TMorvexEventMap> g_logMessageMap;
std::mutex g_slotLock;

TMorvexEventMap* logMessageMap() {
    std::lock_guard guard(g_slotLock);
    return g_logMessageMap.get();
}

int32_t invokeLogMessage(MvxRef Acallback, int32_t Alevel, MvxRef Atext16) {
    // The text handle is ours for this call: read it and give it back whatever happens.
    const std::string message = takeText16(Atext16);
    TMorvexEventMap::TRecord record{};
    TMorvexEventMap* map = logMessageMap();
    if (map && map->lookup(Acallback, record)) {
        TLogMessage_Callback method;
        method.code = reinterpret_cast<decltype(method.code)>(record.code);
        method.object = record.object;
        method(static_cast<TLogLevel>(Alevel), message);
    }
    return 1;
}

void releaseLogMessage(MvxRef Acallback) {
    if (TMorvexEventMap* map = logMessageMap())
        map->removeRef(Acallback);
}

} // namespace

int64_t TLogMessageMap::Add(const TLogMessage_Callback& Adelegate) {
    TMorvexEventMap* map;
    {
        std::lock_guard guard(g_slotLock);
        if (!g_logMessageMap)
            g_logMessageMap = std::make_unique<TMorvexEventMap>();
        map = g_logMessageMap.get();
    }
    const int64_t ref = mvx_LogMessage_RegisterCallback(&invokeLogMessage, &releaseLogMessage);
    map->addRecord(ref, reinterpret_cast<void*>(Adelegate.code), Adelegate.object);
    return ref;
}

int64_t TLogMessageMap::TryGetHandler(const TLogMessage_Callback& Adelegate) {
    TMorvexEventMap* map = logMessageMap();
    return map ? map->findMethod(reinterpret_cast<void*>(Adelegate.code), Adelegate.object) : 0;
}

void TLogMessageMap::Shutdown() {
    std::unique_ptr<TMorvexEventMap> map;
    {
        std::lock_guard guard(g_slotLock);
        map = std::move(g_logMessageMap);
    }
}

TMorvexEventMap* TLogMessageMap::map() {
    return logMessageMap();
}

int64_t BindingStartup(int32_t Aversion, const char16_t* Aproduct) {
    const int64_t result = mvx_Startup(Aversion, Aproduct);
    std::lock_guard guard(g_slotLock);
    g_logMessageMap.reset();
    return result;
}

void BindingShutdown() {
    // The other event kinds' maps join here, in the order of their kinds, as their engine
    // classes arrive.
    TLogMessageMap::Shutdown();
    mvx_Shutdown();
}

} // namespace vx
