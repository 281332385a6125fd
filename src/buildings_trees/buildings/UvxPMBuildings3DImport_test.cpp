/*
 * Tests the imported building lists on real files. A Python script writes a small city into a
 * temporary folder for each test, the lists read it inside a test project, and the results are
 * checked against other tools where possible: shapely for outlines and extent, xmllint for the
 * project file, sqlite3 for the BIM storage. Further tests cover the settings side file, refused
 * input, default texturing and contract sources. Failures are judged by the lines caught in the
 * process log, since load returns no code. Loading by file name and reload run under the list's
 * write lock, which the caller has to take.
 */
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuildingsTestSupport.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/binding/buildings.h"
#include "engine/binding/values.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

const std::string FIXTURE_SCRIPT = std::string(VX_FIXTURES_DIR) + "/buildings/make_citygml.py";

using TProjectScope = test::TProjectBuildingsScope;

// One building of three walls around a box, the first and the third photographed, with a
// ground face and a flat roof: four areas, two of them with a facade photograph.
std::string texturedCity() {
    // Corners are given relative to this base, which keeps the calls below short: {10, 0, 5} is
    // written as 500010 5700000 5.
    const double x = 500000, y = 5700000;
    auto pos = [&](std::initializer_list<std::array<double, 3>> Apoints) {
        std::string text;
        std::array<double, 3> first{};
        bool isFirst = true;
        for (const auto& p : Apoints) {
            if (isFirst)
                first = p;
            isFirst = false;
            text += floatToStr(x + p[0], 3) + " " + floatToStr(y + p[1], 3) + " " + floatToStr(p[2], 3) + " ";
        }
        // A GML ring has to end on its first point, so the first corner is repeated: four corners
        // give five points, or fifteen numbers.
        return text + floatToStr(x + first[0], 3) + " " + floatToStr(y + first[1], 3) + " " +
               floatToStr(first[2], 3);
    };
    // Aid names the polygon and its ring, "1" giving P1 and R1. The texture lambda refers to both
    // by these ids, so the two must keep the same prefixes.
    auto surface = [](const std::string& Akind, const std::string& Aid, const std::string& Apos) {
        return "<bldg:boundedBy><bldg:" + Akind +
               "><bldg:lod2MultiSurface><gml:MultiSurface><gml:surfaceMember>"
               "<gml:Polygon gml:id=\"P" +
               Aid + "\"><gml:exterior><gml:LinearRing gml:id=\"R" + Aid +
               "\"><gml:posList srsDimension=\"3\">" + Apos +
               "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></gml:surfaceMember>"
               "</gml:MultiSurface></bldg:lod2MultiSurface></bldg:" +
               Akind + "></bldg:boundedBy>";
    };
    // One coordinate pair per ring point: five pairs for a wall of four corners, the last
    // repeating the first. Another number of corners in pos would need another list here.
    auto texture = [](const std::string& Aimage, const std::string& Aid) {
        return "<app:surfaceDataMember><app:ParameterizedTexture><app:imageURI>" + Aimage +
               "</app:imageURI><app:target uri=\"#P" + Aid +
               "\"><app:TexCoordList><app:textureCoordinates ring=\"#R" + Aid +
               "\">0 0 1 0 1 1 0 1 0 0</app:textureCoordinates></app:TexCoordList></app:target>"
               "</app:ParameterizedTexture></app:surfaceDataMember>";
    };
    // The corner order makes the faces point outwards: the ground runs clockwise seen from above
    // and so faces down, the roof runs the other way and faces up. The side at x = 0 has no wall.
    // Walls 1 and 3 get a photograph, wall 2 stays bare so that tests can tell textured areas from
    // plain ones.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<core:CityModel "
           "xmlns:core=\"http://www.opengis.net/citygml/2.0\" "
           "xmlns:bldg=\"http://www.opengis.net/citygml/building/2.0\" "
           "xmlns:app=\"http://www.opengis.net/citygml/appearance/2.0\" "
           "xmlns:gml=\"http://www.opengis.net/gml\">"
           "<core:cityObjectMember><bldg:Building gml:id=\"BLD_T\">" +
           surface("GroundSurface", "G", pos({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}})) +
           surface("WallSurface", "1", pos({{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {0, 0, 5}})) +
           surface("WallSurface", "2", pos({{10, 0, 0}, {10, 10, 0}, {10, 10, 5}, {10, 0, 5}})) +
           surface("WallSurface", "3", pos({{10, 10, 0}, {0, 10, 0}, {0, 10, 5}, {10, 10, 5}})) +
           surface("RoofSurface", "D", pos({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}})) +
           "</bldg:Building></core:cityObjectMember><app:appearanceMember><app:Appearance>"
           "<app:theme>rgbTexture</app:theme>" +
           texture("south.bmp", "1") + texture("north.bmp", "3") +
           "</app:Appearance></app:appearanceMember></core:CityModel>\n";
}

// GoogleTest builds a new object per test, so each test has its own folder and may add side files
// or delete inputs without disturbing the others. The folder is declared last and is ready when
// the constructor body runs the script. The log scope is declared first and therefore outlives the
// project, catching what is logged while the project is torn down.
class Buildings3dTest : public ::testing::Test {
protected:
    Buildings3dTest() {
        test::runCommand("/usr/bin/python3 " + test::shellQuote(FIXTURE_SCRIPT) + " " + m_dir.path());
    }

    std::string city() const { return m_dir.file("city.gml"); }

    // Imports Afile into a list outside the tree; T chooses the format. The project is set by hand
    // before loading because no owner can supply it. A failed import still returns a list, an
    // empty one, so callers check the count or the log. The guard holds the list itself, which
    // lives on in the returned pointer when the lock is released.
    template <class T = TvxPMBuildingsCityGML>
    std::unique_ptr<T> imported(const std::string& Afile) {
        auto list = std::make_unique<T>();
        list->setProject(&m_scope.project());
        TWriteGuard guard(*list);
        list->load(Afile);
        return list;
    }

    // Aind counts from 1. The cast to a reference throws std::bad_cast when the entry is another
    // kind of building, which ends the test with a failure instead of a null access.
    static TvxPM3DBuilding& building(TvxPMBuildings3d& Alist, int32_t Aind) {
        return dynamic_cast<TvxPM3DBuilding&>(*Alist.getBuilding(Aind));
    }

    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    TProjectScope m_scope;
    test::TTempDir m_dir;
};

// The fixture's five buildings: their ids are Python's uuid5 of the gml:id, unnamed ones are
// called by their place, and the draw list holds each ground outline closed, in project
// coordinates equal to the footprints written (shapely), the list's extent around them.
TEST_F(Buildings3dTest, ACityGMLFileGivesItsBuildingsAndTheirOutlines) {
    // Everything the list reports is first gathered as JSON text and then compared in one go by
    // the Python script further down, which also reads the expected.json written beside the city.
    auto list = imported(city());
    EXPECT_TRUE(m_log.lines(PROCESSLOG_ERROR).empty());
    ASSERT_EQ(list->getBuildingCount(), 5);
    EXPECT_EQ(list->getName(), city());
    EXPECT_GT(list->getZero().x, 0.0) << "the importer moved the buildings near the origin";

    std::string found = "[";
    for (int32_t i = 1; i <= list->getBuildingCount(); ++i) {
        TvxPM3DBuilding& b = building(*list, i);
        EXPECT_TRUE(b.hasData());
        found += std::string(i > 1 ? "," : "") + "{\"uuid\":\"" + guidToStr(b.getId(), false) +
                 "\",\"name\":\"" + b.getName() + "\",\"outlines\":[";
        auto outline = b.getBuildingIterator();
        // The iterator can also offer roof ridges and eaves, but a 3-D building must answer with
        // ground outlines alone, so these calls have to fail before the ground is walked.
        EXPECT_FALSE(outline->setFirstRoofRidge());
        EXPECT_FALSE(outline->setFirstRoofEaves());
        EXPECT_FALSE(outline->getNextRoofRidge());
        bool firstOutline = true;
        for (bool ground = outline->setFirstGround(); ground; ground = outline->getNextGround()) {
            found += std::string(firstOutline ? "" : ",") + "[";
            firstOutline = false;
            bool firstVertex = true;
            // The vertices come without the closing copy of the first; the draw list below adds
            // that copy.
            for (bool vertex = outline->setFirstVertex(); vertex; vertex = outline->getNextVertex()) {
                const TFloat2d p = outline->getVertex();
                found += std::string(firstVertex ? "" : ",") + "[" + floatToStr(p.x, 6) + "," +
                         floatToStr(p.y, 6) + "]";
                firstVertex = false;
            }
            found += "]";
        }
        found += "]}";
    }
    found += "]";

    // The draw list: one closed line per outline, its items spanning the outline's corners
    // and the closing copy of the first.
    TvxPMBuildings3dDrawList& draw = list->getDrawlist();
    EXPECT_EQ(&draw, &list->getDrawlist()) << "built once";
    TvxPMBuildings3dDrawItems& items = draw.items();
    std::string drawn = "[";
    for (int32_t i = 1; i <= items.maxind(); ++i) {
        const TvxPMBuildings3dDrawItemsData& item = *items.getItemData(i);
        // Both ends of an item are inclusive positions in the shared vertex list. A footprint of
        // four corners takes five entries, say 1 to 5, so ende - start is 4, the number of
        // corners. That difference is what goes into drawn and is compared with the outline's
        // length.
        ASSERT_LT(item.start, item.ende);
        EXPECT_EQ(draw.vertices().getItemData(item.start)->x, draw.vertices().getItemData(item.ende)->x);
        EXPECT_EQ(draw.vertices().getItemData(item.start)->y, draw.vertices().getItemData(item.ende)->y);
        // The items follow each other without a gap: when one ends at 5, the next starts at 6.
        if (i > 1) {
            EXPECT_EQ(item.start, items.getItemData(i - 1)->ende + 1);
        }
        drawn += std::string(i > 1 ? "," : "") + "[\"" + guidToStr(item.building->getId(), false) + "\"," +
                 std::to_string(item.ende - item.start) + "]";
    }
    drawn += "]";
    // The extent must enclose the corners of all ground outlines; the script compares it with
    // shapely's bounds to within 1e-6.
    TFloat2d gmin{}, gmax{};
    ASSERT_TRUE(list->getMinmax(gmin, gmax));
    const std::string extent = "[" + floatToStr(gmin.x, 6) + "," + floatToStr(gmin.y, 6) + "," +
                               floatToStr(gmax.x, 6) + "," + floatToStr(gmax.y, 6) + "]";

    // Outlines are compared by the area in which they differ, so the starting corner and the
    // direction of a ring do not matter. The tolerance scales with the footprint: 100 square
    // metres allow 1e-7. Unnamed buildings are expected under their place counted from 1.
    // Differences are collected in bad rather than stopping at the first.
    const std::string verdict = test::runPython(R"(
import json, sys
from shapely.geometry import Polygon, MultiPoint
expected = json.load(open(sys.argv[1]))["buildings"]
found = json.loads(sys.argv[2])
drawn = json.loads(sys.argv[3])
extent = json.loads(sys.argv[4])
bad = []
items = []
for place, (e, f) in enumerate(zip(expected, found), 1):
    if e["uuid"] != f["uuid"]:
        bad.append((e["id"], "uuid", f["uuid"]))
    if f["name"] != (e["name"] or "Gebäude %d" % place):
        bad.append((e["id"], "name", f["name"]))
    if len(e["ground"]) != len(f["outlines"]):
        bad.append((e["id"], "outlines"))
    for want, got in zip(e["ground"], f["outlines"]):
        a, b = Polygon(want), Polygon(got)
        if a.symmetric_difference(b).area > 1e-9 * a.area:
            bad.append((e["id"], "outline"))
        items.append([f["uuid"], len(got)])
if drawn != items:
    bad.append(("draw list", drawn, items))
corners = MultiPoint([p for e in expected for ring in e["ground"] for p in ring]).bounds
if max(abs(a - b) for a, b in zip(corners, extent)) > 1e-6:
    bad.append(("extent", corners, extent))
print(bad)
)",
                                                {m_dir.file("expected.json"), found, drawn, extent});
    // An empty list plus the newline of print means that nothing differed; otherwise the failure
    // message itself shows what did.
    EXPECT_EQ(verdict, "[]\n");

    // Dropping a building drops the draw list; the next one leaves its outline out.
    const int32_t before = items.maxind();
    // items refers into the draw list that this call drops, so the count was taken beforehand and
    // the list is fetched anew afterwards.
    list->deleteBuilding(3);
    EXPECT_EQ(list->getDrawlist().items().maxind(), before - 2) << "the building part's two outlines";
}

// The settings side file replaces the extension (city.settings.xml, not
// city.gml.settings.xml) and fixes the zero point.
TEST_F(Buildings3dTest, TheSettingsSideFileReplacesTheExtension) {
    // A decoy: if the settings name were appended to the full file name, this file would be found
    // and the zero point would be 1, 2, 3.
    m_dir.write("city.gml.settings.xml", "<buildingSettings zeroX=\"1\" zeroY=\"2\" zeroZ=\"3\"/>");
    auto list = imported(city());
    const TFloat3d automatic = list->getZero();
    EXPECT_NE(automatic.x, 1.0);
    TFloat2d gmin{}, gmax{};
    ASSERT_TRUE(list->getMinmax(gmin, gmax));

    // Written after the first import on purpose, which gives one list with the automatic zero
    // point and one with the fixed one from the same city.
    m_dir.write("city.settings.xml", "<buildingSettings zeroX=\"500000\" zeroY=\"5700000\" zeroZ=\"40\"/>");
    // A second list is needed because the side file is read during an import; the first list keeps
    // the zero point it has.
    auto fixed = imported(city());
    EXPECT_EQ(fixed->getZero().x, 500000.0);
    EXPECT_EQ(fixed->getZero().y, 5700000.0);
    EXPECT_EQ(fixed->getZero().z, 40.0);
    TFloat2d fmin{}, fmax{};
    ASSERT_TRUE(fixed->getMinmax(fmin, fmax));
    EXPECT_NEAR(fmin.x, gmin.x, 1e-6) << "the extent is in project coordinates either way";
    EXPECT_NEAR(fmax.y, gmax.y, 1e-6);
}

// Refused files and unusable transformations: code 13 in the log with the file name, no
// building; reload after the transformation is mended fills the list silently.
TEST_F(Buildings3dTest, FailuresAreReportedOnceAndLeaveTheListEmpty) {
    // Three ways to be refused: a missing file, well-formed XML of another kind and a file of zero
    // length. All must end in the same code. The title just labels the trace of a failing case.
    const struct {
        const char* title;
        std::string file;
    } refused[] = {
        {"no such file", m_dir.file("none.gml")},
        {"not CityGML", m_dir.write("plain.gml", "<?xml version=\"1.0\"?><a><b/></a>")},
        {"empty", m_dir.write("empty.gml", "")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.title);
        // Cleared per case, so that comparing with a vector of one line also proves that the
        // failure was logged once and nothing else with it.
        m_log.log().clear();
        auto list = imported(c.file);
        EXPECT_EQ(list->getBuildingCount(), 0);
        EXPECT_FALSE(list->hasData());
        EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR),
                  (std::vector<std::string>{
                      resourceText(TEXT_INPUT_UNREADABLE, {c.file, getErrorText(RESULT_BAD_FORM)})}));
    }

    m_log.log().clear();
    // Makes height transformers invalid for the whole program, not just for this list. The file
    // itself is readable, so the failure comes from importBuildings, which gives up before a
    // building is taken.
    setHeightTransformerMaker([](double) -> std::unique_ptr<THeightTransformerInterface> {
        struct TInvalid : THeightTransformerInterface {
            bool getValid() const override { return false; }
            bool transform(double Azz, double& zz) const override {
                zz = Azz;
                return false;
            }
        };
        return std::make_unique<TInvalid>();
    });
    auto list = imported(city());
    EXPECT_EQ(list->getBuildingCount(), 0);
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR),
              (std::vector<std::string>{
                  resourceText(TEXT_INPUT_UNREADABLE, {city(), getErrorText(RESULT_BAD_FORM)})}));
    // An empty maker takes the replacement away again. No ASSERT may stand between the two calls:
    // leaving the test early would keep the invalid transformer in place for the tests after it.
    setHeightTransformerMaker({});
    {
        TWriteGuard guard(*list);
        // The list kept its file name through the failed import, so reload can try again without
        // being told the file.
        list->reload();
    }
    EXPECT_EQ(list->getBuildingCount(), 5);
    // Still the one line of the failed import: the successful reload added none.
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR).size(), 1u);

    // A 3-D building without ground faces has no extent: it does not stretch its list's
    // extent to the origin.
    TvxPM3DBuilding& first = building(*list, 1);
    TFloat2d lmin{}, lmax{};
    ASSERT_TRUE(list->getMinmax(lmin, lmax));
    // Empties the building but leaves it in the list, so the list's extent has to cope with an
    // entry that has none.
    first.reset();
    EXPECT_FALSE(first.hasData());
    // Preset to 7 to show that getMinmax writes zeros into its results even when it returns false.
    // A caller who ignores the result would take the origin for a corner.
    TFloat2d bmin = makeFloat2d(7, 7), bmax = makeFloat2d(7, 7);
    EXPECT_FALSE(first.getMinmax(bmin, bmax));
    EXPECT_EQ(bmin.x, 0.0);
    TFloat2d after{}, afterMax{};
    ASSERT_TRUE(list->getMinmax(after, afterMax));
    // The city lies far from the origin. If the emptied building counted with its zeros, the
    // minimum would drop to 0.
    EXPECT_GT(after.x, 1000.0);
    // The name comes from the place in the list, which the building keeps.
    EXPECT_EQ(first.getName(), "Gebäude 1");
}

// Default texturing by the setting that reaches a building, on the fixture's photographed
// house: mode 0 removes the photograph, 1 and 3 put the prepared default textures on walls
// and roof, 2 keeps the file's and asks for a reload, and no setting up the tree changes
// nothing.
TEST_F(Buildings3dTest, TextureModesOfTheDefaultTexturing) {
    // The last three columns are the expectations for the second building: photo, whether area 0
    // still has its photograph; defaults, whether area 1 and the roof carry a default texture;
    // reload, whether the call asks for the file to be read again.
    const struct {
        const char* title;
        int32_t mode; // -1: no setting anywhere
        bool onList;
        bool prepared;
        bool photo;
        bool defaults;
        bool reload;
    } cases[] = {
        {"mode 0 on the building", 0, false, true, false, false, false},
        {"mode 0 on the list", 0, true, true, false, false, false},
        {"no setting", -1, false, true, true, false, false},
        {"mode 1, textures prepared", 1, false, true, true, true, false},
        {"mode 3 on the list", 3, true, true, true, true, false},
        {"mode 1, nothing prepared", 1, false, false, true, false, false},
        {"mode 2", 2, false, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto list = imported(city());
        TvxPM3DBuilding& house = building(*list, 2);
        // Without a photograph at the start, the cases that expect it gone would pass for no
        // reason.
        ASSERT_NE(house.getBuilding().GetAreaAt(0)->TryGetSkewImage(), nullptr);
        if (c.mode >= 0) {
            auto material = std::make_unique<TvxPMBuildingsMaterial>();
            // Set after the import, so the file was read without a setting and the photograph is
            // still there for the call under test to remove or keep.
            material->setTextureMode(c.mode);
            if (c.onList)
                list->setMaterial(std::move(material));
            else
                house.setMaterial(std::move(material));
        }
        // Has to come before the texturing. In the case that leaves it out, mode 1 finds no
        // texture to put on, and both the bare wall and the roof stay plain.
        if (c.prepared)
            m_scope.project().prepareDefaultTextures();
        bool needReload = false;
        // Called directly because the import drops the reload flag, which here is part of the
        // result.
        list->generateDefaultTexturing(needReload);
        m_scope.project().finishDefaultTextures();
        // In modes 1 and 3 the photograph stays on area 0 while the bare area 1 gets a default
        // texture: the defaults fill gaps and replace nothing.
        EXPECT_EQ(house.getBuilding().GetAreaAt(0)->TryGetSkewImage() != nullptr, c.photo);
        EXPECT_EQ(house.getBuilding().GetAreaAt(1)->HasTexture(), c.defaults);
        EXPECT_EQ(house.getBuilding().HasRoofTexture(), c.defaults);
        EXPECT_EQ(needReload, c.reload);
        // reload makes new buildings from the file, so a setting made on a single building cannot
        // be tested this way; one on the list stays with the list.
        if (!c.onList)
            continue;
        // A list with its setting applies it to what it reads.
        TWriteGuard guard(*list);
        list->reload();
        // The building is fetched again since reload replaced the one house referred to. Of the
        // two list cases, mode 0 must lose the photograph and mode 3 must keep it.
        EXPECT_EQ(building(*list, 2).getBuilding().GetAreaAt(0)->TryGetSkewImage() != nullptr, c.mode != 0);
    }
}

// The tree with a CityGML list and a BFX list (the engine's own save of the same buildings)
// saved and loaded into a fresh project: equal node for node, buildings included, and the
// same file again when saved anew. The buildings are read from the files, not stored.
TEST_F(Buildings3dTest, ImportListsRoundTripThroughTheProjectFile) {
    const std::string bfx = m_dir.file("city.bfx");
    {
        // The BFX file is made with the engine alone, without a list or a transformation, so its
        // buildings keep the coordinates of the city and can be imported like the original.
        TLocation location(city());
        auto importer = TBuildingImporter::Factory::TryImportCityGML(&location, false, true, false);
        ASSERT_NE(importer, nullptr);
        auto group = TBuildingGroup::Factory::Get();
        for (int32_t i = 0; i < importer->GetNumBuildings(); ++i)
            group->AddChild(importer->GetBuildingAt(i).get());
        TLocation target(bfx);
        ASSERT_TRUE(group->TrySave(&target, nullptr));
    }
    auto group = std::make_unique<TvxPMBuildingsGroup>(nullptr, "Stadt");
    group->addBuildings(imported(city()));
    auto fromBfx = imported<TvxPMBuildingsBFX>(bfx);
    ASSERT_EQ(fromBfx->getBuildingCount(), 5);
    // One list is switched off so that the round trip also shows whether the active flag is
    // stored.
    fromBfx->setActive(false);
    group->addBuildings(std::move(fromBfx));
    m_scope.root().addBuildings(std::move(group));

    // Turns the first group below the root into text, one line per list and building, so that two
    // trees can be compared as strings and a failure shows the differing line. Class names, ids,
    // zero points and face counts are included. The casts throw if a list comes back as another
    // type.
    auto describe = [](TvxPMBuildingsGroup& Aroot) {
        std::string text;
        auto& group = dynamic_cast<TvxPMBuildingsGroup&>(*Aroot.getBuildings(1));
        text += group.getName() + "\n";
        for (int32_t i = 1; i <= group.getBuildingsCount(); ++i) {
            auto& list = dynamic_cast<TvxPMBuildings3DImport&>(*group.getBuildings(i));
            text += std::string(list.className()) + " " + list.getName() + " " + guidToStr(list.getId()) +
                    (list.getActive() ? "" : " inactive") + " zero " + floatToStr(list.getZero().x, 3) + "\n";
            for (int32_t j = 1; j <= list.getBuildingCount(); ++j) {
                auto& b = dynamic_cast<TvxPM3DBuilding&>(*list.getBuilding(j));
                text += "  " + b.getName() + " " + guidToStr(b.getId()) + " " +
                        std::to_string(b.getBuilding().GetNumGroundFaces()) + " " +
                        std::to_string(b.getBuilding().GetNumWallFaces()) + "\n";
            }
            text += "  outlines " + std::to_string(list.getDrawlist().items().maxind()) + "\n";
        }
        return text;
    };
    const std::string first = m_dir.file("a.vxpm");
    ASSERT_TRUE(m_scope.project().save(first));
    int exitCode = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(first), &exitCode);
    EXPECT_EQ(exitCode, 0);
    // The BFX list must store its own transformation exactly once, since its buildings are read
    // anew through it.
    EXPECT_EQ(test::xmlXPath(first, "count(//buildings[@type='TvxPMBuildingsBFX']/transform)"), "1");

    TProjectScope other;
    // Loading reads city.gml and city.bfx again, so both must still exist here; the first is
    // deliberately kept and the second removed further down.
    ASSERT_TRUE(other.project().load(first));
    // The import during loading must not leave the project marked as changed, or closing a merely
    // opened project would look like losing work.
    EXPECT_FALSE(other.buildings().getChanged());
    EXPECT_EQ(describe(other.root()), describe(m_scope.root()));
    EXPECT_TRUE(m_log.lines(PROCESSLOG_ERROR).empty());
    // The same file name in another folder: the project names its side files after itself.
    const std::string second = m_dir.file("again/a.vxpm");
    // The folder has to exist before the project is saved into it.
    std::filesystem::create_directories(std::filesystem::path(second).parent_path());
    ASSERT_TRUE(other.project().save(second));
    // Compared byte for byte, so the order of elements and the way numbers are written must
    // survive a load as well.
    EXPECT_EQ(test::readFile(second), test::readFile(first));

    // With the BFX file gone, opening the project names it in the log, as a new import does;
    // the CityGML list still reads.
    std::filesystem::remove(bfx);
    TProjectScope third;
    ASSERT_TRUE(third.project().load(first));
    // The log was empty up to here, so this one line belongs to the third project alone.
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR),
              (std::vector<std::string>{
                  resourceText(TEXT_INPUT_UNREADABLE, {bfx, getErrorText(RESULT_BAD_FORM)})}));
    auto& town = dynamic_cast<TvxPMBuildingsGroup&>(*third.root().getBuildings(1));
    EXPECT_EQ(dynamic_cast<TvxPMBuildings3d&>(*town.getBuildings(1)).getBuildingCount(), 5);
    // The list of the missing file keeps its place in the group, empty, so its file name and
    // settings are not lost with the buildings.
    EXPECT_EQ(dynamic_cast<TvxPMBuildings3d&>(*town.getBuildings(2)).getBuildingCount(), 0);
}

// The BIM object of a 3-D building, read by sqlite3: its CityGML id and the locations of the
// two photographed walls of four areas, numbered 0 and 1 and relative to the current folder.
TEST_F(Buildings3dTest, BuildingsWriteTheirPhotographsToTheBIMStorage) {
    // The storage must be open and set as default before the list joins the project, because the
    // BIM objects are created in it.
    TBIMDatabaseManager::openBIMDatabaseManager();
    bool existed = true;
    const std::string path = m_dir.file("city_bim.db");
    TBIMStorageManager* storage = TBIMDatabaseManager::get()->add(path, existed, false);
    ASSERT_NE(storage, nullptr);
    TBIMDatabaseManager::get()->setDefaultStorage(storage);
    auto list = imported(m_dir.write("textured.gml", texturedCity()));
    ASSERT_EQ(list->getBuildingCount(), 1);
    TvxPM3DBuilding& house = building(*list, 1);
    ASSERT_EQ(house.getBuilding().GetNumAreas(), 4);
    // The root takes over the list below, but the object stays where it is, so this pointer and
    // the reference house remain valid.
    TvxPMBuildings3DImport* held = list.get();
    m_scope.root().addBuildings(std::move(list));
    EXPECT_NE(held->getBIMObject(), nullptr);
    EXPECT_NE(house.getBIMObject(), nullptr);
    // Written out first, as sqlite3 reads the file from a separate process.
    TBIMDatabaseManager::get()->write();
    // The list's own key BUILDING_BUILDINGS is left out, and sorting by key gives the output a
    // fixed order.
    const std::string out = test::runCommand(
        "sqlite3 " + test::shellQuote(path) +
        " \"SELECT a.key || '=' || v.data FROM value v JOIN attribute a ON a.id = v.attribute "
        "WHERE a.key LIKE 'BUILDING_%' AND a.key <> 'BUILDING_BUILDINGS' ORDER BY a.key;\"");
    TBIMDatabaseManager::closeBIMDatabaseManager();
    const std::string folder = getRelativePath(m_dir.path(), getCurrentFolder());
    // north.bmp belongs to the third wall but has number 1: the numbers count photographed areas,
    // and the bare second wall is passed over. Neither image exists on disk, so it is the
    // locations that are stored, not the pictures.
    EXPECT_EQ(out, "BUILDING_ID=BLD_T\nBUILDING_TEXLOCATION0 0=" + folder + "/south.bmp\n" +
                       "BUILDING_TEXLOCATION0 1=" + folder + "/north.bmp\n");
}

// A contract's building source becomes a CityGML list of the root group; one without
// buildings is dropped.
TEST_F(Buildings3dTest, ContractSourcesBecomeCityGMLLists) {
    TvxPMBuildings& member = m_scope.buildings();
    EXPECT_TRUE(member.takesContractSources());
    TvxPMTransform transform;
    TvxPMContractSource source;
    source.file = m_dir.write("plain.gml", "<a/>");
    {
        // The lock covers just the call; the tree is looked at after it has been released.
        TWriteGuard guard(member);
        EXPECT_FALSE(member.addContractSource(source, transform));
    }
    // The refused source must leave nothing behind, not even an empty list, or the count after the
    // next source would be 2.
    EXPECT_EQ(m_scope.root().getBuildingsCount(), 0);
    source.file = city();
    {
        TWriteGuard guard(member);
        EXPECT_TRUE(member.addContractSource(source, transform));
    }
    ASSERT_EQ(m_scope.root().getBuildingsCount(), 1);
    auto& list = dynamic_cast<TvxPMBuildingsCityGML&>(*m_scope.root().getBuildings(1));
    EXPECT_EQ(list.getFilename(), city());
    EXPECT_EQ(list.getBuildingCount(), 5);
    // The list must belong to the root, as one added by hand would.
    EXPECT_EQ(list.getOwner(), &m_scope.root());
}

} // namespace
} // namespace vx
