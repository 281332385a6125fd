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
// The attribute of a cloud's colours: an engine 32-bit integer array with 0xRRGGBB for each
// point, in the order of the points.
inline constexpr const char* CLOUD_COLOURS = "Colors";
// The colours of a cloud's points; a point past the end of the list has none.
std::vector<int32_t> cloudColours(int64_t Acloud);
// Counts a change of the cloud a cloud access views (nothing for other references).
void cloudAccessChanged(int64_t Aaccess);

} // namespace vx::morvex
