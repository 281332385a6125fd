// The C interface of the BIM storages: engine objects over BimStore, one lock per storage.

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "morvex/Arrays.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/bim/BimStore.h"
#include "morvex/bim/BimVocabulary.h"
#include "morvex/bim/MorvexBim.h"

using namespace vx;
using namespace vx::morvex;

namespace {

// One open storage, shared by every engine object that refers into it.
struct TBimShared {
    std::mutex lock;
    std::unique_ptr<BimStore> store;
    // The references handed out, by (class, row, row), so that the same item comes back
    // with the same reference while anyone holds it.
    std::map<std::tuple<int32_t, int64_t, int64_t>, int64_t> handedOut;
};
using TShared = std::shared_ptr<TBimShared>;

// Every BIM engine object: its storage, up to two rows (object and attribute or family) and
// the id text of the family or attribute it names.
class TMvxBim : public TMvxObject {
public:
    TMvxBim(int32_t Atag, TShared Ashared, int64_t Arow, int64_t Arow2, std::string Aid)
        : TMvxObject(Atag), shared(std::move(Ashared)), row(Arow), row2(Arow2), id(std::move(Aid)) {}
    const TShared shared;
    const int64_t row;
    const int64_t row2;
    const std::string id;
};

class TMvxBimIterator : public TMvxObject {
public:
    TMvxBimIterator(int32_t Atag, int32_t AitemTag, TShared Ashared, std::vector<int64_t> Arows,
                    int64_t Aowner)
        : TMvxObject(Atag), itemTag(AitemTag), shared(std::move(Ashared)), rows(std::move(Arows)),
          owner(Aowner) {}
    const int32_t itemTag;
    const TShared shared;
    const std::vector<int64_t> rows;
    const int64_t owner; // the object of components and properties
    std::mutex lock;
    size_t position = 0; // 1-based; 0 before the first item
};

std::shared_ptr<TMvxBim> bimOf(MvxRef Aref, int32_t Atag) {
    return THandleTable::instance().get<TMvxBim>(Aref, Atag);
}

void reportFailure(const std::string& Awhat, const BimStore& Astore) {
    logMessage(5, Awhat + ": " + Astore.lastError());
}

// Hands out the engine object of an item, the same reference while one is alive. Called
// with the storage locked.
int64_t handOut(const TShared& Ashared, int32_t Atag, int64_t Arow, int64_t Arow2 = 0, std::string Aid = {}) {
    if (Arow == 0 && Atag != MVX_CLASS_TBIMStorage) {
        return 0;
    }
    int64_t& ref = Ashared->handedOut[{Atag, Arow, Arow2}];
    if (ref != 0 && THandleTable::instance().addRef(ref)) {
        return ref;
    }
    ref = newRef<TMvxBim>(Atag, Ashared, Arow, Arow2, std::move(Aid));
    return ref;
}

int64_t handOutObject(const TShared& Ashared, int64_t Arow) {
    return handOut(Ashared, MVX_CLASS_TBIMObject, Arow);
}

int64_t handOutFamily(const TShared& Ashared, int64_t Arow) {
    return Arow == 0 ? 0
                     : handOut(Ashared, MVX_CLASS_TBIMFamily, Arow, 0, Ashared->store->familyInfo(Arow).id);
}

int64_t handOutAttribute(const TShared& Ashared, int64_t Arow) {
    const BimAttributeInfo* info = Arow == 0 ? nullptr : Ashared->store->attributeInfo(Arow);
    return info == nullptr ? 0 : handOut(Ashared, MVX_CLASS_TBIMAttribute, Arow, 0, info->id);
}

int64_t handOutProperty(const TShared& Ashared, int64_t Aobject, int64_t Aattribute) {
    const BimAttributeInfo* info = Ashared->store->attributeInfo(Aattribute);
    return info == nullptr ? 0 : handOut(Ashared, MVX_CLASS_TBIMProperty, Aobject, Aattribute, info->id);
}

int64_t newIterator(int32_t Atag, int32_t AitemTag, const TShared& Ashared, std::vector<int64_t> Arows,
                    int64_t Aowner = 0) {
    return newRef<TMvxBimIterator>(Atag, AitemTag, Ashared, std::move(Arows), Aowner);
}

// The id text a (enumeration, reference) pair names: a predefined ordinal, a text handle or
// a BIM object of class AbimTag; "" for none.
std::string keyOf(uint32_t Aenum, MvxRef Aref, int32_t AbimTag, bool Afamily) {
    if (Aref == 0) {
        return std::string(Afamily ? bimFamilyId(Aenum) : bimAttribute(Aenum).id);
    }
    if (auto item = bimOf(Aref, AbimTag)) {
        return item->id;
    }
    return text16Utf8(Aref);
}
std::string attributeKey(uint32_t Aenum, MvxRef Aref) {
    return keyOf(Aenum, Aref, MVX_CLASS_TBIMAttribute, false);
}
std::string familyKey(uint32_t Aenum, MvxRef Aref) {
    return keyOf(Aenum, Aref, MVX_CLASS_TBIMFamily, true);
}

TGUID guidOf(MvxRef Aref) {
    TGUID guid = GUID_NULL;
    if (auto value = valueOf<TMvxGuid>(Aref)) {
        std::memcpy(&guid, value->value.bytes, sizeof(guid));
    }
    return guid;
}

int64_t newGuid(const TGUID& Aguid) {
    TMvxGuidBytes bytes;
    std::memcpy(bytes.bytes, &Aguid, sizeof(Aguid));
    return newRef<TMvxGuid>(bytes);
}

// The storage, object row and attribute id an export works on: a BIM object with an
// attribute pair, or a property.
struct TTarget {
    TShared shared;
    int64_t object = 0;
    std::string attribute;
    explicit operator bool() const { return shared != nullptr && object != 0; }
};

TTarget targetOf(MvxRef Aobject, uint32_t Aenum, MvxRef Aattribute) {
    auto item = std::dynamic_pointer_cast<TMvxBim>(THandleTable::instance().find(Aobject));
    if (!item) {
        return {};
    }
    if (item->classTag() == MVX_CLASS_TBIMProperty) {
        return {item->shared, item->row, item->id};
    }
    if (item->classTag() != MVX_CLASS_TBIMObject) {
        return {};
    }
    return {item->shared, item->row, attributeKey(Aenum, Aattribute)};
}

// Runs Awork(store, target) with the storage locked; Afallback when the target is none.
template <class R, class F>
R onTarget(MvxRef Aobject, uint32_t Aenum, MvxRef Aattribute, R Afallback, F Awork) {
    TTarget target = targetOf(Aobject, Aenum, Aattribute);
    if (!target) {
        return Afallback;
    }
    std::lock_guard guard(target.shared->lock);
    return Awork(*target.shared->store, target);
}

BimValue valueAt(MvxRef Aobject, uint32_t Aenum, MvxRef Aattribute) {
    return onTarget(Aobject, Aenum, Aattribute, BimValue(), [](BimStore& Astore, const TTarget& Atarget) {
        BimValue value;
        Astore.getValue(Atarget.object, Atarget.attribute, value);
        return value;
    });
}

// A value of the requested type, or that type's default where the stored one differs.
BimValue typedValueAt(MvxRef Aobject, uint32_t Aenum, MvxRef Aattribute, uint32_t Atype) {
    BimValue value = valueAt(Aobject, Aenum, Aattribute);
    return value.type == Atype ? value : BimValue::defaultOf(Atype);
}

void store(MvxRef Aobject, uint32_t Aenum, MvxRef Aattribute, const BimValue& Avalue, bool AremoveIfDefault) {
    onTarget(Aobject, Aenum, Aattribute, 0, [&](BimStore& Astore, const TTarget& Atarget) {
        const bool stored = AremoveIfDefault
                                ? Astore.setOrRemoveIfDefault(Atarget.object, Atarget.attribute, Avalue)
                                : Astore.setValue(Atarget.object, Atarget.attribute, Avalue);
        if (!stored) {
            reportFailure("BIM value \"" + Atarget.attribute + "\" not stored", Astore);
        }
        return 0;
    });
}

// Runs Awork(shared, item) on a BIM engine object of class Atag with its storage locked.
template <class R, class F>
R onItem(MvxRef Aref, int32_t Atag, R Afallback, F Awork) {
    auto item = bimOf(Aref, Atag);
    if (!item) {
        return Afallback;
    }
    std::lock_guard guard(item->shared->lock);
    return Awork(item->shared, *item);
}

std::string locationPath(MvxRef Alocation) {
    return resolvedPathOf(Alocation);
}

MvxRef openManager(std::unique_ptr<BimStore> Astore) {
    auto shared = std::make_shared<TBimShared>();
    shared->store = std::move(Astore);
    return newRef<TMvxBim>(MVX_CLASS_TBIMStorageManager, std::move(shared), 0, 0, std::string());
}

void fillTextArray(MvxRef* AaimLines, const std::vector<std::string>& Alines) {
    auto array = valueOf<TMvxArrayUString>(*AaimLines);
    if (!array) {
        replaceSlot(AaimLines, newRef<TMvxArrayUString>());
        array = valueOf<TMvxArrayUString>(*AaimLines);
    }
    array->clear();
    for (const std::string& line : Alines) {
        array->add(line);
    }
}

template <bool (BimStore::*Save)(const std::string&)>
int32_t saveTo(MvxRef Amanager, MvxRef Afile) {
    const std::string path = locationPath(Afile);
    return onItem(Amanager, MVX_CLASS_TBIMStorageManager, 0, [&](const TShared& Ashared, const TMvxBim&) {
        if ((*Ashared->store.*Save)(path)) {
            return 1;
        }
        reportFailure("BIM storage not written to \"" + path + "\"", *Ashared->store);
        return 0;
    });
}

// Runs Awork(info) on the definition of an attribute or of a property's attribute.
template <class R, class F>
R onAttribute(MvxRef Aref, R Afallback, F Awork) {
    auto item = std::dynamic_pointer_cast<TMvxBim>(THandleTable::instance().find(Aref));
    if (!item ||
        (item->classTag() != MVX_CLASS_TBIMAttribute && item->classTag() != MVX_CLASS_TBIMProperty)) {
        return Afallback;
    }
    std::lock_guard guard(item->shared->lock);
    const int64_t row = item->classTag() == MVX_CLASS_TBIMAttribute ? item->row : item->row2;
    const BimAttributeInfo* info = item->shared->store->attributeInfo(row);
    return info == nullptr ? Afallback : Awork(*info, item->shared);
}
} // namespace

extern "C" {

// --- Storage managers ---------------------------------------------------------------------

MvxRef mvx_BIMStorageManager_GetTemporary(void) {
    std::string error;
    auto store = BimStore::openTemporary(error);
    if (!store) {
        logMessage(5, error);
        return 0;
    }
    return openManager(std::move(store));
}

MvxRef mvx_BIMStorageManager_Get(int32_t* AaimFileExists, MvxRef Afile) {
    bool existed = false;
    std::string error;
    auto store = BimStore::open(locationPath(Afile), existed, error);
    if (AaimFileExists != nullptr) {
        *AaimFileExists = existed ? 1 : 0;
    }
    if (!store) {
        logMessage(5, error);
        return 0;
    }
    return openManager(std::move(store));
}

MvxRef mvx_BIMStorageManager_GetLocation(MvxRef Amanager) {
    return onItem(
        Amanager, MVX_CLASS_TBIMStorageManager, MvxRef(0), [](const TShared& Ashared, const TMvxBim&) {
            return Ashared->store->isTemporary() ? MvxRef(0) : newRef<TMvxLocation>(Ashared->store->path());
        });
}

MvxRef mvx_BIMStorageManager_GetStorage(MvxRef Amanager) {
    return onItem(
        Amanager, MVX_CLASS_TBIMStorageManager, MvxRef(0),
        [](const TShared& Ashared, const TMvxBim&) { return handOut(Ashared, MVX_CLASS_TBIMStorage, 0); });
}

int32_t mvx_BIMStorageManager_TrySave(MvxRef Amanager) {
    return onItem(Amanager, MVX_CLASS_TBIMStorageManager, 0, [](const TShared& Ashared, const TMvxBim&) {
        if (Ashared->store->save()) {
            return 1;
        }
        reportFailure("BIM storage \"" + Ashared->store->path() + "\" not saved", *Ashared->store);
        return 0;
    });
}

int32_t mvx_BIMStorageManager_TrySaveWhole(MvxRef Amanager) {
    return onItem(Amanager, MVX_CLASS_TBIMStorageManager, 0, [](const TShared& Ashared, const TMvxBim&) {
        if (Ashared->store->saveWhole()) {
            return 1;
        }
        reportFailure("BIM storage \"" + Ashared->store->path() + "\" not written whole into its file",
                      *Ashared->store);
        return 0;
    });
}

int32_t mvx_BIMStorageManager_TrySaveExternal(MvxRef Amanager, MvxRef AexternalFile) {
    return saveTo<&BimStore::saveExternal>(Amanager, AexternalFile);
}

int32_t mvx_BIMStorageManager_TrySaveAsXML(MvxRef Amanager, MvxRef Afile) {
    return saveTo<&BimStore::saveAsXml>(Amanager, Afile);
}

int32_t mvx_BIMStorageManager_TryMap(MvxRef Amanager, MvxRef AmapFile) {
    return saveTo<&BimStore::map>(Amanager, AmapFile);
}

void mvx_BIMStorageManager_Reset(MvxRef Amanager, int32_t AremoveFiles) {
    onItem(Amanager, MVX_CLASS_TBIMStorageManager, 0, [&](const TShared& Ashared, const TMvxBim&) {
        if (!Ashared->store->reset(AremoveFiles != 0)) {
            reportFailure("BIM storage \"" + Ashared->store->path() + "\" not emptied", *Ashared->store);
        }
        return 0;
    });
}

int32_t mvx_BIMStorageManager_HasBIMObject(MvxRef Amanager, MvxRef AobjectID) {
    const TGUID id = guidOf(AobjectID);
    return onItem(Amanager, MVX_CLASS_TBIMStorageManager, 0, [&](const TShared& Ashared, const TMvxBim&) {
        return Ashared->store->objectByForeignId(id) != 0 ? 1 : 0;
    });
}

MvxRef mvx_BIMStorageManager_TryGetBIMObject(MvxRef Amanager, MvxRef AobjectID) {
    const TGUID id = guidOf(AobjectID);
    return onItem(Amanager, MVX_CLASS_TBIMStorageManager, MvxRef(0),
                  [&](const TShared& Ashared, const TMvxBim&) {
                      return handOutObject(Ashared, Ashared->store->objectByForeignId(id));
                  });
}

MvxRef mvx_BIMStorageManager_CreateBIMObject(MvxRef Amanager, MvxRef AobjectID) {
    const TGUID id = guidOf(AobjectID);
    return onItem(Amanager, MVX_CLASS_TBIMStorageManager, MvxRef(0),
                  [&](const TShared& Ashared, const TMvxBim&) {
                      return handOutObject(Ashared, Ashared->store->createObject({}, &id));
                  });
}

void mvx_BIMStorageManager_RemoveBIMObject(MvxRef Amanager, MvxRef AbimObject) {
    auto object = bimOf(AbimObject, MVX_CLASS_TBIMObject);
    onItem(Amanager, MVX_CLASS_TBIMStorageManager, 0, [&](const TShared& Ashared, const TMvxBim&) {
        if (object && object->shared == Ashared) {
            Ashared->store->removeObject(object->row);
        }
        return 0;
    });
}

// --- Storages --------------------------------------------------------------------------------

int32_t mvx_BIMStorage_HasObjectByID(MvxRef Astorage, MvxRef Aid) {
    const TGUID id = guidOf(Aid);
    return onItem(Astorage, MVX_CLASS_TBIMStorage, 0, [&](const TShared& Ashared, const TMvxBim&) {
        return Ashared->store->objectByGuid(id) != 0 ? 1 : 0;
    });
}

MvxRef mvx_BIMStorage_TryGetObjectByID(MvxRef Astorage, MvxRef Aid) {
    const TGUID id = guidOf(Aid);
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return handOutObject(Ashared, Ashared->store->objectByGuid(id));
    });
}

MvxRef mvx_BIMStorage_CreateObject(MvxRef Astorage) {
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return handOutObject(Ashared, Ashared->store->createObject());
    });
}

MvxRef mvx_BIMStorage_CreateObjectOfFamily(MvxRef Astorage, uint32_t Afamily, MvxRef Aname) {
    const std::string family(bimFamilyId(Afamily));
    const std::string name = text16Utf8(Aname);
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        BimStore& store = *Ashared->store;
        const int64_t object = family.empty() ? 0 : store.createObject(name);
        if (object != 0 && !store.addFamily(object, family)) {
            store.removeObject(object);
            return MvxRef(0);
        }
        return handOutObject(Ashared, object);
    });
}

MvxRef mvx_BIMStorage_TryGetObjectByFamilyIDAndName(MvxRef Astorage, uint32_t Afamily, MvxRef Aname) {
    const std::string family(bimFamilyId(Afamily));
    const std::string name = text16Utf8(Aname);
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return handOutObject(Ashared, Ashared->store->objectByFamilyAndName(family, name));
    });
}

MvxRef mvx_BIMStorage_GetObjectsByFamily(MvxRef Astorage, uint32_t Afamily) {
    const std::string family(bimFamilyId(Afamily));
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return newIterator(MVX_CLASS_TBIMIterator_Object, MVX_CLASS_TBIMObject, Ashared,
                           Ashared->store->objectsByFamily(family));
    });
}

MvxRef mvx_BIMStorage_TryGetOrCreateBIMObject_ApplicationSpecific(MvxRef Astorage, MvxRef Aname,
                                                                  MvxRef Achangeset) {
    const std::string name = text16Utf8(Aname);
    const std::string changeset = text16Utf8(Achangeset);
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return handOutObject(Ashared, Ashared->store->applicationObject(name, changeset));
    });
}

MvxRef mvx_BIMStorage_TryGetOrCreateFirstBIMObject_ProjectRange(MvxRef Astorage, double AstationFrom,
                                                                double AstationTo) {
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return handOutObject(Ashared, Ashared->store->projectRangeObject(AstationFrom, AstationTo));
    });
}

void mvx_BIMStorage_AddObject(MvxRef Astorage, MvxRef AnewObject) {
    auto storage = bimOf(Astorage, MVX_CLASS_TBIMStorage);
    auto object = bimOf(AnewObject, MVX_CLASS_TBIMObject);
    if (!storage || !object || storage->shared == object->shared) {
        return; // an object of this storage is here already
    }
    std::scoped_lock guard(storage->shared->lock, object->shared->lock);
    BimStore& store = *storage->shared->store;
    if (store.copyObject(*object->shared->store, object->row) == 0) {
        reportFailure("BIM object not copied", store);
    }
}

MvxRef mvx_BIMStorage_GetFamily(MvxRef Astorage, MvxRef Aid) {
    const std::string id = text16Utf8(Aid);
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return handOutFamily(Ashared, Ashared->store->familyRow(id, false));
    });
}

MvxRef mvx_BIMStorage_GetAllFamilies(MvxRef Astorage) {
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return newIterator(MVX_CLASS_TBIMIterator_Family, MVX_CLASS_TBIMFamily, Ashared,
                           Ashared->store->allFamilies());
    });
}

int32_t mvx_BIMStorage_IsBasisFamily(MvxRef /*Astorage*/, MvxRef Afamily) {
    // The base family is the one every element carries.
    auto family = bimOf(Afamily, MVX_CLASS_TBIMFamily);
    return family && family->id == bimFamilyId(uint32_t(BimFamilyOrdinal::BASE)) ? 1 : 0;
}

MvxRef mvx_BIMStorage_GetAttribute(MvxRef Astorage, MvxRef AattributeID, uint32_t AvalueType,
                                   uint32_t AvalueFormat) {
    const std::string id = text16Utf8(AattributeID);
    return onItem(Astorage, MVX_CLASS_TBIMStorage, MvxRef(0), [&](const TShared& Ashared, const TMvxBim&) {
        return handOutAttribute(Ashared, Ashared->store->defineAttribute(id, AvalueType, AvalueFormat));
    });
}

void mvx_BIMStorage_TryRemoveObject(MvxRef Astorage, MvxRef Aobject) {
    auto object = bimOf(Aobject, MVX_CLASS_TBIMObject);
    const TGUID id = object ? GUID_NULL : guidOf(Aobject);
    onItem(Astorage, MVX_CLASS_TBIMStorage, 0, [&](const TShared& Ashared, const TMvxBim&) {
        BimStore& store = *Ashared->store;
        if (object) {
            if (object->shared == Ashared) {
                store.removeObject(object->row);
            }
        } else if (id != GUID_NULL) {
            store.removeObject(store.objectByGuid(id));
        }
        return 0;
    });
}

void mvx_BIMStorage_TryRemoveFamily(MvxRef Astorage, uint32_t AfamilyEnum, MvxRef Afamily) {
    const std::string id = familyKey(AfamilyEnum, Afamily);
    onItem(Astorage, MVX_CLASS_TBIMStorage, 0,
           [&](const TShared& Ashared, const TMvxBim&) { return Ashared->store->removeFamily(id); });
}

void mvx_BIMStorage_TryRemoveAttribute(MvxRef Astorage, uint32_t AattributeEnum, MvxRef Aattribute) {
    const std::string id = attributeKey(AattributeEnum, Aattribute);
    onItem(Astorage, MVX_CLASS_TBIMStorage, 0,
           [&](const TShared& Ashared, const TMvxBim&) { return Ashared->store->removeAttribute(id); });
}

void mvx_BIMStorage_RegisterAllFamilies(MvxRef Astorage) {
    onItem(Astorage, MVX_CLASS_TBIMStorage, 0, [&](const TShared& Ashared, const TMvxBim&) {
        if (!Ashared->store->registerAllFamilies()) {
            reportFailure("BIM families not registered", *Ashared->store);
        }
        return 0;
    });
}

// --- Objects ----------------------------------------------------------------------------------

MvxRef mvx_BIMObject_GetID(MvxRef Aobject) {
    const TGUID id =
        onItem(Aobject, MVX_CLASS_TBIMObject, GUID_NULL, [](const TShared& Ashared, const TMvxBim& Aitem) {
            return Ashared->store->objectGuid(Aitem.row);
        });
    return newGuid(id);
}

MvxRef mvx_BIMObject_GetStorage(MvxRef Aobject) {
    return onItem(Aobject, MVX_CLASS_TBIMObject, MvxRef(0), [](const TShared& Ashared, const TMvxBim&) {
        return handOut(Ashared, MVX_CLASS_TBIMStorage, 0);
    });
}

MvxRef mvx_BIMObject_GetGenericName(MvxRef Aobject) {
    return newText16(onItem(
        Aobject, MVX_CLASS_TBIMObject, std::string(),
        [](const TShared& Ashared, const TMvxBim& Aitem) { return Ashared->store->genericName(Aitem.row); }));
}

int32_t mvx_BIMObject_HasFamily(MvxRef Aobject, uint32_t AfamilyEnum, MvxRef Afamily) {
    const std::string family = familyKey(AfamilyEnum, Afamily);
    return onItem(Aobject, MVX_CLASS_TBIMObject, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->hasFamily(Aitem.row, family) ? 1 : 0;
    });
}

void mvx_BIMObject_AddFamily(MvxRef Aobject, uint32_t AfamilyEnum, MvxRef Afamily) {
    const std::string family = familyKey(AfamilyEnum, Afamily);
    onItem(Aobject, MVX_CLASS_TBIMObject, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->addFamily(Aitem.row, family);
    });
}

MvxRef mvx_BIMObject_AddAndGetFamily(MvxRef Aobject, uint32_t AfamilyEnum) {
    const std::string family(bimFamilyId(AfamilyEnum));
    return onItem(
        Aobject, MVX_CLASS_TBIMObject, MvxRef(0), [&](const TShared& Ashared, const TMvxBim& Aitem) {
            BimStore& store = *Ashared->store;
            return store.addFamily(Aitem.row, family) ? handOutFamily(Ashared, store.familyRow(family, false))
                                                      : 0;
        });
}

void mvx_BIMObject_TryRemoveFamily(MvxRef Aobject, uint32_t AfamilyEnum, MvxRef Afamily,
                                   int32_t AremoveValues) {
    const std::string family = familyKey(AfamilyEnum, Afamily);
    onItem(Aobject, MVX_CLASS_TBIMObject, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->removeObjectFamily(Aitem.row, family, AremoveValues != 0);
    });
}

void mvx_BIMObject_AddFamily_BASE(MvxRef Aobject, MvxRef Aname, MvxRef Ainfo) {
    mvx_BIMObject_AddFamily(Aobject, uint32_t(BimFamilyOrdinal::BASE), 0);
    mvx_BIMObject_SetUString(Aobject, uint32_t(BimAttributeOrdinal::BASE_NAME), 0, Aname, 1);
    mvx_BIMObject_SetUString(Aobject, uint32_t(BimAttributeOrdinal::BASE_INFO), 0, Ainfo, 1);
}

void mvx_BIMObject_TryRemoveFamilyValues(MvxRef Aobject, uint32_t AfamilyEnum) {
    const std::string family(bimFamilyId(AfamilyEnum));
    onItem(Aobject, MVX_CLASS_TBIMObject, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->removeFamilyValues(Aitem.row, family);
    });
}

MvxRef mvx_BIMObject_GetComponents(MvxRef Aobject) {
    return onItem(Aobject, MVX_CLASS_TBIMObject, MvxRef(0), [](const TShared& Ashared, const TMvxBim& Aitem) {
        return newIterator(MVX_CLASS_TBIMIterator_Component, MVX_CLASS_TBIMComponent, Ashared,
                           Ashared->store->objectFamilies(Aitem.row), Aitem.row);
    });
}

MvxRef mvx_BIMObject_GetAllAssignedProperties(MvxRef Aobject) {
    return onItem(Aobject, MVX_CLASS_TBIMObject, MvxRef(0), [](const TShared& Ashared, const TMvxBim& Aitem) {
        return newIterator(MVX_CLASS_TBIMIterator_Property, MVX_CLASS_TBIMProperty, Ashared,
                           Ashared->store->assignedAttributes(Aitem.row), Aitem.row);
    });
}

MvxRef mvx_BIMObject_GetAllAssignedPropertiesWithoutFamily(MvxRef Aobject) {
    return onItem(Aobject, MVX_CLASS_TBIMObject, MvxRef(0), [](const TShared& Ashared, const TMvxBim& Aitem) {
        return newIterator(MVX_CLASS_TBIMIterator_Property, MVX_CLASS_TBIMProperty, Ashared,
                           Ashared->store->assignedAttributesWithoutFamily(Aitem.row), Aitem.row);
    });
}

int32_t mvx_BIMObject_HasSetableAttribute(MvxRef Aobject, MvxRef AattributeID) {
    const std::string id = text16Utf8(AattributeID);
    return onItem(Aobject, MVX_CLASS_TBIMObject, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->hasSettableAttribute(Aitem.row, id) ? 1 : 0;
    });
}

int32_t mvx_BIMObject_CanAddNewAttribute(MvxRef Aobject, MvxRef AattributeID, uint32_t AvalueType,
                                         const uint32_t* AvalueFormat) {
    const std::string id = text16Utf8(AattributeID);
    return onItem(Aobject, MVX_CLASS_TBIMObject, 0, [&](const TShared& Ashared, const TMvxBim&) {
        return Ashared->store->canAddAttribute(id, AvalueType, AvalueFormat) ? 1 : 0;
    });
}

int32_t mvx_BIMObject_HasValue(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return onTarget(Aobject, AattributeEnum, Aattribute, 0, [](BimStore& Astore, const TTarget& Atarget) {
        return Astore.hasValue(Atarget.object, Atarget.attribute) ? 1 : 0;
    });
}

void mvx_BIMObject_TryRemoveValue(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    onTarget(Aobject, AattributeEnum, Aattribute, 0, [](BimStore& Astore, const TTarget& Atarget) {
        return Astore.removeValue(Atarget.object, Atarget.attribute);
    });
}

void mvx_BIMObject_TryRemoveAllValues(MvxRef Aobject) {
    onItem(Aobject, MVX_CLASS_TBIMObject, 0, [](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->removeAllValues(Aitem.row);
    });
}

int32_t mvx_BIMObject_GetInt32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return int32_t(typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_INT32).asInt());
}

int64_t mvx_BIMObject_GetInt64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_INT64).asInt();
}

float mvx_BIMObject_GetFloat32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return float(typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_FLOAT32).asDouble());
}

double mvx_BIMObject_GetFloat64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_FLOAT64).asDouble();
}

MvxRef mvx_BIMObject_GetUString(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return newText16(typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_USTRING).asText());
}

MvxRef mvx_BIMObject_GetLocation(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return newText16(typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_LOCATION).asText());
}

int32_t mvx_BIMObject_GetBool(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_BOOL).asInt() != 0 ? 1 : 0;
}

MvxRef mvx_BIMObject_GetDateTime(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    const BimSystemTime time = typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_DATETIME).asTime();
    const MvxSystemTime record{time.year, time.month,  time.dayOfWeek, time.day,
                               time.hour, time.minute, time.second,    time.milliseconds};
    return mvx_DateTime_Create(&record);
}

MvxRef mvx_BIMObject_GetReference(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return onTarget(
        Aobject, AattributeEnum, Aattribute, MvxRef(0), [](BimStore& Astore, const TTarget& Atarget) {
            return handOutObject(Atarget.shared, Astore.referencedObject(Atarget.object, Atarget.attribute));
        });
}

void mvx_BIMObject_SetInt32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, int32_t Avalue,
                            int32_t AremoveIfDefault) {
    store(Aobject, AattributeEnum, Aattribute, BimValue::int32(Avalue), AremoveIfDefault != 0);
}

void mvx_BIMObject_SetInt64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, int64_t Avalue,
                            int32_t AremoveIfDefault) {
    store(Aobject, AattributeEnum, Aattribute, BimValue::int64(Avalue), AremoveIfDefault != 0);
}

void mvx_BIMObject_SetFloat32(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, float Avalue) {
    store(Aobject, AattributeEnum, Aattribute, BimValue::float32(Avalue), false);
}

void mvx_BIMObject_SetFloat64(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, double Avalue,
                              int32_t AremoveIfDefault) {
    store(Aobject, AattributeEnum, Aattribute, BimValue::float64(Avalue), AremoveIfDefault != 0);
}

void mvx_BIMObject_SetUString(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, MvxRef Avalue16,
                              int32_t AremoveIfDefault) {
    store(Aobject, AattributeEnum, Aattribute, BimValue::text(text16Utf8(Avalue16)), AremoveIfDefault != 0);
}

void mvx_BIMObject_SetLocation(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, MvxRef Avalue16,
                               int32_t AremoveIfDefault) {
    store(Aobject, AattributeEnum, Aattribute, BimValue::location(text16Utf8(Avalue16)),
          AremoveIfDefault != 0);
}

void mvx_BIMObject_SetBool(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute, int32_t Avalue,
                           int32_t AremoveIfDefault) {
    store(Aobject, AattributeEnum, Aattribute, BimValue::boolean(Avalue != 0), AremoveIfDefault != 0);
}

void mvx_BIMObject_SetDateTime(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute,
                               MvxRef AvalueTime) {
    MvxSystemTime record{};
    mvx_DateTime_Read(AvalueTime, &record);
    const BimSystemTime time{record.year, record.month,  record.dayOfWeek, record.day,
                             record.hour, record.minute, record.second,    record.milliseconds};
    store(Aobject, AattributeEnum, Aattribute, BimValue::dateTime(time), false);
}

void mvx_BIMObject_SetReference(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute,
                                MvxRef AvalueObject) {
    TGUID target = GUID_NULL;
    if (auto referenced = bimOf(AvalueObject, MVX_CLASS_TBIMObject)) {
        std::lock_guard guard(referenced->shared->lock);
        target = referenced->shared->store->objectGuid(referenced->row);
    }
    store(Aobject, AattributeEnum, Aattribute, BimValue::reference(target), true);
}

int32_t mvx_BIMObject_IsReferenceValid(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return onTarget(Aobject, AattributeEnum, Aattribute, 0, [](BimStore& Astore, const TTarget& Atarget) {
        return Astore.referencedObject(Atarget.object, Atarget.attribute) != 0 ? 1 : 0;
    });
}

MvxRef mvx_BIMObject_GetReferenceID(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    return newGuid(typedValueAt(Aobject, AattributeEnum, Aattribute, BIM_TYPE_REFERENCE).asGuid());
}

int32_t mvx_BIMObject_TryGetReference(MvxRef* AaimObject, MvxRef Aobject, uint32_t AattributeEnum,
                                      MvxRef Aattribute) {
    const MvxRef found = mvx_BIMObject_GetReference(Aobject, AattributeEnum, Aattribute);
    if (AaimObject != nullptr) {
        replaceSlot(AaimObject, found);
    } else {
        mvx_Release(found);
    }
    return found != 0 ? 1 : 0;
}

int32_t mvx_BIMObject_TryGetMultiLineFirstLine(MvxRef* AaimFirstLine16, MvxRef Aobject,
                                               uint32_t AattributeEnum) {
    std::vector<std::string> lines;
    const bool found =
        onTarget(Aobject, AattributeEnum, 0, false, [&](BimStore& Astore, const TTarget& Atarget) {
            return Astore.multiLine(Atarget.object, Atarget.attribute, lines);
        });
    if (found && AaimFirstLine16 != nullptr) {
        replaceSlot(AaimFirstLine16, newText16(lines.front()));
    }
    return found ? 1 : 0;
}

int32_t mvx_BIMObject_TryGetMultiLine(MvxRef* AaimLines, MvxRef Aobject, uint32_t AattributeEnum) {
    std::vector<std::string> lines;
    const bool found =
        onTarget(Aobject, AattributeEnum, 0, false, [&](BimStore& Astore, const TTarget& Atarget) {
            return Astore.multiLine(Atarget.object, Atarget.attribute, lines);
        });
    if (found && AaimLines != nullptr) {
        fillTextArray(AaimLines, lines);
    }
    return found ? 1 : 0;
}

void mvx_BIMObject_AddLineToMultiLine(MvxRef* AaimLines, MvxRef Aobject, uint32_t AattributeEnum,
                                      MvxRef AnewLine16) {
    const std::string line = text16Utf8(AnewLine16);
    std::vector<std::string> lines;
    const bool added =
        onTarget(Aobject, AattributeEnum, 0, false, [&](BimStore& Astore, const TTarget& Atarget) {
            return Astore.addLine(Atarget.object, Atarget.attribute, line, lines);
        });
    if (added && AaimLines != nullptr) {
        fillTextArray(AaimLines, lines);
    }
}

MvxRef mvx_BIMObject_GetFriends(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute) {
    TTarget target = targetOf(Aobject, AattributeEnum, Aattribute);
    if (!target) {
        return 0;
    }
    std::lock_guard guard(target.shared->lock);
    return newIterator(MVX_CLASS_TBIMIterator_Object, MVX_CLASS_TBIMObject, target.shared,
                       target.shared->store->tableMembers(target.object, target.attribute));
}

void mvx_BIMObject_SetFriends(MvxRef Aobject, uint32_t AattributeEnum, MvxRef Aattribute,
                              uint32_t AreferenceEnum, MvxRef AreferenceAttribute) {
    const std::string reference = attributeKey(AreferenceEnum, AreferenceAttribute);
    onTarget(Aobject, AattributeEnum, Aattribute, 0, [&](BimStore& Astore, const TTarget& Atarget) {
        if (!Astore.setTable(Atarget.object, Atarget.attribute, reference)) {
            reportFailure("BIM table \"" + Atarget.attribute + "\" not declared", Astore);
        }
        return 0;
    });
}

// --- Families, components, attributes, properties -------------------------------------------

MvxRef mvx_BIMFamily_GetID(MvxRef Afamily) {
    auto family = bimOf(Afamily, MVX_CLASS_TBIMFamily);
    return newText16(family ? family->id : std::string());
}

MvxRef mvx_BIMFamily_GetName(MvxRef Afamily) {
    return newText16(onItem(Afamily, MVX_CLASS_TBIMFamily, std::string(),
                            [](const TShared& Ashared, const TMvxBim& Aitem) {
                                return Ashared->store->familyInfo(Aitem.row).name;
                            }));
}

int32_t mvx_BIMFamily_IsSystemDefined(MvxRef Afamily) {
    return onItem(Afamily, MVX_CLASS_TBIMFamily, 0, [](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->familyInfo(Aitem.row).system ? 1 : 0;
    });
}

int32_t mvx_BIMFamily_HasAttribute(MvxRef Afamily, MvxRef Aid) {
    const std::string id = text16Utf8(Aid);
    return onItem(Afamily, MVX_CLASS_TBIMFamily, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        const BimAttributeInfo* info = Ashared->store->attributeInfo(Ashared->store->attributeRow(id));
        return info != nullptr && info->family == Aitem.row ? 1 : 0;
    });
}

int32_t mvx_BIMFamily_GetNumAttributes(MvxRef Afamily) {
    return onItem(Afamily, MVX_CLASS_TBIMFamily, 0, [](const TShared& Ashared, const TMvxBim& Aitem) {
        return int32_t(Ashared->store->familyAttributes(Aitem.row).size());
    });
}

MvxRef mvx_BIMFamily_GetAllAttributes(MvxRef Afamily) {
    return onItem(Afamily, MVX_CLASS_TBIMFamily, MvxRef(0), [](const TShared& Ashared, const TMvxBim& Aitem) {
        return newIterator(MVX_CLASS_TBIMIterator_Attribute, MVX_CLASS_TBIMAttribute, Ashared,
                           Ashared->store->familyAttributes(Aitem.row));
    });
}

int32_t mvx_BIMFamily_TryAddAttribute(MvxRef Afamily, MvxRef AattributeID, uint32_t AvalueType,
                                      uint32_t AvalueFormat) {
    const std::string id = text16Utf8(AattributeID);
    return onItem(Afamily, MVX_CLASS_TBIMFamily, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        return Ashared->store->addFamilyAttribute(Aitem.row, id, AvalueType, AvalueFormat) ? 1 : 0;
    });
}

void mvx_BIMFamily_TryRemoveAttribute(MvxRef Afamily, uint32_t AattributeEnum, MvxRef Aattribute) {
    const std::string id = attributeKey(AattributeEnum, Aattribute);
    onItem(Afamily, MVX_CLASS_TBIMFamily, 0, [&](const TShared& Ashared, const TMvxBim& Aitem) {
        const BimAttributeInfo* info = Ashared->store->attributeInfo(Ashared->store->attributeRow(id));
        return info != nullptr && info->family == Aitem.row && Ashared->store->removeAttribute(id);
    });
}

MvxRef mvx_BIMComponent_GetProperties(MvxRef Acomponent) {
    return onItem(
        Acomponent, MVX_CLASS_TBIMComponent, MvxRef(0), [](const TShared& Ashared, const TMvxBim& Aitem) {
            return newIterator(MVX_CLASS_TBIMIterator_Property, MVX_CLASS_TBIMProperty, Ashared,
                               Ashared->store->assignedAttributesOfFamily(Aitem.row, Aitem.row2), Aitem.row);
        });
}

MvxRef mvx_BIMComponent_GetObject(MvxRef Acomponent) {
    return onItem(
        Acomponent, MVX_CLASS_TBIMComponent, MvxRef(0),
        [](const TShared& Ashared, const TMvxBim& Aitem) { return handOutObject(Ashared, Aitem.row); });
}

MvxRef mvx_BIMComponent_GetFamily(MvxRef Acomponent) {
    return onItem(
        Acomponent, MVX_CLASS_TBIMComponent, MvxRef(0),
        [](const TShared& Ashared, const TMvxBim& Aitem) { return handOutFamily(Ashared, Aitem.row2); });
}

MvxRef mvx_BIMAttribute_GetID(MvxRef Aattribute) {
    return newText16(onAttribute(Aattribute, std::string(),
                                 [](const BimAttributeInfo& Ainfo, const TShared&) { return Ainfo.id; }));
}

MvxRef mvx_BIMAttribute_GetName(MvxRef Aattribute) {
    return newText16(onAttribute(Aattribute, std::string(),
                                 [](const BimAttributeInfo& Ainfo, const TShared&) { return Ainfo.name; }));
}

uint32_t mvx_BIMAttribute_GetValueType(MvxRef Aattribute) {
    return onAttribute(Aattribute, 0u,
                       [](const BimAttributeInfo& Ainfo, const TShared&) { return Ainfo.valueType; });
}

uint32_t mvx_BIMAttribute_GetValueFormat(MvxRef Aattribute) {
    return onAttribute(Aattribute, 0u,
                       [](const BimAttributeInfo& Ainfo, const TShared&) { return Ainfo.valueFormat; });
}

MvxRef mvx_BIMAttribute_TryGetReferencedFamily(MvxRef /*Aattribute*/) {
    // References are not restricted to objects of one family here.
    return 0;
}

int32_t mvx_BIMAttribute_IsSystemDefined(MvxRef Aattribute) {
    return onAttribute(Aattribute, 0,
                       [](const BimAttributeInfo& Ainfo, const TShared&) { return Ainfo.system ? 1 : 0; });
}

MvxRef mvx_BIMProperty_GetAttribute(MvxRef Aproperty) {
    return onItem(
        Aproperty, MVX_CLASS_TBIMProperty, MvxRef(0),
        [](const TShared& Ashared, const TMvxBim& Aitem) { return handOutAttribute(Ashared, Aitem.row2); });
}

MvxRef mvx_BIMProperty_GetObject(MvxRef Aproperty) {
    return onItem(
        Aproperty, MVX_CLASS_TBIMProperty, MvxRef(0),
        [](const TShared& Ashared, const TMvxBim& Aitem) { return handOutObject(Ashared, Aitem.row); });
}

// --- Iterators ---------------------------------------------------------------------------------

int32_t mvx_BIMIterator_GetNext(MvxRef Aiterator) {
    auto iterator = std::dynamic_pointer_cast<TMvxBimIterator>(THandleTable::instance().find(Aiterator));
    if (!iterator) {
        return 0;
    }
    std::lock_guard guard(iterator->lock);
    if (iterator->position >= iterator->rows.size()) {
        iterator->position = iterator->rows.size() + 1; // past the end
        return 0;
    }
    ++iterator->position;
    return 1;
}

MvxRef mvx_BIMIterator_Current(MvxRef Aiterator) {
    auto iterator = std::dynamic_pointer_cast<TMvxBimIterator>(THandleTable::instance().find(Aiterator));
    if (!iterator) {
        return 0;
    }
    size_t position = 0;
    {
        std::lock_guard guard(iterator->lock);
        position = iterator->position;
    }
    if (position == 0 || position > iterator->rows.size()) {
        return 0;
    }
    const int64_t row = iterator->rows[position - 1];
    const TShared& shared = iterator->shared;
    std::lock_guard guard(shared->lock);
    switch (iterator->itemTag) {
    case MVX_CLASS_TBIMObject:
        return handOutObject(shared, row);
    case MVX_CLASS_TBIMFamily:
        return handOutFamily(shared, row);
    case MVX_CLASS_TBIMAttribute:
        return handOutAttribute(shared, row);
    case MVX_CLASS_TBIMProperty:
        return handOutProperty(shared, iterator->owner, row);
    case MVX_CLASS_TBIMComponent:
        return handOut(shared, MVX_CLASS_TBIMComponent, iterator->owner, row);
    default:
        return 0;
    }
}

void mvx_BIMIterator_Restart(MvxRef Aiterator) {
    auto iterator = std::dynamic_pointer_cast<TMvxBimIterator>(THandleTable::instance().find(Aiterator));
    if (iterator) {
        std::lock_guard guard(iterator->lock);
        iterator->position = 0;
    }
}

// --- Vocabulary --------------------------------------------------------------------------------

MvxRef mvx_BIMHelper_GetPredefinedFamilyID(uint32_t Afamily) {
    return newText16(std::string(bimFamilyId(Afamily)));
}

MvxRef mvx_BIMHelper_GetPredefinedAttributeID(uint32_t Aattribute) {
    return newText16(std::string(bimAttribute(Aattribute).id));
}

MvxRef mvx_BIMHelper_GetPredefinedAttributeName(uint32_t Aattribute) {
    return newText16(std::string(bimAttribute(Aattribute).name));
}

} // extern "C"
