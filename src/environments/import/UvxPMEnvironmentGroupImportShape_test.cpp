/*
 * Imports a small land-use file through a shape-file group and checks which child each shape
 * reaches, which GUIDs last and what is logged. The fixture holds the same rules twice, as rule
 * objects for the import and as JSON for a Python oracle that reads the file through OGR. Both
 * sides are turned into the same JSON text, child name to file indices, so one string comparison
 * decides. Further tests change rules, property groups, range, project or transformation and then
 * import, reload or load again, holding the group's write lock while they do.
 */
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "GeoTestCatalogue.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/binding/values.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "resources/UApplication.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

TEST(ImportFilenameIterator, WalksTheNamesOfAList) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
    };
    // Blanks around a name are dropped but those inside stay, as in "a b.shp". A semicolon at the
    // end adds no empty name.
    for (const Case& c : std::vector<Case>{{"a.shp", {"a.shp"}},
                                           {"a.shp;b.shp", {"a.shp", "b.shp"}},
                                           {"  a.shp ; b.shp  ", {"a.shp", "b.shp"}},
                                           {"a.shp;", {"a.shp"}},
                                           {"a b.shp;c.shp;d.shp", {"a b.shp", "c.shp", "d.shp"}},
                                           {"", {}},
                                           {" ; ", {}}}) {
        TvxPMEnvironmentGroupImportFilenameIterator iterator;
        std::vector<std::string> names;
        // setFirst already tells whether there is a name, so for "" and " ; " the body does not
        // run and the list stays empty.
        for (bool more = iterator.setFirst(c.list); more; more = iterator.getNext())
            names.push_back(iterator.m_filename);
        EXPECT_EQ(names, c.names) << '"' << c.list << '"';
    }
}

// Land use with a kind of use, a class and a name; some shapes match no rule.
const char* const LANDUSE = R"J({"type": "wkbPolygon",
 "fields": [["nutzung", "string"], ["klasse", "int"], ["name", "string"]],
 "features": [
  ["POLYGON((0 0,10 0,10 10,0 10,0 0))", "Wald", 1, "Nordwald"],
  ["POLYGON((20 0,30 0,30 10,20 0))", "See", 5, "Großer See"],
  ["POLYGON((40 0,50 0,50 10,40 0))", "Acker", 2, "Feld am Bach"],
  ["POLYGON((60 0,70 0,70 10,60 0))", "Heide", 2, "unmatched"],
  ["MULTIPOLYGON(((0 20,10 20,10 30,0 20)),((0 40,10 40,10 50,0 40)))", "Wald", 7, "Südwald"],
  ["", "Wald", 1, "no geometry"],
  ["POLYGON((80 0,90 0,90 10,80 0))", "Wiese", 1, "Wiese eins"],
  ["POLYGON((100 0,110 0,110 10,100 10,100 0),(102 2,102 8,108 8,108 2,102 2))", "Acker", 9, "Acker mit Loch"]
 ]})J";

// The rules as the oracle reads them: a list of [active, formulas, group] or [active,
// [nested rules]]; the first active rule whose formula holds (or that has none) wins.
const char* const ORACLE = R"(
import sys, json
sys.path.insert(0, sys.argv[3])
from osgeo import ogr
from shape_rules import Evaluator, units
rules = json.load(open(sys.argv[2], encoding='utf-8'))
ds = ogr.Open(sys.argv[1])
layer = ds.GetLayer(0)
defn = layer.GetLayerDefn()
kinds = {ogr.OFTString: 'text', ogr.OFTInteger: 'int', ogr.OFTReal: 'float'}
def walk(rules, columns):
    for rule in rules:
        if not rule[0]:
            continue
        if len(rule) == 2:
            found = walk(rule[1], columns)
            if found:
                return found
            continue
        if not rule[1] or any(Evaluator(columns, False).evaluate(units(f)) for f in rule[1]):
            return rule[2]
    return None
routes = {}
for f in layer:
    if f.GetGeometryRef() is None:
        continue
    columns = [[defn.GetFieldDefn(i).GetName(), kinds[defn.GetFieldDefn(i).GetType()], f.GetField(i)]
               for i in range(defn.GetFieldCount())]
    group = walk(rules, columns)
    if group:
        routes.setdefault(group, []).append(f.GetFID())
print(json.dumps(routes, sort_keys=True))
)";

// The rule objects and m_rulesJson must describe the same rules in the same order. A change to
// only one of them makes the import and the oracle route by different rules.
class GroupImportShapeTest : public ::testing::Test {
protected:
    GroupImportShapeTest() {
        m_wald = addGroup("Wald");
        m_wasser = addGroup("Wasser");
        m_feld = addGroup("Feld");
        TvxPMEnvironmentRuleGroup& rules = m_scope.environments().getRules();
        rules.addRule(test::makeRule("Wald", {"NUTZUNG = Wald"}, m_wald));
        auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("Gewässer");
        // The address is taken before the move, since the rule tree owns the nested group from
        // then on.
        m_nested = nested.get();
        // The second condition matters for row 7: its class 9 is above 3, but its use is Acker, so
        // it passes on to the "Feld" rule. Row 1, See with class 5, stays here.
        nested->addRule(test::makeRule("Klasse", {"KLASSE > 3 AND NUTZUNG <> Acker"}, m_wasser));
        rules.addRule(std::move(nested));
        // Inactive and without a formula. If it were taken into account it would catch whatever
        // the rules before it left over, and "Feld" would get no shape.
        rules.addRule(test::makeRule("Alles", {}, m_wald, false));
        // One formula that holds is enough. Row 6 is a Wiese of class 1 and gets here only by its
        // name, rows 2 and 7 by their use.
        rules.addRule(test::makeRule("Feld", {"NUTZUNG = Acker", "\"name\" = \"Wiese eins\""}, m_feld));
        // The nested group's entry is [active, [rules]].
        m_rulesJson = R"([[true, ["NUTZUNG = Wald"], "Wald"],
            [true, [[true, ["KLASSE > 3 AND NUTZUNG <> Acker"], "Wasser"]]],
            [false, [], "Wald"],
            [true, ["NUTZUNG = Acker", "\"name\" = \"Wiese eins\""], "Feld"]])";
    }

    TvxPMEnvironmentPropertyGroup* addGroup(const std::string& Aname) {
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>(Aname);
        // The caller gets a plain pointer to an object the project owns; it is valid as long as
        // the project keeps the property group.
        TvxPMEnvironmentPropertyGroup* made = group.get();
        m_scope.environments().getGroupProperties().addGroup(std::move(group));
        return made;
    }

    std::unique_ptr<TvxPMEnvironmentGroupImportShape> import(const std::string& Afile) {
        auto group = std::make_unique<TvxPMEnvironmentGroupImportShape>();
        // The project has to be known before load, because without a rule root of its own the
        // group takes the project's rules.
        group->setProject(&m_scope.project());
        TWriteGuard guard(*group);
        test::inProjectSystem(group->getTransform());
        group->load(Afile);
        // The guard refers to the object and not to the unique_ptr, so moving the pointer out does
        // not disturb the unlocking that follows.
        return group;
    }

    // Child name to the file indices of its shapes, as the rule oracle routes OGR's rows.
    std::string oracle(const std::string& Afile) {
        // The arguments arrive in the script as sys.argv[1] to [3]: shape file, rules and the
        // folder of the shape_rules module. Trimming takes off the line end that print adds, which
        // routes() does not have.
        return trimName(test::runPython(
            ORACLE, {Afile, m_dir.write("rules.json", m_rulesJson), VX_SOURCE_DIR "/tests/support/python"}));
    }

    // The same from the group's children, each judged by OGR and shapely on the way (with
    // further judge options by child name).
    std::string routes(const std::string& Afile, TvxPMEnvironmentGroupImportShape& Agroup,
                       const std::map<std::string, std::string>& Aoptions = {}) {
        // The map sorts by child name, which matches sort_keys in the oracle's output.
        std::map<std::string, std::vector<int32_t>> found;
        // A child knows its shapes only by GUID. This file, stored beside the shape file, pairs
        // the GUIDs with file indices and so leads back to the rows.
        const std::string sidefile = TvxPMEnvironmentShapeImporterAbstract::globalIdsFilename(Afile);
        TDBSortIntGuidMap stored;
        stored.load(sidefile);
        for (int32_t i = 1; i <= Agroup.getEnvironmentCount(); ++i) {
            auto* child = dynamic_cast<TvxPMEnvironmentGroupShapeChild*>(Agroup.getEnvironment(i));
            EXPECT_NE(child, nullptr);
            // Makes the entry even when the child has no shapes. An empty child therefore shows up
            // as "name": [] and fails the comparison, as the oracle lists only groups that
            // received a row.
            std::vector<int32_t>& indices = found[child->getName()];
            for (int32_t k = 1; k <= child->getShapesId().maxind(); ++k)
                for (int32_t s = 1; s <= stored.maxind(); ++s)
                    if (stored.getItemData(s)->data == child->getShapesId().getItemData(k)->data)
                        indices.push_back(stored.getItemData(s)->id);
            // The judge needs the rows by number because a child holds a selection with gaps:
            // "Wald" gets "0, 4", not a run from the start of the file.
            std::string list;
            for (const int32_t index : indices)
                list += (list.empty() ? "" : ", ") + std::to_string(index);
            // Options are looked up by child name, so a range given for one child does not change
            // how the others are judged.
            const auto extra = Aoptions.find(child->getName());
            EXPECT_EQ(test::judgeImport(m_dir, Afile, *child,
                                        "\"consecutive\": false, \"features\": [" + list + "]" +
                                            (extra == Aoptions.end() ? "" : ", " + extra->second)),
                      "ok")
                << child->getName();
        }
        std::string out = "{";
        for (const auto& [name, indices] : found) {
            // A size of 1 means that only the opening brace is there, so the first entry gets no
            // comma. The blanks after commas and colons are those json.dumps writes by default;
            // without them equal routes would compare as different.
            out += (out.size() > 1 ? ", " : "") + test::jsonText(name) + ": [";
            for (size_t k = 0; k < indices.size(); ++k)
                out += (k ? ", " : "") + std::to_string(indices[k]);
            out += "]";
        }
        return out + "}";
    }

    static std::vector<TGUID> childIds(TvxPMEnvironmentGroupImportShape& Agroup) {
        // Kept in child order, so comparing two of these lists also fails when the same children
        // come back in another order.
        std::vector<TGUID> ids;
        for (int32_t i = 1; i <= Agroup.getEnvironmentCount(); ++i)
            ids.push_back(Agroup.getEnvironment(i)->getId());
        return ids;
    }

    // Every child's shape GUIDs, child by child.
    static std::vector<TGUID> shapeIds(TvxPMEnvironmentGroupImportShape& Agroup) {
        // The list runs on from child to child, so a shape that changed its child or its place
        // within the child normally shows up as a difference.
        std::vector<TGUID> ids;
        for (int32_t i = 1; i <= Agroup.getEnvironmentCount(); ++i) {
            auto* child = static_cast<TvxPMEnvironmentAbstract*>(Agroup.getEnvironment(i));
            for (int32_t k = 1; k <= child->getShapesId().maxind(); ++k)
                ids.push_back(child->getShapesId().getItemData(k)->data);
        }
        return ids;
    }

    test::TGeoCatalogueScope m_catalogue;
    test::TProjectEnvironmentsScope m_scope;
    test::TTempDir m_dir;
    TvxPMEnvironmentPropertyGroup* m_wald = nullptr;
    TvxPMEnvironmentPropertyGroup* m_wasser = nullptr;
    TvxPMEnvironmentPropertyGroup* m_feld = nullptr;
    TvxPMEnvironmentRuleGroup* m_nested = nullptr;
    std::string m_rulesJson;
};

TEST_F(GroupImportShapeTest, EveryShapeReachesTheChildTheRuleOracleNames) {
    // The eight rows have the file indices 0 to 7, which are also the numbers in the expected
    // routes.
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    auto group = import(file);
    const std::string expected = oracle(file);
    EXPECT_EQ(routes(file, *group), expected);
    // The written-out result guards against the import and the oracle being wrong in the same way.
    // Row 3 is missing because Heide with class 2 meets no formula, and row 5 because it has no
    // geometry.
    EXPECT_EQ(expected, R"({"Feld": [2, 6, 7], "Wald": [0, 4], "Wasser": [1]})");
    // One record per routed shape; the unmatched one has none.
    EXPECT_EQ(group->getSource().fields().getRecordsCount(), 6);
    for (int32_t i = 1; i <= group->getEnvironmentCount(); ++i) {
        EXPECT_FALSE(group->getEnvironment(i)->canDelete());
        EXPECT_FALSE(group->getEnvironment(i)->canHandleProperty());
    }
    EXPECT_FALSE(group->canHandleProperty());
    // Until a name is set, the group goes by the name of its file.
    EXPECT_EQ(group->getName(), file);
    group->setName("Nutzung");
    EXPECT_EQ(group->getName(), "Nutzung");
}

TEST_F(GroupImportShapeTest, ChildAndShapeGuidsSurviveReloadSaveAndLoad) {
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    auto group = import(file);
    // Taken before the reload as the reference for all later comparisons in this test. The
    // children stand in the order in which the file first needs them: "Wald" for row 0, "Wasser"
    // for row 1, "Feld" for row 2.
    const std::vector<TGUID> children = childIds(*group);
    const std::vector<TGUID> shapes = shapeIds(*group);
    ASSERT_EQ(children.size(), 3u);
    ASSERT_EQ(shapes.size(), 6u);
    {
        TWriteGuard guard(*group);
        group->reload();
    }
    EXPECT_EQ(childIds(*group), children);
    EXPECT_EQ(shapeIds(*group), shapes);

    // Set before saving, so that the element carries a "ruleroot" parameter for the loads below.
    group->setRuleroot(m_nested);
    TXMLTag element("environment");
    group->save(element);
    const TXMLTag* saved = element.findChild("childids");
    ASSERT_NE(saved, nullptr);
    // All three pairs are stored, although the rule root now names only the property group of
    // "Wasser".
    EXPECT_EQ(saved->getChildCount(), 3);
    // The rule root in the engine's 22-character form reads as the braces form does.
    for (const bool base64 : {false, true}) {
        SCOPED_TRACE(base64);
        TXMLTag copy("environment");
        // Each pass works on its own copy, so the parameter replaced for one form does not reach
        // the other.
        copy.copyChild(element);
        TXMLTag& loadedElement = *copy.getChildAt(0);
        if (base64) {
            const std::string text = TMorvexGuid(m_nested->getId()).AsBase64UString();
            // A GUID has 128 bits; at 6 bits a character that takes 21.33, hence 22 without
            // padding.
            ASSERT_EQ(text.size(), 22u);
            loadedElement.setParam("ruleroot", text);
        }
        TvxPMEnvironmentGroupImportShape loaded;
        // The saved rule root is only a GUID, which is looked up in the project, so the project
        // has to be set before loading.
        loaded.setProject(&m_scope.project());
        {
            TWriteGuard guard(loaded);
            loaded.load(loadedElement);
        }
        EXPECT_EQ(loaded.getRuleroot(), m_nested);
        // Only the nested rules apply now: the "Wasser" child alone, under its old GUID.
        ASSERT_EQ(loaded.getEnvironmentCount(), 1);
        EXPECT_EQ(loaded.getEnvironment(1)->getName(), "Wasser");
        // Index 1 of the zero-based vector is the second child of the first import, "Wasser". In
        // the loaded group it is the first child, but its GUID still comes from the stored pairs.
        EXPECT_EQ(loaded.getEnvironment(1)->getId(), children[1]);
    }
    // Without a rule root the project's rules apply again, and the GUIDs are those of the
    // first import.
    group->setRuleroot(nullptr);
    TXMLTag plain("environment");
    group->save(plain);
    // The project's own rules are the default and are not written as a rule root.
    EXPECT_FALSE(plain.hasParam("ruleroot"));
    TvxPMEnvironmentGroupImportShape loaded;
    loaded.setProject(&m_scope.project());
    {
        TWriteGuard guard(loaded);
        loaded.load(plain);
    }
    EXPECT_EQ(childIds(loaded), children);
    EXPECT_EQ(shapeIds(loaded), shapes);

    // Deleting the rule root's rule makes the group fall back to the project's rules.
    group->setRuleroot(m_nested);
    group->checkDeleteRuleRoot(m_nested);
    EXPECT_EQ(group->getRuleroot(), &m_scope.environments().getRules());
}

// A group import of a second project finds its rule root, and its rules their property
// groups, in that project, while the process's project is another one.
TEST_F(GroupImportShapeTest, ASecondProjectsImportUsesItsOwnRules) {
    TvxPMProject second;
    // A cast to a reference throws when the type does not fit, so no null check is needed.
    auto& environments = dynamic_cast<TvxPMEnvironments&>(second.getEnvironments());
    auto made = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wasser");
    TvxPMEnvironmentPropertyGroup* water = made.get();
    environments.getGroupProperties().addGroup(std::move(made));
    auto nested = std::make_unique<TvxPMEnvironmentRuleGroup>("Alles Wasser");
    TvxPMEnvironmentRuleGroup* ruleroot = nested.get();
    // A rule without formulas holds for any shape.
    nested->addRule(test::makeRule("Alles", {}, water));
    environments.getRules().addRule(std::move(nested));

    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    // This import belongs to the fixture's project and serves only to produce a saved element,
    // which is then pointed at the second project's rule root.
    auto group = import(file);
    TXMLTag element("environment");
    group->save(element);
    element.setParam("ruleroot", guidToStr(ruleroot->getId()));
    TvxPMEnvironmentGroupImportShape loaded;
    loaded.setProject(&second);
    {
        TWriteGuard guard(loaded);
        loaded.load(element);
    }
    EXPECT_EQ(loaded.getRuleroot(), ruleroot);
    // The catch-all rule sends every shape to the second project's one property group.
    ASSERT_EQ(loaded.getEnvironmentCount(), 1);
    // Comparing pointers shows that the child uses the second project's "Wasser" and not the group
    // of the same name in the fixture's project.
    EXPECT_EQ(loaded.searchPropertyGroup(water), loaded.getEnvironment(1));
    // Eight rows less the one without geometry; the Heide row counts here, as the catch-all rule
    // takes it too.
    EXPECT_EQ(loaded.getSource().fields().getRecordsCount(), 7);
    loaded.setRuleroot(nullptr);
    EXPECT_EQ(loaded.getRuleroot(), &environments.getRules());

    TXMLTag rules("rootrule");
    environments.getRules().save(rules);
    TvxPMEnvironmentRuleGroup reread;
    // The saved rule refers to its property group, which is found through the project, so this
    // comes before load as well.
    reread.setProject(&second);
    {
        TWriteGuard guard(reread);
        reread.load(rules);
    }
    // Rules are counted from 1. The casts give null when a rule came back as another type, and the
    // assertions stop the test before such a pointer is used.
    auto* readGroup = dynamic_cast<TvxPMEnvironmentRuleGroup*>(reread.getRule(1));
    ASSERT_NE(readGroup, nullptr);
    auto* readRule = dynamic_cast<TvxPMEnvironmentRule*>(readGroup->getRule(1));
    ASSERT_NE(readRule, nullptr);
    EXPECT_EQ(readRule->getGroupProperties(), water);
}

TEST_F(GroupImportShapeTest, ARuleChangeMakesANewChildAndKeepsTheOldPair) {
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    auto group = import(file);
    // Looks up the child's GUID under the property group's GUID; GUID_NULL would mean that there
    // is no pair.
    const TGUID waldChild = group->getChildIds().get(m_wald->getId());
    ASSERT_NE(waldChild, GUID_NULL);
    TvxPMEnvironmentPropertyGroup* forst = addGroup("Forst");
    // Rule 1 is the "Wald" rule, the first one the fixture adds. Its formula stays, so rows 0 and
    // 4 now go to "Forst".
    auto* rule = static_cast<TvxPMEnvironmentRule*>(m_scope.environments().getRules().getRule(1));
    rule->setGroupProperties(forst);
    {
        TWriteGuard guard(*group);
        group->reload();
    }
    // Three pairs from the first import and one for "Forst". The pair for "Wald" remains although
    // no active rule names that group now.
    EXPECT_EQ(group->getChildIds().maxind(), 4);
    EXPECT_EQ(group->getChildIds().get(m_wald->getId()), waldChild);
    const TGUID forstChild = group->getChildIds().get(forst->getId());
    EXPECT_NE(forstChild, GUID_NULL);
    EXPECT_NE(forstChild, waldChild);
    TvxPMEnvironmentInterface* child = group->searchPropertyGroup(forst);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getId(), forstChild);
    EXPECT_EQ(child->getName(), "Forst");
}

TEST_F(GroupImportShapeTest, DeletingAPropertyGroupDeletesItsChildren) {
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    auto group = import(file);
    ASSERT_NE(group->searchPropertyGroup(m_feld), nullptr);
    // Counted before the deletion, to show below that only the child goes and not its polygons.
    const int32_t polygons = group->getSource().polygons().maxind();
    group->checkDeletePropertyGroup(m_feld);
    EXPECT_EQ(group->searchPropertyGroup(m_feld), nullptr);
    EXPECT_EQ(group->getEnvironmentCount(), 2);
    // The polygons stay in the source until the next reload.
    EXPECT_EQ(group->getSource().polygons().maxind(), polygons);
}

// One child's range must not clip the shapes of a child without a range of its own that
// comes after it in the file.
TEST_F(GroupImportShapeTest, AChildWithoutARangeImportsUnclipped) {
    TvxPMRange range;
    // The square from 0 to 5 cuts row 0, which reaches to 10, and misses both parts of row 4,
    // which start at y = 20 and y = 40. "Wald" is therefore left with row 0 alone.
    range.setRectangle(makeFloat2d(0, 0), makeFloat2d(5, 5));
    m_wald->setRange(range);
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    auto group = import(file);
    // The rows of "Feld" start at x = 40, outside the square. If the range of "Wald" were still in
    // force for them, this child would lose its shapes.
    TvxPMEnvironmentInterface* feld = group->searchPropertyGroup(m_feld);
    ASSERT_NE(feld, nullptr);
    // Only "Wald" is judged with the range; the other children must hold their shapes uncut.
    EXPECT_EQ(routes(file, *group, {{"Wald", "\"range\": {\"rect\": [0, 0, 5, 5]}"}}),
              R"({"Feld": [2, 6, 7], "Wald": [0], "Wasser": [1]})");
}

TEST_F(GroupImportShapeTest, FailuresAreLoggedOnLoadAndATransformationChangeReadsAgain) {
    const std::string missing = m_dir.file("missing.shp");
    auto group = import(missing);
    EXPECT_EQ(group->getEnvironmentCount(), 0);
    TXMLTag element("environment");
    // The element keeps the file name even though nothing was imported, so loading it tries the
    // same missing file again.
    group->save(element);
    TvxPMEnvironmentGroupImportShape loaded;
    loaded.setProject(&m_scope.project());
    {
        TWriteGuard guard(loaded);
        loaded.load(element);
    }
    const std::vector<std::string> errors = m_scope.log().lines(PROCESSLOG_ERROR);
    // One error comes from the direct import and one from loading the saved element.
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& line : errors) {
        EXPECT_NE(line.find(missing), std::string::npos) << line;
        EXPECT_NE(line.find(getErrorText(RESULT_NO_DOCUMENT)), std::string::npos) << line;
    }

    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    auto good = import(file);
    const std::vector<TGUID> children = childIds(*good);
    // A default transformation, unlike the project system that import() has set up.
    TvxPMTransform other;
    {
        TWriteGuard guard(*good);
        good->setTransform(other);
    }
    EXPECT_EQ(childIds(*good), children);
    EXPECT_TRUE(m_scope.log().lines(PROCESSLOG_DUMP).empty());
    {
        TWriteGuard guard(*good);
        // This edits the transformation in place, so updateTransform has to tell the group about
        // it. Afterwards the log holds one dump line, where setTransform above had left none.
        test::inProjectSystem(good->getTransform());
        good->updateTransform();
    }
    EXPECT_EQ(m_scope.log().lines(PROCESSLOG_DUMP).size(), 1u);
    EXPECT_EQ(childIds(*good), children);
    // Six records and not a multiple of six: the source is emptied before the file is read again.
    EXPECT_EQ(good->getSource().fields().getRecordsCount(), 6);
}

// A user group stores its import children by type name and makes them again on loading.
TEST_F(GroupImportShapeTest, AUserGroupRebuildsItsImportsByTypeName) {
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    TvxPMEnvironmentGroup& root = m_scope.environments().getRoot();
    auto group = import(file);
    // Read before the move, since the pointer is empty once the root has taken the group over.
    const std::vector<TGUID> children = childIds(*group);
    root.addEnvironment(std::move(group));
    auto leaf = std::make_unique<TvxPMEnvironmentImportShape>();
    {
        TWriteGuard guard(*leaf);
        test::inProjectSystem(leaf->getTransform());
        leaf->load(file);
    }
    root.addEnvironment(std::move(leaf));
    TXMLTag element("rootenvironment");
    root.save(element);

    // Starts empty, so both children found below were made from the saved element.
    TvxPMEnvironmentGroup loaded;
    loaded.setProject(&m_scope.project());
    {
        TWriteGuard guard(loaded);
        loaded.load(element);
    }
    ASSERT_EQ(loaded.getEnvironmentCount(), 2);
    // The cast succeeds only if the stored type name led back to the same class; a child of
    // another type would give null.
    auto* shapeGroup = dynamic_cast<TvxPMEnvironmentGroupImportShape*>(loaded.getEnvironment(1));
    ASSERT_NE(shapeGroup, nullptr);
    EXPECT_EQ(childIds(*shapeGroup), children);
    auto* shapeLeaf = dynamic_cast<TvxPMEnvironmentImportShape*>(loaded.getEnvironment(2));
    ASSERT_NE(shapeLeaf, nullptr);
    // The single import has no rules to leave a shape out, so it holds all seven rows with a
    // geometry, against six in the group.
    EXPECT_EQ(shapeLeaf->getShapesId().maxind(), 7);
    EXPECT_TRUE(m_scope.log().lines(PROCESSLOG_ERROR).empty());
}

TEST_F(GroupImportShapeTest, ThePolygonsOfTheWholeFileExportAsPol) {
    const std::string file = test::writeShapeFile(m_dir, "landuse.shp", LANDUSE);
    auto group = import(file);
    const std::string pol = m_dir.file("landuse.pol");
    ASSERT_TRUE(group->savePolygons(pol));
    // Binary mode keeps the line ends as written; in text mode some platforms would turn "\r\n"
    // into "\n" and the comparisons would fail.
    std::ifstream in(pol, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With a start position of 0, rfind can match only at the very beginning, so this tests a
    // prefix.
    EXPECT_EQ(text.str().rfind("DATEIHEADER-ANFANG\r\n", 0), 0u);
    EXPECT_NE(text.str().find("DATEIHEADER-ENDE\r\n"), std::string::npos);
}

} // namespace
} // namespace vx
