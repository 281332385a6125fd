#include "core/UCoreServices.h"

#include <array>
#include <cstdio>

#include <gtest/gtest.h>

namespace vx {
namespace {

class TNamedServices final : public TCoreServicesInterface {
public:
    std::string getUserName() override { return "installed"; }
    bool askNewerVersion(const std::string&) override { return true; }
    void logNewerVersionWarning(const std::string&) override {}
};

TEST(TCoreServices, FallbackNamesTheProcessUserAndRefusesNewerFiles) {
    TCoreServicesInterface* previous = setCoreServices(nullptr);
    FILE* p = popen("/usr/bin/python3 -c 'import pwd, os; print(pwd.getpwuid(os.geteuid()).pw_name)' "
                    "2>/dev/null",
                    "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 256> buf{};
    std::string expected = fgets(buf.data(), buf.size(), p) ? buf.data() : "";
    const bool found = pclose(p) == 0;
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();

    TCoreServicesInterface& fallback = getCoreServices();
    EXPECT_FALSE(fallback.askNewerVersion("999.0.0"));
    if (found) {
        EXPECT_EQ(fallback.getUserName(), expected);
    }
    setCoreServices(previous);
}

TEST(TCoreServices, InstalledServicesReplaceTheFallbackUntilRemoved) {
    TNamedServices named;
    TCoreServicesInterface* previous = setCoreServices(&named);
    EXPECT_EQ(&getCoreServices(), &named);
    EXPECT_EQ(getCoreServices().getUserName(), "installed");
    EXPECT_EQ(setCoreServices(previous), &named);
    EXPECT_NE(&getCoreServices(), &named);
}

} // namespace
} // namespace vx
