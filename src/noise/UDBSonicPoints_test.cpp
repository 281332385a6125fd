/*
 * Three tests send point files through TDBSonicPoints::load and compare the grid with known
 * values. The first runs a table of small texts, accepted and refused, and checks grid size, fault
 * text and first point. The second follows one missing node into the day, night and difference
 * grids, and the third compares a larger, shuffled field with what numpy computes. In all of them
 * x counts as the row and y as the column.
 */
#include "noise/UDBSonicPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestSupport.h"
#include "core/UStrNumbers.h"
#include "noise/UDBSonicResult.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// One point file and what loading it must give. A refused file expects 0 rows and 0 columns, yet p
// still names a first point, because the points read stay in the list.
struct TPointFileCase {
    const char* what;
    char delimiter;
    const char* text;
    bool grid;
    int32_t rows, cols;
    // Expected first point: x, y, z, day, night.
    double p[5];
    // The key of the text that says why there is no grid.
    const char* fault = nullptr;
};

TEST(TDBSonicPoints, ReadsTheColumnsOfAPointFileAsThePartSays) {
    // Two rows turn on distances. With a step of 10 the third node belongs at 20, so 20,001 misses
    // it by 0.001 and there is no grid. In the last row the step is 0.001 and the span 1,000,000,
    // which would need 1,000,000,001 rows for three points.
    const TPointFileCase cases[] = {
        {"decimal comma, fourth column ignored",
         ',',
         "0\t0\t1,5\t99\t55,5\t45,25\n10\t0\t1\t99\t60\t50\n",
         true,
         2,
         1,
         {0, 0, 1.5, 55.5, 45.25}},
        {"a point ends the number and zeroes the line: the file is refused",
         ',',
         "12.5 3 4 5 6 7\n",
         false,
         0,
         0,
         {12, 0, 0, 0, 0},
         "IDS_noise_levels_decimal_point"},
        {"delimiter ';' separates columns", ';', "5;7;2;0;61,5;51\n", true, 1, 1, {5, 7, 2, 61.5, 51}},
        {"with ',' as delimiter a comma stays in the number",
         ',',
         "5,5 7 2 0 61 51\n",
         true,
         1,
         1,
         {5.5, 7, 2, 61, 51}},
        {"CR-LF lines and empty lines add no points",
         ',',
         "0 0 0 0 1 2\r\n\r\n0 5 0 0 3 4\r\n\r\n",
         true,
         1,
         2,
         {0, 0, 0, 1, 2}},
        {"a single point is a 1 x 1 grid", ',', "3 4 5 6 7 8", true, 1, 1, {3, 4, 5, 7, 8}},
        {"a point off the node tolerance",
         ',',
         "0 0 0 0 1 1\n10 0 0 0 1 1\n20,001 0 0 0 1 1\n",
         false,
         0,
         0,
         {0, 0, 0, 1, 1},
         "IDS_noise_levels_not_a_grid"},
        {"an exponent out of range",
         ',',
         "0 0 0 0 1e999 1\n",
         false,
         0,
         0,
         {0, 0, 0, 0, 1},
         "IDS_noise_levels_not_finite"},
        {"nan as a level",
         ',',
         "0 0 0 0 nan 1\n",
         false,
         0,
         0,
         {0, 0, 0, 0, 0},
         "IDS_noise_levels_not_finite"},
        {"inf as a coordinate",
         ',',
         "inf 0 0 0 1 1\n",
         false,
         0,
         0,
         {0, 0, 0, 0, 0},
         "IDS_noise_levels_not_finite"},
        {"a point after a whole number's digits",
         ';',
         "0;0;0;0;50;40\n10;0;0;0;50.5;40\n",
         false,
         0,
         0,
         {0, 0, 0, 50, 40},
         "IDS_noise_levels_decimal_point"},
        {"a tight step and one far point",
         ',',
         "0 0 0 0 1 1\n0,001 0 0 0 1 1\n1000000 0 0 0 1 1\n",
         false,
         0,
         0,
         {0, 0, 0, 1, 1},
         "IDS_noise_levels_grid_too_large"},
    };
    test::TTempDir dir;
    for (const TPointFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The column separator is program-wide, so it is put back right after load, before the
        // first check: a failed ASSERT leaves the function and would otherwise carry this case's
        // delimiter into other tests.
        const char saved = getColumnSeparator();
        setColumnSeparator(c.delimiter);
        TDBSonicPoints points;
        const std::string file = dir.write("points.txt", c.text);
        const bool grid = points.load(file, TFloat3d{});
        setColumnSeparator(saved);
        EXPECT_EQ(getDecimalSeparator(), '.') << "the separator comes back";
        EXPECT_EQ(grid, c.grid);
        EXPECT_EQ(points.faultText(file), c.fault ? resourceText(c.fault, {file}) : std::string());
        EXPECT_EQ(points.grid().m_rows, c.rows);
        EXPECT_EQ(points.grid().m_cols, c.cols);
        ASSERT_TRUE(points.hasData()) << "the points read stay";
        const TDBSonicPointData& p = *points.getItemData(1);
        EXPECT_DOUBLE_EQ(p.position.x, c.p[0]);
        EXPECT_DOUBLE_EQ(p.position.y, c.p[1]);
        EXPECT_DOUBLE_EQ(p.position.z, c.p[2]);
        EXPECT_DOUBLE_EQ(p.day, c.p[3]);
        EXPECT_DOUBLE_EQ(p.night, c.p[4]);
        if (!c.grid) {
            EXPECT_FALSE(points.getDay(false)->hasData()) << "no grid, no nodes";
        }
    }
}

TEST(TDBSonicPoints, AMissingNodeKeepsTheDefaultAndDifferencesAreNegated) {
    test::TTempDir dir;
    // x = 0, 10, 20 and y = 0, 5, without the node (20, 5); moved by the zero point (100, 200, 0).
    const std::string file =
        dir.write("points.txt", "100 200 7 0 50 40\n110 200 7 0 51 41\n120 200 7 0 52 42\n"
                                "100 205 7 0 53 43\n110 205 7 0 3 44\n");
    TDBSonicPoints points;
    // The zero point is subtracted from each point: x 120 becomes 20 and y 205 becomes 5, while z
    // stays 7 because its offset is 0.
    ASSERT_TRUE(points.load(file, makeFloat3d(100, 200, 0)));
    EXPECT_EQ(points.grid().m_rows, 3);
    EXPECT_EQ(points.grid().m_cols, 2);
    EXPECT_DOUBLE_EQ(points.grid().m_stepRow, 10);
    EXPECT_DOUBLE_EQ(points.grid().m_stepCol, 5);
    const auto day = points.getDay(false);
    const auto night = points.getNight(false);
    const auto diff = points.getDay(true);
    // Three rows by two columns make six items although the file has five points; addressing by
    // row and column counts on an item for each node.
    ASSERT_EQ(day->maxind(), 6);
    EXPECT_DOUBLE_EQ(day->getImmission(1, 1), 50);
    EXPECT_DOUBLE_EQ(day->getImmission(2, 2), 3);
    EXPECT_DOUBLE_EQ(day->getImmission(3, 2), 0) << "missing node";
    EXPECT_DOUBLE_EQ(night->getImmission(3, 1), 42);
    EXPECT_DOUBLE_EQ(diff->getImmission(2, 2), -3);
    // A difference grid turns 3 into -3, and its gap takes the large negative default instead of
    // 0, which would read as no change.
    EXPECT_DOUBLE_EQ(diff->getImmission(3, 2), -10000000.0);
    EXPECT_DOUBLE_EQ(diff->defaultValue(), -10000000.0);
    // add drops the flag for a level above SONIC_NO_LEVEL but setImmission leaves it alone, hence
    // true here in spite of levels such as 50.
    EXPECT_TRUE(day->clearance()) << "levels were set after the nodes were added";
    const TFloat3d p = day->getPosition(3, 2);
    EXPECT_DOUBLE_EQ(p.x, 20);
    EXPECT_DOUBLE_EQ(p.y, 5);
    EXPECT_DOUBLE_EQ(p.z, 7);
}

TEST(TDBSonicPoints, DayGridMatchesNumpyOnASeededFieldWithGaps) {
    test::TTempDir dir;
    // The fixed seed repeats the field in every run. Two opposite corners are always kept, so the
    // extent is 17 by 23 whatever else drops out, and the shuffle shows that load does not depend
    // on line order.
    const std::string file = dir.file("field.txt");
    // numpy writes the file (decimal comma, shuffled lines, a tenth of the nodes missing)
    // and prints the grid it expects, row by row (x), missing nodes as 0.
    const std::string expected = test::runPython(R"(
import sys, numpy as np
rng = np.random.default_rng(71)
rows, cols, x0, y0, sx, sy = 17, 23, 3500.25, -120.5, 2.5, 4.0
day = np.round(rng.uniform(30, 80, (rows, cols)), 2)
keep = rng.uniform(size=(rows, cols)) > 0.1
keep[0, 0] = keep[-1, -1] = True
grid = np.where(keep, day, 0.0)
lines = []
for r in range(rows):
    for c in range(cols):
        if keep[r, c]:
            v = lambda a: repr(float(a)).replace('.', ',')
            lines.append('\t'.join([v(x0 + r * sx), v(y0 + c * sy), '12,5', '0', v(day[r, c]), '1']))
rng.shuffle(lines)
open(sys.argv[1], 'w').write('\n'.join(lines) + '\n')
print(' '.join(repr(float(a)) for a in grid.ravel()))
)",
                                                 {file});
    TDBSonicPoints points;
    ASSERT_TRUE(points.load(file, TFloat3d{}));
    const auto day = points.getDay(false);
    ASSERT_EQ(day->grid().m_rows, 17);
    ASSERT_EQ(day->grid().m_cols, 23);
    std::istringstream values(expected);
    // ravel lists the field row by row, so the rows must be the outer loop here too. Positions are
    // checked at the gaps as well: row 17 lies at 3500.25 + 16 * 2.5 = 3540.25.
    for (int32_t row = 1; row <= 17; ++row)
        for (int32_t col = 1; col <= 23; ++col) {
            double want = 0;
            values >> want;
            ASSERT_DOUBLE_EQ(day->getImmission(row, col), want) << row << "," << col;
            EXPECT_NEAR(day->getPosition(row, col).x, 3500.25 + (row - 1) * 2.5, 1e-9);
            EXPECT_NEAR(day->getPosition(row, col).y, -120.5 + (col - 1) * 4.0, 1e-9);
        }
}

} // namespace
} // namespace vx
