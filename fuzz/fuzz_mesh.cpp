// Loads arbitrary bytes as a data stream (header included) holding one mesh block, of any
// version and with textured materials. After every load each index entry must name a
// vertex of the object, a load that reports no error must write and load again whole,
// and once the object is gone no material may hold a use.

#include <cstdint>
#include <cstdlib>

#include "core/UDataStream.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

void checkIndices(const vx::ToglObject& Aobject) {
    const int32_t vertices = Aobject.vertices().maxind();
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const vx::ToglObjectIndices& indices = Aobject.getItemIndices(i);
        for (int32_t k = 0; k < indices.maxind(); ++k)
            check(indices.getItems()[k] >= 0 && indices.getItems()[k] < vertices);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    // The registries live for the whole run, as in the program.
    static const bool registries = [] {
        vx::createOglRegistries();
        return true;
    }();
    check(registries);
    {
        vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
        vx::ToglObject object;
        object.loadFromStream(in);
        checkIndices(object);
        if (in.error() == 0) {
            vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
            object.writeToStream(out);
            check(out.error() == 0);
            vx::TDataStreamHeap again(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
            vx::ToglObject copy;
            copy.loadFromStream(again);
            check(again.error() == 0);
            check(copy.maxind() == object.maxind());
            check(copy.vertices().maxind() == object.vertices().maxind());
            check(copy.getCount(4) == object.getCount(4));
        }
    }
    // Every use an item took was released with it.
    vx::oglMaterials->deleteUnusedMaterials();
    check(vx::oglMaterials->maxind() == 0);
    vx::oglTextures->deleteUnusedTextures();
    return 0;
}
