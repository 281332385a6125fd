#pragma once

#include <string>
#include <string_view>

namespace vx {

// Blanks are every character up to and including the space (control characters too).
std::string_view trimView(std::string_view Atext);
std::string trimName(std::string_view Atext);

} // namespace vx
