/*
 * Draws a client's scene into pictures by posing as the target the engine asks for camera, setup,
 * context and sizes. Setup and camera must be set before a render. Both renders go through
 * drawToBitmap and work by swapping what the engine sees: the single picture swaps the global
 * size, the tiled one swaps m_camera for a tile camera, and each puts the old state back
 * afterwards. The engine is looked up anew in each call, so the code copes with there being none.
 */
#include "render/UoglOffscreenTarget.h"

#include <algorithm>
#include <string>

#include "core/UBitmapBMP.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UThreadOwn.h"
#include "core/UTiledBitmap.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglPlanCameras.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/drawing/UoglContextInterface.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglOffscreenTarget, TObject)

namespace {

// Depth range of the orbit tile camera.
constexpr double TILE_ZNEAR = 2.5;
constexpr double TILE_ZFAR = 50000;
// Pixel bytes a tiled picture may hold: (1 MiB div bytes per pixel) × 2048 pixels.
constexpr double MAX_TILED_BYTES_FACTOR = 2048;

} // namespace

ToglOffscreenTarget::ToglOffscreenTarget(int32_t Awidth, int32_t Aheight)
    : ToglOffscreenTarget(Awidth, Aheight, Awidth, Aheight) {}

ToglOffscreenTarget::ToglOffscreenTarget(int32_t Awidth, int32_t Aheight, int32_t ArenderWidth,
                                         int32_t ArenderHeight)
    : m_renderWidth(ArenderWidth), m_renderHeight(ArenderHeight), m_slicesWidth(Awidth),
      m_slicesHeight(Aheight), m_globalWidth(Awidth), m_globalHeight(Aheight) {
    // Without an engine or a context the object is still built; m_context stays null and
    // drawToBitmap then returns false.
    if (ToglEngineInterface* engine = getOglEngine()) {
        m_context = engine->createOffscreenContext(ArenderWidth, ArenderHeight);
        if (m_context)
            engine->initContext(m_context.get());
    }
}

// Camera and setup go first, while the context still exists. The engine is told before m_context
// itself is freed with the other members.
ToglOffscreenTarget::~ToglOffscreenTarget() {
    m_camera.reset();
    m_setup.reset();
    if (ToglEngineInterface* engine = getOglEngine(); engine && m_context)
        engine->doneContext(m_context.get());
}

// The setup is cloned, so later changes in the client do not reach this target. The client itself
// is kept as a bare pointer for the culling calls and must outlive the renders.
void ToglOffscreenTarget::setClientSetup(ToglEngineClientInterface* Aclient) {
    m_client = Aclient;
    m_setup = Aclient && Aclient->getSetup() ? Aclient->getSetup()->clone() : nullptr;
}

void ToglOffscreenTarget::setCamera(ToglEngineClientInterface* Aclient) {
    ToglCameraInterface* camera = Aclient ? Aclient->getCamera() : nullptr;
    setAndOwnCamera(camera ? camera->clone() : nullptr);
}

void ToglOffscreenTarget::setAndOwnCamera(std::unique_ptr<ToglCameraInterface> Acamera) {
    m_camera = std::move(Acamera);
}

void ToglOffscreenTarget::setLPMinMax(const TFloat2d& Amin, const TFloat2d& Amax) {
    if (!m_camera)
        return;
    m_camera->setData(makeFloat3d(Amin.x, Amin.y, 0), makeFloat3d(Amax.x, Amax.y, 0));
    m_camera->update();
}

void ToglOffscreenTarget::setHPMinMax(const TFloat2d& Amin, const TFloat2d& Amax) {
    setLPMinMax(Amin, Amax);
}

void ToglOffscreenTarget::setGlobalSize(int32_t AglobalWidth, int32_t AglobalHeight) {
    m_globalWidth = AglobalWidth;
    m_globalHeight = AglobalHeight;
}

// The slices are not derived from the sizes: the caller picks them to suit. Tiles of 32 × 32 with
// 3 × 2 slices cover 96 × 64 pixels, and whatever the rectangle has beyond that is painted white.
void ToglOffscreenTarget::setSlices(int32_t AslicesX, int32_t AslicesY) {
    m_slicesX = AslicesX;
    m_slicesY = AslicesY;
}

void ToglOffscreenTarget::addScene3dToCullScene(ToglEngineCullingInterface& Aculling) {
    if (m_client)
        m_client->addScene3dToCullScene(Aculling);
}

void ToglOffscreenTarget::addSceneHPToCullScene(ToglEngineCullingInterface& Aculling) {
    if (m_client)
        m_client->addSceneHPToCullScene(Aculling);
}

// At 96 dpi the factor is 5, at 300 dpi it is 300 × 5 / 96 = 15.625.
double ToglOffscreenTarget::getLineWidthFactor(double Adpi) const {
    return Adpi * 5 / 96;
}

bool ToglOffscreenTarget::drawToBitmap(TBitmapMemory& Abitmap) {
    ToglEngineInterface* engine = getOglEngine();
    if (!engine || !m_context || !m_setup)
        return false;
    // A picture is a final result: the render-time limit of interactive frames must not
    // leave meshes out of it.
    engine->setFullRender(true);
    engine->draw(static_cast<ToglEngineTargetInterface*>(this));
    return m_context->getBitmap(Abitmap);
}

// The engine reads the global size through the target, so for one picture it must equal the tile
// size. The old size returns even when drawing fails.
bool ToglOffscreenTarget::render(TBitmapMemory& Abitmap) {
    const int32_t width = m_globalWidth, height = m_globalHeight;
    setGlobalSize(m_renderWidth, m_renderHeight);
    const bool drawn = drawToBitmap(Abitmap);
    setGlobalSize(width, height);
    return drawn;
}

std::unique_ptr<TTiledBitmapAbstract> ToglOffscreenTarget::createTiledBitmap(const std::string& Afilename,
                                                                             int32_t Aformat) const {
    // Judged before the file is made, so that a refused size leaves an earlier file alone.
    constexpr int32_t bytesPerPixel = 3;
    // With 3 bytes per pixel the area limit is 349525 × 2048 = 715,827,200 pixels. The largest
    // edges let through give 19999 × 19999 = 399,960,001, so here the edge limits decide first.
    const bool accepted = m_globalWidth < MAX_TILED_SIZE &&
                          m_globalHeight<MAX_TILED_SIZE&& static_cast<double>(1048576 / bytesPerPixel) *
                                         MAX_TILED_BYTES_FACTOR> static_cast<double>(m_globalWidth) *
                              m_globalHeight;
    if (!accepted)
        return nullptr;
    std::unique_ptr<TTiledBitmapAbstract> bitmap;
    if (Aformat == FORMAT_TGA)
        bitmap = std::make_unique<TTiledBitmapTGA>(Afilename);
    else if (Aformat == FORMAT_TIF)
        bitmap = std::make_unique<TTiledBitmapTIF>(Afilename);
    else
        bitmap = std::make_unique<TTiledBitmapBMP>(Afilename);
    bitmap->setSize(m_globalWidth, m_globalHeight);
    // Rows bottom first, except in TIFF: common readers (GDAL, ImageMagick) ignore its
    // orientation tag and would show such a picture upside down.
    bitmap->setFlip(Aformat == FORMAT_TIF);
    return bitmap;
}

std::unique_ptr<ToglCameraInterface> ToglOffscreenTarget::makeTileCamera() const {
    const auto tiled = [this](auto Acamera) -> std::unique_ptr<ToglCameraInterface> {
        Acamera->assign(*m_camera);
        Acamera->setSlices(m_slicesX, m_slicesY);
        return Acamera;
    };
    // A missing camera counts as kind -1 and ends in the default, so the lambda dereferences
    // m_camera only when there is one.
    switch (m_camera ? m_camera->getTyp() : -1) {
    case CAMERA_PLAN:
        return tiled(std::make_unique<ToglLPCameraTile>());
    case CAMERA_HEIGHTPLAN:
        return tiled(std::make_unique<ToglHPCameraTile>());
    case CAMERA_ORBIT:
        return tiled(std::make_unique<ToglOrbitCameraTile>(TILE_ZNEAR, TILE_ZFAR));
    default:
        return nullptr;
    }
}

bool ToglOffscreenTarget::render(TTiledBitmapAbstract& Abitmap, int32_t Aleft, int32_t Atop, int32_t Aright,
                                 int32_t Abottom, double Adpi) {
    ToglEngineInterface* engine = getOglEngine();
    TBitmapBMP tile;
    if (m_camera)
        m_camera->apply();
    std::unique_ptr<ToglCameraInterface> tileCamera = engine ? makeTileCamera() : nullptr;
    bool result = false;
    if (tileCamera) {
        // Takes the camera of the whole view, so it has to run before m_camera is swapped for the
        // tile camera below.
        engine->setFixTextSize(*m_camera);
        engine->setLineWidthMultiplyer(getLineWidthFactor(Adpi));
        // A second view of the same object, for setTile. It stays valid after the move below,
        // because moving a unique_ptr hands over ownership and leaves the object where it is.
        auto* tiling = dynamic_cast<ToglCameraTiling*>(tileCamera.get());
        // The engine gets its camera from getCamera(), which returns m_camera; the swap is what
        // makes drawToBitmap draw a tile. The camera of the whole view waits in own until the run
        // ends.
        std::unique_ptr<ToglCameraInterface> own = std::move(m_camera);
        m_camera = std::move(tileCamera);
        std::unique_ptr<TCancelThread> cancel = TThreadOwn::create<TCancelThread>();
        bool drawn = true;
        int32_t failedX = 0, failedY = 0;
        // Goes column by column. A break leaves only the inner loop; the outer condition then sees
        // the failure or the cancel and ends the run.
        for (int32_t i = 0; i < m_slicesX && drawn && !cancel->cancel(); ++i) {
            for (int32_t j = 0; j < m_slicesY; ++j) {
                tiling->setTile(i, j);
                tile.reset();
                // A tile that could not be drawn must not pass for a white one.
                drawn = drawToBitmap(tile);
                if (!drawn) {
                    failedX = i, failedY = j;
                    break;
                }
                // Escape pressed while a tile was being drawn drops that tile, since the check
                // comes before the merge.
                if (cancel->cancel())
                    break;
                tile.setTargetFormat(1, false);
                // The place follows from the size of the drawn tile. With 32-pixel tiles, Aleft 0
                // and Aright 69, column 2 starts at 64 and ends at min(96, 69) = 69. With Aright
                // 60 its left edge would lie beyond the right one, and the merge is skipped.
                const int32_t w = tile.getWidth(), h = tile.getHeight();
                const int32_t left = Aleft + w * i, top = Atop + h * j;
                const int32_t right = std::min(Aleft + w * (i + 1), Aright);
                const int32_t bottom = std::min(Atop + h * (j + 1), Abottom);
                if (left <= right && top <= bottom)
                    Abitmap.merge(tile, left, top, right, bottom);
            }
        }
        TProcessLogInterface* log = application().processLog;
        // A cancel outranks a failed tile, so one run logs at most one message. Even with every
        // tile drawn the result depends on the stream, which may have met a write error.
        if (cancel->cancel()) {
            if (log)
                log->addWarning(resourceText("IDS_app_cancel"));
        } else if (!drawn) {
            if (log)
                log->addError(resourceText("IDS_app_offscreen_tile",
                                           {std::to_string(failedX + 1), std::to_string(failedY + 1)}));
        } else {
            result = Abitmap.getStream() && Abitmap.getStream()->error() == 0;
        }
        // An unfinished picture never takes the place of an earlier file of its name.
        if (TDataStreamInterface* stream = Abitmap.getStream(); !result && stream && stream->error() == 0)
            stream->setError(RESULT_NO_DATA);
        // The cancel thread is only needed for the loop and its outcome. After it the whole view's
        // camera returns to m_camera, so the target can render again.
        cancel.reset();
        tileCamera = std::move(m_camera);
        m_camera = std::move(own);
    }
    // The margins no tile covers are white, also after a cancelled or failed run.
    const int32_t x0 = Aleft + tile.getWidth() * m_slicesX, y0 = Atop + tile.getHeight() * m_slicesY;
    // Three 32-pixel columns from Aleft 0 give x0 = 96, so an Aright of 105 leaves columns 96 to
    // 105 to fill. If no tile camera was made, tile is still empty, x0 equals Aleft and the whole
    // rectangle turns white.
    if (Aright >= x0)
        Abitmap.fill(x0, Atop, Aright, Abottom, 0xFFFFFF);
    if (Abottom >= y0)
        Abitmap.fill(Aleft, y0, Aright, Abottom, 0xFFFFFF);
    // Line width and text size are state of the engine, not of this target, so they are reset on
    // every path to keep them out of later draws.
    if (engine) {
        engine->setLineWidthMultiplyer(1);
        engine->resetFixTextSize();
    }
    return result;
}

} // namespace vx
