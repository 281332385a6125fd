// Reads arbitrary bytes as a rule tree, searches it for a line of attributes, writes it back
// and reads the written form again: reading and searching never fail hard, and what was
// written once is written again unchanged.

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInputFiles.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "geometry/UDBShapeFields.h"

namespace {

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
    vx::fuzz::checkXmlRoundTrip(Adata, Asize, roundTrip);
    return 0;
}
