#include "core/UVersion.h"

#include <regex>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Files record the full version; the check against newer files compares the short form,
// which must be exactly its first three parts.
TEST(TVersion, ShortFormIsTheFirstThreeParts) {
    const std::string full = programVersion(false);
    const std::string shortForm = programVersion(true);
    EXPECT_TRUE(std::regex_match(full, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << full;
    EXPECT_EQ(shortForm, full.substr(0, full.rfind('.')));
    EXPECT_FALSE(programBuildId().empty());
}

} // namespace
} // namespace vx
