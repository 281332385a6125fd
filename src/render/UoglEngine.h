/*
 * Declares the engine that turns culled scenes into OpenGL calls, and the process-wide render-time
 * limit it obeys. The protected overrides are the steps of a frame, called by the base class in a
 * fixed order; the private methods narrow the work down from layer bands to single draw calls.
 * Buffers and textures sit in caches owned by the engine, while scene objects are only pointed to
 * and must be reported when deleted.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "render/UoglEngineAbstract.h"
#include "render/UoglEngineBuffers.h"
#include "render/UoglEngineDrawlist.h"
#include "render/UoglEnginePrimitives.h"
#include "render/UoglEngineTextures.h"

namespace vx {

// The render-time limit of a frame in milliseconds: the setting "maxrendertime", 2500 when
// it is absent or not a non-negative integer.
int32_t readMaxRenderTime();
// Gives the stored limit without reading the setting again; a changed setting counts only after
// the next readMaxRenderTime.
int32_t getMaxRenderTime();

// The OpenGL engine. Meshes go through cached buffers in draw-list order; the time limit
// keeps navigation fluid on big scenes by leaving out late meshes, except in full renders.
class ToglEngine : public ToglEngineAbstract, public ToglEngineFontInterface {
public:
    // Needs no OpenGL context; whatever asks the driver waits for createResources.
    explicit ToglEngine(double Atextscale = 1);
    ~ToglEngine() override;

    void event_deleteVertices(ToglVertices* Avertices) override;
    void event_deleteIndices(ToglObjectIndices* Aindices) override;
    // Nothing to do: buffers are cached for vertices and indices, not for whole objects.
    void event_deleteObjects(ToglObject*) override {}
    void event_deleteMaterial(ToglMaterial* Amaterial) override;
    void event_deleteInstances(ToglInstanzStatic*) override {}
    void event_deleteTexture(ToglTexture* Atexture) override;

    std::unique_ptr<ToglContextInterface>
    createVPControlContext(ToglEngineClientInterface* Acontrol) override;
    std::unique_ptr<ToglContextInterface> createOffscreenContext(int32_t ArenderWidth,
                                                                 int32_t ArenderHeight) override;

    // 0 until createResources has had a working main context.
    int32_t getMaxClipPlanes() override { return m_maxClipPlanes; }
    void setClipPlane(int32_t Aind, const TglClipPlane& Aplane) override;
    void unsetClipPlane(int32_t Aind) override;
    // Does not itself look at isAllowMaterialChange(); the draw loops ask before calling it.
    void setMaterial(ToglMaterial* Amaterial, int32_t Alevelmin, int32_t Alevelmax) override;

    // These draw immediately and completely, without the time limit. A matrix is used only during
    // the call.
    void dObject(int32_t Alayer, ToglObject* Aobject) override;
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix) override;
    void dObject(int32_t Alayer, ToglObject* Aobject, ToglMaterial* Amaterial) override;
    // The given material is set even while material change is switched off.
    void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix,
                 ToglMaterial* Amaterial) override;
    // Point clouds are not drawn by this engine.
    void dCloud(int32_t, TCloudAccess*) override {}

    // 0 before createResources and after releaseResources, which means that no lists can be
    // called.
    uint32_t getFontListbase() override { return m_fontListbase; }
    const ToglEngineLetter& getLetter(int32_t Achar) override { return m_fontI[Achar]; }

    // The engine keeps ownership of these caches; the pointers end with it.
    ToglEngineVBO* vbos() const { return m_vbos.get(); }
    ToglEngineIBO* ibos() const { return m_ibos.get(); }
    ToglEngineTextures* textures() const { return m_textures.get(); }
    ToglEngineDrawlist& drawlist() { return m_drawlist; }
    ToglEngineContents& contents() { return m_contents; }
    // Decides between buffer offsets and client memory in bindVertices. The constructor makes both
    // caches, so buffers are the normal way.
    bool useVBOs() const { return m_vbos != nullptr; }
    bool useIBOs() const { return m_ibos != nullptr; }
    // From 1 to 16.
    float getMaxAniso() const { return m_maxAniso; }
    // Draw calls of meshes since the engine was made (for the render-time limit's checks).
    int64_t getDrawCalls() const { return m_drawCalls; }

protected:
    void createResources() override;
    void releaseResources() override;
    void setCamera(ToglCameraInterface* Acamera) override;
    void applyLineWidth(double Awidth) override;
    // Both kinds of scene fill the same m_drawlist, so a build replaces what the other one left.
    void buildDraw3d() override { buildDraw(m_cullscene3d); }
    void buildDrawHP() override { buildDraw(m_cullsceneHP); }
    void beginScene() override;
    void setupLights() override;
    void beginOverlay() override;
    void drawScene(const ToglEngineDrawSceneProc& Aproc) override;
    bool initDraw(ToglSetup* Asetup, ToglContextInterface* Acontext, ToglPerspectiveProject* Aperspective,
                  int32_t Aglobwidth, int32_t Aglobheight, int32_t Alocwidth, int32_t Alocheight) override;
    void doneDraw() override;

private:
    // The state of one drawing run.
    struct ToglEngineDrawState {
        // The index list bound last in this run, to save binding it again. Not owned.
        ToglObjectIndices* indices = nullptr;
        // Set for full renders and immediate meshes: testTime then never sets stop.
        bool full = false;
        // Once set, it stays for the rest of the run and ends the loops over entries, faces and
        // instances.
        bool stop = false;
    };

    void buildDraw(const ToglEngineCulling& Acullscene);
    // Each run starts with no indices bound and must be closed by unbindBuffers.
    ToglEngineDrawState beginRun() const;
    void unbindBuffers(ToglEngineDrawState& Astate) const;
    bool bindVertices(ToglVertices* Alist);
    void drawIdent(ToglEngineDrawState& Astate, int32_t Aftyp, ToglObjectIndices* Aindices);
    void drawSingle(ToglEngineDrawState& Astate, const TMatrix& Amatrix, int32_t Aftyp,
                    ToglObjectIndices* Aindices);
    // Ainstances must not be null.
    void drawMulti(ToglEngineDrawState& Astate, ToglInstanzStatic* Ainstances, int32_t Aftyp,
                   ToglObjectIndices* Aindices);
    void testTime(ToglEngineDrawState& Astate) const;
    void drawObject(ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial);
    void drawDrawlistLayers(int32_t Alayermin, int32_t Alayermax);
    void drawContentLayers(int32_t Alayermin, int32_t Alayermax);
    void drawLayers(int32_t Alayermin, int32_t Alayermax);
    // Aoverlay marks the second pass, which draws the edges over the filled faces.
    void drawScene3dProc(bool Aoverlay);
    void clearDepth();

    std::unique_ptr<ToglEngineVBO> m_vbos;
    std::unique_ptr<ToglEngineIBO> m_ibos;
    std::unique_ptr<ToglEngineTextures> m_textures;
    // The first of LETTERS consecutive display lists.
    uint32_t m_fontListbase = 0;
    std::array<ToglEngineLetter, LETTERS> m_fontI{};
    int32_t m_maxClipPlanes = 0;
    // Computed by setupLights and read by setMaterial, so the lights must be set first in a frame.
    float m_ambientMultiplicator = 1;
    ToglEngineDrawlist m_drawlist;
    ToglEngineContents m_contents{64};
    // The material OpenGL's state currently matches. Not owned; null makes the next setMaterial
    // send everything.
    ToglMaterial* m_activeMaterial = nullptr;
    float m_maxAniso = 1;
    // Only grows, and counts each instance on its own.
    int64_t m_drawCalls = 0;
};

} // namespace vx
