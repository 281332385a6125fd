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
#include "project/UvxPMTransform.h"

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
    // Import environments share the process's default source system, as they do while a
    // program holds its project; without a holder each reading would make it anew under a
    // new id, and the second writing would differ only by that id.
    static vx::TvxPMTransform holder;
    vx::fuzz::checkXmlRoundTrip(Adata, Asize, roundTrip);
    return 0;
}
