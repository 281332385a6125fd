#pragma once

#include <cstdint>
#include <functional>

#include "core/ClassRegistry.h"
#include "core/UDBAbstract.h"
#include "platform/Guid.h"

namespace vx {

// The GUID by which a list's search identifies an object.
using TDBObjectBaseGetObjectGuid = std::function<TGUID(TObject* Aobject)>;
// Removes the slot Aind of a list (how is up to the caller of sync).
using TDBObjectBaseDeleteObject = std::function<void(int32_t Aind)>;

// A list of object references in insertion order, 1-based. It owns its objects:
// clear, reset, deleteItem(s) and destruction free them, and deleteObject frees unless
// asked not to. Slots may hold null. An owning list must not hold one object in two slots:
// releasing both would free it twice.
class TDBObjectBase : public TDBAbstract {
    VX_CLASS(TDBObjectBase)
public:
    explicit TDBObjectBase(int32_t Aautoinc = 64);
    ~TDBObjectBase() override;

    // Frees the object of the slot and clears the slot.
    void resetItem(void* Aitem) override;

    // Appends; returns the index.
    virtual int32_t add(TObject* Aobject);
    // Adds only a non-null reference; its index or 0.
    int32_t tryAdd(TObject* Aobject);
    // 0 when the reference is already in the list, else add.
    int32_t addUnique(TObject* Aobject);
    // Adds every reference of Aobjects in order when it is an object list (sorted or not);
    // a record array of any other kind adds nothing.
    virtual void addObjects(const TDBAbstract& Aobjects);
    // Inserts after position Aind (0 = first); returns the new index.
    virtual int32_t insert(int32_t Aind, TObject* Aobject);

    // Removes slot Aind, freeing its object when Afree.
    virtual void deleteObject(int32_t Aind, bool Afree);
    // Removes slot Aind and frees its object (a non-owning list does not).
    virtual void deleteObject(int32_t Aind);
    // Removes the first slot holding Aobject, if any, and frees it (a non-owning list does not).
    virtual void deleteObject(TObject* Aobject);
    void deleteObject(TObject* Aobject, bool Afree);
    // Removes Acount slots from Aind on, freeing their objects when Afree.
    void deleteObjects(int32_t Aind, int32_t Acount, bool Afree = true);

    TObject* getObject(int32_t Aind) const { return *static_cast<TObject* const*>(getItem(Aind)); }
    // Stores Aobject in slot Aind, freeing the old object first when Afree.
    void setObject(int32_t Aind, TObject* Aobject, bool Afree);
    // Reorders the list to match AnewOrder (the same objects, rearranged); only the
    // references move, so nothing is freed.
    virtual void setOrder(const TDBObjectBase& AnewOrder);

    // First index holding the reference, 0 when none.
    int32_t getIndex(const TObject* Aobject) const;
    bool contains(const TObject* Aobject) const { return getIndex(Aobject) > 0; }
    // How many slots hold the reference.
    int32_t getCount(const TObject* Aobject) const;
    // First index whose object has the GUID Aid as AgetObjectId gives it; 0 when none.
    int32_t search(const TGUID& Aid, const TDBObjectBaseGetObjectGuid& AgetObjectId) const;
    bool contains(const TGUID& Aid, const TDBObjectBaseGetObjectGuid& AgetObjectId) const {
        return search(Aid, AgetObjectId) > 0;
    }
    // First index whose object is an Atype (subclasses count); 0 when none.
    int32_t search(TObjectClass Atype) const;
    bool contains(TObjectClass Atype) const { return search(Atype) > 0; }
    // Some / every reference of Aobjects is in this list.
    bool containsOne(const TDBObjectBase& Aobjects) const;
    bool containsAll(const TDBObjectBase& Aobjects) const;

    // Makes this list hold what Aobjects holds: when AcanDelete, Adelete is called (last
    // slot first) for every slot whose object Aobjects lacks; when AcanInsert, every object
    // of Aobjects that this list lacks moves over (its slot in Aobjects becomes null,
    // nothing is freed). True when anything was deleted or moved.
    bool sync(TDBObjectBase& Aobjects, const TDBObjectBaseDeleteObject& Adelete, bool AcanDelete,
              bool AcanInsert);
    // The same with this list's own deleteObject(Aind) and insertion allowed.
    bool sync(TDBObjectBase& Aobjects, bool AcanDelete);
    // Deletes (last first) every slot whose object Aobjects contains.
    void minus(const TDBObjectBase& Aobjects, bool Afree);
    // No object after position Astart is an instance of Aclass.
    bool isLast(int32_t Astart, TObjectClass Aclass) const;
    // No reference occurs twice.
    bool isUnique() const;
    // Removes later repetitions of a reference without freeing (the first slot keeps it).
    void makeUnique();
    // The deepest class shared by all objects of the list (null when it holds none).
    TObjectClass getClassFilter() const;
};

// Turns an owning object list (sorted or not) into one that owns its objects or only
// refers to them, as chosen at construction: releasing a slot and the one-argument
// deletions free exactly when the list owns its objects.
template <class Base>
class TDBFreeSwitch : public Base {
public:
    bool freeobject() const { return m_free; }
    void setFree(bool Afree) { m_free = Afree; }

    void resetItem(void* Aitem) override {
        if (m_free)
            Base::resetItem(Aitem);
    }
    using Base::deleteObject;
    void deleteObject(int32_t Aind) override { Base::deleteObject(Aind, m_free); }
    void deleteObject(TObject* Aobject) override { Base::deleteObject(Aobject, m_free); }

protected:
    TDBFreeSwitch(bool Afree, int32_t Aautoinc) : Base(Aautoinc), m_free(Afree) {}
    ~TDBFreeSwitch() override { this->reset(); }

private:
    bool m_free;
};

// An object list that owns its objects or only refers to them, as chosen at construction.
class TDBObject : public TDBFreeSwitch<TDBObjectBase> {
    VX_CLASS(TDBObject)
public:
    explicit TDBObject(bool Afree, int32_t Aautoinc = 64) : TDBFreeSwitch(Afree, Aautoinc) {}

    // Deletes Aobject when the list holds it; true when it did.
    bool tryDelete(TObject* Aobject);
    using TDBObjectBase::setObject;
    // Replaces slot Aind, freeing the old object when the list owns it.
    void setObject(int32_t Aind, TObject* Aobject) { TDBObjectBase::setObject(Aind, Aobject, freeobject()); }
};

// A sorted array keyed by an object reference stored at the start of each item. References
// are ordered by address, an order with no meaning beyond the run of the process.
class TDBAbstractSortObject : public TDBAbstractSort {
    VX_CLASS(TDBAbstractSortObject)
public:
    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override;

    int32_t searchIndex(const TObject* Akey) const;
    int32_t searchIndexMode(const TObject* Akey, uint16_t Amode) const;
    // Index of an item keyed by Akey, with allowdouble the first of them; 0 when none.
    int32_t getIndex(const TObject* Akey) const;
    bool contains(const TObject* Akey) const { return getIndex(Akey) > 0; }
    // Deletes (deleteItem) every item keyed by Akey.
    void deleteKey(const TObject* Akey);

protected:
    TObject* keyAt(int32_t Aind) const { return *static_cast<TObject* const*>(getItem(Aind)); }
    using TDBAbstractSort::TDBAbstractSort;
};

// A set of object references sorted by address for fast membership tests. It owns its
// objects like TDBObjectBase.
class TDBSortObjectBase : public TDBAbstractSortObject {
    VX_CLASS(TDBSortObjectBase)
public:
    explicit TDBSortObjectBase(int32_t Aautoinc = 64);
    ~TDBSortObjectBase() override;

    void resetItem(void* Aitem) override;
    // Sorted insertion. A reference already present is refused unless allowdouble, and
    // nothing is freed (it is the stored object itself).
    int32_t addItem(const void* Aitem) override;
    // Returns the index of the new or the present slot.
    int32_t add(TObject* Aobject) { return addItem(&Aobject); }
    // Adds every reference of an object list (sorted or not) in sorted order.
    void addObjects(const TDBAbstract& Aobjects);
    // Inserts after position Aind, bypassing the order; callers then sort.
    int32_t insert(int32_t Aind, TObject* Aobject) { return addItemAt(Aind, &Aobject); }

    // Removes the slot(s) holding Akey (every one with allowdouble), freeing when Afree.
    void deleteObject(TObject* Akey, bool Afree);
    // The same, freeing (a non-owning set does not).
    virtual void deleteObject(TObject* Akey);
    // Every slot of Akey goes, as with deleteObject(Akey): the object is released once
    // however many slots held it.
    void deleteKey(const TObject* Akey) { deleteObject(const_cast<TObject*>(Akey)); }
    void deleteObject(int32_t Aind, bool Afree);
    virtual void deleteObject(int32_t Aind);

    TObject* getObject(int32_t Aind) const { return keyAt(Aind); }
    // Stores Aobject in slot Aind (bypassing the order), freeing the old one when Afree.
    void setObject(int32_t Aind, TObject* Aobject, bool Afree);
    // Linear: first index whose object is an instance of Atype or a descendant, 0 when none.
    int32_t search(TObjectClass Atype) const;
    bool contains(TObjectClass Atype) const { return search(Atype) > 0; }
    using TDBAbstractSortObject::contains;
};

// A sorted set of object references that owns its objects or not, as chosen at construction.
class TDBSortObject : public TDBFreeSwitch<TDBSortObjectBase> {
    VX_CLASS(TDBSortObject)
public:
    explicit TDBSortObject(bool Afree, int32_t Aautoinc = 64) : TDBFreeSwitch(Afree, Aautoinc) {}
};

// One entry of TDBSortClassTypes. The name points at the class's own name, which lives as
// long as the program, so the table needs no copy of it.
struct TDBSortClassTypesData {
    const char* m_classname;
    TObjectClass m_classtype;
    int32_t m_level; // depth of the class below the root (the root has level 1)
    int32_t m_count; // how many objects have this class in their ancestry

    void init(TObjectClass Aclass, int32_t Alevel, int32_t Acount);
    void incCount() { ++m_count; }
};

// Classes keyed by name (case-sensitive byte order) with a depth and a use count: the
// table behind getClassFilter.
class TDBSortClassTypes : public TDBAbstractSort {
    VX_CLASS(TDBSortClassTypes)
public:
    explicit TDBSortClassTypes(int32_t Aautoinc = 64);

    const void* getItemKey(const void* Aitem) const override;
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override;

    int32_t searchIndex(TObjectClass Akey) const;
    int32_t searchIndexMode(TObjectClass Akey, uint16_t Amode) const;
    bool contains(TObjectClass Akey) const { return searchIndex(Akey) > 0; }
    // Counts Aclass once more, entering it with Alevel when it is new.
    void add(TObjectClass Aclass, int32_t Alevel);
    // Among the classes counted Acount times, the deepest (on equal depth the first by
    // name); null when none.
    TObjectClass getHighestClassWithCount(int32_t Acount) const;
    TDBSortClassTypesData* getItemData(int32_t Aind) {
        return static_cast<TDBSortClassTypesData*>(getItem(Aind));
    }
    const TDBSortClassTypesData* getItemData(int32_t Aind) const {
        return static_cast<const TDBSortClassTypesData*>(getItem(Aind));
    }
};

} // namespace vx
