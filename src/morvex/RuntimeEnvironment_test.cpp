#include <gtest/gtest.h>

#include "morvex/morvex.h"

namespace {

// Every test of this executable ends with the library stopped and no reference alive: a
// reference given back twice or never shows up here.
class TNoReferenceLeft : public ::testing::Environment {
public:
    void TearDown() override {
        mvx_Shutdown();
        EXPECT_EQ(mvx_LiveReferences(), 0);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TNoReferenceLeft);

} // namespace
