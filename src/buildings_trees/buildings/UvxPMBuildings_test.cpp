/*
 * Builds trees of groups, drawn outline lists and card imports in a project and checks what
 * becomes of them when they are saved, loaded, moved, searched and changed. The comparison of
 * whole trees rests on a text form with names, GUIDs, points, ids and flags, so two trees count as
 * equal when their texts do. Nodes are handed over as unique pointers and the holder then owns
 * them, while the tests keep plain references or pointers to go on working with them. Each test
 * starts from a project scope of its own with an empty root.
 */
#include "buildings_trees/buildings/UvxPMBuildings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "BuildingsTestSupport.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

using TProjectScope = test::TProjectBuildingsScope;

// Names just what departs from the plain state: an active node without a material of its own ends
// after the GUID. An inherited material is not shown, since the node's own one is asked for.
std::string flagText(const TvxPMBuildingInterface& Anode) {
    std::string text =
        std::string(Anode.className()) + " \"" + Anode.getName() + "\" " + guidToStr(Anode.getId());
    if (!Anode.getActive())
        text += " inactive";
    if (Anode.hasMaterial())
        text += " texture " + std::to_string(Anode.getOwnMaterial()->getTextureMode());
    return text;
}

// The tree as text, one node a line, indented by depth: kind, name, GUID, flags, and for
// outline lists their points, polygons and buildings.
void describe(TvxPMBuildingInterface& Anode, const std::string& Aindent, std::string& text) {
    // Groups call this again for each child with two more blanks of indent. A node that is no
    // outline list ends at the null check below, so the polygon and building lines appear for
    // lists alone.
    text += Aindent + flagText(Anode) + "\n";
    if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(&Anode))
        for (int32_t i = 1; i <= group->getBuildingsCount(); ++i)
            describe(*group->getBuildings(i), Aindent + "  ", text);
    auto* list = dynamic_cast<TvxPMBuildingsPoly*>(&Anode);
    if (!list)
        return;
    TDBPolygons& polygons = list->getPolygons();
    for (int32_t i = 1; i <= polygons.maxind(); ++i) {
        auto& polygon = dynamic_cast<TDBPolygon3d&>(*polygons.getPolygon(i));
        text += Aindent + "  polygon " + std::to_string(polygon.id()) + ":";
        for (int32_t j = 1; j <= polygon.count(); ++j) {
            // The point's number in the shared point store is printed beside its coordinates, so
            // polygons that are equal in shape but refer to other points still differ in the text.
            // Coordinates are compared to three decimals.
            const TFloat3d& p = polygon.item3d(j);
            text += " " + std::to_string(polygon.getItemData(j)) + "(" + floatToStr(p.x, 3) + " " +
                    floatToStr(p.y, 3) + " " + floatToStr(p.z, 3) + " " +
                    std::to_string(polygon.getItemFlagData(j)) + ")";
        }
        text += "\n";
    }
    for (int32_t i = 1; i <= list->getBuildingCount(); ++i) {
        auto& building = dynamic_cast<TvxPMPolyBuilding&>(*list->getBuilding(i));
        text += Aindent + "  " + flagText(building) + " g" + building.ground().getAsLine(',') + " r" +
                building.roofridge().getAsLine(',') + " e" + building.roofeaves().getAsLine(',') + "\n";
    }
}

std::string describe(TvxPMBuildingInterface& Anode) {
    std::string text;
    describe(Anode, "", text);
    return text;
}

// A drawn list with two buildings that share their ground outline, one with a ridge line.
std::unique_ptr<TvxPMBuildingsPolyConstruct> drawnList(const std::string& Aname) {
    auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, Aname);
    TDBPolygons& polygons = list->getPolygons();
    // The polygon is made over the list's own point store, because its items are numbers into that
    // store. addPoly then takes it over and returns the id by which the buildings refer to it.
    auto ground = std::make_unique<TDBPolygon3d>(polygons.points(), false);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {12.5, 0.0}, {12.5, 8.25}, {0.0, 8.25}, {0.0, 0.0}})
        ground->add(1000 + x, 2000 + y, 3.0, 1);
    const int32_t groundId = list->addPoly(std::move(ground));
    auto ridge = std::make_unique<TDBPolygon3d>(polygons.points(), false);
    // The two ridge points differ on purpose in height and flags, 6.5 with 5 against 0 with 0, so
    // a save that kept one value for the whole line would show up.
    ridge->add(1000, 2004, 6.5, 1 | 4);
    ridge->add(1012.5, 2004, 0.0, 0);
    const int32_t ridgeId = list->addPoly(std::move(ridge));
    for (const char* name : {"Haus 1", "Haus 2"}) {
        auto building = std::make_unique<TvxPMPolyBuilding>(list.get(), name);
        building->ground().add(groundId);
        if (std::string(name) == "Haus 1")
            building->roofridge().add(ridgeId);
        list->addBuilding(std::move(building));
    }
    return list;
}

class BuildingsTest : public ::testing::Test {
protected:
    TvxPMBuildings& buildings() { return m_scope.buildings(); }
    TvxPMBuildingsGroup& root() { return m_scope.root(); }

    // The "buildingsgroups" container of a project file as one text.
    static std::string containerText(const std::string& Afile) {
        TXMLFile file;
        EXPECT_TRUE(file.load(Afile, DECODING_UTF8, ENCODING_WESTERN));
        TXMLTag* container =
            file.getRoot()->findChild("project")->getChild("container", "name", "buildingsgroups", false);
        // An ASSERT cannot be used in a function that returns a value, so the null case is noted
        // here and left by hand below.
        EXPECT_NE(container, nullptr);
        if (!container)
            return "";
        TXMLFile single;
        single.setRoot(std::make_unique<TXMLTag>("x"));
        // The container is copied under a root of its own, so that differences elsewhere in the
        // two project files do not enter the comparison.
        single.getRoot()->copyChild(*container);
        return single.writeToString();
    }
    // A project file whose buildings container holds Abuildings.
    std::string projectFile(const std::string& Aname, const std::string& Abuildings) {
        return m_dir.write(Aname, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zvdatafile><project>"
                                  "<container name=\"buildingsgroups\">" +
                                      Abuildings + "</container></project></zvdatafile>");
    }

    // The members are built in this order: the log and the catalogue are ready before the project
    // scope and are destroyed after it.
    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    TProjectScope m_scope;
    test::TTempDir m_dir;
};

TEST_F(BuildingsTest, ANewProjectHoldsOneEmptyNamedRoot) {
    EXPECT_EQ(root().getName(), resourceText(TEXT_BUILDINGS_ROOT));
    EXPECT_EQ(root().getOwner(), nullptr);
    EXPECT_FALSE(buildings().hasData());
    // The corners start at 5 so that the zeros expected below prove that getMinmax writes them
    // even when it returns false for an empty root.
    TFloat2d gmin = makeFloat2d(5, 5);
    TFloat2d gmax = makeFloat2d(5, 5);
    EXPECT_FALSE(root().getMinmax(gmin, gmax));
    EXPECT_EQ(gmin.x, 0.0);
    EXPECT_EQ(gmax.y, 0.0);
    EXPECT_EQ(root().getNamePath(), root().getName());
    EXPECT_EQ(root().getMaterial(), nullptr);
}

// Groups, drawn lists, POL imports and a kind this build cannot make, saved and loaded into
// a fresh project: the same tree node for node, and the same file again when saved anew.
TEST_F(BuildingsTest, TheTreeSavedAndLoadedIntoAFreshProjectIsEqualNodeForNode) {
    // One ground outline in POL card columns: code line, point lines, empty line.
    std::string card = "123\n";
    for (const auto& [x, y] : {std::pair{500, 600}, {510, 600}, {510, 610}, {500, 600}}) {
        char line[96];
        // Fixed columns: 16 + 1 + 4 + 34 + 13 + 13 characters and the newline make 82, which fits
        // the buffer of 96 with its closing zero. Adding 0.0 turns the whole numbers into doubles,
        // as the f conversions require.
        std::snprintf(line, sizeof line, "%16s %4d%34.3f%13.3f%13.3f\n", "", 0, x + 0.0, y + 0.0, 0.0);
        card += line;
    }
    const std::string pol = m_dir.write("houses.pol", card + "\n");
    auto north = std::make_unique<TvxPMBuildingsGroup>(nullptr, "Nord");
    north->setActive(false);
    auto material = std::make_unique<TvxPMBuildingsMaterial>();
    material->setTextureMode(2);
    north->setMaterial(std::move(material));
    north->addBuildings(drawnList("Handzeichnung"));
    north->addBuildings(std::make_unique<TvxPMBuildingsGroup>(nullptr, "Leer"));
    root().addBuildings(std::move(north));
    auto import = std::make_unique<TvxPMBuildingsPolyImportPOL>();
    import->setGenmodeGeo(1);
    import->load(pol);
    ASSERT_TRUE(import->hasData());
    root().addBuildings(std::move(import));
    EXPECT_TRUE(buildings().getChanged());

    const std::string first = m_dir.file("a.vxpm");
    ASSERT_TRUE(m_scope.project().save(first));
    int exitCode = -1;
    // --noout makes xmllint check the file without printing it. The exit code starts at -1, so a
    // command that sets none does not pass as a success.
    test::runCommand("xmllint --noout " + test::shellQuote(first), &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(buildings().getChanged());
    EXPECT_EQ(test::xmlXPath(first,
                             "string(//container[@name='buildingsgroups']/buildingsroot/buildings[1]/@type)"),
              "TvxPMBuildingsGroup");

    TProjectScope other;
    ASSERT_TRUE(other.project().load(first));
    EXPECT_FALSE(other.buildings().getChanged());
    // The texts include GUIDs, point numbers and polygon ids. The drawn list comes back from the
    // project file, whereas the import reads its card file again and has to arrive at the same
    // buildings and GUIDs.
    EXPECT_EQ(describe(other.root()), describe(root()));
    EXPECT_TRUE(m_log.lines(PROCESSLOG_ERROR).empty());
    const std::string second = m_dir.file("b.vxpm");
    ASSERT_TRUE(other.project().save(second));
    EXPECT_EQ(containerText(second), containerText(first));
}

TEST_F(BuildingsTest, OlderFormsAndUnknownKindsLoad) {
    const std::string drawn = "<buildings type=\"TvxPMBuildingsConstruct\" name=\"Alt\" "
                              "id=\"{00000000-0000-0000-0000-00000000000A}\"/>";
    struct TCase {
        const char* title;
        std::string container;
        const char* tree;
        int32_t errors;
    };
    // The name stored for the root is ignored in favour of the resource text, and the older type
    // TvxPMBuildingsConstruct loads as TvxPMBuildingsPolyConstruct. In the last case the unknown
    // element named other passes without a message, so the one error belongs to the unknown kind.
    const TCase cases[] = {
        {"children in a container named buildings, under another root name",
         "<buildingsroot name=\"Alte Wurzel\" id=\"{00000000-0000-0000-0000-000000000001}\">"
         "<container name=\"buildings\">" +
             drawn + "</container></buildingsroot>",
         "TvxPMBuildingsGroup \"Buildings\" {00000000-0000-0000-0000-000000000001}\n"
         "  TvxPMBuildingsPolyConstruct \"Alt\" {00000000-0000-0000-0000-00000000000A}\n",
         0},
        {"older d children become groups before the root's own children",
         "<d name=\"Gruppe\" id=\"{00000000-0000-0000-0000-000000000002}\"><d type=\"TvxPMBuildingsGroup\" "
         "name=\"Innen\" id=\"{00000000-0000-0000-0000-000000000003}\" active=\"false\"/></d>"
         "<buildingsroot id=\"{00000000-0000-0000-0000-000000000001}\">" +
             drawn + "</buildingsroot>",
         "TvxPMBuildingsGroup \"Buildings\" {00000000-0000-0000-0000-000000000001}\n"
         "  TvxPMBuildingsGroup \"Gruppe\" {00000000-0000-0000-0000-000000000002}\n"
         "    TvxPMBuildingsGroup \"Innen\" {00000000-0000-0000-0000-000000000003} inactive\n"
         "  TvxPMBuildingsPolyConstruct \"Alt\" {00000000-0000-0000-0000-00000000000A}\n",
         0},
        {"an unknown kind is reported and kept, the rest loads",
         "<buildingsroot id=\"{00000000-0000-0000-0000-000000000001}\">"
         "<buildings type=\"TvxPMBuildings3DImport\" name=\"x.gml\"><keep a=\"1\"/></buildings>" +
             drawn + "<other/></buildingsroot>",
         "TvxPMBuildingsGroup \"Buildings\" {00000000-0000-0000-0000-000000000001}\n"
         "  TvxPMBuildingsPolyConstruct \"Alt\" {00000000-0000-0000-0000-00000000000A}\n",
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        m_log.log().clear();
        TProjectScope scope;
        ASSERT_TRUE(scope.project().load(projectFile("old.vxpm", c.container)));
        std::string tree = c.tree;
        // The search includes the closing quote, because the class name TvxPMBuildingsGroup
        // contains the word too. The 9 letters of the root's name are then replaced and the quote
        // stays.
        tree.replace(tree.find("Buildings\""), 9, resourceText(TEXT_BUILDINGS_ROOT));
        EXPECT_EQ(describe(scope.root()), tree);
        EXPECT_EQ(static_cast<int32_t>(m_log.lines(PROCESSLOG_ERROR).size()), c.errors);
        EXPECT_FALSE(scope.buildings().getChanged());
        if (c.errors == 0)
            continue;
        EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR)[0],
                  resourceText(TEXT_INPUT_UNKNOWN_KIND, {"TvxPMBuildings3DImport"}));
        const std::string saved = m_dir.file("kept.vxpm");
        ASSERT_TRUE(scope.project().save(saved));
        // The node that could not be made is absent from the tree text above, yet its element with
        // the child and attribute has to survive the saving.
        EXPECT_EQ(test::xmlXPath(saved,
                                 "string(//buildingsroot/buildings[@type='TvxPMBuildings3DImport']/keep/@a)"),
                  "1")
            << "written back as read";
    }
}

// Drag and drop in the project tree, by drag mode: 1 before, 2 after, 3 into a group.
TEST_F(BuildingsTest, MovesByDragMode) {
    auto names = [](TvxPMBuildingsGroup& Agroup) {
        std::string text;
        for (int32_t i = 1; i <= Agroup.getBuildingsCount(); ++i)
            text += (i > 1 ? "," : "") + Agroup.getBuildings(i)->getName();
        return text;
    };
    struct TCase {
        const char* from;
        const char* to;
        int32_t mode;
        bool allowed;
        const char* root;
        const char* inG;
    };
    // The root holds lists A, B, C and group G, which holds group H and list D.
    const TCase cases[] = {
        {"A", "C", 2, true, "B,C,A,G", "H,D"},  {"A", "C", 1, true, "B,A,C,G", "H,D"},
        {"C", "A", 2, true, "A,C,B,G", "H,D"},  {"C", "A", 1, true, "C,A,B,G", "H,D"},
        {"A", "G", 3, true, "B,C,G", "H,D,A"},  {"D", "A", 1, false, "A,B,C,G", "H,D"},
        {"G", "H", 3, false, "A,B,C,G", "H,D"}, {"G", "G", 2, false, "A,B,C,G", "H,D"},
        {"A", "A", 1, false, "A,B,C,G", "H,D"}, {"H", "G", 3, false, "A,B,C,G", "H,D"},
        {"A", "B", 4, false, "A,B,C,G", "H,D"},
    };
    // For the first row A is taken out, leaving B, C, G, and goes behind C: B, C, A, G. The
    // target's position therefore counts after the removal. Refused are a move beside a node of
    // another group (D to A), a group into its own child (G into H), a node onto itself, a node
    // into the group that already holds it (H into G) and the mode 4.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " onto " + c.to + " in mode " + std::to_string(c.mode));
        root().reset();
        for (const char* name : {"A", "B", "C"})
            root().addBuildings(std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, name));
        auto g = std::make_unique<TvxPMBuildingsGroup>(nullptr, "G");
        g->addBuildings(std::make_unique<TvxPMBuildingsGroup>(nullptr, "H"));
        g->addBuildings(std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, "D"));
        // The reference stays valid after the move into the root, since the pointer changes hands
        // and not the object.
        TvxPMBuildingsGroup& group = *g;
        root().addBuildings(std::move(g));
        auto find = [&](const std::string& Aname) -> TvxPMBuildingInterface* {
            for (TvxPMBuildingsGroup* holder : {&root(), &group})
                for (int32_t i = 1; i <= holder->getBuildingsCount(); ++i)
                    if (holder->getBuildings(i)->getName() == Aname)
                        return holder->getBuildings(i);
            return nullptr;
        };
        TvxPMBuildingInterface* from = find(c.from);
        TvxPMBuildingInterface* to = find(c.to);
        EXPECT_EQ(buildings().moveBuildingsCheck(from, to, c.mode), c.allowed);
        // The move is also made where the check said no; it then has to leave both lists and the
        // owner as they were.
        buildings().moveBuildings(from, to, c.mode);
        EXPECT_EQ(names(root()), c.root);
        EXPECT_EQ(names(group), c.inG);
        // The commas around list and name make the search match whole entries, also the first and
        // the last.
        const bool inRoot =
            ("," + std::string(c.root) + ",").find("," + std::string(c.from) + ",") != std::string::npos;
        EXPECT_EQ(from->getOwner(), inRoot ? &root() : static_cast<TvxPMBuildingInterface*>(&group));
    }
}

TEST_F(BuildingsTest, GroupListOperations) {
    TvxPMBuildingsGroup group(nullptr, "G");
    for (const char* name : {"A", "B"})
        group.addBuildings(std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, name));
    // The new entry goes behind the given position: 0 puts it at the front, 99 is beyond the end
    // and appends, and 1 puts it behind the first. From A, B this gives first, second, A, B, last,
    // so A is number 3.
    group.insertBuildings(0, std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, "first"));
    group.insertBuildings(99, std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, "last"));
    group.insertBuildings(1, std::make_unique<TvxPMBuildingsPolyConstruct>(nullptr, "second"));
    std::string order;
    for (int32_t i = 1; i <= group.getBuildingsCount(); ++i)
        order += group.getBuildings(i)->getName() + " ";
    EXPECT_EQ(order, "first second A B last ");
    for (int32_t i = 1; i <= group.getBuildingsCount(); ++i)
        EXPECT_EQ(group.getBuildings(i)->getOwner(), &group);

    TvxPMBuildingInterface* a = group.getBuildings(3);
    const TGUID id = a->getId();
    EXPECT_TRUE(group.hasBuildings(id));
    EXPECT_EQ(group.getIndex(a), 3);
    // With false the node is handed back alive and without an owner, so its pointer can still be
    // looked up, now with index 0. With true, further down, it is destroyed and null comes back.
    std::unique_ptr<TvxPMBuildingInterface> taken = group.deleteBuildings(a, false);
    ASSERT_EQ(taken.get(), a);
    EXPECT_EQ(taken->getOwner(), nullptr);
    EXPECT_FALSE(group.hasBuildings(id));
    EXPECT_EQ(group.getIndex(a), 0);
    EXPECT_EQ(group.deleteBuildings(1, true), nullptr);
    EXPECT_EQ(group.getBuildingsCount(), 3);
}

// Search finds groups and lists at any depth, never buildings; materials come from the
// nearest node that has one; name paths quote every name below the root.
TEST_F(BuildingsTest, SearchMaterialsAndNamePaths) {
    auto a = std::make_unique<TvxPMBuildingsGroup>(nullptr, "A");
    auto list = drawnList("B");
    TvxPMBuildingsPolyConstruct& b = *list;
    TvxPMBuildingInterface& house = *b.getBuilding(1);
    a->addBuildings(std::move(list));
    TvxPMBuildingsGroup& groupA = *a;
    root().addBuildings(std::move(a));
    root().setName("R");

    EXPECT_EQ(buildings().search(b.getId()), &b);
    EXPECT_EQ(buildings().search(groupA.getId()), &groupA);
    EXPECT_EQ(buildings().search(house.getId()), nullptr);
    EXPECT_EQ(root().search(b.getId(), false), nullptr);
    EXPECT_EQ(b.search(house.getId()), &house);

    // Unescaped this reads R\"A"\"B": the root stands bare, and each name below it is quoted
    // behind a backslash.
    EXPECT_EQ(b.getNamePath(), "R\\\"A\"\\\"B\"");
    EXPECT_EQ(house.getNamePath(), "R\\\"A\"\\\"B\"\\\"Haus 1\"");

    EXPECT_EQ(house.getMaterial(), nullptr);
    auto rootMaterial = std::make_unique<TvxPMBuildingsMaterial>();
    rootMaterial->setTextureMode(1);
    TvxPMBuildingsMaterial* fromRoot = rootMaterial.get();
    root().setMaterial(std::move(rootMaterial));
    EXPECT_EQ(house.getMaterial(), fromRoot);
    auto own = std::make_unique<TvxPMBuildingsMaterial>();
    TvxPMBuildingsMaterial* ofA = own.get();
    groupA.setMaterial(std::move(own));
    // The group lies nearer to the house than the root, so its material wins, although its texture
    // mode has not been set yet and the root's is 1.
    EXPECT_EQ(house.getMaterial(), ofA);
    EXPECT_EQ(house.getMaterialInternal(), ofA);
    EXPECT_EQ(b.getMaterialInternal(), ofA);

    // A setting with mode 0 holds nothing and is not written.
    TXMLTag element("buildings");
    // An object with mode 0 still counts as the group's material in the search above, but leaves
    // no element behind; the second save shows that mode 3 does.
    groupA.save(element);
    EXPECT_EQ(element.findChild("materials"), nullptr);
    ofA->setTextureMode(3);
    TXMLTag again("buildings");
    groupA.save(again);
    EXPECT_EQ(again.findChild("materials")->findChild("texture")->getParamInt("mode", 0), 3);
}

// A drawn list reports a change of one of its buildings; a list read from a file does not.
TEST_F(BuildingsTest, ChangeFlagsFollowTheKindOfList) {
    auto drawn = drawnList("D");
    drawn->setUnChanged();
    drawn->getBuilding(1)->setUnChanged();
    drawn->getBuilding(2)->setUnChanged();
    EXPECT_FALSE(drawn->getChanged());
    drawn->getBuilding(2)->setName("Haus 2b");
    EXPECT_TRUE(drawn->getChanged());

    // The transform keeps a change flag of its own, which is cleared separately. A building here
    // follows from the card file, so renaming it gives the project nothing to save.
    TvxPMBuildingsPolyImportPOL import;
    import.addBuilding(std::make_unique<TvxPMPolyBuilding>(&import, "x"));
    import.setUnChanged();
    import.getTransform().setUnChanged();
    import.getBuilding(1)->setName("y");
    EXPECT_FALSE(import.getChanged());

    root().addBuildings(std::move(drawn));
    // This clears the root's own flag, set by the adding. The renamed building in the drawn list
    // keeps its flag, so the question asked from the top has to go down through the list to find
    // it.
    root().setUnChanged();
    EXPECT_TRUE(buildings().getChanged()) << "through the group";
}

// The tree's BIM objects: each node names its class and refers to its holder; sqlite3
// reads them from the saved storage.
TEST_F(BuildingsTest, NodesDescribeThemselvesInTheBIMStorage) {
    TBIMDatabaseManager::openBIMDatabaseManager();
    bool existed = true;
    const std::string path = m_dir.file("tree_bim.db");
    TBIMStorageManager* storage = TBIMDatabaseManager::get()->add(path, existed, false);
    ASSERT_NE(storage, nullptr);
    // The nodes write their objects to the default storage, so it is set before the tree is built.
    TBIMDatabaseManager::get()->setDefaultStorage(storage);
    auto a = std::make_unique<TvxPMBuildingsGroup>(nullptr, "A");
    a->addBuildings(drawnList("Liste"));
    TvxPMBuildingsPolyConstruct& list = static_cast<TvxPMBuildingsPolyConstruct&>(*a->getBuildings(1));
    root().addBuildings(std::move(a));
    // The buildings' objects are asked for here; those of the group and the list appear in the
    // output as well, reached from the buildings.
    EXPECT_NE(list.getBuilding(1)->getBIMObject(), nullptr);
    EXPECT_NE(list.getBuilding(2)->getBIMObject(), nullptr);
    // Brings the objects into the file, which sqlite3 opens as a separate process.
    TBIMDatabaseManager::get()->write();
    // The first view gives each value its attribute's key; the second joins the family keys of an
    // object into one text, so that an object takes one row.
    const std::string views =
        "CREATE TEMP VIEW vals AS SELECT v.object AS object, a.key AS key, v.data AS data FROM value v "
        "JOIN attribute a ON a.id = v.attribute;"
        "CREATE TEMP VIEW fams AS SELECT o.object AS object, group_concat(f.key) AS keys FROM object_family "
        "o "
        "JOIN family f ON f.id = o.family GROUP BY o.object;";
    // Each row reads name|class|families|name of the holder. BUILDING_BUILDINGS holds the holder's
    // GUID, which the inner query follows to that object's BASE_NAME. The LEFT JOIN keeps objects
    // without such a reference, and coalesce prints a dash for them.
    const std::string select =
        "SELECT n.data, c.data, f.keys, coalesce((SELECT p.data FROM vals p JOIN object po ON po.guid = "
        "r.data "
        "WHERE p.object = po.id AND p.key = 'BASE_NAME'), '-') FROM vals n JOIN vals c ON c.object = "
        "n.object "
        "AND c.key = 'BASE_CLASSIFYER' JOIN fams f ON f.object = n.object LEFT JOIN vals r ON r.object = "
        "n.object AND r.key = 'BUILDING_BUILDINGS' WHERE n.key = 'BASE_NAME' ORDER BY n.data;";
    std::string out =
        test::runCommand("sqlite3 " + test::shellQuote(path) + " " + test::shellQuote(views + select));
    TBIMDatabaseManager::closeBIMDatabaseManager();
    EXPECT_NE(out.find("A|TvxPMBuildingsGroup|"), std::string::npos) << out;
    EXPECT_NE(out.find("Haus 1|TvxPMPolyBuilding|"), std::string::npos) << out;
    // The holder's name is the last column, so a match up to the newline cannot come from the
    // list's own row, where the name stands first.
    EXPECT_NE(out.find("|Liste\n"), std::string::npos) << "the buildings refer to their list\n" << out;
    EXPECT_NE(out.find("BUILDINGS"), std::string::npos) << "the list's family\n" << out;
    EXPECT_NE(out.find("Liste|TvxPMBuildingsPolyConstruct|"), std::string::npos) << out;
    EXPECT_NE(out.find("|A\n"), std::string::npos) << "the list refers to its group\n" << out;
}

} // namespace
} // namespace vx
