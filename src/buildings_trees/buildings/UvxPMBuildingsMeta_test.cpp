/*
 * Tests the linking of buildings to parcels from end to end: a shape file is loaded as the
 * environment, building files are imported, linked and checked on disk. The fixture sets up the
 * parcels, link performs one run and judge compares the written files with independently computed
 * results, answering "ok" or something else. The tests build on this for both search modes,
 * appending, groups, damaged link files, a failed write and 3-D buildings.
 */
#include "buildings_trees/buildings/UvxPMBuildingsMeta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BuildingsLinkJudge.h"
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

// Every test gets its own temporary directory and a freshly loaded m_leaf, so link files of one
// test can't be seen by another.
class BuildingsMetaTest : public ::testing::Test {
protected:
    BuildingsMetaTest() {
        // The file has to exist before m_leaf loads it; its path is kept because judge needs the
        // same parcels.
        m_parcels = test::writeShapeFile(m_dir, "parcels.shp", test::LINK_PARCELS);
        TWriteGuard guard(*m_leaf);
        test::inProjectSystem(m_leaf->getTransform());
        m_leaf->load(m_parcels);
        m_leaf->setName("Flurstücke");
    }

    // A POL import of Acards, each closed card a building named by its code.
    std::unique_ptr<TvxPMBuildingsPolyImportPOL>
    houses(const std::string& Aname, const std::vector<test::TCard>& Acards = test::linkHouseCards()) {
        auto list = std::make_unique<TvxPMBuildingsPolyImportPOL>();
        // The guard refers to the list object and not to the pointer, so it still unlocks the
        // right object when the pointer is moved out on return.
        TWriteGuard guard(*list);
        list->setGenmodeGeo(0);
        list->load(m_dir.write(Aname, test::cardText(Acards)));
        return list;
    }

    bool link(TvxPMBuildingInterface& Abuildings, bool AcomparePoint, bool Aappend) {
        // One TvxPMBuildingsMeta per run: its read lock on m_leaf ends with this function and
        // doesn't last into the checks or the next run.
        TvxPMBuildingsMeta meta(m_leaf.get());
        return meta.generateEnvironmentLink(&Abuildings, AcomparePoint, Aappend);
    }

    // Answers with a text instead of a bool, so that a failed EXPECT_EQ shows what was returned.
    // AatLeast is set after appending, when links of an earlier run may be present besides those
    // of the last one; Anumbers holds the building numbers of 3-D lists.
    std::string judge(TvxPMBuildingsBuildings& Alist,
                      const std::vector<std::vector<test::TCardPoint>>& Arings, bool AcomparePoint,
                      bool AatLeast = false, const std::vector<int32_t>& Anumbers = {}) {
        return test::judgeBuildingLinks(m_dir, m_parcels, *m_leaf, Alist, Arings, AcomparePoint, AatLeast,
                                        Anumbers);
    }

    // One ring per card, in card order; this is the order in which judge gets them for the
    // buildings of the list.
    static std::vector<std::vector<test::TCardPoint>> ringsOf(const std::vector<test::TCard>& Acards) {
        std::vector<std::vector<test::TCardPoint>> rings;
        for (const test::TCard& card : Acards)
            rings.push_back(card.points);
        return rings;
    }

    // The shape GUIDs linked to the building at Aind of Alist, as Amap gives them, sorted.
    static std::vector<std::string> linked(const TDBSortGuidGuidMap& Amap, TvxPMBuildingsBuildings& Alist,
                                           int32_t Aind) {
        // Walks the whole map and doesn't stop at a match, since a building may have several
        // entries.
        std::vector<std::string> found;
        for (int32_t i = 1; i <= Amap.maxind(); ++i)
            if (Amap.getItemData(i)->id == Alist.getBuilding(Aind)->getId())
                found.push_back(guidToStr(Amap.getItemData(i)->data));
        // The map is sorted by building, which says nothing about the order of the shapes of one
        // building; sorting makes the comparison independent of it.
        return sorted(found);
    }

    // Takes a copy, so a braced list can be passed directly and the caller's vector stays as it
    // is.
    static std::vector<std::string> sorted(std::vector<std::string> Atexts) {
        std::sort(Atexts.begin(), Atexts.end());
        return Atexts;
    }

    // Afid counts from 0: parcel(0) is A and parcel(1) is B in the notes of the tests.
    std::string parcel(int32_t Afid) const { return guidToStr(m_leaf->getShapesId().get(Afid)); }

    // The order of these members matters: the catalogue and the scope are constructed before
    // m_leaf and destroyed after it, and m_leaf exists by the time the constructor body loads it.
    test::TGeoCatalogueScope m_catalogue;
    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
    std::string m_parcels;
    std::unique_ptr<TvxPMEnvironmentImportShape> m_leaf = std::make_unique<TvxPMEnvironmentImportShape>();
};

// Both search modes against shapely; the link file is well-formed XML under the program's
// data-file header, and the map read back holds exactly its links, sorted by building.
TEST_F(BuildingsMetaTest, LinksAndErrorListsEqualShapelysInBothSearchModes) {
    // The expected links below assume exactly three parcels and five houses, so a wrong import
    // stops the test here.
    ASSERT_EQ(m_leaf->getShapesId().maxind(), 3);
    auto list = houses("houses.pol");
    ASSERT_EQ(list->getBuildingCount(), 5);
    const std::string file = m_dir.file("houses.meta.xml");
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(list.get()), file);
    // The second pass runs without append on the same file name, so it must also replace the links
    // of the first.
    for (const bool comparePoint : {true, false}) {
        SCOPED_TRACE(comparePoint ? "mean points" : "every vertex");
        ASSERT_TRUE(link(*list, comparePoint, false));
        EXPECT_EQ(judge(*list, ringsOf(test::linkHouseCards()), comparePoint), "ok");
        // Starts at a failing value, so a command that never reports a code can't pass.
        int exitCode = -1;
        test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
        EXPECT_EQ(exitCode, 0);
        // Buildings without a shape get an element too, so the count is 5 and not the number of
        // linked buildings.
        EXPECT_EQ(test::xmlXPath(file, "count(/*/building)"), "5");
        EXPECT_EQ(test::xmlXPath(file, "string(/zvdatafile/description/content/@name)"), "VireoModel");

        const std::unique_ptr<TDBSortGuidGuidMap> map = TvxPMBuildingsMeta::getMetaMap(list.get());
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->isSorted());
        // Equal totals, together with the loop below finding each pair of the map exactly once in
        // the file, show that neither side has a link the other lacks.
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
    // A run may return true and still log an error; such a line fails the test as well.
    for (const std::string& line : m_scope.log().lines(PROCESSLOG_ERROR))
        ADD_FAILURE() << line;
}

// Appending keeps one element per building and per shape, each link with one info; the
// error lists are those of the last run alone; a run without append replaces the file.
TEST_F(BuildingsMetaTest, AppendingKeepsEarlierLinksAndAddsNewOnesOnce) {
    auto list = houses("houses.pol");
    const std::string file = m_dir.file("houses.meta.xml");
    // The three runs differ on purpose: mean points make a new file, the vertex search adds to it,
    // and the repeated vertex search must change nothing.
    ASSERT_TRUE(link(*list, true, false));
    ASSERT_TRUE(link(*list, false, true));
    ASSERT_TRUE(link(*list, false, true));
    EXPECT_EQ(judge(*list, ringsOf(test::linkHouseCards()), false, true), "ok");
    EXPECT_EQ(test::xmlXPath(file, "count(/*/building)"), "5");
    // Fails if appending leaves the info of an earlier run beside the new one.
    EXPECT_EQ(test::xmlXPath(file, "count(//link[count(info) != 1])"), "0");
    // 1 in A, 2 and 3 in A and B, 4 and 5 in nothing.
    EXPECT_EQ(test::xmlXPath(file, "count(//link)"), "5");

    // Without append the links that only the vertex search found must go, for example that of
    // building 3 to parcel B, so the total falls from 5 to 3.
    ASSERT_TRUE(link(*list, true, false));
    EXPECT_EQ(judge(*list, ringsOf(test::linkHouseCards()), true), "ok");
    EXPECT_EQ(test::xmlXPath(file, "count(//link)"), "3");

    // A damaged file is replaced in append mode.
    m_dir.write("houses.meta.xml", "<root><building id=\"{");
    // The file breaks off inside an attribute. Append mode must start a new one, so judge can
    // again demand an exact match, without AatLeast.
    ASSERT_TRUE(link(*list, true, true));
    EXPECT_EQ(judge(*list, ringsOf(test::linkHouseCards()), true), "ok");
}

// A group links every list below it, active or not; drawn lists and groups have no link
// file and are passed over.
TEST_F(BuildingsMetaTest, AGroupLinksEveryImportBelowIt) {
    TvxPMBuildingsGroup root(nullptr, "Stadt");
    auto inner = std::make_unique<TvxPMBuildingsGroup>(nullptr, "Ost");
    // One more house, in a file of its own inside the inner group, shows that the descent goes
    // deeper than one level.
    const std::vector<test::TCard> more{{7, test::linkRectangle(150, 50, 10, 10)}};
    inner->addBuildings(houses("more.pol", more));
    auto first = houses("houses.pol");
    first->setActive(false);
    // The order of adding fixes the indexes used below: 1 is the inactive import, 2 the drawn
    // list, 3 the inner group. Ownership moves to root, so the lists are reached through it from
    // here on.
    root.addBuildings(std::move(first));
    root.addBuildings(std::make_unique<TvxPMBuildingsPolyConstruct>());
    root.addBuildings(std::move(inner));

    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(&root), "");
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(root.getBuildings(2)), "");
    // Must be true although the drawn list writes nothing.
    ASSERT_TRUE(link(root, false, false));
    EXPECT_EQ(judge(dynamic_cast<TvxPMBuildingsBuildings&>(*root.getBuildings(1)),
                    ringsOf(test::linkHouseCards()), false),
              "ok");
    auto& moreList = dynamic_cast<TvxPMBuildingsBuildings&>(
        *dynamic_cast<TvxPMBuildingsGroup&>(*root.getBuildings(3)).getBuildings(1));
    EXPECT_EQ(judge(moreList, ringsOf(more), false), "ok");
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("more.meta.errors1.csv")));
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("more.meta.errors2.csv")));
    // Nothing was written for the drawn list or the groups.
    int32_t files = 0;
    // Each comparison adds 0 or 1. Two imports with one link file and two error lists each make 6.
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

    // The vertex search gives the 5 links that the case "as written" expects.
    ASSERT_TRUE(link(*list, false, false));
    const std::string good = test::readFile(m_dir.file("houses.meta.xml"));
    const std::string b1 = guidToStr(list->getBuilding(1)->getId());
    const std::string s1 = parcel(0), s2 = parcel(1);
    struct TCase {
        const char* title;
        std::string content;
        // The number of entries expected in the map, not of buildings.
        int32_t pairs; // -1: null
    };
    // The checks after the loop pick cases 8 and 9 by index, so a new case belongs at the end. The
    // cut before the last "</" loses only the closing tag of the root: all links are still whole
    // in it, yet the file has to count as damaged.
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
        // Each case overwrites the same file, the one getMetaMap derives from the list's name.
        m_dir.write("houses.meta.xml", c.content);
        const std::unique_ptr<TDBSortGuidGuidMap> map = TvxPMBuildingsMeta::getMetaMap(list.get());
        if (c.pairs < 0) {
            EXPECT_EQ(map, nullptr);
            // Leaves before the map is used, as it is null here.
            continue;
        }
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->maxind(), c.pairs);
        EXPECT_TRUE(map->isSorted());
    }
    m_dir.write("houses.meta.xml", cases[8].content);
    const std::unique_ptr<TDBSortGuidGuidMap> map = TvxPMBuildingsMeta::getMetaMap(list.get());
    ASSERT_NE(map, nullptr);
    // Both shape links are kept under one building GUID; the third link, of type "parcel", is
    // ignored.
    EXPECT_EQ(linked(*map, *list, 1).size(), 2u);
    m_dir.write("houses.meta.xml", cases[9].content);
    // The link isn't dropped but filed under GUID_NULL.
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaMap(list.get())->getItemData(1)->id, GUID_NULL);
}

// A link file that cannot be written whole leaves the earlier one as it was; the run
// answers false and says so in the process log.
TEST_F(BuildingsMetaTest, AFailedWriteKeepsTheEarlierFileAndIsReported) {
    auto list = houses("houses.pol");
    // A small valid file stands in for the earlier result and must be found unchanged at the end.
    const std::string file = m_dir.write(
        "houses.meta.xml", "<root><building id=\"{00000000-0000-0000-0000-000000000001}\"/></root>");
    // The run happens in a child process under a file size limit of 600 bytes, so its outcome has
    // to come back as text and is checked in the parent.
    const test::TChildResult result = test::runWithFileSizeLimit(600, [&] {
        const bool written = link(*list, false, false);
        std::string out = written ? "written" : "failed";
        for (const std::string& line : m_scope.log().lines(PROCESSLOG_ERROR))
            out += "\n" + line;
        return out;
    });
    EXPECT_EQ(result.exitCode, 0);
    // The exact text allows just one error line: the link file failed, while both error lists were
    // still written.
    EXPECT_EQ(result.output, "failed\n" + resourceText("IDS_buildings_links_write_failed", {file}));
    EXPECT_EQ(test::readFile(file), "<root><building id=\"{00000000-0000-0000-0000-000000000001}\"/></root>");
}

// Lines of 3-D buildings end with the engine's building number.
TEST_F(BuildingsMetaTest, ThreeDBuildingsAddTheirNumberToTheErrorLines) {
    // Gives the four corners of a 10 by 10 square as "x y 0 " triples, its lower left corner at
    // (Ax, Ay) from the origin of the parcels.
    auto face = [](double Ax, double Ay) {
        std::string text;
        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
            text += test::jsonNumber(test::LINK_E0 + Ax + dx) + " " +
                    test::jsonNumber(test::LINK_N0 + Ay + dy) + " 0 ";
        return text;
    };
    // The mean points lie at (15,15) and (405,405) from that origin, far apart.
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
        // The block ends the write lock before link locks the list and its buildings for reading,
        // the latter from worker threads.
        TWriteGuard guard(*list);
        list->load(bfx);
    }
    ASSERT_EQ(list->getBuildingCount(), 2);
    // A 3-D import gets its name through the other branch of getMetaFilename than the POL lists
    // above.
    EXPECT_EQ(TvxPMBuildingsMeta::getMetaFilename(list.get()), m_dir.file("city.meta.xml"));
    ASSERT_TRUE(link(*list, true, false));
    // Rings and numbers are given in building order: 17 belongs to the first square, 4711 to the
    // second.
    EXPECT_EQ(judge(*list, {test::linkRectangle(10, 10, 10, 10), test::linkRectangle(400, 400, 10, 10)}, true,
                    false, {17, 4711}),
              "ok");
}

} // namespace
} // namespace vx
