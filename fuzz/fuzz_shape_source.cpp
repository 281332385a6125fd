// Reads arbitrary bytes as the streams of a shape data set: the first byte chooses the
// reader (the source, its attribute, style and layer tables, or the shape index) and
// whether the stream has a version header. A damaged stream must end in the stream's
// error, never in a crash or a huge allocation; what was read must write itself again and
// read back the same.

#include <cstdint>
#include <cstdlib>

#include "core/UDataStream.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Writes with Awrite and reads that back with Aread, both without an error.
template <class Write, class Read>
void roundTrip(Write&& Awrite, Read&& Aread) {
    vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
    Awrite(out);
    check(out.error() == 0);
    vx::TDataStreamHeap in(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
    Aread(in);
    check(in.error() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 1)
        return 0;
    const uint32_t flags = (Adata[0] & 0x80) != 0 ? vx::STREAM_FLAG_HEADER : 0;
    vx::TDataStreamHeap stream(Adata + 1, static_cast<int64_t>(Asize - 1), flags);
    switch (Adata[0] % 3) {
    case 0: {
        vx::TDBShapeSource source;
        source.loadFromStream(stream);
        // The tables, made on demand (no resource manager runs here).
        const int32_t layers = source.layers().maxind();
        vx::TDBShapeSource copy;
        roundTrip([&](vx::TDataStreamInterface& Aout) { source.writeFieldsToStream(Aout); },
                  [&](vx::TDataStreamInterface& Ain) { copy.loadFieldsFromStream(Ain); });
        check(copy.layers().maxind() == layers);
        check(copy.fields().getFieldsCount() == source.fields().getFieldsCount());
        check(copy.properties().maxind() == source.properties().maxind());
        int32_t shape = 0;
        for (int32_t i = 1; i <= source.map().maxind(); ++i)
            check(source.getShapeId(source.map().getItemData(i)->globalId, shape));
        break;
    }
    case 1: {
        vx::TDBShapeSource source;
        source.loadFieldsFromStream(stream);
        const vx::TDBShapeFields& fields = source.fields();
        for (int32_t i = 1; i <= fields.getFieldsCount(); ++i)
            check(fields.getField(i) != nullptr);
        for (int32_t i = 1; i <= source.layers().maxind(); ++i)
            check(source.layers().getItemData(i)->layer != nullptr);
        break;
    }
    default: {
        vx::TDBShapes shapes;
        shapes.loadFromStream(stream);
        check(shapes.isSorted());
        vx::TDBShapes copy;
        roundTrip([&](vx::TDataStreamInterface& Aout) { shapes.writeToStream(Aout); },
                  [&](vx::TDataStreamInterface& Ain) { copy.loadFromStream(Ain); });
        check(copy.maxind() == shapes.maxind());
        for (int32_t i = 1; i <= shapes.maxind(); ++i)
            check(copy.getPolyId(i) == shapes.getPolyId(i) && copy.getShapeId(i) == shapes.getShapeId(i));
        break;
    }
    }
    return 0;
}
