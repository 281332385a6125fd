// The object-library kit's projects, components and materials over the attribute bag and
// child lists. Beside the attributes their Get methods name, a project's parts keep:
// - the project its extent as the box attribute "BBox3D";
// - the object tree the children of each node in the child list "Child:" and the node's
//   instance GUID (its 16 bytes as hexadecimal text);
// - the information database each object's info under "Info:" and the object's GUID;
// - an object's info one value per attribute under "Value:" and the attribute's instance
//   GUID, of the attribute's value type: an integer (Int64, Bool), a double (Float64), a
//   text, date-time or GUID handle (UString, CalendarTime, Reference) or a GUID array
//   (Friends);
// - a component its shapes as "Shapes" and its placed meshes as "Geometry3D".

#include <cstdio>
#include <cstring>
#include <string>

#include "morvex/Values.h"
#include "morvex/catalogue/object_library_services.h"
#include "morvex/catalogue/object_library_tags.h"

namespace vx::morvex {

namespace {

// The value types of attributes, in the order of the binding's TSDK_ValueType.
enum : int32_t {
    VALUE_BOOL,
    VALUE_INT64,
    VALUE_FLOAT64,
    VALUE_USTRING,
    VALUE_CALENDAR_TIME,
    VALUE_REFERENCE,
    VALUE_FRIENDS
};

std::string hexKey(const char* Aprefix, const void* Abytes16) {
    std::string key = Aprefix;
    const auto* bytes = static_cast<const uint8_t*>(Abytes16);
    char digits[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        key += digits;
    }
    return key;
}

// The key of an object by its instance GUID; empty for a reference that is no object.
std::string instanceKey(const char* Aprefix, int64_t Aobject) {
    auto object = genericOf(Aobject);
    return object ? hexKey(Aprefix, &object->instanceGuid()) : std::string();
}

std::string guidKey(const char* Aprefix, int64_t Aguid) {
    uint8_t bytes[16] = {};
    if (mvx_ClassOf(Aguid) != MVX_CLASS_GUID)
        return std::string();
    mvx_Guid_Read(Aguid, bytes);
    return hexKey(Aprefix, bytes);
}

// The value's key when Aattribute is an attribute of value type Atype, else empty.
std::string valueKey(int64_t Aattribute, int32_t Atype) {
    if (mvx_ClassOf(Aattribute) != MVX_CLASS_TSDK_Attribute || getAttrInt(Aattribute, "ValueType") != Atype)
        return std::string();
    return instanceKey("Value:", Aattribute);
}

// Whether the info holds a value under Akey (an attribute set to 0 counts as held).
bool holds(int64_t Aself, const std::string& Akey) {
    auto self = genericOf(Aself);
    return self && !Akey.empty() && self->hasAttribute(Akey);
}

// A number value of Aattribute (of value type Atype) through Aread into *Aaim; false, *Aaim
// left alone, without one.
template <class T, class Read>
int32_t readNumber(int64_t Aself, T* Aaim, int64_t Aattribute, int32_t Atype, Read&& Aread) {
    const std::string key = valueKey(Aattribute, Atype);
    if (!holds(Aself, key))
        return 0;
    *Aaim = Aread(key.c_str());
    return 1;
}

// A value handle of Aattribute (of value type Atype) into the out slot.
int32_t readHandle(int64_t Aself, int64_t* Aslot, int64_t Aattribute, int32_t Atype) {
    const std::string key = valueKey(Aattribute, Atype);
    return key.empty() ? 0 : tryGetAttrInto(Aself, key.c_str(), Aslot);
}

// A reference-valued attribute into an out slot: a copy of a value handle, or the object;
// without one the slot is emptied.
int32_t takeInto(int64_t Aself, const char* Akey, int64_t* Aslot) {
    if (tryGetAttrInto(Aself, Akey, Aslot))
        return 1;
    mvx_Release(*Aslot);
    *Aslot = 0;
    return 0;
}

} // namespace

MvxRef libraryObjectId(MvxRef Aself) {
    return instanceGuidOf(Aself);
}

MvxRef sdkProjectBox(MvxRef Aself) {
    if (const int64_t box = getAttrRef(Aself, "BBox3D"))
        return box;
    return newBox3(MvxBox3{});
}

int32_t sdkTreeNumChilds(MvxRef Aself, MvxRef Aobject) {
    const std::string key = instanceKey("Child:", Aobject);
    return key.empty() ? 0 : childCount(Aself, key.c_str());
}

MvxRef sdkTreeChildAt(MvxRef Aself, int32_t Aindex, MvxRef Aobject) {
    const std::string key = instanceKey("Child:", Aobject);
    return key.empty() ? 0 : childAt(Aself, key.c_str(), Aindex);
}

MvxRef sdkInfoDBTryGet(MvxRef Aself, MvxRef AobjectID) {
    const std::string key = guidKey("Info:", AobjectID);
    return key.empty() ? 0 : getAttrRef(Aself, key.c_str());
}

int32_t sdkInfoTryGetFloat64(MvxRef Aself, double* aimValue, MvxRef Aattribute) {
    return readNumber(Aself, aimValue, Aattribute, VALUE_FLOAT64,
                      [&](const char* Akey) { return getAttrDouble(Aself, Akey); });
}

int32_t sdkInfoTryGetInt64(MvxRef Aself, int64_t* aimValue, MvxRef Aattribute) {
    return readNumber(Aself, aimValue, Aattribute, VALUE_INT64,
                      [&](const char* Akey) { return getAttrInt(Aself, Akey); });
}

int32_t sdkInfoTryGetBool(MvxRef Aself, int32_t* aimValue, MvxRef Aattribute) {
    return readNumber(Aself, aimValue, Aattribute, VALUE_BOOL,
                      [&](const char* Akey) { return getAttrInt(Aself, Akey) != 0 ? 1 : 0; });
}

int32_t sdkInfoTryGetUString(MvxRef Aself, MvxRef* aimValue, MvxRef Aattribute) {
    return readHandle(Aself, aimValue, Aattribute, VALUE_USTRING);
}

int32_t sdkInfoTryGetCalendarTime(MvxRef Aself, MvxRef* aimValue, MvxRef Aattribute) {
    return readHandle(Aself, aimValue, Aattribute, VALUE_CALENDAR_TIME);
}

int32_t sdkInfoTryGetReference(MvxRef Aself, MvxRef* aimObjectID, MvxRef Aattribute) {
    return readHandle(Aself, aimObjectID, Aattribute, VALUE_REFERENCE);
}

int32_t sdkInfoTryGetFriends(MvxRef Aself, MvxRef* aimFriendIDs, MvxRef Aattribute) {
    const std::string key = valueKey(Aattribute, VALUE_FRIENDS);
    const int64_t stored = key.empty() ? 0 : getAttrRef(Aself, key.c_str());
    if (mvx_ClassOf(stored) != MVX_CLASS_ARRAY_GUID) {
        mvx_Release(stored);
        return 0;
    }
    // A list of the caller's own: changing it leaves the info alone.
    const MvxRef copy = mvx_ArrayGuid_Create();
    for (int32_t i = 0, count = mvx_Array_Size(stored); i < count; ++i) {
        const MvxRef guid = mvx_ArrayGuid_GetAt(stored, i);
        mvx_ArrayGuid_Add(copy, guid);
        mvx_Release(guid);
    }
    mvx_Release(stored);
    mvx_Release(*aimFriendIDs);
    *aimFriendIDs = copy;
    return 1;
}

int32_t componentTryGetShapes(MvxRef Aself, MvxRef* aimShapes) {
    return takeInto(Aself, "Shapes", aimShapes);
}

int32_t componentTryGetGeometry3D(MvxRef Aself, MvxRef* aimGeometries) {
    return takeInto(Aself, "Geometry3D", aimGeometries);
}

int32_t sdkAlphaUsesTextureAlpha(MvxRef Aself) {
    return getAttrInt(Aself, "UseTextureAlphaChannel") != 0 ? 1 : 0;
}

} // namespace vx::morvex
