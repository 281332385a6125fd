// Reads arbitrary bytes as the "environments" element of a project file (property groups,
// rules, the environment tree, folder trees, field names), writes it back and reads the
// written form again: reading never fails hard, and what was written once is written again
// unchanged.

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInputFiles.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"

namespace {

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
    vx::fuzz::checkXmlRoundTrip(Adata, Asize, roundTrip);
    return 0;
}
