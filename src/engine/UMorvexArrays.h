#pragma once

// The engine's typed arrays. They count from 0, as the engine does. The catalogue lists
// each array class; these are the parts they share.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/UMorvexFrame.h"

namespace vx {

// Size and Clear, shared by every engine array.
class TMorvexArray : public TMorvexWrapper {
public:
    int32_t Size() const { return mvx_Array_Size(m_classID); }
    void Clear() { mvx_Array_Clear(m_classID); }

protected:
    using TMorvexWrapper::TMorvexWrapper;
};

// An array of engine objects of class T (engine class tag Tag): GetAt gives a new wrapper
// on each call (nil for a missing item), Add passes the item's reference (0 for nil).
template <class T, int32_t Tag>
class TArray_Object : public TMorvexArray {
public:
    TArray_Object() : TMorvexArray(mvx_ArrayObject_Create(Tag)) {}
    TArray_Object(TMorvexAdopt Akey, int64_t AclassID) : TMorvexArray(Akey, AclassID) {}
    std::unique_ptr<T> GetAt(int32_t Aindex) const {
        return adoptRef<T>(mvx_ArrayObject_GetAt(m_classID, Aindex));
    }
    void Add(const T* AnewItem) { mvx_ArrayObject_Add(m_classID, refOf(AnewItem)); }
};

} // namespace vx
