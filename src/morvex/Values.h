#pragma once

#include <cstdint>
#include <string>

#include "morvex/HandleTable.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// A value handle: one record of type T under class tag Tag.
template <class T, int32_t Tag>
class TMvxValue : public TMvxObject {
public:
    static constexpr int32_t TAG = Tag;
    explicit TMvxValue(T Avalue = T{}) : TMvxObject(Tag), value(std::move(Avalue)) {}
    T value;
};

using TMvxText16 = TMvxValue<std::u16string, MVX_CLASS_TEXT16>;
using TMvxText8 = TMvxValue<std::string, MVX_CLASS_TEXT8>;
struct TMvxGuidBytes {
    uint8_t bytes[16];
};
using TMvxGuid = TMvxValue<TMvxGuidBytes, MVX_CLASS_GUID>;
using TMvxPoint2 = TMvxValue<MvxPoint2, MVX_CLASS_POINT2>;
using TMvxPoint3 = TMvxValue<MvxPoint3, MVX_CLASS_POINT3>;
using TMvxVector2 = TMvxValue<MvxPoint2, MVX_CLASS_VECTOR2>;
using TMvxVector3 = TMvxValue<MvxPoint3, MVX_CLASS_VECTOR3>;
using TMvxBox2 = TMvxValue<MvxBox2, MVX_CLASS_BOX2>;
using TMvxBox3 = TMvxValue<MvxBox3, MVX_CLASS_BOX3>;
struct TMvxMatrixValues {
    double m[16];
};
using TMvxMatrix = TMvxValue<TMvxMatrixValues, MVX_CLASS_MATRIX>;
using TMvxDateTime = TMvxValue<MvxSystemTime, MVX_CLASS_DATETIME>;
using TMvxVertexValue = TMvxValue<MvxVertex, MVX_CLASS_VERTEX>;

// The value of a live handle of class V, or null.
template <class V>
std::shared_ptr<V> valueOf(int64_t Aref) {
    return THandleTable::instance().get<V>(Aref, V::TAG);
}

// Library-side helpers for services that take or give texts: a text handle's characters
// as UTF-8 ("" for 0 or a handle of another class), and a new text handle from UTF-8.
std::string text16Utf8(int64_t Aref);
std::string text8(int64_t Aref);
int64_t newText16(const std::string& Autf8);
int64_t newText8(const std::string& Atext);

// Widens Abox (state 0: empty) to hold Apoint.
void widenBox3(MvxBox3& Abox, const MvxPoint3& Apoint);
// A new 3-D box handle holding Abox.
int64_t newBox3(const MvxBox3& Abox);

} // namespace vx::morvex
