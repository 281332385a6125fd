#pragma once

// Events of engine objects: tree changes, property changes and plain changes. Each kind has
// a map of its own, as the log messages have; attaching registers the kind's trampolines
// with the engine and hands the new callback to the object.

#include <cstdint>
#include <string>

#include "engine/UMorvexEvents.h"
#include "morvex/morvex.h"

namespace vx {

class TTreeChangedArgs;
class TRequestObject;

// Object arguments live only for the handler's call; a handler that keeps one takes a copy.
using TTreeChanged_Callback = TMorvexMethod<const TTreeChangedArgs&>;
using TPropertyChanged_Callback = TMorvexMethod<const std::string&>;
using TChanged_Callback = TMorvexMethod<>;
// The requesting object and the key of what it asks for.
using TRequestObject_Callback = TMorvexMethod<const TRequestObject&, const std::string&>;

template <class Callback, int32_t Kind>
class TObjectEventMap : public TMorvexEventSlot<Callback> {
    using TSlot = TMorvexEventSlot<Callback>;

public:
    // Ties Adelegate to a new callback and hands it to Aobject through Aattach; the object
    // keeps its own reference, so the callback lives as long as it stays attached.
    static void AddTo(int64_t Aobject, const Callback& Adelegate, void (*Aattach)(MvxRef, MvxRef)) {
        const int64_t callback = TSlot::record(Adelegate, registerCallback());
        Aattach(Aobject, callback);
        mvx_Release(callback);
    }
    // The map's record goes when the engine releases the callback.
    static void RemoveFrom(int64_t Aobject, const Callback& Adelegate, void (*Adetach)(MvxRef, MvxRef)) {
        if (const int64_t callback = TSlot::TryGetHandler(Adelegate))
            Adetach(Aobject, callback);
    }

private:
    static int64_t registerCallback() {
        if constexpr (Kind == MVX_EVENT_REQUEST)
            return mvx_Request_RegisterCallback(&invokeRequest, &release);
        else if constexpr (Callback::arity == 2)
            return mvx_Event_RegisterCallback2(Kind, &invoke2, &release);
        else if constexpr (Callback::arity == 3)
            return mvx_Event_RegisterCallback3(Kind, &invoke3, &release);
        else
            return mvx_Event_RegisterCallback(Kind, &invoke, &release);
    }
    static int32_t invoke(int64_t Acallback, int64_t Aargument);
    static int32_t invokeRequest(int64_t Acallback, int64_t Arequester, int64_t Akey16);
    // Kinds of two arguments that the catalogue declares.
    static int32_t invoke2(int64_t Acallback, int64_t Afirst, int64_t Asecond);
    // And of three.
    static int32_t invoke3(int64_t Acallback, int64_t Afirst, int64_t Asecond, int64_t Athird);
    static void release(int64_t Acallback) { TSlot::forget(Acallback); }
};

using TTreeChangedMap = TObjectEventMap<TTreeChanged_Callback, MVX_EVENT_TREE_CHANGED>;
using TPropertyChangedMap = TObjectEventMap<TPropertyChanged_Callback, MVX_EVENT_PROPERTY_CHANGED>;
using TChangedMap = TObjectEventMap<TChanged_Callback, MVX_EVENT_CHANGED>;
using TRequestObjectMap = TObjectEventMap<TRequestObject_Callback, MVX_EVENT_REQUEST>;

template <>
int32_t TTreeChangedMap::invoke(int64_t Acallback, int64_t Aargument);
template <>
int32_t TPropertyChangedMap::invoke(int64_t Acallback, int64_t Aargument);
template <>
int32_t TChangedMap::invoke(int64_t Acallback, int64_t Aargument);
template <>
int32_t TRequestObjectMap::invokeRequest(int64_t Acallback, int64_t Arequester, int64_t Akey16);

// Frees the maps of the object events (at shut-down).
void ShutdownObjectEventMaps();

} // namespace vx
