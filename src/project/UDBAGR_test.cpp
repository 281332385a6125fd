/*
 * Checks the size arithmetic of define(), its refusals and the written file. GDAL reads that file
 * in a Python process, which computes the expected values again by the same formula.
 */
#include "project/UDBAGR.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UStrNumbers.h"

namespace vx {
namespace {

TEST(DBAGR, DefinesRowsAndColumnsByTheNearestStepCount) {
    TDBAGR grid;
    // Both end nodes count: 50 / 10 + 1 = 6 rows and 100 / 10 + 1 = 11 columns, together 66
    // values.
    ASSERT_TRUE(grid.define({0, 0}, {100, 50}, 10, 10));
    EXPECT_EQ(grid.grid().m_rows, 6);
    EXPECT_EQ(grid.grid().m_cols, 11);
    EXPECT_EQ(grid.maxind(), 66);
    EXPECT_EQ(grid.getHeight(6, 11), 0.0);
    // 10.49 steps round down to 10 and 5.6 round up to 6, hence 11 columns and 7 rows.
    ASSERT_TRUE(grid.define({0, 0}, {104.9, 56}, 10, 10));
    EXPECT_EQ(grid.grid().m_cols, 11);
    EXPECT_EQ(grid.grid().m_rows, 7);
}

// Counts beyond memory, or corners and steps that give no grid, allocate nothing.
TEST(DBAGR, RefusesGridsBeyondMemory) {
    struct TCase {
        TFloat2d min, max;
        double step;
    };
    // The negative step and the swapped corners give -9 rows and -9 columns, whose product 81
    // would pass a test of the count alone.
    const TCase cases[] = {
        {{0, 0}, {1e9, 1e9}, 1.0}, {{0, 0}, {1e6, 1e6}, 0.0},        {{0, 0}, {10, 10}, -1.0},
        {{10, 10}, {0, 0}, 1.0},   {{0, 0}, {1e300, 1e300}, 1e-300},
    };
    for (const TCase& c : cases) {
        TDBAGR grid;
        EXPECT_FALSE(grid.define(c.min, c.max, c.step, c.step));
        EXPECT_EQ(grid.maxind(), 0);
    }
}

// GDAL reads the file: size, geotransform (cell centres on the grid's nodes), nodata −1 and
// the values, northernmost row first; with "," as the program's decimal separator too.
TEST(DBAGR, WritesGridsGdalReads) {
    test::TTempDir dir;
    TDBAGR grid;
    ASSERT_TRUE(grid.define({3500000.5, 5700000.25}, {3500040.5, 5700020.25}, 2.5, 2.5));
    for (int32_t r = 1; r <= grid.grid().m_rows; ++r)
        for (int32_t c = 1; c <= grid.grid().m_cols; ++c)
            grid.setHeight(r, c, (r == 3 && c == 4) ? -1.0 : 100.0 + r * 1.125 + c * 0.0625);
    const char separator = getDecimalSeparator();
    setDecimalSeparator(',');
    const std::string file = dir.file("grid.asc");
    const bool written = grid.writeAGR(file, -1.0);
    // The separator is global, so it is restored before the assertion that may leave the test.
    setDecimalSeparator(separator);
    ASSERT_TRUE(written);
    const std::string out = test::runPython(R"(
import sys
from osgeo import gdal
import numpy as np
ds = gdal.Open(sys.argv[1])
band = ds.GetRasterBand(1)
a = band.ReadAsArray().astype(float)
want = np.array([[100 + r * 1.125 + c * 0.0625 for c in range(1, 18)] for r in range(9, 0, -1)])
want[9 - 3, 4 - 1] = -1
print(ds.RasterXSize, ds.RasterYSize, ds.GetGeoTransform(), band.GetNoDataValue(), np.max(np.abs(a - want)) <= 0.005)
)",
                                            {file});
    // The origin lies half a cell outside the corner node: 3500000.5 - 1.25 and 5700020.25 + 1.25.
    // The tolerance of 0.005 is the rounding to two decimals.
    EXPECT_EQ(out, "17 9 (3499999.25, 2.5, 0.0, 5700021.5, 0.0, -2.5) -1.0 True\n");
}

TEST(DBAGR, ReportsAFileThatCannotBeWritten) {
    test::TTempDir dir;
    TDBAGR grid;
    ASSERT_TRUE(grid.define({0, 0}, {10, 10}, 1, 1));
    std::string why;
    EXPECT_FALSE(grid.writeAGR(dir.file("missing/grid.asc"), -1.0, &why));
    EXPECT_FALSE(why.empty());
}

} // namespace
} // namespace vx
