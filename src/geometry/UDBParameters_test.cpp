/*
 * Exercises TDBParameters, a list of named and typed values, from its ordering and XML form to
 * conditions, merging, placeholders, deletion by tag, tree rows, storage objects and IFC property
 * sets. A test typically fills a list with the addSetParameter calls, runs one operation and
 * compares the outcome with literal values; two XML tests share one filler list. Warnings do not
 * come back as return values but go to the process log of the global application object, so the
 * tests that expect them create a TLogScope first. The storage test and the IFC test compare whole
 * dumps, which checks order, names and types together.
 */
#include "geometry/UDBParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UDataViewEntry.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UMorvexEvents.h"
#include "engine/UStringResourceLoca.h"
#include "engine/binding/ifc.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// The process log the parameters report to, for the scope of a test; the engine runs and
// its text table is published, as in the program, for the warning texts unless the test
// starts the engine itself.
struct TLogScope {
    // The application object is given the address of this member, so it has to stay alive until
    // the destructor has cleared that pointer.
    test::TRecordingProcessLog log;
    // Remembers whether this scope started the engine, so that the destructor undoes just what the
    // constructor did.
    bool m_engine;
    TStringResourceLoca m_texts;
    explicit TLogScope(bool AstartEngine = true) : m_engine(AstartEngine) {
        if (m_engine) {
            BindingStartup(2000, u"VireoModel");
            application().stringResource = &m_texts;
        }
        application().processLog = &log;
    }
    ~TLogScope() {
        // A destructor body runs before the members are destroyed, so the log and the text table
        // are withdrawn while both still exist.
        application().processLog = nullptr;
        if (m_engine) {
            application().stringResource = nullptr;
            BindingShutdown();
        }
    }
    // A copy would clear the global pointers and shut the engine down a second time, and its own
    // log would not be the registered one.
    TLogScope(const TLogScope&) = delete;
    TLogScope& operator=(const TLogScope&) = delete;
};

// Seconds and milliseconds are zero, so a stamp can be matched by a text that ends at the minute,
// such as "2024.05.17 13:45". A date or time that cannot be encoded fails the test but does not
// stop it; the part then keeps whatever the encoder left in it.
double stampOf(int Ay, int Am, int Ad, int Ah, int Ami) {
    double date = 0, time = 0;
    EXPECT_TRUE(tryEncodeDate(Ay, Am, Ad, date));
    EXPECT_TRUE(tryEncodeTime(Ah, Ami, 0, 0, time));
    return combineDateTime(date, time);
}

// One parameter of every type, with and without the defaults of the XML form.
void fillAllTypes(TDBParameters& Aparams) {
    // Quotes, angle brackets, the ampersand and the umlauts force the XML writer to escape and
    // encode. Tag 0, both permissions true and source 0 are the defaults, so this entry needs no
    // attribute besides its name.
    Aparams.addSetParameterText("Material", "Beton \"C30\" <grau> & Stahl, Öl", 0, true, true, 0);
    Aparams.addSetParameterText("Leer", "", 0, true, true, 0);
    // The arguments after the value are tag, edit permission, delete permission and source; here
    // all but the delete permission differ from the defaults.
    Aparams.addSetParameterInt("Anzahl", -42, 7, false, true, 1);
    // A float takes its number of digits before the tag. Five is the default and is not written,
    // while the refused deletion is.
    Aparams.addSetParameterFloat("Breite", 3.25, 5, 0, true, false, 0);
    // One third has no finite decimal form, and two digits are fewer than the value needs, so this
    // entry shows whether saving cuts the value down to its digits.
    Aparams.addSetParameterFloat("Höhe", 1.0 / 3, 2, 0, true, true, 0);
    Aparams.addSetParameterStamp("Datum", stampOf(2024, 5, 17, 13, 45), 0, true, true, 0);
    Aparams.addSetParameterBool("Sichtbar", true, 2, true, true, 2);
    Aparams.addSetParameterBool("Falsch", false, 0, true, true, 0);
    // A name without a value keeps the type PARAMETER_NONE, which the XML form cannot tell from an
    // empty text.
    Aparams.addParameter("Ohne", 0, true, true, 0);
    // This source keeps the entry out of the XML, so ten entries give nine elements.
    Aparams.addSetParameterText("Intern", "nicht speichern", 0, true, true, PARAMETER_SOURCE_NO_SAVE);
}

TEST(Parameters, KeptSortedByNameCaseSensitively) {
    TDBParameters params;
    // Six additions give five entries, because adding "b" again finds the one already present.
    for (const char* name : {"b", "B", "a", "ä", "A", "b"})
        params.addParameter(name, 0, true, true, 0);
    std::vector<std::string> names;
    for (int32_t i = 1; i <= params.maxind(); ++i)
        names.emplace_back(params.getItemData(i)->getName());
    // The order is that of the bytes: capitals come before small letters, and "ä", whose first
    // UTF-8 byte is above the ASCII range, comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "a", "b", "ä"}));
    // Positions count from 1, which leaves 0 free to mean that the name is absent.
    EXPECT_EQ(params.getParameter("b"), 4);
    EXPECT_EQ(params.getParameter("c"), 0);
    // Renaming must also move the entry to keep the list sorted: "A" leaves position 1 and the
    // list becomes B, a, b, z, ä, with "z" at 4.
    params.setParameterName(params.getItemData(1), "z");
    EXPECT_EQ(params.getParameter("z"), 4); // before the two-byte "ä"
    EXPECT_EQ(params.getParameter("A"), 0);
}

TEST(Parameters, XmlRoundTripOfEveryTypeThroughTheText) {
    TDBParameters params;
    fillAllTypes(params);
    TXMLFile doc;
    doc.setRoot(std::make_unique<TXMLTag>("parameters"));
    params.save(*doc.getRoot());
    TXMLFile reread;
    // The document goes through its text and a fresh parse, so escaping and number formatting are
    // part of the round trip.
    ASSERT_TRUE(reread.loadFromString(doc.writeToString()));
    TDBParameters loaded;
    loaded.load(*reread.getRoot());

    ASSERT_EQ(loaded.maxind(), params.maxind() - 1); // the unsaved one is left out
    EXPECT_FALSE(loaded.hasParameter("Intern"));
    for (int32_t i = 1; i <= loaded.maxind(); ++i) {
        const TDBParameterData& got = *loaded.getItemData(i);
        // Looked up by name and not by index: "Intern" is missing from the loaded list, so the
        // entries sorted after it have moved up by one.
        const TDBParameterData& want = *params.getItemData(params.getParameter(got.getName()));
        SCOPED_TRACE(std::string(got.getName()));
        EXPECT_EQ(got.m_tag, want.m_tag);
        EXPECT_EQ(got.m_source, want.m_source);
        EXPECT_EQ(got.m_canEdit, want.m_canEdit);
        EXPECT_EQ(got.m_canDelete, want.m_canDelete);
        EXPECT_EQ(got.getString(), want.getString());
        // A parameter without value comes back as an empty text.
        EXPECT_EQ(got.m_type, want.m_type == PARAMETER_NONE ? PARAMETER_TEXT : want.m_type);
    }
    EXPECT_EQ(loaded.getParameterText("Material"), "Beton \"C30\" <grau> & Stahl, Öl");
    EXPECT_EQ(loaded.getItemData(loaded.getParameter("Höhe"))->getDigits(), 2);
    // The value travelled as decimal text, hence the tolerance. Rounding to the two digits would
    // give 0.33, which is off by about 0.003 and would fail.
    EXPECT_NEAR(loaded.getParameterFloat("Höhe"), 1.0 / 3, 1e-8);
    EXPECT_NEAR(loaded.getItemData(loaded.getParameter("Datum"))->getStamp(),
                params.getItemData(params.getParameter("Datum"))->getStamp(), 1e-8);
    EXPECT_TRUE(loaded.isParameterEmpty("Ohne"));
    EXPECT_TRUE(loaded.getParameterBool("Sichtbar"));
}

TEST(Parameters, XmlAttributesOnlyWhereTheyDifferFromTheDefaults) {
    TDBParameters params;
    fillAllTypes(params);
    test::TTempDir dir;
    const std::string file = dir.file("params.xml");
    TXMLFile doc;
    doc.setRoot(std::make_unique<TXMLTag>("parameters"));
    params.save(*doc.getRoot());
    // The file is written in a Western encoding, so the umlauts in the queries below match only if
    // an outside XML parser can decode it.
    ASSERT_EQ(doc.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
    // Runs one XPath query with the xmllint tool, which reads the file without help from the
    // program's own XML code. Both arguments are quoted for the shell, since the expressions
    // contain quotes, brackets and parentheses.
    const auto xpath = [&](const std::string& Aexpression) {
        std::string out = test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                           test::shellQuote(file));
        // The tool ends its output with a line break, which would spoil the exact comparison
        // below.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    // A string() query reads a value, a count() query tells whether an attribute was written at
    // all. "Anzahl" has canedit because its permission is refused, but no candelete. "Falsch" has
    // its bool attribute although the value is false, since without it the element would read back
    // as an empty text.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"count(/parameters/parameter)", "9"},
        {"count(//parameter[@name='Intern'])", "0"},
        {"string(//parameter[@name='Material'])", "Beton \"C30\" <grau> & Stahl, Öl"},
        {"count(//parameter[@name='Material']/@*)", "1"},
        {"string(//parameter[@name='Anzahl']/@integer)", "-42"},
        {"string(//parameter[@name='Anzahl']/@tag)", "7"},
        {"string(//parameter[@name='Anzahl']/@source)", "1"},
        {"count(//parameter[@name='Anzahl']/@canedit)", "1"},
        {"count(//parameter[@name='Anzahl']/@candelete)", "0"},
        {"count(//parameter[@name='Breite']/@digits)", "0"},
        {"count(//parameter[@name='Breite']/@candelete)", "1"},
        {"string(//parameter[@name='Höhe']/@digits)", "2"},
        {"number(//parameter[@name='Breite']/@float)", "3.25"},
        {"count(//parameter[@name='Ohne']/@*)", "1"},
        {"count(//parameter[@name='Falsch']/@bool)", "1"},
        {"string(//parameter[@name='Sichtbar']/@source)", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xpath(c.expression), c.value) << c.expression;
}

TEST(Parameters, LoadingUpdatesPresentParametersAndKeepsUnmentionedOnes) {
    TXMLFile doc;
    // The input mixes a decimal comma, an element with a foreign tag name and a parameter without
    // a value.
    ASSERT_TRUE(
        doc.loadFromString("<p><parameter name=\"a\" integer=\"5\"/><parameter name=\"b\" float=\"2,5\"/>"
                           "<other name=\"c\" integer=\"1\"/><parameter name=\"d\"/></p>"));
    TDBParameters params;
    // Starts as a text with tag 3 and no permissions, so the load has to change its type, its tag
    // and its edit permission.
    params.addSetParameterText("a", "alt", 3, false, false, 1);
    params.addSetParameterBool("keep", true, 0, true, true, 0);
    params.load(*doc.getRoot());
    // The four are a, b, d and keep; the element called "other" is skipped although it has a name
    // and a value.
    EXPECT_EQ(params.maxind(), 4);
    EXPECT_EQ(params.getParameterInt("a"), 5);
    // The element's attributes replace tag and permissions; missing ones are the defaults.
    EXPECT_EQ(params.getItemData(params.getParameter("a"))->m_tag, 0);
    EXPECT_TRUE(params.canEdit("a"));
    EXPECT_DOUBLE_EQ(params.getParameterFloat("b"), 2.5);
    // The element has no digits attribute, so the default of five applies.
    EXPECT_EQ(params.getItemData(params.getParameter("b"))->getDigits(), 5);
    EXPECT_FALSE(params.hasParameter("c"));
    EXPECT_TRUE(params.isParameterEmpty("d"));
    EXPECT_TRUE(params.getParameterBool("keep"));
}

TEST(Parameters, ConditionsByType) {
    TDBParameters params;
    params.addSetParameterText("t", "Straße", 0, true, true, 0);
    params.addSetParameterInt("i", 3, 0, true, true, 0);
    params.addSetParameterFloat("f", 2.5, 5, 0, true, true, 0);
    params.addSetParameterStamp("s", stampOf(2024, 5, 17, 13, 45), 0, true, true, 0);
    params.addSetParameterBool("b", true, 0, true, true, 0);
    params.addParameter("n", 0, true, true, 0);
    // Texts match as a whole and without regard to case, but "ß" does not equal "SS". An integer
    // does not accept "3.0". Floats allow a small difference: 2.50000000001 still matches 2.5,
    // while 2.5001 does not. A stamp needs its time as well as its date, and both "ja" and "X"
    // stand for true.
    const struct {
        const char* name;
        const char* value;
        bool satisfied;
        bool inXml; // an element without value reads as an empty text
    } cases[] = {
        {"t", "straße", true, true},
        {"t", "STRASSE", false, false},
        {"t", "Straß", false, false},
        {"i", "3", true, true},
        {"i", "3.0", false, false},
        {"i", "4", false, false},
        {"f", "2,5", true, true},
        {"f", "2.50000000001", true, true},
        {"f", "2.5001", false, false},
        {"s", "2024.05.17 13:45", true, true},
        {"s", "2024.05.17", false, false},
        {"b", "ja", true, true},
        {"b", "X", true, true},
        {"b", "nein", false, false},
        {"n", "", false, true},
        {"n", "x", false, false},
        {"absent", "", false, false},
    };
    // The same conditions are checked twice, on the list and on the XML it was saved to, so the
    // two versions of isSatisfy are held to the same rules.
    TXMLTag xml("p");
    params.save(xml);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        // The expected results differ in one row, "n" with an empty value: the list knows that no
        // value was set, the XML does not.
        EXPECT_EQ(params.isSatisfy(c.name, c.value), c.satisfied);
        EXPECT_EQ(TDBParameters::isSatisfy(xml, c.name, c.value), c.inXml);
    }
    double value = 0;
    EXPECT_TRUE(TDBParameters::getValue(xml, "f", value));
    EXPECT_EQ(value, 2.5);
    // getValue accepts a float parameter only; the integer "i" is refused although its value could
    // be converted.
    EXPECT_FALSE(TDBParameters::getValue(xml, "i", value));
    EXPECT_FALSE(TDBParameters::getValue(xml, "absent", value));
}

TEST(Parameters, CombiningValuesOfTheSameTypeAndWarningOnAClash) {
    TLogScope scope;
    // This list starts empty and receives the values of the other one twice.
    TDBParameters params;
    TDBParameters other;
    other.addSetParameterText("t", "B", 0, true, true, 0);
    other.addSetParameterInt("i", 4, 0, true, true, 0);
    other.addSetParameterFloat("f", 0.25, 3, 0, true, true, 0);
    other.addSetParameterStamp("s", 100, 0, true, true, 0);
    other.addSetParameterBool("b", false, 0, true, true, 0);
    // First round: absent names take the value; second: values combine.
    for (int round = 0; round < 2; ++round)
        for (int32_t i = 1; i <= other.maxind(); ++i)
            params.addParameterAdd(*other.getItemData(i));
    // Equal types combine each in its own way: texts are joined with "; ", and numbers are added,
    // 4 + 4 = 8 and 0.25 + 0.25 = 0.5. The fractions are exact in binary, so the float can be
    // compared without a tolerance.
    EXPECT_EQ(params.getParameterText("t"), "B; B");
    EXPECT_EQ(params.getParameterInt("i"), 8);
    EXPECT_EQ(params.getParameterFloat("f"), 0.5);
    EXPECT_EQ(params.getItemData(params.getParameter("f"))->getDigits(), 3);
    EXPECT_FALSE(params.getParameterBool("b"));
    // A parameter used outside a list is set up with init before its first value and ended with
    // done.
    TDBParameterData earlier;
    earlier.init("s", 0, true, true, 0);
    earlier.setStamp(50);
    params.addParameterAdd(earlier);
    // Of two stamps the smaller one stays: 50 replaces 100, and the 70 added next changes nothing.
    EXPECT_EQ(params.getItemData(params.getParameter("s"))->getStamp(), 50);
    earlier.setStamp(70);
    params.addParameterAdd(earlier);
    EXPECT_EQ(params.getItemData(params.getParameter("s"))->getStamp(), 50);
    // Combining equal types must not report anything, which also makes the single warning counted
    // below belong to the clash.
    EXPECT_TRUE(scope.log.lines.empty());

    earlier.setInt(1); // named "s", but an integer now
    params.addParameterAdd(earlier);
    earlier.done();
    EXPECT_EQ(params.getItemData(params.getParameter("s"))->getStamp(), 50);
    // An assertion and not an expectation, because the next lines read the first entry.
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
    // Looks for the quoted name alone, so the wording of the warning may change without breaking
    // the test.
    EXPECT_NE(scope.log.lines[0].second.find("\"s\""), std::string::npos) << scope.log.lines[0].second;

    // An empty text takes over the added one as it is, without a leading separator: "" and "x"
    // give "x", not "; x".
    TDBParameterData text;
    text.init("e", 0, true, true, 0);
    text.setText("");
    TDBParameterData more;
    more.init("e", 0, true, true, 0);
    more.setText("x");
    text.add(more);
    EXPECT_EQ(text.getText(), "x");
    text.done();
    more.done();
}

TEST(Parameters, PlaceholdersAndSummary) {
    TLogScope scope;
    TDBParameters params;
    params.addSetParameterInt("x", 5, 0, true, true, 0);
    params.addSetParameterFloat("w", 1.5, 2, 0, true, true, 0);
    // A name stands between two percent signs, and at the end of the text the closing one may be
    // missing: "A%x" gives "A5". In "%x%%w%" the two signs in the middle close one name and open
    // the next, so 5 and 1.5 become "51.5". An unknown name is removed and costs one warning.
    const struct {
        const char* text;
        const char* filled;
        size_t unknown;
    } cases[] = {
        {"A%x%B", "A5B", 0},   {"A%y%B", "AB", 1},
        {"%x%%w%", "51.5", 0}, {"kein Platzhalter", "kein Platzhalter", 0},
        {"A%x", "A5", 0},      {"%x% und %x", "5 und 5", 0},
    };
    for (const auto& c : cases) {
        // One log serves all rows, so it is emptied before each to count the warnings of that row
        // alone.
        scope.log.clear();
        std::string text = c.text;
        params.getText(text);
        EXPECT_EQ(text, c.filled) << c.text;
        EXPECT_EQ(scope.log.lines.size(), c.unknown) << c.text;
    }
    std::vector<std::string> missing;
    // In this variant unknown names go to the callback, in the order of the text, and leave
    // nothing behind but the dashes around them.
    std::string text = "%a%-%x%-%b%";
    params.getTextFunc(text, [&](const std::string& Aname) { missing.push_back(Aname); });
    EXPECT_EQ(text, "-5-");
    EXPECT_EQ(missing, (std::vector<std::string>{"a", "b"}));

    TDBParameters info;
    EXPECT_EQ(info.getInfo(), "");
    info.addSetParameterInt("c", 3, 0, true, true, 0);
    info.addSetParameterInt("a", 1, 0, true, true, 0);
    EXPECT_EQ(info.getInfo(), "a=1, c=3");
    // The summary shows at most two entries in name order and then an ellipsis, so "c" drops out
    // once "b" is sorted before it.
    info.addSetParameterInt("b", 2, 0, true, true, 0);
    EXPECT_EQ(info.getInfo(), "a=1, b=2, ...");
}

TEST(Parameters, SettersTagsAndDeletion) {
    // Creates p0 to p4, each with its number as both value and tag, so the deletions by tag below
    // can be checked by name.
    TDBParameters params;
    for (int32_t tag = 0; tag <= 4; ++tag)
        params.addSetParameterInt("p" + std::to_string(tag), tag, tag, true, true, 0);
    params.addSetParameterInt("p1", 10, 1, false, false, 3); // present: source stays
    EXPECT_EQ(params.getParameterInt("p1"), 10);
    EXPECT_EQ(params.getItemData(params.getParameter("p1"))->m_source, 0);
    EXPECT_FALSE(params.canEdit("p1"));
    EXPECT_FALSE(params.canDelete("absent"));
    // The plain setters change present parameters only; an absent name is ignored and not created.
    params.setParameterText("absent", "x");
    EXPECT_FALSE(params.hasParameter("absent"));
    // p4 held an integer until now; the setter changes its type together with its value and
    // digits.
    params.setParameterFloat("p4", 0.125, 3);
    EXPECT_EQ(params.getParameterString("p4"), floatToStr(0.125, 3));

    // Works on a copy, so that the second form of deletion still finds all five entries in the
    // original.
    TDBParameters byList;
    byList.assign(params);
    const int32_t tags[] = {1, 3};
    // A list of tags removes exactly those tags: 1 and 3 go, while p0, p2 and p4 stay.
    byList.deleteParameterByTag(tags);
    EXPECT_FALSE(byList.hasParameter("p1"));
    EXPECT_FALSE(byList.hasParameter("p3"));
    EXPECT_EQ(byList.maxind(), 3);

    // A single number is a lower limit and not one tag: p2, p3 and p4 go, and the tags 0 and 1
    // stay.
    params.deleteParameterByTag(2);
    EXPECT_EQ(params.maxind(), 2);
    EXPECT_TRUE(params.hasParameter("p0"));
    EXPECT_TRUE(params.hasParameter("p1"));

    // Replaces the text within the names, so p0 becomes Set\q0. The values stay with their entries
    // and the list must still be sorted afterwards.
    params.replace("p", "Set\\q");
    EXPECT_EQ(params.getParameterInt("Set\\q0"), 0);
    EXPECT_EQ(params.getParameterInt("Set\\q1"), 10);
    EXPECT_TRUE(params.isSorted());
}

TEST(Parameters, DataTreeFollowsTheNamePaths) {
    TDBParameters params;
    // A backslash in the name separates folders; the last part becomes the row and the parts
    // before it become headings.
    params.addSetParameterText("Pset_Wall\\Material", "Holz", 0, true, true, 0);
    params.addSetParameterInt("Pset_Wall\\Sub\\Count", 2, 0, true, true, 0);
    params.addSetParameterFloat("Pset_Wall\\Width", 0.3, 2, 0, true, true, 0);
    params.addSetParameterBool("Plain", true, 0, true, true, 0);
    TDataViewEntry root(0, DATAVIEW_HEADING, "", "");
    params.generateDataViewEntry(root);

    ASSERT_EQ(root.childcount(), 2); // "Pset_Wall" folder and the plain row, in list order
    const TDataViewEntry* plain = root.search("Plain", false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->typ(), DATAVIEW_VALUE);
    EXPECT_EQ(plain->data(), "true");
    const TDataViewEntry* folder = root.search("Pset_Wall", false);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->typ(), DATAVIEW_HEADING);
    const struct {
        const char* text;
        const char* data;
        int32_t depth;
    } rows[] = {{"Material", "Holz", 2}, {"Count", "2", 3}, {"Width", "0.3", 2}};
    // The rows lie below folders, so the search has to descend. With the root at depth 0, Material
    // is at 2 and Count, one folder further down, at 3.
    for (const auto& r : rows) {
        const TDataViewEntry* entry = root.search(r.text, true);
        ASSERT_TRUE(entry) << r.text;
        EXPECT_EQ(entry->typ(), DATAVIEW_VALUE);
        EXPECT_EQ(entry->id(), 0);
        EXPECT_EQ(entry->data(), r.data);
        EXPECT_EQ(TDataViewEntry::getDepth(entry), r.depth);
    }
    EXPECT_EQ(folder->childcount(), 3); // Material, Sub, Width: one folder "Sub" for its row
}

TEST(Parameters, WrittenIntoABimObjectAndReadBackFromTheSavedFile) {
    test::TBimTestStorage bim;
    // Declared after the storage and therefore destroyed before it, so the log pointer is cleared
    // while the storage still exists.
    TLogScope scope(false);
    TDBParameters params;
    params.addSetParameterText("Pset\\Material", "Lärche", 0, true, true, 0);
    params.addSetParameterInt("Anzahl", 12, 0, true, true, 0);
    params.addSetParameterFloat("Breite", 0.75, 2, 0, true, true, 0);
    params.addSetParameterStamp("Datum", stampOf(2023, 11, 2, 8, 30), 0, true, true, 0);
    params.addSetParameterBool("Sichtbar", true, 0, true, true, 0);
    params.addSetParameterText("Geheim", "nein", 0, true, true, PARAMETER_SOURCE_NO_EXPORT);
    params.addParameter("Ohne", 0, true, true, 0);
    auto object = bim.storage().CreateObject();
    // The first argument becomes the folder of every key. A backslash inside a parameter name
    // turns into an underscore, so "Pset\Material" is stored as "Set\Pset_Material".
    params.writeToBIMObject("Set", *object);

    EXPECT_EQ(object->GetUString("Set\\Pset_Material"), "Lärche");
    EXPECT_EQ(object->GetInt64("Set\\Anzahl"), 12);
    EXPECT_EQ(object->GetFloat64("Set\\Breite"), 0.75);
    EXPECT_TRUE(object->GetBool("Set\\Sichtbar"));
    const TSystemTime time = object->GetDateTime("Set\\Datum");
    EXPECT_EQ(std::vector<int>({time.year, time.month, time.day, time.hour, time.minute}),
              std::vector<int>({2023, 11, 2, 8, 30}));
    // The source PARAMETER_SOURCE_NO_EXPORT keeps an entry out without a warning; the one warning
    // below belongs to "Ohne".
    EXPECT_FALSE(object->HasValue("Set\\Geheim"));
    // The parameter without value is refused with a warning naming it.
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_NE(scope.log.lines[0].second.find("Set\\Ohne"), std::string::npos);

    // A second list whose attribute exists with another type is refused too.
    TDBParameters clash;
    // "Anzahl" already holds an integer in the object, so the text is not written: the 12 stays
    // and a second warning is logged.
    clash.addSetParameterText("Anzahl", "zwölf", 0, true, true, 0);
    clash.writeToBIMObject("Set", *object);
    EXPECT_EQ(object->GetInt64("Set\\Anzahl"), 12);
    EXPECT_EQ(scope.log.lines.size(), 2u);
    // Gives up the object before the database is queried, so the rows below are read without it.
    object.reset();

    // Reads the stored rows directly and not through the object. Five keys are expected, each with
    // its type number and value; neither "Geheim" nor "Ohne" may leave a row behind.
    EXPECT_EQ(
        bim.query(
            "SELECT a.key, a.value_type, quote(v.data) FROM value v JOIN attribute a ON a.id = v.attribute "
            "WHERE a.key LIKE 'Set\\%' ORDER BY a.key"),
        "Set\\Anzahl|20|12\nSet\\Breite|200|0.75\n"
        "Set\\Datum|3000|X'E7070B000400020008001E0000000000'\n"
        "Set\\Pset_Material|1000|'Lärche'\nSet\\Sichtbar|2000|1\n");
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The sets as "set: name=type:value" lines, in set and property order.
std::vector<std::string> describeSets(const std::vector<std::unique_ptr<TIfcPropertySet>>& Asets) {
    // A set without properties adds no line, so it goes unnoticed in this form.
    std::vector<std::string> out;
    for (const auto& set : Asets)
        for (int32_t i = 0; i < set->GetNumProperties(); ++i) {
            const auto p = set->GetPropertyAt(i);
            std::string value;
            // Each type is read with its own getter; what is not bool, integer or float is taken
            // as text.
            switch (p->GetValueType()) {
            case TIfcPropertyType_Bool:
                value = p->GetBool() ? "true" : "false";
                break;
            case TIfcPropertyType_Int32:
                value = std::to_string(p->GetInt32());
                break;
            case TIfcPropertyType_Float64:
                value = floatToStr(p->GetFloat64(), 8);
                break;
            default:
                value = p->GetUString();
            }
            // The type number is part of the line, so a value that is exported with another type
            // fails even if its text looks the same.
            out.push_back(set->GetName() + ": " + p->GetName() + "=" + std::to_string(p->GetValueType()) +
                          ":" + value);
        }
    return out;
}

TEST(Parameters, IfcPropertySetsNamedAfterTheNameFolders) {
    TDBParameters params;
    params.addSetParameterText("Pset_Wall\\Material", "Beton", 0, true, true, 0);
    params.addSetParameterInt("Pset_Wall\\Layers", 3, 0, true, true, 0);
    // The last backslash divides set and property: this one becomes Width in the set "A\B". Names
    // without a backslash go to the set named in the call.
    params.addSetParameterFloat("A\\B\\Width", 0.25, 3, 0, true, true, 0);
    params.addSetParameterBool("Visible", false, 0, true, true, 0);
    params.addSetParameterStamp("Surveyed", stampOf(2024, 5, 17, 13, 45), 0, true, true, 0);
    params.addSetParameterText("Hidden", "not exported", 0, true, true, PARAMETER_SOURCE_NO_EXPORT);
    params.addParameter("NoValue", 0, true, true, 0);

    std::vector<std::unique_ptr<TIfcPropertySet>> sets;
    // A set of the same name that is present already is filled, not doubled.
    sets.push_back(TIfcPropertySet::Factory::Get(GUID_NULL, "Pset_Wall"));
    // The present set keeps its place at the front, and new sets follow in the order in which the
    // sorted names first need them: "A\B" and then "Element". The stamp arrives as text, and the
    // entries without a value or marked against export are missing.
    params.generateToIFCPropertySets("Element", sets);
    const std::vector<std::string> expected = {
        "Pset_Wall: Layers=1:3",    "Pset_Wall: Material=3:Beton",
        "A\\B: Width=2:0.25",       "Element: Surveyed=3:" + dateTimeToStr(stampOf(2024, 5, 17, 13, 45), 3),
        "Element: Visible=0:false",
    };
    EXPECT_EQ(describeSets(sets), expected);
    for (const auto& set : sets) {
        // The prepared set was created with the null id and is left out; sets made by the call
        // must have an id of their own.
        if (set->GetName() != "Pset_Wall") {
            EXPECT_NE(set->GetID(), GUID_NULL) << set->GetName();
        }
    }

    // Without a name of its own the list's parameters go to "Properties".
    TDBParameters plain;
    plain.addSetParameterInt("Count", 1, 0, true, true, 0);
    std::vector<std::unique_ptr<TIfcPropertySet>> fresh;
    plain.generateToIFCPropertySets("", fresh);
    EXPECT_EQ(describeSets(fresh), std::vector<std::string>{"Properties: Count=1:1"});
}

} // namespace
} // namespace vx
