/*
 * Keeps a tree of nodes in which each node owns its children, and runs most operations by walking
 * that tree. The list class holds the children and, from the first id search on, an index by id; a
 * node reports a change of its id through its owner, so list and index agree. The walking methods
 * of the node class call the same virtual method on each child, which lets a derived node handle
 * its own data and leave the descent to these versions. Adding or removing a child marks the
 * bounds of the parent stale, and ancestors pick that up when validateBound passes the marks
 * upward. Copying is a mutual recursion: clone calls assign, which has the child list clone each
 * child in turn.
 */
#include "scene/graph/UoglSceneNodeInterface.h"

#include <cstdio>

#include "core/UCharSet.h"
#include "core/UDataStream.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglObjects.h"

namespace vx {

VX_REGISTER_CLASS(TDBoglSceneNode, TDBObject)
VX_REGISTER_ABSTRACT_CLASS(ToglSceneNodeInterface, TBIMElementParameterDelegateInterface)

namespace {

// Growth step shared by the child list, its id index and the subject lists.
constexpr int32_t CHILD_AUTOINC = 64;

// The cast is unchecked, so a child list may hold nothing but scene nodes; any other object put
// into it would be undefined behaviour here.
ToglSceneNodeInterface* asNode(TObject* Aobject) {
    return static_cast<ToglSceneNodeInterface*>(Aobject);
}

} // namespace

// --- TDBoglSceneNode ----------------------------------------------------------------------

TDBoglSceneNode::TDBoglSceneNode(bool, int32_t) : TDBObject(true, CHILD_AUTOINC) {}

// The index holds plain pointers to the children, so it goes before they are freed.
TDBoglSceneNode::~TDBoglSceneNode() {
    dropIndex();
    reset();
}

void TDBoglSceneNode::reset() {
    dropIndex();
    TDBObject::reset();
}

int32_t TDBoglSceneNode::add(TObject* Aobject) {
    const int32_t ind = TDBObject::add(Aobject);
    // The index exists only after a first search by id. Until then adding costs nothing extra,
    // because buildIndex later picks up the whole list.
    if (m_idmap && Aobject)
        m_idmap->add(asNode(Aobject)->id(), Aobject);
    return ind;
}

int32_t TDBoglSceneNode::insert(int32_t Aind, TObject* Aobject) {
    const int32_t ind = TDBObject::insert(Aind, Aobject);
    // An inserted child is found by id like an appended one.
    if (m_idmap && Aobject)
        m_idmap->add(asNode(Aobject)->id(), Aobject);
    return ind;
}

void TDBoglSceneNode::deleteObject(int32_t Aind, bool Afree) {
    // Out-of-range positions are ignored, so neither the index nor the list is touched.
    if (!checkIndex(Aind))
        return;
    // The entry must leave the index while the child still exists: its id is the search key, and
    // the base call below may free it.
    if (m_idmap)
        if (TObject* child = getObject(Aind))
            indexRemove(asNode(child)->id(), child);
    TDBObject::deleteObject(Aind, Afree);
}

// Asource must be a different list, since this one is emptied before anything is read.
void TDBoglSceneNode::assign(const TDBoglSceneNode& Asource, bool AcopyId, ToglSceneNodeInterface* Aowner) {
    reset();
    setDimension(Asource.maxind());
    for (int32_t i = 1; i <= Asource.maxind(); ++i) {
        std::unique_ptr<ToglSceneNodeInterface> copy = Asource.getChild(i)->clone(AcopyId);
        // The clone gets its owner only now, after clone has finished. An id copied inside clone
        // therefore found no owner and touched no index; add takes care of that if an index
        // exists.
        copy->m_owner = Aowner;
        add(copy.release());
    }
}

// Positions run from 1 to maxind(). Any other gives null, which deleteChild uses to detect a
// missing child.
ToglSceneNodeInterface* TDBoglSceneNode::getChild(int32_t Aind) const {
    return checkIndex(Aind) ? asNode(getObject(Aind)) : nullptr;
}

// The first call pays for building the index; later calls reuse it until reset or assign drops it.
ToglSceneNodeInterface* TDBoglSceneNode::search(const TGUID& Aid) {
    if (!m_idmap)
        buildIndex();
    TObject* child = nullptr;
    return m_idmap->get(Aid, child) ? asNode(child) : nullptr;
}

// The child must already carry its new id, as the new entry is keyed by Achild->id(). The old one
// can only be found through AoldId.
void TDBoglSceneNode::childIdChanged(ToglSceneNodeInterface* Achild, const TGUID& AoldId) {
    if (!m_idmap)
        return;
    indexRemove(AoldId, Achild);
    m_idmap->add(Achild->id(), Achild);
}

void TDBoglSceneNode::buildIndex() {
    // The index only refers to the children; the list remains their owner.
    m_idmap = std::make_unique<TDBSortGuidObjectMap>(false, CHILD_AUTOINC);
    // Siblings may share an id, so equal keys have to be kept side by side. Otherwise one of them
    // would be missing from the index.
    m_idmap->setAllowdouble(true);
    m_idmap->setDimension(maxind());
    // One sort after all entries beats a sorted insertion per child.
    m_idmap->setManualsort(true);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (TObject* child = getObject(i))
            m_idmap->add(asNode(child)->id(), child);
    m_idmap->sort();
    m_idmap->setManualsort(false);
}

// Needs an existing index, which the callers check. With duplicate ids the key alone is not
// enough: if children A and B share an id and B is to go, the loop starts at the first equal entry
// and walks the run until the pointer matches B, leaving A findable.
void TDBoglSceneNode::indexRemove(const TGUID& Aid, const TObject* Achild) {
    int32_t ind = m_idmap->searchIndexMode(Aid, SEARCH_MODE_FIRST_EQUAL);
    for (; m_idmap->checkIndex(ind) && m_idmap->getItemData(ind)->id == Aid; ++ind)
        if (m_idmap->getItemData(ind)->data == Achild) {
            // The loop must end right after the deletion, because the positions behind it have
            // shifted.
            m_idmap->deleteItem(ind);
            return;
        }
}

// --- ToglSceneNodeInterface ---------------------------------------------------------------

ToglSceneNodeInterface::ToglSceneNodeInterface(int32_t Atag)
    : m_id(newGuid()), m_childs(std::make_unique<TDBoglSceneNode>()), m_tag(Atag) {
    resetBounds();
}

ToglSceneNodeInterface::~ToglSceneNodeInterface() = default;

void ToglSceneNodeInterface::resetBounds() {
    m_boundbox.zero();
    m_boundsphere.zero();
}

// Works in two steps: the subtree first collects the numbers of the objects it refers to, then the
// registry turns these into materials. Without a registry mids stays as it was.
void ToglSceneNodeInterface::getMaterialsTo(TDBSortInt& mids, bool Avisibleonly) {
    ToglObjects* objects = getObjects();
    if (!objects)
        return;
    TDBSortInt oids;
    getRefObjsTo(oids, Avisibleonly, true);
    objects->getMaterials(mids, oids);
}

std::unique_ptr<TDBObject> ToglSceneNodeInterface::getSubSubjects(bool Arecursive) {
    // The list does not own its entries, so the caller may drop it without freeing the subjects.
    auto subjects = std::make_unique<TDBObject>(false, CHILD_AUTOINC);
    getSubSubjectsTo(*subjects, Arecursive);
    return subjects;
}

// Aforce only affects how the delegate is obtained; the delegate itself is asked without force. A
// node with no delegate can be changed only if its id is persistent.
bool ToglSceneNodeInterface::canChangeBIMObject(bool Aforce) {
    if (TBIMElementInterface* delegate = getDelegate(Aforce))
        return delegate->canChangeBIMObject(false);
    return m_persistentId;
}

// Applying it twice changes nothing more: 3 becomes 6, and 6 passes through the default branch.
int32_t ToglSceneNodeInterface::replaceAutoBIMProperty(int32_t Aproperty) {
    switch (Aproperty) {
    case 3:
        return 6;
    case 4:
        return 7;
    case 5:
        return 8;
    default:
        return Aproperty;
    }
}

// Id, tag, owner and the updated mark survive a reset.
void ToglSceneNodeInterface::reset() {
    resetBounds();
    m_invalidbound = false;
    m_childs->reset();
}

void ToglSceneNodeInterface::assign(const ToglSceneNodeInterface& Asource, bool AcopyId) {
    m_tag = Asource.m_tag;
    // Bounds and stale mark are copied together, so a copy of a stale node is stale as well and
    // does not pass old bounds off as current.
    m_boundsphere = Asource.m_boundsphere;
    m_boundbox = Asource.m_boundbox;
    m_invalidbound = Asource.m_invalidbound;
    // Through setId the copied id becomes persistent here, whatever it was in the source. Without
    // AcopyId the node keeps the id it got at creation.
    if (AcopyId)
        setId(Asource.m_id);
    m_childs->assign(*Asource.m_childs, AcopyId, this);
}

void ToglSceneNodeInterface::setIcon(int32_t Aicon, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->setIcon(Aicon, true);
}

// This version looks only below the node, so without Arecursive it finds nothing. Matching the
// node's own contents is up to the override.
ToglSceneNodeInterface* ToglSceneNodeInterface::search(const ToglContentInterface* Acontent,
                                                       bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            if (ToglSceneNodeInterface* found = getChild(i)->search(Acontent, true))
                return found;
    return nullptr;
}

ToglContentInterface* ToglSceneNodeInterface::search(const ToglObject* ArefObj,
                                                     ToglSceneNodeInterface*& child, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i) {
            child = getChild(i);
            // The node to search is fixed before the call, so the callee may overwrite child with
            // a deeper node. After a null result child may still point to the last node tried; it
            // means something only together with a found content.
            if (ToglContentInterface* found = child->search(ArefObj, child, true))
                return found;
        }
    return nullptr;
}

ToglContentInterface* ToglSceneNodeInterface::search(const TGUID& Aid, ToglSceneNodeInterface*& child,
                                                     bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i) {
            child = getChild(i);
            if (ToglContentInterface* found = child->search(Aid, child, true))
                return found;
        }
    return nullptr;
}

void ToglSceneNodeInterface::merge(bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->merge(true);
}

void ToglSceneNodeInterface::multiply(const TMatrix& Amatrix, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->multiply(Amatrix, true);
}

void ToglSceneNodeInterface::setVisible(bool Atoggle, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->setVisible(Atoggle, true);
}

void ToglSceneNodeInterface::setVisible(bool Atoggle, int32_t Atag, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->setVisible(Atoggle, Atag, true);
}

void ToglSceneNodeInterface::setLayer(int32_t Alayer, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->setLayer(Alayer, true);
}

// Every child is asked, even once one has reported stale, because each call also updates the marks
// further down. The mark is only ever set here, not cleared: one stale grandchild makes its parent
// and then this node stale.
bool ToglSceneNodeInterface::validateBound() {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (getChild(i)->validateBound())
            m_invalidbound = true;
    return m_invalidbound;
}

void ToglSceneNodeInterface::checkBounding() {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->checkBounding();
}

void ToglSceneNodeInterface::getRefObjsTo(TDBSortInt& oids, bool Avisibleonly, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->getRefObjsTo(oids, Avisibleonly, true);
}

void ToglSceneNodeInterface::getRefObjsTo(TDBSortInt& oids,
                                          const ToglContentInterfaceValidatorFunc& Avalidator,
                                          bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->getRefObjsTo(oids, Avalidator, true);
}

// There is no recursion switch here or in the cull methods below: they cover the whole subtree.
void ToglSceneNodeInterface::getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->getContentsRefObjsTo(contents, Avisibleonly);
}

void ToglSceneNodeInterface::getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly,
                                                  const ToglContentInterfaceValidatorFunc& Avalidator) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->getContentsRefObjsTo(contents, Avisibleonly, Avalidator);
}

void ToglSceneNodeInterface::getSubSubjectsTo(TDBObject& subjects, bool Arecursive) {
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->getSubSubjectsTo(subjects, true);
}

// With Arecursive false only children with hidden data are entered, and the same false is handed
// down, so the descent continues solely along such nodes. As in the searches above, child and
// content count only when the result is true.
bool ToglSceneNodeInterface::searchBIM(const std::string& Aattribute, const std::string& Avalue,
                                       ToglSceneNodeInterface*& child, ToglContentInterface*& content,
                                       bool Arecursive) {
    for (int32_t i = 1; i <= getChildCount(); ++i) {
        child = getChild(i);
        // Hidden data is searched even when the caller stays on this level.
        if ((Arecursive || child->hasHidedData()) &&
            child->searchBIM(Aattribute, Avalue, child, content, Arecursive))
            return true;
    }
    return false;
}

void ToglSceneNodeInterface::cull(ToglEngineCullingInterface& Aculling) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->cull(Aculling);
}

void ToglSceneNodeInterface::cullLayered(ToglEngineCullingInterface& Aculling) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->cullLayered(Aculling);
}

void ToglSceneNodeInterface::cullLayered(ToglEngineCullingInterface& Aculling,
                                         const ToglAllowContentFunc& AcheckVisible) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->cullLayered(Aculling, AcheckVisible);
}

void ToglSceneNodeInterface::cullForceVisible(ToglEngineCullingInterface& Aculling) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->cullForceVisible(Aculling);
}

void ToglSceneNodeInterface::cullForceVisibleLayered(ToglEngineCullingInterface& Aculling) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->cullForceVisibleLayered(Aculling);
}

// Id and tag must be read in the order writeToStream writes them.
void ToglSceneNodeInterface::loadFromStream(TDataStreamInterface& Astream, TVireoContainer*) {
    TGUID id{};
    Astream.readGuid(id);
    Astream.readInt(m_tag);
    // The id is applied only after both reads succeeded, so a broken stream leaves the old id, its
    // persistence and the owner's index untouched.
    if (Astream.error() == 0)
        setId(id);
}

void ToglSceneNodeInterface::writeToStream(TDataStreamInterface& Astream, TVireoContainer*) const {
    Astream.writeGuid(m_id);
    Astream.writeInt(m_tag);
}

void ToglSceneNodeInterface::loadFromXML(TXMLTag& Axmltag) {
    // Without an "id" parameter the node keeps its current id.
    if (Axmltag.hasParam("id"))
        setIdKeepPersistence(Axmltag.getParamGuid("id"));
    m_tag = Axmltag.getParamInt("tag", 0);
}

void ToglSceneNodeInterface::writeToXML(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    // A zero tag is left out, which matches the default of 0 that loadFromXML uses.
    if (m_tag != 0)
        Axmltag.setParamInt("tag", m_tag);
}

std::unique_ptr<ToglSceneNodeInterface> ToglSceneNodeInterface::clone(bool AcopyId) const {
    std::unique_ptr<ToglSceneNodeInterface> copy = newNode();
    copy->assign(*this, AcopyId);
    return copy;
}

// The new id has to be in place before the owner is told, as childIdChanged reads it from the
// node. Setting the same id again skips the index work, and a node without an owner has no index
// to correct.
void ToglSceneNodeInterface::changeId(const TGUID& Aid) {
    const TGUID old = m_id;
    m_id = Aid;
    // The owner's index holds the old id; it must find the child under the new one.
    if (m_owner && !(old == Aid))
        m_owner->m_childs->childIdChanged(this, old);
}

void ToglSceneNodeInterface::setId(const TGUID& Aid) {
    changeId(Aid);
    m_persistentId = true;
}

void ToglSceneNodeInterface::setIdKeepPersistence(const TGUID& Aid) {
    changeId(Aid);
}

void ToglSceneNodeInterface::setTag(int32_t Atag, bool Arecursive) {
    m_tag = Atag;
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->setTag(Atag, true);
}

void ToglSceneNodeInterface::addIdsTo(TDBSortGuid& ids) const {
    ids.add(m_id);
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->addIdsTo(ids);
}

std::string ToglSceneNodeInterface::getPathName() {
    return getPathName([](const std::string& Aname) { return Aname; }, 9);
}

// Builds the path from the node upward, putting each owner's name in front. For C below B below A
// it goes from "C" to "B\C" to "A\B\C" when the separator is a backslash. Aclearer sees each name
// alone, so it cannot alter the separators.
std::string ToglSceneNodeInterface::getPathName(const TClearNameFunc& Aclearer, uint16_t Aseparator) {
    std::string path = Aclearer(getName());
    const char separator = getDelimiterChar(Aseparator);
    for (ToglSceneNodeInterface* node = m_owner; node; node = node->m_owner)
        path = Aclearer(node->getName()) + separator + path;
    return path;
}

// Achild must not be null. Only this node is marked stale; its owners learn of it from the next
// validateBound.
void ToglSceneNodeInterface::addChild(std::unique_ptr<ToglSceneNodeInterface> Achild) {
    Achild->m_owner = this;
    m_childs->add(Achild.release());
    m_invalidbound = true;
}

// The reference is null afterwards in either case, since a child with data is moved into the list.
void ToglSceneNodeInterface::addChildCheck(std::unique_ptr<ToglSceneNodeInterface>& child) {
    if (child && child->hasData())
        addChild(std::move(child));
    else
        child.reset();
}

void ToglSceneNodeInterface::insertChild(int32_t Aind, std::unique_ptr<ToglSceneNodeInterface> Achild) {
    Achild->m_owner = this;
    m_childs->insert(Aind - 1, Achild.release());
    m_invalidbound = true;
}

std::unique_ptr<ToglSceneNodeInterface> ToglSceneNodeInterface::deleteChild(int32_t Aind, bool Afree) {
    ToglSceneNodeInterface* child = getChild(Aind);
    // Also covers deletion by pointer with a null child, whose index is 0.
    if (!child)
        return nullptr;
    m_invalidbound = true;
    // The list must let go without freeing, because the unique_ptr below takes over the child;
    // freeing in both places would destroy it twice.
    m_childs->deleteObject(Aind, false);
    std::unique_ptr<ToglSceneNodeInterface> detached(child);
    // A detached node must not keep its former owner, or a later id change would reach into that
    // owner's index.
    detached->m_owner = nullptr;
    // A freed child yields null, so the result does not tell it from a child that was not found.
    if (Afree)
        detached.reset();
    return detached;
}

std::unique_ptr<ToglSceneNodeInterface> ToglSceneNodeInterface::deleteChild(ToglSceneNodeInterface* Achild,
                                                                            bool Afree) {
    return deleteChild(getChildIndex(Achild), Afree);
}

// Runs backwards so that a deletion does not shift the children still to be visited. Each child is
// cleaned before it is judged, so a chain B over C without content goes completely: C is removed
// first, which leaves B empty. The node itself stays.
void ToglSceneNodeInterface::deleteEmtpyChilds() {
    for (int32_t i = getChildCount(); i >= 1; --i) {
        ToglSceneNodeInterface* child = getChild(i);
        child->deleteEmtpyChilds();
        if (!child->hasChilds() && !child->hasContentData())
            deleteChild(i, true);
    }
}

// Stops at the first node that has content, no child or several children. With A over B and B over
// C and D, none with content, A is dropped and B becomes the root. The id and name of a dropped
// node go with it.
void ToglSceneNodeInterface::tryDeleteFirstLevel(std::unique_ptr<ToglSceneNodeInterface>& root) {
    while (root && root->getChildCount() == 1 && !root->hasContentData()) {
        ToglSceneNodeInterface* formerOwner = root->m_owner;
        std::unique_ptr<ToglSceneNodeInterface> child = root->deleteChild(1, false);
        // deleteChild has cleared the owner, so the one of the replaced root is put back.
        child->m_owner = formerOwner;
        // Frees the old root; its child was detached before and survives.
        root = std::move(child);
    }
}

int32_t ToglSceneNodeInterface::getOwnerIndex() const {
    return m_owner ? m_owner->getChildIndex(this) : 0;
}

int32_t ToglSceneNodeInterface::getChildIndex(const ToglSceneNodeInterface* Achild) const {
    return Achild ? m_childs->getIndex(Achild) : 0;
}

// Direct children are looked up through the index and win over deeper matches. The method is
// const, yet it may build the index of each node it visits.
ToglSceneNodeInterface* ToglSceneNodeInterface::getChildId(const TGUID& Aid, bool Arecursive) const {
    if (ToglSceneNodeInterface* child = m_childs->search(Aid))
        return child;
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            if (ToglSceneNodeInterface* found = getChild(i)->getChildId(Aid, true))
                return found;
    return nullptr;
}

// Checks all direct children before going deeper, then searches one child's subtree completely
// before the next. With matches at A/C/D and B/E it returns D, although E lies higher. The node
// itself is not tested.
template <class Pred>
ToglSceneNodeInterface* ToglSceneNodeInterface::findChild(const Pred& Apred, bool Arecursive) const {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (Apred(*getChild(i)))
            return getChild(i);
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            if (ToglSceneNodeInterface* found = getChild(i)->findChild(Apred, true))
                return found;
    return nullptr;
}

ToglSceneNodeInterface* ToglSceneNodeInterface::getChildName(const std::string& Aname, bool Arecursive) {
    return findChild([&](ToglSceneNodeInterface& Anode) { return Anode.getName() == Aname; }, Arecursive);
}

// An empty Aname is contained in every name, so the first child is returned.
ToglSceneNodeInterface* ToglSceneNodeInterface::getChildNameContains(const std::string& Aname,
                                                                     bool Arecursive) {
    return findChild(
        [&](ToglSceneNodeInterface& Anode) { return Anode.getName().find(Aname) != std::string::npos; },
        Arecursive);
}

ToglSceneNodeInterface* ToglSceneNodeInterface::getChildTag(int32_t Atag, bool Arecursive) const {
    return findChild([&](const ToglSceneNodeInterface& Anode) { return Anode.m_tag == Atag; }, Arecursive);
}

// Unlike getChildId, this also tests the node itself.
ToglSceneNodeInterface* ToglSceneNodeInterface::search(const TGUID& Aid, bool Arecursive) {
    if (m_id == Aid)
        return this;
    return Arecursive ? getChildId(Aid, true) : nullptr;
}

bool ToglSceneNodeInterface::hasData() const {
    if (hasContentData())
        return true;
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (getChild(i)->hasData())
            return true;
    return false;
}

// Looks at the direct children first and descends only if none is visible. A visible node below a
// hidden one counts too.
bool ToglSceneNodeInterface::hasVisibleChild() const {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (getChild(i)->isVisible())
            return true;
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (getChild(i)->hasVisibleChild())
            return true;
    return false;
}

// The mark is not passed up when it is set, so the subtree has to be searched for it.
bool ToglSceneNodeInterface::hasUpdated() const {
    if (m_updated)
        return true;
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (getChild(i)->hasUpdated())
            return true;
    return false;
}

void ToglSceneNodeInterface::resetUpdated() {
    m_updated = false;
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->resetUpdated();
}

// Includes the node itself.
int32_t ToglSceneNodeInterface::getTagCount(int32_t Atag) const {
    int32_t count = m_tag == Atag ? 1 : 0;
    for (int32_t i = 1; i <= getChildCount(); ++i)
        count += getChild(i)->getTagCount(Atag);
    return count;
}

// Setting the mark first makes the node count as stale even if no child reports a change.
void ToglSceneNodeInterface::calcBound() {
    m_invalidbound = true;
    validateBound();
}

void ToglSceneNodeInterface::loadFromStream(const std::string& Afilename, TVireoContainer* Acontainer) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    // Goes to the virtual stream version, so a derived node reads its own data from the opened
    // file too.
    loadFromStream(stream, Acontainer);
}

void ToglSceneNodeInterface::dump() {
    std::printf("ID: %s, Name: %s, %d\n", guidToStr(m_id).c_str(), getName().c_str(), getChildCount());
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->dump();
}

// An empty generic name leaves the current name in place, and the children are handled whether or
// not this node has a BIM object.
void ToglSceneNodeInterface::trySetNameFromBIMObject() {
    if (std::unique_ptr<TBIMObject> bim = getBIMObject(false)) {
        const std::string name = bim->GetGenericName();
        if (!name.empty())
            setName(name);
    }
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->trySetNameFromBIMObject();
}

// Counting stops just past the limit, so the result is at most MAX_DEPTH + 1: a node with 300
// owners yields 257. That is enough to see that the limit is exceeded, but it is then not the true
// depth.
int32_t ToglSceneNodeInterface::getDepth() const {
    int32_t depth = 0;
    for (const ToglSceneNodeInterface* node = m_owner; node && depth <= MAX_DEPTH; node = node->m_owner)
        ++depth;
    return depth;
}

} // namespace vx
