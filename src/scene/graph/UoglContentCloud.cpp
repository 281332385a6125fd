/*
 * Wraps a point cloud view as a scene content that draws, bounds and names itself through that
 * view. Setting a view also takes over its id, and that id is what loading later uses to find the
 * view again in the container. Writing registers the view's object there, so this class adds only
 * the cloud's id to the base data in the stream. Copying and XML are left empty, so a view arrives
 * either from a stream load or by being set directly.
 */
#include "scene/graph/UoglContentCloud.h"

#include "core/UDataStream.h"
#include "engine/UProjectDomainObjects.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/object_library.h"
#include "engine/binding/point_clouds.h"
#include "engine/binding/properties.h"
#include "scene/objects/UoglEngineInterface.h"

namespace vx {

VX_REGISTER_CLASS(ToglContentCloud, ToglContentInterface)

namespace {

const detail::TContentClassRegistrar kind{"ToglContentCloud", ToglContentCloud::classInfo()};

} // namespace

ToglContentCloud::ToglContentCloud() {
    m_boundbox.zero();
}

ToglContentCloud::ToglContentCloud(std::unique_ptr<TCloudAccess> Acloudview) : ToglContentCloud() {
    setCloudView(std::move(Acloudview));
}

ToglContentCloud::~ToglContentCloud() = default;

void ToglContentCloud::setCloudView(std::unique_ptr<TCloudAccess> Acloudview) {
    m_cloudview = std::move(Acloudview);
    // A null view keeps the id set before.
    if (m_cloudview)
        setId(m_cloudview->GetGuid());
}

void ToglContentCloud::render(int32_t Alayer) {
    if (ToglEngineInterface* engine = getOglEngine())
        engine->dCloud(Alayer, m_cloudview.get());
}

void ToglContentCloud::render(int32_t Alayer, ToglMaterial*) {
    render(Alayer);
}

void ToglContentCloud::assign(ToglObjects*, ToglContentInterface*, bool, int32_t) {}

// Callers must be ready for null, as a cloud content makes no copy.
std::unique_ptr<ToglContentInterface> ToglContentCloud::clone(ToglObjects*, int32_t, bool) {
    return nullptr;
}

void ToglContentCloud::calcBound() {
    m_boundbox.zero();
    // An empty box is not taken over, so the zero box stays and the sphere has a defined box to
    // start from.
    if (m_cloudview)
        if (const TBBox3d box = m_cloudview->CreateBBox3D(); !box.IsEmpty())
            m_boundbox = box;
    m_boundsphere.init(m_boundbox);
}

bool ToglContentCloud::hasData() {
    return m_cloudview && m_cloudview->IsUpToDate();
}

std::string ToglContentCloud::tryGetCaption(int32_t Alevel) {
    return m_cloudview ? m_cloudview->GetName() : ToglContentInterface::tryGetCaption(Alevel);
}

void ToglContentCloud::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                      TVireoContainer* Acontainer) {
    ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
    TGUID cloudId{};
    Astream.readGuid(cloudId);
    if (Astream.error() != 0)
        return;
    // Only keeping the cloud's domain object for the process matters here.
    TProjectDomainObjects::getProjectDomainObjects(true)->getCloudOwn(cloudId, Acontainer);
    if (!Acontainer)
        return;
    // The lookup goes by the content's own id, which setCloudView took from the view, whereas
    // cloudId names the cloud behind it. If either step yields nothing, the current view stays.
    if (std::unique_ptr<TDomainObject> object = Acontainer->TryGetObject(m_id))
        if (std::unique_ptr<TCloudAccess> view = object->AsType_CloudAccess())
            setCloudView(std::move(view));
}

void ToglContentCloud::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                     TVireoContainer* Acontainer) {
    ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
    // Any missing link in the chain below leaves the null id, which is written all the same
    // because the reader expects an id at this place.
    TGUID cloudId = GUID_NULL;
    if (m_cloudview)
        if (std::unique_ptr<TCompProperties> properties = m_cloudview->AsType_CompProperties())
            if (std::unique_ptr<TCloud> cloud = properties->GetValue_Cloud(CLOUD_PROPERTY))
                cloudId = cloud->GetGuid();
    Astream.writeGuid(cloudId);
    if (m_cloudview && Acontainer)
        if (std::unique_ptr<TDomainObject> object = m_cloudview->AsType_DomainObject())
            Acontainer->RegisterObject(object.get());
}

void ToglContentCloud::loadFromXML(ToglObjects*, TXMLTag&) {}

void ToglContentCloud::writeToXML(ToglObjects*, TXMLTag&) {}

} // namespace vx
