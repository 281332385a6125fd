// Reads arbitrary bytes as an elevation tile, with a geometry chosen by the first bytes
// (borders, spacing and extent, including ones that are no grid) and with the geometry its
// name and size give. Whatever the bytes, the result is a known code, the points are no
// more than the samples and lie inside the tile.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "FuzzInputFiles.h"
#include "core/UResultCodes.h"
#include "geometry/UDBFloat3d.h"
#include "project/UvxPMVertexImportHGT.h"

namespace {

using vx::fuzz::check;

class TTileReader : public vx::TvxPMVertexImportHGT {
public:
    int32_t read(const std::string& Afilename, vx::TDBFloat3d& Avertices) {
        return readFile(Afilename, Avertices);
    }
};

constexpr double SPACINGS[] = {
    1800, 1200, 900, 720, 3600, 3, 1, 0, -1800, 1e-300, std::numeric_limits<double>::quiet_NaN(), HUGE_VAL};
constexpr double EXTENTS[] = {1, 0.5, 2, 0, -1, std::numeric_limits<double>::quiet_NaN()};

void checkRead(TTileReader& Areader, const std::string& Apath, size_t Abytes) {
    vx::TDBFloat3d points(64);
    const int32_t code = Areader.read(Apath, points);
    check(code == 0 || code == vx::RESULT_BAD_FORM || code == vx::RESULT_NO_DATA);
    check((code == 0) == (points.maxind() > 0));
    check(static_cast<size_t>(points.maxind()) * 2 <= Abytes);
    const vx::TFloat2d zero = Areader.getZero();
    const vx::TFloat2d size = Areader.getSize();
    for (int32_t i = 1; i <= points.maxind(); ++i) {
        const vx::TFloat3d& p = *points.getItemData(i);
        check(p.z >= -32767 && p.z <= 32767);
        check(p.x >= zero.x - 1e-9 && p.x <= zero.x + size.x + 1e-9);
        check(p.y >= zero.y - 1e-9 && p.y <= zero.y + size.y + 1e-9);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 4)
        return 0;
    // A name of up to eight letters and digits, as tiles are named.
    std::string name;
    const size_t length = Adata[3] % 9;
    size_t at = 4;
    for (; at < Asize && name.size() < length; ++at)
        name += "NSEWnsew0123456789"[Adata[at] % 18];
    const std::string path = vx::fuzz::writeInput(name + ".hgt", Adata + at, Asize - at);
    const size_t bytes = Asize - at;

    TTileReader reader;
    reader.setBorders(Adata[0] & 15);
    const double spacing = SPACINGS[Adata[1] % std::size(SPACINGS)];
    reader.setRes(vx::makeFloat2d(spacing, SPACINGS[(Adata[1] / 16) % std::size(SPACINGS)]));
    reader.setSize(vx::makeFloat2d(EXTENTS[Adata[2] % std::size(EXTENTS)],
                                   EXTENTS[(Adata[2] / 8) % std::size(EXTENTS)]));
    reader.setZero(vx::makeFloat2d(10, -20));
    checkRead(reader, path, bytes);

    reader.defineFromFilename(path);
    check(std::fabs(reader.getZero().x) <= 99 && std::fabs(reader.getZero().y) <= 999);
    checkRead(reader, path, bytes);
    return 0;
}
