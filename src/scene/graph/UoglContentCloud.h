#pragma once

// A point cloud held by the engine library, shown in the scene through an engine access
// object that the render engine draws. The content keeps no points of its own: streams
// store the cloud's GUID and find the access object again through the scene's engine
// container; XML stores nothing beyond the element.

#include <cstdint>
#include <memory>
#include <string>

#include "scene/graph/UoglContentInterface.h"

namespace vx {

class TCloudAccess;

class ToglContentCloud : public ToglContentInterface {
    VX_CLASS(ToglContentCloud)
public:
    // The property of an access object that names the cloud it views.
    static constexpr uint32_t CLOUD_PROPERTY = 24;

    ToglContentCloud();
    // Takes Acloudview over (it may be null).
    explicit ToglContentCloud(std::unique_ptr<TCloudAccess> Acloudview);
    ~ToglContentCloud() override;

    TCloudAccess* cloudview() const { return m_cloudview.get(); }
    // Frees the old view. The content takes the view's instance GUID as its id: a stream
    // finds the view again in the container by that id.
    void setCloudView(std::unique_ptr<TCloudAccess> Acloudview);

    // The values of the last calcBound.
    TBBox3d* getBoundBox() override { return &m_boundbox; }
    TBoundingSphere* getBoundSphere() override { return &m_boundsphere; }
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    // A cloud content is neither copied nor copied into: assign leaves it as it is and clone
    // gives null, which every copying list skips.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    // The view's box with the sphere around it; a content without a view, or whose cloud has
    // no points, is bounded by the origin.
    void calcBound() override;
    // The view is up to date.
    bool hasData() override;
    // The view's name.
    std::string tryGetCaption(int32_t Alevel) override;
    // After the base record, the GUID of the viewed cloud (null without one). Reading keeps
    // the cloud's domain object in the process's list and takes the view that the container
    // holds under the content's id; without one the content keeps its view.
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    // Also registers the view with the container, so that reading finds it again.
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;

private:
    std::unique_ptr<TCloudAccess> m_cloudview;
    TBBox3d m_boundbox;
    TBoundingSphere m_boundsphere;
};

} // namespace vx
