/*
 * Drives the rules editor through its widgets, with mouse, keys and button commands, against a
 * real project, and checks that the rules in the project, the entries of the tree control, the two
 * panels and the reload flag agree afterwards. Scripted services answer the message boxes, file
 * dialogs and symbol requests, so no test waits for a user. A test fills the project first and
 * opens the form afterwards, because the form shows what the project holds when it opens. The
 * fixture's helpers turn entry captions into mouse positions and rule trees into short texts that
 * can be compared.
 */
#include "environments/forms/UvxPMEnvironmentRulesForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "ShapeImportTestSupport.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentDefParams.h"
#include "environments/forms/UvxPMEnvironmentEditors.h"
#include "environments/forms/UvxPMEnvironmentRuleParams.h"
#include "environments/forms/UvxPMEnvironmentRulesTree.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPages.h"
#include "ui/UPalette.h"
#include "ui/UPanel.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <map>
#include <set>

namespace vx {
namespace {

using uitest::grabbed;
using uitest::pixel;

// Answers questions with m_answer and text requests with m_input, keeping what was asked.
class TScriptedDialogs final : public TDialogServiceInterface {
public:
    // Every question gets this same answer until a test changes it. The default confirms, so a
    // deletion or an import goes ahead in tests that never set it.
    int32_t m_answer = mrYes;
    std::string m_input;
    std::vector<std::string> m_messages;
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t, int32_t) override {
        m_messages.push_back(Amessage);
        return m_answer;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string&, std::string& Avalue) override {
        // The prefix tells text requests from message boxes, since both go into one list. The
        // value offered must be recorded before the next statement replaces it with the answer.
        m_messages.push_back("input: " + Avalue);
        Avalue = m_input;
        return true;
    }
};

// Chooses m_file in every file dialog and keeps the filter of each request. Folder and colour
// dialogs return false, so nothing is chosen there.
class TScriptedFiles final : public TCommonDialogServiceInterface {
public:
    std::string m_file;
    std::vector<std::string> m_filters;
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        m_filters.push_back(Arequest.filter);
        // Assigning replaces whatever the caller had in the list, so exactly one name comes back.
        Afiles = {m_file};
        return true;
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

// Symbol strips whose squares have colours of their own per scheme: image i of the light
// strips is symbolColor(i, true).
QColor symbolColor(int32_t Aindex, bool Alight) {
    // 37 and 360 share no factor, so the hues of the 130 images in a strip all differ: image 3 has
    // hue 111, image 12 has 444 - 360 = 84. The value, 230 or 140, tells the light strip from the
    // dark one. Going through rgb() turns the HSV colour into an RGB one; QColor compares the
    // colour model too, so an HSV colour would not equal one read from a pixel.
    return QColor(QColor::fromHsv((Aindex * 37) % 360, 220, Alight ? 230 : 140).rgb());
}

// Supplies texts from the text table and draws four symbol strips on request. The name of a strip
// decides the size of its squares and its scheme; a name outside the table returns false and
// leaves the bitmap untouched.
class TSymbolServices final : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override { return resourceText(Akey); }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        const std::map<std::string, std::pair<int, bool>> strips = {{"B_TREE16", {16, false}},
                                                                    {"B_TREE16L", {16, true}},
                                                                    {"B_BUTTONS18", {18, false}},
                                                                    {"B_BUTTONS18L", {18, true}}};
        const auto it = strips.find(Aname);
        if (it == strips.end())
            return false;
        const auto [size, light] = it->second;
        // A strip is 130 squares side by side: with size 16 it measures 2080 by 16 pixels and
        // image 3 begins at x = 48.
        Abitmap = QImage(size * 130, size, QImage::Format_RGB32);
        Abitmap.fill(QColor(255, 0, 255));
        // A margin of two pixels around each square stays magenta. With size 16 the symbol's
        // colour fills columns and rows 2 to 13, so tests must take their pixels from the inside
        // of a square, not from its edge.
        for (int i = 0; i < 130; ++i)
            for (int y = 2; y < size - 2; ++y)
                for (int x = 2; x < size - 2; ++x)
                    Abitmap.setPixelColor(i * size + x, y, symbolColor(i, light));
        return true;
    }
    std::string shortCutToText(uint16_t) override { return {}; }
    void openHelp() override {}
};

// Fixture with the scripted services in place. Its helpers build rules in the project, describe
// the project's rules and the control's entries in one notation so that a single expected text
// serves for both, and find the points for clicks and drags.
class RulesEditorTest : public test::TDialogTest {
protected:
    // Each service is declared ahead of the scope object that takes its address. Members are
    // destroyed in reverse order, so the scope goes first while its service still exists; swapping
    // a pair would leave the scope holding the address of a destroyed object.
    TScriptedDialogs m_dialogs;
    uitest::TScopedDialogService m_scopedDialogs{&m_dialogs};
    TScriptedFiles m_files;
    uitest::TScopedCommonDialogService m_scopedFiles{&m_files};
    // Texts from the text table, and symbols, so that rows have images to drop into.
    TSymbolServices m_symbols;
    uitest::TScopedUiServices m_scopedSymbols{&m_symbols};

    TvxPMEnvironments& environments() {
        // The cast to a reference throws std::bad_cast when the type does not fit, so a wrong
        // implementation ends the test here instead of handing on a null pointer.
        return dynamic_cast<TvxPMEnvironments&>(m_project->getEnvironments());
    }
    TvxPMEnvironmentRuleGroup& rules() { return environments().getRules(); }

    TvxPMEnvironmentPropertyGroup* addGroup(const std::string& Aname, bool Aactive = true) {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>(Aname);
        group->setActive(Aactive);
        // The pointer has to be taken before the move, since the unique_ptr is null afterwards.
        // The project owns the group from then on, and the caller may use the pointer only as long
        // as the group stays in the project.
        TvxPMEnvironmentPropertyGroup* made = group.get();
        environments().getGroupProperties().addGroup(std::move(group));
        return made;
    }
    static TvxPMEnvironmentRule* addRule(TvxPMEnvironmentRuleGroup& Ainto, const std::string& Aname,
                                         const std::vector<std::string>& Aformulas = {},
                                         TvxPMEnvironmentPropertyGroup* Agroup = nullptr,
                                         bool Aactive = true) {
        auto rule = test::makeRule(Aname, Aformulas, Agroup, Aactive);
        // Borrowed in the same way as in addGroup. The table-driven tests call rules().clear() for
        // each case, so a rule pointer must not be carried from one case into the next.
        TvxPMEnvironmentRule* made = rule.get();
        Ainto.addRule(std::move(rule));
        return made;
    }
    static TvxPMEnvironmentRuleGroup* addRuleGroup(TvxPMEnvironmentRuleGroup& Ainto,
                                                   const std::string& Aname) {
        auto group = std::make_unique<TvxPMEnvironmentRuleGroup>(Aname);
        TvxPMEnvironmentRuleGroup* made = group.get();
        Ainto.addRule(std::move(group));
        return made;
    }

    // "A, G(g1, g2), B": members in order, a group's members in brackets behind its name.
    static std::string describe(const TvxPMEnvironmentRuleGroup& Agroup) {
        std::string text;
        // Rules are numbered from 1 up to and including the count, unlike the control's entries
        // below, which start at 0. A group without members yields an empty text and so appears as
        // "G()".
        for (int32_t i = 1; i <= Agroup.getRulesCount(); ++i) {
            const TvxPMEnvironmentRuleInterface* rule = Agroup.getRule(i);
            text += (i > 1 ? ", " : "") + rule->getName();
            if (const auto* group = dynamic_cast<const TvxPMEnvironmentRuleGroup*>(rule))
                text += "(" + describe(*group) + ")";
        }
        return text;
    }
    // The same of the tree control's entries, folders with brackets.
    static std::string describe(const TTreeViewEntry* Aentry) {
        std::string text;
        for (int32_t i = 0; i < Aentry->childCount(); ++i) {
            const TTreeViewEntry* child = Aentry->child(i);
            text += (i > 0 ? ", " : "") + child->text;
            // The type of the entry decides about the brackets, not its number of children. An
            // empty folder therefore still reads "New rule group()", as it does in the text made
            // from the project.
            if (child->typ == RULES_ENTRY_GROUP)
                text += "(" + describe(child) + ")";
        }
        return text;
    }

    // Opens the form over the current project at a fixed size, lets the pending layout events run
    // and paints it once, so that a test can ask for positions straight away. Rules and groups
    // have to be in the project before this call.
    std::unique_ptr<TvxPMEnvironmentRulesForm> openForm() {
        auto form = std::make_unique<TvxPMEnvironmentRulesForm>(nullptr);
        form->resize(900, 600);
        form->show();
        QApplication::processEvents();
        grabbed(*form);
        return form;
    }
    static TTreeViewEntry* entryOf(TvxPMEnvironmentRulesForm& Aform, const std::string& Atext) {
        // Finds nested entries as well as those at the top. A missing caption is recorded as a
        // failure without ending the test, and the null goes back to the caller, so ask only for
        // captions the tree holds.
        TTreeViewEntry* entry =
            Aform.TVman->root()->search(TTreeViewEntryMatchData(Atext), tveMatchText, true);
        EXPECT_NE(entry, nullptr) << Atext;
        return entry;
    }
    // A point in the row of the entry on the part Aregion, Ady below the row's top (from
    // its bottom when negative).
    static QPoint at(TTreeViewOwn& Atv, TTreeViewEntry* Aentry, int32_t Aregion, int32_t Ady) {
        // Painting comes first so that the positions asked for below belong to the tree as it
        // stands now, after folders were opened or entries moved.
        grabbed(Atv);
        int32_t top = 0;
        EXPECT_TRUE(Atv.getEntryTop(Aentry, top)) << Aentry->text;
        // With a line height of 20 and a row starting at 40, an Ady of 5 gives y = 45 and an Ady
        // of -3 gives 57.
        const int32_t y = Ady >= 0 ? top + Ady : top + Atv.lineheight() + Ady;
        // Walks along the row until the first pixel that belongs to both the entry and the wanted
        // part, then steps four pixels further in to keep off its edge. The shifted point is not
        // tested again, so the part must be wider than four pixels.
        for (int32_t x = 0; x < Atv.width(); ++x) {
            const TTreeViewOwnHotRegion hit = Atv.hitTest(x, y);
            if (hit.entry == Aentry && hit.region == Aregion)
                return {x + 4, y};
        }
        ADD_FAILURE() << "no region " << Aregion << " in the row of " << Aentry->text;
        return {};
    }
    static void clickEntry(TvxPMEnvironmentRulesForm& Aform, const std::string& Atext) {
        uitest::click(Aform.TVman, at(*Aform.TVman, entryOf(Aform, Atext), tvoRegionCaption, 5));
    }
    // Drags the entry with the mouse onto the target: before (1), behind (2) or into (3).
    static void drag(TvxPMEnvironmentRulesForm& Aform, const std::string& Afrom, const std::string& Ato,
                     int32_t Amode) {
        TTreeViewOwn* tv = Aform.TVman;
        const QPoint from = at(*tv, entryOf(Aform, Afrom), tvoRegionCaption, 5);
        TTreeViewEntry* target = entryOf(Aform, Ato);
        // The height within the row chooses the kind of drop. With a line height of 20, the middle
        // of the image (10) means into, 2 on the caption means before, and 17 on the caption means
        // behind.
        const QPoint to = Amode == 3 ? at(*tv, target, tvoRegionImage, tv->lineheight() / 2)
                                     : at(*tv, target, tvoRegionCaption, Amode == 1 ? 2 : -3);
        // One press, one move over the whole way and one release make up the drag. Both points
        // were worked out before the press, while the rows still stood still.
        uitest::mouse(tv, QEvent::MouseButtonPress, from, Qt::LeftButton);
        uitest::mouse(tv, QEvent::MouseMove, to, Qt::LeftButton);
        uitest::mouse(tv, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

// Types Atext over the whole text of the open line editor, as a user does.
void typeOver(QLineEdit* Aedit, const char* Atext) {
    // A fatal assertion leaves just this function: the calling test goes on after the failure is
    // recorded.
    ASSERT_NE(Aedit, nullptr);
    Aedit->selectAll();
    // The whole text arrives in one key event, so the editor replaces the selection in a single
    // change and handlers see no half-typed formula. Decoding from UTF-8 keeps umlauts in one
    // piece.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(Atext));
    QApplication::sendEvent(Aedit, &key);
}

// --- the tree ---------------------------------------------------------------------------------

TEST_F(RulesEditorTest, AddingAndDroppingFollowTheSelectionAndTheDropPosition) {
    // Each case starts from "A, G(g1, g2), B". A new rule or a copy goes right behind a nested
    // selection, as g1 gives "g1, New rule, g2", but to the end of the tree when the selection is
    // at the top level, as A gives "A, G(g1, g2), B, New rule". Refused drops, and moves of an
    // inactive rule, leave the reload flag down.
    const struct {
        const char* what;
        const char* selected;
        char kind; // n new rule, g new group, c copy, d drag
        const char* target;
        int32_t mode;
        const char* expected;
        bool reload;
    } cases[] = {
        {"new rule, nothing selected", "", 'n', "", 0, "A, G(g1, g2), B, New rule", true},
        {"new rule into the selected group", "G", 'n', "", 0, "A, G(g1, g2, New rule), B", true},
        {"new rule behind a top-level rule", "A", 'n', "", 0, "A, G(g1, g2), B, New rule", true},
        {"new rule behind a nested rule", "g1", 'n', "", 0, "A, G(g1, New rule, g2), B", true},
        {"new group behind a nested rule", "g2", 'g', "", 0, "A, G(g1, g2, New rule group()), B", true},
        {"a copied group goes beside itself", "G", 'c', "", 0, "A, G(g1, g2), B, Copy of G(g1, g2)", true},
        {"a copied nested rule goes behind it", "g1", 'c', "", 0, "A, G(g1, Copy of g1, g2), B", true},
        {"before the first member of a group", "B", 'd', "g1", 1, "A, G(B, g1, g2)", true},
        {"into a group", "A", 'd', "G", 3, "G(g1, g2, A), B", true},
        {"behind the last rule", "A", 'd', "B", 2, "G(g1, g2), B, A", true},
        {"out of a group before a top-level rule", "g2", 'd', "A", 1, "g2, A, G(g1), B", true},
        {"an inactive rule moves without a reload", "off", 'd', "A", 1, "off, A, G(g1, g2), B", false},
        {"never into a rule", "A", 'd', "B", 3, "A, G(g1, g2), B", false},
        {"never into its own subtree", "G", 'd', "g1", 3, "A, G(g1, g2), B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The project lives on from case to case, so the rules of the case before have to go
        // before the tree is built again.
        rules().clear();
        addRule(rules(), "A");
        TvxPMEnvironmentRuleGroup* g = addRuleGroup(rules(), "G");
        addRule(*g, "g1");
        addRule(*g, "g2");
        addRule(rules(), "B");
        // The inactive rule is added behind g2 for its own case alone; in the others it would turn
        // up in the expected texts. That case therefore starts from "A, G(g1, g2, off), B".
        const bool withInactive = std::string(c.selected) == "off";
        if (withInactive)
            addRule(*g, "off", {}, nullptr, false);
        auto form = openForm();
        // Rows inside a closed folder have no place on the screen, so at() could not find g1 or g2
        // for a click or as a drop target.
        entryOf(*form, "G")->expanded = true;
        // An empty name means that nothing is clicked, which is how the first case gets a form
        // without a selection.
        if (*c.selected)
            clickEntry(*form, c.selected);
        // A new group is asked for through the tree's own action because the button bars have no
        // command for it. The other kinds take the way a user takes, by button or by mouse.
        if (c.kind == 'n')
            form->buttonsman->event(RULES_CMD_NEW_RULE);
        else if (c.kind == 'g')
            form->tree().action(RULES_ACTION_NEW_GROUP);
        else if (c.kind == 'c')
            form->buttonsman->event(RULES_CMD_COPY);
        else
            drag(*form, c.selected, c.target, c.mode);
        // The same text is expected of the project and of the control, so an entry moved in one of
        // them alone makes the case fail.
        EXPECT_EQ(describe(rules()), c.expected);
        EXPECT_EQ(describe(form->TVman->root()), c.expected);
        EXPECT_EQ(form->getNeedreload(), c.reload);
        if (c.kind != 'd') {
            // The new entry is selected, and the panels show what it stands for.
            ASSERT_NE(form->TVman->selected(), nullptr);
            const std::string name = form->TVman->selected()->text;
            // With a start position of 0, rfind can match at the very beginning only, which makes
            // it a test for a prefix.
            EXPECT_TRUE(name.rfind("New", 0) == 0 || name.rfind("Copy", 0) == 0) << name;
            ASSERT_NE(form->ruleParams().getRule(), nullptr);
            EXPECT_EQ(form->ruleParams().getRule()->getName(), name);
        }
        if (c.kind == 'c') {
            // A copy has ids of its own throughout.
            TvxPMEnvironmentRuleInterface* source = form->tree().getEntryRule(entryOf(*form, c.selected));
            TvxPMEnvironmentRuleInterface* copy = form->tree().getSelectedrule();
            ASSERT_NE(source, nullptr);
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy->getId(), source->getId());
            // The ids of the copied members are looked up from the root. Were an id shared with
            // the original, the search could stop at the original member and the two pointers
            // would differ. This loop covers the direct members of the copied group.
            if (auto* group = dynamic_cast<TvxPMEnvironmentRuleGroup*>(copy))
                for (int32_t i = 1; i <= group->getRulesCount(); ++i)
                    EXPECT_EQ(rules().search(group->getRule(i)->getId(), true), group->getRule(i));
        }
    }
}

// The tree here is "A, G(g1, H(h1)), B", so deleting G also takes a nested group and a rule two
// levels down. The test follows what that does to imports, selection, panels and buttons.
TEST_F(RulesEditorTest, DeletingAGroupAsksOnceAndLetsGoOfEverythingBelow) {
    addRule(rules(), "A");
    TvxPMEnvironmentRuleGroup* g = addRuleGroup(rules(), "G");
    addRule(*g, "g1");
    TvxPMEnvironmentRuleGroup* h = addRuleGroup(*g, "H");
    TvxPMEnvironmentRule* h1 = addRule(*h, "h1");
    addRule(rules(), "B");
    // An import routed by a rule deep inside the group, another by a rule outside it.
    auto inside = std::make_unique<TvxPMEnvironmentGroupImportShape>();
    auto outside = std::make_unique<TvxPMEnvironmentGroupImportShape>();
    // The first import hangs on h1, which goes because a group two levels up is deleted, not
    // because it is chosen itself. The second hangs on rule number 1, which is A, and has to come
    // through unchanged.
    inside->setRuleroot(h1);
    outside->setRuleroot(rules().getRule(1));
    TvxPMEnvironmentGroupImportShape* insideImport = inside.get();
    TvxPMEnvironmentGroupImportShape* outsideImport = outside.get();
    environments().addEnvironment(std::move(inside));
    environments().addEnvironment(std::move(outside));

    auto form = openForm();
    clickEntry(*form, "G");
    EXPECT_EQ(form->ruleParams().getRule(), g);
    // Refusing has to leave the rules and also the reload flag as they were.
    m_dialogs.m_answer = mrNo;
    form->buttonsman->event(RULES_CMD_DELETE);
    EXPECT_EQ(describe(rules()), "A, G(g1, H(h1)), B");
    EXPECT_FALSE(form->getNeedreload());

    m_dialogs.m_answer = mrYes;
    // The question that was answered no is dropped from the list first. The comparison below then
    // shows that one deletion asks one question, although G holds three more entries: g1, H and
    // h1.
    m_dialogs.m_messages.clear();
    form->buttonsman->event(RULES_CMD_DELETE);
    EXPECT_EQ(m_dialogs.m_messages,
              (std::vector<std::string>{"Delete the rule group \"G\" with everything in it?"}));
    EXPECT_EQ(describe(rules()), "A, B");
    EXPECT_EQ(describe(form->TVman->root()), "A, B");
    EXPECT_TRUE(form->getNeedreload());
    // An import whose rule is gone falls back to the root of all rules, so it keeps a valid
    // starting point instead of pointing at a deleted rule.
    EXPECT_EQ(insideImport->getRuleroot(), &rules());
    EXPECT_EQ(outsideImport->getRuleroot(), rules().getRule(1));
    // A neighbour is selected in place of the group, and the panels show it.
    ASSERT_NE(form->TVman->selected(), nullptr);
    // Both panels can be compared with the selection because A and B are plain rules. For a
    // selected group the definition panel would hold no rule at all.
    EXPECT_EQ(form->ruleParams().getRule(), form->tree().getSelectedrule());
    EXPECT_EQ(form->defParams().getRule(), form->tree().getSelectedrule());

    // Everything at once: the panels show nothing and the selection commands are off.
    form->buttonsman->event(RULES_CMD_DELETE_ALL);
    EXPECT_EQ(rules().getRulesCount(), 0);
    EXPECT_EQ(form->TVman->root()->childCount(), 0);
    EXPECT_EQ(form->TVman->selected(), nullptr);
    EXPECT_EQ(form->ruleParams().getRule(), nullptr);
    EXPECT_FALSE(form->buttonsman->tryIsEnable(RULES_CMD_COPY));
    EXPECT_FALSE(form->buttonsman->tryIsEnable(RULES_CMD_DELETE));
}

// Switching off from the tree's action reaches every level below G, while a click on one check
// box, tried at the end, has no effect on the other rules.
TEST_F(RulesEditorTest, SwitchingAGroupOffUnticksAndDeactivatesEverythingBelow) {
    TvxPMEnvironmentRuleGroup* g = addRuleGroup(rules(), "G");
    TvxPMEnvironmentRule* g1 = addRule(*g, "g1");
    TvxPMEnvironmentRuleGroup* h = addRuleGroup(*g, "H");
    TvxPMEnvironmentRule* h1 = addRule(*h, "h1");
    TvxPMEnvironmentRule* other = addRule(rules(), "other");
    auto form = openForm();
    clickEntry(*form, "G");
    form->tree().action(RULES_ACTION_DEACTIVATE);
    // The element type has to be written out, because groups and rules are different classes and
    // the compiler could not settle on a common pointer type.
    for (TvxPMEnvironmentRuleInterface* rule :
         std::initializer_list<TvxPMEnvironmentRuleInterface*>{g, g1, h, h1}) {
        EXPECT_FALSE(rule->getActive()) << rule->getName();
        // The lowest bit of the flags is the tick in the check box. It is checked next to the
        // rule's own state, since the control keeps a copy that could fall behind.
        EXPECT_EQ(form->tree().getRuleEntry(rule)->flags & 1, 0) << rule->getName();
    }
    EXPECT_TRUE(other->getActive());
    EXPECT_TRUE(form->getNeedreload());
    // A click on a check box switches that rule alone.
    grabbed(*form->TVman);
    // The folder is opened so that g1 has a visible row whose check box can be clicked.
    form->tree().getRuleEntry(g)->expanded = true;
    uitest::click(form->TVman, at(*form->TVman, entryOf(*form, "g1"), tvoRegionChecker, 5));
    // g1 becomes active although G above it is still off, and h1 stays off: ticking spreads
    // neither to the parent nor to the neighbours.
    EXPECT_TRUE(g1->getActive());
    EXPECT_FALSE(h1->getActive());
    EXPECT_EQ(form->tree().getCheckerHint(entryOf(*form, "g1"), 0), "Rule active");
}

// Two forms are opened one after the other over the same project and the same form-state file.
// What the first leaves behind has to be found again by the second.
TEST_F(RulesEditorTest, SearchFoldersStateAndTreeWidthOutliveTheDialog) {
    TvxPMEnvironmentRuleGroup* g = addRuleGroup(rules(), "G");
    addRule(*g, "g1");
    TvxPMEnvironmentRuleGroup* h = addRuleGroup(rules(), "H");
    addRule(*h, "h1");
    // A width the splitter can be dragged to: a little more than the tree's bar takes, as
    // the definitions' bar leaves room for on the offscreen screen.
    int width = 0;
    {
        // The first form has to be closed before the file is read and the second form is opened,
        // which the end of this block sees to.
        auto form = openForm();
        // Seven pixels above the bar's minimum make the width differ from the one the splitter
        // would stop at anyway, so a width that was forgotten cannot pass by chance.
        width = form->buttonsman->minimumWidth() + 7;
        // Enter in the search field finds the next caption holding the text.
        form->SProjectSearch->setText("G");
        // The search goes on behind the selected entry, ignores upper and lower case and starts
        // again at the top. "G" finds G, then g1 because of its small g, and then G again, since
        // neither H nor h1 holds the letter.
        for (const char* expected : {"G", "g1", "G"}) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(form->SProjectSearch, &enter);
            ASSERT_NE(form->TVman->selected(), nullptr);
            EXPECT_EQ(form->TVman->selected()->text, expected);
            EXPECT_EQ(form->ruleParams().getRule()->getName(), expected);
        }
        // One folder is closed while the other stays open, so bringing back all folders alike
        // would fail one of the two checks below.
        entryOf(*form, "H")->expanded = false;
        // The two sizes and the handle add up to the width of the splitter. With any other sum
        // QSplitter would share out the difference and the tree would not get the width asked for.
        form->Sman->setSizes({width, form->Sman->width() - width - form->Sman->handleWidth()});
        QApplication::processEvents();
        EXPECT_EQ(form->Pman->width(), width);
    }
    // The width is kept beside the form's size in the form-state file.
    EXPECT_EQ(
        test::runCommand("xmllint --xpath 'string(//form[@name=\"vxPMEnvironmentRulesForm\"]/@pmanwidth)' " +
                         test::shellQuote(m_dir.file("dlgparam.xml"))),
        std::to_string(width) + "\n");
    auto form = openForm();
    EXPECT_TRUE(entryOf(*form, "G")->expanded);
    EXPECT_FALSE(entryOf(*form, "H")->expanded);
    EXPECT_EQ(form->Pman->width(), width);
}

TEST_F(RulesEditorTest, TheContextMenuOffersTheCommandsOfTheClickedEntry) {
    addRule(rules(), "A");
    TvxPMEnvironmentRuleGroup* g = addRuleGroup(rules(), "G");
    addRule(*g, "g1");
    auto form = openForm();
    // Right-clicks the entry and chooses the Aitem-th command of the menu.
    const auto choose = [&](const char* Aentry, int32_t Aitem) {
        // Both timers are local and stop when the call returns, so a guard that is not yet due
        // cannot click into the menu of a later call.
        QTimer script;
        QTimer guard;
        script.setSingleShot(true);
        guard.setSingleShot(true);
        QObject::connect(&script, &QTimer::timeout, [&] {
            QList<TMenuPullDownViewOwn*> pulldowns;
            // The kit's widgets carry no meta-object of their own, so the cast decides.
            for (QWidget* widget : form->findChildren<QWidget*>())
                if (auto* pulldown = dynamic_cast<TMenuPullDownViewOwn*>(widget);
                    pulldown && pulldown->isVisible())
                    pulldowns.append(pulldown);
            // With any other number of open menus the script ends here without choosing, and the
            // guard then closes what is open, so the failure does not hang the test.
            ASSERT_EQ(pulldowns.size(), 1);
            // The menu is painted before the centre of an item is asked for, so that its items
            // have been laid out.
            pulldowns[0]->grab();
            uitest::click(pulldowns[0], uitest::itemCentre(*pulldowns[0], Aitem));
        });
        // A click elsewhere ends a menu the script left open.
        QObject::connect(&guard, &QTimer::timeout, [&] { uitest::click(form->Pbuttons, QPoint(2, 2)); });
        // Both timers have to run before the press is sent, because the menu is worked off inside
        // that call. The script comes with the first turn of the event loop, the guard after five
        // seconds.
        script.start(0);
        guard.start(5000);
        const QPoint p = at(*form->TVman, entryOf(*form, Aentry), tvoRegionCaption, 5);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(form->TVman->mapToGlobal(p)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(form->TVman, &press);
    };
    // New rule, new group, copy, then the deletion of what was clicked.
    m_dialogs.m_answer = mrNo;
    // The items count from 0, so 3 is the deletion and 1 the new group. Answering no lets A stay
    // for the steps that follow.
    choose("A", 3);
    EXPECT_EQ(m_dialogs.m_messages, (std::vector<std::string>{"Delete the rule \"A\"?"}));
    m_dialogs.m_answer = mrYes;
    // No entry was clicked with the left button in this test, so the question naming G shows that
    // the command goes to the entry under the right click.
    choose("G", 3);
    EXPECT_EQ(m_dialogs.m_messages.back(), "Delete the rule group \"G\" with everything in it?");
    EXPECT_EQ(describe(rules()), "A");
    choose("A", 1);
    // A is at the top level, so the new group goes to the end of the tree, here directly behind A.
    EXPECT_EQ(describe(rules()), "A, New rule group()");
}

// --- the panels -------------------------------------------------------------------------------

TEST_F(RulesEditorTest, DefinitionActionsWorkAtTheCaretOfTheOpenEditor) {
    // "Maß" has three characters but takes four bytes in UTF-8. The caret checks below rest on
    // this difference.
    TvxPMEnvironmentRule* rule = addRule(rules(), "Wald", {"Maß", "NUTZUNG = Wald"});
    environments().getFieldNames().add("KLASSE");
    environments().getFieldNames().add("Straße Nr");
    auto form = openForm();
    clickEntry(*form, "Wald");
    TParamViewOwn* pv = form->PVdef;
    ASSERT_EQ(pv->root()->childcount(), 2);
    // Clicking a rule also selects its first definition, so the definition buttons have a row to
    // work on. The rows after the first are captioned "or" because they are alternatives to it.
    EXPECT_EQ(pv->selected(), pv->root()->child(0));
    EXPECT_EQ(pv->root()->child(0)->text, "Definition");
    EXPECT_EQ(pv->root()->child(1)->text, "or");
    // Reads the formulas from the rule itself, not from the grid, so each check shows that an edit
    // has reached the project. Constraints count from 1, so formulas()[0] is constraint 1.
    const auto formulas = [rule] {
        std::vector<std::string> list;
        for (int32_t i = 1; i <= rule->getConstraintsCount(); ++i)
            list.push_back(rule->getConstraint(i)->getFormular());
        return list;
    };
    // Opens the editor of the selected row with the caret after Acaret characters.
    const auto caret = [pv](int Acaret) {
        pv->makeSelectedControl();
        ASSERT_EQ(pv->control(), pv->edit());
        pv->edit()->setCursorPosition(Acaret);
    };
    const auto choose = [](QComboBox* Acombo, const char* Atext) {
        // findText returns -1 for a text the list does not hold. Setting that index empties the
        // choice, and the assertion behind it reports the missing text.
        Acombo->setCurrentIndex(Acombo->findText(QString::fromUtf8(Atext)));
        ASSERT_GE(Acombo->currentIndex(), 0) << Atext;
    };
    // Without an open editor there is no caret, which the panel reports as -1, distinct from 0 at
    // the start of the text.
    EXPECT_EQ(form->defParams().getCaretPos(), -1);

    // The operator goes behind the last character, not into the middle of the "ß".
    caret(3);
    // The panel counts the caret in bytes while the line editor counts characters: M and a take
    // one byte each and ß two, so 3 becomes 4.
    EXPECT_EQ(form->defParams().getCaretPos(), 4);
    choose(form->CBOps, "=");
    form->buttonsdef->event(RULES_CMD_OPERATOR_INSERT);
    EXPECT_EQ(formulas()[0], "Maß=");
    EXPECT_EQ(pv->root()->child(0)->getDataText(), "Maß=");
    ASSERT_EQ(pv->control(), pv->edit()) << "the editor opens again";
    // Counted in characters again: three for "Maß" and one for the operator.
    EXPECT_EQ(pv->edit()->cursorPosition(), 4) << "behind the operator";

    caret(0);
    form->buttonsdef->event(RULES_CMD_AND_ADD);
    // The old formula is put in brackets and an empty group is joined to it, wherever the caret
    // was: it stood at 0 here.
    EXPECT_EQ(formulas()[0], "(Maß=) AND ()");
    // Inside the empty group, twelve characters but thirteen bytes in.
    caret(12);
    form->buttonsdef->event(RULES_CMD_AND_DELETE);
    // Removing takes the group around the caret together with its AND. The brackets that were put
    // around the first part stay.
    EXPECT_EQ(formulas()[0], "(Maß=)");

    // Typing writes through at once; emptying needs no open editor.
    caret(0);
    typeOver(pv->edit(), "NAME = Müller");
    EXPECT_EQ(formulas()[0], "NAME = Müller");
    form->buttonsdef->event(RULES_CMD_DEF_CLEAR);
    EXPECT_EQ(formulas()[0], "");
    EXPECT_FALSE(form->buttonsdef->tryIsEnable(RULES_CMD_DEF_ADD)) << "an empty definition is waiting";
    // Clearing is off as well, since there is nothing left to empty.
    EXPECT_FALSE(form->buttonsdef->tryIsEnable(RULES_CMD_DEF_CLEAR));
    choose(form->CBFields, "Straße Nr");
    form->buttonsdef->event(RULES_CMD_FIELD_INSERT);
    // A column name with a space goes in with quotes, which keep it together as one name; a plain
    // one such as kind goes in bare.
    EXPECT_EQ(formulas()[0], "\"Straße Nr\"");

    // Adding selects the new row; deleting the last selects the new last, the only one none.
    form->buttonsdef->event(RULES_CMD_DEF_ADD);
    // The new definition is appended at the end, behind "NUTZUNG = Wald", although the first row
    // was the one being worked on.
    EXPECT_EQ(formulas(), (std::vector<std::string>{"\"Straße Nr\"", "NUTZUNG = Wald", ""}));
    EXPECT_EQ(pv->selected(), pv->root()->child(2));
    form->buttonsdef->event(RULES_CMD_DEF_DELETE);
    EXPECT_EQ(formulas().size(), 2u);
    EXPECT_EQ(pv->selected(), pv->root()->child(1));
    // Two definitions are left at this point, so the two deletions empty the rule and leave no row
    // to select.
    form->buttonsdef->event(RULES_CMD_DEF_DELETE);
    form->buttonsdef->event(RULES_CMD_DEF_DELETE);
    EXPECT_TRUE(formulas().empty());
    EXPECT_EQ(pv->selected(), nullptr);
    EXPECT_FALSE(form->buttonsdef->tryIsEnable(RULES_CMD_DEF_DELETE));
    EXPECT_TRUE(form->buttonsdef->tryIsEnable(RULES_CMD_DEF_ADD));
    // This also holds for a rule without a single definition, where adding is switched on. It must
    // therefore not be read as the condition that switches the add button off.
    EXPECT_TRUE(form->defParams().hasDefinitionEmpty());

    // The project's column names: a new one (asked for), one removed, the list sorted.
    m_dialogs.m_input = "Höhe";
    form->buttonsdef->event(RULES_CMD_FIELD_NEW);
    // This name is already in the list, so the second request adds nothing: KLASSE and Straße Nr
    // from the start plus Höhe make three.
    m_dialogs.m_input = "KLASSE";
    form->buttonsdef->event(RULES_CMD_FIELD_NEW);
    EXPECT_EQ(environments().getFieldNames().maxind(), 3);
    QStringList shown;
    for (int i = 0; i < form->CBFields->count(); ++i)
        shown.append(form->CBFields->itemText(i));
    EXPECT_EQ(shown, (QStringList{"Höhe", "KLASSE", "Straße Nr"}));
    choose(form->CBFields, "KLASSE");
    form->buttonsdef->event(RULES_CMD_FIELD_REMOVE);
    EXPECT_FALSE(environments().getFieldNames().hasString("KLASSE"));
    EXPECT_EQ(form->CBFields->count(), 2);
    // The rule is active and its definitions were changed, so the environments have to be split
    // again.
    EXPECT_TRUE(form->getNeedreload());
}

// The centre of an enabled button of the bar as painted now; a failure when it is not there.
QPoint buttonCentre(TButtonBarOwn& Abar, int32_t Acommand) {
    // The regions come from the last painting, so the bar is painted before they are read. A
    // disabled button has no region, which makes asking for one a failure.
    grabbed(Abar);
    for (const TButtonBarViewOwnActionRegion& region : Abar.regions())
        if (region.button && region.button->command() == Acommand)
            return QPoint((region.rect.Left + region.rect.Right) / 2,
                          (region.rect.Top + region.rect.Bottom) / 2);
    ADD_FAILURE() << "no enabled button " << Acommand;
    return {};
}

// The insert buttons put their text where the user left the formula's caret, at its end when
// the formula was never entered, and hand the formula its editor and the focus back with the
// caret behind what went in: pressed with the mouse, which takes the focus from the formula.
TEST_F(RulesEditorTest, InsertButtonsGoWhereTheCaretWasAndLeaveTheFormulaTheFocus) {
    // The caret counts characters. "Maß>=" gives 3 + 2 = 5 in spite of the two-byte ß, and "land
    // use" gives 8 plus two quotes = 10. Between two words the operator is set apart by spaces and
    // the caret stands behind the second one: "kind <> " is 8 long.
    const struct {
        const char* what;
        const char* formula;
        const char* keys; // typed into the formula's editor first; none: never entered
        int32_t command;
        const char* chosen;
        const char* expected;
        int caret; // in characters
    } cases[] = {
        {"a column into an empty formula", "", nullptr, RULES_CMD_FIELD_INSERT, "kind", "kind", 4},
        {"an operator, the formula never entered", "kind", nullptr, RULES_CMD_OPERATOR_INSERT, "=",
         "kind=", 5},
        {"an operator after End", "kind", "{End}", RULES_CMD_OPERATOR_INSERT, "=", "kind=", 5},
        {"an operator between the words", "kind forest", "{Home}{Right}{Right}{Right}{Right}",
         RULES_CMD_OPERATOR_INSERT, "<>", "kind <> forest", 8},
        {"a quoted column after Home", "= 2", "{Home}", RULES_CMD_FIELD_INSERT, "land use", "\"land use\"= 2",
         10},
        {"an operator behind an umlaut", "Maß", "{End}", RULES_CMD_OPERATOR_INSERT, ">=", "Maß>=", 5},
    };
    // The names have to be in the project before the form opens, because the list of columns is
    // filled from them.
    environments().getFieldNames().add("kind");
    environments().getFieldNames().add("land use");
    TvxPMEnvironmentRule* rule = addRule(rules(), "r", {""});
    auto form = openForm();
    // The keyboard focus is part of what is checked, and QApplication::focusWidget() gives a
    // widget only while a window of the application is active.
    ASSERT_TRUE(uitest::showActive(*form));
    TParamViewOwn* pv = form->PVdef;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The formula is written straight into the rule, past the form. The click that follows
        // selects the rule and brings the new text into the grid.
        rule->getConstraint(1)->setFormular(c.formula);
        clickEntry(*form, "r");
        ASSERT_NE(pv->selected(), nullptr);
        // Without keys the formula's editor is not opened before the button is pressed, and the
        // inserted text is expected at the end of the formula.
        if (c.keys)
            uitest::typeIntoRow(*pv, *pv->selected(), c.keys);
        // A click into the list moves the focus there before the button is pressed.
        QComboBox* list = c.command == RULES_CMD_FIELD_INSERT ? form->CBFields : form->CBOps;
        list->setFocus(Qt::MouseFocusReason);
        list->setCurrentIndex(list->findText(QString::fromUtf8(c.chosen)));
        ASSERT_EQ(list->currentText().toStdString(), c.chosen);
        uitest::click(form->buttonsdef, buttonCentre(*form->buttonsdef, c.command));
        EXPECT_EQ(rule->getConstraint(1)->getFormular(), c.expected);
        ASSERT_EQ(pv->control(), pv->edit());
        EXPECT_EQ(QApplication::focusWidget(), pv->edit());
        EXPECT_EQ(pv->edit()->text().toStdString(), c.expected);
        EXPECT_EQ(pv->edit()->cursorPosition(), c.caret);
        // Drops the selection so that the click in the next case selects the rule afresh and the
        // panel reads the formula set there.
        form->tree().deselect();
    }

    // A formula built from both buttons and the keys, as a user builds it.
    rule->getConstraint(1)->setFormular("");
    clickEntry(*form, "r");
    form->CBFields->setCurrentIndex(form->CBFields->findText("kind"));
    uitest::click(form->buttonsdef, buttonCentre(*form->buttonsdef, RULES_CMD_FIELD_INSERT));
    // These keys go to whatever widget has the focus. They reach the formula because the insert
    // button has just given the focus back to its editor.
    uitest::typeKeys(" ");
    form->CBOps->setFocus(Qt::MouseFocusReason);
    form->CBOps->setCurrentIndex(form->CBOps->findText("="));
    uitest::click(form->buttonsdef, buttonCentre(*form->buttonsdef, RULES_CMD_OPERATOR_INSERT));
    uitest::typeKeys("forest");
    // The space behind "=" was not typed, so it comes from the insertion. Behind a space the
    // operator gets one of its own to follow, while directly behind a word, as in the cases above,
    // "kind" simply becomes "kind=".
    EXPECT_EQ(rule->getConstraint(1)->getFormular(), "kind = forest");
}

// At the size it opens with, every control of the dialog is whole inside the dialog and
// every button of both bars is there to be clicked beside the lists and the search field,
// wherever the user drags the splitter.
TEST_F(RulesEditorTest, AtItsOpeningSizeEveryControlIsWholeWhereverTheSplitterStands) {
    environments().getFieldNames().add("kind");
    addRule(rules(), "r", {"kind = forest"});
    // openForm is not used here because it sets a size of its own, while this test is about the
    // size the dialog gives itself.
    auto form = std::make_unique<TvxPMEnvironmentRulesForm>(nullptr);
    ASSERT_TRUE(uitest::showActive(*form));
    EXPECT_GE(form->width(), TForm_::apGetDPIScaled(760));
    EXPECT_GE(form->height(), TForm_::apGetDPIScaled(480));
    clickEntry(*form, "r");
    const struct {
        const char* what;
        QList<int> sizes;
    } splits[] = {
        {"as opened", form->Sman->sizes()}, {"dragged right", {100000, 0}}, {"dragged left", {0, 100000}}};
    for (const auto& split : splits) {
        SCOPED_TRACE(split.what);
        // The sizes far beyond the window push the handle as far as it will go: QSplitter fits
        // them to the width it has and to the minimum widths of its panes.
        form->Sman->setSizes(split.sizes);
        QApplication::processEvents();
        grabbed(*form);
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            // Hidden controls take up no room, and windows of their own, such as the drop-down of
            // a combo box, need not lie inside the dialog.
            if (!widget->isVisible() || widget->isWindow())
                continue;
            const QRect inDialog(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
            // Both rectangles are needed: a control can lie within the dialog and still be cut off
            // by the panel it sits in.
            EXPECT_TRUE(form->rect().contains(inDialog) &&
                        widget->parentWidget()->rect().contains(widget->geometry()))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
        // For each bar, the controls that are laid over it and the commands whose buttons must
        // remain reachable beside them.
        const struct {
            TButtonBarOwn* bar;
            std::vector<QWidget*> placed;
            std::vector<int32_t> commands;
        } bars[] = {
            {form->buttonsman,
             {form->SProjectSearch},
             {RULES_CMD_SEARCH, RULES_CMD_NEW_RULE, RULES_CMD_COPY, RULES_CMD_DELETE, RULES_CMD_DELETE_ALL}},
            {form->buttonsdef,
             {form->CBFields, form->CBOps},
             {RULES_CMD_DEF_CLEAR, RULES_CMD_DEF_ADD, RULES_CMD_DEF_DELETE, RULES_CMD_AND_ADD,
              RULES_CMD_AND_DELETE, RULES_CMD_FIELD_INSERT, RULES_CMD_FIELD_NEW, RULES_CMD_FIELD_REMOVE,
              RULES_CMD_FIELD_COLLECT, RULES_CMD_OPERATOR_INSERT}}};
        for (const auto& [bar, placed, commands] : bars) {
            // Moving the splitter changes the bar, so it is painted again before its regions are
            // read.
            grabbed(*bar);
            EXPECT_FALSE(bar->tooShort()) << bar->objectName().toStdString();
            std::set<int32_t> shown;
            for (const TButtonBarViewOwnActionRegion& region : bar->regions()) {
                const QRect rect(QPoint(region.rect.Left, region.rect.Top),
                                 QPoint(region.rect.Right - 1, region.rect.Bottom));
                // A region without a button, or one that is partly outside the bar, does not count
                // as shown.
                if (!region.button || !bar->rect().contains(rect))
                    continue;
                // A list or the search field lying across a button would take some of its clicks,
                // so even a slight overlap counts as covered.
                bool covered = false;
                for (const QWidget* control : placed)
                    covered = covered || control->geometry().intersects(rect);
                if (!covered)
                    shown.insert(region.button->command());
            }
            for (const int32_t command : commands)
                EXPECT_TRUE(shown.count(command)) << bar->objectName().toStdString() << " button " << command;
        }
    }
}

// Each case clicks a rule named "Wald", makes one edit and compares the reload flag. Renaming does
// not raise it even for an active rule, since shapes are not sorted by a rule's name; a new group
// or definition does so for an active rule alone.
TEST_F(RulesEditorTest, OnlyChangesToActiveRulesAskForAReload) {
    // The beginning of the text in what also chooses the checks at the end of the loop: "group"
    // for the assigned group, "renamed" for the new name. A case with another beginning has just
    // its reload flag checked.
    const struct {
        const char* what;
        bool active;
        std::function<void(TvxPMEnvironmentRulesForm&)> edit;
        bool reload;
    } cases[] = {
        {"renamed in the grid", true,
         [](TvxPMEnvironmentRulesForm& Aform) {
             TParamViewEntry* row = Aform.ruleParams().row(RULE_ROW_NAME);
             Aform.PVprop->setSelected(row, false, false);
             Aform.PVprop->makeSelectedControl();
             typeOver(Aform.PVprop->edit(), "Forst");
             EXPECT_EQ(Aform.TVman->root()->child(0)->text, "Forst");
         },
         false},
        {"renamed by a double click", true,
         [](TvxPMEnvironmentRulesForm& Aform) {
             Aform.TVman->OnDblClick(Aform.TVman);
             EXPECT_EQ(Aform.TVman->root()->child(0)->text, "Forst");
         },
         false},
        {"group of an active rule", true,
         [](TvxPMEnvironmentRulesForm& Aform) {
             Aform.PVprop->setSelected(Aform.ruleParams().row(RULE_ROW_GROUP), false, false);
             Aform.ruleParams().row(RULE_ROW_GROUP)->setDataChoice(1, true);
             Aform.PVprop->OnChangedData(Aform.PVprop);
         },
         true},
        {"group of an inactive rule", false,
         [](TvxPMEnvironmentRulesForm& Aform) {
             Aform.PVprop->setSelected(Aform.ruleParams().row(RULE_ROW_GROUP), false, false);
             Aform.ruleParams().row(RULE_ROW_GROUP)->setDataChoice(1, true);
             Aform.ruleParams().changedData(Aform.ruleParams().row(RULE_ROW_GROUP));
         },
         false},
        {"definition of an active rule", true,
         [](TvxPMEnvironmentRulesForm& Aform) { Aform.buttonsdef->event(RULES_CMD_AND_ADD); }, true},
        {"definition of an inactive rule", false,
         [](TvxPMEnvironmentRulesForm& Aform) {
             Aform.PVdef->makeSelectedControl();
             typeOver(Aform.PVdef->edit(), "A = 2");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rules are cleared ahead of the property groups because they can point at them. In this
        // order no rule is left with a group that has gone.
        rules().clear();
        environments().getGroupProperties().clear();
        TvxPMEnvironmentPropertyGroup* wald = addGroup("Wald");
        TvxPMEnvironmentRule* rule = addRule(rules(), "Wald", {"A = 1"}, nullptr, c.active);
        // The answer to the text request in the double-click case. It has to be set before the
        // edit runs, because the handler asks for the name at once.
        m_dialogs.m_input = "Forst";
        auto form = openForm();
        clickEntry(*form, "Wald");
        c.edit(*form);
        EXPECT_EQ(form->getNeedreload(), c.reload);
        const std::string what = c.what;
        if (what.rfind("group", 0) == 0) {
            // Position 1 leads to "Wald" because position 0 is "(none)" and this is the one group
            // in the project.
            EXPECT_EQ(rule->getGroupProperties(), wald);
        }
        if (what.rfind("renamed", 0) == 0) {
            EXPECT_EQ(rule->getName(), "Forst");
        }
    }
}

// Two groups share the name "Wald", so a choice has to be traced by its position in the list and
// not by its text.
TEST_F(RulesEditorTest, TheGroupChoiceOffersActiveGroupsAndTakesTheChosenPosition) {
    TvxPMEnvironmentPropertyGroup* first = addGroup("Wald");
    TvxPMEnvironmentPropertyGroup* acker = addGroup("Acker");
    addGroup("Heide", false);
    TvxPMEnvironmentPropertyGroup* second = addGroup("Wald");
    TvxPMEnvironmentRule* rule = addRule(rules(), "r", {}, second);
    TvxPMEnvironmentRuleGroup* group = addRuleGroup(rules(), "G");
    auto form = openForm();
    TParamViewEntry* choice = form->ruleParams().row(RULE_ROW_GROUP);
    EXPECT_TRUE(form->ruleParams().row(RULE_ROW_NAME)->hide) << "nothing shown";
    // The list is sorted by name behind "(none)" and leaves out the inactive "Heide". The two
    // "Wald" entries keep the order they have in the project: position 2 is the first, position 3
    // the second.
    EXPECT_EQ(choice->getChoiceList(), (std::vector<std::string>{"(none)", "Acker", "Wald", "Wald"}));
    clickEntry(*form, "r");
    EXPECT_FALSE(choice->hide);
    EXPECT_EQ(choice->getDataChoice(true), 3) << "the second of the two";

    // Chosen through the grid's drop-down list, as a user does.
    const struct {
        int choice;
        TvxPMEnvironmentPropertyGroup* expected;
    } picks[] = {{2, first}, {3, second}, {1, acker}, {0, nullptr}};
    // The rule starts at position 3, and the picks go to 2, 3, 1 and 0. Each differs from the one
    // before, so every pick has to change the rule to pass.
    for (const auto& p : picks) {
        form->PVprop->setSelected(choice, false, false);
        form->PVprop->makeSelectedControl();
        ASSERT_EQ(form->PVprop->control(), form->PVprop->combo());
        form->PVprop->combo()->setCurrentIndex(p.choice);
        // Closing the list ends the input, so the check below sees what remains once the editor is
        // gone.
        form->PVprop->hideControl();
        EXPECT_EQ(rule->getGroupProperties(), p.expected) << p.choice;
    }
    // A group shows its name only, and no definitions.
    clickEntry(*form, "G");
    EXPECT_EQ(form->ruleParams().getRule(), group);
    EXPECT_TRUE(choice->hide);
    EXPECT_EQ(form->defParams().getRule(), nullptr);
    EXPECT_EQ(form->PVdef->root()->childcount(), 0);
}

// The editor for property groups is replaced by a function that adds a group and returns a report.
// The test shows that the form goes by the report, not by what changed in the project.
TEST_F(RulesEditorTest, ThePropertyGroupEditorsReportRefreshesTheChoiceAndTheReload) {
    addGroup("Wald");
    TvxPMEnvironmentRule* rule = addRule(rules(), "r");
    auto form = openForm();
    clickEntry(*form, "r");
    TvxPMEnvironmentEditorOutcome report;
    int32_t runs = 0;
    // The function is shared by the whole program, so the one found here is kept and put back at
    // the end. The replacement refers to local variables of this test and must not stay in place
    // after it.
    const TvxPMEnvironmentEditorRun previous = setPropertyGroupsEditor([&](QWidget* Aowner) {
        ++runs;
        EXPECT_EQ(Aowner, form.get());
        // Every run adds another "Acker", also the one that reports nothing. After two runs the
        // refreshed list therefore holds the name twice, while after the first it still shows
        // "Wald" alone.
        addGroup("Acker");
        return report;
    });
    // Without a report of changed groups the choice stays as it was.
    form->BGroups->event();
    EXPECT_EQ(form->ruleParams().row(RULE_ROW_GROUP)->getChoiceList(),
              (std::vector<std::string>{"(none)", "Wald"}));
    EXPECT_FALSE(form->getNeedreload());
    // The function reads this variable when it runs, so the new value counts for the next press of
    // the button without installing the function again.
    report = {true, true};
    form->BGroups->event();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(form->ruleParams().row(RULE_ROW_GROUP)->getChoiceList(),
              (std::vector<std::string>{"(none)", "Acker", "Acker", "Wald"}));
    EXPECT_EQ(form->ruleParams().getRule(), rule);
    EXPECT_TRUE(form->getNeedreload());
    // An empty editor makes the button do nothing.
    setPropertyGroupsEditor({});
    form->BGroups->event();
    setPropertyGroupsEditor(previous);
    EXPECT_EQ(runs, 2);
}

// --- import -----------------------------------------------------------------------------------

TEST_F(RulesEditorTest, AnImportReplacesTheDefinitionsOnlyFromAUsableFile) {
    // The other project: one group, one rule.
    std::string source;
    {
        auto other = std::make_unique<TvxPMProject>();
        // The global pointer names the project in work. It is turned to the other project while
        // that one is filled and saved, and back to the fixture's project before the block ends,
        // because the other one is destroyed there.
        vxPMProject = other.get();
        auto& theirs = dynamic_cast<TvxPMEnvironments&>(other->getEnvironments());
        auto forst = std::make_unique<TvxPMEnvironmentPropertyGroup>("Forst");
        TvxPMEnvironmentPropertyGroup* group = forst.get();
        theirs.getGroupProperties().addGroup(std::move(forst));
        addRule(theirs.getRules(), "Forstregel", {"A = 1"}, group);
        source = m_dir.file("other.vxpm");
        ASSERT_TRUE(other->save(source));
        vxPMProject = m_project.get();
    }
    addGroup("Wald");
    addRule(rules(), "Waldregel");
    auto form = openForm();

    // Two ways for a file to be of no use: XML that breaks off in the middle, and XML that is well
    // formed but holds no project.
    for (const std::string& unusable :
         {m_dir.write("broken.vxpm", "<zvdatafile><project>"), m_dir.write("empty.vxpm", "<zvdatafile/>")}) {
        m_files.m_file = unusable;
        m_dialogs.m_messages.clear();
        form->BImport->event();
        // The answer is yes by default, so the question comes first and the error second, at index
        // 1. The definitions must still be there afterwards, although their replacement was agreed
        // to.
        ASSERT_EQ(m_dialogs.m_messages.size(), 2u);
        // The error names the file as it was chosen.
        const std::string name = unusable.substr(unusable.rfind('/') + 1);
        EXPECT_EQ(m_dialogs.m_messages[1].rfind("The land-use rule definitions \"", 0), 0u)
            << m_dialogs.m_messages[1];
        EXPECT_NE(m_dialogs.m_messages[1].find(name + "\" cannot be read."), std::string::npos)
            << m_dialogs.m_messages[1];
        EXPECT_EQ(describe(rules()), "Waldregel");
        EXPECT_EQ(describe(form->TVman->root()), "Waldregel");
        EXPECT_EQ(environments().getGroupProperties().getGroupCount(), 1);
    }
    EXPECT_EQ(m_files.m_filters.back(), "*.vxpm|*.vxpm");
    EXPECT_FALSE(form->getNeedreload());

    // Answered no: nothing happens; answered yes: the file's definitions replace ours.
    m_files.m_file = source;
    m_dialogs.m_answer = mrNo;
    form->BImport->event();
    EXPECT_EQ(describe(rules()), "Waldregel");
    m_dialogs.m_answer = mrYes;
    m_dialogs.m_messages.clear();
    form->BImport->event();
    // One message means that the question was asked and no error followed it.
    EXPECT_EQ(m_dialogs.m_messages.size(), 1u);
    EXPECT_EQ(describe(rules()), "Forstregel");
    EXPECT_EQ(describe(form->TVman->root()), "Forstregel");
    // The property groups are replaced along with the rules, and the open form shows the new ones
    // without being opened again.
    EXPECT_EQ(form->ruleParams().row(RULE_ROW_GROUP)->getChoiceList(),
              (std::vector<std::string>{"(none)", "Forst"}));
    EXPECT_TRUE(form->getNeedreload());

    // Without any definitions nothing is asked.
    environments().clearDefinitions();
    m_dialogs.m_messages.clear();
    form->BImport->event();
    EXPECT_TRUE(m_dialogs.m_messages.empty());
    EXPECT_EQ(describe(rules()), "Forstregel");
}

// --- the caller's reload ------------------------------------------------------------------------

TEST_F(RulesEditorTest, AfterOkTheReloadedTreeRoutesShapesByTheNewRule) {
    TvxPMEnvironmentPropertyGroup* wald = addGroup("Wald");
    TvxPMEnvironmentPropertyGroup* forst = addGroup("Forst");
    addRule(rules(), "Waldregel", {"NUTZUNG = Wald"}, wald);
    // Three polygons: "Wald" with class 1, "Wald" with class 5 and "Acker" with class 2. The
    // columns are in small letters while the formulas use capitals, so the names have to match
    // regardless of case.
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", R"J({"type": "wkbPolygon",
 "fields": [["nutzung", "string"], ["klasse", "int"]],
 "features": [
  ["POLYGON((0 0,10 0,10 10,0 10,0 0))", "Wald", 1],
  ["POLYGON((20 0,30 0,30 10,20 0))", "Wald", 5],
  ["POLYGON((40 0,50 0,50 10,40 0))", "Acker", 2]
 ]})J");
    auto owned = std::make_unique<TvxPMEnvironmentGroupImportShape>(&environments().getRoot());
    // Kept before ownership passes to the project, because the import is loaded and counted
    // through this pointer.
    TvxPMEnvironmentGroupImportShape* import = owned.get();
    {
        // Loading builds up the import's part of the tree, so it is done while the write guard is
        // held.
        TWriteGuard guard(*import);
        test::inProjectSystem(import->getTransform());
        import->load(file);
    }
    environments().addEnvironment(std::move(owned));
    // Counts the shapes under the import's child for the given group. An import has no such child
    // until a shape falls to that group, and this counts as 0.
    const auto shapes = [import](TvxPMEnvironmentPropertyGroup* Agroup) {
        auto* child = dynamic_cast<TvxPMEnvironmentAbstract*>(import->searchPropertyGroup(Agroup));
        return child ? child->getShapesId().maxind() : 0;
    };
    // The state to start from: the one rule gives both "Wald" polygons to wald, and "Acker" fits
    // no rule. Without these numbers the counts after the reload would prove nothing.
    ASSERT_EQ(shapes(wald), 2);
    ASSERT_EQ(shapes(forst), 0);

    TvxPMEnvironmentRulesForm form(nullptr);
    // The first function works the dialog while it is open, and the second opens it. exec()
    // returns once the OK button is fired, so the checks on the open form have to come before
    // that.
    uitest::answerModal<TvxPMEnvironmentRulesForm>(
        [this](TvxPMEnvironmentRulesForm& Aform) {
            // The columns of the import are collected; a new rule with a definition on one
            // of them goes first and gives "Forst".
            Aform.buttonsdef->event(RULES_CMD_FIELD_COLLECT);
            // MatchFixedString compares without regard to case, so the column is found however the
            // collected name is written.
            EXPECT_GE(Aform.CBFields->findText("KLASSE", Qt::MatchFixedString), 0);
            Aform.buttonsman->event(RULES_CMD_NEW_RULE);
            // With nothing selected the new rule lands at the end, behind "Waldregel", where it
            // would come too late for the shapes that rule already takes.
            drag(Aform, "New rule", "Waldregel", 1);
            clickEntry(Aform, "New rule");
            Aform.buttonsdef->event(RULES_CMD_DEF_ADD);
            Aform.PVdef->makeSelectedControl();
            typeOver(Aform.PVdef->edit(), "KLASSE > 3");
            Aform.PVprop->setSelected(Aform.ruleParams().row(RULE_ROW_GROUP), false, false);
            Aform.PVprop->makeSelectedControl();
            // Position 1 is "Forst": the list is sorted and starts with "(none)".
            Aform.PVprop->combo()->setCurrentIndex(1);
            Aform.PVprop->hideControl();
            EXPECT_EQ(describe(rules()), "New rule, Waldregel");
            Aform.BOK->event();
        },
        [&] {
            form.resize(900, 600);
            EXPECT_EQ(form.exec(), DIALOG_OK);
        });
    ASSERT_TRUE(form.getNeedreload());
    // As the main window does once the dialog asks for it.
    {
        // The reload moves shapes between the children, so the guard is held on the root for its
        // whole length.
        TWriteGuard guard(environments().getRoot());
        environments().getRoot().reload();
    }
    // The polygon with class 5 fits both rules and goes to the first, so to forst. Class 1 is not
    // above 3 and falls through to "Waldregel", and "Acker" with class 2 fits neither: one shape
    // each.
    EXPECT_EQ(shapes(forst), 1);
    EXPECT_EQ(shapes(wald), 1);
}

// --- painting -----------------------------------------------------------------------------------

TEST_F(RulesEditorTest, FolderAndRuleImagesAndDisabledButtonsInBothSchemes) {
    addRuleGroup(rules(), "G");
    addRule(rules(), "r");
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // The scheme is set before the form is built, so that the form takes its symbols from the
        // strips of that scheme.
        initColors(light);
        auto form = openForm();
        TTreeViewOwn& tv = *form->TVman;
        const QImage tree = grabbed(tv);
        // The numbers are positions in the tree strip: 0 for a folder and 3 for a rule.
        for (const auto& [name, image] : {std::pair<const char*, int>{"G", 0}, {"r", 3}}) {
            const QPoint p = at(tv, entryOf(*form, name), tvoRegionImage, tv.lineheight() / 2);
            // The point from at() is already four pixels inside the image. Four more bring it near
            // the middle, well away from the magenta margin.
            EXPECT_EQ(pixel(tree, p.x() + 4, p.y()), fromQColor(symbolColor(image, light))) << name;
        }
        // The centre of a button, found while it is enabled (a disabled one takes no clicks).
        const auto centre = [&](int32_t Acommand) {
            grabbed(*form->buttonsman);
            for (const TButtonBarViewOwnActionRegion& region : form->buttonsman->regions())
                if (region.button && region.button->command() == Acommand)
                    return QPoint((region.rect.Left + region.rect.Right) / 2,
                                  (region.rect.Top + region.rect.Bottom) / 2);
            ADD_FAILURE() << "no enabled button " << Acommand;
            return QPoint();
        };
        // Paints the bar anew on each call, so the same point shows the enabled colour before and
        // the disabled one after the selection is dropped.
        const auto colour = [&](QPoint Aat) {
            return QColor(grabbed(*form->buttonsman).pixelColor(Aat).rgb());
        };
        clickEntry(*form, "r");
        // The point is kept because it cannot be found again later: once copying is off, the
        // button has no region.
        const QPoint copy = centre(RULES_CMD_COPY);
        EXPECT_EQ(colour(copy), symbolColor(12, light));
        EXPECT_EQ(colour(centre(RULES_CMD_NEW_RULE)), symbolColor(0, light));
        // Without a selection copying is off and drawn grey.
        form->tree().deselect();
        form->frmUpdate();
        EXPECT_FALSE(form->buttonsman->tryIsEnable(RULES_CMD_COPY));
        const QColor grey = colour(copy);
        EXPECT_NE(grey, symbolColor(12, light));
        // Equal parts of red, green and blue make a grey. The strip's colours are strongly
        // saturated, so the symbol must have been drained of its colour and not just darkened.
        EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue()) << grey.name().toStdString();
    }
    // The colours hold for the whole program, so the light scheme is set again for the tests that
    // run afterwards.
    initColors(true);
}

} // namespace
} // namespace vx
