// Reads arbitrary bytes as a sequence of material stream forms (both layouts, with and
// without textures of every stored kind) into the process-wide registries. Every material
// read must be registered once, under the hash of its values, with its texture registered
// too; a refusal must have set the stream's error.

#include <cstdint>
#include <cstdlib>

#include "core/UDataStream.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

void checkRegistries() {
    const vx::ToglMaterials& materials = *vx::oglMaterials;
    const vx::TDBoglMaterialsHash& hashs = materials.hashs();
    check(hashs.maxind() == materials.maxind());
    for (int32_t i = 1; i <= hashs.maxind(); ++i) {
        const vx::ToglMaterial* material = hashs.getMaterial(i);
        check(hashs.keyAt(i) == material->getHash());
        check(materials.getMaterialFromId(material->mid()) == material);
        check(!material->hasInvalidTexture());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::createOglRegistries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize == 0)
        return 0;
    // The first byte chooses whether the rest starts with a version header.
    const uint32_t flags = (Adata[0] & 1) ? vx::STREAM_FLAG_HEADER : 0;
    vx::TDataStreamHeap stream(Adata + 1, static_cast<int64_t>(Asize - 1), flags);
    for (int step = 0; stream.error() == 0 && stream.getRemaining() > 0 && step < 1000; ++step) {
        const int64_t before = stream.getPosition();
        vx::ToglMaterial* material = vx::oglMaterials->loadMatFromStream(stream);
        check(material != nullptr);
        if (stream.error() == 0)
            check(stream.getPosition() > before);
    }
    checkRegistries();
    vx::oglMaterials->reset();
    vx::oglTextures->reset();
    return 0;
}
