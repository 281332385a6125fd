/*
 * Checks the XML element class TXMLTag from four sides: typed reading and writing of attributes,
 * ownership and lookup of children, copying and merging of trees, and the standard header that
 * createRoot builds. Each test builds its own small trees in memory, so none depends on another's
 * result. The typed getters are mostly run over tables, where a fresh element gets the raw text
 * through addParam and the getter has to return the expected value. childNames flattens the direct
 * children to strings, so that one comparison covers their number, order and names. The full
 * header test also swaps the global core services for a fixed user and asks Python for today's
 * date.
 */
#include "core/UXMLTag.h"

#include <array>
#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include "core/UCoreServices.h"

namespace vx {
namespace {

// Installs a fixed user name for the headers, restoring the previous services afterwards.
class TFixedUser final : public TCoreServicesInterface {
public:
    // setCoreServices returns the services it replaces, and the destructor hands that pointer
    // back. Nested instances therefore have to end in reverse order of their creation, as locals
    // do.
    TFixedUser() : m_previous(setCoreServices(this)) {}
    ~TFixedUser() override { setCoreServices(m_previous); }
    std::string getUserName() override { return "QWER"; }
    bool askNewerVersion(const std::string&) override { return false; }
    void logNewerVersionWarning(const std::string&) override {}

private:
    // Not owned: the object behind it has to outlive this one, because it is installed again at
    // the end.
    TCoreServicesInterface* m_previous;
};

// Lists the direct children as tag id plus "=" and the name attribute: an x named 1 reads "x=1",
// one with no name or an empty one reads just "x". Deeper levels are not visited.
std::vector<std::string> childNames(const TXMLTag& Atag) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        names.push_back(Atag.getChildAt(i)->m_tagid + (Atag.getChildAt(i)->getParam("name").empty()
                                                           ? ""
                                                           : "=" + Atag.getChildAt(i)->getParam("name")));
    return names;
}

// Python's print ends its output with a line end, which would spoil an exact comparison, so
// trailing "\n" and "\r" characters are cut off here.
std::string runPython(const std::string& Acode) {
    std::string out = test::runPython(Acode);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST(TXMLTagParams, SetAddDeleteAndLookUp) {
    TXMLTag t("a");
    // An attribute without a name is dropped silently.
    t.addParam("", "ignored");
    EXPECT_EQ(t.getParamCount(), 0);

    // addParam appends without looking for the name, so duplicates can exist; a read then finds
    // the first of them.
    t.addParam("name", "first");
    t.addParam("name", "second");
    EXPECT_EQ(t.getParamCount(), 2);
    EXPECT_EQ(t.getParam("name"), "first");

    // Reading ignores case, the exact operations do not.
    EXPECT_EQ(t.getParam("NAME"), "first");
    EXPECT_FALSE(t.hasParam("NAME"));
    EXPECT_TRUE(t.hasParam("name"));
    // setParam looks for the exact spelling. There is no "NAME" yet, so a third attribute is
    // appended and "name" keeps its value.
    t.setParam("NAME", "third");
    EXPECT_EQ(t.getParamCount(), 3);
    EXPECT_EQ(t.getParamIdAt(2), "NAME");

    // With two attributes called "name", only the first is replaced.
    t.setParam("name", "replaced");
    EXPECT_EQ(t.getParamValueAt(0), "replaced");
    EXPECT_EQ(t.getParamValueAt(1), "second");

    // An empty value removes the first exact match and keeps the order of the rest.
    t.setParam("name", "");
    ASSERT_EQ(t.getParamCount(), 2);
    EXPECT_EQ(t.getParamValueAt(0), "second");
    EXPECT_EQ(t.getParamIdAt(1), "NAME");

    // setParamStr treats text made of blanks or tabs as empty, which removes the attribute. Text
    // with a visible character is stored along with its padding.
    t.setParamStr("x", "  ");
    EXPECT_FALSE(t.hasParam("x"));
    t.setParamStr("x", " padded ");
    EXPECT_EQ(t.getParam("x"), " padded ");
    t.setParamStr("x", "\t");
    EXPECT_FALSE(t.hasParam("x"));

    EXPECT_EQ(t.getParam("missing"), "");
    EXPECT_EQ(t.getParam("missing", "dflt"), "dflt");
    // Positions outside the list, on either side, give empty text rather than an error.
    EXPECT_EQ(t.getParamIdAt(99), "");
    EXPECT_EQ(t.getParamValueAt(-1), "");

    t.deleteParams();
    EXPECT_EQ(t.getParamCount(), 0);
    // The element still has its tag id "a", which does not count as data.
    EXPECT_FALSE(t.hasData());
}

TEST(TXMLTagParams, FloatTextForms) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // The digits are the largest number of decimals, and trailing zeros are dropped: 2 stays "2",
    // 123456.789 with one decimal rounds to "123456.8", and 0.000000004 lies below half a unit of
    // the eighth decimal and becomes "0". Values close to the limits of a double are written as
    // words, "sup" for the positive and "inf" for the negative end.
    const Case cases[] = {
        {1.5, 8, "1.5"},     {2, 8, "2"},          {0.000000004, 8, "0"},   {-0.25, 8, "-0.25"},
        {1.7e308, 8, "sup"}, {-1.7e308, 8, "inf"}, {3.14159265, 2, "3.14"}, {123456.789, 1, "123456.8"},
    };
    for (const Case& c : cases) {
        TXMLTag t;
        t.setParamFloat("v", c.value, c.digits);
        EXPECT_EQ(t.getParam("v"), c.text) << c.value;
    }

    TXMLTag t;
    t.addParam("comma", "1,5");
    t.addParam("bad", "x1");
    t.addParam("empty", "");
    // A comma reads as the decimal separator. An attribute that is present but empty gives the
    // default 9, just like an absent one.
    EXPECT_EQ(t.getParamFloat("comma", 9), 1.5);
    EXPECT_EQ(t.getParamFloat("bad", 9), 0) << "a present invalid text is the parser's 0, not the default";
    EXPECT_EQ(t.getParamFloat("empty", 9), 9);
    EXPECT_EQ(t.getParamFloat("absent", 9), 9);
}

TEST(TXMLTagParams, PointTextForms) {
    TXMLTag t;
    t.setParamFloat2d("p", TFloat2d{{{1, 2.25}}});
    EXPECT_EQ(t.getParam("p"), "1; 2.25");
    t.setParamFloat3d("q", TFloat3d{{{-1.5, 0, 1e-3}}});
    EXPECT_EQ(t.getParam("q"), "-1.5; 0; 0.001");
    TFloat3d q = t.getParamFloat3d("q");
    EXPECT_EQ(q.x, -1.5);
    EXPECT_EQ(q.y, 0);
    EXPECT_EQ(q.z, 0.001);

    struct Case {
        const char* text;
        double x, y;
    };
    // Parts are split at ";" alone, so the comma in "1,5;2" remains a decimal separator and the
    // result is 1.5 and 2. Blanks around a part are ignored, and so is a third part. As soon as
    // there is some text the default no longer counts: a missing or unreadable part becomes 0, not
    // 9.
    const Case cases2d[] = {
        {"1,5;2", 1.5, 2}, {"7", 7, 0}, {" 3 ;  4.5", 3, 4.5}, {"1;2;3", 1, 2}, {"a;2", 0, 2}};
    for (const Case& c : cases2d) {
        TXMLTag p;
        p.addParam("p", c.text);
        TFloat2d v = p.getParamFloat2d("p", TFloat2d{{{9, 9}}});
        EXPECT_EQ(v.x, c.x) << c.text;
        EXPECT_EQ(v.y, c.y) << c.text;
    }

    TFloat2d d = t.getParamFloat2d("absent", TFloat2d{{{5, 6}}});
    EXPECT_EQ(d.x, 5);
    EXPECT_EQ(d.y, 6);
    // Without a default argument an absent point reads as zero in both coordinates.
    TFloat2d z = t.getParamFloat2d("absent");
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
    TFloat3d d3 = t.getParamFloat3d("absent", TFloat3d{{{1, 2, 3}}});
    EXPECT_EQ(d3.z, 3);
}

TEST(TXMLTagParams, IntegerHashAndBoolean) {
    struct IntCase {
        const char* text;
        int32_t expected;
    };
    // "#", "$" and "0x" all introduce hexadecimal digits, so 1F gives 16 + 15 = 31. Text that is
    // no whole number, "1.5" included, gives 0 and not the default 99.
    const IntCase ints[] = {{"#1F", 31}, {" 12 ", 12}, {"$1F", 31}, {"0x1f", 31},
                            {"-7", -7},  {"abc", 0},   {"1.5", 0}};
    for (const IntCase& c : ints) {
        TXMLTag t;
        t.addParam("i", c.text);
        EXPECT_EQ(t.getParamInt("i", 99), c.expected) << c.text;
    }
    TXMLTag t;
    EXPECT_EQ(t.getParamInt("i", 99), 99);
    // The smallest 32-bit value is written as a difference because 2147483648 by itself does not
    // fit a 32-bit int.
    t.setParamInt("i", -2147483647 - 1);
    EXPECT_EQ(t.getParam("i"), "-2147483648");
    EXPECT_EQ(t.getParamInt("i", 0), -2147483647 - 1);

    t.setParamHash("h", 4294967295u);
    EXPECT_EQ(t.getParam("h"), "4294967295");
    EXPECT_EQ(t.getParamHash("h", 0), 4294967295u);
    t.setParam("h", "4294967296"); // a 64-bit value is cut to its low 32 bits
    EXPECT_EQ(t.getParamHash("h", 7), 0u);
    // In two's complement -1 has all bits set, so the low 32 bits read as 4294967295.
    t.setParam("h", "-1");
    EXPECT_EQ(t.getParamHash("h", 7), 0xFFFFFFFFu);
    EXPECT_EQ(t.getParamHash("absent", 7), 7u);
    // Unlike getParamInt, which turns bad text into 0, the hash getter throws, both for letters
    // after the digits and for a number too large for 64 bits.
    t.setParam("h", "12ab");
    EXPECT_THROW(t.getParamHash("h", 0), std::invalid_argument);
    t.setParam("h", "99999999999999999999");
    EXPECT_THROW(t.getParamHash("h", 0), std::invalid_argument);

    struct BoolCase {
        const char* text;
        bool expected;
    };
    // The words are compared exactly: "TRUE" and "X" count as true, while "True" and "x" do not.
    const BoolCase bools[] = {{"true", true},  {"TRUE", true}, {"ja", true}, {"JA", true},  {"X", true},
                              {"True", false}, {"x", false},   {"1", false}, {"yes", false}};
    for (const BoolCase& c : bools) {
        TXMLTag b;
        b.addParam("b", c.text);
        // The default passed in is the opposite of the expected result, so a getter that fell back
        // to it would fail the case.
        EXPECT_EQ(b.getParamBool("b", !c.expected), c.expected) << c.text;
    }
    t.setParamBool("b", false);
    EXPECT_EQ(t.getParam("b"), "false");
    EXPECT_TRUE(t.getParamBool("absent", true));
}

TEST(TXMLTagParams, GuidTextForms) {
    const TGUID g{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    TXMLTag t;
    t.setParamGuid("id", g);
    EXPECT_EQ(t.getParam("id"), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    // Stored as "id" and asked for as "ID": the typed getters find names in any letter case too.
    EXPECT_EQ(t.getParamGuid("ID"), g);

    struct Case {
        const char* text;
        bool valid;
    };
    // Braces, dashes and the case of the digits make no difference. The refused texts have 31
    // digits instead of 32, an X among the digits, or nothing at all, and each of them reads as
    // GUID_NULL.
    const Case cases[] = {{"6B29FC40CA471067B31D00DD010662DA", true},
                          {"6b29fc40-ca47-1067-b31d-00dd010662da", true},
                          {"6B29FC40CA471067B31D00DD010662D", false},
                          {"{6B29FC40-CA47-1067-B31D-00DD010662DX}", false},
                          {"", false}};
    for (const Case& c : cases) {
        TXMLTag p;
        p.addParam("id", c.text);
        EXPECT_EQ(p.getParamGuid("id"), c.valid ? g : GUID_NULL) << c.text;
    }
    EXPECT_EQ(t.getParamGuid("absent"), GUID_NULL);

    // Children found by a GUID attribute compare the value, not the text.
    TXMLTag root;
    root.newChild("item")->addParam("id", "6b29fc40ca471067b31d00dd010662da");
    EXPECT_EQ(root.getChildId("item", g, false), root.getChildAt(0));
    // The one item present carries g, so nothing matches and a second item is made. Its null id is
    // written out in full rather than left off.
    TXMLTag* made = root.getChildId("item", GUID_NULL, true);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made->getParam("id"), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(root.getChildCount(), 2);
}

TEST(TXMLTagParams, ResourceIdsAreStoredAsTextAndNeverCut) {
    // Ids are 8-bit text in the system code page: "\xE4" is a-umlaut there, stored as UTF-8.
    TXMLTag t;
    // The one byte E4 of the id becomes the two bytes C3 A4 in the attribute, and getParamRid
    // converts them back.
    EXPECT_TRUE(t.setParamRid("rid", "T_GRAS\xE4"));
    EXPECT_EQ(t.getParam("rid"), "T_GRAS\xC3\xA4");
    EXPECT_EQ(t.getParamRid("RID", "default"), "T_GRAS\xE4");
    EXPECT_EQ(t.getParamRid("absent", "default"), "default");

    // The limit counts the id's 8-bit characters, not the bytes of its stored text.
    const std::string longest = std::string(127, 'A') + "\xE4";
    // The id above has 127 letters and one umlaut: 128 characters, but 129 bytes once stored as
    // UTF-8. It has to pass, while 129 plain letters, which also take 129 bytes, must not. That
    // tells the two ways of counting apart.
    const std::string tooLong = std::string(129, 'A');
    struct Case {
        const char* what;
        std::string rid;
        bool taken;
    } cases[] = {{"empty", "", true},
                 {"128 characters", longest, true},
                 {"129 characters", tooLong, false},
                 {"129 characters, one of two bytes", longest + "B", false}};
    for (const Case& c : cases) {
        TXMLTag p;
        // The old value makes three outcomes visible: replaced by the new id, removed so that the
        // default comes back, or left alone after a refusal.
        p.setParam("rid", "OLD");
        EXPECT_EQ(p.setParamRid("rid", c.rid), c.taken) << c.what;
        // A refused id leaves the attribute as it was; an empty one removes it.
        EXPECT_EQ(p.getParamRid("rid", "default"), c.taken ? (c.rid.empty() ? "default" : c.rid) : "OLD")
            << c.what;
    }
    // A stored text that is too long reads as the default, not as a cut id.
    TXMLTag read;
    // addParam stores the text as it is, without the length check of setParamRid, so the check
    // made on reading can be tested by itself.
    read.addParam("rid", tooLong);
    EXPECT_EQ(read.getParamRid("rid", "default"), "default");
    read.setParam("rid", std::string(127, 'A') + "\xC3\xA4");
    EXPECT_EQ(read.getParamRid("rid", "default"), longest);
}

TEST(TXMLTagParams, ScriptValuesQuoteFileNames) {
    struct Case {
        const char* value;
        const char* quoted;
    };
    // Quotes are added to the plain file name alone. Text that already has quotes, has no dot, is
    // written like a call or contains a backslash comes back unchanged. The last value holds a
    // backslash followed by an n, not a line break.
    const Case cases[] = {{"data/terrain.xyz", "\"data/terrain.xyz\""},
                          {"\"already.xyz\"", "\"already.xyz\""},
                          {"noextension", "noextension"},
                          {"call(a.b)", "call(a.b)"},
                          {"a\\nb.txt", "a\\nb.txt"}};
    for (const Case& c : cases) {
        TXMLTag t;
        t.addParam("v", c.value);
        EXPECT_EQ(t.getParamScript("v", true), c.quoted) << c.value;
        EXPECT_EQ(t.getParamScript("v", false), c.value);
    }
    // An absent attribute gives empty text, not a pair of quotes around nothing.
    EXPECT_EQ(TXMLTag().getParamScript("v", true), "");
}

TEST(TXMLTagChilds, PositionsOwnersAndRemoval) {
    TXMLTag root("root");
    TXMLTag* a = root.newChild("a");
    TXMLTag* c = root.newChild("c");
    // insertChild takes over the unique_ptr and returns a plain pointer to the child, now owned by
    // root. Positions are clamped: -5 inserts at the front and 99 at the end.
    TXMLTag* b = root.insertChild(1, std::make_unique<TXMLTag>("b"));
    TXMLTag* first = root.insertChild(-5, std::make_unique<TXMLTag>("first"));
    TXMLTag* last = root.insertChild(99, std::make_unique<TXMLTag>("last"));
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"first", "a", "b", "c", "last"}));
    for (TXMLTag* x : {a, b, c, first, last})
        EXPECT_EQ(x->getOwner(), &root);
    EXPECT_EQ(root.getChildIndex(c), 3);
    EXPECT_EQ(root.getChildAt(5), nullptr);
    EXPECT_EQ(root.getChildAt(-1), nullptr);

    root.swapChild(a, c);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"first", "c", "b", "a", "last"}));
    TXMLTag stranger("x");
    // An element that is not a child of root makes the swap do nothing.
    root.swapChild(a, &stranger);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"first", "c", "b", "a", "last"}));

    // From first, c, b, a, last, position 0 removes "first" and the pointer removes b. The
    // stranger and position 42 match no child and are ignored. The pointers first and b dangle
    // from here on.
    root.deleteChild(0);
    root.deleteChild(b);
    root.deleteChild(&stranger);
    root.deleteChild(42);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"c", "a", "last"}));

    // takeChild passes ownership to the caller and clears the owner. The object itself lives on in
    // taken, so the pointer a can still be used for the lookups below, which no longer find it.
    std::unique_ptr<TXMLTag> taken = root.takeChild(a);
    ASSERT_EQ(taken.get(), a);
    EXPECT_EQ(taken->getOwner(), nullptr);
    EXPECT_EQ(root.getChildIndex(a), -1);
    EXPECT_EQ(root.takeChild(a), nullptr);

    // c is still in the tree, so getRoot climbs from e over d and c to root. deleteChilds then
    // destroys all three, and deep must not be used afterwards.
    TXMLTag* deep = c->newChild("d")->newChild("e");
    EXPECT_EQ(deep->getRoot(), &root);
    root.deleteChilds();
    EXPECT_EQ(root.getChildCount(), 0);
}

TEST(TXMLTagChilds, ResetEmptiesButKeepsNameAndStamp) {
    TXMLTag t("kept");
    t.m_tag = 5;
    t.m_plaintext = "text";
    t.addParam("a", "1");
    t.newChild("c")->newChild("d");
    // reset clears the text, the attributes and the whole subtree. An element can therefore be
    // filled again without being named or stamped anew.
    t.reset();
    EXPECT_EQ(t.m_tagid, "kept");
    EXPECT_EQ(t.m_tag, 5);
    EXPECT_EQ(t.m_plaintext, "");
    EXPECT_EQ(t.getParamCount(), 0);
    EXPECT_EQ(t.getChildCount(), 0);
    // Neither the name nor the stamp of 5 counts as data.
    EXPECT_FALSE(t.hasData());
}

TEST(TXMLTagChilds, LookUpByNameAndAttribute) {
    TXMLTag root("root");
    root.newChild("item")->setParam("name", "one");
    root.newChild("other")->setParam("Name", "two");
    root.newChild("item")->setParam("NAME", "two");
    root.newChild("item")->setParam("type", "t");

    EXPECT_EQ(root.getChildCount("item"), 3);
    EXPECT_EQ(root.getChildCount("ITEM"), 0) << "tag names compare exactly";
    EXPECT_EQ(root.findChild("item"), root.getChildAt(0));
    // The last argument of the lookups decides whether a missing child is created. With false the
    // tree stays as it is, as the count of 4 confirms.
    EXPECT_EQ(root.getChild("missing", false), nullptr);
    EXPECT_EQ(root.getChildCount(), 4);

    // The attribute name is found ignoring case, the value must match exactly.
    EXPECT_EQ(root.getChildName("item", "two", false), root.getChildAt(2));
    EXPECT_EQ(root.getChildName("item", "TWO", false), nullptr);
    EXPECT_TRUE(root.hasChildName("other", "two"));
    EXPECT_EQ(root.getChildType("item", "t", false), root.getChildAt(3));

    // No item is called "three", so one is appended behind the four children and given that name.
    // Asking again finds it and returns the same pointer instead of adding another.
    TXMLTag* made = root.getChildName("item", "three", true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(root.getChildIndex(made), 4);
    EXPECT_EQ(made->getParam("name"), "three");
    EXPECT_EQ(root.getChildName("item", "three", true), made);
    TXMLTag* plain = root.getChild("fresh", true);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(plain->m_tagid, "fresh");
    EXPECT_EQ(root.getChild("fresh", true), plain);
    // This overload takes the id as plain text: "id-1" is no valid GUID and is still stored as
    // written.
    EXPECT_EQ(root.getChildId("item", "id-1", false), nullptr);
    EXPECT_EQ(root.getChildId("item", "id-1", true)->getParam("id"), "id-1");
}

TEST(TXMLTagChilds, CopiesAreDeepAndMovesEmptyTheSource) {
    TXMLTag src("src");
    src.m_plaintext = "text";
    src.addParam("k", "v");
    TXMLTag* a = src.newChild("a");
    a->newChild("a1")->addParam("deep", "1");

    TXMLTag copy;
    copy.addParam("own", "kept");
    // With false as second argument assign copies the children. The tag id and the text are taken
    // over, but the attributes are added to those already there, so "own" stays in front of "k".
    copy.assign(src, false);
    EXPECT_EQ(copy.m_tagid, "src");
    EXPECT_EQ(copy.m_plaintext, "text");
    EXPECT_EQ(copy.getParamCount(), 2);
    EXPECT_EQ(copy.getParamIdAt(0), "own");
    ASSERT_EQ(copy.getChildCount(), 1);
    TXMLTag* ca = copy.getChildAt(0);
    ASSERT_NE(nullptr, ca);
    EXPECT_NE(ca, a);
    EXPECT_EQ(ca->getOwner(), &copy);
    ASSERT_EQ(ca->getChildCount(), 1);
    EXPECT_EQ(ca->getChildAt(0)->getOwner(), ca);
    // A change deep in the copy must not show in the source, which proves that the lower levels
    // were copied as well.
    ca->getChildAt(0)->setParam("deep", "changed");
    EXPECT_EQ(a->getChildAt(0)->getParam("deep"), "1");

    TXMLTag moved;
    // With true the children themselves change hands: the same object a now sits in moved, has a
    // new owner and is gone from src.
    moved.assign(src, true);
    ASSERT_EQ(moved.getChildCount(), 1);
    EXPECT_EQ(moved.getChildAt(0), a);
    EXPECT_EQ(a->getOwner(), &moved);
    EXPECT_EQ(src.getChildCount(), 0);

    // Copying an element's children onto itself doubles them without disturbing the walk.
    moved.copyChilds(moved, false);
    EXPECT_EQ(childNames(moved), (std::vector<std::string>{"a", "a"}));
    // Moving an element's children to itself changes nothing, so there are still two.
    moved.copyChilds(moved, true);
    EXPECT_EQ(moved.getChildCount(), 2);
    // moved has the single attribute "k" from src. Adding its own list appends a second "k", since
    // addParams does not look for duplicates.
    moved.addParams(moved);
    EXPECT_EQ(moved.getParamCount(), 2);

    // a still exists because the move kept the object. Its "deep" is still "1", as only the copy
    // was changed above.
    TXMLTag* dup = moved.copyChild(*a);
    EXPECT_EQ(dup->getChildAt(0)->getParam("deep"), "1");
}

TEST(TXMLTagChilds, CombineMovesOnlyWhatIsNewAndStampsIt) {
    TXMLTag base("root");
    TXMLTag* x = base.newChild("x");
    x->setParam("name", "1");
    x->newChild("y");

    TXMLTag add("root");
    TXMLTag* ax = add.newChild("x");
    ax->setParam("name", "1");
    ax->setParam("extra", "not merged");
    ax->newChild("z");
    add.newChild("w");
    add.newChild("x")->setParam("name", "2");

    // Children match when tag id and name attribute agree. x=1 exists on both sides, so the merge
    // goes down into it and moves only z, while w and x=2 have no counterpart and move as a whole.
    // What is moved gets the stamp 7.
    base.combine(add, 7);
    EXPECT_EQ(childNames(base), (std::vector<std::string>{"x=1", "w", "x=2"}));
    EXPECT_EQ(childNames(*x), (std::vector<std::string>{"y", "z"}));
    // A matching element keeps its own attributes and its old stamp; only new children are added
    // to it.
    EXPECT_FALSE(x->hasParam("extra"));
    EXPECT_EQ(x->m_tag, 0);
    EXPECT_EQ(x->getChildAt(1)->m_tag, 7);
    EXPECT_EQ(base.getChildAt(1)->m_tag, 7);
    EXPECT_EQ(x->getChildAt(1)->getOwner(), x);
    // What was moved is gone from the source; the matching child stays there, emptied.
    EXPECT_EQ(childNames(add), (std::vector<std::string>{"x=1"}));
    EXPECT_EQ(ax->getChildCount(), 0);

    // Everything the merge brought in goes again with its stamp.
    base.deleteChilds(7);
    EXPECT_EQ(childNames(base), (std::vector<std::string>{"x=1"}));
    EXPECT_EQ(childNames(*x), (std::vector<std::string>{"y"}));

    // A tree whose children all match moves and stamps nothing.
    TXMLTag same("root");
    same.newChild("x")->setParam("name", "1");
    base.combine(same, 9);
    EXPECT_EQ(same.getChildCount(), 1);
    EXPECT_EQ(childNames(base), (std::vector<std::string>{"x=1"}));
    EXPECT_EQ(x->m_tag, 0);
}

TEST(TXMLTagRoot, HeaderWithEveryPart) {
    // Has to be installed before createRoot runs, which takes the editor's name from the current
    // services.
    TFixedUser user;
    auto root =
        TXMLTag::createRoot("Creator Name", "2024.01.31", "VireoModel", "1.2.3.4", "abc123", true, true);
    EXPECT_EQ(root->m_tagid, "zvdatafile");
    ASSERT_EQ(root->getChildCount(), 1);
    TXMLTag* d = root->getChildAt(0);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(d->m_tagid, "description");
    ASSERT_EQ(childNames(*d),
              (std::vector<std::string>{"creator=Creator Name", "editor=QWER", "content=VireoModel"}));

    TXMLTag* creator = d->getChildAt(0);
    ASSERT_NE(nullptr, creator);
    EXPECT_EQ(creator->getParamIdAt(0), "name");
    EXPECT_EQ(creator->getParamIdAt(1), "date");
    EXPECT_EQ(creator->getParam("date"), "2024.01.31");

    // The editor's date is today, year first with "." as separator.
    const std::string today =
        runPython("import datetime; print(datetime.date.today().strftime(\"%Y.%m.%d\"))");
    EXPECT_EQ(d->getChildAt(1)->getParam("date"), today);

    TXMLTag* content = d->getChildAt(2);
    ASSERT_NE(nullptr, content);
    // Attributes are compared by position, so a changed order fails as well as a changed value.
    // The type "application" is fixed text and not one of the arguments.
    const char* order[] = {"type", "name", "version", "changeset"};
    const char* values[] = {"application", "VireoModel", "1.2.3.4", "abc123"};
    ASSERT_EQ(content->getParamCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(content->getParamIdAt(i), order[i]);
        EXPECT_EQ(content->getParamValueAt(i), values[i]);
    }
}

TEST(TXMLTagRoot, HeaderPartsLeftOut) {
    // A version and a changeset are passed, but without an application name no content element is
    // made. With both flags false as well, even the description is left out.
    auto bare = TXMLTag::createRoot("c", "d", "", "1", "2", false, false);
    EXPECT_EQ(bare->m_tagid, "zvdatafile");
    EXPECT_EQ(bare->getChildCount(), 0);

    auto contentOnly = TXMLTag::createRoot("c", "d", "App", "", "", false, false);
    TXMLTag* content = contentOnly->getChildAt(0)->findChild("content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(contentOnly->getChildAt(0)->getChildCount(), 1);
    // The two are type and name; an empty version or changeset adds no attribute.
    EXPECT_EQ(content->getParamCount(), 2);
    EXPECT_FALSE(content->hasParam("version"));
    EXPECT_FALSE(content->hasParam("changeset"));

    // The first flag asks for the creator and the second for the editor, so only the creator
    // appears here.
    auto creatorOnly = TXMLTag::createRoot("c", "d", "", "", "", true, false);
    EXPECT_EQ(childNames(*creatorOnly->getChildAt(0)), (std::vector<std::string>{"creator=c"}));
}

TEST(TXMLTagRoot, VersionAndApplicationFromAnyElementOfTheTree) {
    auto root = TXMLTag::createRoot("c", "d", "VireoModel", "4.8.0.1", "x", true, false);
    TXMLTag* deep = root->newChild("project")->newChild("sector");
    std::string version = "untouched", app;
    // The call starts two levels below the root, climbs to it and reads the header from there. The
    // preset text shows whether the output argument was written.
    EXPECT_TRUE(deep->getVersion(version));
    EXPECT_EQ(version, "4.8.0.1");
    EXPECT_TRUE(deep->getApplication(app));
    EXPECT_EQ(app, "VireoModel");

    // The content element exists but has no version: that counts as found, and the output becomes
    // empty.
    auto noVersion = TXMLTag::createRoot("c", "d", "VireoModel", "", "", false, false);
    version = "untouched";
    EXPECT_TRUE(noVersion->getVersion(version));
    EXPECT_EQ(version, "");

    TXMLTag lone("zvdatafile");
    lone.newChild("description"); // without "content"
    version = "untouched";
    EXPECT_FALSE(lone.getVersion(version));
    // Asked from the description itself. Without a content element the result is false and the
    // output keeps its old text.
    EXPECT_FALSE(lone.getChildAt(0)->getApplication(version));
    EXPECT_EQ(version, "untouched");
}

} // namespace
} // namespace vx
