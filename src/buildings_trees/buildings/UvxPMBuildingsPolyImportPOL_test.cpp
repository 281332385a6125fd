/*
 * Takes POL card files through the import and compares the finished buildings with expected texts,
 * with GUIDs and with outside judges. The tests write cards into a temporary directory, load them
 * under a chosen mode, overwrite setting and height kind, and mostly read the result back as one
 * text line for each building. Footprints and transformed outlines go to Python, where shapely and
 * PROJ's cct work out the geometry independently. Settings have to be in place before the load,
 * because the load already makes the buildings. Messages gather in the fixture's log, so a case
 * that compares them after earlier loads clears it first.
 */
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BuildingsTestSupport.h"
#include "GeoTestCatalogue.h"
#include "PolygonJudge.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UTransformer.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

using test::cardText;
using test::TCard;
using test::TCardPoint;

// The first corner is repeated as fifth point, which closes the outline, and the corners run
// counter-clockwise: square(124, 20, 0, 0) gives (20,0), (30,0), (30,10), (20,10), (20,0).
TCard square(int32_t Acode, double Ax, double Ay, double Az, double Asize = 10) {
    return {Acode,
            {{Ax, Ay, Az},
             {Ax + Asize, Ay, Az},
             {Ax + Asize, Ay + Asize, Az},
             {Ax, Ay + Asize, Az},
             {Ax, Ay, Az}}};
}

// The card file of the import cases: building 23 with ground, eaves and ridge, building
// 24 of a ground outline alone, an open ground outline 125, an eaves line 10126 without
// its ground, a code 50 in no range, building 27 whose points carry heights, and a ground
// outline drawn clockwise.
std::vector<TCard> importCards() {
    // With the default ranges the building number is the code less the offset of its line kind
    // less 100: 123 gives 23, 10123 - 10000 - 100 gives 23 and 20123 - 20000 - 100 gives 23.
    // Height 0 counts as no height. Expected texts, warnings and ids below depend on the order and
    // number of these ten cards.
    return {
        square(123, 0, 0, 0),
        {10123, {{0, 0, 0}, {10, 0, 0}}},
        {20123, {{0, 5, 0}, {10, 5, 0}}},
        square(124, 20, 0, 0),
        {125, {{40, 0, 0}, {50, 0, 0}, {50, 10, 0}}},
        {10126, {{60, 0, 0}, {70, 0, 0}}},
        square(50, 80, 0, 0),
        square(127, 100, 0, 5),
        {20127, {{100, 5, 7}, {110, 5, 7}}},
        {128, {{120, 0, 0}, {120, 10, 0}, {130, 10, 0}, {130, 0, 0}, {120, 0, 0}}},
    };
}

// The stream's six significant digits print 10.0 as 10 and keep 9.99, which suits the small
// coordinates of the import cards; 3512345.25 would come out as 3.51235e+06.
std::string number(double Avalue) {
    std::ostringstream text;
    text << Avalue;
    return text.str();
}

// Every building as "name: g[...] r[...] e[...]" with each line's points as x,y,z and
// the relative-height bit of their flags ('r' or 'a').
std::string describe(TvxPMBuildingsPolyImportPOL& Aimport) {
    std::string text;
    for (int32_t i = 1; i <= Aimport.getBuildingCount(); ++i) {
        auto& building = dynamic_cast<TvxPMPolyBuilding&>(*Aimport.getBuilding(i));
        text += building.getName() + ":";
        const std::pair<char, const TDBInt*> lists[] = {
            {'g', &building.ground()}, {'r', &building.roofridge()}, {'e', &building.roofeaves()}};
        for (const auto& [tag, ids] : lists)
            for (int32_t k = 1; k <= ids->maxind(); ++k) {
                // The building's lists hold polygon ids, which getPoly resolves. They are not
                // positions in the polygon list; the two drift apart once the file is read again.
                TDBPolygon3d& polygon = *Aimport.getPoly(ids->getItemData(k));
                text += std::string(" ") + tag + "[";
                for (int32_t j = 1; j <= polygon.count(); ++j) {
                    const TFloat3d& p = polygon.item3d(j);
                    text += (j > 1 ? " " : "") + number(p.x) + "," + number(p.y) + "," + number(p.z) +
                            ((polygon.getItemFlagData(j) & 1) ? "r" : "a");
                }
                text += "]";
            }
        text += "\n";
    }
    return text;
}

class POLImportTest : public ::testing::Test {
protected:
    std::unique_ptr<TvxPMBuildingsPolyImportPOL> imported(const std::string& Apath, int32_t Agenmode,
                                                          int32_t Aoverwrite, bool Arelative) {
        auto import = std::make_unique<TvxPMBuildingsPolyImportPOL>();
        import->setGenmodeGeo(Agenmode);
        import->setHghtoverwrite(Aoverwrite);
        import->setHghtrelative(Arelative);
        // The settings come first because load reads the file and makes the buildings in one go.
        // The guard refers to the object and not to the pointer, so the import is still alive when
        // the guard ends, after the return value has taken over ownership.
        TWriteGuard guard(*import);
        import->load(Apath);
        return import;
    }
    std::vector<std::string> warnings() const { return m_log.lines(PROCESSLOG_WARNING); }

    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    test::TTempDir m_dir;
};

TEST_F(POLImportTest, CasesByCodesAndByPolygons) {
    const std::string path = m_dir.write("houses.pol", cardText(importCards()));
    struct TCase {
        const char* title;
        int32_t genmode;
        int32_t overwrite;
        bool relative;
        const char* buildings;
    };
    // The overwrite setting works as two bits: 1 fills ground and eaves with 3, 2 fills the ridge
    // with 6, 3 does both and 0 neither. By codes a height from the file wins, so building 27
    // keeps 5 and 7, and its ridge keeps its length from 100 to 110. By polygons the eaves height
    // replaces the file's 5 as well. Mode 7 behaves like 0.
    const TCase cases[] = {
        {"by codes: 23 from three lines, ridge shortened by 0.01 and raised to the ridge height", 1, 3, true,
         "23: g[0,0,3r 10,0,3r 10,10,3r 0,10,3r 0,0,3r] r[0.01,5,6r 9.99,5,6r] e[0,0,3r 10,0,3r]\n"
         "24: g[20,0,3r 30,0,3r 30,10,3r 20,10,3r 20,0,3r]\n"
         "27: g[100,0,5r 110,0,5r 110,10,5r 100,10,5r 100,0,5r] r[100,5,7r 110,5,7r]\n"
         "28: g[120,0,3r 130,0,3r 130,10,3r 120,10,3r 120,0,3r]\n"},
        {"by codes, only ground and eaves heights: the ridge is shortened but keeps no height", 1, 1, false,
         "23: g[0,0,3a 10,0,3a 10,10,3a 0,10,3a 0,0,3a] r[0.01,5,0a 9.99,5,0a] e[0,0,3a 10,0,3a]\n"
         "24: g[20,0,3a 30,0,3a 30,10,3a 20,10,3a 20,0,3a]\n"
         "27: g[100,0,5a 110,0,5a 110,10,5a 100,10,5a 100,0,5a] r[100,5,7a 110,5,7a]\n"
         "28: g[120,0,3a 130,0,3a 130,10,3a 120,10,3a 120,0,3a]\n"},
        {"by codes, only the ridge height", 1, 2, true,
         "23: g[0,0,0r 10,0,0r 10,10,0r 0,10,0r 0,0,0r] r[0.01,5,6r 9.99,5,6r] e[0,0,0r 10,0,0r]\n"
         "24: g[20,0,0r 30,0,0r 30,10,0r 20,10,0r 20,0,0r]\n"
         "27: g[100,0,5r 110,0,5r 110,10,5r 100,10,5r 100,0,5r] r[100,5,7r 110,5,7r]\n"
         "28: g[120,0,0r 130,0,0r 130,10,0r 120,10,0r 120,0,0r]\n"},
        {"by polygons: every closed polygon, every point at the eaves height", 0, 1, true,
         "123: g[0,0,3r 10,0,3r 10,10,3r 0,10,3r 0,0,3r]\n"
         "124: g[20,0,3r 30,0,3r 30,10,3r 20,10,3r 20,0,3r]\n"
         "50: g[80,0,3r 90,0,3r 90,10,3r 80,10,3r 80,0,3r]\n"
         "127: g[100,0,3r 110,0,3r 110,10,3r 100,10,3r 100,0,3r]\n"
         "128: g[120,0,3r 130,0,3r 130,10,3r 120,10,3r 120,0,3r]\n"},
        {"by polygons without overwriting: the file's heights stay", 7, 0, false,
         "123: g[0,0,0a 10,0,0a 10,10,0a 0,10,0a 0,0,0a]\n"
         "124: g[20,0,0a 30,0,0a 30,10,0a 20,10,0a 20,0,0a]\n"
         "50: g[80,0,0a 90,0,0a 90,10,0a 80,10,0a 80,0,0a]\n"
         "127: g[100,0,5a 110,0,5a 110,10,5a 100,10,5a 100,0,5a]\n"
         "128: g[120,0,0a 130,0,0a 130,10,0a 120,10,0a 120,0,0a]\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        m_log.log().clear();
        auto import = imported(path, c.genmode, c.overwrite, c.relative);
        EXPECT_EQ(describe(*import), c.buildings);
        if (c.genmode == 1) {
            EXPECT_EQ(warnings(), (std::vector<std::string>{resourceText(TEXT_POL_GROUND_OPEN, {"125"}),
                                                            resourceText(TEXT_POL_CODE_UNKNOWN, {"50"})}));
            // The eaves line of 26 went with its building; the skipped lines stay unused,
            // their flags as read.
            EXPECT_EQ(import->getPolygons().maxind(), 10 - 1);
            for (int32_t i = 1; i <= import->getPolygons().maxind(); ++i) {
                const TDBPolygonAbstract& polygon = *import->getPolygons().getPolygon(i);
                // With relative heights on, a polygon put to use gets bit 0 of its flags set, so a
                // flag that is still 0 shows that these two were passed over.
                if (polygon.code() == 125 || polygon.code() == 50) {
                    EXPECT_EQ(polygon.getItemFlagData(1), 0) << polygon.code();
                }
            }
        } else {
            // By polygons the code ranges do not matter, so 50 becomes a building, and the open
            // cards, such as 125 and 10126, are left out without a message.
            EXPECT_TRUE(warnings().empty());
        }
        EXPECT_TRUE(import->hasData());
    }
}

// The ground outlines are the card's polygons, turned counter-clockwise where they were
// drawn the other way: shapely finds no difference between them.
TEST_F(POLImportTest, FootprintsEqualTheCardsPolygons) {
    // Code 100 lies on the lower limit of the ground range and must still count. Its outline
    // already runs counter-clockwise, while 101 is an L drawn clockwise, so one is kept and one
    // has to be turned.
    const std::vector<TCard> cards{
        {100,
         {{3512345.25, 5412345.5, 0},
          {3512360.75, 5412341.125, 0},
          {3512371.5, 5412362, 0},
          {3512350, 5412370.25, 0},
          {3512345.25, 5412345.5, 0}}},
        {101,
         {{3512400, 5412300, 0},
          {3512400, 5412320, 0},
          {3512430, 5412320, 0},
          {3512430, 5412310, 0},
          {3512415, 5412310, 0},
          {3512415, 5412300, 0},
          {3512400, 5412300, 0}}},
    };
    const std::string path = m_dir.write("footprints.pol", cardText(cards));
    auto import = imported(path, 1, 3, true);
    ASSERT_EQ(import->getBuildingCount(), 2);
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= 2; ++i) {
        auto& building = dynamic_cast<TvxPMPolyBuilding&>(*import->getBuilding(i));
        const TDBPolygon3d& ground = *import->getPoly(building.ground().getItemData(1));
        // The area is signed, so a positive value proves the direction, which the symmetric
        // difference further down cannot see.
        EXPECT_GT(ground.getArea(), 0.0) << "counter-clockwise";
        test::TTestRing ours;
        for (int32_t j = 1; j <= ground.count(); ++j)
            ours.emplace_back(ground.item2d(j).x, ground.item2d(j).y);
        test::TTestRing card;
        for (const TCardPoint& p : cards[i - 1].points)
            card.emplace_back(p.x, p.y);
        lines.push_back(test::wktRing(ours) + ";" + test::wktRing(card));
    }
    // Each input line holds two rings parted by a semicolon; the piece after the last newline is
    // dropped, so the last line needs its newline too. The allowed difference grows with the area:
    // the L measures 300 + 150 = 450, which allows 4.5e-7. An outline that crosses itself fails
    // is_valid.
    const std::string judge = "import sys\nfrom shapely import wkt\n"
                              "for line in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
                              "    a, b = (wkt.loads('POLYGON(' + r + ')') for r in line.split(';'))\n"
                              "    print(a.symmetric_difference(b).area < 1e-9 * b.area, a.is_valid)\n";
    EXPECT_EQ(test::judgeLines(judge, lines), (std::vector<std::string>{"True True", "True True"}));
}

// The settings dialog's OK runs generate again: every run starts from the points as read, so
// a changed eaves height takes effect at once, and a two-point ridge without heights keeps
// its one shortening however often the buildings are made, also after the codes changed.
TEST_F(POLImportTest, EveryGenerateStartsFromThePointsAsRead) {
    const std::string path = m_dir.write("houses.pol", cardText(importCards()));
    auto import = imported(path, 1, 1, true);
    // With overwrite setting 1 the ridge of 23 stays at height 0, so after the first run it would
    // qualify for shortening again. A run that started from the last result would give 0.02 and
    // 9.98.
    const std::string first = describe(*import);
    ASSERT_NE(first.find("r[0.01,5,0r 9.99,5,0r]"), std::string::npos) << first;
    auto generate = [&] {
        TWriteGuard guard(*import);
        import->generate();
    };
    for (int32_t run = 1; run <= 3; ++run) {
        generate();
        EXPECT_EQ(describe(*import), first) << run;
    }
    import->setHgtTL(4.5);
    generate();
    // The pattern meets heights alone, since the letter follows the third value of a point. If the
    // 3 of the first run had stayed in the points as a height of their own, 4.5 would not get in,
    // because by codes an existing height wins.
    EXPECT_EQ(describe(*import), std::regex_replace(first, std::regex(",3r"), ",4.5r"));
    // Ground codes from 126 on: 127 and 128 are buildings 1 and 2, the lines of 23 and 24 fit
    // no range, and the eaves line 10126 is building 0's, which has no ground.
    import->setCodeGL_from(126);
    generate();
    // 127 - 126 and 20127 - 20000 - 126 both give 1, so ground and ridge still meet under the new
    // limit. The 4.5 set before stays in force for 128, while 127 keeps its own 5.
    EXPECT_EQ(describe(*import), "1: g[100,0,5r 110,0,5r 110,10,5r 100,10,5r 100,0,5r] r[100,5,7r 110,5,7r]\n"
                                 "2: g[120,0,4.5r 130,0,4.5r 130,10,4.5r 120,10,4.5r 120,0,4.5r]\n");
}

// Reading the file again keeps every building's GUID (links to them are kept by GUID) and
// gives the polygons new ids that count on upwards; another import of the file agrees.
TEST_F(POLImportTest, ReloadKeepsGuidsAndPolygonIdsCountUp) {
    const std::string path = m_dir.write("houses.pol", cardText(importCards()));
    for (int32_t genmode : {1, 0}) {
        SCOPED_TRACE(genmode);
        auto import = imported(path, genmode, 3, true);
        std::vector<TGUID> first;
        for (int32_t i = 1; i <= import->getBuildingCount(); ++i)
            first.push_back(import->getBuilding(i)->getId());
        const int32_t lastId = import->getLastPolyId();
        EXPECT_EQ(lastId, 10);
        // This text holds no ids, so it can stay equal although the reload numbers the polygons
        // from 11 to 20.
        const std::string before = describe(*import);
        {
            TWriteGuard guard(*import);
            import->reload();
        }
        EXPECT_EQ(describe(*import), before);
        EXPECT_EQ(import->getPolygons().getPolygon(1)->id(), lastId + 1);
        EXPECT_EQ(import->getLastPolyId(), 2 * lastId);
        auto other = imported(path, genmode, 3, true);
        ASSERT_EQ(import->getBuildingCount(), static_cast<int32_t>(first.size()));
        for (int32_t i = 1; i <= import->getBuildingCount(); ++i) {
            EXPECT_EQ(import->getBuilding(i)->getId(), first[i - 1]);
            EXPECT_EQ(other->getBuilding(i)->getId(), first[i - 1]);
            EXPECT_EQ(import->search(first[i - 1]), import->getBuilding(i));
        }
        // Distinct buildings, distinct GUIDs; another file name, other GUIDs.
        EXPECT_FALSE(first[0] == first[1]);
        const std::string copy = m_dir.write("copy.pol", cardText(importCards()));
        EXPECT_FALSE(imported(copy, genmode, 3, true)->getBuilding(1)->getId() == first[0]);
    }
}

// Two polygons with the same code make two buildings of one name; the occurrence keeps
// their GUIDs apart.
TEST_F(POLImportTest, EqualNamesGetDistinctGuids) {
    // By polygons the code need not lie in the ground range, so 7 is accepted. File and name are
    // the same for both squares, which leaves the occurrence to tell them apart.
    const std::string path = m_dir.write("twins.pol", cardText({square(7, 0, 0, 0), square(7, 20, 0, 0)}));
    auto import = imported(path, 0, 3, true);
    ASSERT_EQ(import->getBuildingCount(), 2);
    EXPECT_EQ(import->getBuilding(1)->getName(), import->getBuilding(2)->getName());
    EXPECT_FALSE(import->getBuilding(1)->getId() == import->getBuilding(2)->getId());
}

TEST_F(POLImportTest, FailuresLeaveAnEmptyListAndAreReportedOnce) {
    // A missing file: reported with its name while loading, silent on reload.
    auto missing = imported(m_dir.file("none.pol"), 1, 3, true);
    EXPECT_FALSE(missing->hasData());
    const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(m_dir.file("none.pol")), std::string::npos);
    missing->reload();
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR).size(), 1u);

    // A height the transformation refuses drops its whole polygon, and nothing else.
    setHeightTransformerMaker([](double) -> std::unique_ptr<THeightTransformerInterface> {
        // Passes heights through unchanged and refuses 99 alone. The output is written even then,
        // so a caller has to go by the return value.
        struct TRefuses99 : THeightTransformerInterface {
            bool getValid() const override { return true; }
            bool transform(double Azz, double& zz) const override {
                zz = Azz;
                return Azz != 99;
            }
        };
        return std::make_unique<TRefuses99>();
    });
    const std::string path = m_dir.write(
        "refused.pol", cardText({square(123, 0, 0, 0),
                                 {124, {{20, 0, 0}, {30, 0, 0}, {30, 10, 99}, {20, 10, 0}, {20, 0, 0}}}}));
    m_log.log().clear();
    auto import = imported(path, 1, 3, true);
    // The maker is not tied to one import, so it is taken back before the next ASSERT: a failed
    // one leaves the test and would hand the maker on to later tests.
    setHeightTransformerMaker({});
    ASSERT_EQ(import->getBuildingCount(), 1);
    EXPECT_EQ(import->getBuilding(1)->getName(), "23");
    EXPECT_EQ(import->getPolygons().maxind(), 1);
    EXPECT_EQ(import->getPolygons().points()->maxind(), 5) << "no points left of the dropped polygon";
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR),
              (std::vector<std::string>{
                  resourceText(TEXT_INPUT_UNREADABLE, {path, getErrorText(RESULT_TRANSFORM_FAILED)})}));
}

// Between two plan systems a point some 4000 km east of the meridian cannot be
// transformed: its polygon is left out and the import reports the file, at a new import and
// at the project's opening alike; the other outlines, a non-convex one among them, lie where
// PROJ's cct puts the card's points.
TEST_F(POLImportTest, AnUntransformablePolygonIsLeftOutAndReported) {
    // The eastings include 500 km of false easting, so the point at 4500000 in 102 lies 4000 km
    // east of the meridian. 101 is the non-convex outline, and 103 runs clockwise and has to be
    // turned.
    const std::vector<TCard> cards{
        {101,
         {{612000, 5500000, 0},
          {612040, 5500000, 0},
          {612040, 5500010, 0},
          {612015, 5500010, 0},
          {612015, 5500030, 0},
          {612000, 5500030, 0},
          {612000, 5500000, 0}}},
        {102, {{612100, 5500000, 0}, {612110, 5500000, 0}, {4500000, 5500010, 0}, {612100, 5500000, 0}}},
        {103, {{612200, 5500000, 0}, {612200, 5500020, 0}, {612220, 5500020, 0}, {612200, 5500000, 0}}},
    };
    // Each row pairs neighbouring zones with the PROJ pipeline for the same step: back to
    // geographic coordinates, then forward into the target. Both halves use one ellipsoid, so no
    // datum shift enters. For Gauss-Krueger 5 the prefix turns 612000 into 5612000, in line with
    // x_0=5500000.
    const struct {
        const char* title;
        const char* source;
        double sourceMeridian;
        const char* target;
        double targetMeridian;
        double prefix; // the source's zone prefix, added to the card's eastings
        const char* pipeline;
    } systems[] = {
        {"UTM 33 to UTM 32", "WGS84", 15, "WGS84", 9, 0,
         "+proj=pipeline +step +inv +proj=utm +zone=33 +ellps=WGS84 +step +proj=utm +zone=32 +ellps=WGS84"},
        {"Gauss-Krueger 5 to 4", "DHDN GK5", 15, "DHDN GK4", 12, 5000000,
         "+proj=pipeline +step +inv +proj=tmerc +lon_0=15 +x_0=5500000 +ellps=bessel "
         "+step +proj=tmerc +lon_0=12 +x_0=4500000 +ellps=bessel"},
    };
    test::TProjectBuildingsScope scope;
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    for (const auto& c : systems) {
        SCOPED_TRACE(c.title);
        std::vector<TCard> shifted = cards;
        for (TCard& card : shifted)
            for (TCardPoint& p : card.points)
                p.x += c.prefix;
        const std::string path = m_dir.write("far.pol", cardText(shifted));
        scope.project().setTargetSystem(server.getSystem(c.target, c.targetMeridian, 0));
        // Target and source system are both set before the load, which already transforms the
        // points. The import has the root as owner from the start but joins its list further down.
        auto import = std::make_unique<TvxPMBuildingsPolyImportPOL>(&scope.root());
        import->getTransform().setSourceSystem(server.getSystem(c.source, c.sourceMeridian, 0));
        m_log.log().clear();
        {
            TWriteGuard guard(*import);
            import->load(path);
        }
        const std::vector<std::string> reported{
            resourceText(TEXT_INPUT_UNREADABLE, {path, getErrorText(RESULT_TRANSFORM_FAILED)})};
        EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR), reported);
        ASSERT_EQ(import->getBuildingCount(), 2);
        std::string lines;
        for (int32_t i = 1; i <= 2; ++i) {
            auto& building = dynamic_cast<TvxPMPolyBuilding&>(*import->getBuilding(i));
            const TDBPolygon3d& ground = *import->getPoly(building.ground().getItemData(1));
            std::string ours, card;
            for (int32_t j = 1; j <= ground.count(); ++j)
                ours += floatToStr(ground.item2d(j).x, 6) + " " + floatToStr(ground.item2d(j).y, 6) + ",";
            // With 102 left out, building 1 is card 0 and building 2 is card 2.
            for (const TCardPoint& p : shifted[i == 1 ? 0 : 2].points)
                card += floatToStr(p.x, 6) + " " + floatToStr(p.y, 6) + ",";
            lines += building.getName() + ";" + ours + ";" + card + "\n";
        }
        // cct gets x, y, z and time on each line, and the first two columns of its answer are
        // used. The names are the full card codes, since the import runs in its default mode by
        // polygons. The area of difference has to stay below 1e-6, and is_ccw confirms that 103
        // was turned.
        EXPECT_EQ(test::runPython(R"(
import subprocess, sys
from shapely.geometry import Polygon
def ring(text):
    return [tuple(map(float, p.split())) for p in text.split(',') if p]
for line in open(sys.argv[1]).read().splitlines():
    name, ours, card = line.split(';')
    out = subprocess.run(['cct', '-d', '6'] + sys.argv[2].split(),
                         input='\n'.join('%r %r 0 0' % p for p in ring(card)),
                         capture_output=True, text=True, check=True).stdout
    a = Polygon(ring(ours))
    b = Polygon([tuple(map(float, l.split()[:2])) for l in out.splitlines()])
    print(name, a.is_valid, a.symmetric_difference(b).area < 1e-6, a.exterior.is_ccw)
)",
                                  {m_dir.write("outlines.txt", lines), c.pipeline}),
                  "101 True True True\n103 True True True\n");

        // Saved with the project and opened again: the file is reported once more.
        scope.root().addBuildings(std::move(import));
        const std::string project = m_dir.file(std::string(c.source) + ".vxpm");
        ASSERT_TRUE(scope.project().save(project));
        {
            test::TProjectBuildingsScope reopened;
            m_log.log().clear();
            // Opening the project reads the card file again, so the refused point comes up once
            // more with the same message.
            ASSERT_TRUE(reopened.project().load(project));
            EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR), reported);
            ASSERT_EQ(reopened.root().getBuildingsCount(), 1);
            EXPECT_EQ(dynamic_cast<TvxPMBuildingsPoly&>(*reopened.root().getBuildings(1)).getBuildingCount(),
                      2);
        }
        // The reopened project is gone here, so the global pointer is set to the outer one before
        // its root is cleared. Without the clearing, the next row would save two lists and miss
        // the count of 1 asserted above.
        vxPMProject = &scope.project();
        TWriteGuard guard(scope.root());
        scope.root().clear();
    }
}

TEST_F(POLImportTest, SettingsSaveOnlyWhatDiffersAndLoadWithTheirDefaults) {
    const std::string path = m_dir.write("houses.pol", cardText(importCards()));
    TvxPMBuildingsPolyImportPOL fresh;
    {
        TWriteGuard guard(fresh);
        fresh.load(path);
    }
    TXMLTag plain("buildings");
    fresh.save(plain);
    std::vector<std::string> names;
    for (int32_t i = 0; i < plain.getParamCount(); ++i)
        names.push_back(plain.getParamIdAt(i));
    std::sort(names.begin(), names.end());
    // Both heights are written although they still equal 3 and 6; the other settings at their
    // defaults leave no trace.
    EXPECT_EQ(names, (std::vector<std::string>{"hgtFL", "hgtTL", "id", "name"}));
    EXPECT_NE(plain.findChild("transform"), nullptr);
    EXPECT_EQ(plain.getChildCount(), 1) << "neither polygons nor buildings";
    EXPECT_FALSE(fresh.getChanged());

    auto changed = imported(path, 1, 1, false);
    changed->setHgtTL(4.5);
    changed->setCodeGL_from(120);
    changed->setCodeOffsetFL(30000);
    TXMLTag element("buildings");
    changed->save(element);
    // Imitates a file that lacks this height. It then loads as 0, not as the 6 a new import starts
    // with, while the limits 9999 and 10000, which were not written either, come back as their
    // defaults.
    element.deleteParam("hgtFL");
    TvxPMBuildingsPolyImportPOL loaded;
    {
        TWriteGuard guard(loaded);
        // The element alone is enough: the card file it names is read again and the buildings are
        // made, as the last lines check.
        loaded.load(element);
    }
    EXPECT_FALSE(loaded.getChanged());
    EXPECT_EQ(loaded.getId(), changed->getId());
    EXPECT_EQ(loaded.getFilename(), path);
    EXPECT_EQ(loaded.getGenmodeGeo(), 1);
    EXPECT_EQ(loaded.getHghtoverwrite(), 1);
    EXPECT_FALSE(loaded.getHghtrelative());
    EXPECT_EQ(loaded.getHgtTL(), 4.5);
    EXPECT_EQ(loaded.getHgtFL(), 0.0) << "a file without the ridge height";
    EXPECT_EQ(loaded.getCodeGL_from(), 120);
    EXPECT_EQ(loaded.getCodeGL_to(), 9999);
    EXPECT_EQ(loaded.getCodeOffsetTL(), 10000);
    EXPECT_EQ(loaded.getCodeOffsetFL(), 30000);
    // Ground codes from 120 on: 123 is building 3, 124 building 4.
    ASSERT_GE(loaded.getBuildingCount(), 2);
    EXPECT_EQ(loaded.getBuilding(1)->getName(), "3");
}

} // namespace
} // namespace vx
