/*
 * Checks the land-use member of a project by driving it through project files and through
 * contracts. The first fixture builds trees, property groups and rules in memory, then looks at
 * what saving, loading, moving and importing make of them; saved files are read back both by a
 * second project and by XPath queries. The second fixture writes shape files and a rule
 * definitions file, sends contract jobs over a socket and reads the resulting groups out of the
 * project. Trees hand over ownership with unique_ptr, so the tests keep raw pointers to nodes and
 * groups for later comparison.
 */
#include "environments/UvxPMEnvironments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContractTest.h"
#include "EnvironmentTestSupport.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

using test::TTestLeaf;

// Gives each test its own project, whose environments member is the object under test, and a
// temporary folder for the files it writes.
class EnvironmentsTest : public ::testing::Test {
protected:
    TvxPMEnvironments& environments() { return m_scope.environments(); }
    TvxPMEnvironmentGroup& root() { return environments().getRoot(); }

    // The "environments" container of a project file, as one text.
    static std::string containerText(const std::string& Afile) {
        TXMLFile file;
        EXPECT_TRUE(file.load(Afile, DECODING_UTF8, ENCODING_WESTERN));
        TXMLTag* project = file.getRoot()->findChild("project");
        TXMLTag* container = project->getChild("container", "name", "environments", false);
        EXPECT_NE(container, nullptr);
        // The container is copied below a neutral root "x" and serialised alone, so two project
        // files can be compared for their land use while the rest of their content may differ.
        TXMLFile single;
        single.setRoot(std::make_unique<TXMLTag>("x"));
        single.getRoot()->copyChild(*container);
        return single.writeToString();
    }

    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
};

// The member kind is looked up by the text "environments", the same name the container carries in
// the project file, and the global lookup must return the very object the project owns.
TEST_F(EnvironmentsTest, IsTheProjectsEnvironmentsMember) {
    EXPECT_NE(dynamic_cast<TvxPMEnvironments*>(createProjectMember("environments", m_scope.project()).get()),
              nullptr);
    EXPECT_EQ(projectEnvironments(), &environments());
    // The literal is split because a hex escape takes in all hex digits that follow it: "\xA4chen"
    // in one piece would read the "c" as part of the escape.
    EXPECT_EQ(root().getName(), "Fl\xC3\xA4"
                                "chen");
}

// Fixes the order and tags of the saved children for a container nobody has filled, so that empty
// parts are written too.
TEST_F(EnvironmentsTest, AFreshContainerSavesItsSixChildrenInOrder) {
    TXMLTag element("container");
    environments().save(element);
    std::vector<std::string> children;
    // Each child becomes "tag:type". The two folder trees share the tag "tree" and differ in their
    // type alone; the other children have no type, which leaves nothing after the colon.
    for (int32_t i = 0; i < element.getChildCount(); ++i)
        children.push_back(element.getChildAt(i)->m_tagid + ":" + element.getChildAt(i)->getParam("type"));
    EXPECT_EQ(children, (std::vector<std::string>{"groupproperties:", "tree:groupproperties",
                                                  "rootrule:", "tree:rules", "rootenvironment:", "fields:"}));
    EXPECT_EQ(element.getParamGuid("id"), environments().getId());
    // The root's name is not stored, so a loaded project shows the program's own name for it.
    EXPECT_FALSE(element.findChild("rootenvironment")->hasParam("name"));
}

// Fills each part of the container with something, saves it, loads it into a second project and
// saves again. Equal container texts show that neither loading nor saving loses or alters anything
// that was set here.
TEST_F(EnvironmentsTest, AProjectWithGroupsRangesStylesAndRulesReadsBackEqual) {
    TvxPMEnvironmentPropertyGroups& groups = environments().getGroupProperties();
    auto wald = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
    wald->setValue(ENVPROP_FILLCOLOR, 0x00AA00);
    TvxPMRange range;
    range.setRectangle(makeFloat2d(100.5, 200), makeFloat2d(300, 400.25));
    range.setOnlyWhole(true);
    wald->setRange(range);
    // Taken before the move: ownership goes to the group list, but the object stays where it is,
    // so the rule and the nested group can still refer to it.
    TvxPMEnvironmentPropertyGroup* waldGroup = wald.get();
    groups.addGroup(std::move(wald));
    groups.getDefault();
    environments().getGroupPropertiesTree().newChild("folder")->setParam("name", "Natur");

    auto ruleGroup = std::make_unique<TvxPMEnvironmentRuleGroup>("Nutzung");
    auto rule = std::make_unique<TvxPMEnvironmentRule>("Wald");
    rule->getConstraints().addFormular("USE = Forest");
    rule->setGroupProperties(waldGroup);
    ruleGroup->addRule(std::move(rule));
    environments().getRules().addRule(std::move(ruleGroup));
    environments().getRulesTree().newChild("folder")->setParam("name", "R");

    auto nested = std::make_unique<TvxPMEnvironmentGroup>(&root());
    nested->setName("Teil A");
    nested->setGroupProperties(waldGroup);
    // The nested group gets a range twice, a rectangle through "Wald" and an outline file through
    // its own properties, so that the loaded result shows which of the two wins.
    auto own = std::make_unique<TvxPMEnvironmentProperty>();
    TvxPMRange outline;
    outline.setOutline("grenze.txt");
    own->setRange(outline);
    own->setValue(ENVPROP_BORDERWIDTH, 4);
    nested->setProperties(std::move(own));
    // Inactive is the state that would get lost if loading fell back on an active default.
    nested->setActive(false);
    nested->addEnvironment(std::make_unique<TvxPMEnvironmentGroup>(nullptr, ""));
    environments().addEnvironment(std::move(nested));
    environments().getFieldNames().add("USE");
    environments().getFieldNames().add("CLASS");
    // Confirms the changed state before saving; without it the check after the save could pass on
    // an object that never reported a change.
    EXPECT_TRUE(environments().getChanged());

    const std::string first = m_dir.file("a.vxpm");
    ASSERT_TRUE(m_scope.project().save(first));
    test::runCommand("xmllint --noout " + first);
    // The root's child groups are written as "environments" elements inside "rootenvironment", so
    // the nested group is found by that path.
    EXPECT_EQ(
        test::xmlXPath(first, "string(//container[@name='environments']/rootenvironment/environments/@name)"),
        "Teil A");
    EXPECT_FALSE(environments().getChanged());

    // A separate project reads the file, so nothing set up in the first one can stand in for a
    // value the file lacks.
    test::TProjectEnvironmentsScope other;
    ASSERT_TRUE(other.project().load(first));
    TvxPMEnvironments& loaded = other.environments();
    EXPECT_FALSE(loaded.getChanged());
    ASSERT_EQ(loaded.getRoot().getEnvironmentCount(), 1);
    auto* group = dynamic_cast<TvxPMEnvironmentGroup*>(loaded.getRoot().getEnvironment(1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), "Teil A");
    EXPECT_FALSE(group->getActive());
    // Compares pointers: the reference has to lead to the group object loaded with this project,
    // at position 1 as the lists count from 1, and not merely to one of equal name.
    EXPECT_EQ(group->getGroupProperties(), loaded.getGroupProperties().getGroup(1));
    TvxPMRange inherited;
    // The node's own outline comes before the rectangle of its property group, which is why the
    // file name is found here.
    ASSERT_TRUE(group->getProperty(ENVPROP_RANGE, inherited));
    EXPECT_EQ(inherited.m_filename, "grenze.txt");
    EXPECT_EQ(loaded.getRoot().getName(), "Fl\xC3\xA4"
                                          "chen");
    const std::string second = m_dir.file("b.vxpm");
    ASSERT_TRUE(other.project().save(second));
    // The first file is the reference. A value dropped on loading would be missing from the second
    // text, and an id made anew would differ in it.
    EXPECT_EQ(containerText(second), containerText(first));
}

// Each damaged value must fall back by itself, without stopping the load or taking its neighbours
// along.
TEST_F(EnvironmentsTest, DamagedElementsFallBackAndLoseNothingElse) {
    // Holds a colour that is no number, a transparency out of range, an environment of an unknown
    // type, a group with a malformed id and a reference to an absent property group, and an
    // element that is no environment. The folder trees, rules and field names are left out
    // altogether.
    const std::string file = m_dir.write(
        "damaged.vxpm",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zvdatafile><project>"
        "<container name=\"environments\" id=\"{E1E1E1E1-0000-0000-0000-000000000001}\">"
        "<groupproperties><groupproperty name=\"Wald\" fillcolor=\"abc\" "
        "filltransparency=\"900\"/></groupproperties>"
        "<rootenvironment name=\"ignored\" active=\"true\">"
        "<environment type=\"TvxPMEnvironmentFuture\" name=\"later.shp\" keep=\"me\"><inner/></environment>"
        "<environments id=\"bad\" groupproperties=\"{12345678-0000-0000-0000-000000000000}\" name=\"G\"/>"
        "<note/>"
        "</rootenvironment></container></project></zvdatafile>");
    ASSERT_TRUE(m_scope.project().load(file));
    // The unknown type is the one fault logged as an error; the bad values, the dangling reference
    // and the "note" element fall back without one.
    EXPECT_EQ(m_scope.log().lines(PROCESSLOG_ERROR),
              std::vector<std::string>{resourceText(TEXT_INPUT_UNKNOWN_KIND, {"TvxPMEnvironmentFuture"})});
    // Neither the unknown environment nor the "note" element counts as a node, so the group "G"
    // stands at position 1 although it comes second in the file.
    ASSERT_EQ(root().getEnvironmentCount(), 1);
    TvxPMEnvironmentInterface* group = root().getEnvironment(1);
    EXPECT_EQ(group->getName(), "G");
    EXPECT_EQ(group->getId(), GUID_NULL);
    // The group has no "active" attribute, and a missing one reads as inactive.
    EXPECT_FALSE(group->getActive());
    EXPECT_EQ(group->getGroupProperties(), nullptr);
    // The name attribute written at the root element is not taken over.
    EXPECT_EQ(root().getName(), "Fl\xC3\xA4"
                                "chen");
    TvxPMEnvironmentPropertyGroup* wald = environments().getGroupProperties().getGroup(1);
    EXPECT_EQ(wald->getValue(ENVPROP_FILLCOLOR), 0);
    // 900 is cut to the upper limit 255, whereas the colour "abc" above has no usable number and
    // becomes 0.
    EXPECT_EQ(wald->getValue(ENVPROP_FILLTRANSPARENCY), 255);

    // The environment of a kind this build cannot make is written back as it was read.
    const std::string saved = m_dir.file("saved.vxpm");
    ASSERT_TRUE(m_scope.project().save(saved));
    test::runCommand("xmllint --noout " + saved);
    EXPECT_EQ(
        test::xmlXPath(saved, "string(//rootenvironment/environment[@type='TvxPMEnvironmentFuture']/@keep)"),
        "me");
    // The unknown element keeps its children as well as its attributes.
    EXPECT_EQ(test::xmlXPath(saved, "count(//rootenvironment/environment/inner)"), "1");
}

// Starts from g1 = "ab" and g2 = "c" and follows each allowed move through the order of the names,
// then tries the forbidden ones.
TEST_F(EnvironmentsTest, MovesFollowTheDragModes) {
    // Passes the group to the root and returns the raw pointer, which stays good as long as the
    // tree holds the node.
    auto makeGroup = [&](const char* Aname) {
        auto group = std::make_unique<TvxPMEnvironmentGroup>(nullptr, Aname);
        TvxPMEnvironmentGroup* raw = group.get();
        root().addEnvironment(std::move(group));
        return raw;
    };
    TvxPMEnvironmentGroup* g1 = makeGroup("g1");
    TvxPMEnvironmentGroup* g2 = makeGroup("g2");
    auto add = [](TvxPMEnvironmentGroup* Agroup, const char* Aname) {
        auto leaf = std::make_unique<TTestLeaf>(Aname);
        TTestLeaf* raw = leaf.get();
        Agroup->addEnvironment(std::move(leaf));
        return raw;
    };
    TTestLeaf* a = add(g1, "a");
    TTestLeaf* b = add(g1, "b");
    TTestLeaf* c = add(g2, "c");
    // Joins the one-letter names in tree order, so that a whole group can be compared as one text.
    auto names = [](TvxPMEnvironmentGroup* Agroup) {
        std::string text;
        for (int32_t i = 1; i <= Agroup->getEnvironmentCount(); ++i)
            text += Agroup->getEnvironment(i)->getName();
        return text;
    };

    bool reload = false;
    // Within one group the order changes from "ab" to "ba", but the node keeps its group, so no
    // reload is asked for.
    environments().moveEnvironment(a, b, ENV_DRAG_AFTER, reload);
    EXPECT_EQ(names(g1), "ba");
    EXPECT_FALSE(reload);
    // Dropping a node into the group it is already in puts it at the end: "ba" becomes "ab", again
    // without a reload.
    environments().moveEnvironment(b, g1, ENV_DRAG_INTO, reload);
    EXPECT_EQ(names(g1), "ab");
    EXPECT_FALSE(reload);
    // This move crosses from g1 to g2, so the node gets a new owner and the reload flag is set.
    environments().moveEnvironment(b, c, ENV_DRAG_BEFORE, reload);
    EXPECT_EQ(names(g2), "bc");
    EXPECT_EQ(b->getOwner(), g2);
    EXPECT_TRUE(reload);

    // Nothing lands on itself or inside its own subtree, nor in a group that is no user group.
    EXPECT_FALSE(environments().moveEnvironmentCheck(g1, g1, ENV_DRAG_INTO));
    // Here g1 would land next to its own child, that is inside itself, which would cut the subtree
    // off from the root.
    EXPECT_FALSE(environments().moveEnvironmentCheck(g1, a, ENV_DRAG_AFTER));
    EXPECT_FALSE(environments().moveEnvironmentCheck(a, a, ENV_DRAG_BEFORE));
    // The target c is a leaf, and a drop into it has no group to receive the node.
    EXPECT_FALSE(environments().moveEnvironmentCheck(b, c, ENV_DRAG_INTO));
    EXPECT_TRUE(environments().moveEnvironmentCheck(g1, g2, ENV_DRAG_INTO));
    // The move of b left the flag true; it is cleared so that the refused move below can show it
    // does not set it.
    reload = false;
    // The move must refuse what the check refuses: a still belongs to g1 and g1 still to the root.
    environments().moveEnvironment(g1, a, ENV_DRAG_AFTER, reload);
    EXPECT_EQ(a->getOwner(), g1);
    EXPECT_EQ(g1->getOwner(), &root());
    EXPECT_FALSE(reload);
}

// Importing adds to the definitions present, replacing swaps them, and both replacing and clearing
// must take the nodes' references to the deleted property groups away.
TEST_F(EnvironmentsTest, DefinitionsImportAppendAndClearDropsReferences) {
    auto wald = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
    TvxPMEnvironmentPropertyGroup* waldGroup = wald.get();
    environments().getGroupProperties().addGroup(std::move(wald));
    auto leaf = std::make_unique<TTestLeaf>("l");
    // The leaf and the rule both point to "Wald", so deleting that group has references to drop in
    // the tree and in the rules.
    leaf->setGroupProperties(waldGroup);
    TTestLeaf* node = leaf.get();
    environments().addEnvironment(std::move(leaf));
    auto rule = std::make_unique<TvxPMEnvironmentRule>("r");
    rule->setGroupProperties(waldGroup);
    environments().getRules().addRule(std::move(rule));
    const std::string source = m_dir.file("source.vxpm");
    ASSERT_TRUE(m_scope.project().save(source));

    // Starts from an unchanged state, so the changed state seen after the import comes from the
    // import.
    environments().setUnChanged();
    EXPECT_TRUE(environments().importDefinitions(source));
    // The file holds the same group and rule that are already present. They are added all the
    // same, so one of each becomes two.
    EXPECT_EQ(environments().getGroupProperties().getGroupCount(), 2);
    EXPECT_EQ(environments().getRules().getRulesCount(), 2);
    EXPECT_TRUE(environments().getChanged());
    // A file without environments, or none at all, changes nothing, even when it was to
    // replace the definitions.
    const std::string other = m_dir.write("other.xml", "<zvdatafile><nothing/></zvdatafile>");
    // Covers a readable file without land use and a file that does not exist. Both are tried with
    // replacing on, where clearing before the check would lose the definitions.
    for (const std::string& unusable : {other, m_dir.file("missing.vxpm")}) {
        EXPECT_FALSE(environments().importDefinitions(unusable, true)) << unusable;
        EXPECT_EQ(environments().getGroupProperties().getGroupCount(), 2);
        EXPECT_EQ(environments().getRules().getRulesCount(), 2);
        // The same pointer shows that the old group was left in place and not deleted and read
        // again.
        EXPECT_EQ(node->getGroupProperties(), waldGroup);
    }
    // Replacing takes the file's definitions in place of those present.
    EXPECT_TRUE(environments().importDefinitions(source, true));
    // The two groups present go and the one in the file takes their place, hence 1 and not 3.
    EXPECT_EQ(environments().getGroupProperties().getGroupCount(), 1);
    EXPECT_EQ(environments().getRules().getRulesCount(), 1);
    // The file brings a "Wald" group again, but the node is not linked to it: its reference went
    // with the deleted group.
    EXPECT_EQ(node->getGroupProperties(), nullptr);

    environments().clearDefinitions();
    EXPECT_EQ(environments().getGroupProperties().getGroupCount(), 0);
    EXPECT_EQ(environments().getRules().getRulesCount(), 0);
    EXPECT_EQ(node->getGroupProperties(), nullptr);
}

// A contract's land use, in window mode: the rule definitions file, the root's range from the
// border, and a rule-split shape-file group per source below the root.
class EnvironmentsContractTest : public test::ContractTest {
protected:
    // Builds the definitions in the project itself, saves them as the rule definitions file and
    // then resets the project, so that the jobs have to get their rules from that file.
    EnvironmentsContractTest() {
        // Inside the contract's 1 km square but for one "Wald" shape east of it.
        m_shapes = test::writeShapeFile(m_dir, "data/landuse.shp", R"J({"type": "wkbPolygon",
 "fields": [["nutzung", "string"]],
 "features": [
  ["POLYGON((500100 5400100,500200 5400100,500200 5400200,500100 5400100))", "Wald"],
  ["POLYGON((500300 5400100,500400 5400100,500400 5400200,500300 5400100))", "See"],
  ["POLYGON((500500 5400100,500600 5400100,500600 5400200,500500 5400100))", "Acker"],
  ["POLYGON((502100 5400100,502200 5400100,502200 5400200,502100 5400100))", "Wald"]]})J");
        // Its one shape starts at x = 503000, beyond the border's eastern edge at 501000, so
        // nothing of it can be imported.
        m_outside = test::writeShapeFile(m_dir, "data/outside.shp", R"J({"type": "wkbPolygon",
 "fields": [["nutzung", "string"]],
 "features": [["POLYGON((503000 5400100,503100 5400100,503100 5400200,503000 5400100))", "Wald"]]})J");
        // The definitions: "Wald" at the top, "See" and "Acker" in a nested rule group.
        TvxPMEnvironments& made = environments();
        // Hands the new property group to the project and returns the raw pointer, which the rules
        // below need as their target.
        const auto group = [&](const std::string& Aname) {
            auto property = std::make_unique<TvxPMEnvironmentPropertyGroup>(Aname);
            TvxPMEnvironmentPropertyGroup* added = property.get();
            made.getGroupProperties().addGroup(std::move(property));
            return added;
        };
        TvxPMEnvironmentPropertyGroup* wald = group("Wald");
        TvxPMEnvironmentPropertyGroup* wasser = group("Wasser");
        TvxPMEnvironmentPropertyGroup* feld = group("Feld");
        made.getRules().addRule(test::makeRule("Wald", {"NUTZUNG = Wald"}, wald));
        auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("Offen");
        nested->addRule(test::makeRule("See", {"NUTZUNG = See"}, wasser));
        nested->addRule(test::makeRule("Acker", {"NUTZUNG = Acker"}, feld));
        // The id is read before the rule group is moved away. It outlives the reset and serves the
        // jobs as their rule root.
        m_nested = nested->getId();
        made.getRules().addRule(std::move(nested));
        TXMLFile file;
        // The top element itself holds the definitions here, with no project or container around
        // it, as the contract's import of rules expects.
        file.setRoot(std::make_unique<TXMLTag>("environments"));
        made.save(*file.getRoot());
        m_rules = m_data + "/rules.xml";
        // Zero is the result of a successful write.
        EXPECT_EQ(file.write(m_rules, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()), 0);
        // The project is reset under its write lock, and only after the file has been written from
        // it.
        TWriteGuard guard(project());
        project().reset();
    }

    // The reference cast throws when the project's member is of another class, so a test cannot go
    // on with a wrong object.
    TvxPMEnvironments& environments() {
        return dynamic_cast<TvxPMEnvironments&>(project().getEnvironments());
    }
    // One entry of the job's "environmentSources": the projection of the data, the shape file and
    // the GUID text of the rule or rule group that splits it.
    nlohmann::json landUse(const std::string& Afile, const TGUID& AruleRoot) const {
        return {{"projection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
                {"file", Afile},
                {"ruleRoot", guidToStr(AruleRoot)}};
    }
    // Each group below the root: its file's name, then its children's names with their shape
    // counts.
    std::vector<std::string> groups() {
        std::vector<std::string> found;
        TvxPMEnvironmentGroup& root = environments().getRoot();
        for (int32_t i = 1; i <= root.getEnvironmentCount(); ++i) {
            auto* group = dynamic_cast<TvxPMEnvironmentGroupImportShape*>(root.getEnvironment(i));
            EXPECT_NE(group, nullptr);
            // The expectation above only records the failure and runs on, so a group of another
            // kind has to be skipped here.
            if (!group)
                continue;
            std::string text = getFileName(group->getFilenames()) + ":";
            for (int32_t k = 1; k <= group->getEnvironmentCount(); ++k) {
                // Reads the count of shape ids in each child, giving for example "landuse.shp:
                // Wasser=1 Feld=1" for a file split in two.
                auto* child = static_cast<TvxPMEnvironmentAbstract*>(group->getEnvironment(k));
                text += " " + child->getName() + "=" + std::to_string(child->getShapesId().maxind());
            }
            found.push_back(text);
        }
        return found;
    }

    std::string m_shapes, m_outside, m_rules;
    TGUID m_nested{};
};

// Runs one job per table row and compares groups and logged errors, then saves the result of a
// last job and checks the written fields.
TEST_F(EnvironmentsContractTest, LandUseSourcesBecomeRuleSplitGroupsInTheBordersRange) {
    // A well-formed GUID that none of the rules has, so the lookup fails and not the parsing.
    const TGUID missing = strToGuid("{0BADF00D-0000-4000-8000-000000000001}");
    // In each row "rules" chooses between the real definitions file and a missing one, "sources"
    // pairs a file with its rule root, and the last two fields are the expected groups and error
    // lines.
    const struct {
        const char* what;
        bool rules;
        std::vector<std::pair<std::string, TGUID>> sources;
        std::vector<std::string> groups;
        std::vector<std::string> errors;
    } cases[] = {
        // The nested rule group routes: "Wald" is no rule of it.
        {"rule group as root", true, {{"landuse.shp", m_nested}}, {"landuse.shp: Wasser=1 Feld=1"}, {}},
        // Not found: the project's whole rule tree, the shape east of the border left out.
        {"unknown rule root",
         true,
         {{"landuse.shp", missing}},
         {"landuse.shp: Wald=1 Wasser=1 Feld=1"},
         {resourceText(TEXT_CONTRACT_RULE_ROOT_MISSING, {guidToStr(missing)})}},
        // A source of nothing within the border is taken out again.
        {"source outside the border",
         true,
         {{"outside.shp", m_nested}, {"landuse.shp", m_nested}},
         {"landuse.shp: Wasser=1 Feld=1"},
         {}},
        // No rules at all: nothing routed, the group goes, both faults logged.
        {"unreadable rule definitions",
         false,
         {{"landuse.shp", m_nested}},
         {},
         {resourceText(TEXT_CONTRACT_RULES_UNREADABLE, {m_data + "/missing.xml"}),
          resourceText(TEXT_CONTRACT_RULE_ROOT_MISSING, {guidToStr(m_nested)})}},
    };
    // With the whole rule tree "Wald" gets 1 shape and not 2, as the second one starts at x =
    // 502100, outside the border that ends at 501000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Errors are compared as a complete list, so lines left by the case before have to go
        // first.
        m_log.log().clear();
        nlohmann::json job = contract();
        job["ruleDefinitionFile"] = c.rules ? m_rules : m_data + "/missing.xml";
        for (const auto& [file, root] : c.sources)
            job["environmentSources"].push_back(landUse(m_data + "/" + file, root));
        const std::vector<nlohmann::json> answers = send(job, socketPath());
        ASSERT_FALSE(answers.empty());
        // The last answer is "handled" in each case: a missing rule root or unreadable definitions
        // are logged but do not fail the job.
        EXPECT_EQ(answers.back()["kind"], "handled") << answers.back();
        EXPECT_EQ(groups(), c.groups);
        EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR), c.errors);
        // The root's range is the border's rectangle.
        const TvxPMEnvironmentProperty* properties = environments().getRoot().getProperties();
        // Stops the test on null, as the lines below read through the pointer.
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(properties->getRange().m_defined, RANGE_RECTANGLE);
        const TBBox2d& range = properties->getRange().m_rectangle;
        EXPECT_EQ((std::vector<double>{range.min.x, range.min.y, range.max.x, range.max.y}),
                  (std::vector<double>{500000, 5400000, 501000, 5401000}));
        // Handled in window mode: filled and left unsaved for the user.
        EXPECT_TRUE(project().getChanged());
        // Empties the project under its write lock so that the next case does not find the groups
        // or rules of this one.
        TWriteGuard guard(project());
        project().reset();
    }

    // Saved, the group names its file and rule root, and the root its range.
    nlohmann::json job = contract();
    job["ruleDefinitionFile"] = m_rules;
    // A single source split by the nested rule group, which leaves one group with two children to
    // look for in the file.
    job["environmentSources"] = {landUse(m_shapes, m_nested)};
    ASSERT_EQ(send(job, socketPath()).back()["kind"], "handled");
    const std::string saved = m_data + "/landuse.vxpm";
    ASSERT_TRUE(project().save(saved));
    const std::string root = "//container[@name='environments']/rootenvironment";
    // The group is stored under its full shape file path, and "childids" holds one entry for each
    // of its two children, Wasser and Feld.
    const struct {
        std::string xpath;
        std::string expected;
    } fields[] = {
        {"string(" + root + "/properties/@range_min)", "500000; 5400000"},
        {"string(" + root + "/properties/@range_max)", "501000; 5401000"},
        {"count(" + root + "/environment)", "1"},
        {"string(" + root + "/environment/@type)", "TvxPMEnvironmentGroupImportShape"},
        {"string(" + root + "/environment/@name)", m_shapes},
        {"string(" + root + "/environment/@ruleroot)", guidToStr(m_nested)},
        {"count(" + root + "/environment/childids/d)", "2"},
    };
    for (const auto& field : fields)
        EXPECT_EQ(test::xmlXPath(saved, field.xpath), field.expected) << field.xpath;
}

} // namespace
} // namespace vx
