/*
 * Cuts small projects into sectors and checks the count, corners, cell counts and textures that
 * come out. Cases from tables carry expected values worked out by hand, while two seeded tests
 * write their cut to a text file and let shapely judge it. The sizes and the areas have to be set
 * before the cut, and areas act in the order they were added. Sectors are then read by index from
 * 1 up to and including their count. Emptying is a separate step, called on a generator after the
 * cut and after the points have been filled in.
 */
#include "project/UvxPMSectorGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <sstream>

#include "ProjectTestSources.h"
#include "TestSupport.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMVertexAbstract.h"
#include "project/UvxPMVertices.h"

namespace vx {
namespace {

TFloat2d pt(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// Sets the corners alone. What the area does to a cut depends on the property switches its caller
// turns on afterwards, so a plain rectangle can serve geometry, cell size, texture and combining
// cases alike.
std::unique_ptr<TvxPMAreaRectangle> rectangle(double Ax0, double Ay0, double Ax1, double Ay1) {
    auto area = std::make_unique<TvxPMAreaRectangle>("r");
    area->setGmin(pt(Ax0, Ay0));
    area->setGmax(pt(Ax1, Ay1));
    return area;
}

// TCut passes no height points to the cut, so the extent has to come from an area like this one.
std::unique_ptr<TvxPMAreaRectangle> extentArea(double Ax0, double Ay0, double Ax1, double Ay1) {
    auto area = rectangle(Ax0, Ay0, Ax1, Ay1);
    area->setPropgeo(true);
    area->setGeo(AREA_GEO_EXTENT);
    return area;
}

// The same two numbers go into the counts and the sizes, and the type decides which pair matters:
// 1 takes the counts, 2 the sizes. The counts lose their fraction, so grid(2, 0.5, 0.5) holds
// counts of 0 beside sizes of 0.5, which does no harm for type 2.
TvxPMSectorBaseGridProperty grid(int32_t Atyp, double Aa = 0, double Ab = 0) {
    TvxPMSectorBaseGridProperty g;
    g.typ = Atyp;
    g.scntx = int32_t(Aa);
    g.scnty = int32_t(Ab);
    g.ssizex = Aa;
    g.ssizey = Ab;
    return g;
}

// A cut with the model zero at the origin, so that sector corners are absolute.
struct TCut {
    TvxPMSectors sectors;
    TvxPMAreas areas;
    // Type 1 in both settings means the given sizes apply. With these defaults a sector of 100 x
    // 100 gets 10 x 10 cells and 512 x 512 pixels, the figures the combining cases build on.
    explicit TCut(const TvxPMSectorBaseGridProperty& Agrid, const TvxPMCellProperty& Acell = {1, 10, 10},
                  const TvxPMTexProperty& Atex = {1, 512, 512}) {
        // With this switched on, corners are relative to getSectorZero, and a test has to add that
        // offset before it compares them with project coordinates.
        sectors.setAutozero(false);
        sectors.setBaseGrid(Agrid);
        sectors.setCell(Acell);
        sectors.setTex(Atex);
    }
    // The pointer is taken before the move, since Aarea is null afterwards. The area list owns the
    // object, so the result is good for as long as this TCut holds it.
    TvxPMAreaAbstract* add(std::unique_ptr<TvxPMAreaAbstract> Aarea) {
        TvxPMAreaAbstract* area = Aarea.get();
        areas.addArea(std::move(Aarea));
        return area;
    }
    // Settings changed after this call don't show in the sectors until it is called again.
    int32_t run() {
        sectors.createSectors(&areas, nullptr);
        return sectors.getSectorCount();
    }
    // Dereferences without a check, so the index must lie between 1 and the count. Tests therefore
    // assert the count before they look at a sector.
    const TvxPMDBSector& at(int32_t Aind) const { return *sectors.getSector(Aind); }
    double width(int32_t Aind) const { return at(Aind).m_max.x - at(Aind).m_min.x; }
    double height(int32_t Aind) const { return at(Aind).m_max.y - at(Aind).m_min.y; }
};

// The defaults go in first, so that fields not named here, such as the block limits constrcntx and
// constrcnty, hold defined values. Actions 0, 1 and 3 take the first sector's value, the largest
// of the block and the sum, as the cases of CombiningBlocks show.
TvxPMCombProperty combination(int32_t Aconstraints, int32_t Ageoaction, int32_t Atexaction, int32_t Atexmode,
                              int32_t Atexmax = 0) {
    TvxPMCombProperty comb;
    comb.setDefault();
    comb.constraints = Aconstraints;
    comb.geoaction = Ageoaction;
    comb.texaction = Atexaction;
    comb.texmode = Atexmode;
    comb.texmax = Atexmax;
    return comb;
}

// Works on its own copy and returns it, so a call can wrap combination directly inside a case
// table.
TvxPMCombProperty limitCounts(TvxPMCombProperty Acomb, int32_t Acntx, int32_t Acnty) {
    Acomb.constrcntx = Acntx;
    Acomb.constrcnty = Acnty;
    return Acomb;
}

// Switches combining on as well as storing its settings; the settings alone merge nothing, which
// one case of CombiningBlocks checks by turning the switch off again.
std::unique_ptr<TvxPMAreaRectangle> combiningArea(double Ax0, double Ay0, double Ax1, double Ay1,
                                                  const TvxPMCombProperty& Acomb) {
    auto area = rectangle(Ax0, Ay0, Ax1, Ay1);
    area->setPropcomb(true);
    area->setCombine(Acomb);
    return area;
}

} // namespace

// The count is the width divided by the cell size, rounded up so that no cell is wider than asked:
// 95 / 10 = 9.5 gives ten cells. A tiny excess is forgiven, so 100.00000001 stays at ten cells,
// while 100.001 needs an eleventh.
TEST(SectorGenerator, CellCountsAcrossARectangle) {
    const struct {
        double width, res;
        int32_t count;
    } cases[] = {
        {95, 10, 10}, // nine cells would be 10.56 wide
        {5, 10, 1},   {100, 10, 10}, {100.00000001, 10, 10}, {100.001, 10, 11},
        {95, 5, 19},  {100, 0, 1},   {100, -2, 1}, // no positive size: one cell
    };
    // The x range starts at 3 and the y range ends at 0, so the count has to come from the
    // difference of the corners and not from their position. The other side is 1 long in both
    // calls, and mixing up the axes would show.
    for (const auto& c : cases) {
        EXPECT_EQ(TvxPMSectorGenerator::getCountX(pt(3, 0), pt(3 + c.width, 1), c.res), c.count)
            << c.width << " / " << c.res;
        EXPECT_EQ(TvxPMSectorGenerator::getCountY(pt(0, -c.width), pt(1, 0), c.res), c.count)
            << c.width << " / " << c.res;
    }
}

// The automatic grid makes cells of 50 x 10 here: 10000 / 50 = 200 columns times 2000 / 10 = 200
// lines are 40000 sectors. With sizes of 500 a width of 1200 splits into 500, 500 and 200, and
// sizes raised to 1 split 3.5 into four columns, the last 0.5 wide.
TEST(SectorGenerator, BaseGrids) {
    const struct {
        const char* what;
        TvxPMSectorBaseGridProperty grid;
        double width, height;
        int32_t count;
        double firstWidth, firstHeight, lastWidth;
    } cases[] = {
        {"automatic grid", grid(0), 10000, 2000, 40000, 50, 10, 50},
        {"given counts are capped at 1000", grid(1, 5000, 3), 10000, 2000, 3000, 10, 2000.0 / 3, 10},
        {"given sizes: the last column is clipped", grid(2, 500, 500), 1200, 400, 3, 500, 400, 200},
        {"sizes below 1 act as 1", grid(2, 0.5, 0.5), 3.5, 2, 8, 1, 1, 0.5},
        {"no columns", grid(1, 0, 3), 100, 100, 0, 0, 0, 0},
        {"unknown grid type", grid(3, 10, 10), 100, 100, 0, 0, 0, 0},
        {"degenerate extent", grid(2, 10, 10), 100, 1e-9, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TCut cut(c.grid);
        cut.add(extentArea(1000, 2000, 1000 + c.width, 2000 + c.height));
        // Stops the test on a wrong count, because the checks below index sectors 1 and c.count.
        ASSERT_EQ(cut.run(), c.count) << c.what;
        // A cut without sectors has no corners to measure; for these cases the count is the whole
        // result.
        if (c.count == 0)
            continue;
        EXPECT_NEAR(cut.width(1), c.firstWidth, 1e-9) << c.what;
        EXPECT_NEAR(cut.height(1), c.firstHeight, 1e-9) << c.what;
        // The last index is the last column of the last line, so it shows the clipped width here
        // and the top of the extent further down.
        EXPECT_NEAR(cut.width(c.count), c.lastWidth, 1e-9) << c.what;
        // Compared exactly: the first sector starts on the extent's own corner, and with the zero
        // at the origin nothing is subtracted from it.
        EXPECT_EQ(cut.at(1).m_min.x, 1000.0) << c.what;
        EXPECT_EQ(cut.at(1).m_line, 1) << c.what;
        EXPECT_EQ(cut.at(1).m_column, 1) << c.what;
        EXPECT_NEAR(cut.at(c.count).m_max.y, 2000 + c.height, 1e-6) << c.what;
    }
}

// The single sector is 100 x 100, so each count is 100 divided by the cell size, rounded up: a
// given 33 leads to 4 cells. An area's types 2, 3 and 4 take a half, a quarter and an eighth of
// the sectors' cell, so cells of 20 x 25 halve to 10 x 12.5 and give 10 x 8. For textures type 4
// multiplies by eight, turning 64 x 32 into 512 x 256.
TEST(SectorGenerator, CellAndTextureSizes) {
    const struct {
        const char* what;
        TvxPMCellProperty sectorCell;
        TvxPMTexProperty sectorTex;
        bool areaCell;
        TvxPMCellProperty cell;
        bool areaTex;
        TvxPMTexProperty tex;
        int32_t countx, county, texx, texy;
    } cases[] = {
        {"the sectors' given sizes", {1, 10, 20}, {1, 300, 200}, false, {}, false, {}, 10, 5, 300, 200},
        {"base sizes", {0, 7, 7}, {0, 7, 7}, false, {}, false, {}, 10, 10, 128, 128},
        {"unknown types count as base", {9, 7, 7}, {-1, 7, 7}, false, {}, false, {}, 10, 10, 128, 128},
        {"a quarter of the base cell", {0, 0, 0}, {0, 0, 0}, true, {3, 0, 0}, false, {}, 40, 40, 128, 128},
        {"half of the sectors' cell", {1, 20, 25}, {2, 0, 0}, true, {2, 0, 0}, false, {}, 10, 8, 256, 256},
        {"an eighth", {1, 10, 10}, {1, 64, 32}, true, {4, 0, 0}, true, {4, 0, 0}, 80, 80, 512, 256},
        {"area's given sizes",
         {1, 10, 10},
         {1, 64, 64},
         true,
         {1, 33, 50},
         true,
         {1, 100, 90},
         4,
         2,
         100,
         90},
        {"twice and four times", {1, 10, 10}, {3, 0, 0}, false, {}, true, {2, 0, 0}, 10, 10, 1024, 1024},
    };
    for (const auto& c : cases) {
        // One column and one line, so the extent becomes a single sector.
        TCut cut(grid(1, 1, 1), c.sectorCell, c.sectorTex);
        cut.add(extentArea(0, 0, 100, 100));
        // Reaches one unit past the extent on all sides, so the sector lies fully inside and no
        // shared edge decides the case.
        auto area = rectangle(-1, -1, 101, 101);
        // The switches come from the case: where one is false, the area's setting is ignored and
        // the sectors' own size stays.
        area->setPropcell(c.areaCell);
        area->setCell(c.cell);
        area->setProptex(c.areaTex);
        area->setTex(c.tex);
        cut.add(std::move(area));
        ASSERT_EQ(cut.run(), 1) << c.what;
        EXPECT_EQ(cut.at(1).m_countx, c.countx) << c.what;
        EXPECT_EQ(cut.at(1).m_county, c.county) << c.what;
        EXPECT_EQ(cut.at(1).m_texx, c.texx) << c.what;
        EXPECT_EQ(cut.at(1).m_texy, c.texy) << c.what;
    }
}

// The grid has 4 x 4 = 16 sectors, and the area holds 4 of them. Adding after excluding restores
// all 16, while the reverse order leaves 16 - 4 = 12, so the actions can't be reordered or grouped
// by kind.
TEST(SectorGenerator, GeometryActionsAndTheirOrder) {
    const struct {
        const char* what;
        int32_t first, second;
        int32_t count;
    } cases[] = {
        {"exclude, then add: back again", AREA_GEO_REMOVE, AREA_GEO_ADD, 16},
        {"add, then exclude: gone", AREA_GEO_ADD, AREA_GEO_REMOVE, 12},
        {"keep only the block", AREA_GEO_KEEP, AREA_GEO_KEEP, 4},
        {"exclude twice", AREA_GEO_REMOVE, AREA_GEO_REMOVE, 12},
    };
    for (const auto& c : cases) {
        TCut cut(grid(2, 100, 100));
        cut.add(extentArea(0, 0, 400, 400));
        // Both areas have the same rectangle and differ in their action alone. Its edges are
        // shared with the surrounding sectors, which don't count as under the area, since by
        // default a cell must lie inside completely.
        for (const int32_t geo : {c.first, c.second}) {
            auto area = rectangle(100, 100, 300, 300); // the middle 2 x 2 sectors
            area->setPropgeo(true);
            area->setGeo(geo);
            cut.add(std::move(area));
        }
        EXPECT_EQ(cut.run(), c.count) << c.what;
    }
}

// Three textures of 512 sum to 1536. Texture mode 0 leaves that as it is, mode 1 rounds it up to
// 2048, and mode 3 with a maximum of 1024 brings it back to 1024.
TEST(SectorGenerator, CombiningBlocks) {
    // 3 x 2 sectors of 100 x 100 with 512 x 512 pixels and 10 x 10 cells each.
    const struct {
        const char* what;
        int32_t columns, lines;
        TvxPMCombProperty comb;
        bool propcomb;
        // The resulting sectors as (columns x lines of the base grid it covers, texx, texy, countx),
        // sorted by their first corner.
        std::vector<std::array<int32_t, 5>> result;
    } cases[] = {
        {"3 x 2 equal sectors: the largest power-of-two block is 2 x 2, the rest 1 x 2",
         3,
         2,
         combination(30, 3, 3, 4),
         true,
         {{2, 2, 1024, 1024, 20}, {1, 2, 512, 1024, 10}}},
        {"without the power-of-two rule the whole block",
         3,
         2,
         combination(30, 3, 3, 0),
         true,
         {{3, 2, 1536, 1024, 30}}},
        {"summed texture rounded up to a power of two",
         3,
         1,
         combination(0, 2, 2, 1),
         true,
         {{3, 1, 2048, 512, 30}}},
        {"rounded up, then clamped", 3, 1, combination(0, 2, 2, 3, 1024), true, {{3, 1, 1024, 512, 30}}},
        {"largest of the block", 3, 1, combination(0, 1, 1, 0), true, {{3, 1, 512, 512, 10}}},
        {"first sector's values", 3, 1, combination(0, 0, 0, 0), true, {{3, 1, 512, 512, 10}}},
        {"blocks never wrap into the next line",
         3,
         2,
         limitCounts(combination(1, 3, 3, 0), 2, 1),
         true,
         {{2, 1, 1024, 512, 20}, {1, 1, 512, 512, 10}, {2, 1, 1024, 512, 20}, {1, 1, 512, 512, 10}}},
        {"no combination without the flag",
         2,
         1,
         combination(0, 3, 3, 0),
         false,
         {{1, 1, 512, 512, 10}, {1, 1, 512, 512, 10}}},
    };
    // Copies the case, because its expected list is sorted in place below and the table is const.
    for (auto c : cases) {
        TCut cut(grid(2, 100, 100));
        cut.add(extentArea(0, 0, 100.0 * c.columns, 100.0 * c.lines));
        // Larger than any extent in the table, so all sectors take part and the block rules alone
        // decide the result.
        auto area = combiningArea(-1, -1, 1000, 1000, c.comb);
        // combiningArea has switched combining on; this puts the case's own choice back.
        area->setPropcomb(c.propcomb);
        cut.add(std::move(area));
        ASSERT_EQ(cut.run(), int32_t(c.result.size())) << c.what;
        std::vector<std::array<int32_t, 5>> got;
        // Dividing by the base size of 100 turns a sector's width and height into the columns and
        // lines it swallowed: 200 x 200 becomes 2 x 2. Rounding keeps small errors in the corners
        // out of the integer comparison.
        for (int32_t i = 1; i <= cut.sectors.getSectorCount(); ++i)
            got.push_back({int32_t(std::lround(cut.width(i) / 100)),
                           int32_t(std::lround(cut.height(i) / 100)), cut.at(i).m_texx, cut.at(i).m_texy,
                           cut.at(i).m_countx});
        // The order of equal blocks is the sort's; compare as sets.
        std::sort(got.begin(), got.end());
        std::sort(c.result.begin(), c.result.end());
        EXPECT_EQ(got, c.result) << c.what;
        // The summed area must equal the extent. A merged sector that overlaps a neighbour, or a
        // swallowed one that was not removed, would upset the sum.
        double area2 = 0;
        for (int32_t i = 1; i <= cut.sectors.getSectorCount(); ++i)
            area2 += cut.width(i) * cut.height(i);
        EXPECT_NEAR(area2, 10000.0 * c.columns * c.lines, 1e-6) << c.what;
    }
}

// The area ends at 250, inside the third column and line, so sectors reaching from 200 to 300
// stick out and stay as they are. The four covered ones become one: 16 - 4 + 1 = 13.
TEST(SectorGenerator, CombiningOnlyUnderTheArea) {
    TCut cut(grid(2, 100, 100));
    cut.add(extentArea(0, 0, 400, 400));
    // Completely covers the 2 x 2 block at the lower left only.
    cut.add(combiningArea(0, 0, 250, 250, combination(30, 3, 3, 4)));
    ASSERT_EQ(cut.run(), 13);
    // Sectors are 100 wide before combining and 200 after it, so a limit of 150 tells the two
    // apart.
    int32_t large = 0;
    for (int32_t i = 1; i <= cut.sectors.getSectorCount(); ++i)
        if (cut.width(i) > 150) {
            ++large;
            EXPECT_EQ(cut.at(i).m_min.x, 0.0);
            EXPECT_EQ(cut.at(i).m_max.y, 200.0);
        }
    EXPECT_EQ(large, 1);
}

// Over seeded random extents and areas, shapely builds the base cells itself, applies the
// areas' actions with its own within and intersects tests, and compares the union with
// that of the sectors, which must not overlap.
TEST(SectorGenerator, SectorsCoverWhatTheAreasLeaveAsShapelyFindsIt) {
    // The first input line holds the extent and the sector size, lines with "a" an area and lines
    // with "s" a sector. Four numbers make a box, more make a polygon, and the areas act in file
    // order as they do in the cut. Cells 0.01 or less in either direction are left out. The answer
    // is the number of cells, the wanted and found areas, the area where they differ, and the sum
    // of the single sectors' areas.
    const std::string program = R"(
import sys
from shapely.geometry import box, Polygon
from shapely.ops import unary_union
lines = open(sys.argv[1]).read().split('\n')
x0, y0, x1, y1, sx, sy = map(float, lines[0].split())
areas, sectors = [], []
for line in lines[1:]:
    p = line.split()
    if not p:
        continue
    if p[0] == 'a':
        geo, complete = int(p[1]), p[2] == '1'
        c = list(map(float, p[3:]))
        shape = box(*c) if len(c) == 4 else Polygon(list(zip(c[0::2], c[1::2])))
        areas.append((geo, complete, shape))
    else:
        sectors.append(box(*map(float, p[1:])))
cells = []
j = 1
while True:
    ya, yb = y0 + (j - 1) * sy, min(y0 + j * sy, y1)
    i = 1
    while True:
        xa, xb = x0 + (i - 1) * sx, min(x0 + i * sx, x1)
        cell = box(xa, ya, xb, yb)
        valid = True
        for geo, complete, shape in areas:
            passed = cell.within(shape) if complete else cell.intersects(shape)
            if geo == 1: valid = valid and passed
            elif geo == 2: valid = valid and not passed
            elif geo == 3: valid = valid or passed
        if valid and xb - xa > 0.01 and yb - ya > 0.01:
            cells.append(cell)
        if not xb + 1e-8 < x1: break
        i += 1
    if not yb + 1e-8 < y1: break
    j += 1
want = unary_union(cells) if cells else Polygon()
got = unary_union(sectors) if sectors else Polygon()
print(len(cells), want.area, got.area, want.symmetric_difference(got).area, sum(s.area for s in sectors))
)";
    // The fixed seed repeats the same projects on each run. All values come from this one
    // sequence, so adding, removing or moving a draw changes every project after it.
    std::mt19937 random(3434);
    std::uniform_real_distribution<double> unit(0, 1);
    test::TTempDir dir;
    int32_t cutsWithSectors = 0;
    for (int round = 0; round < 12; ++round) {
        const double x0 = 4.5e6 + unit(random) * 1000, y0 = 5.6e6 + unit(random) * 1000;
        const double w = 200 + unit(random) * 2000, h = 200 + unit(random) * 2000;
        const double sx = 20 + unit(random) * 200, sy = 20 + unit(random) * 200;
        TCut cut(grid(2, sx, sy));
        // Undoes what TCut's constructor set, so this test also covers corners stored relative to
        // a zero.
        cut.sectors.setAutozero(true);
        cut.add(extentArea(x0, y0, x0 + w, y0 + h));
        std::ostringstream input;
        // Seventeen significant digits bring a double back unchanged from text. The stream's
        // default of six would shift coordinates in the millions by several units and make shapely
        // disagree.
        input.precision(17);
        input << x0 << ' ' << y0 << ' ' << x0 + w << ' ' << y0 + h << ' ' << sx << ' ' << sy << '\n';
        // The draw stays below 1, so this gives one to four areas; the action below becomes 1, 2
        // or 3 in the same way, the numbers the program tests for.
        const int32_t areaCount = 1 + int32_t(unit(random) * 4);
        for (int32_t a = 0; a < areaCount; ++a) {
            const int32_t geo = 1 + int32_t(unit(random) * 3);
            const bool complete = unit(random) < 0.5;
            // The lower corner may lie up to 100 outside the extent, and the size can carry the
            // area past the other side, so partly overlapping areas occur as well.
            const double ax = x0 - 100 + unit(random) * w, ay = y0 - 100 + unit(random) * h;
            const double aw = 50 + unit(random) * w, ah = 50 + unit(random) * h;
            // A bool is written as 1 or 0, which the program compares with '1' to choose between
            // within and intersects.
            input << "a " << geo << ' ' << complete;
            std::unique_ptr<TvxPMAreaAbstract> area;
            if (unit(random) < 0.5) {
                area = rectangle(ax, ay, ax + aw, ay + ah);
                input << ' ' << ax << ' ' << ay << ' ' << ax + aw << ' ' << ay + ah;
            } else {
                // A triangle pointing up.
                auto outline = std::make_unique<TvxPMAreaOutline>("t");
                // The three corners go to the outline and to the input in the same order. The
                // first is not repeated, as shapely closes a polygon itself.
                for (const auto& p : {pt(ax, ay), pt(ax + aw, ay), pt(ax + aw / 2, ay + ah)}) {
                    outline->addPoint(p);
                    input << ' ' << p.x << ' ' << p.y;
                }
                area = std::move(outline);
            }
            input << '\n';
            area->setPropgeo(true);
            area->setGeo(geo);
            area->setComplete(complete);
            cut.add(std::move(area));
        }
        // Combining changes the sectors, never what they cover together.
        if (round % 2 == 0)
            cut.add(combiningArea(x0, y0, x0 + w / 2, y0 + h / 2, combination(30, 3, 3, 4)));
        cut.run();
        // Read after the cut that the corners belong to; each corner gets it added, so that
        // shapely sees the sectors in the same coordinates as the areas.
        const TFloat3d& z = cut.sectors.getSectorZero();
        for (int32_t i = 1; i <= cut.sectors.getSectorCount(); ++i) {
            const TvxPMDBSector& s = cut.at(i);
            input << "s " << s.m_min.x + z.x << ' ' << s.m_min.y + z.y << ' ' << s.m_max.x + z.x << ' '
                  << s.m_max.y + z.y << '\n';
        }
        std::istringstream answer(test::runPython(program, {dir.write("cut.txt", input.str())}));
        // An empty answer ends the reading before anything is stored, so cells keeps its -1 and
        // the assertion below reports the round.
        int32_t cells = -1;
        double want = 0, got = 0, difference = 0, sum = 0;
        answer >> cells >> want >> got >> difference >> sum;
        ASSERT_GE(cells, 0) << "shapely gave no answer for round " << round;
        // The tolerance grows with the area; the added 1 keeps it above zero when no cell is
        // wanted.
        EXPECT_LE(difference, 1e-6 * (want + 1)) << "round " << round;
        // The sum counts an overlap twice and the union counts it once, so the two agree just when
        // the sectors don't overlap.
        EXPECT_NEAR(sum, got, 1e-6 * (got + 1)) << "round " << round << ": sectors overlap";
        // Merging can lower the number of sectors but not raise it, so shapely's cell count is the
        // upper limit in rounds with and without combining.
        EXPECT_LE(cut.sectors.getSectorCount(), cells) << "round " << round;
        cutsWithSectors += cells > 0;
    }
    // Two empty results also agree, so at least half of the twelve rounds must have cells for the
    // comparison to mean something.
    EXPECT_GE(cutsWithSectors, 6);
}

} // namespace vx

namespace vx {
namespace {

using test::TBoxSource;

} // namespace

// A sector 95 wide with the base cell of 10 gets 9.5, rounded up to 10 cells. Half that cell gives
// 95 / 5 = 19, and the area's cell of 20 gives 4.75, rounded up to 5, although that is coarser
// than what the source asks for.
TEST(SectorGenerator, HeightPointsGiveTheExtentAndFinerCells) {
    // Two sectors of 95 x 95 over the points' extent; a second source with its own cell
    // setting lies over the first one (and reaches the second with its edge).
    const struct {
        const char* what;
        int32_t cellTyp;
        double sourceRight;
        bool active, areaCell;
        int32_t firstColumn, secondColumn;
    } cases[] = {
        {"half the base cell", 2, 90, true, false, 19, 10},
        {"a shared edge counts as touching", 2, 95, true, false, 19, 19},
        {"the source's base cell changes nothing", 0, 90, true, false, 10, 10},
        {"an inactive source changes nothing", 2, 90, false, false, 10, 10},
        {"an area's cell size wins", 2, 90, true, true, 5, 10},
    };
    for (const auto& c : cases) {
        TvxPMSectors sectors;
        sectors.setAutozero(false);
        sectors.setBaseGrid(grid(2, 95, 95));
        sectors.setCell({0, 0, 0});
        TvxPMVertices vertices;
        // The two sources set the extent together; this one spans all of it, so the grid is the
        // same in each case, even when the second is inactive.
        vertices.addVertex(std::make_unique<TBoxSource>(pt(0, 0), pt(190, 95), 0));
        // A right edge at 95 lies exactly on the border of the two sectors, and touching it is
        // enough to refine the second one too.
        auto fine = std::make_unique<TBoxSource>(pt(10, 10), pt(c.sourceRight, 50), c.cellTyp);
        fine->setActive(c.active);
        vertices.addVertex(std::move(fine));
        TvxPMAreas areas;
        if (c.areaCell) {
            // Contains the first sector, 0 to 95, but not the second, which therefore keeps its 10
            // cells.
            auto area = rectangle(-1, -1, 96, 96);
            area->setPropcell(true);
            area->setCell({1, 20, 20});
            areas.addArea(std::move(area));
        }
        // No area gives an extent here, so it is taken from the height points.
        sectors.createSectors(&areas, &vertices);
        ASSERT_EQ(sectors.getSectorCount(), 2) << c.what;
        EXPECT_EQ(sectors.getSector(1)->m_countx, c.firstColumn) << c.what;
        EXPECT_EQ(sectors.getSector(1)->m_county, c.firstColumn) << c.what;
        EXPECT_EQ(sectors.getSector(2)->m_countx, c.secondColumn) << c.what;
    }
}

} // namespace vx

namespace vx {

// Seeded projects: sectors of a cut (some removed by an area), points of two active sources
// and an inactive one, many of them on shared edges and corners. shapely counts every
// point once, for the first sector in list order whose rectangle covers it; the sectors
// left after deleteEmptySectors are exactly those with a count, in order, with that count.
TEST(SectorGenerator, EmptySectorsAreThoseShapelyFindsNoPointIn) {
    // Reads sectors and points from one file and skips points flagged as inactive. The break after
    // the first hit gives a point on a shared edge to the earliest sector in the list. Pairs of
    // index and count are printed for sectors with points, numbered from 1 like the sectors
    // themselves.
    const std::string program = R"(
import sys
from shapely.geometry import box, Point
sectors, points = [], []
for line in open(sys.argv[1]):
    p = line.split()
    if p[0] == 's':
        sectors.append(box(*map(float, p[1:])))
    elif p[1] == '1':
        points.append(Point(float(p[2]), float(p[3])))
counts = [0] * len(sectors)
for point in points:
    for i, sector in enumerate(sectors):
        if sector.covers(point):
            counts[i] += 1
            break
print(' '.join('%d:%d' % (i + 1, c) for i, c in enumerate(counts) if c > 0))
)";
    std::mt19937 random(5151);
    std::uniform_real_distribution<double> unit(0, 1);
    test::TTempDir dir;
    for (int round = 0; round < 4; ++round) {
        const double x0 = 3.2e6 + unit(random) * 1000, y0 = 5.4e6 + unit(random) * 1000;
        const double w = 600 + unit(random) * 900, h = 400 + unit(random) * 900;
        const double sx = 60 + unit(random) * 120, sy = 60 + unit(random) * 120;
        TvxPMSectors sectors;
        sectors.setAutozero(true);
        sectors.setBaseGrid(grid(2, sx, sy));
        sectors.setCell({1, 10, 10});
        TvxPMAreas areas;
        auto extent = extentArea(x0, y0, x0 + w, y0 + h);
        areas.addArea(std::move(extent));
        // A hole without sectors, whose points count for none.
        auto hole = rectangle(x0 + w * 0.6, y0 + h * 0.1, x0 + w * 0.9, y0 + h * 0.4);
        hole->setPropgeo(true);
        hole->setGeo(2);
        // Touching the hole is enough to lose a sector, so the gap is at least as large as the
        // rectangle.
        hole->setComplete(false);
        areas.addArea(std::move(hole));

        TvxPMVertices vertices;
        // The vertices own the sources after the move; these pointers stay behind so that points
        // can be added once the cut is known.
        std::vector<test::TPointSource*> sources;
        for (int v = 0; v < 3; ++v) {
            auto source = std::make_unique<test::TPointSource>();
            source->setActive(v != 1);
            sources.push_back(source.get());
            vertices.addVertex(std::move(source));
        }
        // The points must be known before the cut, which takes the extent from the areas.
        sectors.createSectors(&areas, nullptr);
        // Kept because deleting lowers the sectors' own count, and the checks below need the
        // number before that.
        const int32_t cut = sectors.getSectorCount();
        ASSERT_GT(cut, 8) << "round " << round;
        const TFloat3d& z = sectors.getSectorZero();
        // Holds the sectors' rectangles as they were before deletion. The position in this list is
        // the sector's number in shapely's answer and lets the survivors be recognised later.
        std::vector<std::array<double, 4>> rectangles;
        std::ostringstream input;
        input.precision(17);
        for (int32_t i = 1; i <= cut; ++i) {
            const TvxPMDBSector& s = *sectors.getSector(i);
            rectangles.push_back({s.m_min.x + z.x, s.m_min.y + z.y, s.m_max.x + z.x, s.m_max.y + z.y});
            const auto& r = rectangles.back();
            input << "s " << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] << '\n';
        }
        // Points clustered in part of the extent, so that many sectors stay empty; every third
        // one moved onto an edge of a sector, every tenth onto a corner.
        const double cx = x0 + unit(random) * w / 2, cy = y0 + unit(random) * h / 2;
        // The first matching rule moves a point: n = 30 goes to a corner, although it is divisible
        // by 3 as well. The outside rule comes last and overrides both, so n = 51 is first set on
        // an edge and then moved 10 to the left of the extent.
        for (int n = 0; n < 1500; ++n) {
            double x = cx + unit(random) * w / 2, y = cy + unit(random) * h / 2;
            const auto r = std::find_if(rectangles.begin(), rectangles.end(), [&](const auto& Ar) {
                return Ar[0] <= x && x <= Ar[2] && Ar[1] <= y && y <= Ar[3];
            });
            if (r != rectangles.end() && n % 10 == 0)
                x = (*r)[2], y = (*r)[3];
            else if (r != rectangles.end() && n % 3 == 0)
                x = (*r)[0];
            // Points outside the extent too: they count for no sector.
            if (n % 50 == 1)
                x = x0 - 10;
            // Points go to the sources in turn, so one third lands in the inactive one. They are
            // written with flag 0 and must count on neither side.
            test::TPointSource& source = *sources[size_t(n % 3)];
            source.m_points.addPoint(makeFloat3d(x, y, 0));
            input << "p " << (source.getActive() ? 1 : 0) << ' ' << x << ' ' << y << '\n';
        }
        std::istringstream answer(test::runPython(program, {dir.write("points.txt", input.str())}));
        std::vector<std::pair<int32_t, int32_t>> want;
        std::string entry;
        // Splits an entry such as 3:12 into sector 3 and its 12 points.
        while (answer >> entry)
            want.emplace_back(std::stoi(entry.substr(0, entry.find(':'))),
                              std::stoi(entry.substr(entry.find(':') + 1)));
        ASSERT_FALSE(want.empty()) << "round " << round;
        // At least one sector has to be empty, or a deletion that does nothing would pass.
        ASSERT_LT(want.size(), size_t(cut)) << "round " << round << ": no empty sector to delete";

        // The generator is new and has made no cut itself; it works on the sectors already in the
        // list and on the points added since.
        TvxPMSectorGenerator(&sectors, &areas, &vertices).deleteEmptySectors();
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
            const TvxPMDBSector& s = *sectors.getSector(i);
            const std::array<double, 4> r = {s.m_min.x + z.x, s.m_min.y + z.y, s.m_max.x + z.x,
                                             s.m_max.y + z.y};
            // Exact comparison works because the same corners and the same zero are added in the
            // same way as before. A rectangle that isn't found yields a number one past the list,
            // which can't match any wanted entry.
            const auto at = std::find(rectangles.begin(), rectangles.end(), r);
            got.emplace_back(int32_t(at - rectangles.begin()) + 1, s.m_pointCount);
        }
        // Compares which sectors are left, their order and their point counts in one step.
        EXPECT_EQ(got, want) << "round " << round;
    }
}

TEST(SectorGenerator, CombiningFarApartKeysGivesTheSameBlocks) {
    // One column of 40 sectors under the area; on a grid 2000 columns wide its keys lie so far
    // apart that the combiner searches sorted keys instead of a table.
    std::vector<std::vector<double>> heights;
    // The key stride is the columns plus one, so it is 4 in the first round and 2001 in the
    // second. The 40 sectors' keys then spread over some 78,000 values instead of about 160.
    for (const double columns : {3.0, 2000.0}) {
        TCut cut(grid(2, 1, 1));
        cut.add(extentArea(0, 0, columns, 40));
        // Covers the first column alone, so the blocks are one column wide on both grids and can
        // be compared.
        cut.add(combiningArea(0, 0, 1, 40, combination(30, 3, 3, 4)));
        cut.run();
        std::vector<double> column;
        for (int32_t i = 1; i <= cut.sectors.getSectorCount(); ++i)
            if (cut.at(i).m_min.x == 0)
                column.push_back(cut.height(i));
        // The other columns keep their 40 sectors each. With three columns that is 120 - 40 = 80,
        // plus whatever the combined column was merged into.
        EXPECT_EQ(cut.sectors.getSectorCount(), int32_t(columns) * 40 - 40 + int32_t(column.size()))
            << columns;
        EXPECT_EQ(std::accumulate(column.begin(), column.end(), 0.0), 40.0) << columns;
        heights.push_back(column);
    }
    // Shows that something was merged; without it, two columns left uncombined would be equal as
    // well.
    EXPECT_LT(heights[0].size(), 40u);
    // The heights are compared in list order, so both searches have to find the same blocks and
    // leave them in the same sequence.
    EXPECT_EQ(heights[1], heights[0]);
}

} // namespace vx
