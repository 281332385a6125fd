// Loads arbitrary bytes as a data stream (header included) holding an instance list, of any
// version. The list's growth step must stay at least 1 (a list that never grows would
// loop for ever on its next addition), an instance must have arrived whole
// for each one kept, and a load that reports no error must write and load again to the
// same records.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/UDataStream.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), vx::STREAM_FLAG_HEADER);
    vx::ToglInstanzStatic list;
    list.loadFromStream(in);
    check(list.getAutoInc() >= 1);
    // Each instance takes at least its flags and a matrix of singles.
    check(static_cast<size_t>(list.maxind()) * (4 + 64) <= Asize);
    if (in.error() == 0) {
        vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
        list.writeToStream(out);
        check(out.error() == 0);
        vx::TDataStreamHeap again(out.stream(), out.getSize(), vx::STREAM_FLAG_HEADER);
        vx::ToglInstanzStatic copy;
        copy.loadFromStream(again);
        check(again.error() == 0);
        check(copy.maxind() == list.maxind());
        check(list.maxind() == 0 ||
              std::memcmp(copy.getDataPtr(), list.getDataPtr(), list.getDataSize()) == 0);
    }
    return 0;
}
