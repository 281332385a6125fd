// The property facet, the user-interface facet with its attributes, and the definitions:
// every one reads and writes the value the attribute bag keeps under the property's name.

#include <initializer_list>

#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/catalogue/object_model_services.h"
#include "morvex/catalogue/properties_services.h"
#include "morvex/catalogue/properties_tags.h"
#include "morvex/morvex.h"
#include "morvex/properties/Properties.h"

namespace vx::morvex {

namespace {

// A property of one object; owner null when there is none of the asked kinds.
struct TTarget {
    // The target shares ownership of the object, so the object stays alive while the calling
    // function reads or writes it.
    std::shared_ptr<TMvxGenericObject> owner;
    const TPropertyInfo* info = nullptr;
    // True only when both halves were found. The read and write helpers below test this, so
    // callers may pass on an empty target unchecked.
    explicit operator bool() const { return owner && info; }
};

// The text stored under Akey as UTF-8. getRef hands out a reference of its own, so it is released
// here once the characters have been copied into the string.
std::string textAttribute(const TMvxGenericObject& Aobject, const char* Akey) {
    const int64_t text = Aobject.getRef(Akey);
    std::string value = text16Utf8(text);
    mvx_Release(text);
    return value;
}

// Tests the kind for exact membership in the list; nothing converts between kinds, so an INT32
// property doesn't pass for INT64.
bool ofKind(const TPropertyInfo* Ainfo, std::initializer_list<int32_t> Akinds) {
    if (!Ainfo)
        return false;
    for (int32_t kind : Akinds)
        if (Ainfo->kind == kind)
            return true;
    // The loop found no match. An empty list had nothing to match and accepts any kind, but a null
    // property was already turned away above.
    return Akinds.size() == 0;
}

// The property a definition names, of a class and kind that fit (no kinds: any).
const TPropertyInfo* definedProperty(int64_t Adefinition, int32_t* AaimClass) {
    auto definition = genericOf(Adefinition);
    // Any handle may arrive here, so the class tag is checked before the attributes of a
    // definition are read.
    if (!definition || definition->classTag() != MVX_CLASS_TPropertyDefinitionBase)
        return nullptr;
    *AaimClass = static_cast<int32_t>(definition->getInt("Class"));
    // AaimClass is already filled by now, even if the name turns out not to belong to that class.
    // When the handle is no definition it keeps the caller's value.
    return propertyNamed(*AaimClass, textAttribute(*definition, "Property"));
}

// Resolves the pair every call of the property facet gets: the object and a definition. An empty
// target comes back for any mismatch, which turns a get into 0 and a set into no action.
TTarget byDefinition(int64_t Aself, int64_t Adefinition, std::initializer_list<int32_t> Akinds = {}) {
    TTarget target;
    int32_t classTag = 0;
    target.owner = genericOf(Aself);
    target.info = definedProperty(Adefinition, &classTag);
    // The class must be the very one the definition names. A property of the same name declared by
    // another class isn't accepted.
    if (!target.owner || target.owner->classTag() != classTag || !ofKind(target.info, Akinds))
        return {};
    return target;
}

// The object and property behind an attribute.
TTarget byAttribute(int64_t Aattribute, std::initializer_list<int32_t> Akinds = {}) {
    // An attribute stores its owner and the property's name, not the value. Both are looked up
    // again on each call, so an attribute made earlier sees the present value of its owner.
    auto attribute = genericOf(Aattribute);
    if (!attribute)
        return {};
    const int64_t ownerRef = attribute->getRef("Owner");
    TTarget target;
    target.owner = genericOf(ownerRef);
    // The shared pointer in the target keeps the owner from here on, so the reference from getRef
    // can go.
    mvx_Release(ownerRef);
    target.info = target.owner
                      ? propertyNamed(target.owner->classTag(), textAttribute(*attribute, "Property"))
                      : nullptr;
    // This also catches a missing owner, as the property is null then and no kind list accepts
    // null.
    if (!ofKind(target.info, Akinds))
        return {};
    return target;
}

// Makes the attribute object that byAttribute later resolves. The two keys written here must stay
// the ones read there. The caller gets the new reference and has to release it.
int64_t newAttribute(const TMvxGenericObject& Aowner, const TPropertyInfo& Ainfo) {
    const int64_t ref = makeObject(MVX_CLASS_TAttr);
    auto attribute = genericOf(ref);
    // adoptRef takes over the reference it is given, which is why neither of the two handles is
    // released here.
    attribute->adoptRef("Owner", shareOrCopy(Aowner.ref()));
    attribute->adoptRef("Property", newText16(Ainfo.name));
    return ref;
}

// Reads by the property's name without looking at its kind. The caller must have limited the
// target to kinds kept as integers, as the kind lists in this code do.
int64_t readInt(const TTarget& Atarget) {
    return Atarget ? Atarget.owner->getInt(Atarget.info->name) : 0;
}

double readDouble(const TTarget& Atarget) {
    return Atarget ? Atarget.owner->getDouble(Atarget.info->name) : 0;
}

// The result is a reference the caller owns, or 0 for an empty target.
int64_t readRef(const TTarget& Atarget) {
    return Atarget ? Atarget.owner->getRef(Atarget.info->name) : 0;
}

// Goes through writePropertyInt rather than straight to the attribute bag, because that is where
// read-only properties are refused and change events are raised.
void writeInt(const TTarget& Atarget, int64_t Avalue) {
    if (Atarget)
        writePropertyInt(*Atarget.owner, *Atarget.info, Avalue);
}

void writeDouble(const TTarget& Atarget, double Avalue) {
    if (Atarget)
        writePropertyDouble(*Atarget.owner, *Atarget.info, Avalue);
}

void writeRef(const TTarget& Atarget, int64_t Aref) {
    if (Atarget)
        writePropertyRef(*Atarget.owner, *Atarget.info, Aref);
}

// Puts the value of a set property into an out-slot; an unset one leaves the slot alone.
int32_t tryRefInto(const TTarget& Atarget, int64_t* Aslot) {
    if (!Atarget || !Aslot || !propertyIsSet(*Atarget.owner, *Atarget.info))
        return 0;
    // The slot takes over the new reference from readRef, so there is no release here.
    replaceSlot(Aslot, readRef(Atarget));
    return 1;
}

// The counterpart of tryRefInto for numbers. Avalue is worked out before the checks below run,
// which is harmless because the read helpers give 0 for an empty target, and that 0 never reaches
// the slot.
template <class T>
int32_t tryPlainInto(const TTarget& Atarget, T* Aslot, T Avalue) {
    if (!Atarget || !Aslot || !propertyIsSet(*Atarget.owner, *Atarget.info))
        return 0;
    *Aslot = Avalue;
    return 1;
}

} // namespace

// Definitions.

int64_t definitionName(int64_t Aself) {
    // A definition passes itself as the handle to resolve. One that names no property gets an
    // empty text, so the caller has a text to release either way.
    int32_t classTag = 0;
    const TPropertyInfo* info = definedProperty(Aself, &classTag);
    return newText16(info ? info->name : "");
}

// Returns 0 and leaves the slot untouched when the property has no group, so the caller can tell
// that from a group with a name.
int32_t definitionGroup(int64_t Aself, int64_t* AaimGroupName) {
    int32_t classTag = 0;
    const TPropertyInfo* info = definedProperty(Aself, &classTag);
    if (!info || !info->group || !AaimGroupName)
        return 0;
    replaceSlot(AaimGroupName, newText16(info->group));
    return 1;
}

// Passes the kind on unchanged, including those past PROPERTY_INVALID: an object property gives 24
// here, while attrValueType gives 22 for the same one.
uint32_t definitionValueType(int64_t Aself) {
    int32_t classTag = 0;
    const TPropertyInfo* info = definedProperty(Aself, &classTag);
    return info ? static_cast<uint32_t>(info->kind) : PROPERTY_INVALID;
}

// 0 stands for a definition that names no property.
uint32_t definitionPredefined(int64_t Aself) {
    int32_t classTag = 0;
    const TPropertyInfo* info = definedProperty(Aself, &classTag);
    return info ? static_cast<uint32_t>(info->predefined) : 0;
}

// The property facet.

int32_t propertiesGetBool(int64_t Aself, int64_t Adefinition) {
    // A definition of another class or kind also gives 0. propertiesTryGetBool tells that apart
    // from a stored false.
    return readInt(byDefinition(Aself, Adefinition, {PROPERTY_BOOL})) != 0 ? 1 : 0;
}

int32_t propertiesGetInt32(int64_t Aself, int64_t Adefinition) {
    return static_cast<int32_t>(readInt(byDefinition(Aself, Adefinition, {PROPERTY_INT32})));
}

int32_t propertiesHasValue(int64_t Aself, int64_t Adefinition) {
    // No kind list, so properties of any kind can be asked about here.
    const TTarget target = byDefinition(Aself, Adefinition);
    return target && propertyIsSet(*target.owner, *target.info) ? 1 : 0;
}

int32_t propertiesTryGetBool(int64_t Aself, int32_t* AaimValue, int64_t Adefinition) {
    const TTarget target = byDefinition(Aself, Adefinition, {PROPERTY_BOOL});
    return tryPlainInto<int32_t>(target, AaimValue, readInt(target) != 0 ? 1 : 0);
}

void propertiesSetBool(int64_t Aself, int64_t Adefinition, int32_t AnewValue) {
    // Any nonzero input is stored as 1. Setting 5 after 1 therefore writes the value already held
    // and raises no events.
    writeInt(byDefinition(Aself, Adefinition, {PROPERTY_BOOL}), AnewValue != 0 ? 1 : 0);
}

// Returns 1 and fills the slot only for a set INT32 property; otherwise the caller's earlier value
// stays in the slot.
int32_t propertiesTryGetInt32(int64_t Aself, int32_t* AaimValue, int64_t Adefinition) {
    const TTarget target = byDefinition(Aself, Adefinition, {PROPERTY_INT32});
    return tryPlainInto<int32_t>(target, AaimValue, static_cast<int32_t>(readInt(target)));
}

void propertiesSetInt32(int64_t Aself, int64_t Adefinition, int32_t AnewValue) {
    writeInt(byDefinition(Aself, Adefinition, {PROPERTY_INT32}), AnewValue);
}

double propertiesGetFloat64(int64_t Aself, int64_t Adefinition) {
    return readDouble(byDefinition(Aself, Adefinition, {PROPERTY_FLOAT64}));
}

int32_t propertiesTryGetFloat64(int64_t Aself, double* AaimValue, int64_t Adefinition) {
    const TTarget target = byDefinition(Aself, Adefinition, {PROPERTY_FLOAT64});
    return tryPlainInto<double>(target, AaimValue, readDouble(target));
}

void propertiesSetFloat64(int64_t Aself, int64_t Adefinition, double AnewValue) {
    writeDouble(byDefinition(Aself, Adefinition, {PROPERTY_FLOAT64}), AnewValue);
}

// A getter and setter for one kind whose value is a handle. The getter returns a reference to
// release, or 0 when the definition doesn't fit. The setter leaves AnewValue with the caller,
// since the property keeps a copy or a reference of its own.
#define VX_PROPERTY_REF(Name, Kind)                                                                          \
    int64_t propertiesGet##Name(int64_t Aself, int64_t Adefinition) {                                        \
        return readRef(byDefinition(Aself, Adefinition, {Kind}));                                            \
    }                                                                                                        \
    void propertiesSet##Name(int64_t Aself, int64_t Adefinition, int64_t AnewValue) {                        \
        writeRef(byDefinition(Aself, Adefinition, {Kind}), AnewValue);                                       \
    }

// String, two-dimensional vector, GUID and calendar time have no pair here; their accessors are
// among the attribute functions further down.
VX_PROPERTY_REF(PointD2, PROPERTY_POINTD2)
VX_PROPERTY_REF(PointD3, PROPERTY_POINTD3)
VX_PROPERTY_REF(VectorD3, PROPERTY_VECTORD3)
VX_PROPERTY_REF(Color4, PROPERTY_COLOR4)
VX_PROPERTY_REF(UString, PROPERTY_USTRING)
VX_PROPERTY_REF(Location, PROPERTY_LOCATION)

#undef VX_PROPERTY_REF

int32_t propertiesTryGetPointD2(int64_t Aself, int64_t* AaimValue, int64_t Adefinition) {
    // An unset property leaves the caller's handle in the slot and returns 0, unlike the plain
    // getter, which has no separate result for that.
    return tryRefInto(byDefinition(Aself, Adefinition, {PROPERTY_POINTD2}), AaimValue);
}

int32_t propertiesTryGetPointD3(int64_t Aself, int64_t* AaimValue, int64_t Adefinition) {
    return tryRefInto(byDefinition(Aself, Adefinition, {PROPERTY_POINTD3}), AaimValue);
}

int32_t propertiesTryGetColor4(int64_t Aself, int64_t* AaimValue, int64_t Adefinition) {
    return tryRefInto(byDefinition(Aself, Adefinition, {PROPERTY_COLOR4}), AaimValue);
}

int32_t propertiesTryGetUString(int64_t Aself, int64_t* AaimValue, int64_t Adefinition) {
    return tryRefInto(byDefinition(Aself, Adefinition, {PROPERTY_USTRING}), AaimValue);
}

int32_t propertiesIsEditable(int64_t Aself, int64_t Adefinition) {
    const TTarget target = byDefinition(Aself, Adefinition);
    // Tells from the declaration alone, so the answer is the same for every object of the class.
    return target && !target.info->readonly ? 1 : 0;
}

void propertiesAllDefinitions(int64_t Aself, int64_t* AaimDefinitions) {
    auto self = genericOf(Aself);
    if (!self || !AaimDefinitions)
        return;
    // A fresh list on each call, in the order of the class's property table. A class without class
    // information gives an empty list rather than none.
    const int64_t list = mvx_ArrayObject_Create(MVX_CLASS_TPropertyDefinitionBase);
    const TClassInfo* info = classInfo(self->classTag());
    // The table ends with an entry whose name is null, so a new property has to be put before that
    // entry.
    for (const TPropertyInfo* p = info ? info->properties : nullptr; p && p->name; ++p) {
        const int64_t definition = definitionOf(self->classTag(), *p);
        mvx_ArrayObject_Add(list, definition);
        // The list holds its own reference after the add; without this release each definition
        // would outlive the list.
        mvx_Release(definition);
    }
    replaceSlot(AaimDefinitions, list);
}

int32_t propertiesTryGetObjectId(int64_t Aself, int64_t* AaimObjectID, int64_t Adefinition) {
    // What is handed out is the ID that propertiesSetObjectId stored, not the object. The caller
    // looks the object up with it.
    return tryRefInto(byDefinition(Aself, Adefinition, {PROPERTY_OBJECT}), AaimObjectID);
}

void propertiesSetObjectId(int64_t Aself, int64_t Adefinition, int64_t Aobjects, int64_t AobjectID) {
    // The search runs only for a fitting target, so a wrong definition costs no lookup.
    const TTarget target = byDefinition(Aself, Adefinition, {PROPERTY_OBJECT});
    // Only an object that the collection holds can be referred to.
    const int64_t object = target ? holderFindById(Aobjects, AobjectID) : 0;
    if (object != 0)
        writeRef(target, AobjectID);
    // The lookup returned a reference that served just as proof that the object exists. The
    // property keeps the ID.
    mvx_Release(object);
}

void propertiesTokens(int64_t Aself, int64_t* AaimValues, int64_t Adefinition) {
    const TTarget target = byDefinition(Aself, Adefinition, {PROPERTY_ENUM});
    // tokenList makes a new list and the slot takes it over. A property that is no enumeration
    // leaves the slot as it was.
    if (target && AaimValues)
        replaceSlot(AaimValues, tokenList(*target.info));
}

int32_t propertiesGetToken(int64_t Aself, int64_t Adefinition) {
    return static_cast<int32_t>(readInt(byDefinition(Aself, Adefinition, {PROPERTY_ENUM})));
}

void propertiesSetToken(int64_t Aself, int64_t Adefinition, int32_t Atoken) {
    const TTarget target = byDefinition(Aself, Adefinition, {PROPERTY_ENUM});
    // A token outside the property's choices is dropped without a result, so the old value stays
    // and no event is raised.
    if (target && isToken(*target.info, Atoken))
        writeInt(target, Atoken);
}

// The user-interface facet.

int64_t uiAttributes(int64_t Aself) {
    auto self = genericOf(Aself);
    if (!self)
        return 0;
    // Built anew on each call, so two calls give different attribute objects for the same
    // property. They still act on the same value, because each one refers back to the owner.
    const int64_t list = mvx_ArrayObject_Create(MVX_CLASS_TAttr);
    const TClassInfo* info = classInfo(self->classTag());
    for (const TPropertyInfo* p = info ? info->properties : nullptr; p && p->name; ++p) {
        const int64_t attribute = newAttribute(*self, *p);
        mvx_ArrayObject_Add(list, attribute);
        mvx_Release(attribute);
    }
    return list;
}

// The identity is the property's name, the same text attrIdentity returns, so that result can be
// passed in here. An unknown name gives 0.
int64_t uiAttributeByIdentity(int64_t Aself, int64_t Aidentity) {
    auto self = genericOf(Aself);
    const TPropertyInfo* info = self ? propertyNamed(self->classTag(), text16Utf8(Aidentity)) : nullptr;
    return info ? newAttribute(*self, *info) : 0;
}

// Attributes.

int64_t attrName(int64_t Aself) {
    // An attribute whose owner or property can't be resolved gets an empty text instead of a null
    // handle.
    const TTarget target = byAttribute(Aself);
    return newText16(target ? target.info->name : "");
}

int32_t attrGroup(int64_t Aself, int64_t* AaimOptGroup) {
    const TTarget target = byAttribute(Aself);
    if (!target || !target.info->group || !AaimOptGroup)
        return 0;
    // Reached only with a group and a slot, so the text is never made without somewhere to put it.
    replaceSlot(AaimOptGroup, newText16(target.info->group));
    return 1;
}

int32_t attrIsSet(int64_t Aself) {
    const TTarget target = byAttribute(Aself);
    return target && propertyIsSet(*target.owner, *target.info) ? 1 : 0;
}

int32_t attrIsEditable(int64_t Aself) {
    const TTarget target = byAttribute(Aself);
    return target && !target.info->readonly ? 1 : 0;
}

int64_t attrIdentity(int64_t Aself) {
    const TTarget target = byAttribute(Aself);
    // A text from newText8, while attrName carries the same characters in one from newText16.
    return newText8(target ? target.info->name : "");
}

int32_t attrValueType(int64_t Aself) {
    const TTarget target = byAttribute(Aself);
    // Attributes know only the first 22 kinds, 0 to 21. Clouds (23) and object references (24) are
    // reported as PROPERTY_INVALID (22), though they still appear in the attribute list.
    return target && target.info->kind < PROPERTY_INVALID ? target.info->kind : PROPERTY_INVALID;
}

void attrTokens(int64_t Aself, int64_t* AaimValues) {
    const TTarget target = byAttribute(Aself, {PROPERTY_ENUM});
    if (target && AaimValues)
        replaceSlot(AaimValues, tokenList(*target.info));
}

int32_t attrGetToken(int64_t Aself) {
    return static_cast<int32_t>(readInt(byAttribute(Aself, {PROPERTY_ENUM})));
}

// The same rule as propertiesSetToken: a token that isn't one of the choices changes nothing.
void attrSetToken(int64_t Aself, int32_t Atoken) {
    const TTarget target = byAttribute(Aself, {PROPERTY_ENUM});
    if (target && isToken(*target.info, Atoken))
        writeInt(target, Atoken);
}

int32_t attrGetBool(int64_t Aself) {
    return readInt(byAttribute(Aself, {PROPERTY_BOOL})) != 0 ? 1 : 0;
}

void attrSetBool(int64_t Aself, int32_t AnewValue) {
    // Brought down to 0 or 1 like propertiesSetBool, so both ways of writing store the same number
    // and compare equal.
    writeInt(byAttribute(Aself, {PROPERTY_BOOL}), AnewValue != 0 ? 1 : 0);
}

// A getter and setter for one integer kind, all kept as a signed 64-bit number. A UInt64 above the
// signed range survives the trip: 2^64 - 1 is stored as -1, and the cast in the getter turns it
// back.
#define VX_ATTR_INT(Name, Kind, Type)                                                                        \
    Type attrGet##Name(int64_t Aself) {                                                                      \
        return static_cast<Type>(readInt(byAttribute(Aself, {Kind})));                                       \
    }                                                                                                        \
    void attrSet##Name(int64_t Aself, Type AnewValue) {                                                      \
        writeInt(byAttribute(Aself, {Kind}), static_cast<int64_t>(AnewValue));                               \
    }

VX_ATTR_INT(UInt8, PROPERTY_UINT8, uint8_t)
VX_ATTR_INT(UInt16, PROPERTY_UINT16, uint16_t)
VX_ATTR_INT(UInt32, PROPERTY_UINT32, uint32_t)
VX_ATTR_INT(UInt64, PROPERTY_UINT64, uint64_t)
VX_ATTR_INT(Int8, PROPERTY_INT8, int8_t)
VX_ATTR_INT(Int16, PROPERTY_INT16, int16_t)
VX_ATTR_INT(Int32, PROPERTY_INT32, int32_t)
VX_ATTR_INT(Int64, PROPERTY_INT64, int64_t)

#undef VX_ATTR_INT

float attrGetFloat32(int64_t Aself) {
    return static_cast<float>(readDouble(byAttribute(Aself, {PROPERTY_FLOAT32})));
}

void attrSetFloat32(int64_t Aself, float AnewValue) {
    // Widening a float to double is exact, so attrGetFloat32 narrows it back to the same number.
    writeDouble(byAttribute(Aself, {PROPERTY_FLOAT32}), AnewValue);
}

double attrGetFloat64(int64_t Aself) {
    return readDouble(byAttribute(Aself, {PROPERTY_FLOAT64}));
}

void attrSetFloat64(int64_t Aself, double AnewValue) {
    writeDouble(byAttribute(Aself, {PROPERTY_FLOAT64}), AnewValue);
}

// The attribute version of the handle accessors, with the same ownership: the getter's result
// belongs to the caller, and the setter doesn't take AnewValue over.
#define VX_ATTR_REF(Name, Kind)                                                                              \
    int64_t attrGet##Name(int64_t Aself) {                                                                   \
        return readRef(byAttribute(Aself, {Kind}));                                                          \
    }                                                                                                        \
    void attrSet##Name(int64_t Aself, int64_t AnewValue) {                                                   \
        writeRef(byAttribute(Aself, {Kind}), AnewValue);                                                     \
    }

VX_ATTR_REF(PointD2, PROPERTY_POINTD2)
VX_ATTR_REF(PointD3, PROPERTY_POINTD3)
VX_ATTR_REF(VectorD2, PROPERTY_VECTORD2)
VX_ATTR_REF(VectorD3, PROPERTY_VECTORD3)
VX_ATTR_REF(Color4, PROPERTY_COLOR4)
VX_ATTR_REF(String, PROPERTY_STRING)
VX_ATTR_REF(UString, PROPERTY_USTRING)
VX_ATTR_REF(Location, PROPERTY_LOCATION)
VX_ATTR_REF(Guid, PROPERTY_GUID)
VX_ATTR_REF(CalendarTime, PROPERTY_CALENDARTIME)

#undef VX_ATTR_REF

} // namespace vx::morvex
