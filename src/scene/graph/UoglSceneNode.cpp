/*
 * Implements a tree node that keeps its own contents and flags in m_node and leaves the child
 * list, id and tag to its base class. Many operations handle the node's own contents here and then
 * go on to the children, directly or through the base method of the same name. Visibility affects
 * a node's own contents, while its children are still visited. Bounds travel upwards: a change
 * marks a node invalid, and validateBound rebuilds boxes from the children up to the root. Stream
 * and XML records are nested in the same way as the tree, so loading and saving recurse node by
 * node.
 */
#include "scene/graph/UoglSceneNode.h"

#include <algorithm>
#include <cmath>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglSceneNodeIterator.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

VX_REGISTER_CLASS(ToglSceneNode, ToglSceneNodeInterface)

namespace {

// The smallest scene-node record of any version: empty strings, no contents, no children.
constexpr int32_t MIN_NODE_RECORD = 26;

} // namespace

// m_node is created here and stays until the destructor, so the other methods use it without a
// null check.
ToglSceneNode::ToglSceneNode(ToglObjects* Aobjects, std::string Aname, int32_t Atag)
    : ToglSceneNodeInterface(Atag), m_name(std::move(Aname)), m_node(std::make_unique<ToglNode>(Aobjects)) {}

// Takes only the registry from Anode; the name and tag come from the arguments.
ToglSceneNode::ToglSceneNode(const ToglSceneNodeInterface& Anode, std::string Aname, int32_t Atag)
    : ToglSceneNode(Anode.getObjects(), std::move(Aname), Atag) {}

// Looks like a copy but takes only the registry, name and tag. Contents, children and id are not
// carried over; assign is the way to copy those of an existing node.
ToglSceneNode::ToglSceneNode(ToglSceneNodeInterface& Anode)
    : ToglSceneNode(Anode.getObjects(), Anode.getName(), Anode.tag()) {}

ToglSceneNode::~ToglSceneNode() {
    // The contents go before the children, as the tree was built.
    m_node.reset();
}

bool ToglSceneNode::getBIMPropertySub(int32_t Aproperty, double& value) {
    // The area of property 18 is taken from the fused outlines of the whole subtree, so it must
    // not go through the summing below.
    if (Aproperty == 18) {
        value = getAreaFusion();
        return true;
    }
    // The node itself must know the property: if it does not, the children are not asked and the
    // result is false. A child that does not know it is merely skipped.
    if (!getBIMProperty(Aproperty, value))
        return false;
    for (int32_t i = 1; i <= getChildCount(); ++i) {
        double sub = 0;
        if (!getChild(i)->getBIMProperty(Aproperty, sub))
            continue;
        // Property 22 holds a check result code, not a quantity, so codes are merged instead of
        // added. They travel as doubles and are rounded back to integers first.
        if (Aproperty == 22)
            value = ToglContentInterface::addGeometryCheckResults(static_cast<int32_t>(std::lround(value)),
                                                                  static_cast<int32_t>(std::lround(sub)));
        else
            value += sub;
    }
    return true;
}

// A node is represented by its content only when that content is the sole one and has a persistent
// id. Aforce suppresses this, so the result is then null.
TBIMElementInterface* ToglSceneNode::getDelegate(bool Aforce) {
    ToglContents* contents = m_node->contents();
    if (!Aforce && contents->getContentCount() == 1 && contents->getContent(1)->persistentId())
        return contents->getContent(1);
    return nullptr;
}

void ToglSceneNode::reset() {
    ToglSceneNodeInterface::reset();
    m_node->reset();
}

void ToglSceneNode::assign(const ToglSceneNodeInterface& Asource, bool AcopyId) {
    ToglSceneNodeInterface::assign(Asource, AcopyId);
    // A source of another class has no m_node to copy from. In that case only the base part is
    // assigned, and this node's name and m_node are not touched here.
    const auto* source = dynamic_cast<const ToglSceneNode*>(&Asource);
    if (!source)
        return;
    m_name = source->m_name;
    m_node->reset();
    m_node->assign(*source->m_node, AcopyId);
}

// Gives an empty, unnamed node on the same registry as this one.
std::unique_ptr<ToglSceneNodeInterface> ToglSceneNode::newNode() const {
    return std::make_unique<ToglSceneNode>(getObjects());
}

void ToglSceneNode::setIcon(int32_t Aicon, bool Arecursive) {
    m_icon = Aicon;
    ToglSceneNodeInterface::setIcon(Aicon, Arecursive);
}

// The node's own contents are tried before the base search, so the nearest holder on the way down
// is returned.
ToglSceneNodeInterface* ToglSceneNode::search(const ToglContentInterface* Acontent, bool Arecursive) {
    if (m_node->contents()->containsContent(const_cast<ToglContentInterface*>(Acontent)))
        return this;
    return ToglSceneNodeInterface::search(Acontent, Arecursive);
}

ToglContentInterface* ToglSceneNode::search(const ToglObject* ArefObj, ToglSceneNodeInterface*& child,
                                            bool Arecursive) {
    if (ToglContentInterface* content =
            m_node->contents()->getRefObjContent(const_cast<ToglObject*>(ArefObj))) {
        // child reports the node that holds the content found, which callers need because the
        // content alone is returned.
        child = this;
        return content;
    }
    return ToglSceneNodeInterface::search(ArefObj, child, Arecursive);
}

ToglContentInterface* ToglSceneNode::search(const TGUID& Aid, ToglSceneNodeInterface*& child,
                                            bool Arecursive) {
    if (ToglContentInterface* content = m_node->contents()->search(Aid)) {
        child = this;
        return content;
    }
    return ToglSceneNodeInterface::search(Aid, child, Arecursive);
}

void ToglSceneNode::multiply(const TMatrix& Amatrix, bool Arecursive) {
    ToglSceneNodeInterface::multiply(Amatrix, Arecursive);
    m_node->contents()->multiply(Amatrix);
    // The contents have moved, so the box and sphere kept here no longer fit and must be rebuilt
    // by the next validateBound.
    setInvalidBound();
}

bool ToglSceneNode::hasContentData() const {
    return m_node->contents()->hasData();
}

// True when this node or one at whatever depth below it has hidden data; the search ends at the
// first hit.
bool ToglSceneNode::hasHidedData() const {
    if (m_node->hasHidedData())
        return true;
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (getChild(i)->hasHidedData())
            return true;
    return false;
}

// True only if every node below is hidden; this node's own state is not looked at. A leaf gives
// true, which is what ends the recursion.
bool ToglSceneNode::hasOnlyHidedChilds() const {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (!getChild(i)->isHide() || !getChild(i)->hasOnlyHidedChilds())
            return false;
    return true;
}

void ToglSceneNode::setVisible(bool Atoggle, bool Arecursive) {
    m_node->setVisible(Atoggle);
    ToglSceneNodeInterface::setVisible(Atoggle, Arecursive);
}

void ToglSceneNode::setVisible(bool Atoggle, int32_t Atag, bool Arecursive) {
    // The tag decides about this node alone. The base call is made in either case, so a node with
    // another tag does not cut off the matching ones below it.
    if (tag() == Atag)
        m_node->setVisible(Atoggle);
    ToglSceneNodeInterface::setVisible(Atoggle, Atag, Arecursive);
}

void ToglSceneNode::setLayer(int32_t Alayer, bool Arecursive) {
    m_node->setLayer(Alayer);
    ToglSceneNodeInterface::setLayer(Alayer, Arecursive);
}

// Sets the hide flag on all descendants but not on the node it is called for.
void ToglSceneNode::setChildsHide(bool Atoggle) {
    for (int32_t i = 1; i <= getChildCount(); ++i) {
        getSceneChild(i)->m_node->setHide(Atoggle);
        getSceneChild(i)->setChildsHide(Atoggle);
    }
}

// Like setChildsHide, this reaches all descendants and leaves the node itself alone.
void ToglSceneNode::setChildsReId() {
    for (int32_t i = 1; i <= getChildCount(); ++i) {
        getSceneChild(i)->m_node->setReId();
        getSceneChild(i)->setChildsReId();
    }
}

// Rebuilds the box and sphere if something below or inside has changed, and returns whether it
// did. The return value is how a change deep in the tree reaches the root: each parent marks
// itself invalid when a child reports a rebuild.
bool ToglSceneNode::validateBound() {
    // The loop has no early exit, because every child must be brought up to date before its box is
    // read further down.
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (getChild(i)->validateBound())
            m_invalidbound = true;
    ToglContents* contents = m_node->contents();
    contents->validateBound();
    // Contents can change without this node being told. Comparing their revision with the one seen
    // at the last rebuild catches that.
    if (contents->boundRevision() != m_contentsBoundRevision)
        m_invalidbound = true;
    if (!m_invalidbound)
        return false;
    m_contentsBoundRevision = contents->boundRevision();
    bool defined = false;
    if (contents->hasData()) {
        m_boundbox = *contents->getBoundBox();
        defined = true;
    }
    for (int32_t i = 1; i <= getChildCount(); ++i) {
        const ToglSceneNodeInterface* child = getChild(i);
        // A child without data must not take part, since its zeroed box would stretch the union to
        // the origin.
        if (!child->hasData())
            continue;
        const TBBox3d& box = *child->getBoundBox();
        // The first box found is copied, not merged, as the old m_boundbox may be larger than the
        // new union. With children spanning x 0 to 2 and 5 to 6, the box becomes 0 to 2 and then 0
        // to 6.
        if (!defined) {
            m_boundbox = box;
            defined = true;
            continue;
        }
        m_boundbox.min = {std::min(m_boundbox.min.x, box.min.x), std::min(m_boundbox.min.y, box.min.y),
                          std::min(m_boundbox.min.z, box.min.z)};
        m_boundbox.max = {std::max(m_boundbox.max.x, box.max.x), std::max(m_boundbox.max.y, box.max.y),
                          std::max(m_boundbox.max.z, box.max.z)};
    }
    // With no data in the whole subtree the box is zeroed, so no stale extent remains for the
    // sphere made from it.
    if (!defined)
        m_boundbox.zero();
    m_boundsphere.init(m_boundbox);
    m_invalidbound = false;
    return true;
}

void ToglSceneNode::checkBounding() {
    ToglSceneNodeInterface::checkBounding();
    m_node->contents()->checkBounding();
}

// With Avisibleonly a hidden node leaves out its own objects, but the base call still follows with
// the same filter.
void ToglSceneNode::getRefObjsTo(TDBSortInt& oids, bool Avisibleonly, bool Arecursive) {
    if (!Avisibleonly || isVisible())
        m_node->contents()->getRefObjsTo(oids);
    ToglSceneNodeInterface::getRefObjsTo(oids, Avisibleonly, Arecursive);
}

void ToglSceneNode::getRefObjsTo(TDBSortInt& oids, const ToglContentInterfaceValidatorFunc& Avalidator,
                                 bool Arecursive) {
    m_node->contents()->getRefObjsTo(oids, Avalidator);
    ToglSceneNodeInterface::getRefObjsTo(oids, Avalidator, Arecursive);
}

void ToglSceneNode::getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly) {
    if (!Avisibleonly || isVisible())
        m_node->contents()->getContentsRefObjsTo(contents);
    ToglSceneNodeInterface::getContentsRefObjsTo(contents, Avisibleonly);
}

void ToglSceneNode::getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly,
                                         const ToglContentInterfaceValidatorFunc& Avalidator) {
    if (!Avisibleonly || isVisible())
        m_node->contents()->getContentsRefObjsTo(contents, Avalidator);
    ToglSceneNodeInterface::getContentsRefObjsTo(contents, Avisibleonly, Avalidator);
}

// Adds the contents of this node themselves, hidden or not, before the base class continues.
void ToglSceneNode::getSubSubjectsTo(TDBObject& subjects, bool Arecursive) {
    ToglContents* contents = m_node->contents();
    for (int32_t i = 1; i <= contents->getContentCount(); ++i)
        subjects.add(contents->getContent(i));
    ToglSceneNodeInterface::getSubSubjectsTo(subjects, Arecursive);
}

bool ToglSceneNode::searchBIM(const std::string& Aattribute, const std::string& Avalue,
                              ToglSceneNodeInterface*& child, ToglContentInterface*& content,
                              bool Arecursive) {
    if (ToglContentInterface* found = m_node->contents()->getBIMContent(Aattribute, Avalue)) {
        child = this;
        content = found;
        return true;
    }
    return ToglSceneNodeInterface::searchBIM(Aattribute, Avalue, child, content, Arecursive);
}

// Common walk behind the public cull methods, which differ only in Akind and AforceVisible.
// AcheckVisible is read for the checked kind alone and must not be null there; the other kinds
// pass null.
void ToglSceneNode::cullTree(ToglEngineCullingInterface& Aculling, TCullKind Akind, bool AforceVisible,
                             const ToglAllowContentFunc* AcheckVisible) {
    // Contents drawn at the eye point are never outside the view, whatever the node's bounds.
    ToglContents* contents = m_node->contents();
    // Returning here drops the children as well, which relies on the sphere enclosing the whole
    // subtree as validateBound builds it.
    if (!contents->hasAPTranslateContent() && !Aculling.getFrustum()->isVisible(*getBoundSphere()))
        return;
    if (AforceVisible || isVisible()) {
        switch (Akind) {
        case TCullKind::plain:
            m_node->cull(Aculling);
            break;
        case TCullKind::layered:
            m_node->cullLayered(Aculling);
            break;
        case TCullKind::checked:
            // The callback first decides on the node and is then handed on to the culling of its
            // contents. A refusal skips this node's contents, and the children are still asked one
            // by one.
            if ((*AcheckVisible)(this))
                m_node->cullLayered(Aculling, *AcheckVisible);
            break;
        }
    }
    // Visibility governs the node's own contents only: hidden parents still pass down.
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->cullTree(Aculling, Akind, AforceVisible, AcheckVisible);
}

void ToglSceneNode::cull(ToglEngineCullingInterface& Aculling) {
    cullTree(Aculling, TCullKind::plain, false, nullptr);
}

void ToglSceneNode::cullLayered(ToglEngineCullingInterface& Aculling) {
    cullTree(Aculling, TCullKind::layered, false, nullptr);
}

void ToglSceneNode::cullLayered(ToglEngineCullingInterface& Aculling,
                                const ToglAllowContentFunc& AcheckVisible) {
    cullTree(Aculling, TCullKind::checked, false, &AcheckVisible);
}

// Forcing overrides the visibility flags only; nodes outside the frustum are still dropped.
void ToglSceneNode::cullForceVisible(ToglEngineCullingInterface& Aculling) {
    cullTree(Aculling, TCullKind::plain, true, nullptr);
}

void ToglSceneNode::cullForceVisibleLayered(ToglEngineCullingInterface& Aculling) {
    cullTree(Aculling, TCullKind::layered, true, nullptr);
}

// All outlines of the subtree go into one set that is fused before its area is taken. Adding the
// areas node by node would skip that fusing.
double ToglSceneNode::getAreaFusion() {
    TDBOutlines outlines;
    addToOutlines(outlines, TDBOutline2d::classInfo(), true);
    outlines.fusionize();
    return outlines.getArea();
}

// Without Arecursive a child is still entered if hidden data lies in it or below it, and the same
// rule is applied again at the next level. Children with nothing hidden are then left out together
// with their subtrees.
void ToglSceneNode::addToOutlines(TDBOutlines& outlines, TObjectClass AoutlineClass, bool Arecursive) {
    m_node->contents()->addToOutlines(outlines, AoutlineClass);
    for (int32_t i = 1; i <= getChildCount(); ++i)
        if (Arecursive || getChild(i)->hasHidedData())
            getChild(i)->addToOutlines(outlines, AoutlineClass, Arecursive);
}

int32_t ToglSceneNode::getCount(int32_t Acount, bool Aexpand, bool AvisibleOnly) {
    // A hidden node counts as 0 itself when only visible ones are wanted, yet its children are
    // added below.
    int32_t count = AvisibleOnly && !isVisible() ? 0 : m_node->contents()->getCount(Acount, Aexpand);
    for (int32_t i = 1; i <= getChildCount(); ++i)
        count += getChild(i)->getCount(Acount, Aexpand, AvisibleOnly);
    return count;
}

// The order of the reads is the record format: m_node, then the id, tag and name in a layout that
// depends on the version, then the child count and the child records. Failures are left in the
// stream's error state, and nodes read before one stay in the tree.
void ToglSceneNode::loadFromStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) {
    if (Astream.error() != 0)
        return;
    // Real scenes nest a few levels; a deeper record is damage, and following it would
    // only exhaust the stack.
    if (getDepth() > MAX_DEPTH) {
        Astream.setError(RESULT_BAD_FORM);
        return;
    }
    {
        // Groups among the contents nest below this node and count on from its depth.
        const ToglSceneReadDepth depth(getDepth());
        m_node->loadFromStream(Astream, Acontainer);
    }
    const char version = static_cast<char>(getSceneStreamVersion(Astream));
    // Versions are single characters compared by their code, where '[' follows 'Z'. Records from
    // '[' on have the layout that writeToStream produces; 'U' and 'V' mark steps within the older
    // one.
    if (version >= '[') {
        ToglSceneNodeInterface::loadFromStream(Astream, Acontainer);
        Astream.readWideStr(m_name);
    } else {
        // Older records name the node's id as text; one that names no GUID leaves the
        // generated id.
        std::string idText;
        if (version >= 'U')
            Astream.readNativeStr(idText);
        else
            Astream.readWideStr(idText);
        Astream.readWideStr(m_name);
        // The GUID stored from 'V' on is not used, but its bytes must be consumed or the tag would
        // be read from the wrong place.
        if (version >= 'V') {
            TGUID dropped{};
            Astream.readGuid(dropped);
        }
        int32_t tag = 0;
        Astream.readInt(tag);
        setTag(tag);
        const TGUID id = nameToGuid(idText);
        // After a read error the text may be incomplete, so an id derived from it is not taken
        // over.
        if (Astream.error() == 0 && !(id == GUID_NULL))
            setId(id);
    }
    int32_t count = 0;
    Astream.readInt(count);
    if (Astream.error() != 0 || count <= 0)
        return;
    // Room only for the children the remaining bytes can hold: a damaged count must not
    // reserve gigabytes.
    const int64_t room = Astream.getRemaining() / MIN_NODE_RECORD;
    childs().setDimension(getChildCount() + static_cast<int32_t>(std::min<int64_t>(count, room)));
    // A child is in place before it reads, as its record may look at its owner; after an
    // error nothing more is created.
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        auto child = std::make_unique<ToglSceneNode>(getObjects());
        ToglSceneNode* raw = child.get();
        addChild(std::move(child));
        raw->loadFromStream(Astream, Acontainer);
    }
}

// Must stay in step with the branch for '[' and later in loadFromStream: m_node, base part, name,
// child count, children. A field added to one side only shifts everything read after it.
void ToglSceneNode::writeToStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) const {
    m_node->writeToStream(Astream, Acontainer);
    ToglSceneNodeInterface::writeToStream(Astream, Acontainer);
    Astream.writeWideStr(m_name);
    Astream.writeInt(getChildCount());
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->writeToStream(Astream, Acontainer);
}

// Reads the same parts as the stream version, but children are recognised by their tag "node" and
// other elements are passed over. A missing name becomes an empty one.
void ToglSceneNode::loadFromXML(TXMLTag& Axmltag) {
    {
        const ToglSceneReadDepth depth(getDepth());
        m_node->loadFromXML(Axmltag);
    }
    ToglSceneNodeInterface::loadFromXML(Axmltag);
    m_name = Axmltag.getParam("name", "");
    // Nodes below MAX_DEPTH are left out without an error, whereas loadFromStream reports a bad
    // form for them.
    if (getDepth() >= MAX_DEPTH)
        return;
    // XML children are counted from 0, unlike scene children, which are counted from 1.
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        TXMLTag* element = Axmltag.getChildAt(i);
        if (element->m_tagid != "node")
            continue;
        auto child = std::make_unique<ToglSceneNode>(getObjects());
        ToglSceneNode* raw = child.get();
        addChild(std::move(child));
        raw->loadFromXML(*element);
    }
}

void ToglSceneNode::writeToXML(TXMLTag& Axmltag) const {
    // Flags first, then the ids and names, then the contents and the child nodes.
    m_node->writeToXML(Axmltag);
    ToglSceneNodeInterface::writeToXML(Axmltag);
    // An empty name is not written; loadFromXML falls back to an empty string, so nothing is lost.
    if (!m_name.empty())
        Axmltag.setParam("name", m_name);
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->writeToXML(*Axmltag.newChild("node"));
}

// Copies Ascene with its subtree below this node, reusing a matching child where there is one.
// Thus copying two files with the same empty group names gives one set of groups, not two.
void ToglSceneNode::copyNodesFrom(ToglSceneNode& Ascene, bool AcopyId, const TMatrix* Amatrix) {
    ToglSceneNode* target = nullptr;
    for (int32_t i = 1; i <= getChildCount() && !target; ++i) {
        auto* child = dynamic_cast<ToglSceneNode*>(getChild(i));
        // Only a child without contents of its own is reused. Once a copied node has received
        // contents, a second one with the same name and tag gets a new child, so their contents
        // stay apart.
        if (child && child->getObjects() == Ascene.getObjects() && !child->hasContentData() &&
            child->tag() == Ascene.tag() && child->m_name == Ascene.m_name)
            target = child;
    }
    if (!target) {
        auto created = std::make_unique<ToglSceneNode>(getObjects(), Ascene.m_name, Ascene.tag());
        // Id and flags are set on a new node only; a reused child keeps its own.
        if (AcopyId)
            created->setId(Ascene.id());
        created->m_node->setFlags(Ascene.m_node->getFlags());
        target = created.get();
        addChild(std::move(created));
    }
    target->m_node->copyFrom(*Ascene.m_node, AcopyId, 0, Amatrix);
    target->setInvalidBound();
    target->copyChildsFrom(Ascene, AcopyId, Amatrix);
}

// Leaves out the contents of Ascene itself and copies its children only, each with its subtree.
void ToglSceneNode::copyChildsFrom(ToglSceneNode& Ascene, bool AcopyId, const TMatrix* Amatrix) {
    for (int32_t i = 1; i <= Ascene.getChildCount(); ++i)
        copyNodesFrom(*Ascene.getSceneChild(i), AcopyId, Amatrix);
}

// Flattens the subtree into Acontents, starting with this node's own contents despite the name.
// Names, tags and levels of the nodes are lost.
void ToglSceneNode::copyChildsTo(ToglContents& Acontents, bool AcopyId, const TMatrix* Amatrix) {
    Acontents.copyFrom(getObjects(), *m_node->contents(), AcopyId, 0, Amatrix);
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->copyChildsTo(Acontents, AcopyId, Amatrix);
}

// Hidden nodes contribute nothing themselves, but visible nodes below them are still copied.
void ToglSceneNode::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    if (isVisible())
        m_node->contents()->copyToObject(Aobject, Aboundbox);
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->copyToObject(Aobject, Aboundbox);
}

// Folds small leaf nodes into their parent. Children are optimised first, so a child that has just
// absorbed all of its own children counts as a leaf here and may be folded in turn.
void ToglSceneNode::optimize(int32_t AmaxContentCount) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->optimize(AmaxContentCount);
    // Folding moves contents out of the child's BIM element, which only a running BIM
    // database can follow.
    if (!TBIMDatabaseManager::get() || hasBIMObject(true))
        return;
    // Runs backwards because deleting child i moves the later ones down, which a forward loop
    // would then skip.
    for (int32_t i = getChildCount(); i >= 1; --i) {
        ToglSceneNode* child = getSceneChild(i);
        // The limit applies to each child by itself, not to the sum gathered in the parent. With a
        // limit of 5, a leaf holding 5 contents is folded and one holding 6 stays, including
        // contents it took over from below.
        if (child->hasChilds() || child->m_node->contents()->getContentCount() > AmaxContentCount)
            continue;
        // The contents keep their ids and must be copied before the child that owns the originals
        // is deleted.
        m_node->contents()->copyFrom(getObjects(), *child->m_node->contents(), true, 0, nullptr);
        deleteChild(i, true);
    }
}

// Covers the whole subtree regardless of visibility, children before the node's own contents. The
// three methods that follow walk the tree in the same way.
void ToglSceneNode::colorInValidGeometry() {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->colorInValidGeometry();
    m_node->contents()->colorInValidGeometry(getObjects());
}

void ToglSceneNode::setRecolor(const ToglColor& Acolor) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->setRecolor(Acolor);
    m_node->contents()->setRecolor(getObjects(), Acolor);
}

void ToglSceneNode::setTransparency(double Aalpha) {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->setTransparency(Aalpha);
    m_node->contents()->setTransparency(getObjects(), Aalpha);
}

void ToglSceneNode::resetMaterialInjection() {
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->resetMaterialInjection();
    m_node->contents()->resetMaterialInjection(getObjects());
}

int32_t ToglSceneNode::getGeometryCheckResults() {
    int32_t result = 1;
    for (int32_t i = 1; i <= getChildCount(); ++i) {
        const int32_t sub = getSceneChild(i)->getGeometryCheckResults();
        // The first child's result replaces the starting value 1 instead of being merged with it.
        // That 1 therefore enters the merge with the node's own contents only when there are no
        // children.
        result = i == 1 ? sub : ToglContentInterface::addGeometryCheckResults(result, sub);
    }
    return ToglContentInterface::addGeometryCheckResults(result,
                                                         m_node->contents()->getGeometryCheckResults());
}

void ToglSceneNode::updateAnimation(uint32_t Adtime) {
    // Only nodes whose contents report a change are marked invalid. Their parents learn of it in
    // validateBound, so that has to run before bounds are used, as fullyUpdateAnimation does.
    if (m_node->contents()->updateAnimation(Adtime))
        setInvalidBound();
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->updateAnimation(Adtime);
}

void ToglSceneNode::fullyUpdateAnimation(uint32_t Adtime) {
    updateAnimation(Adtime);
    validateBound();
}

void ToglSceneNode::getDefinitionXY(TIntervals2dInterface& Axx, TIntervals2dInterface& Ayy) {
    m_node->contents()->getDefinitionXY(Axx, Ayy);
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getSceneChild(i)->getDefinitionXY(Axx, Ayy);
}

// One list collects the objects of the whole subtree, and its last index serves as the count.
int32_t ToglSceneNode::getPrototypCountInfo(bool AvisibleOnly) {
    TDBSortInt oids;
    getRefObjsTo(oids, AvisibleOnly, true);
    return oids.maxind();
}

// Combines the flags of the nodes tagged Atag that have contents: with Aoperator the bits common
// to all, otherwise the bits set in at least one. Flags 6 and 3 give 2 in the first case and 7 in
// the second; without a matching node the result is 0.
int32_t ToglSceneNode::getFlags(int32_t Atag, bool Aoperator) {
    ToglSceneNodeTagIterator it;
    sceneNodeTagIteratorInit(it, this);
    bool first = true;
    int32_t flags = 0;
    for (bool ok = sceneNodeTagIteratorFirst(it, Atag); ok; ok = sceneNodeTagIteratorNext(it)) {
        auto* node = static_cast<ToglSceneNode*>(it.current);
        if (!node->hasContentData())
            continue;
        const int32_t nodeFlags = node->m_node->getFlags();
        // The first node supplies the starting value, since an AND that began with 0 would stay 0.
        flags = first ? nodeFlags : Aoperator ? flags & nodeFlags : flags | nodeFlags;
        first = false;
    }
    sceneNodeTagIteratorDone(it);
    return flags;
}

// Finds the entry by id among the scene-node resources and reads it with loadFromStream, which
// appends the children it reads to the child list.
bool ToglSceneNode::loadFromResource(const std::string& AresourceId, TVireoContainer* Acontainer) {
    return loadFromResourceEntry(
        AresourceId, RES_TYPE_SCENENODE,
        [this, Acontainer](TDataStreamInterface& Astream) { loadFromStream(Astream, Acontainer); });
}

} // namespace vx
