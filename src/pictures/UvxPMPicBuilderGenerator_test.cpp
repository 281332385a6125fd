/*
 * Runs the picture builder on small projects and inspects the files it leaves in a temporary
 * folder. The fixture loads one picture through project XML, replaces the sectors and lists
 * outputs by their "out" prefix; most tests then walk a table of cases, making a new generator for
 * each so that its counters start at 0. Pixels are judged by outside readers, GDAL and a Python
 * script, as well as by the program's own bitmap classes. Overlay, decimal separator and file size
 * limit are set by the tests that need them.
 */
#include "pictures/UvxPMPicBuilderGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "ImageJudge.h"
#include "ProjectRunTest.h"
#include "TestSupport.h"
#include "core/UBitmapBMP.h"
#include "core/UFileUtils.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "pictures/UBitmapTGA.h"
#include "pictures/UGeoReferencer.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMGenerate.h"
#include "resources/UResourceHooks.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The script has two commands used below: "make" puts the orthophoto into a folder, and "check"
// compares the named tiles with it.
const std::string JUDGE = std::string(VX_FIXTURES_DIR) + "/pictures/picbuilder.py";
// The orthophoto's south-west corner, far enough from the origin that a mix-up of relative and
// absolute coordinates would show.
constexpr double X0 = 500000, Y0 = 5400000;

// Paints a band across the middle of every tile it is given and records the rectangles.
class TBandOverlay : public TvxPMTextureOverlay {
public:
    // The overlay keeps a reference, so the vector must outlive the generator that owns the
    // overlay.
    explicit TBandOverlay(std::vector<std::pair<TFloat2d, TFloat2d>>& Acalls) : m_calls(Acalls) {}
    bool render(const TFloat2d& Amin, const TFloat2d& Amax, TBitmapMemory& Atexture) override {
        m_calls.emplace_back(Amin, Amax);
        // Row height / 2 is zeroed over 4 bytes a pixel, the depth the builder draws in. A tile 10
        // rows high gets its band in row 5.
        uint8_t* middle = Atexture.getDataLine(Atexture.getHeight() / 2);
        std::memset(middle, 0, size_t(Atexture.getWidth()) * 4);
        // True tells the builder that something was drawn, which is enough for a tile without
        // pictures to be written.
        return true;
    }
    void setTransAllowed(bool) override {}

private:
    std::vector<std::pair<TFloat2d, TFloat2d>>& m_calls;
};

class PicBuilderTest : public test::TProjectRunTest {
protected:
    // The registered factory captures locals of a test, so it must not remain registered once that
    // test has ended.
    ~PicBuilderTest() override { registerTextureOverlay(nullptr); }

    void loadPictures(const std::string& Aname, const std::string& Akind) {
        TXMLFile parts;
        // The picture is loaded as a project fragment, so it passes through the normal project
        // loading; the name may be relative to the test folder.
        ASSERT_TRUE(parts.loadFromString("<project><container name=\"pictures\"><d type=\"" + Akind +
                                         "\" name=\"" + Aname +
                                         "\" active=\"true\"/></container></project>"));
        project().load(*parts.getRoot());
        ASSERT_EQ(pictures().getActivePictureCount(), 1);
    }
    TvxPMPictures& pictures() { return dynamic_cast<TvxPMPictures&>(project().getPictures()); }
    // A grey picture of 1 m pixels over (1000, 2000) to (1300, 2300).
    void loadGreyPicture() {
        TBitmapTGA bitmap;
        bitmap.setBpp(3);
        bitmap.setSize(300, 300);
        std::memset(bitmap.getData(), 128, bitmap.getDataSize());
        ASSERT_EQ(bitmap.save(m_dir.file("grey.tga"), 1, true), 0);
        // The world file names the centre of the north-west pixel. With 1 m pixels, 1000.5 and
        // 2299.5 put the edges at 1000 and 2300, and 300 rows reach down to 2000.
        m_dir.write("grey.tfw", "1\n0\n0\n-1\n1000.5\n2299.5\n");
        loadPictures("grey.tga", "TvxPMPicture");
    }
    void setSectors(const std::vector<std::pair<TFloat2d, TFloat2d>>& Arects) {
        TvxPMSectors& sectors = project().getSectors();
        TWriteGuard guard(sectors);
        sectors.deleteSectors(1, sectors.getSectorCount());
        int32_t column = 1;
        for (const auto& rect : Arects)
            sectors.addSector(
                std::make_unique<TvxPMDBSector>(1, column++, rect.first, rect.second, 1, 1, 8, 8));
    }
    // The files of the folder that the builder wrote (name starting with "out").
    std::set<std::string> outputs() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            if (entry.path().filename().string().rfind("out", 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    }
    void clearOutputs() {
        // The names are collected into a set before anything is removed, so the folder is not
        // changed while it is being iterated.
        for (const std::string& name : outputs())
            fs::remove(m_dir.file(name));
    }
    static std::pair<int32_t, int32_t> bmpSize(const std::string& Afile) {
        TBitmapBMP bitmap;
        EXPECT_EQ(bitmap.load(Afile, false), 0) << Afile;
        return {bitmap.getWidth(), bitmap.getHeight()};
    }

    // Placing a picture by its world file asks for the geodetic catalogue, so it stays installed
    // for the fixture's life.
    test::TGeoCatalogueScope m_catalogue;
};

using TRun = std::function<bool(TvxPMPicBuilderGenerator&)>;

// The builder's tiles, names, sizes and world file over a grey picture.
TEST_F(PicBuilderTest, TilesAreNamedSizedAndPlacedByTheirMode) {
    loadGreyPicture();
    struct TTileSize {
        const char* suffix;
        int32_t width, height;
    };
    // Cases that set neither pixels nor a resolution use the default of 0.2 pixels a unit. The
    // first one cuts 240 x 300 units into tiles of 120 x 100, hence 24 x 20 pixels of 5 units; its
    // first tile is the south-west one with its north edge at 2100, so the world file says 2097.5.
    struct TCase {
        const char* what;
        std::vector<std::pair<TFloat2d, TFloat2d>> sectors;
        TRun run;
        std::vector<TTileSize> tiles;
        const char* world; // of the first tile, when checked
    } cases[] = {
        {"counts 2 x 3 over the sectors' extent: rows, then columns",
         {{{1000, 2000}, {1120, 2300}}, {{1120, 2000}, {1240, 2300}}},
         [](TvxPMPicBuilderGenerator& g) { return g.generatePicturesAnz(2, 3); },
         {{"000000", 24, 20},
          {"000001", 24, 20},
          {"001000", 24, 20},
          {"001001", 24, 20},
          {"002000", 24, 20},
          {"002001", 24, 20}},
         "5\n0\n0\n-5\n1002.5\n2097.5\n"},
        {"size 100 over 250: the last tile 50 wide",
         {{{1000, 2000}, {1250, 2100}}},
         [](TvxPMPicBuilderGenerator& g) {
             // One pixel a unit makes the pixel width equal the tile width, so the cut last column
             // shows directly as 50.
             g.setResolution(1);
             return g.generatePicturesSize(100, 100);
         },
         {{"000000", 100, 100}, {"000001", 100, 100}, {"000002", 50, 100}},
         nullptr},
        {"half a unit a pixel: 100 units are 200 pixels, absolute world file",
         {},
         [](TvxPMPicBuilderGenerator& g) {
             // The resolution is pixels per unit, the inverse of the pixel size: 1 / 0.5 = 2. The
             // first pixel's centre is then 0.25 inside the corner, at 1000.25 and 2099.75.
             g.setResolution(1 / 0.5);
             return g.generatePicturesAreaGlobalSize(makeFloat2d(1000, 2000), makeFloat2d(1100, 2100), 100,
                                                     100);
         },
         {{"000000", 200, 200}},
         "0.5\n0\n0\n-0.5\n1000.25\n2099.75\n"},
        {"one count 256 on the shorter side of 100 x 50",
         {},
         [](TvxPMPicBuilderGenerator& g) {
             // The 50 units of height are the shorter side and get the 256 pixels; the width
             // follows with 256 / 50 x 100 = 512.
             g.setPixels(256, 0);
             return g.generatePicturesAreaGlobalAnz(makeFloat2d(1000, 2000), makeFloat2d(1100, 2050), 1, 1);
         },
         {{"000000", 512, 256}},
         nullptr},
        {"both counts as given",
         {},
         [](TvxPMPicBuilderGenerator& g) {
             // With both counts given the proportions of the area are ignored: 100 x 50 units
             // become 30 x 70 pixels that are not square.
             g.setPixels(30, 70);
             return g.generatePicturesAreaGlobalAnz(makeFloat2d(1000, 2000), makeFloat2d(1100, 2050), 1, 1);
         },
         {{"000000", 30, 70}},
         nullptr},
        {"one tile per sector, named by line and column in hexadecimal",
         {{{1000, 2000}, {1010, 2010}}, {{1010, 2000}, {1020, 2010}}},
         [](TvxPMPicBuilderGenerator& g) { return g.generatePicturesSecs(); },
         {{"00010001", 2, 2}, {"00010002", 2, 2}},
         "5\n0\n0\n-5\n1002.5\n2007.5\n"},
    };
    for (const TCase& c : cases) {
        clearOutputs();
        setSectors(c.sectors);
        std::vector<int32_t> progress;
        {
            // The inner block ends the generator, and with it the read lock on the environments,
            // before the files are examined.
            TvxPMPicBuilderGenerator generator(project(), [&](int32_t p) { progress.push_back(p); });
            generator.setOutput(m_dir.file("out"), PICBUILDER_FORMAT_BMP, PICBUILDER_GEO_TFW);
            EXPECT_TRUE(c.run(generator)) << c.what;
            EXPECT_EQ(generator.written(), int32_t(c.tiles.size())) << c.what;
            EXPECT_EQ(generator.failed(), 0) << c.what;
        }
        std::set<std::string> expected;
        for (const TTileSize& tile : c.tiles) {
            expected.insert(std::string("out") + tile.suffix + ".bmp");
            expected.insert(std::string("out") + tile.suffix + ".tfw");
            EXPECT_EQ(bmpSize(m_dir.file(std::string("out") + tile.suffix + ".bmp")),
                      std::make_pair(tile.width, tile.height))
                << c.what << " " << tile.suffix;
        }
        // Comparing whole sets also catches files that should not be there, such as an extra
        // column from a rounding remainder.
        EXPECT_EQ(outputs(), expected) << c.what;
        EXPECT_EQ(progress.size(), c.tiles.size()) << c.what << ": once before each tile";
        if (c.world) {
            EXPECT_EQ(test::readFile(m_dir.file(std::string("out") + c.tiles[0].suffix + ".tfw")), c.world)
                << c.what;
        }
    }
}

// Tiles without pictures that no environment drew on are not written; one an environment
// drew on is, white where nothing lies.
TEST_F(PicBuilderTest, OnlyTilesWithSomethingOnThemAreWritten) {
    loadGreyPicture();
    // With its only picture inactive the project has nothing active to draw, and the sector at the
    // origin lies far from the picture as well. Both are needed for the builder to leave the
    // texture manager out.
    pictures().getPicture(1)->setActive(false);
    setSectors({{{0, 0}, {10, 10}}});
    const auto run = [&] {
        TvxPMPicBuilderGenerator generator(project(), nullptr);
        generator.setOutput(m_dir.file("out"), PICBUILDER_FORMAT_BMP, PICBUILDER_GEO_TFW);
        generator.setResolution(1);
        // A run that writes nothing still succeeds, so this holds in both calls; the number of
        // tiles tells them apart.
        EXPECT_TRUE(generator.generatePicturesAnz(2, 1));
        return generator.written();
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(outputs().empty());

    std::vector<std::pair<TFloat2d, TFloat2d>> calls;
    // The builder asks for the overlay in its constructor, so the factory takes effect with the
    // generator that the next run makes.
    registerTextureOverlay([&](TvxPMProject&) { return std::make_unique<TBandOverlay>(calls); });
    EXPECT_EQ(run(), 2);
    ASSERT_EQ(calls.size(), 2u);
    // The sector is 10 units wide and cut into two columns, so the second call covers 5 to 10.
    EXPECT_EQ(calls[1].first.x, 5.0);
    EXPECT_EQ(calls[1].second.x, 10.0);
    TBitmapBMP tile;
    ASSERT_EQ(tile.load(m_dir.file("out000001.bmp"), false), 0);
    // At one pixel a unit the tile has 10 rows and the band lies in row 5; the last row was
    // touched by the white fill alone.
    EXPECT_EQ(tile.getDataLine(tile.getHeight() - 1)[0], 255) << "white outside the band";
    // Two tiles, each with its world file.
    EXPECT_EQ(outputs().size(), 4u);
}

// A near-infrared fourth band is no transparency: the whole picture reaches the Targa. An
// alpha band, or a mask, lets the default colour through. GDAL reads the Targa.
TEST_F(PicBuilderTest, FourBandOrthophotosAreTransparentByAnAlphaBandOrTheirMaskOnly) {
    struct TCase {
        test::TFourBands kind;
        const char* gdalinfo;
        const char* expected; // red green blue of the quarters' centres, north-west first
    } cases[] = {
        {test::TFourBands::nearInfrared, "Red Green Blue Undefined ALL_VALID",
         "200,100,50 200,100,50 200,100,50 200,100,50"},
        {test::TFourBands::nearInfraredMasked, "Red Green Blue Undefined PER_DATASET",
         "17,34,51 17,34,51 200,100,50 200,100,50"},
        {test::TFourBands::alpha, "Red Green Blue Alpha PER_DATASET ALPHA",
         "17,34,51 200,100,50 17,34,51 200,100,50"},
    };
    // The default colour keeps red in the lowest byte. Where a picture is transparent the samples
    // must read 17,34,51; exchanged red and blue would give 51,34,17.
    project().setColdef(0x332211); // red 0x11, green 0x22, blue 0x33
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.gdalinfo);
        // The picture of the previous case has to go first, since loadPictures insists on exactly
        // one active picture.
        pictures().reset();
        clearOutputs();
        // The returned description confirms that GDAL sees the bands and the mask as the case
        // intends, before the builder is judged by them.
        ASSERT_EQ(test::fourBandOrtho(m_dir.file("ortho.tif"), c.kind), c.gdalinfo);
        fs::remove(m_dir.file("ortho.tfw"));
        loadPictures("ortho.tif", "TvxPMPicturePelko");
        TvxPMPicBuilderGenerator generator(project(), nullptr);
        generator.setOutput(m_dir.file("out"), PICBUILDER_FORMAT_TGA, PICBUILDER_GEO_NONE);
        // Ten pixels over ten units put rows and columns 2 and 7 in the middle of the quarters,
        // away from their borders.
        generator.setPixels(10, 10);
        ASSERT_TRUE(generator.generatePicturesAreaGlobalAnz(makeFloat2d(0, 0), makeFloat2d(10, 10), 1, 1));
        // The samples are taken as (row, column) with row 0 in the north, so the order is
        // north-west, north-east, south-west, south-east. The masked case shows the default colour
        // in the north, the alpha case in the west.
        EXPECT_EQ(test::runPython(R"(
import sys
from osgeo import gdal
ds = gdal.Open(sys.argv[1])
bands = [ds.GetRasterBand(b + 1).ReadAsArray() for b in range(3)]
print(' '.join(','.join(str(int(band[y, x])) for band in bands) for y, x in ((2, 2), (2, 7), (7, 2), (7, 7))), end='')
)",
                                  {m_dir.file("out000000.tga")}),
                  c.expected);
    }
}

// Areas without width or height and tile sizes that never leave the area are refused;
// tiles that the file kind or memory cannot hold are refused before drawing.
TEST_F(PicBuilderTest, ImpossibleInputIsRefusedAndLogged) {
    loadGreyPicture();
    setSectors({{{1000, 2000}, {1100, 2100}}});
    const TFloat2d a = makeFloat2d(1000, 2000), b = makeFloat2d(1100, 2100);
    // The last field separates two kinds of refusal: 0 where the input is rejected before any tile
    // is tried, 1 where the one sector's tile is rejected.
    struct TCase {
        const char* what;
        int32_t format;
        TRun run;
        const char* text;
        int32_t failed;
    } cases[] = {
        {"no width", PICBUILDER_FORMAT_BMP,
         [&](TvxPMPicBuilderGenerator& g) {
             return g.generatePicturesAreaGlobalAnz(a, makeFloat2d(1000, 2100), 1, 1);
         },
         "IDS_picbuilder_area_empty", 0},
        {"no height, one count", PICBUILDER_FORMAT_BMP,
         [&](TvxPMPicBuilderGenerator& g) {
             // A single count is divided by the shorter side, here 0; the area check has to refuse
             // the rectangle before it gets that far.
             g.setPixels(256, 0);
             return g.generatePicturesAreaGlobalSize(a, makeFloat2d(1100, 2000), 10, 10);
         },
         "IDS_picbuilder_area_empty", 0},
        {"corners exchanged", PICBUILDER_FORMAT_BMP,
         [&](TvxPMPicBuilderGenerator& g) { return g.generatePicturesAreaGlobalAnz(b, a, 1, 1); },
         "IDS_picbuilder_area_empty", 0},
        {"tile size 0", PICBUILDER_FORMAT_BMP,
         [&](TvxPMPicBuilderGenerator& g) { return g.generatePicturesAreaGlobalSize(a, b, 0, 10); },
         "IDS_picbuilder_size_invalid", 0},
        {"negative tile size", PICBUILDER_FORMAT_BMP,
         [&](TvxPMPicBuilderGenerator& g) { return g.generatePicturesSize(10, -1); },
         "IDS_picbuilder_size_invalid", 0},
        {"TGA wider than 65535", PICBUILDER_FORMAT_TGA,
         [&](TvxPMPicBuilderGenerator& g) {
             // Two rows keep the tile at 65536 x 2 x 4 = 524288 bytes, so the side limit is what
             // refuses it and not the memory limit.
             g.setPixels(65536, 2);
             return g.generatePicturesSecs();
         },
         "IDS_picbuilder_tile_too_large", 1},
        {"TIFF taller than 65535", PICBUILDER_FORMAT_TIF,
         [&](TvxPMPicBuilderGenerator& g) {
             // Again a small tile, 560000 bytes in memory, that fails by its height alone.
             g.setPixels(2, 70000);
             return g.generatePicturesSecs();
         },
         "IDS_picbuilder_tile_too_large", 1},
        {"beyond memory", PICBUILDER_FORMAT_BMP,
         [&](TvxPMPicBuilderGenerator& g) {
             // Multiplied out this is 1.6e19 bytes, more than int64_t holds, so the size check
             // must not wrap round to a small number.
             g.setPixels(2000000000, 2000000000);
             return g.generatePicturesSecs();
         },
         "IDS_picbuilder_tile_too_large", 1},
    };
    for (const TCase& c : cases) {
        // The log is shared by the cases and must be emptied, or the count of one error below
        // would include earlier ones.
        m_log.log().lines.clear();
        TvxPMPicBuilderGenerator generator(project(), nullptr);
        generator.setOutput(m_dir.file("out"), c.format, PICBUILDER_GEO_TFW);
        EXPECT_FALSE(c.run(generator)) << c.what;
        EXPECT_EQ(generator.failed(), c.failed) << c.what;
        EXPECT_TRUE(outputs().empty()) << c.what;
        const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        // The placeholders are filled with a marker character, and the comparison stops at the
        // first marker. That identifies the message without repeating the values put into it.
        const std::string text = resourceText(c.text, {"\x01", "\x01", "\x01"});
        EXPECT_EQ(errors[0].substr(0, text.find('\x01')), text.substr(0, text.find('\x01'))) << c.what;
    }
}

// World and ".bgr" files hold "." whatever the program's separator; the ".bgr" file is one
// line of the corners and "1 1".
TEST_F(PicBuilderTest, GeoReferenceFilesUseADecimalPoint) {
    loadGreyPicture();
    setDecimalSeparator(',');
    // The order matters: every round clears the outputs first, so the world file has to come last
    // for the reader after the loop. The 7 stands for a value that is no known geo format and must
    // act as none.
    for (int32_t geo : {7, PICBUILDER_GEO_BGR, PICBUILDER_GEO_TFW}) {
        clearOutputs();
        TvxPMPicBuilderGenerator generator(project(), nullptr);
        generator.setOutput(m_dir.file("out"), PICBUILDER_FORMAT_BMP, geo);
        // Four pixels a unit give steps of 0.25 and a centre 0.125 inside the corner: 1000.5 +
        // 0.125 = 1000.625 and 2010.25 - 0.125 = 2010.125.
        generator.setResolution(4);
        EXPECT_TRUE(generator.generatePicturesAreaGlobalAnz(makeFloat2d(1000.5, 2000.25),
                                                            makeFloat2d(1010.5, 2010.25), 1, 1));
        if (geo == PICBUILDER_GEO_TFW) {
            EXPECT_EQ(test::readFile(m_dir.file("out000000.tfw")), "0.25\n0\n0\n-0.25\n1000.625\n2010.125\n");
        } else if (geo == PICBUILDER_GEO_BGR) {
            EXPECT_EQ(test::readFile(m_dir.file("out000000.bgr")), "1000.5 2000.25 1010.5 2010.25 1 1 \n");
        } else {
            EXPECT_EQ(outputs(), std::set<std::string>{"out000000.bmp"}) << "no geo-reference file";
        }
    }
    // The separator is a program-wide setting, so it is set back before the file is read and
    // before other tests run.
    setDecimalSeparator('.');
    TGeoReferencerTFW reader(nullptr, false, m_dir.file("out000000.tfw"));
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(reader.tfwdata().xincx, 0.25);
    EXPECT_EQ(reader.tfwdata().ypos, 2010.125);
}

// A save that fails on a full disk is logged with its file and reason, the other tiles are
// still tried, and the operation reports failure.
TEST_F(PicBuilderTest, AFullDiskFailsTheOperation) {
    loadGreyPicture();
    setSectors({{{1000, 2000}, {1100, 2100}}});
    // The first row's tile is 100 x 60 pixels (18000 bytes and more), the second's 100 x 40.
    const test::TChildResult child = test::runWithFileSizeLimit(16000, [&] {
        // The log is emptied in the child, so the lines sent back belong to this run alone.
        m_log.log().lines.clear();
        TvxPMPicBuilderGenerator generator(project(), nullptr);
        generator.setOutput(m_dir.file("out"), PICBUILDER_FORMAT_TIF, PICBUILDER_GEO_TFW);
        generator.setResolution(1);
        const bool result = generator.generatePicturesSize(100, 60);
        std::ostringstream out;
        // The child's findings travel back as text: the first line holds result, written and
        // failed, and the error lines follow.
        out << result << " " << generator.written() << " " << generator.failed();
        for (const std::string& line : m_log.lines(PROCESSLOG_ERROR))
            out << "\n" << line;
        return out.str();
    });
    std::istringstream lines(child.output);
    std::string first, error, more;
    std::getline(lines, first);
    // The southern tile needs 100 x 60 x 3 = 18000 bytes and passes the limit of 16000; the other
    // needs 12000 and fits. Hence false, one written and one failed.
    EXPECT_EQ(first, "0 1 1") << child.output;
    std::getline(lines, error);
    EXPECT_EQ(error,
              resourceText("IDS_picbuilder_write_failed", {m_dir.file("out000000.tif"), getErrorText(22)}));
    EXPECT_FALSE(std::getline(lines, more)) << more;
    // The cut picture was deleted again and its world file never begun, while the second row's
    // tile is complete with both files.
    EXPECT_EQ(outputs(), (std::set<std::string>{"out001000.tif", "out001000.tfw"})) << "no cut tile is left";
}

// Every mode and format over an orthophoto with a project zero far from the origin: the
// tiles are the area mean of the orthophoto over their rectangles, north up, with absolute
// world files that GDAL reads as it writes them; the three formats hold the same pixels.
TEST_F(PicBuilderTest, TilesMatchGdalwarpInEveryModeAndFormat) {
    test::runCommand("/usr/bin/python3 " + test::shellQuote(JUDGE) + " make " +
                     test::shellQuote(m_dir.path()));
    loadPictures("ortho.tif", "TvxPMPicturePelko");
    {
        TvxPMSectors& sectors = project().getSectors();
        TWriteGuard guard(sectors);
        TvxPMSectorBaseGridProperty grid = sectors.getBaseGrid();
        grid.typ = 2;
        grid.ssizex = grid.ssizey = 100;
        grid.cutToPics = true;
        sectors.setBaseGrid(grid);
        sectors.createSectors(nullptr, nullptr, &project().getPictures());
        // Squares of 100 units over the orthophoto make 2 lines of 3 columns, which the names
        // 00010001 and 00020003 below rely on.
        ASSERT_EQ(sectors.getSectorCount(), 6);
    }
    const TFloat3d zero = *project().getZero();
    // The expected zero lies 150 east and 100 north of the corner, so relative and absolute
    // coordinates differ widely in all modes.
    EXPECT_EQ(std::make_pair(zero.x, zero.y), std::make_pair(X0 + 150, Y0 + 100));
    // Each case names just some of its tiles for the judge, mainly first and last ones, where
    // errors of offset or cutting would show.
    struct TCase {
        const char* what;
        TRun run;
        std::vector<const char*> suffixes;
    } cases[] = {
        {"mode 0",
         [](TvxPMPicBuilderGenerator& g) {
             g.setResolution(0.8);
             return g.generatePicturesSecs();
         },
         {"00010001", "00020003"}},
        {"mode 1",
         [](TvxPMPicBuilderGenerator& g) {
             g.setPixels(90, 60);
             return g.generatePicturesAnz(2, 2);
         },
         {"000000", "001001"}},
        {"mode 2",
         [](TvxPMPicBuilderGenerator& g) {
             g.setResolution(1);
             // Tiles of 120 x 90 do not divide the extent evenly, so 000002 is cut in the east and
             // 002002 in the east and north.
             return g.generatePicturesSize(120, 90);
         },
         {"000000", "000002", "002002"}},
        {"mode 3",
         [](TvxPMPicBuilderGenerator& g) {
             // The area is 229.5 x 179.75 units in two columns, so a tile is 114.75 wide and
             // 179.75 high. The width is the shorter side and gets the 64 pixels; the height
             // becomes 64 / 114.75 x 179.75 = 100.25, rounded to 100.
             g.setPixels(0, 64);
             return g.generatePicturesAreaGlobalAnz(makeFloat2d(X0 + 20.5, Y0 + 10.25),
                                                    makeFloat2d(X0 + 250, Y0 + 190), 2, 1);
         },
         {"000000", "000001"}},
        {"mode 4",
         [](TvxPMPicBuilderGenerator& g) {
             // The area of 260 x 130 units gives four columns and two rows. Tile 001003 is the cut
             // corner of 50 x 60 units, 100 x 120 pixels at two a unit.
             g.setResolution(2);
             return g.generatePicturesAreaGlobalSize(makeFloat2d(X0 + 30, Y0 + 20),
                                                     makeFloat2d(X0 + 290, Y0 + 150), 70, 70);
         },
         {"000000", "001003"}},
    };
    for (const TCase& c : cases) {
        clearOutputs();
        // The outputs are cleared per case, not per format, so that the three pictures of a tile
        // lie side by side for the judge. They share one world file name, which each run writes
        // again.
        for (int32_t format : {PICBUILDER_FORMAT_BMP, PICBUILDER_FORMAT_TGA, PICBUILDER_FORMAT_TIF}) {
            TvxPMPicBuilderGenerator generator(project(), nullptr);
            generator.setOutput(m_dir.file("out"), format, PICBUILDER_GEO_TFW);
            EXPECT_TRUE(c.run(generator)) << c.what;
            EXPECT_EQ(generator.failed(), 0) << c.what;
        }
        std::string stems;
        for (const char* suffix : c.suffixes)
            stems += " out" + std::string(suffix);
        std::istringstream judged(test::runCommand("/usr/bin/python3 " + test::shellQuote(JUDGE) + " check " +
                                                   test::shellQuote(m_dir.path()) + stems));
        for (const char* suffix : c.suffixes) {
            std::string stem;
            int32_t width = 0, height = 0;
            double psnr = 0;
            // One record per tile is expected, in the order asked for. If the script prints less,
            // the stem stays empty and psnr stays 0, and both expectations fail.
            judged >> stem >> width >> height >> psnr;
            EXPECT_EQ(stem, "out" + std::string(suffix)) << c.what << ": " << judged.str();
            EXPECT_GE(psnr, 40.0) << c.what << " " << suffix << judged.str();
        }
    }
}

} // namespace
