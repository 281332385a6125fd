#include <gtest/gtest.h>

#include "engine/UMorvexEvents.h"
#include "morvex/morvex.h"

namespace {

// Each test runs on a started library; when it ends the library is stopped and every
// reference the binding received must have been given back exactly once.
class TBindingEnvironment : public ::testing::Environment {
public:
    void SetUp() override { vx::BindingStartup(2000, u"VireoModel"); }
    void TearDown() override {
        vx::BindingShutdown();
        EXPECT_EQ(mvx_LiveReferences(), 0);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TBindingEnvironment);

} // namespace
