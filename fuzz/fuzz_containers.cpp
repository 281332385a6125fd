// Loads containers and matrices from arbitrary bytes, as they are loaded from project caches
// and resource entries: a damaged stream must end in an error code, never in a crash, an
// over-read or a huge allocation, and whatever was loaded must be usable.

#include <cstdint>
#include <cstdlib>

#include "core/UDBArrays.h"
#include "core/UDBSort.h"
#include "core/UDBSortFloat.h"
#include "core/UDataStream.h"
#include "core/UUtilsMatrix.h"

namespace {

volatile uint8_t g_sink;

// Every byte of every loaded item lies inside the array's block (the sanitizer checks the
// reads), and a sorted array is still sorted.
template <class List>
void touchAll(const List& Alist) {
    for (int32_t i = 1; i <= Alist.maxind(); ++i) {
        const auto* item = static_cast<const uint8_t*>(Alist.getItem(i));
        g_sink = static_cast<uint8_t>(item[0] + item[Alist.getItemSize() - 1]);
    }
}

template <class Sorted>
void checkSorted(const Sorted& Aset) {
    touchAll(Aset);
    if (Aset.maxind() > 0 && !Aset.isSorted())
        std::abort();
}

// Loads a fresh T from the bytes and hands it to Acheck.
template <class T, class Check>
void loadOne(const uint8_t* Adata, size_t Asize, uint32_t Aflags, Check Acheck) {
    vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), Aflags);
    T container;
    container.loadFromStream(stream);
    Acheck(container);
}

void loadAll(const uint8_t* Adata, size_t Asize, uint32_t Aflags) {
    const auto items = [](const auto& Alist) { touchAll(Alist); };
    loadOne<vx::TDBInt>(Adata, Asize, Aflags, items);
    loadOne<vx::TDBFloat>(Adata, Asize, Aflags, items);
    loadOne<vx::TDBGuid>(Adata, Asize, Aflags, items);
    loadOne<vx::TDBStrings>(Adata, Asize, Aflags, [](const vx::TDBStrings& Alist) {
        for (int32_t i = 1; i <= Alist.maxind(); ++i) {
            const std::string_view text = Alist.getString(i);
            if (!text.empty())
                g_sink = static_cast<uint8_t>(text.front() + text.back());
        }
    });
    loadOne<vx::TDBSortGuidIntMap>(Adata, Asize, Aflags, [](const auto& Amap) { checkSorted(Amap); });

    vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), Aflags);
    vx::TMatrix m;
    vx::TMatrixHelper::loadFromStream(stream, m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    loadAll(Adata, Asize, vx::STREAM_FLAG_HEADER);
    loadAll(Adata, Asize, 0);
    loadAll(Adata, Asize, vx::STREAM_FLAG_HEADER | vx::STREAM_FLAG_VALUEFLAGS);
    return 0;
}
