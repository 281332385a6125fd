#pragma once

#include <cstdint>
#include <memory>

#include "render/UoglEngineAbstract.h"
#include "render/UvreEngineCaches.h"

namespace vx {

class TVRE_D3DrawContext;
class TVRE_D3DrawScene;

// The render engine that draws through the engine library's own renderer instead of
// OpenGL. Program objects are translated through four caches and kept across frames; each
// frame only the library scene is defined anew. Lighting, fog, layering and rasterising are
// the library's; there is no render-time limit, no clip plane and no material state here.
class TvreEngine : public ToglEngineAbstract {
public:
    // Reads the library renderer's settings ("antialiasvrv", "shadowsvrv",
    // "fogdistancevrv").
    explicit TvreEngine(double Atextscale = 1);
    ~TvreEngine() override;

    void event_deleteVertices(ToglVertices*) override {}
    void event_deleteIndices(ToglObjectIndices*) override {}
    void event_deleteObjects(ToglObject* Aobject) override { m_meshs->event_deleteObject(Aobject); }
    void event_deleteMaterial(ToglMaterial* Amaterial) override {
        m_materials->event_deleteMaterial(Amaterial);
    }
    void event_deleteInstances(ToglInstanzStatic* Ainstances) override {
        m_instances->event_deleteInstance(Ainstances);
    }
    void event_deleteTexture(ToglTexture* Atexture) override { m_textures->event_deleteTexture(Atexture); }

    std::unique_ptr<ToglContextInterface>
    createVPControlContext(ToglEngineClientInterface* Acontrol) override;
    std::unique_ptr<ToglContextInterface> createOffscreenContext(int32_t ArenderWidth,
                                                                 int32_t ArenderHeight) override;

    // Clip planes are not the library's: nothing is cut.
    int32_t getMaxClipPlanes() override { return 0; }
    void setClipPlane(int32_t, const TglClipPlane&) override {}
    void unsetClipPlane(int32_t) override {}
    // Each drawn item carries its own library material.
    void setMaterial(ToglMaterial*, int32_t, int32_t) override {}
    // Blended and alpha-tested, as the library draws glyphs.
    ToglMaterial* getTextMaterial(const ToglColor& Acolor, uint16_t Aflags) override;
    using ToglEngineInterface::getTextMaterial;

    void dObject(int32_t Alayer, ToglObject* Aobject) override;
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix) override;
    void dObject(int32_t Alayer, ToglObject* Aobject, ToglMaterial* Amaterial) override;
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix,
                 ToglMaterial* Amaterial) override;
    void dCloud(int32_t Alayer, TCloudAccess* Acloud) override;

    TvreEngineTextures* textures() const { return m_textures.get(); }
    TvreEngineMaterials* materials() const { return m_materials.get(); }
    TvreEngineMeshs* meshs() const { return m_meshs.get(); }
    TvreEngineInstances* instances() const { return m_instances.get(); }

protected:
    // Empties the caches too: instances, meshes, materials, textures.
    void releaseResources() override;
    void applyLineWidth(double Awidth) override;
    void buildDraw3d() override { buildDraw(m_cullscene3d); }
    void buildDrawHP() override { buildDraw(m_cullsceneHP); }
    // Plan and height-plan cameras project their data rectangle orthographically.
    void beginScene() override;
    // The set-up's sun angles in degrees, azimuth by the compass.
    void setupLights() override;
    void beginOverlay() override {}
    // Draw mode 1 lines, 3 filled with lines, any other filled; the scene procedure once.
    void drawScene(const ToglEngineDrawSceneProc& Aproc) override;
    // The context takes the local size first; background, shadows and fog follow.
    bool initDraw(ToglSetup* Asetup, ToglContextInterface* Acontext, ToglPerspectiveProject* Aperspective,
                  int32_t Aglobwidth, int32_t Aglobheight, int32_t Alocwidth, int32_t Alocheight) override;
    void doneDraw() override;

    // Three layer ranges into the display (clouds unfogged, then model and scene fogged), so
    // that the library orders them as the OpenGL engine does; then the viewport's drawing.
    void drawScene3dProc(bool Aoverlay);

private:
    void buildDraw(const ToglEngineCulling& Acullscene);
    // The library scene being defined; null outside a frame.
    std::unique_ptr<TVRE_D3DrawScene> definedScene();

    std::unique_ptr<TvreEngineTextures> m_textures;
    std::unique_ptr<TvreEngineMaterials> m_materials;
    std::unique_ptr<TvreEngineMeshs> m_meshs;
    std::unique_ptr<TvreEngineInstances> m_instances;
    TVRE_D3DrawContext* m_frame = nullptr;
};

} // namespace vx
