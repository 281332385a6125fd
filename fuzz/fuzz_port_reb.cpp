// Reads arbitrary text as the engine's REB port does: one file of points and triangles, or
// (first byte odd) a file of points and a file of triangles split at the first zero byte.
// No read may leave a record, and every triangle read names points that exist; what is read
// is written again and reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "morvex/elevation/PortREB.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    using namespace vx::morvex;
    const std::string_view text(reinterpret_cast<const char*>(Adata + 1), Asize - 1);
    TRebMesh mesh;
    std::vector<std::string> names;
    std::string why;
    bool read = false;
    if (Adata[0] % 2 == 0) {
        read = readRebRecords(text, TRebRecords::All, mesh, names, why);
    } else {
        const size_t split = std::min(text.find('\0'), text.size());
        read = readRebRecords(text.substr(0, split), TRebRecords::Points, mesh, names, why) &&
               readRebRecords(text.substr(std::min(split + 1, text.size())), TRebRecords::Triangles, mesh,
                              names, why);
    }
    if (!read) {
        check(!why.empty());
        return 0;
    }
    for (const TMvxTriangle& t : mesh.triangles)
        for (int32_t k : t)
            check(k >= 0 && k < static_cast<int32_t>(mesh.points.size()));
    std::string written;
    if (!writeRebRecords(mesh, written, why))
        return 0;
    TRebMesh back;
    std::vector<std::string> backNames;
    check(readRebRecords(written, TRebRecords::All, back, backNames, why));
    check(back.points.size() == mesh.points.size() && back.triangles == mesh.triangles);
    return 0;
}
