#pragma once

#include <cstdint>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"

namespace vx {

// An axis (road or rail alignment) that turns stations into plan positions. Core declares
// only the query its station sets use; the coordinates subsystem derives the concrete axes.
class TKMInterface : public TObject {
    VX_CLASS(TKMInterface)
public:
    // The plan position of Astation at the lateral offset Att. A result below 1 means no
    // position; an axis without geometry answers -1.
    virtual int32_t get2dK(double Astation, double Att, TFloat2d& Aposition);
};

} // namespace vx
