/*
 * Checks how an elevation tile becomes a list of points, from the geometry guessed out of a file's
 * name and size, through reading and border selection, to XML and change marks. One large tile is
 * made by GDAL and compared with coordinates from PROJ, so neither side of that comparison rests
 * on the reader's own arithmetic. The other tests write tiny files by hand, set or derive the
 * geometry first and then load, because a read compares the byte count with the geometry held at
 * that moment. Each test works in its own temporary folder.
 */
#include "project/UvxPMVertexImportHGT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UXMLTag.h"
#include "project/UvxPMTransform.h"

using namespace vx;

namespace {

class HgtTest : public ::testing::Test {
protected:
    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    test::TTempDir m_dir;
};

// A 1201 x 1201 tile with voids written by numpy as a GeoTIFF and turned into a tile by
// GDAL; its kept samples, taken into UTM zone 32 by PROJ, are the source's points.
TEST_F(HgtTest, ATileMadeByGdalGivesItsSamplesInTheTargetSystem) {
    const std::string tif = m_dir.file("tile.tif");
    const std::string hgt = m_dir.file("N47E011.hgt");
    // The raster origin lies half a spacing outside the degree, so sample centres fall exactly on
    // its edges: column 0 at 11 and column 1200 at 12. The fixed seed repeats the same heights on
    // each run. Of the three forced voids, the first and the inner one fall among the kept
    // samples, the last in the row and column the default borders drop. The array is also saved
    // beside the raster as the reference for the comparison.
    test::runPython(R"(
import sys, numpy as np
from osgeo import gdal
rng = np.random.default_rng(47)
h = rng.integers(-50, 3500, size=(1201, 1201)).astype(np.int16)
h[rng.random((1201, 1201)) < 0.02] = -32768
h[0, 0] = h[5, 7] = h[1200, 1200] = -32768
d = 1.0 / 1200
ds = gdal.GetDriverByName('GTiff').Create(sys.argv[1], 1201, 1201, 1, gdal.GDT_Int16)
ds.SetGeoTransform((11 - d / 2, d, 0, 48 + d / 2, 0, -d))
ds.SetProjection('EPSG:4326')
band = ds.GetRasterBand(1); band.SetNoDataValue(-32768); band.WriteArray(h)
ds = None
np.save(sys.argv[1] + '.npy', h)
)",
                    {tif});
    test::runCommand("gdal_translate -q -of SRTMHGT " + test::shellQuote(tif) + " " + test::shellQuote(hgt));

    TvxPMVertexImportHGT source;
    source.defineFromFilename(hgt);
    // The spacing comes from the size alone: 1201 * 1201 * 2 bytes give 3600 / (1201 - 1) = 3
    // seconds.
    EXPECT_EQ(source.getRes().x, 3.0);
    EXPECT_EQ(source.getRes().y, 3.0);
    EXPECT_EQ(source.getSize().x, 1.0);
    EXPECT_EQ(source.getZero().x, 47.0);
    EXPECT_EQ(source.getZero().y, 11.0);
    EXPECT_EQ(source.getBorders(), 5);
    ASSERT_EQ(source.load(hgt), 0);

    // The kept samples in file order: rows 0..1199 from the north, columns 0..1199 from
    // the west, voids left out; then into UTM 32 on WGS84, the project's system here.
    const std::string expected = test::runPython(R"(
import sys, subprocess, numpy as np
h = np.load(sys.argv[1])
rows, cols = np.nonzero(h[:1200, :1200] != -32768)
print(len(rows))
# Every 11th kept sample, with its place in the source's list.
pick = np.arange(0, len(rows), 11)
lat = 47 + 1 - rows[pick] * 3 / 3600.0
lon = 11 + cols[pick] * 3 / 3600.0
text = '\n'.join('%.12f %.12f %d' % t for t in zip(lon, lat, h[rows[pick], cols[pick]])) + '\n'
out = subprocess.run(['cct', '-d', '6', '+proj=utm', '+zone=32', '+ellps=WGS84'],
                     input=text, capture_output=True, text=True, check=True).stdout.split('\n')
for i, line in zip(pick, out):
    print(i + 1, line)
)",
                                                 {tif + ".npy"});
    // The first number is the count of kept samples; each further line holds a 1-based index,
    // easting, northing, height and time. The time is taken as text because it is not compared.
    std::istringstream lines(expected);
    int32_t count = 0;
    lines >> count;
    ASSERT_EQ(source.getVertexCount(), count);
    EXPECT_LT(count, 1200 * 1200);
    // About 2% of the samples are void, so roughly 98% should remain; the bound of 95% leaves room
    // for the random draw.
    EXPECT_GT(count, 1200 * 1200 * 95 / 100);
    double worst = 0.0;
    int32_t compared = 0;
    int32_t i = 0;
    double e = 0, n = 0, z = 0;
    std::string time;
    while (lines >> i >> e >> n >> z >> time) {
        ASSERT_TRUE(i >= 1 && i <= count);
        const TFloat3d& p = *source.getVertex(i);
        worst = std::max({worst, std::fabs(p.x - e), std::fabs(p.y - n)});
        // Heights must match exactly, since only the horizontal position is transformed; the
        // position itself may differ by up to a millimetre.
        ASSERT_EQ(p.z, z) << i;
        ++compared;
    }
    // Picking every 11th from the first gives the count divided by 11, rounded up: 12 samples give
    // indices 1 and 12, and (12 + 10) / 11 = 2. This also catches a loop that ended early on a
    // line it could not parse.
    EXPECT_EQ(compared, (count + 10) / 11);
    EXPECT_LT(worst, 0.001);
}

// Unreadable digits count as 0 and letters match in either case. "Nxy.hgt" has 8 bytes, thus 2
// samples a side and a spacing of 3600; "S5" has one digit of latitude and no longitude, giving -5
// and 0. A missing file falls back to a spacing of 1.
TEST_F(HgtTest, GeometryFromTheName) {
    struct TCase {
        const char* name;
        int64_t bytes; // -1: no file
        TFloat2d res, zero;
    } cases[] = {
        {"N47E011.hgt", 1201 * 1201 * 2, {3, 3}, {47, 11}},
        {"S12W077.hgt", 1201 * 1201 * 2, {3, 3}, {-12, -77}},
        {"s12w077.HGT", 3601 * 3601 * 2, {1, 1}, {-12, -77}},
        {"N00E000.hgt", -1, {1, 1}, {0, 0}},
        {"Nxy.hgt", 8, {3600, 3600}, {0, 0}},
        {"S5", 2, {1, 1}, {-5, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero bytes suffice, as only the size of the file enters the geometry.
        const std::string file = c.bytes >= 0
                                     ? m_dir.write(c.name, std::string(static_cast<size_t>(c.bytes), '\0'))
                                     : m_dir.file(c.name);
        TvxPMVertexImportHGT source;
        // Both marks are cleared so that the change seen below can come only from the call under
        // test.
        source.getTransform().setUnChanged();
        source.setUnChanged();
        source.defineFromFilename(file);
        EXPECT_TRUE(source.getChanged());
        if (c.bytes == 2) // one sample: no grid, so no spacing
            EXPECT_TRUE(std::isinf(source.getRes().x));
        else
            EXPECT_DOUBLE_EQ(source.getRes().x, c.res.x);
        EXPECT_EQ(source.getSize().x, 1.0);
        EXPECT_EQ(source.getSize().y, 1.0);
        EXPECT_EQ(source.getZero().x, c.zero.x);
        EXPECT_EQ(source.getZero().y, c.zero.y);
    }
}

// Small tiles of 3 x 3 samples (spacing 1800", so two intervals a side) and what they give.
TEST_F(HgtTest, BordersSizesAndVoids) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Heights rise by one per sample, so a height tells its place: 104 is index 4, the centre of
    // the 3 x 3 grid. Voids stay equal throughout. The high byte goes first, as the reader
    // expects; -400 wraps to 65136 and is written as FE 70.
    auto samples = [](int Acount, int16_t Avalue) {
        std::string bytes;
        for (int i = 0; i < Acount; ++i) {
            const auto v = static_cast<uint16_t>(Avalue + (Avalue == -32768 ? 0 : i));
            bytes += static_cast<char>(v >> 8);
            bytes += static_cast<char>(v & 0xFF);
        }
        return bytes;
    };
    // Two intervals a side need exactly 3 * 3 * 2 = 18 bytes. Borders 5 keep rows and columns 0
    // and 1, borders 10 keep 1 and 2, borders 0 only the centre. The tiny spacing is finite and
    // positive but gives far more than the permitted samples, so it must be refused before the
    // conversion to an integer.
    struct TCase {
        const char* what;
        std::string bytes; // "-": no file
        TFloat2d res;
        TFloat2d size;
        int32_t borders;
        int32_t code;
        int32_t points;
        double firstHeight;
    } cases[] = {
        {"borders 5", samples(9, 100), {1800, 1800}, {1, 1}, 5, 0, 4, 100},
        {"borders 15", samples(9, 100), {1800, 1800}, {1, 1}, 15, 0, 9, 100},
        {"borders 0", samples(9, 100), {1800, 1800}, {1, 1}, 0, 0, 1, 104},
        {"borders 10", samples(9, 100), {1800, 1800}, {1, 1}, 10, 0, 4, 104},
        {"a byte short", samples(9, 100).substr(0, 17), {1800, 1800}, {1, 1}, 5, 13, 0, 0},
        {"a sample short", samples(8, 100), {1800, 1800}, {1, 1}, 5, 13, 0, 0},
        {"a byte long", samples(9, 100) + "x", {1800, 1800}, {1, 1}, 5, 13, 0, 0},
        {"all void", samples(9, -32768), {1800, 1800}, {1, 1}, 15, 32, 0, 0},
        {"negative heights", samples(9, -400), {1800, 1800}, {1, 1}, 15, 0, 9, -400},
        {"spacing 0", samples(9, 100), {0, 1800}, {1, 1}, 5, 13, 0, 0},
        {"negative spacing", samples(9, 100), {1800, -1800}, {1, 1}, 5, 13, 0, 0},
        {"spacing not a number", samples(9, 100), {nan, 1800}, {1, 1}, 5, 13, 0, 0},
        {"size not a number", samples(9, 100), {1800, 1800}, {1, nan}, 5, 13, 0, 0},
        {"infinite size", samples(9, 100), {1800, 1800}, {HUGE_VAL, 1}, 5, 13, 0, 0},
        {"a tiny spacing", samples(9, 100), {1e-300, 1800}, {1, 1}, 5, 13, 0, 0},
        {"no file", "-", {1800, 1800}, {1, 1}, 5, 11, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file =
            c.bytes == "-" ? m_dir.file("none.hgt") : m_dir.write("N10E010.hgt", c.bytes);
        TvxPMVertexImportHGT source;
        source.setRes(c.res);
        source.setSize(c.size);
        source.setZero(makeFloat2d(10, 10));
        source.setBorders(c.borders);
        // Cleared for each case, so that the count below covers this load alone: one error for a
        // failure, none for a success.
        m_log.log().lines.clear();
        EXPECT_EQ(source.load(file), c.code);
        EXPECT_EQ(source.getVertexCount(), c.points);
        EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR).size(), c.code ? 1u : 0u);
        if (c.points > 0) {
            EXPECT_EQ(source.getVertex(1)->z, c.firstHeight);
        }
        EXPECT_FALSE(std::filesystem::exists(file + ".vstream")); // tiles are not cached
    }
}

TEST_F(HgtTest, XmlKeepsTheGeometry) {
    // Eighteen zero bytes are nine valid heights of 0, not voids, so borders 15 keep all nine.
    const std::string file = m_dir.write("N10E010.hgt", std::string(18, '\0'));
    TvxPMVertexImportHGT source;
    source.setRes(makeFloat2d(1800, 1800));
    source.setSize(makeFloat2d(1, 1));
    source.setZero(makeFloat2d(10.123456789, -10.5));
    source.setBorders(15);
    source.load(file);
    TXMLTag saved("d");
    source.save(saved);
    const TXMLTag* hgt = saved.findChild("hgt");
    ASSERT_TRUE(hgt);
    EXPECT_EQ(hgt->getParam("resb"), "1800");
    // Ten significant digits are written, so the last decimal is rounded.
    EXPECT_EQ(hgt->getParam("zerob"), "10.12345679");
    EXPECT_EQ(hgt->getParam("zerol"), "-10.5");
    EXPECT_EQ(hgt->getParam("borders"), "15");
    TvxPMVertexImportHGT back;
    // Loading restores the geometry before the base class reads the file; in the other order the
    // size would be checked against an empty grid and the read would end with 13.
    back.load(saved);
    EXPECT_EQ(back.getBorders(), 15);
    EXPECT_EQ(back.getZero().y, -10.5);
    EXPECT_EQ(back.getVertexCount(), 9);
    // Without the element: no geometry, so the tile cannot be read.
    saved.deleteChild(saved.findChild("hgt"));
    TvxPMVertexImportHGT bare;
    bare.load(saved);
    EXPECT_EQ(bare.getBorders(), 5);
    EXPECT_EQ(bare.getRes().x, 0.0);
    EXPECT_EQ(bare.getReadCode(), 13);
}

// Setters mark the source changed only for real changes.
TEST_F(HgtTest, SettersIgnoreNoise) {
    TvxPMVertexImportHGT source;
    source.getTransform().setUnChanged();
    source.setRes(makeFloat2d(3, 3));
    source.setUnChanged();
    source.setRes(makeFloat2d(3 + 5e-9, 3));
    EXPECT_FALSE(source.getChanged());
    // The distance is measured from the stored 3, because the ignored value before it was not
    // kept.
    source.setRes(makeFloat2d(3 + 2e-8, 3));
    EXPECT_TRUE(source.getChanged());
    source.setUnChanged();
    source.setBorders(5);
    EXPECT_FALSE(source.getChanged());
    source.setBorders(7);
    EXPECT_TRUE(source.getChanged());
    source.setUnChanged();
    // A distance that is not a number fails the "within 1e-8" test and therefore counts as a
    // change; a plain "greater than" test would miss it.
    source.setZero(makeFloat2d(std::nan(""), 0));
    EXPECT_TRUE(source.getChanged());
}

} // namespace
