/*
 * Exercises the column table and its typed columns on small tables built in memory, comparing
 * results with literal expectations. fillTable supplies the common two-record table for the rule,
 * formula and stream tests, while rowsOf flattens a table into text rows so that two tables, or a
 * table and parsed CSV, compare with one equality. Stream and CSV checks write a table, read it
 * into a fresh one and compare the rows; the CSV check also runs Python as an independent reader.
 * The tests share no state, so their order does not matter.
 */
#include "geometry/UDBShapeFields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "engine/binding/ifc.h"
#include "geometry/UDBParameters.h"

namespace vx {
namespace {

// Zeroes the whole id before setting its first byte, so ids are repeatable and differ exactly when
// the byte does.
TGUID guidOf(uint8_t Abyte) {
    TGUID id{};
    reinterpret_cast<uint8_t*>(&id)[0] = Abyte;
    return id;
}

// Columns a (float), b (integer), name (text) and two records.
void fillTable(TDBShapeFields& Atable) {
    auto a = std::make_unique<TDBShapeFieldFloat>(guidOf(1), "a");
    auto b = std::make_unique<TDBShapeFieldInteger>(guidOf(2), "b");
    auto name = std::make_unique<TDBShapeFieldString>(guidOf(3), "Name");
    // Values go in while the local pointers still own the columns; after the moves below they are
    // null. The columns are filled evenly, and record 2 holds the negative numbers and the empty
    // text.
    a->addData(1.5);
    b->addData(2);
    name->addData("Weiher");
    a->addData(-0.25);
    b->addData(-7);
    name->addData("");
    Atable.addField(std::move(a));
    Atable.addField(std::move(b));
    Atable.addField(std::move(name));
}

// Row 0 holds the column names, so record r lands in row r. The walk stops at the first index
// checkLineIndex rejects, which leaves out a record that some column lacks. A table without
// columns gives one empty row, not an empty list.
std::vector<std::vector<std::string>> rowsOf(const TDBShapeFields& Atable) {
    std::vector<std::vector<std::string>> rows(1);
    for (int32_t i = 1; i <= Atable.getFieldsCount(); ++i)
        rows[0].push_back(Atable.getField(i)->name());
    for (int32_t r = 1; Atable.checkLineIndex(r); ++r) {
        rows.emplace_back();
        for (int32_t i = 1; i <= Atable.getFieldsCount(); ++i)
            rows.back().push_back(Atable.getField(i)->getDataString(r));
    }
    return rows;
}

TEST(ShapeFields, RuleOperatorsByColumnKind) {
    TDBShapeFields table;
    fillTable(table);
    // Rows to note: the float column takes both "1,5" and "1.5"; text that is no number compares
    // like 0, so 1.5 > "x" holds and -7 > "abc" does not; an integer 2 does not equal "2.0".
    // Operators 0 and 7 lie outside the defined range and yield false. Text compares with regard
    // to case and by character code, hence "Weiher" < "a", as 'W' sorts before 'a'.
    const struct {
        const char* column;
        int32_t record, op;
        const char* value;
        bool result;
    } cases[] = {
        {"a", 1, 1, "1,5", true},  {"a", 1, 1, "1.5", true},       {"a", 1, 2, "1.5", false},
        {"a", 1, 3, "2", true},    {"a", 1, 4, "x", true},         {"a", 2, 5, "-0.25", true},
        {"a", 2, 6, "0", false},   {"a", 1, 7, "1.5", false},      {"a", 1, 0, "1.5", false},
        {"b", 1, 1, "2", true},    {"b", 1, 1, "2.0", false},      {"b", 2, 3, "-6", true},
        {"b", 2, 4, "abc", false}, {"Name", 1, 1, "Weiher", true}, {"Name", 1, 1, "weiher", false},
        {"Name", 1, 3, "a", true}, {"Name", 2, 5, "", true},       {"Name", 2, 4, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.op) + " " + c.value);
        EXPECT_EQ(table.tryGetField(c.column)->evaluate(c.record, c.op, c.value), c.result);
    }
    // The overload taking a double exists only on the float column, hence the cast from the
    // interface.
    EXPECT_TRUE(static_cast<TDBShapeFieldFloat*>(table.getField(1))->evaluate(1, SHAPE_RULE_EQUAL, 1.5));
    EXPECT_TRUE(table.tryGetField("name")->hasData(1));
    EXPECT_FALSE(table.tryGetField("NAME")->hasData(2));
    EXPECT_TRUE(table.tryGetField("b")->hasData(2));
    // search ignores case, unlike the equality rule above. The integer column keeps the base class
    // search, so it reports 0 although 2 is stored.
    EXPECT_EQ(table.tryGetField("Name")->search("WEIHER"), 1);
    EXPECT_EQ(table.tryGetField("b")->search("2"), 0);
    EXPECT_EQ(table.tryGetField("c"), nullptr);
}

TEST(ShapeFields, FormulasTemplatesValuesAndCaption) {
    TDBShapeFields table;
    fillTable(table);
    // The value is checked on failure too. "a * b" leaves 1.5, the sum before the unknown
    // operator, and "c + a" also gives 1.5, as the missing column adds nothing and the sum goes
    // on. "a - b + a" is 1.5 - 2 + 1.5 = 1. A bare number counts as a column name, so "a + 1"
    // fails.
    const struct {
        const char* formula;
        double value;
        bool ok;
    } sums[] = {{"a + b", 3.5, true},  {"a * b", 1.5, false},     {"c", 0, false},
                {"", 0, false},        {"a - b + a", 1, true},    {"c + a", 1.5, false},
                {"a + 1", 1.5, false}, {"\"a\"\t+\tb", 3.5, true}};
    for (const auto& s : sums) {
        // A start value no formula yields shows that the result is overwritten even when the call
        // returns false.
        double value = -99;
        EXPECT_EQ(table.tryGetFormularValue(1, s.formula, value), s.ok) << s.formula;
        EXPECT_EQ(value, s.value) << s.formula;
    }
    // "[a][b]" joins "1.5" and "2" into "1.52". A bracket that is never closed is copied as plain
    // text and is no failure. A part that fails becomes empty while later parts are still filled,
    // yet the whole call returns false.
    const struct {
        const char* text;
        const char* filled;
        bool ok;
    } templates[] = {{"Summe [a + b] m", "Summe 3.5 m", true},
                     {"[a][b]", "1.52", true},
                     {"offen [a + b", "offen [a + b", true},
                     {"x[c]y[a]", "xy1.5", false}};
    for (const auto& t : templates) {
        std::string value;
        EXPECT_EQ(table.tryGetFormularValue(1, t.text, value), t.ok) << t.text;
        EXPECT_EQ(value, t.filled) << t.text;
    }
    EXPECT_EQ(table.getValues(1, true), "a=\"1.5\", b=\"2\", Name=\"Weiher\"");
    // The empty name of record 2 is left out together with its separator.
    EXPECT_EQ(table.getValues(2, false), "-0.25, -7");
    EXPECT_EQ(table.tryGetCaption(1), "Weiher");
    EXPECT_EQ(table.getField(3)->getColumnSize(), 6);

    TDBParameters params;
    table.copy(1, params);
    EXPECT_EQ(params.getParameterFloat("a"), 1.5);
    EXPECT_EQ(params.getItemData(params.getParameter("a"))->getDigits(), 5);
    EXPECT_EQ(params.getParameterInt("b"), 2);
    EXPECT_EQ(params.getParameterText("Name"), "Weiher");
}

TEST(ShapeFields, LinesLayoutAndStreamRoundTrip) {
    TDBShapeFields table;
    fillTable(table);
    // Only the first column gets a third value, so record 3 is incomplete until finishLine pads
    // the others with their defaults, 0 and the empty text.
    static_cast<TDBShapeFieldFloat*>(table.getField(1))->addData(9);
    EXPECT_FALSE(table.checkLineIndex(3));
    table.finishLine();
    EXPECT_EQ(table.getRecordsCount(), 3);
    EXPECT_EQ(table.getField(2)->getDataString(3), "0");

    TDBShapeFields copy;
    copy.initFields(table);
    EXPECT_EQ(copy.getRecordsCount(), 0);
    EXPECT_NE(copy.getField(1)->id(), table.getField(1)->id());
    EXPECT_EQ(copy.addLine(table, 2), 1);
    EXPECT_EQ(copy.getValues(1, false), "-0.25, -7");
    TDBShapeFields other;
    other.addField(std::make_unique<TDBShapeFieldString>(guidOf(9), "x"));
    EXPECT_EQ(copy.addLine(other, 1), 1); // another layout adds nothing

    TDBStrings names;
    names.add("b");
    // Names already in the list keep their place; the missing ones follow in column order.
    table.mergeFields(names);
    EXPECT_EQ(names.apStrings(), "b, a, Name");

    TDataStreamHeap out;
    table.writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBShapeFields loaded;
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(rowsOf(loaded), rowsOf(table));
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_STREQ(loaded.getField(i)->className(), table.getField(i)->className());
        EXPECT_EQ(loaded.getField(i)->id(), table.getField(i)->id());
    }
    // A stream cut anywhere keeps its first error and never a half column.
    for (int64_t size : {int64_t(0), int64_t(5), out.getSize() / 2, out.getSize() - 1}) {
        TDataStreamHeap cut(out.stream(), size, 0);
        TDBShapeFields part;
        part.loadFromStream(cut);
        EXPECT_NE(cut.error(), 0) << size;
    }
    // The prefix test respects case and needs the dollar sign, while a longer name still matches.
    for (const auto& [name, actant] : {std::pair{"$ACTANT", true}, std::pair{"$ACTANT_1", true},
                                       std::pair{"$actant", false}, std::pair{"ACTANT", false}})
        EXPECT_EQ(TDBShapeFieldString(guidOf(0), name).isActant(), actant) << name;
}

// Python's csv module reads what writeCSV writes as the same table, and loadCSV reads it
// back: quotes, separators, brackets and umlauts included.
TEST(ShapeFields, CsvAgreesWithPythonAndReadsBack) {
    TDBShapeFields table;
    auto text = std::make_unique<TDBShapeFieldString>(guidOf(1), "Bezeichnung \"kurz\"");
    auto number = std::make_unique<TDBShapeFieldInteger>(guidOf(2), "Fläche;m²");
    auto value = std::make_unique<TDBShapeFieldFloat>(guidOf(3), "Wert");
    const char* texts[] = {"Straße \"Am Weiher\"", "a;b", "(Klammer; auf", "it's", "", "\"\"", " Rand "};
    int32_t n = 0;
    for (const char* t : texts) {
        text->addData(t);
        // n is raised here, before the next line uses it, so the first record gets 997 and 0.125.
        // Eighths are exact in binary, which keeps their texts short.
        number->addData(++n * 1000 - 3);
        value->addData(n / 8.0);
    }
    table.addField(std::move(text));
    table.addField(std::move(number));
    table.addField(std::move(value));
    test::TTempDir dir;
    const std::string file = dir.file("tabelle.csv");
    ASSERT_TRUE(table.writeCSV(file));
    const std::string bytes = test::readFile(file);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);

    // The utf-8-sig codec drops the leading mark, which would otherwise stick to the first column
    // name. Fields are joined by a control character that none of the test texts contain, so the
    // output splits without any quoting.
    const std::string python = test::runPython(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    for row in csv.reader(f, delimiter=';'):
        print('\x1f'.join(row))
)",
                                               {file});
    std::vector<std::vector<std::string>> pythonRows;
    std::string rest = python;
    for (size_t eol; (eol = rest.find('\n')) != std::string::npos; rest.erase(0, eol + 1)) {
        pythonRows.emplace_back();
        std::string line = rest.substr(0, eol);
        for (size_t sep; (sep = line.find('\x1f')) != std::string::npos; line.erase(0, sep + 1))
            pythonRows.back().push_back(line.substr(0, sep));
        // What remains after the last separator is the final field, added even when empty so that
        // the row keeps its width.
        pythonRows.back().push_back(line);
    }
    EXPECT_EQ(pythonRows, rowsOf(table));

    TDBShapeFields loaded;
    // Loading makes every column a text column, so the rows agree as text although the number
    // columns do not regain their kinds.
    EXPECT_EQ(loaded.loadCSV(file), 0);
    EXPECT_EQ(rowsOf(loaded), rowsOf(table)); // blanks inside the quotes stay
    for (int32_t i = 1; i <= loaded.getFieldsCount(); ++i)
        EXPECT_STREQ(loaded.getField(i)->className(), "TDBShapeFieldString");
}

TEST(ShapeFields, CsvLinesAndEmptyInput) {
    test::TTempDir dir;
    // In the first case the surplus "3" is dropped and the short line "4" is padded. The blank
    // line ended by \r\n becomes an empty record, the one between bare \n does not. Double quotes
    // are removed, whereas apostrophes and brackets stay in the value and protect a separator
    // inside them. A blank first line gives no columns, so the result is 10 even though data
    // follows.
    const struct {
        const char* content;
        int32_t result;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"a;b\r\n1;2;3\r\n\r\n4\n\n5;6\n", 0, {{"a", "b"}, {"1", "2"}, {"", ""}, {"4", ""}, {"5", "6"}}},
        {";x\n1;2", 0, {{"", "x"}, {"1", "2"}}},
        {"\"q\";'s;t';(u;v)\n\"1\";'2;3';(4;5)\n", 0, {{"q", "'s;t'", "(u;v)"}, {"1", "'2;3'", "(4;5)"}}},
        {"", 10, {{}}},
        {"\r\n1;2\r\n", 10, {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string file = dir.write("in.csv", c.content);
        TDBShapeFields table;
        EXPECT_EQ(table.loadCSV(file), c.result);
        EXPECT_EQ(rowsOf(table), c.rows);
    }
    TDBShapeFields empty;
    EXPECT_EQ(empty.getRecordsCount(), 0);
    const std::string out = dir.file("leer.csv");
    EXPECT_TRUE(empty.writeCSV(out));
    EXPECT_EQ(test::readFile(out), "\xEF\xBB\xBF"); // the mark only: no header without records
    TDBShapeFields missing;
    // A file that does not exist gives the same code as an empty one.
    EXPECT_EQ(missing.loadCSV(dir.file("fehlt.csv")), 10);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

TEST(ShapeFields, IfcPropertiesOfTheColumnsType) {
    TDBShapeFieldString text(guidOf(1), "Nutzung");
    text.addData("Wald \xC3\xBC");
    TDBShapeFieldInteger count(guidOf(2), "Anzahl");
    count.addData(-12);
    TDBShapeFieldFloat area(guidOf(3), "Flaeche");
    // The fraction is 9/16, exact in binary, so the property can be compared for strict equality.
    area.addData(1234.5625);
    const auto t = text.getIFCProperty(1);
    EXPECT_EQ(t->GetName(), "Nutzung");
    EXPECT_EQ(t->GetValueType(), TIfcPropertyType_UString);
    EXPECT_EQ(t->GetUString(), "Wald \xC3\xBC");
    const auto i = count.getIFCProperty(1);
    EXPECT_EQ(i->GetName(), "Anzahl");
    EXPECT_EQ(i->GetValueType(), TIfcPropertyType_Int32);
    EXPECT_EQ(i->GetInt32(), -12);
    const auto f = area.getIFCProperty(1);
    EXPECT_EQ(f->GetName(), "Flaeche");
    EXPECT_EQ(f->GetValueType(), TIfcPropertyType_Float64);
    EXPECT_EQ(f->GetFloat64(), 1234.5625);
}

} // namespace
} // namespace vx
