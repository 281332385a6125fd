// Linked whole into every test executable whose library uses the engine: when the tests end,
// the binding is stopped and no reference to an engine object may be left. A reference given
// back twice, or never, shows up here as a failure of the run.

#include <gtest/gtest.h>

#include "engine/UMorvexEvents.h"
#include "morvex/morvex.h"

namespace {

class TNoEngineReferenceLeft : public ::testing::Environment {
public:
    void TearDown() override {
        vx::BindingShutdown();
        EXPECT_EQ(mvx_LiveReferences(), 0);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TNoEngineReferenceLeft);

} // namespace
