#include "scene/graph/UGridInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGridInterface, TObject)

bool TGridInterface::TryCreateIntersectionPolyline(TDBFloat3d& /*polyline*/, const TFloat2d& /*Astart*/,
                                                   const TFloat2d& /*Aend*/) const {
    return false;
}

} // namespace vx
