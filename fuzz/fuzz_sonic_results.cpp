// Reads arbitrary bytes as a stream of noise result grids. Whatever the stream claims, the
// reader ends with the stream's error or success, what it read writes out and reads back as
// the same grids, and each grid contours as the noise export contours it: every area and
// ring closed.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "engine/binding/iso.h"
#include "engine/binding/polygons.h"
#include "noise/UDBSonicResult.h"

using vx::fuzz::check;

namespace {

// The export's areas between two levels and the rings around the first.
void contour(const vx::TDBSonicResult& Aresult) {
    auto generator = Aresult.getIsoGridGeneratorXYZ(0);
    if (!generator)
        return;
    generator->AddLevel(50);
    generator->AddLevel(60);
    auto meshes = generator->CreateXYMeshes();
    check(meshes && meshes->GetNumLevels() == 2);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t k = 0, n = meshes->GetMeshAt(i)->GetNumPolygons(); k < n; ++k)
            check(meshes->GetMeshAt(i)->GetPolygonAt(k)->GetNumPoints() >= 3);
    auto lines = generator->CreateLinesAt(0);
    check(lines != nullptr);
    for (int32_t k = 0; k < lines->GetNumPolygons(); ++k)
        check(lines->GetPolygonAt(k)->GetNumPoints() >= 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), 0);
    vx::TDBSonicResults results;
    results.loadFromStream(stream);
    vx::TDataStreamHeap copy;
    results.writeToStream(copy);
    check(copy.error() == 0);
    copy.setPosition(copy.positionStart());
    vx::TDBSonicResults again;
    again.loadFromStream(copy);
    check(copy.error() == 0 && again.maxind() == results.maxind());
    for (int32_t i = 1; i <= results.maxind(); ++i) {
        const vx::TDBSonicResult& a = *results.getSonicResult(i);
        const vx::TDBSonicResult& b = *again.getSonicResult(i);
        check(a.maxind() == b.maxind() && a.clearance() == b.clearance());
        // Node queries stay inside the items whatever the grid claims.
        double level = 0.0;
        a.getImmission(vx::makeFloat2d(a.grid().m_minRow, a.grid().m_minCol), level);
        a.getImmission(a.grid().m_rows, a.grid().m_cols);
        contour(a);
    }
    return 0;
}
