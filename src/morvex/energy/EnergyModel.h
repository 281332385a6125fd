#pragma once

// What the services of the energy model share: searches in an object's child lists and the
// engine lists they hand out.

#include <cstdint>
#include <string>

#include "morvex/generic/GenericObject.h"
#include "platform/Guid.h"

namespace vx::morvex {

// The GUID in a GUID handle; the nil GUID for anything else.
TGUID guidIn(int64_t Aguid);
// A new reference to the first child of list Akey that Amatch accepts, 0 when none.
template <class Match>
int64_t findChild(const TMvxGenericObject& Aowner, const std::string& Akey, Match&& Amatch) {
    for (int64_t ref : Aowner.children(Akey))
        if (auto child = genericOf(ref); child && Amatch(*child))
            return shareOrCopy(ref);
    return 0;
}
// The place of the child with Aobject's instance GUID in list Akey, -1 when it has none.
int32_t childIndex(const TMvxGenericObject& Aowner, const std::string& Akey,
                   const TMvxGenericObject& Aobject);
// The object's name (its "Name" attribute) in UTF-8.
std::string nameOf(const TMvxGenericObject& Aobject);
// A new engine list of Aelement holding the children of list Akey.
int64_t listOfChildren(const TMvxGenericObject& Aowner, const std::string& Akey, int32_t Aelement);

} // namespace vx::morvex
