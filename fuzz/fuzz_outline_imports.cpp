// Reads arbitrary bytes as a single-outline file: text columns, NOI XML or HLG, in plan and
// in 3-D. The first byte chooses the form; every import must end with a result.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "core/UResultCodes.h"
#include "formats/outlines/UImportOutline2d.h"
#include "formats/outlines/UImportOutline3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"

using vx::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint8_t form = Adata[0];
    const bool xy = (form & 8) == 0;
    vx::TDBOutline3d outline3d;
    vx::TDBOutline2d outline2d;
    int32_t result = 0;
    switch (form & 7) {
    case 0:
        result = vx::importOutline3dTXT(vx::fuzz::writeInput("a.txt", Adata + 1, Asize - 1), xy, outline3d);
        break;
    case 1:
        result = vx::importOutline2dTXT(vx::fuzz::writeInput("a.txt", Adata + 1, Asize - 1), xy, outline2d);
        break;
    case 2:
        result = vx::importOutline3dNOI(vx::fuzz::writeInput("a.noi", Adata + 1, Asize - 1), outline3d);
        break;
    case 3:
        result = vx::importOutline2dNOI(vx::fuzz::writeInput("a.noi", Adata + 1, Asize - 1), outline2d);
        break;
    default:
        result = vx::importOutline2dHLG(vx::fuzz::writeInput("a.hlg", Adata + 1, Asize - 1), outline2d);
        break;
    }
    check(result == 0 || result == vx::RESULT_BAD_FORM);
    // A row or key gives at most one point.
    check(static_cast<size_t>(outline3d.count() + outline2d.count()) <= Asize);
    return 0;
}
