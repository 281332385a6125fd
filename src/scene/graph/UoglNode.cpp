#include "scene/graph/UoglNode.h"

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglNode, TObject)

namespace {

// Growth step of a node's content list.
constexpr int32_t NODE_CONTENTS_AUTOINC = 64;

} // namespace

ToglNode::ToglNode(ToglObjects* Aobjects)
    : m_objects(Aobjects), m_contents(std::make_unique<ToglContents>(NODE_CONTENTS_AUTOINC)) {}

ToglNode::~ToglNode() = default;

void ToglNode::reset() {
    m_contents->reset();
}

void ToglNode::assign(const ToglNode& Asource, bool AcopyId) {
    m_objects = Asource.m_objects;
    m_flags = Asource.m_flags;
    copyFrom(Asource, AcopyId, 0, nullptr);
}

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

void ToglNode::setHide(bool Atoggle) {
    if (Atoggle)
        m_flags |= FLAG_HIDE;
    else
        m_flags &= ~FLAG_HIDE;
}

void ToglNode::copyFrom(const ToglNode& Anode, bool AcopyId, int32_t Amode, const TMatrix* Amatrix) {
    m_contents->copyFrom(m_objects, *Anode.m_contents, AcopyId, Amode, Amatrix);
}

void ToglNode::loadFromStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) {
    if (Astream.error() != 0)
        return;
    if (getSceneStreamVersion(Astream) < 'U') {
        loadOldRecord(Astream, Acontainer);
        return;
    }
    int32_t flags = 0;
    int32_t reserved = 0;
    Astream.readInt(flags);
    Astream.readInt(reserved);
    if (Astream.error() != 0)
        return;
    m_flags = flags;
    m_contents->loadFromStream(m_objects, Astream, Acontainer);
}

void ToglNode::loadOldRecord(TDataStreamInterface& Astream, TVireoContainer*) {
    // Old records hold their contents as object items of the registry, which this node
    // cannot read: the record is refused as a whole.
    Astream.setError(STREAM_ERROR_HEADER);
}

void ToglNode::writeToStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) {
    Astream.writeInt(m_flags);
    Astream.writeInt(0);
    m_contents->writeToStream(m_objects, Astream, Acontainer);
}

void ToglNode::loadFromStream(const std::string& Afilename, TVireoContainer* Acontainer) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() == 0)
        loadFromStream(stream, Acontainer);
}

bool ToglNode::loadFromResource(const std::string& AresourceId, TVireoContainer* Acontainer) {
    TResourceManager* manager = getResourceManager();
    std::unique_ptr<TResourceDataStream> stream =
        manager ? manager->getDataStream(AresourceId, RES_TYPE_OBJECTNODE, STREAM_FLAG_HEADER) : nullptr;
    if (stream) {
        loadFromStream(*stream, Acontainer);
        // A damaged entry is as good as a missing one to the caller.
        if (stream->error() == 0)
            return true;
    }
    if (!AresourceId.empty())
        if (TProcessLogInterface* log = resourceProcessLog())
            log->addError(resourceText("IDS_app_streamload_obj_res", {AresourceId}));
    return false;
}

void ToglNode::loadFromXML(TXMLTag& Axmltag) {
    m_flags = Axmltag.getParamInt("flags", FLAG_VISIBLE);
    m_contents->loadFromXML(m_objects, Axmltag);
}

void ToglNode::writeToXML(TXMLTag& Axmltag) {
    if (m_flags != FLAG_VISIBLE)
        Axmltag.setParamInt("flags", m_flags);
    m_contents->writeToXML(m_objects, Axmltag);
}

} // namespace vx
