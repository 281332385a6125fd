#include "core/UVersion.h"

#include <regex>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace vx {
namespace {

// Files record the full version; the check against newer files compares the short form,
// which must be exactly its first three parts.
TEST(TVersion, ShortFormIsTheFirstThreeParts) {
    const std::string full = programVersion(false);
    const std::string shortForm = programVersion(true);
    EXPECT_TRUE(std::regex_match(full, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << full;
    EXPECT_EQ(shortForm, full.substr(0, full.rfind('.')));
}

// The identifier names a commit of this checkout (it is read when the program is built,
// so later commits do not change it), or "unknown" where the sources are no checkout.
TEST(TVersion, BuildIdIsACommitOfTheSources) {
    const std::string id = programBuildId();
    int exit = 0;
    test::runCommand("git -C " + test::shellQuote(VX_SOURCE_DIR) + " rev-parse --git-dir >/dev/null 2>&1",
                     &exit);
    if (exit != 0) {
        EXPECT_EQ(id, "unknown");
        return;
    }
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{40}"))) << id;
    const std::string type = test::runCommand(
        "git -C " + test::shellQuote(VX_SOURCE_DIR) + " cat-file -t " + id + " 2>/dev/null", &exit);
    EXPECT_EQ(exit, 0) << id;
    EXPECT_EQ(type, "commit\n") << id;
}

} // namespace
} // namespace vx
