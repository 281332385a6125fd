#include <gtest/gtest.h>

#include "engine/UMorvexEvents.h"

namespace {

// Each test runs on a started library; the shared reference check stops it at the end and
// finds any reference the binding did not give back exactly once.
class TBindingEnvironment : public ::testing::Environment {
public:
    void SetUp() override { vx::BindingStartup(2000, u"VireoModel"); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TBindingEnvironment);

} // namespace
