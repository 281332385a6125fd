/*
 * Runs grid shift tables through their text form, binary stream and resource loading, and checks
 * the interpolated shifts in both directions. Most tests build on one small table of three by two
 * nodes whose shifts can be followed by hand; damaged variants of it must be refused on loading.
 * The last test loads a real table and compares it with PROJ at points across Germany. Table calls
 * take longitude positive east, while direct calls to a sub-grid take it positive west.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "GeoTestCatalogue.h"
#include "NTv2TestTables.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UNTv2.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// One sub-grid from 50° to 51° north and 8° to 10° east, one degree spacing: three columns
// (10°, 9°, 8° east in file order) and two rows. Shifts are arc seconds.
const char* const HEADER = "NUM_OREC  11\nNUM_SREC  11\nNUM_FILE   %d\nGS_TYPE   SECONDS\nVERSION   NTv2.0\n"
                           "SYSTEM_F  DHDN\nSYSTEM_T  ETRS89\nMAJOR_F   6377397.155\nMINOR_F   6356078.963\n"
                           "MAJOR_T   6378137.000\nMINOR_T   6356752.314\n";
// Limits are seconds of arc, positive west: -36000 is 10° east and -28800 is 8° east. The first
// three nodes form the southern row. One line ends in CR LF and the next uses tabs, so the reader
// has to cope with both. GS_COUNT is left open so that tests can state a wrong count.
const char* const SUBGRID = "SUB_NAME  TEST\nPARENT    NONE\nCREATED   01-01-01\nUPDATED   01-01-01\n"
                            "S_LAT     180000.0\nN_LAT     183600.0\nE_LONG    -36000.0\nW_LONG    -28800.0\n"
                            "LAT_INC   3600.0\nLONG_INC  3600.0\nGS_COUNT  %s\n"
                            "  1.0  2.0  0.01  0.01\n  1.5  2.5  0.01  0.01\r\n\t2.0\t3.0  0.01  0.01\n"
                            "  3.0  4.0  0.01  0.01\n  3.5  4.5  0.01  0.01\n  4.0  5.0  0.01  0.01\n";

// Repeats the same sub-grid Agrids times; with 0 it yields the bare header, whose length another
// test uses to cut the header off. Acount changes the stated node count and leaves the six node
// lines as they are.
std::string asciiTable(int Agrids, const char* Acount = "6") {
    char header[512], grid[1024];
    std::snprintf(header, sizeof header, HEADER, Agrids);
    std::snprintf(grid, sizeof grid, SUBGRID, Acount);
    std::string text = header;
    for (int i = 0; i < Agrids; ++i)
        text += grid;
    return text;
}

// loadFromASCII takes a file name, so the text goes through a temporary file; the folder object
// lives until the load has returned.
int32_t loadText(TNTv2& Atable, const std::string& Atext) {
    test::TTempDir folder;
    return Atable.loadFromASCII(folder.write("table.gsa", Atext));
}

TEST(TNTv2, ReadsTheTextFormAndInterpolatesWithClampedEdges) {
    TNTv2 table;
    ASSERT_EQ(loadText(table, asciiTable(1)), 0);
    ASSERT_EQ(table.m_grids.size(), 1u);
    EXPECT_EQ(table.m_name, "DHDN ETRS89");
    EXPECT_EQ(table.getDatumFrom(), "DHDN");
    EXPECT_EQ(table.getDatumTo(), "ETRS89");
    const TDBNTv2Grid& grid = *table.m_grids[0];
    EXPECT_EQ(grid.m_name, "TEST");
    EXPECT_EQ(grid.getColumns(), 3);
    EXPECT_EQ(grid.getRows(), 2);
    // The smallest longitude is the eastern limit, 10° east, because sub-grids count positive
    // west.
    EXPECT_DOUBLE_EQ(grid.m_minl, -10);
    EXPECT_DOUBLE_EQ(grid.m_values[2].y, 3.0 / 3600); // the tab-separated node

    // For 50.25, 9.75 the point lies a quarter cell north and west of the south-eastern node, so
    // the weights are 0.5625, 0.1875, 0.1875 and 0.0625. The latitude shift is 0.5625 * 1 + 0.1875
    // * 1.5 + 0.1875 * 3 + 0.0625 * 3.5 = 1.625.
    const struct {
        double lat, lon;    // east positive
        double dlat, dlonW; // expected shift in arc seconds, longitude positive west
        bool inside;        // the shifted point still lies in the grid
    } cases[] = {
        {50.5, 9.5, 2.25, 3.25, true}, // the mean of the four nodes around
        {50, 10, 1.0, 2.0, true},      // the south-eastern node itself
        {51, 9.5, 3.25, 4.25, false},  // northern limit: the two northern nodes only
        {50.5, 8, 3.0, 4.0, false},    // western limit: the two western nodes only
        {51, 8, 4.0, 5.0, false},      // north-western corner
        {50.25, 9.75, 1.625, 2.625, true},
    };
    for (const auto& c : cases) {
        double b = 0, l = 0;
        ASSERT_TRUE(table.transform(c.lat, c.lon, b, l)) << c.lat << " " << c.lon;
        EXPECT_NEAR((b - c.lat) * 3600, c.dlat, 1e-9) << c.lat << " " << c.lon;
        // The difference is taken the other way round than for latitude, because a positive shift
        // moves the point west and so lowers its east-positive longitude.
        EXPECT_NEAR((c.lon - l) * 3600, c.dlonW, 1e-9) << c.lat << " " << c.lon;
        double b0 = 0, l0 = 0;
        // The inverse starts at the shifted point, so it must fail when the shift has carried that
        // point over the northern or western limit.
        ASSERT_EQ(table.inverseTransform(b, l, b0, l0), c.inside);
        if (c.inside) {
            EXPECT_NEAR(b0, c.lat, 1e-9);
            EXPECT_NEAR(l0, c.lon, 1e-9);
        }
    }
    double b = 0, l = 0;
    // Just south of the grid, just east of it, and a latitude that compares false with every
    // limit.
    EXPECT_FALSE(table.transform(49.99, 9, b, l));
    EXPECT_FALSE(table.transform(50.5, 10.01, b, l));
    EXPECT_FALSE(table.transform(std::nan(""), 9, b, l));
}

TEST(TNTv2, MalformedTextTablesGiveFormatErrorAndKeepEarlierGrids) {
    std::string missingKey = asciiTable(1);
    // The replacement has the same length, so the key is the only thing that changes.
    missingKey.replace(missingKey.find("LAT_INC"), 7, "LATXINC");
    std::string missingSystem = asciiTable(1);
    missingSystem.replace(missingSystem.find("SYSTEM_F"), 8, "SYSTEM_X");
    // A good sub-grid followed by one with a wrong count. The header lengths for 0 and 1 sub-grids
    // are equal, so the substr removes exactly the second header; NUM_FILE then has to be raised
    // to 2 for the second sub-grid to be read at all.
    std::string secondBad = asciiTable(1) + std::string(asciiTable(1, "3")).substr(asciiTable(0).size());
    secondBad.replace(secondBad.find("NUM_FILE   1"), 12, "NUM_FILE   2");
    // Cutting 60 characters removes the last two node lines of 23 characters each and 14
    // characters of the fourth, so the reader meets the end of the file while it still expects the
    // fifth node.
    const struct {
        const char* name;
        std::string text;
        size_t grids;
    } cases[] = {
        {"count below four", asciiTable(1, "3"), 0},
        {"count not matching the limits", asciiTable(1, "5"), 0},
        {"missing sub-grid key", missingKey, 0},
        {"missing system key", missingSystem, 0},
        {"nodes cut short", asciiTable(1).substr(0, asciiTable(1).size() - 60), 0},
        {"second sub-grid bad", secondBad, 1},
    };
    for (const auto& c : cases) {
        TNTv2 table;
        EXPECT_EQ(loadText(table, c.text), RESULT_BAD_FORM) << c.name;
        EXPECT_EQ(table.m_grids.size(), c.grids) << c.name;
        // A failed text load still counts as loaded, which keeps later calls from asking the
        // resource loader.
        EXPECT_TRUE(table.m_loaded);
    }
}

TEST(TNTv2, BinaryLayoutRoundTripsAndRefusesInconsistentGrids) {
    TNTv2 table;
    ASSERT_EQ(loadText(table, asciiTable(2)), 0);
    TDataStreamHeap out(0);
    table.writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    const std::string bytes(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
    // Name as counted UTF-16, sub-grid count, then the class name of the first sub-grid.
    EXPECT_EQ(test::hex(bytes.substr(0, 28)), "0b004400480044004e002000450054005200530038003900"
                                              "02000000");
    EXPECT_EQ(bytes.substr(28, 12), "\x0bTDBNTv2Grid");
    // Each sub-grid ends with its nodes as a record block: growth step 64, count, doubles.
    EXPECT_EQ(bytes.size(), 2 + 22 + 4 + 2 * (12 + 2 + 8 + 6 * 8 + 8 + 6 * 16));

    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_NOTOWNED);
    TNTv2 loaded;
    loaded.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    ASSERT_EQ(loaded.m_grids.size(), 2u);
    EXPECT_EQ(loaded.m_name, "DHDN ETRS89");
    // Compared exactly, since the binary form stores the doubles unrounded.
    EXPECT_EQ(loaded.m_grids[1]->m_values[5].x, table.m_grids[1]->m_values[5].x);
    EXPECT_EQ(loaded.m_grids[1]->m_maxl, table.m_grids[1]->m_maxl);

    // A stream cut inside the nodes, or a count that does not fill the grid, loads no grid
    // that interpolation could read past.
    for (size_t cut : {bytes.size() - 8, bytes.size() / 2}) {
        TDataStreamHeap shortIn(bytes.data(), static_cast<int64_t>(cut), STREAM_FLAG_NOTOWNED);
        TNTv2 partial;
        partial.loadFromStream(shortIn);
        EXPECT_NE(shortIn.error(), 0);
        EXPECT_LE(partial.m_grids.size(), 1u);
    }
    // Five nodes no longer fill three columns by two rows. The writer stores them with a matching
    // count, so it is the check against the limits that has to refuse them.
    table.m_grids[0]->m_values.pop_back();
    TDataStreamHeap bad(0);
    table.writeToStream(bad);
    TDataStreamHeap badIn(bad.stream(), bad.getSize(), STREAM_FLAG_NOTOWNED);
    TNTv2 refused;
    refused.loadFromStream(badIn);
    EXPECT_NE(badIn.error(), 0);
    EXPECT_TRUE(refused.m_grids.empty());
}

// The fixture's table written to a stream after Adamage changed its only sub-grid, and
// read back.
std::unique_ptr<TNTv2> reloadDamaged(const std::function<void(TDBNTv2Grid&)>& Adamage, int32_t& Aerror) {
    TNTv2 table;
    EXPECT_EQ(loadText(table, asciiTable(1)), 0);
    // Damaging the grid in memory works because writeToStream does not check values; the refusal
    // has to come from the loader.
    Adamage(*table.m_grids[0]);
    TDataStreamHeap out(0);
    table.writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_NOTOWNED);
    auto loaded = std::make_unique<TNTv2>();
    // The stream fills the table directly, so its first transformation must not try the resource
    // loader.
    loaded->m_loaded = true;
    loaded->loadFromStream(in);
    Aerror = in.error();
    return loaded;
}

TEST(TNTv2, DamagedNodesAndLimitsAreRefusedOnLoading) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::function<void(TDBNTv2Grid&)> damage;
    } cases[] = {
        {"latitude shift not a number", [&](TDBNTv2Grid& g) { g.m_values[4].x = nan; }},
        {"longitude shift infinite", [&](TDBNTv2Grid& g) { g.m_values[0].y = -inf; }},
        {"shift of three degrees", [](TDBNTv2Grid& g) { g.m_values[5].x = -3; }},
        {"shift of one degree", [](TDBNTv2Grid& g) { g.m_values[1].y = 1; }},
        {"limit not a number", [&](TDBNTv2Grid& g) { g.m_maxb = nan; }},
        {"latitude beyond the pole",
         [](TDBNTv2Grid& g) {
             // Latitudes become 90 to 91. The span and with it the node count stay right, so the
             // limit check alone can refuse this grid.
             g.m_minb += 40;
             g.m_maxb += 40;
         }},
    };
    for (const auto& c : cases) {
        int32_t error = 0;
        const std::unique_ptr<TNTv2> table = reloadDamaged(c.damage, error);
        EXPECT_NE(error, 0) << c.name;
        EXPECT_TRUE(table->m_grids.empty()) << c.name;
        // With no sub-grid left, both directions must answer false.
        double b = 0, l = 0;
        EXPECT_FALSE(table->transform(50.5, 9.5, b, l)) << c.name;
        EXPECT_FALSE(table->inverseTransform(50.5, 9.5, b, l)) << c.name;
    }
    // The largest shift that still loads, and the text form refusing a damaged node.
    int32_t error = 0;
    // The limit of one degree is exclusive: 1 was refused above, 0.99 passes.
    EXPECT_EQ(reloadDamaged([](TDBNTv2Grid& g) { g.m_values[1].y = 0.99; }, error)->m_grids.size(), 1u);
    EXPECT_EQ(error, 0);
    std::string text = asciiTable(1);
    // Ten characters replace ten. 9e9 seconds of arc are 2.5 million degrees, far beyond the
    // accepted shift.
    text.replace(text.find("  3.5  4.5"), 10, "  3.5  9e9");
    TNTv2 refused;
    EXPECT_EQ(loadText(refused, text), RESULT_BAD_FORM);
    EXPECT_TRUE(refused.m_grids.empty());
}

// Shifts that carry the inverse iteration off the grid: the point has no inverse there,
// and no node outside the grid is ever read.
TEST(TNTv2, InverseIterationLeavingTheGridAnswersFalse) {
    int32_t error = 0;
    const std::unique_ptr<TNTv2> loaded = reloadDamaged(
        [](TDBNTv2Grid& g) {
            // With the same shift at every node the iteration settles as soon as it stays on the
            // grid, so a failure can only come from leaving it.
            for (TFloat2d& v : g.m_values)
                v = makeFloat2d(-0.9, 0.9);
        },
        error);
    ASSERT_EQ(error, 0);
    TNTv2& table = *loaded;
    ASSERT_EQ(table.m_grids.size(), 1u);
    // The inverse adds 0.9 to the latitude and moves 0.9 east. 50.95 would become 51.85 and 50.5
    // would become 51.4, both north of 51; from 10.0 the longitude would become 10.9, east of the
    // grid. 50.05, 8.5 goes to 50.95, 9.4, which is inside.
    const struct {
        double lat, lon;
        bool inverse;
    } cases[] = {{50.95, 9.5, false}, {50.5, 8.05, false}, {50.0, 10.0, false}, {50.05, 8.5, true}};
    for (const auto& c : cases) {
        double b = 0, l = 0;
        EXPECT_EQ(table.inverseTransform(c.lat, c.lon, b, l), c.inverse) << c.lat << " " << c.lon;
        if (c.inverse) {
            double b0 = 0, l0 = 0;
            ASSERT_TRUE(table.transform(b, l, b0, l0));
            EXPECT_NEAR(b0, c.lat, 1e-9);
            EXPECT_NEAR(l0, c.lon, 1e-9);
        }
    }
    // The interpolation itself refuses points off its grid, not-a-number included.
    const TDBNTv2Grid& grid = *table.m_grids[0];
    const double nan = std::nan("");
    // These are sub-grid coordinates, latitude and longitude positive west. The pair with 1e300
    // would give a column number no integer can hold, so it has to be refused before the
    // conversion.
    for (const TFloat2d& p : {makeFloat2d(52.5, -9), makeFloat2d(50.5, -7), makeFloat2d(49, -12),
                              makeFloat2d(nan, -9), makeFloat2d(50.5, nan), makeFloat2d(1e300, -1e300)}) {
        double b = 0, l = 0;
        EXPECT_FALSE(grid.calculate(p.x, p.y, b, l)) << p.x << " " << p.y;
        EXPECT_FALSE(grid.inverseCalculate(p.x, p.y, b, l)) << p.x << " " << p.y;
    }
}

TEST(TNTv2, InverseTablesSwapDatumsAndDirectionAndCompareByFlag) {
    TNTv2 forward, backward(true);
    ASSERT_EQ(loadText(forward, asciiTable(1)), 0);
    ASSERT_EQ(loadText(backward, asciiTable(1)), 0);
    EXPECT_EQ(backward.getDatumFrom(), "ETRS89");
    EXPECT_EQ(backward.getDatumTo(), "DHDN");
    double b = 0, l = 0, b0 = 0, l0 = 0;
    ASSERT_TRUE(forward.transform(50.5, 9.5, b, l));
    // Transforming with the inverse table undoes the forward table, and its inverseTransform below
    // repeats the forward shift.
    ASSERT_TRUE(backward.transform(b, l, b0, l0));
    EXPECT_NEAR(b0, 50.5, 1e-10);
    EXPECT_NEAR(l0, 9.5, 1e-10);
    ASSERT_TRUE(backward.inverseTransform(50.5, 9.5, b0, l0));
    EXPECT_DOUBLE_EQ(b0, b);

    // The two tables were read from separate temporary files; with the sources made equal, the
    // direction is the one difference left to compare.
    backward.m_source = forward.m_source;
    EXPECT_FALSE(forward.isEqual(backward));
    // The flag passed in replaces backward's own, so the sources decide.
    EXPECT_TRUE(forward.isEqual(backward, false));
}

TEST(TNTv2, MissingResourceIsLoggedOnceAndFailsEveryTransformation) {
    test::TGeoCatalogueScope catalogue;
    test::TNTv2ResourceScope resources;
    TXMLTag tag("ntv2");
    tag.setParam("source", "NOWHERE");
    TNTv2 table;
    table.load(tag);
    EXPECT_FALSE(table.getValid());
    double b = 0, l = 0;
    // Loading has already failed and logged; these two calls must not add further lines to the
    // log.
    EXPECT_FALSE(table.transform(50, 9, b, l));
    EXPECT_FALSE(table.inverseTransform(50, 9, b, l));
    ASSERT_EQ(catalogue.log.lines.size(), 1u);
    EXPECT_EQ(catalogue.log.lines[0].second, resourceText(197591483, {"NOWHERE"}));
}

// Points over Germany: longitude, latitude.
std::vector<TFloat2d> germany() {
    // 21 latitudes by 22 longitudes, 462 points. x holds the longitude, so the calls to the table
    // below pass y first.
    std::vector<TFloat2d> points;
    for (double lat = 47.4; lat <= 55.0; lat += 0.37)
        for (double lon = 6.0; lon <= 15.0; lon += 0.41)
            points.push_back(makeFloat2d(lon, lat));
    return points;
}

TEST(TNTv2, Beta2007FromTheResourceMatchesPROJ) {
    test::TNTv2ResourceScope resources;
    TNTv2 table;
    TXMLTag tag("ntv2");
    tag.setParam("source", test::BETA2007);
    tag.setParam("inverse", "false");
    table.load(tag);
    ASSERT_TRUE(table.getValid());
    EXPECT_EQ(table.getDatumFrom(), "DHDN90");
    TXMLTag saved("ntv2");
    table.save(saved);
    EXPECT_EQ(saved.getParam("source"), test::BETA2007);
    // A false direction is read but left out on saving, as it is the default.
    EXPECT_FALSE(saved.hasParam("inverse"));

    const std::vector<TFloat2d> points = germany();
    const std::vector<TFloat2d> theirs = test::runCct("+proj=hgridshift +grids=BETA2007.gsb", points, false);
    ASSERT_EQ(theirs.size(), points.size());
    double worst = 0, worstBack = 0;
    int compared = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        double b = 0, l = 0;
        const bool ours = table.transform(points[i].y, points[i].x, b, l);
        // Both programs must also agree on which points the table covers; PROJ marks the others
        // with values that are not finite.
        EXPECT_EQ(ours, std::isfinite(theirs[i].x)) << points[i].y << " " << points[i].x;
        if (!ours || !std::isfinite(theirs[i].x))
            continue;
        ++compared;
        worst = std::max({worst, std::fabs(b - theirs[i].y), std::fabs(l - theirs[i].x)});
        double b0 = 0, l0 = 0;
        ASSERT_TRUE(table.inverseTransform(b, l, b0, l0));
        worstBack = std::max({worstBack, std::fabs(b0 - points[i].y), std::fabs(l0 - points[i].x)});
    }
    // Guards against a comparison that passes because hardly any point was covered.
    EXPECT_GT(compared, static_cast<int>(points.size()) / 2);
    // 1e-9 degrees is about 0.1 mm on the ground. The way back is held to 1e-6, the tolerance at
    // which the inverse iteration counts as settled.
    EXPECT_LT(worst, 1e-9);
    EXPECT_LT(worstBack, 1e-6);
    std::printf("BETA2007: %d points, largest difference to PROJ %.3g deg, round trip %.3g deg\n", compared,
                worst, worstBack);

    // The limits of the table's first sub-grid take the edge nodes.
    const TDBNTv2Grid& grid = *table.m_grids[0];
    // Rows run north and columns west, so the last node is the north-western corner.
    const int32_t last = grid.getColumns() * grid.getRows() - 1;
    double b = 0, l = 0;
    // The sign turns the sub-grid's west-positive limit into the table's east-positive longitude.
    ASSERT_TRUE(table.transform(grid.m_maxb, -grid.m_maxl, b, l));
    EXPECT_NEAR(b - grid.m_maxb, grid.m_values[last].x, 1e-13);
    EXPECT_NEAR(-grid.m_maxl - l, grid.m_values[last].y, 1e-13);
    EXPECT_FALSE(table.transform(grid.m_maxb + 0.01, -grid.m_maxl, b, l));
}

} // namespace
} // namespace vx
