/*
 * Implements the tree nodes that carry style values and the groups that own them. A style lookup
 * climbs from a node through m_owner to the root, while searches, boxes, deletions and clean-up go
 * down from a group to its children by recursion. The owner pointer is a plain back reference and
 * the child list owns the nodes, so adding and removing have to keep both in step. Traversals such
 * as getMinMax lock the child around its call, not the group they start on.
 */
#include "environments/tree/UvxPMEnvironmentInterface.h"

#include "core/UDBArrays.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/tree/UvxPMEnvironmentObjectGeneratorAbstract.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentInterface, TvxPMObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupAbstract, TvxPMEnvironmentInterface)

// --- the node -------------------------------------------------------------------------------

TvxPMEnvironmentInterface::TvxPMEnvironmentInterface(TvxPMEnvironmentInterface* Aowner) : m_owner(Aowner) {
    // Gives the node an identity at once, so that it can be found by id before it was ever saved;
    // load reads the stored id over this one.
    createGuid(m_id);
}

TvxPMEnvironmentInterface::~TvxPMEnvironmentInterface() = default;

// The style values keep a change flag of their own, so an edit made through getProperties() counts
// here without the node being told. The property group is not asked, since the node only refers to
// it.
bool TvxPMEnvironmentInterface::getChanged() const {
    return m_changed || (m_properties && m_properties->getChanged());
}

// The two style sources end differently: the property group belongs to someone else and is just
// forgotten, while the own values are freed.
void TvxPMEnvironmentInterface::reset() {
    TvxPMObject::reset();
    m_active = true;
    m_groupProperties = nullptr;
    m_properties.reset();
}

void TvxPMEnvironmentInterface::setProperties(std::unique_ptr<TvxPMEnvironmentProperty> Avalue) {
    // The caller may pass the very object already held, which leaves two unique_ptr on it. Avalue
    // then lets go without freeing, otherwise its destructor would destroy the values m_properties
    // still points to. Null for null ends here too, without a change mark.
    if (Avalue.get() == m_properties.get()) {
        (void)Avalue.release();
        return;
    }
    m_properties = std::move(Avalue);
    m_changed = true;
}

// Serves both getOwnProperty overloads, with T as int32_t or TvxPMRange. The property group is
// asked only for a definition the own values lack, and the lock is held on the style object being
// read, not on the node. With an own value of 40 and 20 in the group the result is 40.
template <class T>
bool TvxPMEnvironmentInterface::lookupOwn(int32_t Adefinition, T& data) const {
    if (m_properties) {
        TReadGuard guard(*m_properties);
        if (m_properties->getProperty(Adefinition, data))
            return true;
    }
    if (m_groupProperties) {
        TReadGuard guard(*m_groupProperties);
        return m_groupProperties->getProperty(Adefinition, data);
    }
    return false;
}

bool TvxPMEnvironmentInterface::getOwnProperty(int32_t Adefinition, int32_t& data) const {
    return lookupOwn(Adefinition, data);
}

bool TvxPMEnvironmentInterface::getOwnProperty(int32_t Adefinition, TvxPMRange& data) const {
    return lookupOwn(Adefinition, data);
}

bool TvxPMEnvironmentInterface::getProperty(int32_t Adefinition, int32_t& data) const {
    // Both sources of one level are tried before the loop moves to the owner, so a property group
    // on a near node beats own values further up. The root's null owner ends the climb.
    for (const TvxPMEnvironmentInterface* node = this; node; node = node->m_owner)
        if (node->getOwnProperty(Adefinition, data))
            return true;
    return false;
}

// The same climb for ranges. Since a call looks up a single definition, two definitions of one
// node may come from different levels.
bool TvxPMEnvironmentInterface::getProperty(int32_t Adefinition, TvxPMRange& data) const {
    for (const TvxPMEnvironmentInterface* node = this; node; node = node->m_owner)
        if (node->getOwnProperty(Adefinition, data))
            return true;
    return false;
}

// The first box has to go in through init, so that the corners of a still empty Abox take no part
// in the union.
void TvxPMEnvironmentInterface::uniteBox(TBBox2d& Abox, const TFloat2d& Amin, const TFloat2d& Amax) {
    if (Abox.isEmpty())
        Abox.init(Amin, Amax);
    else
        Abox.add(Amin, Amax);
}

// Both corners are written in either case, so values the caller had in them do not survive an
// empty box.
bool TvxPMEnvironmentInterface::giveBox(const TBBox2d& Abox, TFloat2d& gmin, TFloat2d& gmax) {
    gmin = Abox.isEmpty() ? TFloat2d{} : Abox.min;
    gmax = Abox.isEmpty() ? TFloat2d{} : Abox.max;
    return !Abox.isEmpty();
}

// Compares ids and not addresses, so another object with the same id counts as the same group. A
// null Agroup changes nothing.
void TvxPMEnvironmentInterface::checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) {
    if (m_groupProperties && Agroup && m_groupProperties->getId() == Agroup->getId())
        setGroupProperties(nullptr);
}

// The recursion climbs first and appends on the way back, so the root leads and stands bare. Root
// R, group A and leaf B give R\"A"\"B".
std::string TvxPMEnvironmentInterface::getNamePath() const {
    if (!m_owner)
        return getName();
    return m_owner->getNamePath() + "\\\"" + getName() + "\"";
}

// A leaf B in the group Wald gives Wald [B], and in a group that is also named B just B. Without a
// group, or with a dummy one, the plain name is left. The lock spans the reads of the group's flag
// and name.
std::string TvxPMEnvironmentInterface::getExportName() const {
    if (!m_groupProperties)
        return getName();
    TReadGuard guard(*m_groupProperties);
    if (m_groupProperties->getDummy())
        return getName();
    if (m_groupProperties->getName() == getName())
        return m_groupProperties->getName();
    return m_groupProperties->getName() + " [" + getName() + "]";
}

// The node's id and whether it is drawn (off when the attribute is missing).
template <class V>
void TvxPMEnvironmentInterface::fields(V& Av) {
    Av(&TvxPMEnvironmentInterface::m_id, TStoredField<TGUID>{.xml = "id"});
    Av(&TvxPMEnvironmentInterface::m_active, TStoredField<bool>{.xml = "active"});
}

void TvxPMEnvironmentInterface::save(TXMLTag& Axmltag) {
    writeFieldsXML(*this, Axmltag);
    // Own values that define nothing write no element, so a new node loaded from it gets no style
    // object.
    if (m_properties && m_properties->hasDefinition()) {
        TReadGuard guard(*m_properties);
        m_properties->save(*Axmltag.getChild("properties", true));
    }
    if (m_groupProperties)
        Axmltag.setParam("groupproperties", guidToStr(m_groupProperties->getId()));
    setUnChanged();
}

void TvxPMEnvironmentInterface::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    if (const TXMLTag* properties = Axmltag.findChild("properties")) {
        auto values = std::make_unique<TvxPMEnvironmentProperty>();
        {
            // The inner block ends the lock before the object is moved into the node.
            TWriteGuard guard(*values);
            values->load(*properties);
        }
        setProperties(std::move(values));
    }
    // The id is resolved through getProject(), so the node needs its project, or an owner that
    // leads to one, before it loads. An id that matches no group leaves the reference null.
    if (Axmltag.hasParam("groupproperties"))
        m_groupProperties = findProjectPropertyGroup(getProject(), Axmltag.getParam("groupproperties"));
    // Has to come after setProperties, which marks the node changed although it now equals what is
    // stored.
    setUnChanged();
}

// --- the group ------------------------------------------------------------------------------

TvxPMEnvironmentGroupAbstract::TvxPMEnvironmentGroupAbstract(TvxPMEnvironmentInterface* Aowner,
                                                             bool Achangemanage)
    : TvxPMEnvironmentInterface(Aowner), m_changemanage(Achangemanage) {}

// Asks down the whole subtree and stops at the first changed node, so an edit deep below shows
// here even while the group's own flag is off.
bool TvxPMEnvironmentGroupAbstract::getChanged() const {
    if (TvxPMEnvironmentInterface::getChanged())
        return true;
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i)
        if (getEnvironment(i)->getChanged())
            return true;
    return false;
}

std::unique_ptr<ToglSceneNodeInterface>
TvxPMEnvironmentGroupAbstract::generate(TvxPMEnvironmentObjectGeneratorAbstract& Agenerate) {
    // The generator has to be pointed at this group before it is told to generate.
    Agenerate.setEnvironment(this);
    return Agenerate.generateEnvironments();
}

// clear() bypasses changedChildren, so unlike deleteAllEnvironments this emptying sets no change
// mark of its own.
void TvxPMEnvironmentGroupAbstract::reset() {
    TvxPMEnvironmentInterface::reset();
    clear();
}

int32_t
TvxPMEnvironmentGroupAbstract::addEnvironment(std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment) {
    // The child must not be null. Its owner is set first because release() leaves Aenvironment
    // empty and passes ownership to the list.
    Aenvironment->setOwner(this);
    changedChildren();
    return m_environments.add(Aenvironment.release());
}

void TvxPMEnvironmentGroupAbstract::insertEnvironment(
    int32_t Aind, std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment) {
    Aenvironment->setOwner(this);
    changedChildren();
    // With first, a and G in the list, 3 appends and 1 places the child between first and a. A
    // negative position counts as 0.
    if (Aind >= getEnvironmentCount())
        m_environments.add(Aenvironment.release());
    else
        m_environments.insert(std::max(Aind, 0), Aenvironment.release());
}

// Works on direct children by 1-based position. Null comes back for a position out of range and
// also after freeing, so the result does not tell these two apart.
std::unique_ptr<TvxPMEnvironmentInterface> TvxPMEnvironmentGroupAbstract::deleteEnvironment(int32_t Aind,
                                                                                            bool Afree) {
    if (!m_environments.checkIndex(Aind))
        return nullptr;
    std::unique_ptr<TvxPMEnvironmentInterface> child(getEnvironment(Aind));
    child->setOwner(nullptr);
    // The false makes the list drop its entry without freeing the object, which child already
    // owns; otherwise it would be destroyed twice.
    m_environments.deleteObject(Aind, false);
    changedChildren();
    if (Afree)
        child.reset();
    return child;
}

// Looks at direct children only and removes the first match; the pointer version is the one that
// goes deeper.
std::unique_ptr<TvxPMEnvironmentInterface> TvxPMEnvironmentGroupAbstract::deleteEnvironment(const TGUID& Aid,
                                                                                            bool Afree) {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i)
        if (getEnvironment(i)->getId() == Aid)
            return deleteEnvironment(i, Afree);
    return nullptr;
}

// A position of 0 means the node is not a direct child, and the search goes on in the child
// groups. The read lock ends with its block before the write lock is taken.
bool TvxPMEnvironmentGroupAbstract::deleteEnvironment(TvxPMEnvironmentInterface* Aenvironment, bool Afree,
                                                      std::unique_ptr<TvxPMEnvironmentInterface>* taken) {
    int32_t ind = 0;
    {
        TReadGuard guard(*this);
        ind = getIndex(Aenvironment);
    }
    if (ind > 0) {
        TWriteGuard guard(*this);
        std::unique_ptr<TvxPMEnvironmentInterface> child = deleteEnvironment(ind, Afree);
        // To keep the node, pass taken as well as a false Afree: what is not moved out is freed
        // when child leaves its scope. With a true Afree taken becomes null.
        if (taken)
            *taken = std::move(child);
        return true;
    }
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i)
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(getEnvironment(i)))
            if (group->deleteEnvironment(Aenvironment, Afree, taken))
                return true;
    return false;
}

// Runs backwards because a removal shifts the later positions. Each child goes through
// deleteEnvironment, which also records the change.
void TvxPMEnvironmentGroupAbstract::deleteAllEnvironments() {
    for (int32_t i = getEnvironmentCount(); i >= 1; --i)
        deleteEnvironment(i, true);
}

// Tests direct children only: a group whose whole content is empty goes as one, but an empty leaf
// inside a group that has data stays.
void TvxPMEnvironmentGroupAbstract::deleteEmptyEnvironments() {
    for (int32_t i = getEnvironmentCount(); i >= 1; --i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        bool empty = false;
        {
            // The guard refers to the child, so it has to be gone before the child is freed below.
            TReadGuard guard(*child);
            empty = !child->hasData();
        }
        if (empty)
            deleteEnvironment(i, true);
    }
}

// Does not look into child groups; searchRecursive does.
bool TvxPMEnvironmentGroupAbstract::contains(const TGUID& Aid) const {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i)
        if (getEnvironment(i)->getId() == Aid)
            return true;
    return false;
}

// Depth first, starting with this group itself, in child order. The result stays owned by the
// tree, and the locks taken on the way down are released again on return.
TvxPMEnvironmentInterface* TvxPMEnvironmentGroupAbstract::searchRecursive(const TGUID& Aid) {
    if (m_id == Aid)
        return this;
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child)) {
            TReadGuard guard(*group);
            if (TvxPMEnvironmentInterface* found = group->searchRecursive(Aid))
                return found;
        } else if (child->getId() == Aid) {
            return child;
        }
    }
    return nullptr;
}

// Names may repeat, so the first hit in depth-first order wins: a group named G is returned before
// its own child named G.
TvxPMEnvironmentInterface* TvxPMEnvironmentGroupAbstract::searchRecursive(const std::string& Aname) {
    if (getName() == Aname)
        return this;
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child)) {
            TReadGuard guard(*group);
            if (TvxPMEnvironmentInterface* found = group->searchRecursive(Aname))
                return found;
        } else if (child->getName() == Aname) {
            return child;
        }
    }
    return nullptr;
}

// Groups are entered but not compared, so a reference held by a group itself is not reported. The
// match is by address, and a null Agroup finds the first leaf without a property group.
TvxPMEnvironmentInterface*
TvxPMEnvironmentGroupAbstract::searchPropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TReadGuard guard(*child);
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child)) {
            if (TvxPMEnvironmentInterface* found = group->searchPropertyGroup(Agroup))
                return found;
        } else if (child->getGroupProperties() == Agroup) {
            return child;
        }
    }
    return nullptr;
}

// Inactive children count as well. A child without data is left out, or its (0, 0) corners would
// stretch the union. Boxes (0, 0) to (2, 1) and (-3, 4) to (-1, 6) give (-3, 0) to (2, 6).
bool TvxPMEnvironmentGroupAbstract::getMinMax(TFloat2d& gmin, TFloat2d& gmax) {
    TBBox2d box;
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TFloat2d cmin{}, cmax{};
        TReadGuard guard(*child);
        if (child->getMinMax(cmin, cmax))
            uniteBox(box, cmin, cmax);
    }
    return giveBox(box, gmin, gmax);
}

// An inactive child group hides everything below it, active leaves included. The flag of the
// starting group itself is not looked at.
void TvxPMEnvironmentGroupAbstract::searchShape(const TFloat2d& Aglobalvertex, TDBSortObjectIntMap& results) {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TReadGuard guard(*child);
        if (child->getActive())
            child->searchShape(Aglobalvertex, results);
    }
}

// One child with data is enough, so a group that holds only empty groups has none.
bool TvxPMEnvironmentGroupAbstract::hasData() {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TReadGuard guard(*child);
        if (child->hasData())
            return true;
    }
    return false;
}

// Clears the group's own reference first, then the children's. They are locked for writing since
// the call may change them, and the recursion reaches the whole subtree.
void TvxPMEnvironmentGroupAbstract::checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) {
    TvxPMEnvironmentInterface::checkDeletePropertyGroup(Agroup);
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TWriteGuard guard(*child);
        child->checkDeletePropertyGroup(Agroup);
    }
}

// A group keeps no rule root here and only passes the call down; the base version does nothing, so
// a node kind with a rule root has to override it.
void TvxPMEnvironmentGroupAbstract::checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface* Arule) {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TWriteGuard guard(*child);
        child->checkDeleteRuleRoot(Arule);
    }
}

// Inactive children take part too. New names are appended in child order, so the order of the tree
// decides the order of the columns.
void TvxPMEnvironmentGroupAbstract::mergeFields(TDBStrings& Afieldnames) {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TReadGuard guard(*child);
        child->mergeFields(Afieldnames);
    }
}

} // namespace vx
