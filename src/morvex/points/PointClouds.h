#pragma once

// Where an object keeps the clouds its properties name: one attribute per predefined
// property number.

#include <cstdint>
#include <string>

namespace vx::morvex {

// The attribute of property 24, through which a cloud access names the cloud it views.
inline constexpr const char* CLOUD_VIEWED = "Cloud24";

inline std::string cloudPropertyKey(uint32_t Aproperty) {
    return "Cloud" + std::to_string(Aproperty);
}

} // namespace vx::morvex
