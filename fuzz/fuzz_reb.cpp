// Reads arbitrary bytes as a REB card file: every triangle corner must stay a position in
// the point table, which is in order once the reader returns.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "formats/reb/UDBREB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("input.reb", Adata, Asize);
    for (const bool xy : {true, false}) {
        std::unique_ptr<vx::TDBREB> reb;
        const int32_t result = vx::TDBREB::load(path, reb, xy);
        vx::fuzz::check(result == 0 || result == vx::RESULT_BAD_FORM);
        const vx::TDBREBPoints& points = reb->getPoints();
        vx::fuzz::check(!points.needResort() && points.isSorted());
        for (int32_t i = 1; i <= reb->getMesh().maxind(); ++i)
            vx::fuzz::check(points.checkIndex(reb->getMesh().getItemData(i)));
    }
    return 0;
}
