// Reads arbitrary bytes as a rule tree, searches it for a line of attributes, writes it back
// and reads the written form again: reading and searching never fail hard, and what was
// written once is written again unchanged.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "geometry/UDBShapeFields.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

std::string roundTrip(const vx::TXMLTag& Aelement) {
    vx::TvxPMEnvironmentRuleGroup root;
    root.load(Aelement);
    vx::TDBShapeFields line;
    auto use = std::make_unique<vx::TDBShapeFieldString>(vx::TGUID{}, "USE");
    use->addData("Forest");
    line.addField(std::move(use));
    vx::TShapeRuleEvaluator evaluator;
    evaluator.init(line);
    root.search(evaluator);
    std::unique_ptr<vx::TvxPMEnvironmentRuleInterface> copy = root.clone();
    vx::TXMLFile out;
    out.setRoot(std::make_unique<vx::TXMLTag>("rootrule"));
    root.save(*out.getRoot());
    return out.writeToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TXMLFile in;
    if (!in.loadFromString(std::string(reinterpret_cast<const char*>(Adata), Asize)) || !in.getRoot())
        return 0;
    const std::string first = roundTrip(*in.getRoot());
    vx::TXMLFile again;
    check(again.loadFromString(first) && again.getRoot());
    check(roundTrip(*again.getRoot()) == first);
    return 0;
}
