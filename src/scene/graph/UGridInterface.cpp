/*
 * Gives the terrain grid its defaults: no profile polyline, and a height that falls back to points
 * around the one asked.
 */
#include "scene/graph/UGridInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGridInterface, TObject)

bool TGridInterface::TryCreateIntersectionPolyline(TDBFloat3d& /*polyline*/, const TFloat2d& /*Astart*/,
                                                   const TFloat2d& /*Aend*/) const {
    return false;
}

double TGridInterface::getHeightExtended(const TFloat2d& Apoint) const {
    // The zero step leads, so a defined point answers for itself; (5, 5) next tries (6, 5).
    static constexpr double steps[9][2] = {{0, 0}, {1, 0},  {-1, 0},  {0, 1}, {0, -1},
                                           {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (const auto& step : steps)
        if (isDefined(Apoint, step[0], step[1]))
            return getHeight(Apoint, step[0], step[1]);
    return 0.0;
}

} // namespace vx
