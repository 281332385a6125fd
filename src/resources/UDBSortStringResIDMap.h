#pragma once

#include <cstdint>
#include <string_view>

#include "core/UDBSort.h"

namespace vx {

// One entry: a text and the resource id made for it (both the entry's own copies).
struct TDBSortStringResIDMapData {
    char* source;
    char* data;
};

// Texts mapped to resource ids, sorted by text (exact, letter case matters); the texture
// generators that write resource files keep which source went into which entry here.
class TDBSortStringResIDMap
    : public TDBSortMap<TDBAbstractSortString, TDBSortStringResIDMapData, std::string_view> {
    VX_CLASS(TDBSortStringResIDMap)
public:
    explicit TDBSortStringResIDMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}
    ~TDBSortStringResIDMap() override { reset(); }

    void resetItem(void* Aitem) override;
    void assign(const TDBAbstract& Asource) override;
    // An existing text keeps its id; an id is kept to its first 128 characters.
    int32_t add(std::string_view Asource, std::string_view Arid);
    // Some entry holds the id (a walk over all entries).
    bool hasResId(std::string_view Arid) const;
};

} // namespace vx
