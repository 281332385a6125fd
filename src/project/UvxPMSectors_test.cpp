/*
 * Checks the sector list in memory, its settings and map previews as they go through the project
 * file, and the records written for sectors in a BIM database. The geometry tests build sectors by
 * hand, while the preview test lets createSectors cut them from an extent area, because that call
 * is also what binds loaded previews to sectors. File tests save one object and load the result
 * into a fresh one, so nothing can survive merely by staying in memory. The BIM tests open the
 * process-wide database manager through a guard object and then read the database with the
 * external sqlite3 tool; the settings test similarly uses xmllint. Indices into the project's own
 * lists count from 1.
 */
#include "project/UvxPMSectors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectTestSources.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UBBox.h"
#include "core/UDBArrays.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMVertices.h"

namespace vx {
namespace {

TFloat2d pt(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// Acnt and Atex are used for both directions, so a sector from here has as many cells and pixels
// across as up, whatever its shape. Tests that need differing counts construct the sector
// directly.
std::unique_ptr<TvxPMDBSector> sector(int32_t Aline, int32_t Acol, double Ax0, double Ay0, double Ax1,
                                      double Ay1, int32_t Acnt = 10, int32_t Atex = 512) {
    return std::make_unique<TvxPMDBSector>(Aline, Acol, pt(Ax0, Ay0), pt(Ax1, Ay1), Acnt, Acnt, Atex, Atex);
}

// The caller owns the returned root. A parse failure is only recorded here and does not stop the
// test, so callers have to check the pointer before they use it.
std::unique_ptr<TXMLTag> parse(const std::string& Axml, TXMLFile& Adoc) {
    EXPECT_TRUE(Adoc.loadFromString(Axml)) << Axml;
    return Adoc.ownRoot();
}

// A grid of Acols x Alines sectors of 100 x 100 from the origin, every one marked.
void fillGrid(TvxPMSectors& Asectors, int32_t Acols, int32_t Alines) {
    for (int32_t j = 1; j <= Alines; ++j)
        for (int32_t i = 1; i <= Acols; ++i) {
            auto s = sector(j, i, (i - 1) * 100.0, (j - 1) * 100.0, i * 100.0, j * 100.0);
            // Without this bit the sector would take no part in the edge lists.
            s->m_status = SECTOR_STATUS_EDGES;
            Asectors.addSector(std::move(s));
        }
}

} // namespace

TEST(Sectors, OnlyValidSectorsAreAdded) {
    // The size limit is strict: a side of exactly 0.01 is refused although it has a cell, while
    // 0.0101 passes. In each refused case only one direction breaks the rule, so the checks are
    // told apart.
    const struct {
        const char* what;
        double width, height;
        int32_t countx, county;
        bool valid;
    } cases[] = {
        {"ordinary", 100, 50, 10, 5, true},
        {"no cells across", 100, 50, 0, 5, false},
        {"no cells up", 100, 50, 10, 0, false},
        {"exactly 0.01 wide", 0.01, 50, 1, 5, false},
        {"just over 0.01", 0.0101, 0.0101, 1, 1, true},
    };
    TvxPMSectors sectors;
    int32_t added = 0;
    for (const auto& c : cases) {
        auto s =
            std::make_unique<TvxPMDBSector>(1, 1, pt(0, 0), pt(c.width, c.height), c.countx, c.county, 1, 1);
        // Has to come before tryAddSector, which leaves the pointer null whether the sector is
        // accepted or not.
        EXPECT_EQ(s->isValid(), c.valid) << c.what;
        EXPECT_EQ(sectors.tryAddSector(s), c.valid) << c.what;
        EXPECT_EQ(s, nullptr) << c.what << ": the reference is taken or freed";
        // The flag adds 1 or 0, so the next check also shows that a refused sector did not enter
        // the list.
        added += c.valid;
        EXPECT_EQ(sectors.getSectorCount(), added) << c.what;
    }
}

TEST(Sectors, BoxSearchPrefersTheSectorHoldingTheBox) {
    TvxPMSectors sectors;
    fillGrid(sectors, 3, 3); // sector 5 is the middle one, (100, 100)-(200, 200)
    // Sector 5 is held to a tolerance: a box sticking out by 5e-9 on the left and right still
    // counts as inside, being under 1e-8. The box from x = 200 to 250 shares only the line x = 200
    // with sector 5, an overlap of zero width, and lies wholly in sector 6, so 6 alone is found
    // and fullIn is true. From 150 to 250 neither sector holds the box and both are listed.
    const struct {
        const char* what;
        double x0, y0, x1, y1;
        std::vector<int32_t> found;
        bool fullIn;
    } cases[] = {
        {"inside sector 5", 120, 120, 180, 180, {5}, true},
        {"on sector 5's edges within 1e-8", 100 - 5e-9, 100, 200 + 5e-9, 200, {5}, true},
        {"across 5 and 6", 150, 120, 250, 180, {5, 6}, false},
        {"touching 5 only along an edge", 200, 120, 250, 180, {6}, true},
        {"outside", 400, 400, 500, 500, {}, false},
    };
    for (const auto& c : cases) {
        TBBox2d box;
        box.init(pt(c.x0, c.y0), pt(c.x1, c.y1));
        TDBInt found;
        // Starts as the opposite of the expected value, so a search that forgets to set it fails,
        // also for the box that finds nothing.
        bool fullIn = !c.fullIn;
        sectors.getSectors().getSectors(box, found, fullIn);
        std::vector<int32_t> got;
        for (int32_t i = 1; i <= found.maxind(); ++i)
            got.push_back(found.getItemData(i));
        EXPECT_EQ(got, c.found) << c.what;
        EXPECT_EQ(fullIn, c.fullIn) << c.what;
    }
}

// In the 2 x 2 grid the lines x = 100 and y = 100 are shared by neighbours and must drop out,
// which leaves the square from 0 to 200. The unmarked sector at 500 would show up as a second line
// with intervals if it were counted.
TEST(Sectors, EdgesKeepOnlyTheOuterBoundary) {
    TvxPMSectors sectors;
    fillGrid(sectors, 2, 2);
    sectors.addSector(sector(3, 3, 500, 500, 600, 600)); // not marked: takes no part
    const struct {
        const char* what;
        bool x, side;
        double line;
        double from, to;
    } cases[] = {
        {"left", true, true, 0, 0, 200},
        {"right", true, false, 200, 0, 200},
        {"top", false, true, 200, 0, 200},
        {"bottom", false, false, 0, 0, 200},
    };
    for (const auto& c : cases) {
        auto edges = c.x ? sectors.getSectors().getEdgesX(c.side) : sectors.getSectors().getEdgesY(c.side);
        int32_t nonEmpty = 0;
        for (int32_t i = 1; i <= edges->getEdgesCount(); ++i) {
            const TvxPMDBSectorEdgesData& edge = edges->getEdge(i);
            // A line whose intervals are all gone is no boundary, so it may stand in the list
            // without being counted.
            if (edge.intervalls->maxind() == 0)
                continue;
            ++nonEmpty;
            EXPECT_EQ(edge.scanline, c.line) << c.what;
            // Stops the test if the count differs, because the next two checks read items 1 and 2.
            // For the left side these are 0 to 100 and 100 to 200: the pieces stay separate, one
            // for each sector, and are not merged.
            ASSERT_EQ(edge.intervalls->maxind(), 2) << c.what << ": one interval per sector along the edge";
            EXPECT_EQ(edge.intervalls->getItemData(1)->interval.x, c.from) << c.what;
            EXPECT_EQ(edge.intervalls->getItemData(2)->interval.y, c.to) << c.what;
        }
        EXPECT_EQ(nonEmpty, 1) << c.what;
    }
}

TEST(Sectors, InfoAndExtent) {
    TvxPMSectors sectors;
    // Starts at 1 so that the zero checked below proves that the call writes its results even when
    // it returns false.
    TFloat2d mmin = pt(1, 1), mmax = pt(1, 1);
    EXPECT_FALSE(sectors.getMinMax(mmin, mmax));
    EXPECT_EQ(mmin.x, 0.0);
    // The two sectors have 2 x 3 and 4 x 1 cells. Their rectangles meet at x = 0 and differ in
    // height, so the union runs from -10 to 10 in x and takes its upper y, 7, from the second.
    sectors.addSector(std::make_unique<TvxPMDBSector>(1, 1, pt(-10, 0), pt(0, 5), 2, 3, 64, 64));
    sectors.addSector(std::make_unique<TvxPMDBSector>(1, 2, pt(0, 0), pt(10, 7), 4, 1, 64, 64));
    ASSERT_TRUE(sectors.getMinMax(mmin, mmax));
    EXPECT_EQ(mmin.x, -10.0);
    EXPECT_EQ(mmax.y, 7.0);
    int32_t scnt = 0;
    int64_t ccnt = 0, tcnt = 0, vcnt = 0;
    sectors.getSectorInfo(scnt, ccnt, tcnt, vcnt);
    EXPECT_EQ(scnt, 2);
    EXPECT_EQ(ccnt, 6 + 4);
    // Each cell counts as two triangles, so 10 cells give 20.
    EXPECT_EQ(tcnt, 20);
    // A sector has one more grid point than cells in each direction: 3 * 4 + 5 * 2 = 22. Points on
    // the common edge are counted once per sector, not shared.
    EXPECT_EQ(vcnt, 3 * 4 + 5 * 2);
}

TEST(Sectors, DeletingEmptySectorsKeepsTheOrder) {
    TvxPMSectors sectors;
    // Empty sectors stand at the start, in a row in the middle and at the end, so the sweep meets
    // each position. Those with points are numbers 2, 5 and 6; m_column keeps the original number
    // and shows afterwards which ones stayed.
    const int32_t points[] = {0, 3, 0, 0, 1, 7, 0};
    for (int32_t i = 0; i < 7; ++i) {
        sectors.addSector(sector(1, i + 1, i * 10.0, 0, i * 10.0 + 10, 10));
        sectors.getSector(i + 1)->m_pointCount = points[i];
    }
    sectors.getSectors().deleteEmptySectors();
    ASSERT_EQ(sectors.getSectorCount(), 3);
    EXPECT_EQ(sectors.getSector(1)->m_column, 2);
    EXPECT_EQ(sectors.getSector(2)->m_column, 5);
    EXPECT_EQ(sectors.getSector(3)->m_column, 6);
}

TEST(Sectors, SettingsAndZeroSurviveTheFile) {
    TvxPMSectors sectors;
    // Differs from the default, true, so the reread value must really come from the file.
    sectors.setAutozero(false);
    // The fractions are exact in binary, which allows the comparison with == after the trip
    // through text.
    sectors.setZero(makeFloat3d(4500000.25, 5600000.5, 12.75));
    // Each pass uses another base grid type. The setters mark the sectors as changed again, so the
    // check that save clears the flag means something in each round.
    for (const int32_t typ : {0, 1, 2}) {
        TvxPMSectorBaseGridProperty grid;
        grid.typ = typ;
        grid.cutToPics = typ == 1;
        grid.scntx = 7;
        grid.scnty = 9;
        grid.ssizex = 250.5;
        grid.ssizey = 125.25;
        sectors.setBaseGrid(grid);
        // Type 1 for cell and texture comes only with grid type 2; the other passes use types 3
        // and 4.
        sectors.setCell({typ == 2 ? 1 : 3, 2.5, 4.5});
        sectors.setTex({typ == 2 ? 1 : 4, 1024, 256});

        test::TTempDir dir;
        const std::string file = dir.file("sectors.xml");
        TXMLFile doc;
        doc.setRoot(std::make_unique<TXMLTag>("sectors"));
        sectors.save(*doc.getRoot());
        EXPECT_FALSE(sectors.getChanged());
        ASSERT_EQ(doc.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
        int exitCode = -1;
        test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
        EXPECT_EQ(exitCode, 0);
        // The sector count belongs in the file only for grid type 1; for the others xmllint prints
        // an empty string. The line end it adds is cut off before comparing.
        const std::string cntx = test::runCommand(
            "xmllint --xpath 'string(/sectors/basegrid/sector/@cntx)' " + test::shellQuote(file));
        EXPECT_EQ(cntx.substr(0, cntx.find('\n')), typ == 1 ? "7" : "") << typ;

        TvxPMSectors reread;
        TXMLFile in;
        ASSERT_TRUE(in.load(file, DECODING_UTF8, ENCODING_WESTERN));
        reread.load(*in.getRoot());
        EXPECT_FALSE(reread.getChanged());
        EXPECT_FALSE(reread.getAutozero());
        EXPECT_EQ(reread.getZero().x, 4500000.25);
        EXPECT_EQ(reread.getZero().z, 12.75);
        EXPECT_EQ(reread.getBaseGrid(), sectors.getBaseGrid()) << typ;
        EXPECT_EQ(reread.getBaseGrid().cutToPics, sectors.getBaseGrid().cutToPics);
        EXPECT_EQ(reread.getCell().typ, sectors.getCell().typ);
        // The sizes are compared only for type 1; for the other types just the type has to
        // survive.
        if (sectors.getCell().typ == 1) {
            EXPECT_EQ(reread.getCell(), sectors.getCell());
            EXPECT_EQ(reread.getTex(), sectors.getTex());
        }
        EXPECT_EQ(reread.getTex().typ, sectors.getTex().typ);
    }
}

TEST(Sectors, OlderFormsOfTheFile) {
    // Each row gives a fragment and the settings expected from it. A zero written as x, y, z or as
    // modelzero switches the automatic zero off, whereas a sectorzero alone leaves it on. With no
    // basegrid element the defaults are cell type 1 of size 10 and texture type 1 of 128 pixels;
    // once the element exists, a missing cell or texture setting reads as 0. In the last row the
    // child elements' types 2 and 1 replace the attributes' 1 and 2.
    const struct {
        const char* what;
        const char* xml;
        bool autozero;
        double zerox;
        int32_t gridtyp;
        bool cutToPics;
        double sizex;
        int32_t celltyp;
        double cellx;
        int32_t textyp, texx;
    } cases[] = {
        {"zero as x, y, z", "<s><zero x=\"1\" y=\"2\" z=\"3\" sectorzero=\"1; 2; 3\"/></s>", false, 1, 0,
         false, 0, 1, 10, 1, 128},
        {"model zero", "<s><zero modelzero=\"5; 6; 7\" sectorzero=\"0; 0; 0\"/></s>", false, 5, 0, false, 0,
         1, 10, 1, 128},
        {"automatic zero", "<s><zero sectorzero=\"8; 9; 0\"/></s>", true, 0, 0, false, 0, 1, 10, 1, 128},
        {"no basegrid: automatic, 128 pixels", "<s/>", true, 0, 0, false, 0, 1, 10, 1, 128},
        {"flags 1 keeps to pictures",
         "<s><basegrid><sector type=\"2\" flags=\"1\" sizex=\"300\" sizey=\"200\"/></basegrid></s>", true, 0,
         2, true, 300, 0, 0, 0, 0},
        {"settings on the basegrid element",
         "<s><basegrid stype=\"2\" ssizex=\"750\" ssizey=\"750\" celltype=\"1\" cellx=\"5\" celly=\"5\" "
         "textype=\"1\" "
         "texx=\"256\" texy=\"256\"/></s>",
         true, 0, 2, false, 750, 1, 5, 1, 256},
        {"children win over old attributes",
         "<s><basegrid stype=\"1\" celltype=\"2\"><sector type=\"2\" cuttopics=\"true\" sizex=\"40\"/><cell "
         "type=\"1\" setx=\"2\" sety=\"2\"/><tex type=\"3\"/></basegrid></s>",
         true, 0, 2, true, 40, 1, 2, 3, 0},
    };
    for (const auto& c : cases) {
        TXMLFile doc;
        auto root = parse(c.xml, doc);
        ASSERT_TRUE(root) << c.what;
        TvxPMSectors sectors;
        // Set beforehand so that the check after loading shows the flag being cleared, not merely
        // never set.
        sectors.setChanged();
        sectors.load(*root);
        EXPECT_FALSE(sectors.getChanged()) << c.what;
        EXPECT_EQ(sectors.getAutozero(), c.autozero) << c.what;
        EXPECT_EQ(sectors.getZero().x, c.zerox) << c.what;
        EXPECT_EQ(sectors.getBaseGrid().typ, c.gridtyp) << c.what;
        EXPECT_EQ(sectors.getBaseGrid().cutToPics, c.cutToPics) << c.what;
        EXPECT_EQ(sectors.getBaseGrid().ssizex, c.sizex) << c.what;
        EXPECT_EQ(sectors.getCell().typ, c.celltyp) << c.what;
        EXPECT_EQ(sectors.getCell().setX, c.cellx) << c.what;
        EXPECT_EQ(sectors.getTex().typ, c.textyp) << c.what;
        EXPECT_EQ(sectors.getTex().setX, c.texx) << c.what;
    }
}

TEST(Sectors, MapPreviewsLiveInTheSideFileUntilTheSectorZeroMoves) {
    test::TTempDir dir;
    const std::string streamFile = dir.file("p.vxpm.stream");
    TXMLFile doc;
    // The stored sector zero equals the one createSectors will find for this extent, so cutting
    // the sectors does not discard the previews. The stream name is deliberately a foreign one, to
    // be replaced on saving.
    auto root = parse("<s><zero sectorzero=\"20; 30; 0\"/><previews stream=\"elsewhere.stream\" minx=\"1\" "
                      "autozoom=\"false\"/></s>",
                      doc);
    TvxPMAreas areas;
    auto extent = std::make_unique<TvxPMAreaRectangle>("e");
    extent->setGmin(pt(10.7, 20.2));
    extent->setGmax(pt(30.9, 41.1));
    extent->setPropgeo(true);
    // Makes the area one that defines the extent; without height points or pictures the cut has no
    // other source for it.
    extent->setGeo(AREA_GEO_EXTENT);
    // The list takes the area over, and this pointer is kept to widen the extent later.
    TvxPMAreaRectangle* extentArea = extent.get();
    areas.addArea(std::move(extent));

    TvxPMSectors first;
    first.load(*root, streamFile);
    first.createSectors(&areas, nullptr);
    ASSERT_GE(first.getSectorCount(), 1);
    const TvxPMDBSector* s1 = first.getSector(1);
    // Four bytes for each of the 2 x 2 pixels. The first is set to 77 so that the block can be
    // recognised after it has gone through the side file.
    auto block = std::make_unique<uint8_t[]>(2 * 2 * 4);
    block[0] = 77;
    // The rectangle is given as its upper left corner and two side vectors, one to the right and
    // one downwards, hence the negative y. It matches sector 1 exactly, which is what binding goes
    // by.
    first.getPreviews().add(pt(s1->m_min.x, s1->m_max.y), pt(s1->m_max.x - s1->m_min.x, 0),
                            pt(0, s1->m_min.y - s1->m_max.y), std::move(block), {2, 2});
    // A preview of no sector and a placeholder are not kept.
    first.getPreviews().add(pt(-500, 500), pt(1, 0), pt(0, -1), std::make_unique<uint8_t[]>(4), {1, 1});
    first.getPreviews().addDefault(s1->m_min, s1->m_max, 8, 8);
    TXMLTag out("s");
    // The pixels go to the side file, while the tag receives the file's name without its directory
    // together with the stored map view.
    first.save(out, streamFile);
    const TXMLTag* previews = out.findChild("previews");
    ASSERT_NE(previews, nullptr);
    EXPECT_EQ(previews->getParam("stream"), "p.vxpm.stream");
    EXPECT_EQ(previews->getParam("minx"), "1") << "the map's view is written back as read";

    TvxPMSectors second;
    second.load(out, streamFile);
    // Three previews were added, but the placeholder was not written. The one without a sector is
    // still here, since loading does not compare previews with sectors; that happens in the cut
    // that follows.
    ASSERT_EQ(second.getPreviews().maxind(), 2);
    second.createSectors(&areas, nullptr);
    EXPECT_EQ(second.getSectorZero().x, 20.0);
    ASSERT_EQ(second.getPreviews().maxind(), 1) << "the preview of no sector is dropped";
    EXPECT_EQ(second.getSector(1)->m_previewId, second.getPreviews().getId(1));
    EXPECT_EQ(second.getPreviews().getPreviewId(second.getSector(1)->m_previewId)[0], 77);

    // A new sector zero makes every preview stale.
    extentArea->setGmax(pt(50.9, 41.1));
    second.createSectors(&areas, nullptr);
    EXPECT_EQ(second.getSectorZero().x, 30.0);
    EXPECT_EQ(second.getPreviews().maxind(), 0);
    for (int32_t i = 1; i <= second.getSectorCount(); ++i)
        EXPECT_EQ(second.getSector(i)->m_previewId, 0);

    // Console mode neither writes nor reads the side file.
    const std::string stored = test::readFile(streamFile);
    TXMLTag console("s");
    first.save(console, "");
    EXPECT_EQ(console.findChild("previews"), nullptr);
    EXPECT_EQ(test::readFile(streamFile), stored);
    TvxPMSectors third;
    // The tag still names a stream, but the empty path decides: nothing is read.
    third.load(out, "");
    EXPECT_EQ(third.getPreviews().maxind(), 0);
}

TEST(Sectors, ADamagedPreviewsFileIsACacheMissLoggedOnce) {
    test::TTempDir dir;
    TvxPMSectors sectors;
    // No sector exists here, and the preview is saved all the same: saving does not ask whether a
    // preview belongs to one.
    sectors.getPreviews().add(pt(0, 10), pt(10, 0), pt(0, -10), std::make_unique<uint8_t[]>(64 * 64 * 4),
                              {64, 64});
    const std::string streamFile = dir.file("p.vxpm.stream");
    TXMLTag out("s");
    sectors.save(out, streamFile);
    const std::string good = test::readFile(streamFile);
    // The file must be larger than the 16384 bytes of pixels, so both cuts below really shorten
    // it: one loses only the last byte, the other keeps just the first 30.
    ASSERT_GT(good.size(), 64u * 64 * 4);
    for (const std::string& bytes :
         {good.substr(0, good.size() - 1), good.substr(0, 30), std::string("junk")}) {
        dir.write("p.vxpm.stream", bytes);
        // A new scope for each damaged file, so that the count of one warning applies to that load
        // alone.
        test::TApplicationLogScope scope;
        TvxPMSectors loaded;
        loaded.load(out, streamFile);
        EXPECT_EQ(loaded.getPreviews().maxind(), 0) << bytes.size();
        EXPECT_EQ(scope.log.getCount(PROCESSLOG_WARNING), 1) << bytes.size();
    }
    // No side file at all is an ordinary miss.
    std::filesystem::remove(streamFile);
    // Opened after the file is removed, so the log holds only what this load writes, which must be
    // nothing at all.
    test::TApplicationLogScope scope;
    TvxPMSectors loaded;
    loaded.load(out, streamFile);
    EXPECT_EQ(scope.log.lines.size(), 0u);
}

TEST(Sectors, DeletePreviewsByOverlapOrOutside) {
    struct TCase {
        int32_t mode;
        TFloat2d min, max;
        std::vector<bool> kept; // per sector
    };
    // Mode 1 with (12, 2)-(15, 5) meets only the second sector. Mode 2 with (1, 1)-(5, 5) keeps
    // the first, which it overlaps although it does not cover it, and frees the two lying outside.
    // An unknown mode such as 3 frees nothing.
    const TCase cases[] = {
        {1, pt(12, 2), pt(15, 5), {true, false, true}},  {1, pt(-5, -5), pt(25, 25), {false, false, false}},
        {2, pt(1, 1), pt(5, 5), {true, false, false}},   {2, pt(-5, -5), pt(25, 25), {true, true, true}},
        {3, pt(-5, -5), pt(25, 25), {true, true, true}},
    };
    for (const TCase& c : cases) {
        TvxPMSectors sectors;
        // Gaps of 0.5 separate the sectors, so no result hangs on how touching edges are treated.
        sectors.addSector(sector(1, 1, 0, 0, 10, 10));
        sectors.addSector(sector(1, 2, 10.5, 0, 20, 10));
        sectors.addSector(sector(2, 1, 0, 10.5, 10, 20));
        for (int32_t i = 1; i <= 3; ++i) {
            TvxPMDBSector* s = sectors.getSector(i);
            s->m_previewId = sectors.getPreviews().addDefault(s->m_min, s->m_max, 4, 4);
        }
        sectors.deletePreviews(c.min, c.max, c.mode);
        for (int32_t i = 1; i <= 3; ++i) {
            EXPECT_EQ(sectors.getSector(i)->m_previewId != 0, c.kept[i - 1]) << c.mode << " sector " << i;
            // The sector number serves as the preview id, since a fresh list hands out 1, 2, 3 in
            // the order of adding. The sector's reference and the list entry have to vanish
            // together, or a sector would point to a freed preview.
            EXPECT_EQ(sectors.getPreviews().searchIndex(i) != 0, c.kept[i - 1]) << c.mode << " sector " << i;
        }
    }
}

namespace {

// The process's BIM database manager with one storage as its default, for one test.
struct TRunStorage {
    // Declared before path, whose initial value needs it. Members are destroyed after the
    // destructor's body, so the manager is closed before the directory goes.
    test::TTempDir dir;
    std::string path = dir.file("run_bim.db");
    TRunStorage() {
        TBIMDatabaseManager::openBIMDatabaseManager();
        bool exists = true;
        TBIMDatabaseManager::get()->setDefaultStorage(TBIMDatabaseManager::get()->add(path, exists, false));
    }
    ~TRunStorage() { TBIMDatabaseManager::closeBIMDatabaseManager(); }
    std::string sqlite(const std::string& Asql) {
        // The sqlite3 process reads the file on its own, so pending changes have to be written out
        // first.
        TBIMDatabaseManager::get()->write();
        std::string out =
            test::runCommand("sqlite3 " + test::shellQuote(path) + " " + test::shellQuote(Asql));
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
};

} // namespace

TEST(Sectors, BimObjectsOfSectorsAndTheirContainer) {
    TRunStorage run;
    ASSERT_TRUE(TBIMDatabaseManager::get()->hasDefaultStorage());
    // The container's information is the project's resource information.
    TvxPMProject project;
    project.getResman().setInfo("Planung Nord");
    TvxPMSectors sectors(&project);
    // With the zero at (1000, 2000) the local rectangle becomes (950, 2100)-(1150, 2400), the
    // values expected in the record.
    auto s = std::make_unique<TvxPMDBSector>(3, 7, pt(-50, 100), pt(150, 400), 20, 30, 256, 512);
    const TFloat3d zero = makeFloat3d(1000, 2000, 0);
    // Sources touching the sector's absolute rectangle are referred to, in their order.
    TvxPMVertices vertices;
    // The first source lies far away. The second meets the sector only at the corner (1150, 2400),
    // which counts as touching; the inactive one touches the edge y = 2100 and is left out only
    // because of its state; the last overlaps. This leaves two references.
    vertices.addVertex(std::make_unique<test::TBoxSource>(makeFloat2d(0, 0), makeFloat2d(100, 100)));
    vertices.addVertex(std::make_unique<test::TBoxSource>(makeFloat2d(1150, 2400), makeFloat2d(1200, 2500)));
    auto inactive = std::make_unique<test::TBoxSource>(makeFloat2d(1000, 2000), makeFloat2d(1100, 2100));
    inactive->setActive(false);
    vertices.addVertex(std::move(inactive));
    vertices.addVertex(std::make_unique<test::TBoxSource>(makeFloat2d(900, 2000), makeFloat2d(1000, 2200)));
    auto bim = s->writeToBIMObject(zero, &vertices);
    ASSERT_NE(bim, nullptr);
    bim.reset();
    auto container = sectors.getBIMObject();
    ASSERT_NE(container, nullptr);
    container.reset();
    // Asked for a second time so that the count at the end can show that the existing record is
    // reused.
    EXPECT_NE(sectors.getBIMObject(), nullptr);

    // Yields a subquery that finds an object's id by its stored name; it is inserted into the
    // statements below.
    const auto named = [](const std::string& Aname) {
        return "(SELECT v.object FROM value v JOIN attribute a ON a.id = v.attribute WHERE a.key = "
               "'BASE_NAME' AND "
               "v.data = '" +
               Aname + "')";
    };
    const auto value = [&](TBIM_ATTRIBUTE Aattribute) {
        return run.sqlite(
            "SELECT v.data FROM value v JOIN attribute a ON a.id = v.attribute WHERE v.object = " +
            named("Sektor 3, 7") + " AND a.key = '" + TBIMHelper::GetPredefinedAttributeID(Aattribute) + "'");
    };
    // The values are compared as text, so their kind matters too: coordinates and sizes come back
    // as 950.0, counts as 20. The resolution is the side divided by the pixels, 200 / 256 =
    // 0.78125 and 300 / 512 = 0.5859375.
    const struct {
        TBIM_ATTRIBUTE attribute;
        const char* value;
    } cases[] = {
        {TBIM_ATTRIBUTE_SECTOR_MINX, "950.0"},
        {TBIM_ATTRIBUTE_SECTOR_MAXX, "1150.0"},
        {TBIM_ATTRIBUTE_SECTOR_MINY, "2100.0"},
        {TBIM_ATTRIBUTE_SECTOR_MAXY, "2400.0"},
        {TBIM_ATTRIBUTE_SECTOR_SIZEX, "200.0"},
        {TBIM_ATTRIBUTE_SECTOR_SIZEY, "300.0"},
        {TBIM_ATTRIBUTE_SECTOR_TEXX, "256"},
        {TBIM_ATTRIBUTE_SECTOR_TEXY, "512"},
        {TBIM_ATTRIBUTE_SECTOR_RESX, "0.78125"},
        {TBIM_ATTRIBUTE_SECTOR_RESY, "0.5859375"},
        {TBIM_ATTRIBUTE_SECTOR_COUNTX, "20"},
        {TBIM_ATTRIBUTE_SECTOR_COUNTY, "30"},
        {TBIM_ATTRIBUTE_BASE_CLASSIFYER, "TvxPMDBSector"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(c.attribute), c.value) << TBIMHelper::GetPredefinedAttributeID(c.attribute);
    const std::string reference = TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_SECTOR_VERTEX);
    // Counts a reference only if its value is the guid of an object in the database that also has
    // a foreign id. The keys are the attribute's name followed by a running number from 1.
    const auto referred = [&](const std::string& Akey) {
        return run.sqlite(
            "SELECT count(*) FROM value v JOIN attribute a ON a.id = v.attribute JOIN object t ON "
            "t.guid = v.data AND t.foreign_id IS NOT NULL WHERE v.object = " +
            named("Sektor 3, 7") + " AND a.key = '" + Akey + "'");
    };
    EXPECT_EQ(referred(reference + " 1"), "1");
    EXPECT_EQ(referred(reference + " 2"), "1");
    EXPECT_EQ(referred(reference + " 3"), "0") << "the first and the inactive source are not referred to";
    EXPECT_EQ(run.sqlite("SELECT count(*) FROM object WHERE id = " + named("Sektoren")), "1")
        << "written once";
    EXPECT_EQ(run.sqlite("SELECT count(*) FROM object_table WHERE object = " + named("Sektoren")), "1");
}

// The sectors' record names the project they belong to, also while another project is the
// process's one.
TEST(Sectors, TheirRecordCarriesTheInformationOfTheirOwnProject) {
    TRunStorage run;
    ASSERT_TRUE(TBIMDatabaseManager::get()->hasDefaultStorage());
    TvxPMProject process;
    process.getResman().setInfo("Prozess");
    vxPMProject = &process;
    // Owns nothing: its deleter only sets the global pointer back to null, also when an ASSERT
    // leaves the test early. Being declared after the project, it runs before that project is
    // destroyed, so the pointer never dangles.
    const std::unique_ptr<TvxPMProject, void (*)(TvxPMProject*)> uninstall(
        &process, [](TvxPMProject*) { vxPMProject = nullptr; });
    TvxPMProject second;
    second.getResman().setInfo("Planung Nord");
    // Takes the sectors of the second project while the global pointer names the first, so a
    // record filled from the global one would carry the wrong text.
    ASSERT_NE(second.getSectors().getBIMObject(), nullptr);
    EXPECT_EQ(run.sqlite("SELECT v.data FROM value v JOIN attribute a ON a.id = v.attribute WHERE a.key = '" +
                         TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_BASE_INFO) +
                         "' AND v.object = (SELECT v.object FROM value v JOIN attribute a ON a.id = "
                         "v.attribute WHERE a.key = 'BASE_NAME' AND v.data = 'Sektoren')"),
              "Planung Nord");
}

} // namespace vx
