// Reads arbitrary bytes as an XYHT tree file. Reading must end in a result code, never in a
// crash or a loop; every tree given has a finite position read from digits and a type of at
// most one line.

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("trees.xyht", Adata, Asize);
    vx::TvxPMTreesImportXYHT::readRows(path, [](const vx::TFloat3d& Apoint, const std::string& Atype) {
        vx::fuzz::check(std::isfinite(Apoint.x) && std::isfinite(Apoint.y) && std::isfinite(Apoint.z));
        vx::fuzz::check(Atype.find('\n') == std::string::npos && Atype.find('\r') == std::string::npos);
    });
    return 0;
}
