#pragma once

// Library components (3-D objects delivered in resource files) as objects of a BIM storage,
// one per resource id and storage, so that every assembly element placing the component
// refers to the same object.

#include <memory>
#include <string>

#include "engine/bim/UMorvexBIM.h"

namespace vx {

class TBIMObjectGenerator {
public:
    TBIMObjectGenerator() = delete;

    // The storage's component object named by the resource id, made (with the resource's
    // description, tag and parameter sets) when missing; null for an empty id. The caller
    // owns the wrapper.
    static std::unique_ptr<TBIMObject> getBIMObjectComponentOwn(TBIMStorage& Astorage,
                                                                const std::string& AresId);
};

} // namespace vx
