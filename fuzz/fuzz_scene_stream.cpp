// Reads arbitrary bytes as a scene stream holding a scene-node tree, header included, on a
// registry of its own. Whatever the records claim, the reader must stop on an error
// without building from stored counts and never nest past its bound; a tree it accepts
// must write back to bytes that read to the same tree; and freeing the tree must leave
// no registered object in use.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

int32_t deepest(vx::ToglSceneNodeInterface& Anode) {
    int32_t depth = 0;
    for (int32_t i = 1; i <= Anode.getChildCount(); ++i)
        depth = std::max(depth, 1 + deepest(*Anode.getChild(i)));
    return depth;
}

template <class T>
std::string bytesOf(T& Aobject) {
    vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
    Aobject.writeToStream(out, nullptr);
    check(out.error() == 0);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

template <class T>
int32_t read(T& Aobject, const void* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    if (in.error() == 0)
        Aobject.loadFromStream(in, nullptr);
    return in.error();
}

// Accepted input writes to a stable form: reading what was written and writing again
// gives the same bytes.
template <class T, class Make>
void roundTrip(T& Aobject, const Make& Amake) {
    const std::string first = bytesOf(Aobject);
    std::unique_ptr<T> again = Amake();
    check(read(*again, first.data(), first.size()) == 0);
    check(bytesOf(*again) == first);
}

// Once the scene is gone, no registered object is in use any more.
void checkReleased(vx::ToglObjects& Aobjects) {
    for (int32_t i = 1; i <= Aobjects.maxind(); ++i)
        check(Aobjects.getObject(i)->usecount() == 0);
    Aobjects.deleteUnusedObjects();
    check(Aobjects.maxind() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    static const bool registries = [] {
        vx::createOglRegistries();
        return true;
    }();
    (void)registries;
    vx::ToglObjects objects;
    {
        vx::ToglSceneNode root(&objects);
        if (read(root, Adata, Asize) == 0) {
            check(deepest(root) <= vx::ToglSceneNodeInterface::MAX_DEPTH);
            roundTrip(root, [&] { return std::make_unique<vx::ToglSceneNode>(&objects); });
        }
    }
    checkReleased(objects);
    vx::oglMaterials->deleteUnusedMaterials();
    return 0;
}
