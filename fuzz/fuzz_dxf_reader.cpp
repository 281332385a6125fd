// Reads arbitrary bytes as a DXF drawing, with and without sections, and takes its first
// polyline as an outline. Whatever the groups say, the reader must end with a result, keep
// only complete entities and never read outside what it holds.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "formats/dxf/UDXFReader.h"
#include "formats/outlines/UImportOutline2d.h"
#include "formats/outlines/UImportOutline3d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"

using vx::fuzz::check;

namespace {

void checkMesh(const vx::TDBDGMVertices& Avertices, const vx::TDBDGMMesh& Amesh) {
    check(Avertices.hasData() && Amesh.maxind() % 3 == 0 && Amesh.hasData());
    vx::TFloat3d lo, hi;
    check(Avertices.getMinMax(lo, hi));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const bool script = (Adata[0] & 1) != 0;
    const bool xy = (Adata[0] & 2) == 0;
    const std::string path = vx::fuzz::writeInput("drawing.dxf", Adata + 1, Asize - 1);
    vx::TDXFReader dxf;
    const int32_t result = script ? dxf.loadScript(path, xy) : dxf.load(path, xy);
    check(result == 0 || result == vx::RESULT_BAD_FORM);
    for (int32_t l = 1; l <= dxf.maxind(); ++l) {
        const vx::TDXFReaderData& layer = *dxf.getItemData(l);
        check(layer.layer != nullptr && layer.lines->maxind() % 2 == 0);
        for (int32_t i = 1; i <= layer.polylines->maxind(); ++i)
            check(layer.polylines->getItemData(i)->polyline->count() >= 2);
        for (int32_t i = 1; i <= layer.texts->maxind(); ++i)
            check(layer.texts->getItemData(i)->text[0] != 0);
        for (int32_t i = 1; i <= layer.meshs->maxind(); ++i)
            checkMesh(*layer.meshs->getItemData(i)->m_vertices, *layer.meshs->getItemData(i)->m_mesh);
        if (layer.face.isInit()) {
            checkMesh(*layer.face.m_vertices, *layer.face.m_mesh);
            // Faces refer to their own corners only.
            for (int32_t i = 1; i <= layer.face.m_mesh->maxind(); ++i)
                check(layer.face.m_mesh->getItemData(i) >= 1 &&
                      layer.face.m_mesh->getItemData(i) <= layer.face.m_vertices->maxind());
        }
    }
    vx::TFloat2d lo, hi;
    dxf.getMinMax(lo, hi, true, true, true, true, true);
    vx::TDBOutline3d outline3d;
    check(vx::importOutline3dDXF(dxf, outline3d) == 0);
    vx::TDBOutline2d outline2d;
    check(vx::importOutline2dDXF(dxf, outline2d) == 0);
    check(outline2d.count() == outline3d.count());
    return 0;
}
