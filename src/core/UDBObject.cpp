/*
 * Implements lists whose items are pointers to TObject, one kept in insertion order and one
 * ordered by object address, plus a name-sorted tally of classes. Slots are numbered from 1, and 0
 * as an index means not found. Both lists share the helpers that read, replace and free a slot; an
 * Afree argument decides whether the object is deleted or just its reference dropped. Removal
 * clears the slot first and then takes it out of the array. getClassFilter fills the class tally
 * to find the most derived class its objects have in common.
 */
#include "core/UDBObject.h"

#include <cstring>
#include <vector>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBObjectBase, TDBAbstract)
VX_REGISTER_ABSTRACT_CLASS(TDBObject, TDBObjectBase)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortObject, TDBAbstractSort)
VX_REGISTER_ABSTRACT_CLASS(TDBSortObjectBase, TDBAbstractSortObject)
VX_REGISTER_ABSTRACT_CLASS(TDBSortObject, TDBSortObjectBase)
VX_REGISTER_ABSTRACT_CLASS(TDBSortClassTypes, TDBAbstractSort)

namespace {

// Returns the stored pointer by reference, so assigning to the result changes the list itself. The
// const overload below hands out a copy.
TObject*& slot(TDBAbstract& Alist, int32_t Aind) {
    return *static_cast<TObject**>(Alist.getItem(Aind));
}

TObject* slot(const TDBAbstract& Alist, int32_t Aind) {
    return *static_cast<TObject* const*>(Alist.getItem(Aind));
}

// Clearing the pointer after the delete makes a second call on the same slot harmless, as deleting
// null does nothing.
void freeSlot(void* Aitem) {
    auto*& object = *static_cast<TObject**>(Aitem);
    delete object;
    object = nullptr;
}

void setSlot(TDBAbstract& Alist, int32_t Aind, TObject* Aobject, bool Afree) {
    TObject*& object = slot(Alist, Aind);
    // Putting back the object already stored must not delete it, or the slot would keep a pointer
    // to a dead object.
    if (Afree && object != Aobject)
        delete object;
    object = Aobject;
}

// Finds the first object for which isClass(Atype) holds. Empty slots are passed over, since
// calling isClass on them would dereference null.
int32_t searchClass(const TDBAbstract& Alist, TObjectClass Atype) {
    for (int32_t i = 1; i <= Alist.maxind(); ++i) {
        const TObject* object = slot(Alist, i);
        if (object != nullptr && object->isClass(Atype))
            return i;
    }
    return 0;
}

// Grows Alist for Aobjects' count, then adds every reference of Aobjects in order when it
// is an object list (sorted or not); any other record array adds nothing.
template <class List>
void addObjectsTo(List& Alist, const TDBAbstract& Aobjects) {
    Alist.checkIncDimension(Aobjects.maxind());
    // The items are read as object pointers below, which would be wrong for an array holding other
    // records. The pointers are copied, not the objects, so afterwards both lists refer to the
    // same ones.
    if (dynamic_cast<const TDBObjectBase*>(&Aobjects) == nullptr &&
        dynamic_cast<const TDBSortObjectBase*>(&Aobjects) == nullptr)
        return;
    const int32_t count = Aobjects.maxind();
    if (&Aobjects == &Alist) {
        // Adding to the list being read would make it grow (and a sorted set reorder) under
        // the loop: add from a copy of its references.
        const auto* first = static_cast<TObject* const*>(Aobjects.getDataPtr());
        const std::vector<TObject*> own(first, first + count);
        for (TObject* object : own)
            Alist.add(object);
        return;
    }
    for (int32_t i = 1; i <= count; ++i)
        Alist.add(slot(Aobjects, i));
}

} // namespace

// ---------------------------------------------------------------------------------------
// TDBObjectBase

TDBObjectBase::TDBObjectBase(int32_t Aautoinc) : TDBAbstract(sizeof(TObject*), Aautoinc) {}

// reset() runs here because virtual calls still reach this class's resetItem at this point; in the
// base destructor they no longer would.
TDBObjectBase::~TDBObjectBase() {
    reset();
}

void TDBObjectBase::resetItem(void* Aitem) {
    freeSlot(Aitem);
}

int32_t TDBObjectBase::add(TObject* Aobject) {
    return addItem(&Aobject);
}

int32_t TDBObjectBase::tryAdd(TObject* Aobject) {
    return Aobject != nullptr ? add(Aobject) : 0;
}

// Returns 0 when the reference is already present, otherwise the result of add. Null is treated
// like any other reference, so a second empty slot is refused too.
int32_t TDBObjectBase::addUnique(TObject* Aobject) {
    return contains(Aobject) ? 0 : add(Aobject);
}

void TDBObjectBase::addObjects(const TDBAbstract& Aobjects) {
    addObjectsTo(*this, Aobjects);
}

int32_t TDBObjectBase::insert(int32_t Aind, TObject* Aobject) {
    return addItemAt(Aind, &Aobject);
}

// The slot is emptied before it is removed, so deleteItem meets a null pointer there. That is how
// an object passed over with Afree false outlives its slot.
void TDBObjectBase::deleteObject(int32_t Aind, bool Afree) {
    setObject(Aind, nullptr, Afree);
    deleteItem(Aind);
}

void TDBObjectBase::deleteObject(int32_t Aind) {
    deleteObject(Aind, true);
}

void TDBObjectBase::deleteObject(TObject* Aobject) {
    deleteObject(Aobject, true);
}

// Removes just the first slot holding the reference and does nothing when there is none. A null
// argument removes the first empty slot.
void TDBObjectBase::deleteObject(TObject* Aobject, bool Afree) {
    const int32_t ind = getIndex(Aobject);
    if (ind > 0)
        deleteObject(ind, Afree);
}

// Clears the slots first and removes them in one go, so the indexes stay valid during the loop.
// With Aind 3 and Acount 2, slots 3 and 4 are emptied and then deleteItems(3, 4) closes the gap.
void TDBObjectBase::deleteObjects(int32_t Aind, int32_t Acount, bool Afree) {
    for (int32_t i = Aind; i < Aind + Acount; ++i)
        setObject(i, nullptr, Afree);
    deleteItems(Aind, Aind + Acount - 1);
}

void TDBObjectBase::setObject(int32_t Aind, TObject* Aobject, bool Afree) {
    setSlot(*this, Aind, Aobject, Afree);
}

// Overwrites references without freeing anything, so AnewOrder is expected to hold the same
// objects in another sequence. If it is shorter, the slots past its end keep their contents.
void TDBObjectBase::setOrder(const TDBObjectBase& AnewOrder) {
    // Never beyond this list's own slots, whatever the caller passes.
    const int32_t count = AnewOrder.maxind() < maxind() ? AnewOrder.maxind() : maxind();
    for (int32_t i = 1; i <= count; ++i)
        slot(*this, i) = AnewOrder.getObject(i);
}

int32_t TDBObjectBase::getIndex(const TObject* Aobject) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getObject(i) == Aobject)
            return i;
    return 0;
}

int32_t TDBObjectBase::getCount(const TObject* Aobject) const {
    int32_t count = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getObject(i) == Aobject)
            ++count;
    return count;
}

// AgetObjectId is called for filled slots only, so the callback need not handle null.
int32_t TDBObjectBase::search(const TGUID& Aid, const TDBObjectBaseGetObjectGuid& AgetObjectId) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TObject* object = getObject(i);
        if (object != nullptr && AgetObjectId(object) == Aid)
            return i;
    }
    return 0;
}

int32_t TDBObjectBase::search(TObjectClass Atype) const {
    return searchClass(*this, Atype);
}

// An empty Aobjects gives false here, but true in containsAll.
bool TDBObjectBase::containsOne(const TDBObjectBase& Aobjects) const {
    for (int32_t i = 1; i <= Aobjects.maxind(); ++i)
        if (contains(Aobjects.getObject(i)))
            return true;
    return false;
}

bool TDBObjectBase::containsAll(const TDBObjectBase& Aobjects) const {
    for (int32_t i = 1; i <= Aobjects.maxind(); ++i)
        if (!contains(Aobjects.getObject(i)))
            return false;
    return true;
}

// Makes this list match Aobjects by comparing references. With {A, B} here and {B, C} in Aobjects,
// A goes to Adelete and C is moved over, leaving {B, C} here and {B, empty} there. The result
// tells whether anything changed. Deletion has to come first: moving an object empties its slot in
// Aobjects, so a later deletion pass would take the new object for a missing one.
bool TDBObjectBase::sync(TDBObjectBase& Aobjects, const TDBObjectBaseDeleteObject& Adelete, bool AcanDelete,
                         bool AcanInsert) {
    bool changed = false;
    if (AcanDelete) {
        // Runs backwards so that removing slot i does not shift the slots still to be checked.
        for (int32_t i = maxind(); i >= 1; --i) {
            if (!Aobjects.contains(getObject(i))) {
                Adelete(i);
                changed = true;
            }
        }
    }
    if (AcanInsert) {
        for (int32_t i = 1; i <= Aobjects.maxind(); ++i) {
            TObject* object = Aobjects.getObject(i);
            // An empty slot has nothing to move.
            if (object != nullptr && !contains(object)) {
                add(object);
                // Hands the object over: the source slot is cleared without deleting, so the
                // object is not left in both lists.
                Aobjects.setObject(i, nullptr, false);
                changed = true;
            }
        }
    }
    return changed;
}

bool TDBObjectBase::sync(TDBObjectBase& Aobjects, bool AcanDelete) {
    return sync(
        Aobjects, [this](int32_t Aind) { deleteObject(Aind); }, AcanDelete, true);
}

// Goes from the end so that a removal does not make the loop skip an item.
void TDBObjectBase::minus(const TDBObjectBase& Aobjects, bool Afree) {
    for (int32_t i = maxind(); i >= 1; --i)
        if (Aobjects.contains(getObject(i)))
            deleteObject(i, Afree);
}

// True when no object after Astart is of class Aclass. The item at Astart itself is not looked at,
// so passing 0 checks the whole list.
bool TDBObjectBase::isLast(int32_t Astart, TObjectClass Aclass) const {
    for (int32_t i = Astart + 1; i <= maxind(); ++i) {
        const TObject* object = getObject(i);
        if (object != nullptr && object->isClass(Aclass))
            return false;
    }
    return true;
}

// Compares each slot with those before it, so two empty slots also count as a repeat.
bool TDBObjectBase::isUnique() const {
    for (int32_t i = 2; i <= maxind(); ++i)
        for (int32_t j = 1; j < i; ++j)
            if (getObject(i) == getObject(j))
                return false;
    return true;
}

void TDBObjectBase::makeUnique() {
    for (int32_t i = maxind(); i >= 2; --i)
        for (int32_t j = 1; j < i; ++j)
            if (getObject(i) == getObject(j)) {
                // Uses removeItem because deleteObject would delete the object to which slot j
                // still refers. Working from the end keeps the first occurrence, and the break is
                // needed because slot i now holds something else or is gone.
                removeItem(i);
                break;
            }
}

// Finds the deepest class shared by the objects in the list, or null when there are none. Each
// object adds its class and all ancestors to the tally, so a shared class is one whose count
// equals the number of objects. For two objects whose classes X and Y both derive from M, which
// derives from root R, the counts are X 1, Y 1, M 2 and R 2; M at level 2 beats R at level 1.
TObjectClass TDBObjectBase::getClassFilter() const {
    TDBSortClassTypes types(64);
    int32_t objects = 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TObject* object = getObject(i);
        // An empty slot has no class to agree on.
        if (object == nullptr)
            continue;
        ++objects;
        // The chain is walked once to learn its length and again to number it downwards, so the
        // root has level 1. A class therefore gets the same level whichever object brings it in.
        int32_t depth = 0;
        for (TObjectClass c = object->classType(); c != nullptr; c = c->parent)
            ++depth;
        for (TObjectClass c = object->classType(); c != nullptr; c = c->parent)
            types.add(c, depth--);
    }
    return objects == 0 ? nullptr : types.getHighestClassWithCount(objects);
}

// ---------------------------------------------------------------------------------------
// TDBObject

bool TDBObject::tryDelete(TObject* Aobject) {
    const int32_t ind = getIndex(Aobject);
    if (ind == 0)
        return false;
    // The list's own freeobject() setting decides whether the object is deleted or just leaves the
    // list.
    TDBObjectBase::deleteObject(ind, freeobject());
    return true;
}

// ---------------------------------------------------------------------------------------
// TDBAbstractSortObject

int32_t TDBAbstractSortObject::compareKeys(const void* AkeyA, const void* AkeyB) const {
    // The keys point to slots, hence the extra dereference. Order is by address, so it says
    // nothing about the objects' contents and can differ between runs. The comparison avoids a
    // subtraction because an address difference need not fit into int32_t.
    const auto a = reinterpret_cast<intptr_t>(*static_cast<TObject* const*>(AkeyA));
    const auto b = reinterpret_cast<intptr_t>(*static_cast<TObject* const*>(AkeyB));
    return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {
// Must order references exactly as compareKeys does, or lookups would disagree with the order of
// the list. The lambda refers to Alist and must not outlive it.
auto compareReferenceAt(const TDBAbstractSortObject& Alist, const TObject* Akey) {
    return [&Alist, key = reinterpret_cast<intptr_t>(Akey)](int32_t Aind) {
        const auto k = reinterpret_cast<intptr_t>(*static_cast<TObject* const*>(Alist.getItem(Aind)));
        return key < k ? -1 : (key > k ? 1 : 0);
    };
}
} // namespace

int32_t TDBAbstractSortObject::searchIndex(const TObject* Akey) const {
    return searchIndexWith(compareReferenceAt(*this, Akey));
}

int32_t TDBAbstractSortObject::searchIndexMode(const TObject* Akey, uint16_t Amode) const {
    return searchIndexModeWith(compareReferenceAt(*this, Akey), Amode);
}

int32_t TDBAbstractSortObject::getIndex(const TObject* Akey) const {
    if (!allowdouble())
        return searchIndex(Akey);
    // With equal keys allowed the run may have been disturbed by unsorted inserts: scan on
    // from where it starts.
    const int32_t start = searchIndexMode(Akey, SEARCH_MODE_BEFORE_EQUAL);
    if (start == SEARCH_ABOVE_LAST)
        return 0;
    // Does not stop at the first different key, so a match standing behind a break in the run is
    // still found.
    for (int32_t i = start + 1; i <= maxind(); ++i)
        if (keyAt(i) == Akey)
            return i;
    return 0;
}

// Searches afresh in each round, because a deletion shifts the items behind it, and ends when no
// equal reference is left.
void TDBAbstractSortObject::deleteKey(const TObject* Akey) {
    for (int32_t ind = searchIndex(Akey); ind > 0; ind = searchIndex(Akey))
        deleteItem(ind);
}

// ---------------------------------------------------------------------------------------
// TDBSortObjectBase

TDBSortObjectBase::TDBSortObjectBase(int32_t Aautoinc) : TDBAbstractSortObject(sizeof(TObject*), Aautoinc) {}

TDBSortObjectBase::~TDBSortObjectBase() {
    reset();
}

void TDBSortObjectBase::resetItem(void* Aitem) {
    freeSlot(Aitem);
}

// When sorting is automatic and duplicates are not allowed, adding a reference already in the list
// returns its present position and creates no slot. With manual sorting the check is skipped.
int32_t TDBSortObjectBase::addItem(const void* Aitem) {
    if (!manualsort() && !allowdouble()) {
        // The refused item would be the stored object itself: never release it.
        const int32_t present = searchIndex(*static_cast<TObject* const*>(Aitem));
        if (present > 0)
            return present;
    }
    return TDBAbstractSortObject::addItem(Aitem);
}

void TDBSortObjectBase::addObjects(const TDBAbstract& Aobjects) {
    addObjectsTo(*this, Aobjects);
}

// With duplicates allowed the search repeats until no slot is left; otherwise one round is enough.
// After the first round Akey serves just as an address to compare and is not dereferenced.
void TDBSortObjectBase::deleteObject(TObject* Akey, bool Afree) {
    // Further slots of the same reference are only cleared: the object is gone after the first.
    for (int32_t ind = getIndex(Akey); ind > 0; ind = allowdouble() ? getIndex(Akey) : 0) {
        deleteObject(ind, Afree);
        Afree = false;
    }
}

void TDBSortObjectBase::deleteObject(TObject* Akey) {
    deleteObject(Akey, true);
}

// The emptied slot is out of address order until deleteItem takes it away, so no lookup belongs
// between the two calls.
void TDBSortObjectBase::deleteObject(int32_t Aind, bool Afree) {
    setObject(Aind, nullptr, Afree);
    deleteItem(Aind);
}

void TDBSortObjectBase::deleteObject(int32_t Aind) {
    deleteObject(Aind, true);
}

// Writes the reference in place and does not move the slot to where the new address would sort. A
// caller that replaces an object has to keep the order intact for later lookups.
void TDBSortObjectBase::setObject(int32_t Aind, TObject* Aobject, bool Afree) {
    setSlot(*this, Aind, Aobject, Afree);
}

int32_t TDBSortObjectBase::search(TObjectClass Atype) const {
    return searchClass(*this, Atype);
}

// ---------------------------------------------------------------------------------------
// TDBSortClassTypes

void TDBSortClassTypesData::init(TObjectClass Aclass, int32_t Alevel, int32_t Acount) {
    // Keeps the pointer to the class's own name, not a copy of the text, so the class record must
    // live at least as long as this entry.
    m_classname = Aclass->name;
    m_classtype = Aclass;
    m_level = Alevel;
    m_count = Acount;
}

TDBSortClassTypes::TDBSortClassTypes(int32_t Aautoinc)
    : TDBAbstractSort(sizeof(TDBSortClassTypesData), Aautoinc) {}

// The key is the name text itself, which is what compareKeys hands to strcmp.
const void* TDBSortClassTypes::getItemKey(const void* Aitem) const {
    return static_cast<const TDBSortClassTypesData*>(Aitem)->m_classname;
}

int32_t TDBSortClassTypes::compareKeys(const void* AkeyA, const void* AkeyB) const {
    const int c = std::strcmp(static_cast<const char*>(AkeyA), static_cast<const char*>(AkeyB));
    // strcmp promises just the sign of its result, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Classes are told apart by name here, not by the address of their record.
int32_t TDBSortClassTypes::searchIndex(TObjectClass Akey) const {
    return searchKeyIndex(Akey->name);
}

int32_t TDBSortClassTypes::searchIndexMode(TObjectClass Akey, uint16_t Amode) const {
    return searchKeyIndexMode(Akey->name, Amode);
}

// The first call for a class stores its level with a count of 1. Later calls raise just the count
// and ignore Alevel, which relies on callers passing the same level for the same class.
void TDBSortClassTypes::add(TObjectClass Aclass, int32_t Alevel) {
    const int32_t ind = searchIndex(Aclass);
    if (ind > 0) {
        getItemData(ind)->incCount();
        return;
    }
    TDBSortClassTypesData data{};
    data.init(Aclass, Alevel, 1);
    addItem(&data);
}

// Picks the entry with the largest level among those counted exactly Acount times. On equal levels
// the one earlier in name order stays, and null is returned when no entry has that count.
TObjectClass TDBSortClassTypes::getHighestClassWithCount(int32_t Acount) const {
    const TDBSortClassTypesData* best = nullptr;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBSortClassTypesData* data = getItemData(i);
        if (data->m_count == Acount && (best == nullptr || data->m_level > best->m_level))
            best = data;
    }
    return best != nullptr ? best->m_classtype : nullptr;
}

} // namespace vx
