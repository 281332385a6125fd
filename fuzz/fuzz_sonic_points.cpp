// Reads arbitrary bytes as a file of immission points. Whatever the text, the reader ends,
// a line gives at most one point, and a grid it accepts holds every point on a node and
// keeps to the node bound, so that the grid it makes stays small.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzInputFiles.h"
#include "noise/UDBSonicPoints.h"
#include "noise/UDBSonicResult.h"

using vx::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("points.txt", Adata, Asize);
    const auto lines = std::count_if(Adata, Adata + Asize, [](uint8_t Ac) { return Ac == '\n'; }) + 1;
    vx::TDBSonicPoints points;
    const bool grid = points.load(path, vx::TFloat3d{});
    check(points.maxind() <= lines);
    // A file without a grid always says why, one with a grid never.
    check(grid == points.faultText(path).empty());
    if (!grid)
        return 0;
    const vx::TGridDefinitionRC& g = points.grid();
    check(g.m_rows >= 1 && g.m_cols >= 1);
    check(static_cast<double>(g.m_rows) * g.m_cols <= points.maxind() * vx::SONIC_MAX_NODES_PER_POINT);
    const auto night = points.getNight(true);
    check(night->maxind() == g.m_rows * g.m_cols);
    for (int32_t i = 1; i <= points.maxind(); ++i) {
        const vx::TDBSonicPointData& p = *points.getItemData(i);
        check(std::isfinite(p.day) && std::isfinite(p.night));
        // Every point lies on a node of the grid.
        const int32_t row = g.getRow(p.position.x), col = g.getCol(p.position.y);
        check(row >= 1 && row <= g.m_rows && col >= 1 && col <= g.m_cols);
        check(std::isfinite(night->getImmission(row, col)));
    }
    return 0;
}
