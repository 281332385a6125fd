#include "environments/rules/UShapeRuleEvaluator.h"

#include <vector>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "geometry/UDBShapeFields.h"
#include "project/UvxPMObject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

constexpr int32_t JOIN_FIRST = 0;
constexpr int32_t JOIN_OR = 1;
constexpr int32_t JOIN_AND = 2;
constexpr int32_t JOIN_FALSE = -1;

bool combine(bool Aresult, int32_t Ajoin, bool Avalue) {
    switch (Ajoin) {
    case JOIN_FIRST:
        return Avalue;
    case JOIN_OR:
        return Aresult || Avalue;
    case JOIN_AND:
        return Aresult && Avalue;
    default:
        return false;
    }
}

int32_t operatorCode(const std::string& Aoperator) {
    static const std::pair<const char*, int32_t> CODES[] = {
        {"=", SHAPE_RULE_EQUAL},   {"<>", SHAPE_RULE_NOT_EQUAL},  {"<", SHAPE_RULE_LESS},
        {">", SHAPE_RULE_GREATER}, {"<=", SHAPE_RULE_LESS_EQUAL}, {">=", SHAPE_RULE_GREATER_EQUAL}};
    for (const auto& [text, code] : CODES)
        if (Aoperator == text)
            return code;
    return 0;
}

bool isOperatorChar(char Ach) {
    return Ach == '<' || Ach == '=' || Ach == '>';
}

// Pairs every "(" with the first ")" behind it at which the brackets in between balance,
// or with nothing (npos); quotes play no part. This is the bracket a scan from the "("
// would find, made for all brackets in one pass.
std::vector<size_t> matchBrackets(std::string_view Atext) {
    std::vector<size_t> match(Atext.size(), std::string_view::npos);
    std::vector<size_t> open;
    for (size_t i = 0; i < Atext.size(); ++i) {
        if (Atext[i] == '(') {
            open.push_back(i);
        } else if (Atext[i] == ')' && !open.empty()) {
            match[open.back()] = i;
            open.pop_back();
        }
    }
    return match;
}

// One level of the formula: the text between two brackets, or the whole formula.
struct TLevel {
    size_t end; // one behind the level's last character
    bool result = false;
    int32_t join = JOIN_FIRST;
};

} // namespace

void TShapeRuleEvaluator::init(const TDBShapeFields& AshapeDB) {
    m_shapedb = &AshapeDB;
    m_ind = 1;
    m_messages = false;
}

bool TShapeRuleEvaluator::evaluate(std::string_view Aformular) const {
    const std::vector<size_t> match = matchBrackets(Aformular);
    std::vector<TLevel> levels{{Aformular.size()}};
    size_t pos = 0;
    // The character at a position of the current level; a position outside it has none.
    auto at = [&](size_t Apos) { return Apos < levels.back().end ? Aformular[Apos] : '\0'; };
    auto skipBlanks = [&] {
        while (at(pos) == ' ')
            ++pos;
    };
    auto readUntil = [&](auto Astop) {
        const size_t start = pos;
        while (pos < levels.back().end && !Astop(Aformular[pos]))
            ++pos;
        return std::string(Aformular.substr(start, pos - start));
    };
    auto readQuoted = [&] {
        ++pos;
        std::string text = readUntil([](char Ach) { return Ach == '"'; });
        if (pos < levels.back().end)
            ++pos; // behind the closing quote
        return text;
    };
    // After an operand: the join word that says how the next one combines.
    auto readJoin = [&] {
        skipBlanks();
        levels.back().join = parseJoin(readUntil([](char Ach) { return Ach == ' '; }));
    };

    for (;;) {
        if (pos >= levels.back().end) {
            if (levels.size() == 1)
                break;
            // The closing bracket of a bracketed operand: its value joins the level around it.
            const bool value = levels.back().result;
            pos = levels.back().end + 1;
            levels.pop_back();
            levels.back().result = combine(levels.back().result, levels.back().join, value);
            readJoin();
            continue;
        }
        skipBlanks();
        if (at(pos) == '(') {
            const size_t close = match[pos];
            if (close == std::string_view::npos) {
                // No closing bracket: the operand is dropped and the level ends.
                pos = levels.back().end;
                continue;
            }
            levels.push_back({close});
            ++pos;
            continue;
        }
        const std::string name = at(pos) == '"'
                                     ? readQuoted()
                                     : readUntil([](char Ach) { return Ach == ' ' || isOperatorChar(Ach); });
        skipBlanks();
        const std::string op = readUntil([](char Ach) { return !isOperatorChar(Ach); });
        skipBlanks();
        const std::string value =
            at(pos) == '"' ? readQuoted() : readUntil([](char Ach) { return Ach == ' '; });
        levels.back().result = combine(levels.back().result, levels.back().join, compare(name, op, value));
        readJoin();
    }
    return levels.back().result;
}

bool TShapeRuleEvaluator::compare(const std::string& Aname, const std::string& Aoperator,
                                  const std::string& Avalue) const {
    const TDBShapeFieldInterface* field = m_shapedb ? m_shapedb->tryGetField(Aname) : nullptr;
    if (!field) {
        if (m_messages)
            logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_RULE_NO_COLUMN, {Aname}));
        return false;
    }
    const int32_t code = operatorCode(Aoperator);
    if (code == 0) {
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_RULE_BAD_OPERATOR, {Aname}));
        return false;
    }
    return field->evaluate(m_ind, code, Avalue);
}

int32_t TShapeRuleEvaluator::parseJoin(const std::string& Aword) {
    const std::string upper = upperCaseText(Aword);
    if (upper == "OR" || upper == "ODER" || upper == "|")
        return JOIN_OR;
    if (upper == "AND" || upper == "UND" || upper == "&")
        return JOIN_AND;
    if (!Aword.empty())
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_RULE_BAD_JOIN, {Aword}));
    return JOIN_FALSE;
}

} // namespace vx
