/*
 * Finds a library component in a storage by its resource id or builds it there from what the
 * resource manager knows. A component that is found comes back unchanged, so description, tag and
 * parameter sets are written only when it is made.
 */
#include "engine/bimelements/UBIMObjectGenerator.h"

#include "engine/UApplicationStartup.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"

namespace vx {

std::unique_ptr<TBIMObject> TBIMObjectGenerator::getBIMObjectComponentOwn(TBIMStorage& Astorage,
                                                                          const std::string& AresId) {
    if (AresId.empty())
        return nullptr;
    // The same text serves as search key and as base name, which is how the next call finds the
    // object made here.
    const std::string name = TResource::resourceIdToString(AresId);
    if (auto found = Astorage.TryGetObjectByFamilyIDAndName(TBIM_FAMILY_COMPONENT, name))
        return found;
    std::unique_ptr<TBIMObject> component = Astorage.CreateObject();
    if (!component)
        return nullptr;
    // Without a manager the component is still made, with its name but without description, class
    // or parameter sets.
    TResourceManager* manager = getResourceManager();
    std::string description = manager ? manager->getDescription(AresId, 255) : std::string();
    // Without an inventory entry the manager answers with the id itself: no description.
    if (description == name)
        description.clear();
    bimAddBaseFamily(*component);
    bimSetBaseAttributes(*component, name, description);
    component->AddFamily(TBIM_FAMILY_COMPONENT);
    // Tags of zero or below mean no class, and the attribute then stays unset.
    const int32_t tag = manager ? manager->getTag(AresId) : 0;
    if (tag > 0)
        component->SetUString(TBIM_ATTRIBUTE_COMPONENT_CLASS, TResource::getTagText(tag));
    if (const std::unique_ptr<TDBObjectBase> sets = manager ? manager->getObjectParameters(AresId) : nullptr)
        resourceObjectParameters()->writeToBIMObject(*sets, *component);
    return component;
}

} // namespace vx
