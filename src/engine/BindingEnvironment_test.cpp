#include <gtest/gtest.h>

#include "morvex/morvex.h"

namespace {

// Each test runs on a started library; when it ends the library is stopped and every
// reference the binding received must have been given back exactly once.
class TBindingEnvironment : public ::testing::Environment {
public:
    void SetUp() override { mvx_Startup(2000, u"VireoModel"); }
    void TearDown() override {
        mvx_Shutdown();
        EXPECT_EQ(mvx_LiveReferences(), 0);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TBindingEnvironment);

} // namespace
