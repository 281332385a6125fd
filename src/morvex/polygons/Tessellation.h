#pragma once

// Triangulation of contours through the GLU tessellator (no GL context needed).

#include <array>
#include <cstdint>
#include <vector>

#include "morvex/morvex.h"

namespace vx::morvex {

using TTriangle = std::array<int32_t, 3>;
using TContour = std::vector<MvxPoint3>;

struct TTessellation {
    std::vector<MvxPoint3> points;
    std::vector<TTriangle> triangles;
};

// Which points contours enclose: those they wind around more often counter-clockwise than
// clockwise, or every point they wind around at all, whichever way.
enum class TWindingRule { Positive, NonZero };

// Triangles of the contours about Anormal, counter-clockwise about it (no triangles for
// unusable input), covering what the contours enclose by Arule. The point list holds every
// contour's points in order, then the points made where edges cross.
TTessellation tessellate(const std::vector<TContour>& Acontours, const MvxPoint3& Anormal,
                         TWindingRule Arule = TWindingRule::Positive);

} // namespace vx::morvex
