// Evaluates arbitrary bytes as a rule formula against one line of text, integer and
// floating-point columns: every formula gives an answer, the same one each time, whatever
// its quotes, brackets (of any depth) and words.

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInputFiles.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "geometry/UDBShapeFields.h"

namespace {

const vx::TDBShapeFields& line() {
    static const vx::TDBShapeFields* table = [] {
        auto* fields = new vx::TDBShapeFields;
        const vx::TGUID id{};
        auto use = std::make_unique<vx::TDBShapeFieldString>(id, "USE");
        use->addData("Forest");
        fields->addField(std::move(use));
        auto cls = std::make_unique<vx::TDBShapeFieldInteger>(id, "CLASS");
        cls->addData(3);
        fields->addField(std::move(cls));
        auto area = std::make_unique<vx::TDBShapeFieldFloat>(id, "AREA");
        area->addData(1500.5);
        fields->addField(std::move(area));
        return fields;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string formula(reinterpret_cast<const char*>(Adata), Asize);
    vx::TShapeRuleEvaluator evaluator;
    evaluator.init(line());
    evaluator.m_messages = Asize % 2 == 0;
    const bool first = evaluator.evaluate(formula);
    vx::fuzz::check(evaluator.evaluate(formula) == first);
    return 0;
}
