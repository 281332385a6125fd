#include "core/URandom.h"

#include <gtest/gtest.h>

#include <set>

namespace vx {
namespace {

TEST(URandom, DefaultSourceIsUniformInTheHalfOpenInterval) {
    std::set<double> seen;
    double sum = 0;
    constexpr int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const double v = randomUniform();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        seen.insert(v);
        sum += v;
    }
    EXPECT_GT(seen.size(), draws - 5u);
    // The mean of 20000 uniform values lies within 0.02 of 1/2 (over nine standard deviations).
    EXPECT_NEAR(sum / draws, 0.5, 0.02);
}

TEST(URandom, InjectedSourceRulesWhileItsGuardLives) {
    {
        std::vector<double> sequence = {0.125, 0.5, 0.875};
        size_t next = 0;
        TRandomSourceGuard guard([&] { return sequence[next++ % sequence.size()]; });
        EXPECT_EQ(randomUniform(), 0.125);
        EXPECT_EQ(randomUniform(), 0.5);
        EXPECT_EQ(randomUniform(), 0.875);
    }
    // Values outside [0, 1) from a source would push callers past their ranges.
    for (double wrong : {1.0, -0.25, 7.0}) {
        TRandomSourceGuard guard([wrong] { return wrong; });
        EXPECT_EQ(randomUniform(), 0.0) << wrong;
    }
    // The default is back: no fixed value repeats a hundred times.
    std::set<double> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(randomUniform());
    EXPECT_GT(seen.size(), 90u);
}

} // namespace
} // namespace vx
