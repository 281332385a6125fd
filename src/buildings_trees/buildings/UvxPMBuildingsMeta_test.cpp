#include "buildings_trees/buildings/UvxPMBuildingsMeta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BuildingsTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "core/UDBSort.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// Near the middle of UTM zone 32, where the project's system reads files unchanged.
constexpr double E0 = 500000.0;
constexpr double N0 = 5700000.0;

// Three parcels: A and B side by side, C above both with a courtyard (a hole).
const char* const PARCELS = R"J({"type": "wkbPolygon", "fields": [["name", "string"]], "features": [
  ["POLYGON((500000 5700000,500100 5700000,500100 5700100,500000 5700100,500000 5700000))", "A"],
  ["POLYGON((500100 5700000,500200 5700000,500200 5700100,500100 5700100,500100 5700000))", "B"],
  ["POLYGON((500000 5700100,500200 5700100,500200 5700200,500000 5700200,500000 5700100),(500020 5700120,500020 5700160,500060 5700160,500060 5700120,500020 5700120))", "C"]
 ]})J";

// A closed rectangle relative to (E0, N0), its first corner repeated at the end.
std::vector<test::TCardPoint> rectangle(double Ax, double Ay, double Aw, double Ah) {
    return {{E0 + Ax, N0 + Ay, 0},
            {E0 + Ax + Aw, N0 + Ay, 0},
            {E0 + Ax + Aw, N0 + Ay + Ah, 0},
            {E0 + Ax, N0 + Ay + Ah, 0},
            {E0 + Ax, N0 + Ay, 0}};
}

// Inside A; across A and B with its mean point in B; a wide one whose repeated first corner
// pulls its mean point back into A while its centre lies in B; outside every parcel; in
// C's courtyard.
std::vector<test::TCard> houseCards() {
    return {{1, rectangle(10, 10, 20, 20)},
            {2, rectangle(90, 10, 40, 20)},
            {3, rectangle(60, 40, 90, 30)},
            {4, rectangle(300, 300, 10, 10)},
            {5, rectangle(30, 130, 10, 10)}};
}

// Judges a link run against OGR's reading of the parcels and shapely's point tests. The
// description names the search mode, the buildings in list order (GUID, outline points,
// engine number or null), the parcels' GUIDs by feature number and the environment; with
// "atLeast" the file may hold more links (from earlier appended runs).
const char* const LINK_JUDGE = R"PY(
import csv, io, json, sys
import xml.etree.ElementTree as ET
from osgeo import ogr
from shapely import wkt
from shapely.geometry import Point

shp, desc_path, link_path, err1_path, err2_path = sys.argv[1:6]
desc = json.load(open(desc_path, encoding='utf-8'))
ds = ogr.Open(shp)
layer = ds.GetLayer(0)
parcels = [(f.GetFID(), wkt.loads(f.GetGeometryRef().ExportToWkt())) for f in layer]
problems = []

def expected(points):
    found = set()
    for x, y in points:
        for fid, poly in parcels:
            if poly.contains(Point(x, y)):
                found.add(desc['shapes'][str(fid)].upper())
    return found

root = ET.parse(link_path).getroot()
links = {}
for b in root.findall('building'):
    bid = b.get('id').upper()
    if bid in links:
        problems.append('building twice: ' + bid)
    ids = []
    for l in b.findall('link'):
        ids.append(l.get('id').upper())
        if l.get('type') != 'shape':
            problems.append('link type ' + str(l.get('type')))
        infos = l.findall('info')
        if len(infos) != 1:
            problems.append('%d info elements in a link of %s' % (len(infos), bid))
            continue
        env = desc['environment']
        if (infos[0].text, infos[0].get('type'), infos[0].get('id').upper()) != (env['name'], env['type'], env['id'].upper()):
            problems.append('info %r' % ((infos[0].text, infos[0].get('type'), infos[0].get('id')),))
    if len(ids) != len(set(ids)):
        problems.append('a link twice in ' + bid)
    links[bid] = set(ids)

rows1, rows2 = [], []
for b in desc['buildings']:
    ring = b['points']
    if desc['comparePoint']:
        points = [(sum(p[0] for p in ring) / len(ring), sum(p[1] for p in ring) / len(ring))]
    else:
        points = ring
    want = expected(points)
    bid = b['id'].upper()
    got = links.get(bid)
    if got is None:
        problems.append('no element for ' + bid)
    elif (desc['atLeast'] and not want <= got) or (not desc['atLeast'] and want != got):
        problems.append('%s: links %s, shapely %s' % (bid, sorted(got), sorted(want)))
    tail = [] if b['number'] is None else [str(b['number'])]
    if not want:
        rows1.append(['Keine Fläche unter Gebäude', b['id']] + tail)
        rows2.append([b['id']] + tail)
    elif len(want) > 1:
        rows1.append(['Fläche nicht eindeutig unter Gebäude', b['id']] + tail)
if set(links) != {b['id'].upper() for b in desc['buildings']} and not desc['atLeast']:
    problems.append('buildings %s' % sorted(links))

for path, rows in ((err1_path, rows1), (err2_path, rows2)):
    data = open(path, 'rb').read()
    if not data.startswith(b'\xef\xbb\xbf'):
        problems.append(path + ' has no byte-order mark')
    got = list(csv.reader(io.StringIO(data.decode('utf-8-sig'), newline=''), delimiter=';'))
    got = [[c.upper() if c.startswith('{') else c for c in r] for r in got]
    rows = [[c.upper() if c.startswith('{') else c for c in r] for r in rows]
    if got != rows:
        problems.append('%s: %s, expected %s' % (path, got, rows))
print('\n'.join(problems) if problems else 'ok')
)PY";

class BuildingsMetaTest : public ::testing::Test {
protected:
    BuildingsMetaTest() {
        m_parcels = test::writeShapeFile(m_dir, "parcels.shp", PARCELS);
        TWriteGuard guard(*m_leaf);
        test::inProjectSystem(m_leaf->getTransform());
        m_leaf->load(m_parcels);
        m_leaf->setName("Flurstücke");
    }

    // A POL import of Acards, each closed card a building named by its code.
    std::unique_ptr<TvxPMBuildingsPolyImportPOL>
    houses(const std::string& Aname, const std::vector<test::TCard>& Acards = houseCards()) {
        auto list = std::make_unique<TvxPMBuildingsPolyImportPOL>();
        TWriteGuard guard(*list);
        list->setGenmodeGeo(0);
        list->load(m_dir.write(Aname, test::cardText(Acards)));
        return list;
    }

    bool link(TvxPMBuildingInterface& Abuildings, bool AcomparePoint, bool Aappend) {
        TvxPMBuildingsMeta meta(m_leaf.get());
        return meta.generateEnvironmentLink(&Abuildings, AcomparePoint, Aappend);
    }

    // The judge's verdict on the files of Alist, whose buildings have the outlines of
    // Arings (and the engine numbers Anumbers, when given) in list order.
    std::string judge(TvxPMBuildingsBuildings& Alist,
                      const std::vector<std::vector<test::TCardPoint>>& Arings, bool AcomparePoint,
                      bool AatLeast = false, const std::vector<int32_t>& Anumbers = {}) {
        std::string buildings;
        for (int32_t i = 1; i <= Alist.getBuildingCount(); ++i) {
            std::string points;
            for (const test::TCardPoint& p : Arings[static_cast<size_t>(i - 1)])
                points += "[" + test::jsonNumber(p.x) + ", " + test::jsonNumber(p.y) + "],";
            points.pop_back();
            buildings += std::string(i > 1 ? "," : "") +
                         "{\"id\": " + test::jsonText(guidToStr(Alist.getBuilding(i)->getId())) +
                         ", \"points\": [" + points + "], \"number\": " +
                         (Anumbers.empty() ? "null" : std::to_string(Anumbers[static_cast<size_t>(i - 1)])) +
                         "}";
        }
        std::string shapes;
        for (int32_t i = 1; i <= m_leaf->getShapesId().maxind(); ++i)
            shapes += std::string(i > 1 ? "," : "") + "\"" +
                      std::to_string(m_leaf->getShapesId().getItemData(i)->id) +
                      "\": " + test::jsonText(guidToStr(m_leaf->getShapesId().getItemData(i)->data));
        const std::string description =
            std::string("{\"comparePoint\": ") + (AcomparePoint ? "true" : "false") +
            ", \"atLeast\": " + (AatLeast ? "true" : "false") + ", \"buildings\": [" + buildings +
            "], \"shapes\": {" + shapes + "}, \"environment\": {\"name\": \"Flurstücke\", \"type\": " +
            "\"TvxPMEnvironmentImportShape\", \"id\": " + test::jsonText(guidToStr(m_leaf->getId())) + "}}";
        const std::string file = TvxPMBuildingsMeta::getMetaFilename(&Alist);
        return std::string(trimView(test::runPython(
            LINK_JUDGE, {m_parcels, m_dir.write("description.json", description), file,
                         changeFileExt(file, ".errors1.csv"), changeFileExt(file, ".errors2.csv")})));
    }

    static std::vector<std::vector<test::TCardPoint>> ringsOf(const std::vector<test::TCard>& Acards) {
        std::vector<std::vector<test::TCardPoint>> rings;
        for (const test::TCard& card : Acards)
            rings.push_back(card.points);
        return rings;
    }

    // The shape GUIDs linked to the building at Aind of Alist, as Amap gives them, sorted.
    static std::vector<std::string> linked(const TDBSortGuidGuidMap& Amap, TvxPMBuildingsBuildings& Alist,
                                           int32_t Aind) {
        std::vector<std::string> found;
        for (int32_t i = 1; i <= Amap.maxind(); ++i)
            if (Amap.getItemData(i)->id == Alist.getBuilding(Aind)->getId())
                found.push_back(guidToStr(Amap.getItemData(i)->data));
        return sorted(found);
    }

    static std::vector<std::string> sorted(std::vector<std::string> Atexts) {
        std::sort(Atexts.begin(), Atexts.end());
        return Atexts;
    }

    std::string parcel(int32_t Afid) const { return guidToStr(m_leaf->getShapesId().get(Afid)); }

    test::TGeoCatalogueScope m_catalogue;
    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
    std::string m_parcels;
    std::unique_ptr<TvxPMEnvironmentImportShape> m_leaf = std::make_unique<TvxPMEnvironmentImportShape>();
};

// Both search modes against shapely; the link file is well-formed XML under the program's
// data-file header, and the map read back holds exactly its links, sorted by building.
TEST_F(BuildingsMetaTest, LinksAndErrorListsEqualShapelysInBothSearchModes) {
    ASSERT_EQ(m_leaf->getShapesId().maxind(), 3);
    auto list = houses("houses.pol");
    ASSERT_EQ(list->getBuildingCount(), 5);
    const std::string file = m_dir.file("houses.meta.xml");
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(list.get()), file);
    for (const bool comparePoint : {true, false}) {
        SCOPED_TRACE(comparePoint ? "mean points" : "every vertex");
        ASSERT_TRUE(link(*list, comparePoint, false));
        EXPECT_EQ(judge(*list, ringsOf(houseCards()), comparePoint), "ok");
        int exitCode = -1;
        test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(test::xmlXPath(file, "count(/*/building)"), "5");
        EXPECT_EQ(test::xmlXPath(file, "string(/zvdatafile/description/content/@name)"), "VireoModel");

        const std::unique_ptr<TDBSortGuidGuidMap> map = TvxPMBuildingsMeta::getMetaMap(list.get());
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->isSorted());
        EXPECT_EQ(test::xmlXPath(file, "count(//link)"), std::to_string(map->maxind()));
        for (int32_t i = 1; i <= map->maxind(); ++i)
            EXPECT_EQ(test::xmlXPath(file, "count(//building[@id='" + guidToStr(map->getItemData(i)->id) +
                                               "']/link[@id='" + guidToStr(map->getItemData(i)->data) +
                                               "'])"),
                      "1");
        // The wide building: its mean point lies in A although its centre lies in B.
        EXPECT_EQ(linked(*map, *list, 3),
                  comparePoint ? std::vector<std::string>{parcel(0)} : sorted({parcel(0), parcel(1)}));
        EXPECT_TRUE(linked(*map, *list, 5).empty()); // the courtyard is no part of C
    }
    for (const std::string& line : m_scope.log().lines(PROCESSLOG_ERROR))
        ADD_FAILURE() << line;
}

// Appending keeps one element per building and per shape, each link with one info; the
// error lists are those of the last run alone; a run without append replaces the file.
TEST_F(BuildingsMetaTest, AppendingKeepsEarlierLinksAndAddsNewOnesOnce) {
    auto list = houses("houses.pol");
    const std::string file = m_dir.file("houses.meta.xml");
    ASSERT_TRUE(link(*list, true, false));
    ASSERT_TRUE(link(*list, false, true));
    ASSERT_TRUE(link(*list, false, true));
    EXPECT_EQ(judge(*list, ringsOf(houseCards()), false, true), "ok");
    EXPECT_EQ(test::xmlXPath(file, "count(/*/building)"), "5");
    EXPECT_EQ(test::xmlXPath(file, "count(//link[count(info) != 1])"), "0");
    // 1 in A, 2 and 3 in A and B, 4 and 5 in nothing.
    EXPECT_EQ(test::xmlXPath(file, "count(//link)"), "5");

    ASSERT_TRUE(link(*list, true, false));
    EXPECT_EQ(judge(*list, ringsOf(houseCards()), true), "ok");
    EXPECT_EQ(test::xmlXPath(file, "count(//link)"), "3");

    // A damaged file is replaced in append mode.
    m_dir.write("houses.meta.xml", "<root><building id=\"{");
    ASSERT_TRUE(link(*list, true, true));
    EXPECT_EQ(judge(*list, ringsOf(houseCards()), true), "ok");
}

// A group links every list below it, active or not; drawn lists and groups have no link
// file and are passed over.
TEST_F(BuildingsMetaTest, AGroupLinksEveryImportBelowIt) {
    TvxPMBuildingsGroup root(nullptr, "Stadt");
    auto inner = std::make_unique<TvxPMBuildingsGroup>(nullptr, "Ost");
    const std::vector<test::TCard> more{{7, rectangle(150, 50, 10, 10)}};
    inner->addBuildings(houses("more.pol", more));
    auto first = houses("houses.pol");
    first->setActive(false);
    root.addBuildings(std::move(first));
    root.addBuildings(std::make_unique<TvxPMBuildingsPolyConstruct>());
    root.addBuildings(std::move(inner));

    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(&root), "");
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(root.getBuildings(2)), "");
    ASSERT_TRUE(link(root, false, false));
    EXPECT_EQ(
        judge(dynamic_cast<TvxPMBuildingsBuildings&>(*root.getBuildings(1)), ringsOf(houseCards()), false),
        "ok");
    auto& moreList = dynamic_cast<TvxPMBuildingsBuildings&>(
        *dynamic_cast<TvxPMBuildingsGroup&>(*root.getBuildings(3)).getBuildings(1));
    EXPECT_EQ(judge(moreList, ringsOf(more), false), "ok");
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("more.meta.errors1.csv")));
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("more.meta.errors2.csv")));
    // Nothing was written for the drawn list or the groups.
    int32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        files += entry.path().string().find(".meta.") != std::string::npos;
    EXPECT_EQ(files, 6);
}

// No map for nodes without link file, a missing file, a damaged one or one without links;
// links of other kinds are ignored, and a building keeps all its links.
TEST_F(BuildingsMetaTest, TheMapIsNullUnlessAReadableFileHoldsLinks) {
    auto list = houses("houses.pol");
    TvxPMBuildingsGroup group(nullptr, "Stadt");
    TvxPMBuildingsPolyConstruct drawn;
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaMap(&group), nullptr);
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaMap(&drawn), nullptr);
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaMap(list.get()), nullptr); // no file yet

    ASSERT_TRUE(link(*list, false, false));
    const std::string good = test::readFile(m_dir.file("houses.meta.xml"));
    const std::string b1 = guidToStr(list->getBuilding(1)->getId());
    const std::string s1 = parcel(0), s2 = parcel(1);
    struct TCase {
        const char* title;
        std::string content;
        int32_t pairs; // -1: null
    };
    const std::vector<TCase> cases = {
        {"as written", good, 5},
        {"cut in the middle", good.substr(0, good.size() / 2), -1},
        {"cut before the root closes", good.substr(0, good.rfind("</")), -1},
        {"garbage", "\x01\x02\xff\xfe<<>>&&", -1},
        {"empty", "", -1},
        {"buildings without links", "<root><building id=\"" + b1 + "\"/></root>", -1},
        {"links of another kind",
         "<root><building id=\"" + b1 + "\"><link id=\"" + s1 + "\" type=\"area\"/></building></root>", -1},
        {"links outside buildings", "<root><link id=\"" + s1 + "\" type=\"shape\"/></root>", -1},
        {"two links, one of another kind, and other elements",
         "<root><x/><building id=\"" + b1 + "\"><link id=\"" + s2 + "\" type=\"shape\"><info/></link><y/>" +
             "<link id=\"" + s1 + "\" type=\"shape\"/><link id=\"" + s1 +
             "\" type=\"parcel\"/></building></root>",
         2},
        {"a GUID that cannot be read",
         "<root><building id=\"nonsense\"><link id=\"" + s1 + "\" type=\"shape\"/></building></root>", 1},
        {"elements nested beyond reason", std::string(5000, '<') + "a>", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        m_dir.write("houses.meta.xml", c.content);
        const std::unique_ptr<TDBSortGuidGuidMap> map = TvxPMBuildingsMeta::getMetaMap(list.get());
        if (c.pairs < 0) {
            EXPECT_EQ(map, nullptr);
            continue;
        }
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->maxind(), c.pairs);
        EXPECT_TRUE(map->isSorted());
    }
    m_dir.write("houses.meta.xml", cases[8].content);
    const std::unique_ptr<TDBSortGuidGuidMap> map = TvxPMBuildingsMeta::getMetaMap(list.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(linked(*map, *list, 1).size(), 2u);
    m_dir.write("houses.meta.xml", cases[9].content);
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaMap(list.get())->getItemData(1)->id, GUID_NULL);
}

// A link file that cannot be written whole leaves the earlier one as it was; the run
// answers false and says so in the process log.
TEST_F(BuildingsMetaTest, AFailedWriteKeepsTheEarlierFileAndIsReported) {
    auto list = houses("houses.pol");
    const std::string file = m_dir.write(
        "houses.meta.xml", "<root><building id=\"{00000000-0000-0000-0000-000000000001}\"/></root>");
    const test::TChildResult result = test::runWithFileSizeLimit(600, [&] {
        const bool written = link(*list, false, false);
        std::string out = written ? "written" : "failed";
        for (const std::string& line : m_scope.log().lines(PROCESSLOG_ERROR))
            out += "\n" + line;
        return out;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "failed\n" + resourceText(TEXT_BUILDINGS_LINKS_WRITE_FAILED, {file}));
    EXPECT_EQ(test::readFile(file), "<root><building id=\"{00000000-0000-0000-0000-000000000001}\"/></root>");
}

// Lines of 3-D buildings end with the engine's building number.
TEST_F(BuildingsMetaTest, ThreeDBuildingsAddTheirNumberToTheErrorLines) {
    auto face = [](double Ax, double Ay) {
        std::string text;
        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
            text += test::jsonNumber(E0 + Ax + dx) + " " + test::jsonNumber(N0 + Ay + dy) + " 0 ";
        return text;
    };
    const std::string bfx = m_dir.write(
        "city.bfx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bfx version=\"1\" epsg=\"25832\">"
        "<building uniqueId=\"{6F1C0000-0000-0000-0000-000000000001}\" number=\"17\"><ground><outer>" +
            face(10, 10) +
            "</outer></ground></building>"
            "<building uniqueId=\"{6F1C0000-0000-0000-0000-000000000002}\" number=\"4711\"><ground><outer>" +
            face(400, 400) + "</outer></ground></building></bfx>\n");
    auto list = std::make_unique<TvxPMBuildingsBFX>();
    {
        TWriteGuard guard(*list);
        list->load(bfx);
    }
    ASSERT_EQ(list->getBuildingCount(), 2);
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(list.get()), m_dir.file("city.meta.xml"));
    ASSERT_TRUE(link(*list, true, false));
    EXPECT_EQ(judge(*list, {rectangle(10, 10, 10, 10), rectangle(400, 400, 10, 10)}, true, false, {17, 4711}),
              "ok");
}

} // namespace
} // namespace vx
