/*
 * Fixes the order of a frame and leaves the actual drawing to the derived engine. Both draw calls
 * start the frame, apply the camera, cull and draw the scene that fits the camera type, switch to
 * pixel coordinates and end the frame. The camera step fills the frustum that culling, outlines
 * and axes read afterwards. Outlines and axes are composed here from boxes, lines and one cached
 * arrow mesh.
 */
#include "render/UoglEngineAbstract.h"

#include <cmath>

#include "core/UoglColor.h"
#include "render/UoglEngineClientInterface.h"
#include "scene/graph/UModeller.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

namespace vx {

namespace {
// In the material bits of ToglEngine this is 128 + 256, depth test and depth write, without
// lighting.
constexpr uint16_t FLAGS_LINES = 384;
// The same plus bit 1 for light, so the arrow heads look solid.
constexpr uint16_t FLAGS_LINES_LIT = 385;

// The contents a node holds itself; null for a node kind without them.
ToglContents* ownContents(ToglSceneNodeInterface* Ascene) {
    // The cast also gives null for a null scene, so callers need only test the result.
    auto* node = dynamic_cast<ToglSceneNode*>(Ascene);
    return node ? node->getNode()->contents() : nullptr;
}
} // namespace

ToglEngineAbstract::ToglEngineAbstract(double Atextscale) : ToglEngineInterface(Atextscale) {}

ToglEngineAbstract::~ToglEngineAbstract() = default;

void ToglEngineAbstract::releaseResources() {
    ToglEngineInterface::releaseResources();
    m_arrow.reset();
    m_cullscene3d.reset();
    m_cullsceneHP.reset();
}

// Forgetting the client matters for the next frame: one drawn for a target sets none and must not
// reach an old one.
void ToglEngineAbstract::doneDraw() {
    ToglEngineInterface::doneDraw();
    m_client = nullptr;
}

// Without a camera, the perspective and frustum keep their earlier values. The client is told
// last, when the frustum already fits the new view.
void ToglEngineAbstract::setCamera(ToglCameraInterface* Acamera) {
    m_camera = Acamera;
    if (!Acamera)
        return;
    Acamera->update();
    Acamera->apply();
    Acamera->apply(*m_perspective, m_frustum);
    if (m_client)
        m_client->updateInteractives();
}

// --- frame sequences -----------------------------------------------------------------------

void ToglEngineAbstract::drawPass(ToglEngineViewInterface& Aview, bool Aaxes) {
    // Without a camera the type is -1 and nothing is drawn, not even the background.
    switch (m_camera ? m_camera->getTyp() : -1) {
    case CAMERA_ORBIT:
    case CAMERA_PLAN:
        // The order is fixed: the draw list is built from the culled scene, beginScene clears and
        // loads the matrices, and the lights need those matrices.
        initCull3d();
        Aview.addScene3dToCullScene(m_cullscene3d);
        buildDraw3d();
        beginScene();
        setupLights();
        drawScene(m_drawScene3d);
        if (Aaxes && m_setup->m_ks)
            dAxes();
        break;
    case CAMERA_HEIGHTPLAN:
        initCullHP();
        Aview.addSceneHPToCullScene(m_cullsceneHP);
        buildDrawHP();
        beginScene();
        setupLights();
        drawScene(m_drawSceneHP);
        break;
    default:
        break;
    }
}

// Expects the pixel coordinates set by beginOverlay. The client's procedure is optional, and the
// frame shows only while the client has the focus.
void ToglEngineAbstract::drawClientOverlay(ToglEngineClientInterface& Aclient) {
    const int32_t typ = m_camera ? m_camera->getTyp() : -1;
    const ToglEngineDrawSceneProc* proc = nullptr;
    if (typ == CAMERA_ORBIT || typ == CAMERA_PLAN)
        proc = &m_drawClient3d;
    else if (typ == CAMERA_HEIGHTPLAN)
        proc = &m_drawClientHP;
    if (proc && *proc)
        (*proc)(false);
    if (!Aclient.isFocused())
        return;
    ToglEnginePrimitiveInterface2D* primitive = getPrimitiveClient();
    if (!primitive)
        return;
    // A frame half a pixel inside the window's edge.
    const double w = m_frustum.getWidth(), h = m_frustum.getHeight();
    // Holds the width at 1 whatever the material asks for, until it is released below.
    setLineWidth(true, 1);
    primitive->setMaterial(getColorMaterial(ACCENT_COLOR, true, FLAGS_LINES, 1.0f));
    primitive->start(PRIMITIVE_LINE_STRIP);
    // Half pixels are pixel centres: in a window of 800 by 600 the line runs from 0.5 to 799.5 and
    // to 599.5, so no side falls outside.
    primitive->add(0.5, 0.5);
    primitive->add(0.5, h - 0.5);
    primitive->add(w - 0.5, h - 0.5);
    primitive->add(w - 0.5, 0.5);
    primitive->add(0.5, 0.5);
    primitive->finish();
    setLineWidth(false, 1);
}

void ToglEngineAbstract::draw(ToglEngineClientInterface* Aclient) {
    setClient(Aclient);
    const int32_t w = Aclient->getWidth(), h = Aclient->getHeight();
    // A window is drawn in one piece, so the global and the local size are the same.
    if (initDraw(Aclient->getSetup(), Aclient->getContext(), Aclient->getPerspective(), w, h, w, h)) {
        setCamera(Aclient->getCamera());
        drawPass(*Aclient, true);
        beginOverlay();
        drawClientOverlay(*Aclient);
    }
    // Runs after a failed initDraw too, so that the client is forgotten in any case.
    doneDraw();
}

// For targets the whole picture and the rendered part may differ in size. Axes and the client's
// overlay are left out.
void ToglEngineAbstract::draw(ToglEngineTargetInterface* Atarget) {
    if (initDraw(Atarget->getSetup(), Atarget->getContext(), Atarget->getPerspective(),
                 Atarget->getGlobalWidth(), Atarget->getGlobalHeight(), Atarget->getRenderWidth(),
                 Atarget->getRenderHeight())) {
        setCamera(Atarget->getCamera());
        drawPass(*Atarget, false);
        beginOverlay();
    }
    doneDraw();
}

// --- scenes and outlines -------------------------------------------------------------------

void ToglEngineAbstract::dScene(ToglSceneNodeInterface* Ascene) {
    if (ToglContents* contents = ownContents(Ascene))
        contents->render(0);
}

ToglMaterial* ToglEngineAbstract::getAccentBoundingMaterial() {
    ToglColor color;
    color.initi(ACCENT_COLOR, 0.5f, true);
    return getColorMaterial(color, MATERIAL_BLEND);
}

// Draws boxes for a node and everything below it. Children are visited even under an invisible
// node, so a visible child still gets its box.
void ToglEngineAbstract::dBoundingTree(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial,
                                       bool AownContents) {
    if (Ascene->isVisible()) {
        if (!AownContents) {
            // The sphere is tested against the frustum first, which spares drawing boxes out of
            // view.
            if (m_frustum.isVisible(*Ascene->getBoundSphere()))
                dBoundingBox(*Ascene->getBoundBox(), Amaterial);
        } else if (ToglContents* contents = ownContents(Ascene)) {
            // Brings the bounds up to date before they are read.
            contents->validateBound();
            if (m_frustum.isVisible(*contents->getBoundSphere()))
                dBoundingBox(*contents->getBoundBox(), Amaterial);
        }
    }
    for (int32_t i = 1; i <= Ascene->getChildCount(); ++i)
        dBoundingTree(Ascene->getChild(i), Amaterial, AownContents);
}

void ToglEngineAbstract::dBoundingSceneNode(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial) {
    dBoundingTree(Ascene, Amaterial, false);
}

void ToglEngineAbstract::dBoundingNode(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial) {
    dBoundingTree(Ascene, Amaterial, true);
}

void ToglEngineAbstract::dBoundingActiveScene() {
    if (m_activeScene)
        dBoundingSceneNode(m_activeScene, getAccentBoundingMaterial());
}

// Chooses the most telling outline: boxes of the whole tree when a child is visible, the box of
// the item itself when the node holds exactly one, otherwise the boxes of the nodes' own contents.
void ToglEngineAbstract::dSelection(ToglSceneNodeInterface* Ascene) {
    if (!Ascene)
        return;
    ToglMaterial* material = getAccentBoundingMaterial();
    ToglContents* contents = ownContents(Ascene);
    if (Ascene->hasVisibleChild())
        dBoundingSceneNode(Ascene, material);
    else if (contents && contents->getContentCount() == 1)
        dBoundingBox(*contents->getContent(1)->getBoundBox(), material);
    else
        dBoundingNode(Ascene, material);
}

// --- axes ----------------------------------------------------------------------------------

ToglObject* ToglEngineAbstract::getArrowObject() {
    // Made on first use and kept until releaseResources. It points along x from 0 to 1, so the
    // matrices in dAxes alone give it place, size and direction.
    if (!m_arrow) {
        m_arrow = std::make_unique<ToglObject>();
        TModeller::arrow(TFloat3d{0, 0, 0}, TFloat3d{1, 0, 0},
                         oglMaterials ? oglMaterials->getDefaultMat() : nullptr, *m_arrow, 1.0, 1.0, 0.3,
                         0.3);
        m_arrow->calcNormals(false, true, 1.0);
        m_arrow->calcBounding();
    }
    return m_arrow.get();
}

// Draws three lines from the camera's target, each with an arrow head at its end. Left out unless
// the projection is perspective.
void ToglEngineAbstract::dAxes() {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive || m_frustum.getMode() != ToglEngineFrustumData::MODE_PERSPECTIVE)
        return;
    const TFloat3d& target = m_frustum.getZP();
    // Tied to the viewing distance, so the axes keep about the same size on screen. A distance of
    // 80 gives lines of 10 and arrow heads of 2, reaching 12 in all.
    const double a = getDistance3d(target, m_frustum.getAP()) / 8;
    // With m = 2 the z line ends 5 above the target instead of 10, making up for heights that the
    // view stretches.
    const double m = m_camera ? m_camera->getMulz() : 1;
    const double s = 0.2 * a;
    struct TAxis {
        TFloat3d end;
        ToglColor color;
        // The arrow's x, y and z axes turned onto the axis, scaled, heights divided by m.
        TFloat3d col0, col1, col2;
    };
    // Red is x, blue is y and green is z. The arrow is turned, never mirrored, so its faces keep
    // their winding.
    const TAxis axes[3] = {
        {{target.x + a, target.y, target.z}, {1, 0, 0, 0}, {s, 0, 0}, {0, s, 0}, {0, 0, s / m}},
        {{target.x, target.y + a, target.z}, {0, 0, 1, 0}, {0, s, 0}, {-s, 0, 0}, {0, 0, s / m}},
        {{target.x, target.y, target.z + a / m}, {0, 1, 0, 0}, {0, 0, s / m}, {0, s, 0}, {-s, 0, 0}},
    };
    const bool materialChange = isAllowMaterialChange();
    // Keeps the meshes' own materials out; the arrow heads still get their colour because it is
    // passed along with dObject.
    setAllowMaterialChange(false);
    setLineWidth(true, 1.5);
    for (const TAxis& axis : axes) {
        primitive->setMaterial(getColorMaterial(axis.color, FLAGS_LINES));
        primitive->setLayer(LAYER_AXES);
        primitive->start(PRIMITIVE_LINES);
        primitive->add(target, axis.end);
        primitive->finish();
        TMatrix matrix;
        TMatrixHelper::ident(matrix);
        // Matrices are stored by columns: index 4 * c + r. The fourth column moves the arrow to
        // the line's end, and the bottom row stays as ident set it.
        const TFloat3d* columns[4] = {&axis.col0, &axis.col1, &axis.col2, &axis.end};
        for (int32_t c = 0; c < 4; ++c)
            for (int32_t r = 0; r < 3; ++r)
                matrix[4 * c + r] = static_cast<float>(columns[c]->ind[r]);
        dObject(LAYER_AXES, getArrowObject(), matrix, getColorMaterial(axis.color, FLAGS_LINES_LIT));
    }
    setLineWidth(false, 1);
    // Puts back the earlier setting instead of simply switching it on, as the caller may have had
    // it off.
    setAllowMaterialChange(materialChange);
}

} // namespace vx
