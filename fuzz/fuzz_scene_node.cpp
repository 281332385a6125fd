// Loads arbitrary bytes as a data stream (header included) holding the data of one scene
// node, of any version, on a registry of its own. Room may be reserved only for what the
// bytes can hold, the list's growth step must stay at least 1, and a load that reports no
// error must write and load again to the same record.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/UDataStream.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglMaterials.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Every content record takes at least its class name's length byte and its flags.
constexpr size_t MIN_CONTENT_RECORD = 5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    // Objects read from the stream take their materials from the program's registries.
    static const bool registries = [] {
        vx::createOglRegistries();
        return true;
    }();
    check(registries);
    vx::ToglObjects objects;
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    {
        vx::ToglNode node(&objects);
        node.loadFromStream(in, nullptr);
        const vx::ToglContents& contents = *node.contents();
        check(contents.getAutoInc() >= 1);
        check(static_cast<size_t>(contents.getDimension()) * MIN_CONTENT_RECORD <=
              Asize + static_cast<size_t>(contents.getAutoInc()) * MIN_CONTENT_RECORD);
        if (in.error() == 0) {
            vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
            node.writeToStream(out, nullptr);
            check(out.error() == 0);
            vx::TDataStreamHeap again(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
            vx::ToglNode copy(&objects);
            copy.loadFromStream(again, nullptr);
            check(again.error() == 0);
            check(copy.getFlags() == node.getFlags());
            check(copy.contents()->getContentCount() == contents.getContentCount());
            vx::TDataStreamHeap twice(vx::STREAM_FLAG_HEADER);
            copy.writeToStream(twice, nullptr);
            check(twice.getSize() == out.getSize() &&
                  std::memcmp(twice.stream(), out.stream(), static_cast<size_t>(out.getSize())) == 0);
        }
    }
    // The contents are gone; every object they used is unused now.
    objects.deleteUnusedObjects();
    check(objects.maxind() == 0);
    // Materials the input registered go too: left in the registry they would make every such
    // input look like a leak, which libFuzzer answers with a rerun and a full leak scan.
    vx::oglMaterials->deleteUnusedMaterials();
    return 0;
}
