#pragma once

// The engine's typed arrays. They count from 0, as the engine does.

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

class TArray_Int32 : public TMorvexArray {
public:
    TArray_Int32() : TMorvexArray(mvx_ArrayInt32_Create()) {}
    TArray_Int32(TMorvexAdopt Akey, int64_t AclassID) : TMorvexArray(Akey, AclassID) {}
    int32_t GetAt(int32_t Aindex) const { return mvx_ArrayInt32_GetAt(m_classID, Aindex); }
    void Add(int32_t AnewItem) { mvx_ArrayInt32_Add(m_classID, AnewItem); }
};

class TArray_Float64 : public TMorvexArray {
public:
    TArray_Float64() : TMorvexArray(mvx_ArrayFloat64_Create()) {}
    TArray_Float64(TMorvexAdopt Akey, int64_t AclassID) : TMorvexArray(Akey, AclassID) {}
    double GetAt(int32_t Aindex) const { return mvx_ArrayFloat64_GetAt(m_classID, Aindex); }
    void Add(double AnewItem) { mvx_ArrayFloat64_Add(m_classID, AnewItem); }
};

class TArray_Guid : public TMorvexArray {
public:
    TArray_Guid() : TMorvexArray(mvx_ArrayGuid_Create()) {}
    TArray_Guid(TMorvexAdopt Akey, int64_t AclassID) : TMorvexArray(Akey, AclassID) {}
    TGUID GetAt(int32_t Aindex) const { return takeGuid(mvx_ArrayGuid_GetAt(m_classID, Aindex)); }
    void Add(const TGUID& AnewItem) {
        TValueArgs args;
        mvx_ArrayGuid_Add(m_classID, args.guid(AnewItem));
    }
};

class TArray_UString : public TMorvexArray {
public:
    TArray_UString() : TMorvexArray(mvx_ArrayUString_Create()) {}
    TArray_UString(TMorvexAdopt Akey, int64_t AclassID) : TMorvexArray(Akey, AclassID) {}
    std::string GetAt(int32_t Aindex) const { return takeText16(mvx_ArrayUString_GetAt(m_classID, Aindex)); }
    void Add(const std::string& AnewItem) {
        TValueArgs args;
        mvx_ArrayUString_Add(m_classID, args.text16(AnewItem));
    }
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
