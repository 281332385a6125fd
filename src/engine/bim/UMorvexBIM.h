#pragma once

// The binding of the engine's BIM storages: a storage with its file, its objects with
// families and typed values, references and tables of referring objects, attribute
// definitions, properties (one value of one object) and iterators over all of them.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/UMorvexFrame.h"
#include "engine/bim/UMorvexBIMEnums.h"
#include "engine/binding/values.h"
#include "morvex/bim/MorvexBim.h"
#include "platform/Guid.h"

namespace vx {

class TBIMStorage;
class TBIMObject;
class TBIMFamily;
class TBIMAttribute;
class TBIMProperty;
class TBIMComponent;

// An attribute or a family named one of three ways: a predefined member, an id text, or an
// engine object (nil names nothing). A text travels as a value handle that lives as long as
// the key.
template <class TEnum, class TItem>
class TBIMKey {
public:
    TBIMKey(TEnum Aenum) : m_enum(Aenum) {}
    TBIMKey(const std::string& Aid) : m_enum(MVX_BIM_NO_ENUM), m_ref(m_args.text16(Aid)) {}
    TBIMKey(const char* Aid) : TBIMKey(std::string(Aid)) {}
    TBIMKey(const TItem* Aitem) : m_enum(MVX_BIM_NO_ENUM), m_ref(refOf(Aitem)) {}

    uint32_t enumValue() const { return m_enum; }
    int64_t ref() const { return m_ref; }

private:
    TValueArgs m_args;
    uint32_t m_enum;
    int64_t m_ref = 0;
};

using TBIMAttributeKey = TBIMKey<TBIM_ATTRIBUTE, TBIMAttribute>;
using TBIMFamilyKey = TBIMKey<TBIM_FAMILY, TBIMFamily>;

// Walks a list: before the first item until GetNext; Current gives a new wrapper of the
// item (nil where there is none).
template <class T>
class TBIMIterator : public TMorvexObject<TBIMIterator<T>> {
public:
    TBIMIterator(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject<TBIMIterator<T>>(Akey, AclassID) {}
    bool GetNext() { return asBool(mvx_BIMIterator_GetNext(this->m_classID)); }
    std::unique_ptr<T> Current() const { return adoptRef<T>(mvx_BIMIterator_Current(this->m_classID)); }
    void Restart() { mvx_BIMIterator_Restart(this->m_classID); }
};

using TBIMIterator_BIMObject = TBIMIterator<TBIMObject>;
using TBIMIterator_BIMComponent = TBIMIterator<TBIMComponent>;
using TBIMIterator_BIMProperty = TBIMIterator<TBIMProperty>;
using TBIMIterator_BIMAttribute = TBIMIterator<TBIMAttribute>;
using TBIMIterator_BIMFamily = TBIMIterator<TBIMFamily>;

class TBIMStorageManager : public TMorvexObject<TBIMStorageManager> {
public:
    TBIMStorageManager(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}

    class Factory {
    public:
        Factory() = delete;
        // A storage without a file.
        static std::unique_ptr<TBIMStorageManager> GetTemporary();
        // The storage of Afile, made where the file does not exist; nil where the file
        // cannot be opened as a storage (the engine log says why).
        static std::unique_ptr<TBIMStorageManager> Get(bool& aimFileExists, const TLocation* Afile);
    };

    std::unique_ptr<TLocation> GetLocation() const;
    std::unique_ptr<TBIMStorage> GetStorage() const;
    bool TrySave();
    // Saves and writes the whole storage into its file, so that the file alone is the
    // storage (no journal beside it); the file is read back to check it.
    bool TrySaveWhole();
    bool TrySaveExternal(const TLocation* AexternalFile);
    bool TrySaveAsXML(const TLocation* Afile);
    bool TryMap(const TLocation* AmapFile);
    void Reset(bool AremoveFiles);
    // By the GUID of the program object the BIM object stands for.
    bool HasBIMObject(const TGUID& AobjectID) const;
    std::unique_ptr<TBIMObject> TryGetBIMObject(const TGUID& AobjectID) const;
    std::unique_ptr<TBIMObject> CreateBIMObject(const TGUID& AobjectID);
    void RemoveBIMObject(const TBIMObject* AbimObject);
};

class TBIMStorage : public TMorvexObject<TBIMStorage> {
public:
    TBIMStorage(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}

    bool HasObjectByID(const TGUID& Aid) const;
    std::unique_ptr<TBIMObject> TryGetObjectByID(const TGUID& Aid) const;
    std::unique_ptr<TBIMObject> CreateObject();
    std::unique_ptr<TBIMObject> CreateObject(TBIM_FAMILY Afamily, const std::string& Aname);
    std::unique_ptr<TBIMObject> TryGetObjectByFamilyIDAndName(TBIM_FAMILY AfamilyEnum,
                                                              const std::string& Aname) const;
    std::unique_ptr<TBIMIterator_BIMObject> GetObjectsByFamily(TBIM_FAMILY AfamilyEnum) const;
    std::unique_ptr<TBIMObject> TryGetOrCreateBIMObject_ApplicationSpecific(const std::string& Aname,
                                                                            const std::string& Achangeset);
    std::unique_ptr<TBIMObject> TryGetOrCreateFirstBIMObject_ProjectRange(double AstationFrom,
                                                                          double AstationTo);
    void AddObject(const TBIMObject* AnewObject);
    std::unique_ptr<TBIMFamily> GetFamily(const std::string& Aid) const;
    std::unique_ptr<TBIMIterator_BIMFamily> GetAllFamilies() const;
    bool IsBasisFamily(const TBIMFamily* Afamily) const;
    std::unique_ptr<TBIMAttribute> GetAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType,
                                                TBIM_VALUEFORMAT AvalueFormat);
    void TryRemoveObject(const TBIMObject* Aobject);
    void TryRemoveObject(const TGUID& AobjectID);
    void TryRemoveFamily(const TBIMFamilyKey& Afamily);
    void TryRemoveAttribute(const TBIMAttributeKey& Aattribute);
};

class TBIMObject : public TMorvexObject<TBIMObject> {
public:
    TBIMObject(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}

    TGUID GetID() const;
    std::unique_ptr<TBIMStorage> GetStorage() const;
    std::string GetGenericName() const;

    bool HasFamily(const TBIMFamilyKey& Afamily) const;
    void AddFamily(const TBIMFamilyKey& Afamily);
    std::unique_ptr<TBIMFamily> AddAndGetFamily(TBIM_FAMILY AfamilyEnum);
    void TryRemoveFamily(const TBIMFamilyKey& Afamily, bool AremoveValues);
    void AddFamily_BASE(const std::string& Aname, const std::string& Ainfo);
    void TryRemoveFamilyValues(TBIM_FAMILY AfamilyEnum);
    std::unique_ptr<TBIMIterator_BIMComponent> GetComponents() const;
    std::unique_ptr<TBIMIterator_BIMProperty> GetAllAssignedProperties() const;
    std::unique_ptr<TBIMIterator_BIMProperty> GetAllAssignedPropertiesWithoutFamily() const;

    bool HasSetableAttribute(const std::string& AattributeID) const;
    bool CanAddNewAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType) const;
    bool CanAddNewAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType,
                            TBIM_VALUEFORMAT AvalueFormat) const;
    bool HasValue(const TBIMAttributeKey& Aattribute) const;
    void TryRemoveValue(const TBIMAttributeKey& Aattribute);
    void TryRemoveAllValues();

    // Typed values. A getter of a missing value, or of one of another type, gives the
    // type's default; a setter of another type than the attribute's stores nothing.
    int32_t GetInt32(const TBIMAttributeKey& Aattribute) const;
    int64_t GetInt64(const TBIMAttributeKey& Aattribute) const;
    float GetFloat32(const TBIMAttributeKey& Aattribute) const;
    double GetFloat64(const TBIMAttributeKey& Aattribute) const;
    std::string GetUString(const TBIMAttributeKey& Aattribute) const;
    std::string GetLocation(const TBIMAttributeKey& Aattribute) const;
    bool GetBool(const TBIMAttributeKey& Aattribute) const;
    TSystemTime GetDateTime(const TBIMAttributeKey& Aattribute) const;
    std::unique_ptr<TBIMObject> GetReference(const TBIMAttributeKey& Aattribute) const;
    void SetInt32(const TBIMAttributeKey& Aattribute, int32_t Avalue);
    void SetInt64(const TBIMAttributeKey& Aattribute, int64_t Avalue);
    void SetFloat32(const TBIMAttributeKey& Aattribute, float Avalue);
    void SetFloat64(const TBIMAttributeKey& Aattribute, double Avalue);
    void SetUString(const TBIMAttributeKey& Aattribute, const std::string& Avalue);
    void SetLocation(const TBIMAttributeKey& Aattribute, const std::string& Avalue);
    void SetBool(const TBIMAttributeKey& Aattribute, bool Avalue);
    void SetDateTime(const TBIMAttributeKey& Aattribute, const TSystemTime& Avalue);
    // A nil object removes the reference.
    void SetReference(const TBIMAttributeKey& Aattribute, const TBIMObject* Avalue);
    // The value, or no value where it equals the type's default (0, "", false, nil).
    void SetOrRemoveIfDefault_Int32(const TBIMAttributeKey& Aattribute, int32_t Avalue);
    void SetOrRemoveIfDefault_Int64(const TBIMAttributeKey& Aattribute, int64_t Avalue);
    void SetOrRemoveIfDefault_Float64(const TBIMAttributeKey& Aattribute, double Avalue);
    void SetOrRemoveIfDefault_UString(const TBIMAttributeKey& Aattribute, const std::string& Avalue);
    void SetOrRemoveIfDefault_Location(const TBIMAttributeKey& Aattribute, const std::string& Avalue);
    void SetOrRemoveIfDefault_Bool(const TBIMAttributeKey& Aattribute, bool Avalue);
    void SetOrRemoveIfDefault_Reference(const TBIMAttributeKey& Aattribute, const TBIMObject* Avalue);

    bool IsReferenceValid(const TBIMAttributeKey& Aattribute) const;
    TGUID GetReferenceID(const TBIMAttributeKey& Aattribute) const;
    bool TryGetReference(std::unique_ptr<TBIMObject>& aim, const TBIMAttributeKey& Aattribute) const;

    bool TryGetMultiLineFirstLine(std::string& aimFirstLine, TBIM_ATTRIBUTE AattributeEnum) const;
    bool TryGetMultiLine(std::unique_ptr<TArray_UString>& aimLines, TBIM_ATTRIBUTE AattributeEnum) const;
    void AddLineToMultiLine(std::unique_ptr<TArray_UString>& aimLines, TBIM_ATTRIBUTE AattributeEnum,
                            const std::string& AnewLine);

    // Tables: Aattribute lists every object whose AreferenceAttribute points here.
    std::unique_ptr<TBIMIterator_BIMObject> GetFriends(const TBIMAttributeKey& Aattribute) const;
    void SetFriends(const TBIMAttributeKey& Aattribute, const TBIMAttributeKey& AreferenceAttribute);
    void SetOrReset_Table(TBIM_ATTRIBUTE AattributeEnum, TBIM_ATTRIBUTE AreferenceAttributeEnum);
};

class TBIMFamily : public TMorvexObject<TBIMFamily> {
public:
    TBIMFamily(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}

    std::string GetID() const;
    std::string GetName() const;
    bool IsSystemDefined() const;
    bool HasAttribute(const std::string& Aid) const;
    int32_t GetNumAttributes() const;
    std::unique_ptr<TBIMIterator_BIMAttribute> GetAllAttributes() const;
    bool TryAddAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType,
                         TBIM_VALUEFORMAT AvalueFormat);
    void AddAttribute(const std::string& AattributeID, TBIM_VALUETYPE AvalueType,
                      TBIM_VALUEFORMAT AvalueFormat);
    void TryRemoveAttribute(const TBIMAttributeKey& Aattribute);
};

class TBIMComponent : public TMorvexObject<TBIMComponent> {
public:
    TBIMComponent(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}

    std::unique_ptr<TBIMIterator_BIMProperty> GetProperties() const;
    std::unique_ptr<TBIMObject> GetObject() const;
    std::unique_ptr<TBIMFamily> GetFamily() const;
};

class TBIMAttribute : public TMorvexObject<TBIMAttribute> {
public:
    TBIMAttribute(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}

    std::string GetID() const;
    std::string GetName() const;
    TBIM_VALUETYPE GetValueType() const;
    TBIM_VALUEFORMAT GetValueFormat() const;
    // Always nil: a reference may point to an object of any family.
    std::unique_ptr<TBIMFamily> TryGetReferencedFamily() const;
    bool IsSystemDefined() const;
};

// One attribute of one object, with the value the object holds for it.
class TBIMProperty : public TMorvexObject<TBIMProperty> {
public:
    TBIMProperty(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}

    std::string GetName() const;
    TBIM_VALUETYPE GetValueType() const;
    TBIM_VALUEFORMAT GetValueFormat() const;
    std::unique_ptr<TBIMAttribute> GetAttribute() const;
    std::unique_ptr<TBIMObject> GetObject() const;
    bool IsAttributeSystemDefined() const;
    bool IsAssigned() const;
    void Clear();

    int32_t GetInt32() const;
    void SetInt32(int32_t Avalue);
    int64_t GetInt64() const;
    void SetInt64(int64_t Avalue);
    float GetFloat32() const;
    void SetFloat32(float Avalue);
    double GetFloat64() const;
    void SetFloat64(double Avalue);
    std::string GetUString() const;
    void SetUString(const std::string& Avalue);
    std::string GetLocation() const;
    void SetLocation(const std::string& Avalue);
    bool GetBool() const;
    void SetBool(bool Avalue);
    TSystemTime GetDateTime() const;
    void SetDateTime(const TSystemTime& Atime);

    bool IsReferenceValid() const;
    TGUID GetReferenceID() const;
    std::unique_ptr<TBIMObject> GetReference() const;
    std::unique_ptr<TBIMObject> TryGetReference() const;
    void SetReference(const TBIMObject* Avalue);

    std::unique_ptr<TBIMIterator_BIMObject> GetFriends() const;
    void SetFriends(const TBIMAttribute* AreferenceAttribute);
};

// Looks up the vocabulary the engine ships with, by enumeration member.
class TBIMHelper {
public:
    TBIMHelper() = delete;
    static std::string GetPredefinedFamilyID(TBIM_FAMILY Afamily);
    static std::string GetPredefinedAttributeID(TBIM_ATTRIBUTE Aattribute);
    static std::string GetPredefinedAttributeName(TBIM_ATTRIBUTE Aattribute);
    // Makes every predefined family (with its attributes) known to Astorage.
    static void RegisterAllFamilies(const TBIMStorage* Astorage);
};

} // namespace vx
