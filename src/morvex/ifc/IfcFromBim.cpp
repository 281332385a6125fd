// Property sets of an IFC object from a BIM object: a property per assigned attribute value,
// references followed to a given depth as complex properties. An attribute an IFC import
// wrote as "Set.Property" goes back into a set of that name; the others form one set "BIM".

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "morvex/Values.h"
#include "morvex/bim/BimStore.h"
#include "morvex/bim/MorvexBim.h"
#include "morvex/catalogue/ifc_services.h"
#include "morvex/ifc/IfcModel.h"

namespace vx::morvex {

namespace {

// The attribute's value as a property named Aname (0 for none).
int64_t propertyOf(MvxRef AbimObject, MvxRef Aattribute, MvxRef Aname, int32_t Adepth);

// The properties of every value the BIM object holds, added to Aholder.
void addProperties(TMvxGenericObject& Aholder, MvxRef AbimObject, int32_t Adepth) {
    const MvxRef iterator = mvx_BIMObject_GetAllAssignedProperties(AbimObject);
    while (mvx_BIMIterator_GetNext(iterator)) {
        const MvxRef property = mvx_BIMIterator_Current(iterator);
        const MvxRef attribute = mvx_BIMProperty_GetAttribute(property);
        const MvxRef name = mvx_BIMAttribute_GetName(attribute);
        if (const int64_t p = propertyOf(AbimObject, attribute, name, Adepth))
            Aholder.adoptChild("Property", p);
        mvx_Release(name);
        mvx_Release(attribute);
        mvx_Release(property);
    }
    mvx_Release(iterator);
}

int64_t propertyOf(MvxRef AbimObject, MvxRef Aattribute, MvxRef Aname, int32_t Adepth) {
    const MvxRef name = Aname;
    int64_t result = 0;
    switch (mvx_BIMAttribute_GetValueType(Aattribute)) {
    case BIM_TYPE_INT32:
        result = ifcPropertyInt32(name, mvx_BIMObject_GetInt32(AbimObject, 0, Aattribute));
        break;
    case BIM_TYPE_INT64: {
        const int64_t value = mvx_BIMObject_GetInt64(AbimObject, 0, Aattribute);
        result = value >= INT32_MIN && value <= INT32_MAX ? ifcPropertyInt32(name, int32_t(value))
                                                          : ifcPropertyFloat64(name, double(value));
        break;
    }
    case BIM_TYPE_FLOAT32:
        result = ifcPropertyFloat64(name, mvx_BIMObject_GetFloat32(AbimObject, 0, Aattribute));
        break;
    case BIM_TYPE_FLOAT64:
        result = ifcPropertyFloat64(name, mvx_BIMObject_GetFloat64(AbimObject, 0, Aattribute));
        break;
    case BIM_TYPE_BOOL:
        result = ifcPropertyBool(name, mvx_BIMObject_GetBool(AbimObject, 0, Aattribute));
        break;
    case BIM_TYPE_USTRING: {
        const MvxRef text = mvx_BIMObject_GetUString(AbimObject, 0, Aattribute);
        result = ifcPropertyUString(name, text);
        mvx_Release(text);
        break;
    }
    case BIM_TYPE_REFERENCE: {
        // A referenced object: its values as parts while the depth lasts, else its id.
        const MvxRef target = mvx_BIMObject_GetReference(AbimObject, 0, Aattribute);
        if (!target)
            break;
        if (Adepth > 0) {
            result = ifcPropertyComplex(name, 0);
            addProperties(*genericOf(result), target, Adepth - 1);
        } else {
            TGUID id = GUID_NULL;
            const MvxRef guid = mvx_BIMObject_GetID(target);
            mvx_Guid_Read(guid, &id);
            mvx_Release(guid);
            const MvxRef text = newText16(guidToGlobalId(id));
            result = ifcPropertyUString(name, text);
            mvx_Release(text);
        }
        mvx_Release(target);
        break;
    }
    default: // locations and times have no IFC value kind of their own here
        break;
    }
    return result;
}

// A new property set of that name.
int64_t newPropertySet(const std::string& Aname) {
    TGUID id = GUID_NULL;
    createGuid(id);
    const MvxRef guid = mvx_Guid_Create(&id);
    const MvxRef name = newText16(Aname);
    const int64_t set = ifcPropertySetGet(guid, name);
    mvx_Release(guid), mvx_Release(name);
    return set;
}

} // namespace

void ifcObjectFillFromBIM(MvxRef Aself, MvxRef AbimObject, int32_t AresolveReferenceCounter) {
    auto self = genericOf(Aself);
    if (!self || !AbimObject)
        return;
    const int32_t depth = std::max(AresolveReferenceCounter, 0);
    // The sets in the order their first property comes.
    std::vector<std::pair<std::string, int64_t>> sets;
    const MvxRef iterator = mvx_BIMObject_GetAllAssignedProperties(AbimObject);
    while (mvx_BIMIterator_GetNext(iterator)) {
        const MvxRef property = mvx_BIMIterator_Current(iterator);
        const MvxRef attribute = mvx_BIMProperty_GetAttribute(property);
        const MvxRef attributeName = mvx_BIMAttribute_GetName(attribute);
        const std::string full = text16Utf8(attributeName);
        mvx_Release(attributeName);
        const size_t point = full.find('.');
        const bool ofSet = point != std::string::npos && point > 0 && point + 1 < full.size();
        const std::string setName = ofSet ? full.substr(0, point) : "BIM";
        const MvxRef name = newText16(ofSet ? full.substr(point + 1) : full);
        if (const int64_t p = propertyOf(AbimObject, attribute, name, depth)) {
            auto set = std::find_if(sets.begin(), sets.end(),
                                    [&](const auto& Aset) { return Aset.first == setName; });
            if (set == sets.end())
                set = sets.insert(sets.end(), {setName, newPropertySet(setName)});
            genericOf(set->second)->adoptChild("Property", p);
        }
        mvx_Release(name);
        mvx_Release(attribute);
        mvx_Release(property);
    }
    mvx_Release(iterator);
    for (const auto& [setName, set] : sets)
        self->adoptChild("PropertySet", set);
}

} // namespace vx::morvex
