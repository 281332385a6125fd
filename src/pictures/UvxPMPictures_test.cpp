/*
 * Checks the picture list and its pictures against small images written into a temporary
 * directory, mostly Targas with a world file beside them. Most tests follow the same path: write
 * an image, load it into a picture or parse a project element, hand it to a list, then compare
 * extent, pixel counts, saved XML or drawn pixels with values worked out by hand. The fixture
 * keeps the geodetic catalogue and the texture manager alive around each list test, while the
 * contract test at the end uses a fixture of its own. Images are drawn through the static texture
 * manager, whose zero point is shared state, so tests that read pixels set it first.
 */
#include "pictures/UvxPMPictures.h"

#include <gtest/gtest.h>

#include <memory>

#include "BimTestStorage.h"
#include "ContractTest.h"
#include "GeoTestCatalogue.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/binding/dgmtex.h"
#include "pictures/UBitmapTGA.h"
#include "pictures/UvxPMPicture.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"

namespace vx {
namespace {

using test::TTempDir;
using ContractTest = test::ContractTest;

// A grey Targa of Awidth x Aheight with a north-up world file: pixel size Astep, top-left
// outer corner at (Ax, Ay). Its path.
std::string picture(const TTempDir& Adir, const std::string& Aname, int32_t Awidth, int32_t Aheight,
                    double Ax, double Ay, double Astep = 1.0) {
    TBitmapTGA bitmap;
    bitmap.setBpp(3);
    bitmap.setSize(Awidth, Aheight);
    const std::string path = Adir.file(Aname);
    EXPECT_EQ(bitmap.save(path, 1, true), 0);
    char world[256];
    // A world file gives the centre of the top-left pixel, not its outer corner, hence the half
    // step. With Ax 1200, Ay 2040 and step 0.5 it holds 1200.25 and 2039.75. The negative
    // fourth-from-last step makes rows run southwards.
    std::snprintf(world, sizeof world, "%.10g\n0\n0\n%.10g\n%.10g\n%.10g\n", Astep, -Astep, Ax + Astep / 2,
                  Ay - Astep / 2);
    Adir.write(changeFileExt(Aname, ".tfw"), world);
    return path;
}

// Pictures are placed through their transformation, which needs the geodetic catalogue,
// and register with the texture manager, which a picture list otherwise starts.
class vxPMPictures : public ::testing::Test {
protected:
    // Runs after m_catalogue is built, so the catalogue is there before the manager starts.
    vxPMPictures() { TDGMTexManager::Init(); }
    ~vxPMPictures() override { TDGMTexManager::Done(); }

private:
    // As a member it is destroyed after the destructor body, so the catalogue is still there while
    // Done() runs.
    test::TGeoCatalogueScope m_catalogue;
};

// The empty second argument names no geo-reference file, so the world file beside the image is
// used. load() returns nothing; a failure shows only in hasData(), which callers check where it
// matters.
std::unique_ptr<TvxPMPicture> loaded(const std::string& Apath) {
    auto made = std::make_unique<TvxPMPicture>();
    made->load(Apath, "");
    return made;
}

// The variables start with values other than the expected ones (5 and 9, 0, true), so each check
// proves that the call wrote its result even for an empty list.
TEST_F(vxPMPictures, AnEmptyListCoversNothing) {
    TvxPMPictures pictures;
    TFloat2d gmin = makeFloat2d(5, 5), gmax = makeFloat2d(9, 9);
    EXPECT_FALSE(pictures.getMinmax(gmin, gmax, true));
    EXPECT_EQ(gmin.x, 0.0);
    EXPECT_EQ(gmax.y, 0.0);
    int32_t rx = 0, ry = 0;
    pictures.getMaxResolution(makeFloat2d(0, 0), makeFloat2d(10, 10), rx, ry);
    EXPECT_EQ(rx, 1);
    EXPECT_EQ(ry, 1);
    bool valid = true;
    pictures.getValidSector(makeFloat2d(0, 0), makeFloat2d(10, 10), valid);
    EXPECT_FALSE(valid);
    EXPECT_FALSE(pictures.hasData());
}

TEST_F(vxPMPictures, ExtentCoverageAndIterator) {
    TTempDir dir;
    TvxPMPictures pictures;
    // 100 x 50 pixels of 1 m from the top-left corner (1000, 2050) cover 1000..1100 by 2000..2050.
    auto a = loaded(picture(dir, "a.tga", 100, 50, 1000, 2050));
    ASSERT_TRUE(a->hasData());
    // 20 x 20 pixels of 0.5 m cover only 10 m each way: 1200..1210 by 2030..2040.
    auto b = loaded(picture(dir, "b.tga", 20, 20, 1200, 2040, 0.5));
    ASSERT_TRUE(b->hasData());
    // Without the extent bit b no longer counts for the extent or for valid sectors, but it stays
    // active: it is still iterated and still offers its resolution.
    b->setFlags(0);
    pictures.addPicture(std::move(a));
    pictures.addPicture(std::move(b));

    TFloat2d gmin, gmax;
    ASSERT_TRUE(pictures.getMinmax(gmin, gmax, true));
    EXPECT_EQ(std::make_pair(gmin.x, gmin.y), std::make_pair(1000.0, 2000.0)) << "flags 0 does not count";
    EXPECT_EQ(std::make_pair(gmax.x, gmax.y), std::make_pair(1100.0, 2050.0));

    struct Case {
        const char* what;
        TFloat2d min, max;
        bool valid;
        int32_t iterated, resx, resy;
    };
    // The pixel counts are for the whole area at the picture's pixel size, not just for the
    // overlap. The area over b is 10 m wide, which at 0.5 m gives 20 although only 5 m of it lie
    // on b; the area half over a is 100 x 20 m and gives 100 and 20. An area that merely touches a
    // is iterated but not valid, and its resolution stays at the minimum of 1.
    const Case cases[] = {
        {"inside a", {1010, 2010}, {1020, 2020}, true, 1, 10, 10},
        {"touching a's east edge", {1100, 2010}, {1110, 2020}, false, 1, 1, 1},
        {"only b (flags 0)", {1195, 2025}, {1205, 2035}, false, 1, 20, 20},
        {"half over a", {1050, 2040}, {1150, 2060}, true, 1, 100, 20},
        {"nowhere", {0, 0}, {10, 10}, false, 0, 1, 1},
    };
    for (const Case& c : cases) {
        bool valid = true;
        pictures.getValidSector(c.min, c.max, valid);
        EXPECT_EQ(valid, c.valid) << c.what;
        int32_t count = 0;
        TvxPMPicturesIterator iterator;
        // init() already stands on the first match and returns false when there is none, so the
        // body runs before next() is called.
        for (bool more = iterator.init(c.min, c.max, pictures); more; more = iterator.next())
            ++count;
        EXPECT_EQ(count, c.iterated) << c.what;
        int32_t rx = 0, ry = 0;
        pictures.getMaxResolution(c.min, c.max, rx, ry);
        EXPECT_EQ(rx, c.resx) << c.what;
        EXPECT_EQ(ry, c.resy) << c.what;
    }
    // Leaves b as the only active picture. It is counted as active, yet with flags 0 there is no
    // extent to report.
    pictures.getPicture(1)->setActive(false);
    EXPECT_EQ(pictures.getActivePictureCount(), 1);
    EXPECT_FALSE(pictures.getMinmax(gmin, gmax, true));
}

// Sectors of 100 m cut to the pictures: the extent is theirs, and a cell stays where a
// picture that counts overlaps it; one touching it along an edge does not.
TEST_F(vxPMPictures, SectorsCutToPicturesKeepTheCellsAPictureOverlaps) {
    TTempDir dir;
    TvxPMPictures pictures;
    pictures.addPicture(loaded(picture(dir, "a.tga", 100, 50, 1000, 2050))); // 1000..1100, 2000..2050
    pictures.addPicture(loaded(picture(dir, "b.tga", 40, 40, 1230, 2140)));  // 1230..1270, 2100..2140
    auto uncounted = loaded(picture(dir, "c.tga", 100, 100, 1100, 2100));
    uncounted->setFlags(0);
    pictures.addPicture(std::move(uncounted));
    auto inactive = loaded(picture(dir, "d.tga", 100, 40, 1000, 2140));
    inactive->setActive(false);
    pictures.addPicture(std::move(inactive));

    TvxPMSectors sectors;
    TvxPMSectorBaseGridProperty grid = sectors.getBaseGrid();
    grid.typ = 2;
    grid.ssizex = grid.ssizey = 100;
    grid.cutToPics = true;
    sectors.setBaseGrid(grid);
    // Puts the zero point at a known place, as it may still hold what an earlier test left there.
    TDGMTexManager::SetZero(0, 0, 0);
    sectors.createSectors(nullptr, nullptr, &pictures);
    ASSERT_EQ(sectors.getSectorCount(), 2);
    const TFloat3d zero = sectors.getSectorZero();
    // The sector zero is the centre of the extent: (1000 + 1270) / 2 = 1135 and (2000 + 2140) / 2
    // = 2070.
    EXPECT_EQ(std::make_pair(zero.x, zero.y), std::make_pair(1135.0, 2070.0)) << "the pictures' extent";
    struct TExpected {
        int32_t line, column;
        double minx, miny, maxx, maxy;
    } expected[] = {{1, 1, 1000, 2000, 1100, 2100}, {2, 3, 1200, 2100, 1270, 2140}};
    // Sector corners are stored relative to the zero point, so it is added back before comparing:
    // sector 1 starts at -135, -70, which is 1000, 2000. The last cell ends with the extent at
    // 1270 and 2140, not at the full 100 m.
    for (int32_t i = 1; i <= 2; ++i) {
        const TvxPMDBSector& s = *sectors.getSector(i);
        const TExpected& e = expected[i - 1];
        EXPECT_EQ(std::make_pair(s.m_line, s.m_column), std::make_pair(e.line, e.column)) << i;
        EXPECT_DOUBLE_EQ(s.m_min.x + zero.x, e.minx) << i;
        EXPECT_DOUBLE_EQ(s.m_min.y + zero.y, e.miny) << i;
        EXPECT_DOUBLE_EQ(s.m_max.x + zero.x, e.maxx) << i;
        EXPECT_DOUBLE_EQ(s.m_max.y + zero.y, e.maxy) << i;
    }
    // The texture manager draws in coordinates relative to the new sector zero: the first
    // sector's rectangle as it is stored lies under picture a.
    const TvxPMDBSector& first = *sectors.getSector(1);
    // Room for the 4 x 4 pixels requested below, four bytes each; the manager receives the buffer
    // as an integer address. The rectangle is passed as left, top, right, bottom, so the maximum y
    // comes before the minimum.
    std::vector<uint32_t> pixels(16);
    EXPECT_EQ(TDGMTexManager::GetTexture(first.m_min.x, first.m_max.y, first.m_max.x, first.m_min.y, 4, 4, 0,
                                         255, 255, reinterpret_cast<int64_t>(pixels.data()), false),
              1);

    // Without pictures that count no sector is cut, and without the cut the height points
    // (none here) would give the extent.
    pictures.getPicture(1)->setActive(false);
    // With picture 1 inactive and picture 2 at flags 0, like picture 3, and picture 4 inactive
    // from the start, none counts any more.
    pictures.getPicture(2)->setFlags(0);
    sectors.createSectors(nullptr, nullptr, &pictures);
    EXPECT_EQ(sectors.getSectorCount(), 0);
    grid.cutToPics = false;
    sectors.setBaseGrid(grid);
    // Picture 1 counts again, so the empty result that follows is due to the cut being off and not
    // to a lack of pictures.
    pictures.getPicture(1)->setActive(true);
    sectors.createSectors(nullptr, nullptr, &pictures);
    EXPECT_EQ(sectors.getSectorCount(), 0);
}

TEST_F(vxPMPictures, MovesByDragMode) {
    TTempDir dir;
    // The first of three pictures is moved onto the third. Mode 2 gives it the third's place, so
    // it ends at 3. Mode 1 puts it just before the third, which has itself stayed last, so it ends
    // at 2.
    for (int32_t mode : {1, 2}) {
        TvxPMPictures pictures;
        for (const char* name : {"p1.tga", "p2.tga", "p3.tga"})
            pictures.addPicture(loaded(picture(dir, name, 4, 4, 0, 4)));
        // The move reorders the list without replacing its pictures, so this pointer is still good
        // for the search by id afterwards.
        TvxPMPictureAbstract* first = pictures.getPicture(1);
        pictures.movePicture(*first, *pictures.getPicture(3), mode);
        EXPECT_EQ(pictures.search(first->getId()), mode == 1 ? 2 : 3);
        // Indices start at 1, so 0 means not found. The name has to be the full path as loaded,
        // but upper and lower case do not matter, as the next check shows.
        EXPECT_EQ(pictures.search("P1.TGA"), 0) << "names are the files as given";
        EXPECT_EQ(pictures.search(dir.file("P1.TGA")), mode == 1 ? 2 : 3);
        EXPECT_TRUE(pictures.getChanged());
    }
}

std::unique_ptr<TXMLTag> parse(const std::string& Atext) {
    TXMLFile file;
    EXPECT_TRUE(file.loadFromString(Atext));
    // The root is handed over to the caller, so the tree outlives the local file object.
    return file.ownRoot();
}

// Writes a copy of the element as a UTF-8 file and gives its path.
std::string written(const TXMLTag& Atag, const std::string& Apath) {
    TXMLTag holder("holder");
    TXMLFile file;
    // setRoot() takes the element over, while Atag has to stay with the caller. The copy is
    // therefore made as a child of a temporary holder and then detached from it.
    file.setRoot(holder.takeChild(holder.copyChild(Atag)));
    EXPECT_EQ(file.write(Apath, DECODING_UTF8, 0), 0);
    return Apath;
}

TEST_F(vxPMPictures, SaveAndLoadKeepWhatCannotBeShown) {
    TTempDir dir;
    const std::string good = picture(dir, "good.tga", 8, 8, 0, 8);
    const std::string noWorld = dir.file("noworld.tga");
    {
        // A readable image without a world file: it could be decoded but not placed, so its
        // element has to be kept rather than shown.
        TBitmapTGA bitmap;
        bitmap.setSize(2, 2);
        ASSERT_EQ(bitmap.save(noWorld, 1, true), 0);
    }
    // Only the first of the five pictures can be shown. The second names a file that does not
    // exist, the third has an unknown type with an attribute and a child of its own, the fourth
    // has an extension and a file the plain kind cannot load, and the fifth has no type and no
    // world file. The element "other" is not a picture and must not add to the count.
    const std::string xml =
        "<container name=\"pictures\" id=\"{A1A1A1A1-0000-0000-0000-000000000001}\" tabmode=\"3\">"
        "<d type=\"TvxPMPicture\" id=\"{B2B2B2B2-0000-0000-0000-000000000001}\" name=\"" +
        good +
        "\" active=\"true\" tlevel=\"128\" transtest=\"true\" tcol=\"16711935\" flags=\"0\"/>"
        "<d type=\"TvxPMPicture\" id=\"{B2B2B2B2-0000-0000-0000-000000000002}\" name=\"" +
        dir.file("missing.tga") +
        "\" active=\"true\"/>"
        "<d type=\"TvxPMPictureFuture\" id=\"{B2B2B2B2-0000-0000-0000-000000000003}\" name=\"x.sid\" "
        "active=\"true\" "
        "extra=\"kept\"><transform mode=\"7\"/></d>"
        "<d type=\"TvxPMPicture\" id=\"{B2B2B2B2-0000-0000-0000-000000000004}\" name=\"" +
        dir.file("photo.png") +
        "\" active=\"true\"/>"
        "<d id=\"{B2B2B2B2-0000-0000-0000-000000000005}\" name=\"" +
        noWorld + "\" active=\"false\"/><other/></container>";
    auto container = parse(xml);
    TvxPMPictures pictures;
    pictures.load(*container);
    ASSERT_EQ(pictures.getPictureCount(), 5);
    EXPECT_EQ(pictures.getDefaulttabmode(), 3);
    // Reading a project is not a change, even though load() fills every setting.
    EXPECT_FALSE(pictures.getChanged());
    EXPECT_TRUE(pictures.hasData());
    auto* shown = dynamic_cast<TvxPMPicture*>(pictures.getPicture(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getLevel(), 128);
    EXPECT_TRUE(shown->getTrans());
    EXPECT_EQ(shown->getTranscol(), 16711935);
    EXPECT_EQ(shown->getFlags(), 0);
    for (int32_t i = 2; i <= 5; ++i) {
        EXPECT_NE(dynamic_cast<TvxPMPictureKept*>(pictures.getPicture(i)), nullptr) << i;
        EXPECT_FALSE(pictures.getPicture(i)->hasData()) << i;
        TFloat2d gmin, gmax;
        EXPECT_FALSE(pictures.getPicture(i)->getMinmax(gmin, gmax)) << i;
    }
    // Elements 2 to 4 say active="true", but a kept picture ignores that, so only the first
    // counts.
    EXPECT_EQ(pictures.getActivePictureCount(), 1) << "kept pictures are not counted";

    // Saves into a fresh element, so whatever appears in the file comes from the pictures
    // themselves and not from the container that was read.
    TXMLTag saved("container");
    pictures.save(saved);
    const std::string file = written(saved, dir.file("saved.xml"));
    EXPECT_EQ(test::xmlXPath(file, "count(/container/d)"), "5");
    EXPECT_EQ(test::xmlXPath(file, "string(/container/@tabmode)"), "3");
    EXPECT_EQ(test::xmlXPath(file, "string(/container/d[3]/@type)"), "TvxPMPictureFuture");
    EXPECT_EQ(test::xmlXPath(file, "string(/container/d[3]/@extra)"), "kept");
    EXPECT_EQ(test::xmlXPath(file, "string(/container/d[3]/transform/@mode)"), "7");
    EXPECT_EQ(test::xmlXPath(file, "string(/container/d[2]/@name)"), dir.file("missing.tga"));
    EXPECT_EQ(test::xmlXPath(file, "string(/container/d[5]/@type)"), "") << "written back as read";
    EXPECT_EQ(test::xmlXPath(file, "string(/container/d[1]/@tlevel)"), "128");
    EXPECT_EQ(test::xmlXPath(file, "string(/container/d[1]/@flags)"), "0");
    // The element read had no transform; a shown picture writes its own, while a kept one returns
    // only what it was read with.
    EXPECT_EQ(test::xmlXPath(file, "count(/container/d[1]/transform)"), "1");
}

// What a picture element says about showing the picture reaches the texture manager when it
// loads: an inactive picture is not drawn, and a transparent colour lets the default through.
TEST_F(vxPMPictures, ALoadedPictureIsDrawnAsItsElementSays) {
    TTempDir dir;
    const std::string path = picture(dir, "black.tga", 4, 4, 0, 4);
    // The zero point outlives the manager: another test may have moved it.
    TDGMTexManager::SetZero(0, 0, 0);
    struct TRow {
        const char* name;
        const char* attributes;
        int32_t drawn;
        std::vector<int> pixel;
    };
    // The image has no pixel set, so it is black throughout. Transparent colour 0 therefore
    // removes all of it and nothing counts as drawn, while 255 is a colour that does not occur and
    // leaves the picture whole.
    const TRow rows[] = {
        {"Shown", R"(active="true")", 1, {0, 0, 0, 255}},
        {"Inactive", R"(active="false")", 0, {0x11, 0x22, 0x33, 7}},
        {"BlackTransparent", R"(active="true" transtest="true" tcol="0")", 0, {0x11, 0x22, 0x33, 7}},
        {"OtherColourTransparent", R"(active="true" transtest="true" tcol="255")", 1, {0, 0, 0, 255}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto element = parse("<d type=\"TvxPMPicture\" name=\"" + path + "\" " + row.attributes + "/>");
        // The picture lives for one row only. Row 2 expects nothing at the very place where row 1
        // drew, so a picture's registration has to end with the picture.
        TvxPMPicture loaded;
        loaded.load(*element);
        ASSERT_TRUE(loaded.hasData());
        std::vector<uint8_t> pixels(4 * 4 * 4);
        // The default colour 0x332211 with alpha 7 comes out lowest byte first, as 11, 22, 33, 7;
        // those bytes in the result mean that no picture covered the pixel.
        EXPECT_EQ(TDGMTexManager::GetTexture(0, 4, 4, 0, 4, 4, 0x332211, 7, 255,
                                             reinterpret_cast<int64_t>(pixels.data()), false),
                  row.drawn);
        // Bytes 20 to 23 are pixel 5, the second in the second row, which lies away from the edges
        // of the 4 x 4 image.
        EXPECT_EQ(std::vector<int>(pixels.begin() + 20, pixels.begin() + 24), row.pixel);
    }
}

TEST_F(vxPMPictures, DefaultsSaveOnlyIdNameAndActive) {
    TTempDir dir;
    auto single = loaded(picture(dir, "one.tga", 4, 4, 0, 4));
    TXMLTag tag("d");
    single->save(tag);
    const std::string file = written(tag, dir.file("one.xml"));
    // Settings at their default are left out of the element, so only three attributes remain.
    EXPECT_EQ(test::xmlXPath(file, "count(/d/@*)"), "3");
    EXPECT_EQ(test::xmlXPath(file, "string(/d/@active)"), "true");

    // Starts in tab mode 0 on purpose. The element has no such attribute, and loading must set the
    // default of 1 instead of leaving the old value.
    auto back = std::make_unique<TvxPMPicture>(0);
    back->load(tag);
    EXPECT_TRUE(back->hasData());
    EXPECT_EQ(back->getTabmode(), 1);
    EXPECT_EQ(back->getLevel(), 0);
    EXPECT_FALSE(back->getTrans());
    EXPECT_EQ(back->getFlags(), 1);
    EXPECT_EQ(back->getId(), single->getId());

    // Transparency off keeps the colour for the file.
    back->setTranscol(0x40ff8800);
    // Switches on first so that switching off is a real change; the setters act only when the
    // value differs.
    back->setTrans(true);
    back->setTrans(false);
    TXMLTag again("d");
    back->save(again);
    EXPECT_EQ(again.getParamInt("tcol", 0), 0x40ff8800);
    EXPECT_FALSE(again.getParamBool("transtest", false));
}

TEST_F(vxPMPictures, KindsAndExtensions) {
    TTempDir dir;
    TvxPMPicture tga;
    TvxPMPicturePelko many;
    struct Case {
        const char* name;
        bool tga, many;
    };
    // No such files exist and none are needed, as the check looks only at the extension in "name".
    // Case is ignored, and a name without an extension is refused.
    const Case cases[] = {
        {"a.tga", true, true},  {"a.TGA", true, true},   {"a.jpg", false, true},
        {"a.tif", false, true}, {"a.xyz", false, false}, {"noextension", false, false},
    };
    for (const Case& c : cases) {
        TXMLTag tag("d");
        tag.setParam("name", c.name);
        EXPECT_EQ(tga.isLoadAllowed(tag), c.tga) << c.name;
        EXPECT_EQ(many.isLoadAllowed(tag), c.many) << c.name;
    }
    // The former name of the many-format kind.
    const std::string png = dir.file("ortho.png");
    test::runCommand("/usr/bin/convert -size 10x10 xc:green PNG24:" + png);
    // Ten pixels of 1 m with the first centre at (0.5, 9.5) put the image on 0..10 in both
    // directions. The same text is written under both world file extensions.
    dir.write("ortho.pgw", "1\n0\n0\n-1\n0.5\n9.5\n");
    dir.write("ortho.tfw", "1\n0\n0\n-1\n0.5\n9.5\n");
    auto container = parse("<c><d type=\"TvxPMPictureECW\" name=\"" + png + "\" active=\"true\"/></c>");
    TvxPMPictures pictures;
    pictures.load(*container);
    ASSERT_EQ(pictures.getPictureCount(), 1);
    // The old type name has to create the many-format class and not end as a kept picture, which
    // would also give a count of 1.
    EXPECT_NE(dynamic_cast<TvxPMPicturePelko*>(pictures.getPicture(1)), nullptr);
    EXPECT_TRUE(pictures.getPicture(1)->hasData());
}

TEST_F(vxPMPictures, ManyFormatPictureGetsItsWorldFileFromTheImage) {
    TTempDir dir;
    const std::string tif = dir.file("geo.tif");
    test::runCommand("/usr/bin/convert -size 40x20 xc:gray PNG24:" + dir.file("g.png"));
    // The corners are given as left, top, right, bottom: 40 x 20 pixels over 40 x 20 m, so 1 m per
    // pixel. The reference goes into the TIFF itself; the .tfw checked below is created by loading
    // the picture.
    test::runCommand("gdal_translate -q -a_ullr 500000 5600020 500040 5600000 " + dir.file("g.png") + " " +
                     tif);
    TvxPMPicturePelko pelko;
    pelko.load(tif, "");
    ASSERT_TRUE(pelko.hasData());
    EXPECT_TRUE(fileExists(dir.file("geo.tfw")));
    TFloat2d gmin, gmax;
    ASSERT_TRUE(pelko.getMinmax(gmin, gmax));
    EXPECT_NEAR(gmin.x, 500000, 1e-6);
    EXPECT_NEAR(gmax.y, 5600020, 1e-6);

    // An image without a geo-reference of any kind: 13, no extent.
    TvxPMPicture plain;
    TBitmapTGA bitmap;
    bitmap.setSize(2, 2);
    ASSERT_EQ(bitmap.save(dir.file("plain.tga"), 1, true), 0);
    plain.load(dir.file("plain.tga"), "");
    EXPECT_FALSE(plain.hasData());
    EXPECT_FALSE(plain.getMinmax(gmin, gmax)) << "no extent when the manager has none";
    // The image the manager refuses.
    TvxPMPicture refused;
    // The extension is accepted but the content is no image, so the picture never gets a valid
    // ident and stays at -1.
    refused.load(dir.write("broken.tga", "not an image"), "");
    EXPECT_FALSE(refused.hasData());
    EXPECT_EQ(refused.ident(), -1);
}

TEST_F(vxPMPictures, GeoReferenceFileExplicitOrBesideTheImage) {
    TTempDir dir;
    const std::string image = picture(dir, "o.tga", 10, 10, 100, 110);
    TvxPMPicture gone;
    // The named file does not exist. Loading goes on with o.tfw, and the picture then reports that
    // file instead of the one asked for.
    gone.load(image, dir.file("elsewhere/gone.tfw"));
    ASSERT_TRUE(gone.hasData()) << "falls back to the file beside the image";
    EXPECT_EQ(gone.getGeoreferenceFile(), dir.file("o.tfw"));

    // Nine points read with tab mode 3: the first four serve as the corners.
    std::string tab = "!table\nDefinition Table\n  Type \"RASTER\"\n";
    // Each row is pixel x, pixel y, then world x, y; the file wants the world pair first. Ten
    // pixels span 20 m, so the extent is 500..520 by 680..700, far from the 100..110 of the world
    // file beside the same image.
    const double corners[4][4] = {{0, 0, 500, 700}, {10, 0, 520, 700}, {0, 10, 500, 680}, {10, 10, 520, 680}};
    for (const auto& c : corners)
        tab += "  (" + std::to_string(c[2]) + "," + std::to_string(c[3]) + ") (" + std::to_string(c[0]) +
               "," + std::to_string(c[1]) + ") Label \"c\",\n";
    // Five more points, all on pixel (5,5) and far outside. If any of them took part, the extent
    // would no longer match.
    for (int k = 0; k < 5; ++k)
        tab += "  (9999,9999) (5,5) Label \"x\",\n";
    const std::string tabFile = dir.write("grid.tab", tab);
    TvxPMPicture gridded(3);
    gridded.load(image, tabFile);
    ASSERT_TRUE(gridded.hasData());
    TFloat2d gmin, gmax;
    ASSERT_TRUE(gridded.getMinmax(gmin, gmax));
    EXPECT_EQ(gmin.x, 500.0);
    EXPECT_EQ(gmin.y, 680.0);
    EXPECT_EQ(gmax.x, 520.0);
    EXPECT_EQ(gmax.y, 700.0);
}

TEST_F(vxPMPictures, SideFilesIntoPairs) {
    TTempDir dir;
    TDBStringPairs meta;
    // Tags give one pair per attribute, and quoted values keep their blanks. Other lines are split
    // at the colon and trimmed. A line without a name or without a value gives no pair, and
    // doubled quotes round a value are dropped, which leaves five pairs.
    meta.loadMETA(dir.write("a.meta", "<info key=\"a b\" other=\"c\">\nSensor : DMC II\n:no name\nempty:\n"
                                      "<x y=\"(1 2)\" z=\"\"\"q\"\"\">\n"));
    ASSERT_EQ(meta.maxind(), 5);
    EXPECT_EQ(meta.getItemData(1).left, "key");
    EXPECT_EQ(meta.getItemData(1).right, "a b");
    EXPECT_EQ(meta.getItemData(2).left, "other");
    EXPECT_EQ(meta.getItemData(2).right, "c");
    EXPECT_EQ(meta.getItemData(3).left, "Sensor");
    EXPECT_EQ(meta.getItemData(3).right, "DMC II");
    EXPECT_EQ(meta.getItemData(4).right, "(1 2)");
    EXPECT_EQ(meta.getItemData(5).right, "q");

    TDBStringPairs info;
    // A line starting with # opens an entry and keeps that sign in its name but loses a closing
    // colon. The lines below it are joined with a comma, blank ones skipped, and text before the
    // first # is ignored.
    info.loadINFO(dir.write("a.info", "ignored before\n#Camera:\nDX-1\n\nDX-2\n#Date\n2024-05-01\n"));
    ASSERT_EQ(info.maxind(), 2);
    EXPECT_EQ(info.getItemData(1).left, "#Camera");
    EXPECT_EQ(info.getItemData(1).right, "DX-1, DX-2");
    EXPECT_EQ(info.getItemData(2).right, "2024-05-01");

    TDBStringPairs none;
    // A missing side file leaves the list empty and is no error, as most images have none.
    none.loadINFO(dir.file("missing.info"));
    EXPECT_EQ(none.maxind(), 0);
}

TEST_F(vxPMPictures, DescribesItselfInTheBIMStorage) {
    test::TBimTestStorage bim;
    const std::string image = picture(bim.dir(), "dop.tga", 10, 10, 100, 110);
    // Side files are found by the image's base name. Both end up in the same meta object, where
    // the # keeps the names from the second file apart.
    bim.dir().write("dop.meta", "Sensor: DMC II\n");
    bim.dir().write("dop.info", "#Camera\nDX-1\n");
    {
        auto dop = loaded(image);
        ASSERT_TRUE(dop->hasData());
        auto object = bim.storage().CreateObject();
        ASSERT_NE(object, nullptr);
        dop->writeBIMObject(*object);
        EXPECT_TRUE(object->HasFamily(TBIM_FAMILY_DOP));
        auto geo = object->GetReference(TBIM_ATTRIBUTE_SOURCE_GEOREFERENCE);
        ASSERT_NE(geo, nullptr);
        // The world file's value is stored, so this is the centre of the first pixel, 100 + 0.5,
        // not the picture's edge.
        EXPECT_EQ(geo->GetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_X), 100.5);
        auto meta = object->GetReference(TBIM_ATTRIBUTE_SOURCE_META);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->GetUString("Sensor"), "DMC II");
        EXPECT_EQ(meta->GetUString("#Camera"), "DX-1");
    }
}

// A project that is not the process's one places its pictures into its own target system: an
// ETRS89 UTM32 picture goes to UTM33 beside a process's project in UTM32, as PROJ's cct does.
TEST_F(vxPMPictures, APictureLoadsIntoTheTargetOfItsOwnProject) {
    TTempDir dir;
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    TvxPMProject process, own;
    process.setTargetSystem(server.getSystem("ETRS89 UTM32", 9, 0));
    own.setTargetSystem(server.getSystem("ETRS89 UTM33", 15, 0));
    // Makes the other project the process's one. If the pictures took their target from it, source
    // and target would both be UTM32 and the extent would stay at 600000.
    vxPMProject = &process;
    const std::string image = picture(dir, "utm32.tga", 100, 50, 600000, 5400050);
    auto container = parse("<container name=\"pictures\"><d type=\"TvxPMPicture\" name=\"" + image +
                           "\" active=\"true\"><transform><sourcesystem plansystem=\"ETRS89 UTM32\" lh=\"9\" "
                           "bh=\"0\"/></transform></d></container>");
    TvxPMPictures& pictures = dynamic_cast<TvxPMPictures&>(own.getPictures());
    pictures.load(*container);
    // Cleared before the first check that can leave the test, so the global pointer never outlives
    // the local project.
    vxPMProject = nullptr;
    ASSERT_EQ(pictures.getPictureCount(), 1);
    TFloat2d gmin{}, gmax{};
    ASSERT_TRUE(pictures.getExtent(gmin, gmax));
    // Goes back from UTM32 to geographic coordinates and forward into UTM33. The rectangle arrives
    // slightly turned, so all four corners are needed and the expected extent is the box around
    // them.
    const std::vector<TFloat2d> corners = test::runCct(
        "+proj=pipeline +step +inv " + test::projDefinition(25832) + " +step " + test::projDefinition(25833),
        {makeFloat2d(600000, 5400000), makeFloat2d(600100, 5400000), makeFloat2d(600100, 5400050),
         makeFloat2d(600000, 5400050)},
        false);
    // Has to stop here on a failed run, since corners[0] is read next.
    ASSERT_EQ(corners.size(), 4u);
    TFloat2d emin = corners[0], emax = corners[0];
    for (const TFloat2d& p : corners) {
        emin = makeFloat2d(std::min(emin.x, p.x), std::min(emin.y, p.y));
        emax = makeFloat2d(std::max(emax.x, p.x), std::max(emax.y, p.y));
    }
    EXPECT_LT(getDistance2d(gmin, emin), 0.001);
    EXPECT_LT(getDistance2d(gmax, emax), 0.001);
}

// A contract's picture keeps the transparent colour with the tolerance + 1 (at most 255) in the
// top byte; a tolerance above 126 sets the sign bit of the stored number.
TEST_F(ContractTest, ContractPicturesKeepTheToleranceInTheTopByte) {
    nlohmann::json job = contract();
    const std::vector<uint8_t> tolerances = {0, 126, 127, 200, 255};
    for (size_t i = 0; i < tolerances.size(); ++i) {
        // Each tolerance gets its own image, so the order of the sources can be followed to the
        // picture at index i + 1.
        const std::string name = "data/ortho" + std::to_string(i) + ".tif";
        TBitmapTIF bitmap;
        bitmap.setBpp(3);
        bitmap.setSize(20, 10);
        ASSERT_EQ(bitmap.save(m_dir.file(name), 1, false), 0);
        m_dir.write(changeFileExt(name, ".tfw"), "1\n0\n0\n-1\n500100.5\n5400099.5\n");
        job["imageSources"].push_back({{"projection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
                                       {"imageFile", m_dir.file(name)},
                                       {"alpha", 0.0},
                                       {"transparentColor", {1.0, 0.0, 0.0, 1.0}},
                                       {"colorTolerance", tolerances[i]}});
    }
    const std::vector<nlohmann::json> answers = send(job, socketPath());
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back()["kind"], "handled");
    auto& pictures = dynamic_cast<TvxPMPictures&>(project().getPictures());
    // A source whose image has no data is dropped, so the full count also shows that every image
    // was loaded and placed.
    ASSERT_EQ(pictures.getPictureCount(), static_cast<int32_t>(tolerances.size()));
    // Tolerance 0 gives top byte 0x01, 126 gives 0x7F, 127 gives 0x80 and 200 gives 0xC9, while
    // 255 stays at 0xFF instead of wrapping to 0. The lower bytes hold the pure red of the
    // contract. From 0x80 on the value no longer fits a positive int32_t, hence the casts.
    const std::vector<int32_t> want = {0x01FF0000, 0x7FFF0000, static_cast<int32_t>(0x80FF0000u),
                                       static_cast<int32_t>(0xC9FF0000u), static_cast<int32_t>(0xFFFF0000u)};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(pictures.getPicture(static_cast<int32_t>(i) + 1)->getTrans()) << i;
        EXPECT_EQ(pictures.getPicture(static_cast<int32_t>(i) + 1)->getTranscol(), want[i]) << i;
    }
}

} // namespace
} // namespace vx
