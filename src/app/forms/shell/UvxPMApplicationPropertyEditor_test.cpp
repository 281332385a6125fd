#include "app/forms/shell/UvxPMApplicationPropertyEditor.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "app/forms/map/UPainterControl.h"
#include "app/forms/map/UvxPMPainterTrees.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Amin and Amax are the stored fractions, not the percentages the rows show. The ASSERT ends only
// this helper when the property is of another kind: it keeps the null pointer from being used
// below, while the calling test goes on.
void expectRelHeight(const TvxPMTreesPolyPropertyInterface& Aproperty, double Amin, double Amax) {
    const auto* relative = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight*>(&Aproperty);
    ASSERT_NE(relative, nullptr);
    EXPECT_DOUBLE_EQ(relative->relHeight().x, Amin);
    EXPECT_DOUBLE_EQ(relative->relHeight().y, Amax);
}

// The panel over a grid and the project's map, which shows the local rectangle (0, 0) to
// (200, 100) of 200 × 100 pixels around the zero point (1000, 2000). The project holds a tree
// group with a drawn single-tree source and a drawn forest-polygon source of two squares,
// local (20, 20)-(60, 60) and (120, 20)-(160, 60), whose default placement is a forest of
// relative heights of Oak (20 m in the group's table) and Ash; a drawn building list of three
// buildings stands apart.
class PropertyPanel : public test::TDialogTest {
protected:
    // The declaration order matters. The form comes first because it is the parent of the grid and
    // the map and deletes them; the panel comes last, so it is destroyed while the grid, the map
    // and the drawn list it was used with still exist.
    QWidget m_form;
    TParamViewOwn* m_grid = new TParamViewOwn(&m_form);
    TPainterControl* m_map = new TPainterControl(&m_form);
    // These three point into the project, which holds the group and, through it, the two sources.
    // They are set in the constructor and are never deleted here.
    TvxPMTreesGroup* m_group = nullptr;
    TvxPMTreesConstruct* m_single = nullptr;
    TvxPMTreesPolyConstruct* m_forest = nullptr;
    TvxPMBuildingsPolyConstruct m_list{nullptr, "drawn"};
    std::unique_ptr<TvxPMApplicationPropertyEditor> m_panel;

    // Tree and polygon coordinates below are absolute, so the zero point (1000, 2000) has to be
    // subtracted to get the local ones: the Oak at (1010, 2020) stands at local (10, 20).
    PropertyPanel() {
        m_map->resize(200, 100);
        m_map->setZero(makeFloat2d(1000, 2000));
        m_map->setRect(makeFloat2d(0, 0), makeFloat2d(200, 100));
        m_map->updateview();
        m_map->addPainter(std::make_unique<TvxPMPainterTrees>(m_project.get()));
        auto& trees = dynamic_cast<TvxPMTrees&>(m_project->getTrees());
        m_group = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("group")));
        m_single = &add<TvxPMTreesConstruct>();
        m_single->addTree("Oak", 1010, 2020, 18, 22, true, 0, 0);
        m_single->addTree("Birch", 1030, 2040, 12, 15, true, 0, 0);
        m_forest = &add<TvxPMTreesPolyConstruct>();
        // Each square is a closed ring whose fifth point repeats the first. The polygon is
        // constructed on the point store of this very source, so it has to be added to the same
        // source. The order of the two x values makes the left square polygon 1 and the right one
        // polygon 2.
        for (double x : {1020.0, 1120.0}) {
            auto poly = std::make_unique<TvxPMTreesPolygon>(m_forest->getPolygons().points(), false);
            for (const auto& [px, py] :
                 {std::pair{x, 2020.0}, {x + 40, 2020.0}, {x + 40, 2060.0}, {x, 2060.0}, {x, 2020.0}})
                poly->add(makeFloat2d(px, py), 0);
            m_forest->addPoly(std::move(poly));
        }
        auto placement = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
        placement->setTypes("Oak|Ash");
        placement->setDensity(150);
        placement->setEndHeight(24);
        placement->setRelHeight(makeFloat2d(0.1, 1.5));
        m_forest->setPolyProperties(std::move(placement));
        // Building the data counts as a change, so the flags of the default placement and of the
        // source are both cleared at the end. A flag found set later then comes from the test's
        // own steps.
        m_forest->getPolyProperties().setUnChanged();
        m_forest->setUnChanged();
        // addEntry answers the index of the new row in the table, which setHeight needs.
        m_group->table().setHeight(m_group->table().addEntry("Oak"), 20);
        // The order fixes the 1-based numbers the tests use: Main is building 1, Barn 2 and Shed
        // 3.
        for (const char* name : {"Main", "Barn", "Shed"})
            m_list.addBuilding(std::make_unique<TvxPMPolyBuilding>(&m_list, name));
        // The two heights differ so that a row showing the wrong one is noticed, and relative is
        // set to false because its row starts as true. A load that forgot the row would therefore
        // fail.
        m_list.setHgtTL(7.5);
        m_list.setHgtFL(11.25);
        m_list.setHgtRelative(false);
        m_panel = std::make_unique<TvxPMApplicationPropertyEditor>(&m_form, m_grid, m_map);
    }

    // Creates a source for the group, hands it over and returns the stored object under its own
    // type. addTrees answers the index by which getTrees finds it again. A cast to the wrong type
    // throws, so the fixture cannot go on with a bad reference.
    template <class TSource>
    TSource& add() {
        return dynamic_cast<TSource&>(
            *m_group->getTrees(m_group->addTrees(std::make_unique<TSource>(m_group))));
    }
    // Null for an id that has no row. The tests dereference the result directly, so apart from the
    // explicit null checks they pass only ids of rows the panel builds.
    TParamViewEntry* row(int32_t Aid) const { return m_panel->getProperty(Aid); }
    // The rows of the group that are shown.
    std::vector<int32_t> shownRows(int32_t Agroup) const {
        // Reads the flag of each row and not that of the group itself, so rows of a hidden group
        // may be listed too. Tests that care about the group ask shownGroups as well.
        std::vector<int32_t> ids;
        const TParamViewEntry* group = row(Agroup);
        for (int32_t i = 0; i < group->childcount(); ++i)
            if (!group->child(i)->hide)
                ids.push_back(group->child(i)->id);
        return ids;
    }
    // The groups are visited in the fixed order 1 to 4, so the answer is ascending whatever order
    // they were shown in, and it can be compared with a plain list.
    std::vector<int32_t> shownGroups() const {
        std::vector<int32_t> ids;
        for (int32_t group :
             {APP_PROPERTY_TREE, APP_PROPERTY_POLY, APP_PROPERTY_BUILDING, APP_PROPERTY_TEXTURE})
            if (!row(group)->hide)
                ids.push_back(group);
        return ids;
    }
    // Aind is 1-based and has to exist, since the pointer is dereferenced unchecked.
    TvxPMBuildingInterface& building(int32_t Aind) const { return *m_list.getBuilding(Aind); }
    // The pixel of a local map point.
    static QPoint pixel(double Ax, double Ay) { return {static_cast<int>(Ax), 100 - static_cast<int>(Ay)}; }
};

// --- the rows ------------------------------------------------------------------------------------

TEST_F(PropertyPanel, RowsAreBuiltOnceInTheirGroupsWithKindTextAndValueAndAllHidden) {
    // A group value of 0 marks a top row that hangs directly below the root of the grid; any other
    // value is the id of the owning group.
    struct Row {
        int32_t id, group, kind, text;
    };
    // Groups 3 and 4 carry the same title text, so a title does not tell them apart; only the id
    // does.
    const Row rows[] = {
        {APP_PROPERTY_TREE, 0, pveGroup, TEXT_PANEL_TREE},
        {APP_PROPERTY_TREE_TYPE, APP_PROPERTY_TREE, pveChoice, TEXT_PANEL_TREE_TYPE},
        {APP_PROPERTY_TREE_X, APP_PROPERTY_TREE, pveFloat, TEXT_PANEL_TREE_X},
        {APP_PROPERTY_TREE_Y, APP_PROPERTY_TREE, pveFloat, TEXT_PANEL_TREE_Y},
        {APP_PROPERTY_TREE_HEIGHT, APP_PROPERTY_TREE, pveFloat, TEXT_PANEL_TREE_HEIGHT},
        {APP_PROPERTY_TREE_ENDHEIGHT, APP_PROPERTY_TREE, pveFloat, TEXT_PANEL_TREE_ENDHEIGHT},
        {APP_PROPERTY_POLY, 0, pveGroup, TEXT_PANEL_POLY},
        {APP_PROPERTY_POLY_OWN, APP_PROPERTY_POLY, pveBool, TEXT_PANEL_POLY_OWN},
        {APP_PROPERTY_POLY_MODE, APP_PROPERTY_POLY, pveChoice, TEXT_PANEL_POLY_MODE},
        {APP_PROPERTY_POLY_TYPES, APP_PROPERTY_POLY, pveExtend, TEXT_PANEL_POLY_TYPES},
        {APP_PROPERTY_POLY_DENSITY, APP_PROPERTY_POLY, pveFloat, TEXT_PANEL_POLY_DENSITY},
        {APP_PROPERTY_POLY_ENDHEIGHT, APP_PROPERTY_POLY, pveFloat, TEXT_PANEL_POLY_ENDHEIGHT},
        {APP_PROPERTY_POLY_RELMIN, APP_PROPERTY_POLY, pveFloat, TEXT_PANEL_POLY_RELMIN},
        {APP_PROPERTY_POLY_RELMAX, APP_PROPERTY_POLY, pveFloat, TEXT_PANEL_POLY_RELMAX},
        {APP_PROPERTY_BUILDING, 0, pveGroup, TEXT_PANEL_BUILDING},
        {APP_PROPERTY_BUILDING_NAME, APP_PROPERTY_BUILDING, pveText, TEXT_PANEL_BUILDING_NAME},
        {APP_PROPERTY_BUILDING_LINE, APP_PROPERTY_BUILDING, pveChoice, TEXT_PANEL_BUILDING_LINE},
        {APP_PROPERTY_BUILDING_HEIGHT, APP_PROPERTY_BUILDING, pveFloat, TEXT_PANEL_BUILDING_HEIGHT},
        {APP_PROPERTY_BUILDING_RELATIVE, APP_PROPERTY_BUILDING, pveBool, TEXT_PANEL_BUILDING_RELATIVE},
        {APP_PROPERTY_TEXTURE, 0, pveGroup, TEXT_PANEL_BUILDING},
        {APP_PROPERTY_TEXTURE_MODE, APP_PROPERTY_TEXTURE, pveChoice, TEXT_PANEL_TEXTURE},
    };
    // The loop below finds rows by id and would not notice an additional group, so the number of
    // groups is checked on its own.
    ASSERT_EQ(m_grid->root()->childcount(), 4);
    for (const Row& r : rows) {
        const TParamViewEntry* entry = row(r.id);
        ASSERT_NE(entry, nullptr) << r.id;
        EXPECT_EQ(entry->typ(), r.kind) << r.id;
        EXPECT_EQ(entry->text, resourceText(r.text)) << r.id;
        EXPECT_EQ(entry->owner()->id, r.group == 0 ? m_grid->root()->id : r.group) << r.id;
        EXPECT_TRUE(entry->hide) << r.id;
        if (r.group == 0) {
            // The id comparison above would also accept some other entry with the root's id. For
            // the groups the owner is therefore compared as an object too.
            EXPECT_EQ(entry->owner(), m_grid->root()) << r.id;
            EXPECT_TRUE(entry->expanded) << r.id;
        }
    }
    // Initial values, with five decimals for the numbers.
    EXPECT_TRUE(row(APP_PROPERTY_TREE_TYPE)->getChoices().empty());
    // A sample of the rows that start at 0; the two tree heights start at 30 instead and are
    // checked separately.
    for (int32_t id : {APP_PROPERTY_TREE_X, APP_PROPERTY_TREE_Y, APP_PROPERTY_POLY_DENSITY,
                       APP_PROPERTY_POLY_RELMAX, APP_PROPERTY_BUILDING_HEIGHT}) {
        EXPECT_DOUBLE_EQ(row(id)->getDataFloat(), 0.0) << id;
        EXPECT_EQ(row(id)->getDataDigits(), 5) << id;
    }
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_HEIGHT)->getDataFloat(), 30.0);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_ENDHEIGHT)->getDataFloat(), 30.0);
    EXPECT_FALSE(row(APP_PROPERTY_POLY_OWN)->getDataBool());
    EXPECT_TRUE(row(APP_PROPERTY_BUILDING_RELATIVE)->getDataBool());
    // The choices in their fixed order.
    for (const auto& [id, count] : {std::pair{APP_PROPERTY_POLY_MODE, 2},
                                    {APP_PROPERTY_BUILDING_LINE, 3},
                                    {APP_PROPERTY_TEXTURE_MODE, 3}}) {
        // The number of choices is part of the contract because the position of a choice is what
        // gets stored or compared: line kinds 0 to 2, for example, are the APP_PROPERTY_LINE
        // values.
        EXPECT_EQ(row(id)->getChoiceList().size(), static_cast<size_t>(count)) << id;
        EXPECT_EQ(row(id)->getDataChoice(true), 0) << id;
    }
    // 5 lies just past the last group and 99 far from any row; both have to give null, not a
    // neighbouring entry.
    EXPECT_EQ(m_panel->getProperty(5), nullptr);
    EXPECT_EQ(m_panel->getProperty(99), nullptr);
    EXPECT_EQ(m_panel->control(), m_grid);
}

TEST_F(PropertyPanel, ResetviewHidesEveryGroupAndDropsAnEditInProgress) {
    // Showing a group does not hide the ones already visible, so two calls leave groups 1 and 3
    // both shown. A caller that wants to switch from one to the other has to call resetview in
    // between.
    m_panel->loadTreeConstructProperty(*m_single, 1);
    m_panel->showBuildingsConstructProperty(m_list);
    EXPECT_EQ(shownGroups(), (std::vector<int32_t>{APP_PROPERTY_TREE, APP_PROPERTY_BUILDING}));
    m_grid->resize(300, 300);
    m_grid->setSelected(row(APP_PROPERTY_TREE_HEIGHT), false, false);
    m_grid->makeSelectedControl();
    // Without an open editor the rest would pass without testing anything, hence the ASSERT.
    ASSERT_EQ(m_grid->control(), m_grid->edit());
    EXPECT_EQ(m_panel->getSelection(), row(APP_PROPERTY_TREE_HEIGHT));
    // Counting starts after the editor was opened, so only a notification caused by typing or by
    // the reset would raise it.
    int32_t changes = 0;
    m_grid->OnChangedData = [&](QObject*) { ++changes; };
    // The text is typed but not confirmed. The reset has to throw it away without a notification,
    // so the row keeps 18, the height of tree 1 loaded above.
    m_grid->edit()->setText("99");
    m_panel->resetview();
    EXPECT_TRUE(shownGroups().empty());
    EXPECT_EQ(m_grid->control(), nullptr);
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_HEIGHT)->getDataFloat(), 18.0);
}

TEST_F(PropertyPanel, ContextIsTheMapsPick) {
    // Both outputs start with values that are wrong on purpose, which proves that a failed call
    // clears them to null and 0 and does not merely leave them alone.
    TObject* obj = m_single;
    int32_t index = 7;
    EXPECT_FALSE(m_panel->getContext(nullptr, obj, index));
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(index, 0);
    // The pixel rows run downwards, so local (140, 40) becomes pixel (140, 60). The point lies
    // inside the right square, 120 to 160 by 20 to 60, which is polygon 2.
    ASSERT_TRUE(m_map->pick(pixel(140, 40).x(), pixel(140, 40).y()));
    EXPECT_TRUE(m_panel->getContext(row(APP_PROPERTY_POLY_DENSITY), obj, index));
    EXPECT_EQ(obj, m_forest);
    EXPECT_EQ(index, 2);
    // A null map is allowed and behaves like a map without a pick. The additional grid belongs to
    // the form.
    TvxPMApplicationPropertyEditor withoutMap(&m_form, new TParamViewOwn(&m_form), nullptr);
    EXPECT_FALSE(withoutMap.getContext(nullptr, obj, index));
}

// --- single trees --------------------------------------------------------------------------------

// The group's types that the source's own table lacks come first, then the source's own,
// each once; the tree's type is chosen by its text.
TEST_F(PropertyPanel, TreeTypesOfferTheGroupsExtraTypesThenTheSourcesWithoutRepeats) {
    // group and source are the types entered in the two tables, type is the one the tree carries,
    // and chosen is the expected position in choices, with -1 when the type is not among them.
    struct Case {
        std::vector<const char*> group, source;
        const char* type;
        std::vector<std::string> choices;
        int32_t chosen;
    };
    // In the first case the group has Oak and Ash and the source Ash and Birch. Ash is left out of
    // the group's part because the source has it, so Oak comes first, then Ash and Birch, and the
    // tree's Birch is at position 2. Elm and Beech come back as Beech, Elm, so the order within a
    // table is not the order of entry; the two parts are still not merged, as Oak before Beech
    // shows. Lime is in neither table and is not added by being used.
    const Case cases[] = {
        {{"Oak", "Ash"}, {"Ash", "Birch"}, "Birch", {"Oak", "Ash", "Birch"}, 2},
        {{"Ash", "Birch"}, {"Birch", "Ash"}, "Ash", {"Ash", "Birch"}, 0},
        {{"Oak"}, {}, "Oak", {"Oak"}, 0},
        {{}, {"Elm", "Beech"}, "Elm", {"Beech", "Elm"}, 1},
        {{"Oak"}, {"Beech"}, "Lime", {"Oak", "Beech"}, -1},
        {{}, {}, "Oak", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The cases share one fixture, so both tables are emptied first. This also removes the Oak
        // that the constructor entered.
        m_group->table().reset();
        m_single->table().reset();
        for (const char* type : c.group)
            m_group->table().addEntry(type);
        for (const char* type : c.source)
            m_single->table().addEntry(type);
        m_single->setTreeType(2, c.type);
        m_panel->resetview();
        m_panel->loadTreeConstructProperty(*m_single, 2);
        EXPECT_EQ(row(APP_PROPERTY_TREE_TYPE)->getChoiceList(), c.choices);
        EXPECT_EQ(row(APP_PROPERTY_TREE_TYPE)->getDataChoice(true), c.chosen);
        EXPECT_EQ(shownGroups(), std::vector<int32_t>{APP_PROPERTY_TREE});
    }
}

TEST_F(PropertyPanel, TreeRowsShowTheTreeAndEachEditedRowIsWrittenIntoIt) {
    // The long name goes into the group's table, where it sorts before Oak. It is therefore choice
    // 0 when the type row is edited further down.
    m_group->table().addEntry("Linden with a name longer than forty characters");
    m_panel->loadTreeConstructProperty(*m_single, 2);
    EXPECT_EQ(shownRows(APP_PROPERTY_TREE),
              (std::vector<int32_t>{APP_PROPERTY_TREE_TYPE, APP_PROPERTY_TREE_X, APP_PROPERTY_TREE_Y,
                                    APP_PROPERTY_TREE_HEIGHT, APP_PROPERTY_TREE_ENDHEIGHT}));
    // The tree is a Birch, which neither table lists, so the row has no choice and its text is
    // empty.
    EXPECT_EQ(row(APP_PROPERTY_TREE_TYPE)->getDataChoiceText(), "");
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_X)->getDataFloat(), 1030);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_Y)->getDataFloat(), 2040);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_HEIGHT)->getDataFloat(), 12);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_TREE_ENDHEIGHT)->getDataFloat(), 15);

    // field picks the one member of the tree that the row is meant to change, so the same table
    // serves to check the edited value and that the others stayed.
    struct Edit {
        int32_t id;
        double value;
        std::function<double(const TvxPMTreeGeometryData&)> field;
    };
    const Edit edits[] = {
        {APP_PROPERTY_TREE_X, 1031.5, [](const TvxPMTreeGeometryData& t) { return t.pos.x; }},
        {APP_PROPERTY_TREE_Y, 2044.25, [](const TvxPMTreeGeometryData& t) { return t.pos.y; }},
        {APP_PROPERTY_TREE_HEIGHT, 14, [](const TvxPMTreeGeometryData& t) { return t.hgt; }},
        {APP_PROPERTY_TREE_ENDHEIGHT, 19, [](const TvxPMTreeGeometryData& t) { return t.hgtend; }},
    };
    for (const Edit& e : edits) {
        // A copy, not the pointer, because the change is written into the tree the pointer refers
        // to. The edits add up over the loop, so each pass compares with the state the previous
        // one left.
        const TvxPMTreeGeometryData before = *m_single->getTree(2);
        m_single->setUnChanged();
        row(e.id)->setDataFloat(e.value, 5);
        m_panel->changeTreeConstructProperty(*m_single, 2, row(e.id));
        const TvxPMTreeGeometryData after = *m_single->getTree(2);
        EXPECT_DOUBLE_EQ(e.field(after), e.value) << e.id;
        EXPECT_TRUE(m_single->getChanged()) << e.id;
        // Only the one field changes; the other tree stays as it was.
        for (const Edit& other : edits) {
            if (other.id != e.id) {
                EXPECT_DOUBLE_EQ(other.field(after), other.field(before)) << e.id << " " << other.id;
            }
        }
        EXPECT_EQ(after.active, before.active);
        EXPECT_DOUBLE_EQ(m_single->getTree(1)->pos.x, 1010);
    }
    // The chosen type is cut to 40 characters.
    ASSERT_TRUE(row(APP_PROPERTY_TREE_TYPE)->setDataChoice(0, true));
    // The name has 47 characters; what is stored ends after 40, at "forty cha". The row may thus
    // offer a longer text than the tree can hold.
    m_panel->changeTreeConstructProperty(*m_single, 2, row(APP_PROPERTY_TREE_TYPE));
    TvxPMTreeType type{};
    m_single->getTreeType(2, type);
    EXPECT_EQ(type.get(), std::string("Linden with a name longer than forty characters").substr(0, 40));
    // Another row, or a tree the source no longer has, changes nothing.
    m_single->setUnChanged();
    // Three calls that have to be ignored: a row of another group, tree 3 of a source with two
    // trees, and no row at all. One flag check after them covers all three.
    m_panel->changeTreeConstructProperty(*m_single, 2, row(APP_PROPERTY_POLY_DENSITY));
    m_panel->changeTreeConstructProperty(*m_single, 3, row(APP_PROPERTY_TREE_HEIGHT));
    m_panel->changeTreeConstructProperty(*m_single, 2, nullptr);
    EXPECT_FALSE(m_single->getChanged());
    // The group is still visible from before, so it has to be hidden first. Only then does an
    // empty list show that loading a missing tree makes nothing visible.
    m_panel->resetview();
    m_panel->loadTreeConstructProperty(*m_single, 3);
    EXPECT_TRUE(shownGroups().empty());
}

// --- forest polygons -----------------------------------------------------------------------------

TEST_F(PropertyPanel, PlacementModesShowOrHideTheValueRows) {
    // mode is what the placement stores, choice the position the mode row then has, and rows the
    // rows left visible in group 2.
    struct Case {
        int32_t mode;
        int32_t choice;
        std::vector<int32_t> rows;
    };
    const std::vector<int32_t> all{APP_PROPERTY_POLY_OWN,       APP_PROPERTY_POLY_MODE,
                                   APP_PROPERTY_POLY_TYPES,     APP_PROPERTY_POLY_DENSITY,
                                   APP_PROPERTY_POLY_ENDHEIGHT, APP_PROPERTY_POLY_RELMIN,
                                   APP_PROPERTY_POLY_RELMAX};
    const std::vector<int32_t> none{APP_PROPERTY_POLY_OWN, APP_PROPERTY_POLY_MODE};
    // Mode 1 hides rows 23 to 27; any other mode than 0 and 1 keeps the last choice.
    const Case cases[] = {{0, 0, all}, {1, 1, none}, {0, 0, all}, {5, 0, none}, {1, 1, none}, {7, 1, none}};
    // The order of the cases matters, as there is no reset between them. Mode 5 follows a 0 and
    // keeps choice 0, mode 7 follows a 1 and keeps choice 1. Going back from 1 to 0 also shows
    // that hidden rows are made visible again.
    for (const Case& c : cases) {
        // The mode is set on the default placement; polygon 1 has none of its own, so the rows
        // show the default.
        m_forest->getPolyProperties().setMode(c.mode);
        m_panel->loadTreePolyConstructProperty(*m_forest, 1);
        EXPECT_EQ(row(APP_PROPERTY_POLY_MODE)->getDataChoice(true), c.choice) << c.mode;
        EXPECT_EQ(shownRows(APP_PROPERTY_POLY), c.rows) << c.mode;
    }
}

TEST_F(PropertyPanel, PlacementRowsShowTheDefaultInPercentAndTheTypesWithCommas) {
    m_panel->loadTreePolyConstructProperty(*m_forest, 2);
    EXPECT_EQ(shownGroups(), std::vector<int32_t>{APP_PROPERTY_POLY});
    EXPECT_FALSE(row(APP_PROPERTY_POLY_OWN)->getDataBool());
    EXPECT_EQ(row(APP_PROPERTY_POLY_TYPES)->getDataExtendText(), "Oak, Ash");
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_DENSITY)->getDataFloat(), 150);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_ENDHEIGHT)->getDataFloat(), 24);
    // A stored fraction of 0.1 shows as 10.
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_RELMIN)->getDataFloat(), 10);
    // This is the stored 1.5 times 100. That it equals the density of 150 is a coincidence of the
    // fixture.
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_RELMAX)->getDataFloat(), 150);

    // A polygon's own property of the height-point kind has no relative heights to show.
    auto own = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    // Only the types and the density are set, as these are the values compared below. The kind of
    // the property is what matters: it leaves the rows for the two relative heights hidden while
    // the end height stays visible.
    own->setTypes("Elm");
    own->setDensity(60);
    m_forest->setPolyProperties(2, std::move(own));
    m_panel->loadTreePolyConstructProperty(*m_forest, 2);
    EXPECT_TRUE(row(APP_PROPERTY_POLY_OWN)->getDataBool());
    EXPECT_EQ(row(APP_PROPERTY_POLY_TYPES)->getDataExtendText(), "Elm");
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_DENSITY)->getDataFloat(), 60);
    EXPECT_EQ(shownRows(APP_PROPERTY_POLY),
              (std::vector<int32_t>{APP_PROPERTY_POLY_OWN, APP_PROPERTY_POLY_MODE, APP_PROPERTY_POLY_TYPES,
                                    APP_PROPERTY_POLY_DENSITY, APP_PROPERTY_POLY_ENDHEIGHT}));
    // The other polygon still follows the default.
    m_panel->loadTreePolyConstructProperty(*m_forest, 1);
    // Going back to polygon 1 has to untick the row and bring back the default's types; nothing of
    // polygon 2 may remain in the panel.
    EXPECT_FALSE(row(APP_PROPERTY_POLY_OWN)->getDataBool());
    EXPECT_EQ(row(APP_PROPERTY_POLY_TYPES)->getDataExtendText(), "Oak, Ash");
}

// Each value row edited on a polygon that follows the default gives the polygon a copy of
// its own first, then changes that copy; the default and the other polygon stay.
TEST_F(PropertyPanel, EditingAPolygonThatFollowsTheDefaultGivesItItsOwnCopy) {
    using Check = std::function<void(const TvxPMTreesPolyPropertyInterface&)>;
    // set makes the entry in the row, and check then receives the polygon's own copy to look at
    // the one value concerned.
    struct Edit {
        int32_t id;
        std::function<void(TParamViewEntry&)> set;
        Check check;
    };
    // The table covers each row of the group except the one that switches the own property on and
    // off. For the types row the entered text is not taken over: whatever is typed, the copy ends
    // up with no types.
    const Edit edits[] = {
        {APP_PROPERTY_POLY_MODE, [](TParamViewEntry& r) { r.setDataChoice(1, true); },
         [](const TvxPMTreesPolyPropertyInterface& p) { EXPECT_EQ(p.mode(), TREES_POLY_MODE_CLEARING); }},
        {APP_PROPERTY_POLY_TYPES, [](TParamViewEntry& r) { r.setDataExtendText("Oak, Elm"); },
         [](const TvxPMTreesPolyPropertyInterface& p) { EXPECT_EQ(p.types(), ""); }},
        {APP_PROPERTY_POLY_DENSITY, [](TParamViewEntry& r) { r.setDataFloat(80, 5); },
         [](const TvxPMTreesPolyPropertyInterface& p) { EXPECT_DOUBLE_EQ(p.density(), 80); }},
        {APP_PROPERTY_POLY_ENDHEIGHT, [](TParamViewEntry& r) { r.setDataFloat(31, 5); },
         [](const TvxPMTreesPolyPropertyInterface& p) { EXPECT_DOUBLE_EQ(p.endHeight(), 31); }},
        // 25 entered stores 0.25; the other bound is read from its row.
        {APP_PROPERTY_POLY_RELMIN, [](TParamViewEntry& r) { r.setDataFloat(25, 5); },
         [](const TvxPMTreesPolyPropertyInterface& p) { expectRelHeight(p, 0.25, 1.5); }},
        {APP_PROPERTY_POLY_RELMAX, [](TParamViewEntry& r) { r.setDataFloat(125, 5); },
         [](const TvxPMTreesPolyPropertyInterface& p) { expectRelHeight(p, 0.1, 1.25); }},
    };
    // The address identifies the default. A polygon without a property of its own answers this
    // same object, so comparing addresses tells whether a copy was made.
    const TvxPMTreesPolyPropertyInterface& standard = m_forest->getPolyProperties();
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.id);
        // The previous pass gave polygon 1 its own copy. It is removed so that each edit starts
        // from a polygon that follows the default, and the flag is cleared afterwards because the
        // removal must not count as the edit's change.
        m_forest->deletePolyProperties(1);
        m_forest->setUnChanged();
        m_panel->resetview();
        m_panel->loadTreePolyConstructProperty(*m_forest, 1);
        e.set(*row(e.id));
        m_panel->changeTreePolyConstructProperty(*m_forest, 1, row(e.id));
        const TvxPMTreesPolyPropertyInterface& own = m_forest->getPolyProperties(1);
        // An ASSERT, because if no copy was made the following checks would look at the default
        // itself.
        ASSERT_NE(&own, &standard);
        // The row is ticked by the edit alone, without loading the polygon again.
        EXPECT_TRUE(row(APP_PROPERTY_POLY_OWN)->getDataBool());
        e.check(own);
        EXPECT_TRUE(m_forest->getChanged());
        // The default, and the other polygon that follows it, are unchanged.
        EXPECT_EQ(&m_forest->getPolyProperties(2), &standard);
        EXPECT_EQ(standard.mode(), TREES_POLY_MODE_FOREST);
        EXPECT_EQ(standard.types(), "Oak|Ash");
        EXPECT_DOUBLE_EQ(standard.density(), 150);
        EXPECT_DOUBLE_EQ(standard.endHeight(), 24);
        expectRelHeight(standard, 0.1, 1.5);
    }
}

// The source does not ask its polygons' own properties whether they changed; an edit in the
// panel must still leave the source changed, or closing the project would not offer to save it.
TEST_F(PropertyPanel, EditingAPolygonsOwnPropertyLeavesTheSourceChanged) {
    // The polygon gets its own property beforehand, so no edit below has to create one. Creating a
    // copy could mark the source by itself and hide that a plain edit does not.
    m_forest->setPolyProperties(1, m_forest->getPolyProperties().clone());
    for (const auto& [id, value] : {std::pair{APP_PROPERTY_POLY_DENSITY, 90.0},
                                    {APP_PROPERTY_POLY_ENDHEIGHT, 17.0},
                                    {APP_PROPERTY_POLY_RELMAX, 140.0}}) {
        m_forest->setUnChanged();
        m_panel->loadTreePolyConstructProperty(*m_forest, 1);
        ASSERT_TRUE(row(APP_PROPERTY_POLY_OWN)->getDataBool());
        row(id)->setDataFloat(value, 5);
        m_panel->changeTreePolyConstructProperty(*m_forest, 1, row(id));
        EXPECT_TRUE(m_forest->getChanged()) << id;
    }
    // The three edits were made to one and the same property and add up. The lower relative height
    // was never edited and keeps 0.1, while 140 was stored as 1.4.
    EXPECT_DOUBLE_EQ(m_forest->getPolyProperties(1).density(), 90);
    EXPECT_DOUBLE_EQ(m_forest->getPolyProperties(1).endHeight(), 17);
    expectRelHeight(m_forest->getPolyProperties(1), 0.1, 1.4);
    EXPECT_FALSE(m_forest->getPolyProperties().getChanged());
}

TEST_F(PropertyPanel, ChoosingModeOneHidesTheValueRowsAndTheTypesRowOnlyClears) {
    m_panel->loadTreePolyConstructProperty(*m_forest, 2);
    row(APP_PROPERTY_POLY_MODE)->setDataChoice(1, true);
    m_panel->changeTreePolyConstructProperty(*m_forest, 2, row(APP_PROPERTY_POLY_MODE));
    // The edit gave polygon 2 its own copy first; polygon 1 still reads the default and stays a
    // forest.
    EXPECT_EQ(m_forest->getPolyMode(2), TREES_POLY_MODE_CLEARING);
    EXPECT_EQ(m_forest->getPolyMode(1), TREES_POLY_MODE_FOREST);
    // The change method refreshes the visible rows itself, as no load comes in between.
    EXPECT_EQ(shownRows(APP_PROPERTY_POLY),
              (std::vector<int32_t>{APP_PROPERTY_POLY_OWN, APP_PROPERTY_POLY_MODE}));
    row(APP_PROPERTY_POLY_MODE)->setDataChoice(0, true);
    m_panel->changeTreePolyConstructProperty(*m_forest, 2, row(APP_PROPERTY_POLY_MODE));
    EXPECT_EQ(m_forest->getPolyMode(2), TREES_POLY_MODE_FOREST);
    EXPECT_EQ(shownRows(APP_PROPERTY_POLY).size(), 7u);
    // The own copy kept the default's types until the types row was edited.
    EXPECT_EQ(row(APP_PROPERTY_POLY_TYPES)->getDataExtendText(), "Oak, Ash");
    // Oak alone would be a valid part of the present list, yet it is not taken over either: the
    // stored types become empty and the row is emptied to match.
    row(APP_PROPERTY_POLY_TYPES)->setDataExtendText("Oak");
    m_panel->changeTreePolyConstructProperty(*m_forest, 2, row(APP_PROPERTY_POLY_TYPES));
    EXPECT_EQ(m_forest->getPolyProperties(2).types(), "");
    EXPECT_EQ(row(APP_PROPERTY_POLY_TYPES)->getDataExtendText(), "");
    EXPECT_EQ(m_forest->getPolyProperties().types(), "Oak|Ash");
}

TEST_F(PropertyPanel, TheOwnPropertyRowCopiesOrDropsThePolygonsProperty) {
    m_panel->loadTreePolyConstructProperty(*m_forest, 1);
    row(APP_PROPERTY_POLY_OWN)->setDataBool(true);
    m_panel->changeTreePolyConstructProperty(*m_forest, 1, row(APP_PROPERTY_POLY_OWN));
    // Held without const so that the test can change the copy behind the panel's back further
    // down.
    TvxPMTreesPolyPropertyInterface& own = m_forest->getPolyProperties(1);
    ASSERT_NE(&own, &m_forest->getPolyProperties());
    EXPECT_NE(dynamic_cast<TvxPMTreesPolyPropertyRelHeight*>(&own), nullptr) << "a copy of the same kind";
    EXPECT_EQ(own.types(), "Oak|Ash");
    EXPECT_DOUBLE_EQ(own.density(), 150);

    // Unticked, the polygon follows the default again and the rows show the default.
    own.setDensity(40);
    m_panel->loadTreePolyConstructProperty(*m_forest, 1);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_DENSITY)->getDataFloat(), 40);
    row(APP_PROPERTY_POLY_OWN)->setDataBool(false);
    // This drops the polygon's own property, so the reference own must not be used from here on.
    m_panel->changeTreePolyConstructProperty(*m_forest, 1, row(APP_PROPERTY_POLY_OWN));
    EXPECT_EQ(&m_forest->getPolyProperties(1), &m_forest->getPolyProperties());
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_DENSITY)->getDataFloat(), 150);
    EXPECT_FALSE(row(APP_PROPERTY_POLY_OWN)->getDataBool());
}

// The panel still shows polygon 2 when it is deleted, which leaves an index past the end of the
// source. The danger is that the edit reaches the default, which the remaining polygon follows, so
// both are checked.
TEST_F(PropertyPanel, APolygonTheSourceNoLongerHasChangesNeitherItNorTheDefault) {
    m_panel->loadTreePolyConstructProperty(*m_forest, 2);
    m_forest->deletePoly(2);
    // Cleared after the deletion, which is a change of its own; the last check is only about the
    // edit.
    m_forest->setUnChanged();
    row(APP_PROPERTY_POLY_DENSITY)->setDataFloat(5, 5);
    m_panel->changeTreePolyConstructProperty(*m_forest, 2, row(APP_PROPERTY_POLY_DENSITY));
    EXPECT_DOUBLE_EQ(m_forest->getPolyProperties().density(), 150);
    EXPECT_EQ(&m_forest->getPolyProperties(1), &m_forest->getPolyProperties());
    EXPECT_FALSE(m_forest->getChanged());
}

// --- buildings -----------------------------------------------------------------------------------

TEST_F(PropertyPanel, ADrawnListProposesTheNextNumberAndABuildingShowsItsName) {
    m_panel->showBuildingsConstructProperty(m_list);
    EXPECT_EQ(shownGroups(), std::vector<int32_t>{APP_PROPERTY_BUILDING});
    EXPECT_EQ(shownRows(APP_PROPERTY_BUILDING).size(), 4u);
    // The proposal is the number of buildings plus one, here 3 + 1. An empty list proposes 1.
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_NAME)->getDataText(), "4");
    // The line row still has its first choice, ground, and for that the height row shows the
    // list's getHgtTL value.
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_BUILDING_HEIGHT)->getDataFloat(), 7.5);
    EXPECT_FALSE(row(APP_PROPERTY_BUILDING_RELATIVE)->getDataBool());
    m_panel->showBuildingConstructProperty(building(2));
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_NAME)->getDataText(), "Barn");

    // A building of a list read from a file is no drawing.
    TvxPMBuildingsPolyImportPOL imported;
    TvxPMBuildingInterface* other =
        imported.addBuilding(std::make_unique<TvxPMPolyBuilding>(&imported, "Mill"));
    // The group is still visible from the drawn list, so it is hidden first to show that the
    // foreign building does not bring it back.
    m_panel->resetview();
    m_panel->showBuildingConstructProperty(*other);
    EXPECT_TRUE(shownGroups().empty());
    // m_list holds false, so a true arriving there would mean that the row was written into the
    // list shown before instead of being ignored.
    row(APP_PROPERTY_BUILDING_RELATIVE)->setDataBool(true);
    m_panel->setBuildingConstructProperty(*other, row(APP_PROPERTY_BUILDING_RELATIVE));
    EXPECT_FALSE(m_list.getHgtRelative());
}

// The line kind decides which of the list's heights the height row shows and changes.
TEST_F(PropertyPanel, LineKindChoosesEavesOrRidgeHeight) {
    // shown is the height expected right after the line kind was chosen; eaves and ridge are what
    // the list has to hold after a new height was entered.
    struct Case {
        int32_t line;
        double shown;
        double eaves, ridge;
    };
    // The cases build on each other, starting from 7.5 and 11.25. Ridge shows 11.25 and 20 is
    // entered, giving 7.5 and 20. Ground shows 7.5 and takes 20, giving 20 and 20. Eaves shows 20
    // and takes 9, giving 9 and 20. Ridge shows 20 and takes 4, giving 9 and 4. Ground and eaves
    // thus share one height.
    const Case cases[] = {{2, 11.25, 7.5, 20}, {0, 7.5, 20, 20}, {1, 20, 9, 20}, {2, 20, 9, 4}};
    m_panel->showBuildingConstructProperty(building(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        row(APP_PROPERTY_BUILDING_LINE)->setDataChoice(c.line, true);
        // Passing the line row only refreshes the height row from the list. Entering a height is
        // the second step, and it goes by the line kind held in the row at that time.
        m_panel->setBuildingConstructProperty(building(1), row(APP_PROPERTY_BUILDING_LINE));
        EXPECT_DOUBLE_EQ(row(APP_PROPERTY_BUILDING_HEIGHT)->getDataFloat(), c.shown);
        const double entered = c.line == APP_PROPERTY_LINE_RIDGE ? c.ridge : c.eaves;
        row(APP_PROPERTY_BUILDING_HEIGHT)->setDataFloat(entered, 5);
        m_panel->setBuildingConstructProperty(building(1), row(APP_PROPERTY_BUILDING_HEIGHT));
        EXPECT_DOUBLE_EQ(m_list.getHgtTL(), c.eaves);
        EXPECT_DOUBLE_EQ(m_list.getHgtFL(), c.ridge);
    }
    // The choice stays for the next list shown.
    TvxPMBuildingsPolyConstruct next(nullptr, "next");
    m_panel->showBuildingsConstructProperty(next);
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_LINE)->getDataChoice(true), APP_PROPERTY_LINE_RIDGE);
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_BUILDING_HEIGHT)->getDataFloat(), next.getHgtFL());
    EXPECT_EQ(row(APP_PROPERTY_BUILDING_NAME)->getDataText(), "1");

    // The setting belongs to the list: it is changed through building 3 but read from the list,
    // and so holds for the other buildings too.
    row(APP_PROPERTY_BUILDING_RELATIVE)->setDataBool(true);
    m_panel->setBuildingConstructProperty(building(3), row(APP_PROPERTY_BUILDING_RELATIVE));
    EXPECT_TRUE(m_list.getHgtRelative());
    // The name row is read by the map when a building is finished, not written here.
    row(APP_PROPERTY_BUILDING_NAME)->setDataText("Renamed");
    m_panel->setBuildingConstructProperty(building(3), row(APP_PROPERTY_BUILDING_NAME));
    EXPECT_EQ(building(3).getName(), "Shed");
}

TEST_F(PropertyPanel, TextureRowShowsTheOwnMaterialsMode) {
    // material tells whether the building has one of its own. Without it the mode is not used, and
    // the row has to show 0.
    struct Case {
        bool material;
        int32_t mode;
        int32_t choice;
    };
    // Modes 1 and 2 are shown as they are. A material of mode 0 or of the unknown mode 3 shows
    // choice 0, just like no material at all.
    const Case cases[] = {{false, 0, 0}, {true, 1, 1}, {true, 2, 2},
                          {true, 0, 0},  {true, 3, 0}, {false, 2, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<TvxPMBuildingsMaterial> material;
        if (c.material) {
            material = std::make_unique<TvxPMBuildingsMaterial>();
            material->setTextureMode(c.mode);
        }
        // A null pointer takes away the material the previous case left.
        building(1).setMaterial(std::move(material));
        // A setting of the list is not the building's own.
        auto listMaterial = std::make_unique<TvxPMBuildingsMaterial>();
        // Were the list's setting used as a fallback, the two cases without a material would show
        // 2.
        listMaterial->setTextureMode(2);
        m_list.setMaterial(std::move(listMaterial));
        m_panel->resetview();
        // The row is set to 1 beforehand, so a load that left it alone would fail in each case
        // that expects 0 or 2.
        row(APP_PROPERTY_TEXTURE_MODE)->setDataChoice(1, true);
        m_panel->loadBuildingConstructProperty(building(1));
        EXPECT_EQ(shownGroups(), std::vector<int32_t>{APP_PROPERTY_TEXTURE});
        EXPECT_EQ(row(APP_PROPERTY_TEXTURE_MODE)->getDataChoice(true), c.choice) << c.material << c.mode;
    }
}

// Texture 0 removes the building's own material; back to 1 gives it a new one of mode 1.
TEST_F(PropertyPanel, TextureZeroRemovesTheMaterialAndOneMakesANewOne) {
    auto material = std::make_unique<TvxPMBuildingsMaterial>();
    material->setTextureMode(2);
    building(2).setMaterial(std::move(material));
    struct Step {
        // material and mode are the state expected after the choice; the mode is not looked at
        // when no material is left.
        int32_t choice;
        bool material;
        int32_t mode;
    };
    // Each step starts from the state of the one before. The third changes the mode of an existing
    // material, and the last goes from no material straight to mode 2, so a new material does not
    // have to pass through mode 1.
    const Step steps[] = {{0, false, 0}, {1, true, 1}, {2, true, 2}, {0, false, 0}, {2, true, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.choice);
        building(2).setUnChanged();
        // Null when the building has none. After a step that removes the material this pointer is
        // no longer valid, and it is compared only when a material is expected to remain.
        const TvxPMBuildingsMaterial* before = building(2).getOwnMaterial();
        row(APP_PROPERTY_TEXTURE_MODE)->setDataChoice(s.choice, true);
        m_panel->changeBuildingConstructProperty(building(2), row(APP_PROPERTY_TEXTURE_MODE));
        ASSERT_EQ(building(2).hasMaterial(), s.material);
        if (s.material) {
            EXPECT_EQ(building(2).getOwnMaterial()->getTextureMode(), s.mode);
            EXPECT_TRUE(before == nullptr || before == building(2).getOwnMaterial())
                << "kept when it had one";
        }
        // Removing the material has to mark the building as changed too, not just setting a mode.
        EXPECT_TRUE(building(2).getChanged());
        m_panel->loadBuildingConstructProperty(building(2));
        EXPECT_EQ(row(APP_PROPERTY_TEXTURE_MODE)->getDataChoice(true), s.choice);
    }
    // Another building is untouched.
    EXPECT_FALSE(building(1).hasMaterial());
}

// --- the placement dialog ------------------------------------------------------------------------

TEST_F(PropertyPanel, TheEllipsisOfTheTypesRowEditsThePickedPolygonInItsDialog) {
    // Local (40, 40) is pixel (40, 60) and lies in the left square, so the pick is polygon 1.
    // action() without arguments takes the polygon from this pick and not from what was loaded
    // into the panel.
    ASSERT_TRUE(m_map->pick(pixel(40, 40).x(), pixel(40, 40).y()));
    m_forest->setPolyProperties(1, m_forest->getPolyProperties().clone());
    m_panel->loadTreePolyConstructProperty(*m_forest, 1);
    // The action also depends on the selected row: only the tree-types row opens the dialog.
    m_grid->setSelected(row(APP_PROPERTY_POLY_TYPES), false, false);
    const int32_t treesBefore = m_forest->getTreeCount();
    // The second function opens the dialog and does not return until it is closed; the first one
    // is given the open dialog to fill in and confirm.
    uitest::answerModal<TvxPMTreesPropertyPolyForm>(
        [](TvxPMTreesPropertyPolyForm& Aform) {
            EXPECT_TRUE(Aform.CBproperty->isEnabled()) << "the polygon's own property is editable";
            Aform.row(TREES_POLY_ROW_DENSITY)->setDataFloat(20, 5);
            Aform.BOK->event();
        },
        [&] { m_panel->action(); });
    EXPECT_DOUBLE_EQ(m_forest->getPolyProperties(1).density(), 20);
    EXPECT_DOUBLE_EQ(m_forest->getPolyProperties().density(), 150);
    // The panel shows the polygon again, and its trees were placed.
    EXPECT_DOUBLE_EQ(row(APP_PROPERTY_POLY_DENSITY)->getDataFloat(), 20);
    // Confirming the dialog places the trees as well, so the count taken before it opened has to
    // have grown.
    EXPECT_GT(m_forest->getTreeCount(), treesBefore);

    // Cancelled, nothing changes and the action answers false.
    bool confirmed = true;
    // confirmed starts as true, so the false below has to come from the action.
    uitest::answerModal<TvxPMTreesPropertyPolyForm>(
        [](TvxPMTreesPropertyPolyForm& Aform) {
            Aform.row(TREES_POLY_ROW_DENSITY)->setDataFloat(90, 5);
            Aform.BCancel->event();
        },
        [&] { confirmed = m_panel->action(APP_PROPERTY_ACTION_POLY, m_forest, 1); });
    EXPECT_FALSE(confirmed);
    // The 90 entered before cancelling is gone; the 20 confirmed earlier is still stored.
    EXPECT_DOUBLE_EQ(m_forest->getPolyProperties(1).density(), 20);
}

TEST_F(PropertyPanel, TheEllipsisDoesNothingOnAnotherRowWithoutAPickOrOnAnotherObject) {
    m_panel->loadTreePolyConstructProperty(*m_forest, 1);
    // Each attempt below fails for one reason only. First the pick is right but the density row is
    // selected; then the row is right but the pick is removed.
    m_grid->setSelected(row(APP_PROPERTY_POLY_DENSITY), false, false);
    ASSERT_TRUE(m_map->pick(pixel(40, 40).x(), pixel(40, 40).y()));
    EXPECT_FALSE(uitest::opensModal([&] { m_panel->action(); }));
    m_grid->setSelected(row(APP_PROPERTY_POLY_TYPES), false, false);
    m_map->deletepicking();
    EXPECT_FALSE(uitest::opensModal([&] { m_panel->action(); }));
    bool answer = true;
    // Here the action is called directly, so row and pick play no part. It refuses a single-tree
    // source, and after that an action number other than 1 even for the right source.
    EXPECT_FALSE(
        uitest::opensModal([&] { answer = m_panel->action(APP_PROPERTY_ACTION_POLY, m_single, 1); }));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(uitest::opensModal([&] { answer = m_panel->action(2, m_forest, 1); }));
    EXPECT_FALSE(answer);
    // None of the attempts may have given the polygon a property of its own, as the dialog path
    // could do before it opens.
    EXPECT_EQ(&m_forest->getPolyProperties(1), &m_forest->getPolyProperties());
}

} // namespace
