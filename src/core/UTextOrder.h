#pragma once

#include <string_view>

namespace vx {

// Orders two UTF-8 texts as their UTF-16 forms compare unit by unit (characters beyond
// U+FFFF, two surrogates each, come before U+E000..U+FFFF): below 0, 0 or above 0.
int compareUtf16Order(std::string_view Aa, std::string_view Ab);

} // namespace vx
