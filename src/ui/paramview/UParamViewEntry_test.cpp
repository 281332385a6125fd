/*
 * Checks the grid row by setting values through typed setters or as text and comparing what the
 * row reports back. A setter's result is part of the contract: true means the row changed, false
 * means it did not, whether the input was equal or refused. The decimal separator is program-wide
 * state, so a test that changes it puts the point back for those that follow. The tree tests own
 * just the root; the raw pointers that addChild returns are good while that root lives.
 */
#include "ui/paramview/UParamViewEntry.h"

#include "core/UDBArrays.h"
#include "core/UDBObject.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/MorvexBinding.h"
#include "ui/paramview/UParamViewTable.h"

#include "TestSupport.h"

#include <functional>
#include <vector>

namespace vx {
namespace {

using TEntryPtr = std::unique_ptr<TParamViewEntry>;

// Takes the kind first so that caption and id can have defaults. The constructor wants the id
// first; both are int32_t, so a swapped pair would compile without complaint.
TEntryPtr entry(int32_t Akind, const std::string& Acaption = "row", int32_t Aid = 0) {
    return std::make_unique<TParamViewEntry>(Aid, Akind, Acaption, nullptr);
}

// A round trip: set a typed value, take its text, give the text to a fresh row and expect the same
// text. Comparing texts instead of values lets one table serve kinds whose value types differ.
TEST(ParamViewEntry, EveryKindReadsBackItsOwnText) {
    struct Case {
        const char* name;
        int32_t kind;
        std::function<void(TParamViewEntry&)> set;
        // What a new row of the same use is given before it reads the text.
        std::function<void(TParamViewEntry&)> prepare = nullptr;
    };
    // The year-first date is the one case with a prepare step. The order of day and year is kept
    // by the row, not by the text, so the fresh row must be switched with setDataDateTime(0,
    // false) before it can read that text.
    const Case cases[] = {
        {"text", pveText, [](auto& e) { e.setDataText("a = b; ä"); }},
        {"folder", pveFileFolder, [](auto& e) { e.setDataFilefolder("data/in"); }},
        {"file name", pveFileName, [](auto& e) { e.setDataFilename("x y.txt", "*.txt"); }},
        {"float", pveFloat, [](auto& e) { e.setDataFloat(-1234.56789, 5); }},
        {"float with few digits", pveFloat, [](auto& e) { e.setDataFloat(0.5, 5); }},
        {"station", pveStation, [](auto& e) { e.setDataStation(1234.56, 2); }},
        {"station below a kilometre", pveStation, [](auto& e) { e.setDataStation(12.5, 2); }},
        {"negative station", pveStation, [](auto& e) { e.setDataStation(-1234.5, 2); }},
        {"complex station", pveComplexStation,
         [](auto& e) {
             TStation s;
             s.setStation(2345.678, false);
             e.setDataComplexStation(s);
         }},
        {"complex range", pveComplexStationRange,
         [](auto& e) {
             TStationRange r;
             r.min.setStation(100.25, false);
             r.max.setStation(2345.5, false);
             e.setDataComplexStationRange(r);
         }},
        {"funds above a thousand", pveFunds, [](auto& e) { e.setDataFunds(1234567.89, euroSign); }},
        {"negative funds", pveFunds, [](auto& e) { e.setDataFunds(-1500.5, euroSign); }},
        {"date day first", pveDateTime, [](auto& e) { e.setDataDateTime(45351.5, true); }},
        {"date year first", pveDateTime, [](auto& e) { e.setDataDateTime(45351.75, false); },
         [](auto& e) { e.setDataDateTime(0, false); }},
        {"date range", pveDateTimeRange,
         [](auto& e) {
             TFloat2d r{};
             r.x = 45351;
             r.y = 45380.25;
             e.setDataDateTimeRange(r, true);
         }},
        {"int", pveInt, [](auto& e) { e.setDataInt(-77); }},
        {"bool", pveBool, [](auto& e) { e.setDataBool(true); }},
        {"colour", pveColor, [](auto& e) { e.setDataColor(0x123456); }},
        {"point", pveFloat2d,
         [](auto& e) {
             TFloat2d p{};
             p.x = 1.25;
             p.y = -2.5;
             e.setDataFloat2d(p, 5);
         }},
        {"3-D point", pveFloat3d,
         [](auto& e) {
             TFloat3d p{};
             p.x = 1.25;
             p.y = -2.5;
             p.z = 1000.125;
             e.setDataFloat3d(p, 5);
         }},
        {"extension", pveExtend, [](auto& e) { e.setDataExtendText("ext"); }},
        {"script", pveScript, [](auto& e) { e.setDataScript("line 1\nline 2", 0); }},
        {"guid", pveGuid,
         [](auto& e) {
             TGUID g{};
             createGuid(g);
             e.setDataGuid(g);
         }},
    };
    // The comma is the harder round, because points also use commas between their coordinates.
    for (const char sep : {'.', ','}) {
        setDecimalSeparator(sep);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with separator " + sep);
            auto original = entry(c.kind);
            c.set(*original);
            const std::string text = original->ValueAsText();
            auto copy = entry(c.kind);
            if (c.prepare)
                c.prepare(*copy);
            copy->setAsText(text);
            EXPECT_EQ(copy->ValueAsText(), text);
            EXPECT_FALSE(copy->setAsText(text)) << "the same text is no change";
            // The original still holds the number as it was set, not as it was parsed. A reader
            // whose result strays from the set value by more than the row's tolerance would report
            // a false change here.
            EXPECT_FALSE(original->setAsText(text)) << "reading its own text changes nothing: " << text;
        }
    }
    // The loop ends on the comma, so without this line later tests would write 2.5 as "2,5".
    setDecimalSeparator('.');
}

// In a station the number before the plus counts thousands: "1+234.560" is 1 * 1000 + 234.56 =
// 1234.56. Read the same way "100+5" would be 100005, but it lacks the three digits after the plus
// and so stays the sum 105.
TEST(ParamViewEntry, StationTextIsReadAsStationNotAsSum) {
    auto e = entry(pveStation);
    EXPECT_TRUE(e->setAsText("1+234.560"));
    EXPECT_DOUBLE_EQ(e->getDataStation(), 1234.56);
    EXPECT_TRUE(e->setAsText("100+5"));
    EXPECT_DOUBLE_EQ(e->getDataStation(), 105) << "a sum that is no station form stays a sum";
    EXPECT_FALSE(e->setAsText("abc"));
    EXPECT_DOUBLE_EQ(e->getDataStation(), 105) << "a refused text keeps the value";
    // No digit count was given to this row; neither the accepted nor the refused texts disturb the
    // 2 it has for stations.
    EXPECT_EQ(e->getDataDigits(), 2);
}

TEST(ParamViewEntry, FundsSkipGroupBlanksAndCurrency) {
    auto e = entry(pveFunds);
    e->setDataFunds(1234567.5, euroSign);
    EXPECT_EQ(e->ValueAsText(), std::string("1 234 567.5 ") + euroSign);
    // Blanks inside a number are dropped while the plus still adds: 2000 + 5. The text names no
    // currency, so the row must keep the one it had.
    EXPECT_TRUE(e->setAsText("2 000 + 5"));
    EXPECT_DOUBLE_EQ(e->getDataFunds(), 2005);
    EXPECT_EQ(e->getDataCurrency(), euroSign);
}

// With a decimal comma the same character stands inside and between the coordinates, and only the
// blank tells them apart: "2,5, 3,25, -1" splits at comma plus blank into 2,5 and 3,25 and -1.
TEST(ParamViewEntry, PointsCopiedWithDecimalCommaPasteBack) {
    setDecimalSeparator(',');
    auto e = entry(pveFloat3d);
    TFloat3d p{};
    p.x = 2.5;
    p.y = 3.25;
    p.z = -1;
    e->setDataFloat3d(p, 5);
    const std::string text = e->ValueAsText();
    // The point is restored before pasting on purpose: the text was written under the comma, and
    // reading it must not depend on the separator now in force.
    setDecimalSeparator('.');
    EXPECT_EQ(text, "2,5, 3,25, -1");
    auto pasted = entry(pveFloat3d);
    EXPECT_TRUE(pasted->setAsText(text));
    EXPECT_DOUBLE_EQ(pasted->getDataFloat3d().y, 3.25);
    auto plain = entry(pveFloat2d);
    EXPECT_TRUE(plain->setAsText("1.5,2.5")) << "without blanks the comma separates";
    EXPECT_DOUBLE_EQ(plain->getDataFloat2d().y, 2.5);
    EXPECT_FALSE(plain->setAsText("1.5, 2.5, 3")) << "a third coordinate is refused";
    EXPECT_FALSE(plain->setAsText("x, 2"));
    // Still the 1.5 of the accepted text, so neither refusal has stored part of a point.
    EXPECT_DOUBLE_EQ(plain->getDataFloat2d().x, 1.5);
}

// A number row refuses a number no single-precision coordinate holds as it refuses letters:
// false, and the row keeps its value. A large number that still fits (a generous search
// radius) is taken.
TEST(ParamViewEntry, NumberRowsRefuseWhatLiesOutsideTheirRangeAsTheyRefuseLetters) {
    // The sum reader of number rows takes digits, not exponents.
    const std::string e39 = "1" + std::string(39, '0'), e20 = "1" + std::string(20, '0');
    // The limit is the largest single-precision value, about 3.4e38: 1e39 lies beyond it, 3e38
    // just within. In e20*e20 each factor fits but the product 1e40 does not, so the check has to
    // look at the result of the sum and not at its operands.
    const struct {
        const char* name;
        int32_t kind;
        std::string letters; // the text with letters where the number stands
        std::vector<std::string> refused;
        std::string taken;
    } cases[] = {
        {"number", pveFloat, "abc", {e39, "-" + e39, e39 + "*1", e20 + "*" + e20}, e20},
        {"station", pveStation, "abc", {e39, "-" + e39, e39 + "+5"}, "3" + std::string(38, '0')},
        {"funds", pveFunds, "abc", {e39, e39 + " \xE2\x82\xAC"}, e20},
        {"point", pveFloat2d, "x, 2", {"1e300, 2", "1, -1e39"}, "1E+20, -1E+20"},
        {"3-D point", pveFloat3d, "1, x, 3", {"1e300, 2, 3", "1, 2, 4e38"}, "1, 2, 3e38"},
    };
    for (const auto& c : cases) {
        auto e = entry(c.kind);
        // The start value differs from zero so that a row which keeps its value can be told from
        // one that was reset. Without it the later comparisons mean nothing, hence ASSERT.
        ASSERT_TRUE(e->setAsText(c.kind == pveFloat3d ? "1, 2, 3" : c.kind == pveFloat2d ? "1, 2" : "7"));
        const std::string before = e->ValueAsText();
        EXPECT_FALSE(e->setAsText(c.letters)) << c.name;
        EXPECT_EQ(e->ValueAsText(), before) << c.name;
        for (const std::string& text : c.refused) {
            EXPECT_FALSE(e->setAsText(text)) << c.name << ": " << text;
            // Compared after each text, so that a value stored by mistake is reported with the
            // text that caused it.
            EXPECT_EQ(e->ValueAsText(), before) << c.name << ": " << text;
        }
        EXPECT_TRUE(e->setAsText(c.taken)) << c.name << ": " << c.taken;
        EXPECT_NE(e->ValueAsText(), before) << c.name << ": " << c.taken;
    }
    // A row given a range of its own (a percentage) refuses what lies outside it.
    auto percent = entry(pveInt);
    // The bounds are inclusive, as the accepted 100 shows. Expecting 0 after "101" also rules out
    // clamping, which would have left 100.
    percent->minimum = 0;
    percent->maximum = 100;
    for (const char* text : {"x", "101", "-1"}) {
        EXPECT_FALSE(percent->setAsText(text)) << text;
        EXPECT_EQ(percent->getDataInt(), 0) << text;
    }
    EXPECT_TRUE(percent->setAsText("100"));
}

TEST(ParamViewEntry, DatesMatchPythonDaysSince1899) {
    const std::string out =
        test::runPython("import datetime as d\n"
                        "print((d.datetime(2024,2,29,13,30)-d.datetime(1899,12,30)).total_seconds()/86400)\n"
                        "print((d.datetime(1999,12,31)-d.datetime(1899,12,30)).days)\n");
    const double expected = std::strtod(out.c_str(), nullptr);
    // The second number starts after the first line break. If Python printed nothing, find gives
    // npos, npos + 1 wraps to 0 and both numbers become 0, so the test fails on the comparison
    // instead of throwing.
    const double second = std::strtod(out.substr(out.find('\n') + 1).c_str(), nullptr);
    auto dayFirst = entry(pveDateTime);
    EXPECT_TRUE(dayFirst->setAsText("29.02.2024, 13:30"));
    // A millionth of a day is just under a tenth of a second, fine enough to prove the minutes.
    // The date without a time is a whole number and is held to 1e-9.
    EXPECT_NEAR(dayFirst->getDataDateTime(), expected, 1e-6);
    EXPECT_EQ(dayFirst->ValueAsText(), "29.02.2024, 13:30");
    auto yearFirst = entry(pveDateTime);
    yearFirst->setDataDateTime(0, false);
    EXPECT_TRUE(yearFirst->setAsText("1999.12.31"));
    EXPECT_NEAR(yearFirst->getDataDateTime(), second, 1e-9);
    EXPECT_EQ(yearFirst->ValueAsText(), "1999.12.31");
    // Reading a text leaves the row's date order alone.
    EXPECT_FALSE(yearFirst->getDataDateTimeReverse());
}

TEST(ParamViewEntry, FloatChangeTestUsesTolerance) {
    auto e = entry(pveFloat);
    e->setDataFloat(1.0, 5);
    EXPECT_FALSE(e->setDataFloat(1.000000001, 5));
    // The number is as close to 1.0 as in the line before; what makes this a change is the new
    // digit count.
    EXPECT_TRUE(e->setDataFloat(1.000000001, 4));
    EXPECT_TRUE(e->setAsText("2*1.5+4"));
    EXPECT_DOUBLE_EQ(e->getDataFloat(), 7);
    // An unfinished sum is refused as a whole; the part already read must not replace the 7.
    EXPECT_FALSE(e->setAsText("2*"));
    EXPECT_DOUBLE_EQ(e->getDataFloat(), 7);
}

// A group has no value of its own: its AsText is empty and it refuses any text. AsTextGroup joins
// the children as caption=value lines with CR LF between them and leaves out hidden rows; the
// grid's paste reads lines of this form back.
TEST(ParamViewEntry, TextForms) {
    auto group = entry(pveGroup, "G");
    auto* width = group->addChild(entry(pveFloat, "Breite"));
    width->setDataFloat(2.5, 5);
    group->addChild(entry(pveInt, "Hidden"))->hide = true;
    group->addChild(entry(pveBool, "Ok"))->setDataBool(true);
    EXPECT_EQ(group->AsText(true), "");
    EXPECT_EQ(width->AsText(true), "Breite=2.5");
    EXPECT_EQ(group->AsTextGroup(true), "Breite=2.5\r\nOk=true");
    EXPECT_FALSE(group->setAsText("x"));
}

// The texts run one after another on the same row, so each expected value builds on the line
// before: "$10" leaves the 0 that the empty text made, and "x" leaves -3. The last number exceeds
// the int32_t maximum of 2147483647 and is refused, not cut down.
TEST(ParamViewEntry, IntegersAreDecimalOnly) {
    auto e = entry(pveInt);
    const struct {
        const char* text;
        bool changes;
        int32_t value;
    } cases[] = {{" 42 ", true, 42}, {"", true, 0},    {"$10", false, 0},         {"1.5", false, 0},
                 {"-3", true, -3},   {"x", false, -3}, {"99999999999", false, -3}};
    for (const auto& c : cases) {
        EXPECT_EQ(e->setAsText(c.text), c.changes) << c.text;
        EXPECT_EQ(e->getDataInt(), c.value) << c.text;
    }
}

// The comparison is exact, so "True" and "x" are not among the true texts. Unlike a number row, a
// bool row does not refuse unknown text but reads it as false.
TEST(ParamViewEntry, BoolAcceptsFiveTrueTexts) {
    auto e = entry(pveBool);
    for (const char* yes : {"true", "TRUE", "ja", "JA", "X"}) {
        // Back to false in each round, otherwise the second true text would be no change and
        // return false.
        e->setDataBool(false);
        EXPECT_TRUE(e->setAsText(yes)) << yes;
    }
    for (const char* no : {"True", "yes", "x", ""}) {
        e->setDataBool(true);
        e->setAsText(no);
        EXPECT_FALSE(e->getDataBool()) << no;
    }
}

// Braces, hyphens and letter case are free on input, while the output form is fixed: braces,
// hyphens and capitals. A text with too few digits is refused and the old value stays.
TEST(ParamViewEntry, GuidTextsWithAndWithoutDecoration) {
    auto e = entry(pveGuid);
    EXPECT_TRUE(e->setAsText("0123456789abcdef0123456789ABCDEF"));
    const TGUID g = e->getDataGuid();
    EXPECT_EQ(e->ValueAsText(), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    auto other = entry(pveGuid);
    EXPECT_TRUE(other->setAsText("01234567-89AB-CDEF-0123-456789ABCDEF"));
    EXPECT_EQ(other->getDataGuid(), g);
    EXPECT_FALSE(other->setAsText("{0123}"));
    EXPECT_EQ(other->getDataGuid(), g);
}

// A sorted choice has two numberings, the given order and the displayed one; the bool argument
// picks the given one when true. Given "b;a;c", index 0 is "b", which is displayed at position 1.
TEST(ParamViewEntry, SortedChoicesTranslateBetweenOrders) {
    auto e = TParamViewEntry::createchoice(1, "c", "b;a;c", 0, nullptr, true);
    EXPECT_EQ(e->getChoices(), "a;b;c");
    EXPECT_TRUE(e->setDataChoice(0, true));
    EXPECT_EQ(e->getDataChoice(false), 1);
    EXPECT_EQ(e->getDataChoice(true), 0);
    EXPECT_EQ(e->ValueAsText(), "b");
}

// The text is looked up first and only then read as an index: "10" selects the entry "10" at
// position 1, whereas "2" matches no entry and selects position 2. An index outside 0 to 3, or
// text in another letter case, clears the choice to -1.
TEST(ParamViewEntry, ChoiceTextSelectsItselfThenIndexElseNone) {
    auto e = TParamViewEntry::createchoice(1, "c", "zero;10;two;x y", 0, nullptr, false);
    const struct {
        const char* text;
        int32_t display;
    } cases[] = {{"two", 2}, {"10", 1},   {"2", 2},   {"", -1},  {"3", 3},
                 {"4", -1},  {"Two", -1}, {"x y", 3}, {"-1", -1}};
    for (const auto& c : cases) {
        e->setAsText(c.text);
        EXPECT_EQ(e->getDataChoice(false), c.display) << c.text;
    }
}

TEST(ParamViewEntry, ChoiceListsOfObjectsTokensGuidsAndIds) {
    // Sorted texts over lists in the given order: look-ups go through the sort map.
    auto tokens = std::make_unique<TDBInt>();
    for (int32_t t : {30, 10, 20})
        tokens->add(t);
    // Each token keeps to the text given at its place: c-30, a-10, b-20. After sorting the display
    // is a, b, c, so a look-up without the sort map would pair "a" with 30.
    auto e = TParamViewEntry::createchoice(1, "c", "c;a;b", tokens.release(), true, nullptr, true, 0);
    EXPECT_EQ(e->ValueAsText(), "a") << "the first displayed text is chosen at first";
    EXPECT_TRUE(e->setDataChoiceToken(30));
    EXPECT_EQ(e->ValueAsText(), "c");
    EXPECT_EQ(e->getDataChoiceToken(), 30);
    EXPECT_TRUE(e->setDataChoiceToken(10));
    EXPECT_EQ(e->ValueAsText(), "a");
    EXPECT_EQ(e->getDataChoiceToken(), 10);
    EXPECT_FALSE(e->setDataChoiceToken(99));
    e->setAsText("nothing");
    EXPECT_EQ(e->getDataChoice(false), -1);
    EXPECT_EQ(e->getDataChoiceToken(), 0) << "no choice answers no token";

    auto guids = std::make_unique<TDBGuid>();
    TGUID g1{}, g2{};
    createGuid(g1);
    createGuid(g2);
    guids->add(g1);
    guids->add(g2);
    auto eg = TParamViewEntry::createchoice(1, "g", "one;two", guids.release(), true, nullptr, false, 0);
    EXPECT_TRUE(eg->setDataChoiceGuid(g2));
    EXPECT_EQ(eg->getDataChoiceGuid(), g2);
    eg->setDataChoice(-1, false);
    // With no choice the getter answers a zeroed TGUID, as the token getter answers 0 and the
    // object getter null.
    EXPECT_EQ(eg->getDataChoiceGuid(), TGUID{});

    TObject a, b;
    // The two objects are locals, so the list must not delete them when it goes. They are declared
    // before the row, which makes them outlive it.
    auto objects = std::make_unique<TDBObject>(false);
    objects->add(&a);
    objects->add(&b);
    auto eo = TParamViewEntry::createchoice(1, "o", "A;B", objects.release(), true, nullptr, false, 0);
    EXPECT_TRUE(eo->setDataChoiceObject(&b));
    EXPECT_EQ(eo->getDataChoiceObject(), &b);
    eo->setDataChoice(-1, false);
    EXPECT_EQ(eo->getDataChoiceObject(), nullptr);

    auto ids = std::make_unique<TDBObjectIDs>();
    ids->add(TObjectID::GetEmpty());
    // The list counts from 1. The pointer is kept to show below that the getter returns the list's
    // own id.
    const TObjectID* empty = ids->getId(1);
    auto ei = TParamViewEntry::createchoice(1, "i", "none", ids.release(), true, nullptr, false, 0);
    ei->setDataChoice(-1, false);
    EXPECT_EQ(ei->getDataChoiceObjectId(), nullptr);
    auto probe = TObjectID::GetEmpty();
    // The probe is a separate object with equal content, so the look-up has to compare ids by
    // value and not by address.
    EXPECT_TRUE(ei->setDataChoiceObjectId(probe.get()));
    EXPECT_EQ(ei->getDataChoiceObjectId(), empty);

    auto bare = TParamViewEntry::createchoice(1, "n", "a;b", 0, nullptr, false);
    EXPECT_FALSE(bare->setDataChoiceToken(1)) << "no list, no look-up";
}

// The value picks the last number that is not above it: 25 gives "20", and 20 itself belongs to
// the interval it opens. A value below 10 falls to the first entry, which is no number.
TEST(ParamViewEntry, NumericChoicesPickTheirInterval) {
    auto e = TParamViewEntry::createchoice(1, "c", "-;10;20;30", 0, nullptr, false);
    const struct {
        double value;
        int32_t position;
    } cases[] = {{35, 3}, {25, 2}, {5, 0}, {20, 2}};
    for (const auto& c : cases) {
        e->setDataChoiceText(c.value, true);
        EXPECT_EQ(e->getDataChoice(false), c.position) << c.value;
    }
}

// The table is counted, not copied. Taking it raises the count from 1 to 2, setting the same table
// again adds nothing and is no change, and the row's destructor at the end of the inner block
// brings the count back to 1.
TEST(ParamViewEntry, TableRowHoldsOneUse) {
    auto* table = new TParamViewTable(0);
    table->use(); // the producer's use
    {
        auto e = entry(pveTable);
        EXPECT_TRUE(e->setDataTable(table));
        EXPECT_EQ(table->useCount(), 2);
        EXPECT_FALSE(e->setDataTable(table));
    }
    EXPECT_EQ(table->useCount(), 1) << "the row released its use, the producer's stays";
    table->cells().setCell(1, 1, "still alive");
    table->unuse();
}

TEST(ParamViewEntry, TreeSearchAndFindNext) {
    auto root = entry(pveGroup, "root");
    auto* g1 = root->addChild(entry(pveGroup, "alpha", 1));
    auto* a1 = g1->addChild(entry(pveText, "match one", 2));
    auto* g2 = root->addChild(entry(pveGroup, "beta", 3));
    auto* a2 = g2->addChild(entry(pveText, "other", 4));
    auto* a3 = g2->addChild(entry(pveText, "MATCH two", 5));
    a2->tag = 9;
    EXPECT_EQ(root->search(4, true), a2);
    // Without the deep flag only direct children are looked at, and id 4 sits one level lower.
    EXPECT_EQ(root->search(4, false), nullptr);
    EXPECT_EQ(root->searchIdTag(4, 9, true), a2);
    EXPECT_EQ(root->searchIdTag(5, 9, true), nullptr);
    // The text search ignores case and matches part of a caption. It starts after the given row
    // and wraps round, so it can be called again with its last result.
    EXPECT_EQ(root->search("match", nullptr), a1);
    EXPECT_EQ(root->search("match", a1), a3);
    EXPECT_EQ(root->search("match", a3), a1) << "wraps round";
    EXPECT_EQ(root->search("nothing", a3), nullptr);
    // A plain row answers the group that holds it, a group answers itself.
    EXPECT_EQ(a3->getFolder(), g2);
    EXPECT_EQ(root->getFolder(), root.get());
}

TEST(ParamViewEntry, SelectionCleanUpAndIterators) {
    auto root = entry(pveGroup, "root");
    auto* g = root->addChild(entry(pveGroup, "g"));
    auto* c1 = g->addChild(entry(pveText, "c1"));
    auto* c2 = g->addChild(entry(pveText, "c2"));
    auto* other = root->addChild(entry(pveText, "o"));
    g->selected = c1->selected = other->selected = true;
    EXPECT_TRUE(root->hasMultiselect());
    // A selected row under a selected ancestor is redundant, since work on the ancestor covers it.
    // So c1 loses its mark while g and the separate row keep theirs.
    root->setCleanSelection();
    EXPECT_TRUE(g->selected);
    EXPECT_FALSE(c1->selected);
    std::vector<TParamViewEntry*> all, chosen;
    TParamViewEntryIterator it(root.get());
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        all.push_back(it.current());
    // Depth first with the start row included, the order in which the grid shows its rows. The
    // selection iterator keeps this order and skips unmarked rows.
    EXPECT_EQ(all, (std::vector<TParamViewEntry*>{root.get(), g, c1, c2, other}));
    TParamViewEntrySelectionIterator sel(root.get());
    for (bool ok = sel.setFirst(); ok; ok = sel.getNext())
        chosen.push_back(sel.current());
    EXPECT_EQ(chosen, (std::vector<TParamViewEntry*>{g, other}));
    c2->selected = true;
    // The mark on c2 opens its owner g, so that the selected row can be seen.
    root->expandSelection();
    EXPECT_TRUE(g->expanded);
}

TEST(ParamViewEntry, MakePathEntryMakesFoldersOnce) {
    auto root = entry(pveGroup, "root");
    TParamViewEntry* first = root->makePathEntry(7, "A\\ B ", nullptr);
    TParamViewEntry* second = root->makePathEntry(7, "A\\B", nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(root->childcount(), 1);
    EXPECT_EQ(first->text, "B");
    EXPECT_TRUE(first->expanded);
    std::string name = "A\\B\\leaf";
    EXPECT_EQ(root->makePathNameEntry(7, name, nullptr), first);
    // The name is passed by reference and loses its path, leaving the leaf for the caller to use
    // as caption.
    EXPECT_EQ(name, "leaf");
}

// Negative values are codes that resolve by look, others are plain colours. In the dark look -1
// yields the default the caller passes, and -2, black in the light look, becomes some other
// colour.
TEST(ParamViewEntry, ColourCodesResolveOnlyInTheDarkLook) {
    auto e = entry(pveText);
    e->setTextColor(-2);
    EXPECT_EQ(e->getTextColor(false), clBlack);
    EXPECT_NE(e->getTextColor(true), clBlack);
    e->setTextColor(-1);
    EXPECT_EQ(e->getTextColor(true, 0x123456), 0x123456);
    e->setTextColor(0x00FF00);
    EXPECT_EQ(e->getTextColor(false), 0x00FF00);
}

} // namespace
} // namespace vx
