/*
 * Checks the rule evaluator in two ways: against a table of formulas with fixed answers, and
 * against a separate Python evaluator that must give the same answers and log texts. One list of
 * columns feeds both sides, as table fields for the program and as JSON for the script, so a new
 * column reaches both. Seeded random formulas widen the comparison to malformed input, and further
 * tests cover deep brackets and the difference between text and number columns.
 */
#include "environments/rules/UShapeRuleEvaluator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "geometry/UDBShapeFields.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

using test::TEngineLogScope;

// One line: the text column USE, the floating-point column AREA, the integer column CLASS
// and the text column CODE of the worked examples, and text columns holding characters on
// both sides of the surrogate range.
const char* const SYMBOL_BMP = "\xEF\xBD\x9E";        // U+FF5E
// The pair shows which order text comparison follows. In UTF-16 this character starts with the
// unit D800 and sorts before FF5E; by code point or UTF-8 byte it would sort after it. The table
// expects the UTF-16 order.
const char* const SYMBOL_ASTRAL = "\xF0\x90\x80\x80"; // U+10000

// The value is kept as text for every kind and converted where it is used; a kind other than text
// or int is read as a floating-point number.
struct TColumn {
    const char* name;
    const char* kind;
    std::string value;
};

const std::vector<TColumn>& columns() {
    // The name with the umlaut is split into two literals because a hex escape runs on over any
    // hex digits behind it and would swallow the C.
    static const std::vector<TColumn> table = {{"USE", "text", "Forest"},
                                               {"AREA", "float", "1500.5"},
                                               {"CLASS", "int", "3"},
                                               {"CODE", "text", "900"},
                                               {"FL\xC3\x84"
                                                "CHE",
                                                "float", "12"},
                                               {"WIDE", "text", SYMBOL_BMP},
                                               {"ASTRAL", "text", SYMBOL_ASTRAL},
                                               {"LAND USE", "text", "Mixed Forest"}};
    return table;
}

void fillLine(TDBShapeFields& table) {
    for (const TColumn& column : columns()) {
        const std::string kind = column.kind;
        TGUID id{};
        // Each field of the table gets an id of its own.
        createGuid(id);
        if (kind == "text") {
            auto field = std::make_unique<TDBShapeFieldString>(id, column.name);
            // The value goes in before the field is moved into the table, since the local pointer
            // is empty afterwards.
            field->addData(column.value);
            table.addField(std::move(field));
        } else if (kind == "int") {
            auto field = std::make_unique<TDBShapeFieldInteger>(id, column.name);
            field->addData(std::stoi(column.value));
            table.addField(std::move(field));
        } else {
            auto field = std::make_unique<TDBShapeFieldFloat>(id, column.name);
            field->addData(std::stod(column.value));
            table.addField(std::move(field));
        }
    }
}

// An answer with its log texts in the order written; both evaluators are brought into this form so
// that they can be compared directly.
struct TOutcome {
    bool result;
    std::vector<std::string> log;
};

// The program's answer and log lines for each formula.
std::vector<TOutcome> evaluateAll(const std::vector<std::string>& Aformulas, bool Amessages) {
    TDBShapeFields table;
    fillLine(table);
    TShapeRuleEvaluator evaluator;
    evaluator.init(table);
    // Must follow init, which switches the messages off.
    evaluator.m_messages = Amessages;
    std::vector<TOutcome> outcomes;
    for (const std::string& formula : Aformulas) {
        // A new scope for each formula, so that its outcome holds no lines of the formulas before
        // it.
        TEngineLogScope log;
        const bool result = evaluator.evaluate(formula);
        std::vector<std::string> lines;
        // Keeps the text of each entry and drops the first half of the pair.
        for (const auto& line : log.log().lines)
            lines.push_back(line.second);
        outcomes.push_back({result, lines});
    }
    return outcomes;
}

// The answers of the independent evaluator, with its log entries worded as the program's.
std::vector<TOutcome> referenceAll(const std::vector<std::string>& Aformulas, bool Amessages) {
    nlohmann::json table;
    table["messages"] = Amessages;
    table["columns"] = nlohmann::json::array();
    for (const TColumn& column : columns()) {
        const std::string kind = column.kind;
        // Numbers go out as JSON numbers and text as strings, so the script sees the type of each
        // column as well as its value.
        nlohmann::json value = kind == "text"  ? nlohmann::json(column.value)
                               : kind == "int" ? nlohmann::json(std::stoi(column.value))
                                               : nlohmann::json(std::stod(column.value));
        table["columns"].push_back({column.name, kind, value});
    }
    // Has to outlive the command below, which reads both files from it.
    test::TTempDir folder;
    const std::string tablePath = folder.write("table.json", table.dump());
    const std::string formulasPath = folder.write("formulas.json", nlohmann::json(Aformulas).dump());
    const std::string output =
        test::runCommand("/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/shape_rules.py " +
                         tablePath + " " + formulasPath);
    TEngineLogScope texts;
    std::vector<TOutcome> outcomes;
    size_t start = 0;
    // The script answers with one JSON object to a line, in the order of the formulas. If the last
    // line has no line break, the search finds nothing, the rest of the output is parsed and the
    // start moves to the end, which stops the loop.
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const nlohmann::json line = nlohmann::json::parse(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + 1;
        TOutcome outcome{line["result"].get<bool>(), {}};
        for (const auto& entry : line["log"]) {
            const std::string kind = entry[0].get<std::string>();
            const std::string parameter = entry[1].get<std::string>();
            // The script names the kind of mistake and its parameter; the wording comes from the
            // program's own texts, so a changed text needs no change in the script. A kind that is
            // neither of the first two counts as a bad join word.
            const int32_t number = kind == "no_column"      ? TEXT_RULE_NO_COLUMN
                                   : kind == "bad_operator" ? TEXT_RULE_BAD_OPERATOR
                                                            : TEXT_RULE_BAD_JOIN;
            outcome.log.push_back(resourceText(number, {parameter}));
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// The sizes must match before the loop indexes both lists. The log is compared as well as the
// answer, because two evaluators may both say false for different reasons.
void expectSameAsReference(const std::vector<std::string>& Aformulas, bool Amessages) {
    const std::vector<TOutcome> program = evaluateAll(Aformulas, Amessages);
    const std::vector<TOutcome> reference = referenceAll(Aformulas, Amessages);
    ASSERT_EQ(program.size(), reference.size());
    for (size_t i = 0; i < program.size(); ++i) {
        EXPECT_EQ(program[i].result, reference[i].result) << "formula: [" << Aformulas[i] << "]";
        EXPECT_EQ(program[i].log, reference[i].log) << "formula: [" << Aformulas[i] << "]";
    }
}

struct TCase {
    // Blanks at the end matter. In "CLASS = 3 AND" the formula ends with the join word and stays
    // true; with one more blank an empty operand follows, which names no column, and true AND
    // false gives false.
    std::string formula;
    // For columns the answer depends on the type: CODE > 1000 holds because CODE is text and "9"
    // sorts after "1", while the integer column CLASS does not equal 3.0. A decimal comma is
    // accepted, so AREA = 1500,5 matches 1500.5.
    bool expected;
};

// The worked examples and the edge cases of the formula language.
const std::vector<TCase>& cases() {
    // Brackets are paired without regard to quotes. In (USE = "Fo)rest") OR CLASS = 3 the first
    // level ends inside the quotes, so USE is compared with Fo; the text behind it is no join
    // word, and the whole is false. In CLASS = 3 AND (USE = Meadow the bracket is never closed, so
    // its operand is dropped and the true before it stands. A tab does not part words: Forest, tab
    // and OR are read as one value. On the right of an operator WIDE is a plain word and not a
    // column.
    static const std::vector<TCase> table = {
        {"USE = Forest", true},
        {"use = Forest", true},
        {"USE = forest", false},
        {"AREA>=1000", true},
        {"CLASS = 3.0", false},
        {"USE = Mixed Forest", false},
        {"\"LAND USE\" = \"Mixed Forest\"", true},
        {"CLASS = 1 OR CLASS = 3 AND USE = Meadow", false},
        {"CLASS = 1 OR (CLASS = 3 AND USE = Forest)", true},
        {"CLASS = 3 oder USE = Meadow", true},
        {"CLASS = 3 XOR USE = Forest", false},
        {"HEIGHT = 2", false},
        {"AREA == 5", false},
        {"CODE > 1000", true},
        {"CLASS = 3 AND", true},
        {"CLASS = 3 AND ", false},
        {"CLASS = 3 AND (USE = Meadow", true},
        {"", false},
        {"   ", false},
        {"\"\" = x", false},
        {"(CLASS = 3)AND (USE = Forest)", true},
        {"\"USE\"= Forest", true},
        {"CLASS = 3AND USE = Meadow", false},
        {"CLASS = 3 ) USE = Forest", false},
        {"(A = 1 OR (CLASS = 3)) AND AREA > 1000", true},
        {"(USE = \"Fo)rest\") OR CLASS = 3", false},
        {"CLASS = 3 und USE <> Meadow", true},
        {"CLASS = 3 & USE = Forest | CODE = 1", true},
        {"CODE = 900", true},
        {"CLASS = 900", false},
        {"AREA = 1500,5", true},
        {"AREA < x", false},
        {"CLASS >= ", true},
        {"CLASS => 3", false},
        {"fl\xC3\xA4"
         "che = 12",
         false},
        {"FL\xC3\x84"
         "CHE = 12",
         true},
        {"ASTRAL < WIDE", false},
        {std::string("ASTRAL < ") + SYMBOL_BMP, true},
        {std::string("WIDE > ") + SYMBOL_ASTRAL, true},
        {"USE = Forest\tOR CLASS = 3", false},
    };
    return table;
}

TEST(ShapeRuleEvaluator, WorkedExamplesAndEdgeCasesGiveTheirAnswers) {
    std::vector<std::string> formulas;
    for (const TCase& c : cases())
        formulas.push_back(c.formula);
    // Messages are off here, which must not change an answer; the log is compared in the next
    // test.
    const std::vector<TOutcome> outcomes = evaluateAll(formulas, false);
    for (size_t i = 0; i < cases().size(); ++i)
        EXPECT_EQ(outcomes[i].result, cases()[i].expected) << "formula: [" << cases()[i].formula << "]";
}

TEST(ShapeRuleEvaluator, TableAgreesWithTheIndependentEvaluatorInAnswersAndLog) {
    std::vector<std::string> formulas;
    for (const TCase& c : cases())
        formulas.push_back(c.formula);
    // Runs with both settings, so that the warning about a missing column is compared where it
    // must appear and where it must be absent.
    expectSameAsReference(formulas, true);
    expectSameAsReference(formulas, false);
}

TEST(ShapeRuleEvaluator, LogsEachMistakeWithItsText) {
    // The three formulas hold one mistake each: an unknown operator, an unknown join word and a
    // missing column. Comparing whole lists shows that each gives exactly one line.
    const std::vector<TOutcome> outcomes =
        evaluateAll({"AREA == 5", "CLASS = 3 XOR USE = Forest", "HEIGHT = 2"}, true);
    TEngineLogScope texts;
    EXPECT_EQ(outcomes[0].log, std::vector<std::string>{resourceText(TEXT_RULE_BAD_OPERATOR, {"AREA"})});
    EXPECT_EQ(outcomes[1].log, std::vector<std::string>{resourceText(TEXT_RULE_BAD_JOIN, {"XOR"})});
    EXPECT_EQ(outcomes[2].log, std::vector<std::string>{resourceText(TEXT_RULE_NO_COLUMN, {"HEIGHT"})});
    // A missing column is reported only when asked for.
    EXPECT_TRUE(evaluateAll({"HEIGHT = 2"}, false)[0].log.empty());
}

// Formulas made of the language's pieces and its mistakes: quotes, brackets, stray
// operators, join words in any case, umlauts and characters beyond U+FFFF.
std::vector<std::string> randomFormulas(uint32_t Aseed, int32_t Acount) {
    // Besides real columns the list holds a missing one, empty names, wrong case, stray brackets
    // and a quote that is never closed, which makes the name run on to the next quote or the end
    // of its level.
    static const std::vector<std::string> names = {"USE",
                                                   "use",
                                                   "Area",
                                                   "CLASS",
                                                   "code",
                                                   "\"LAND USE\"",
                                                   "HEIGHT",
                                                   "",
                                                   "\"\"",
                                                   "FL\xC3\x84"
                                                   "CHE",
                                                   "fl\xC3\xA4"
                                                   "che",
                                                   "WIDE",
                                                   "ASTRAL",
                                                   "\"US",
                                                   "(",
                                                   ")"};
    // The last five are not operators. The empty one lets the name and the value meet with nothing
    // but blanks between them, if any.
    static const std::vector<std::string> operators = {
        "=", "<>", "<", ">", "<=", ">=", "==", "=>", "", "><", "<<"};
    // Brackets within values matter, as they are paired before the formula is read: the one in x(y
    // can take a closing bracket away from an earlier opening one.
    static const std::vector<std::string> values = {"Forest",
                                                    "forest",
                                                    "3",
                                                    "3.0",
                                                    "-3",
                                                    "1500,5",
                                                    "1500.5",
                                                    "1e3",
                                                    "900",
                                                    "1000",
                                                    "\"Mixed Forest\"",
                                                    "\"Fo)rest\"",
                                                    "\xC3\xBC",
                                                    SYMBOL_BMP,
                                                    SYMBOL_ASTRAL,
                                                    "(",
                                                    ")",
                                                    "\"",
                                                    "",
                                                    "x(y",
                                                    "12",
                                                    "+4"};
    static const std::vector<std::string> joins = {"AND",
                                                   "and",
                                                   "Und",
                                                   "OR",
                                                   "oder",
                                                   "ODER",
                                                   "|",
                                                   "&",
                                                   "XOR",
                                                   "",
                                                   "And",
                                                   "\xC3\xBC"
                                                   "nd"};
    // The empty blank glues neighbouring pieces together, and the tab is no separator in the
    // language, so both change where words end.
    static const std::vector<std::string> blanks = {" ", "", "  ", "\t"};
    std::mt19937 random(Aseed);
    // Both bounds of the distribution are included, hence the size less one; the list must not be
    // empty.
    auto pick = [&](const std::vector<std::string>& Alist) {
        return Alist[std::uniform_int_distribution<size_t>(0, Alist.size() - 1)(random)];
    };
    // Draws 1 to 100, so 25 is met in a quarter of the draws.
    auto chance = [&](int Apercent) {
        return std::uniform_int_distribution<int>(1, 100)(random) <= Apercent;
    };
    std::vector<std::string> formulas;
    for (int32_t n = 0; n < Acount; ++n) {
        std::string formula;
        // Counts the brackets opened by the generator itself; those picked as names or values are
        // left out, so the brackets need not balance even when this returns to zero.
        int open = 0;
        const int operands = std::uniform_int_distribution<int>(1, 5)(random);
        for (int i = 0; i < operands; ++i) {
            if (i > 0)
                formula += pick(blanks) + pick(joins) + pick(blanks);
            // Each further bracket has a chance of one in four, so nesting happens but seldom gets
            // deep.
            while (chance(25)) {
                formula += "(";
                ++open;
            }
            // The order in which the picks of one sum are drawn is left to the compiler, so a seed
            // may give other formulas elsewhere. Both evaluators get the same finished list, so
            // the comparison still holds.
            formula += pick(names) + pick(blanks) + pick(operators) + pick(blanks) + pick(values);
            while (open > 0 && chance(35)) {
                formula += ")";
                --open;
            }
        }
        // The first failed draw leaves all remaining brackets open. With two open, both are closed
        // in 0.8 times 0.8, or 64 percent of the cases.
        while (open > 0 && chance(80)) {
            formula += ")";
            --open;
        }
        // Now and then ends the formula with a join word that has no operand behind it.
        if (chance(10))
            formula += pick(blanks) + pick(joins);
        formulas.push_back(formula);
    }
    return formulas;
}

TEST(ShapeRuleEvaluator, SeededRandomFormulasAgreeWithTheIndependentEvaluator) {
    // 700 formulas for each seed; the even seeds 58 and 2026 run with messages about missing
    // columns, seed 1 without.
    for (uint32_t seed : {1u, 58u, 2026u})
        expectSameAsReference(randomFormulas(seed, 700), seed % 2 == 0);
}

TEST(ShapeRuleEvaluator, DeepBracketsNeedNeitherStackNorQuadraticTime) {
    TDBShapeFields table;
    fillLine(table);
    TShapeRuleEvaluator evaluator;
    evaluator.init(table);
    constexpr size_t DEPTH = 100000;
    // One comparison in 100,000 pairs of brackets: each closing bracket hands the value to the
    // level around it, so the answer is that of the comparison.
    const std::string nested = std::string(DEPTH, '(') + "CLASS = 3" + std::string(DEPTH, ')');
    // No bracket is closed, so at the first one the rest is dropped and CLASS = 3 decides. A scan
    // to the end from every bracket would be quadratic here.
    const std::string unclosed = "CLASS = 3 AND " + std::string(DEPTH, '(') + "USE = Meadow";
    std::string chained = std::string(DEPTH, '(') + "CLASS = 3";
    // Each step closes one level and joins another bracketed operand behind it. Two steps give
    // ((CLASS = 3) AND (USE = Forest)) AND (USE = Forest), so deep nesting and many short levels
    // come together.
    for (size_t i = 0; i < DEPTH; ++i)
        chained += ") AND (USE = Forest)";
    // Taken after the long strings are built, so that the evaluations alone are timed.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(evaluator.evaluate(nested));
    EXPECT_TRUE(evaluator.evaluate(unclosed));
    // The first bracket finds no partner and the level ends without an operand, which leaves the
    // initial false. In the next line the closing brackets are read as one long column name that
    // the table lacks.
    EXPECT_FALSE(evaluator.evaluate(std::string(DEPTH, '(')));
    EXPECT_FALSE(evaluator.evaluate(std::string(DEPTH, ')')));
    EXPECT_TRUE(evaluator.evaluate(chained));
    // Quadratic scanning of 100,000 brackets would take minutes; one pass takes well under.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ShapeRuleEvaluator, SameFormulaDiffersOnTextAndNumberColumns) {
    TDBShapeFields table;
    // The two fields can share this zeroed id because they go into separate tables.
    TGUID id{};
    auto text = std::make_unique<TDBShapeFieldString>(id, "N");
    text->addData("900");
    table.addField(std::move(text));
    TShapeRuleEvaluator evaluator;
    evaluator.init(table);
    // Compared as text, where the first characters decide: "9" comes after "1".
    EXPECT_TRUE(evaluator.evaluate("N > 1000"));
    TDBShapeFields numbers;
    auto number = std::make_unique<TDBShapeFieldInteger>(id, "N");
    number->addData(900);
    numbers.addField(std::move(number));
    // Points the same evaluator at the other table. It holds just a pointer, so a table must live
    // as long as it is evaluated.
    evaluator.init(numbers);
    // Compared as numbers, 900 is less than 1000, so the same formula is now false.
    EXPECT_FALSE(evaluator.evaluate("N > 1000"));
}

} // namespace
} // namespace vx
