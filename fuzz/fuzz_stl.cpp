// Reads arbitrary bytes as an ASCII STL file with its ".xml" side file: the first byte
// says where the input is cut, the part before the cut is the side file.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "formats/dgm/UDBDGM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize == 0)
        return 0;
    const size_t cut = std::min<size_t>(Adata[0] * 4u, Asize - 1);
    const std::string path = vx::fuzz::writeInput("input.stl", Adata + 1 + cut, Asize - 1 - cut);
    vx::fuzz::writeInput("input.stl.xml", Adata + 1, cut);
    std::unique_ptr<vx::TDBDGM> dgm;
    const int32_t result = vx::TDBDGM::load(path, false, dgm, true);
    vx::fuzz::check(result == 0 || result == vx::RESULT_BAD_FORM);
    vx::fuzz::checkOwnCorners(*dgm);
    return 0;
}
