#pragma once

#include "core/UUtils2d.h"

namespace vx {

// Gives a height for a plan position (a terrain model, for instance). Declared here so that
// outlines can be draped without knowing the subsystem that answers.
class TProjectorInterface {
public:
    virtual ~TProjectorInterface() = default;
    // False when the position has no height.
    virtual bool project(const TFloat2d& Aposition, double& projection) const = 0;
};

} // namespace vx
