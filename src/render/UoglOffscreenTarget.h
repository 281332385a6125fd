#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "render/UoglEngineClientInterface.h"
#include "scene/objects/types/UoglPerspective.h"

namespace vx {

class TBitmapMemory;
class TTiledBitmapAbstract;
class ToglCameraInterface;
class ToglContextInterface;
class ToglEngineCullingInterface;
class ToglSetup;

// Renders a viewport's scene into pictures larger than any render surface: tile by tile
// into an off-screen context of the current engine, each tile written at its place into a
// tiled image file (BMP, TIF or TGA), the part no tile covers white. Escape stops the run
// between tiles. Also renders one picture of the tile size into memory.
class ToglOffscreenTarget : public TObject, public ToglEngineTargetInterface {
    VX_CLASS(ToglOffscreenTarget)
public:
    // Largest width or height (exclusive) of a tiled picture.
    static constexpr int32_t MAX_TILED_SIZE = 20000;
    static constexpr int32_t FORMAT_TGA = 1;
    static constexpr int32_t FORMAT_TIF = 2;

    // Local, global and render size all Awidth × Aheight.
    ToglOffscreenTarget(int32_t Awidth, int32_t Aheight);
    // The local size (also the first global size) and the tile size apart.
    ToglOffscreenTarget(int32_t Awidth, int32_t Aheight, int32_t ArenderWidth, int32_t ArenderHeight);
    ~ToglOffscreenTarget() override;

    // The scene and a copy of the render settings of the viewport Aclient.
    void setClientSetup(ToglEngineClientInterface* Aclient);
    // A copy of Aclient's camera.
    void setCamera(ToglEngineClientInterface* Aclient);
    void setAndOwnCamera(std::unique_ptr<ToglCameraInterface> Acamera);
    // Both corners to the current camera (setData, then update).
    void setLPMinMax(const TFloat2d& Amin, const TFloat2d& Amax);
    void setHPMinMax(const TFloat2d& Amin, const TFloat2d& Amax);
    void setGlobalSize(int32_t AglobalWidth, int32_t AglobalHeight);
    void setSlices(int32_t AslicesX, int32_t AslicesY);

    // Line widths at Adpi: Adpi × 5 / 96.
    virtual double getLineWidthFactor(double Adpi) const;
    // Draws the target with the current engine and reads the picture; false when it could
    // not be drawn or read.
    virtual bool drawToBitmap(TBitmapMemory& Abitmap);
    // One picture of the tile size.
    bool render(TBitmapMemory& Abitmap);
    // The file of a tiled render of the global size (Aformat 1 TGA, 2 TIF, else BMP); null
    // for a size too large, and then no file is made.
    std::unique_ptr<TTiledBitmapAbstract> createTiledBitmap(const std::string& Afilename,
                                                            int32_t Aformat) const;
    // Fills the given rectangle of the bitmap (edges included) tile by tile. False when a
    // tile fails or Escape stops the run, so a partial picture is never reported as made.
    bool render(TTiledBitmapAbstract& Abitmap, int32_t Aleft, int32_t Atop, int32_t Aright, int32_t Abottom,
                double Adpi);

    // The view the engine draws.
    ToglSetup* getSetup() override { return m_setup.get(); }
    ToglContextInterface* getContext() override { return m_context.get(); }
    ToglPerspectiveProject* getPerspective() override { return &m_perspective; }
    ToglCameraInterface* getCamera() override { return m_camera.get(); }
    void addScene3dToCullScene(ToglEngineCullingInterface& Aculling) override;
    void addSceneHPToCullScene(ToglEngineCullingInterface& Aculling) override;
    int32_t getGlobalWidth() override { return m_globalWidth; }
    int32_t getGlobalHeight() override { return m_globalHeight; }
    int32_t getRenderWidth() override { return m_renderWidth; }
    int32_t getRenderHeight() override { return m_renderHeight; }
    int32_t getLocalWidth() const { return m_slicesWidth; }
    int32_t getLocalHeight() const { return m_slicesHeight; }

private:
    // The tile camera of the current camera's kind; null for another kind.
    std::unique_ptr<ToglCameraInterface> makeTileCamera() const;

    std::unique_ptr<ToglContextInterface> m_context;
    std::unique_ptr<ToglSetup> m_setup;
    ToglPerspectiveProject m_perspective;
    ToglEngineClientInterface* m_client = nullptr;
    std::unique_ptr<ToglCameraInterface> m_camera;
    int32_t m_renderWidth, m_renderHeight;
    int32_t m_slicesWidth, m_slicesHeight;
    int32_t m_globalWidth, m_globalHeight;
    int32_t m_slicesX = 1, m_slicesY = 1;
};

} // namespace vx
