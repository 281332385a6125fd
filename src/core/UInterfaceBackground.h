#pragma once

#include <cstdint>

namespace vx {

// The background colour of the user interface, for 3-D views whose set-up names no colour
// of their own. The UI kit installs its palette's colour; programs without one (console
// runs, tests of the scene libraries) get a fixed light grey.
inline constexpr int32_t DEFAULT_INTERFACE_BACKGROUND = 0xF0F0F0;

// The colour as an RGB integer with red in the low byte.
using TInterfaceBackgroundFunction = int32_t (*)();
int32_t getInterfaceBackground();
// Installs Afunction (nullptr: the fixed colour) and answers the one it replaces.
TInterfaceBackgroundFunction setInterfaceBackgroundFunction(TInterfaceBackgroundFunction Afunction);

} // namespace vx
