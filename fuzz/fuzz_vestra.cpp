// Reads arbitrary bytes as a VESTRA ground model: the reader may keep no more records than
// the file holds, whatever its header announces.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "formats/dgm/UDBDGM.h"
#include "formats/dgm/UVestraDGM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("input.dgm", Adata, Asize);
    std::unique_ptr<vx::TDBDGM> dgm;
    const int32_t result = vx::TDBDGM::load(path, false, dgm, true);
    vx::fuzz::check(result == 0 || result == vx::RESULT_BAD_FORM);
    const int64_t records = std::max<int64_t>(0, static_cast<int64_t>(Asize) - vx::TVestraDGM::HEADER_SIZE);
    vx::fuzz::check(dgm->vertices().maxind() <= records / vx::TVestraDGM::POINT_SIZE);
    const int32_t entries = dgm->getMeshCount() > 0 ? dgm->getMesh(1)->maxind() : 0;
    vx::fuzz::check(entries / 3 <= records / vx::TVestraDGM::TRIANGLE_SIZE);
    return 0;
}
