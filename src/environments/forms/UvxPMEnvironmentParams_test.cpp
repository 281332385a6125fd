/*
 * Drives the two pages without the dialog. The tests bind a page to a style or group with
 * setProperty and, to imitate an edit, set a grid row and pass it to changedData. The results are
 * then read from the node, from the group or from the rows themselves. For the node page,
 * setEnvironment comes before setProperty, because setProperty is the call that fills the rows.
 */
#include "environments/forms/UvxPMEnvironmentParams.h"

#include <gtest/gtest.h>

#include "EnvironmentFormTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

#include <QWidget>

#include <functional>

using namespace vx;

namespace {

// The window must be declared before the grid, whose initialiser takes its address. Groups added
// here belong to the project, so the tests hold plain pointers to them.
class Pages : public test::TEnvironmentFormTest {
protected:
    QWidget m_window;
    TParamViewOwn* m_pv = new TParamViewOwn(&m_window);

    // A property group of the project.
    TvxPMEnvironmentPropertyGroup* addGroup(const std::string& Aname, bool Aactive = true) {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>(Aname);
        group->setActive(Aactive);
        TvxPMEnvironmentPropertyGroups& groups = environments().getGroupProperties();
        // The unique_ptr is empty after the move, so the pointer is fetched back from the
        // project's list.
        return groups.getGroup(groups.addGroup(std::move(group)));
    }
};

// One page is reused for five kinds of node, so the test also shows that visibility is worked out
// anew for each: after the two shape imports the row must go away again.
TEST_F(Pages, ThePointSizeRowIsOnlyForShapeImports) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<TvxPMEnvironmentInterface>()> make;
        bool shown;
    } cases[] = {
        {"shape file", [] { return std::make_unique<TvxPMEnvironmentImportShape>(); }, true},
        {"shape group", [] { return std::make_unique<TvxPMEnvironmentGroupImportShape>(); }, true},
        {"user group", [] { return std::make_unique<TvxPMEnvironmentGroup>(nullptr, "Mine"); }, false},
        {"land-use data", [] { return std::make_unique<TvxPMEnvironmentGroupImportADV>(); }, false},
        {"child environment", [] { return std::make_unique<test::TTestLeaf>("Child"); }, false},
    };
    TvxPMEnvironmentParams params(&m_window, m_pv);
    TvxPMEnvironmentProperty style;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TvxPMEnvironmentInterface> node = c.make();
        params.setEnvironment(node.get());
        params.setProperty(&style);
        EXPECT_EQ(!params.row(ENVPRP_ROW_POINTSIZE)->hide, c.shown);
    }
}

TEST_F(Pages, APointSizeReadsFromTheProjectFileAndWritesIntoTheImport) {
    // The point size as a project file stores it, read back by a new import.
    TvxPMEnvironmentImportShape stored;
    stored.setPointsize(2.5);
    TXMLTag tag("environment");
    stored.save(tag);
    TvxPMEnvironmentImportShape shape;
    shape.load(tag);
    ASSERT_DOUBLE_EQ(shape.getPointsize(), 2.5);

    TvxPMEnvironmentParams params(&m_window, m_pv);
    TvxPMEnvironmentProperty style;
    params.setEnvironment(&shape);
    params.setProperty(&style);
    TParamViewEntry* size = params.row(ENVPRP_ROW_POINTSIZE);
    EXPECT_DOUBLE_EQ(size->getDataFloat(), 2.5);
    EXPECT_EQ(size->getDataDigits(), 5);
    size->setDataFloat(4.25, 5);
    // Makes the call that the dialog makes from the grid's change event.
    params.changedData(size);
    EXPECT_DOUBLE_EQ(shape.getPointsize(), 4.25);
    EXPECT_TRUE(params.needreload());
    EXPECT_FALSE(style.getChanged()) << "the point size goes to the node, not to its style";
}

// Two groups share the name Alpha, so only the position can tell them apart. Beta is added first
// to prove that the choice is sorted and does not follow the order of adding.
TEST_F(Pages, TheGroupChoiceOffersActiveGroupsAndTakesTheChosenPosition) {
    TvxPMEnvironmentPropertyGroup* beta = addGroup("Beta");
    TvxPMEnvironmentPropertyGroup* first = addGroup("Alpha");
    addGroup("Hidden", false);
    TvxPMEnvironmentPropertyGroup* second = addGroup("Alpha");
    TvxPMEnvironmentGroup node(nullptr, "Fields");
    TvxPMEnvironmentProperty style;
    TvxPMEnvironmentParams params(&m_window, m_pv);
    params.setEnvironment(&node);
    params.setProperty(&style);
    TParamViewEntry* choice = params.row(ENVPRP_ROW_GROUP_CHOICE);
    const std::string none = resourceText(TEXT_ENVPRP_NO_GROUP);
    EXPECT_EQ(choice->getChoices(), none + "\nAlpha\nAlpha\nBeta");
    EXPECT_EQ(choice->getDataChoice(true), 0);
    EXPECT_TRUE(choice->hide) << "no group used";

    // The user switches the group on and picks each item in turn.
    TParamViewEntry* uses = params.row(ENVPRP_ROW_USES_GROUP);
    uses->setDataBool(true);
    params.changedData(uses);
    EXPECT_FALSE(choice->hide);
    EXPECT_EQ(node.getGroupProperties(), nullptr);
    // Which Alpha comes first is not assumed but read from the sorted list. Hidden sorts after
    // Beta, so leaving it out of the choice does not shift items 1 to 3, and they match the
    // positions in this list.
    const std::unique_ptr<TvxPMGroups> sorted = environments().getGroupProperties().getSortedGroups();
    ASSERT_EQ(sorted->getGroup(1)->getName(), "Alpha");
    const struct {
        int32_t item;
        TvxPMEnvironmentPropertyGroup* group;
    } picks[] = {{3, beta}, {1, sorted->getGroup(1)}, {2, sorted->getGroup(2)}, {0, nullptr}};
    // The last pick, item 0, checks that "none" takes the group away again after item 2 has set
    // one.
    for (const auto& p : picks) {
        choice->setDataChoice(p.item, true);
        params.changedData(choice);
        EXPECT_EQ(node.getGroupProperties(), p.group) << p.item;
    }
    // Both groups of the same name can be chosen and are shown at their own place.
    for (TvxPMEnvironmentPropertyGroup* group : {first, second}) {
        node.setGroupProperties(group);
        // The group was set on the node directly, so the page has to be bound again to read it.
        params.setProperty(&style);
        const int32_t item = choice->getDataChoice(true);
        ASSERT_GE(item, 1);
        EXPECT_EQ(sorted->getGroup(item), group);
        EXPECT_TRUE(uses->getDataBool());
    }
    EXPECT_FALSE(params.needreload()) << "choosing a group does not ask for a reload";
}

TEST_F(Pages, SwitchingTheGroupOffDropsItAtOnce) {
    TvxPMEnvironmentPropertyGroup* group = addGroup("Forest");
    TvxPMEnvironmentGroup node(nullptr, "Fields");
    node.setGroupProperties(group);
    TvxPMEnvironmentProperty style;
    TvxPMEnvironmentParams params(&m_window, m_pv);
    params.setEnvironment(&node);
    params.setProperty(&style);
    TParamViewEntry* uses = params.row(ENVPRP_ROW_USES_GROUP);
    TParamViewEntry* choice = params.row(ENVPRP_ROW_GROUP_CHOICE);
    EXPECT_TRUE(uses->getDataBool());
    EXPECT_EQ(choice->getDataChoiceText(), "Forest");

    uses->setDataBool(false);
    params.changedData(uses);
    EXPECT_EQ(node.getGroupProperties(), nullptr);
    EXPECT_TRUE(choice->hide);
    EXPECT_TRUE(params.needreload());

    // Switching on again does not bring Forest back: the choice starts at "none" and the node
    // stays without a group until an item is picked.
    uses->setDataBool(true);
    params.changedData(uses);
    EXPECT_EQ(choice->getDataChoice(true), 0);
    EXPECT_FALSE(choice->hide);
    EXPECT_EQ(node.getGroupProperties(), nullptr);
}

TEST_F(Pages, TheGroupPageRenamesAndMakesDummies) {
    TvxPMEnvironmentPropertyGroup group("Forest");
    // Clears the change mark so that getChanged() below can only be true because of the rename.
    group.setUnChanged();
    TvxPMEnvironmentPropertyGroupParams params(&m_window, m_pv);
    params.setProperty(&group);
    TParamViewEntry* name = params.row(ENVPRP_ROW_GROUP_NAME);
    EXPECT_EQ(name->getDataText(), "Forest");
    EXPECT_FALSE(params.renamed());
    // The blanks stay in the name, yet the group still counts as a dummy.
    name->setDataText(" dummy ");
    params.changedData(name);
    EXPECT_EQ(group.getName(), " dummy ");
    EXPECT_TRUE(group.getDummy());
    EXPECT_TRUE(group.getChanged());
    EXPECT_TRUE(params.renamed());
    // Cleared so that the last check shows that a style row leaves the flag alone.
    params.setRenamed(false);
    // Other rows still edit the style.
    TParamViewEntry* tagged = params.row(ENVPRP_ROW_TAG_DEFINED);
    tagged->setDataBool(true);
    params.changedData(tagged);
    EXPECT_TRUE(group.hasDefinition(ENVPROP_TAG));
    EXPECT_FALSE(params.renamed());
}

} // namespace
