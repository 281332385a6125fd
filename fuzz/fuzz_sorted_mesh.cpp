// Loads arbitrary bytes as a terrain tile's sorted-mesh stream. Whatever the counts claim,
// nothing may be read outside the stream, and a mesh that loads must name only points it
// has, write back into exactly the bytes it was read from, and weld into a mesh whose
// triangles keep three distinct points of its own.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "morvex/catalogue/meshes.h"
#include "morvex/morvex.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

MvxRef memoryStream(const uint8_t* Adata, size_t Asize) {
    const MvxRef stream = mvx_LocationUtil_CreateMemoryStream();
    mvx_Stream_Open(stream);
    if (Asize > 0)
        mvx_Stream_Write(stream, reinterpret_cast<int64_t>(Adata), static_cast<int32_t>(Asize));
    mvx_Stream_Seek(stream, 0, 0);
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize > (1u << 24))
        return 0;
    const MvxRef stream = memoryStream(Adata, Asize);
    const MvxRef mesh = mvxg_TSortedMeshSAL_TryLoadFromStream(stream);
    if (mesh) {
        const MvxRef out = mvx_LocationUtil_CreateMemoryStream();
        mvx_Stream_Open(out);
        check(mvxg_TSortedMeshSAL_TrySaveToStream(mesh, out) == 1);
        int64_t size = 0;
        const int64_t at = mvx_LocationUtil_TryGetRawMemoryPointer(&size, out);
        check(size <= static_cast<int64_t>(Asize) && (size == 0 || at != 0));
        check(size == 0 ||
              std::memcmp(reinterpret_cast<const void*>(at), Adata, static_cast<size_t>(size)) == 0);
        const MvxRef plain = mvxg_TSortedMesh_CreateMesh(mesh);
        mvxg_TMesh_GetVolume(plain);
        // Welding whatever coordinates the tile holds (non-finite, huge, denormal) leaves
        // only triangles over points the mesh still has.
        mvxg_TMesh_Optimize(plain, Asize % 2 ? 0.01 : 0.0);
        const int32_t points = mvxg_TMesh_GetNumPoints(plain);
        for (int32_t t = 0, n = mvxg_TMesh_GetNumOfTriangles(plain); t < n; ++t) {
            int32_t a = -1, b = -1, c = -1;
            mvxg_TMesh_GetTriangleIndicesAt(plain, &a, &b, &c, t);
            check(a >= 0 && b >= 0 && c >= 0 && a < points && b < points && c < points);
            check(a != b && b != c && a != c);
        }
        mvx_Release(plain);
        mvx_Release(out);
        mvx_Release(mesh);
    }
    mvx_Release(stream);
    return 0;
}
