#pragma once

// For tests only: what was called on a display and on the contexts, scenes, handlers and
// layer settings taken from it, one line per call in call order ("SetDrawMode 2",
// "Add 1 0 6", ...). Not part of the library's C interface.

#include <string>
#include <vector>

#include "morvex/morvex.h"

namespace vx::morvex {

// Empty when Adisplay is no display.
std::vector<std::string> renderCallRecord(MvxRef Adisplay);

} // namespace vx::morvex
