#pragma once

// Where an object keeps the clouds its properties name: one attribute per predefined
// property number.

#include <cstdint>
#include <string>
#include <vector>

#include "morvex/morvex.h"

namespace vx::morvex {

// The attribute of property 24, through which a cloud access names the cloud it views.
inline constexpr const char* CLOUD_VIEWED = "Cloud24";

inline std::string cloudPropertyKey(uint32_t Aproperty) {
    return "Cloud" + std::to_string(Aproperty);
}

// The points of a cloud (its attribute "Points", a 3-D point array that the engine's import
// fills); none for a reference that is no cloud.
std::vector<MvxPoint3> cloudPoints(int64_t Acloud);

} // namespace vx::morvex
