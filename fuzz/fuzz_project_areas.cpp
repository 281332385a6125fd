// Reads arbitrary bytes as the areas and sectors elements of a project file, writes them
// back and reads the written form again: reading never fails hard, and what was written once
// is written again unchanged.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMSectors.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// The areas and the sectors of the document, written into one new document.
std::string roundTrip(const vx::TXMLTag& Aroot) {
    vx::TvxPMAreas areas;
    areas.load(Aroot);
    vx::TvxPMSectors sectors;
    sectors.load(Aroot);
    // Every area test must answer without fault, valid or not.
    bool valid = true;
    areas.getValidSector(vx::makeFloat2d(0, 0), vx::makeFloat2d(100, 100), valid);
    vx::TFloat2d gmin{}, gmax{};
    areas.getInitialMinmax(gmin, gmax, true);
    vx::TXMLFile out;
    out.setRoot(std::make_unique<vx::TXMLTag>("project"));
    areas.save(*out.getRoot());
    sectors.save(*out.getRoot());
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
