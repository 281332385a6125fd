// Searches and lists shared by the services of the energy model.

#include "morvex/energy/EnergyModel.h"

#include "morvex/Values.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// Turns handles into plain values and finds, names and lists the children of an object. Children
// are matched by instance GUID, so a second handle to the same object still finds its place.
TGUID guidIn(int64_t Aguid) {
    TGUID guid = GUID_NULL;
    mvx_Guid_Read(Aguid, &guid);
    return guid;
}

int32_t childIndex(const TMvxGenericObject& Aowner, const std::string& Akey,
                   const TMvxGenericObject& Aobject) {
    const std::vector<int64_t> children = Aowner.children(Akey);
    // An entry that does not resolve is passed over but still counts, so the result is a valid
    // index into the list.
    for (size_t i = 0; i < children.size(); ++i)
        if (auto child = genericOf(children[i]); child && child->instanceGuid() == Aobject.instanceGuid())
            return static_cast<int32_t>(i);
    return -1;
}

std::string nameOf(const TMvxGenericObject& Aobject) {
    const int64_t name = Aobject.getRef("Name");
    std::string text = text16Utf8(name);
    // getRef hands out a reference of its own, given back once the text is copied.
    mvx_Release(name);
    return text;
}

int64_t listOfChildren(const TMvxGenericObject& Aowner, const std::string& Akey, int32_t Aelement) {
    const int64_t list = mvx_ArrayObject_Create(Aelement);
    for (int64_t ref : Aowner.children(Akey))
        mvx_ArrayObject_Add(list, ref);
    return list;
}

} // namespace vx::morvex
