#pragma once

// The properties a catalogue class declares: their kinds, the definition objects that name
// them, and the one way their values are written, which raises the change events.

#include <cstdint>
#include <string>

#include "morvex/generic/GenericObject.h"

namespace vx::morvex {

// Kinds of a declared property; the first 22 are the value types of the user-interface
// attributes in their order (the catalogue generator numbers them the same way).
enum TPropertyKind : int32_t {
    PROPERTY_BOOL = 0,
    PROPERTY_ENUM,
    PROPERTY_UINT8,
    PROPERTY_UINT16,
    PROPERTY_UINT32,
    PROPERTY_UINT64,
    PROPERTY_INT8,
    PROPERTY_INT16,
    PROPERTY_INT32,
    PROPERTY_INT64,
    PROPERTY_FLOAT32,
    PROPERTY_FLOAT64,
    PROPERTY_POINTD2,
    PROPERTY_POINTD3,
    PROPERTY_VECTORD2,
    PROPERTY_VECTORD3,
    PROPERTY_COLOR4,
    PROPERTY_STRING,
    PROPERTY_USTRING,
    PROPERTY_LOCATION,
    PROPERTY_GUID,
    PROPERTY_CALENDARTIME,
    // The value type of the kinds below.
    PROPERTY_INVALID,
    PROPERTY_CLOUD,
    PROPERTY_OBJECT
};

// Where a kind's value lives in the attribute bag.
enum class TPropertySlot { Int, Double, Ref };
TPropertySlot slotOf(int32_t Akind);

// The property Aname, or the one with predefined number Apredefined, that class AclassTag
// declares; null when it declares none.
const TPropertyInfo* propertyNamed(int32_t AclassTag, const std::string& Aname);
const TPropertyInfo* propertyNumbered(int32_t AclassTag, uint32_t Apredefined);

// A new reference to the definition of a property of class AclassTag: one object while any
// reference to it lives.
int64_t definitionOf(int32_t AclassTag, const TPropertyInfo& Ainfo);

// Whether the property holds a value (an optional one may be unset).
bool propertyIsSet(const TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo);

// Write a property's value unless it is read-only or the value is the one it holds; a
// change raises PropertiesChanged (Added, Changed, or Removed for nil) and PropertyChanged.
void writePropertyInt(TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo, int64_t Avalue);
void writePropertyDouble(TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo, double Avalue);
// Keeps a copy of a value handle, or a reference of its own to an object.
void writePropertyRef(TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo, int64_t Aref);

// Whether Atoken is one of the choices of an enumeration property.
bool isToken(const TPropertyInfo& Ainfo, int32_t Atoken);
// A new engine list of the choices' tokens.
int64_t tokenList(const TPropertyInfo& Ainfo);

} // namespace vx::morvex
