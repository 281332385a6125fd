#include "environments/import/UvxPMEnvironmentImportShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "PolygonJudge.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/UvxPMTransform.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

// Holed and multipart polygons, umlauts, a date and a null shape.
const char* const AREAS = R"J({"type": "wkbPolygon",
 "fields": [["name", "string"], ["anzahl", "int"], ["wert", "real"], ["datum", "date"], ["Fläche", "string"]],
 "features": [
  ["POLYGON((0 0,100 0,100 100,0 100,0 0),(20 20,20 40,40 40,40 20,20 20))", "Wäldchen", 7, 3.25, "2024-03-05", "Forst"],
  ["", "leer", 0, 0.0, "2020-01-01", ""],
  ["MULTIPOLYGON(((200 0,260 0,260 60,200 60,200 0)),((300 0,330 0,315 40,300 0)))", "Teich", -12, 1e7, "1999-12-31", "Wasser"],
  ["POLYGON((50 150,90 150,90 190,50 190,50 150))", "Straße", 2147483647, -0.5, "2001-02-03", "Verkehr"]
 ]})J";

class ImportShapeTest : public ::testing::Test {
protected:
    // Imports the file into a new leaf as the project loader or the dialog would.
    std::unique_ptr<TvxPMEnvironmentImportShape> import(const std::string& Afile, double Apointsize = 10.0) {
        auto leaf = std::make_unique<TvxPMEnvironmentImportShape>();
        TWriteGuard guard(*leaf);
        test::inProjectSystem(leaf->getTransform());
        leaf->setPointsize(Apointsize);
        leaf->load(Afile);
        return leaf;
    }

    // Imports the file into a new leaf whose style has the range Arange.
    static std::unique_ptr<TvxPMEnvironmentImportShape> importRanged(const std::string& Afile,
                                                                     const TvxPMRange& Arange) {
        auto style = std::make_unique<TvxPMEnvironmentProperty>();
        style->setRange(Arange);
        auto leaf = std::make_unique<TvxPMEnvironmentImportShape>();
        TWriteGuard guard(*leaf);
        test::inProjectSystem(leaf->getTransform());
        leaf->setProperties(std::move(style));
        leaf->load(Afile);
        return leaf;
    }

    std::string judge(const std::string& Afile, TvxPMEnvironmentAbstract& Aleaf,
                      const std::string& Aoptions) {
        return test::judgeImport(m_dir, Afile, Aleaf, Aoptions);
    }

    static std::vector<TGUID> guids(TvxPMEnvironmentAbstract& Aleaf) {
        std::vector<TGUID> found;
        for (int32_t i = 1; i <= Aleaf.getShapesId().maxind(); ++i)
            found.push_back(Aleaf.getShapesId().getItemData(i)->data);
        return found;
    }

    test::TGeoCatalogueScope m_catalogue;
    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
};

TEST_F(ImportShapeTest, RingsAndValuesEqualOgrsAndEveryProducedShapeHasOneRecord) {
    const std::string file = test::writeShapeFile(m_dir, "areas.shp", AREAS);
    auto leaf = import(file);
    EXPECT_EQ(judge(file, *leaf, "\"table\": \"fields\""), "ok");
    // Three shapes produced (the null shape is none), one record each.
    EXPECT_EQ(leaf->getSource().fields().getRecordsCount(), 3);
    EXPECT_EQ(leaf->getShapesId().maxind(), 3);
    EXPECT_TRUE(leaf->hasZero());
    for (const auto& l : m_scope.log().lines(PROCESSLOG_ERROR))
        ADD_FAILURE() << l;
}

// PolygonZ, lines, points (octagons of the point size) and a file whose table has no
// field or no table at all.
TEST_F(ImportShapeTest, EveryKindOfGeometryAndTableReadsAsOgrSees) {
    struct Case {
        const char* name;
        const char* spec;
        double pointsize;
        const char* table;
    };
    const std::vector<Case> cases = {
        {"z.shp", R"J({"type": "wkbPolygon25D", "fields": [["h", "real"]], "features": [
            ["MULTIPOLYGON Z(((0 0 5,10 0 6,10 10 7,0 10 8,0 0 5)),((20 0 1,30 0 1,30 10 2,20 0 1)))", 1.5],
            ["POLYGON Z((0 20 1,5 20 1,5 25 1,0 20 1))", -2.0]]})J",
         10.0, "fields"},
        {"lines.shp", R"J({"type": "wkbLineString", "fields": [["n", "int"]], "features": [
            ["LINESTRING(0 0,10 5,20 5)", 1], ["MULTILINESTRING((0 10,5 15),(6 16,9 19,12 20))", 2]]})J",
         10.0, "fields"},
        {"points.shp", R"J({"type": "wkbPoint", "fields": [["n", "int"]], "features": [
            ["POINT(100 200)", 1], ["POINT(-5.5 3.25)", 2]]})J",
         10.0, "fields"},
        {"small.shp", R"J({"type": "wkbMultiPoint", "fields": [["n", "int"]], "features": [
            ["MULTIPOINT((0 0),(50 50))", 1]]})J",
         2.5, "fields"},
        {"notable.shp", R"J({"type": "wkbPolygon", "fields": [["n", "int"]], "features": [
            ["POLYGON((0 0,1 0,1 1,0 0))", 1], ["POLYGON((5 5,6 5,6 6,5 5))", 2]]})J",
         10.0, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = test::writeShapeFile(m_dir, c.name, c.spec);
        if (std::string(c.table) == "none")
            std::filesystem::remove(m_dir.file("notable.dbf"));
        auto leaf = import(file, c.pointsize);
        EXPECT_EQ(judge(file, *leaf,
                        "\"table\": \"" + std::string(c.table) +
                            "\", \"pointsize\": " + test::jsonNumber(c.pointsize)),
                  "ok");
        EXPECT_GT(leaf->getShapes().maxind(), 0);
        if (std::string(c.table) == "none") {
            EXPECT_EQ(leaf->getSource().fields().getFieldsCount(), 0);
            EXPECT_EQ(leaf->getSource().fields().getRecordsCount(), 0);
        }
    }
}

// A dBASE table without a single field (OGR always writes one, so the table is made here)
// gives one integer column "Dummy" holding each shape's index in the file.
TEST_F(ImportShapeTest, ATableWithoutFieldsGivesTheShapeIndexAsDummy) {
    const std::string file = test::writeShapeFile(m_dir, "bare.shp", R"J({"type": "wkbPolygon",
        "fields": [["n", "int"]], "features": [["", 1], ["POLYGON((0 0,1 0,1 1,0 0))", 2],
        ["POLYGON((5 5,6 5,6 6,5 5))", 3]]})J");
    test::runPython(R"(
import sys, struct
n = 3
header = struct.pack('<BBBBIHH20x', 3, 124, 1, 1, n, 33, 1) + b'\r'
open(sys.argv[1], 'wb').write(header + b' ' * n + b'\x1a')
)",
                    {m_dir.file("bare.dbf")});
    auto leaf = import(file);
    EXPECT_EQ(judge(file, *leaf, "\"table\": \"dummy\""), "ok");
    ASSERT_EQ(leaf->getSource().fields().getFieldsCount(), 1);
    EXPECT_EQ(leaf->getSource().fields().getField(1)->name(), "Dummy");
}

TEST_F(ImportShapeTest, TheSameFileGivesTheSameGuidsAndADamagedSideFileIsWrittenAnew) {
    const std::string file = test::writeShapeFile(m_dir, "areas.shp", AREAS);
    const std::string sidefile = m_dir.file("areas.globalids.xml");
    auto first = import(file);
    const std::vector<TGUID> before = guids(*first);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(test::runCommand("xmllint --noout " + sidefile + " 2>&1; echo $?"), "0\n");
    EXPECT_EQ(
        std::set<std::string>({guidToStr(before[0]), guidToStr(before[1]), guidToStr(before[2])}).size(), 3u);

    // Again, reloaded, and after a project save and load.
    EXPECT_EQ(guids(*import(file)), before);
    {
        TWriteGuard guard(*first);
        EXPECT_EQ(first->reload(), 0);
    }
    EXPECT_EQ(guids(*first), before);
    TXMLTag element("environment");
    first->save(element);
    TvxPMEnvironmentImportShape loaded;
    {
        TWriteGuard guard(loaded);
        loaded.load(element);
    }
    EXPECT_EQ(guids(loaded), before);
    EXPECT_EQ(loaded.getZero().x, first->getZero().x);

    // Without the side file, or with a damaged one, the shapes get new GUIDs and the file
    // is written again.
    struct Damage {
        const char* name;
        const char* text;
    };
    for (const Damage& d : std::vector<Damage>{
             {"missing", nullptr},
             {"not XML", "<<<no xml"},
             {"cut off", "<?xml version=\"1.0\"?><root><d id=\"0\" data=\"{0"},
             {"bad GUIDs",
              "<?xml version=\"1.0\"?><root><d id=\"0\" data=\"nonsense\"/><d id=\"2\"/></root>"},
         }) {
        SCOPED_TRACE(d.name);
        if (d.text)
            m_dir.write("areas.globalids.xml", d.text);
        else
            std::filesystem::remove(sidefile);
        auto again = import(file);
        const std::vector<TGUID> now = guids(*again);
        ASSERT_EQ(now.size(), 3u);
        for (const TGUID& id : now) {
            EXPECT_NE(id, GUID_NULL);
            for (const TGUID& old : before)
                EXPECT_NE(id, old);
        }
        EXPECT_EQ(test::runCommand("xmllint --noout " + sidefile + " 2>&1; echo $?"), "0\n");
        EXPECT_EQ(judge(file, *again, "\"table\": \"fields\""), "ok");
        EXPECT_EQ(guids(*import(file)), now);
    }

    // Two indices sharing a GUID in the file: only the first keeps it.
    const std::string shared = guidToStr(before[0]);
    m_dir.write("areas.globalids.xml", "<?xml version=\"1.0\"?><root><d id=\"0\" data=\"" + shared +
                                           "\"/><d id=\"2\" data=\"" + shared + "\"/></root>");
    const std::vector<TGUID> deduplicated = guids(*import(file));
    EXPECT_EQ(deduplicated[0], before[0]);
    EXPECT_NE(deduplicated[1], before[0]);
}

// A side file that cannot be written whole (a full disk) stays as it was; the import
// stands and the process log says the GUIDs were not kept.
TEST_F(ImportShapeTest, ASideFileThatCannotBeWrittenStaysAsItWas) {
    const std::string file = test::writeShapeFile(m_dir, "areas.shp", AREAS);
    const std::string sidefile = m_dir.file("areas.globalids.xml");
    const std::string old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vireomodel><d id=\"0\" data=\"" +
                            guidToStr(newGuid()) + "\"/></vireomodel>\n";
    m_dir.write("areas.globalids.xml", old);
    const test::TChildResult child = test::runWithFileSizeLimit(static_cast<int64_t>(old.size()), [&] {
        auto leaf = import(file);
        return std::to_string(leaf->getShapesId().maxind()) + " " +
               std::to_string(m_scope.log().lines(PROCESSLOG_WARNING).size());
    });
    EXPECT_EQ(child.output, "3 1");
    std::ifstream in(sidefile, std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), old);
}

TEST_F(ImportShapeTest, PointSizeIsWrittenOnlyWhenNotTen) {
    const std::string file = test::writeShapeFile(m_dir, "p.shp", R"J({"type": "wkbPoint", "fields": [],
        "features": [["POINT(1 2)"]]})J");
    for (const double size : {10.0, -10.0, 2.5}) {
        auto leaf = import(file, size);
        TXMLTag element("environment");
        leaf->save(element);
        EXPECT_EQ(element.hasParam("pointsize"), size != 10.0 && size != -10.0) << size;
        TvxPMEnvironmentImportShape loaded;
        TWriteGuard guard(loaded);
        loaded.load(element);
        // The sign of a size of ten is lost, as it is never written.
        EXPECT_EQ(loaded.getPointsize(), size == -10.0 ? 10.0 : size);
        EXPECT_TRUE(loaded.hasData());
    }
}

// A missing or damaged file, on loading by name and on loading a project: code 10 in the
// process log with the file name; the leaf stays, empty.
TEST_F(ImportShapeTest, AnUnreadableFileIsLoggedOnEveryRoute) {
    const std::string missing = m_dir.file("missing.shp");
    const std::string damaged = m_dir.write("damaged.shp", "not a shape file at all");
    for (const std::string& file : {missing, damaged}) {
        SCOPED_TRACE(file);
        m_scope.log().log().lines.clear();
        auto leaf = import(file);
        EXPECT_FALSE(leaf->hasData());
        TXMLTag element("environment");
        leaf->save(element);
        TvxPMEnvironmentImportShape loaded;
        {
            TWriteGuard guard(loaded);
            loaded.load(element);
        }
        const std::vector<std::string> errors = m_scope.log().lines(PROCESSLOG_ERROR);
        ASSERT_EQ(errors.size(), 2u);
        for (const std::string& line : errors) {
            EXPECT_NE(line.find(file), std::string::npos) << line;
            EXPECT_NE(line.find(getErrorText(RESULT_NO_DOCUMENT)), std::string::npos) << line;
        }
    }
}

// A damaged shape is left out and the file said to be damaged, the other shapes stay; a
// table that cannot be read is named itself, and nothing is imported without it.
TEST_F(ImportShapeTest, ADamagedShapeOrTableIsLoggedNamingTheFile) {
    const std::string file = test::writeShapeFile(m_dir, "areas.shp", AREAS);
    std::string shapes = test::readFile(file);
    test::setShapeCornerX(shapes, test::readFile(m_dir.file("areas.shx")), 2, 1, std::nan(""));
    m_dir.write("areas.shp", shapes);
    auto leaf = import(file);
    EXPECT_EQ(leaf->getShapesId().maxind(), 2);
    EXPECT_EQ(leaf->getSource().fields().getRecordsCount(), 2);
    std::vector<std::string> errors = m_scope.log().lines(PROCESSLOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(getErrorText(RESULT_DAMAGED)), std::string::npos) << errors[0];

    m_scope.log().log().lines.clear();
    const std::string table = m_dir.write("areas.dbf", std::string(300, '\x7f'));
    leaf = import(file);
    EXPECT_FALSE(leaf->hasData());
    errors = m_scope.log().lines(PROCESSLOG_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(table), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find(file), std::string::npos) << errors[1];
}

// Rings of several shapes about a range: inside, outside, across its border, a hole across
// it, and a box that overlaps the range while the ring does not reach it.
const char* const AROUND = R"J({"type": "wkbPolygon", "fields": [["n", "int"]], "features": [
  ["POLYGON((30 30,60 30,60 60,30 60,30 30))", 1],
  ["POLYGON((500 500,510 500,510 510,500 500))", 2],
  ["POLYGON((0 0,100 0,100 50,0 50,0 0),(10 10,10 40,40 40,40 10,10 10))", 3],
  ["MULTIPOLYGON(((140 100,200 100,200 200,140 200,140 100)),((300 300,310 300,310 310,300 300)))", 4],
  ["POLYGON((150 -50,250 -50,150 20,150 -50))", 5],
  ["POLYGON((-50 -50,0 -50,0 0,-50 0,-50 -50))", 6]]})J";

TEST_F(ImportShapeTest, RectangleAndOutlineRangesSelectAndClipAsShapelyDoes) {
    const std::string file = test::writeShapeFile(m_dir, "around.shp", AROUND);
    const std::string outline =
        m_dir.write("range.txt", "20 -20\n170 -20\n170 150\n95 190\n20 150\n20 -20\n");
    struct Case {
        const char* name;
        bool rectangle;
        bool onlyWhole;
    };
    for (const Case& c : std::vector<Case>{{"rectangle", true, false},
                                           {"rectangle, only whole", true, true},
                                           {"outline", false, false},
                                           {"outline, only whole", false, true}}) {
        SCOPED_TRACE(c.name);
        TvxPMRange range;
        if (c.rectangle)
            range.setRectangle(makeFloat2d(25, 5), makeFloat2d(160, 120));
        else
            range.setOutline(outline);
        range.setOnlyWhole(c.onlyWhole);
        auto leaf = importRanged(file, range);
        const std::string shape =
            c.rectangle ? "{\"rect\": [25, 5, 160, 120]}"
                        : "{\"outline\": \"POLYGON((20 -20,170 -20,170 150,95 190,20 150,20 -20))\"}";
        EXPECT_EQ(judge(file, *leaf,
                        "\"range\": " + shape + ", \"onlywhole\": " + (c.onlyWhole ? "true" : "false")),
                  "ok");
        EXPECT_GE(leaf->getShapes().maxind(), 3);
    }
}

// Shapes whose parts reach across the range's edge: an arch whose two legs stand in it, a
// meadow whose clearing of the same shape the edge cuts in two, and a meandering river.
std::string nonConvexShapes() {
    using test::wktRing;
    return "{\"type\": \"wkbPolygon\", \"fields\": [[\"n\", \"int\"]], \"features\": [[\"POLYGON(" +
           wktRing(test::testArch(10)) + ")\", 1], [\"POLYGON(" +
           wktRing(test::testRectangle(120, 20, 240, 100)) + "," + wktRing(test::testArch(150, true)) +
           ")\", 2], [\"POLYGON(" + wktRing(test::testMeander(260, 500, 40, 20, 40, 3)) + ")\", 3]]}";
}

TEST_F(ImportShapeTest, EveryPieceTheRangeCutsFromANonConvexShapeArrives) {
    const std::string file = test::writeShapeFile(m_dir, "pieces.shp", nonConvexShapes());
    for (bool onlyWhole : {false, true}) {
        SCOPED_TRACE(onlyWhole ? "only whole" : "cut");
        TvxPMRange range;
        range.setRectangle(makeFloat2d(0, 0), makeFloat2d(520, 60));
        range.setOnlyWhole(onlyWhole);
        auto leaf = importRanged(file, range);
        EXPECT_EQ(judge(file, *leaf,
                        std::string("\"range\": {\"rect\": [0, 0, 520, 60]}, \"onlywhole\": ") +
                            (onlyWhole ? "true" : "false")),
                  "ok");
        // Cut: two legs, the meadow and its clearing's two legs, the river's bends below
        // the edge. Whole: one ring each and the clearing.
        if (onlyWhole)
            EXPECT_EQ(leaf->getShapes().maxind(), 4);
        else
            EXPECT_GE(leaf->getShapes().maxind(), 8);
    }
}

// UTM zone 33 into the project's zone 32 turns the plane by about two degrees. A long,
// thin shape whose transformed corners of one diagonal miss the range still reaches it
// with another corner; it must arrive, clipped, where PROJ puts it.
TEST_F(ImportShapeTest, ARotatingTransformationKeepsShapesThatOverlapTheRangeAndAgreesWithProj) {
    const double x0 = 300000, y0 = 5300000, width = 10000, height = 100;
    const std::vector<TFloat2d> corners = {makeFloat2d(x0, y0), makeFloat2d(x0 + width, y0),
                                           makeFloat2d(x0 + width, y0 + height),
                                           makeFloat2d(x0, y0 + height)};
    const std::vector<TFloat2d> moved = test::runCct(
        "+proj=pipeline +step +inv +proj=utm +zone=33 +ellps=WGS84 +step +proj=utm +zone=32 +ellps=WGS84",
        corners, false);
    ASSERT_EQ(moved.size(), 4u);
    // The corner outside the box the diagonal (first and third corner) spans.
    TBBox2d diagonal;
    diagonal.add(moved[0]);
    diagonal.add(moved[2]);
    int32_t outside = -1;
    for (int32_t k : {1, 3})
        if (moved[k].y < diagonal.min.y || moved[k].y > diagonal.max.y || moved[k].x < diagonal.min.x ||
            moved[k].x > diagonal.max.x)
            outside = k;
    ASSERT_GE(outside, 0);
    // A range of two metres whose centre lies two metres inside the shape along both edges
    // that meet at that corner, apart from the diagonal's box.
    const auto towards = [&](int32_t Aneighbour) {
        const TFloat2d& a = moved[outside];
        const TFloat2d& b = moved[Aneighbour];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        return makeFloat2d((b.x - a.x) * 2 / length, (b.y - a.y) * 2 / length);
    };
    const TFloat2d along = towards(0), across = towards(2);
    const TFloat2d inner =
        makeFloat2d(moved[outside].x + along.x + across.x, moved[outside].y + along.y + across.y);
    TvxPMRange range;
    range.setRectangle(makeFloat2d(inner.x - 1, inner.y - 1), makeFloat2d(inner.x + 1, inner.y + 1));
    ASSERT_FALSE(range.m_rectangle.min.x <= diagonal.max.x && range.m_rectangle.max.x >= diagonal.min.x &&
                 range.m_rectangle.min.y <= diagonal.max.y && range.m_rectangle.max.y >= diagonal.min.y);

    char wkt[400];
    std::snprintf(wkt, sizeof wkt, "POLYGON((%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f))",
                  corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y,
                  corners[3].x, corners[3].y, corners[0].x, corners[0].y);
    const std::string file = test::writeShapeFile(
        m_dir, "thin.shp",
        std::string(R"J({"type": "wkbPolygon", "fields": [], "features": [[")J") + wkt + "\"]]}");
    auto style = std::make_unique<TvxPMEnvironmentProperty>();
    style->setRange(range);
    auto leaf = std::make_unique<TvxPMEnvironmentImportShape>();
    TWriteGuard guard(*leaf);
    {
        TWriteGuard transform(leaf->getTransform());
        leaf->getTransform().setSourceSystem(TvxPMTransformDataServer::global().getSystem("WGS84", 15, 0));
    }
    leaf->setProperties(std::move(style));
    leaf->load(file);
    ASSERT_EQ(leaf->getShapes().maxind(), 1);
    // The clipped piece is the range itself, within a millimetre.
    const TDBPolygonAbstract* piece = leaf->getPolygonId(leaf->getShapes().getPolyId(1));
    TFloat2d pmin{}, pmax{};
    ASSERT_TRUE(piece->getMinMax(pmin, pmax));
    const TFloat2d zero = leaf->getZero();
    EXPECT_NEAR(pmin.x + zero.x, inner.x - 1, 0.001);
    EXPECT_NEAR(pmin.y + zero.y, inner.y - 1, 0.001);
    EXPECT_NEAR(pmax.x + zero.x, inner.x + 1, 0.001);
    EXPECT_NEAR(pmax.y + zero.y, inner.y + 1, 0.001);
    // The zero point is the ring's first corner where PROJ puts it.
    EXPECT_TRUE(std::any_of(moved.begin(), moved.end(), [&](const TFloat2d& Ap) {
        return std::hypot(Ap.x - zero.x, Ap.y - zero.y) < 0.001;
    }));
}

// A shape whose second part cannot be transformed leaves nothing behind: the next shape
// takes its id with its own polygons, record and GUID. The import reports 43.
TEST_F(ImportShapeTest, AShapeWithAPointThatCannotBeTransformedLeavesNoPolygonsBehind) {
    const std::string file = test::writeShapeFile(m_dir, "east.shp", R"J({"type": "wkbPolygon",
        "fields": [["n", "int"]], "features": [
        ["POLYGON((0 0,10 0,10 10,0 0))", 1],
        ["MULTIPOLYGON(((20 0,30 0,30 10,20 0)),((40 0,1000 0,1000 10,40 0)))", 2],
        ["POLYGON((50 0,60 0,60 10,50 0))", 3]]})J");
    auto leaf = import(file);
    ASSERT_EQ(leaf->getShapesId().maxind(), 3);
    leaf->getSource().reset();
    leaf->getShapes().clear();
    leaf->getShapesId().clear();

    TvxPMEnvironmentShapeImporter importer(*leaf);
    importer.setTransformer(std::make_unique<test::TRefuseEast>(500));
    EXPECT_EQ(importer.load(), RESULT_TRANSFORM_FAILED);
    // Shapes 0 and 2 of the file; no polygon of shape 1 anywhere.
    EXPECT_EQ(leaf->getShapes().maxind(), 2);
    EXPECT_EQ(leaf->getSource().polygons().maxind(), 2);
    EXPECT_EQ(judge(file, *leaf, "\"table\": \"fields\", \"features\": [0, 2]"), "ok");
}

} // namespace
} // namespace vx
