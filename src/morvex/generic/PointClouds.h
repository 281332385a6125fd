#pragma once

// Where an object keeps the clouds its properties name: one attribute per predefined
// property number.

#include <cstdint>
#include <string>

namespace vx::morvex {

// The property through which a cloud access names the cloud it views.
inline constexpr uint32_t CLOUD_PROPERTY_VIEWED = 24;
inline constexpr const char* CLOUD_VIEWED = "Cloud24";

inline std::string cloudPropertyKey(uint32_t Aproperty) {
    return "Cloud" + std::to_string(Aproperty);
}

} // namespace vx::morvex
