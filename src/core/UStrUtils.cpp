#include "core/UStrUtils.h"

namespace vx {

namespace {
bool isBlank(char Ach) {
    return static_cast<unsigned char>(Ach) <= ' ';
}
} // namespace

std::string_view trimView(std::string_view Atext) {
    size_t b = 0;
    size_t e = Atext.size();
    while (b < e && isBlank(Atext[b]))
        ++b;
    while (e > b && isBlank(Atext[e - 1]))
        --e;
    return Atext.substr(b, e - b);
}

std::string trimName(std::string_view Atext) {
    return std::string(trimView(Atext));
}

} // namespace vx
