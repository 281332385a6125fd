#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSequence.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geometry/UDBShapeFields.h"

// One rule tree of 30 rules asked for each of 1,000,000 attribute lines. The lines and the
// rules are made as scripts/bench-rules-sqlite.py makes them for SQLite, which counts the
// lines of each rule with WHERE clauses; both print the same counts.

namespace {

using namespace vx;

constexpr int32_t LINES = 1000000;
constexpr int32_t RULES = 30;
const char* const USES[] = {"Forest", "Meadow", "Water", "Road",  "Rail",
                            "Field",  "Town",   "Park",  "Heath", "Marsh"};

// Rule k: a text comparison and a number, two numbers, or a bracket and an OR, in turn.
std::string formula(int32_t Ak) {
    const std::string use = USES[Ak % 10];
    switch (Ak % 3) {
    case 0:
        return "USE = " + use + " AND CLASS >= " + std::to_string(10 + Ak);
    case 1:
        return "CLASS < " + std::to_string(2 + Ak / 3) + " OR HEIGHT > " + std::to_string(97 - Ak) + ".5";
    default:
        return "(use <> " + use + " AND HEIGHT <= " + std::to_string(Ak) +
               ".25) or CLASS = " + std::to_string(Ak);
    }
}

// USE one of ten words, CLASS 1 to 50, HEIGHT 0.0 to 99.9 in tenths.
std::unique_ptr<TDBShapeFields> makeLines() {
    test::TSequence random;
    TGUID id{};
    auto use = std::make_unique<TDBShapeFieldString>(id, "USE");
    auto cls = std::make_unique<TDBShapeFieldInteger>(id, "CLASS");
    auto height = std::make_unique<TDBShapeFieldFloat>(id, "HEIGHT");
    for (int32_t i = 0; i < LINES; ++i) {
        use->addData(USES[static_cast<int>(random.next() * 10)]);
        cls->addData(1 + static_cast<int32_t>(random.next() * 50));
        height->addData(std::floor(random.next() * 1000) / 10);
    }
    auto lines = std::make_unique<TDBShapeFields>();
    lines->addField(std::move(use));
    lines->addField(std::move(cls));
    lines->addField(std::move(height));
    return lines;
}

void BM_RuleSearchOverAMillionLines(benchmark::State& Astate) {
    const std::unique_ptr<TDBShapeFields> lines = makeLines();
    std::vector<std::unique_ptr<TvxPMEnvironmentPropertyGroup>> groups;
    TvxPMEnvironmentRuleGroup root("root");
    for (int32_t k = 0; k < RULES; ++k) {
        groups.push_back(std::make_unique<TvxPMEnvironmentPropertyGroup>("G" + std::to_string(k + 1)));
        auto rule = std::make_unique<TvxPMEnvironmentRule>("R" + std::to_string(k + 1));
        rule->getConstraints().addFormular(formula(k));
        rule->setGroupProperties(groups.back().get());
        root.addRule(std::move(rule));
    }
    std::vector<int64_t> counts;
    for (auto _ : Astate) {
        counts.assign(RULES + 1, 0);
        TShapeRuleEvaluator evaluator;
        evaluator.init(*lines);
        for (int32_t i = 1; i <= LINES; ++i) {
            evaluator.m_ind = i;
            const TvxPMEnvironmentPropertyGroup* group = root.search(evaluator);
            int32_t k = 0;
            while (k < RULES && groups[k].get() != group)
                ++k;
            ++counts[k];
        }
    }
    std::string text = "counts";
    for (const int64_t count : counts)
        text += " " + std::to_string(count);
    std::printf("%s\n", text.c_str());
}
BENCHMARK(BM_RuleSearchOverAMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
