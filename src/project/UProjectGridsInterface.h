#pragma once

// The owner side of project grids: told when a grid's use for power poles changes.

#include "core/ClassRegistry.h"

namespace vx {

class TProjectGridsInterface : public TObject {
    VX_CLASS(TProjectGridsInterface)
public:
    virtual void updateGridPropertiesEvent() = 0;
};

} // namespace vx
