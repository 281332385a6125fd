#include "project/UGridObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "engine/UApplicationStartup.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline2d.h"
#include "project/UGridInterface.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

using namespace vx;

namespace {

constexpr double X = GRID_UNDEFINED;

// A tile with unit cells from rows of heights, the bottom row first.
TGridObject tileOf(const std::vector<std::vector<double>>& Arows, double Aundefined = GRID_UNDEFINED) {
    TGridObject tile(1.0, 1.0, static_cast<int32_t>(Arows[0].size()), static_cast<int32_t>(Arows.size()),
                     Aundefined);
    for (size_t r = 0; r < Arows.size(); ++r)
        for (size_t c = 0; c < Arows[r].size(); ++c)
            tile.setNode(static_cast<int32_t>(r), static_cast<int32_t>(c), Arows[r][c]);
    return tile;
}

std::vector<std::vector<double>> rowsOf(const TGridObject& Atile) {
    std::vector<std::vector<double>> rows(Atile.cntRow());
    for (int32_t r = 0; r < Atile.cntRow(); ++r)
        for (int32_t c = 0; c < Atile.cntCol(); ++c)
            rows[r].push_back(Atile.node(r, c));
    return rows;
}

// Terrain of height 1 everywhere but on the line x = 102, where it has none.
class TTerrainWithGap : public TGridInterface {
public:
    bool isDefined(double Ax, double) const override { return Ax != 102.0; }
    bool isDefined(const TFloat2d& Ap) const override { return isDefined(Ap.x, Ap.y); }
    double getHeight(double, double) const override { return 1.0; }
    double getHeight(const TFloat2d&) const override { return 1.0; }
    bool getMinMax(TBBox2d&) const override { return false; }
    bool getMinMaxZ(TFloat2d&) const override { return false; }
    bool getRegionId(TResourceId&, const TFloat2d&, int32_t) const override { return false; }
};

std::string sourceDir() {
    return VX_SOURCE_DIR;
}

} // namespace

// Setting every node, and giving undefined nodes (those at or below the undefined value) a
// horizon while defined ones keep their heights; a tile without heights stays without.
TEST(GridObject, InitializeSetsEveryNodeAndTheHorizonOnlyUndefinedOnes) {
    TGridObject tile = tileOf({{1, X, 3}, {X, -2, -1e10 - 1}}, -1e10);
    tile.setHorizont(7);
    EXPECT_EQ(rowsOf(tile), (std::vector<std::vector<double>>{{1, 7, 3}, {7, -2, 7}}));
    TGridObject lowered = tileOf({{0, 5}, {-1, 2}}, 0);
    lowered.setHorizont(9);
    EXPECT_EQ(rowsOf(lowered), (std::vector<std::vector<double>>{{9, 5}, {9, 2}}))
        << "a node at the value is undefined";
    tile.initialize(-4.5);
    EXPECT_EQ(rowsOf(tile), (std::vector<std::vector<double>>{{-4.5, -4.5, -4.5}, {-4.5, -4.5, -4.5}}));
    TGridObject empty;
    empty.initialize(1);
    empty.setHorizont(1);
    EXPECT_EQ(empty.hh(), nullptr);
}

TEST(GridObject, GapFillingFollowsRowsAndColumnsInVisitingOrder) {
    struct TCase {
        const char* what;
        std::vector<std::vector<double>> before;
        std::vector<std::vector<double>> after;
    } cases[] = {
        {"a row only: linear between the nearest defined nodes, filled nodes serve the next",
         {{0, X, X, 6}},
         {{0, 2, 4, 6}}},
        {"row and column: the mean of both interpolations",
         {{0, 10, 0}, {0, X, 4}, {0, 2, 0}},
         {{0, 10, 0}, {0, 4, 4}, {0, 2, 0}}},
        {"one side only in both directions stays undefined", {{1, X}, {X, X}}, {{1, X}, {X, X}}},
        {"nodes above are not filled yet when a node is visited",
         {{1, X, 3}, {X, X, X}, {5, X, 7}},
         {{1, 2, 3}, {3, X, 5}, {5, 6, 7}}},
        {"all undefined stays unchanged", {{X, X}, {X, X}}, {{X, X}, {X, X}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TGridObject tile = tileOf(c.before);
        tile.tryFillGaps();
        EXPECT_EQ(rowsOf(tile), c.after);
    }

    // Definedness is "above the tile's undefined value": with -999 a node at -999 is filled
    // and one at -998 counts as a height.
    TGridObject own = tileOf({{-998, -999, 2}}, -999);
    own.tryFillGaps();
    EXPECT_EQ(rowsOf(own), (std::vector<std::vector<double>>{{-998, -498, 2}}));
    EXPECT_FALSE(own.hasUndefinedHeight());
}

TEST(GridObject, QueriesAreBilinearAndNeedAllFourCorners) {
    // Heights 10 × column + row on 2 × 0.5 cells: bilinear reproduces the plane exactly.
    TGridObject tile(2.0, 0.5, 4, 3, GRID_UNDEFINED);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            tile.setNode(r, c, 10.0 * c + r);
    EXPECT_DOUBLE_EQ(tile.gridwidth(), 6.0);
    EXPECT_DOUBLE_EQ(tile.gridheight(), 1.0);
    struct TPoint {
        double x, y;
    };
    for (const TPoint p :
         {TPoint{0, 0}, TPoint{1, 0.25}, TPoint{5.5, 0.9}, TPoint{6, 1}, TPoint{6, 0.3}, TPoint{2, 1}}) {
        EXPECT_NEAR(tile.getHeight(p.x, p.y), 5.0 * p.x + 2.0 * p.y, 1e-12) << p.x << "," << p.y;
        EXPECT_TRUE(tile.isDefined(p.x, p.y));
    }
    EXPECT_EQ(tile.getColumn(6.0), 2); // the last node belongs to the last cell
    EXPECT_EQ(tile.getColumn(4.5, true), 2);
    EXPECT_EQ(tile.getColumn(2.5, true), 2);
    EXPECT_EQ(tile.getColumn(2.0, true), 1);

    TFloat2d range{};
    ASSERT_TRUE(tile.getMinMaxZ(range));
    EXPECT_EQ(range.min, 0.0);
    EXPECT_EQ(range.max, 32.0);

    // One undefined node takes the cells around it; the others keep answering.
    tile.setNode(1, 1, GRID_UNDEFINED);
    EXPECT_FALSE(tile.isDefined(1.0, 0.25));
    EXPECT_FALSE(tile.isDefined(3.0, 0.75));
    EXPECT_TRUE(tile.isDefined(5.0, 0.75));
    ASSERT_TRUE(tile.getMinMaxZ(range));
    EXPECT_EQ(range.min, 0.0);

    // Column 1 between y 0.4 and 1.0: open ends leave the border nodes out, the border bits
    // take them; undefined heights come as they are.
    auto open = tile.getColumn(1, TFloat2d{0.5, 1.0}, 0);
    EXPECT_EQ(open->maxind(), 0);
    auto closed = tile.getColumn(1, TFloat2d{0.5, 1.0}, 3);
    ASSERT_EQ(closed->maxind(), 2);
    EXPECT_EQ(closed->getItemData(1)->z, GRID_UNDEFINED);
    EXPECT_EQ(closed->getItemData(2)->y, 1.0);
    auto row = tile.getRow(2, TFloat2d{1.0, 6.0}, 1);
    ASSERT_EQ(row->maxind(), 2);
    EXPECT_EQ(row->getItemData(1)->x, 2.0);
    EXPECT_EQ(row->getItemData(2)->z, 22.0);

    TGridObject none = tileOf({{X, X}, {X, X}});
    EXPECT_FALSE(none.getMinMaxZ(range));
    EXPECT_FALSE(none.hasDefinedHeight());
    TGridObject empty;
    EXPECT_FALSE(empty.hasData());
    EXPECT_FALSE(empty.isDefined(0, 0));
    EXPECT_EQ(empty.getHeight(0, 0), GRID_UNDEFINED);
}

// The tile entry written into a resource file, read back by the tile through the program's
// resource manager and by an independent reader byte by byte.
TEST(GridObject, TileEntriesRoundTripThroughResourceFiles) {
    test::TTempDir dir;
    test::TStartedProgram program(dir);
    TGridObject tile(2.5, 1.25, 3, 2, GRID_UNDEFINED);
    const std::vector<double> heights = {1.5, -2.25, 1e-300, 7, GRID_UNDEFINED, 123456.789};
    std::memcpy(tile.hh(), heights.data(), heights.size() * sizeof(double));
    const std::string path = dir.file("tiles.res");
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        ASSERT_EQ(tile.write(writer, "SDGMGRID_T1"), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;

    TGridObject back;
    back.load("SDGMGRID_T1");
    ASSERT_TRUE(back.hasData());
    EXPECT_EQ(back.dCol(), 2.5);
    EXPECT_EQ(back.dRow(), 1.25);
    EXPECT_EQ(back.cntCol(), 3);
    EXPECT_EQ(back.cntRow(), 2);
    EXPECT_EQ(std::vector<double>(back.hh(), back.hh() + 6), heights);
    back.unload();
    EXPECT_FALSE(back.hasData());
    EXPECT_EQ(back.hh(), nullptr);
    TGridObject missing;
    missing.load("SDGMGRID_NONE");
    EXPECT_FALSE(missing.hasData());

    const std::string out = test::runPython(R"(
import sys
sys.path.insert(0, sys.argv[1])
import vxres
typ, tag, flags, data = vxres.entries(sys.argv[2])['SDGMGRID_T1']
print(typ, tag, len(data), *(repr(v) for v in vxres.tile(data)[:4]), vxres.tile(data)[4])
)",
                                            {sourceDir() + "/tests/support/python", path});
    EXPECT_EQ(out, "5 0 76 2.5 1.25 3 2 [1.5, -2.25, 1e-300, 7.0, -10000000000.0, 123456.789]\n");
}

// Damaged tile entries are refused before anything is allocated, and the tile stays empty.
TEST(GridObject, DamagedTileEntriesAreRefused) {
    auto entry = [](double AdCol, double AdRow, int32_t Acols, int32_t Arows, int32_t Aheights) {
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        stream.writeFloat(AdCol);
        stream.writeFloat(AdRow);
        stream.writeInt(Acols);
        stream.writeInt(Arows);
        for (int32_t i = 0; i < Aheights; ++i)
            stream.writeFloat(i);
        return std::string(reinterpret_cast<const char*>(stream.stream()),
                           static_cast<size_t>(stream.getSize()));
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"whole", entry(1, 1, 2, 2, 4), true},
        {"bytes behind the heights are left alone", entry(1, 1, 2, 2, 5), true},
        {"one height short", entry(1, 1, 2, 2, 3), false},
        {"counts far beyond the bytes", entry(1, 1, 65536, 65536, 4), false},
        {"product overflowing 32 bits", entry(1, 1, 0x40000000, 8, 4), false},
        {"negative count", entry(1, 1, -2, -2, 4), false},
        {"a single column", entry(1, 1, 1, 4, 4), false},
        {"cell size not a number", entry(nan, 1, 2, 2, 4), false},
        {"cell size zero", entry(1, 0, 2, 2, 4), false},
        {"negative cell size", entry(-1, 1, 2, 2, 4), false},
        {"cut inside the counts", entry(1, 1, 2, 2, 4).substr(0, 22), false},
        {"bad header", "xTRM" + entry(1, 1, 2, 2, 4).substr(4), false},
        {"empty", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDataStreamHeap stream(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), STREAM_FLAG_HEADER);
        TGridObject tile;
        EXPECT_EQ(tile.loadFromStream(stream), c.loads);
        EXPECT_EQ(tile.hasData(), c.loads);
        if (c.loads) {
            EXPECT_EQ(tile.node(1, 1), 3.0);
        } else {
            EXPECT_EQ(tile.hh(), nullptr);
        }
    }
}

TEST(GridObject, RaisingTakesTheHigherHeightWhereTheTerrainHasOne) {
    const TTerrainWithGap terrain;
    const TFloat2d zero = makeFloat2d(100.0, 200.0);
    // The square of half side 0.5 around tile point (1.5, 1.5) touches cells 0 … 2 in both
    // directions; column 2 lies on the terrain's gap, a higher node keeps its height.
    TGridObject square =
        tileOf({{100, X, X, X, X}, {X, X, X, X, X}, {X, X, X, X, X}, {X, X, X, 2, X}, {X, X, X, X, X}});
    square.elevateHeight(5.0, terrain, zero, 101.5, 201.5, 0.5);
    EXPECT_EQ(rowsOf(square),
              (std::vector<std::vector<double>>{
                  {100, 6, X, 6, X}, {6, 6, X, 6, X}, {6, 6, X, 6, X}, {6, 6, X, 6, X}, {X, X, X, X, X}}));
    // An outline inside one cell raises that cell's corners only; a later, lower raise
    // changes nothing.
    TGridObject outline = tileOf(std::vector<std::vector<double>>(5, std::vector<double>(5, X)));
    TDBOutline2d triangle;
    triangle.add(103.1, 201.1, 0);
    triangle.add(103.9, 201.1, 0);
    triangle.add(103.5, 201.9, 0);
    triangle.add(103.1, 201.1, 0);
    outline.elevateHeights(5.0, terrain, zero, triangle);
    outline.elevateHeights(2.0, terrain, zero, triangle);
    EXPECT_EQ(rowsOf(outline),
              (std::vector<std::vector<double>>{
                  {X, X, X, X, X}, {X, X, X, 6, 6}, {X, X, X, 6, 6}, {X, X, X, X, X}, {X, X, X, X, X}}));
    // Far off the tile nothing moves.
    outline.elevateHeight(50.0, terrain, zero, 300.0, 300.0, 1.0);
    EXPECT_EQ(outline.node(1, 3), 6.0);
}
