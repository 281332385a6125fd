// Reads arbitrary bytes as a LandXML ground model with boundaries, in both coordinate
// orders: every triangle must name vertices the model holds.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "formats/dgm/UDBDGM.h"

namespace {

void checkTriangles(const vx::TDBDGM& Adgm) {
    for (int32_t m = 1; m <= Adgm.getMeshCount(); ++m) {
        const vx::TDBDGMMesh* mesh = Adgm.getMesh(m);
        for (int32_t i = 1; mesh->m_type == vx::DGM_MESH_TRIANGLES && i <= mesh->maxind(); ++i)
            vx::fuzz::check(Adgm.vertices().searchIndex(mesh->getItemData(i)) > 0);
        if (mesh->m_type == vx::DGM_MESH_TRIANGLES)
            vx::fuzz::check(mesh->maxind() % 3 == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("input.landxml", Adata, Asize);
    for (const bool xy : {true, false}) {
        std::unique_ptr<vx::TDBDGM> dgm;
        const int32_t result = vx::TDBDGM::load(path, true, dgm, xy);
        vx::fuzz::check(result == 0 || result == vx::RESULT_NO_DOCUMENT);
        checkTriangles(*dgm);
    }
    return 0;
}
