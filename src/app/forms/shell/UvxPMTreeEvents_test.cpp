/*
 * Builds a main window over a small seeded project, drives its tree with mouse events, drops,
 * context commands and small buttons, and checks the effect on the project objects, check-box
 * flags, map extent, log and exported files. The fixture fills the project before it updates the
 * tree and shows the window, because entries are looked up by object id and click positions are
 * found by asking the laid-out control. File dialogs and message boxes take scripted answers from
 * m_files and m_messages, so these must be set before a command runs. Pending recalculation is
 * read from invalidSectors(), and tests that expect it to stay set switch automatic calculation
 * off first. The last test needs no window and counts pixels in a tree view of its own.
 */
#include "app/forms/shell/UvxPMTreeEvents.h"

#include "EnvironmentTestSupport.h"
#include "MainWindowTestSupport.h"
#include "MapTestProject.h"
#include "TerrainTestPlane.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/forms/UvxPMBuildingsMetaForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMVertexAbstract.h"
#include "project/UvxPMVertices.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"
#include "ui/trees/UTreeViewOwn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The seed uses two coordinate systems through this one helper: sector corners are relative to the
// sector zero, while pictures, points, trees and outlines carry project coordinates. With the zero
// at (1000, 2000), the sector corner P(100, 100) and the project point P(1100, 2100) are the same
// place.
TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// A height-point source that writes its points as the file sources do.
class TSavingPoints final : public test::TPointSource {
public:
    // Apoints goes to the base without a move because the loop reads it again to fill m_db.
    TSavingPoints(std::string Aname, std::vector<TFloat3d> Apoints)
        : test::TPointSource(Apoints), m_name(std::move(Aname)) {
        for (const TFloat3d& p : Apoints)
            m_db.addPoint(p);
    }
    // The points export builds its proposed file name from this, so "survey" becomes "survey.xyz".
    std::string getName() const override { return m_name; }
    // Passes the limits on unchanged, so which points end up in the file is settled by the extent
    // the caller hands over and by the database's own save.
    bool save(const TFloat2d& Amin, const TFloat2d& Amax, const std::string& Afilename) const override {
        return m_db.save(Amin, Amax, Afilename);
    }

private:
    std::string m_name;
    // A second copy of the points held by the base class; save() writes from this one, so both
    // have to be filled with the same values.
    TvxPMVertexDB3d m_db{8};
};

// The objects of the seeded project.
struct TSeed {
    // Borrowed pointers: seed() moves the objects into the project and keeps these addresses for
    // the checks, so nothing here deletes them and they must not be used once the window has been
    // reset.
    TvxPMPictureAbstract* picture1;
    TvxPMPictureAbstract* picture2;
    TvxPMVertexAbstract* points;
    TvxPMVertexAbstract* spot;
    TvxPMAreaAbstract* frame;
    TvxPMAreaAbstract* outline;
    TvxPMTreesGroup* park;
    TvxPMTreesConstruct* singles;
    TvxPMTreesPolyConstruct* forest;
    TvxPMBuildingsGroup* town;
    TvxPMBuildingsPolyConstruct* drawnList;
    TvxPMEnvironmentGroup* land;
    test::TTestLeaf* meadow;
    TvxPMEnvironmentGroupImportShape* imported;
};

// A collection of what a bar's commands fired.
struct TFired {
    std::vector<int32_t> commands;
    // Replaces the bar's click handler, so a command is noted down and not carried out; a test can
    // fire an export without a dialog opening. The lambda keeps a pointer to this object, which
    // therefore has to outlive any click on the bar.
    void record(TButtonBarOwn& Abar) {
        Abar.OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { commands.push_back(Acommand); };
    }
};

// The main window over a project with the sector zero (1000, 2000) and one sector over
// (0, 0)-(100, 100): two pictures, two height-point sources, a rectangle and an outline area,
// a tree group with a drawn single-tree source and a drawn forest, a building group with a
// drawn list holding a house, a land-use group holding a leaf with attributes, and an
// imported land-use group whose shape source holds two rings.
class ProjectTreeEvents : public test::MainWindowTest {
protected:
    std::unique_ptr<TvxProjectMakerForm> m_form;
    TSeed s{};

    // The order matters: the project has to exist before seed() fills it, update() can make
    // entries just for objects already there, and the window must be shown and its events
    // processed before rows have positions to hit. The height of 1200 also leaves room for the
    // click at (5, 1150) with which the guard timers dismiss a menu.
    ProjectTreeEvents() {
        m_form = std::make_unique<TvxProjectMakerForm>(nullptr);
        m_form->startProject(START_NEW, "");
        seed();
        m_form->projectTree()->update();
        m_form->resize(1000, 1200);
        m_form->show();
        QApplication::processEvents();
    }
    // The answer is set before the window goes, so that a question put while it closes is answered
    // with No and does not wait for a user.
    ~ProjectTreeEvents() override {
        m_messages.answers = {mrNo};
        m_form.reset();
    }

    void seed() {
        TvxPMProject& p = project();
        // The zero point is loaded from a tag built in memory, in the form the sectors read from a
        // project; it is set before the sector is added, whose corners count from it.
        TXMLTag tag("sectors");
        tag.newChild("zero")->setParamFloat3d("sectorzero", makeFloat3d(1000, 2000, 0));
        p.getSectors().load(tag);
        // Relative to the zero (1000, 2000) this covers (1000, 2000) to (1100, 2100) in project
        // coordinates, the extent that decides which height points are exported.
        p.getSectors().addSector(std::make_unique<TvxPMDBSector>(1, 1, P(0, 0), P(100, 100), 1, 1, 512, 512));
        // The casts to references throw std::bad_cast if the project holds another class, so a
        // wrong set-up ends the test at once and does not go on with a null pointer.
        auto& pictures = dynamic_cast<TvxPMPictures&>(p.getPictures());
        s.picture1 = pictures.getPicture(
            pictures.addPicture(std::make_unique<test::TFramePicture>(P(1000, 2000), P(1050, 2050))));
        // Lies just right of the sector: less the zero it spans (100, 0) to (150, 50), the numbers
        // the map must show after small button 4.
        s.picture2 = pictures.getPicture(
            pictures.addPicture(std::make_unique<test::TFramePicture>(P(1100, 2000), P(1150, 2050))));
        // The first and third points lie inside the sector, the third close to its edge with
        // 2099.25 below 2100; the second, at (1300, 2300), lies outside. An export limited to the
        // sectors therefore has two rows, an unlimited one three.
        s.points = p.getVertices().getVertex(p.getVertices().addVertex(std::make_unique<TSavingPoints>(
            "survey", std::vector<TFloat3d>{makeFloat3d(1010, 2010, 5), makeFloat3d(1300, 2300, 6),
                                            makeFloat3d(1090.5, 2099.25, 7.125)})));
        s.spot = p.getVertices().getVertex(p.getVertices().addVertex(
            std::make_unique<TSavingPoints>("spot", std::vector<TFloat3d>{makeFloat3d(1020, 2020, 1)})));
        // The frame is added before the outline and so gets index 1, the outline index 2; the drop
        // test relies on this order to see the two change places.
        s.frame = p.getAreas().getArea(p.getAreas().addArea(std::make_unique<TvxPMAreaRectangle>("frame")));
        s.outline =
            p.getAreas().getArea(p.getAreas().addArea(std::make_unique<test::TOutlinesArea>(P(0, 0))));

        auto& trees = dynamic_cast<TvxPMTrees&>(p.getTrees());
        s.park = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("park")));
        s.singles = dynamic_cast<TvxPMTreesConstruct*>(
            s.park->getTrees(s.park->addTrees(std::make_unique<TvxPMTreesConstruct>(s.park, "singles"))));
        s.singles->addTree("oak", 1010, 2010, 8, 0, true, 0, 0);
        // The ring is built on the forest's own point store, so the forest has to exist first and
        // the ring cannot be moved to another one.
        auto forest = std::make_unique<TvxPMTreesPolyConstruct>();
        auto ring = std::make_unique<TvxPMTreesPolygon>(forest->getPolygons().points(), false);
        // The first corner is repeated at the end to close the ring. Its limits, 1010 2010 to 1040
        // 2030, are what the forest exports are compared with.
        for (const TFloat2d& q : {P(1010, 2010), P(1040, 2010), P(1040, 2030), P(1010, 2030), P(1010, 2010)})
            ring->add(q, 0);
        forest->addPoly(std::move(ring));
        s.forest =
            dynamic_cast<TvxPMTreesPolyConstruct*>(s.park->getTrees(s.park->addTrees(std::move(forest))));

        TvxPMBuildingsGroup& root = dynamic_cast<TvxPMBuildings&>(p.getBuildings()).getBuildings();
        auto town = std::make_unique<TvxPMBuildingsGroup>(&root, "town");
        // The address is taken before the move, after which the local unique_ptr is null. The
        // list, the land-use group, the leaf and the imported group are handled in the same way.
        s.town = town.get();
        root.addBuildings(std::move(town));
        auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(s.town, "drawn list");
        s.drawnList = list.get();
        s.town->addBuildings(std::move(list));
        // As with the forest, the outline takes its points from the list that will own it, which
        // is why the list is in place before the outline is made.
        auto line = std::make_unique<TDBPolygon3d>(s.drawnList->getPolygons().points(), false);
        for (const TFloat2d& q : {P(1020, 2020), P(1060, 2020), P(1060, 2070), P(1020, 2070), P(1020, 2020)})
            line->add(q.x, q.y, 3.0, 0);
        auto house = std::make_unique<TvxPMPolyBuilding>(s.drawnList, "house");
        // Adding the outline to the list hands over ownership; what addPoly returns is put into
        // the house's ground, so the house is tied to the polygon in the list. The list's export
        // then finds one ring, 1020 2020 to 1060 2070.
        house->ground().add(s.drawnList->addPoly(std::move(line)));
        s.drawnList->addBuilding(std::move(house));

        auto& environments = dynamic_cast<TvxPMEnvironments&>(p.getEnvironments());
        auto land = std::make_unique<TvxPMEnvironmentGroup>();
        land->setName("land");
        s.land = land.get();
        environments.getRoot().addEnvironment(std::move(land));
        auto meadow = std::make_unique<test::TTestLeaf>("meadow");
        s.meadow = meadow.get();
        // Two rings go with two rows of attributes below, so each field needs two values; the
        // first ring's limits are those expected from the polygon export.
        s.meadow->addRing(1, 1200, 2100, 1300, 2180);
        s.meadow->addRing(2, 1400, 2100, 1450, 2150);
        TDBShapeFields& fields = s.meadow->getSource().fields();
        auto use = std::make_unique<TDBShapeFieldString>(TGUID{1, 0, 0, {}}, "use");
        // The value contains the semicolon that separates the columns of the exported table, so
        // the export has to quote it; unquoted, a reader would find three columns in this row and
        // two in the others.
        use->addData("meadow; wet");
        use->addData("pasture");
        auto id = std::make_unique<TDBShapeFieldInteger>(TGUID{2, 0, 0, {}}, "id");
        id->addData(7);
        id->addData(8);
        fields.addField(std::move(use));
        fields.addField(std::move(id));
        s.land->addEnvironment(std::move(meadow));

        auto imported = std::make_unique<TvxPMEnvironmentGroupImportShape>();
        imported->setName("imported");
        // Each pair gives opposite corners. The first one becomes (1500, 2100), (1550, 2100),
        // (1550, 2160), (1500, 2160) and (1500, 2100) again, a closed ring with the expected
        // limits.
        for (const auto& [min, max] :
             {std::pair{P(1500, 2100), P(1550, 2160)}, {P(1600, 2100), P(1620, 2120)}}) {
            std::unique_ptr<TDBPolygonAbstract> ring = imported->getSource().polygons().createPolygon2d(true);
            for (const TFloat2d& q : {min, P(max.x, min.y), max, P(min.x, max.y), min})
                ring->add(q, 0);
            // The collection takes a raw pointer and owns the ring from here on; release() keeps
            // the unique_ptr from deleting it as well.
            imported->getSource().polygons().add(ring.release());
        }
        s.imported = imported.get();
        environments.getRoot().addEnvironment(std::move(imported));
    }

    TTreeViewOwn& tv() { return *m_form->TVPV; }
    // Entries are found through the id of the object they show, so the seed does not need to
    // remember any entries. A missing one comes back as null, which select() reports.
    TTreeViewEntry* entry(const TGUID& Aid) { return tv().root()->search(Aid, true); }
    // Searches by kind, not by object. It also serves for the house, since the seed has one
    // building and the kind alone identifies its entry.
    TTreeViewEntry* branch(int32_t Atype) { return tv().root()->search(Atype, tveMatchTag, true); }
    // Selects as a click on the entry does.
    void select(TTreeViewEntry* Aentry) {
        // A failed ASSERT leaves just this helper, not the calling test, which goes on with the
        // earlier selection and reports its own failures as well.
        ASSERT_NE(Aentry, nullptr);
        tv().resetSelected(Aentry, false, true, false);
    }
    // With the button up, a change leaves the sectors marked and invalidSectors() can be checked;
    // with it down they are recalculated straight away and the mark is gone before a test can
    // look.
    void autoSectors(bool Aon) { m_form->buttonsApp->trySetDown(CMD_AUTO_SECTORS, Aon); }

    // The middle of a region of the entry's row as the control lays it out now.
    QPoint at(TTreeViewEntry* Aentry, int32_t Aregion) {
        tv().showSelected(false);
        int32_t top = 0;
        EXPECT_TRUE(tv().getEntryTop(Aentry, top));
        const int32_t y = top + tv().lineheight() / 2;
        // Walks along the middle of the row one pixel at a time until the control itself reports
        // the wanted region, then returns the centre of that region's rectangle. No indent or
        // symbol width is assumed here, so entries at any depth can be hit.
        for (int32_t x = 0; x < tv().width(); ++x) {
            const TTreeViewOwnHotRegion hit = tv().hitTest(x, y);
            if (hit.entry == Aentry && hit.region == Aregion)
                return {(hit.rect.Left + hit.rect.Right) / 2, y};
        }
        // Records the failure but does not stop the test; the point (0, 0) returned afterwards is
        // merely a value to go on with.
        ADD_FAILURE() << "no region " << Aregion << " on " << Aentry->text;
        return {};
    }
    // Drags Afrom with the mouse onto the lower half of Ato's row and drops it there.
    void dropBelow(TTreeViewEntry* Afrom, TTreeViewEntry* Ato) {
        // The press on the caption makes Afrom the entry being dragged; the later calls take the
        // drag on from there without real mouse movement.
        uitest::mouse(&tv(), QEvent::MouseButtonPress, at(Afrom, tvoRegionCaption), Qt::LeftButton);
        int32_t top = 0;
        ASSERT_TRUE(tv().getEntryTop(Ato, top));
        const QPoint target = at(Ato, tvoRegionCaption);
        // Two pixels above the row's lower edge is past its middle: in a row 20 high this is 18,
        // against a middle of 10, so the drop goes behind Ato and not in front of it. dragOver
        // also answers whether the drop is allowed, and a refusal ends the helper before anything
        // is dropped.
        ASSERT_TRUE(tv().dragOver(target.x(), top + tv().lineheight() - 2, &tv()));
        // The drop has to come before endDrag(), which closes the drag, and the button is released
        // last, as with a real mouse.
        tv().dragDrop(&tv());
        tv().endDrag();
        uitest::mouse(&tv(), QEvent::MouseButtonRelease, target, Qt::NoButton);
    }
    // The menu of the selection as "command:image" items, "|" after a gap; "none" without one.
    std::string menuOf(TTreeViewEntry* Aentry) {
        // Selecting comes first because createContextMenu() takes no entry and works from the
        // tree's selection.
        select(Aentry);
        std::unique_ptr<TPopup> menu = m_form->treeEvents().createContextMenu();
        if (!menu)
            return "none";
        std::string out;
        for (int32_t i = 0; i < menu->menu()->childcount(); ++i) {
            const TMenuBarViewEntry* item = menu->menu()->getChild(i);
            EXPECT_TRUE(item->enable);
            // An item that is followed by a gap gets the bar behind its image, so the picture
            // branch gives "100:75 200:22| 0:40": on, off, gap, close. One string thus checks
            // commands, images, gaps and order together.
            out += (i > 0 ? " " : "") + std::to_string(item->command()) + ":" +
                   std::to_string(item->imageindex) + (item->spaceafter ? "|" : "");
        }
        return out;
    }
};

// Every selection type offers the commands of its menu, with their images, gaps before
// the exports and the closing entry last; the others offer none.
TEST_F(ProjectTreeEvents, TheContextMenuFollowsTheSelectionType) {
    // The switching commands come in pairs 100 apart, such as 102 for on and 202 for off. The kind
    // of entry alone does not settle the menu: the two tree sources share a kind but just the
    // forest has polygons to export, and the imported land-use group has command 9 where the plain
    // one has none.
    const struct {
        const char* what;
        TTreeViewEntry* entry;
        std::string menu;
    } cases[] = {
        {"project (1)", branch(PT_PROJECT), "none"},
        {"pictures (2)", branch(PT_PICTURES), "100:75 200:22| 0:40"},
        {"picture (21)", entry(s.picture1->getId()), "none"},
        {"height points (3)", branch(PT_VERTICES), "101:75 201:22| 0:40"},
        {"height-point source (31)", entry(s.points->getId()), "1:4| 0:40"},
        {"areas (4)", branch(PT_AREAS), "none"},
        {"area (41)", entry(s.frame->getId()), "none"},
        {"trees (5)", branch(PT_TREES), "2:4| 0:40"},
        {"tree group (51)", entry(s.park->getId()), "102:75 202:22| 3:4| 0:40"},
        {"single-tree source (511)", entry(s.singles->getId()), "none"},
        {"forest source (511)", entry(s.forest->getId()), "4:4| 0:40"},
        {"buildings (6)", branch(PT_BUILDINGS), "none"},
        {"building group (61)", entry(s.town->getId()), "103:75 203:22| 7:37| 0:40"},
        {"building list (611)", entry(s.drawnList->getId()), "104:75 204:22| 7:37 6:4| 0:40"},
        {"building (6111)", branch(PT_BUILDING), "none"},
        {"land use (7)", branch(PT_ENVIRONMENTS), "112:75 212:22| 0:40"},
        {"land-use group (71)", entry(s.land->getId()), "113:75 213:22| 0:40"},
        {"imported land-use group (71)", entry(s.imported->getId()), "113:75 213:22| 9:4| 0:40"},
        {"land-use leaf (711)", entry(s.meadow->getId()), "11:4 10:4| 0:40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menuOf(c.entry), c.menu);
    }
    // Checks two captions by position in "102:75 202:22| 3:4| 0:40": child 0 switches the group on
    // and child 3 closes the menu.
    select(entry(s.park->getId()));
    const std::unique_ptr<TPopup> menu = m_form->treeEvents().createContextMenu();
    EXPECT_EQ(menu->menu()->getChild(0)->text, resourceText(TEXT_TREEMENU_TREES_ON));
    EXPECT_EQ(menu->menu()->getChild(3)->text, resourceText(TEXT_TREEMENU_CLOSE));
}

// A right click opens the menu on the tree; choosing "switch every picture off" there switches
// both pictures and their check boxes off and marks the sectors for recalculation. On the
// project, a picture or an area nothing opens.
TEST_F(ProjectTreeEvents, ARightClickShowsTheMenuAndRunsTheChosenCommand) {
    // Keeps the mark on the sectors until the last check, which would otherwise find them
    // recalculated.
    autoSectors(false);
    // The event is sent directly, and when a menu opens the call comes back after it has closed.
    // Whatever is to happen while the menu is open must therefore be started as a timer before
    // this is called.
    const auto rightClick = [&](TTreeViewEntry* Aentry) {
        const QPoint point = at(Aentry, tvoRegionCaption);
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(point), QPointF(tv().mapToGlobal(point)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(&tv(), &event);
    };
    for (TTreeViewEntry* none : {branch(PT_PROJECT), entry(s.picture1->getId()), entry(s.frame->getId())}) {
        SCOPED_TRACE(none->text);
        bool opened = false;
        // The probe looks whether a menu is open as soon as events are processed. The guard is a
        // way out: should a menu open against expectation, a click elsewhere in the window after
        // three seconds closes it, so the test fails and does not hang. Both timers end with the
        // loop pass, so a guard cannot fire into the next one.
        QTimer probe, guard;
        probe.setSingleShot(true);
        guard.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, [&] { opened = TPopup::isPopup(); });
        QObject::connect(&guard, &QTimer::timeout, [&] { uitest::click(m_form.get(), QPoint(5, 1150)); });
        probe.start(0);
        guard.start(3000);
        rightClick(none);
        // Without a menu no event loop has run yet, so the probe gets its turn here; without this
        // line "opened" would stay false unasked.
        QApplication::processEvents();
        EXPECT_FALSE(opened);
    }
    bool chosen = false;
    QTimer script, guard;
    script.setSingleShot(true);
    guard.setSingleShot(true);
    // Runs inside the open menu: it looks for the visible pull-down among the window's children
    // and clicks item 1, which counts from 0 and is command 200, behind 100.
    QObject::connect(&script, &QTimer::timeout, [&] {
        for (QWidget* child : m_form->findChildren<QWidget*>())
            if (auto* pulldown = dynamic_cast<TMenuPullDownViewOwn*>(child);
                pulldown && pulldown->isVisible()) {
                uitest::click(pulldown, uitest::itemCentre(*pulldown, 1));
                chosen = true;
            }
    });
    QObject::connect(&guard, &QTimer::timeout, [&] { uitest::click(m_form.get(), QPoint(5, 1150)); });
    script.start(0);
    guard.start(5000);
    rightClick(branch(PT_PICTURES));
    // Shows that the script found a menu and clicked. Had the guard closed it instead, this would
    // fail first and explain the failures below.
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(TPopup::isPopup());
    EXPECT_FALSE(s.picture1->getActive());
    EXPECT_FALSE(s.picture2->getActive());
    // Bit 0 of the flags is the tick; it is checked beside getActive() because the command has to
    // bring the tree's entries into line with the objects.
    EXPECT_EQ(entry(s.picture1->getId())->flags & 1, 0);
    EXPECT_EQ(entry(s.picture2->getId())->flags & 1, 0);
    EXPECT_TRUE(m_form->invalidSectors());
}

// Switching a branch on or off reaches everything below it and the check boxes; branches of
// pictures, height points and areas leave the sectors to recalculate, the others do not.
TEST_F(ProjectTreeEvents, SwitchingABranchReachesEverythingBelowIt) {
    autoSectors(false);
    // The table gives the command that switches off; the one that switches on is 100 less. The
    // states are read through functions because they have to be fetched anew after each command,
    // while entries and boxes can be looked up once.
    const struct {
        const char* what;
        TTreeViewEntry* entry;
        int32_t command;
        std::function<std::vector<bool>()> actives;
        std::vector<TTreeViewEntry*> boxes;
        bool invalid;
    } cases[] = {
        {"pictures off",
         branch(PT_PICTURES),
         200,
         [&] {
             return std::vector<bool>{s.picture1->getActive(), s.picture2->getActive()};
         },
         {entry(s.picture1->getId()), entry(s.picture2->getId())},
         true},
        {"height points off",
         branch(PT_VERTICES),
         201,
         [&] {
             return std::vector<bool>{s.points->getActive(), s.spot->getActive()};
         },
         {entry(s.points->getId()), entry(s.spot->getId())},
         true},
        {"tree group off",
         entry(s.park->getId()),
         202,
         [&] {
             return std::vector<bool>{s.park->active(), s.singles->active(), s.forest->active()};
         },
         {entry(s.park->getId()), entry(s.singles->getId()), entry(s.forest->getId())},
         false},
        {"building group off",
         entry(s.town->getId()),
         203,
         [&] {
             return std::vector<bool>{s.town->getActive(), s.drawnList->getActive()};
         },
         {entry(s.town->getId()), entry(s.drawnList->getId())},
         false},
        {"land use off",
         branch(PT_ENVIRONMENTS),
         212,
         [&] {
             // The land-use branch has a check box of its own, which shows the state of the root
             // group, so the root is checked together with the group and the leaf.
             auto& environments = dynamic_cast<TvxPMEnvironments&>(project().getEnvironments());
             return std::vector<bool>{environments.getRoot().getActive(), s.land->getActive(),
                                      s.meadow->getActive()};
         },
         {branch(PT_ENVIRONMENTS), entry(s.land->getId()), entry(s.meadow->getId())},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Off comes first and on second, so the second pass starts from what the first one left
        // and has every object to bring back.
        for (const bool on : {false, true}) {
            // Clears the mark the previous pass may have left; otherwise a branch that must not
            // touch the sectors would seem to have done so.
            m_form->recalcSectors();
            ASSERT_FALSE(m_form->invalidSectors());
            select(c.entry);
            m_form->treeEvents().doContextCommand(on ? c.command - 100 : c.command);
            // Compares with a list of equal length filled with the wanted state: for the tree
            // group switched off that is three times false, so one object missed below the branch
            // is enough to fail.
            EXPECT_EQ(c.actives(), std::vector<bool>(c.actives().size(), on));
            for (TTreeViewEntry* box : c.boxes)
                EXPECT_EQ((box->flags & 1) != 0, on) << box->text;
            EXPECT_EQ(m_form->invalidSectors(), c.invalid);
        }
    }
    // With automatic calculation on the sectors are recalculated at once.
    autoSectors(true);
    select(branch(PT_PICTURES));
    m_form->treeEvents().doContextCommand(200);
    EXPECT_FALSE(m_form->invalidSectors());
}

// What Python's csv reader finds in an export.
std::string pythonCsv(const std::string& Afile) {
    // The reader is told of the semicolon and accepts a byte order mark at the start. Columns are
    // joined with commas and rows with slashes, which keeps a quoted semicolon visible in the
    // result. Error output is merged in, so a reader that fails shows its message in the
    // comparison and not an empty string.
    return test::runCommand(
        "/usr/bin/python3 -c " +
        test::shellQuote("import sys, csv\n"
                         "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig'), "
                         "delimiter=';'))\n"
                         "print('/'.join(','.join(r) for r in rows), end='')") +
        " " + test::shellQuote(Afile) + " 2>&1");
}

// The points of an ".xyz" file as numpy reads them: "x y z" rows joined by "/".
std::string numpyPoints(const std::string& Afile) {
    // ndmin=2 keeps a file with one point as a table of one row, which the joining needs. %g gives
    // six significant digits, just enough for 2099.25.
    return test::runPython("import sys\n"
                           "import numpy as np\n"
                           "rows = np.loadtxt(sys.argv[1], ndmin=2)\n"
                           "print('/'.join(' '.join('%g' % v for v in r) for r in rows), end='')",
                           {Afile});
}

// The rings of a POL file, read back by the program's outline reader: "count: xmin ymin xmax
// ymax" of the first.
std::string polRings(const std::string& Afile) {
    TDBOutlines read;
    if (!read.load2d(Afile, true, false, false, TDBOutline2d::classInfo(), true))
        return "unreadable";
    TFloat2d mmin{}, mmax{};
    // An empty file is sorted out before the first outline is asked for; outlines count from 1, so
    // getOutline(1) needs at least one.
    if (read.maxind() == 0 || !read.getOutline(1)->getMinMax(mmin, mmax))
        return "empty";
    char text[128];
    std::snprintf(text, sizeof text, "%d: %g %g %g %g", read.maxind(), mmin.x, mmin.y, mmax.x, mmax.y);
    return text;
}

// Each export proposes the object's name with its extension, writes the file an independent
// reader accepts, and writes nothing after a cancelled dialog or a refused overwrite.
TEST_F(ProjectTreeEvents, ExportsWriteWhatIndependentReadersFind) {
    // Each row names the selection, the command and the reader that judges the file. The expected
    // limits and rows come from the coordinates in seed(): the point at (1300, 2300) is absent
    // from the first case because it lies outside the sector.
    const struct {
        const char* what;
        TTreeViewEntry* entry;
        int32_t command;
        std::string proposed;
        std::string extension;
        std::function<std::string(const std::string&)> judge;
        std::string expected;
    } cases[] = {
        {"height points inside the sectors", entry(s.points->getId()), 1, "survey.xyz", "xyz", numpyPoints,
         "1010 2010 5/1090.5 2099.25 7.125"},
        {"forest polygons of the group", entry(s.park->getId()), 3, "park.pol", "pol", polRings,
         "1: 1010 2010 1040 2030"},
        {"polygons of the forest source", entry(s.forest->getId()), 4, s.forest->getName() + ".pol", "pol",
         polRings, "1: 1010 2010 1040 2030"},
        {"outlines of the building list", entry(s.drawnList->getId()), 6, "drawn list.pol", "pol", polRings,
         "1: 1020 2020 1060 2070"},
        {"land-use polygons", entry(s.meadow->getId()), 11, "meadow.pol", "pol", polRings,
         "2: 1200 2100 1300 2180"},
        {"polygons of the imported group", entry(s.imported->getId()), 9, "imported.pol", "pol", polRings,
         "2: 1500 2100 1550 2160"},
        {"attribute table", entry(s.meadow->getId()), 10, "meadow.csv", "csv", pythonCsv,
         "use,id/meadow; wet,7/pasture,8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.entry);
        const std::string file = m_dir.file("out/export." + c.extension);
        fs::create_directories(m_dir.file("out"));
        // Cases with the same extension share one path, and each leaves its "kept" file behind.
        // Without removing it, the check after the cancelled dialog would find the file of the
        // case before.
        fs::remove(file);
        // Emptied so that the count of 1 below refers to this command's dialog alone.
        m_files.requests.clear();
        m_files.cancel();
        m_form->treeEvents().doContextCommand(c.command);
        ASSERT_EQ(m_files.requests.size(), 1u);
        EXPECT_TRUE(m_files.requests[0].save);
        EXPECT_EQ(m_files.requests[0].fileName, c.proposed);
        EXPECT_EQ(m_files.requests[0].filter, "*." + c.extension + "|*." + c.extension);
        EXPECT_EQ(m_files.requests[0].defaultExt, c.extension);
        EXPECT_FALSE(fs::exists(file)) << "cancelled";

        // The choice stays in force for the next command as well, so the overwrite below is aimed
        // at the same file.
        m_files.choose(file);
        m_form->treeEvents().doContextCommand(c.command);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(c.judge(file), c.expected);

        // A known text replaces the export, because a second export of the same object would be
        // identical and a refused overwrite could not be told from one carried out.
        test::writeText(file, "kept");
        // Just the question about overwriting may be counted, so earlier messages are dropped
        // before No is laid ready as its answer.
        m_messages.kinds.clear();
        m_messages.answers = {mrNo};
        m_form->treeEvents().doContextCommand(c.command);
        EXPECT_EQ(m_messages.kinds.size(), 1u) << "the overwrite is asked";
        EXPECT_EQ(test::readFile(file), "kept");
    }
}

// Without sectors a source exports every point it holds; the sectors' extent is taken in
// project coordinates, their zero point added, whatever the model's zero is.
TEST_F(ProjectTreeEvents, ThePointsExportFollowsTheSectors) {
    const std::string file = m_dir.file("out/survey.xyz");
    fs::create_directories(m_dir.file("out"));
    m_files.choose(file);
    select(entry(s.points->getId()));
    {
        // The guard holds the sectors for writing and ends with the block, before the export needs
        // to read them.
        TWriteGuard guard(project().getSectors());
        // If this zero were added to the sector's corners, the extent would be (7, 9) to (107,
        // 109) and no point would lie in it; the unchanged result shows that it is not used.
        project().getSectors().setZero(makeFloat3d(7, 9, 0));
    }
    m_form->treeEvents().doContextCommand(1);
    EXPECT_EQ(numpyPoints(file), "1010 2010 5/1090.5 2099.25 7.125");
    {
        TWriteGuard guard(project().getSectors());
        // Sectors count from 1, so starting there and giving the full count removes them all and
        // leaves the export without limits.
        project().getSectors().deleteSectors(1, project().getSectors().getSectorCount());
    }
    // The first export is removed so that the second one meets no question about overwriting.
    fs::remove(file);
    m_form->treeEvents().doContextCommand(1);
    // The point at (1300, 2300) now appears, between the other two, in the order the source was
    // given them.
    EXPECT_EQ(numpyPoints(file), "1010 2010 5/1300 2300 6/1090.5 2099.25 7.125");
}

// The tree-height layer is proposed as "layer.res"; a cancelled dialog writes nothing. Over a
// terrain, the layer raises the tile where the park stands, and its inventory names it after
// the project's resources, as the independent resource reader finds.
TEST_F(ProjectTreeEvents, TheTreeLayerIsWrittenUnderTheResourcesName) {
    select(branch(PT_TREES));
    m_files.cancel();
    m_form->treeEvents().doContextCommand(2);
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_EQ(m_files.requests[0].fileName, "layer.res");
    EXPECT_EQ(m_files.requests[0].filter, "*.res|*.res");
    EXPECT_EQ(m_files.requests[0].defaultExt, "res");
    // Goes beyond the target file: the cancelled command must not have left intermediate files in
    // the working folder either.
    EXPECT_TRUE(fs::is_empty(m_dir.file("work")));

    // The first part of the test needs no terrain since its dialog is cancelled; from here on the
    // layer needs ground to raise, so a sloping plane is installed before the command runs again.
    test::installTerrainPlane(m_dir, project(), "PLANE", 2,
                              [](double Ax, double Ay) { return 50 + 0.1 * Ax + Ay; });
    {
        TWriteGuard guard(project().getResman());
        // The inventory is expected to build its text from this name, giving "Valley layer
        // (grid)".
        project().getResman().setInfo("Valley");
    }
    const std::string file = m_dir.file("out/layer.res");
    fs::create_directories(m_dir.file("out"));
    m_files.choose(file);
    m_form->treeEvents().doContextCommand(2);
    // The inventory is taken out of the entries before the names are listed, so the output holds
    // the two height resources and then whether the text was found. print() ends the line here,
    // hence the line break in the expected string.
    EXPECT_EQ(test::runPython("import sys\n"
                              "sys.path.insert(0, sys.argv[1])\n"
                              "import vxres\n"
                              "e = vxres.entries(sys.argv[2])\n"
                              "inventory = e.pop('INVENTORY', (0, 0, 0, b''))[3]\n"
                              "print(' '.join(sorted(e)), b'Valley layer (grid)' in inventory)",
                              {VX_SOURCE_DIR "/tests/support/python", file}),
              "SDGMGRID_TREES_0001 SNDGMGRID_TREES True\n");
}

// The link to land use asks for the environment; a name no environment has leaves its error
// in the log, a cancelled dialog nothing.
TEST_F(ProjectTreeEvents, LinkingToAMissingEnvironmentIsLogged) {
    // The third case names the seeded leaf, so it takes the same path through the form as the
    // first and differs just in the environment being found.
    const struct {
        const char* what;
        std::string name;
        int32_t result;
        bool logged;
    } cases[] = {
        {"missing", "nowhere", mrOk, true},
        {"cancelled", "nowhere", mrCancel, false},
        {"existing", "meadow", mrOk, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        select(entry(s.town->getId()));
        // Both the line count and the text length are noted, since the log keeps growing over the
        // cases and an error from the first would otherwise be found again in the later ones.
        const int32_t before = m_form->processLog()->lines().maxind();
        const size_t earlier = test::logText(*m_form->processLog()).size();
        // The command opens a modal form and does not return until that is closed, so the first
        // function, which fills in the name and presses a button, has to be handed over before the
        // second one runs.
        uitest::answerModal<TvxPMBuildingsMetaForm>(
            [&](TvxPMBuildingsMetaForm& Aform) {
                Aform.SAreas->setText(QString::fromStdString(c.name));
                (c.result == mrOk ? Aform.BOK : Aform.BCancel)->event();
            },
            [&] { m_form->treeEvents().doContextCommand(7); });
        const std::string log = test::logText(*m_form->processLog()).substr(earlier);
        const std::string error = resourceText(TEXT_BUILDINGS_NO_ENVIRONMENT, {c.name});
        EXPECT_EQ(log.find(error) != std::string::npos, c.logged) << log;
        // Where no error is expected the log must not have grown by any line, which also catches a
        // message with a different text.
        if (!c.logged) {
            EXPECT_EQ(m_form->processLog()->lines().maxind(), before) << log;
        }
    }
}

// Dropping an area onto the lower half of another puts it behind and recalculates the
// sectors; a height-point source is re-ordered without.
TEST_F(ProjectTreeEvents, DropsReorderAndRecalculateOnlyWhereTheExtentDependsOnTheOrder) {
    autoSectors(false);
    dropBelow(entry(s.frame->getId()), entry(s.outline->getId()));
    // Indices count from 1: before the drop the frame was 1 and the outline 2, and placing the
    // frame behind the outline swaps them.
    EXPECT_EQ(project().getAreas().getArea(1), s.outline);
    EXPECT_EQ(project().getAreas().getArea(2), s.frame);
    EXPECT_TRUE(m_form->invalidSectors());

    // Takes back the mark left by the area's drop, so that the check after the second drop speaks
    // for the height points alone.
    m_form->recalcSectors();
    dropBelow(entry(s.points->getId()), entry(s.spot->getId()));
    EXPECT_EQ(project().getVertices().getVertex(1), s.spot);
    EXPECT_EQ(project().getVertices().getVertex(2), s.points);
    EXPECT_FALSE(m_form->invalidSectors());
    // The tree has to follow the project's new order. Its children count from 0 while the sources
    // count from 1, so child 0 belongs to source 1.
    EXPECT_EQ(branch(PT_VERTICES)->child(0)->tagid(), s.spot->getId());

    // A drop the project refuses (a picture into another branch) moves nothing.
    EXPECT_FALSE(m_form->treeEvents().frmPVDragCheck(entry(s.picture1->getId()), entry(s.frame->getId()),
                                                     PT_DROP_AFTER));
}

// A click on a check box switches the object; pictures, height points and areas leave the
// sectors to recalculate, a tree group redraws only.
TEST_F(ProjectTreeEvents, ACheckBoxClickSwitchesTheObject) {
    autoSectors(false);
    // Goes through the control, which flips the tick itself before the handler switches the
    // object; the neighbouring picture must stay as it was.
    uitest::click(&tv(), at(entry(s.picture2->getId()), tvoRegionChecker));
    EXPECT_FALSE(s.picture2->getActive());
    EXPECT_TRUE(s.picture1->getActive());
    EXPECT_TRUE(m_form->invalidSectors());
    // Clears the mark left by the picture, without which the last check could not tell whether the
    // tree group had set it.
    m_form->recalcSectors();
    uitest::click(&tv(), at(entry(s.park->getId()), tvoRegionChecker));
    EXPECT_FALSE(s.park->active());
    // Unlike command 202 from the context menu, a click on the box switches the group alone and
    // leaves the sources in it as they were.
    EXPECT_TRUE(s.singles->active()) << "without recursion";
    EXPECT_FALSE(m_form->invalidSectors());
}

// The small buttons: 4 shows the selection's extent on the map (a branch has none and
// changes nothing), 3 fires the export, 2 the construction while the map allows it.
TEST_F(ProjectTreeEvents, TheSmallButtonsShowExportAndDraw) {
    TFloat2d before{}, after{}, zero{};
    bool autozoom = false;
    uitest::click(&tv(), at(entry(s.picture2->getId()), tvoRegionButton + 4));
    // The map works relative to the sector zero, so the picture from (1100, 2000) to (1150, 2050)
    // has to appear as 100 to 150 across and up to 50. Taking the smaller and larger value makes
    // the check independent of which corner comes first.
    m_form->painter()->getOrthoKS(after, before, zero, autozoom);
    EXPECT_NEAR(std::min(after.x, before.x), 100, 1e-9);
    EXPECT_NEAR(std::max(after.x, before.x), 150, 1e-9);
    EXPECT_NEAR(std::max(after.y, before.y), 50, 1e-9);

    // Reads the extent before and after button 4 on a branch and compares exactly, since nothing
    // may have been set at all.
    TFloat2d min1{}, max1{}, min2{}, max2{};
    m_form->painter()->getOrthoKS(min1, max1, zero, autozoom);
    select(branch(PT_PICTURES));
    m_form->treeEvents().frmPVButton(4);
    m_form->painter()->getOrthoKS(min2, max2, zero, autozoom);
    EXPECT_EQ(std::vector<double>({min1.x, min1.y, max1.x, max1.y}),
              std::vector<double>({min2.x, min2.y, max2.x, max2.y}));

    // The handlers are replaced after the zoom checks; from here on commands are collected and no
    // longer run.
    TFired tree, map;
    tree.record(*m_form->buttonspv);
    map.record(*m_form->buttons);
    // The click on the small button also selects the entry, so the export is fired for the height
    // points.
    uitest::click(&tv(), at(entry(s.points->getId()), tvoRegionButton + 3));
    EXPECT_EQ(tree.commands, std::vector<int32_t>{23});

    select(entry(s.singles->getId()));
    // With the construction button disabled, small button 2 must fire nothing; once it is enabled,
    // the same call fires the command and leaves the button pressed.
    m_form->buttons->trySetEnable(CMD_CONSTRUCT, false);
    m_form->treeEvents().frmPVButton(2);
    EXPECT_TRUE(map.commands.empty());
    m_form->buttons->trySetEnable(CMD_CONSTRUCT, true);
    m_form->treeEvents().frmPVButton(2);
    EXPECT_EQ(map.commands, std::vector<int32_t>{CMD_CONSTRUCT});
    EXPECT_TRUE(m_form->buttons->tryIsDown(CMD_CONSTRUCT));
    m_form->treeEvents().frmPVButton(0);
    m_form->treeEvents().frmPVButton(1);
    // Buttons 0 and 1 add nothing: the total stays at one command from the tree's bar and one from
    // the map's.
    EXPECT_EQ(map.commands.size() + tree.commands.size(), 2u);
}

// A double click opens the properties of what has them; a branch without does nothing.
TEST_F(ProjectTreeEvents, ADoubleClickOpensTheProperties) {
    TFired tree;
    tree.record(*m_form->buttonspv);
    // Both targets are double-clicked but one command is expected in total. It belongs to the
    // area, as the picture branch has no properties to open.
    for (TTreeViewEntry* target : {branch(PT_PICTURES), entry(s.frame->getId())}) {
        const QPoint point = at(target, tvoRegionCaption);
        // A full click comes before the double-click event, the order in which the toolkit
        // delivers a real double click, so the entry is already selected when the second press
        // arrives.
        uitest::click(&tv(), point);
        uitest::mouse(&tv(), QEvent::MouseButtonDblClick, point, Qt::LeftButton);
        uitest::mouse(&tv(), QEvent::MouseButtonRelease, point, Qt::NoButton);
    }
    EXPECT_EQ(tree.commands, std::vector<int32_t>{CMD_PROPERTIES});
}

// The tree's symbol strips of both schemes: a ticked check box is a filled square of the
// check-box colour, an empty one only its frame; nothing else in the tree has that colour.
using test::MainWindowTest;

TEST_F(MainWindowTest, TheCheckBoxSymbolsShowTheStateInBothSchemes) {
    const TColor check = rgbColor(0x0D, 0xF2, 0xC4);
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The scheme is set before the view and its tree are made, and each pass builds both anew,
        // so the symbols drawn belong to the scheme under test.
        initColors(dark);
        test::TMapTestProject map;
        auto& pictures = map.pictures();
        TvxPMPictureAbstract* on = pictures.getPicture(
            pictures.addPicture(std::make_unique<test::TFramePicture>(P(0, 0), P(10, 10))));
        TvxPMPictureAbstract* off = pictures.getPicture(
            pictures.addPicture(std::make_unique<test::TFramePicture>(P(0, 0), P(10, 10))));
        off->setActive(false);
        // The tree refers to the view and the project, so it is declared last and destroyed first.
        TTreeViewOwn view(nullptr);
        view.resize(320, 200);
        TvxPMProjectTree tree(view, map.project.get());
        tree.update();
        view.show();
        QApplication::processEvents();
        const QImage image = uitest::grabbed(view);
        // Sorts the columns of one row by what the control reports at mid-height, inside the check
        // box or not, then counts the pixels of the given colour over the full row height in the
        // columns asked for.
        const auto count = [&](TTreeViewEntry* Aentry, TColor Acolour, bool Ainside) {
            int32_t top = 0;
            EXPECT_TRUE(view.getEntryTop(Aentry, top));
            int found = 0;
            for (int x = 0; x < view.width(); ++x) {
                const TTreeViewOwnHotRegion hit = view.hitTest(x, top + view.lineheight() / 2);
                const bool inBox = hit.entry == Aentry && hit.region == tvoRegionChecker;
                if (inBox != Ainside)
                    continue;
                for (int y = top; y < top + view.lineheight(); ++y)
                    found += uitest::pixel(image, x, y) == Acolour ? 1 : 0;
            }
            return found;
        };
        TTreeViewEntry* ticked = view.root()->search(on->getId(), true);
        TTreeViewEntry* empty = view.root()->search(off->getId(), true);
        ASSERT_NE(ticked, nullptr);
        ASSERT_NE(empty, nullptr);
        // The limits tell an area from an outline: a box 10 pixels wide has 100 pixels when filled
        // and 36 as a frame one pixel thick, so the first passes 80 and the second stays between
        // 20 and 50.
        const int filled = count(ticked, check, true);
        const int frame = count(empty, check, true);
        EXPECT_GT(filled, 80);
        EXPECT_GT(frame, 20);
        EXPECT_LT(frame, 50);
        EXPECT_GT(count(ticked, rgbColor(255, 255, 255), true), 5) << "the tick";
        // Adds up the columns outside the box in both rows; a single pixel of the check-box colour
        // in a caption or another symbol would fail it.
        EXPECT_EQ(count(ticked, check, false) + count(empty, check, false), 0);
    }
}

} // namespace
