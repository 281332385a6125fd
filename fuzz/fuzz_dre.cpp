// Reads arbitrary bytes as a DRE card file: every triangle has three vertices of its own.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "formats/dgm/UDBDGM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("input.dre", Adata, Asize);
    std::unique_ptr<vx::TDBDGM> dgm;
    const int32_t result = vx::TDBDGM::load(path, false, dgm, true);
    vx::fuzz::check(result == 0 || result == vx::RESULT_BAD_FORM);
    vx::fuzz::checkOwnCorners(*dgm);
    return 0;
}
