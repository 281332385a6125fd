// The product's and the energy model's containers of domain objects: the objects registered
// with one, found again by their instance GUID whatever wrapper named them; a store per kind
// of route and crossing object keyed by GUID; and the IFC protocol slot (an attribute).

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/UStrUtils.h"
#include "morvex/catalogue/energy_services.h"
#include "morvex/catalogue/energy_tags.h"
#include "morvex/catalogue/object_library_services.h"
#include "morvex/catalogue/object_library_tags.h"
#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx::morvex {

namespace {

// The registered objects are the child list "Object", where the searches of every holder
// of objects look.
constexpr const char* REGISTERED = "Object";

class TMvxContainer : public TMvxGenericObject {
public:
    explicit TMvxContainer(int32_t AclassTag) : TMvxGenericObject(AclassTag) {}
    ~TMvxContainer() override { clearStores(); }

    // A new reference to the object stored under Aid in the store Akind, 0 when none.
    int64_t get(const std::string& Akind, const std::string& Aid) const {
        std::lock_guard guard(m_storeLock);
        const auto store = m_stores.find(Akind);
        if (store == m_stores.end())
            return 0;
        const auto item = store->second.find(Aid);
        return item == store->second.end() ? 0 : shareOrCopy(item->second);
    }
    // Keeps a reference of its own to Aitem under Aid, giving back the one it replaces.
    void put(const std::string& Akind, const std::string& Aid, int64_t Aitem) {
        const int64_t kept = Aitem != 0 ? shareOrCopy(Aitem) : 0;
        int64_t replaced = 0;
        {
            std::lock_guard guard(m_storeLock);
            auto& store = m_stores[Akind];
            if (const auto item = store.find(Aid); item != store.end()) {
                replaced = item->second;
                store.erase(item);
            }
            if (kept != 0)
                store.emplace(Aid, kept);
        }
        if (replaced != 0)
            mvx_Release(replaced);
    }
    void clearStores() {
        std::map<std::string, std::map<std::string, int64_t>> stores;
        {
            std::lock_guard guard(m_storeLock);
            stores.swap(m_stores);
        }
        for (const auto& [kind, store] : stores)
            for (const auto& [id, ref] : store)
                mvx_Release(ref);
    }

private:
    mutable std::mutex m_storeLock;
    std::map<std::string, std::map<std::string, int64_t>> m_stores;
};

std::shared_ptr<TMvxContainer> containerOf(MvxRef Aself) {
    return std::dynamic_pointer_cast<TMvxContainer>(genericOf(Aself));
}

std::string guidKey(MvxRef Aid) {
    TGUID guid = GUID_NULL;
    mvx_Guid_Read(Aid, &guid);
    return guidToStr(guid);
}

MvxRef storeGet(MvxRef Aself, const char* Akind, MvxRef Aid) {
    auto container = containerOf(Aself);
    return container ? container->get(Akind, guidKey(Aid)) : 0;
}

void storeAdd(MvxRef Aself, const char* Akind, MvxRef Aid, MvxRef Aitem) {
    if (auto container = containerOf(Aself))
        container->put(Akind, guidKey(Aid), Aitem);
}

// The registered object with Aobject's instance GUID.
bool isRegistered(const TMvxGenericObject& Acontainer, const TMvxGenericObject& Aobject) {
    for (int64_t held : Acontainer.children(REGISTERED))
        if (auto known = genericOf(held); known && known->instanceGuid() == Aobject.instanceGuid())
            return true;
    return false;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeContainer() {
    return std::make_shared<TMvxContainer>(MVX_CLASS_TVireoContainer);
}

// The energy model's container registers and finds objects as the product's does.
std::shared_ptr<TMvxGenericObject> makeEnergyContainer() {
    return std::make_shared<TMvxContainer>(MVX_CLASS_TEnergyContainer);
}

int32_t containerIsRegistered(MvxRef Aself, MvxRef Aobject) {
    auto container = genericOf(Aself);
    auto object = genericOf(Aobject);
    return container && object && isRegistered(*container, *object) ? 1 : 0;
}

void containerRegisterObject(MvxRef Aself, MvxRef Aobject) {
    auto container = genericOf(Aself);
    auto object = genericOf(Aobject);
    if (container && object && !isRegistered(*container, *object))
        container->addChild(REGISTERED, Aobject);
}

void containerUnregisterObject(MvxRef Aself, MvxRef Aobject) {
    auto container = genericOf(Aself);
    auto object = genericOf(Aobject);
    if (!container || !object)
        return;
    container->dropChildren(REGISTERED, [&](int64_t Aheld) {
        auto known = genericOf(Aheld);
        return known && known->instanceGuid() == object->instanceGuid();
    });
}

void containerClear(MvxRef Aself) {
    auto container = containerOf(Aself);
    if (!container)
        return;
    container->dropChildren(REGISTERED, [](int64_t) { return true; });
    container->clearStores();
}

#define VX_CONTAINER_STORE(Kind)                                                                             \
    MvxRef containerTryGet_##Kind(MvxRef Aself, MvxRef Aid) {                                                \
        return storeGet(Aself, #Kind, Aid);                                                                  \
    }                                                                                                        \
    void containerAdd_##Kind(MvxRef Aself, MvxRef Aid, MvxRef Aitem) {                                       \
        storeAdd(Aself, #Kind, Aid, Aitem);                                                                  \
    }

VX_CONTAINER_STORE(CableSystemCrossingSetting)
VX_CONTAINER_STORE(PitSetting)
VX_CONTAINER_STORE(ICrossingResult)
VX_CONTAINER_STORE(GradienteGeneratorSetting)
VX_CONTAINER_STORE(GradientePolyline)
VX_CONTAINER_STORE(RoutePas)
VX_CONTAINER_STORE(AlignmentApproximator)
VX_CONTAINER_STORE(CombinedAlignment)

#undef VX_CONTAINER_STORE

} // namespace vx::morvex
