// Reads arbitrary bytes as the "environments" element of a project file (property groups,
// rules, the environment tree, folder trees, field names), writes it back and reads the
// written form again: reading never fails hard, and what was written once is written again
// unchanged.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

std::string roundTrip(const vx::TXMLTag& Aelement) {
    vx::TvxPMEnvironments environments;
    environments.load(Aelement);
    environments.hasData();
    environments.mergeFields();
    vx::TXMLFile out;
    out.setRoot(std::make_unique<vx::TXMLTag>("container"));
    environments.save(*out.getRoot());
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
