/*
 * Wraps the engine's BIM functions in C++ classes: a method passes its wrapped reference m_classID
 * to an mvx_ function and converts the answer. Returned references go through adoptRef into a
 * unique_ptr, truth values through asBool, and texts, GUIDs and times through the take functions.
 * Work runs from a storage manager to its storage, and from there to objects, families and
 * attributes. An object's values are reached either with an attribute key or through a property,
 * and both ways end in the same mvx_BIMObject_ functions.
 */
#include "engine/bim/UMorvexBIM.h"

namespace vx {

namespace {

// Truth values cross to the engine as int32_t, so they are fixed to 1 and 0 here; asBool does the
// way back.
int32_t flag(bool Avalue) {
    return Avalue ? 1 : 0;
}

// A property works on its own object and attribute: it stands in for the object, with no key.
constexpr uint32_t NO_KEY = MVX_BIM_NO_ENUM;

} // namespace

// --- TBIMStorageManager ---------------------------------------------------------------------

std::unique_ptr<TBIMStorageManager> TBIMStorageManager::Factory::GetTemporary() {
    // Takes no file, unlike Get below, and so has no answer to give about one existing.
    return adoptRef<TBIMStorageManager>(mvx_BIMStorageManager_GetTemporary());
}

std::unique_ptr<TBIMStorageManager> TBIMStorageManager::Factory::Get(bool& aimFileExists,
                                                                     const TLocation* Afile) {
    // The engine writes its answer through an int32_t pointer, which cannot point at the caller's
    // bool. The local takes it and is converted after the call; starting at 0, it reads as false
    // if the engine leaves it alone.
    int32_t exists = 0;
    auto manager = adoptRef<TBIMStorageManager>(mvx_BIMStorageManager_Get(&exists, refOf(Afile)));
    aimFileExists = asBool(exists);
    return manager;
}

std::unique_ptr<TLocation> TBIMStorageManager::GetLocation() const {
    return adoptRef<TLocation>(mvx_BIMStorageManager_GetLocation(m_classID));
}

std::unique_ptr<TBIMStorage> TBIMStorageManager::GetStorage() const {
    return adoptRef<TBIMStorage>(mvx_BIMStorageManager_GetStorage(m_classID));
}

bool TBIMStorageManager::TrySave() {
    // The answer is just passed on: nothing is thrown or logged here on false, so the caller has
    // to look at it. The same goes for the other saving calls and for TryMap.
    return asBool(mvx_BIMStorageManager_TrySave(m_classID));
}

bool TBIMStorageManager::TrySaveWhole() {
    return asBool(mvx_BIMStorageManager_TrySaveWhole(m_classID));
}

bool TBIMStorageManager::TrySaveExternal(const TLocation* AexternalFile) {
    return asBool(mvx_BIMStorageManager_TrySaveExternal(m_classID, refOf(AexternalFile)));
}

bool TBIMStorageManager::TrySaveAsXML(const TLocation* Afile) {
    return asBool(mvx_BIMStorageManager_TrySaveAsXML(m_classID, refOf(Afile)));
}

bool TBIMStorageManager::TryMap(const TLocation* AmapFile) {
    return asBool(mvx_BIMStorageManager_TryMap(m_classID, refOf(AmapFile)));
}

void TBIMStorageManager::Reset(bool AremoveFiles) {
    mvx_BIMStorageManager_Reset(m_classID, flag(AremoveFiles));
}

bool TBIMStorageManager::HasBIMObject(const TGUID& AobjectID) const {
    // args supplies the GUID in the form the engine takes. It must last until the call has
    // returned, which a local of the method does; the same pattern serves texts and times further
    // down.
    TValueArgs args;
    return asBool(mvx_BIMStorageManager_HasBIMObject(m_classID, args.guid(AobjectID)));
}

std::unique_ptr<TBIMObject> TBIMStorageManager::TryGetBIMObject(const TGUID& AobjectID) const {
    TValueArgs args;
    return adoptRef<TBIMObject>(mvx_BIMStorageManager_TryGetBIMObject(m_classID, args.guid(AobjectID)));
}

// The caller chooses the ID here, while TBIMStorage::CreateObject passes none.
std::unique_ptr<TBIMObject> TBIMStorageManager::CreateBIMObject(const TGUID& AobjectID) {
    TValueArgs args;
    return adoptRef<TBIMObject>(mvx_BIMStorageManager_CreateBIMObject(m_classID, args.guid(AobjectID)));
}

void TBIMStorageManager::RemoveBIMObject(const TBIMObject* AbimObject) {
    // The engine gets the object's reference. The C++ wrapper is not deleted and still belongs to
    // the caller.
    mvx_BIMStorageManager_RemoveBIMObject(m_classID, refOf(AbimObject));
}

// --- TBIMStorage ------------------------------------------------------------------------------

bool TBIMStorage::HasObjectByID(const TGUID& Aid) const {
    TValueArgs args;
    return asBool(mvx_BIMStorage_HasObjectByID(m_classID, args.guid(Aid)));
}

std::unique_ptr<TBIMObject> TBIMStorage::TryGetObjectByID(const TGUID& Aid) const {
    TValueArgs args;
    return adoptRef<TBIMObject>(mvx_BIMStorage_TryGetObjectByID(m_classID, args.guid(Aid)));
}

std::unique_ptr<TBIMObject> TBIMStorage::CreateObject() {
    return adoptRef<TBIMObject>(mvx_BIMStorage_CreateObject(m_classID));
}

// A function of its own on the engine side, as family and name go along with the request; the
// overload above passes neither.
std::unique_ptr<TBIMObject> TBIMStorage::CreateObject(TBIM_FAMILY Afamily, const std::string& Aname) {
    TValueArgs args;
    return adoptRef<TBIMObject>(mvx_BIMStorage_CreateObjectOfFamily(m_classID, Afamily, args.text16(Aname)));
}

std::unique_ptr<TBIMObject> TBIMStorage::TryGetObjectByFamilyIDAndName(TBIM_FAMILY AfamilyEnum,
                                                                       const std::string& Aname) const {
    TValueArgs args;
    return adoptRef<TBIMObject>(
        mvx_BIMStorage_TryGetObjectByFamilyIDAndName(m_classID, AfamilyEnum, args.text16(Aname)));
}

std::unique_ptr<TBIMIterator_BIMObject> TBIMStorage::GetObjectsByFamily(TBIM_FAMILY AfamilyEnum) const {
    return adoptRef<TBIMIterator_BIMObject>(mvx_BIMStorage_GetObjectsByFamily(m_classID, AfamilyEnum));
}

std::unique_ptr<TBIMObject>
TBIMStorage::TryGetOrCreateBIMObject_ApplicationSpecific(const std::string& Aname,
                                                         const std::string& Achangeset) {
    // One args serves both texts, so the first converted text has to stay valid while the second
    // is being made.
    TValueArgs args;
    return adoptRef<TBIMObject>(mvx_BIMStorage_TryGetOrCreateBIMObject_ApplicationSpecific(
        m_classID, args.text16(Aname), args.text16(Achangeset)));
}

std::unique_ptr<TBIMObject> TBIMStorage::TryGetOrCreateFirstBIMObject_ProjectRange(double AstationFrom,
                                                                                   double AstationTo) {
    // The stations go over as given, start first and end second, with no sorting or range check on
    // the way.
    return adoptRef<TBIMObject>(
        mvx_BIMStorage_TryGetOrCreateFirstBIMObject_ProjectRange(m_classID, AstationFrom, AstationTo));
}

void TBIMStorage::AddObject(const TBIMObject* AnewObject) {
    // Passing the reference does not hand over the wrapper: AnewObject remains the caller's to
    // release.
    mvx_BIMStorage_AddObject(m_classID, refOf(AnewObject));
}

std::unique_ptr<TBIMFamily> TBIMStorage::GetFamily(const std::string& Aid) const {
    // Families are named by text ID here, not by enum. TBIMHelper::GetPredefinedFamilyID gives the
    // text that belongs to an enum value.
    TValueArgs args;
    return adoptRef<TBIMFamily>(mvx_BIMStorage_GetFamily(m_classID, args.text16(Aid)));
}

std::unique_ptr<TBIMIterator_BIMFamily> TBIMStorage::GetAllFamilies() const {
    return adoptRef<TBIMIterator_BIMFamily>(mvx_BIMStorage_GetAllFamilies(m_classID));
}

bool TBIMStorage::IsBasisFamily(const TBIMFamily* Afamily) const {
    return asBool(mvx_BIMStorage_IsBasisFamily(m_classID, refOf(Afamily)));
}

// Not const, unlike the other getters of this class, and it wants the value type and format
// besides the ID. Do not count on it leaving the storage unchanged.
std::unique_ptr<TBIMAttribute> TBIMStorage::GetAttribute(const std::string& AattributeID,
                                                         TBIM_VALUETYPE AvalueType,
                                                         TBIM_VALUEFORMAT AvalueFormat) {
    TValueArgs args;
    return adoptRef<TBIMAttribute>(
        mvx_BIMStorage_GetAttribute(m_classID, args.text16(AattributeID), AvalueType, AvalueFormat));
}

void TBIMStorage::TryRemoveObject(const TBIMObject* Aobject) {
    mvx_BIMStorage_TryRemoveObject(m_classID, refOf(Aobject));
}

void TBIMStorage::TryRemoveObject(const TGUID& AobjectID) {
    TValueArgs args;
    mvx_BIMStorage_TryRemoveObject(m_classID, args.guid(AobjectID));
}

void TBIMStorage::TryRemoveFamily(const TBIMFamilyKey& Afamily) {
    // A key crosses as a pair, an enum value and a reference, so one engine function serves
    // families known by either. Both halves must come from the same key and stay in this order.
    mvx_BIMStorage_TryRemoveFamily(m_classID, Afamily.enumValue(), Afamily.ref());
}

void TBIMStorage::TryRemoveAttribute(const TBIMAttributeKey& Aattribute) {
    mvx_BIMStorage_TryRemoveAttribute(m_classID, Aattribute.enumValue(), Aattribute.ref());
}

// --- TBIMObject -------------------------------------------------------------------------------

TGUID TBIMObject::GetID() const {
    return takeGuid(mvx_BIMObject_GetID(m_classID));
}

std::unique_ptr<TBIMStorage> TBIMObject::GetStorage() const {
    // The caller owns the returned wrapper and gets a separate one from each call. Two wrappers of
    // the same engine object therefore have different addresses; for objects, compare GetID()
    // instead of pointers.
    return adoptRef<TBIMStorage>(mvx_BIMObject_GetStorage(m_classID));
}

std::string TBIMObject::GetGenericName() const {
    return takeText16(mvx_BIMObject_GetGenericName(m_classID));
}

bool TBIMObject::HasFamily(const TBIMFamilyKey& Afamily) const {
    return asBool(mvx_BIMObject_HasFamily(m_classID, Afamily.enumValue(), Afamily.ref()));
}

void TBIMObject::AddFamily(const TBIMFamilyKey& Afamily) {
    mvx_BIMObject_AddFamily(m_classID, Afamily.enumValue(), Afamily.ref());
}

std::unique_ptr<TBIMFamily> TBIMObject::AddAndGetFamily(TBIM_FAMILY AfamilyEnum) {
    // Takes the enum alone, so this shortcut serves predefined families; for others, AddFamily
    // accepts a key with a reference.
    return adoptRef<TBIMFamily>(mvx_BIMObject_AddAndGetFamily(m_classID, AfamilyEnum));
}

void TBIMObject::TryRemoveFamily(const TBIMFamilyKey& Afamily, bool AremoveValues) {
    mvx_BIMObject_TryRemoveFamily(m_classID, Afamily.enumValue(), Afamily.ref(), flag(AremoveValues));
}

void TBIMObject::AddFamily_BASE(const std::string& Aname, const std::string& Ainfo) {
    // Name and info share one args, which keeps both converted texts until the engine has
    // returned.
    TValueArgs args;
    mvx_BIMObject_AddFamily_BASE(m_classID, args.text16(Aname), args.text16(Ainfo));
}

void TBIMObject::TryRemoveFamilyValues(TBIM_FAMILY AfamilyEnum) {
    // There is no reference beside the enum, so a family that has no enum value cannot be named
    // here.
    mvx_BIMObject_TryRemoveFamilyValues(m_classID, AfamilyEnum);
}

std::unique_ptr<TBIMIterator_BIMComponent> TBIMObject::GetComponents() const {
    return adoptRef<TBIMIterator_BIMComponent>(mvx_BIMObject_GetComponents(m_classID));
}

std::unique_ptr<TBIMIterator_BIMProperty> TBIMObject::GetAllAssignedProperties() const {
    return adoptRef<TBIMIterator_BIMProperty>(mvx_BIMObject_GetAllAssignedProperties(m_classID));
}

std::unique_ptr<TBIMIterator_BIMProperty> TBIMObject::GetAllAssignedPropertiesWithoutFamily() const {
    return adoptRef<TBIMIterator_BIMProperty>(mvx_BIMObject_GetAllAssignedPropertiesWithoutFamily(m_classID));
}

bool TBIMObject::HasSetableAttribute(const std::string& AattributeID) const {
    TValueArgs args;
    return asBool(mvx_BIMObject_HasSetableAttribute(m_classID, args.text16(AattributeID)));
}

bool TBIMObject::CanAddNewAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType) const {
    TValueArgs args;
    // The null pointer stands for a format that was not given. Passing some default format instead
    // would ask the engine a different question.
    return asBool(
        mvx_BIMObject_CanAddNewAttribute(m_classID, args.text16(AattributeID), AvalueType, nullptr));
}

bool TBIMObject::CanAddNewAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType,
                                    TBIM_VALUEFORMAT AvalueFormat) const {
    TValueArgs args;
    // The address is that of the by-value parameter, which lives until this method returns; that
    // is long enough for the call, but the pointer must not be kept.
    return asBool(
        mvx_BIMObject_CanAddNewAttribute(m_classID, args.text16(AattributeID), AvalueType, &AvalueFormat));
}

bool TBIMObject::HasValue(const TBIMAttributeKey& Aattribute) const {
    // TBIMProperty::IsAssigned asks the same engine function, with NO_KEY in place of a key.
    return asBool(mvx_BIMObject_HasValue(m_classID, Aattribute.enumValue(), Aattribute.ref()));
}

void TBIMObject::TryRemoveValue(const TBIMAttributeKey& Aattribute) {
    mvx_BIMObject_TryRemoveValue(m_classID, Aattribute.enumValue(), Aattribute.ref());
}

void TBIMObject::TryRemoveAllValues() {
    mvx_BIMObject_TryRemoveAllValues(m_classID);
}

// Expands to three arguments, the object, the key's enum value and its reference, in the order the
// mvx_BIMObject_ functions expect. It uses m_classID and so works inside member functions only.
// Akey is evaluated twice, so pass a plain variable and not a call. It is undefined again after
// the last TBIMObject method.
#define VX_KEY(Akey) m_classID, Akey.enumValue(), Akey.ref()

// The number alone cannot tell a stored 0 from a value that is missing; ask HasValue where that
// matters. The same holds for the other plain getters.
int32_t TBIMObject::GetInt32(const TBIMAttributeKey& Aattribute) const {
    return mvx_BIMObject_GetInt32(VX_KEY(Aattribute));
}
int64_t TBIMObject::GetInt64(const TBIMAttributeKey& Aattribute) const {
    return mvx_BIMObject_GetInt64(VX_KEY(Aattribute));
}
float TBIMObject::GetFloat32(const TBIMAttributeKey& Aattribute) const {
    return mvx_BIMObject_GetFloat32(VX_KEY(Aattribute));
}
double TBIMObject::GetFloat64(const TBIMAttributeKey& Aattribute) const {
    return mvx_BIMObject_GetFloat64(VX_KEY(Aattribute));
}
std::string TBIMObject::GetUString(const TBIMAttributeKey& Aattribute) const {
    return takeText16(mvx_BIMObject_GetUString(VX_KEY(Aattribute)));
}
// Gives the location as text, unlike TBIMStorageManager::GetLocation, which returns a TLocation.
std::string TBIMObject::GetLocation(const TBIMAttributeKey& Aattribute) const {
    return takeText16(mvx_BIMObject_GetLocation(VX_KEY(Aattribute)));
}
bool TBIMObject::GetBool(const TBIMAttributeKey& Aattribute) const {
    return asBool(mvx_BIMObject_GetBool(VX_KEY(Aattribute)));
}
TSystemTime TBIMObject::GetDateTime(const TBIMAttributeKey& Aattribute) const {
    return takeDateTime(mvx_BIMObject_GetDateTime(VX_KEY(Aattribute)));
}
std::unique_ptr<TBIMObject> TBIMObject::GetReference(const TBIMAttributeKey& Aattribute) const {
    return adoptRef<TBIMObject>(mvx_BIMObject_GetReference(VX_KEY(Aattribute)));
}

void TBIMObject::SetInt32(const TBIMAttributeKey& Aattribute, int32_t Avalue) {
    // The last argument is the remove flag: 0 asks for a plain store, while the
    // SetOrRemoveIfDefault_ methods below pass 1 to the same function.
    mvx_BIMObject_SetInt32(VX_KEY(Aattribute), Avalue, 0);
}
void TBIMObject::SetInt64(const TBIMAttributeKey& Aattribute, int64_t Avalue) {
    mvx_BIMObject_SetInt64(VX_KEY(Aattribute), Avalue, 0);
}
void TBIMObject::SetFloat32(const TBIMAttributeKey& Aattribute, float Avalue) {
    // This engine function has no remove flag, so there is no SetOrRemoveIfDefault_ method for
    // float values here; SetDateTime is the same case.
    mvx_BIMObject_SetFloat32(VX_KEY(Aattribute), Avalue);
}
void TBIMObject::SetFloat64(const TBIMAttributeKey& Aattribute, double Avalue) {
    mvx_BIMObject_SetFloat64(VX_KEY(Aattribute), Avalue, 0);
}
void TBIMObject::SetUString(const TBIMAttributeKey& Aattribute, const std::string& Avalue) {
    // The converted text belongs to args, so args is declared ahead of the call and not inside a
    // narrower block.
    TValueArgs args;
    mvx_BIMObject_SetUString(VX_KEY(Aattribute), args.text16(Avalue), 0);
}
void TBIMObject::SetLocation(const TBIMAttributeKey& Aattribute, const std::string& Avalue) {
    TValueArgs args;
    mvx_BIMObject_SetLocation(VX_KEY(Aattribute), args.text16(Avalue), 0);
}
void TBIMObject::SetBool(const TBIMAttributeKey& Aattribute, bool Avalue) {
    // Value and remove flag are both integers and easily swapped: SetBool with false ends in 0, 0,
    // and SetOrRemoveIfDefault_Bool with false ends in 0, 1.
    mvx_BIMObject_SetBool(VX_KEY(Aattribute), flag(Avalue), 0);
}
void TBIMObject::SetDateTime(const TBIMAttributeKey& Aattribute, const TSystemTime& Avalue) {
    TValueArgs args;
    mvx_BIMObject_SetDateTime(VX_KEY(Aattribute), args.dateTime(Avalue));
}
void TBIMObject::SetReference(const TBIMAttributeKey& Aattribute, const TBIMObject* Avalue) {
    // Links to the object by its engine reference; ownership of the Avalue wrapper does not
    // change.
    mvx_BIMObject_SetReference(VX_KEY(Aattribute), refOf(Avalue));
}

void TBIMObject::SetOrRemoveIfDefault_Int32(const TBIMAttributeKey& Aattribute, int32_t Avalue) {
    // The 1 tells the engine to remove the value when it equals the default instead of storing it.
    // What counts as the default is decided in the engine; nothing is compared here.
    mvx_BIMObject_SetInt32(VX_KEY(Aattribute), Avalue, 1);
}
void TBIMObject::SetOrRemoveIfDefault_Int64(const TBIMAttributeKey& Aattribute, int64_t Avalue) {
    mvx_BIMObject_SetInt64(VX_KEY(Aattribute), Avalue, 1);
}
void TBIMObject::SetOrRemoveIfDefault_Float64(const TBIMAttributeKey& Aattribute, double Avalue) {
    mvx_BIMObject_SetFloat64(VX_KEY(Aattribute), Avalue, 1);
}
void TBIMObject::SetOrRemoveIfDefault_UString(const TBIMAttributeKey& Aattribute, const std::string& Avalue) {
    TValueArgs args;
    mvx_BIMObject_SetUString(VX_KEY(Aattribute), args.text16(Avalue), 1);
}
void TBIMObject::SetOrRemoveIfDefault_Location(const TBIMAttributeKey& Aattribute,
                                               const std::string& Avalue) {
    TValueArgs args;
    mvx_BIMObject_SetLocation(VX_KEY(Aattribute), args.text16(Avalue), 1);
}
void TBIMObject::SetOrRemoveIfDefault_Bool(const TBIMAttributeKey& Aattribute, bool Avalue) {
    mvx_BIMObject_SetBool(VX_KEY(Aattribute), flag(Avalue), 1);
}
void TBIMObject::SetOrRemoveIfDefault_Reference(const TBIMAttributeKey& Aattribute,
                                                const TBIMObject* Avalue) {
    // SetReference takes no remove flag, so this is the same call that the plain SetReference
    // makes.
    mvx_BIMObject_SetReference(VX_KEY(Aattribute), refOf(Avalue));
}

bool TBIMObject::IsReferenceValid(const TBIMAttributeKey& Aattribute) const {
    return asBool(mvx_BIMObject_IsReferenceValid(VX_KEY(Aattribute)));
}

TGUID TBIMObject::GetReferenceID(const TBIMAttributeKey& Aattribute) const {
    // Gives the ID without creating a TBIMObject wrapper, which is enough for a comparison or a
    // later TBIMStorage::TryGetObjectByID.
    return takeGuid(mvx_BIMObject_GetReferenceID(VX_KEY(Aattribute)));
}

bool TBIMObject::TryGetReference(std::unique_ptr<TBIMObject>& aim, const TBIMAttributeKey& Aattribute) const {
    // The engine writes the object into the slot, out holds it, and take() moves it on. The
    // assignment runs whether or not something was found, so the object aim held before is
    // released in both cases. The slot comes ahead of the object and key in the argument list.
    TOutObject<TBIMObject> out;
    const bool found = asBool(mvx_BIMObject_TryGetReference(out.slot(), VX_KEY(Aattribute)));
    aim = out.take();
    return found;
}

bool TBIMObject::TryGetMultiLineFirstLine(std::string& aimFirstLine, TBIM_ATTRIBUTE AattributeEnum) const {
    // The old text is dropped before the engine is asked, and the result is taken on both
    // outcomes, so the caller never keeps a line from an earlier call.
    aimFirstLine.clear();
    TOutText16 out;
    const bool found = asBool(mvx_BIMObject_TryGetMultiLineFirstLine(out.slot(), m_classID, AattributeEnum));
    aimFirstLine = out.take();
    return found;
}

bool TBIMObject::TryGetMultiLine(std::unique_ptr<TArray_UString>& aimLines,
                                 TBIM_ATTRIBUTE AattributeEnum) const {
    // The slot starts with a newly created array here, whereas TryGetReference starts with none.
    // take() hands the array over even when the answer is false, so test the return value and not
    // the pointer.
    TOutObject<TArray_UString> out(mvx_ArrayUString_Create());
    const bool found = asBool(mvx_BIMObject_TryGetMultiLine(out.slot(), m_classID, AattributeEnum));
    aimLines = out.take();
    return found;
}

void TBIMObject::AddLineToMultiLine(std::unique_ptr<TArray_UString>& aimLines, TBIM_ATTRIBUTE AattributeEnum,
                                    const std::string& AnewLine) {
    TValueArgs args;
    // The call starts from a new array: the lines the caller had in aimLines are not read, and
    // they are released when the array from the slot replaces them.
    TOutObject<TArray_UString> out(mvx_ArrayUString_Create());
    mvx_BIMObject_AddLineToMultiLine(out.slot(), m_classID, AattributeEnum, args.text16(AnewLine));
    aimLines = out.take();
}

std::unique_ptr<TBIMIterator_BIMObject> TBIMObject::GetFriends(const TBIMAttributeKey& Aattribute) const {
    // Returns an iterator over objects that belongs to the caller; SetFriends is the call that
    // sets the link up.
    return adoptRef<TBIMIterator_BIMObject>(mvx_BIMObject_GetFriends(VX_KEY(Aattribute)));
}

void TBIMObject::SetFriends(const TBIMAttributeKey& Aattribute, const TBIMAttributeKey& AreferenceAttribute) {
    // Two keys go over, first the attribute that is being set and then the reference attribute,
    // each as enum value and reference. VX_KEY supplies the object and the first key; the second
    // is written out, because the macro would add the object again.
    mvx_BIMObject_SetFriends(VX_KEY(Aattribute), AreferenceAttribute.enumValue(), AreferenceAttribute.ref());
}

void TBIMObject::SetOrReset_Table(TBIM_ATTRIBUTE AattributeEnum, TBIM_ATTRIBUTE AreferenceAttributeEnum) {
    // The same engine function as in SetFriends. Both attributes are given by enum, so the
    // reference half of each pair is 0.
    mvx_BIMObject_SetFriends(m_classID, AattributeEnum, 0, AreferenceAttributeEnum, 0);
}

#undef VX_KEY

// --- TBIMFamily, TBIMComponent, TBIMAttribute -------------------------------------------------

std::string TBIMFamily::GetID() const {
    return takeText16(mvx_BIMFamily_GetID(m_classID));
}

std::string TBIMFamily::GetName() const {
    return takeText16(mvx_BIMFamily_GetName(m_classID));
}

bool TBIMFamily::IsSystemDefined() const {
    return asBool(mvx_BIMFamily_IsSystemDefined(m_classID));
}

bool TBIMFamily::HasAttribute(const std::string& Aid) const {
    // Asks by text ID; TBIMHelper::GetPredefinedAttributeID gives that text for an attribute known
    // by its enum.
    TValueArgs args;
    return asBool(mvx_BIMFamily_HasAttribute(m_classID, args.text16(Aid)));
}

int32_t TBIMFamily::GetNumAttributes() const {
    return mvx_BIMFamily_GetNumAttributes(m_classID);
}

std::unique_ptr<TBIMIterator_BIMAttribute> TBIMFamily::GetAllAttributes() const {
    return adoptRef<TBIMIterator_BIMAttribute>(mvx_BIMFamily_GetAllAttributes(m_classID));
}

bool TBIMFamily::TryAddAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType,
                                 TBIM_VALUEFORMAT AvalueFormat) {
    TValueArgs args;
    // False means that the engine did not add the attribute; this is the variant to call when that
    // matters.
    return asBool(
        mvx_BIMFamily_TryAddAttribute(m_classID, args.text16(AattributeID), AvalueType, AvalueFormat));
}

void TBIMFamily::AddAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType,
                              TBIM_VALUEFORMAT AvalueFormat) {
    // Drops the answer of TryAddAttribute, so a caller of this method does not learn whether the
    // attribute was added.
    TryAddAttribute(AattributeID, AvalueType, AvalueFormat);
}

void TBIMFamily::TryRemoveAttribute(const TBIMAttributeKey& Aattribute) {
    mvx_BIMFamily_TryRemoveAttribute(m_classID, Aattribute.enumValue(), Aattribute.ref());
}

std::unique_ptr<TBIMIterator_BIMProperty> TBIMComponent::GetProperties() const {
    // A component joins an object and a family: its properties are listed here, and the two
    // methods below lead to either side.
    return adoptRef<TBIMIterator_BIMProperty>(mvx_BIMComponent_GetProperties(m_classID));
}

std::unique_ptr<TBIMObject> TBIMComponent::GetObject() const {
    return adoptRef<TBIMObject>(mvx_BIMComponent_GetObject(m_classID));
}

std::unique_ptr<TBIMFamily> TBIMComponent::GetFamily() const {
    return adoptRef<TBIMFamily>(mvx_BIMComponent_GetFamily(m_classID));
}

std::string TBIMAttribute::GetID() const {
    return takeText16(mvx_BIMAttribute_GetID(m_classID));
}

std::string TBIMAttribute::GetName() const {
    return takeText16(mvx_BIMAttribute_GetName(m_classID));
}

TBIM_VALUETYPE TBIMAttribute::GetValueType() const {
    return mvx_BIMAttribute_GetValueType(m_classID);
}

TBIM_VALUEFORMAT TBIMAttribute::GetValueFormat() const {
    return mvx_BIMAttribute_GetValueFormat(m_classID);
}

std::unique_ptr<TBIMFamily> TBIMAttribute::TryGetReferencedFamily() const {
    return adoptRef<TBIMFamily>(mvx_BIMAttribute_TryGetReferencedFamily(m_classID));
}

bool TBIMAttribute::IsSystemDefined() const {
    return asBool(mvx_BIMAttribute_IsSystemDefined(m_classID));
}

// --- TBIMProperty -----------------------------------------------------------------------------

std::string TBIMProperty::GetName() const {
    // The engine's attribute functions accept a property's reference too, so name, type and format
    // are read directly, without first creating a TBIMAttribute through GetAttribute.
    return takeText16(mvx_BIMAttribute_GetName(m_classID));
}
TBIM_VALUETYPE TBIMProperty::GetValueType() const {
    return mvx_BIMAttribute_GetValueType(m_classID);
}
TBIM_VALUEFORMAT TBIMProperty::GetValueFormat() const {
    return mvx_BIMAttribute_GetValueFormat(m_classID);
}
std::unique_ptr<TBIMAttribute> TBIMProperty::GetAttribute() const {
    return adoptRef<TBIMAttribute>(mvx_BIMProperty_GetAttribute(m_classID));
}
std::unique_ptr<TBIMObject> TBIMProperty::GetObject() const {
    return adoptRef<TBIMObject>(mvx_BIMProperty_GetObject(m_classID));
}
bool TBIMProperty::IsAttributeSystemDefined() const {
    return asBool(mvx_BIMAttribute_IsSystemDefined(m_classID));
}
bool TBIMProperty::IsAssigned() const {
    // m_classID is the property's reference here, and NO_KEY with 0 fills the places where
    // TBIMObject passes a key's enum value and reference. The value methods below use the same
    // three arguments.
    return asBool(mvx_BIMObject_HasValue(m_classID, NO_KEY, 0));
}
void TBIMProperty::Clear() {
    // Removes the value instead of storing a 0 or an empty text, through the same function as
    // TBIMObject::TryRemoveValue.
    mvx_BIMObject_TryRemoveValue(m_classID, NO_KEY, 0);
}

int32_t TBIMProperty::GetInt32() const {
    return mvx_BIMObject_GetInt32(m_classID, NO_KEY, 0);
}
void TBIMProperty::SetInt32(int32_t Avalue) {
    // The two zeros have different jobs: the first is the empty reference half of the key, the
    // last is the remove flag for a plain store. SetInt32(7) passes NO_KEY, 0, 7, 0.
    mvx_BIMObject_SetInt32(m_classID, NO_KEY, 0, Avalue, 0);
}
int64_t TBIMProperty::GetInt64() const {
    return mvx_BIMObject_GetInt64(m_classID, NO_KEY, 0);
}
void TBIMProperty::SetInt64(int64_t Avalue) {
    mvx_BIMObject_SetInt64(m_classID, NO_KEY, 0, Avalue, 0);
}
float TBIMProperty::GetFloat32() const {
    return mvx_BIMObject_GetFloat32(m_classID, NO_KEY, 0);
}
void TBIMProperty::SetFloat32(float Avalue) {
    // The value is the last argument, since the float function takes no remove flag.
    mvx_BIMObject_SetFloat32(m_classID, NO_KEY, 0, Avalue);
}
double TBIMProperty::GetFloat64() const {
    return mvx_BIMObject_GetFloat64(m_classID, NO_KEY, 0);
}
void TBIMProperty::SetFloat64(double Avalue) {
    mvx_BIMObject_SetFloat64(m_classID, NO_KEY, 0, Avalue, 0);
}
std::string TBIMProperty::GetUString() const {
    return takeText16(mvx_BIMObject_GetUString(m_classID, NO_KEY, 0));
}
void TBIMProperty::SetUString(const std::string& Avalue) {
    // As in TBIMObject, the converted text must last until the engine has returned, so args is a
    // local of the method.
    TValueArgs args;
    mvx_BIMObject_SetUString(m_classID, NO_KEY, 0, args.text16(Avalue), 0);
}
std::string TBIMProperty::GetLocation() const {
    return takeText16(mvx_BIMObject_GetLocation(m_classID, NO_KEY, 0));
}
void TBIMProperty::SetLocation(const std::string& Avalue) {
    TValueArgs args;
    mvx_BIMObject_SetLocation(m_classID, NO_KEY, 0, args.text16(Avalue), 0);
}
bool TBIMProperty::GetBool() const {
    return asBool(mvx_BIMObject_GetBool(m_classID, NO_KEY, 0));
}
void TBIMProperty::SetBool(bool Avalue) {
    // SetBool(true) passes NO_KEY, 0, 1, 0: the 1 is the value and the 0 after it the remove flag.
    mvx_BIMObject_SetBool(m_classID, NO_KEY, 0, flag(Avalue), 0);
}
TSystemTime TBIMProperty::GetDateTime() const {
    return takeDateTime(mvx_BIMObject_GetDateTime(m_classID, NO_KEY, 0));
}
void TBIMProperty::SetDateTime(const TSystemTime& Atime) {
    TValueArgs args;
    // Nothing follows the time, because this engine function has no remove flag either.
    mvx_BIMObject_SetDateTime(m_classID, NO_KEY, 0, args.dateTime(Atime));
}

bool TBIMProperty::IsReferenceValid() const {
    return asBool(mvx_BIMObject_IsReferenceValid(m_classID, NO_KEY, 0));
}
TGUID TBIMProperty::GetReferenceID() const {
    return takeGuid(mvx_BIMObject_GetReferenceID(m_classID, NO_KEY, 0));
}
std::unique_ptr<TBIMObject> TBIMProperty::GetReference() const {
    return adoptRef<TBIMObject>(mvx_BIMObject_GetReference(m_classID, NO_KEY, 0));
}
std::unique_ptr<TBIMObject> TBIMProperty::TryGetReference() const {
    // The same as GetReference. Unlike TBIMObject::TryGetReference there is no separate found
    // answer, so the returned pointer is all the caller can test.
    return GetReference();
}
void TBIMProperty::SetReference(const TBIMObject* Avalue) {
    // Avalue is passed by reference alone and stays with the caller.
    mvx_BIMObject_SetReference(m_classID, NO_KEY, 0, refOf(Avalue));
}

std::unique_ptr<TBIMIterator_BIMObject> TBIMProperty::GetFriends() const {
    return adoptRef<TBIMIterator_BIMObject>(mvx_BIMObject_GetFriends(m_classID, NO_KEY, 0));
}
void TBIMProperty::SetFriends(const TBIMAttribute* AreferenceAttribute) {
    // The first NO_KEY with 0 means the property's own attribute. In the second pair NO_KEY says
    // just that there is no enum, and the reference after it names the attribute; the two pairs
    // must not be swapped.
    mvx_BIMObject_SetFriends(m_classID, NO_KEY, 0, NO_KEY, refOf(AreferenceAttribute));
}

// --- TBIMHelper -------------------------------------------------------------------------------

std::string TBIMHelper::GetPredefinedFamilyID(TBIM_FAMILY Afamily) {
    // Needs no storage or object, as the enum value is the sole input.
    return takeText16(mvx_BIMHelper_GetPredefinedFamilyID(Afamily));
}

std::string TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE Aattribute) {
    return takeText16(mvx_BIMHelper_GetPredefinedAttributeID(Aattribute));
}

std::string TBIMHelper::GetPredefinedAttributeName(TBIM_ATTRIBUTE Aattribute) {
    // The name is asked for separately from the ID. Calls that take an attribute ID, such as
    // TBIMObject::HasSetableAttribute, need the text from GetPredefinedAttributeID instead.
    return takeText16(mvx_BIMHelper_GetPredefinedAttributeName(Aattribute));
}

void TBIMHelper::RegisterAllFamilies(const TBIMStorage* Astorage) {
    // Although it sits in the helper, this is a storage function of the engine: the storage's
    // reference takes the first place, where a TBIMStorage method would pass m_classID.
    mvx_BIMStorage_RegisterAllFamilies(refOf(Astorage));
}

} // namespace vx
