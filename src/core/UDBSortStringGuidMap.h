#pragma once

// Texts to GUIDs, kept sorted by text: an import group keeps the GUID of the child it made
// for each kind of object under the kind's text, so the child keeps it on every import.

#include <cstdint>
#include <string_view>

#include "core/UDBSort.h"

namespace vx {

class TXMLTag;

struct TDBSortStringGuidMapData {
    char* source;
    TGUID data;
};

class TDBSortStringGuidMap
    : public TDBSortMap<TDBAbstractSortString, TDBSortStringGuidMapData, std::string_view> {
    VX_CLASS(TDBSortStringGuidMap)
public:
    explicit TDBSortStringGuidMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}

    // One child "d" per entry: the text as its content, the GUID in "data".
    void save(TXMLTag& Axmltag) const;
    // Adds the entry of every child "d"; other children, and entries whose "data" is no
    // GUID, are left out (a child must never take the nil GUID).
    void load(const TXMLTag& Axmltag);

    // Growth step and count, then per entry its text as a wide stream string and its GUID.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
};

} // namespace vx
