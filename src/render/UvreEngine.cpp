/*
 * Draws frames through the engine library's renderer, translating program objects through caches
 * that outlive the frame. initDraw fetches the frame from the context and applies the settings,
 * beginScene sets the camera, the drawing calls add objects and clouds to library scenes, and
 * doneDraw lets the frame go. These steps share m_frame, which is null outside a frame or with a
 * context of another kind; the steps that use it test it first, so drawing then has no effect
 * instead of failing.
 */
#include "render/UvreEngine.h"

#include <numbers>

#include "engine/binding/point_clouds.h"
#include "engine/binding/renderer.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UvreEngineContexts.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {

namespace {

constexpr uint16_t TEXT_FLAGS = MATERIAL_BLEND | 8;

MvxMatrix4f libraryMatrix(const TMatrix& Amatrix) {
    MvxMatrix4f matrix;
    // The elements are copied in their stored order, without transposing; matrix.m must have room
    // for all of them.
    std::copy(Amatrix.begin(), Amatrix.end(), matrix.m);
    return matrix;
}

MvxColor4f libraryColor(const ToglColor& Acolor) {
    return {Acolor.r, Acolor.g, Acolor.b, Acolor.a};
}

double degrees(double Aradians) {
    return Aradians * 180 / std::numbers::pi;
}

} // namespace

// The members are initialised in their declared order, textures first, because the materials take
// the texture cache's pointer and the meshes the material cache's.
TvreEngine::TvreEngine(double Atextscale)
    : ToglEngineAbstract(Atextscale), m_textures(std::make_unique<TvreEngineTextures>()),
      m_materials(std::make_unique<TvreEngineMaterials>(m_textures.get())),
      m_meshs(std::make_unique<TvreEngineMeshs>(m_materials.get())),
      m_instances(std::make_unique<TvreEngineInstances>()) {
    ToglContextInterface::setupvrv();
    m_drawScene3d = [this](bool Aoverlay) { drawScene3dProc(Aoverlay); };
    // The height-plan pass draws nothing of its own here.
    m_drawSceneHP = [](bool) {};
}

// The caches go in the reverse order of their making: each refers to the one before.
TvreEngine::~TvreEngine() {
    m_instances.reset();
    m_meshs.reset();
    m_materials.reset();
    m_textures.reset();
}

std::unique_ptr<ToglContextInterface>
TvreEngine::createVPControlContext(ToglEngineClientInterface* Acontrol) {
    return std::make_unique<TvreVPControlContext>(Acontrol);
}

std::unique_ptr<ToglContextInterface> TvreEngine::createOffscreenContext(int32_t ArenderWidth,
                                                                         int32_t ArenderHeight) {
    return std::make_unique<TvreOffscreenContext>(ArenderWidth, ArenderHeight);
}

void TvreEngine::releaseResources() {
    // The caches are emptied but not destroyed, so the next frame can fill them again. Users go
    // before what they refer to: meshes before materials, materials before textures.
    ToglEngineAbstract::releaseResources();
    m_instances->reset();
    m_meshs->reset();
    m_materials->reset();
    m_textures->reset();
}

void TvreEngine::applyLineWidth(double Awidth) {
    if (m_frame)
        m_frame->SetLineWidth(Awidth * m_lineWidthMultiplyer);
}

// Each call asks the frame for a scene that the caller owns and frees at the end of its block.
// Callers must expect null.
std::unique_ptr<TVRE_D3DrawScene> TvreEngine::definedScene() {
    return m_frame ? m_frame->DefineScene() : nullptr;
}

void TvreEngine::buildDraw(const ToglEngineCulling& Acullscene) {
    if (auto scene = definedScene())
        fillDrawScene(*scene, Acullscene);
}

void TvreEngine::beginScene() {
    ToglEngineAbstract::beginScene();
    if (!m_frame)
        return;
    m_frame->SetCameraViewTForm(libraryMatrix(*m_perspective->getModelView()));
    // Without a camera the type is -1, which matches neither plan type and ends in the perspective
    // branch.
    const int32_t typ = m_camera ? m_camera->getTyp() : -1;
    if (typ == CAMERA_PLAN || typ == CAMERA_HEIGHTPLAN) {
        TFloat3d lo, hi;
        // The rectangle is taken from x and y alone; the z values of both corners are not used.
        m_camera->getData(lo, hi);
        m_frame->SetCameraProjectionOrtho(makeFloat2d(lo.x, lo.y), makeFloat2d(hi.x, hi.y));
    } else {
        m_frame->SetCameraProjectionPerspective(libraryMatrix(*m_perspective->getProjection()));
    }
}

void TvreEngine::setupLights() {
    // The set-up holds radians and the library takes degrees: an angle of pi / 2 is passed on as
    // 90.
    if (m_frame)
        m_frame->SetSunLightDirectionByCompass(degrees(m_setup->getSunW().x), degrees(m_setup->getSunW().y));
}

void TvreEngine::drawScene(const ToglEngineDrawSceneProc& Aproc) {
    if (!Aproc)
        return;
    if (m_frame) {
        switch (m_setup->m_drawmode) {
        case ToglSetup::DRAW_LINES:
            m_frame->SetDrawMode(TVRE_DrawMode_Line);
            break;
        case ToglSetup::DRAW_FILLED_EDGES:
            m_frame->SetDrawMode(TVRE_DrawMode_LineFill);
            break;
        default:
            m_frame->SetDrawMode(TVRE_DrawMode_Fill);
            break;
        }
    }
    // Called once, with false for the overlay argument; drawScene3dProc ignores that argument
    // anyway.
    Aproc(false);
}

void TvreEngine::drawScene3dProc(bool) {
    if (auto* context = dynamic_cast<TvreContextAbstract*>(m_context)) {
        // The ranges adjoin without overlap, so a whole-numbered layer from -32768 to 32768 falls
        // into exactly one. Layer -1000 still belongs to the clouds, -999 to the model and 0 to
        // the scene. They are set before the client draws.
        context->setLayer(TVRE_SceneLayer_CLOUDS, -32768, -1000, false);
        context->setLayer(TVRE_SceneLayer_MODEL, -999, -1, true);
        context->setLayer(TVRE_SceneLayer_SCENE, 0, 32768, true);
    }
    if (m_client)
        m_client->fireOnDraw();
}

bool TvreEngine::initDraw(ToglSetup* Asetup, ToglContextInterface* Acontext,
                          ToglPerspectiveProject* Aperspective, int32_t Aglobwidth, int32_t Aglobheight,
                          int32_t Alocwidth, int32_t Alocheight) {
    // Null for a context of another kind; the base class still gets its turn, but there will be no
    // library frame.
    auto* context = dynamic_cast<TvreContextAbstract*>(Acontext);
    if (context)
        context->setSize(Alocwidth, Alocheight);
    if (!ToglEngineAbstract::initDraw(Asetup, Acontext, Aperspective, Aglobwidth, Aglobheight, Alocwidth,
                                      Alocheight))
        return false;
    m_frame = context ? context->frame() : nullptr;
    // Not an error: the draw goes on, and the calls that need a frame skip their work.
    if (!m_frame)
        return true;
    const ToglContextSettings& settings = ToglContextInterface::settings();
    m_frame->SetBackgroundColor(libraryColor(Asetup->getColorbgrndGeneric()));
    m_frame->SetShadowsEnabled(settings.shadows);
    // Sight ends at the distance only while it is positive; a frame without it must not
    // keep the fog of an earlier one.
    m_frame->SetAtmosphericSightEnabled(settings.fogdistance > 0);
    m_frame->SetAtmosphericSightDistance(settings.fogdistance);
    return true;
}

void TvreEngine::doneDraw() {
    // The frame is not owned, so the pointer is merely cleared. This comes before the base class
    // finishes, so nothing run from there can draw into the ending frame.
    m_frame = nullptr;
    ToglEngineAbstract::doneDraw();
}

ToglMaterial* TvreEngine::getTextMaterial(const ToglColor& Acolor, uint16_t Aflags) {
    // The text flags are added to the caller's, so a caller can add flags but cannot switch
    // blending off.
    return getColorMaterial(Acolor, Aflags | TEXT_FLAGS, 1.0f);
}

void TvreEngine::dObject(int32_t Alayer, ToglObject* Aobject) {
    if (auto scene = definedScene())
        addObjectToDrawScene(*scene, Alayer, Aobject);
}

void TvreEngine::dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix) {
    if (auto scene = definedScene())
        addObjectToDrawScene(*scene, Alayer, Aobject, Amatrix);
}

void TvreEngine::dObject(int32_t Alayer, ToglObject* Aobject, ToglMaterial* Amaterial) {
    // The given material is translated through the cache, and only while a scene can be defined. A
    // null material yields a null translation, which is passed on.
    if (auto scene = definedScene())
        addObjectToDrawScene(*scene, Alayer, Aobject, m_materials->getMaterial(Amaterial));
}

void TvreEngine::dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix,
                         ToglMaterial* Amaterial) {
    if (auto scene = definedScene())
        addObjectToDrawScene(*scene, Alayer, Aobject, Amatrix, m_materials->getMaterial(Amaterial));
}

void TvreEngine::dCloud(int32_t Alayer, TCloudAccess* Acloud) {
    // Clouds go to the library as they are; none of the four caches holds them.
    if (auto scene = definedScene())
        scene->AddCloud(Alayer, Acloud);
}

} // namespace vx
