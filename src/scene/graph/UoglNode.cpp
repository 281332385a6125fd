/*
 * Implements a scene node as a list of contents that refer to objects in a registry the node does
 * not own. Adding, copying, loading and writing mostly pass through to that list, with the
 * registry handed along where objects must be found or stored. Files and resource entries both end
 * in the stream loader, which picks the current or the old record layout by the stream's version.
 * XML keeps the flags and contents in a tag instead.
 */
#include "scene/graph/UoglNode.h"

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "geometry/UBlockHeader.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglNode, TObject)

namespace {

// Growth step of a node's content list.
constexpr int32_t NODE_CONTENTS_AUTOINC = 64;

// Item kinds of old node records, and the least an item takes: its kind and the shortest
// object item.
constexpr int32_t OLD_ITEM_IDENT = 0;
constexpr int32_t OLD_ITEM_SINGLE = 1;
constexpr int32_t OLD_ITEM_MULTI = 2;
// Four bytes for the kind and one for the object item.
constexpr int32_t MIN_OLD_ITEM = 5;

} // namespace

// clone() passes null here until assign() supplies the registry. It must be set before objects are
// added or old records loaded, since both dereference it.
ToglNode::ToglNode(ToglObjects* Aobjects)
    : m_objects(Aobjects), m_contents(std::make_unique<ToglContents>(NODE_CONTENTS_AUTOINC)) {}

ToglNode::~ToglNode() = default;

// The registry pointer and the flags stay as they are.
void ToglNode::reset() {
    m_contents->reset();
}

void ToglNode::assign(const ToglNode& Asource, bool AcopyId) {
    // Set before copyFrom, which then finds both nodes on the same registry and leaves the copied
    // object references alone.
    m_objects = Asource.m_objects;
    m_flags = Asource.m_flags;
    copyFrom(Asource, AcopyId, 0, nullptr);
}

// The copy shares this node's registry, so that registry must outlive the copy too.
std::unique_ptr<ToglNode> ToglNode::clone(bool AcopyId) const {
    auto node = std::make_unique<ToglNode>(nullptr);
    node->assign(*this, AcopyId);
    return node;
}

void ToglNode::setVisible(bool Atoggle) {
    if (Atoggle)
        m_flags |= FLAG_VISIBLE;
    else
        m_flags &= ~FLAG_VISIBLE;
}

// Independent of the visible bit: hiding a node with flags 1 gives 5, and isVisible() still
// returns true.
void ToglNode::setHide(bool Atoggle) {
    if (Atoggle)
        m_flags |= FLAG_HIDE;
    else
        m_flags &= ~FLAG_HIDE;
}

ToglContentInterface* ToglNode::addStaticIdent(ToglObject* Aobject) {
    std::unique_ptr<ToglContentInterface> content = std::make_unique<ToglContentIdent>(Aobject);
    return m_contents->addContentCheck(content);
}

ToglContentInterface* ToglNode::addObjectStaticIdent(std::unique_ptr<ToglObject> Aobject) {
    // Aobject is empty after the move, so the pointer returned by the registry is the one to use
    // from here on.
    ToglObject* object = m_objects->add(std::move(Aobject));
    ToglContentInterface* content = addStaticIdent(object);
    if (!content)
        m_objects->deleteObject(object);
    return content;
}

ToglContentInterface* ToglNode::addStaticSingle(ToglObject* Aobject, const TMatrix& Amatrix) {
    std::unique_ptr<ToglContentInterface> content = std::make_unique<ToglContentSingle>(Aobject, Amatrix);
    return m_contents->addContentCheck(content);
}

ToglContentInterface* ToglNode::addObjectStaticSingle(std::unique_ptr<ToglObject> Aobject,
                                                      const TMatrix& Amatrix) {
    // Unlike addObjectStaticIdent, this leaves the object in the registry when its content is
    // refused.
    return addStaticSingle(m_objects->add(std::move(Aobject)), Amatrix);
}

void ToglNode::copyFrom(const ToglNode& Anode, bool AcopyId, int32_t Amode, const TMatrix* Amatrix) {
    // The copies must exist before the step below, which redirects their references from Anode's
    // registry to this one.
    m_contents->copyFrom(m_objects, *Anode.m_contents, AcopyId, Amode, Amatrix);
    if (m_objects && Anode.m_objects != m_objects)
        m_contents->setRefObjsSource(Anode.m_objects, m_objects);
}

void ToglNode::loadFromStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) {
    if (Astream.error() != 0)
        return;
    // Versions are compared as letters, so 'T' takes the old layout and 'U' or later the current
    // one.
    if (getSceneStreamVersion(Astream) < 'U') {
        loadOldRecord(Astream, Acontainer);
        return;
    }
    // Read into locals first, so that a failed read leaves the node's flags and contents
    // unchanged.
    int32_t flags = 0;
    int32_t reserved = 0;
    Astream.readInt(flags);
    Astream.readInt(reserved);
    if (Astream.error() != 0)
        return;
    m_flags = flags;
    m_contents->loadFromStream(m_objects, Astream, Acontainer);
}

// Old layout: block header with the item count, 16-bit flags, a reserved integer, then the items,
// which hold a kind, an object and a payload that depends on the kind.
void ToglNode::loadOldRecord(TDataStreamInterface& Astream, TVireoContainer*) {
    const int32_t count = loadCheckedBlockHeader(*m_contents, Astream, MIN_OLD_ITEM);
    uint16_t flags = 0;
    int32_t reserved = 0;
    Astream.readWord(flags);
    Astream.readInt(reserved);
    if (Astream.error() != 0)
        return;
    m_flags = flags;
    for (int32_t i = 1; i <= count && Astream.error() == 0; ++i) {
        int32_t kind = 0;
        Astream.readInt(kind);
        // An item whose object cannot be found still has its payload read, to stay in step.
        ToglObject* object = nullptr;
        if (Astream.error() == 0)
            m_objects->loadItemFromStream(object, Astream);
        if (Astream.error() != 0)
            break;
        // Stays null for an unknown kind, which is then skipped with no payload read.
        std::unique_ptr<ToglContentInterface> content;
        if (kind == OLD_ITEM_IDENT) {
            content = std::make_unique<ToglContentIdent>(object);
        } else if (kind == OLD_ITEM_SINGLE) {
            TMatrix matrix;
            TMatrixHelper::loadFromStream(Astream, matrix);
            content = std::make_unique<ToglContentSingle>(object, matrix);
        } else if (kind == OLD_ITEM_MULTI) {
            auto multi = std::make_unique<ToglContentMulti>(object);
            // The instances are loaded before the content is added, because addContentCheck
            // refuses contents without data.
            multi->data()->loadFromStream(m_objects, Astream);
            content = std::move(multi);
        }
        if (!content || Astream.error() != 0)
            continue;
        // Old records keep this setting once for the whole node, so it is passed on to the
        // contents. Flags 3, for example, mean a visible node whose contents all get it; the bit
        // also remains in m_flags.
        if ((flags & FLAG_APTRANSLATE) != 0)
            content->setAPtranslate(true);
        m_contents->addContentCheck(content);
    }
}

// Must match the order loadFromStream reads for version 'U' and later: 32-bit flags, a reserved
// zero, then the contents. No version is written here; the reader asks the stream for it.
void ToglNode::writeToStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) {
    Astream.writeInt(m_flags);
    Astream.writeInt(0);
    m_contents->writeToStream(m_objects, Astream, Acontainer);
}

void ToglNode::loadFromStream(const std::string& Afilename, TVireoContainer* Acontainer) {
    // If the file cannot be opened, the node is left unchanged and the caller gets no result to
    // test.
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() == 0)
        loadFromStream(stream, Acontainer);
}

bool ToglNode::loadFromResource(const std::string& AresourceId, TVireoContainer* Acontainer) {
    return loadFromResourceEntry(
        AresourceId, RES_TYPE_OBJECTNODE,
        [this, Acontainer](TDataStreamInterface& Astream) { loadFromStream(Astream, Acontainer); });
}

void ToglNode::loadFromXML(TXMLTag& Axmltag) {
    // The default has to agree with writeToXML, which leaves the parameter out for flags 1 but
    // writes, say, 5 for a visible and hidden node.
    m_flags = Axmltag.getParamInt("flags", FLAG_VISIBLE);
    m_contents->loadFromXML(m_objects, Axmltag);
}

void ToglNode::writeToXML(TXMLTag& Axmltag) {
    if (m_flags != FLAG_VISIBLE)
        Axmltag.setParamInt("flags", m_flags);
    m_contents->writeToXML(m_objects, Axmltag);
}

} // namespace vx
