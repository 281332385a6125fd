// Reads arbitrary bytes as the stream form of a text-to-GUID map, plain and with value flag
// bytes. Whatever loads stays sorted without a repeated text, and writing it and loading the
// result gives the same entries.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/UDBSortStringGuidMap.h"
#include "core/UDataStream.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx;
    for (const uint32_t flags : {0u, static_cast<uint32_t>(STREAM_FLAG_HEADER)}) {
        std::vector<uint8_t> bytes(Adata, Adata + Asize);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), flags);
        TDBSortStringGuidMap map(1);
        map.loadFromStream(in);
        for (int32_t i = 2; i <= map.maxind(); ++i)
            check(map.compareKeys(map.keyAt(i - 1).data(), map.keyAt(i).data()) < 0);
        TDataStreamHeap out;
        map.writeToStream(out);
        check(out.error() == 0);
        TDataStreamHeap again(out.stream(), out.getSize(), 0);
        TDBSortStringGuidMap copy(1);
        copy.loadFromStream(again);
        check(again.error() == 0 && copy.maxind() == map.maxind());
        for (int32_t i = 1; i <= map.maxind(); ++i)
            check(copy.keyAt(i) == map.keyAt(i) && copy.getItemData(i)->data == map.getItemData(i)->data);
    }
    return 0;
}
