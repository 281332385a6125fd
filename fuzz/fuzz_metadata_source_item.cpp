// Reads arbitrary bytes as a data stream (header included) of data-source items, as the
// records of shape, building and task-result metadata carry them. An item either gives a
// source that the manager holds and owns, or nothing and leaves the manager as it was; a
// source read from the bytes answers its questions, writes an item that reads back, and is
// freed when its last use goes.

#include <cstdint>
#include <cstdlib>

#include "core/UDataStream.h"
#include "core/UUtils2d.h"
#include "core/UoglMetadataInterface.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBShapes.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Enough items for every seed, few enough that one input stays quick.
constexpr int kMaxItems = 32;

// Asks the questions a viewer asks of one item of the source.
void ask(const vx::ToglMetadataSourceInterface& Asource) {
    const vx::TFloat2d point = vx::makeFloat2d(1.5, -2.5);
    if (const auto* results = dynamic_cast<const vx::ToglMetadataSourceTaskResults*>(&Asource)) {
        auto& tables = const_cast<vx::ToglMetadataSourceTaskResults&>(*results);
        for (int32_t i = 1; i <= tables.meshs().maxind() && i <= 4; ++i) {
            const vx::TGUID mesh = *tables.meshs().getItemData(i);
            double area = 0;
            double length = 0;
            int32_t parts = 0;
            int32_t holes = 0;
            results->getInfo(mesh, area, length, parts, holes);
            check(parts >= holes && holes >= 0);
            results->isPointIn(mesh, point);
            vx::TDBOutlines outlines;
            check(results->getOutlines(mesh, outlines) == (outlines.maxind() > 0));
        }
    } else if (const auto* shapes = dynamic_cast<const vx::ToglMetadataSourceShapes*>(&Asource)) {
        for (int32_t i = 1; i <= shapes->shapes().maxind() && i <= 4; ++i)
            shapes->isPointIn(shapes->shapes().getShapeId(i), point);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    vx::ToglMetadataSourceManager manager;
    for (int i = 0; i < kMaxItems && in.error() == 0 && in.getRemaining() > 0; ++i) {
        const int32_t before = manager.maxind();
        vx::ToglMetadataSourceInterface* source = nullptr;
        const bool obtained = manager.loadItemFromStream(source, in);
        check(obtained == (source != nullptr));
        if (!source) {
            check(manager.maxind() == before);
            continue;
        }
        check(manager.maxind() == before + 1);
        check(manager.getDataSource(manager.maxind()) == source);
        check(source->owner() == &manager);
        check(source->useCount() == 0);
        ask(*source);

        // What was read from the bytes alone writes an item that reads back as the same kind
        // (a stored source would be looked for where it is stored, which may be gone).
        const bool inline_ = !source->hasMetadata() || source->metadata()->isGenerated();
        vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
        manager.writeItemToStream(source, out);
        if (inline_ && out.error() == 0) {
            vx::TDataStreamHeap again(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
            vx::ToglMetadataSourceManager copies;
            vx::ToglMetadataSourceInterface* copy = nullptr;
            check(copies.loadItemFromStream(copy, again));
            check(copy->classType() == source->classType());
            check(again.getRemaining() == 0);
        }
        source->use();
        source->unuse();
        check(manager.maxind() == before);
    }
    manager.deleteUnused();
    check(manager.maxind() == 0);
    return 0;
}
