#include <gtest/gtest.h>

#include "morvex/morvex.h"

namespace {

// Outline conversions and set operations hand the engine objects they make back before
// they return: when the tests are done, the engine holds no reference any more.
class TGeometryEnvironment : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_EQ(mvx_LiveReferences(), 0); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TGeometryEnvironment);

} // namespace
