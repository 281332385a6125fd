#pragma once

#include <memory>
#include <string_view>

#include "core/ClassRegistry.h"

namespace vx {

// A new object of the class registered under Aname when that class implements Interface;
// null for an unknown name, a class without a factory or a class of another kind.
template <class Interface>
std::unique_ptr<Interface> createRegistered(std::string_view Aname) {
    std::unique_ptr<TObject> object = TClassRegistry::instance().create(Aname);
    auto* made = dynamic_cast<Interface*>(object.get());
    if (!made)
        return nullptr;
    (void)object.release();
    return std::unique_ptr<Interface>(made);
}

// As createRegistered, for a name spelled exactly as one of Akinds: stored kind names tell
// letter case apart, which the registry itself ignores.
template <class Interface, class Kinds>
std::unique_ptr<Interface> createRegisteredOf(const Kinds& Akinds, std::string_view Aname) {
    for (std::string_view kind : Akinds)
        if (kind == Aname)
            return createRegistered<Interface>(kind);
    return nullptr;
}

} // namespace vx
