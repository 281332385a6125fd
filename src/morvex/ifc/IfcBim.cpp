// IFC objects written into BIM objects, and the statistic of what a model wrote.
//
// An IFC object writes its name (the base family), its object type and IFC id (the IFC
// family) and every plain value of its property sets as an attribute of the program's own
// named "<set>.<property>" (parts of complex properties "<set>.<property>.<part>"). Each
// object keeps a record of the last BIM object it filled; the file's statistic gathers the
// records of its tree in pre-order.

#include <algorithm>
#include <set>

#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/bim/BimStore.h"
#include "morvex/bim/BimVocabulary.h"
#include "morvex/bim/MorvexBim.h"
#include "morvex/catalogue/bim_tags.h"
#include "morvex/catalogue/ifc_services.h"
#include "morvex/catalogue/ifc_tags.h"
#include "morvex/ifc/IfcModel.h"

namespace vx::morvex {

namespace {

// How deep complex properties are followed (the writer stops at the same depth).
constexpr int kComplexDepth = 8;

// One assigned attribute as the statistic sees it: the text of its id and its value type, without
// the value itself. An attribute met in two families gives two entries that differ in their
// family.
struct TBimAttributeEntry {
    std::string name;
    uint32_t valueType;
    std::string family; // empty for an attribute of no family
};

// A snapshot by value that holds no handles, so it stays valid after the BIM object is released.
// The IFC type and the property sets are filled in by ifcObjectWriteBIM alone; an entry from
// bimStatisticAddObject leaves them empty.
struct TBimObjectEntry {
    std::string name;
    TGUID id;
    std::string objectType;
    std::string ifcObjectType;
    std::vector<TBimAttributeEntry> attributes;
    std::vector<std::string> families;
    std::vector<std::pair<std::string, std::vector<std::string>>> propertySets; // name, property names
};

// Plays two roles: the record an IFC object keeps of its last write, with one entry, and the
// merged statistic of a file. One lock guards both lists, and readers get copies, so no lock is
// held while callers work with handles.
class TMvxBimStatistic : public TMvxGenericObject {
public:
    TMvxBimStatistic() : TMvxGenericObject(MVX_CLASS_TBIMStorageStatistic) {}
    ~TMvxBimStatistic() override {
        // Gives back the references taken by addStorage, one per listed storage since duplicates
        // are refused there.
        for (int64_t storage : m_storages)
            mvx_Release(storage);
    }

    // Keeps a reference of its own to the storage, once.
    void addStorage(int64_t Astorage) {
        // The search and the insertion share one lock, so two threads can't both find the storage
        // absent and list it twice.
        std::lock_guard guard(m_entriesLock);
        if (Astorage == 0 || std::find(m_storages.begin(), m_storages.end(), Astorage) != m_storages.end())
            return;
        mvx_AddRef(Astorage);
        m_storages.push_back(Astorage);
    }
    void addEntry(TBimObjectEntry Aentry) {
        std::lock_guard guard(m_entriesLock);
        m_entries.push_back(std::move(Aentry));
    }
    // Copies the whole list. A reference into the statistic's own vector could dangle as soon as
    // another thread added an entry.
    std::vector<TBimObjectEntry> entries() const {
        std::lock_guard guard(m_entriesLock);
        return m_entries;
    }
    // The copied handles carry no references of their own. They are kept alive by the statistic,
    // so a caller has to hold it while using them.
    std::vector<int64_t> storages() const {
        std::lock_guard guard(m_entriesLock);
        return m_storages;
    }

private:
    mutable std::mutex m_entriesLock;
    std::vector<TBimObjectEntry> m_entries;
    std::vector<int64_t> m_storages;
};

// An empty pointer is how the functions below turn away a handle they can't use; a filled one
// keeps the statistic alive for the rest of the call.
std::shared_ptr<TMvxBimStatistic> statisticOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxBimStatistic>(Aref, MVX_CLASS_TBIMStorageStatistic);
}

// Takes over the reference passed in and releases it once the text is copied. That suits getters
// that return a new reference; a handle the caller still needs must not go through here.
std::string textOf(int64_t Atext) {
    std::string result = text16Utf8(Atext);
    mvx_Release(Atext);
    return result;
}

// Counts in order of first appearance.
template <class Key>
class TTally {
public:
    // A new key starts at 0, so ++tally[key] also works on first sight: the keys A, B, A give (A,
    // 2), (B, 1). The reference points into the vector and may dangle once another key is added,
    // so use it at once.
    int32_t& operator[](const Key& Akey) {
        auto it = std::find_if(m_items.begin(), m_items.end(),
                               [&](const auto& Aitem) { return Aitem.first == Akey; });
        if (it == m_items.end()) {
            m_items.emplace_back(Akey, 0);
            return m_items.back().second;
        }
        return it->second;
    }
    int32_t size() const { return static_cast<int32_t>(m_items.size()); }
    // Null for an index out of range, which lets the InfoAt functions leave their output slots
    // untouched. The pointer lives no longer than the tally.
    const std::pair<Key, int32_t>* at(int32_t Aindex) const {
        return Aindex >= 0 && Aindex < size() ? &m_items[size_t(Aindex)] : nullptr;
    }

private:
    std::vector<std::pair<Key, int32_t>> m_items;
};

// What a BIM object holds: its families and their values, then the values of no family.
void describeValues(int64_t AbimObject, TBimObjectEntry& Aentry) {
    // Walks the iterator to its end and releases it, so a freshly created one can be passed
    // straight in. The attributes are tagged with the given family.
    const auto takeProperties = [&](int64_t Aiterator, const std::string& Afamily) {
        while (mvx_BIMIterator_GetNext(Aiterator)) {
            const int64_t property = mvx_BIMIterator_Current(Aiterator);
            const int64_t attribute = mvx_BIMProperty_GetAttribute(property);
            Aentry.attributes.push_back({textOf(mvx_BIMAttribute_GetID(attribute)),
                                         mvx_BIMAttribute_GetValueType(attribute), Afamily});
            mvx_Release(attribute);
            mvx_Release(property);
        }
        mvx_Release(Aiterator);
    };
    const int64_t components = mvx_BIMObject_GetComponents(AbimObject);
    while (mvx_BIMIterator_GetNext(components)) {
        const int64_t component = mvx_BIMIterator_Current(components);
        const int64_t family = mvx_BIMComponent_GetFamily(component);
        // The family is noted before its properties are read, so a component without properties
        // still counts as a family, with no attributes.
        Aentry.families.push_back(textOf(mvx_BIMFamily_GetID(family)));
        mvx_Release(family);
        // The reference to the last family name stays valid during the call because the lambda
        // appends to the attributes and leaves the families alone.
        takeProperties(mvx_BIMComponent_GetProperties(component), Aentry.families.back());
        mvx_Release(component);
    }
    mvx_Release(components);
    // The empty family marks these values as belonging to none, which keeps them out of the counts
    // of the named families.
    takeProperties(mvx_BIMObject_GetAllAssignedPropertiesWithoutFamily(AbimObject), {});
}

TBimObjectEntry entryOf(int64_t AbimObject) {
    TBimObjectEntry entry;
    const int64_t id = mvx_BIMObject_GetID(AbimObject);
    entry.id = GUID_NULL;
    mvx_Guid_Read(id, &entry.id);
    mvx_Release(id);
    entry.objectType = textOf(mvx_BIMObject_GetGenericName(AbimObject));
    entry.name = entry.objectType;
    describeValues(AbimObject, entry);
    return entry;
}

// Sets one plain property as an attribute named Aid; complex ones part by part.
void writeProperty(int64_t AbimObject, const std::string& Aid, const TMvxGenericObject& Aproperty,
                   int Adepth) {
    const int64_t id = newText16(Aid);
    // The numbers are those the ifcProperty functions store under ValueType: 0 bool, 1 int32, 2
    // float64, 3 text and 4 complex. Complex has no case of its own and is handled by the default
    // branch, as is an unknown number, which writes nothing if it has no parts.
    switch (Aproperty.getInt("ValueType")) {
    case 0:
        mvx_BIMObject_SetBool(AbimObject, MVX_BIM_NO_ENUM, id, Aproperty.getInt("Bool") != 0, 0);
        break;
    case 1:
        mvx_BIMObject_SetInt32(AbimObject, MVX_BIM_NO_ENUM, id, int32_t(Aproperty.getInt("Int32")), 0);
        break;
    case 2:
        mvx_BIMObject_SetFloat64(AbimObject, MVX_BIM_NO_ENUM, id, Aproperty.getDouble("Float64"), 0);
        break;
    case 3: {
        const int64_t value = newText16(attrText(Aproperty, "UString"));
        mvx_BIMObject_SetUString(AbimObject, MVX_BIM_NO_ENUM, id, value, 0);
        mvx_Release(value);
        break;
    }
    default:
        // Properties directly in a set come in at depth 0, so parts down to depth 8 are written
        // and a complex property at depth 8 is not opened. The bound also ends the walk if a
        // property contains itself. A part Width of Size in the set Pset gets the id
        // "Pset.Size.Width".
        if (Adepth < kComplexDepth)
            for (int64_t part : Aproperty.children("Property"))
                if (auto p = genericOf(part))
                    writeProperty(AbimObject, Aid + "." + attrText(*p, "Name"), *p, Adepth + 1);
        break;
    }
    mvx_Release(id);
}

// Sets an attribute of the built-in vocabulary by its ordinal, with no id text. writeProperty does
// the opposite: it passes MVX_BIM_NO_ENUM and names the attribute by text.
void setText(int64_t AbimObject, BimAttributeOrdinal Aattribute, const std::string& Avalue) {
    const int64_t value = newText16(Avalue);
    mvx_BIMObject_SetUString(AbimObject, uint32_t(Aattribute), 0, value, 1);
    mvx_Release(value);
}

// Pre-order over the object tree, each object once; the records come as counted references.
void collect(const TMvxGenericObject& Aobject, std::set<const TMvxGenericObject*>& Aseen,
             std::vector<int64_t>& aimRecords) {
    // Stops at an object already visited, which covers both a child shared by two parents and a
    // tree that loops back on itself.
    if (!Aseen.insert(&Aobject).second)
        return;
    // The reference is counted and passes to the caller, who must release it. Objects not yet
    // written to BIM have no record and add nothing, but their children are still searched.
    if (const int64_t record = Aobject.getRef("BIMRecord"))
        aimRecords.push_back(record);
    for (int64_t child : Aobject.children("Child"))
        if (auto c = genericOf(child))
            collect(*c, Aseen, aimRecords);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeBimStatistic() {
    return std::make_shared<TMvxBimStatistic>();
}

// Writes families and texts first, then the property sets, and describes the BIM object last. The
// order matters because the record is read back from the BIM object, so it covers what the object
// holds at that moment, including values it had before the call.
void ifcObjectWriteBIM(int64_t Aself, int64_t AbimObject) {
    auto self = genericOf(Aself);
    if (!self || mvx_ClassOf(AbimObject) != MVX_CLASS_TBIMObject)
        return;
    const std::string name = attrText(*self, "Name");
    const std::string objectType = attrText(*self, "ObjectType");
    const int64_t nameText = newText16(name);
    const int64_t info = newText16({});
    mvx_BIMObject_AddFamily_BASE(AbimObject, nameText, info);
    mvx_Release(info);
    mvx_Release(nameText);
    mvx_BIMObject_AddFamily(AbimObject, uint32_t(BimFamilyOrdinal::IFC), 0);
    setText(AbimObject, BimAttributeOrdinal::IFC_OBJECT_TYPE, objectType);
    // The id is written in the compressed text form that IFC files use, not as a printed GUID.
    setText(AbimObject, BimAttributeOrdinal::IFC_OBJECT_ID, guidToGlobalId(attrGuid(*self, "Guid")));
    std::vector<std::pair<std::string, std::vector<std::string>>> propertySets;
    for (int64_t setRef : self->children("PropertySet")) {
        auto set = genericOf(setRef);
        if (!set)
            continue;
        const std::string setName = attrText(*set, "Name");
        std::vector<std::string> names;
        for (int64_t propertyRef : set->children("Property"))
            if (auto property = genericOf(propertyRef)) {
                // Just the top-level names are noted for the statistic. A complex property counts
                // as one name here, even though its parts become separate attributes.
                names.push_back(attrText(*property, "Name"));
                writeProperty(AbimObject, setName + "." + names.back(), *property, 0);
            }
        // A set without properties is recorded too, so it still counts as a property set of this
        // object.
        propertySets.emplace_back(setName, std::move(names));
    }
    // The object's record of what it wrote: one entry, with the storage it went to.
    TBimObjectEntry entry = entryOf(AbimObject);
    // Replaces the generic name that entryOf put in, and adds the IFC details that can't be read
    // from the BIM object's description.
    entry.name = name;
    entry.ifcObjectType = objectType;
    entry.propertySets = std::move(propertySets);
    const int64_t record = makeObject(MVX_CLASS_TBIMStorageStatistic);
    auto statistic = statisticOf(record);
    statistic->addEntry(std::move(entry));
    const int64_t storage = mvx_BIMObject_GetStorage(AbimObject);
    statistic->addStorage(storage);
    // The statistic took a reference of its own in addStorage, so the one from the getter is given
    // back.
    mvx_Release(storage);
    // Hands the record's reference to the object, so it isn't released here. Writing again puts a
    // new record under the same key, which is why a file's statistic sees just the last write of
    // an object.
    self->adoptRef("BIMRecord", record);
}

// Merges the records of the file's tree into a new statistic that the caller owns. The records
// stay with their objects, so the statistic can be asked for again after further writes.
MvxRef ifcFileBIMStatistic(MvxRef Aself) {
    auto self = genericOf(Aself);
    if (!self)
        return 0;
    std::set<const TMvxGenericObject*> seen;
    std::vector<int64_t> records;
    collect(*self, seen, records);
    if (records.empty())
        return 0; // nothing to release either
    const int64_t result = makeObject(MVX_CLASS_TBIMStorageStatistic);
    auto statistic = statisticOf(result);
    for (int64_t record : records) {
        if (auto one = statisticOf(record)) {
            // The loop runs over a copy, so moving its entries out leaves the record itself
            // intact.
            for (TBimObjectEntry& entry : one->entries())
                statistic->addEntry(std::move(entry));
            // Objects written to the same storage name it again in their records; addStorage keeps
            // it once.
            for (int64_t storage : one->storages())
                statistic->addStorage(storage);
        }
        // Gives back the reference that collect took, whether or not the handle turned out to be a
        // statistic.
        mvx_Release(record);
    }
    return result;
}

// Searches the storages in the order they were added and stops at the first that knows the id.
// With no match, or no storages at all, the statistic stays as it was. Adding the same object
// again appends another entry, and it is counted again.
void bimStatisticAddObject(MvxRef Aself, MvxRef AobjectID) {
    auto self = statisticOf(Aself);
    if (!self)
        return;
    for (int64_t storage : self->storages())
        if (const int64_t object = mvx_BIMStorage_TryGetObjectByID(storage, AobjectID)) {
            self->addEntry(entryOf(object));
            mvx_Release(object);
            return;
        }
}

int32_t bimStatisticNumObjectInfos(MvxRef Aself) {
    auto self = statisticOf(Aself);
    return self ? static_cast<int32_t>(self->entries().size()) : 0;
}

// With a bad handle or index the outputs keep their old contents. The three counts are optional
// and may be null.
void bimStatisticObjectInfoAt(MvxRef Aself, MvxRef* aimName, MvxRef* aimID, MvxRef* aimObjectType,
                              MvxRef* aimIfcObjectType, int32_t* aimNumAttributes, int32_t* aimNumFamilies,
                              int32_t* aimNumIfcPropertySets, int32_t Aindex) {
    auto self = statisticOf(Aself);
    if (!self)
        return;
    // Held in a named copy because the entry taken from it is a reference that must outlive the
    // calls below.
    const std::vector<TBimObjectEntry> entries = self->entries();
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(entries.size()))
        return;
    const TBimObjectEntry& entry = entries[size_t(Aindex)];
    replaceSlot(aimName, newText16(entry.name));
    replaceSlot(aimID, mvx_Guid_Create(&entry.id));
    replaceSlot(aimObjectType, newText16(entry.objectType));
    replaceSlot(aimIfcObjectType, newText16(entry.ifcObjectType));
    if (aimNumAttributes)
        *aimNumAttributes = static_cast<int32_t>(entry.attributes.size());
    if (aimNumFamilies)
        *aimNumFamilies = static_cast<int32_t>(entry.families.size());
    if (aimNumIfcPropertySets)
        *aimNumIfcPropertySets = static_cast<int32_t>(entry.propertySets.size());
}

namespace {

// Counts by IFC type or by BIM type. Entries without a type are gathered under the empty text, so
// the counts add up to the number of entries.
TTally<std::string> objectTypes(const TMvxBimStatistic& Astatistic, bool Aifc) {
    TTally<std::string> tally;
    for (const TBimObjectEntry& entry : Astatistic.entries())
        ++tally[Aifc ? entry.ifcObjectType : entry.objectType];
    return tally;
}

// The value type is part of the key, so one name used with two value types gives two separate
// lines.
TTally<std::pair<std::string, uint32_t>> attributeObjects(const TMvxBimStatistic& Astatistic) {
    TTally<std::pair<std::string, uint32_t>> tally;
    for (const TBimObjectEntry& entry : Astatistic.entries())
        for (const TBimAttributeEntry& attribute : entry.attributes)
            ++tally[{attribute.name, attribute.valueType}];
    return tally;
}

// Per family (or property set): the number of objects, and the distinct attributes seen in it.
struct TGroupTally {
    TTally<std::string> objects;
    std::vector<std::set<std::string>> attributes; // in the tally's order
    // Keeps the two lists parallel: the resize gives a new group its own empty set before the
    // names go in. Adding group G with {x, y} and then with {y, z} leaves 2 objects and 3
    // attributes.
    void add(const std::string& Agroup, const std::vector<std::string>& Aattributes) {
        ++objects[Agroup];
        attributes.resize(size_t(objects.size()));
        for (int32_t i = 0; i < objects.size(); ++i)
            if (objects.at(i)->first == Agroup)
                attributes[size_t(i)].insert(Aattributes.begin(), Aattributes.end());
    }
};

// Rebuilds the attributes of a family from the tag on each attribute, as the entry stores families
// and attributes in separate lists.
TGroupTally families(const TMvxBimStatistic& Astatistic) {
    TGroupTally tally;
    for (const TBimObjectEntry& entry : Astatistic.entries())
        for (const std::string& family : entry.families) {
            std::vector<std::string> names;
            for (const TBimAttributeEntry& attribute : entry.attributes)
                if (attribute.family == family)
                    names.push_back(attribute.name);
            tally.add(family, names);
        }
    return tally;
}

TGroupTally propertySets(const TMvxBimStatistic& Astatistic) {
    TGroupTally tally;
    for (const TBimObjectEntry& entry : Astatistic.entries())
        for (const auto& [name, properties] : entry.propertySets)
            tally.add(name, properties);
    return tally;
}

// Builds the full tally just to count its groups, with the same builder the matching InfoAt
// function uses, so the count and the valid indices agree.
template <class Tally>
int32_t sizeOf(MvxRef Aself, Tally (*Amake)(const TMvxBimStatistic&)) {
    auto self = statisticOf(Aself);
    return self ? Amake(*self).objects.size() : 0;
}

} // namespace

int32_t bimStatisticNumObjectTypeInfos(MvxRef Aself) {
    auto self = statisticOf(Aself);
    return self ? objectTypes(*self, false).size() : 0;
}

// The tally is rebuilt on each call. Entries are only appended and types keep the order of their
// first appearance, so an index still means the same type after objects are added, though its
// count may have grown.
void bimStatisticObjectTypeInfoAt(MvxRef Aself, MvxRef* aimObjectType, int32_t* aimNumObjects,
                                  int32_t Aindex) {
    auto self = statisticOf(Aself);
    if (!self)
        return;
    const auto tally = objectTypes(*self, false);
    if (const auto* item = tally.at(Aindex)) {
        replaceSlot(aimObjectType, newText16(item->first));
        if (aimNumObjects)
            *aimNumObjects = item->second;
    }
}

int32_t bimStatisticNumIfcObjectTypeInfos(MvxRef Aself) {
    auto self = statisticOf(Aself);
    return self ? objectTypes(*self, true).size() : 0;
}

void bimStatisticIfcObjectTypeInfoAt(MvxRef Aself, MvxRef* aimIfcObjectType, int32_t* aimNumObjects,
                                     int32_t Aindex) {
    auto self = statisticOf(Aself);
    if (!self)
        return;
    const auto tally = objectTypes(*self, true);
    if (const auto* item = tally.at(Aindex)) {
        replaceSlot(aimIfcObjectType, newText16(item->first));
        if (aimNumObjects)
            *aimNumObjects = item->second;
    }
}

int32_t bimStatisticNumAttributeInfos(MvxRef Aself) {
    auto self = statisticOf(Aself);
    return self ? attributeObjects(*self).size() : 0;
}

// Name and value type come from the key of the tally and together identify the line.
void bimStatisticAttributeInfoAt(MvxRef Aself, MvxRef* aimName, uint32_t* aimValueType,
                                 int32_t* aimNumObjects, int32_t Aindex) {
    auto self = statisticOf(Aself);
    if (!self)
        return;
    const auto tally = attributeObjects(*self);
    if (const auto* item = tally.at(Aindex)) {
        replaceSlot(aimName, newText16(item->first.first));
        if (aimValueType)
            *aimValueType = item->first.second;
        if (aimNumObjects)
            *aimNumObjects = item->second;
    }
}

namespace {

// One index serves both lists because add keeps them the same length; at has checked it before the
// attributes are read.
void groupInfoAt(const TGroupTally& Atally, MvxRef* aimName, int32_t* aimNumAttributes,
                 int32_t* aimNumObjects, int32_t Aindex) {
    if (const auto* item = Atally.objects.at(Aindex)) {
        replaceSlot(aimName, newText16(item->first));
        if (aimNumAttributes)
            *aimNumAttributes = static_cast<int32_t>(Atally.attributes[size_t(Aindex)].size());
        if (aimNumObjects)
            *aimNumObjects = item->second;
    }
}

} // namespace

int32_t bimStatisticNumFamilyInfos(MvxRef Aself) {
    return sizeOf(Aself, families);
}

void bimStatisticFamilyInfoAt(MvxRef Aself, MvxRef* aimName, int32_t* aimNumAttributes,
                              int32_t* aimNumObjects, int32_t Aindex) {
    if (auto self = statisticOf(Aself))
        groupInfoAt(families(*self), aimName, aimNumAttributes, aimNumObjects, Aindex);
}

int32_t bimStatisticNumIfcPropertySetInfos(MvxRef Aself) {
    return sizeOf(Aself, propertySets);
}

void bimStatisticIfcPropertySetInfoAt(MvxRef Aself, MvxRef* aimName, int32_t* aimNumAttributes,
                                      int32_t* aimNumObjects, int32_t Aindex) {
    if (auto self = statisticOf(Aself))
        groupInfoAt(propertySets(*self), aimName, aimNumAttributes, aimNumObjects, Aindex);
}

} // namespace vx::morvex
