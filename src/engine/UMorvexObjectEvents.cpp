/*
 * Turns the engine's raw event calls into calls of C++ delegates. Each trampoline first takes over
 * the arguments it was given, then looks up the delegate recorded for the callback and calls it;
 * it returns 1 even when no delegate is found.
 */
#include "engine/UMorvexObjectEvents.h"

#include "engine/binding/object_model.h"

namespace vx {

// Each trampoline owns its argument for the call and gives it back whatever happens.

template <>
int32_t TTreeChangedMap::invoke(int64_t Acallback, int64_t Aargument) {
    std::unique_ptr<TTreeChangedArgs> args = adoptRef<TTreeChangedArgs>(Aargument);
    TTreeChanged_Callback method;
    if (args && TSlot::find(Acallback, method))
        method(*args);
    return 1;
}

template <>
int32_t TPropertyChangedMap::invoke(int64_t Acallback, int64_t Aargument) {
    // The text is taken before the lookup, so it is given back also when no delegate is found.
    const std::string name = takeText8(Aargument);
    TPropertyChanged_Callback method;
    if (TSlot::find(Acallback, method))
        method(name);
    return 1;
}

template <>
int32_t TChangedMap::invoke(int64_t Acallback, int64_t Aargument) {
    // A plain change passes nothing on, so its argument can be released before the handler runs.
    mvx_Release(Aargument);
    TChanged_Callback method;
    if (TSlot::find(Acallback, method))
        method();
    return 1;
}

template <>
int32_t TRequestObjectMap::invokeRequest(int64_t Acallback, int64_t Arequester, int64_t Akey16) {
    // Both arguments are taken before either is tested, so a failed lookup leaves neither behind.
    std::unique_ptr<TRequestObject> requester = adoptRef<TRequestObject>(Arequester);
    const std::string key = takeText16(Akey16);
    TRequestObject_Callback method;
    if (requester && TSlot::find(Acallback, method))
        method(*requester, key);
    return 1;
}

void ShutdownObjectEventMaps() {
    TTreeChangedMap::Shutdown();
    TPropertyChangedMap::Shutdown();
    TChangedMap::Shutdown();
    TRequestObjectMap::Shutdown();
}

} // namespace vx
