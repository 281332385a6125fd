// The main window's map modes, driven as the user does: buttons pressed on the map bar,
// clicks on the painted map, rows edited in the property panel. What the clicks made is
// read back from the project, from the saved project file (xmllint) and, for orientation,
// from shapely.

#include "app/forms/shell/UvxPMMapModes.h"

#include "BuildingsTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "MainWindowTestSupport.h"
#include "MapTestProject.h"
#include "PainterLayerTestSupport.h"
#include "TreesTestSources.h"
#include "UiTestSupport.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMApplicationPropertyEditor.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "forms/resources/UProcessLogDBView.h"
#include "geometry/UDBPolygon.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>
#include <sstream>

using namespace vx;

namespace {

TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// The window over a project with its sector zero at (1000, 2000) and one sector from global
// (950, 1950) to (1250, 2150), holding: a tree group "park" with a drawn single-tree source
// (two oaks), a drawn forest source (one square) and an imported source; a building group
// with a drawn list (the house) and an imported list (the shed); a land-use leaf with one
// ring. Nothing is selected and the map shows the whole sector.
class MapModes : public test::MainWindowTest {
protected:
    std::unique_ptr<TvxProjectMakerForm> m_form;
    TvxPMTreesGroup* m_park = nullptr;
    TvxPMTreesConstruct* m_single = nullptr;
    TvxPMTreesPolyConstruct* m_forest = nullptr;
    TvxPMTreesAbstract* m_imported = nullptr;
    TvxPMBuildingsPolyConstruct* m_drawn = nullptr;
    TvxPMPolyBuilding* m_house = nullptr;
    TvxPMBuildingsPolyImportPOL* m_plain = nullptr;
    TvxPMPolyBuilding* m_shed = nullptr;
    test::TTestLeaf* m_leaf = nullptr;

    MapModes() {
        m_form = std::make_unique<TvxProjectMakerForm>(nullptr);
        m_form->startProject(START_NEW, "");
        seed();
        m_form->projectTree()->update();
        m_form->resize(1000, 700);
        m_form->show();
        QApplication::processEvents();
        m_form->refreshMap();
        uitest::grabbed(*painter());
        EXPECT_TRUE(
            test::waitFor([&] { return !painter()->getPainter<TvxPMPainterSectors>()->rendering(); }));
    }
    ~MapModes() override {
        // The window goes without its close query; the project's changes are the test's.
        m_form.reset();
    }

    TvxPMPainterControl* painter() const { return m_form->painter(); }
    TButtonBarOwn& bar() const { return *m_form->buttons; }

    void seed() {
        TXMLTag tag("sectors");
        tag.newChild("zero")->setParamFloat3d("sectorzero", makeFloat3d(1000, 2000, 0));
        project().getSectors().load(tag);
        project().getSectors().addSector(
            std::make_unique<TvxPMDBSector>(1, 1, P(-50, -50), P(250, 150), 1, 1, 512, 512));

        auto& trees = dynamic_cast<TvxPMTrees&>(project().getTrees());
        m_park = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("park")));
        m_single = dynamic_cast<TvxPMTreesConstruct*>(
            m_park->getTrees(m_park->addTrees(std::make_unique<TvxPMTreesConstruct>(m_park, "drawn"))));
        m_single->addTree("oak", 1020, 2100, 8, 0, true, 0, 0);
        m_single->addTree("oak", 1040, 2100, 9, 0, true, 0, 0);
        m_forest = dynamic_cast<TvxPMTreesPolyConstruct*>(
            m_park->getTrees(m_park->addTrees(std::make_unique<TvxPMTreesPolyConstruct>(m_park, "wood"))));
        addForestSquare(1100, 2100, 1130, 2130);
        m_imported = m_park->getTrees(m_park->addTrees(std::make_unique<test::TTestTrees>()));

        TvxPMBuildingsGroup& root = dynamic_cast<TvxPMBuildings&>(project().getBuildings()).getBuildings();
        auto town = std::make_unique<TvxPMBuildingsGroup>(&root, "town");
        TvxPMBuildingsGroup& group = *town;
        root.addBuildings(std::move(town));
        auto drawn = std::make_unique<TvxPMBuildingsPolyConstruct>(&group, "drawn list");
        m_drawn = drawn.get();
        group.addBuildings(std::move(drawn));
        m_house = &test::addBoxBuilding(*m_drawn, "house", 1150, 1980, 1190, 2020);
        auto plain = std::make_unique<TvxPMBuildingsPolyImportPOL>(&group);
        m_plain = plain.get();
        group.addBuildings(std::move(plain));
        m_shed = &test::addBoxBuilding(*m_plain, "shed", 1200, 2050, 1230, 2080);

        auto leaf = std::make_unique<test::TTestLeaf>("meadow");
        m_leaf = leaf.get();
        m_leaf->addRing(1, 960, 1960, 1000, 2000);
        dynamic_cast<TvxPMEnvironments&>(project().getEnvironments())
            .getRoot()
            .addEnvironment(std::move(leaf));
    }
    void addForestSquare(double Ax0, double Ay0, double Ax1, double Ay1) {
        auto polygon = std::make_unique<TvxPMTreesPolygon>(m_forest->getPolygons().points(), false);
        for (const TFloat2d& p : {P(Ax0, Ay0), P(Ax1, Ay0), P(Ax1, Ay1), P(Ax0, Ay1), P(Ax0, Ay0)})
            polygon->add(p, 0);
        m_forest->addPoly(std::move(polygon));
    }

    // The tree entry of the object becomes the selection, as a click in the tree makes it.
    void select(const TvxPMObjectBIM& Aobject) {
        TTreeViewEntry* entry = m_form->TVPV->root()->search(Aobject.getId(), true);
        ASSERT_NE(entry, nullptr);
        m_form->TVPV->setSelected(entry, false, true, false);
    }
    // Presses a button of the map bar with the mouse.
    void press(int32_t Acommand) {
        bar().grab();
        for (const TButtonBarViewOwnActionRegion& region : bar().regions())
            if (region.button != nullptr && region.button->command() == Acommand) {
                const QPoint centre((region.rect.Left + region.rect.Right) / 2,
                                    (region.rect.Top + region.rect.Bottom) / 2);
                uitest::mouse(&bar(), QEvent::MouseMove, centre, Qt::NoButton);
                uitest::click(&bar(), centre);
                return;
            }
        ADD_FAILURE() << "no map button " << Acommand;
    }

    void send(QEvent::Type Atype, QPoint Aat, Qt::MouseButton Abutton) {
        const Qt::MouseButtons held =
            Atype == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Abutton);
        QMouseEvent event(Atype, QPointF(Aat), QPointF(painter()->mapToGlobal(Aat)), Abutton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(painter(), &event);
    }
    void clickPixel(QPoint Aat, Qt::MouseButton Abutton = Qt::LeftButton) {
        send(QEvent::MouseMove, Aat, Qt::NoButton);
        send(QEvent::MouseButtonPress, Aat, Abutton);
        send(QEvent::MouseButtonRelease, Aat, Abutton);
    }
    // A click on the map at a global (project) point.
    void clickAt(double Ax, double Ay, Qt::MouseButton Abutton = Qt::LeftButton) {
        clickPixel(painter()->map().getPixelGlobal(P(Ax, Ay)), Abutton);
    }
    void escape() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(painter(), &key);
    }

    TParamViewEntry* row(int32_t Aid) const { return m_form->PVprop->root()->search(Aid, true); }
    // Enters a value in a row of the panel: the grid reports the change of its selected row.
    template <class Set>
    void edit(int32_t Aid, Set&& Aset) {
        TParamViewEntry* entry = row(Aid);
        ASSERT_NE(entry, nullptr);
        Aset(*entry);
        m_form->PVprop->setSelected(entry, false, false);
        m_form->PVprop->OnChangedData(m_form->PVprop);
    }

    bool propertiesShown() const { return m_form->PVprop->isVisibleTo(m_form->Pleft); }
    // The map buttons 36 to 40 that are down, as digits: "38" for the pick button alone.
    std::string downButtons() const {
        std::string down;
        for (int32_t command = CMD_ZOOM_WINDOW; command <= CMD_DELETE_MODE; ++command)
            if (bar().tryIsDown(command))
                down += std::to_string(command);
        return down;
    }
    std::string log() const { return test::logText(*m_form->processLog()); }
};

// Each mode as setEditMode leaves buttons, the map's construction mode and the property
// part, for the selections that allow it; getEditMode reads the mode back from the buttons.
TEST_F(MapModes, SetEditModeFollowsItsTable) {
    enum TSel { NONE, SINGLE, FOREST, LIST, HOUSE };
    struct TCase {
        TSel selection;
        int32_t lineKind;
        int32_t mode;
        const char* down;
        int32_t construction;
        bool properties;
    } const cases[] = {
        {NONE, 0, MAP_MODE_ZOOM, "36", CNSTR_RECTANGLE, false},
        {SINGLE, 0, MAP_MODE_TREES, "39", CNSTR_POINT, false},
        {FOREST, 0, MAP_MODE_FOREST, "39", CNSTR_POLYGON, false},
        {LIST, APP_PROPERTY_LINE_GROUND, MAP_MODE_BUILDING, "39", CNSTR_POLYGON, true},
        {LIST, APP_PROPERTY_LINE_EAVES, MAP_MODE_BUILDING, "39", CNSTR_LINE, true},
        {HOUSE, APP_PROPERTY_LINE_RIDGE, MAP_MODE_BUILDING, "39", CNSTR_LINE, true},
        {NONE, 0, MAP_MODE_PICK, "38", CNSTR_NONE, false},
        {NONE, 0, MAP_MODE_DELETE, "40", CNSTR_NONE, false},
        {HOUSE, 0, MAP_MODE_NAVIGATE, "", CNSTR_NONE, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", selection " + std::to_string(c.selection));
        m_form->map().setEditMode(MAP_MODE_ZOOM);
        const TvxPMObjectBIM* objects[] = {nullptr, m_single, m_forest, m_drawn, m_house};
        if (objects[c.selection] != nullptr)
            select(*objects[c.selection]);
        row(APP_PROPERTY_BUILDING_LINE)->setDataChoice(c.lineKind, true);
        m_form->map().setEditMode(c.mode);
        EXPECT_EQ(downButtons(), c.down);
        EXPECT_EQ(painter()->cnstrmode(), c.construction);
        EXPECT_EQ(propertiesShown(), c.properties);
        EXPECT_EQ(m_form->map().getEditMode(), c.mode);
    }
    // The building rows name the next building of the list, or the selected building.
    select(*m_drawn);
    m_form->map().setEditMode(MAP_MODE_BUILDING);
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_NAME)->getDataText(), "2");
    select(*m_house);
    m_form->map().setEditMode(MAP_MODE_BUILDING);
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_NAME)->getDataText(), "house");
    // Any other value changes nothing.
    m_form->map().setEditMode(7);
    EXPECT_EQ(downButtons(), "39");
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_BUILDING);
}

// A new selection in the tree keeps drawing going where it can go on, and leaves every other
// mode but deleting.
TEST_F(MapModes, ANewSelectionKeepsOrLeavesTheMode) {
    struct TCase {
        const char* name;
        TvxPMObjectBIM* before;
        int32_t mode;
        TvxPMObjectBIM* after;
        int32_t expected;
    } cases[] = {
        {"building drawing goes on in another building", m_drawn, MAP_MODE_BUILDING, m_house,
         MAP_MODE_BUILDING},
        {"building drawing ends at a tree group", m_house, MAP_MODE_BUILDING, m_park, MAP_MODE_NAVIGATE},
        {"tree drawing goes on in another drawn source", m_single, MAP_MODE_TREES, m_forest, MAP_MODE_FOREST},
        {"tree drawing ends at an imported list", m_single, MAP_MODE_TREES, m_plain, MAP_MODE_NAVIGATE},
        {"drawing goes on in a drawn building", m_single, MAP_MODE_TREES, m_house, MAP_MODE_BUILDING},
        {"picking ends at a tree source", m_park, MAP_MODE_PICK, m_single, MAP_MODE_NAVIGATE},
        {"deleting stays at a tree group", m_single, MAP_MODE_DELETE, m_park, MAP_MODE_DELETE},
        {"deleting ends at a tree source", m_park, MAP_MODE_DELETE, m_single, MAP_MODE_NAVIGATE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        select(*c.before);
        m_form->map().setEditMode(c.mode);
        ASSERT_EQ(m_form->map().getEditMode(), c.mode);
        select(*c.after);
        EXPECT_EQ(m_form->map().getEditMode(), c.expected);
        m_form->map().setEditMode(MAP_MODE_NAVIGATE);
    }
}

// The buttons as the user presses them; drawing is offered only for what was drawn by hand,
// and Escape without points leaves it.
TEST_F(MapModes, TheMapButtonsEnterAndLeaveTheModes) {
    press(CMD_ZOOM_WINDOW);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_ZOOM);
    press(CMD_PICK);
    EXPECT_EQ(downButtons(), "38");
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_PICK);
    press(CMD_DELETE_MODE);
    EXPECT_EQ(downButtons(), "40");
    press(CMD_DELETE_MODE);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_NAVIGATE);

    struct TCase {
        const char* what;
        const TvxPMObjectBIM* selection;
        bool drawable;
        int32_t mode;
    } const cases[] = {
        {"drawn trees", m_single, true, MAP_MODE_TREES},
        {"drawn forest", m_forest, true, MAP_MODE_FOREST},
        {"imported trees", m_imported, false, 0},
        {"drawn list", m_drawn, true, MAP_MODE_BUILDING},
        {"building of the drawn list", m_house, true, MAP_MODE_BUILDING},
        {"imported list", m_plain, false, 0},
        {"imported building", m_shed, false, 0},
        {"tree group", m_park, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        select(*c.selection);
        EXPECT_EQ(bar().tryIsEnable(CMD_CONSTRUCT), c.drawable);
        EXPECT_EQ(m_form->map().getConstructMode(), c.mode);
    }
    select(*m_forest);
    press(CMD_CONSTRUCT);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_FOREST);
    clickAt(1000, 2100);
    escape();
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_FOREST) << "the first Escape drops the point";
    escape();
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_NAVIGATE);
    EXPECT_EQ(painter()->cnstrmode(), CNSTR_NONE);

    // Show everything leaves the zoom window and asks the map to fit the sectors again.
    press(CMD_ZOOM_WINDOW);
    painter()->maporigin().autozoom = false;
    press(CMD_SHOW_ALL);
    EXPECT_EQ(downButtons(), "");
    EXPECT_TRUE(painter()->maporigin().autozoom);
}

// A zoom window of two clicks becomes the map's view, and the mode stays for the next one.
TEST_F(MapModes, TwoClicksInTheZoomWindowShowTheirRectangle) {
    const QPoint before =
        painter()->map().getPixelGlobal(P(1100, 2100)) - painter()->map().getPixelGlobal(P(1000, 2050));
    press(CMD_ZOOM_WINDOW);
    clickAt(1000, 2050);
    clickAt(1100, 2100);
    const QPoint low = painter()->map().getPixelGlobal(P(1000, 2050));
    const QPoint high = painter()->map().getPixelGlobal(P(1100, 2100));
    EXPECT_TRUE(painter()->rect().adjusted(-1, -1, 1, 1).contains(low) &&
                painter()->rect().adjusted(-1, -1, 1, 1).contains(high))
        << "both corners shown: (" << low.x() << ", " << low.y() << "), (" << high.x() << ", " << high.y()
        << ") in " << painter()->width() << " x " << painter()->height();
    // The rectangle fills the view in one direction at least.
    EXPECT_GT(std::max((high.x() - low.x()) / double(painter()->width()),
                       (low.y() - high.y()) / double(painter()->height())),
              0.8);
    EXPECT_GT(high.x() - low.x(), 2 * before.x()) << "zoomed in";
    EXPECT_FALSE(painter()->maporigin().autozoom);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_ZOOM);
}

// A click on a tree picks it: its source becomes the selection and its rows show; an edited
// row goes into the tree. A click on empty space leaves every mode.
TEST_F(MapModes, APickGivesModeFiveAndEmptySpaceModeZero) {
    clickAt(1040, 2100);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_PICK);
    EXPECT_EQ(painter()->picked().obj, m_single);
    EXPECT_EQ(painter()->picked().index, 2);
    EXPECT_EQ(m_form->projectTree()->selection().activeobject(), m_single);
    EXPECT_TRUE(propertiesShown());
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_HEIGHT)->getDataFloat(), 9.0);

    edit(APP_PROPERTY_TREE_HEIGHT, [](TParamViewEntry& Arow) { Arow.setDataFloat(12.5, 2); });
    EXPECT_DOUBLE_EQ(m_single->getTree(2)->hgt, 12.5);
    EXPECT_NE(caption(*m_form).find(", changed ]"), std::string::npos);

    clickAt(1230, 1960);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_NAVIGATE);
    EXPECT_EQ(painter()->picked().obj, nullptr);
    EXPECT_FALSE(propertiesShown());

    // A building of an imported list is picked and selected, but has no rows of its own.
    clickAt(1215, 2065);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_PICK);
    EXPECT_EQ(m_form->projectTree()->selection().activeobject(), m_shed);
    EXPECT_FALSE(propertiesShown());
}

// In delete mode a click removes what it picked; what has no element to delete stays.
TEST_F(MapModes, DeleteModeRemovesThePickedElement) {
    struct TCase {
        const char* what;
        TFloat2d at;
        std::function<int32_t()> count;
        int32_t before, after;
    } const cases[] = {
        {"tree", P(1020, 2100), [&] { return m_single->getTreeCount(); }, 2, 1},
        {"forest polygon", P(1115, 2115), [&] { return m_forest->getPolyCount(); }, 1, 0},
        {"building", P(1170, 2000), [&] { return m_drawn->getBuildingCount(); }, 1, 0},
        {"land-use polygon", P(980, 1980), [&] { return m_leaf->getPolygonCount(); }, 1, 0},
        {"imported building", P(1215, 2065), [&] { return m_plain->getBuildingCount(); }, 1, 1},
    };
    const TGUID house = m_house->getId();
    press(CMD_DELETE_MODE);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.count(), c.before);
        clickAt(c.at.x, c.at.y);
        EXPECT_EQ(c.count(), c.after);
        EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_DELETE);
    }
    EXPECT_EQ(m_single->getTree(1)->pos.x, 1040) << "the other oak stays";
    EXPECT_EQ(m_form->TVPV->root()->search(house, true), nullptr) << "the tree lost the house";
    EXPECT_EQ(m_form->projectTree()->selection().activeobject(), m_shed);
    EXPECT_EQ(painter()->picked().obj, m_shed) << "nothing deleted: the pick stays";
}

// A single tree lands on the clicked point cut to thousandths plus the map's zero, with the
// type and height of the rows; without a type it is placed all the same, with a warning.
TEST_F(MapModes, ASingleTreeIsStoredAtTheCutProjectPoint) {
    // The snapping layer's list is no point store of the project.
    auto layer = std::make_unique<test::TSnapLayer>();
    test::TSnapLayer& snap = *layer;
    snap.point = P(1.23456, -2.34567);
    snap.id = 5;
    painter()->addPainter(std::move(layer));
    select(*m_single);
    press(CMD_CONSTRUCT);
    ASSERT_EQ(m_form->map().getEditMode(), MAP_MODE_TREES);
    clickPixel(painter()->map().getPixelLocal(snap.point));
    ASSERT_EQ(m_single->getTreeCount(), 3);
    const TvxPMTreeGeometryData& tree = *m_single->getTree(3);
    EXPECT_DOUBLE_EQ(tree.pos.x, 1001.234);
    EXPECT_DOUBLE_EQ(tree.pos.y, 1997.655);
    EXPECT_TRUE(tree.active);
    TvxPMTreeType type{};
    m_single->getTreeType(3, type);
    EXPECT_EQ(type.get(), "");
    EXPECT_NE(log().find(resourceText(TEXT_MAIN_TREE_NO_TYPE)), std::string::npos) << log();

    row(APP_PROPERTY_TREE_TYPE)->setChoices("oak\nbirch", nullptr, false, false, false, 0, '\n');
    row(APP_PROPERTY_TREE_TYPE)->setDataChoiceText("birch");
    row(APP_PROPERTY_TREE_HEIGHT)->setDataFloat(14, 2);
    clickAt(1060, 2120);
    ASSERT_EQ(m_single->getTreeCount(), 4);
    m_single->getTreeType(4, type);
    EXPECT_EQ(type.get(), "birch");
    EXPECT_DOUBLE_EQ(m_single->getTree(4)->hgt, 14);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_TREES) << "the next tree may follow";

    m_files.choose(m_dir.file("work/trees.vxpm"));
    ASSERT_TRUE(m_form->save());
    const std::string file = m_dir.file("work/trees.vxpm");
    EXPECT_EQ(
        test::xpath(file, "count(//d[not(@type) and @h and number(@x)=1001.234 and number(@y)=1997.655])"),
        "1");
    EXPECT_EQ(test::xpath(file, "count(//d[@type='birch' and number(@h)=14])"), "1");
}

// A forest polygon is stored counter-clockwise, reversed for a source whose polygons make
// clearings; a corner clicked on an existing point of the source shares that point.
TEST_F(MapModes, AForestPolygonOfAClearingSourceIsStoredReversed) {
    select(*m_forest);
    press(CMD_CONSTRUCT);
    std::string rings;
    for (const int32_t mode : {TREES_POLY_MODE_FOREST, TREES_POLY_MODE_CLEARING}) {
        m_forest->getPolyProperties().setMode(mode);
        // Clockwise on the screen's plan, starting on the square's corner (1130, 2130).
        for (const TFloat2d& p : {P(1130, 2130), P(1130, 2060), P(1060, 2060), P(1060, 2130)})
            clickAt(p.x, p.y);
        clickAt(1000, 1960, Qt::RightButton);
        const auto* polygon =
            dynamic_cast<const TDBPolygonAbstract*>(m_forest->getPoly(m_forest->getPolyCount()));
        ASSERT_NE(polygon, nullptr);
        ASSERT_EQ(polygon->count(), 5) << "closed";
        const auto* square = dynamic_cast<const TDBPolygonAbstract*>(m_forest->getPoly(1));
        EXPECT_EQ(polygon->getItemData(1), square->getItemData(3)) << "the shared corner keeps its id";
        std::ostringstream ring;
        for (int32_t i = 1; i <= polygon->count(); ++i)
            ring << (i > 1 ? "," : "") << polygon->item2d(i).x << " " << polygon->item2d(i).y;
        rings += ring.str() + "\n";
    }
    EXPECT_EQ(m_forest->getPolyCount(), 3);
    const std::string judged = test::runPython(R"py(
import sys
from shapely import wkt
for line in sys.argv[1].split("\n"):
    if line:
        ring = wkt.loads("LINEARRING (" + line + ")")
        print("ccw" if ring.is_ccw else "cw", end=" ")
)py",
                                               {rings});
    EXPECT_EQ(judged, "ccw cw ");
}

// A ground outline drawn into the drawn list becomes a new building; a corner clicked on the
// house shares the house's point with its height and flag, new corners take the rows'
// height and relative mark. Line kind 1 then draws open eaves lines into the new building.
TEST_F(MapModes, AGroundOutlineThroughANeighboursCornerSharesIt) {
    TDBSortPointsAbstract& store = *m_drawn->getPolygons().points();
    const TDBPolygon3d& houseGround = *m_drawn->getPoly(m_house->ground().getItemData(1));
    const int32_t corner = houseGround.getItemData(3); // (1190, 2020)
    dynamic_cast<TDBPolygonPoints3dAbstract&>(store).getPoint3d(corner)->z = 7.5;
    store.setPointFlag(corner, 1);

    select(*m_drawn);
    press(CMD_CONSTRUCT);
    ASSERT_EQ(m_form->map().getEditMode(), MAP_MODE_BUILDING);
    edit(APP_PROPERTY_BUILDING_HEIGHT, [](TParamViewEntry& Arow) { Arow.setDataFloat(12, 2); });
    edit(APP_PROPERTY_BUILDING_RELATIVE, [](TParamViewEntry& Arow) { Arow.setDataBool(false); });
    EXPECT_EQ(painter()->cnstrmode(), CNSTR_POLYGON);
    for (const TFloat2d& p : {P(1190, 2020), P(1190, 2060), P(1230, 2020)})
        clickAt(p.x, p.y);
    clickAt(1000, 1960, Qt::RightButton);

    ASSERT_EQ(m_drawn->getBuildingCount(), 2);
    auto* added = dynamic_cast<TvxPMPolyBuilding*>(m_drawn->getBuilding(2));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getName(), "2");
    ASSERT_EQ(added->ground().maxind(), 1);
    const TDBPolygon3d& ground = *m_drawn->getPoly(added->ground().getItemData(1));
    ASSERT_EQ(ground.count(), 4) << "three corners, closed";
    EXPECT_GT(ground.getArea(), 0) << "counter-clockwise";
    int32_t shared = 0;
    for (int32_t i = 1; i <= 3; ++i) {
        if (ground.getItemData(i) == corner) {
            ++shared;
            EXPECT_DOUBLE_EQ(ground.item3d(i).z, 7.5);
            EXPECT_EQ(ground.getItemFlagData(i), 1);
        } else {
            EXPECT_DOUBLE_EQ(ground.item3d(i).z, 12);
            EXPECT_EQ(ground.getItemFlagData(i), 0);
        }
    }
    EXPECT_EQ(shared, 1);
    EXPECT_NE(m_form->TVPV->root()->search(added->getId(), true), nullptr) << "the tree shows it";
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_NAME)->getDataText(), "3") << "the rows wait for the next one";

    press(CMD_CONSTRUCT);
    EXPECT_EQ(m_form->map().getEditMode(), MAP_MODE_NAVIGATE);
    select(*added);
    press(CMD_CONSTRUCT);
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_NAME)->getDataText(), "2");
    edit(APP_PROPERTY_BUILDING_LINE,
         [](TParamViewEntry& Arow) { Arow.setDataChoice(APP_PROPERTY_LINE_EAVES, true); });
    EXPECT_EQ(painter()->cnstrmode(), CNSTR_LINE) << "line kind 1 draws open lines";
    edit(APP_PROPERTY_BUILDING_RELATIVE, [](TParamViewEntry& Arow) { Arow.setDataBool(true); });
    clickAt(1195, 2025);
    clickAt(1215, 2045);
    clickAt(1000, 1960, Qt::RightButton);
    EXPECT_EQ(m_drawn->getBuildingCount(), 2) << "the selected building takes the line";
    ASSERT_EQ(added->roofeaves().maxind(), 1);
    const TDBPolygon3d& eaves = *m_drawn->getPoly(added->roofeaves().getItemData(1));
    EXPECT_EQ(eaves.count(), 2) << "open";
    EXPECT_EQ(eaves.getItemFlagData(1), 1) << "relative";
    EXPECT_TRUE(m_drawn->getChanged());
}

} // namespace
