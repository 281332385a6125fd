/*
 * Checks gridded sound levels: addressing nodes, interpolating between them, cutting out rows,
 * streaming, printing as text and building isoline generators. Every test but the one on ten-byte
 * floats starts from sampleGrid, whose levels follow from row and column, so an expected value can
 * be worked out by hand. Single results are queried directly, while the stream and text tests put
 * them into a list, which is written and read as a whole. Interpolation and the old stream format
 * are judged against data made in Python, so that the code is not compared with itself.
 */
#include "noise/UDBSonicResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "FaultInjection.h"
#include "RecordingTexts.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "engine/binding/iso.h"
#include "engine/binding/polygons.h"
#include "resources/UApplication.h"

namespace vx {
namespace {

// A full grid of rows x cols nodes, x along rows from 100 by 10, y along columns from 50 by 5,
// with the level 10 * row + col.
std::unique_ptr<TDBSonicResult> sampleGrid(int32_t Arows, int32_t Acols) {
    // The row coordinate comes from getY and is stored as the position's x, the column coordinate
    // from getX as its y. Row 2, column 3 therefore lies at (110, 60) and has the level 23.
    TGridDefinitionRC grid;
    grid.init(10, 5, 100, 50, Arows, Acols);
    auto result = std::make_unique<TDBSonicResult>(grid);
    // Added backwards, so that sort has work to do.
    for (int32_t row = Arows; row >= 1; --row)
        for (int32_t col = Acols; col >= 1; --col)
            result->add(row, col, makeFloat3d(grid.getY(row), grid.getX(col), 2), 10.0 * row + col);
    // Lookups by row and column rely on this order: row by row, columns ascending within each row.
    result->sort();
    return result;
}

TEST(TDBSonicResult, SortAddressesNodesByRowAndColumnAndGuardsTheEdges) {
    auto result = sampleGrid(3, 4);
    EXPECT_FALSE(result->clearance());
    // Items count from 1 and run along the columns first. With 4 columns, item 7 gives 6 / 4 + 1 =
    // 2 and 6 % 4 + 1 = 3, so row 2, column 3.
    for (int32_t i = 1; i <= 12; ++i) {
        EXPECT_EQ(result->getItemData(i)->row, (i - 1) / 4 + 1);
        EXPECT_EQ(result->getItemData(i)->col, (i - 1) % 4 + 1);
    }
    EXPECT_DOUBLE_EQ(result->getImmission(2, 3), 23);
    EXPECT_TRUE(result->hasImmission(3, 4));
    // Outside the grid: 0 and the zero point, and nothing changes.
    for (const auto& [row, col] : {std::pair{0, 1}, {1, 0}, {4, 1}, {1, 5}, {-7, 2}, {3, 2000000000}}) {
        SCOPED_TRACE(testing::Message() << row << "," << col);
        EXPECT_DOUBLE_EQ(result->getImmission(row, col), 0);
        EXPECT_DOUBLE_EQ(result->getPosition(row, col).x, 0);
        result->setImmission(row, col, 99);
    }
    // The sample levels end at 34, so a 99 could only come from one of the writes outside the
    // grid, for example column 5 of row 1 spilling into the first node of row 2.
    for (int32_t i = 1; i <= 12; ++i)
        EXPECT_NE(result->getItemData(i)->immission, 99);
    // A grid that claims more nodes than it has items.
    TGridDefinitionRC wide = result->grid();
    // Node (4, 4) is inside these 5 x 4 nodes but would be item 16 of a list that holds one.
    // Reading must give 0, and writing must neither touch memory past the list nor make it grow.
    wide.m_rows = 5;
    TDBSonicResult sparse(wide);
    sparse.add(1, 1, TFloat3d{}, 5);
    EXPECT_DOUBLE_EQ(sparse.getImmission(4, 4), 0);
    sparse.setImmission(4, 4, 7);
    EXPECT_EQ(sparse.maxind(), 1);
    // A grid (from a damaged stream) whose node count passes 32 bits.
    TGridDefinitionRC huge = result->grid();
    // The product is 4 * 10^18, which fits 64 bits but not 32. A node index worked out in 32 bits
    // could wrap round to a valid item; node (1, 1) must still be found.
    huge.m_rows = huge.m_cols = 2000000000;
    TDBSonicResult claimed(huge);
    claimed.add(1, 1, TFloat3d{}, 5);
    EXPECT_DOUBLE_EQ(claimed.getImmission(1900000000, 1900000000), 0);
    EXPECT_DOUBLE_EQ(claimed.getImmission(1, 1), 5);
    TGridDefinitionRC undefined = result->grid();
    // NaN fails every ordered comparison, so a range check can let it slip through, and converting
    // it to an integer is undefined in C++. The point queried would lie inside the sample grid,
    // which spans 100 to 120 and 50 to 65.
    undefined.m_stepRow = std::nan("");
    double level = 0;
    EXPECT_FALSE(TDBSonicResult(undefined).getImmission(makeFloat2d(100, 55), level));
}

TEST(TDBSonicResult, BilinearLevelsAgreeWithScipy) {
    auto result = sampleGrid(6, 9);
    // Levels from numpy, so that the field is not plain bilinear itself.
    const std::string levels = test::runPython(R"(
import numpy as np
rng = np.random.default_rng(7101)
print(' '.join(repr(float(v)) for v in rng.uniform(35, 75, 54)))
)");
    // repr prints enough digits to restore each double exactly. The levels arrive row by row,
    // which is the sorted item order and also the order of reshape(6, 9) in the second script.
    std::istringstream in(levels);
    for (int32_t i = 1; i <= 54; ++i)
        in >> result->getItemData(i)->immission;
    // The same seed yields the same 54 levels again, provided they are drawn before the points.
    // The points stay 0.001 inside the edge, except that the first is set to (120, 60), exactly on
    // the node of row 3, column 3.
    const std::string judged = test::runPython(R"(
import numpy as np, sys
from scipy.interpolate import RegularGridInterpolator
rng = np.random.default_rng(7101)
v = rng.uniform(35, 75, 54).reshape(6, 9)
f = RegularGridInterpolator((100 + 10 * np.arange(6), 50 + 5 * np.arange(9)), v)
pts = np.column_stack([rng.uniform(100.001, 149.999, 200), rng.uniform(50.001, 89.999, 200)])
pts[0] = (120, 60)
for (x, y), l in zip(pts, f(pts)):
    print(repr(float(x)), repr(float(y)), repr(float(l)))
)");
    std::istringstream lines(judged);
    double x, y, want;
    int32_t n = 0;
    while (lines >> x >> y >> want) {
        double got = -1;
        ASSERT_TRUE(result->getImmission(makeFloat2d(x, y), got)) << x << " " << y;
        EXPECT_NEAR(got, want, 1e-9) << x << " " << y;
        ++n;
    }
    // Without this count, empty or unreadable output from the script would end the loop early and
    // the test would pass without comparing anything.
    EXPECT_EQ(n, 200);
    double level = 0;
    // The grid spans 100 to 150 and 50 to 90, so each point misses it by 1 on a different side.
    for (const TFloat2d outside :
         {makeFloat2d(99, 60), makeFloat2d(151, 60), makeFloat2d(120, 49), makeFloat2d(120, 91)})
        EXPECT_FALSE(result->getImmission(outside, level));
}

// The range 120 to 140 includes both ends, so it takes rows 3, 4 and 5 of the six, renumbered from
// 1. Node (1, 1) of the part is the old (3, 1), with level 31 and x = 120.
TEST(TDBSonicResult, PartialResultTakesTheRowsBetweenTwoCoordinates) {
    auto result = sampleGrid(6, 3);
    result->setDefaultValue(-4);
    result->deltaT().add(100, 1);
    result->deltaT().add(125, 2);
    result->deltaT().add(150, 3);
    const auto partial = result->getPartialResult(makeFloat2d(120, 140));
    ASSERT_EQ(partial->grid().m_rows, 3);
    ASSERT_EQ(partial->maxind(), 9);
    for (int32_t row = 1; row <= 3; ++row)
        for (int32_t col = 1; col <= 3; ++col) {
            EXPECT_DOUBLE_EQ(partial->getImmission(row, col), 10.0 * (row + 2) + col);
            EXPECT_DOUBLE_EQ(partial->getPosition(row, col).x, 100 + 10.0 * (row + 1));
        }
    EXPECT_DOUBLE_EQ(partial->defaultValue(), -4);
    // Of the entries at 100, 125 and 150 only the middle one lies in the range. The count is still
    // three because the part's table begins and ends exactly at the cut, at 120 and 140.
    ASSERT_EQ(partial->deltaT().maxind(), 3);
    EXPECT_DOUBLE_EQ(partial->deltaT().getItemFloat2d(1)->x, 120);
    EXPECT_DOUBLE_EQ(partial->deltaT().getItemFloat2d(3)->x, 140);
}

TEST(TDBSonicResults, StreamRoundTripAppendsAndKeepsEveryValue) {
    TDBSonicResults results;
    results.add(sampleGrid(2, 3).release());
    results.add(new TDBSonicResult());
    results.getSonicResult(1)->deltaT().add(100, 0.5);
    TDataStreamHeap stream;
    results.writeToStream(stream);
    ASSERT_EQ(stream.error(), 0);

    // Reading into a list and into a non-empty result both append.
    TDBSonicResults read;
    // This result holds place 1, so the two read from the stream must come out as 2 and 3.
    read.add(sampleGrid(1, 1).release());
    // Writing leaves the position at the end of the stream, so it has to be set back before
    // anything can be read.
    stream.setPosition(stream.positionStart());
    read.loadFromStream(stream);
    ASSERT_EQ(stream.error(), 0);
    ASSERT_EQ(read.maxind(), 3);
    const TDBSonicResult& first = *read.getSonicResult(2);
    ASSERT_EQ(first.maxind(), 6);
    EXPECT_DOUBLE_EQ(first.getImmission(2, 3), 23);
    EXPECT_DOUBLE_EQ(first.getPosition(2, 3).y, 60);
    EXPECT_DOUBLE_EQ(first.grid().m_minRow, 100);
    EXPECT_EQ(first.grid().m_cols, 3);
    EXPECT_EQ(first.deltaT().maxind(), 1);
    EXPECT_FALSE(first.clearance());
    EXPECT_TRUE(read.getSonicResult(3)->clearance());

    // The target already holds a level of 70 and the stream brings a single 0. Both items are
    // kept, yet clearance is decided by the 0 alone.
    TDBSonicResult zeros;
    zeros.add(1, 1, TFloat3d{}, 70);
    TDataStreamHeap quiet;
    TDBSonicResult silent;
    silent.add(1, 1, TFloat3d{}, 0);
    silent.writeToStream(quiet);
    quiet.setPosition(quiet.positionStart());
    zeros.loadFromStream(quiet);
    EXPECT_EQ(zeros.maxind(), 2);
    EXPECT_TRUE(zeros.clearance()) << "only the items read count";

    // The list holds a single node at (100, 50), a 2 x 3 grid and an empty result. The empty one
    // must not pull the minimum down to 0.
    TFloat2d minmax{};
    EXPECT_TRUE(read.getMinMaxRow(minmax));
    EXPECT_DOUBLE_EQ(minmax.x, 100);
    EXPECT_DOUBLE_EQ(minmax.y, 110);
    EXPECT_TRUE(read.getMinMaxCol(minmax));
    EXPECT_DOUBLE_EQ(minmax.y, 60);
    TDBSonicResults empty;
    empty.add(new TDBSonicResult());
    // Values other than 0 are set first, to show that a failed search overwrites them with zeros.
    minmax = makeFloat2d(5, 5);
    EXPECT_FALSE(empty.getMinMaxRow(minmax));
    EXPECT_DOUBLE_EQ(minmax.x, 0);
    EXPECT_DOUBLE_EQ(minmax.y, 0);
}

TEST(TDBSonicResults, ReadsAStreamOfTenByteFloatsWrittenByNumpy) {
    test::TTempDir dir;
    const std::string file = dir.file("old.res");
    // An old "STRM" stream: 80-bit floats, as numpy's longdouble holds them on x86-64.
    test::runPython(R"(
import sys, struct, numpy as np
def f(v): return np.array(v, dtype=np.longdouble).tobytes()[:10]
def i(v): return struct.pack('<i', v)
out = b'STRM' + i(64) + i(1) + bytes([14]) + b'TDBSonicResult' + i(4096) + i(2)
for row, col, x, y, z, l in [(1, 1, 0.1, 0.2, 3.0, 65.123456789012345), (1, 2, 0.1, 5.2, 3.0, 0.0)]:
    out += i(row) + i(col) + f(x) + f(y) + f(z) + f(l)
out += f(1.0) + f(5.0) + f(0.1) + f(0.2) + i(1) + i(2)
out += i(64) + i(1) + f(1000.5) + f(-2.25) + i(1) + f(-2.25) + f(-2.25)
open(sys.argv[1], 'wb').write(out)
)",
                    {file});
    // The script starts from 64-bit floats, which the 80-bit format holds exactly. Converting back
    // therefore loses nothing, and the full digits can be expected.
    TDBSonicResults results;
    ASSERT_TRUE(results.loadFromFile(file));
    ASSERT_EQ(results.maxind(), 1);
    const TDBSonicResult& r = *results.getSonicResult(1);
    ASSERT_EQ(r.maxind(), 2);
    EXPECT_DOUBLE_EQ(r.getImmission(1, 1), 65.123456789012345);
    EXPECT_DOUBLE_EQ(r.getPosition(1, 2).y, 5.2);
    // After the items the stream holds both steps, row before column, then both minima and the
    // node counts, so the second float, 5.0, is the column step.
    EXPECT_DOUBLE_EQ(r.grid().m_stepCol, 5.0);
    EXPECT_EQ(r.grid().m_cols, 2);
    ASSERT_EQ(r.deltaT().maxind(), 1);
    EXPECT_DOUBLE_EQ(r.deltaT().getItemFloat2d(1)->y, -2.25);
}

TEST(TDBSonicResults, DamagedStreamsStopWithTheirErrorAndKeepWhatWasRead) {
    TDBSonicResults results;
    results.add(sampleGrid(2, 2).release());
    results.add(sampleGrid(3, 1).release());
    TDataStreamHeap whole;
    results.writeToStream(whole);
    // The stream is copied into a string so that each case can damage its own copy at a known
    // offset.
    const int64_t size = whole.getSize();
    std::string bytes(static_cast<size_t>(size), '\0');
    whole.setPosition(0);
    whole.readBuffer(static_cast<int32_t>(size), bytes.data());

    struct TCase {
        const char* what;
        std::string bytes;
        int32_t error;
        int32_t results;
    };
    std::string foreign = bytes;
    // The second entry's class name, same length, another class.
    const size_t second = foreign.find("TDBSonicResult", foreign.find("TDBSonicResult") + 1);
    foreign.replace(second, 14, "TDBSonicResulX");
    std::string huge = bytes;
    const int32_t maxCount = 0x7FFFFFFF;
    // The list count sits at offset 4. The first result's item count follows the 8-byte list head,
    // the name's length byte, its 14 letters and 4 more bytes, so it is at offset 27.
    std::memcpy(huge.data() + 4, &maxCount, 4);
    std::string hugeItems = bytes;
    std::memcpy(hugeItems.data() + 8 + 1 + 14 + 4, &maxCount, 4);
    // The last column is the number of results left in the list. A result whose items are cut off
    // or miscounted stays in it, while one whose class name is cut or foreign does not. The
    // oversized list count leaves none, although two whole results follow it.
    const TCase cases[] = {
        {"cut in the second result's items", bytes.substr(0, bytes.size() - 100), RESULT_READ_SHORT, 2},
        {"cut in the first result's header", bytes.substr(0, 12), RESULT_READ_SHORT, 0},
        {"an entry of another class", foreign, RESULT_BAD_FORM, 1},
        {"a list count of 2^31 - 1", huge, RESULT_READ_SHORT, 0},
        {"an item count of 2^31 - 1", hugeItems, RESULT_READ_SHORT, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDataStreamHeap stream(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), 0);
        TDBSonicResults read;
        read.loadFromStream(stream);
        EXPECT_EQ(stream.error(), c.error);
        ASSERT_EQ(read.maxind(), c.results);
        if (c.results == 2) {
            EXPECT_EQ(read.getSonicResult(1)->maxind(), 4);
            EXPECT_EQ(read.getSonicResult(2)->maxind(), 2) << "the items read whole, not the one cut";
        }
        // A stream already failed adds nothing.
        read.loadFromStream(stream);
        EXPECT_EQ(read.maxind(), c.results);
    }
}

TEST(TDBSonicResults, TextTableOfEveryGrid) {
    test::TRecordingTexts texts;
    application().stringResource = &texts;
    TDBSonicResults results;
    results.add(sampleGrid(2, 3).release());
    results.getSonicResult(1)->setImmission(1, 2, 55.1234);
    TGridDefinitionRC grid;
    grid.init(0.5, 2, 1234.5, -3.25, 1, 1);
    auto small = std::make_unique<TDBSonicResult>(grid);
    small->add(1, 1, TFloat3d{}, 60);
    results.add(small.release());
    test::TTempDir dir;
    const std::string file = dir.file("levels.csv");
    ASSERT_TRUE(results.write(file));
    application().stringResource = nullptr;
    // The file has decimal commas and semicolons between columns, so this shows that the global
    // separators are not left at the file's values.
    EXPECT_EQ(getDecimalSeparator(), '.');
    EXPECT_EQ(getColumnSeparator(), ',');
    // Row coordinates are split at 1000: 100 becomes 0+100 and 1234.5 becomes 1+234,500. Levels
    // are cut to three decimals, so 55.1234 appears as 55,123, and whole numbers have none.
    EXPECT_EQ(test::readFile(file), "<206110773>;100;10;2\r\n"
                                    "<206110774>;50;5;3\r\n"
                                    "\r\n"
                                    "<206110775>;50;55;60\r\n"
                                    "0+100;11;55,123;13\r\n"
                                    "0+110;21;22;23\r\n"
                                    "\r\n"
                                    "\r\n"
                                    "<206110773>;1234,5;0,5;1\r\n"
                                    "<206110774>;-3,25;2;1\r\n"
                                    "\r\n"
                                    "<206110775>;-3,25\r\n"
                                    "1+234,500;60\r\n");
}

TEST(TDBSonicResults, AFileThatCannotBeWrittenWholeIsReported) {
    test::TTempDir dir;
    const std::string binary = dir.file("results.res"), text = dir.file("results.csv");
    // The limit applies to a child process, so later writes here are unaffected. The 1600 nodes
    // need far more than 2000 bytes in either format, so both writers have to return false, which
    // gives two dashes.
    const test::TChildResult child = test::runWithFileSizeLimit(2000, [&] {
        TDBSonicResults results;
        results.add(sampleGrid(40, 40).release());
        return std::string(results.writeToFile(binary) ? "binary" : "-") +
               (results.write(text) ? "text" : "-");
    });
    EXPECT_EQ(child.output, "--");
    // The path used by the child is written again without the limit, and reading it back must
    // yield just the one new result.
    TDBSonicResults results;
    results.add(sampleGrid(2, 2).release());
    ASSERT_TRUE(results.writeToFile(binary));
    TDBSonicResults read;
    EXPECT_TRUE(read.loadFromFile(binary));
    EXPECT_EQ(read.maxind(), 1);
    EXPECT_FALSE(read.loadFromFile(dir.file("missing.res")));
}

// The area inside the rings at or above Alevel; Acorner gets their smallest x and largest y.
double ringArea(TIsoGridGenerator& Agenerator, double Alevel, TFloat2d* Acorner = nullptr) {
    // The tests call this repeatedly on one generator. Unless earlier levels are cleared, index 0
    // could still refer to one of them.
    Agenerator.ClearLevels();
    Agenerator.AddLevel(Alevel);
    auto lines = Agenerator.CreateLinesAt(0);
    double area = 0;
    for (int32_t i = 0; i < lines->GetNumPolygons(); ++i) {
        auto ring = lines->GetPolygonAt(i);
        area += ring->GetArea(TProjectionPlane_XY);
        // Without Acorner the points are skipped. Otherwise i + k is 0 only for the first point of
        // the first ring, which sets the start values; if there is no ring, Acorner stays as it
        // was.
        for (int32_t k = 0; Acorner && k < ring->GetNumPoints(); ++k) {
            const TFloat2d p = ring->GetPointXYAt(k);
            *Acorner = {i + k == 0 ? p.x : std::min(Acorner->x, p.x),
                        i + k == 0 ? p.y : std::max(Acorner->y, p.y)};
        }
    }
    return area;
}

TEST(TDBSonicResult, IsoGeneratorsRingTheGridWithTheDefaultLevel) {
    // 2 x 3 nodes with levels 11 to 23, stored 1000 m east and 2000 m north of their grid
    // coordinates (rows 100 and 110, columns 50, 55 and 60).
    auto result = sampleGrid(2, 3);
    // The shift tells the two generators apart: the XYZ one must follow the stored positions, with
    // its corner at (1100, 2060), the ST one the grid coordinates, with its corner at (100, 60).
    for (int32_t i = 1; i <= result->maxind(); ++i) {
        result->getItemData(i)->position.x += 1000;
        result->getItemData(i)->position.y += 2000;
    }
    // The default level must lie below the level 0 asked for next, so that the contour closes
    // around the grid between the added border and the lowest result, 11.
    result->setDefaultValue(-5);
    auto plan = result->getIsoGridGeneratorXYZ(0);
    auto grid = result->getIsoGridGeneratorST(0);
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(grid, nullptr);
    // The ring of 4 x 5 nodes lies on the edge: between the default level and the lowest
    // result the area is the grid's, and its outline is the grid's edge.
    TFloat2d corner{};
    EXPECT_DOUBLE_EQ(ringArea(*plan, 0, &corner), 10 * 10);
    EXPECT_EQ(corner.x, 1100);
    EXPECT_EQ(corner.y, 2060);
    EXPECT_DOUBLE_EQ(ringArea(*grid, 0, &corner), 10 * 10);
    EXPECT_EQ(corner.x, 100);
    EXPECT_EQ(corner.y, 60);
    // Only part of the grid reaches 20; all of it does once every level is raised by 10.
    const double part = ringArea(*plan, 20);
    EXPECT_GT(part, 0);
    EXPECT_LT(part, 100);
    // Raised by 10, the lowest level is 21 and so above 20.5, which puts the whole 10 x 10 area
    // inside the ring.
    EXPECT_DOUBLE_EQ(ringArea(*result->getIsoGridGeneratorXYZ(10), 20.5), 100);
    // Above every level: nothing.
    EXPECT_EQ(ringArea(*plan, 24), 0);
    // An empty grid has no generator, nor one that claims more nodes than it has items.
    EXPECT_EQ(TDBSonicResult().getIsoGridGeneratorXYZ(0), nullptr);
    TGridDefinitionRC claimed = result->grid();
    // Two rows of 4 columns claim 8 nodes, but only 6 items are added.
    claimed.m_cols = 4;
    TDBSonicResult damaged(claimed);
    for (int32_t i = 1; i <= result->maxind(); ++i)
        damaged.add(result->getItemData(i)->row, result->getItemData(i)->col, {}, 50);
    EXPECT_EQ(damaged.getIsoGridGeneratorST(0), nullptr);
}

} // namespace
} // namespace vx
