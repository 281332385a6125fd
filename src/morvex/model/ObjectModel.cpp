// The engine's object model for real: object ids that compare by class and instance, and
// object trees that report every change to their handlers.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "morvex/Values.h"
#include "morvex/catalogue/domain_objects_tags.h"
#include "morvex/catalogue/energy_tags.h"
#include "morvex/catalogue/object_model_services.h"
#include "morvex/catalogue/object_model_tags.h"
#include "morvex/catalogue/point_sets_surfaces_tags.h"
#include "morvex/catalogue/projects_services.h"
#include "morvex/catalogue/properties_tags.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/catalogue/values_services.h"

namespace vx::morvex {

namespace {

// An object's identity: the class it was made as (0 for the empty id) and its instance.
struct TIdentity {
    int32_t classTag = 0;
    TGUID instance = GUID_NULL;

    bool empty() const { return classTag == 0 && instance == GUID_NULL; }
    friend bool operator==(const TIdentity&, const TIdentity&) = default;
};

int32_t compareGuids(const TGUID& Alhs, const TGUID& Arhs) {
    const int64_t lhs = mvx_Guid_Create(&Alhs);
    const int64_t rhs = mvx_Guid_Create(&Arhs);
    const int32_t result = guidCompare(lhs, rhs);
    mvx_Release(lhs);
    mvx_Release(rhs);
    return result;
}

class TMvxObjectId : public TMvxGenericObject {
public:
    TMvxObjectId() : TMvxGenericObject(MVX_CLASS_TObjectID) {}
    TIdentity m_identity;
};

std::shared_ptr<TMvxObjectId> idOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxObjectId>(Aref, MVX_CLASS_TObjectID);
}

int64_t newId(const TIdentity& Aidentity) {
    auto id = std::make_shared<TMvxObjectId>();
    id->m_identity = Aidentity;
    return THandleTable::instance().add(std::move(id));
}

// Type GUIDs are fixed per class name, so that an object type reads the same in every run.
TGUID typeGuid(const char* Aname) {
    uint64_t hash[2] = {14695981039346656037ull, 1099511628211ull};
    for (const char* c = Aname; *c; ++c) {
        hash[0] = (hash[0] ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
        hash[1] = (hash[1] ^ static_cast<unsigned char>(*c)) * 14029467366897019727ull + 1;
    }
    TGUID guid;
    std::memcpy(&guid, hash, sizeof(guid));
    return guid;
}

// A tree of object ids: each node knows its parent (the empty id for the top level) and the
// nodes of one parent keep their order.
class TMvxObjectTree : public TMvxGenericObject {
public:
    TMvxObjectTree() : TMvxGenericObject(MVX_CLASS_TObjectTree) {}

    bool contains(const TIdentity& Aid) const { return find(Aid) != m_nodes.end(); }
    // Whether Anode lies in the subtree of Aroot (itself included).
    bool within(const TIdentity& Anode, const TIdentity& Aroot) const {
        for (TIdentity at = Anode; !at.empty();) {
            if (at == Aroot)
                return true;
            auto it = find(at);
            if (it == m_nodes.end())
                return false;
            at = it->parent;
        }
        return false;
    }
    bool canPlace(const TIdentity& Aparent, const TIdentity& Achild) const {
        if (Achild.empty())
            return false;
        if (Aparent.empty())
            return true;
        return contains(Aparent) && !within(Aparent, Achild);
    }
    // Puts Achild under Aparent in front of Abefore (at the end when Abefore is empty); true
    // when the child is new to the tree.
    bool place(const TIdentity& Aparent, const TIdentity& Achild, const TIdentity& Abefore) {
        auto it = find(Achild);
        const bool known = it != m_nodes.end();
        const TIdentity oldParent = known ? it->parent : TIdentity{};
        if (known)
            m_nodes.erase(it);
        auto at = Abefore.empty() ? m_nodes.end() : find(Abefore);
        m_nodes.insert(at, TNode{Achild, Aparent});
        const int32_t operation = !known ? 1 : oldParent == Aparent ? 4 : 3;
        report(operation, Aparent, oldParent, {Achild});
        return !known;
    }
    // Takes Achild and its subtree out of the tree; gives the nodes that left.
    std::vector<TIdentity> remove(const TIdentity& Achild) {
        auto it = find(Achild);
        if (it == m_nodes.end())
            return {};
        const TIdentity parent = it->parent;
        std::vector<TIdentity> gone;
        for (const TNode& node : m_nodes)
            if (within(node.id, Achild))
                gone.push_back(node.id);
        std::erase_if(m_nodes, [&](const TNode& Anode) {
            return std::find(gone.begin(), gone.end(), Anode.id) != gone.end();
        });
        report(2, parent, parent, gone);
        return gone;
    }
    TIdentity parentOf(const TIdentity& Aid) const { return find(Aid)->parent; }

private:
    struct TNode {
        TIdentity id;
        TIdentity parent;
    };
    std::vector<TNode>::const_iterator find(const TIdentity& Aid) const {
        return std::find_if(m_nodes.begin(), m_nodes.end(),
                            [&](const TNode& Anode) { return Anode.id == Aid; });
    }
    std::vector<TNode>::iterator find(const TIdentity& Aid) {
        return std::find_if(m_nodes.begin(), m_nodes.end(),
                            [&](const TNode& Anode) { return Anode.id == Aid; });
    }
    void report(int32_t Aoperation, const TIdentity& Aparent, const TIdentity& AoldParent,
                const std::vector<TIdentity>& Achildren) const {
        if (!hasHandlers("TreeChanged"))
            return;
        // One set of arguments serves every handler; each call gets a reference of its own.
        const int64_t args = makeObject(MVX_CLASS_TTreeChangedArgs);
        auto record = genericOf(args);
        record->setInt("Operation", Aoperation, false);
        record->adoptRef("Parent", newId(Aparent));
        record->adoptRef("OldParent", newId(AoldParent));
        for (const TIdentity& child : Achildren)
            record->adoptChild("Child", newId(child));
        raise("TreeChanged", [&] { return shareOrCopy(args); });
        mvx_Release(args);
    }

    std::vector<TNode> m_nodes;
};

// The tree an owner keeps, made on first use; held by the owner for its life.
std::shared_ptr<TMvxObjectTree> ownTree(int64_t Aowner) {
    auto owner = genericOf(Aowner);
    if (!owner)
        return nullptr;
    int64_t ref = owner->getRef("ObjectTree");
    if (ref == 0) {
        ref = makeObject(MVX_CLASS_TObjectTree);
        owner->adoptRef("ObjectTree", shareOrCopy(ref));
    }
    auto tree = THandleTable::instance().get<TMvxObjectTree>(ref, MVX_CLASS_TObjectTree);
    mvx_Release(ref);
    return tree;
}

// The identity an id argument stands for; nil gives nothing.
bool identityOf(int64_t Aid, TIdentity& Aidentity) {
    auto id = idOf(Aid);
    if (id)
        Aidentity = id->m_identity;
    return id != nullptr;
}

// The owner of a tree holds the objects whose ids the tree holds, while they are in it.
void holdObject(int64_t Aowner, const TIdentity& Aid) {
    auto owner = genericOf(Aowner);
    auto object = findByInstance(Aid.instance);
    if (owner && object && object->classTag() == Aid.classTag)
        owner->addChild("Object", object->ref());
}

void releaseObjects(int64_t Aowner, const std::vector<TIdentity>& Aids) {
    auto owner = genericOf(Aowner);
    if (!owner)
        return;
    owner->dropChildren("Object", [&](int64_t Aref) {
        auto object = genericOf(Aref);
        return object && std::find(Aids.begin(), Aids.end(),
                                   TIdentity{object->classTag(), object->instanceGuid()}) != Aids.end();
    });
}

// The held object that matches Amatch, as a new reference; 0 when none.
template <class Match>
int64_t findHeld(int64_t Aowner, Match&& Amatch) {
    auto owner = genericOf(Aowner);
    for (int64_t ref : owner ? owner->children("Object") : std::vector<int64_t>{})
        if (auto object = genericOf(ref); object && Amatch(*object))
            return shareOrCopy(ref);
    return 0;
}

// The array in an out-slot, or a new one of Aelement put there.
int64_t arrayInSlot(int64_t* Aslot, int32_t Aelement) {
    if (mvx_ClassOf(*Aslot) != MVX_CLASS_ARRAY_OBJECT)
        replaceSlot(Aslot, mvx_ArrayObject_Create(Aelement));
    return *Aslot;
}

// Trees are changed by one thread at a time; a handler may change the tree again.
std::recursive_mutex& treeLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeObjectId() {
    return std::make_shared<TMvxObjectId>();
}

std::shared_ptr<TMvxGenericObject> makeObjectTree() {
    return std::make_shared<TMvxObjectTree>();
}

int64_t objectIdOf(int64_t Aself) {
    auto self = genericOf(Aself);
    return self ? newId(TIdentity{self->classTag(), self->instanceGuid()}) : 0;
}

int64_t objectIdType(int64_t Aid) {
    auto id = idOf(Aid);
    if (!id)
        return 0;
    const int32_t tag = id->m_identity.classTag;
    const char* name = mvx_ClassName(tag);
    const int64_t type = makeObject(MVX_CLASS_TObjectType);
    auto record = genericOf(type);
    const TGUID guid = name ? typeGuid(name) : GUID_NULL;
    record->adoptRef("ID", mvx_Guid_Create(&guid));
    record->setInt("PredefinedType", tag, false);
    record->adoptRef("TypeIdentifier", newText16(name ? name + 1 : ""));
    return type;
}

int64_t objectIdInstance(int64_t Aid) {
    auto id = idOf(Aid);
    return id ? mvx_Guid_Create(&id->m_identity.instance) : 0;
}

int32_t objectIdCompare(int64_t Alhs, int64_t Arhs) {
    TIdentity lhs, rhs;
    const bool hasLhs = identityOf(Alhs, lhs);
    const bool hasRhs = identityOf(Arhs, rhs);
    if (hasLhs != hasRhs)
        return hasLhs ? 1 : -1; // nil sorts first
    if (lhs.classTag != rhs.classTag)
        return lhs.classTag < rhs.classTag ? -1 : 1;
    return compareGuids(lhs.instance, rhs.instance);
}

int32_t objectIdIsEqual(int64_t Alhs, int64_t Arhs) {
    return objectIdCompare(Alhs, Arhs) == 0 ? 1 : 0;
}

int64_t objectIdEmpty() {
    return newId(TIdentity{});
}

int32_t objectIdIsEmpty(int64_t Aid) {
    TIdentity id;
    return identityOf(Aid, id) && id.empty() ? 1 : 0;
}

int64_t treeOf(int64_t Aowner) {
    auto tree = ownTree(Aowner);
    return tree ? shareOrCopy(tree->ref()) : 0;
}

int32_t treeCanDrop(int64_t Aowner, int64_t AparentID, int64_t AchildID) {
    TIdentity parent, child;
    if (!identityOf(AchildID, child))
        return 0;
    auto tree = ownTree(Aowner);
    std::lock_guard guard(treeLock());
    if (!tree)
        return 0;
    // A nil parent takes the child out of the tree.
    if (!identityOf(AparentID, parent))
        return tree->contains(child) ? 1 : 0;
    return tree->canPlace(parent, child) ? 1 : 0;
}

void treeDrop(int64_t Aowner, int64_t AparentID, int64_t AchildID) {
    TIdentity parent, child;
    if (!identityOf(AchildID, child))
        return;
    auto tree = ownTree(Aowner);
    std::lock_guard guard(treeLock());
    if (!tree)
        return;
    if (!identityOf(AparentID, parent))
        releaseObjects(Aowner, tree->remove(child));
    else if (tree->canPlace(parent, child) && tree->place(parent, child, TIdentity{}))
        holdObject(Aowner, child);
}

void treeDropBefore(int64_t Aowner, int64_t AchildID, int64_t AchildBeforeID) {
    TIdentity child, before;
    if (!identityOf(AchildID, child) || !identityOf(AchildBeforeID, before) || child == before)
        return;
    auto tree = ownTree(Aowner);
    std::lock_guard guard(treeLock());
    if (!tree || !tree->contains(before))
        return;
    const TIdentity parent = tree->parentOf(before);
    if (tree->canPlace(parent, child) && tree->place(parent, child, before))
        holdObject(Aowner, child);
}

int64_t holderFindByGuid(int64_t Aself, int64_t AinstanceID) {
    TGUID guid = GUID_NULL;
    mvx_Guid_Read(AinstanceID, &guid);
    return findHeld(Aself, [&](const TMvxGenericObject& Aobject) { return Aobject.instanceGuid() == guid; });
}

int64_t holderFindById(int64_t Aself, int64_t Aid) {
    TIdentity id;
    if (!identityOf(Aid, id))
        return 0;
    return findHeld(Aself, [&](const TMvxGenericObject& Aobject) {
        return TIdentity{Aobject.classTag(), Aobject.instanceGuid()} == id;
    });
}

void holderAllObjects(int64_t Aself, int64_t* AaimObjects) {
    auto owner = genericOf(Aself);
    if (!owner || !AaimObjects)
        return;
    const int64_t array = arrayInSlot(AaimObjects, MVX_CLASS_TDomainObject);
    for (int64_t ref : owner->children("Object"))
        mvx_ArrayObject_Add(array, ref);
}

namespace {

// Whether an object is of kind Akind: made as it or as a class that acts as it. The general
// handle on domain objects acts as every kind without being of one.
bool ofKind(const TMvxGenericObject& Aobject, int32_t Akind) {
    return Aobject.classTag() == Akind ||
           (Aobject.classTag() != MVX_CLASS_TDomainObject && Aobject.hasFacet(Akind));
}

// The held object with id Aid that is of kind Akind, as a new reference; 0 when none.
int64_t findHeldOfKind(int64_t Aself, int64_t Aid, int32_t Akind) {
    TIdentity id;
    if (!identityOf(Aid, id))
        return 0;
    return findHeld(Aself, [&](const TMvxGenericObject& Aobject) {
        return TIdentity{Aobject.classTag(), Aobject.instanceGuid()} == id && ofKind(Aobject, Akind);
    });
}

// Fills the list in the out-slot with the held objects of kind Akind.
void holderAllOfKind(int64_t Aself, int64_t* AaimObjects, int32_t Akind) {
    auto owner = genericOf(Aself);
    if (!owner || !AaimObjects)
        return;
    const int64_t array = arrayInSlot(AaimObjects, Akind);
    for (int64_t ref : owner->children("Object"))
        if (auto object = genericOf(ref); object && ofKind(*object, Akind))
            mvx_ArrayObject_Add(array, ref);
}

} // namespace

int64_t holderFindCompUI(int64_t Aself, int64_t Aid) {
    return findHeldOfKind(Aself, Aid, MVX_CLASS_TCompUI);
}

int64_t holderFindPole(int64_t Aself, int64_t Aid) {
    return findHeldOfKind(Aself, Aid, MVX_CLASS_TPole);
}

int64_t holderFindCompProperties(int64_t Aself, int64_t Aid) {
    return findHeldOfKind(Aself, Aid, MVX_CLASS_TCompProperties);
}

void holderAllRoutes(int64_t Aself, int64_t* AaimObjects) {
    holderAllOfKind(Aself, AaimObjects, MVX_CLASS_TRoutePas);
}

void holderAllPoles(int64_t Aself, int64_t* AaimObjects) {
    holderAllOfKind(Aself, AaimObjects, MVX_CLASS_TPole);
}

void holderAllConductors(int64_t Aself, int64_t* AaimObjects) {
    holderAllOfKind(Aself, AaimObjects, MVX_CLASS_TConductor);
}

void holderAllPylonDefinitions(int64_t Aself, int64_t* AaimObjects) {
    holderAllOfKind(Aself, AaimObjects, MVX_CLASS_TPylonDefinition);
}

void holderAllConductorDefinitions(int64_t Aself, int64_t* AaimObjects) {
    holderAllOfKind(Aself, AaimObjects, MVX_CLASS_TConductorDefinition);
}

void holderAllIsolatorDefinitions(int64_t Aself, int64_t* AaimObjects) {
    holderAllOfKind(Aself, AaimObjects, MVX_CLASS_TIsolatorDefinition);
}

void holderAllIdsByComponent(int64_t Aself, int64_t* AaimObjectIDs, int32_t AcomponentType) {
    auto owner = genericOf(Aself);
    if (!owner || !AaimObjectIDs)
        return;
    const int64_t array = arrayInSlot(AaimObjectIDs, MVX_CLASS_TObjectID);
    const int32_t facet = AcomponentType == 0   ? MVX_CLASS_TCompPointsObject
                          : AcomponentType == 1 ? MVX_CLASS_TCompSurfaceObject
                                                : 0;
    for (int64_t ref : owner->children("Object")) {
        auto object = genericOf(ref);
        if (!object || facet == 0 || !object->hasFacet(facet))
            continue;
        const int64_t id = newId(TIdentity{object->classTag(), object->instanceGuid()});
        mvx_ArrayObject_Add(array, id);
        mvx_Release(id);
    }
}

} // namespace vx::morvex
