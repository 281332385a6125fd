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

// The identifier is the revision of the sources as they were built; the tests run right
// after a build, so that is the current revision (or "unknown" outside a checkout).
TEST(TVersion, BuildIdIsTheRevisionOfTheSources) {
    int exit = 0;
    std::string revision = test::runCommand(
        "git -C " + test::shellQuote(VX_SOURCE_DIR) + " rev-parse --short=12 HEAD 2>/dev/null", &exit);
    while (!revision.empty() && revision.back() == '\n')
        revision.pop_back();
    EXPECT_EQ(programBuildId(), exit == 0 ? revision : "unknown");
    if (exit == 0) {
        EXPECT_TRUE(std::regex_match(programBuildId(), std::regex("[0-9a-f]{12}"))) << programBuildId();
    }
}

} // namespace
} // namespace vx
