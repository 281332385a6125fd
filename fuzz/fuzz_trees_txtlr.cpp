// Reads arbitrary bytes as a TXT-LR band file. Reading must end in a result code, never in
// a crash or a loop; every axis line given has vertices with finite positions and offsets.

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "buildings_trees/trees/UDBOutline2dLR.h"
#include "geometry/UDBOutlines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("bands.txtlr", Adata, Asize);
    vx::TDBOutlines axes;
    vx::TDBOutline2dLR::loadOutlinesTXTLR(path, true, axes);
    for (int32_t i = 1; i <= axes.maxind(); ++i) {
        const auto* axis = dynamic_cast<const vx::TDBOutline2dLR*>(axes.getOutline(i));
        vx::fuzz::check(axis != nullptr && axis->count() > 0);
        for (int32_t k = 1; k <= axis->count(); ++k) {
            const vx::TDBOutline2dLRData& v = *axis->getItemData(k);
            vx::fuzz::check(std::isfinite(v.vertex.x) && std::isfinite(v.vertex.y) && std::isfinite(v.left) &&
                            std::isfinite(v.right));
        }
    }
    return 0;
}
