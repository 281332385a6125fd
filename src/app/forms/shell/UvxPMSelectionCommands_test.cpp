#include "app/forms/shell/UvxProjectMakerForm.h"

#include <gtest/gtest.h>

#include "BuildingsTestSupport.h"
#include "EnvironmentResJudge.h"
#include "EnvironmentTestSupport.h"
#include "MainWindowTestSupport.h"
#include "PreviewTestProject.h"
#include "UiTestSupport.h"
#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/shell/UvxPMPreviewForm.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/forms/UvxPMBuildingsGrpPropertyForm.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyPolyPOLForm.h"
#include "buildings_trees/forms/UvxPMTreesPropertyForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UStrNumbers.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentPropertyForm.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "forms/resources/UProcessLogDBView.h"
#include "geometry/UDBPolygon.h"
#include "pictures/UvxPMPictures.h"
#include "pictures/forms/UvxPMPicPropertyForm.h"
#include "render/UoglScene.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UDBBuildingsInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The demo project (height points and an orthophoto) with an area of each kind, a tree group
// with two drawn trees, a building group with a drawn list of one building, and a land-use
// group holding one entry; the window shows it, automatic sector calculation off.
class SelectionCommands : public test::MainWindowTest {
protected:
    std::unique_ptr<TvxProjectMakerForm> m_form;
    TvxPMAreaRectangle* m_rectangle = nullptr;
    TvxPMAreaOutline* m_outline = nullptr;
    TvxPMTreesGroup* m_group = nullptr;
    TvxPMTreesConstruct* m_drawnTrees = nullptr;
    TvxPMBuildingsGroup* m_town = nullptr;
    TvxPMBuildingsPolyConstruct* m_drawnList = nullptr;
    TvxPMPolyBuilding* m_house = nullptr;
    TvxPMEnvironmentGroup* m_land = nullptr;
    test::TTestLeaf* m_meadow = nullptr;

    SelectionCommands() {
        for (const char* name : {"demo.vxpm", "demo.xyz", "demo_ortho.jpg", "demo_ortho.jgw"})
            fs::copy_file(std::string(VX_SOURCE_DIR) + "/data/demo/" + name,
                          m_dir.file(std::string("work/") + name));
        m_form = std::make_unique<TvxProjectMakerForm>(nullptr);
        m_form->initProject("demo.vxpm");
        seed();
        m_form->buttonsApp->trySetDown(CMD_AUTO_SECTORS, false);
    }
    ~SelectionCommands() override {
        // Ends the window without the question about unsaved changes.
        m_messages.answers = {mrNo};
        m_form.reset();
    }

    TvxPMTrees& trees() { return dynamic_cast<TvxPMTrees&>(project().getTrees()); }
    TvxPMBuildings& buildings() { return dynamic_cast<TvxPMBuildings&>(project().getBuildings()); }
    TvxPMEnvironments& environments() {
        return dynamic_cast<TvxPMEnvironments&>(project().getEnvironments());
    }
    TvxPMPictures& pictures() { return dynamic_cast<TvxPMPictures&>(project().getPictures()); }

    void seed() {
        TvxPMAreas& areas = project().getAreas();
        auto rectangle = std::make_unique<TvxPMAreaRectangle>("frame");
        rectangle->setGmin(makeFloat2d(500100, 5400100));
        rectangle->setGmax(makeFloat2d(500300, 5400300));
        m_rectangle = rectangle.get();
        areas.addArea(std::move(rectangle));
        auto outline = std::make_unique<TvxPMAreaOutline>("ring");
        for (const auto& [x, y] :
             {std::pair{500200.0, 5400200.0}, {500400.0, 5400200.0}, {500300.0, 5400350.0}})
            outline->addPoint(x, y);
        m_outline = outline.get();
        areas.addArea(std::move(outline));
        m_group = trees().getTreesGroup(trees().addTreesGroup(std::make_unique<TvxPMTreesGroup>("park")));
        m_drawnTrees = dynamic_cast<TvxPMTreesConstruct*>(
            m_group->getTrees(m_group->addTrees(std::make_unique<TvxPMTreesConstruct>(m_group, "avenue"))));
        m_drawnTrees->addTree("oak", 500110.5, 5400120.25, 8, 0, true, 0, 0);
        m_drawnTrees->addTree("lime", 500130, 5400140, 12.5, 0, true, 0, 0);
        TvxPMBuildingsGroup& root = buildings().getBuildings();
        auto town = std::make_unique<TvxPMBuildingsGroup>(&root, "town");
        m_town = town.get();
        root.addBuildings(std::move(town));
        auto drawn = std::make_unique<TvxPMBuildingsPolyConstruct>(m_town, "street");
        m_drawnList = drawn.get();
        m_town->addBuildings(std::move(drawn));
        auto line = std::make_unique<TDBPolygon3d>(m_drawnList->getPolygons().points(), false);
        for (const auto& [x, y] : {std::pair{500120.0, 5400120.0},
                                   {500140.0, 5400120.0},
                                   {500140.0, 5400140.0},
                                   {500120.0, 5400140.0},
                                   {500120.0, 5400120.0}})
            line->add(x, y, 3.0, 0);
        auto house = std::make_unique<TvxPMPolyBuilding>(m_drawnList, "house");
        house->ground().add(m_drawnList->addPoly(std::move(line)));
        m_house = dynamic_cast<TvxPMPolyBuilding*>(m_drawnList->addBuilding(std::move(house)));
        auto land = std::make_unique<TvxPMEnvironmentGroup>();
        land->setName("land");
        m_land = land.get();
        environments().getRoot().addEnvironment(std::move(land));
        auto meadow = std::make_unique<test::TTestLeaf>("meadow");
        m_meadow = meadow.get();
        m_meadow->addRing(1, 500200, 5400100, 500300, 5400180);
        m_land->addEnvironment(std::move(meadow));
        m_form->projectTree()->update();
    }

    TTreeViewEntry* entry(const TGUID& Aid) { return m_form->TVPV->root()->search(Aid, true); }
    TTreeViewEntry* branch(int32_t Atype) { return m_form->TVPV->root()->search(Atype, tveMatchTag, true); }
    void select(TTreeViewEntry* Aentry) {
        ASSERT_NE(Aentry, nullptr);
        m_form->TVPV->setSelected(Aentry, false, true, false);
        ASSERT_EQ(m_form->projectTree()->selection().selected(), Aentry);
    }
    void fire(int32_t Acommand) { m_form->frmButtonsAction(Acommand); }
    // Answers the property dialog that command 21 opens: "renamed" typed into its name field,
    // then OK or cancel.
    template <class TDialog, class TField>
    std::function<void(bool)> renameIn(TField* TDialog::*Afield) {
        return [this, Afield](bool Aok) {
            uitest::answerModal<TDialog>(
                [Aok, Afield](TDialog& Adialog) {
                    (Adialog.*Afield)->setText("renamed");
                    (Aok ? Adialog.BOK : Adialog.BCancel)->event();
                },
                [&] { fire(CMD_PROPERTIES); });
        };
    }
    std::string python(const std::string& Ascript) {
        const std::string script = m_dir.write("judge.py", Ascript);
        return test::runCommand("/usr/bin/python3 " + test::shellQuote(script) + " 2>&1");
    }
};

// Deleting asks with the entry's name; only yes deletes. Each kind leaves its list without the
// object and the tree without its entry; pictures, height points and areas leave the sectors
// to be recalculated, the others do not touch them. A filled land-use group asks once more.
TEST_F(SelectionCommands, DeleteRemovesTheSelectedObjectOfEachKind) {
    struct TCase {
        const char* name;
        std::function<TTreeViewEntry*()> target;
        std::vector<int32_t> answers;
        std::function<bool()> gone;
        bool sectors;
    } cases[] = {
        {"no keeps the picture",
         [&] { return entry(pictures().getPicture(1)->getId()); },
         {mrNo},
         [&] { return pictures().getPictureCount() == 0; },
         false},
        {"picture",
         [&] { return entry(pictures().getPicture(1)->getId()); },
         {mrYes},
         [&] { return pictures().getPictureCount() == 0; },
         true},
        {"height points",
         [&] { return entry(project().getVertices().getVertex(1)->getId()); },
         {mrYes},
         [&] { return project().getVertices().getVertexCount() == 0; },
         true},
        {"rectangle",
         [&] { return entry(m_rectangle->getId()); },
         {mrYes},
         [&] { return project().getAreas().getAreasCount() == 1; },
         true},
        {"tree source, its group goes with it",
         [&] { return entry(m_drawnTrees->getId()); },
         {mrYes},
         [&] { return trees().getTreesGroupCount() == 0; },
         false},
        {"building",
         [&] { return entry(m_house->getId()); },
         {mrYes},
         [&] { return m_drawnList->getBuildingCount() == 0; },
         false},
        {"building list",
         [&] { return entry(m_drawnList->getId()); },
         {mrYes},
         [&] { return m_town->getBuildingsCount() == 0; },
         false},
        {"building group",
         [&] { return entry(m_town->getId()); },
         {mrYes},
         [&] { return buildings().getBuildings().getBuildingsCount() == 0; },
         false},
        {"filled land-use group, no the second time",
         [&] { return entry(m_land->getId()); },
         {mrYes, mrNo},
         [&] { return environments().getRoot().getEnvironmentCount() == 0; },
         false},
        {"land-use entry",
         [&] { return entry(m_meadow->getId()); },
         {mrYes},
         [&] { return m_land->getEnvironmentCount() == 0; },
         false},
        {"empty land-use group",
         [&] { return entry(m_land->getId()); },
         {mrYes},
         [&] { return environments().getRoot().getEnvironmentCount() == 0; },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_form->recalcSectors();
        ASSERT_FALSE(m_form->invalidSectors());
        TTreeViewEntry* target = c.target();
        select(target);
        const std::string text = target->text;
        const TGUID id = target->tagid();
        m_messages.messages.clear();
        m_messages.answers.assign(c.answers.begin(), c.answers.end());
        fire(CMD_DELETE);
        EXPECT_TRUE(m_messages.answers.empty());
        ASSERT_FALSE(m_messages.messages.empty());
        EXPECT_EQ(m_messages.messages[0], resourceText(TEXT_MAIN_ASK_DELETE, {text}));
        const bool deleted = c.answers.back() == mrYes;
        EXPECT_EQ(c.gone(), deleted);
        EXPECT_EQ(entry(id) == nullptr, deleted);
        EXPECT_EQ(m_form->invalidSectors(), c.sectors);
    }
}

// Exports propose the object's name, write nothing when the dialog is cancelled or the
// replacement refused, and otherwise write what independent readers take back.
TEST_F(SelectionCommands, ExportsWriteWhatTheReadersTakeBack) {
    m_form->recalcSectors();
    // The height points inside the sectors' extent, in project coordinates.
    TFloat2d smin{};
    TFloat2d smax{};
    project().getSectors().getMinMax(smin, smax);
    const TFloat3d zero = *project().getZero();
    const std::string box = std::to_string(smin.x + zero.x) + "," + std::to_string(smin.y + zero.y) + "," +
                            std::to_string(smax.x + zero.x) + "," + std::to_string(smax.y + zero.y);

    select(entry(project().getVertices().getVertex(1)->getId()));
    m_files.choose(m_dir.file("out/points.txt"));
    fs::create_directories(m_dir.file("out"));
    fire(CMD_EXPORT);
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_EQ(m_files.requests[0].fileName, "demo.txt");
    EXPECT_EQ(python("import numpy as np\n"
                     "a = np.loadtxt('" +
                     m_dir.file("work/demo.xyz") +
                     "')\n"
                     "b = np.loadtxt('" +
                     m_dir.file("out/points.txt") +
                     "')\n"
                     "x0, y0, x1, y1 = " +
                     box +
                     "\n"
                     "inside = a[(a[:,0] >= x0 - 1e-6) & (a[:,0] <= x1 + 1e-6) & (a[:,1] >= y0 - 1e-6) & "
                     "(a[:,1] <= y1 + 1e-6)]\n"
                     "print(len(b) > 0 and len(b) == len(inside) and np.allclose(np.sort(b, axis=0), "
                     "np.sort(inside, axis=0), atol=1e-3))\n"),
              "True\n");

    // The drawn trees as tab-separated x, y, height and type.
    select(entry(m_drawnTrees->getId()));
    m_files.choose(m_dir.file("out/avenue.xyht"));
    m_files.requests.clear();
    fire(CMD_EXPORT);
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_EQ(m_files.requests[0].fileName, "avenue.xyht");
    EXPECT_EQ(python("import csv\n"
                     "rows = list(csv.reader(open('" +
                     m_dir.file("out/avenue.xyht") +
                     "'), delimiter='\\t'))\n"
                     "print([(float(r[0]), float(r[1]), float(r[2]), r[3]) for r in rows])\n"),
              "[(500110.5, 5400120.25, 8.0, 'oak'), (500130.0, 5400140.0, 12.5, 'lime')]\n");

    // The outline area's ring, as x and y rows.
    select(entry(m_outline->getId()));
    m_files.choose(m_dir.file("out/ring.txt"));
    m_files.requests.clear();
    fire(CMD_EXPORT);
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_EQ(m_files.requests[0].fileName, "ring.txt");
    EXPECT_EQ(
        python("import numpy as np\n"
               "a = np.loadtxt('" +
               m_dir.file("out/ring.txt") +
               "', ndmin=2)\n"
               "print(np.allclose(a[:3,:2], [[500200, 5400200], [500400, 5400200], [500300, 5400350]]))\n"),
        "True\n");

    // The tree file of every active group proposes the branch's name and is XML.
    select(branch(PT_TREES));
    m_files.choose(m_dir.file("out/all trees.xml"));
    m_files.requests.clear();
    fire(CMD_EXPORT);
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_EQ(m_files.requests[0].fileName, "trees.xml");
    int exit = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(m_dir.file("out/all trees.xml")), &exit);
    EXPECT_EQ(exit, 0);

    // A refused replacement and a cancelled dialog leave the file as it was.
    select(entry(m_drawnTrees->getId()));
    m_dir.write("out/kept.xyht", "earlier");
    m_files.choose(m_dir.file("out/kept.xyht"));
    m_messages.kinds.clear();
    m_messages.answers = {mrNo};
    fire(CMD_EXPORT);
    EXPECT_EQ(m_messages.kinds, (std::vector<int32_t>{5}));
    EXPECT_EQ(test::readFile(m_dir.file("out/kept.xyht")), "earlier");
    m_files.cancel();
    fire(CMD_EXPORT);
    EXPECT_EQ(test::readFile(m_dir.file("out/kept.xyht")), "earlier");

    // A file that cannot be written is reported as an error.
    m_files.choose(m_dir.file("missing/avenue.xyht"));
    m_messages.kinds.clear();
    m_messages.answers = {mrOk};
    fire(CMD_EXPORT);
    EXPECT_EQ(m_messages.kinds, (std::vector<int32_t>{1}));
}

// The ids and kinds of a resource file's entries as an independent reader of the file finds
// them; the inventory and the textures are written into Aout for the outside tools.
std::map<std::string, int32_t> resourceEntries(const std::string& Afile, const std::string& Aout) {
    fs::create_directories(Aout);
    const std::string json = test::environmentsJudge({"entries", Afile, Aout});
    std::map<std::string, int32_t> found;
    static const std::regex item(R"re("([^"]+)": \[(\d+), \d+\])re");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), item); it != std::sregex_iterator(); ++it)
        found[(*it)[1]] = std::stoi((*it)[2]);
    return found;
}

bool startsWith(const std::string& Atext, const std::string& Aprefix) {
    return Atext.rfind(Aprefix, 0) == 0;
}

// The ".res" exports of buildings and land use, by selection and answers. A written file holds
// a scene node for the selection and each node below it, one data source, the textures and an
// inventory of the nodes by their names; the program reads the innermost node back where the
// exported object lies, and its data source knows the object's outline. A refused replacement
// and a cancelled dialog leave the file as it was.
TEST_F(SelectionCommands, ResourceExportsReadBackAsTheyWereExported) {
    createOglRegistries();
    createMetadataSourceManager();
    // A patterned border makes the land-use entry write a texture of its own.
    constexpr int32_t BORDER_STYLE = 3, BORDER_COLOR = 0x00C000, BACK_COLOR = 0x0000FF;
    auto style = std::make_unique<TvxPMEnvironmentProperty>();
    style->setValue(ENVPROP_BORDERSTYLE, BORDER_STYLE);
    style->setValue(ENVPROP_BORDERCOLOR, BORDER_COLOR);
    style->setValue(ENVPROP_BORDERBACKCOLOR, BACK_COLOR);
    style->setValue(ENVPROP_BORDERWIDTH, 0);
    style->setValue(ENVPROP_BORDERTRANSPARENCY, 0);
    style->setValue(ENVPROP_FILLSTYLE, 0);
    m_meadow->setProperties(std::move(style));
    const std::string borderTexture =
        test::environmentsJudge({"bordertextureid", std::to_string(BORDER_STYLE),
                                 std::to_string(BORDER_COLOR), std::to_string(BACK_COLOR), "0", "0"});
    const TFloat3d zero = *project().getZero();
    auto id = [](const char* Aprefix, const TGUID& Aobject) {
        return TResourceWriterManager::generateId(Aprefix, Aobject);
    };
    enum TAnswers { NEW_FILE, REPLACE, KEEP, CANCEL };
    struct TCase {
        const char* name;
        std::function<TTreeViewEntry*()> target;
        TAnswers answers;
        const char* proposed;
        bool buildings;            // else land use
        std::vector<TGUID> nodes;  // the innermost last
        const char* inventoryPath; // the innermost node's entry, found through its owners' names
    } cases[] = {
        {"buildings",
         [&] { return branch(PT_BUILDINGS); },
         NEW_FILE,
         "buildings.res",
         true,
         {buildings().getBuildings().getId(), m_town->getId(), m_drawnList->getId()},
         "/zvdatafile/inventory/entry[@info='Buildings']/entry[@info='town']/entry[@info='street']"},
        {"building group over an earlier file",
         [&] { return entry(m_town->getId()); },
         REPLACE,
         "town.res",
         true,
         {m_town->getId(), m_drawnList->getId()},
         "/zvdatafile/inventory/folder[@name='Buildings']/entry[@info='town']/entry[@info='street']"},
        {"land use",
         [&] { return branch(PT_ENVIRONMENTS); },
         NEW_FILE,
         "land_use.res",
         false,
         {environments().getRoot().getId(), m_land->getId(), m_meadow->getId()},
         "/zvdatafile/inventory/entry/entry[@info='land']/entry[@info='meadow']"},
        {"land-use group",
         [&] { return entry(m_land->getId()); },
         NEW_FILE,
         "land.res",
         false,
         {m_land->getId(), m_meadow->getId()},
         "/zvdatafile/inventory/entry[@info='land']/entry[@info='meadow']"},
        {"land-use entry over an earlier file",
         [&] { return entry(m_meadow->getId()); },
         REPLACE,
         "meadow.res",
         false,
         {m_meadow->getId()},
         "/zvdatafile/inventory/entry[@info='meadow']"},
        {"building group, replacement refused",
         [&] { return entry(m_town->getId()); },
         KEEP,
         "town.res",
         true,
         {},
         nullptr},
        {"land-use group, dialog cancelled",
         [&] { return entry(m_land->getId()); },
         CANCEL,
         "land.res",
         false,
         {},
         nullptr},
    };
    int32_t run = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_dir.file("out/" + std::to_string(++run) + ".res");
        fs::create_directories(m_dir.file("out"));
        if (c.answers == REPLACE || c.answers == KEEP)
            m_dir.write("out/" + std::to_string(run) + ".res", "earlier");
        select(c.target());
        m_files.requests.clear();
        m_messages.kinds.clear();
        if (c.answers == CANCEL)
            m_files.cancel();
        else
            m_files.choose(file);
        if (c.answers == REPLACE || c.answers == KEEP)
            m_messages.answers = {c.answers == REPLACE ? mrYes : mrNo};
        fire(CMD_EXPORT);
        ASSERT_EQ(m_files.requests.size(), 1u);
        EXPECT_EQ(m_files.requests[0].fileName, c.proposed);
        EXPECT_EQ(m_files.requests[0].defaultExt, "res");
        EXPECT_EQ(m_messages.kinds,
                  std::vector<int32_t>(c.answers == REPLACE || c.answers == KEEP ? 1 : 0, 5));
        if (c.answers == KEEP) {
            EXPECT_EQ(test::readFile(file), "earlier");
            continue;
        }
        if (c.answers == CANCEL) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }

        // What the independent reader finds: the nodes, one data source, the land-use entry's
        // one object, textures and the inventory, and nothing else.
        const std::string judged = m_dir.file("judged" + std::to_string(run));
        const std::map<std::string, int32_t> found = resourceEntries(file, judged);
        const std::string nodePrefix = c.buildings ? "OSB_" : "ONE_";
        const std::string sourcePrefix = c.buildings ? "SB_" : "SE_";
        std::set<std::string> nodes, expectedNodes, textures;
        std::vector<std::string> sources;
        for (const TGUID& node : c.nodes)
            expectedNodes.insert(id(nodePrefix.c_str(), node));
        for (const auto& [rid, type] : found) {
            if (startsWith(rid, nodePrefix)) {
                EXPECT_EQ(type, RES_TYPE_SCENENODE) << rid;
                nodes.insert(rid);
            } else if (startsWith(rid, sourcePrefix)) {
                EXPECT_EQ(type, RES_TYPE_METADATA) << rid;
                sources.push_back(rid);
            } else if (startsWith(rid, "T_")) {
                EXPECT_EQ(type, RES_TYPE_DDS) << rid;
                textures.insert(rid);
            } else if (rid == "INVENTORY") {
                EXPECT_EQ(type, RES_TYPE_XML);
            } else if (!c.buildings && startsWith(rid, "DSE_")) {
                EXPECT_EQ(type, RES_TYPE_STREAM) << rid;
            } else if (!c.buildings && rid == id("OE_0000_", m_meadow->getId())) {
                EXPECT_EQ(type, RES_TYPE_OBJECT);
            } else {
                ADD_FAILURE() << "unexpected entry " << rid;
            }
        }
        EXPECT_EQ(nodes, expectedNodes);
        ASSERT_EQ(sources.size(), 1u);
        if (!c.buildings) {
            EXPECT_EQ(found.count("D" + sources[0]), 1u);
            EXPECT_EQ(found.count(id("OE_0000_", m_meadow->getId())), 1u);
            EXPECT_EQ(textures, std::set<std::string>{borderTexture});
        }
        // xmllint finds the innermost node in the inventory under its owners' names.
        const std::string inventory = judged + "/inventory.xml";
        EXPECT_EQ(test::xpath(inventory, std::string("string(") + c.inventoryPath + "/@name)"),
                  id(nodePrefix.c_str(), c.nodes.back()))
            << test::readFile(inventory);
        // ImageMagick reads every texture; the border pattern is the style's in its colours.
        ASSERT_FALSE(textures.empty());
        for (const std::string& texture : textures) {
            const std::string dds = judged + "/" + texture + ".dds";
            int exit = -1;
            const std::string size =
                test::runCommand("identify -format '%w %h' dds:" + test::shellQuote(dds) + " 2>&1", &exit);
            EXPECT_EQ(exit, 0) << texture << ": " << size;
            if (texture == borderTexture) {
                const double psnr = std::stod(
                    test::environmentsJudge({"tile", dds, std::to_string(BORDER_STYLE),
                                             std::to_string(BORDER_COLOR), std::to_string(BACK_COLOR)}));
                EXPECT_GE(psnr, 30.0);
            }
        }

        // The program's own reader: the innermost node, where the house or the meadow lies
        // relative to the project's zero, and the data source with the object's outline.
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;
        {
            ToglObjects objects;
            ToglSceneNode node(&objects);
            ASSERT_TRUE(node.loadFromResource(id(nodePrefix.c_str(), c.nodes.back()), nullptr));
            EXPECT_EQ(node.getId(), c.nodes.back());
            node.validateBound();
            const TBBox3d& box = *node.getBoundBox();
            const std::pair<TFloat2d, TFloat2d> extent =
                c.buildings ? std::pair{makeFloat2d(500120, 5400120), makeFloat2d(500140, 5400140)}
                            : std::pair{makeFloat2d(500200, 5400100), makeFloat2d(500300, 5400180)};
            EXPECT_NEAR(box.min.x, extent.first.x - zero.x, 0.5);
            EXPECT_NEAR(box.min.y, extent.first.y - zero.y, 0.5);
            EXPECT_NEAR(box.max.x, extent.second.x - zero.x, 0.5);
            EXPECT_NEAR(box.max.y, extent.second.y - zero.y, 0.5);
            ToglMetadataSourceManager reader;
            reader.setResourceManager(getResourceManager());
            if (c.buildings) {
                auto* data = dynamic_cast<ToglMetadataSourceBuildings*>(
                    reader.trySearchEnvironmentDataSource(sources[0]));
                ASSERT_NE(data, nullptr);
                ASSERT_NE(data->buildings(), nullptr);
                ASSERT_EQ(data->buildings()->getCount(), 1);
                const TGUID house = data->buildings()->getBuildingId(1);
                EXPECT_EQ(house, m_house->getId());
                // Its outline lies where its mesh does, relative to the project's zero.
                EXPECT_TRUE(data->isPointIn(house, makeFloat2d(500130 - zero.x, 5400130 - zero.y)));
                EXPECT_FALSE(data->isPointIn(house, makeFloat2d(500170 - zero.x, 5400130 - zero.y)));
            } else {
                auto* data = dynamic_cast<ToglMetadataSourceShapes*>(
                    reader.trySearchEnvironmentDataSource(sources[0]));
                ASSERT_NE(data, nullptr);
                EXPECT_EQ(data->shapes().maxind(), 1) << "the meadow's one ring";
            }
        }
        EXPECT_TRUE(getResourceManager()->deleteResource(file));
    }
    freeMetadataSourceManager();
    freeOglRegistries();
}

// The property dialog of each kind opens on the selection; OK writes the edited name into the
// object, the tree and the saved project, cancel does not.
TEST_F(SelectionCommands, PropertiesWriteBackOnlyOnOK) {
    struct TCase {
        const char* name;
        std::function<TTreeViewEntry*()> target;
        std::function<void(bool)> answer; // OK or cancel, after typing "renamed"
        std::function<std::string()> objectName;
    } cases[] = {
        {"tree group", [&] { return entry(m_group->getId()); }, renameIn(&TvxPMTreesPropertyForm::Sname),
         [&] { return m_group->name(); }},
        {"building group", [&] { return entry(m_town->getId()); },
         renameIn(&TvxPMBuildingsGrpPropertyForm::Sname), [&] { return m_town->getName(); }},
        {"rectangle area", [&] { return entry(m_rectangle->getId()); },
         renameIn(&TvxPMRectanglePropertyForm::SRPName), [&] { return m_rectangle->getName(); }},
        {"drawn tree source", [&] { return entry(m_drawnTrees->getId()); },
         renameIn(&TvxPMTreesPropertyForm::Sname), [&] { return m_drawnTrees->getName(); }},
        {"land-use group", [&] { return entry(m_land->getId()); },
         renameIn(&TvxPMEnvironmentPropertyForm::Sname), [&] { return m_land->getName(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.target());
        const std::string before = c.objectName();
        c.answer(false);
        EXPECT_EQ(c.objectName(), before);
        select(c.target());
        c.answer(true);
        EXPECT_EQ(c.objectName(), "renamed");
        // The tree shows the new name.
        EXPECT_EQ(c.target()->text, "renamed");
    }
    m_files.choose(m_dir.file("work/renamed.vxpm"));
    fire(CMD_SAVE_AS);
    const std::string saved = m_dir.file("work/renamed.vxpm");
    EXPECT_EQ(test::xpath(saved, "count(//@*[.='renamed'])"), "5") << test::readFile(saved);
}

// A picture's dialog changes the picture only on OK, and then leaves the sectors to be
// recalculated; cancel leaves them valid.
TEST_F(SelectionCommands, PicturePropertiesInvalidateTheSectorsOnlyOnOK) {
    TvxPMPictureAbstract& picture = *pictures().getPicture(1);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "cancel");
        m_form->recalcSectors();
        select(entry(picture.getId()));
        const int32_t level = picture.getLevel();
        uitest::answerModal<TvxPMPicPropertyForm>(
            [ok](TvxPMPicPropertyForm& Adialog) {
                Adialog.TBtransparency->setValue(Adialog.TBtransparency->value() == 40 ? 60 : 40);
                (ok ? Adialog.BOK : Adialog.BCancel)->event();
            },
            [&] { fire(CMD_PROPERTIES); });
        EXPECT_EQ(picture.getLevel() != level, ok);
        EXPECT_EQ(m_form->invalidSectors(), ok);
    }
}

// A POL import's dialog: OK makes the buildings again from the points as read, so a new eaves
// height shows at once, and a two-point ridge without heights keeps its one shortening
// however often OK is pressed.
TEST_F(SelectionCommands, ThePOLDialogsOKMakesTheBuildingsFromThePointsAsRead) {
    const std::string path = m_dir.write(
        "work/houses.pol", test::cardText({{123,
                                            {{500120, 5400120, 0},
                                             {500140, 5400120, 0},
                                             {500140, 5400130, 0},
                                             {500130, 5400130, 0},
                                             {500130, 5400140, 0},
                                             {500120, 5400140, 0},
                                             {500120, 5400120, 0}}},
                                           {20123, {{500120, 5400125, 0}, {500140, 5400125, 0}}}}));
    auto created = std::make_unique<TvxPMBuildingsPolyImportPOL>(m_town);
    TvxPMBuildingsPolyImportPOL& pol = *created;
    pol.setGenmodeGeo(1);
    pol.setHghtoverwrite(1);
    {
        TWriteGuard guard(pol);
        pol.load(path);
    }
    m_town->addBuildings(std::move(created));
    m_form->projectTree()->update();
    // Ground heights and the ridge's ends in plan, as the buildings now hold them.
    auto lines = [&] {
        auto& house = dynamic_cast<TvxPMPolyBuilding&>(*pol.getBuilding(1));
        const TDBPolygon3d& ground = *pol.getPoly(house.ground().getItemData(1));
        const TDBPolygon3d& ridge = *pol.getPoly(house.roofridge().getItemData(1));
        std::string text;
        for (int32_t i = 1; i <= ground.count(); ++i)
            text += floatToStr(ground.item3d(i).z, 3) + " ";
        return text + "| " + floatToStr(ridge.item2d(1).x, 3) + " " + floatToStr(ridge.item2d(2).x, 3);
    };
    ASSERT_EQ(pol.getBuildingCount(), 1);
    EXPECT_EQ(lines(), "3 3 3 3 3 3 3 | 500120.01 500139.99");
    for (const char* eaves : {"5", "5", "4"}) {
        SCOPED_TRACE(eaves);
        select(entry(pol.getId()));
        uitest::answerModal<TvxPMBuildingsPropertyPolyPOLForm>(
            [eaves](TvxPMBuildingsPropertyPolyPOLForm& Adialog) {
                Adialog.ShgtTL->setText(eaves);
                Adialog.BOK->event();
            },
            [&] { fire(CMD_PROPERTIES); });
        const std::string z = std::string(eaves) + " ";
        std::string heights;
        for (int32_t i = 0; i < 7; ++i)
            heights += z;
        EXPECT_EQ(lines(), heights + "| 500120.01 500139.99");
    }
}

// The preview window opens on the selection. A building preview says so in the status line
// and the log while it is built; tree and building previews clear the status line before the
// window shows.
TEST_F(SelectionCommands, PreviewsOpenOnTheSelection) {
    createOglRegistries();
    const std::string building = resourceText(TEXT_MAIN_BUILDINGS_PREVIEW);
    struct TCase {
        const char* name;
        std::function<TTreeViewEntry*()> target;
        bool announced; // the building text in the log
        bool cleared;   // the status entry emptied
    } cases[] = {
        {"tree group", [&] { return entry(m_group->getId()); }, false, true},
        {"land-use group", [&] { return entry(m_land->getId()); }, false, false},
        {"buildings", [&] { return branch(PT_BUILDINGS); }, true, true},
        {"building group", [&] { return entry(m_town->getId()); }, true, true},
    };
    // How often the log holds the building text so far.
    auto announcements = [&] {
        const std::string log = test::logText(*m_form->processLog());
        int32_t count = 0;
        for (size_t at = log.find(building); at != std::string::npos; at = log.find(building, at + 1))
            ++count;
        return count;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.target());
        m_form->statbar->getEntry(STATUS_ACTIVITY)->setText("before");
        const int32_t before = announcements();
        bool shown = false;
        std::string status;
        uitest::answerModal<TvxPMPreviewForm>(
            [&](TvxPMPreviewForm& Apreview) {
                shown = true;
                status = m_form->statbar->getEntry(STATUS_ACTIVITY)->text();
                Apreview.done(0);
            },
            [&] { fire(CMD_PREVIEW); });
        EXPECT_TRUE(shown);
        EXPECT_EQ(status, c.cleared ? "" : "before");
        EXPECT_EQ(announcements(), before + (c.announced ? 1 : 0));
    }
    freeOglRegistries();
}

// The preview of the project shows the model of the last generation, one content per sector
// over the sectors' extent; a tree source's preview holds one object per tree model where its
// trees stand, and a building's preview the house's mesh over its ground outline. Only the
// tree preview clears the status line; none announces buildings in the log.
TEST_F(SelectionCommands, PreviewsShowTheSelectionsContent) {
    createOglRegistries();
    // The park's two tree types show the two models of a resource file of the test's own.
    ASSERT_NO_FATAL_FAILURE(test::openPreviewTreeModels(m_dir.file("models.res")));
    for (const auto& [type, model] : {std::pair{"oak", "T_TALL"}, {"lime", "T_FLAT"}})
        m_group->table().setRid(m_group->table().addEntry(type), model);
    m_group->calcTreesActive(0);
    ASSERT_TRUE(project().generate([](int32_t, int32_t) {}));
    // The run's status texts arrive through the event loop.
    QApplication::processEvents();
    const TFloat3d zero = *project().getZero();
    TFloat2d smin{}, smax{};
    int32_t sectors = 0;
    {
        TReadGuard guard(project().getSectors());
        ASSERT_TRUE(project().getSectors().getMinMax(smin, smax));
        sectors = project().getSectors().getSectorCount();
    }
    struct TCase {
        const char* name;
        std::function<TTreeViewEntry*()> target;
        TGUID node;        // the content node that holds the preview
        int32_t contents;  // the node's own contents
        TFloat2d min, max; // the node's extent in project-local coordinates
        double tolerance;
        bool cleared; // the status entry emptied
    } cases[] = {
        {"project", [&] { return branch(PT_PROJECT); }, PREVIEW_MODEL_ID, sectors, smin, smax, 0.5, false},
        // The models stand on the trees' positions; their boxes reach beyond them by up to
        // the largest model's reach, which varies with the models the trees get.
        {"tree source", [&] { return entry(m_drawnTrees->getId()); }, PREVIEW_TREES_ID, 2,
         makeFloat2d(500110.5 - zero.x, 5400120.25 - zero.y), makeFloat2d(500130 - zero.x, 5400140 - zero.y),
         15, true},
        {"building", [&] { return entry(m_house->getId()); }, PREVIEW_BUILDINGS_ID, 1,
         makeFloat2d(500120 - zero.x, 5400120 - zero.y), makeFloat2d(500140 - zero.x, 5400140 - zero.y), 1e-3,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.target());
        m_form->statbar->getEntry(STATUS_ACTIVITY)->setText("before");
        const int32_t logged = m_form->processLog()->lines().maxind();
        std::string status, focus;
        int32_t contents = -1;
        TBBox3d box;
        uitest::answerModal<TvxPMPreviewForm>(
            [&](TvxPMPreviewForm& Apreview) {
                status = m_form->statbar->getEntry(STATUS_ACTIVITY)->text();
                if (ToglSceneNodeInterface* first = Apreview.getFocusNode())
                    focus = first->getName();
                if (auto* node =
                        dynamic_cast<ToglSceneNode*>(Apreview.scene()->scene()->getChildId(c.node, true))) {
                    contents = node->getNode()->contents()->getContentCount();
                    box = *node->getBoundBox();
                }
                Apreview.done(0);
            },
            [&] { fire(CMD_PREVIEW); });
        EXPECT_EQ(status, c.cleared ? "" : "before");
        EXPECT_EQ(m_form->processLog()->lines().maxind(), logged);
        EXPECT_NE(focus, "") << "the preview is framed on its content";
        ASSERT_EQ(contents, c.contents);
        EXPECT_NEAR(box.min.x, c.min.x, c.tolerance);
        EXPECT_NEAR(box.min.y, c.min.y, c.tolerance);
        EXPECT_NEAR(box.max.x, c.max.x, c.tolerance);
        EXPECT_NEAR(box.max.y, c.max.y, c.tolerance);
        EXPECT_LE(box.min.x, c.min.x + 1e-3);
        EXPECT_LE(box.min.y, c.min.y + 1e-3);
        EXPECT_GE(box.max.x, c.max.x - 1e-3);
        EXPECT_GE(box.max.y, c.max.y - 1e-3);
    }
    EXPECT_TRUE(getResourceManager()->deleteResource(m_dir.file("models.res")));
    freeOglRegistries();
}

// The search selects the next entry holding the text; without a match the selection stays.
TEST_F(SelectionCommands, SearchSelectsTheNextMatch) {
    select(branch(PT_PROJECT));
    m_form->SProjectSearch->setText("MEAD");
    fire(CMD_SEARCH);
    EXPECT_EQ(m_form->projectTree()->selection().activeobject(), m_meadow);
    m_form->SProjectSearch->setText("nothing like it");
    fire(CMD_SEARCH);
    EXPECT_EQ(m_form->projectTree()->selection().activeobject(), m_meadow);
}

using test::MainWindowTest;

// A project with one of each container: an area, a tree group with a drawn source, a
// building group with a drawn list holding a building, an environment group with a group.
struct TSeeded {
    TvxPMTreesGroup* park;
    TvxPMBuildingsGroup* town;
    TvxPMBuildingsPolyConstruct* list;
    TvxPMEnvironmentGroup* land;
};

TSeeded seed(TvxPMProject& Aproject) {
    TSeeded s{};
    TWriteGuard guard(Aproject);
    Aproject.getAreas().addArea(std::make_unique<TvxPMAreaRectangle>("frame"));
    auto& trees = dynamic_cast<TvxPMTrees&>(Aproject.getTrees());
    s.park = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("park")));
    auto* drawn = dynamic_cast<TvxPMTreesConstruct*>(
        s.park->getTrees(s.park->addTrees(std::make_unique<TvxPMTreesConstruct>(s.park, "drawn"))));
    drawn->addTree("oak", 10, 10, 8, 0, true, 0, 0);
    TvxPMBuildingsGroup& root = dynamic_cast<TvxPMBuildings&>(Aproject.getBuildings()).getBuildings();
    auto town = std::make_unique<TvxPMBuildingsGroup>(&root, "town");
    s.town = town.get();
    root.addBuildings(std::move(town));
    auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(s.town, "drawn list");
    s.list = list.get();
    s.town->addBuildings(std::move(list));
    s.list->addBuilding(std::make_unique<TvxPMPolyBuilding>(s.list, "house"));
    auto& environments = dynamic_cast<TvxPMEnvironments&>(Aproject.getEnvironments());
    auto land = std::make_unique<TvxPMEnvironmentGroup>();
    land->setName("land");
    s.land = land.get();
    environments.getRoot().addEnvironment(std::move(land));
    auto inner = std::make_unique<TvxPMEnvironmentGroup>();
    inner->setName("meadows");
    s.land->addEnvironment(std::move(inner));
    return s;
}

// What is left of each container: areas, tree groups, sources in the park, building groups,
// children of the town, buildings in the list, environment groups, children of "land".
std::vector<int32_t> counts(TvxPMProject& Aproject, const TSeeded& Aseed) {
    auto& trees = dynamic_cast<TvxPMTrees&>(Aproject.getTrees());
    auto& buildings = dynamic_cast<TvxPMBuildings&>(Aproject.getBuildings());
    auto& environments = dynamic_cast<TvxPMEnvironments&>(Aproject.getEnvironments());
    const bool parkKept = trees.getTreesGroupCount() > 0;
    const bool townKept = buildings.getBuildings().getBuildingsCount() > 0;
    const bool landKept = environments.getRoot().getEnvironmentCount() > 0;
    return {Aproject.getAreas().getAreasCount(),
            trees.getTreesGroupCount(),
            parkKept ? Aseed.park->getTreesCount() : -1,
            buildings.getBuildings().getBuildingsCount(),
            townKept ? Aseed.town->getBuildingsCount() : -1,
            townKept && Aseed.town->getBuildingsCount() > 0 ? Aseed.list->getBuildingCount() : -1,
            environments.getRoot().getEnvironmentCount(),
            landKept ? Aseed.land->getEnvironmentCount() : -1};
}

// Emptying by selection type: the question names the entry; only yes empties, the list or
// group selected and nothing else; the project then carries the unsaved mark. A building
// list is asked about and keeps its buildings.
TEST_F(MainWindowTest, EmptyingTheSelectedContainerByType) {
    const std::vector<int32_t> all = {1, 1, 1, 1, 1, 1, 1, 1};
    const struct {
        int32_t type;
        int32_t answer;
        std::vector<int32_t> left;
    } cases[] = {
        {4, mrNo, all},
        {4, mrCancel, all},
        {4, mrYes, {0, 1, 1, 1, 1, 1, 1, 1}},
        {5, mrYes, {1, 0, -1, 1, 1, 1, 1, 1}},
        {51, mrYes, {1, 1, 0, 1, 1, 1, 1, 1}},
        {6, mrYes, {1, 1, 1, 0, -1, -1, 1, 1}},
        {61, mrYes, {1, 1, 1, 1, 0, -1, 1, 1}},
        {611, mrYes, all},
        {7, mrYes, {1, 1, 1, 1, 1, 1, 0, -1}},
        {71, mrYes, {1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " answered " + std::to_string(c.answer));
        TvxProjectMakerForm form(nullptr);
        form.startProject(START_NEW, "");
        const TSeeded seeded = seed(project());
        m_files.choose(m_dir.file("work/seeded.vxpm"));
        fs::remove(m_dir.file("work/seeded.vxpm"));
        ASSERT_TRUE(form.save());
        form.projectTree()->update();
        ASSERT_EQ(counts(project(), seeded), all);
        TTreeViewEntry* entry = form.TVPV->root()->search(c.type, tveMatchTag, true);
        ASSERT_NE(entry, nullptr);
        // Emptying may free the entry itself.
        const std::string entryText = entry->text;
        form.TVPV->setSelected(entry, false, true, false);
        form.syncSelection();
        ASSERT_EQ(form.projectTree()->selection().activetype(), c.type);
        EXPECT_TRUE(form.menubar->tryIsEnable(133) || c.type == 611);

        m_messages.messages.clear();
        m_messages.kinds.clear();
        m_messages.answers = {c.answer};
        form.frmMenuAction(133);
        ASSERT_EQ(m_messages.kinds, std::vector<int32_t>{5});
        EXPECT_NE(m_messages.messages[0].find(entryText), std::string::npos) << m_messages.messages[0];
        EXPECT_EQ(counts(project(), seeded), c.left);
        const bool emptied = c.left != all;
        EXPECT_EQ(project().getChanged(), emptied);
        EXPECT_EQ(caption(form).find(", changed ]") != std::string::npos, emptied) << caption(form);
    }
}

} // namespace
