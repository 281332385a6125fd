/*
 * Maps texts to resource ids. The sorted base map finds and orders the entries, while the methods
 * here look after the id texts, which each entry holds as its own allocated copy.
 */
#include "resources/UDBSortStringResIDMap.h"

#include "core/UStrUtils.h"

namespace vx {

VX_REGISTER_CLASS(TDBSortStringResIDMap, TDBAbstractSortString)

void TDBSortStringResIDMap::resetItem(void* Aitem) {
    freeTextCopy(static_cast<TDBSortStringResIDMapData*>(Aitem)->data);
    TDBSortMap::resetItem(Aitem);
}

void TDBSortStringResIDMap::assign(const TDBAbstract& Asource) {
    if (&Asource == this || !dynamic_cast<const TDBSortStringResIDMap*>(&Asource))
        return;
    TDBSortMap::assign(Asource);
    // Every entry needs its own id text, since resetItem frees it separately in each map.
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->data = newTextCopy(getItemData(i)->data);
}

int32_t TDBSortStringResIDMap::add(std::string_view Asource, std::string_view Arid) {
    // Resource ids are no longer than an index record holds.
    return TDBSortMap::add(Asource, newTextCopy(Arid.substr(0, RESOURCE_ID_MAX)));
}

bool TDBSortStringResIDMap::hasResId(std::string_view Arid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (Arid == getItemData(i)->data)
            return true;
    return false;
}

} // namespace vx
