#pragma once

// Answers whether a rule formula holds for one line of a shape attribute table. A formula
// joins comparisons (column, operator, value) and bracketed formulas with OR and AND words,
// strictly from left to right; it is parsed anew on every evaluation, and a formula that
// is not well formed still gives true or false (and may leave messages in the process log).

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

class TDBShapeFields;

struct TShapeRuleEvaluator {
    const TDBShapeFields* m_shapedb = nullptr;
    // The 1-based line compared.
    int32_t m_ind = 1;
    // Reports comparisons naming a column the table lacks.
    bool m_messages = false;

    void init(const TDBShapeFields& AshapeDB);
    void done() {}

    // One pass over the formula; brackets of any depth cost neither call stack nor more
    // than linear time.
    bool evaluate(std::string_view Aformular) const;

private:
    bool compare(const std::string& Aname, const std::string& Aoperator, const std::string& Avalue) const;
    static int32_t parseJoin(const std::string& Aword);
};

} // namespace vx
