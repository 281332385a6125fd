#pragma once

#include <cstdint>

#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

// States of a bounding box.
inline constexpr int32_t BBOX_EMPTY = 0;
inline constexpr int32_t BBOX_DEFINED = 1;
inline constexpr int32_t BBOX_INFINITE = 2;

// A 2-D bounding box: its state, then the minimum and the maximum corner.
struct TBBox2d {
    int32_t m_state = BBOX_EMPTY;
    TFloat2d min{};
    TFloat2d max{};

    double minX() const { return min.x; }
    double minY() const { return min.y; }
    double maxX() const { return max.x; }
    double maxY() const { return max.y; }
    // Empty, both corners at the zero point.
    void init() { *this = TBBox2d{}; }
};

// A 3-D bounding box: its state, then the minimum and the maximum corner.
struct TBBox3d {
    int32_t m_state = BBOX_EMPTY;
    TFloat3d min{};
    TFloat3d max{};

    void init() { *this = TBBox3d{}; }
};

} // namespace vx
