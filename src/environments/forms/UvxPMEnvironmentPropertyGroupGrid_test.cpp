#include "environments/forms/UvxPMEnvironmentPropertyGroupGrid.h"

#include <gtest/gtest.h>

#include "EnvironmentFormTestSupport.h"
#include "core/UTrustee.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupTree.h"
#include "environments/range/UvxPMRange.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cctype>

using namespace vx;

namespace {

// The property-group editor as the program opens it: nothing installed, so its grid is the
// group page.
class PropertyGroupGrid : public test::TEnvironmentFormTest {
protected:
    TvxPMEnvironmentPropertyGroup* m_a = addGroup("A");
    TvxPMEnvironmentPropertyGroup* m_b = addGroup("B");

    TvxPMEnvironmentPropertyGroup* addGroup(const std::string& Aname) {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>(Aname);
        TvxPMEnvironmentPropertyGroup* made = group.get();
        environments().getGroupProperties().addGroup(std::move(group));
        return made;
    }

    static TParamViewEntry* row(TvxPMEnvironmentPropertyGroupsForm& Aform, int32_t Aid) {
        return Aform.PV->root()->search(Aid, true);
    }

    static void select(TvxPMEnvironmentPropertyGroupsForm& Aform, TvxPMEnvironmentPropertyGroup* Agroup) {
        Aform.TVman->setSelected(Aform.tree().getEntry(Agroup), false, true, false);
    }

    // Clicks the row's value, which opens its edit box, selects the box's text with Ctrl+A and
    // types Atext key by key.
    static void type(TParamViewOwn& Apv, TParamViewEntry* Arow, const std::string& Atext) {
        ASSERT_TRUE(TParamViewOwn::isShown(Arow)) << "row " << Arow->id;
        const int32_t top = Apv.getEntryTop(Arow);
        uitest::click(&Apv, QPoint(Apv.split() + 20, top + Apv.lineheight() / 2));
        ASSERT_EQ(Apv.control(), Apv.edit()) << "row " << Arow->id;
        QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
        QApplication::sendEvent(Apv.edit(), &all);
        for (const char ch : Atext) {
            QKeyEvent key(QEvent::KeyPress, std::toupper(static_cast<unsigned char>(ch)), Qt::NoModifier,
                          QString(QChar(ch)));
            QApplication::sendEvent(Apv.edit(), &key);
        }
    }
};

TEST_F(PropertyGroupGrid, EditsInTheGridLandInTheGroupTheyWereMadeIn) {
    test::addTwoSectors(m_project->getSectors());
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    test::showGrid(form, *form.PV);
    // Nothing selected: the grid shows no row.
    EXPECT_FALSE(TParamViewOwn::isShown(row(form, ENVPRP_ROW_GROUP_NAME)));

    select(form, m_a);
    EXPECT_EQ(row(form, ENVPRP_ROW_GROUP_NAME)->getDataText(), "A");
    // A new name reaches the group and its entry while it is typed; the edit box stays open.
    type(*form.PV, row(form, ENVPRP_ROW_GROUP_NAME), " dummy ");
    EXPECT_EQ(form.PV->control(), form.PV->edit());
    EXPECT_EQ(m_a->getName(), " dummy ");
    EXPECT_TRUE(m_a->getDummy());
    EXPECT_EQ(form.tree().getEntry(m_a)->text, " dummy ");
    EXPECT_TRUE(form.updategroups());
    // A value stays in the working copy until another group is selected.
    test::tick(*form.PV, row(form, 329));
    type(*form.PV, row(form, 3210), "50");
    EXPECT_EQ(form.workingCopy().getValue(ENVPROP_FILLTRANSPARENCY), 128);
    EXPECT_FALSE(m_a->hasDefinition(ENVPROP_FILLTRANSPARENCY));

    select(form, m_b);
    EXPECT_EQ(m_a->getValue(ENVPROP_FILLTRANSPARENCY), 128);
    EXPECT_EQ(m_a->getName(), " dummy ");
    EXPECT_FALSE(m_b->hasDefinition(ENVPROP_FILLTRANSPARENCY));
    EXPECT_EQ(m_b->getName(), "B");
    // Neither a new name nor a colour value splits the environments anew.
    EXPECT_FALSE(form.needreload());
    EXPECT_EQ(row(form, ENVPRP_ROW_GROUP_NAME)->getDataText(), "B");
    EXPECT_FALSE(row(form, 329)->getDataBool());
    EXPECT_FALSE(TParamViewOwn::isShown(row(form, 3210)));

    // The range button gives B the sectors' box; closing writes it and asks for a reload.
    form.buttonspv->event(PGROUPS_RANGE);
    EXPECT_FALSE(m_b->hasDefinition(ENVPROP_RANGE));
    EXPECT_EQ(row(form, RANGE_ROW_KIND)->getDataChoice(true), RANGE_RECTANGLE);
    uitest::answerModal<TvxPMEnvironmentPropertyGroupsForm>(
        [](TvxPMEnvironmentPropertyGroupsForm& Ashown) { Ashown.BOK->event(); }, [&] { form.ShowModal(); });
    ASSERT_TRUE(m_b->hasDefinition(ENVPROP_RANGE));
    const TvxPMRange& range = m_b->getRange();
    EXPECT_EQ(range.m_defined, RANGE_RECTANGLE);
    EXPECT_DOUBLE_EQ(range.m_rectangle.min.x, 4499990);
    EXPECT_DOUBLE_EQ(range.m_rectangle.max.y, 5800007);
    EXPECT_TRUE(form.needreload());
    EXPECT_FALSE(m_a->hasDefinition(ENVPROP_RANGE));
}

TEST_F(PropertyGroupGrid, ARangeKindChosenInTheGridAsksForAReload) {
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    test::showGrid(form, *form.PV);
    select(form, m_b);
    TParamViewEntry* kind = row(form, RANGE_ROW_KIND);
    uitest::click(form.PV,
                  QPoint(form.PV->split() + 20, form.PV->getEntryTop(kind) + form.PV->lineheight() / 2));
    ASSERT_EQ(form.PV->control(), form.PV->combo());
    form.PV->combo()->setCurrentIndex(RANGE_RECTANGLE);
    EXPECT_FALSE(form.needreload());
    select(form, m_a);
    EXPECT_EQ(m_b->getRange().m_defined, RANGE_RECTANGLE);
    EXPECT_TRUE(form.needreload());
    EXPECT_FALSE(m_a->hasDefinition(ENVPROP_RANGE));
}

} // namespace
