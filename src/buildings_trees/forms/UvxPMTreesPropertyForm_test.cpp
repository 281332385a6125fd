/*
 * Tests the property dialog on real groups and sources: a setter shows the values, the test alters
 * controls or rows, and the matching make method writes them back. Buttons are pressed through
 * event(), and a nested modal dialog is handled by uitest::answerModal, which takes one function
 * that acts on that dialog and one that opens it. The visible range rows are compared as lists of
 * ids, so the tests also fix the numbers 21 to 26.
 */
#include "buildings_trees/forms/UvxPMTreesPropertyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"
#include "buildings_trees/forms/UvxPMTreesPropertyTableForm.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "environments/range/UvxPMRange.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QLineEdit>

using namespace vx;

namespace {

using TreesPropertyForm = test::TDialogTest;

// Which of the range rows are shown.
std::vector<int32_t> shownRows(const TvxPMTreesPropertyForm& Aform) {
    // The ids are tried in a fixed order, so the result can be compared with a literal list. The
    // kind row is not among them.
    std::vector<int32_t> shown;
    for (int32_t id : {RANGE_ROW_MINX, RANGE_ROW_MINY, RANGE_ROW_MAXX, RANGE_ROW_MAXY, RANGE_ROW_OUTLINE,
                       RANGE_ROW_ONLYWHOLE})
        if (!Aform.row(id)->hide)
            shown.push_back(id);
    return shown;
}

TEST_F(TreesPropertyForm, RangeRowsFollowTheRangeKind) {
    // Plain numbers in the order of shownRows: 21 to 24 are the bounds, 25 is the outline file and
    // 26 the whole-only flag, which both kinds share.
    const std::vector<int32_t> rectangle = {21, 22, 23, 24, 26};
    const std::vector<int32_t> outline = {25, 26};
    const struct {
        const char* what;
        int32_t kind;
        std::vector<int32_t> shown;
    } cases[] = {{"none", RANGE_UNDEFINED, {}},
                 {"rectangle", RANGE_RECTANGLE, rectangle},
                 {"outline", RANGE_OUTLINE, outline}};
    TvxPMTreesGroup group("Forests");
    TvxPMTreesPropertyForm form(nullptr);
    form.setTreesGroupParameter(group);
    EXPECT_FALSE(form.Prange->isHidden());
    // One form serves all three cases, so each kind must also hide the rows that the previous one
    // showed: going from rectangle to outline drops 21 to 24 and adds 25.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.row(RANGE_ROW_KIND)->setDataChoice(c.kind, true);
        // frmChanged ignores a change unless the kind row is the selected one, so the test selects
        // it as a user's click would.
        form.pv->setSelected(form.row(RANGE_ROW_KIND), false, false);
        form.frmChanged();
        EXPECT_EQ(shownRows(form), c.shown);
    }
}

TEST_F(TreesPropertyForm, AGroupsNameAndRangeGoBothWays) {
    TvxPMTreesGroup group("Forests");
    TvxPMRange range;
    // The fractions .5 and .25 are exact in binary, so the rows can be compared without a rounding
    // allowance.
    range.setRectangle(makeFloat2d(10.5, 20.25), makeFloat2d(300, 400));
    range.setOnlyWhole(true);
    group.setRange(range);
    TvxPMTreesPropertyForm form(nullptr);
    form.setTreesGroupParameter(group);
    EXPECT_EQ(form.Sname->text().toStdString(), "Forests");
    EXPECT_EQ(form.row(RANGE_ROW_KIND)->getDataChoice(true), RANGE_RECTANGLE);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MINX)->getDataFloat(), 10.5);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MINY)->getDataFloat(), 20.25);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MAXX)->getDataFloat(), 300);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MAXY)->getDataFloat(), 400);
    EXPECT_TRUE(form.row(RANGE_ROW_ONLYWHOLE)->getDataBool());
    EXPECT_EQ(shownRows(form), (std::vector<int32_t>{21, 22, 23, 24, 26}));

    // An outline range in place of the rectangle, under a new name.
    form.Sname->setText("Woods");
    // The bounds of the rectangle stay in their rows, now hidden; only the values of the chosen
    // kind may reach the group.
    form.row(RANGE_ROW_KIND)->setDataChoice(RANGE_OUTLINE, true);
    form.row(RANGE_ROW_OUTLINE)->setDataExtendText("area.txt");
    form.row(RANGE_ROW_ONLYWHOLE)->setDataBool(false);
    form.makeTreesGroupParameter(group);
    EXPECT_EQ(group.name(), "Woods");
    EXPECT_EQ(group.range().m_defined, RANGE_OUTLINE);
    EXPECT_EQ(group.range().m_filename, "area.txt");
    // The group's flag was true before, so false shows that the old range was replaced and not
    // merely extended.
    EXPECT_FALSE(group.range().m_onlyWhole);

    // A second form reads the group afresh, so the values it shows come from the group and not
    // from rows left in the first form.
    TvxPMTreesPropertyForm again(nullptr);
    again.setTreesGroupParameter(group);
    EXPECT_EQ(again.row(RANGE_ROW_KIND)->getDataChoice(true), RANGE_OUTLINE);
    EXPECT_EQ(again.row(RANGE_ROW_OUTLINE)->getDataExtendText(), "area.txt");
    // No range at all.
    again.row(RANGE_ROW_KIND)->setDataChoice(RANGE_UNDEFINED, true);
    again.makeTreesGroupParameter(group);
    EXPECT_FALSE(group.range().isDefined());
    EXPECT_FALSE(group.range().m_onlyWhole);
}

TEST_F(TreesPropertyForm, TheCutButtonTakesTheProjectAreaInProjectCoordinates) {
    // The two sectors span 20 in x, from 4499990 to 4500010, and 7 in y, from 5800000 to 5800007,
    // which are the bounds expected below.
    test::addTwoSectors(m_project->getSectors());
    TvxPMTreesGroup group("g");
    TvxPMTreesPropertyForm form(nullptr);
    form.setTreesGroupParameter(group);
    EXPECT_EQ(form.row(RANGE_ROW_KIND)->getDataChoice(true), RANGE_UNDEFINED);
    // Pressing the button also tests the way from OnClick through frmAction to cutToProjectArea,
    // not just the last method.
    form.BCut->event();
    EXPECT_EQ(form.row(RANGE_ROW_KIND)->getDataChoice(true), RANGE_RECTANGLE);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MINX)->getDataFloat(), 4499990);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MINY)->getDataFloat(), 5800000);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MAXX)->getDataFloat(), 4500010);
    EXPECT_DOUBLE_EQ(form.row(RANGE_ROW_MAXY)->getDataFloat(), 5800007);
    EXPECT_EQ(shownRows(form), (std::vector<int32_t>{21, 22, 23, 24, 26}));
    // Up to here only the rows hold the rectangle; this call is what gives it to the group.
    form.makeTreesGroupParameter(group);
    EXPECT_EQ(group.range().m_defined, RANGE_RECTANGLE);
    EXPECT_DOUBLE_EQ(group.range().m_rectangle.max.y, 5800007);
}

// The button that sets the range to the project area shows its symbol as the text table gives
// it, not marked as a text the table lacks.
TEST_F(TreesPropertyForm, TheCutButtonShowsItsSymbol) {
    TvxPMTreesPropertyForm form(nullptr);
    EXPECT_EQ(form.BCut->caption, "[ ]");
}

TEST_F(TreesPropertyForm, OnlyDrawnSourcesAreRenamed) {
    TvxPMTreesGroup group("g");
    // The three sources name the group as owner but are not added to it, so they stay local
    // objects of the test.
    TvxPMTreesConstruct drawn(&group, "Alley");
    TvxPMTreesPolyConstruct polys(&group, "Wood");
    TvxPMTreesImportXYHT import(&group);
    // The list names the base class because the three addresses have different types, from which
    // no common one could be deduced.
    for (TvxPMTreesAbstract* source : std::initializer_list<TvxPMTreesAbstract*>{&drawn, &polys, &import}) {
        const std::string before = source->getName();
        TvxPMTreesPropertyForm form(nullptr);
        form.setTreesParameter(*source);
        EXPECT_TRUE(form.Prange->isHidden());
        EXPECT_EQ(form.Sname->text().toStdString(), before);
        form.Sname->setText("Renamed");
        form.makeTreesParameter(*source);
    }
    EXPECT_EQ(drawn.getName(), "Renamed");
    EXPECT_EQ(polys.getName(), "Renamed");
    // This import has read no file, so its name is empty, and it must stay so although the form
    // held "Renamed" when makeTreesParameter ran.
    EXPECT_EQ(import.getName(), "");
}

TEST_F(TreesPropertyForm, PropertiesOpenTheMatchingDialogAndDisableCancel) {
    TvxPMTreesGroup group("g");
    auto owned = std::make_unique<TvxPMTreesConstruct>(&group, "Alley");
    // The reference is taken before the move, which leaves owned null while the object lives on in
    // the group.
    TvxPMTreesConstruct& drawn = *owned;
    group.addTrees(std::move(owned));
    {
        // A cancelled table leaves Cancel enabled.
        TvxPMTreesPropertyForm form(nullptr);
        form.setTreesParameter(drawn);
        // The function that presses Cancel is handed over together with the one that opens the
        // table, because the press of BProperty does not return until the nested dialog is closed.
        uitest::answerModal<TvxPMTreesPropertyTableForm>(
            [](TvxPMTreesPropertyTableForm& Atable) { Atable.BCancel->event(); },
            [&] { form.BProperty->event(); });
        EXPECT_FALSE(form.changed());
        EXPECT_TRUE(form.BCancel->isEnabled());
    }
    {
        TvxPMTreesPropertyForm form(nullptr);
        // With a group set, BProperty opens the same table dialog as for single drawn trees, but
        // the result goes to the group's table.
        form.setTreesGroupParameter(group);
        uitest::answerModal<TvxPMTreesPropertyTableForm>(
            [](TvxPMTreesPropertyTableForm& Atable) {
                // The entry goes into the table of the dialog and must reach the group through OK.
                Atable.table().addEntry("Elm");
                Atable.BOK->event();
            },
            [&] { form.BProperty->event(); });
        // The form's own OK was not pressed: confirming the nested dialog is enough to mark the
        // change and disable Cancel.
        EXPECT_TRUE(form.changed());
        EXPECT_FALSE(form.BCancel->isEnabled());
        EXPECT_GT(group.table().searchIndex("Elm"), 0);
    }
    {
        // A drawn polygon source takes the last branch of frmAction, which opens the polygon
        // dialog instead of the table.
        TvxPMTreesPolyConstruct polys(&group, "Wood");
        TvxPMTreesPropertyForm form(nullptr);
        form.setTreesParameter(polys);
        uitest::answerModal<TvxPMTreesPropertyPolyForm>(
            [](TvxPMTreesPropertyPolyForm& Apoly) {
                Apoly.row(TREES_POLY_ROW_DENSITY)->setDataFloat(60, 5);
                Apoly.BOK->event();
            },
            [&] { form.BProperty->event(); });
        EXPECT_TRUE(form.changed());
        // The density is already in the source although makeTreesParameter was not called, since
        // the nested dialog's values are written as soon as it is confirmed.
        EXPECT_DOUBLE_EQ(polys.getPolyProperties().density(), 60);
    }
}

} // namespace
