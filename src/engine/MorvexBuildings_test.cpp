// Buildings through the engine: CityGML written by a seeded Python script and judged by
// shapely, ogrinfo and Python's uuid5; damaged documents; BFX against its schema and read
// back; the modeller's solids judged by admesh and numpy; facade rectification against a
// numpy homography; default textures; buildings made face by face; vegetation objects.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "EngineLogLines.h"
#include "FaultInjection.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "engine/binding/buildings.h"
#include "engine/binding/exports.h"
#include "engine/binding/images.h"
#include "engine/binding/meshes.h"
#include "engine/binding/object_model.h"
#include "engine/binding/polygons.h"
#include "engine/binding/properties.h"
#include "engine/binding/styles.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"
#include "engine/binding/vegetation.h"
#include "morvex/buildings/Buildings.h"
#include "morvex/polygons/Tessellation.h"
#include "morvex/transformers/Transformers.h"

namespace vx {
namespace {

// Each test is self-contained: it has a script or string literals write files into a temporary
// folder, imports them through the binding, and compares the result with numbers written down here
// or with what an outside program finds. Values reach Python as JSON text or raw files, and its
// printed verdict is compared as a string, newline included. Solids take a fixed path: a modeller
// generates walls and roof, writeHull adds the ground and writes STL, and judgeHull turns admesh's
// report into a closed flag and a volume. Two orders matter throughout: FinalizeBuilding comes
// before a building's areas are read, and Generate before a modeller's geometry is used.
const std::string FIXTURE_SCRIPT = std::string(VX_FIXTURES_DIR) + "/buildings/make_citygml.py";

// The fixtures written into a folder of the test's own.
struct TCityFixture {
    // Declared as a member so that it exists before the constructor body hands its path to the
    // script. The tests also write their own files here, beside the fixtures'.
    test::TTempDir dir;
    TCityFixture() {
        // Besides city.gml the script leaves expected.json, the values it wrote, and facade.bmp,
        // the photograph of the facade test. Given a count as second argument, it writes bench.gml
        // with that many buildings, which the large-document test uses.
        test::runCommand("/usr/bin/python3 " + test::shellQuote(FIXTURE_SCRIPT) + " " + dir.path());
    }
    std::string city() const { return dir.file("city.gml"); }
};

// A refused document comes back as null, so callers check the pointer before they use it. The
// location lives just for the length of this call.
std::unique_ptr<TBuildingImporter> importCity(const std::string& Apath) {
    TLocation location(Apath);
    return TBuildingImporter::Factory::TryImportCityGML(&location, false, true, false);
}

// Keeps the importer's order, so index i here is the building GetBuildingAt(i) gives; the
// comparison with expected.json pairs buildings by position. The vector owns the wrappers, so
// references into it last as long as it does.
std::vector<std::unique_ptr<TBuilding>> buildingsOf(const TBuildingImporter& Aimporter) {
    std::vector<std::unique_ptr<TBuilding>> buildings;
    for (int32_t i = 0; i < Aimporter.GetNumBuildings(); ++i)
        buildings.push_back(Aimporter.GetBuildingAt(i));
    return buildings;
}

// Gives a polygon as a JSON array of [x,y,z] triples that Python can load as it stands; a polygon
// without points gives "[]". A coordinate that is not finite would print as a word JSON does not
// know.
std::string pointsJson(const TPolygon3D& Apolygon) {
    std::ostringstream text;
    // Seventeen significant digits bring a double back unchanged from its text. The default of six
    // would turn 5700000.25 into 5.7e+06 and spoil the comparison of areas.
    text.precision(17);
    text << "[";
    for (int32_t i = 0; i < Apolygon.GetNumPoints(); ++i) {
        const TFloat3d p = Apolygon.GetPointAt(i);
        text << (i ? "," : "") << "[" << p.x << "," << p.y << "," << p.z << "]";
    }
    return text.str() + "]";
}

// The getter comes in as a member pointer so that ground, wall and roof faces share this code.
// Faces 0 to Acount - 1 are dereferenced unchecked, and a getter may answer null past the end, so
// Acount must not exceed the building's number of faces of that kind.
std::string facesJson(const TBuilding& Abuilding, int32_t Acount,
                      std::unique_ptr<TPolygon3D> (TBuilding::*Aget)(int32_t) const) {
    std::string text = "[";
    for (int32_t i = 0; i < Acount; ++i)
        text += (i ? "," : "") + pointsJson(*(Abuilding.*Aget)(i));
    return text + "]";
}

// Every triangle of the wall and roof geometries and of the tessellated ground faces, as an
// ASCII STL file.
std::string writeHull(const test::TTempDir& Adir, const std::string& Aname, const TBuilding& Abuilding,
                      TMorvexBuildingModeller& Amodeller) {
    std::ostringstream stl;
    stl.precision(17);
    stl << "solid hull\n";
    // Writes one STL facet. The normal is left at zero, so the order of the three corners alone
    // says which way the facet faces; callers must keep the order they get from the geometry.
    auto triangle = [&](const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
        stl << "facet normal 0 0 0\nouter loop\n";
        for (const TFloat3d* p : {&Aa, &Ab, &Ac})
            stl << "vertex " << p->x << " " << p->y << " " << p->z << "\n";
        stl << "endloop\nendfacet\n";
    };
    // Walls and roof are separate geometries with vertex lists of their own, so the vertex lookup
    // is made anew for each of the two.
    for (bool roof : {false, true}) {
        auto geometry = roof ? Amodeller.GetRoof() : Amodeller.GetWall();
        // Fetches a position by its index in the whole geometry. Normal and texture coordinates
        // have to be received because the getter fills them too, but STL has no use for them here.
        auto vertex = [&](int32_t Aindex) {
            TFloat3d p{};
            double nx, ny, nz, u, v;
            geometry->GetVertexAt(p.x, p.y, p.z, nx, ny, nz, u, v, Aindex);
            return p;
        };
        for (int32_t f = 0; f < geometry->GetNumFaces(); ++f) {
            auto face = geometry->GetFaceAt(f);
            for (int32_t t = 0; t < face->GetNumTriangles(); ++t) {
                int32_t a = 0, b = 0, c = 0;
                // The triangle's indices point into the geometry's shared vertex list, not into a
                // list of the face, which is why they go straight to the lookup above.
                face->GetTriangleIndicesAt(a, b, c, t);
                triangle(vertex(a), vertex(b), vertex(c));
            }
        }
    }
    // Ground faces with their holes, which the binding's polygons do not carry: taken from the
    // engine's building itself.
    for (const auto& ground : morvex::buildingOf(Abuilding.m_classID)->faces(morvex::TFaceKind::Ground)) {
        // The outer ring goes first and its holes follow. The direction {0, 0, -1} points out of
        // the building at its underside, so the ground turns consistently with the walls. These
        // faces stand at the building's own height: a modeller that was panned or set to another
        // ground height would leave a gap between its walls and this ground.
        std::vector<morvex::TContour> contours{ground.outer};
        contours.insert(contours.end(), ground.holes.begin(), ground.holes.end());
        const auto tessellation = morvex::tessellate(contours, {0, 0, -1});
        for (const auto& t : tessellation.triangles) {
            const auto& a = tessellation.points[t[0]];
            const auto& b = tessellation.points[t[1]];
            const auto& c = tessellation.points[t[2]];
            triangle({a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z});
        }
    }
    stl << "endsolid hull\n";
    return Adir.write(Aname, stl.str());
}

// admesh's findings on a hull: whether it is one closed, consistently turned part, and its
// volume.
struct THullReport {
    // Both numbers come from admesh; the volume means something only when the hull is closed, so
    // tests check the flag first. The full report is kept for the failure message.
    bool closed = false;
    double volume = 0;
    std::string text;
};

THullReport judgeHull(const std::string& Astl) {
    THullReport report;
    report.text = test::runCommand("admesh " + test::shellQuote(Astl));
    // Finds the label, then the first colon behind it, and reads the number that follows; "Volume
    // : 450.0" gives 450. Parsing stops at the first character that is no part of the number, so a
    // further column on the line does no harm. A missing label gives -1, which equals neither 0
    // nor 1 and therefore makes the hull count as not closed.
    auto number = [&](const std::string& Alabel) {
        const size_t at = report.text.find(Alabel);
        if (at == std::string::npos)
            return -1.0;
        const size_t colon = report.text.find(':', at);
        return std::stod(report.text.substr(colon + 1));
    };
    // admesh repairs what it can while it reads, so a sound result alone proves little. The counts
    // of reversed, added and fixed elements must be zero as well, which shows that the hull needed
    // no repair. A single part rules out walls standing apart from their ground or roof.
    report.closed = number("Total disconnected facets") == 0 && number("Facets reversed") == 0 &&
                    number("Backwards edges") == 0 && number("Number of parts") == 1 &&
                    number("Facets added") == 0 && number("Edges fixed") == 0;
    report.volume = number("Volume");
    return report;
}

// The import is dumped as JSON and compared in Python with expected.json. The script pairs
// buildings with zip, which stops at the shorter list, so the count of five checked first is what
// catches a building that was not imported.
TEST(BuildingImport, CityGmlFixturesReadAsWritten) {
    TCityFixture fixture;
    auto importer = importCity(fixture.city());
    ASSERT_NE(importer, nullptr);
    auto system = importer->TryGetGeoSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetEpsgCode(), 25832);
    const auto buildings = buildingsOf(*importer);
    ASSERT_EQ(buildings.size(), 5u);

    std::string json = "[";
    for (size_t i = 0; i < buildings.size(); ++i) {
        const TBuilding& b = *buildings[i];
        // The object is put together by hand and its texts are not escaped, so names and addresses
        // in the fixtures must hold no quotes or backslashes. A building without a function writes
        // null, which Python loads as None, just as a null in expected.json.
        json += (i ? "," : "") + std::string("{\"uuid\":\"") + guidToStr(b.GetUniqueID(), false) +
                "\",\"id\":\"" + b.GetCgmlID() + "\",\"name\":\"" + b.GetGenericName() + "\",\"address\":\"" +
                b.GetAddress() +
                "\",\"function\":" + (b.GetHasADVFunction() ? std::to_string(b.GetADVFunction()) : "null") +
                ",\"garage\":" + (b.IsGarage() ? "true" : "false") + ",\"counts\":[" +
                std::to_string(b.GetNumGroundFaces()) + "," + std::to_string(b.GetNumWallFaces()) + "," +
                std::to_string(b.GetNumRoofFaces()) +
                "],\"ground\":" + facesJson(b, b.GetNumGroundFaces(), &TBuilding::GetGroundFaceAt) + "}";
    }
    json += "]";
    const std::string found = fixture.dir.write("found.json", json);
    // Each ground face against the footprint written: the same outer ring up to 1e-9 of its
    // area (shapely), turned downwards; the rest as written.
    const std::string verdict = test::runPython(R"(
import json, sys
from shapely.geometry import Polygon
expected = json.load(open(sys.argv[1]))["buildings"]
found = json.load(open(sys.argv[2]))
bad = []
for e, f in zip(expected, found):
    for key in ("uuid", "id", "name", "address", "function", "counts"):
        if e[key] != f[key]:
            bad.append((e["id"], key, e[key], f[key]))
    if f["garage"] != (e["function"] == 2463):
        bad.append((e["id"], "garage"))
    for want, got in zip(e["ground"], f["ground"]):
        a, b = Polygon(want), Polygon([(x, y) for x, y, _ in got])
        if a.symmetric_difference(b).area > 1e-9 * a.area:
            bad.append((e["id"], "ground"))
        if b.exterior.is_ccw:
            bad.append((e["id"], "ground turns upwards"))
print(bad)
)",
                                                {fixture.dir.file("expected.json"), found});
    // The script prints its list of mismatches, each with the building's id and mostly the key
    // that differs, so a failure here names its cause. The newline comes from print.
    EXPECT_EQ(verdict, "[]\n");

    // ogrinfo finds the same buildings with an id.
    std::set<std::string> listed, read;
    // A second reader's view of the same file, taken from its text listing.
    std::istringstream ogr(test::runCommand("ogrinfo -ro -al -q " + test::shellQuote(fixture.city())));
    // The marker "gml_id (String) = " is 18 characters long, so the id starts 18 behind its
    // position: "gml_id (String) = BLD_LOD1" gives "BLD_LOD1".
    for (std::string line; std::getline(ogr, line);)
        if (const size_t at = line.find("gml_id (String) = ");
            at != std::string::npos && line.find("OGRFeature") == std::string::npos)
            listed.insert(line.substr(at + 18));
    // A building without gml:id reports an empty text and is skipped, which is how five buildings
    // give the four ids expected below.
    for (const auto& b : buildings)
        if (!b->GetCgmlID().empty())
            read.insert(b->GetCgmlID());
    // ogrinfo lists this id as well, but it is not among the ids the importer gives its buildings.
    // The comparison below runs from the ids read to the ids listed, so further ids found by
    // ogrinfo do not fail the test.
    listed.erase("BLD_PART_P");
    EXPECT_EQ(read, std::set<std::string>({"BLD_LOD1", "BLD_LOD2", "BLD_PART", "BLD_COURT"}));
    for (const std::string& id : read)
        EXPECT_TRUE(listed.count(id)) << id;
}

// The file is imported twice: the first copy moves to a zero point derived from its own
// coordinates, the second to one fixed by a settings file. Because both come from the same
// document, a corner taken from one serves as the reference for the other.
TEST(BuildingImport, ImportsAreStableAndMoveToTheirZeroPoint) {
    TCityFixture fixture;
    auto first = importCity(fixture.city());
    auto second = importCity(fixture.city());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (int32_t i = 0; i < first->GetNumBuildings(); ++i)
        EXPECT_EQ(first->GetBuildingAt(i)->GetUniqueID(), second->GetBuildingAt(i)->GetUniqueID());

    // Without settings the zero point is the whole metre at or below the lowest x and y.
    double minX = 1e300, minY = 1e300;
    // Pairs the count and the getter of each kind of face, so one loop covers ground, walls and
    // roofs. The minimum has to include them all, since a wall or roof may reach further out than
    // the ground.
    for (const auto& b : buildingsOf(*first))
        for (auto [count, get] : {std::pair{b->GetNumGroundFaces(), &TBuilding::GetGroundFaceAt},
                                  {b->GetNumWallFaces(), &TBuilding::GetWallFaceAt},
                                  {b->GetNumRoofFaces(), &TBuilding::GetRoofFaceAt}})
            for (int32_t f = 0; f < count; ++f) {
                auto face = ((*b).*get)(f);
                for (int32_t i = 0; i < face->GetNumPoints(); ++i) {
                    minX = std::min(minX, face->GetPointAt(i).x);
                    minY = std::min(minY, face->GetPointAt(i).y);
                }
            }
    // Must be read before SetToZero, which changes the coordinates of the buildings themselves.
    // The corner is used again further down as the unmoved position for the second import.
    const TFloat3d before = first->GetBuildingAt(0)->GetGroundFaceAt(0)->GetPointAt(0);
    TFloat3d zero{};
    // Does two things: it reports the zero point through its argument and subtracts it from the
    // faces. A lowest x of 500012.7 gives a zero x of 500012, and a corner there then reads 0.7.
    // The height keeps its values because z is 0.
    first->SetToZero(zero);
    EXPECT_EQ(zero.x, std::floor(minX));
    EXPECT_EQ(zero.y, std::floor(minY));
    EXPECT_EQ(zero.z, 0);
    const TFloat3d after = first->GetBuildingAt(0)->GetGroundFaceAt(0)->GetPointAt(0);
    EXPECT_DOUBLE_EQ(after.x, before.x - zero.x);
    EXPECT_DOUBLE_EQ(after.y, before.y - zero.y);

    // A settings file fixes the zero point, the reference system and the terrain placement.
    const std::string settings =
        fixture.dir.write("city.settings.xml",
                          "<buildingSettings zeroX=\"500000\" zeroY=\"5700000\" zeroZ=\"40\" epsg=\"25833\" "
                          "placedOnDTM=\"true\" roofOverhang=\"0.4\"/>");
    TLocation location(settings);
    // Settings are read into the second importer before it is moved; the SetToZero that follows
    // then takes its zero point from them instead of from the lowest corner.
    ASSERT_TRUE(second->TryHandleSettingsFile(&location));
    // The variable still holds the first importer's zero point, so the expected values below show
    // that it was overwritten.
    second->SetToZero(zero);
    EXPECT_EQ(zero.x, 500000.0);
    EXPECT_EQ(zero.z, 40.0);
    EXPECT_EQ(second->TryGetGeoSystem()->GetEpsgCode(), 25833);
    EXPECT_TRUE(second->GetBuildingAt(1)->GetIsPlacedOnDTM());
    EXPECT_DOUBLE_EQ(second->GetBuildingAt(1)->GetRoofOverhang(), 0.4);
    // The reference corner was taken from the first import before that one moved; with zeroZ at 40
    // the second import's corner must lie exactly 40 lower.
    EXPECT_DOUBLE_EQ(second->GetBuildingAt(0)->GetGroundFaceAt(0)->GetPointAt(0).z, before.z - 40);

    // The list's transformation moves every corner; no transformer refuses.
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    // The translation 10, 20, 30 stands in elements 12 to 14, the last row, so a point is
    // multiplied from the left as a row: x becomes x + 10 and z becomes z + 30. The create
    // function gives a bare reference, which adoptRef wraps so that nothing here has to release
    // it.
    auto mover = adoptRef<TEngineTransformer>(mvx_MatrixD44Transformer_Create(matrix));
    // Read after the move to the zero point and before the transformation, so that the difference
    // to the later reading is the matrix alone.
    const TFloat3d moved = second->GetBuildingAt(0)->GetGroundFaceAt(0)->GetPointAt(0);
    ASSERT_TRUE(second->TryTransform(mover.get()));
    const TFloat3d shifted = second->GetBuildingAt(0)->GetGroundFaceAt(0)->GetPointAt(0);
    EXPECT_DOUBLE_EQ(shifted.x, moved.x + 10);
    EXPECT_DOUBLE_EQ(shifted.z, moved.z + 30);
    EXPECT_FALSE(second->TryTransform(nullptr));
}

// A document of several megabytes is read in pieces side by side: the buildings come in the
// file's order, whole, and those without gml:id are numbered through the whole file.
TEST(BuildingImport, LargeDocumentsReadInPiecesKeepTheFilesOrder) {
    test::TTempDir dir;
    constexpr int32_t COUNT = 150;
    // The count as second argument makes the script write bench.gml, the generated city this test
    // reads.
    test::runCommand("/usr/bin/python3 " + test::shellQuote(FIXTURE_SCRIPT) + " " + dir.path() + " " +
                     std::to_string(COUNT));
    const std::string withIds = test::readFile(dir.file("bench.gml"));
    // 3 << 19 is 1572864 bytes, one and a half mebibytes. A smaller document might be read in one
    // go, and the test would then say nothing about the order of pieces.
    ASSERT_GT(withIds.size(), size_t{3} << 19) << "more than one piece";
    std::string withoutIds;
    const std::string head = "<bldg:Building gml:id=\"";
    // Copies the document while replacing each building's start tag by a bare one. Everything up
    // to the tag's closing bracket is dropped, the id with it.
    for (size_t at = 0;;) {
        const size_t found = withIds.find(head, at);
        // After the last building find gives npos; the length npos - at is then larger than what
        // remains, and substr cuts it to the rest of the text. The tail is therefore appended
        // before the loop ends.
        withoutIds += withIds.substr(at, found - at);
        if (found == std::string::npos)
            break;
        withoutIds += "<bldg:Building>";
        at = withIds.find('>', found) + 1;
    }
    for (const bool ids : {true, false}) {
        SCOPED_TRACE(ids ? "with ids" : "without ids");
        // The name b.gml is part of the check, because the identity of a building without gml:id
        // is made from its file's name.
        auto importer = importCity(dir.write(ids ? "a.gml" : "b.gml", ids ? withIds : withoutIds));
        ASSERT_NE(importer, nullptr);
        ASSERT_EQ(importer->GetNumBuildings(), COUNT);
        for (int32_t i = 0; i < COUNT; ++i) {
            auto b = importer->GetBuildingAt(i);
            const std::string id = "BENCH_" + std::to_string(i);
            EXPECT_EQ(b->GetCgmlID(), ids ? id : "");
            // With an id the identity is made from the id, otherwise from file name and position:
            // building 7 of the second document gets the one of "b.gml#7". If a piece counted from
            // its own first building, identities would repeat and fail here.
            EXPECT_EQ(b->GetUniqueID(), morvex::nameBasedGuid(ids ? id : "b.gml#" + std::to_string(i)));
            EXPECT_EQ(b->GetGenericName(), "Haus " + std::to_string(i));
            EXPECT_EQ(b->GetAddress(), "Ringstraße " + std::to_string(i + 1) + ", 12345 Musterstadt");
            EXPECT_EQ(b->GetNumGroundFaces(), 1);
            EXPECT_EQ(b->GetNumWallFaces(), 24);
            EXPECT_EQ(b->GetNumRoofFaces(), 1);
        }
    }
}

// Each case is written over the previous one and offered to the same importer, so a refusal must
// also leave the importer as it was.
TEST(BuildingImport, SettingsFilesThatAreDamagedAreRefused) {
    test::TTempDir dir;
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"empty", ""},
        {"no xml", "zero=1"},
        {"other root", "<settings epsg=\"25832\"/>"},
        {"half a zero point", "<buildingSettings zeroX=\"1\" zeroY=\"2\"/>"},
        {"nan", "<buildingSettings zeroX=\"nan\" zeroY=\"2\" zeroZ=\"3\"/>"},
        {"1e300", "<buildingSettings zeroX=\"1e300\" zeroY=\"2\" zeroZ=\"3\"/>"},
        {"fractional code", "<buildingSettings epsg=\"258.5\"/>"},
        {"negative overhang", "<buildingSettings roofOverhang=\"-1\"/>"},
        {"word for a flag", "<buildingSettings placedOnDTM=\"yes\"/>"},
        {"cut", "<buildingSettings epsg=\"25832\""},
    };
    TCityFixture fixture;
    auto importer = importCity(fixture.city());
    ASSERT_NE(importer, nullptr);
    for (const auto& c : cases) {
        TLocation location(dir.write("s.settings.xml", c.text));
        EXPECT_FALSE(importer->TryHandleSettingsFile(&location)) << c.name;
    }
    // The document's own reference system still stands after the refusals, so no case replaced it
    // on its way to being refused.
    EXPECT_EQ(importer->TryGetGeoSystem()->GetEpsgCode(), 25832);
}

TEST(BuildingImport, DamagedCityGmlGivesNothingOrLeavesTheBrokenFaceOut) {
    TCityFixture fixture;
    const std::string city = test::readFile(fixture.city());
    // The document type case names this file as an external entity. Its content is a text that
    // could not come from the fixtures.
    const std::string marker = fixture.dir.write("marker.txt", "SECRET-MARKER-61");
    // Changes the first occurrence in a copy of the city. Afrom must occur in it: otherwise find
    // gives npos and replace throws std::out_of_range, which ends the test instead of running a
    // case on unchanged text.
    auto replaced = [&](const std::string& Afrom, const std::string& Ato) {
        std::string text = city;
        text.replace(text.find(Afrom), Afrom.size(), Ato);
        return text;
    };
    // The LOD1 house's first wall written with two corners, with NaN or with 1e300 (its
    // ground face would come back from the roof).
    const std::string tag = "<gml:posList srsDimension=\"3\">";
    // The second posList of the document is the one wanted: the inner find locates the first, the
    // outer one starts a character behind it. Adding the tag's length leaves the offset at the
    // first coordinate.
    const size_t posList = city.find(tag, city.find(tag) + 1) + tag.size();
    const std::string firstFace = city.substr(posList, city.find('<', posList) - posList);
    std::istringstream corners(firstFace);
    // Splits the coordinates at white space into x, y, z, x, y, z and so on, so entries 0 to 5 are
    // the ring's first two corners.
    std::vector<std::string> numbers{std::istream_iterator<std::string>(corners), {}};
    // First corner, second corner, first corner again: a ring that is properly closed and has
    // three points, yet just two different corners.
    const std::string twoCorners = numbers[0] + " " + numbers[1] + " " + numbers[2] + " " + numbers[3] + " " +
                                   numbers[4] + " " + numbers[5] + " " + numbers[0] + " " + numbers[1] + " " +
                                   numbers[2];
    std::string deep =
        "<?xml version=\"1.0\"?><core:CityModel xmlns:core=\"http://www.opengis.net/citygml/2.0\">";
    // A hundred thousand elements are opened and none is closed. A reader that went one call
    // deeper for each level could run out of stack before it noticed the missing end tags.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // The new document type replaces the original declaration: the copy is cut at its root
    // element. The offset found in the unchanged city fits the changed copy too, because the
    // replaced name stands behind the start of the root.
    const std::string entity =
        "<?xml version=\"1.0\"?><!DOCTYPE core:CityModel [<!ENTITY leak SYSTEM \"file://" + marker + "\">]>" +
        replaced("<gml:name>Rathaus</gml:name>", "<gml:name>&leak;</gml:name>")
            .substr(city.find("<core:CityModel"));
    const struct {
        std::string name;
        std::string text;
        int lod1Faces; // faces of the LOD1 house; -1: nothing is read; 0: nothing or no building
    } cases[] = {
        {"empty", "", -1},
        {"not xml", "Gebäude 2 ist kein Dokument", -1},
        {"unknown namespace", "<?xml version=\"1.0\"?><x:Stadt xmlns:x=\"urn:unknown\"><x:Haus/></x:Stadt>",
         -1},
        {"ring of two corners", replaced(firstFace, twoCorners), 8},
        {"NaN", replaced(firstFace, "nan" + firstFace.substr(firstFace.find(' '))), 8},
        {"1e300", replaced(firstFace, "1e300" + firstFace.substr(firstFace.find(' '))), 8},
        {"deep nesting", deep, -1},
        {"document type naming a file", entity, -1},
        // Well nested, yet no XML: the reader would keep what it built before it stopped.
        {"a byte that is no UTF-8 in a name", replaced("gml:id=\"BLD_LOD1\"", "gml:i\xff=\"BLD_LOD1\""), -1},
        {"a control character", replaced("Rathaus", "Rat\x01haus"), -1},
        {"an unknown reference", replaced("Rathaus", "Rat&haus;"), -1},
        {"a prefix bound to nothing", replaced("<gml:name>Rathaus</gml:name>", "<q:name>Rathaus</q:name>"),
         -1},
        {"an attribute twice", replaced("gml:id=\"BLD_LOD1\"", "gml:id=\"BLD_LOD1\" gml:id=\"B\""), -1},
        {"an attribute without quotes", replaced("gml:id=\"BLD_LOD1\"", "gml:id=BLD_LOD1"), -1},
        {"text after the root", city + "x", -1},
        {"a second envelope",
         replaced("</gml:boundedBy>", "</gml:boundedBy>" + city.substr(city.find("<gml:boundedBy>"),
                                                                       city.find("</gml:boundedBy>") + 16 -
                                                                           city.find("<gml:boundedBy>"))),
         -1},
        // What XML allows still reads.
        {"byte-order mark, comment, character data and references",
         "\xEF\xBB\xBF" + replaced("<gml:name>Rathaus</gml:name>",
                                   "<!-- Rathaus --><gml:name><![CDATA[Rat]]>haus&#252;&amp;</gml:name>"),
         9},
        {"Latin-1", replaced("Rathaus", "Rath\xe4us").replace(city.find("UTF-8"), 5, "ISO-8859-1"), 9},
    };
    // The whole house has 9 faces, as the cases XML allows show. An 8 therefore means that exactly
    // the damaged wall is missing while the rest of the house was kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto importer = importCity(fixture.dir.write("damaged.gml", c.text));
        if (c.lod1Faces < 0) {
            EXPECT_EQ(importer, nullptr);
            continue;
        }
        if (c.lod1Faces == 0) {
            if (!importer)
                continue; // a reader may also refuse the whole document
            EXPECT_EQ(importer->GetNumBuildings(), 0);
            continue;
        }
        ASSERT_NE(importer, nullptr);
        auto house = importer->GetBuildingAt(0);
        EXPECT_EQ(house->GetCgmlID(), "BLD_LOD1");
        // Summed over the three kinds, because the cases are about how many faces survive, not how
        // they are sorted.
        EXPECT_EQ(house->GetNumGroundFaces() + house->GetNumWallFaces() + house->GetNumRoofFaces(),
                  c.lod1Faces);
    }
    // Documents cut at every tenth: nothing, or buildings whose texts hold no marker and whose
    // faces are whole rings.
    for (int tenth = 1; tenth < 10; ++tenth) {
        // Cuts at 10 to 90 per cent of the bytes, wherever that falls: in a tag, a number or a
        // text. Refusing the document is as good an answer as returning whole rings.
        auto importer = importCity(fixture.dir.write("cut.gml", city.substr(0, city.size() * tenth / 10)));
        if (!importer)
            continue;
        for (const auto& b : buildingsOf(*importer))
            for (int32_t f = 0; f < b->GetNumWallFaces(); ++f)
                EXPECT_GE(b->GetWallFaceAt(f)->GetNumPoints(), 3);
    }
}

// A LoD2 building in the usual form: its solid names the polygons of its wall, roof and
// ground surfaces by xlink:href. Each polygon becomes one face, of its surface's kind, and
// a polygon the solid names twice still counts once.
TEST(BuildingImport, CityGmlPolygonsNamedByReferenceCountOnce) {
    test::TTempDir dir;
    // A polygon with an id of its own, so that the solid can name it by reference.
    auto polygon = [](const std::string& Aid, const std::string& Acorners) {
        return "<gml:Polygon gml:id=\"" + Aid +
               "\"><gml:exterior><gml:LinearRing><gml:posList srsDimension=\"3\">" + Acorners +
               "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon>";
    };
    auto surface = [&](const std::string& Akind, const std::string& Aid, const std::string& Acorners) {
        return "<bldg:boundedBy><bldg:" + Akind +
               "><bldg:lod2MultiSurface><gml:MultiSurface><gml:surfaceMember>" + polygon(Aid, Acorners) +
               "</gml:surfaceMember></gml:MultiSurface></bldg:lod2MultiSurface></bldg:" + Akind +
               "></bldg:boundedBy>";
    };
    // A box of 10 × 8 × 6 m: four walls, a roof and the ground, turned outwards.
    const std::vector<std::tuple<std::string, std::string, std::string>> faces = {
        {"WallSurface", "w1", "0 0 0 10 0 0 10 0 6 0 0 6 0 0 0"},
        {"WallSurface", "w2", "10 0 0 10 8 0 10 8 6 10 0 6 10 0 0"},
        {"WallSurface", "w3", "10 8 0 0 8 0 0 8 6 10 8 6 10 8 0"},
        {"WallSurface", "w4", "0 8 0 0 0 0 0 0 6 0 8 6 0 8 0"},
        {"RoofSurface", "r1", "0 0 6 10 0 6 10 8 6 0 8 6 0 0 6"},
        {"GroundSurface", "g1", "0 0 0 0 8 0 10 8 0 10 0 0 0 0 0"},
    };
    std::string members;
    std::string bounded;
    for (const auto& [kind, id, corners] : faces) {
        // Two texts grow side by side: the solid's list of references and the surfaces that hold
        // the polygons with their kinds.
        members += "<gml:surfaceMember xlink:href=\"#" + id + "\"/>";
        bounded += surface(kind, id, corners);
    }
    // The seventh reference for six polygons; counting references instead of polygons would give
    // five walls.
    members += "<gml:surfaceMember xlink:href=\"#w1\"/>";
    // The solid stands in front of the surfaces, so its references come before the polygons they
    // name. The reader cannot resolve them in one pass over what it has seen so far.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<core:CityModel xmlns:core=\"http://www.opengis.net/citygml/2.0\" "
        "xmlns:bldg=\"http://www.opengis.net/citygml/building/2.0\" xmlns:gml=\"http://www.opengis.net/gml\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><core:cityObjectMember><bldg:Building gml:id=\"B1\">"
        "<bldg:lod2Solid><gml:Solid><gml:exterior><gml:CompositeSurface>" +
        members + "</gml:CompositeSurface></gml:exterior></gml:Solid></bldg:lod2Solid>" + bounded +
        "</bldg:Building></core:cityObjectMember></core:CityModel>";
    auto importer = importCity(dir.write("xlinks.gml", text));
    ASSERT_NE(importer, nullptr);
    ASSERT_EQ(importer->GetNumBuildings(), 1);
    const auto house = importer->GetBuildingAt(0);
    EXPECT_EQ(house->GetNumWallFaces(), 4);
    EXPECT_EQ(house->GetNumRoofFaces(), 1);
    EXPECT_EQ(house->GetNumGroundFaces(), 1);
}

// The lines of the log that name a file.
std::vector<std::string> linesNaming(const test::TLogLines& Alog, const std::string& Afile) {
    std::vector<std::string> lines;
    // Keeps the order in which the lines were logged, which the tests below compare too. Matching
    // on the full path keeps the lines of other files out.
    std::copy_if(Alog.lines.begin(), Alog.lines.end(), std::back_inserter(lines),
                 [&](const std::string& Aline) { return Aline.find(Afile) != std::string::npos; });
    return lines;
}

// Buildings losing polygons and holes: two walls of two corners, a wall of no area beside a
// roof hole of two corners (in a building without gml:id), and a corner that is no number in
// the last building, read in a piece of its own behind large sound buildings. Each such
// building gives one line naming the file, the building and what it lost, counted; the lines
// come in file order however the pieces were read; sound buildings, and the fixtures' city,
// give none and keep all their faces.
TEST(BuildingImport, CityGmlFacesLeftOutAreNamedOncePerBuildingWithTheirFile) {
    test::TTempDir dir;
    // The ring is written just as given. Without a hole the interior element is left out
    // completely, so a sound face does not carry an empty ring.
    auto surface = [](const std::string& Akind, const std::string& Aouter, const std::string& Ahole = "") {
        return "<bldg:boundedBy><bldg:" + Akind +
               "><bldg:lod2MultiSurface><gml:MultiSurface><gml:surfaceMember><gml:Polygon><gml:exterior>"
               "<gml:LinearRing><gml:posList srsDimension=\"3\">" +
               Aouter + "</gml:posList></gml:LinearRing></gml:exterior>" +
               (Ahole.empty() ? ""
                              : "<gml:interior><gml:LinearRing><gml:posList srsDimension=\"3\">" + Ahole +
                                    "</gml:posList></gml:LinearRing></gml:interior>") +
               "</gml:Polygon></gml:surfaceMember></gml:MultiSurface></bldg:lod2MultiSurface></bldg:" +
               Akind + "></bldg:boundedBy>";
    };
    const std::string wall1 = surface("WallSurface", "0 0 0 10 0 0 10 0 6 0 0 6 0 0 0");
    const std::string wall2 = surface("WallSurface", "10 0 0 10 8 0 10 8 6 10 0 6 10 0 0");
    const std::string roof = surface("RoofSurface", "0 0 6 10 0 6 10 8 6 0 8 6 0 0 6");
    const std::string ground = surface("GroundSurface", "0 0 0 0 8 0 10 8 0 10 0 0 0 0 0");
    // Closed, but from (0, 0, 0) to (10, 0, 0) and back: three points and two different corners.
    const std::string twoCorners = surface("WallSurface", "0 0 0 10 0 0 0 0 0");
    auto building = [](const std::string& Aid, const std::string& Afaces, const std::string& Apadding = "") {
        return "<core:cityObjectMember>" + Apadding + "<bldg:Building" +
               (Aid.empty() ? "" : " gml:id=\"" + Aid + "\"") + ">" + Afaces +
               "</bldg:Building></core:cityObjectMember>";
    };
    // The third building has no id, so its line can name it by position only. Its first wall runs
    // through (0, 0, 0), (1, 0, 0) and (2, 0, 0), three corners on one line and therefore without
    // area; its roof is sound apart from the hole.
    std::string members =
        building("SOUND", wall1 + wall2 + roof + ground) +
        building("TWO", twoCorners + wall1 + twoCorners + roof + ground) +
        building("", surface("WallSurface", "0 0 0 1 0 0 2 0 0 0 0 0") + wall1 +
                         surface("RoofSurface", "0 0 6 10 0 6 10 8 6 0 8 6 0 0 6", "1 1 6 2 2 6 1 1 6") +
                         ground);
    // Comments of half a megabyte make the document be read in several pieces side by side.
    const std::string padding = "<!--" + std::string(size_t{1} << 19, 'x') + "-->";
    // Six comments of 512 KiB make three mebibytes. They stand in front of the buildings they
    // belong to, so the last building lies far behind the first three.
    for (int i = 0; i < 6; ++i)
        members += building("PAD" + std::to_string(i), wall1 + roof + ground, padding);
    // This building brings a sound wall, a wall with a corner that is no number, and a roof, but
    // no ground.
    members += building("LAST", wall1 + surface("WallSurface", "nan 0 0 10 0 0 10 0 6 0 0 6 0 0 0") + roof);
    const std::string path =
        dir.write("leaky.gml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<core:CityModel xmlns:core=\"http://www.opengis.net/citygml/2.0\" "
                               "xmlns:bldg=\"http://www.opengis.net/citygml/building/2.0\" "
                               "xmlns:gml=\"http://www.opengis.net/gml\">" +
                                   members + "</core:CityModel>");
    // Started before the import, so that the lines the import writes are caught.
    const auto log = test::TLogLines::start();
    auto importer = importCity(path);
    ASSERT_NE(importer, nullptr);
    ASSERT_EQ(importer->GetNumBuildings(), 10);
    std::vector<int32_t> faces;
    for (const auto& b : buildingsOf(*importer))
        faces.push_back(b->GetNumGroundFaces() + b->GetNumWallFaces() + b->GetNumRoofFaces());
    // SOUND keeps its 4. TWO loses two of five faces, and the third building loses one of four,
    // its roof staying although the hole is gone. LAST was written without ground and loses a
    // wall, yet has 3: wall, roof and a ground face the importer adds.
    EXPECT_EQ(faces, (std::vector<int32_t>{4, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
    const std::string file = "CityGML file " + path + ": ";
    const std::string ring = "with fewer than three corners or a corner off the map";
    // Buildings count from 1 in the log, and the number in brackets is how many rings shared the
    // reason. Comparing the whole list also proves that SOUND and the padded buildings were not
    // reported.
    EXPECT_EQ(linesNaming(*log, path),
              (std::vector<std::string>{
                  file + "building 2 (gml:id TWO): left out: polygon " + ring + " (2)",
                  file + "building 3: left out: polygon of no area (1); hole " + ring + " (1)",
                  file + "building 10 (gml:id LAST): left out: polygon " + ring + " (1)"}));
    // The fixtures' sound city gives none.
    TCityFixture fixture;
    // Logged into the same capture; the different path separates its lines from those of the leaky
    // file.
    ASSERT_NE(importCity(fixture.city()), nullptr);
    EXPECT_EQ(linesNaming(*log, fixture.city()), std::vector<std::string>{});
}

// BFX buildings losing faces and holes: a face whose outer ring has two corners, a face
// without an outer ring and a hole with a corner that is no number, all in the second
// building. One line names the file, the building and the counts; the first building is read
// whole and named nowhere.
TEST(BuildingImport, BfxFacesLeftOutAreNamedOncePerBuildingWithTheirFile) {
    test::TTempDir dir;
    // Four corners without repeating the first: rings in this format are written open, unlike the
    // posLists of CityGML.
    const std::string square = "<outer>0 0 0 10 0 0 10 0 6 0 0 6</outer>";
    const std::string path = dir.write(
        "leaky.bfx",
        "<bfx version=\"1\" epsg=\"25832\">"
        "<building cgmlId=\"SOUND\"><wall>" +
            square + "<inner>1 0 1 2 0 1 2 0 2</inner></wall><roof>" + square +
            "</roof></building>"
            "<building cgmlId=\"DAMAGED\"><wall>" +
            square + "<inner>1 0 1 nan 0 1 2 0 2</inner></wall><wall><outer>1 2 3 4 5 6</outer></wall>" +
            "<wall><inner>1 0 1 2 0 1 2 0 2</inner></wall><roof>" + square + "</roof></building></bfx>");
    const auto log = test::TLogLines::start();
    TLocation location(path);
    auto importer = TBuildingImporter::Factory::TryImportBFX(&location);
    ASSERT_NE(importer, nullptr);
    ASSERT_EQ(importer->GetNumBuildings(), 2);
    EXPECT_EQ(importer->GetBuildingAt(0)->GetNumWallFaces(), 1);
    EXPECT_EQ(importer->GetBuildingAt(0)->GetWallFaceAt(0)->GetNumPoints(), 4);
    // Of the three walls written, the first stays and loses just its hole, the second has two
    // corners and the third has no outer ring, so one is left.
    EXPECT_EQ(importer->GetBuildingAt(1)->GetNumWallFaces(), 1);
    EXPECT_EQ(importer->GetBuildingAt(1)->GetNumRoofFaces(), 1);
    const std::string corners = "with fewer than three corners, or a corner that is no number or off the map";
    // The file gives no uniqueId, so the importer assigned one; it is read back from the building
    // to build the expected line. The hole is reported first, then the two kinds of lost faces.
    EXPECT_EQ(linesNaming(*log, path),
              (std::vector<std::string>{
                  "BFX file " + path + ": building 2 (uniqueId " +
                  guidToStr(importer->GetBuildingAt(1)->GetUniqueID()) + "): left out: hole " + corners +
                  " (1); face whose outer ring has fewer than three corners, or a corner "
                  "that is no number or off the map (1); face without an outer ring (1)"}));
}

// Buildings known by their footprints alone (LoD0): with a measured height a prism of
// ground, walls and roof, without one a flat plan whose roof lies on its ground; roof edges
// are not read; a building part's height serves its own footprints; a footprint of a
// building with a solid of its own adds nothing. Areas and shapes judged by shapely, the
// prism's hull by admesh.
TEST(BuildingImport, FootprintsAloneStandAsPrismsOrFlatPlans) {
    test::TTempDir dir;
    // The dimension says how many numbers make a corner. With "2" a ring carries x and y alone,
    // and its footprint lies at height 0.
    auto posList = [](const std::string& Acorners, const std::string& Adimension = "3") {
        return "<gml:Polygon><gml:exterior><gml:LinearRing><gml:posList srsDimension=\"" + Adimension +
               "\">" + Acorners + "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon>";
    };
    auto lod0 = [](const std::string& Akind, const std::string& Apolygon) {
        return "<bldg:lod0" + Akind + "><gml:MultiSurface><gml:surfaceMember>" + Apolygon +
               "</gml:surfaceMember></gml:MultiSurface></bldg:lod0" + Akind + ">";
    };
    auto height = [](const std::string& Ametres) {
        return "<bldg:measuredHeight uom=\"m\">" + Ametres + "</bldg:measuredHeight>";
    };
    auto building = [](const std::string& Aid, const std::string& Abody) {
        return "<core:cityObjectMember><bldg:Building" + (Aid.empty() ? "" : " gml:id=\"" + Aid + "\"") +
               ">" + Abody + "</bldg:Building></core:cityObjectMember>";
    };
    auto part = [](const std::string& Abody) {
        return "<bldg:consistsOfBuildingPart><bldg:BuildingPart>" + Abody +
               "</bldg:BuildingPart></bldg:consistsOfBuildingPart>";
    };
    // An L of 60 m² turning clockwise at 12 m, 7.5 m high, its roof edge at 19 m.
    const std::string lShape = "0 0 12 0 9 12 4 9 12 4 4 12 10 4 12 10 0 12 0 0 12";
    // A plan of 6 x 5 m at 3 m given corner by corner, its roof edge at 6 m.
    std::string square = "<gml:Polygon><gml:exterior><gml:LinearRing>";
    for (const char* corner : {"20 0 3", "26 0 3", "26 5 3", "20 5 3", "20 0 3"})
        square += std::string("<gml:pos>") + corner + "</gml:pos>";
    square += "</gml:LinearRing></gml:exterior></gml:Polygon>";
    // The lambda is called on the spot so that the constant can be built with a loop. The six
    // polygons name no kind; the importer has to tell ground, walls and roof apart from their
    // geometry.
    const std::string box = "<bldg:lod1Solid><gml:Solid><gml:exterior><gml:CompositeSurface>" + [&] {
        std::string members;
        for (const char* face : {"40 0 0 40 4 0 44 4 0 44 0 0 40 0 0", "40 0 5 44 0 5 44 4 5 40 4 5 40 0 5",
                                 "40 0 0 44 0 0 44 0 5 40 0 5 40 0 0", "44 0 0 44 4 0 44 4 5 44 0 5 44 0 0",
                                 "44 4 0 40 4 0 40 4 5 44 4 5 44 4 0", "40 4 0 40 0 0 40 0 5 40 4 5 40 4 0"})
            members += "<gml:surfaceMember>" + posList(face) + "</gml:surfaceMember>";
        return members;
    }() + "</gml:CompositeSurface></gml:exterior></gml:Solid></bldg:lod1Solid>";
    // Both "L" and "FLAT" carry a roof edge at a height of its own, so a reader that used it would
    // give a roof at 19 or at 6 and fail the heights below.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<core:CityModel xmlns:core=\"http://www.opengis.net/citygml/2.0\" "
        "xmlns:bldg=\"http://www.opengis.net/citygml/building/2.0\" "
        "xmlns:gml=\"http://www.opengis.net/gml\">" +
        building("L", height("7.5") + lod0("FootPrint", posList(lShape)) +
                          lod0("RoofEdge", posList("-1 -1 19 11 -1 19 11 10 19 -1 10 19 -1 -1 19"))) +
        building("FLAT", lod0("FootPrint", square) +
                             lod0("RoofEdge", posList("20 0 6 26 0 6 26 5 6 20 5 6 20 0 6"))) +
        building("", height("4") + lod0("FootPrint", posList("30 0 36 0 30 8 30 0", "2"))) +
        building("PARTS",
                 height("10") +
                     part(height("6") + lod0("FootPrint", posList("0 20 0 5 20 0 5 25 0 0 25 0 0 20 0"))) +
                     part(lod0("FootPrint", posList("5 20 0 9 20 0 9 25 0 5 25 0 5 20 0")))) +
        building("SOLID", lod0("FootPrint", posList("40 0 0 44 0 0 44 4 0 40 4 0 40 0 0")) + box) +
        "</core:CityModel>";
    auto importer = importCity(dir.write("lod0.gml", text));
    ASSERT_NE(importer, nullptr);
    const auto buildings = buildingsOf(*importer);
    ASSERT_EQ(buildings.size(), 5u);
    struct TWant {
        const char* name;
        int32_t ground, walls, roofs;
        std::set<double> roofHeights;
    };
    // L has six corners, hence six walls, and its roof at 12 + 7.5 = 19.5. FLAT has no height, so
    // its roof lies at 3 without walls. The triangle at height 0 rises to 4. In PARTS the first
    // part uses its own 6 and the second the building's 10. SOLID has just its box, with the roof
    // at 5.
    const TWant wants[] = {{"L", 1, 6, 1, {19.5}},
                           {"FLAT", 1, 0, 1, {3}},
                           {"no id", 1, 3, 1, {4}},
                           {"PARTS", 2, 8, 2, {6, 10}},
                           {"SOLID", 1, 4, 1, {5}}};
    for (size_t i = 0; i < buildings.size(); ++i) {
        const TBuilding& b = *buildings[i];
        const TWant& want = wants[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(b.GetNumGroundFaces(), want.ground);
        EXPECT_EQ(b.GetNumWallFaces(), want.walls);
        EXPECT_EQ(b.GetNumRoofFaces(), want.roofs);
        // A set over the corners of the building's roof faces: one corner at another height would
        // add an element, so equality also shows that the roofs are level.
        std::set<double> roofHeights;
        for (int32_t r = 0; r < b.GetNumRoofFaces(); ++r) {
            auto roof = b.GetRoofFaceAt(r);
            for (int32_t k = 0; k < roof->GetNumPoints(); ++k)
                roofHeights.insert(roof->GetPointAt(k).z);
        }
        EXPECT_EQ(roofHeights, want.roofHeights);
    }
    // The plans as written, turned downwards, of the areas shapely gives.
    const std::string verdict =
        test::runPython(R"(
import json, sys
from shapely.geometry import Polygon
written = [[(0, 0), (0, 9), (4, 9), (4, 4), (10, 4), (10, 0)], [(20, 0), (26, 0), (26, 5), (20, 5)]]
for want, got in zip(written, json.loads(sys.argv[1])):
    a, b = Polygon(want), Polygon([(x, y) for x, y, _ in got[0]])
    print(round(b.area, 9), a.symmetric_difference(b).area < 1e-9, b.exterior.is_ccw)
)",
                        {"[" + facesJson(*buildings[0], 1, &TBuilding::GetGroundFaceAt) + "," +
                         facesJson(*buildings[1], 1, &TBuilding::GetGroundFaceAt) + "]"});
    // The L is 4 × 9 plus 6 × 4, together 60; the plan is 6 × 5 = 30. True says the shape matches
    // the one written, and False that the ring does not turn counter-clockwise from above, so it
    // faces down.
    EXPECT_EQ(verdict, "60.0 True False\n30.0 True False\n");
    // The prism closes for admesh, with the footprint's area times its height.
    auto modeller = TMorvexBuildingModeller::Factory::Get(buildings[0].get());
    modeller->Generate();
    // The modeller has been given no pan and no ground height, so its walls meet the ground that
    // writeHull takes from the building.
    const THullReport hull = judgeHull(writeHull(dir, "l.stl", *buildings[0], *modeller));
    EXPECT_TRUE(hull.closed) << hull.text;
    EXPECT_NEAR(hull.volume, 60 * 7.5, 1e-3);
    // The flat plan's roof covers the footprint.
    auto flat = TMorvexBuildingModeller::Factory::Get(buildings[1].get());
    flat->Generate();
    // With no height there is no solid to measure, so it is enough that the roof produced faces.
    EXPECT_GT(flat->GetRoof()->GetNumFaces(), 0);
}

TEST(BuildingModeller, ClosedHullsWithTheVolumesWritten) {
    TCityFixture fixture;
    auto importer = importCity(fixture.city());
    ASSERT_NE(importer, nullptr);
    TFloat3d zero{};
    // Moves the city close to the origin before it is measured. admesh keeps coordinates in single
    // precision, where neighbouring numbers near 5700000 lie half a metre apart, and corners would
    // shift or fall together.
    importer->SetToZero(zero);
    const std::string volumes = test::runPython(R"(
import json, sys
for b in json.load(open(sys.argv[1]))["buildings"]:
    print(b["volume"] if b["volume"] is not None else "open")
)",
                                                {fixture.dir.file("expected.json")});
    std::istringstream expected(volumes);
    for (int32_t i = 0; i < importer->GetNumBuildings(); ++i) {
        std::string volume;
        // Read for each building before a branch can skip it, so that the lines of Python's output
        // stay in step with the buildings.
        expected >> volume;
        auto building = importer->GetBuildingAt(i);
        auto modeller = TMorvexBuildingModeller::Factory::Get(building.get());
        ASSERT_NE(modeller, nullptr);
        // Each area gets a material of its own; every wall face must carry its area's one.
        std::vector<std::unique_ptr<TMaterial>> materials;
        for (int32_t a = 0; a < building->GetNumAreas(); ++a) {
            auto area = building->GetAreaAt(a);
            // Held in the vector so that the materials outlive this loop and still exist when
            // Generate runs.
            materials.push_back(TMaterial::Factory::Get("area-" + std::to_string(a)));
            modeller->SetUserSpecificMaterial(area.get(), materials.back().get());
        }
        // Comes after the materials were assigned, since the faces made here are the ones checked
        // for carrying them.
        modeller->Generate();
        auto wall = modeller->GetWall();
        ASSERT_EQ(wall->GetNumFaces(), building->GetNumWallFaces());
        for (int32_t f = 0; f < wall->GetNumFaces(); ++f) {
            auto face = wall->GetFaceAt(f);
            ASSERT_TRUE(face->HasMaterial());
            EXPECT_EQ(face->GetMaterial()->GetName(), "area-" + std::to_string(f)); // one area per wall face
        }
        // The fixture has no volume for this building because its faces do not close, so there is
        // no hull to judge; its materials were checked all the same.
        if (volume == "open")
            continue;
        const THullReport hull = judgeHull(writeHull(fixture.dir, "hull.stl", *building, *modeller));
        EXPECT_TRUE(hull.closed) << building->GetCgmlID() << "\n" << hull.text;
        // The tolerance grows with the volume, one part in ten thousand: a house of 600 cubic
        // metres may differ by 0.06. The file goes through single precision, so a fixed small
        // bound would fail for large buildings.
        EXPECT_NEAR(hull.volume, std::stod(volume), 1e-4 * std::stod(volume)) << building->GetCgmlID();
    }
}

TEST(BuildingModeller, PlacesPansAndRunsAlongTheWall) {
    auto building = TBuilding::Factory::Get(TGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    // An outline building as the generator makes it: the outline 1..5 (5 closing), the ground
    // with n - 1 down to 1, walls from n down to 2, the roof 1 up to n - 1.
    const TFloat2d outline[] = {{0, 0}, {8, 0}, {8, 5}, {0, 5}, {0, 0}};
    const double ground = 2, top = 9;
    // Adds the corners in the order given; that order decides which side of the face is outside.
    auto face = [&](std::initializer_list<TFloat3d> Apoints) {
        auto polygon = TPolygon3D::Factory::Get();
        for (const TFloat3d& p : Apoints)
            polygon->Add(p);
        return polygon;
    };
    auto groundFace = TPolygon3D::Factory::Get();
    // Gives (0, 5), (8, 5), (8, 0), (0, 0), clockwise from above, so the ground faces down. The
    // repeated fifth outline point is left out, because a polygon closes by itself.
    for (int k = 3; k >= 0; --k)
        groundFace->Add({outline[k].x, outline[k].y, ground});
    building->AppendGroundFace(groundFace.get());
    // Runs backwards through the outline, closing point included, so four walls come out. The
    // first spans (0, 0) and (0, 5), the building's west side, which the checks of U, V and normal
    // below rely on.
    for (int k = 4; k >= 1; --k)
        building->AppendWallFace(face({{outline[k].x, outline[k].y, top},
                                       {outline[k - 1].x, outline[k - 1].y, top},
                                       {outline[k - 1].x, outline[k - 1].y, ground},
                                       {outline[k].x, outline[k].y, ground}})
                                     .get());
    auto roof = TPolygon3D::Factory::Get();
    for (int k = 0; k <= 3; ++k)
        roof->Add({outline[k].x, outline[k].y, top});
    building->AppendRoofFace(roof.get());
    // The areas read below belong to the finished building. Four walls and the roof make five; the
    // ground has no area.
    building->FinalizeBuilding();
    EXPECT_EQ(building->GetNumAreas(), 5);
    EXPECT_EQ(building->GetAreaAt(0)->GetGenericName(), "Wall 1");
    EXPECT_EQ(building->GetAreaAt(4)->GetGenericName(), "Roof");
    // Passing in a wrapper made by another call still finds index 3, so areas are compared by the
    // engine's object and not by the wrapper's address.
    EXPECT_EQ(building->GetAreaIndex(building->GetAreaAt(3).get()), 3);
    EXPECT_EQ(building->GetGenericName(), "");

    test::TTempDir dir;
    auto modeller = TMorvexBuildingModeller::Factory::Get(building.get());
    EXPECT_EQ(modeller->GetWall()->GetNumFaces(), 0); // nothing before Generate
    const TFloat2d centre = modeller->GetGroundCenter();
    EXPECT_EQ(centre.x, 4);
    EXPECT_EQ(centre.y, 2.5);
    // Puts the underside at 5 instead of 2. The whole building is lifted, not stretched: its
    // height stays 9 - 2 = 7, which the largest V confirms.
    modeller->SetGroundHeight(5);
    modeller->Generate();
    auto wall = modeller->GetWall();
    double minZ = 1e9, sumX = 0;
    for (int32_t v = 0; v < wall->GetNumVertices(); ++v) {
        double x, y, z, nx, ny, nz, u, vv;
        // Besides the lowest height this sums x over the vertices, as the reference for the pan
        // further down.
        wall->GetVertexAt(x, y, z, nx, ny, nz, u, vv, v);
        minZ = std::min(minZ, z);
        sumX += x;
    }
    EXPECT_EQ(minZ, 5);
    // The first wall runs from (0, 5) to (0, 0) seen from outside: U grows along it in metres.
    auto first = wall->GetFaceAt(0);
    double maxU = 0, maxV = 0;
    for (int32_t i = 0; i < first->GetNumIndices(); ++i) {
        double x, y, z, nx, ny, nz, u, v;
        // A face's indices refer to the vertices of the whole wall geometry, so they are looked up
        // there.
        wall->GetVertexAt(x, y, z, nx, ny, nz, u, v, first->GetIndexAt(i));
        maxU = std::max(maxU, u);
        maxV = std::max(maxV, v);
        EXPECT_NEAR(nx, -1, 1e-12); // facing west, out of the building
    }
    // The side from y = 5 to y = 0 is 5 m long and 7 m high, so one unit of U or V is one metre.
    EXPECT_EQ(maxU, 5);
    EXPECT_EQ(maxV, 7);
    // Set after Generate and without calling it again: the geometry fetched earlier must show the
    // new position.
    modeller->SetPan({-4, -2.5, 0});
    double panned = 0;
    for (int32_t v = 0; v < wall->GetNumVertices(); ++v) {
        double x, y, z, nx, ny, nz, u, vv;
        wall->GetVertexAt(x, y, z, nx, ny, nz, u, vv, v);
        panned += x;
    }
    // Each vertex moves by -4 in x, so the sum falls by 4 times their number. It holds because
    // panning neither adds nor removes vertices.
    EXPECT_NEAR(panned, sumX - 4 * wall->GetNumVertices(), 1e-9);

    // Modelled where it stands, walls and roof close over the ground into the box.
    auto plain = TMorvexBuildingModeller::Factory::Get(building.get());
    plain->Generate();
    const THullReport box = judgeHull(writeHull(dir, "plain.stl", *building, *plain));
    EXPECT_TRUE(box.closed) << box.text;
    // Length, width and height give 280 cubic metres.
    EXPECT_NEAR(box.volume, 8 * 5 * 7, 1e-6);
}

TEST(BuildingTextures, DefaultTexturesFollowTheBuilding) {
    auto container = TBuildingTextureContainer::Factory::Get();
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->HasDefaultTextures());
    TLocation catalogue("building_textures.xml");
    ASSERT_TRUE(container->Load(&catalogue));
    ASSERT_TRUE(container->HasDefaultTextures());
    EXPECT_EQ(container->GetNumDefaultTextures(), 3);
    EXPECT_EQ(container->GetNumRoofTextures(), 2);
    for (int32_t i = 0; i < container->GetNumDefaultTextures(); ++i) {
        auto image = container->GetDefaultTextureAt(i)->GetImageSource()->GetImage();
        ASSERT_NE(image, nullptr) << i; // the pictures exist and can be read
    }
    // One past the last index gives null instead of an error.
    EXPECT_EQ(container->GetDefaultTextureAt(3), nullptr);

    // Makes a new building with the given id and one triangular wall, lets the container texture
    // it, and returns the names chosen for wall and roof. The building has no roof face, but it
    // gets a roof texture all the same.
    auto textured = [&](const TGUID& Aid) {
        auto building = TBuilding::Factory::Get(Aid);
        auto wall = TPolygon3D::Factory::Get();
        for (const TFloat3d& p : {TFloat3d{0, 0, 0}, {1, 0, 0}, {1, 0, 1}})
            wall->Add(p);
        building->AppendWallFace(wall.get());
        building->FinalizeBuilding();
        container->SetDefaultTextures(building.get());
        EXPECT_TRUE(building->GetAreaAt(0)->HasTexture());
        EXPECT_TRUE(building->HasRoofTexture());
        return std::pair{building->GetAreaAt(0)->GetTexture()->GetName(),
                         building->GetRoofTexture()->GetName()};
    };
    std::set<std::string> walls;
    for (uint32_t n = 0; n < 12; ++n) {
        // Varies the leading fields and leaves the rest zero. The factor spreads the numbers, so
        // the twelve ids are not simply neighbours.
        const TGUID id{n * 7919u, static_cast<uint16_t>(n), 0, {}};
        // The two calls make two separate buildings with the same id. Equal names show that the
        // choice follows the id and not the order in which buildings come to the container.
        EXPECT_EQ(textured(id), textured(id));
        walls.insert(textured(id).first);
    }
    EXPECT_EQ(walls.size(), 3u); // the catalogue's textures are all used

    // A user's own texture stays; clearing takes every texture away.
    auto building = TBuilding::Factory::Get();
    auto wall = TPolygon3D::Factory::Get();
    for (const TFloat3d& p : {TFloat3d{0, 0, 0}, {1, 0, 0}, {1, 0, 1}})
        wall->Add(p);
    building->AppendWallFace(wall.get());
    building->FinalizeBuilding();
    // The location serves here as a recognisable name that is none of the catalogue's textures;
    // its picture is not looked at.
    TTexture own(&catalogue);
    building->GetAreaAt(0)->SetTexture(&own, true);
    container->SetDefaultTextures(building.get());
    EXPECT_EQ(building->GetAreaAt(0)->GetTexture()->GetName(), "building_textures.xml");
    building->ClearTextures();
    EXPECT_FALSE(building->GetAreaAt(0)->HasTexture());
    EXPECT_FALSE(building->HasRoofTexture());

    TLocation missing("/nonexistent/building_textures.xml");
    // A failed load also drops the textures of the earlier, successful one, so callers cannot go
    // on with the old catalogue.
    EXPECT_FALSE(container->Load(&missing));
    EXPECT_FALSE(container->HasDefaultTextures());
}

TEST(BuildingFacades, UnskewingMatchesNumpysHomography) {
    TCityFixture fixture;
    auto importer = importCity(fixture.city());
    ASSERT_NE(importer, nullptr);
    auto house = importer->GetBuildingAt(1);
    // The checks below depend on which building this is, so a changed order in the fixture stops
    // the test here.
    ASSERT_EQ(house->GetCgmlID(), "BLD_LOD2");
    EXPECT_TRUE(house->ShouldBakeTextures());
    auto area = house->GetAreaAt(0);
    EXPECT_FALSE(area->HasTexture());
    // The area names its picture although it has no texture yet: the photograph is still skewed
    // and waits to be rectified.
    EXPECT_EQ(area->GetTextureLocation()->GetFileName(), "facade.bmp");
    auto skew = area->TryGetSkewImage();
    ASSERT_NE(skew, nullptr);
    EXPECT_EQ(skew->GetLocation()->GetFileName(), "facade.bmp");
    EXPECT_EQ(house->GetAreaAt(1)->TryGetSkewImage(), nullptr);

    // The enumeration's number goes to numpy's rot90 as the count of counter-clockwise quarter
    // turns. The second pass also asks for a width that is a power of two, so both options are
    // covered.
    for (const auto rotation : {TImageRotation_Zero, TImageRotation_CCW_90}) {
        skew->SetRotation(rotation);
        // The 24 is the height before turning. With the second argument set, the width is rounded
        // up to a power of two, so 37 would become 64 and 32 would stay. After a quarter turn the
        // returned width is 24 and the height is that power of two.
        auto image = skew->TryCreateUnskewedImage(24, rotation == TImageRotation_CCW_90);
        ASSERT_NE(image, nullptr);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(image->TryGetDimensionInPixel(width, height));
        // Four bytes for each pixel. Python reads the first three in reverse order as red, green
        // and blue and ignores the fourth.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        int32_t format = 1;
        ASSERT_TRUE(
            image->TryGetPixelsInto(reinterpret_cast<int64_t>(pixels.data()), format, width, height, 0));
        // Built from iterators because the pixels hold zero bytes, at which a C string would end.
        const std::string raw = fixture.dir.write("plain.raw", std::string(pixels.begin(), pixels.end()));
        // numpy: the homography from the plain image's corners onto the facade's corners in
        // the photograph, sampled bilinearly at pixel centres with the edges repeated.
        const std::string verdict = test::runPython(
            R"(
import json, sys
import numpy as np
folder, raw, w, h, quarters, power = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6] == "1"
photo = json.load(open(folder + "/expected.json"))["photo"]
data = open(folder + "/facade.bmp", "rb").read()
pw, ph = photo["width"], photo["height"]
row = (pw * 3 + 3) & ~3
img = np.zeros((ph, pw, 3))
for y in range(ph):
    line = data[54 + (ph - 1 - y) * row:]
    img[y] = np.frombuffer(line[:pw * 3], dtype=np.uint8).reshape(pw, 3)[:, ::-1]
corners = np.array(photo["corners"]) * [pw, ph]
across = (np.linalg.norm(corners[0] - corners[1]) + np.linalg.norm(corners[3] - corners[2])) / 2
up = (np.linalg.norm(corners[0] - corners[3]) + np.linalg.norm(corners[1] - corners[2])) / 2
H = 24
W = max(1, int(np.floor(H * across / up + 0.5)))
if power:
    W = 1 << (W - 1).bit_length()
src = np.array([[0, H], [W, H], [W, 0], [0, 0]], float)
A = []
b = []
for (x, y), (u, v) in zip(src, corners):
    A.append([x, y, 1, 0, 0, 0, -u * x, -u * y]); b.append(u)
    A.append([0, 0, 0, x, y, 1, -v * x, -v * y]); b.append(v)
m = np.append(np.linalg.solve(np.array(A), np.array(b)), 1).reshape(3, 3)
ys, xs = np.mgrid[0:H, 0:W] + 0.5
d = m[2, 0] * xs + m[2, 1] * ys + m[2, 2]
sx = np.clip((m[0, 0] * xs + m[0, 1] * ys + m[0, 2]) / d - 0.5, 0, pw - 1)
sy = np.clip((m[1, 0] * xs + m[1, 1] * ys + m[1, 2]) / d - 0.5, 0, ph - 1)
x0, y0 = np.floor(sx).astype(int), np.floor(sy).astype(int)
x1, y1 = np.minimum(x0 + 1, pw - 1), np.minimum(y0 + 1, ph - 1)
tx, ty = (sx - x0)[..., None], (sy - y0)[..., None]
top = img[y0, x0] + (img[y0, x1] - img[y0, x0]) * tx
bottom = img[y1, x0] + (img[y1, x1] - img[y1, x0]) * tx
want = np.rot90(top + (bottom - top) * ty, quarters)
got = np.frombuffer(open(raw, "rb").read(), dtype=np.uint8).reshape(h, w, 4)[..., 2::-1]
print(want.shape == got.shape and float(np.max(np.abs(want - got))) <= 1)
)",
            {fixture.dir.path(), raw, std::to_string(width), std::to_string(height),
             std::to_string(static_cast<int>(rotation)), rotation == TImageRotation_CCW_90 ? "1" : "0"});
        // True needs the same shape and no colour value off by more than 1 of 255, which leaves
        // room for rounding the interpolated values to bytes.
        EXPECT_EQ(verdict, "True\n") << static_cast<int>(rotation);
    }
    TLocation saved(fixture.dir.file("plain.bmp"));
    EXPECT_TRUE(skew->SaveUnskewedImage(&saved));
    EXPECT_NE(test::runCommand("identify -format %m " + test::shellQuote(fixture.dir.file("plain.bmp"))), "");
    // A height of zero gives no picture instead of an empty one.
    EXPECT_EQ(skew->TryCreateUnskewedImage(0, false), nullptr);
}

TEST(BuildingFiles, BfxPassesItsSchemaAndReadsBackEqual) {
    TCityFixture fixture;
    auto importer = importCity(fixture.city());
    ASSERT_NE(importer, nullptr);
    auto group = TBuildingGroup::Factory::Get();
    // The group holds the importer's own buildings, so the changes made below through GetChildAt
    // are what gets saved.
    for (int32_t i = 0; i < importer->GetNumBuildings(); ++i)
        group->AddChild(importer->GetBuildingAt(i).get());
    group->GetChildAt(0)->SetBuildingNumber(17);
    group->GetChildAt(0)->SetRoofOverhang(0.35);
    group->GetChildAt(2)->GetAreaAt(1)->SetFlippedU(true);
    group->GetChildAt(2)->GetAreaAt(0)->SetName("Tor");
    // Set once on the group; after reading back it is found on each building, which is where the
    // file keeps it for the second save.
    group->SetIsRoofTextureCreatedByDOP(true);
    TLocation file(fixture.dir.file("city.bfx"));
    ASSERT_TRUE(group->TrySave(&file, nullptr));
    const std::string schema = std::string(VX_SOURCE_DIR) + "/docs/bfx.xsd";
    // Starts at -1 so that the check fails if the command could not report a status.
    int exit = -1;
    test::runCommand("xmllint --noout --schema " + test::shellQuote(schema) + " " +
                         test::shellQuote(file.GetResolved()) + " 2>&1",
                     &exit);
    EXPECT_EQ(exit, 0);

    auto back = TBuildingImporter::Factory::TryImportBFX(&file);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetNumBuildings(), group->GetNumChilds());
    // This group gets none of the setters used above. What it writes comes from the buildings that
    // were read back, and so does the flag about roof textures.
    auto again = TBuildingGroup::Factory::Get();
    for (int32_t i = 0; i < back->GetNumBuildings(); ++i) {
        auto read = back->GetBuildingAt(i);
        auto written = group->GetChildAt(i);
        EXPECT_EQ(read->GetUniqueID(), written->GetUniqueID());
        EXPECT_EQ(read->GetAddress(), written->GetAddress());
        EXPECT_EQ(read->GetNumWallFaces(), written->GetNumWallFaces());
        EXPECT_TRUE(read->GetIsRoofTextureCreatedByDOP());
        again->AddChild(read.get());
    }
    EXPECT_EQ(back->GetBuildingAt(0)->GetBuildingNumber(), 17);
    EXPECT_EQ(back->GetBuildingAt(2)->GetAreaAt(0)->GetName(), "Tor");
    EXPECT_TRUE(back->GetBuildingAt(2)->GetAreaAt(1)->GetIsFlippedU());
    // Stops the test before the pointer is used. The skew image keeps its identity across the
    // file, not just its values.
    ASSERT_NE(back->GetBuildingAt(1)->GetAreaAt(0)->TryGetSkewImage(), nullptr);
    EXPECT_EQ(back->GetBuildingAt(1)->GetAreaAt(0)->TryGetSkewImage()->GetUniqueID(),
              group->GetChildAt(1)->GetAreaAt(0)->TryGetSkewImage()->GetUniqueID());
    // Every value read back writes the very same file again.
    TLocation second(fixture.dir.file("again.bfx"));
    ASSERT_TRUE(again->TrySave(&second, nullptr));
    // Comparing the bytes covers values no line above looks at, provided the first file contains
    // them; the schema check and the single checks guard that side.
    EXPECT_EQ(test::readFile(second.GetResolved()), test::readFile(file.GetResolved()));

    // A path ending in a slash names a folder, so the file cannot be written and the save has to
    // say so.
    TLocation folder(fixture.dir.path() + "/");
    EXPECT_FALSE(group->TrySave(&folder, nullptr));
    // No text at all, a version that is not read, a document that breaks off inside a ring, and
    // another root element.
    for (const char* damaged :
         {"", "<bfx version=\"2\"/>", "<bfx version=\"1\"><building><wall><outer>1 2", "<other/>"}) {
        TLocation bad(fixture.dir.write("bad.bfx", damaged));
        EXPECT_EQ(TBuildingImporter::Factory::TryImportBFX(&bad), nullptr) << damaged;
    }
}

TEST(BuildingGroups, RoofsAndDefaultTexturesForAllChildren) {
    TCityFixture fixture;
    auto importer = importCity(fixture.city());
    ASSERT_NE(importer, nullptr);
    auto group = TBuildingGroup::Factory::Get();
    auto walls = TBuilding::Factory::Get();
    auto wall = TPolygon3D::Factory::Get();
    auto ground = TPolygon3D::Factory::Get();
    for (const TFloat3d& p : {TFloat3d{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}})
        wall->Add(p);
    for (const TFloat3d& p : {TFloat3d{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}})
        ground->Add(p);
    // One building with a wall and a ground but no roof, beside an imported one that has its roof.
    // The group has to treat the two differently.
    walls->AppendWallFace(wall.get());
    walls->AppendGroundFace(ground.get());
    walls->FinalizeBuilding();
    group->AddChild(walls.get());
    group->AddChild(importer->GetBuildingAt(0).get());
    // Taken before the call, as the number that must stay the same for a building that already has
    // a roof.
    const int32_t roofsBefore = importer->GetBuildingAt(0)->GetNumRoofFaces();
    group->CreateBuildingRoofs();
    ASSERT_EQ(walls->GetNumRoofFaces(), 1);
    auto roof = walls->GetRoofFaceAt(0);
    // The roof made for it lies at the top of the wall, at 3.
    EXPECT_EQ(roof->GetPointAt(0).z, 3);
    EXPECT_EQ(importer->GetBuildingAt(0)->GetNumRoofFaces(), roofsBefore);

    TLocation catalogue("building_textures.xml");
    EXPECT_TRUE(group->TrySetDefaultTextures(&catalogue));
    EXPECT_TRUE(walls->GetAreaAt(0)->HasTexture());
    EXPECT_TRUE(importer->GetBuildingAt(0)->HasRoofTexture());
    TLocation missing(fixture.dir.file("none.xml"));
    EXPECT_FALSE(group->TrySetDefaultTextures(&missing));
}

TEST(BuildingImport, ShapeRecordsBecomePrisms) {
    test::TTempDir dir;
    const std::string shp = test::writeShapeFile(
        dir, "halle.shp",
        R"json({"type": "wkbPolygon", "fields": [["NR", "int"], ["HOEHE", "real"], ["NAME", "string"],
            ["ADR", "string"]], "features": [
            ["POLYGON((0 0,20 0,20 10,0 10,0 0),(5 3,5 7,15 7,15 3,5 3))", 7, 6.5, "Halle", "Weg 1"],
            ["POLYGON((30 0,34 0,34 4,30 4,30 0))", 8, 0, "Schuppen", ""]]})json");
    // The field names are passed in small letters while the file has them in capitals, so they are
    // matched without regard to case. A name the file does not have, as "gibtsnicht", does not
    // stop the import.
    TLocation location(shp);
    auto importer = TBuildingImporter::Factory::TryImportShape(&location, "nr", "hoehe", "name", "adr",
                                                               "gibtsnicht", "", true, true);
    ASSERT_NE(importer, nullptr);
    ASSERT_EQ(importer->GetNumBuildings(), 2);
    auto hall = importer->GetBuildingAt(0);
    EXPECT_EQ(hall->GetBuildingNumber(), 7);
    EXPECT_EQ(hall->GetGenericName(), "Halle");
    EXPECT_EQ(hall->GetAddress(), "Weg 1");
    EXPECT_EQ(hall->GetCgmlID(), "");
    EXPECT_TRUE(hall->GetIsPlacedOnDTM());
    EXPECT_EQ(hall->GetNumGroundFaces(), 1);
    // Four walls on the outer ring and four on the yard's; with the single roof they make the nine
    // areas below.
    EXPECT_EQ(hall->GetNumWallFaces(), 8); // around the yard too
    EXPECT_EQ(hall->GetNumRoofFaces(), 1);
    EXPECT_EQ(hall->GetNumAreas(), 9);
    EXPECT_EQ(hall->GetRoofFaceAt(0)->GetPointAt(0).z, 6.5);
    // The identity is a version 5 UUID in the URL namespace over the file's name without its
    // folder, "#" and the record's number from zero. The 36 characters kept are the UUID itself,
    // without the newline print adds.
    EXPECT_EQ(
        guidToStr(hall->GetUniqueID(), false),
        test::runPython("import uuid\nprint(str(uuid.uuid5(uuid.NAMESPACE_URL, 'halle.shp#0')).upper())")
            .substr(0, 36));
    auto modeller = TMorvexBuildingModeller::Factory::Get(hall.get());
    modeller->Generate();
    const THullReport hull = judgeHull(writeHull(dir, "hall.stl", *hall, *modeller));
    EXPECT_TRUE(hull.closed) << hull.text;
    // 20 × 10 less the yard of 10 × 4 leaves 160 square metres, times 6.5 gives 1040. A yard
    // roofed over or left without walls would change the volume or open the hull.
    EXPECT_NEAR(hull.volume, (200 - 40) * 6.5, 1e-3); // admesh prints six decimals
    // Without a height a record keeps its ground only.
    auto shed = importer->GetBuildingAt(1);
    EXPECT_EQ(shed->GetNumGroundFaces(), 1);
    EXPECT_EQ(shed->GetNumWallFaces(), 0);
    TLocation missing(dir.file("none.shp"));
    EXPECT_EQ(TBuildingImporter::Factory::TryImportShape(&missing, "", "", "", "", "", "", false, true),
              nullptr);
}

// Records the shape import of buildings cannot use: a part starting past the record's corners,
// a record cut short, a corner that is no number, a null record, and a ring of two corners
// beside a sound one. The sound records become buildings; each other record, and the ring, is
// named once in the engine log with the file and its record number.
TEST(BuildingImport, ShapeRecordsLeftOutAreNamedWithTheirFile) {
    test::TTempDir dir;
    // Each record's field NR holds its own position, so the building numbers found later tell
    // which records got through.
    const std::string square = R"j("POLYGON((0 0,10 0,10 10,0 10,0 0))")j";
    const std::string path = test::writeShapeFile(
        dir, "houses.shp",
        std::string(R"j({"type": "wkbPolygon", "fields": [["NR", "int"]], "features": [)j") + "[" + square +
            ", 0], [" + square + ", 1], [" + square + ", 2], [" + square + ", 3], " +
            R"j(["", 4], ["POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,3 3,2 2))", 5], [)j" + square + ", 6]]}");
    // Both files are changed in memory and written back together after the last change, since a
    // record's place and length are also kept in the index. Record 1 gets a part start of 999,
    // record 2 is cut short, and record 3 gets a corner that is no number.
    std::string shp = test::readFile(path);
    std::string shx = test::readFile(dir.file("houses.shx"));
    test::setShapePartStart(shp, shx, 1, 0, 999);
    test::cutShapeRecord(shp, shx, 2, 40);
    test::setShapeCornerX(shp, shx, 3, 2, std::nan(""));
    dir.write("houses.shp", shp);
    dir.write("houses.shx", shx);
    const auto log = test::TLogLines::start();
    TLocation location(path);
    auto importer =
        TBuildingImporter::Factory::TryImportShape(&location, "nr", "", "", "", "", "", false, true);
    ASSERT_NE(importer, nullptr);
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < importer->GetNumBuildings(); ++i)
        numbers.push_back(importer->GetBuildingAt(i)->GetBuildingNumber());
    // Record 5 is among them: it loses its hole of two corners but keeps its sound outer ring, so
    // it is a building and a log entry at once.
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 5, 6}));
    const std::string file = "Shape file " + path + ": record ";
    const std::pair<int, const char*> reported[] = {
        {1, " cannot be read"},
        {2, " cannot be read"},
        {3, " has a corner that is no number"},
        {4, " holds no ring of three corners or more on the map; no building is made of it"},
        {5, ": 1 of its rings have fewer than three corners"}};
    // Collected for the failure message alone, so that a missing line can be compared with what
    // was logged.
    std::string lines;
    for (const std::string& line : log->lines)
        lines += line + "\n";
    // Exactly one: a record must not go unreported, nor be named again by a later step of the
    // import.
    for (const auto& [record, what] : reported)
        EXPECT_EQ(log->count(file + std::to_string(record) + what), 1) << record << "\n" << lines;
    // Only the beginning of the line is searched, so a message with another ending would be found
    // too. The seven records have one-digit numbers; with more, "record 6" would also match
    // "record 60".
    for (const int record : {0, 6})
        EXPECT_EQ(log->count(file + std::to_string(record)), 0) << record;
}

TEST(Buildings, WithoutFacesTheyHaveNoData) {
    auto building = TBuilding::Factory::Get();
    EXPECT_EQ(building->GetNumGroundFaces(), 0);
    EXPECT_EQ(building->GetGroundFaceAt(0), nullptr);
    EXPECT_EQ(building->GetGenericName(), "");
    EXPECT_FALSE(building->GetHasADVFunction());
    EXPECT_FALSE(building->IsGarage());
    EXPECT_FALSE(building->ShouldBakeTextures());
    building->SetName("Scheune");
    EXPECT_EQ(building->GetGenericName(), "Scheune");
    // Get without an argument gives each building an identity of its own.
    EXPECT_NE(building->GetUniqueID(), TBuilding::Factory::Get()->GetUniqueID());
    building->SetPlacedOnDTM(true);
    EXPECT_TRUE(building->GetIsPlacedOnDTM());
    // A building without faces still gets a modeller, and Generate must cope with having nothing
    // to model. A null building gets none, as the last line shows.
    auto modeller = TMorvexBuildingModeller::Factory::Get(building.get());
    ASSERT_NE(modeller, nullptr);
    modeller->Generate();
    EXPECT_EQ(modeller->GetRoof()->GetNumFaces(), 0);
    EXPECT_EQ(TMorvexBuildingModeller::Factory::Get(nullptr), nullptr);
}

TEST(Vegetation, NamedDomainObjectsThatExportNothing) {
    // Create hands over a reference; adoptRef takes it into a wrapper, so no release is written
    // here.
    auto forest = adoptRef<TForest>(mvx_Object_Create(MVX_CLASS_TForest));
    ASSERT_NE(forest, nullptr);
    forest->SetName("Stadtwald");
    EXPECT_EQ(forest->GetName(), "Stadtwald");
    EXPECT_EQ(forest->GetForestArea(), 0);
    EXPECT_NE(forest->GetObjectID(), nullptr);
    EXPECT_TRUE(forest->IsType_CompExport());
    EXPECT_TRUE(forest->IsType_CompUI());
    // Null is accepted as the export because a forest adds nothing to it.
    forest->AddToXYZExport(nullptr, true);
    // Its attributes are its name and its area; the area is the engine's to set.
    auto attributes = forest->GetAttributes();
    ASSERT_NE(attributes, nullptr);
    std::vector<std::string> identities;
    // The order of the list is part of what is checked: the name comes first.
    for (int32_t i = 0; i < attributes->Size(); ++i)
        identities.push_back(attributes->GetAt(i)->GetIdentity());
    EXPECT_EQ(identities, (std::vector<std::string>{"Name", "ForestArea"}));
    auto name = forest->TryGetAttributeByIdentity("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValue_UString(), "Stadtwald");
    // The attribute is a view of the forest and not a copy: writing through it renames the object.
    name->SetValue_UString("Auwald");
    EXPECT_EQ(forest->GetName(), "Auwald");
    auto area = forest->TryGetAttributeByIdentity("ForestArea");
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->IsEditable());
    // Writing to an attribute that is not editable has no effect and raises no error; the area
    // stays 0.
    area->SetValue_Float64(12.5);
    EXPECT_EQ(forest->GetForestArea(), 0);
    EXPECT_EQ(forest->TryGetAttributeByIdentity("Höhe"), nullptr);
    auto hedge = adoptRef<THedge>(mvx_Object_Create(MVX_CLASS_THedge));
    EXPECT_TRUE(hedge->IsType_CompPropertyChanged());
    hedge->AddToOBJExport(nullptr, false);
    EXPECT_NE(adoptRef<TTreeGroup>(mvx_Object_Create(MVX_CLASS_TTreeGroup)), nullptr);
    EXPECT_NE(adoptRef<TVegetationGroup>(mvx_Object_Create(MVX_CLASS_TVegetationGroup)), nullptr);
    auto tree = adoptRef<TVegetationTree>(mvx_Object_Create(MVX_CLASS_TVegetationTree));
    // Two trees made one after the other must differ in their identity. The second is a temporary
    // that lives until the comparison is done.
    EXPECT_NE(tree->GetGuid(),
              adoptRef<TVegetationTree>(mvx_Object_Create(MVX_CLASS_TVegetationTree))->GetGuid());
}

} // namespace
} // namespace vx
