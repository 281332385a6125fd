#include "core/UTextOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

TEST(TextOrder, OrdersAsUtf16UnitsDo) {
    struct TCase {
        std::string a, b;
        int expected;
    } cases[] = {
        {"900", "1000", 1},
        {"Forest", "Forest", 0},
        {"Fore", "Forest", -1},
        {"forest", "Forest", 1},
        {"\xC3\xA4", "z", 1},                           // U+00E4 after ASCII
        {"\xF0\x90\x80\x80", "\xEF\xBD\x9E", -1},       // U+10000 (a surrogate pair) before U+FF5E
        {"\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", 1},        // U+FFFF after U+10FFFF
        {"\xED\x9F\xBF", "\xF0\x90\x80\x80", -1},       // U+D7FF before every surrogate pair
        {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x81", -1}, // pairs differing in the low surrogate
        {"x\xFF", "x\xFE", 1},                          // bytes of no character stand for themselves
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(compareUtf16Order(c.a, c.b), c.expected) << c.a << " | " << c.b;
        EXPECT_EQ(compareUtf16Order(c.b, c.a), -c.expected) << c.b << " | " << c.a;
    }
}

} // namespace
} // namespace vx
