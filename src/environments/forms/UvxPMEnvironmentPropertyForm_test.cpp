/*
 * Exercises the dialog that edits one environment node: which rows it shows, which rules it
 * offers, how its working style reaches the node and when nodes are reloaded. A typical test
 * builds nodes, rules or property groups in the fixture's project, fills a form with
 * setEnvironment and then works its rows and buttons. makeEnvironment hands the edits to the node,
 * and finishEnvironment, called after it, reports whether a reload was due and runs it. Counting
 * nodes show which reloads happened, while recorders replace the two sub-editors where the real
 * modal ones are not wanted.
 */
#include "environments/forms/UvxPMEnvironmentPropertyForm.h"

#include <gtest/gtest.h>

#include "EnvironmentFormTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "environments/forms/UvxPMEnvironmentParams.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupTree.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupsForm.h"
#include "environments/forms/UvxPMEnvironmentRulesForm.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <fstream>

using namespace vx;

namespace {

// Nodes that count their reloads.
class TCountingGroup : public TvxPMEnvironmentGroup {
public:
    using TvxPMEnvironmentGroup::TvxPMEnvironmentGroup;
    // Public so that a test can set it back to 0 between cases that share the node.
    int reloads = 0;
    // The base method is not called, so a reload leaves the group as it was and only the count
    // moves.
    void reload() override { ++reloads; }
};

class TCountingShape : public TvxPMEnvironmentImportShape {
public:
    int reloads = 0;
    // Returns 0 without running the base import, so the shape needs no source to load from.
    int32_t reload() override {
        ++reloads;
        return 0;
    }
};

// Stands in for the property-group and rules editors, recording their runs.
class TRecordingEditor {
public:
    // Ainstall takes a new run function and returns the one it replaces. Aedit plays the user's
    // changes: it runs inside each editor call, before the outcome goes back to the dialog.
    explicit TRecordingEditor(TvxPMEnvironmentEditorRun (*Ainstall)(TvxPMEnvironmentEditorRun),
                              std::function<void()> Aedit = {})
        : m_install(Ainstall) {
        // The installed function holds this, so the recorder has to stay at its address until its
        // destructor takes the function out again.
        m_previous = m_install([this, edit = std::move(Aedit)](QWidget* Aowner) {
            owners.push_back(Aowner);
            if (edit)
                edit();
            // Read at the time of the call, so a test can change outcome between two clicks on the
            // same recorder.
            return outcome;
        });
    }
    // Puts back what was installed before. Recorders that overlap must therefore end in the
    // reverse order of their creation, which block scopes give for free.
    ~TRecordingEditor() { m_install(std::move(m_previous)); }
    // A copy would restore the previous function a second time, while the installed one still
    // recorded into the original.
    TRecordingEditor(const TRecordingEditor&) = delete;
    TRecordingEditor& operator=(const TRecordingEditor&) = delete;

    // The tests give two flags: {false, false} keeps the dialog's group list, {true, false}
    // refreshes it, and {true, true} from the rules editor also leads to a reload.
    TvxPMEnvironmentEditorOutcome outcome;
    // One entry per run, so the size is the number of times the editor was opened.
    std::vector<QWidget*> owners;

private:
    TvxPMEnvironmentEditorRun (*m_install)(TvxPMEnvironmentEditorRun);
    TvxPMEnvironmentEditorRun m_previous;
};

class PropertyDialog : public test::TEnvironmentFormTest {
protected:
    // The root takes ownership of the node. The returned pointer is for looking at it and stays
    // valid only while the tree keeps the node.
    template <class T, class... Args>
    T* addNode(Args&&... Aargs) {
        auto node = std::make_unique<T>(std::forward<Args>(Aargs)...);
        // Taken before the move, after which node is empty.
        T* added = node.get();
        environments().getRoot().addEnvironment(std::move(node));
        return added;
    }
    std::vector<std::string> ruleItems(const TvxPMEnvironmentPropertyForm& Aform) {
        std::vector<std::string> items;
        for (int i = 0; i < Aform.CBrule->count(); ++i)
            items.push_back(Aform.CBrule->itemText(i).toStdString());
        return items;
    }
};

// The last two cases use the same import group: the name row follows the editname flag, whereas
// the rule row follows the kind of the node.
TEST_F(PropertyDialog, NameAndRuleRowsByNodeKind) {
    auto* user = addNode<TvxPMEnvironmentGroup>(nullptr, "Mine");
    auto* shapes = addNode<TvxPMEnvironmentGroupImportShape>();
    shapes->setName("Plots");
    const struct {
        const char* what;
        TvxPMEnvironmentInterface* node;
        bool editname, nameShown, ruleShown;
    } cases[] = {
        {"the environments folder", &environments().getRoot(), false, false, false},
        {"a user group", user, true, true, false},
        {"an import group", shapes, true, true, true},
        {"an import group without its name", shapes, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.setEnvironment(c.node, c.editname);
        // The form is never shown here, so isVisible() would be false for all its children;
        // isHidden() tells only whether the row itself was hidden.
        EXPECT_EQ(!form.STname->isHidden(), c.nameShown);
        EXPECT_EQ(!form.Sname->isHidden(), c.nameShown);
        EXPECT_EQ(!form.STrule->isHidden(), c.ruleShown);
        EXPECT_EQ(!form.CBrule->isHidden(), c.ruleShown);
        EXPECT_EQ(!form.BRules->isHidden(), c.ruleShown);
        if (c.nameShown) {
            EXPECT_EQ(form.Sname->text().toStdString(), c.node->getNameProperty());
        }
        EXPECT_TRUE(form.BCancel->isEnabled());
    }
}

// Of four rules and a folder, Wheat and Road have conditions and stay out of the list. Water has
// one too, but is offered because it is the group's present rule root.
TEST_F(PropertyDialog, TheRuleChoiceListsGroupsCatchAllsAndTheGroupsOwnRule) {
    TvxPMEnvironmentRuleGroup& rules = environments().getRules();
    auto folder = std::make_unique<TvxPMEnvironmentRuleGroup>("Land");
    TvxPMEnvironmentRuleGroup* land = folder.get();
    rules.addRule(std::move(folder));
    land->addRule(test::makeRule("Wheat", {"[USE] = 'wheat'"}, nullptr));
    // addRule returns the index that getRule takes, which is how the test gets a pointer after
    // giving the rule away.
    TvxPMEnvironmentRuleInterface* rest = land->getRule(land->addRule(test::makeRule("Rest", {}, nullptr)));
    TvxPMEnvironmentRuleInterface* water =
        rules.getRule(rules.addRule(test::makeRule("Water", {"[USE] = 'water'"}, nullptr)));
    rules.addRule(test::makeRule("Road", {"[USE] = 'road'"}, nullptr));
    auto* shapes = addNode<TvxPMEnvironmentGroupImportShape>();
    shapes->setRuleroot(water);

    TvxPMEnvironmentPropertyForm form(nullptr);
    form.setEnvironment(shapes, true);
    // Item 0 stands for no rule, then come Land (1), Rest (2) and Water (3): a folder goes before
    // the rules inside it, and those before the folder's next sibling.
    const std::vector<std::string> expected = {resourceText(TEXT_ENVPRP_NO_RULE), land->getNamePath(),
                                               rest->getNamePath(), water->getNamePath()};
    EXPECT_EQ(ruleItems(form), expected);
    EXPECT_EQ(form.CBrule->currentIndex(), 3) << "a rule that is neither a group nor catch-all";
    EXPECT_EQ(form.ruleAt(3), water);

    // Choosing another rule asks for a reload and becomes the group's rule root on OK.
    form.CBrule->setCurrentIndex(1);
    // Called by hand after the index is set. The second form below leaves this call out, and
    // makeEnvironment still takes over its choice.
    form.frmAction(form.CBrule);
    form.makeEnvironment();
    EXPECT_EQ(shapes->getRuleroot(), land);
    TvxPMEnvironmentPropertyForm again(nullptr);
    again.setEnvironment(shapes, true);
    // A fresh form must find the stored rule root again; Land is the first rule in the list, hence
    // 1.
    EXPECT_EQ(again.CBrule->currentIndex(), 1);
    again.CBrule->setCurrentIndex(0);
    again.makeEnvironment();
    EXPECT_EQ(shapes->getRuleroot(), &rules) << "no rule of its own: the project's rules";
}

// The blocks build on each other: the node gets a tag, then a fill colour, is left alone once, and
// finally loses both. Their order cannot be changed.
TEST_F(PropertyDialog, MakeEnvironmentHandsTheWorkingStyleOver) {
    auto* node = addNode<TvxPMEnvironmentGroup>(nullptr, "Fields");
    {
        // A node without values takes the working copy itself.
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.setEnvironment(node, true);
        // Fetched before makeEnvironment, because afterwards the form no longer holds it.
        TvxPMEnvironmentProperty* working = form.workingProperty();
        TParamViewEntry* tagged = form.params().row(ENVPRP_ROW_TAG_DEFINED);
        tagged->setDataBool(true);
        test::enter(*form.pv, tagged);
        form.Sname->setText("Acres");
        form.makeEnvironment();
        // Comparing pointers proves that the object itself moved to the node and was not copied.
        // The form's pointer must then be null, so that the style has a single owner.
        EXPECT_EQ(node->getProperties(), working);
        EXPECT_EQ(form.workingProperty(), nullptr);
        EXPECT_EQ(node->getName(), "Acres");
    }
    // Kept to show in the next two blocks that the node's style object stays the same one.
    TvxPMEnvironmentProperty* own = node->getProperties();
    {
        // A node with values gets the working copy's values into them.
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.setEnvironment(node, true);
        // With values already present, the form edits a separate copy, so nothing reaches the node
        // before makeEnvironment.
        EXPECT_NE(form.workingProperty(), own);
        // Ticking row 323 shows up below as a definition of ENVPROP_FILLCOLOR.
        TParamViewEntry* fill = form.params().row(323);
        fill->setDataBool(true);
        test::enter(*form.pv, fill);
        form.makeEnvironment();
        EXPECT_EQ(node->getProperties(), own);
        EXPECT_TRUE(own->hasDefinition(ENVPROP_FILLCOLOR));
        // The tag comes from the first block: handing over the fill colour must not drop what was
        // already defined.
        EXPECT_TRUE(own->hasDefinition(ENVPROP_TAG));
    }
    {
        // An unchanged working copy leaves the node alone.
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.setEnvironment(node, false);
        form.makeEnvironment();
        EXPECT_EQ(node->getProperties(), own);
        EXPECT_EQ(node->getName(), "Acres");
    }
    {
        // Unticking every box removes the own values.
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.setEnvironment(node, true);
        // Exactly the two boxes ticked in the earlier blocks; with either one left ticked, the
        // node would still have a value of its own and keep its style.
        for (int32_t id : {ENVPRP_ROW_TAG_DEFINED, 323}) {
            TParamViewEntry* box = form.params().row(id);
            box->setDataBool(false);
            test::enter(*form.pv, box);
        }
        form.makeEnvironment();
        EXPECT_EQ(node->getProperties(), nullptr);
    }
}

TEST_F(PropertyDialog, FinishEnvironmentReloadsWhatTheChangesMadeStale) {
    auto* group = addNode<TCountingGroup>(nullptr, "Group");
    auto* leaf = addNode<TCountingShape>();
    auto* other = addNode<test::TTestLeaf>("Drawn");
    // Sets the range kind to a rectangle, the one change these cases use to make a node stale.
    const auto changeRange = [](TvxPMEnvironmentPropertyForm& Aform) {
        TParamViewEntry* kind = Aform.params().row(RANGE_ROW_KIND);
        kind->setDataChoice(RANGE_RECTANGLE, true);
        test::enter(*Aform.pv, kind);
    };
    // change and canceled are the input; result and the two counters are what finishEnvironment
    // must return and cause. A changed range on the drawn leaf reloads nothing and gives false.
    const struct {
        const char* what;
        TvxPMEnvironmentInterface* node;
        bool change, canceled, result;
        int groupReloads, leafReloads;
    } cases[] = {
        {"a group's range", group, true, false, true, 1, 0},
        {"an import's range", leaf, true, false, true, 0, 1},
        {"a drawn leaf's range", other, true, false, false, 0, 0},
        {"nothing changed", group, false, false, false, 0, 0},
        {"cancelled", leaf, true, true, false, 0, 0},
    };
    // The nodes live through all cases. "Nothing changed" opens the group that already got a
    // rectangle in the first case, so it also shows that a range being present is no reason to
    // reload; only a change is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        group->reloads = 0;
        leaf->reloads = 0;
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.setEnvironment(c.node, true);
        if (c.change)
            changeRange(form);
        // A cancelled dialog skips the hand-over, so finishEnvironment finds no change made to the
        // node.
        if (!c.canceled)
            form.makeEnvironment();
        EXPECT_EQ(form.finishEnvironment(c.canceled), c.result);
        EXPECT_EQ(group->reloads, c.groupReloads);
        EXPECT_EQ(leaf->reloads, c.leafReloads);
    }
}

// The edited node is neither of the two counting ones, so a count of 1 in both shows that the
// reload covers the tree and not just the dialog's own node.
TEST_F(PropertyDialog, CancellingAfterTheRulesAskedForAReloadStillReloadsTheTree) {
    auto* group = addNode<TCountingGroup>(nullptr, "Group");
    auto* leaf = addNode<TCountingShape>();
    auto* shapes = addNode<TvxPMEnvironmentGroupImportShape>();
    TRecordingEditor rules(&setRulesEditor);
    rules.outcome = {true, true};
    TvxPMEnvironmentPropertyForm form(nullptr);
    form.setEnvironment(shapes, true);
    form.BRules->event();
    // Has to stop the test on failure, since owners[0] is read next.
    ASSERT_EQ(rules.owners.size(), 1u);
    EXPECT_EQ(rules.owners[0], &form);
    // The flag for cancelling is true, yet the reload runs: cancelling the dialog does not take
    // back what the rules editor has done to the project.
    EXPECT_TRUE(form.finishEnvironment(true));
    EXPECT_EQ(group->reloads, 1);
    EXPECT_EQ(leaf->reloads, 1);
}

TEST_F(PropertyDialog, TheGroupAndRuleEditorsRefreshTheChoices) {
    TvxPMEnvironmentPropertyGroups& groups = environments().getGroupProperties();
    TvxPMEnvironmentRuleGroup& rules = environments().getRules();
    // A rule group is offered whether or not it is chosen, so Water's place in the list does not
    // depend on the rule root.
    TvxPMEnvironmentRuleInterface* water =
        rules.getRule(rules.addRule(std::make_unique<TvxPMEnvironmentRuleGroup>("Water")));
    auto* shapes = addNode<TvxPMEnvironmentGroupImportShape>();
    shapes->setRuleroot(water);
    TvxPMEnvironmentPropertyForm form(nullptr);
    form.setEnvironment(shapes, true);
    TParamViewEntry* choice = form.params().row(ENVPRP_ROW_GROUP_CHOICE);
    const std::string none = resourceText(TEXT_ENVPRP_NO_GROUP);
    // Without property groups the list is the "no group" text alone; further names follow it,
    // separated by line feeds.
    EXPECT_EQ(choice->getChoices(), none);

    {
        // The edit runs at each click, so the two clicks below add two groups of the same name.
        TRecordingEditor editor(&setPropertyGroupsEditor, [&] {
            groups.addGroup(std::make_unique<TvxPMEnvironmentPropertyGroup>("Forest"));
        });
        editor.outcome = {false, false};
        form.BGroups->event();
        EXPECT_EQ(choice->getChoices(), none) << "an unchanged list is kept";
        editor.outcome = {true, false};
        form.BGroups->event();
        // The first Forest was added while the editor reported no change, so it appears only now,
        // together with the second.
        EXPECT_EQ(choice->getChoices(), none + "\nForest\nForest");
        // A changed list of groups refreshes the choice but does not by itself ask for a reload.
        EXPECT_FALSE(form.finishEnvironment(true));
    }
    {
        // The rules editor adds a rule group in front; the chosen rule stays chosen.
        TRecordingEditor editor(&setRulesEditor, [&] {
            rules.insertRule(0, std::make_unique<TvxPMEnvironmentRuleGroup>("Fields"));
            groups.addGroup(std::make_unique<TvxPMEnvironmentPropertyGroup>("Meadow"));
        });
        // Fields moves Water from item 1 to item 2, which makes three items with "no rule". The
        // group choice is read anew as well, because Meadow was added during the same run.
        form.BRules->event();
        ASSERT_EQ(form.CBrule->count(), 3);
        // Compared by rule and not by index, since keeping the old index 1 would now select
        // Fields.
        EXPECT_EQ(form.ruleAt(form.CBrule->currentIndex()), water);
        EXPECT_NE(choice->getChoices().find("Meadow"), std::string::npos);
    }
    {
        // The chosen rule deleted: the first item.
        TRecordingEditor editor(&setRulesEditor, [&] { rules.deleteRule(water, true); });
        // The edit deletes the rule, so water must not be used from here on.
        form.BRules->event();
        EXPECT_EQ(form.CBrule->currentIndex(), 0);
        // Item 0 has no rule behind it; that null is how "no rule" is told from a real choice.
        EXPECT_EQ(form.ruleAt(0), nullptr);
    }
}

TEST_F(PropertyDialog, TheGroupsButtonRunsThePropertyGroupEditor) {
    // The range button takes its rectangle from the sectors, so the project needs some before it
    // is pressed.
    test::addTwoSectors(m_project->getSectors());
    TvxPMEnvironmentPropertyGroups& groups = environments().getGroupProperties();
    TvxPMEnvironmentPropertyGroup* forest =
        groups.getGroup(groups.addGroup(std::make_unique<TvxPMEnvironmentPropertyGroup>("Forest")));
    auto* group = addNode<TCountingGroup>(nullptr, "Group");
    TvxPMEnvironmentPropertyForm form(nullptr);
    form.setEnvironment(group, true);
    TParamViewEntry* choice = form.params().row(ENVPRP_ROW_GROUP_CHOICE);
    const std::string none = resourceText(TEXT_ENVPRP_NO_GROUP);
    ASSERT_EQ(choice->getChoices(), none + "\nForest");

    // Nothing installed: the button opens the editor over the dialog.
    QWidget* owner = nullptr;
    // The second function opens the modal editor and does not return until the first, run on the
    // shown editor, has pressed OK.
    uitest::answerModal<TvxPMEnvironmentPropertyGroupsForm>(
        [&](TvxPMEnvironmentPropertyGroupsForm& Aeditor) {
            owner = Aeditor.parentWidget();
            Aeditor.buttonsman->event(PGROUPS_NEW);
            Aeditor.BOK->event();
        },
        [&] { form.BGroups->event(); });
    EXPECT_EQ(owner, &form);
    ASSERT_EQ(groups.getGroupCount(), 2);
    // The new group is offered at once, in name order.
    EXPECT_EQ(choice->getChoices(), none + "\nForest\n" + resourceText(TEXT_PGROUPS_NEW_NAME));
    EXPECT_FALSE(form.finishEnvironment(true));

    // A range given to a group in the editor rebuilds the whole tree, even when the dialog is
    // cancelled.
    uitest::answerModal<TvxPMEnvironmentPropertyGroupsForm>(
        [&](TvxPMEnvironmentPropertyGroupsForm& Aeditor) {
            // The range button works on the selected group, so Forest has to be selected first.
            Aeditor.TVman->setSelected(Aeditor.tree().getEntry(forest), false, true, false);
            Aeditor.buttonspv->event(PGROUPS_RANGE);
            Aeditor.BOK->event();
        },
        [&] { form.BGroups->event(); });
    EXPECT_EQ(forest->getRange().m_defined, RANGE_RECTANGLE);
    EXPECT_TRUE(form.finishEnvironment(true));
    // One reload in all: the finishEnvironment call after the first editor run returned false and
    // reloaded nothing.
    EXPECT_EQ(group->reloads, 1);
}

// Nothing installed: the rules button opens the rules editor over the dialog; a rule group
// made there is offered at once, and the chosen rule stays chosen.
TEST_F(PropertyDialog, TheRulesButtonRunsTheRulesEditor) {
    TvxPMEnvironmentRuleGroup& rules = environments().getRules();
    TvxPMEnvironmentRuleInterface* water =
        rules.getRule(rules.addRule(std::make_unique<TvxPMEnvironmentRuleGroup>("Water")));
    auto* shapes = addNode<TvxPMEnvironmentGroupImportShape>();
    shapes->setRuleroot(water);
    TvxPMEnvironmentPropertyForm form(nullptr);
    form.setEnvironment(shapes, true);
    const int before = form.CBrule->count();
    QWidget* owner = nullptr;
    uitest::answerModal<TvxPMEnvironmentRulesForm>(
        [&](TvxPMEnvironmentRulesForm& Aeditor) {
            owner = Aeditor.parentWidget();
            Aeditor.buttonsman->event(RULES_CMD_NEW_RULE);
            Aeditor.BOK->event();
        },
        [&] { form.BRules->event(); });
    EXPECT_EQ(owner, &form);
    EXPECT_EQ(rules.getRulesCount(), 2);
    // Compared by rule, as a rule made in the editor may shift the items.
    EXPECT_EQ(form.ruleAt(form.CBrule->currentIndex()), water);
    EXPECT_GE(form.CBrule->count(), before);
}

// Made larger, the dialog gives the room to its fields and its grid: the labels' column and
// the buttons below the grid keep their width. The button that sets the range to the project
// area shows the range symbol of the program's symbols.
TEST_F(PropertyDialog, AGrownDialogWidensItsFieldsAndGridAndTheRangeButtonShowsItsSymbol) {
    auto* shapes = addNode<TvxPMEnvironmentGroupImportShape>();
    TvxPMEnvironmentPropertyForm form(nullptr);
    // The symbol strip stands in as squares of distinct colours.
    form.IL1.clear(16);
    // 37 and 360 have no common factor, so indexes below 360 each get their own hue: index 73
    // gives 2701 % 360 = 181. A colour found in the button therefore names one symbol.
    const auto colour = [](int Aindex) { return QColor::fromHsv((Aindex * 37) % 360, 255, 220); };
    for (int i = 0; i < 130; ++i)
        form.IL1.add(uitest::symbol(colour(i)));
    form.setEnvironment(shapes, true);
    form.resize(420, 540);
    form.show();
    // Layouts are applied through events, so geometry read before this could be out of date. The
    // same holds after the second resize.
    QApplication::processEvents();
    const QRect name = form.Sname->geometry();
    const QRect grid = form.pv->geometry();
    const int groups = form.BGroups->width();
    const int rules = form.BRules->width();
    form.resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(form.Sname->x(), name.x());
    // The dialog grows by 900 - 420 = 480 in width and 700 - 540 = 160 in height, and fields and
    // grid must take up all of it.
    EXPECT_EQ(form.Sname->width(), name.width() + 480);
    EXPECT_EQ(form.CBrule->width(), name.width() + 480);
    EXPECT_EQ(form.pv->width(), grid.width() + 480);
    EXPECT_EQ(form.pv->height(), grid.height() + 160);
    EXPECT_EQ(form.BGroups->width(), groups);
    EXPECT_EQ(form.BRules->width(), rules);

    // Counts the pixels that have exactly symbol 73's colour. A square of 14 by 14, 196 pixels, is
    // enough, which leaves room for drawing at the symbol's edges.
    const QImage cut = uitest::grabbed(*form.BCut);
    int symbolPixels = 0;
    for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x)
            symbolPixels += cut.pixel(x, y) == colour(73).rgb() ? 1 : 0;
    EXPECT_GE(symbolPixels, 14 * 14);
}

TEST_F(PropertyDialog, TheFormStateIsKept) {
    const std::string state = m_dir.path() + "/dlgparam.xml";
    {
        // The inner block destroys the form before the file is read, so state written on
        // destruction is included.
        TvxPMEnvironmentPropertyForm form(nullptr);
        form.resize(640, 700);
    }
    std::ifstream in(state);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("vxPMEnvironmentPropertyForm"), std::string::npos);
    TvxPMEnvironmentPropertyForm again(nullptr);
    EXPECT_EQ(again.width(), 640);
}

} // namespace
