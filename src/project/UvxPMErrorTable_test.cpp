/*
 * Runs small error lists through add, sort and the two queries, and compares the results with
 * values written out by hand.
 */
#include "project/UvxPMErrorTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

TEST(vxPMErrorTable, SortsByAbsoluteErrorAndCountsFromTheBound) {
    struct TCase {
        std::vector<double> errors;
        std::vector<double> sorted;
        double maxError;
        double bound;
        int32_t count;
    };
    // No list holds two errors of equal absolute size, as their order is undefined. In the last
    // case the bound 7.25 lies between 7 and 7.5, so only -7.5 counts.
    const TCase cases[] = {
        {{}, {}, 0.0, 0.0, 0},
        {{-3, 2, -0.5}, {-3, 2, -0.5}, 3.0, 2.0, 2},
        {{-0.5, 2, -3}, {-3, 2, -0.5}, 3.0, 0.5, 3}, // a bound equal to an error counts it
        {{0.25, -7.5, 1, -0.125, 7}, {-7.5, 7, 1, 0.25, -0.125}, 7.5, 7.25, 1},
    };
    for (const TCase& c : cases) {
        TvxPMErrorTable table(64);
        for (size_t i = 0; i < c.errors.size(); ++i)
            table.add(c.errors[i], static_cast<int32_t>(i) + 1);
        table.sort();
        std::vector<double> sorted;
        for (int32_t i = 1; i <= table.maxind(); ++i) {
            sorted.push_back(table.getItemData(i)->error);
            // The 1-based index must still lead to its own error after records have moved.
            EXPECT_EQ(c.errors[table.getItemData(i)->index - 1], sorted.back());
        }
        EXPECT_EQ(sorted, c.sorted);
        EXPECT_EQ(table.getMaxError(), c.maxError);
        EXPECT_EQ(table.getErrorCount(c.bound), c.count);
    }
}

} // namespace
} // namespace vx
