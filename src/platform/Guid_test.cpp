#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vx {

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        TGUID g{};
        ASSERT_TRUE(createGuid(g));
        EXPECT_EQ(g.D3 >> 12, 4) << "version nibble";
        EXPECT_EQ(g.D4[0] & 0xC0, 0x80) << "variant bits";
        EXPECT_FALSE(g == GUID_NULL);
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof(g)));
    }
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace vx
