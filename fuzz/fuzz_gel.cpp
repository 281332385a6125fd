// Reads arbitrary bytes as a GEL file with its PT point list and triangle file: the input
// is cut in three at its first two NUL bytes (GEL text, point list, triangles).

#include <cstdint>
#include <string_view>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "formats/reb/UDBREB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    std::string_view rest(reinterpret_cast<const char*>(Adata), Asize);
    std::string_view parts[3];
    for (int k = 0; k < 3; ++k) {
        const size_t end = k < 2 ? std::min(rest.find('\0'), rest.size()) : rest.size();
        parts[k] = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const std::string gel = vx::fuzz::writeInput("input.gel", parts[0].data(), parts[0].size());
    vx::fuzz::writeInput("points.pt", parts[1].data(), parts[1].size());
    vx::fuzz::writeInput("triangles.d58", parts[2].data(), parts[2].size());
    std::unique_ptr<vx::TDBREB> reb;
    const int32_t result = vx::TDBREB::load(gel, reb, true);
    vx::fuzz::check(result == 0 || result == vx::RESULT_BAD_FORM || result == vx::RESULT_CANNOT_OPEN);
    for (int32_t i = 1; i <= reb->getMesh().maxind(); ++i)
        vx::fuzz::check(reb->getPoints().checkIndex(reb->getMesh().getItemData(i)));
    return 0;
}
