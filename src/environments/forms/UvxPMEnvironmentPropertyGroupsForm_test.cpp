#include "environments/forms/UvxPMEnvironmentPropertyGroupsForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupTree.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMenuBarViewEntry.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>

using namespace vx;

namespace {

// What the style grid was asked to do, and what it does when a value changes.
struct TGridRecord {
    std::vector<std::string> shown; // names of the groups shown, "-" for none
    // What showGroup last received, which is the form's working copy or null, not a group of the
    // project.
    TvxPMEnvironmentPropertyGroup* group = nullptr;
    // Run by changed() on the shown group; a test sets it to say what the user's next edit does.
    std::function<void(TvxPMEnvironmentPropertyGroup&)> edit;
    bool renamed = false;
    bool needreload = false;
    int extends = 0;
};

// Takes the place of the style grid through the factory. Its state lives in the fixture's record,
// so it can be set up before a form exists and read after the form is gone.
class TRecordingGrid final : public TvxPMEnvironmentPropertyGroupGridInterface {
public:
    explicit TRecordingGrid(TGridRecord& Arecord) : m_record(Arecord) {}
    void showGroup(TvxPMEnvironmentPropertyGroup* Agroup) override {
        m_record.group = Agroup;
        m_record.shown.push_back(Agroup != nullptr ? Agroup->getName() : "-");
    }
    void changed() override {
        // Without a shown group or an edit function, a reported change has no effect.
        if (m_record.group != nullptr && m_record.edit)
            m_record.edit(*m_record.group);
    }
    bool renamed() const override { return m_record.renamed; }
    void resetRenamed() override { m_record.renamed = false; }
    bool needreload() const override { return m_record.needreload; }
    void setExtends() override { ++m_record.extends; }

private:
    TGridRecord& m_record;
};

// Answers every question with the answer set here and keeps what was asked.
class TScriptedQuestions final : public TDialogServiceInterface {
public:
    // 6 is the value the form takes as yes; the tests use 7 to refuse.
    int32_t answer = 6;
    std::string typed;
    std::vector<std::string> asked;
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        // The message kind goes in front, so a yes/no question is kept as "5:" and its text.
        asked.push_back(std::to_string(Akind) + ":" + Amessage);
        return answer;
    }
    bool inputQueryDialog(QWidget*, const std::string& Acaption, const std::string&,
                          std::string& Avalue) override {
        asked.push_back("input:" + Acaption + ":" + Avalue);
        // The value is overwritten even when the answer is a cancel, which is what an empty typed
        // text means here. The caller must therefore go by the result and not by the value.
        Avalue = typed;
        return !typed.empty();
    }
};

class PropertyGroupsForm : public test::TDialogTest {
protected:
    TGridRecord m_grid;
    TScriptedQuestions m_questions;
    // Declared after m_questions because it takes its address: members are built in order and
    // destroyed in reverse.
    uitest::TScopedDialogService m_installedQuestions{&m_questions};
    TvxPMEnvironmentPropertyGroupGridFactory m_previous;
    TvxPMEnvironmentPropertyGroup* m_a;
    TvxPMEnvironmentPropertyGroup* m_b;
    TvxPMEnvironmentPropertyGroup* m_c;

    // The factory has to be replaced before a test builds its form, since the form asks for its
    // grid in the constructor. A, B and C take the list places 1 to 3.
    PropertyGroupsForm() {
        m_previous = setPropertyGroupGridFactory(
            [this](TParamViewOwn&) { return std::make_unique<TRecordingGrid>(m_grid); });
        m_a = addGroup("A");
        m_b = addGroup("B");
        m_c = addGroup("C");
    }
    // The factory is global to the process, and the installed lambda holds this fixture, so the
    // old one has to come back before the fixture goes.
    ~PropertyGroupsForm() override { setPropertyGroupGridFactory(m_previous); }

    TvxPMEnvironments& environments() { return *projectEnvironments(); }
    TvxPMEnvironmentPropertyGroups& groups() { return environments().getGroupProperties(); }

    TvxPMEnvironmentPropertyGroup* addGroup(const std::string& Aname) {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>(Aname);
        // The pointer is taken before ownership moves into the list; it is good until the list
        // deletes the group.
        TvxPMEnvironmentPropertyGroup* made = group.get();
        groups().addGroup(std::move(group));
        return made;
    }

    // The stored folder tree: folder F holding B, then (if given) the entry of a group no
    // longer there.
    void storeTree(bool AwithLost) {
        TXMLTag& tree = environments().getGroupPropertiesTree();
        tree.deleteChilds();
        TXMLTag* folder = tree.newChild("folder");
        folder->setParam("name", "F");
        // Stored open, so that B's row is visible and can be clicked.
        folder->setParamBool("expanded", true);
        folder->newChild("entry")->setParamGuid("id", m_b->getId());
        if (AwithLost)
            tree.newChild("entry")->setParamGuid("id", TvxPMEnvironmentPropertyGroup("gone").getId());
        // Storing the tree must not count as a change, since tests later ask whether the form made
        // one.
        environments().setUnChanged();
    }

    // The list's names in order.
    std::string listOrder() {
        std::string out;
        // Groups are numbered from 1, while tree children are numbered from 0.
        for (int32_t i = 1; i <= groups().getGroupCount(); ++i)
            out += (i > 1 ? "," : "") + groups().getGroup(i)->getName();
        return out;
    }

    // The tree as "caption{children}" with "*" for a ticked check box.
    static std::string treeText(const TTreeViewEntry* Aentry) {
        // Calls itself for folders, so nesting shows as nested braces: an open folder F with an
        // active B, followed by an inactive A, reads "F{B*},A". The star comes from the entry's
        // flag, not from the group, so it also shows whether the tree follows the groups.
        std::string out;
        for (int32_t i = 0; i < Aentry->childCount(); ++i) {
            const TTreeViewEntry* child = Aentry->child(i);
            out += (i > 0 ? "," : "") + child->text;
            if (child->typ == PGTREE_GROUP && (child->flags & PGTREE_CHECKED))
                out += "*";
            if (child->typ == PGTREE_FOLDER)
                out += "{" + treeText(child) + "}";
        }
        return out;
    }

    static void showForm(TvxPMEnvironmentPropertyGroupsForm& Aform) {
        // A fixed size and one round of events give the widgets their layout, which clicks and hit
        // tests depend on.
        Aform.resize(900, 600);
        Aform.show();
        QApplication::processEvents();
    }

    // The middle of a row part of the entry, as the user would click it.
    static QPoint partOf(TTreeViewOwn& Atree, TTreeViewEntry* Aentry, int32_t Aregion) {
        int32_t top = 0;
        EXPECT_TRUE(Atree.getEntryTop(Aentry, top));
        const int32_t y = top + Atree.lineheight() / 2;
        // Tries the row's middle line from left to right until the hit test names the wanted entry
        // and region. With a row top of 40 and a line height of 20, y is 50; a first hit at x 36
        // gives the point 38, 50. The two pixels keep the click off the region's edge.
        for (int32_t x = 0; x < Atree.width(); ++x) {
            const TTreeViewOwnHotRegion hit = Atree.hitTest(x, y);
            if (hit.entry == Aentry && hit.region == Aregion)
                return {x + 2, y};
        }
        // A missing region fails the test but still returns the point 0, 0, so the caller goes on.
        ADD_FAILURE() << "no region " << Aregion << " on " << Aentry->text;
        return {};
    }

    static void clickEntry(TvxPMEnvironmentPropertyGroupsForm& Aform, TTreeViewEntry* Aentry) {
        uitest::click(Aform.TVman, partOf(*Aform.TVman, Aentry, tvoRegionCaption));
    }
};

TEST_F(PropertyGroupsForm, LoadingSynchronisesTheStoredFoldersWithTheGroups) {
    storeTree(true);
    {
        TvxPMEnvironmentPropertyGroupsForm form(nullptr);
        // B stays in its folder; A and C, unknown to the stored tree, come at the end of the
        // top level in list order; the lost group's entry is gone. Loading leaves the tree
        // as if it were stored so.
        EXPECT_EQ(treeText(form.TVman->root()), "F{B*},A*,C*");
        EXPECT_FALSE(form.tree().changed());
        EXPECT_EQ(form.tree().selected(), nullptr);
        EXPECT_FALSE(form.updategroups());
        // The single "-" comes from the constructor, which shows an empty grid; loading the tree
        // selects nothing.
        EXPECT_EQ(m_grid.shown, std::vector<std::string>{"-"});
        // Groups made and deleted elsewhere while the tree is shown.
        addGroup("D");
        form.tree().update();
        EXPECT_EQ(treeText(form.TVman->root()), "F{B*},A*,C*,D*");
        EXPECT_TRUE(form.tree().changed());
        // Saving clears the changed mark, so the deletion that follows has to set it anew.
        form.tree().save();
        EXPECT_FALSE(form.tree().changed());
        // Goes past the form straight to the list; m_b must not be used after this line.
        groups().deleteGroup(m_b);
        form.tree().update();
        EXPECT_EQ(treeText(form.TVman->root()), "F{},A*,C*,D*");
        EXPECT_TRUE(form.tree().changed());
    }
    // Saved on closing since it changed; the project keeps the new tree.
    EXPECT_TRUE(environments().getChanged());
    // The form has been destroyed, so the saved project holds what its destructor stored: folder
    // F, now empty, and the entries of A, C and D, four children in all. D has moved up to list
    // place 3 since B is gone.
    const std::string file = m_dir.file("groups.vxpm");
    ASSERT_TRUE(m_project->save(file));
    const std::string tree = "//container[@name='environments']/tree[@type='groupproperties']";
    const struct {
        std::string xpath;
        std::string expected;
    } fields[] = {
        {"count(" + tree + "/*)", "4"},
        {"string(" + tree + "/folder/@name)", "F"},
        {"count(" + tree + "/folder/*)", "0"},
        {"string(" + tree + "/entry[1]/@id)", guidToStr(m_a->getId())},
        {"string(" + tree + "/entry[2]/@id)", guidToStr(m_c->getId())},
        {"string(" + tree + "/entry[3]/@id)", guidToStr(groups().getGroup(3)->getId())},
    };
    for (const auto& field : fields)
        EXPECT_EQ(test::xmlXPath(file, field.xpath), field.expected) << field.xpath;

    // Opened and closed again without a change: nothing is written.
    environments().setUnChanged();
    {
        TvxPMEnvironmentPropertyGroupsForm form(nullptr);
        EXPECT_FALSE(form.tree().changed());
        EXPECT_EQ(treeText(form.TVman->root()), "F{},A*,C*,D*");
    }
    EXPECT_FALSE(environments().getChanged());
}

// The rows build on each other: each starts from the tree and list the row before it left. Without
// a selection or with a folder selected, the group goes to the end of the list; with a group
// selected, it goes behind that entry in the tree.
TEST_F(PropertyGroupsForm, NewGroupsGoInAtTheSelectionInListAndTree) {
    storeTree(false);
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    showForm(form);
    const std::string name = resourceText(TEXT_PGROUPS_NEW_NAME);
    const struct {
        const char* select; // caption of the entry selected before, null for none
        const char* tree;
        const char* list;
    } cases[] = {
        {nullptr, "F{B},A,C,N", "A,B,C,N"},
        {"F", "F{B,N},A,C,N", "A,B,C,N,N"},
        // B is the first of its folder: behind list place 1, behind B in the folder.
        {"B", "F{B,N,N},A,C,N", "A,N,B,C,N,N"},
        {"A", "F{B,N,N},A,N,C,N", "A,N,N,B,C,N,N"},
    };
    // In the last row A is the second entry of the top level, so the new group goes behind list
    // place 2: "A,N,B,C,N,N" becomes "A,N,N,B,C,N,N". The list place comes from the entry's place
    // among its siblings, not from A's own place in the list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        if (c.select == nullptr)
            form.TVman->setSelected(nullptr, false, true, false);
        else
            clickEntry(form, form.TVman->root()->search(std::string(c.select), tveMatchText, true));
        form.buttonsman->event(PGROUPS_NEW);
        // Shortens the translated name to N and drops the stars, so the expected texts hold in any
        // language. The first loop ends because the name is longer than its replacement and so
        // cannot turn up inside it.
        auto plain = [&](std::string Atext) {
            for (size_t at; (at = Atext.find(name)) != std::string::npos;)
                Atext.replace(at, name.size(), "N");
            for (size_t at; (at = Atext.find('*')) != std::string::npos;)
                Atext.erase(at, 1);
            return Atext;
        };
        EXPECT_EQ(plain(treeText(form.TVman->root())), c.tree);
        EXPECT_EQ(plain(listOrder()), c.list);
        // The new group is selected and shown in the grid.
        ASSERT_NE(form.tree().selected(), nullptr);
        EXPECT_EQ(form.tree().selected()->getName(), name);
        // Entry and group are matched by GUID; the new groups all carry the same name, so a
        // caption would prove nothing.
        EXPECT_EQ(form.TVman->selected()->tagid(), form.tree().selected()->getId());
        EXPECT_EQ(m_grid.shown.back(), name);
        EXPECT_TRUE(form.updategroups());
        EXPECT_TRUE(form.tree().changed());
    }
}

TEST_F(PropertyGroupsForm, CheckBoxesSwitchGroupsAndFoldersSwitchEverythingBelow) {
    storeTree(false);
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    showForm(form);
    TTreeViewOwn& tv = *form.TVman;
    // A click on A's check box switches A off and back on.
    TTreeViewEntry* a = form.tree().getEntry(m_a);
    // The click also selects A, so the second one runs with A in the working copy and covers the
    // branch of frmCheck that updates it.
    uitest::click(&tv, partOf(tv, a, tvoRegionChecker));
    EXPECT_FALSE(m_a->getActive());
    EXPECT_TRUE(form.updategroups());
    EXPECT_EQ(form.tree().selected(), m_a);
    uitest::click(&tv, partOf(tv, a, tvoRegionChecker));
    EXPECT_TRUE(m_a->getActive());
    // Folders carry no check box and say so in the hint.
    TTreeViewEntry* folder = tv.root()->child(0);
    EXPECT_EQ(folder->visiblechecker, 0);
    EXPECT_EQ(tv.OnCheckerHint(&tv, a, 0), resourceText(TEXT_PGROUPS_CHECK_H));

    // A nested folder with C inside F: switching F off reaches B and C.
    tv.setSelected(folder, false, true, false);
    // Sent to the tree directly, without the menu. The new folder lands inside the selected one
    // and becomes the selection itself.
    form.tree().popupCommand(PGTREE_MENU_NEW_FOLDER);
    TTreeViewEntry* inner = tv.selected();
    ASSERT_EQ(inner->owner(), folder);
    // Takes the entry out without destroying it and hangs it into the inner folder. Only the tree
    // changes; C keeps its place in the group list.
    std::unique_ptr<TTreeViewEntry> c = tv.root()->deleteChild(form.tree().getEntry(m_c), false);
    inner->addChild(std::move(c));
    tv.setSelected(folder, false, true, false);
    form.tree().popupCommand(PGTREE_MENU_SWITCH_OFF);
    // The stars of B and C are gone at both depths while A, outside the folder, keeps its own.
    EXPECT_EQ(treeText(tv.root()), "F{B," + resourceText(TEXT_PGROUPS_NEW_FOLDER) + "{C}},A*");
    EXPECT_FALSE(m_b->getActive());
    EXPECT_FALSE(m_c->getActive());
    EXPECT_TRUE(m_a->getActive());
    form.tree().popupCommand(PGTREE_MENU_SWITCH_ON);
    EXPECT_TRUE(m_b->getActive());
    EXPECT_TRUE(m_c->getActive());
}

// The form is never shown here, as selections and commands are set by call and need no hit test.
TEST_F(PropertyGroupsForm, TheMenuOffersWhatTheSelectionAllows) {
    storeTree(false);
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    TTreeViewOwn& tv = *form.TVman;
    // Writes each menu item as its command number, with "-" when disabled and "|" when a gap
    // follows. So "12-|34|5" reads: new folder, delete folder disabled, gap, switch on, switch
    // off, gap, cancel.
    auto offered = [&] {
        std::string out;
        std::unique_ptr<TPopup> menu = form.tree().createPopup();
        for (int32_t i = 0; i < menu->menu()->childcount(); ++i) {
            const TMenuBarViewEntry* item = menu->menu()->getChild(i);
            out +=
                std::to_string(item->command()) + (item->enable ? "" : "-") + (item->spaceafter ? "|" : "");
        }
        return out;
    };
    tv.setSelected(nullptr, false, true, false);
    EXPECT_EQ(offered(), "1|5");
    tv.setSelected(form.tree().getEntry(m_a), false, true, false);
    EXPECT_EQ(offered(), "1|34|5");
    // Gaps stand behind the folder commands and before the last one. A folder that still
    // holds an entry cannot be deleted; an empty one can, once confirmed.
    TTreeViewEntry* folder = tv.root()->child(0);
    tv.setSelected(folder, false, true, false);
    EXPECT_EQ(offered(), "12-|34|5");
    EXPECT_FALSE(form.buttonsman->tryIsEnable(PGROUPS_DELETE));
    form.tree().popupCommand(PGTREE_MENU_DELETE_FOLDER);
    // The command on a filled folder ends before a question is asked, not after a refusal.
    EXPECT_TRUE(m_questions.asked.empty());
    form.tree().popupCommand(PGTREE_MENU_NEW_FOLDER);
    EXPECT_EQ(offered(), "12|34|5");
    m_questions.answer = 7;
    form.tree().popupCommand(PGTREE_MENU_DELETE_FOLDER);
    // Refused, so F still holds B and the new folder.
    EXPECT_EQ(folder->childCount(), 2);
    m_questions.answer = 6;
    form.tree().popupCommand(PGTREE_MENU_DELETE_FOLDER);
    EXPECT_EQ(treeText(tv.root()), "F{B*},A*,C*");
    const std::string question =
        "5:" + resourceText(TEXT_PGROUPS_ASK_DELETE_FOLDER, {resourceText(TEXT_PGROUPS_NEW_FOLDER)});
    EXPECT_EQ(m_questions.asked, (std::vector<std::string>{question, question}));
    // The deleted folder was the selected entry, and no neighbour takes its place.
    EXPECT_EQ(tv.selected(), nullptr);

    // A folder gets a new caption from the input dialog; group entries do not.
    m_questions.typed = "Wald";
    form.tree().rename(folder);
    EXPECT_EQ(folder->text, "Wald");
    // The typed text is still set, so a question for a group entry would have changed its caption.
    form.tree().rename(form.tree().getEntry(m_a));
    EXPECT_EQ(form.tree().getEntry(m_a)->text, "A");
}

// B is used in two places, by a rule and by an environment node, and both must let go of it when
// the list deletes it. After the confirmed deletion m_b is no longer valid, so later checks go
// through the list, the rule and the node.
TEST_F(PropertyGroupsForm, DeletingAUsedGroupClearsItsReferences) {
    TvxPMEnvironmentRuleGroup& rules = environments().getRules();
    rules.addRule(test::makeRule("uses B", {}, m_b));
    // The list hands out a general rule; the cast reaches the type that knows its property group.
    auto* rule = dynamic_cast<TvxPMEnvironmentRule*>(rules.getRule(1));
    ASSERT_NE(rule, nullptr);
    auto node = std::make_unique<TvxPMEnvironmentGroup>(nullptr, "node");
    // Kept aside because the environments take ownership of the node below.
    TvxPMEnvironmentGroup* user = node.get();
    node->setGroupProperties(m_b);
    environments().addEnvironment(std::move(node));

    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    showForm(form);
    clickEntry(form, form.tree().getEntry(m_b));
    EXPECT_EQ(m_grid.shown.back(), "B");
    EXPECT_TRUE(form.buttonsman->tryIsEnable(PGROUPS_DELETE));
    // Refused: nothing happens.
    m_questions.answer = 7;
    form.buttonsman->event(PGROUPS_DELETE);
    EXPECT_EQ(listOrder(), "A,B,C");
    EXPECT_FALSE(form.updategroups());
    m_questions.answer = 6;
    form.buttonsman->event(PGROUPS_DELETE);
    EXPECT_EQ(listOrder(), "A,C");
    EXPECT_EQ(rule->getGroupProperties(), nullptr);
    EXPECT_EQ(user->getGroupProperties(), nullptr);
    EXPECT_EQ(treeText(form.TVman->root()), "A*,C*");
    EXPECT_EQ(form.tree().selected(), nullptr);
    EXPECT_EQ(form.TVman->selected(), nullptr);
    EXPECT_EQ(m_grid.shown.back(), "-");
    EXPECT_TRUE(form.updategroups());
    EXPECT_FALSE(form.buttonsman->tryIsEnable(PGROUPS_DELETE));
    EXPECT_FALSE(form.buttonspv->tryIsEnable(PGROUPS_RANGE));
    const std::string question = "5:" + resourceText(TEXT_PGROUPS_ASK_DELETE, {"B"});
    // Asked twice with the same text, once refused and once confirmed.
    EXPECT_EQ(m_questions.asked, (std::vector<std::string>{question, question}));

    // Emptying everything leaves neither groups nor folders, nor a selection.
    clickEntry(form, form.tree().getEntry(m_a));
    EXPECT_EQ(m_grid.shown.back(), "A");
    // The answer is still yes from the deletion above, so the whole list goes.
    form.buttonsman->event(PGROUPS_CLEAR);
    EXPECT_EQ(groups().getGroupCount(), 0);
    EXPECT_EQ(form.TVman->root()->childCount(), 0);
    EXPECT_EQ(form.TVman->selected(), nullptr);
    EXPECT_EQ(form.tree().selected(), nullptr);
    EXPECT_EQ(m_grid.shown.back(), "-");
    EXPECT_TRUE(form.tree().changed());
    EXPECT_EQ(m_questions.asked.back(), "5:" + resourceText(TEXT_PGROUPS_ASK_CLEAR));
}

TEST_F(PropertyGroupsForm, TheWorkingCopyReachesTheGroupOnSelectRenameCopyAndClose) {
    m_grid.edit = [](TvxPMEnvironmentPropertyGroup& Acopy) { Acopy.setValue(ENVPROP_FILLCOLOR, 0x00FF00); };
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    showForm(form);
    // An edit of A stays in the copy until another entry is selected.
    clickEntry(form, form.tree().getEntry(m_a));
    ASSERT_EQ(m_grid.group, &form.workingCopy());
    form.PV->OnChangedData(form.PV);
    EXPECT_FALSE(m_a->hasDefinition(ENVPROP_FILLCOLOR));
    // Set before the selection moves, because the form asks the grid for it only while it writes
    // the changed copy back.
    m_grid.needreload = true;
    clickEntry(form, form.tree().getEntry(m_b));
    EXPECT_EQ(m_a->getValue(ENVPROP_FILLCOLOR), 0x00FF00);
    EXPECT_TRUE(form.needreload());
    // One call for each selection: storing A does not show it again before B is loaded.
    EXPECT_EQ(m_grid.shown, (std::vector<std::string>{"-", "A", "B"}));

    // A rename in the grid reaches the group and its entry at once.
    m_grid.edit = [](TvxPMEnvironmentPropertyGroup& Acopy) { Acopy.setName("Beech"); };
    // Turns the same notification into a rename, which the form must pass on without waiting for
    // another selection.
    m_grid.renamed = true;
    form.PV->OnChangedData(form.PV);
    EXPECT_EQ(m_b->getName(), "Beech");
    EXPECT_EQ(form.tree().getEntry(m_b)->text, "Beech");
    EXPECT_FALSE(m_grid.renamed);
    EXPECT_TRUE(form.updategroups());

    // A copy takes the last edit, a new identity and the copy's name, and comes behind it.
    m_grid.edit = [](TvxPMEnvironmentPropertyGroup& Acopy) { Acopy.setValue(ENVPROP_LINEWIDTH, 7); };
    // No rename this time, so the line width is still only in the working copy when the copy
    // command arrives; finding it in both groups proves that the form stored it before cloning.
    form.PV->OnChangedData(form.PV);
    form.buttonsman->event(PGROUPS_COPY);
    EXPECT_EQ(m_b->getValue(ENVPROP_LINEWIDTH), 7);
    ASSERT_EQ(groups().getGroupCount(), 4);
    // B is the second entry at the top level, so its copy stands at list place 3 and C moves to 4.
    TvxPMEnvironmentPropertyGroup* copy = groups().getGroup(3);
    EXPECT_EQ(copy->getName(), resourceText(TEXT_COPY_OF, {"Beech"}));
    EXPECT_EQ(copy->getName(), "Copy of Beech");
    EXPECT_NE(copy->getId(), m_b->getId());
    EXPECT_EQ(copy->getValue(ENVPROP_LINEWIDTH), 7);
    EXPECT_EQ(form.tree().selected(), copy);

    // Closing without selecting anything else still writes the last edit.
    m_grid.edit = [](TvxPMEnvironmentPropertyGroup& Acopy) { Acopy.setValue(ENVPROP_BORDERWIDTH, 3); };
    int32_t result = 0;
    // The first function acts inside the open dialog, the second opens it and returns only once it
    // is closed.
    uitest::answerModal<TvxPMEnvironmentPropertyGroupsForm>(
        [](TvxPMEnvironmentPropertyGroupsForm& Ashown) {
            Ashown.PV->OnChangedData(Ashown.PV);
            Ashown.BOK->event();
        },
        [&] { result = form.ShowModal(); });
    EXPECT_EQ(result, 1);
    // The copy was still selected, so the edit belongs to it and B stays without the value.
    EXPECT_EQ(copy->getValue(ENVPROP_BORDERWIDTH), 3);
    EXPECT_FALSE(m_b->hasDefinition(ENVPROP_BORDERWIDTH));
}

TEST_F(PropertyGroupsForm, SearchRangeAndTheTreeWidthAreServed) {
    {
        TvxPMEnvironmentPropertyGroupsForm form(nullptr);
        showForm(form);
        form.SProjectSearch->setText("c");
        form.buttonsman->event(PGROUPS_SEARCH);
        // The lower-case text finds the caption C, so the search ignores case.
        EXPECT_EQ(form.tree().selected(), m_c);
        // Enter in the field searches on from the selection, round to the start.
        form.SProjectSearch->setText("a");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(form.SProjectSearch, &enter);
        // C is the last entry, so reaching A means that the search went on from the top.
        EXPECT_EQ(form.tree().selected(), m_a);
        EXPECT_EQ(form.windowTitle().toStdString(), "Property groups");
        EXPECT_EQ(form.SProjectSearch->toolTip().toStdString(), "Search text");
        EXPECT_TRUE(form.buttonspv->tryIsEnable(PGROUPS_RANGE));
        form.buttonspv->event(PGROUPS_RANGE);
        EXPECT_EQ(m_grid.extends, 1);
        form.Sman->setSizes({260, 500});
        QApplication::processEvents();
        // Asserted because the rest of the test rests on this width: the form's destructor stores
        // it at the end of the block.
        ASSERT_EQ(form.Pman->width(), 260);
    }
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    showForm(form);
    // A new form reads the width while it is built and applies it when shown, so it can be checked
    // only after showForm.
    EXPECT_EQ(form.Pman->width(), 260);
    EXPECT_EQ(
        test::xmlXPath(application().userDataFolder + "dlgparam.xml", "string(//*[@pmanwidth]/@pmanwidth)"),
        "260");
}

TEST_F(PropertyGroupsForm, BoxesAndButtonsShowTheirStateInBothSchemes) {
    storeTree(false);
    // One inactive and one active group put both states of the check box into view together.
    m_a->setActive(false);
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light);
        // Set before the form is built, so that it starts out in the scheme under test.
        initColors(light);
        TvxPMEnvironmentPropertyGroupsForm form(nullptr);
        // The program's symbol strips stand in as coloured squares.
        TTreeViewOwn& tv = *form.TVman;
        tv.images().clear(16);
        form.IL1.clear(16);
        // Covers the image numbers the form uses, the highest being 123 for the clear button. The
        // hue moves by 37 degrees for each image, so neighbours differ clearly: 0, 37, 74, and
        // image 10 comes round to 10.
        for (int32_t i = 0; i < 130; ++i) {
            const QImage square = uitest::symbol(QColor::fromHsv((i * 37) % 360, 255, 220));
            tv.images().add(square);
            form.IL1.add(square);
        }
        form.buttonsman->SetImages(&form.IL1);
        showForm(form);
        auto part = [&tv](TTreeViewEntry* Aentry, int32_t Aregion) {
            const QPoint at = partOf(tv, Aentry, Aregion);
            return tv.hitTest(at.x(), at.y()).rect;
        };
        // Cuts a part out of the widget's picture; the rectangle holds edges, so width and height
        // are their differences.
        auto crop = [](QWidget& Awidget, const TRect& Arect) {
            return uitest::grabbed(Awidget).copy(
                QRect(Arect.Left, Arect.Top, Arect.Right - Arect.Left, Arect.Bottom - Arect.Top));
        };
        // A's box is empty, C's ticked; the folder's row has none where the boxes stand.
        const TRect boxA = part(form.tree().getEntry(m_a), tvoRegionChecker);
        const TRect boxC = part(form.tree().getEntry(m_c), tvoRegionChecker);
        EXPECT_NE(crop(tv, boxA), crop(tv, boxC));
        int32_t folderTop = 0;
        ASSERT_TRUE(tv.getEntryTop(tv.root()->child(0), folderTop));
        // Tests the folder's row at the same x as the middle of A's box, so a box missing there is
        // not just one that has moved.
        EXPECT_NE(tv.hitTest((boxA.Left + boxA.Right) / 2, folderTop + tv.lineheight() / 2).region,
                  tvoRegionChecker);
        // Switching A on paints its box as C's.
        uitest::click(&tv, partOf(tv, form.tree().getEntry(m_a), tvoRegionChecker));
        EXPECT_TRUE(m_a->getActive());
        // Takes the mouse away, so that a hover effect on A's box cannot make the two pictures
        // differ.
        uitest::leave(&tv);
        const QImage ticked = crop(tv, boxC);
        EXPECT_EQ(crop(tv, part(form.tree().getEntry(m_a), tvoRegionChecker)), ticked);
        // Resets A for the second scheme. It lasts through the change of selection below because
        // the click on the box left the working copy unmarked, so nothing is written back over it.
        m_a->setActive(false);

        // The copy button is drawn disabled, and takes no click, until a group is selected.
        auto copyButton = [&form]() -> const TButtonBarViewOwnActionRegion* {
            for (const TButtonBarViewOwnActionRegion& region : form.buttonsman->regions())
                if (region.button != nullptr && region.button->command() == PGROUPS_COPY)
                    return &region;
            return nullptr;
        };
        tv.setSelected(nullptr, false, true, false);
        const QImage disabled = uitest::grabbed(*form.buttonsman);
        EXPECT_EQ(copyButton(), nullptr);
        clickEntry(form, form.tree().getEntry(m_c));
        ASSERT_TRUE(form.buttonsman->tryIsEnable(PGROUPS_COPY));
        const QImage enabled = uitest::grabbed(*form.buttonsman);
        const TButtonBarViewOwnActionRegion* button = copyButton();
        ASSERT_NE(button, nullptr);
        // The region of the enabled button cuts both pictures, since the disabled state offers no
        // rectangle of its own.
        const QRect rect(button->rect.Left, button->rect.Top, button->rect.width(),
                         button->rect.Bottom - button->rect.Top);
        EXPECT_NE(enabled.copy(rect), disabled.copy(rect));
    }
    // The scheme outlasts the test, so the light one is put back for those that follow.
    initColors(true);
}

TEST_F(PropertyGroupsForm, OpeningAndRenamingAFolderByMouseChangeTheTree) {
    storeTree(false);
    TvxPMEnvironmentPropertyGroupsForm form(nullptr);
    showForm(form);
    TTreeViewOwn& tv = *form.TVman;
    TTreeViewEntry* folder = tv.root()->child(0);
    ASSERT_FALSE(form.tree().changed());
    // F was stored open, so this click closes it; the open state is part of the stored tree and
    // therefore counts as a change.
    uitest::click(&tv, partOf(tv, folder, tvoRegionExpander));
    EXPECT_FALSE(folder->expanded);
    EXPECT_TRUE(form.tree().changed());
    // Clears the mark, so that the check after the rename cannot pass because of the click on the
    // expander.
    form.tree().save();

    // A double click on the folder asks for its caption.
    m_questions.typed = "Laubwald";
    const QPoint at = partOf(tv, folder, tvoRegionCaption);
    // A real double click starts with a single one, which also selects the folder; the handler
    // renames the selected entry, not the one under the mouse.
    uitest::click(&tv, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(tv.mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tv, &twice);
    EXPECT_EQ(folder->text, "Laubwald");
    // The dialog was offered the old caption F as its starting value.
    EXPECT_EQ(m_questions.asked,
              std::vector<std::string>{"input:" + resourceText(TEXT_PGROUPS_RENAME_C) + ":F"});
    EXPECT_TRUE(form.tree().changed());
    // Cancelled, the caption stays.
    m_questions.typed.clear();
    // The point still lies on the caption, as the new text starts at the same place. With nothing
    // typed the dialog reports a cancel.
    QApplication::sendEvent(&tv, &twice);
    EXPECT_EQ(folder->text, "Laubwald");
}

} // namespace
