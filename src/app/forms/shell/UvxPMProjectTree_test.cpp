/*
 * Checks the project tree against a small seeded project held in memory, with an off-the-shelf
 * control and stub services in place of the main window. The tests change project objects or the
 * control, call update to bring the two in line, and then look entries up again by GUID or entry
 * type. Results are read from the entries, from painted pixels, from the project's own lists and
 * from saved files. Selection changes are counted through the control's change event, so tests set
 * the counter to zero after their preparations. Drops and check-box clicks go the other way, from
 * an entry to the project, and are checked on the objects first.
 */
#include "app/forms/shell/UvxPMProjectTree.h"

#include "EnvironmentTestSupport.h"
#include "MapTestProject.h"
#include "TestSupport.h"
#include "TreesTestSources.h"
#include "UiTestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBPolygon.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"
#include "ui/trees/UTreeViewOwn.h"

#include <gtest/gtest.h>

#include "BuildingsTestSupport.h"

#include <chrono>
#include <thread>

namespace vx {
namespace {

TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// Image i of the symbol strip is a square of colour imageColor(i).
QColor imageColor(int32_t Ai) {
    // The hue steps by 23 degrees, which shares no factor with 360, so the 32 images of the strip
    // all differ in hue. Image 4 has hue 92 and value 164; image 16 wraps round to hue 368 - 360 =
    // 8 with value 176. The value stays below 192, so no image can equal the full magenta behind
    // them.
    return QColor::fromHsv((Ai * 23) % 360, 255, 160 + Ai % 60);
}

// Supplies the texts and the symbol strip to the control and the tree without the main window.
// Texts come from resourceText, the same source the expected values use, so the tests don't depend
// on the wording.
class TStripServices final : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override { return resourceText(Akey); }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        // Both strip names get the same drawing, so the pixel tests hold whichever of the two is
        // asked for. Any other name reports failure and leaves the bitmap as it was.
        if (Aname != "B_BUTTONSPV" && Aname != "B_BUTTONSPVL")
            return false;
        Abitmap = QImage(16 * 32, 16, QImage::Format_RGB32);
        Abitmap.fill(QColor(255, 0, 255));
        // Each image fills pixels 1 to 14 of its 16 by 16 cell and leaves a magenta rim. Image 4,
        // for example, covers x 65 to 78. A sample at the cell's centre, offset 8, therefore has
        // several pixels to spare before it meets the rim or a neighbour.
        for (int i = 0; i < 32; ++i)
            for (int y = 1; y < 15; ++y)
                for (int x = 1; x < 15; ++x)
                    Abitmap.setPixelColor(i * 16 + x, y, imageColor(i));
        return true;
    }
    std::string shortCutToText(uint16_t) override { return {}; }
    void openHelp() override {}
};

// The seeded project: the sector zero (1000, 2000); two pictures, a height-point source, a
// rectangle and an outline area; a tree group with a drawn and a test source; a building
// group holding a drawn list and a plain list with a building each; an environment group
// holding a leaf.
class ProjectTree : public ::testing::Test {
protected:
    TStripServices m_services;
    // Members are built in this order and destroyed in reverse. The services are installed before
    // the control and the tree are made, and the tree goes before the control and the project it
    // refers to. Keep the order when adding members.
    uitest::TScopedUiServices m_scopedServices{&m_services};
    // The sector zero is subtracted from global positions to get sector coordinates: global (1010,
    // 2010) is (10, 10) in a sector. The pictures and trees below use global values, the sectors
    // added in the preview test local ones.
    test::TMapTestProject m_map{makeFloat3d(1000, 2000, 0)};
    TvxPMProject& m_project = *m_map.project;
    TTreeViewOwn m_tv{nullptr};
    std::unique_ptr<TvxPMProjectTree> m_tree;
    int m_changes = 0;

    ProjectTree() {
        initColors(true);
        // The width fixes where the symbol columns lie, as they are counted from the right edge,
        // and the height gives the entries room to be painted.
        m_tv.resize(360, 600);
        m_tree = std::make_unique<TvxPMProjectTree>(m_tv, &m_project);
        m_tv.OnChanged = [this](QObject*) { ++m_changes; };
    }
    // Runs before the members are destroyed, so a tree registered by a test is taken out while it
    // still exists. This also covers a test that an ASSERT ends early.
    ~ProjectTree() override { setProjectTree(nullptr); }

    TvxPMTrees& trees() { return dynamic_cast<TvxPMTrees&>(m_project.getTrees()); }
    TvxPMBuildings& buildings() { return dynamic_cast<TvxPMBuildings&>(m_project.getBuildings()); }
    TvxPMEnvironments& environments() {
        return dynamic_cast<TvxPMEnvironments&>(m_project.getEnvironments());
    }

    TvxPMPictureAbstract& addPicture(const TFloat2d& Amin, const TFloat2d& Amax) {
        auto& list = m_map.pictures();
        // addPicture returns the index that getPicture takes. The list owns the picture from then
        // on, and the reference is good only while the list holds it.
        return *list.getPicture(list.addPicture(std::make_unique<test::TFramePicture>(Amin, Amax)));
    }
    TvxPMTreesGroup& addTreesGroup(const std::string& Aname) {
        return *trees().getTreesGroup(trees().addTreesGroup(std::make_unique<TvxPMTreesGroup>(Aname)));
    }
    TvxPMBuildingsGroup& addBuildingsGroup(const std::string& Aname) {
        TvxPMBuildingsGroup& root = buildings().getBuildings();
        auto group = std::make_unique<TvxPMBuildingsGroup>(&root, Aname);
        // The reference is taken before the move. Moving the unique_ptr hands over the ownership
        // but leaves the object at its address, so the reference stays good after the group has
        // gone into the root.
        TvxPMBuildingsGroup& added = *group;
        root.addBuildings(std::move(group));
        return added;
    }

    // The true extends the search below the root's direct children, which is how a building three
    // levels down is found. The result is null without a match, and it should be fetched again
    // after a reset, which frees the entries.
    TTreeViewEntry* find(const TGUID& Aid) { return m_tv.root()->search(Aid, true); }
    TTreeViewEntry* branch(int32_t Atype) { return m_tv.root()->search(Atype, tveMatchTag, true); }
    std::vector<int32_t> rootTypes() {
        std::vector<int32_t> types;
        // Only the top level is listed, so the pictures, height-point and area branches don't
        // appear: they stand below the project entry.
        for (int32_t i = 0; i < m_tv.root()->childCount(); ++i)
            types.push_back(m_tv.root()->child(i)->tag);
        return types;
    }
};

// Seeds every kind of entry; its objects by name.
struct TSeed {
    // These pointers own nothing; the project's lists hold the objects. They are good only until
    // an object is deleted or its container is reset.
    TvxPMPictureAbstract* picture1;
    TvxPMPictureAbstract* picture2;
    TvxPMVertexAbstract* vertex;
    TvxPMAreaAbstract* rectangle;
    TvxPMAreaAbstract* outline;
    TvxPMTreesGroup* group;
    TvxPMTreesConstruct* drawnTrees;
    test::TTestTrees* testTrees;
    TvxPMBuildingsGroup* town;
    // The two lists differ in what their entries show: the drawn list and its building carry
    // button 2, and the list starts open, while the plain list and its building lack the button
    // and the list starts closed.
    TvxPMBuildingsPolyConstruct* drawnList;
    TvxPMBuildingsBuildings* plainList;
    TvxPMPolyBuilding* house;
    TvxPMPolyBuilding* shed;
    TvxPMEnvironmentGroup* envGroup;
    test::TTestLeaf* leaf;
};

class ProjectTreeSeeded : public ProjectTree {
protected:
    TSeed s{};

    ProjectTreeSeeded() {
        // With the sector zero taken off, picture 1 covers 0 to 50 and picture 2 covers 100 to 150
        // in x, both 0 to 50 in y. The gap between them is where the preview test puts a sector
        // that neither picture reaches.
        s.picture1 = &addPicture(P(1000, 2000), P(1050, 2050));
        s.picture2 = &addPicture(P(1100, 2000), P(1150, 2050));
        TvxPMVertices& vertices = m_project.getVertices();
        s.vertex = vertices.getVertex(vertices.addVertex(std::make_unique<test::TPointSource>(
            std::vector<TFloat3d>{makeFloat3d(1010, 2010, 5), makeFloat3d(1030, 2040, 6)})));
        TvxPMAreas& areas = m_project.getAreas();
        s.rectangle = areas.getArea(areas.addArea(std::make_unique<TvxPMAreaRectangle>("frame")));
        // This area gets a position but no outlines, so it serves as the object that has an entry
        // but no extent.
        s.outline = areas.getArea(areas.addArea(std::make_unique<test::TOutlinesArea>(P(1000, 2000))));
        s.group = &addTreesGroup("park");
        s.drawnTrees = dynamic_cast<TvxPMTreesConstruct*>(
            s.group->getTrees(s.group->addTrees(std::make_unique<TvxPMTreesConstruct>(s.group, "drawn"))));
        // The two positions are the opposite corners of the source's expected extent, (1010, 2010)
        // to (1030, 2020). The extent test compares with the bare positions, so changing them here
        // means changing that table too.
        s.drawnTrees->addTree("oak", 1010, 2010, 8, 0, true, 0, 0);
        s.drawnTrees->addTree("oak", 1030, 2020, 8, 0, true, 0, 0);
        s.testTrees = dynamic_cast<test::TTestTrees*>(
            s.group->getTrees(s.group->addTrees(std::make_unique<test::TTestTrees>())));
        s.town = &addBuildingsGroup("town");
        auto drawn = std::make_unique<TvxPMBuildingsPolyConstruct>(s.town, "drawn list");
        // The raw pointer is kept before the list moves into the group, as the unique_ptr is empty
        // afterwards. The same pattern is used for the plain list, the environment group and the
        // leaf.
        s.drawnList = drawn.get();
        s.town->addBuildings(std::move(drawn));
        s.house = &test::addBoxBuilding(*s.drawnList, "house", 1020, 2020, 1060, 2070);
        auto plain = std::make_unique<TvxPMBuildingsPolyImportPOL>(s.town);
        s.plainList = plain.get();
        s.town->addBuildings(std::move(plain));
        auto shed = std::make_unique<TvxPMPolyBuilding>(s.plainList, "shed");
        s.shed = dynamic_cast<TvxPMPolyBuilding*>(s.plainList->addBuilding(std::move(shed)));
        auto envGroup = std::make_unique<TvxPMEnvironmentGroup>();
        envGroup->setName("land");
        s.envGroup = envGroup.get();
        environments().getRoot().addEnvironment(std::move(envGroup));
        auto leaf = std::make_unique<test::TTestLeaf>("meadow");
        s.leaf = leaf.get();
        s.leaf->addRing(1, 1200, 2100, 1300, 2180);
        s.envGroup->addEnvironment(std::move(leaf));
        // The entries exist only after this update, so every seeded test starts with a filled
        // tree. Objects a test adds later need an update of their own before they can be found.
        m_tree->update();
    }
};

// Every entry type as made: kind, text, GUID, image, check box, buttons, expansion and style.
TEST_F(ProjectTreeSeeded, EntriesFollowTheTable) {
    // The bit of button n is 1 shifted left by n: button 2 gives 4, button 3 gives 8 and button 4
    // gives 16. An entry with buttons 3 and 4 thus holds 24.
    constexpr int32_t B2 = 4, B3 = 8, B4 = 16;
    const struct {
        int32_t type;
        TGUID id;
        std::string text;
        int32_t typ, image, checker, buttons;
        bool expanded;
        TFontStyles style;
    } cases[] = {
        {PT_PROJECT, PT_PROJECT_ID, resourceText(TEXT_TREE_PROJECT), 0, 1, 0, B3, true, fsBold},
        {PT_PICTURES, m_map.pictures().getId(), resourceText(TEXT_TREE_PICTURES), 0, 19, 0, 0, true, 0},
        {PT_PICTURE, s.picture1->getId(), "frame", 1, 4, 1, B4, false, 0},
        {PT_VERTICES, m_project.getVertices().getId(), resourceText(TEXT_TREE_VERTICES), 0, 18, 0, 0, true,
         0},
        {PT_VERTEX, s.vertex->getId(), "points", 1, 3, 1, B3 | B4, false, 0},
        {PT_AREAS, m_project.getAreas().getId(), resourceText(TEXT_TREE_AREAS), 0, 20, 0, 0, true, 0},
        {PT_AREA, s.rectangle->getId(), "frame", 1, 5, 1, B4, false, 0},
        {PT_AREA, s.outline->getId(), "outlines", 1, 5, 1, B3 | B4, false, 0},
        {PT_TREES, trees().getId(), resourceText(TEXT_TREE_TREES), 0, 21, 0, B3, true, fsBold},
        {PT_TREESGROUP, s.group->getId(), "park", 0, 21, 1, B3 | B4, true, 0},
        {PT_TREESSOURCE, s.drawnTrees->getId(), "drawn", 1, 6, 1, B2 | B3 | B4, false, 0},
        {PT_TREESSOURCE, s.testTrees->getId(), "test", 1, 6, 1, B3 | B4, false, 0},
        {PT_BUILDINGS, buildings().getId(), resourceText(TEXT_BUILDINGS_ROOT), 0, 13, 0, B3, true, fsBold},
        {PT_BUILDINGSGROUP, s.town->getId(), "town", 0, 0, 1, B3 | B4, true, 0},
        {PT_BUILDINGSLIST, s.drawnList->getId(), "drawn list", 0, 13, 1, B2 | B4, true, 0},
        {PT_BUILDINGSLIST, s.plainList->getId(), s.plainList->getName(), 0, 13, 1, B4, false, 0},
        {PT_BUILDING, s.house->getId(), "house", 1, 12, 0, B2 | B4, false, 0},
        {PT_BUILDING, s.shed->getId(), "shed", 1, 12, 0, B4, false, 0},
        {PT_ENVIRONMENTS, environments().getId(), resourceText(TEXT_TREE_ENVIRONMENTS), 0, 27, 1, B3, true,
         fsBold},
        {PT_ENVIRONMENTGROUP, s.envGroup->getId(), "land", 0, 27, 1, B3 | B4, true, 0},
        {PT_ENVIRONMENT, s.leaf->getId(), "meadow", 1, 26, 1, B3 | B4, false, 0},
    };
    // Entries are looked up by GUID, not by text, because texts repeat: a picture and the
    // rectangle area are both called "frame". A missing entry ends the test, as the checks after
    // it would follow a null pointer.
    for (const auto& c : cases) {
        const TTreeViewEntry* entry = find(c.id);
        ASSERT_NE(entry, nullptr) << c.type << " " << c.text;
        EXPECT_EQ(entry->tag, c.type) << c.text;
        EXPECT_EQ(entry->text, c.text) << c.type;
        EXPECT_EQ(entry->typ, c.typ) << c.text;
        EXPECT_EQ(entry->imageindex, c.image) << c.text;
        EXPECT_EQ(entry->visiblechecker, c.checker) << c.text;
        EXPECT_EQ(entry->visiblebuttons, c.buttons) << c.text;
        EXPECT_EQ(entry->expanded, c.expanded) << c.text;
        EXPECT_EQ(entry->style, c.style) << c.text;
        // Bit 0 of the flags is the checked state. The expected checker column is 0 or 1, so it
        // doubles as the expected bit: entries with a box start checked, and entries without one
        // have the bit clear.
        EXPECT_EQ(entry->flags & 1, c.checker) << c.text << ": every object starts active";
    }
    EXPECT_EQ(rootTypes(), (std::vector<int32_t>{PT_PROJECT, PT_TREES, PT_BUILDINGS, PT_ENVIRONMENTS}));
    // Parents: buildings nest as their groups do.
    EXPECT_EQ(find(s.house->getId())->owner(), find(s.drawnList->getId()));
    EXPECT_EQ(find(s.drawnList->getId())->owner(), find(s.town->getId()));
    EXPECT_EQ(find(s.leaf->getId())->owner(), find(s.envGroup->getId()));
}

// Entries show their images from the strip; the check box of a picture shows image 7 while
// it is active and 9 once it is not; button 3 shows image 11 and button 4 image 29 where the
// entry has them.
TEST_F(ProjectTreeSeeded, PaintsCheckBoxesAndButtonsFromTheStrip) {
    TTreeViewEntry* picture = find(s.picture1->getId());
    // Samples the centre of a symbol column. Six columns of 16 pixels end near the right edge: at
    // a width of 360, sx is 360 - 4 - 96 - 2 = 258, and column 3 is sampled at x = 258 + 1 + 48 +
    // 8 = 315. Column 3 holds the check box, 4 and 5 hold buttons 3 and 4.
    const auto columnPixel = [&](const QImage& Aimage, const TTreeViewEntry* Aentry, int32_t Acolumn) {
        int32_t top = 0;
        EXPECT_TRUE(m_tv.getEntryTop(Aentry, top));
        const int32_t sx = m_tv.width() - 4 - 16 * 6 - 2;
        return uitest::pixel(Aimage, sx + 1 + 16 * Acolumn + 8, top + m_tv.lineheight() / 2);
    };
    // The entry's own image in front of its name, two levels down.
    const auto imagePixel = [&](const QImage& Aimage, const TTreeViewEntry* Aentry, int32_t Alevel) {
        int32_t top = 0;
        EXPECT_TRUE(m_tv.getEntryTop(Aentry, top));
        // Adds up what stands in front of the image: the indent of the level, a margin, the expand
        // symbol and a space. The last 8 goes to the middle of the 16-pixel image.
        const int32_t x = Alevel * m_tv.ident() + 8 + m_tv.expandHeight() + m_tv.space() + 8;
        return uitest::pixel(Aimage, x, top + m_tv.lineheight() / 2);
    };
    QImage image = uitest::grabbed(m_tv);
    EXPECT_EQ(imagePixel(image, picture, 2), fromQColor(imageColor(4)));
    EXPECT_EQ(imagePixel(image, branch(PT_PICTURES), 1), fromQColor(imageColor(19)));
    EXPECT_EQ(imagePixel(image, branch(PT_PROJECT), 0), fromQColor(imageColor(1)));
    EXPECT_EQ(columnPixel(image, picture, 3), fromQColor(imageColor(7)));
    const TTreeViewEntry* project = branch(PT_PROJECT);
    EXPECT_EQ(columnPixel(image, project, 4), fromQColor(imageColor(11)));
    EXPECT_NE(columnPixel(image, project, 5), fromQColor(imageColor(29)));
    EXPECT_EQ(columnPixel(image, find(s.leaf->getId()), 5), fromQColor(imageColor(29)));
    // The project entry has no check box, so its column 3 must not show image 9, the one for an
    // unchecked box, although its flag bit is clear.
    EXPECT_NE(columnPixel(image, project, 3), fromQColor(imageColor(9))) << "no check box";
    {
        // The flag is set on the object itself and not through check, so the changed box proves
        // that update reads the state back from the project. The block ends the write lock before
        // update runs.
        TWriteGuard guard(*s.picture1);
        s.picture1->setActive(false);
    }
    m_tree->update();
    image = uitest::grabbed(m_tv);
    EXPECT_EQ(columnPixel(image, picture, 3), fromQColor(imageColor(9)));
}

// Branches stand in the order in which they came into being; the project entry goes with
// its last object and comes back at the end.
TEST_F(ProjectTree, BranchesInCreationOrder) {
    m_tree->update();
    EXPECT_TRUE(rootTypes().empty()) << "an empty project shows an empty tree";
    TvxPMBuildingsGroup& town = addBuildingsGroup("town");
    auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(&town, "drawn");
    TvxPMBuildingsPolyConstruct& drawn = *list;
    town.addBuildings(std::move(list));
    test::addBoxBuilding(drawn, "house", 0, 0, 10, 10);
    m_tree->update();
    addTreesGroup("park");
    m_tree->update();
    TvxPMPictureAbstract& picture = addPicture(P(0, 0), P(1, 1));
    // The picture is the first object below the project entry, so that entry comes into being now
    // and stands last, although it leads in the seeded project, where it was made in the same
    // update as the others.
    m_tree->update();
    EXPECT_EQ(rootTypes(), (std::vector<int32_t>{PT_BUILDINGS, PT_TREES, PT_PROJECT}));
    EXPECT_NE(branch(PT_PICTURES), nullptr);
    // The picture's GUID is turned into its list index before the deletion frees it. The reference
    // must not be used after this line.
    m_map.pictures().deletePicture(m_map.pictures().search(picture.getId()));
    m_tree->update();
    EXPECT_EQ(rootTypes(), (std::vector<int32_t>{PT_BUILDINGS, PT_TREES}));
    addTreesGroup("wood");
    m_tree->update();
    const TTreeViewEntry* treesBranch = branch(PT_TREES);
    // Children of an entry count from 0, whereas the project's lists count from 1, as in
    // getTreesGroup(1). The new group joins the branch that is already there, behind the older
    // one.
    ASSERT_EQ(treesBranch->childCount(), 2);
    EXPECT_EQ(treesBranch->child(0)->text, "park");
    EXPECT_EQ(treesBranch->child(1)->text, "wood");
}

// A rename changes the text only: the entry keeps its place, its collapsed state and the
// selection, and no change event fires.
TEST_F(ProjectTreeSeeded, RenameKeepsPlaceExpansionAndSelection) {
    TTreeViewEntry* group = find(s.group->getId());
    group->expanded = false;
    m_tv.resetSelected(group, false, false, false);
    // This update takes the selection over from the control and may fire a change event of its
    // own. The counter is set to zero only after it, so that the final check covers the rename
    // alone.
    m_tree->update();
    m_changes = 0;
    ASSERT_EQ(m_tree->selection().activeobject(), s.group);
    s.group->setName("renamed park");
    m_tree->update();
    // Comparing the pointers shows that the entry was kept and given a new text. An entry deleted
    // and made anew would lose its collapsed state and the selection.
    EXPECT_EQ(find(s.group->getId()), group);
    EXPECT_EQ(group->text, "renamed park");
    EXPECT_EQ(group->getOwnerIndex(), 0);
    EXPECT_FALSE(group->expanded);
    EXPECT_EQ(m_tv.selected(), group);
    EXPECT_EQ(m_tree->selection().activetype(), PT_TREESGROUP);
    EXPECT_EQ(m_changes, 0);
}

// Tries drops as a table of source, target and position, where 1 is before, 2 behind and 3 into
// the target. Siblings of one kind can be put in order, but a picture or tree group doesn't go
// into a sibling. Building lists and environments can go into a group, though an environment group
// can't go into itself. Pairs of different kinds and branch entries are refused.
TEST_F(ProjectTreeSeeded, MovecheckByTypeAndPosition) {
    TvxPMTreesGroup& second = addTreesGroup("wood");
    auto envGroup = std::make_unique<TvxPMEnvironmentGroup>();
    envGroup->setName("fields");
    TvxPMEnvironmentGroup& fields = *envGroup;
    environments().getRoot().addEnvironment(std::move(envGroup));
    m_tree->update();
    const TTreeViewEntry* p1 = find(s.picture1->getId());
    const TTreeViewEntry* p2 = find(s.picture2->getId());
    const TTreeViewEntry* g1 = find(s.group->getId());
    const TTreeViewEntry* g2 = find(second.getId());
    const TTreeViewEntry* t1 = find(s.drawnTrees->getId());
    const TTreeViewEntry* t2 = find(s.testTrees->getId());
    const TTreeViewEntry* drawn = find(s.drawnList->getId());
    const TTreeViewEntry* plain = find(s.plainList->getId());
    const TTreeViewEntry* town = find(s.town->getId());
    const TTreeViewEntry* leaf = find(s.leaf->getId());
    const TTreeViewEntry* land = find(s.envGroup->getId());
    const TTreeViewEntry* fieldsEntry = find(fields.getId());
    const struct {
        const char* what;
        const TTreeViewEntry* from;
        const TTreeViewEntry* to;
        int32_t mode;
        bool allowed;
    } cases[] = {
        {"picture before a sibling", p1, p2, 1, true},
        {"picture behind a sibling", p1, p2, 2, true},
        {"picture into a sibling", p1, p2, 3, false},
        {"picture onto a height-point source", p1, find(s.vertex->getId()), 2, false},
        {"area behind a sibling", find(s.rectangle->getId()), find(s.outline->getId()), 2, true},
        {"tree group behind a sibling", g1, g2, 2, true},
        {"tree group into a sibling", g1, g2, 3, false},
        {"tree source behind a sibling", t1, t2, 2, true},
        {"tree source onto another group", t1, g2, 2, false},
        {"building list before a sibling list", plain, drawn, 1, true},
        {"building list into its group", drawn, town, 3, true},
        {"building group into a list", town, drawn, 3, false},
        {"building onto a tree group", find(s.house->getId()), g1, 2, false},
        {"environment into another group", leaf, fieldsEntry, 3, true},
        {"environment group into itself", land, land, 3, false},
        {"environment onto a building list", leaf, drawn, 2, false},
        {"branch entry", branch(PT_PICTURES), branch(PT_VERTICES), 2, false},
        {"project entry", branch(PT_PROJECT), branch(PT_TREES), 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_tree->movecheck(c.from, c.to, c.mode), c.allowed) << c.what;
}

// A drop reorders the project's lists: the saved file lists the groups and the sources in
// their new order.
TEST_F(ProjectTreeSeeded, MoveReordersTheProjectsLists) {
    addTreesGroup("wood");
    m_tree->update();
    const TTreeViewEntry* park = find(s.group->getId());
    const TTreeViewEntry* wood = branch(PT_TREES)->child(1);
    ASSERT_TRUE(m_tree->movecheck(park, wood, PT_DROP_AFTER));
    // The group, source and area moves each put the first of two members behind the second. The
    // checks below read the file and the project's lists, not the entries, so no update is needed
    // in between.
    m_tree->move(park, wood, PT_DROP_AFTER);
    m_tree->move(find(s.drawnTrees->getId()), find(s.testTrees->getId()), PT_DROP_AFTER);
    m_tree->move(find(s.rectangle->getId()), find(s.outline->getId()), PT_DROP_AFTER);
    test::TTempDir dir;
    const std::string file = dir.file("moved.vxpm");
    ASSERT_TRUE(m_project.save(file));
    const std::string groups = "//container[@name='treesgroups']/d";
    EXPECT_EQ(test::xmlXPath(file, "string(" + groups + "[1]/@name)"), "wood");
    EXPECT_EQ(test::xmlXPath(file, "string(" + groups + "[2]/@name)"), "park");
    // XPath counts from 1, so d[2] is the second source of the second group. The park now stands
    // second, and in it the drawn source has gone behind the test source.
    EXPECT_EQ(test::xmlXPath(file, "string(" + groups + "[2]/container[@name='trees']/d[2]/@name)"), "drawn");
    EXPECT_EQ(trees().getTreesGroup(1)->name(), "wood");
    EXPECT_EQ(s.group->getTrees(2), s.drawnTrees);
    EXPECT_EQ(m_project.getAreas().getArea(2), s.rectangle);
}

// Building lists and environments move between groups as the drop says.
TEST_F(ProjectTreeSeeded, MoveCarriesBuildingsAndEnvironmentsIntoGroups) {
    m_tree->move(find(s.plainList->getId()), find(s.drawnList->getId()), PT_DROP_BEFORE);
    // List positions count from 1: the plain list was second and takes position 1 from the drawn
    // list.
    EXPECT_EQ(s.town->getIndex(s.plainList), 1);
    TvxPMBuildingsGroup& village = addBuildingsGroup("village");
    auto envGroup = std::make_unique<TvxPMEnvironmentGroup>();
    envGroup->setName("fields");
    TvxPMEnvironmentGroup& fields = *envGroup;
    environments().getRoot().addEnvironment(std::move(envGroup));
    // The new groups need entries before they can be drop targets.
    m_tree->update();
    m_tree->move(find(s.drawnList->getId()), find(village.getId()), PT_DROP_INTO);
    EXPECT_EQ(s.drawnList->getOwner(), &village);
    m_tree->move(find(s.leaf->getId()), find(fields.getId()), PT_DROP_INTO);
    EXPECT_EQ(s.leaf->getOwner(), &fields);
    m_tree->update();
    // The entries are looked up afresh after the update, because a move to another parent need not
    // keep the old entry. The house is checked as well, since it has to come along with its list.
    EXPECT_EQ(find(s.drawnList->getId())->owner(), find(village.getId()));
    EXPECT_EQ(find(s.leaf->getId())->owner(), find(fields.getId()));
    EXPECT_NE(find(s.house->getId()), nullptr);
}

// Unchecking a picture deletes the map previews of the sectors under it (its global extent
// taken back by the sector zero), and leaves the others.
TEST_F(ProjectTreeSeeded, UncheckingAPictureDropsThePreviewsUnderIt) {
    TvxPMSectors& sectors = m_project.getSectors();
    // In global terms this sector spans (1010, 2010) to (1040, 2040), inside picture 1, which ends
    // at 1050. The other one spans x 1060 to 1090, between the pictures. Comparing global picture
    // corners with local sector corners without the shift would find neither.
    TvxPMDBSector& under = m_map.addSector(1, 1, P(10, 10), P(40, 40));
    TvxPMDBSector& beside = m_map.addSector(1, 2, P(60, 10), P(90, 40));
    for (TvxPMDBSector* sector : {&under, &beside})
        sector->m_previewId = sectors.getPreviews().addDefault(sector->m_min, sector->m_max, 4, 4);
    m_tree->check(find(s.picture1->getId()), false, false);
    EXPECT_FALSE(s.picture1->getActive());
    // A preview id of 0 means that the sector has none.
    EXPECT_EQ(under.m_previewId, 0);
    EXPECT_NE(beside.m_previewId, 0);
    m_tree->check(find(s.picture2->getId()), true, false);
    EXPECT_NE(beside.m_previewId, 0) << "picture 2 lies beyond both sectors";
}

// Unchecking the first source of a group, whose clearing switched off a tree of the second,
// recounts the group: the tree is on again.
TEST_F(ProjectTreeSeeded, UncheckingATreeSourceRecountsItsGroup) {
    TvxPMTreesGroup& group = addTreesGroup("clearing");
    auto clearing = std::make_unique<test::TTestTrees>();
    // The square from 0 to 10 encloses the tree at (5, 5) of the second source, which is why the
    // clearing switches it off.
    clearing->addPoly(1, 1, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
    test::TTestTrees& first = *clearing;
    group.addTrees(std::move(clearing));
    auto singles = std::make_unique<test::TTestTrees>();
    singles->addTree(5, 5, "oak");
    test::TTestTrees& second = *singles;
    group.addTrees(std::move(singles));
    // Brings about the starting state explicitly, and the ASSERT confirms it. Without a tree that
    // is really off, the recount after unchecking would have nothing to show.
    group.calcTreesActive(0);
    ASSERT_FALSE(second.treeActive(1));
    m_tree->update();
    m_tree->check(find(first.getId()), false, false);
    EXPECT_FALSE(first.active());
    EXPECT_TRUE(second.treeActive(1));
    m_tree->check(find(first.getId()), true, false);
    EXPECT_FALSE(second.treeActive(1));
}

// Recursive checking reaches every object below the entry; the environments' entry switches
// their root group.
TEST_F(ProjectTreeSeeded, RecursiveCheckAndTheEnvironmentsRoot) {
    m_tree->check(find(s.town->getId()), false, true);
    EXPECT_FALSE(s.town->getActive());
    EXPECT_FALSE(s.drawnList->getActive());
    EXPECT_FALSE(s.plainList->getActive());
    // This branch entry has a check box of its own, unlike those of the trees and buildings. The
    // recursion has to pass from the root group through the land group to the leaf.
    m_tree->check(branch(PT_ENVIRONMENTS), false, true);
    EXPECT_FALSE(environments().getRoot().getActive());
    EXPECT_FALSE(s.envGroup->getActive());
    EXPECT_FALSE(s.leaf->getActive());
    // The check results above are read from the objects; the update then shows that the entries'
    // flag bits agree with them.
    m_tree->update();
    EXPECT_EQ(find(s.town->getId())->flags & 1, 0);
    EXPECT_EQ(branch(PT_ENVIRONMENTS)->flags & 1, 0);
}

// The search compares upper-cased texts from the selected entry on and wraps to the top;
// without a match the selection stays.
TEST_F(ProjectTreeSeeded, SearchWraps) {
    m_changes = 0;
    ASSERT_TRUE(m_tree->search("ARK"));
    EXPECT_EQ(m_tv.selected(), find(s.group->getId()));
    EXPECT_EQ(m_changes, 1);
    // With the park selected, the next match is the renamed town, as the building branch follows
    // the tree branch. The selected entry is passed over although it matches too; otherwise
    // repeated searches would stay on it. The third search finds nothing further down and comes
    // back to the park.
    s.town->setName("Parkside");
    m_tree->update();
    ASSERT_TRUE(m_tree->search("ark"));
    EXPECT_EQ(m_tv.selected(), find(s.town->getId()));
    ASSERT_TRUE(m_tree->search("ark"));
    EXPECT_EQ(m_tv.selected(), find(s.group->getId())) << "wrapped to the top";
    EXPECT_FALSE(m_tree->search("no such name"));
    EXPECT_EQ(m_tv.selected(), find(s.group->getId()));
}

// Selects each entry in turn and compares the extent with the seeded coordinates. The drawn list
// has the extent of its only building, and the environments' root that of its only leaf. The
// corners start at -7, a value no object has, so a call that returns false but writes to them is
// noticed.
TEST_F(ProjectTreeSeeded, SelectedMinMaxByType) {
    const TFloat2d untouched = P(-7, -7);
    const struct {
        const char* what;
        const TTreeViewEntry* entry;
        bool has;
        TFloat2d min, max;
    } cases[] = {
        {"picture", find(s.picture1->getId()), true, P(1000, 2000), P(1050, 2050)},
        {"height points", find(s.vertex->getId()), true, P(1010, 2010), P(1030, 2040)},
        {"building", find(s.house->getId()), true, P(1020, 2020), P(1060, 2070)},
        {"drawn list", find(s.drawnList->getId()), true, P(1020, 2020), P(1060, 2070)},
        {"tree source", find(s.drawnTrees->getId()), true, P(1010, 2010), P(1030, 2020)},
        {"environment", find(s.leaf->getId()), true, P(1200, 2100), P(1300, 2180)},
        {"environments' root", branch(PT_ENVIRONMENTS), true, P(1200, 2100), P(1300, 2180)},
        {"outline area without outlines", find(s.outline->getId()), false, untouched, untouched},
        {"project entry", branch(PT_PROJECT), false, untouched, untouched},
        {"branch entry", branch(PT_PICTURES), false, untouched, untouched},
        {"no entry", nullptr, false, untouched, untouched},
    };
    for (const auto& c : cases) {
        // The table holds const pointers, while the control takes a non-const one. A null pointer
        // clears the selection. The update that follows hands the control's selection to the tree,
        // and without it the tree would still work with the entry of the previous round.
        m_tv.resetSelected(const_cast<TTreeViewEntry*>(c.entry), false, false, false);
        m_tree->update();
        TFloat2d gmin = untouched, gmax = untouched;
        EXPECT_EQ(m_tree->getSelectedMinMax(gmin, gmax), c.has) << c.what;
        EXPECT_DOUBLE_EQ(gmin.x, c.min.x) << c.what;
        EXPECT_DOUBLE_EQ(gmin.y, c.min.y) << c.what;
        EXPECT_DOUBLE_EQ(gmax.x, c.max.x) << c.what;
        EXPECT_DOUBLE_EQ(gmax.y, c.max.y) << c.what;
    }
}

// A building's extent is read under its list's lock: while another thread writes the list,
// the call waits for it.
TEST_F(ProjectTreeSeeded, BuildingExtentWaitsForItsListsLock) {
    m_tv.resetSelected(find(s.house->getId()), false, false, false);
    m_tree->update();
    std::atomic<bool> locked{false};
    std::thread writer([&] {
        TWriteGuard guard(*s.drawnList);
        // Set only once the guard holds the lock, so the main thread can't start its measurement
        // before the list is really locked.
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    while (!locked)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    TFloat2d gmin{}, gmax{};
    EXPECT_TRUE(m_tree->getSelectedMinMax(gmin, gmax));
    // The writer sleeps for 150 ms, but only 100 are demanded. The 50 ms between them allow for
    // the time from setting the flag to reading the clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // Must be reached on every path, as destroying a joinable std::thread ends the program. That
    // is why the checks before it are EXPECT and not ASSERT, which would return early.
    writer.join();
}

// The reset forgets entry and object at once, as both are freed before the next update;
// that update still reports the change, and the selection is then -1, none, none.
TEST_F(ProjectTreeSeeded, ResetForgetsTheSelectionsObjectAndUpdateReportsIt) {
    m_tv.resetSelected(find(s.drawnTrees->getId()), false, false, false);
    m_tree->update();
    ASSERT_EQ(m_tree->selection().activeobject(), s.drawnTrees);
    m_changes = 0;
    m_tree->reset();
    EXPECT_EQ(m_tree->selection().activeobject(), nullptr);
    EXPECT_EQ(m_tree->selection().selected(), nullptr);
    EXPECT_EQ(m_tv.root()->childCount(), 0);
    {
        // Resets the trees as a project reset would, so the selected source no longer exists when
        // update runs. Seed pointers to the tree group and its sources must not be used from here
        // on.
        TWriteGuard guard(trees());
        trees().reset();
    }
    m_tree->update();
    // The kept type differs from -1, which is what makes this update see a change even though
    // entry and object were already null. The second update compares -1 with -1 and stays silent.
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(m_tree->selection().activetype(), -1);
    EXPECT_EQ(m_tree->selection().activeobject(), nullptr);
    EXPECT_EQ(m_tree->selection().selected(), nullptr);
    m_tree->update();
    EXPECT_EQ(m_changes, 1) << "nothing changed since";
}

// Folder state goes with the project file: folders only, by GUID; a reload opens them as
// they were, an element without a folder is ignored, and the console, having no tree,
// writes the state back as it was read.
TEST_F(ProjectTreeSeeded, FolderStateSavedAndReloadedWithTheProject) {
    // Registers the tree for the project's save and load, which write and read the folder state
    // through it.
    setProjectTree(m_tree.get());
    find(s.group->getId())->expanded = false;
    find(s.drawnList->getId())->expanded = false;
    test::TTempDir dir;
    const std::string file = dir.file("state.vxpm");
    ASSERT_TRUE(m_project.save(file));
    const std::string tree = "//treeview[@name='TvxPMProjectTree']";
    EXPECT_EQ(test::xmlXPath(file, "count(" + tree + ")"), "1");
    EXPECT_EQ(test::xmlXPath(file, "count(" + tree + "//entry)"), "0") << "items are not written";
    EXPECT_EQ(test::xmlXPath(file, "count(" + tree + "/@version)"), "0");
    // A closed folder is written without the attribute and an open one with expanded='true', so a
    // missing attribute has to be read as closed.
    EXPECT_EQ(test::xmlXPath(file, "count(" + tree + "//folder[@id='" + guidToStr(s.group->getId()) +
                                       "' and not(@expanded)])"),
              "1");
    EXPECT_EQ(test::xmlXPath(file, "count(" + tree + "//folder[@id='" + guidToStr(s.town->getId()) +
                                       "' and @expanded='true'])"),
              "1");

    // The reload runs reset, update and the state: the park group stays closed.
    TvxPMProject loaded;
    vxPMProject = &loaded;
    ASSERT_TRUE(loaded.load(file));
    auto& loadedTrees = dynamic_cast<TvxPMTrees&>(loaded.getTrees());
    ASSERT_EQ(loadedTrees.getTreesGroupCount(), 1);
    // Object GUIDs are stored in the file, so the id of the loaded group finds the entry and the
    // saved state fits it again.
    const TTreeViewEntry* park = find(loadedTrees.getTreesGroup(1)->getId());
    ASSERT_NE(park, nullptr);
    EXPECT_FALSE(park->expanded);
    EXPECT_TRUE(branch(PT_TREES)->expanded);

    // An element naming no folder changes nothing.
    TXMLTag state("project");
    TXMLTag& view = *state.newChild("treeview");
    view.setParam("name", "TvxPMProjectTree");
    TXMLTag& ghost = *view.newChild("folder");
    // A freshly made GUID belongs to no entry. The park isn't named in this state either and has
    // to stay closed, so folders that aren't listed keep the state they have.
    TGUID gone{};
    createGuid(gone);
    ghost.setParamGuid("id", gone);
    ghost.setParamBool("expanded", true);
    m_tree->loadState(state);
    EXPECT_FALSE(park->expanded);

    // The console keeps the state as read.
    setProjectTree(nullptr);
    TvxPMProject console;
    vxPMProject = &console;
    ASSERT_TRUE(console.load(file));
    const std::string again = dir.file("console.vxpm");
    ASSERT_TRUE(console.save(again));
    // The global pointer goes back to the fixture's project, as the two local projects end with
    // this test.
    vxPMProject = m_map.project.get();
    const std::string closed = "count(" + tree + "//folder[@id='" + guidToStr(s.group->getId()) + "'])";
    EXPECT_EQ(test::xmlXPath(again, "count(" + tree + ")"), "1");
    EXPECT_EQ(test::xmlXPath(again, closed), "1");
    // Comparing the folder counts of both files shows that the whole state came through, not just
    // the park's element.
    EXPECT_EQ(test::xmlXPath(again, "count(" + tree + "//folder)"),
              test::xmlXPath(file, "count(" + tree + "//folder)"));
}

} // namespace
} // namespace vx
