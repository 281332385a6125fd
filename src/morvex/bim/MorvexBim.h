#pragma once

/* The engine library's BIM storages, in the conventions of morvex/morvex.h: opaque counted
 * references, value handles for texts (UTF-16) and GUIDs, 0 for none.
 *
 * Attributes are named by a pair (AattributeEnum, Aattribute): the ordinal of a predefined
 * attribute with Aattribute 0, or MVX_BIM_NO_ENUM with Aattribute a text handle (the id
 * text) or a BIM attribute reference. Families likewise, with a text handle or a BIM family
 * reference. A pair that names nothing finds nothing and changes nothing.
 *
 * Storages, objects, families and attributes keep their identity: the same one handed out
 * twice comes with the same reference. Failures to open or save are written to the engine
 * log at level 5. The class tags (MVX_CLASS_TBIMStorage, …) come from the binding catalogue's
 * tag table (src/engine/catalogue/bim.cat). */

#include "morvex/catalogue/bim_tags.h"
#include "morvex/morvex.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MVX_BIM_NO_ENUM 0xFFFFFFFFu

/* Storage managers: a storage with its file. Get opens the file or creates it; a file that
 * is not a sound storage of ours gives 0 and a log entry and is left as it is. */
MvxRef mvx_BIMStorageManager_GetTemporary(void);
MvxRef mvx_BIMStorageManager_Get(int32_t* AaimFileExists, MvxRef Afile);
MvxRef mvx_BIMStorageManager_GetLocation(MvxRef Amanager); /* 0 for a temporary storage */
MvxRef mvx_BIMStorageManager_GetStorage(MvxRef Amanager);
int32_t mvx_BIMStorageManager_TrySave(MvxRef Amanager);
/* Saves and writes the whole storage into its file, no journal beside it; checked by reading it back. */
int32_t mvx_BIMStorageManager_TrySaveWhole(MvxRef Amanager);
int32_t mvx_BIMStorageManager_TrySaveExternal(MvxRef Amanager, MvxRef AexternalFile);
int32_t mvx_BIMStorageManager_TrySaveAsXML(MvxRef Amanager, MvxRef Afile);
int32_t mvx_BIMStorageManager_TryMap(MvxRef Amanager, MvxRef AmapFile);
void mvx_BIMStorageManager_Reset(MvxRef Amanager, int32_t AremoveFiles);
/* By the GUID of the program object a BIM object stands for. */
int32_t mvx_BIMStorageManager_HasBIMObject(MvxRef Amanager, MvxRef AobjectID);
MvxRef mvx_BIMStorageManager_TryGetBIMObject(MvxRef Amanager, MvxRef AobjectID);
MvxRef mvx_BIMStorageManager_CreateBIMObject(MvxRef Amanager, MvxRef AobjectID);
void mvx_BIMStorageManager_RemoveBIMObject(MvxRef Amanager, MvxRef AbimObject);

/* Storages. */
int32_t mvx_BIMStorage_HasObjectByID(MvxRef Astorage, MvxRef Aid);
MvxRef mvx_BIMStorage_TryGetObjectByID(MvxRef Astorage, MvxRef Aid);
MvxRef mvx_BIMStorage_CreateObject(MvxRef Astorage);
MvxRef mvx_BIMStorage_CreateObjectOfFamily(MvxRef Astorage, uint32_t Afamily, MvxRef Aname);
MvxRef mvx_BIMStorage_TryGetObjectByFamilyIDAndName(MvxRef Astorage, uint32_t Afamily, MvxRef Aname);
MvxRef mvx_BIMStorage_GetObjectsByFamily(MvxRef Astorage, uint32_t Afamily);
MvxRef mvx_BIMStorage_TryGetOrCreateBIMObject_ApplicationSpecific(MvxRef Astorage, MvxRef Aname,
                                                                  MvxRef Achangeset);
MvxRef mvx_BIMStorage_TryGetOrCreateFirstBIMObject_ProjectRange(MvxRef Astorage, double AstationFrom,
                                                                double AstationTo);
void mvx_BIMStorage_AddObject(MvxRef Astorage, MvxRef AnewObject);
MvxRef mvx_BIMStorage_GetFamily(MvxRef Astorage, MvxRef Aid);
MvxRef mvx_BIMStorage_GetAllFamilies(MvxRef Astorage);
int32_t mvx_BIMStorage_IsBasisFamily(MvxRef Astorage, MvxRef Afamily);
MvxRef mvx_BIMStorage_GetAttribute(MvxRef Astorage, MvxRef AattributeID, uint32_t AvalueType,
                                   uint32_t AvalueFormat);
/* Aobject: a BIM object reference or a GUID handle. */
void mvx_BIMStorage_TryRemoveObject(MvxRef Astorage, MvxRef Aobject);
void mvx_BIMStorage_TryRemoveFamily(MvxRef Astorage, uint32_t AfamilyEnum, MvxRef Afamily);
void mvx_BIMStorage_TryRemoveAttribute(MvxRef Astorage, uint32_t AattributeEnum, MvxRef Aattribute);
/* Makes every predefined family (with its attributes) known to the storage. */
void mvx_BIMStorage_RegisterAllFamilies(MvxRef Astorage);

/* Objects: identity and families. */
MvxRef mvx_BIMObject_GetID(MvxRef Aobject); /* a GUID handle */
MvxRef mvx_BIMObject_GetStorage(MvxRef Aobject);
MvxRef mvx_BIMObject_GetGenericName(MvxRef Aobject);
int32_t mvx_BIMObject_HasFamily(MvxRef Aobject, uint32_t AfamilyEnum, MvxRef Afamily);
void mvx_BIMObject_AddFamily(MvxRef Aobject, uint32_t AfamilyEnum, MvxRef Afamily);
MvxRef mvx_BIMObject_AddAndGetFamily(MvxRef Aobject, uint32_t AfamilyEnum);
void mvx_BIMObject_TryRemoveFamily(MvxRef Aobject, uint32_t AfamilyEnum, MvxRef Afamily,
                                   int32_t AremoveValues);
void mvx_BIMObject_AddFamily_BASE(MvxRef Aobject, MvxRef Aname, MvxRef Ainfo);
void mvx_BIMObject_TryRemoveFamilyValues(MvxRef Aobject, uint32_t AfamilyEnum);
MvxRef mvx_BIMObject_GetComponents(MvxRef Aobject);
MvxRef mvx_BIMObject_GetAllAssignedProperties(MvxRef Aobject);
MvxRef mvx_BIMObject_GetAllAssignedPropertiesWithoutFamily(MvxRef Aobject);

/* Objects: attributes and values. A value of another type than the attribute's is not
 * stored; a getter of a missing or differently typed value gives the type's default. */
int32_t mvx_BIMObject_HasSetableAttribute(MvxRef Aobject, MvxRef AattributeID);
/* AvalueFormat: a pointer to the format to compare, or null for any. */
int32_t mvx_BIMObject_CanAddNewAttribute(MvxRef Aobject, MvxRef AattributeID, uint32_t AvalueType,
                                         const uint32_t* AvalueFormat);
int32_t mvx_BIMObject_HasValue(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
void mvx_BIMObject_TryRemoveValue(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
void mvx_BIMObject_TryRemoveAllValues(MvxRef Aobject);

int32_t mvx_BIMObject_GetInt32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
int64_t mvx_BIMObject_GetInt64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
float mvx_BIMObject_GetFloat32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
double mvx_BIMObject_GetFloat64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
MvxRef mvx_BIMObject_GetUString(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
MvxRef mvx_BIMObject_GetLocation(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
int32_t mvx_BIMObject_GetBool(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
MvxRef mvx_BIMObject_GetDateTime(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
MvxRef mvx_BIMObject_GetReference(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
/* Setters; with AremoveIfDefault nonzero a default value removes the stored one. */
void mvx_BIMObject_SetInt32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, int32_t Avalue,
                            int32_t AremoveIfDefault);
void mvx_BIMObject_SetInt64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, int64_t Avalue,
                            int32_t AremoveIfDefault);
void mvx_BIMObject_SetFloat32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, float Avalue);
void mvx_BIMObject_SetFloat64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, double Avalue,
                              int32_t AremoveIfDefault);
void mvx_BIMObject_SetUString(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, MvxRef Avalue16,
                              int32_t AremoveIfDefault);
void mvx_BIMObject_SetLocation(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, MvxRef Avalue16,
                               int32_t AremoveIfDefault);
void mvx_BIMObject_SetBool(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, int32_t Avalue,
                           int32_t AremoveIfDefault);
void mvx_BIMObject_SetDateTime(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, MvxRef AvalueTime);
/* A nil object (0) removes the reference. */
void mvx_BIMObject_SetReference(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute,
                                MvxRef AvalueObject);

int32_t mvx_BIMObject_IsReferenceValid(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
MvxRef mvx_BIMObject_GetReferenceID(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
int32_t mvx_BIMObject_TryGetReference(MvxRef* AaimObject, MvxRef Aobject, uint32_t AattributeEnum,
                                      MvxRef Aattribute);
int32_t mvx_BIMObject_TryGetMultiLineFirstLine(MvxRef* AaimFirstLine16, MvxRef Aobject,
                                               uint32_t AattributeEnum);
/* The lines go into the text array in the slot (replacing what it held). */
int32_t mvx_BIMObject_TryGetMultiLine(MvxRef* AaimLines, MvxRef Aobject, uint32_t AattributeEnum);
void mvx_BIMObject_AddLineToMultiLine(MvxRef* AaimLines, MvxRef Aobject, uint32_t AattributeEnum,
                                      MvxRef AnewLine16);

/* Tables of the objects whose reference attribute points to the owner. */
MvxRef mvx_BIMObject_GetFriends(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute);
void mvx_BIMObject_SetFriends(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute,
                              uint32_t AreferenceEnum, MvxRef AreferenceAttribute);

/* Families. */
MvxRef mvx_BIMFamily_GetID(MvxRef Afamily);
MvxRef mvx_BIMFamily_GetName(MvxRef Afamily);
int32_t mvx_BIMFamily_IsSystemDefined(MvxRef Afamily);
int32_t mvx_BIMFamily_HasAttribute(MvxRef Afamily, MvxRef Aid);
int32_t mvx_BIMFamily_GetNumAttributes(MvxRef Afamily);
MvxRef mvx_BIMFamily_GetAllAttributes(MvxRef Afamily);
int32_t mvx_BIMFamily_TryAddAttribute(MvxRef Afamily, MvxRef AattributeID, uint32_t AvalueType,
                                      uint32_t AvalueFormat);
void mvx_BIMFamily_TryRemoveAttribute(MvxRef Afamily, uint32_t AattributeEnum, MvxRef Aattribute);

/* Components: one family on one object. */
MvxRef mvx_BIMComponent_GetProperties(MvxRef Acomponent);
MvxRef mvx_BIMComponent_GetObject(MvxRef Acomponent);
MvxRef mvx_BIMComponent_GetFamily(MvxRef Acomponent);

/* Attribute definitions. */
MvxRef mvx_BIMAttribute_GetID(MvxRef Aattribute);
MvxRef mvx_BIMAttribute_GetName(MvxRef Aattribute);
uint32_t mvx_BIMAttribute_GetValueType(MvxRef Aattribute);
uint32_t mvx_BIMAttribute_GetValueFormat(MvxRef Aattribute);
MvxRef mvx_BIMAttribute_TryGetReferencedFamily(MvxRef Aattribute);
int32_t mvx_BIMAttribute_IsSystemDefined(MvxRef Aattribute);

/* Properties: one attribute of one object. Every export above that takes Aobject with an
 * attribute pair also takes a property as Aobject: it then works on the property's object
 * and attribute, and the pair is not read. */
MvxRef mvx_BIMProperty_GetAttribute(MvxRef Aproperty);
MvxRef mvx_BIMProperty_GetObject(MvxRef Aproperty);

/* Iterators: before the first item until GetNext; Current gives a new reference (0 when
 * there is no item at the position). */
int32_t mvx_BIMIterator_GetNext(MvxRef Aiterator);
MvxRef mvx_BIMIterator_Current(MvxRef Aiterator);
void mvx_BIMIterator_Restart(MvxRef Aiterator);

/* The predefined vocabulary: id texts and display names by ordinal (empty outside). */
MvxRef mvx_BIMHelper_GetPredefinedFamilyID(uint32_t Afamily);
MvxRef mvx_BIMHelper_GetPredefinedAttributeID(uint32_t Aattribute);
MvxRef mvx_BIMHelper_GetPredefinedAttributeName(uint32_t Aattribute);

#ifdef __cplusplus
}
#endif
