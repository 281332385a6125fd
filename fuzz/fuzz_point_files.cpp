// Reads arbitrary bytes as a point or outline text file; the first byte chooses the
// reader: free-format rows (either axis order), ASC or POL cards, TXT or C4DTXT outline
// lists. Whatever the text, a reader ends with a result, a row gives at most one point and
// every coordinate it produces is a finite number.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlineLoaders.h"
#include "geometry/UDBOutlines.h"

namespace {

using vx::fuzz::check;

void checkPoint(const vx::TFloat3d& Ap) {
    check(std::isfinite(Ap.x) && std::isfinite(Ap.y) && std::isfinite(Ap.z));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint8_t selector = Adata[0];
    const std::string path = vx::fuzz::writeInput("points.txt", Adata + 1, Asize - 1);
    // Line feeds and carriage returns both may end a row: no reader gives more points.
    const auto rows = static_cast<int64_t>(std::count_if(
                          Adata + 1, Adata + Asize, [](uint8_t Ac) { return Ac == '\n' || Ac == '\r'; })) +
                      1;

    switch (selector % 6) {
    case 0:
    case 1:
    case 2:
    case 3: {
        vx::TDBFloat3d points;
        const int32_t result = selector % 6 == 0   ? points.loadTXT(path, true)
                               : selector % 6 == 1 ? points.loadTXT(path, false)
                               : selector % 6 == 2 ? points.loadASC(path)
                                                   : points.loadPOL(path);
        check(result >= 0);
        check(points.maxind() <= rows);
        for (int32_t i = 1; i <= points.maxind(); ++i)
            checkPoint(*points.getItemData(i));
        break;
    }
    default: {
        const int dims = (selector & 0x40) != 0 ? 3 : 2;
        vx::TOutlineLoadOptions options;
        options.autoClose = (selector & 0x20) != 0;
        options.outlineClass = dims == 2 ? vx::TDBOutline2d::classInfo() : vx::TDBOutline3d::classInfo();
        vx::TDBOutlines outlines;
        const int32_t result = selector % 6 == 4 ? vx::loadOutlinesTXT(path, dims, options, outlines)
                                                 : vx::loadOutlinesC4DTXT(path, dims, options, outlines);
        check(result >= 0);
        int64_t total = 0;
        for (int32_t k = 1; k <= outlines.maxind(); ++k) {
            const vx::TDBOutlineAbstract* outline = outlines.getOutline(k);
            check(outline != nullptr && outline->maxind() > 0);
            total += outline->maxind();
        }
        // Closing may add one point per outline.
        check(total <= rows + outlines.maxind());
        break;
    }
    }
    return 0;
}
