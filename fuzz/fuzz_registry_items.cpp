// Reads arbitrary bytes as a data stream (header included) of registry items, as the
// contents of a scene carry them. Every object obtained must be registered and found
// again by its id and, when its record hashes and equals itself, by its record; an item
// that fails leaves nothing behind; an obtained object writes and reads back as an item; and once the
// registry has dropped its unused objects, no object, index entry or material use is left,
// and no data source read on the way is left in the program's source manager.

#include <cstdint>
#include <cstdlib>

#include "core/UDataStream.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Enough items for every seed, few enough that one input stays quick.
constexpr int kMaxItems = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    static const bool registries = [] {
        vx::createOglRegistries();
        vx::createMetadataSourceManager();
        return true;
    }();
    check(registries);
    {
        vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
        vx::ToglObjects objects;
        vx::ToglObjects copies;
        for (int i = 0; i < kMaxItems && in.error() == 0 && in.getRemaining() > 0; ++i) {
            const int32_t before = objects.maxind();
            vx::ToglObject* object = nullptr;
            const bool obtained = objects.loadItemFromStream(object, in);
            check(obtained == (object != nullptr));
            if (!object) {
                check(objects.maxind() == before);
                continue;
            }
            check(objects.getObjectFromId(object->oid()) == object);
            check(object->usecount() == 0);
            // Generated records may hash without ever comparing equal: those are not found.
            const vx::ToglMetadataInterface* metadata = object->metadata();
            if (metadata && metadata->getHash() != 0 && metadata->isEqual(*metadata))
                check(objects.searchObject(*metadata) != nullptr);
            vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
            objects.writeItemToStream(*object, out);
            check(out.error() == 0);
            vx::TDataStreamHeap again(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
            vx::ToglObject* copy = nullptr;
            // Import records name something outside the stream, which may be gone.
            if (copies.loadItemFromStream(copy, again))
                check(copy->getCount(4) == object->getCount(4));
            else
                check(dynamic_cast<const vx::ToglMetadataImport*>(object->metadata()) != nullptr);
        }
        objects.deleteUnusedObjects();
        check(objects.maxind() == 0 && objects.hashs().maxind() == 0);
    }
    // Sources that no record kept (read inline for a record that failed, say) go here.
    vx::metadataSourceManager()->deleteUnused();
    check(vx::metadataSourceManager()->maxind() == 0);
    vx::oglMaterials->deleteUnusedMaterials();
    check(vx::oglMaterials->maxind() == 0);
    vx::oglTextures->deleteUnusedTextures();
    return 0;
}
