/*
 * Exercises the rule tree through its public methods: searching by line and by id, inserting,
 * cloning, formula editing, change tracking, XML round trips and deletion. The search tests share
 * one attribute line and three property groups. The XML and deletion tests run in a project scope,
 * because property groups are looked up, and deletions reported, through the project. makeRule
 * builds most rules from a name, formulas, a property group and an active flag. Where a test needs
 * an object after its ownership has moved into the tree, it takes a raw pointer or the id
 * beforehand.
 */
#include "environments/rules/UvxPMEnvironmentRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBShapeFields.h"

namespace vx {
namespace {

using test::makeRule;

// A line with CLASS 3 and USE Forest.
class RuleSearchTest : public ::testing::Test {
protected:
    RuleSearchTest() {
        TGUID id{};
        auto use = std::make_unique<TDBShapeFieldString>(id, "USE");
        use->addData("Forest");
        m_line.addField(std::move(use));
        auto cls = std::make_unique<TDBShapeFieldInteger>(id, "CLASS");
        cls->addData(3);
        m_line.addField(std::move(cls));
        // Initialised only after both fields have joined the line, so that formulas can refer to
        // USE and CLASS. m_line is declared before the evaluator and therefore outlives it.
        m_evaluator.init(m_line);
    }

    TDBShapeFields m_line;
    TShapeRuleEvaluator m_evaluator;
    TvxPMEnvironmentPropertyGroup m_g1{"G1"}, m_g2{"G2"}, m_g3{"G3"};
};

TEST_F(RuleSearchTest, FirstActiveMatchingRuleWithAGroupWinsDepthFirst) {
    TvxPMEnvironmentRuleGroup root;
    root.addRule(makeRule("R1", {}, &m_g1, false));
    auto h = std::make_unique<TvxPMEnvironmentRuleGroup>("H");
    h->addRule(makeRule("R2", {"CLASS = 3"}, nullptr));
    h->addRule(makeRule("R3", {}, &m_g2));
    TvxPMEnvironmentRuleGroup* group = h.get();
    root.addRule(std::move(h));
    root.addRule(makeRule("R4", {"USE = Forest"}, &m_g3));
    // R1 has no constraints and would match, but it is inactive. H comes next: R2 holds for CLASS
    // 3 but names no property group, so the search passes on to R3, a catch-all with G2. R4 would
    // hold as well and is not reached.
    EXPECT_EQ(root.search(m_evaluator), &m_g2);

    // An inactive group hides its members; then R4 answers.
    group->setActive(false);
    EXPECT_EQ(root.search(m_evaluator), &m_g3);
    // The definitions are alternatives; none that holds gives nothing.
    auto alternatives = makeRule("A", {"CLASS = 1", "USE = Forest"}, &m_g1);
    // CLASS = 1 fails and USE = Forest holds, and one is enough. Asked directly, a rule does not
    // look at its own active flag; that is left to the group above it.
    EXPECT_EQ(alternatives->search(m_evaluator), &m_g1);
    auto none = makeRule("N", {"CLASS = 1", "USE = Meadow"}, &m_g1);
    EXPECT_EQ(none->search(m_evaluator), nullptr);
    // An empty group matches nothing; a rule without definitions matches everything.
    EXPECT_EQ(TvxPMEnvironmentRuleGroup().search(m_evaluator), nullptr);
    EXPECT_TRUE(makeRule("C", {}, nullptr)->isCatchAll());
}

TEST(EnvironmentRuleGroup, FindsMembersByIdButNeverItself) {
    TvxPMEnvironmentRuleGroup root("root");
    auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("nested");
    auto deep = makeRule("deep", {}, nullptr);
    const TGUID deepId = deep->getId();
    nested->addRule(std::move(deep));
    root.addRule(std::move(nested));
    EXPECT_EQ(root.search(root.getId(), true), nullptr);
    // deep sits two levels down, so the flat search compares only nested and gives null.
    EXPECT_EQ(root.search(deepId, false), nullptr);
    ASSERT_NE(root.search(deepId, true), nullptr);
    EXPECT_EQ(root.search(deepId, true)->getName(), "deep");
    EXPECT_EQ(root.search(deepId, true)->getNamePath(), "root\\nested\\deep");
}

TEST(EnvironmentRuleGroup, InsertPlacesBehindThePosition) {
    TvxPMEnvironmentRuleGroup root;
    for (const char* name : {"a", "b"})
        root.addRule(makeRule(name, {}, nullptr));
    // [a, b] becomes [first, a, b], then [first, second, a, b], as 1 means behind the first
    // member. 99 is beyond the count of 4 and appends.
    root.insertRule(0, makeRule("first", {}, nullptr));
    root.insertRule(1, makeRule("second", {}, nullptr));
    root.insertRule(99, makeRule("last", {}, nullptr));
    std::vector<std::string> names;
    for (int32_t i = 1; i <= root.getRulesCount(); ++i)
        names.push_back(root.getRule(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "a", "b", "last"}));
    // This member came in through insertRule's own branch, not through addRule, so the check
    // covers the owner being set there.
    EXPECT_EQ(root.getRule(1)->getOwner(), &root);
}

TEST(EnvironmentRuleGroup, ClonesGetNewIdsThroughout) {
    TvxPMEnvironmentPropertyGroup style("style");
    TvxPMEnvironmentRuleGroup source("source");
    auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("nested");
    nested->addRule(makeRule("rule", {"CLASS = 3", "USE = x"}, &style, false));
    source.addRule(std::move(nested));
    std::unique_ptr<TvxPMEnvironmentRuleInterface> copy = source.clone();
    auto& group = dynamic_cast<TvxPMEnvironmentRuleGroup&>(*copy);
    EXPECT_NE(group.getId(), source.getId());
    EXPECT_EQ(group.getName(), "source");
    auto& nestedCopy = dynamic_cast<TvxPMEnvironmentRuleGroup&>(*group.getRule(1));
    // Ids are compared on all three levels, since a nested copy that shared an id with its source
    // would make a later search by id ambiguous.
    EXPECT_NE(nestedCopy.getId(), source.getRule(1)->getId());
    auto& rule = dynamic_cast<TvxPMEnvironmentRule&>(*nestedCopy.getRule(1));
    EXPECT_NE(rule.getId(), dynamic_cast<TvxPMEnvironmentRuleGroup&>(*source.getRule(1)).getRule(1)->getId());
    EXPECT_EQ(rule.getName(), "rule");
    EXPECT_FALSE(rule.getActive());
    // The property group is shared, not copied: source and clone point to the same style, which is
    // declared first and outlives both.
    EXPECT_EQ(rule.getGroupProperties(), &style);
    ASSERT_EQ(rule.getConstraintsCount(), 2);
    EXPECT_EQ(rule.getConstraint(2)->getFormular(), "USE = x");
}

// The editing operations on a formula: (operation, formula, position, inserted text, result
// and, for an insertion, the length up to the end of what went in).
struct TEditCase {
    const char* operation;
    const char* formula;
    // An offset into the formula, 0 at the front. For addAnd, -1 adds the new term at the end; for
    // insert, an offset past the end appends, so 9 in "USE" gives "USE<>".
    int32_t pos;
    const char* inserted;
    const char* expected;
    // Includes added blanks and quotes. "LAND USE" at 1 in "USE Forest" ends at 15: USE and a
    // blank are 4, the quoted name 10 and the blank behind it 1.
    int32_t end = 0;
};

TEST(ShapeRuleConstraint, EditingOperationsGiveTheirTexts) {
    // In "(A = 1) AND (B = 2)" the first bracket covers offsets 0 to 6 and the second 12 to 18. So
    // delAnd at 15 removes the second term together with the AND before it, while 7 and 8, the
    // blank and the start of the AND between the brackets, change nothing. An inserted name that
    // contains a blank is put in quotes.
    const TEditCase cases[] = {
        {"addAnd", "", -1, "", "()"},
        {"addAnd", "A = 1", -1, "", "(A = 1) AND ()"},
        {"addAnd", "(A = 1)", 3, "", "(A = 1) AND ()"},
        {"addAnd", "(A = 1) (B = 2)", 3, "", "(A = 1) AND  (B = 2)"},
        {"addAnd", "(A = 1) AND (B = 2)", 3, "", "(A = 1) AND  AND (B = 2)"},
        {"addAnd", "(A = 1) AND (B = 2)", -1, "", "(A = 1) AND (B = 2) AND ()"},
        {"delAnd", "", -1, "", ""},
        {"delAnd", "(A = 1) AND ()", -1, "", "(A = 1)"},
        {"delAnd", "(A = 1) AND (B = 2)", 15, "", "(A = 1)"},
        {"delAnd", "(A = 1) AND (B = 2)", 3, "", "AND (B = 2)"},
        {"delAnd", "(A = 1)", -1, "", ""},
        {"delAnd", "(A = 1) AND (B = 2)", 7, "", "(A = 1) AND (B = 2)"},
        {"delAnd", "(A = 1) AND (B = 2)", 8, "", "(A = 1) AND (B = 2)"},
        {"insert", "", -1, "USE", "USE", 3},
        {"insert", "", -1, "LAND USE", "\"LAND USE\"", 10},
        {"insert", "USE", 3, "=", "USE=", 4},
        {"insert", "USE Forest", 3, "=", "USE = Forest", 6},
        {"insert", "USE Forest", -1, "=", "=USE Forest", 1},
        {"insert", "USE ", -1, "=", "USE = ", 6},
        {"insert", "USE Forest", 1, "LAND USE", "USE \"LAND USE\" Forest", 15},
        {"insert", "USE", 9, "<>", "USE<>", 5},
    };
    for (const TEditCase& c : cases) {
        TvxPMShapeRuleConstraint constraint(c.formula);
        const std::string operation = c.operation;
        if (operation == "addAnd")
            constraint.addAnd(c.pos);
        else if (operation == "delAnd")
            constraint.delAnd(c.pos);
        else
            EXPECT_EQ(constraint.insert(c.inserted, c.pos), c.end)
                << "insert on [" << c.formula << "] at " << c.pos;
        EXPECT_EQ(constraint.getFormular(), c.expected)
            << c.operation << " on [" << c.formula << "] at " << c.pos;
    }
}

TEST(EnvironmentRuleConstraint, MarksItsRuleChangedOnlyOnARealChange) {
    TvxPMEnvironmentRule rule("r");
    rule.getConstraints().addFormular("A = 1");
    rule.setUnChanged();
    // Setting the same text must leave the flag clear, while addAnd turns "A = 1" into "(A = 1)
    // AND ()" and so does change the rule.
    rule.getConstraint(1)->setFormular("A = 1");
    EXPECT_FALSE(rule.getChanged());
    rule.getConstraint(1)->addAnd(-1);
    EXPECT_TRUE(rule.getChanged());
}

class RuleTreeXmlTest : public ::testing::Test {
protected:
    test::TProjectEnvironmentsScope m_scope;
    TvxPMEnvironments& environments() { return m_scope.environments(); }
};

TEST_F(RuleTreeXmlTest, SavesAndLoadsTheTreeWithItsGroupsAndAppends) {
    auto style = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
    TvxPMEnvironmentPropertyGroup* wald = style.get();
    environments().getGroupProperties().addGroup(std::move(style));

    TvxPMEnvironmentRuleGroup root;
    auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("nested");
    nested->addRule(makeRule("forest", {"USE = Forest", "CLASS = 3"}, wald));
    root.addRule(std::move(nested));
    root.addRule(makeRule("rest", {}, nullptr, false));
    TXMLTag element("rootrule");
    root.save(element);
    EXPECT_FALSE(root.getChanged());

    TvxPMEnvironmentRuleGroup loaded;
    // Must come before load, because the property group ids in the XML are resolved through the
    // project of the root.
    loaded.setProject(&m_scope.project());
    loaded.addRule(makeRule("present", {}, nullptr));
    loaded.load(element);
    // One rule was there and two are read: present stays at 1, nested and rest follow at 2 and 3.
    ASSERT_EQ(loaded.getRulesCount(), 3);
    EXPECT_EQ(loaded.getRule(1)->getName(), "present");
    // addRule marks the group while it loads and the base load clears that at the end. getChanged
    // asks the members as well, so none of them may report a change either.
    EXPECT_FALSE(loaded.getChanged());
    auto& nestedLoaded = dynamic_cast<TvxPMEnvironmentRuleGroup&>(*loaded.getRule(2));
    // Loading keeps the stored id, whereas a clone gets a new one.
    EXPECT_EQ(nestedLoaded.getId(), root.getRule(1)->getId());
    auto& forest = dynamic_cast<TvxPMEnvironmentRule&>(*nestedLoaded.getRule(1));
    EXPECT_EQ(forest.getGroupProperties(), wald);
    ASSERT_EQ(forest.getConstraintsCount(), 2);
    EXPECT_EQ(forest.getConstraint(2)->getFormular(), "CLASS = 3");
    EXPECT_FALSE(loaded.getRule(3)->getActive());
    EXPECT_TRUE(dynamic_cast<TvxPMEnvironmentRule&>(*loaded.getRule(3)).isCatchAll());

    // The file form is well-formed XML with the keys in their places.
    test::TTempDir folder;
    TXMLFile file;
    file.createRoot("test", "1", "", false);
    file.getRoot()->copyChild(element);
    ASSERT_EQ(file.write(folder.file("rules.xml"), DECODING_UTF8, ENCODING_WESTERN), 0);
    test::runCommand("xmllint --noout " + folder.file("rules.xml"));
    EXPECT_EQ(test::xmlXPath(folder.file("rules.xml"),
                             "string(//rule[@type='TvxPMEnvironmentRuleGroup']/rule/@groupproperties)"),
              guidToStr(wald->getId()));
    // rest has no definitions, yet its constraints element is written.
    EXPECT_EQ(test::xmlXPath(folder.file("rules.xml"), "count(//rule[@name='rest']/constraints)"), "1");
}

TEST_F(RuleTreeXmlTest, DamagedElementsGiveTheirFallbacks) {
    auto style = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
    const TGUID id = style->getId();
    environments().getGroupProperties().addGroup(std::move(style));
    const std::string plain = guidToPlainStr(id);
    TXMLFile file;
    ASSERT_TRUE(file.loadFromString(
        "<rootrule>"
        "<rule type=\"TvxPMEnvironmentRule\" id=\"nonsense\" name=\"a\" active=\"X\" groupproperties=\"" +
        plain +
        "\">"
        "<constraints><constraint formular=\"A = 1\"/><other formular=\"B = 2\"/></constraints></rule>"
        "<rule type=\"TvxPMEnvironmentRule\" name=\"b\" active=\"yes\" "
        "groupproperties=\"{00000000-0000-0000-0000-000000000009}\"/>"
        "<rule type=\"Unknown\" name=\"c\"/>"
        "<Rule type=\"TvxPMEnvironmentRule\" name=\"d\"/>"
        "<rule type=\"TvxPMEnvironmentRule\" name=\"e\" active=\"ja\" groupproperties=\"Zm9v\"/>"
        "</rootrule>"));
    TvxPMEnvironmentRuleGroup root;
    root.setProject(&m_scope.project());
    root.load(*file.getRoot());
    // Five elements give three rules: c has an unknown type and d has the tag Rule with a capital
    // letter, so both are skipped and a, b and e remain.
    ASSERT_EQ(root.getRulesCount(), 3);
    auto& a = dynamic_cast<TvxPMEnvironmentRule&>(*root.getRule(1));
    // An unreadable id becomes the null GUID instead of stopping the load.
    EXPECT_EQ(a.getId(), GUID_NULL);
    EXPECT_TRUE(a.getActive());
    ASSERT_NE(a.getGroupProperties(), nullptr); // 32 bare digits name the group
    EXPECT_EQ(a.getGroupProperties()->getId(), id);
    EXPECT_EQ(a.getConstraintsCount(), 1);
    auto& b = dynamic_cast<TvxPMEnvironmentRule&>(*root.getRule(2));
    // "yes" is not among the accepted spellings, unlike "X" and "ja".
    EXPECT_FALSE(b.getActive());
    // A well-formed id that no group in the project has leaves the rule without one, just as text
    // that is no GUID does for e.
    EXPECT_EQ(b.getGroupProperties(), nullptr);
    EXPECT_TRUE(b.isCatchAll());
    EXPECT_EQ(root.getRule(3)->getName(), "e");
    EXPECT_TRUE(root.getRule(3)->getActive());
    EXPECT_EQ(dynamic_cast<TvxPMEnvironmentRule&>(*root.getRule(3)).getGroupProperties(), nullptr);
}

TEST_F(RuleTreeXmlTest, DeletingReportsEveryNestedMemberToTheEnvironments) {
    // An import group keeps a nested rule as its rule root; it must hear of each deletion.
    class TRuleRootKeeper : public TvxPMEnvironment {
    public:
        using TvxPMEnvironment::TvxPMEnvironment;
        std::string getName() const override { return "keeper"; }
        void setName(const std::string&) override {}
        void checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface* Arule) override {
            told.push_back(Arule);
        }
        // Kept for comparing addresses only. Once the deletion is through, the objects behind them
        // are freed and must not be dereferenced.
        std::vector<const TvxPMEnvironmentRuleInterface*> told;
    };
    auto keeper = std::make_unique<TRuleRootKeeper>(nullptr);
    TRuleRootKeeper* kept = keeper.get();
    environments().addEnvironment(std::move(keeper));

    TvxPMEnvironmentRuleGroup& root = environments().getRules();
    auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("nested");
    auto inner = makeRule("inner", {}, nullptr);
    const TvxPMEnvironmentRuleInterface* innerRule = inner.get();
    nested->addRule(std::move(inner));
    const TvxPMEnvironmentRuleInterface* nestedGroup = nested.get();
    root.addRule(std::move(nested));
    root.deleteRule(1, true);
    // deleteRule reports the group itself first and then clears it, which reports inner.
    EXPECT_EQ(kept->told, (std::vector<const TvxPMEnvironmentRuleInterface*>{nestedGroup, innerRule}));
    EXPECT_EQ(root.getRulesCount(), 0);
    EXPECT_TRUE(root.getChanged());

    // Taken out without freeing, a rule is handed back and nobody is told.
    root.addRule(makeRule("moved", {}, nullptr));
    kept->told.clear();
    std::unique_ptr<TvxPMEnvironmentRuleInterface> moved = root.deleteRule(1, false);
    ASSERT_NE(moved, nullptr);
    // With the owner cleared, getProject and getNamePath on the returned rule no longer climb into
    // the tree it was taken from.
    EXPECT_EQ(moved->getOwner(), nullptr);
    EXPECT_TRUE(kept->told.empty());
}

TEST_F(RuleTreeXmlTest, DeletingAPropertyGroupDropsItFromEveryRule) {
    auto style = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
    TvxPMEnvironmentPropertyGroup* wald = style.get();
    environments().getGroupProperties().addGroup(std::move(style));
    auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("nested");
    nested->addRule(makeRule("deep", {}, wald));
    environments().getRules().addRule(std::move(nested));
    environments().getRules().addRule(makeRule("top", {}, wald));
    // One rule directly under the root and one inside a group hold wald, so the notice has to be
    // passed down through the nested group as well. The pointer is not used after this line.
    environments().getGroupProperties().deleteGroup(wald);
    auto& nestedGroup = dynamic_cast<TvxPMEnvironmentRuleGroup&>(*environments().getRules().getRule(1));
    EXPECT_EQ(dynamic_cast<TvxPMEnvironmentRule&>(*nestedGroup.getRule(1)).getGroupProperties(), nullptr);
    EXPECT_EQ(dynamic_cast<TvxPMEnvironmentRule&>(*environments().getRules().getRule(2)).getGroupProperties(),
              nullptr);
}

} // namespace
} // namespace vx
