/*
 * Switches the process-wide services pointer and checks which object then answers; each test keeps
 * the pointer it replaced and hands it back at its end.
 */
#include "core/UCoreServices.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace vx {
namespace {

class TNamedServices final : public TCoreServicesInterface {
public:
    std::string getUserName() override { return "installed"; }
    bool askNewerVersion(const std::string&) override { return true; }
    void logNewerVersionWarning(const std::string&) override {}
};

TEST(TCoreServices, FallbackNamesTheProcessUserAndRefusesNewerFiles) {
    // Null selects the fallback whatever was installed before.
    TCoreServicesInterface* previous = setCoreServices(nullptr);
    // A Python that fails fails the test: the name is always compared.
    const std::string expected =
        test::runPython("import pwd, os, sys\nsys.stdout.write(pwd.getpwuid(os.geteuid()).pw_name)\n");
    ASSERT_FALSE(expected.empty());

    TCoreServicesInterface& fallback = getCoreServices();
    EXPECT_FALSE(fallback.askNewerVersion("999.0.0"));
    // Both sides look up the effective user id, so they agree even where the real user differs.
    EXPECT_EQ(fallback.getUserName(), expected);
    setCoreServices(previous);
}

TEST(TCoreServices, InstalledServicesReplaceTheFallbackUntilRemoved) {
    TNamedServices named;
    TCoreServicesInterface* previous = setCoreServices(&named);
    EXPECT_EQ(&getCoreServices(), &named);
    EXPECT_EQ(getCoreServices().getUserName(), "installed");
    // The exchange returns what it replaces; it must run before the unowned local is destroyed, or
    // the pointer would dangle.
    EXPECT_EQ(setCoreServices(previous), &named);
    EXPECT_NE(&getCoreServices(), &named);
}

} // namespace
} // namespace vx
