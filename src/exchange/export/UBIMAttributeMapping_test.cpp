/*
 * Checks how mapping files turn into numbered rules, and how those rules, applied to a BIM object
 * and a program element, give parameter sets and warnings. Most tests write a small XML document
 * to the test directory, load it through TBIMAttributeMappingInterface, and compare rules or
 * flattened sets with expected text. The fixture supplies a wall with a parent storey and installs
 * a recording log in the application, which loading and evaluation share. Loops over several cases
 * therefore clear the log before each one. Target splitting and the property text functions are
 * tested without the fixture.
 */
#include "exchange/export/UBIMAttributeMapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "engine/bimelements/UBIMElementInterface.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UDBParameters.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// An element answering a length, a count, a date and one text property.
class TMappedElement : public TBIMElementInterface {
    VX_CLASS(TMappedElement)
public:
    explicit TMappedElement(std::string Atext) : m_text(std::move(Atext)) {}
    // BIM_PROPERTY_COLOR is refused here and answered by the text overload, so a property is
    // answered by one overload or by neither. BIM_PROPERTY_AREA gets false from both, which the
    // last test expects as kind -1.
    bool getBIMProperty(int32_t Aproperty, double& value) override {
        switch (Aproperty) {
        case BIM_PROPERTY_LENGTH:
            value = 12.5;
            return true;
        case BIM_PROPERTY_COUNT:
            value = 3;
            return true;
        // Reached through the name "BIM_PROPERTY_IST_MESSAGEDATUM_FROM" in the tables below. The
        // value travels as a plain double, yet getBIMPropertyValue must report kind 3 for it
        // instead of 1.
        case 124: // a message date
            value = 45000.25;
            return true;
        default:
            return false;
        }
    }
    bool getBIMProperty(int32_t Aproperty, std::string& value) override {
        if (Aproperty != BIM_PROPERTY_COLOR)
            return false;
        // Written only for the answered property; otherwise the caller's string stays as it was.
        value = m_text;
        return true;
    }

    std::string m_text;
};
VX_REGISTER_ABSTRACT_CLASS(TMappedElement, TBIMElementInterface)

// Every parameter of the sets as "set|name|type|value", in the map's and lists' order.
std::vector<std::string> dump(const TDBSortStringObjectMap* Asets) {
    // A null map and a map without sets both give an empty list, so a caller that must tell them
    // apart has to test the pointer as well.
    std::vector<std::string> out;
    if (!Asets)
        return out;
    for (int32_t s = 1; s <= Asets->maxind(); ++s) {
        const auto* set = static_cast<const TDBParameters*>(Asets->getItemData(s)->data);
        // A set without parameters would leave no trace in the output; the marker line lets a case
        // expect a set that was created but not filled.
        if (set->maxind() == 0)
            out.push_back(std::string(Asets->getItemData(s)->source) + "|(empty)");
        for (int32_t p = 1; p <= set->maxind(); ++p) {
            const TDBParameterData& parameter = *set->getItemData(p);
            // The type printed is the parameter's own code, which differs from the rule's
            // BIM_MAPPING_ constants. In the expected lines text is 0, integer 1, float 2 and
            // Boolean 4, so a BIM_MAPPING_STRING rule (4) fed with text shows up as 0.
            out.push_back(std::string(Asets->getItemData(s)->source) + "|" +
                          std::string(parameter.getName()) + "|" + std::to_string(parameter.m_type) + "|" +
                          parameter.getString());
        }
    }
    return out;
}

// Puts the outsets at the nesting the loader requires, ifcoutmapping as a child of the root
// element. The text before them is 83 characters long, which the "cut short" case further down
// depends on.
std::string mappingDocument(const std::string& Aoutsets) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zvdatafile>\n<description/>\n<ifcoutmapping>\n" +
           Aoutsets + "\n</ifcoutmapping>\n</zvdatafile>\n";
}

// A BIM object "Wand 1" with values of every kind and a parent "EG".
struct BIMMapping : ::testing::Test {
    BIMMapping() {
        // The application keeps a bare pointer to a fixture member, so the destructor has to take
        // it back before the log is destroyed.
        application().processLog = &log;
        storey = bim.manager().CreateBIMObject(TGUID{0x11, 1, 1, {1}});
        bimAddBaseFamily(*storey);
        storey->SetUString(TBIM_ATTRIBUTE_BASE_NAME, "EG");
        wall = bim.manager().CreateBIMObject(TGUID{0x12, 1, 1, {2}});
        bimAddBaseFamily(*wall);
        wall->SetUString(TBIM_ATTRIBUTE_BASE_NAME, "Wand 1");
        bimAddParentFamily(*wall);
        // This link is what the dotted source "parent.name" follows; it yields "EG", while "name"
        // alone would belong to the wall.
        bimSetParent(*wall, storey.get());
        wall->SetInt32("thickness", 24);
        // Above 2147483647, the largest int32_t. The table expects an integer parameter with the
        // value 0 for it, even though its rule says STRING.
        wall->SetInt64("serial", 9000000000);
        wall->SetFloat32("ratio", 0.5F);
        wall->SetFloat64("height", 2.75);
        wall->SetUString("material", "Beton");
        wall->SetBool("bearing", true);
        // A date that is found counts neither as an answer nor as missing: the table expects no
        // parameter and no warning.
        wall->SetDateTime("built", TSystemTime{2020, 1, 3, 1, 0, 0, 0, 0});
    }
    ~BIMMapping() override { application().processLog = nullptr; }

    // A failed load is recorded as a test failure but does not stop the test, so callers get a
    // mapping in either case. Repeated calls with the default name write to the same file name,
    // which is enough because the rules are read during the call.
    std::unique_ptr<TBIMAttributeMappingInterface> load(const std::string& Atext,
                                                        const std::string& Aname = "map.xml") {
        auto mapping = std::make_unique<TBIMAttributeMappingInterface>();
        EXPECT_TRUE(mapping->loadOutMapping(bim.dir().write(Aname, Atext)));
        return mapping;
    }

    // Members are destroyed in reverse order, so the wall and the storey go before the storage
    // whose manager created them.
    test::TBimTestStorage bim;
    test::TRecordingProcessLog log;
    std::unique_ptr<TBIMObject> storey;
    std::unique_ptr<TBIMObject> wall;
};

TEST(BIMMappingTarget, SetAndPropertyFromTheTarget) {
    // The "a.b.c" row shows the two readings of one target: splitting gives set "a" and property
    // "b" and drops "c", while getAttributeTo keeps all three parts. In "Pset." nothing follows
    // the dot, so "Pset" becomes the property and the set falls back to "Mapping".
    struct TCase {
        const char* target;
        const char* set;
        const char* property;
        const char* slashed;
    } cases[] = {
        {"Pset_Wall.Height", "Pset_Wall", "Height", "Pset_Wall/Height"},
        {"Height", "Mapping", "Height", "Height"},
        {"a.b.c", "a", "b", "a/b/c"},
        {".Height", "Mapping", "Height", "/Height"},
        {"Pset.", "Mapping", "Pset", "Pset/"},
        {"", "Mapping", "", ""},
    };
    for (const TCase& c : cases) {
        TDBBIMAttributeMapping rules;
        rules.add(1, BIM_MAPPING_STRING, "x", c.target);
        std::string name, path;
        // The first argument receives the property and the second the set, which is why path is
        // compared with c.set and name with c.property.
        rules.getItemData(1)->getAttributeNameAndPath(name, path);
        EXPECT_EQ(path, c.set) << c.target;
        EXPECT_EQ(name, c.property) << c.target;
        EXPECT_EQ(rules.getItemData(1)->getAttributeTo('/'), c.slashed) << c.target;
    }
}

// One mapping file per case, evaluated for the wall and, where given, an element.
TEST_F(BIMMapping, RulesAsATable) {
    // The object is named by its name attribute, "Wand 1". The warning comes once per failed
    // source, so a rule group with two missing sources expects this text twice.
    const std::string missingInWall =
        "Attribut \"missing\" im Objekt \"Wand 1\" nicht vorhanden. Es wird nicht gemappt.";
    // Expected parameters stand in sorted order, not file order: "Mapping" precedes "Pset_Wall",
    // and R, S, T come from properties written as T, S, R. An outset with an empty name gives the
    // target ".Height" and so the set "Mapping"; outset "a" with property "b.c" gives "a.b.c", of
    // which "a" and "b" remain. Values from the element are converted to the rule's type: the text
    // "2,5" under FLOAT becomes 2.5, and 12.5 under INT becomes 0. Values from the object ignore
    // the rule's type, so thickness 24 stays an integer under FLOAT.
    struct TCase {
        const char* label;
        const char* outsets;
        bool withObject;
        // An empty string still supplies an element, one whose numeric properties answer as usual;
        // the row with the unknown type needs that for BIM_PROPERTY_LENGTH.
        const char* elementText; // nullptr: no element
        std::vector<std::string> parameters;
        std::vector<std::string> warnings;
    } cases[] = {
        {"target splitting",
         R"(<outset name="Pset_Wall"><outproperty name="Material" type="STRING" inproperty="material"/></outset>
            <outset name=""><outproperty name="Height" type="FLOAT" inproperty="height"/></outset>
            <outset name="a"><outproperty name="b.c" type="STRING" inproperty="parent.name"/></outset>)",
         true,
         nullptr,
         {"Mapping|Height|2|2.75", "Pset_Wall|Material|0|Beton", "a|b|0|EG"},
         {}},
        {"FLOAT fed by an integer keeps the integer",
         R"(<outset name="P"><outproperty name="T" type="FLOAT" inproperty="thickness"/>
                             <outproperty name="S" type="STRING" inproperty="serial"/>
                             <outproperty name="R" type="INT" inproperty="ratio"/></outset>)",
         true,
         nullptr,
         {"P|R|2|0.5", "P|S|1|0", "P|T|1|24"},
         {}},
        {"alternatives: the second answers, one warning",
         R"(<outset name="P"><outproperty name="H" type="FLOAT" inproperty="missing" inproperty1="height"
                              inproperty2="thickness"/></outset>)",
         true,
         nullptr,
         {"P|H|2|2.75"},
         {missingInWall}},
        {"alternatives: the first answers, the rest is not tried",
         R"(<outset name="P"><outproperty name="H" type="FLOAT" inproperty="height" inproperty1="missing"/></outset>)",
         true,
         nullptr,
         {"P|H|2|2.75"},
         {}},
        {"no alternative answers: each warns, nothing is made",
         R"(<outset name="P"><outproperty name="H" type="FLOAT" inproperty="missing" inproperty2="missing"/></outset>)",
         true,
         nullptr,
         {},
         {missingInWall, missingInWall}},
        {"\"ja\" is true",
         R"(<outset name="P"><outproperty name="B" type="bool" inproperty="BIM_PROPERTY_COLOR"/></outset>)",
         false,
         "ja",
         {"P|B|4|true"},
         {}},
        {"Yes is false",
         R"(<outset name="P"><outproperty name="B" type="BOOL" inproperty="BIM_PROPERTY_COLOR"/></outset>)",
         false,
         "Yes",
         {"P|B|4|false"},
         {}},
        {"X is true, a stored Boolean keeps its type",
         R"(<outset name="P"><outproperty name="B" type="BOOL" inproperty="BIM_PROPERTY_COLOR"/>
                             <outproperty name="C" type="STRING" inproperty="bearing"/></outset>)",
         true,
         "X",
         {"P|B|4|true", "P|C|4|true"},
         {}},
        {"repeated names: the later value wins",
         R"(<outset name="P"><outproperty name="V" type="STRING" inproperty="material"/>
                             <outproperty name="V" type="STRING" inproperty="parent.name"/></outset>)",
         true,
         nullptr,
         {"P|V|0|EG"},
         {}},
        {"element values take the rule's type",
         R"(<outset name="Q"><outproperty name="L" type="FLOAT" inproperty="BIM_PROPERTY_LENGTH"/>
                             <outproperty name="N" type="INT" inproperty="BIM_PROPERTY_COUNT"/>
                             <outproperty name="D" type="STRING" inproperty="BIM_PROPERTY_IST_MESSAGEDATUM_FROM"/>
                             <outproperty name="F" type="FLOAT" inproperty="BIM_PROPERTY_COLOR"/>
                             <outproperty name="I" type="INT" inproperty="BIM_PROPERTY_LENGTH"/></outset>)",
         false,
         "2,5",
         {"Q|D|0|45000.25", "Q|F|2|2.5", "Q|I|1|0", "Q|L|2|12.5", "Q|N|1|3"},
         {}},
        {"the element is asked before the object, whose values keep their own type",
         R"(<outset name="P"><outproperty name="M" type="STRING" inproperty="BIM_PROPERTY_COLOR" inproperty1="material"/>
                             <outproperty name="H" type="STRING" inproperty="height"/></outset>)",
         true,
         "rot",
         {"P|H|2|2.75", "P|M|0|rot"},
         {}},
        {"an unknown type makes the set only, unless the object's value brings its own",
         R"(<outset name="P"><outproperty name="X" type="DATE" inproperty="BIM_PROPERTY_LENGTH"/></outset>
            <outset name="R"><outproperty name="Y" type="DATE" inproperty="material"/></outset>)",
         true,
         "",
         {"P|(empty)", "R|Y|0|Beton"},
         {}},
        {"a date value answers nothing and warns nothing",
         R"(<outset name="P"><outproperty name="W" type="STRING" inproperty="built"/></outset>)",
         true,
         nullptr,
         {},
         {}},
        {"without an object the warning names no object",
         R"(<outset name="P"><outproperty name="W" type="STRING" inproperty="material"/></outset>)",
         false,
         "",
         {},
         {"Attribut \"material\" nicht vorhanden. Es wird nicht gemappt."}},
        {"other children are skipped; a property without source still takes its number",
         R"(<comment name="P"><outproperty name="Z" type="STRING" inproperty="material"/></comment>
            <outset name="P"><note/><outproperty name="E" type="STRING"/>
                             <outproperty name="M" type="STRING" inproperty="material"/></outset>)",
         true,
         nullptr,
         {"P|M|0|Beton"},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture lives through the whole loop, so without clearing, the warnings of earlier
        // rows would be counted again.
        log.lines.clear();
        auto mapping = load(mappingDocument(c.outsets));
        // Built for every row but passed on only when the row wants one. The empty text stands in
        // for nullptr, from which a std::string must not be constructed.
        TMappedElement element(c.elementText ? c.elementText : "");
        auto sets = mapping->mappings().getParameterSets(c.withObject ? wall.get() : nullptr,
                                                         c.elementText ? &element : nullptr);
        EXPECT_EQ(dump(sets.get()), c.parameters);
        // Separates "no map" from "map without content", which dump cannot do: when no rule gives
        // a value the result has to be null.
        EXPECT_EQ(sets == nullptr, c.parameters.empty());
        std::vector<std::string> warnings;
        for (const auto& [kind, line] : log.lines) {
            EXPECT_EQ(kind, PROCESSLOG_WARNING);
            warnings.push_back(line);
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(BIMMapping, RulesKeepFileOrderAndNumbersAcrossSetsAndFiles) {
    // The attributes of "x" are deliberately out of order; the rules must follow the suffixes,
    // giving a, b, c. Property "y" has no source and yields no rule but uses up number 2, so "z"
    // gets 3. Type names are matched regardless of case, and a missing type becomes
    // BIM_MAPPING_UNKNOWN.
    auto mapping = load(mappingDocument(
        R"(<outset name="A"><outproperty name="x" type="int" inproperty="a" inproperty2="c" inproperty1="b"/>
                            <outproperty name="y" type="String"/></outset>
           <outset name="B"><outproperty name="z" type="FLOAT" inproperty1="d"/></outset>)"));
    // A second file appends and numbers on from 1 again.
    EXPECT_TRUE(mapping->loadOutMapping(bim.dir().write(
        "second.xml",
        mappingDocument(R"(<outset name="C"><outproperty name="w" inproperty="e"/></outset>)"))));
    const TDBBIMAttributeMapping& rules = mapping->mappings();
    struct TRule {
        int32_t number;
        int32_t type;
        const char* from;
        const char* to;
    } expected[] = {{1, BIM_MAPPING_INT, "a", "A.x"},
                    {1, BIM_MAPPING_INT, "b", "A.x"},
                    {1, BIM_MAPPING_INT, "c", "A.x"},
                    {3, BIM_MAPPING_FLOAT, "d", "B.z"},
                    {1, BIM_MAPPING_UNKNOWN, "e", "C.w"}};
    // Three rules from "x", none from "y", one from "z" and one from the second file. The check is
    // fatal because the loop indexes expected, which has five entries.
    ASSERT_EQ(rules.maxind(), 5);
    for (int32_t i = 1; i <= rules.maxind(); ++i) {
        const TRule& e = expected[i - 1];
        EXPECT_EQ(rules.getItemData(i)->m_number, e.number) << i;
        EXPECT_EQ(rules.getItemData(i)->m_type, e.type) << i;
        EXPECT_EQ(rules.getItemData(i)->fromAttribute(), e.from) << i;
        EXPECT_EQ(rules.getItemData(i)->toAttribute(), e.to) << i;
    }

    // The cursor as the CPI-XML writer walks it: alternatives skipped after a hit.
    TBIMAttributeMappingCursor cursor;
    // Walking the rules needs no source; only evaluate depends on one.
    cursor.init(&rules, nullptr, nullptr);
    EXPECT_FALSE(cursor.hasSource());
    ASSERT_TRUE(cursor.first());
    // Stops on the last alternative, not behind it: from "a" it moves to "c", and the following
    // next() reaches "d". Skipping past the group would make next() lose a rule.
    cursor.skipAlternatives();
    EXPECT_EQ(cursor.current()->fromAttribute(), "c");
    ASSERT_TRUE(cursor.next());
    EXPECT_EQ(cursor.current()->fromAttribute(), "d");
    // "d" has no alternatives, since the rule after it carries number 1 and not 3, so the cursor
    // stays put.
    cursor.skipAlternatives();
    EXPECT_EQ(cursor.current()->fromAttribute(), "d");
    EXPECT_TRUE(cursor.next());
    // The failed step leaves the cursor behind rule 5, where current() is null.
    EXPECT_FALSE(cursor.next());
    EXPECT_EQ(cursor.current(), nullptr);
    int32_t type = 0;
    std::string value;
    // With neither a current rule nor a source the call fails silently, although a warning is
    // asked for; the empty log at the end confirms it.
    EXPECT_FALSE(cursor.evaluate(type, value, true));
    cursor.done();
    // After done() the cursor has no mapping to walk, so first() fails although the rules still
    // exist.
    EXPECT_FALSE(cursor.first());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(BIMMapping, UmlautsAndEntitiesInTheFile) {
    // UTF-8 names, the entities the XML reader knows, and a file in a declared code page.
    auto utf8 = load(mappingDocument(
        R"(<outset name="Wände &amp; Decken"><outproperty name="H&#xF6;he &quot;lichte&quot;" type="STRING" inproperty="Maß &lt;innen&gt;"/></outset>)"));
    // The attribute is stored with real angle brackets, so it is found only if the loader has
    // decoded the entities in inproperty.
    wall->SetUString("Maß <innen>", "Größe");
    auto sets = utf8->mappings().getParameterSets(wall.get(), nullptr);
    EXPECT_EQ(dump(sets.get()), (std::vector<std::string>{"Wände & Decken|Höhe \"lichte\"|0|Größe"}));

    // The escapes are single ISO-8859-1 bytes, while the expected names below are UTF-8, so the
    // loader must convert by the declared encoding. A hex escape runs on over following hex
    // digits; it ends properly here because "n", "h" and a space follow.
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<zvdatafile><ifcoutmapping>"
        "<outset name=\"W\xE4nde\"><outproperty name=\"H\xF6he\" type=\"STRING\" "
        "inproperty=\"Ma\xDF &lt;innen&gt;\"/></outset></ifcoutmapping></zvdatafile>\n";
    auto codePage = load(latin1, "latin1.xml");
    ASSERT_EQ(codePage->mappings().maxind(), 1);
    EXPECT_EQ(codePage->mappings().getItemData(1)->toAttribute(), "Wände.Höhe");
    EXPECT_EQ(codePage->mappings().getItemData(1)->fromAttribute(), "Maß <innen>");
    EXPECT_TRUE(log.lines.empty());
}

// Nothing is mapped from a file that is missing, broken or of another kind; each load says
// so once, naming the file.
TEST_F(BIMMapping, UnreadableFilesWarnOnceNamingThem) {
    const std::string rule =
        R"(<outset name="P"><outproperty name="M" type="STRING" inproperty="material"/></outset>)";
    // In "cut short" the 83 characters before the rule leave 37 of the rule itself, so the text
    // stops inside the quoted property name. In "broken inside" a complete rule precedes the
    // mismatched end tag, and still no rule may be kept.
    struct TCase {
        const char* label;
        std::string text; // empty: no file
    } cases[] = {
        {"missing", ""},
        {"not XML", "just text, no markup"},
        {"cut short", mappingDocument(rule).substr(0, 120)},
        {"no ifcoutmapping", "<zvdatafile><outmapping>" + rule + "</outmapping></zvdatafile>"},
        {"ifcoutmapping as the root", "<ifcoutmapping>" + rule + "</ifcoutmapping>"},
        {"broken inside",
         "<zvdatafile><ifcoutmapping><outset name=\"P\"><outproperty name=\"M\" type=\"STRING\" "
         "inproperty=\"material\"/></outset></ifcoutmapping></wrong></zvdatafile>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        log.lines.clear();
        // For the missing file only the path is formed and nothing is written there.
        const std::string path =
            c.text.empty() ? bim.dir().file("none.xml") : bim.dir().write("bad.xml", c.text);
        TBIMAttributeMappingInterface mapping;
        EXPECT_FALSE(mapping.loadOutMapping(path));
        EXPECT_EQ(mapping.mappings().maxind(), 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, PROCESSLOG_WARNING);
        EXPECT_EQ(log.lines[0].second, resourceText("IDS_app_bimmapping_load", {path}));
        // Comparing with the resource text alone would also pass if that text had no place for the
        // path.
        EXPECT_NE(log.lines[0].second.find(path), std::string::npos);
    }
    // A good file after a bad one still loads.
    TBIMAttributeMappingInterface mapping;
    // A failed load must leave the object usable, so the same instance is loaded again.
    EXPECT_FALSE(mapping.loadOutMapping(bim.dir().file("none.xml")));
    EXPECT_TRUE(mapping.loadOutMapping(bim.dir().write("good.xml", mappingDocument(rule))));
    EXPECT_EQ(mapping.mappings().maxind(), 1);
}

// Covers both ways to get null: no rules despite two sources, and a rule without any source. The
// second is silent, unlike the table row where an element is present but lacks the attribute.
TEST_F(BIMMapping, NoRulesOrNoSourceGiveNothing) {
    TBIMAttributeMappingInterface empty;
    TMappedElement element("x");
    EXPECT_EQ(empty.mappings().getParameterSets(wall.get(), &element), nullptr);
    auto mapping = load(mappingDocument(
        R"(<outset name="P"><outproperty name="M" type="STRING" inproperty="material"/></outset>)"));
    EXPECT_EQ(mapping->mappings().getParameterSets(nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST(BIMPropertyText, KindsAndTexts) {
    TMappedElement element("ja");
    struct TCase {
        const char* name;
        int32_t kind;
        const char* text;
    } cases[] = {
        {"BIM_PROPERTY_LENGTH", 1, "12.5"}, {"BIM_PROPERTY_IST_MESSAGEDATUM_FROM", 3, "45000.25"},
        {"BIM_PROPERTY_COLOR", 2, "ja"},    {"BIM_PROPERTY_AREA", -1, ""}, // known, but not answered
        {"BIM_PROPERTY_NOTHING", -1, ""},                                  // unknown name
        {"bim_property_length", -1, ""},                                   // names are exact
    };
    for (const TCase& c : cases) {
        // The starting values differ from the expected answers, and kind starts at 0 below, so the
        // -1 for an unanswered name has to be written by the call.
        double value = -1;
        std::string text = "old";
        EXPECT_EQ(getBIMPropertyValue(element, c.name, value, text), c.kind) << c.name;
        int32_t kind = 0;
        std::string formatted;
        EXPECT_EQ(getBIMPropertyText(element, c.name, formatted, kind), c.kind != -1) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(formatted, c.text) << c.name;
    }
}

} // namespace
} // namespace vx
