#pragma once

#include <string_view>
#include <vector>

namespace vx {

// The words of Atext between runs of white space (blanks, tabs, line ends): exchange files
// pad their number lists freely and break them over lines.
std::vector<std::string_view> splitWords(std::string_view Atext);

} // namespace vx
