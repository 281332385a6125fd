// Placeholders of the terrain step and the model definition file while their own units are
// written elsewhere; the commit that brings those units deletes this file.

#include "project/UvxPMGenerate.h"
#include "scene/graph/UoglContentInterface.h"

namespace vx {

void TvxPMGenerator::generateDGM(const TIndex2d&) {}

std::unique_ptr<ToglContentInterface> TvxPMGenerator::generateSectorObject(TGridBase&, TvxPMDBSector&) {
    return nullptr;
}

void TvxPMGenerator::writeResDefinition() {}

void TvxPMGenerator::analyze(const TGridInterface&) {}

} // namespace vx
