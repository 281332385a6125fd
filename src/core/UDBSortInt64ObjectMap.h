#pragma once

#include <cstdint>

#include "core/UDBSort.h"

namespace vx {

struct TDBSortInt64ObjectMapData {
    int64_t id;
    TObject* data;
};

// 64-bit ids to objects, owned or not as chosen at construction.
class TDBSortInt64ObjectMap
    : public TDBSortObjectDataMap<TDBAbstractSortInt64, TDBSortInt64ObjectMapData, int64_t> {
    VX_CLASS(TDBSortInt64ObjectMap)
public:
    TDBSortInt64ObjectMap(bool AownData, int32_t Aautoinc) : TDBSortObjectDataMap(AownData, Aautoinc) {}

    // First index holding that object, 0 when none.
    int32_t search(const TObject* Adata) const { return searchData(Adata); }
};

} // namespace vx
