/*
 * Checks the grid arithmetic on one small sample grid: indexes and positions, the two ways to find
 * a row, cutting out rows, and reading from a stream. The expected values are worked out by hand
 * from the sample, so changing it means changing the numbers in the tests.
 */
#include "project/UPartialGridBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/UDataStream.h"

namespace vx {
namespace {

// Rows from station 100 every 20 m (5 rows), columns from −10 every 5 m (3 columns).
TGridDefinitionRC sample() {
    TGridDefinitionRC grid;
    grid.init(20.0, 5.0, 100.0, -10.0, 5, 3);
    return grid;
}

TEST(GridDefinitionRC, IndexesRowsAndColumnsFromOne) {
    const TGridDefinitionRC grid = sample();
    EXPECT_EQ(grid.getIndex(2, 1), 4);
    int32_t row = 0, col = 0;
    grid.getRowCol(4, row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);
    // The last node, 5 × 3 = 15, must stay in row 5 and not open a sixth.
    grid.getRowCol(15, row, col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(grid.getY(3), 140.0);
    EXPECT_EQ(grid.getX(3), 0.0);
    TFloat2d p;
    grid.getPositionXY(3, 2, p);
    EXPECT_EQ(p.x, -5.0);
    EXPECT_EQ(p.y, 140.0);
    grid.getPositionST(3, 2, p);
    EXPECT_EQ(p.x, 140.0);
    EXPECT_EQ(p.y, -5.0);
    // The span ends on the last row, 100 + 4 × 20, not one step after it.
    EXPECT_EQ(grid.getStations().y, 180.0);
    EXPECT_EQ(grid.getTs().y, 0.0);
}

TEST(GridDefinitionRC, FindsRowsOfStations) {
    const TGridDefinitionRC grid = sample();
    // plainRow belongs to the getRow with one argument, the other fields to the form with a
    // fraction. Where inside is false, row and fraction are not compared.
    struct TCase {
        double station;
        int32_t plainRow;
        bool inside;
        int32_t row;
        double fraction;
    };
    const TCase cases[] = {
        {100.0, 1, false, 0, 0.0},        // on row 1: excluded from the fraction form
        {100.0 + 5e-9, 1, false, 0, 0.0}, // within 1e-8 of row 1
        {110.0, 1, true, 1, 0.5},
        {140.0 - 1e-9, 3, true, 2, 1.0}, // rounding up to the row within 1e-8
        {175.0, 4, true, 4, 0.75},
        {180.0, 5, false, 0, 0.0}, // the last row
        {1e6, 5, false, 0, 0.0},   // far beyond: the last row
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.station);
        EXPECT_EQ(grid.getRow(c.station), c.plainRow);
        int32_t row = 0;
        double fraction = 0.0;
        EXPECT_EQ(grid.getRow(c.station, row, fraction), c.inside);
        if (c.inside) {
            EXPECT_EQ(row, c.row);
            // Just below 140 the fraction is a hair under 1, so an exact comparison would fail.
            EXPECT_NEAR(fraction, c.fraction, 1e-9);
        }
    }
    int32_t col = 0;
    double fraction = 0.0;
    ASSERT_TRUE(sample().getCol(-2.5, col, fraction));
    // (-2.5 + 10) / 5 + 1 = 2.5, which a double holds exactly.
    EXPECT_EQ(col, 2);
    EXPECT_EQ(fraction, 0.5);
}

TEST(GridDefinitionRC, CutsOutTheRowsBetweenTwoStations) {
    const TGridDefinitionRC grid = sample();
    // Both stations lie exactly on rows, and both of these rows belong to the result.
    const TGridDefinitionRC partial = grid.getPartialGrid({grid.getStation(3), grid.getStation(5)});
    EXPECT_EQ(partial.m_rows, 3);
    EXPECT_EQ(partial.m_minRow, 140.0);
    EXPECT_EQ(partial.m_cols, 3);
    EXPECT_EQ(partial.m_stepRow, 20.0);
    EXPECT_EQ(partial.m_minCol, -10.0);
}

// The current stream form with doubles, and the old "STRM" form with 10-byte floats.
TEST(GridDefinitionRC, ReadsBothFloatFormats) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    sample().writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    // Four bytes of header, four doubles and two integers, 44 in all.
    ASSERT_EQ(out.getSize(), 4 + 4 * 8 + 2 * 4);

    std::vector<uint8_t> old = {'S', 'T', 'R', 'M'};
    for (long double v : {20.0L, 5.0L, 100.0L, -10.0L}) {
        uint8_t raw[sizeof(long double)] = {};
        std::memcpy(raw, &v, sizeof v);
        // Copies only the 10 value bytes and drops the padding. This needs a platform whose long
        // double is the 80-bit x87 format.
        old.insert(old.end(), raw, raw + 10);
    }
    old.insert(old.end(), {5, 0, 0, 0, 3, 0, 0, 0});

    struct TCase {
        const uint8_t* bytes;
        int64_t size;
    };
    const TCase cases[] = {{out.stream(), out.getSize()}, {old.data(), static_cast<int64_t>(old.size())}};
    for (const TCase& c : cases) {
        TDataStreamHeap in(c.bytes, c.size, STREAM_FLAG_HEADER);
        TGridDefinitionRC read;
        read.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        const TGridDefinitionRC want = sample();
        // Comparing raw bytes works because four doubles and two 4-byte integers fill the 40 bytes
        // of the struct without padding.
        EXPECT_EQ(std::memcmp(&read, &want, sizeof read), 0);
    }
}

} // namespace
} // namespace vx
