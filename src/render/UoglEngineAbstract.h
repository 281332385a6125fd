#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "render/UoglEngineCulling.h"
#include "scene/objects/UoglEngineInterface.h"

namespace vx {

class ToglEngineViewInterface;

// Draws the prepared scene or the client overlay of a pass; Aoverlay tells the overlay's
// second call apart.
using ToglEngineDrawSceneProc = std::function<void(bool Aoverlay)>;

// What both render engines share beyond the interface: the two cull lists, the viewport of
// the frame, the frame sequences of a viewport and of an off-screen target, and the drawing
// that needs the scene graph (scenes, node outlines, selections, coordinate axes). The
// engines supply the device side: building their drawing structures from the cull lists,
// scene start, lights, overlay coordinates and the drawing of the scene.
class ToglEngineAbstract : public ToglEngineInterface {
public:
    explicit ToglEngineAbstract(double Atextscale = 1);
    ~ToglEngineAbstract() override;

    void draw(ToglEngineClientInterface* Aclient) override;
    void draw(ToglEngineTargetInterface* Atarget) override;
    void setClient(ToglEngineClientInterface* Aclient) { m_client = Aclient; }
    ToglEngineClientInterface* getClient() const { return m_client; }
    ToglEngineCulling& getCullScene3d() { return m_cullscene3d; }
    ToglEngineCulling& getCullSceneHP() { return m_cullsceneHP; }

    void dScene(ToglSceneNodeInterface* Ascene) override;
    void dBoundingSceneNode(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial) override;
    void dBoundingNode(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial) override;
    void dBoundingActiveScene() override;
    void dSelection(ToglSceneNodeInterface* Ascene) override;
    void dAxes() override;
    // The arrow head of the axes: along x from the origin to (1, 0, 0), built on first use.
    ToglObject* getArrowObject();

protected:
    // Makes Acamera the frame's, brings it up to date and lets it set the matrices and the
    // frustum; the viewport's interactive objects then follow it.
    virtual void setCamera(ToglCameraInterface* Acamera);
    virtual void initCull3d() { m_cullscene3d.init(&m_frustum); }
    virtual void buildDraw3d() = 0;
    virtual void initCullHP() { m_cullsceneHP.init(&m_frustum); }
    virtual void buildDrawHP() = 0;
    virtual void setupLights() = 0;
    // Pixel coordinates for the 2-D client overlay.
    virtual void beginOverlay() = 0;
    // Draws the prepared scene through Aproc as the set-up's draw mode asks.
    virtual void drawScene(const ToglEngineDrawSceneProc& Aproc) = 0;
    void releaseResources() override;
    void doneDraw() override;

    ToglEngineCulling m_cullscene3d{64};
    ToglEngineCulling m_cullsceneHP{64};
    ToglEngineClientInterface* m_client = nullptr;
    std::unique_ptr<ToglObject> m_arrow;
    ToglEngineDrawSceneProc m_drawScene3d, m_drawSceneHP;
    ToglEngineDrawSceneProc m_drawClient3d, m_drawClientHP;

private:
    // The scene pass of the frame's camera kind; nothing for a view without one.
    void drawPass(ToglEngineViewInterface& Aview, bool Aaxes);
    void drawClientOverlay(ToglEngineClientInterface& Aclient);
    void dBoundingTree(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial, bool AownContents);
    ToglMaterial* getAccentBoundingMaterial();
};

} // namespace vx
