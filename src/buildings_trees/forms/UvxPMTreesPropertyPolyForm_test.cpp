/*
 * Drives the dialog without showing it: the tests set rows and selections directly, fire button
 * events, and then inspect the property that the source holds. The fixture supplies a group and a
 * source whose tables overlap in one type, plus two polygons addressed as 1 and 2. Comparing the
 * address of a polygon's property with that of the default tells whether the polygon follows the
 * default. The cases cover percent conversion, moving types, hidden and disabled controls, and a
 * nested table dialog applied at once.
 */
#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "buildings_trees/forms/UvxPMTreesPropertyTableForm.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>

using namespace vx;

namespace {

// A group with a drawn forest-polygon source of two squares; the group's table offers Oak and
// Ash, the source's own Ash and Birch.
class TreesPropertyPolyForm : public test::TDialogTest {
protected:
    // Declared before the source pointer, and takes over the source in the constructor; m_source
    // is a plain view of an object the group holds.
    TvxPMTreesGroup m_group{"g"};
    TvxPMTreesPolyConstruct* m_source = nullptr;

    TreesPropertyPolyForm() {
        auto source = std::make_unique<TvxPMTreesPolyConstruct>(&m_group, "Wood");
        // The raw pointer is taken before the move, after which the local unique_ptr is null.
        m_source = source.get();
        m_group.addTrees(std::move(source));
        // Ash is in both tables on purpose, so that a type offered twice would show up in the
        // library list.
        for (const char* type : {"Oak", "Ash"})
            m_group.table().addEntry(type);
        for (const char* type : {"Ash", "Birch"})
            m_source->table().addEntry(type);
        // Two squares of side 10, starting at x = 0 and x = 100. The fifth point repeats the first
        // and closes the ring.
        for (double x : {0.0, 100.0}) {
            auto poly = std::make_unique<TvxPMTreesPolygon>(m_source->getPolygons().points(), false);
            for (const auto& [px, py] :
                 {std::pair{x, 0.0}, {x + 10, 0.0}, {x + 10, 10.0}, {x, 10.0}, {x, 0.0}})
                poly->add(makeFloat2d(px, py), 0);
            m_source->addPoly(std::move(poly));
        }
    }

    static std::vector<std::string> items(const QListWidget* Alist) {
        std::vector<std::string> texts;
        for (int i = 0; i < Alist->count(); ++i)
            texts.push_back(Alist->item(i)->text().toStdString());
        return texts;
    }
    static void select(QListWidget* Alist, const char* Atext) {
        // Atext must be in the list, as front() on an empty result is undefined. The selection
        // signal runs the form's frmUpdate, which is why the move buttons react without a further
        // call.
        Alist->findItems(Atext, Qt::MatchExactly).front()->setSelected(true);
    }

    // The default property: relative heights, a density, an end height and one type.
    void setDefault(double Adensity, const std::string& Atypes, const TFloat2d& Arel) {
        auto property = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
        property->setDensity(Adensity);
        // A fixed end height that the tests never edit, so finding 31 in a made property shows
        // that the value passed through the dialog.
        property->setEndHeight(31);
        property->setTypes(Atypes);
        property->setRelHeight(Arel);
        m_source->setPolyProperties(std::move(property));
    }
};

// Round trip of the default property: factors 0.7 and 1.3 are shown as 70 and 130, then edited
// percent values come back as factors while untouched fields keep their values.
TEST_F(TreesPropertyPolyForm, TheDefaultPropertyIsShownAndMadeFromThePercentRows) {
    setDefault(80, "Oak", makeFloat2d(0.7, 1.3));
    TvxPMTreesPropertyPolyForm form(nullptr);
    form.setTreesPolyParameter(*m_source);
    EXPECT_EQ(form.CBproperty->currentIndex(), 0);
    EXPECT_TRUE(form.CBproperty->isEnabled());
    EXPECT_DOUBLE_EQ(form.row(TREES_POLY_ROW_DENSITY)->getDataFloat(), 80);
    EXPECT_DOUBLE_EQ(form.row(TREES_POLY_ROW_ENDHEIGHT)->getDataFloat(), 31);
    EXPECT_EQ(form.row(TREES_POLY_ROW_HEIGHTKIND)->getDataChoice(true), TREES_HEIGHT_RELATIVE);
    // Multiplying 0.7 by 100 in floating point need not give exactly 70, hence the tolerance.
    EXPECT_NEAR(form.row(TREES_POLY_ROW_HEIGHTMIN)->getDataFloat(), 70, 1e-9);
    EXPECT_NEAR(form.row(TREES_POLY_ROW_HEIGHTMAX)->getDataFloat(), 130, 1e-9);
    EXPECT_FALSE(form.row(TREES_POLY_ROW_HEIGHTMIN)->hide);
    EXPECT_TRUE(form.row(TREES_POLY_ROW_HEIGHTFILE)->hide);

    form.row(TREES_POLY_ROW_HEIGHTMIN)->setDataFloat(80, 5);
    form.row(TREES_POLY_ROW_HEIGHTMAX)->setDataFloat(120, 5);
    form.row(TREES_POLY_ROW_DENSITY)->setDataFloat(55, 5);
    form.makeTreesPolyParameter(*m_source);
    // The dialog replaces the property object, so it is fetched again here; the cast also proves
    // that the relative kind was made.
    const auto* made = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight*>(&m_source->getPolyProperties());
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->relHeight().x, 0.8);
    EXPECT_DOUBLE_EQ(made->relHeight().y, 1.2);
    EXPECT_DOUBLE_EQ(made->density(), 55);
    EXPECT_DOUBLE_EQ(made->endHeight(), 31);
    EXPECT_EQ(made->types(), "Oak");
    EXPECT_EQ(made->mode(), TREES_POLY_MODE_FOREST);
}

// The buttons that move types between the lists show their arrows as the text table gives
// them, not marked as texts the table lacks.
TEST_F(TreesPropertyPolyForm, TheMoveButtonsShowTheirArrows) {
    // The captions are translated in the constructor, so no source has to be set.
    TvxPMTreesPropertyPolyForm form(nullptr);
    EXPECT_EQ(form.BmoveType->caption, ">");
    EXPECT_EQ(form.BmoveLibType->caption, "<");
}

TEST_F(TreesPropertyPolyForm, TypeListsOfferBothTablesAndMoveTypes) {
    setDefault(80, "Oak", makeFloat2d(0.75, 1.25));
    TvxPMTreesPropertyPolyForm form(nullptr);
    form.setTreesPolyParameter(*m_source);
    // The group's types the source's table lacks, then the source's own.
    EXPECT_EQ(form.typeslib(), "Oak|Ash|Birch");
    // Oak is already chosen, so the library list holds what remains of "Oak|Ash|Birch".
    EXPECT_EQ(items(form.LBtypes), std::vector<std::string>{"Oak"});
    EXPECT_EQ(items(form.LBtypeslib), (std::vector<std::string>{"Ash", "Birch"}));
    // Both lists are enabled but nothing is selected yet, which is enough to keep the move buttons
    // off.
    EXPECT_FALSE(form.BmoveType->isEnabled());
    EXPECT_FALSE(form.BmoveLibType->isEnabled());

    select(form.LBtypeslib, "Birch");
    EXPECT_TRUE(form.BmoveLibType->isEnabled());
    form.BmoveLibType->event();
    // A chosen type is appended, so Birch follows Oak although the library order would put Ash
    // between them.
    EXPECT_EQ(items(form.LBtypes), (std::vector<std::string>{"Oak", "Birch"}));
    EXPECT_EQ(items(form.LBtypeslib), std::vector<std::string>{"Ash"});

    select(form.LBtypes, "Oak");
    EXPECT_TRUE(form.BmoveType->isEnabled());
    form.BmoveType->event();
    EXPECT_EQ(items(form.LBtypes), std::vector<std::string>{"Birch"});
    // Oak returns ahead of Ash, not at the end, because the library list is rebuilt in the order
    // of typeslib().
    EXPECT_EQ(items(form.LBtypeslib), (std::vector<std::string>{"Oak", "Ash"}));

    select(form.LBtypeslib, "Ash");
    form.BmoveLibType->event();
    form.makeTreesPolyParameter(*m_source);
    // The stored string follows the chosen list: Birch stayed after Oak was removed, and Ash was
    // appended last.
    EXPECT_EQ(m_source->getPolyProperties().types(), "Birch|Ash");
}

TEST_F(TreesPropertyPolyForm, KindAndHeightChoicesShowTheirControls) {
    TvxPMTreesPropertyPolyForm form(nullptr);
    form.setTreesPolyParameter(*m_source);
    form.CBproperty->setCurrentIndex(1);
    // isHidden is asked because the form itself is never shown; isVisible would be false for its
    // children in either state.
    EXPECT_TRUE(form.pv->isHidden());
    EXPECT_TRUE(form.GBtypes->isHidden());
    form.CBproperty->setCurrentIndex(0);
    EXPECT_FALSE(form.pv->isHidden());
    EXPECT_FALSE(form.GBtypes->isHidden());

    // Heights from a point file: a new property of that kind with the file.
    form.row(TREES_POLY_ROW_HEIGHTKIND)->setDataChoice(TREES_HEIGHT_POINTS, true);
    // frmChanged looks at the selected row, so the height-kind row has to be selected for the call
    // below to have an effect.
    form.pv->setSelected(form.row(TREES_POLY_ROW_HEIGHTKIND), false, false);
    form.frmChanged();
    EXPECT_TRUE(form.row(TREES_POLY_ROW_HEIGHTMIN)->hide);
    EXPECT_TRUE(form.row(TREES_POLY_ROW_HEIGHTMAX)->hide);
    EXPECT_FALSE(form.row(TREES_POLY_ROW_HEIGHTFILE)->hide);
    form.row(TREES_POLY_ROW_HEIGHTFILE)->setDataExtendText("points.txt");
    // Switching to a clearing hides the grid but leaves its rows enabled, so the file name is
    // still read into the property below.
    form.CBproperty->setCurrentIndex(1);
    form.makePolyParameter(*m_source, 2);
    const auto* made =
        dynamic_cast<const TvxPMTreesPolyPropertyAbsEndHeight*>(&m_source->getPolyProperties(2));
    // Ends the test here if the cast failed, before the pointer is used.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->filename(), "points.txt");
    EXPECT_EQ(made->mode(), TREES_POLY_MODE_CLEARING);
    // Giving polygon 2 its own property leaves polygon 1 on the default, seen by the same object
    // being returned for both calls.
    EXPECT_EQ(&m_source->getPolyProperties(1), &m_source->getPolyProperties());
}

// A polygon following the default shows it read-only; OK gives the polygon a property of its
// own holding what was shown, not the values a new property is made with.
TEST_F(TreesPropertyPolyForm, OkOnAPolygonFollowingTheDefaultKeepsWhatWasShown) {
    // Values chosen to be told apart from those of a newly constructed property: 42, two types and
    // the factors 0.6 and 1.4.
    setDefault(42, "Oak|Ash", makeFloat2d(0.6, 1.4));
    TvxPMTreesPropertyPolyForm form(nullptr);
    form.setPolyParameter(*m_source, 1);
    EXPECT_FALSE(form.CBproperty->isEnabled());
    EXPECT_FALSE(form.LBtypes->isEnabled());
    EXPECT_FALSE(form.LBtypeslib->isEnabled());
    EXPECT_FALSE(form.BmoveType->isEnabled());
    EXPECT_FALSE(form.BmoveLibType->isEnabled());
    // Covers the six rows with ids 11 to 16, including the height-file row that is hidden for
    // relative heights.
    for (int32_t id = TREES_POLY_ROW_DENSITY; id <= TREES_POLY_ROW_HEIGHTFILE; ++id)
        EXPECT_FALSE(form.row(id)->enable) << id;
    EXPECT_EQ(items(form.LBtypes), (std::vector<std::string>{"Oak", "Ash"}));

    // With the controls disabled, applyProperty writes nothing, so the values checked below come
    // from the copy taken by showProperty.
    form.makePolyParameter(*m_source, 1);
    const TvxPMTreesPolyPropertyInterface& own = m_source->getPolyProperties(1);
    // Different addresses mean that polygon 1 no longer shares the default object, although its
    // values are equal.
    ASSERT_NE(&own, &m_source->getPolyProperties());
    const auto* relative = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight*>(&own);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->mode(), TREES_POLY_MODE_FOREST);
    EXPECT_DOUBLE_EQ(relative->density(), 42);
    EXPECT_DOUBLE_EQ(relative->endHeight(), 31);
    EXPECT_EQ(relative->types(), "Oak|Ash");
    EXPECT_DOUBLE_EQ(relative->relHeight().x, 0.6);
    EXPECT_DOUBLE_EQ(relative->relHeight().y, 1.4);

    // Now the polygon has its own property and may be edited.
    TvxPMTreesPropertyPolyForm again(nullptr);
    // The same call that gave a read-only dialog above now finds a property other than the default
    // and enables the controls.
    again.setPolyParameter(*m_source, 1);
    EXPECT_TRUE(again.CBproperty->isEnabled());
    EXPECT_TRUE(again.row(TREES_POLY_ROW_DENSITY)->enable);
}

// Opens the table dialog from within the form and accepts it there; the change has reached the
// source although this form was never confirmed.
TEST_F(TreesPropertyPolyForm, AConversionTableAppliedInsideCannotBeCancelled) {
    TvxPMTreesPropertyPolyForm form(nullptr);
    form.setTreesPolyParameter(*m_source);
    EXPECT_TRUE(form.BCancel->isEnabled());
    // The first function acts on the table dialog while the second, which opened it, is still
    // waiting in exec.
    uitest::answerModal<TvxPMTreesPropertyTableForm>(
        [](TvxPMTreesPropertyTableForm& Atable) {
            // Two entries, Ash and Birch: the table dialog edits the source's own table, without
            // the group's types.
            EXPECT_EQ(Atable.table().getEntryCount(), 2);
            Atable.table().addEntry("Elm");
            // Ends exec with DIALOG_OK, the result on which the form writes the table to the
            // source and sets its changed flag.
            Atable.BOK->event();
        },
        [&] { form.Btable->event(); });
    EXPECT_TRUE(form.changed());
    EXPECT_FALSE(form.BCancel->isEnabled());
    EXPECT_GT(m_source->table().searchIndex("Elm"), 0);
    // The library string was recomputed after the nested dialog closed; Elm comes last because the
    // source's own types follow the group's.
    EXPECT_EQ(form.typeslib(), "Oak|Ash|Birch|Elm");
}

} // namespace
