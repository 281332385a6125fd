/*
 * Manages the drawing contexts, opens and closes a frame on one of them, supplies materials and
 * draws simple figures at once. A frame runs from a successful initDraw to doneDraw; in between,
 * m_context is the context being drawn into, and the primitive getters read it. The figure methods
 * ask such a getter first and draw nothing when it gives null, as it does once doneDraw has
 * cleared the context. Otherwise they set material and layer, then send their points between start
 * and finish. Materials come from the global oglMaterials list, and those kept in fields are held
 * with use and given back with unuse.
 */
#include "scene/objects/UoglEngineInterface.h"

#include <cmath>
#include <numbers>
#include <string>

#include "core/UoglColor.h"
#include "core/UoglPlane.h"
#include "engine/binding/polygons.h"
#include "platform/UTickClock.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/drawing/UoglContextInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"
#include "scene/objects/textures/UoglTexture.h"
#include "scene/objects/types/UoglPerspective.h"

namespace vx {

namespace {
// Used from the main thread only, as the model and the engines are.
ToglEngineInterface* g_oglEngine = nullptr;

// Materials of the overlays and of immediate drawing.
constexpr uint16_t FLAGS_HIGHLIGHT = 135; // lit on both sides, blended, depth-tested
constexpr uint16_t FLAGS_LINES = 384;     // depth test and write, unlit
constexpr uint16_t FLAGS_TRANSLUCENT = 132;
constexpr uint16_t FLAGS_OVERLAY_TEXTURE = 36;
constexpr uint16_t FLAGS_POINT_SYMBOL = 44;
constexpr float TRANSLUCENT_ALPHA = 0.2f;
// Points of a sector or arc, ends included.
constexpr int32_t ARC_POINTS = 11;

// The last argument is the switch that getColorMaterialAlpha passes on as Areverseorder, so the
// hexadecimal colours in this code are all read in the reversed channel order.
ToglColor fixedColor(int32_t Acolor, float Aalpha) {
    ToglColor color;
    color.initi(Acolor, Aalpha, true);
    return color;
}

// The colour is taken by value, so the caller's own colour keeps its alpha and can still be used
// for the opaque lines.
ToglColor withAlpha(ToglColor Acolor, float Aalpha) {
    Acolor.a = Aalpha;
    return Acolor;
}

// Adir is not normalised here, so Afactor counts in lengths of Adir. Callers that mean a distance
// in scene units must pass a unit vector.
TFloat3d along(const TFloat3d& Apoint, const TFloat3d& Adir, double Afactor) {
    return {Apoint.x + Adir.x * Afactor, Apoint.y + Adir.y * Afactor, Apoint.z + Adir.z * Afactor};
}

// The points of an arc around Am from the plan direction of Aka to that of Akb.
std::array<TFloat3d, ARC_POINTS> arcPoints(const TFloat3d& Aka, const TFloat3d& Akb, const TFloat3d& Am,
                                           double Aradius, bool AfullCircle) {
    // Both angles lie between -pi and pi. If they differ by more than pi, one of them is negative,
    // and lifting it by a full turn gives the shorter sweep: 170 and -170 degrees become 170 and
    // 190, a sweep of 20 instead of 340.
    double a1 = std::atan2(Aka.y - Am.y, Aka.x - Am.x);
    double a2 = std::atan2(Akb.y - Am.y, Akb.x - Am.x);
    // Equal directions would put all the points in one place. With AfullCircle they mean a whole
    // turn instead; the tolerance catches angles that differ by rounding alone.
    if (AfullCircle && std::fabs(a1 - a2) < 1e-8) {
        a2 = a1 + 2 * std::numbers::pi;
    } else if (std::fabs(a1 - a2) > std::numbers::pi) {
        // The shorter way round.
        (a1 < 0 ? a1 : a2) += 2 * std::numbers::pi;
    }
    // The sign of the radius has no effect on the points.
    const double r = std::fabs(Aradius);
    std::array<TFloat3d, ARC_POINTS> points;
    for (int32_t i = 0; i < ARC_POINTS; ++i) {
        // Dividing by one less than the number of points makes t reach both 0 and 1, so the two
        // ends are hit exactly: eleven points give ten equal steps.
        const double t = static_cast<double>(i) / (ARC_POINTS - 1);
        const double a = a1 + (a2 - a1) * t;
        // The height runs evenly from Aka to Akb and the height of Am is not used. In plan the
        // ends lie at the given radius, which need not be where Aka and Akb are.
        points[i] = {Am.x + r * std::cos(a), Am.y + r * std::sin(a), Aka.z + (Akb.z - Aka.z) * t};
    }
    return points;
}
} // namespace

ToglEngineInterface::ToglEngineInterface(double Atextscale) : m_textscale(Atextscale) {}

// Gives back no materials or textures itself; that happens in releaseResources, which doneContext
// calls for the main context.
ToglEngineInterface::~ToglEngineInterface() = default;

// --- contexts ------------------------------------------------------------------------------

void ToglEngineInterface::setupContext(ToglContextInterface* Acontext) {
    // The main context is initialised without a partner and the others receive it as their
    // argument. The engine's own materials are requested once, after the main context's init, and
    // not again for further contexts.
    ToglContextInterface* main = getMainContext();
    if (Acontext == main) {
        Acontext->init(nullptr);
        createResources();
    } else {
        Acontext->init(main);
    }
}

void ToglEngineInterface::initContext(ToglContextInterface* Acontext) {
    // The context joins the list before its setup, so setupContext asks for the main context with
    // the new one already registered.
    m_contexts.add(Acontext);
    setupContext(Acontext);
}

void ToglEngineInterface::doneContext(ToglContextInterface* Acontext) {
    // The order matters: the main context is recognised while it is still in the list, and the
    // engine's materials and textures are given up before the context itself is released.
    if (Acontext == getMainContext())
        releaseResources();
    Acontext->release();
    m_contexts.deleteObject(Acontext);
}

// An index outside the list gives null instead of reaching into it.
ToglContextInterface* ToglEngineInterface::getContextAt(int32_t Aind) const {
    return m_contexts.checkIndex(Aind) ? static_cast<ToglContextInterface*>(m_contexts.getObject(Aind))
                                       : nullptr;
}

void ToglEngineInterface::reset() {
    releaseResources();
    for (int32_t i = m_contexts.maxind(); i >= 1; --i)
        getContextAt(i)->release();
    for (int32_t i = 1; i <= m_contexts.maxind(); ++i)
        setupContext(getContextAt(i));
}

void ToglEngineInterface::createResources() {
    // Without a material list the fields stay as they are, which is why releaseResources has to
    // cope with null.
    if (!oglMaterials)
        return;
    m_materialLogo = oglMaterials->addR("T_OVERLAY_QTN3D", FLAGS_OVERLAY_TEXTURE, MATERIAL_BLEND_ALPHA, 1.0f);
    m_materialArrow = oglMaterials->addR("T_NORDPFEIL", FLAGS_OVERLAY_TEXTURE, MATERIAL_BLEND_ALPHA, 1.0f);
    // One use is taken on each material; releaseResources pairs it with one unuse.
    m_materialLogo->use();
    m_materialArrow->use();
}

void ToglEngineInterface::releaseResources() {
    // The loop goes over the addresses of the fields so that the fields themselves become null. A
    // second call then finds nothing to give back, and a use is never returned twice.
    for (ToglMaterial** material : {&m_materialArrow, &m_materialLogo}) {
        if (*material)
            (*material)->unuse();
        *material = nullptr;
    }
    // An emptied slot also tells getPointTexture to load its texture again on the next request.
    for (ToglTexture*& texture : m_texturePoint) {
        if (texture)
            texture->unuse();
        texture = nullptr;
    }
}

// --- frames --------------------------------------------------------------------------------

bool ToglEngineInterface::initDraw(ToglSetup* Asetup, ToglContextInterface* Acontext,
                                   ToglPerspectiveProject* Aperspective, int32_t Aglobwidth,
                                   int32_t Aglobheight, int32_t Alocwidth, int32_t Alocheight) {
    // The flag is set before beginDraw can fail, so it is still set after a false result. doneDraw
    // is what clears it, for failed frames as well.
    setState(STATE_RENDERING, true);
    m_setup = Asetup;
    m_perspective = Aperspective;
    // The two sizes have different jobs: the viewport follows the local size, the frustum's aspect
    // the global one. Where they differ, swapping them would change the proportions of the
    // picture.
    Aperspective->setViewport(Alocwidth, Alocheight);
    m_frustum.setAspect(Aglobwidth, Aglobheight);
    m_activeScene = nullptr;
    m_starttime = getTickCount();
    // A context that cannot be drawn into is not the frame's: nothing reaches it, and
    // doneDraw has nothing of it to end.
    if (!Acontext->beginDraw())
        return false;
    m_context = Acontext;
    Acontext->setTarget();
    return true;
}

void ToglEngineInterface::doneDraw() {
    setFullRender(false);
    setState(STATE_RENDERING, false);
    // Undoes initDraw in reverse: the target is unset before drawing ends. The pointer is null if
    // beginDraw refused the frame, and then there is nothing to undo.
    if (m_context) {
        m_context->unsetTarget();
        m_context->endDraw();
    }
    m_context = nullptr;
    // Without a camera getTextSize falls back to 1, unless a fixed size has been set.
    m_camera = nullptr;
}

// Turns all four permissions on, so that a scene does not inherit one that an earlier scene
// switched off, such as the line width permission withdrawn by setLineWidth.
void ToglEngineInterface::beginScene() {
    setAllowCulling(true);
    setAllowMaterialChange(true);
    setAllowLineWidthChange(true);
    setAllowZManage(true);
}

// Null means that no frame is open on a context. The figure methods test for it and return; the
// other three getters below follow the same rule.
ToglEnginePrimitiveInterface2D* ToglEngineInterface::getPrimitive2D() const {
    return m_context ? m_context->getPrimitive2D() : nullptr;
}

ToglEnginePrimitiveInterface3D* ToglEngineInterface::getPrimitive3D() const {
    return m_context ? m_context->getPrimitive3D() : nullptr;
}

ToglEnginePrimitiveInterface2D* ToglEngineInterface::getPrimitiveClient() const {
    return m_context ? m_context->getPrimitiveClient() : nullptr;
}

ToglEnginePrimitiveTextInterface3D* ToglEngineInterface::getPrimitiveText() const {
    return m_context ? m_context->getPrimitiveText() : nullptr;
}

// Abit is a mask, not a bit number: 4 addresses the third bit, and the other bits keep their
// values.
void ToglEngineInterface::setState(int32_t Abit, bool Avalue) {
    // One atomic step: writing back a word read before would undo what another thread
    // changed in between.
    if (Avalue)
        m_state.m_value.fetch_or(Abit);
    else
        m_state.m_value.fetch_and(~Abit);
}

// --- texts and lines -----------------------------------------------------------------------

void ToglEngineInterface::setFixTextSize(const ToglCameraInterface& Acamera) {
    // The size is read from the camera once, now. Later camera moves no longer change it, and
    // m_textscale is not applied: with a scale of 2 and a camera size of 3, getTextSize gives 6
    // before this call and 3 after it.
    m_fixedtextsize = Acamera.getTextSize();
    m_fixtextsize = true;
}

double ToglEngineInterface::getTextSize() const {
    if (m_fixtextsize)
        return m_fixedtextsize;
    return m_camera ? m_textscale * m_camera->getTextSize() : 1;
}

// The position matters only while the size is not fixed; then the camera is asked for the size at
// that point.
double ToglEngineInterface::getTextSize(const TFloat3d& Acenter) const {
    if (m_fixtextsize)
        return m_fixedtextsize;
    return m_camera ? m_textscale * m_camera->getTextSize(Acenter) : 1;
}

// This is the camera's scale, not m_textscale. A camera must be set, and doneDraw takes it away.
double ToglEngineInterface::getTextScale() const {
    return m_camera->getTextScale();
}

// Calls come in pairs. The first applies a width and then withdraws the permission to change it;
// the second applies the width to leave behind and gives the permission back. A missing second
// call would keep the permission off until beginScene.
void ToglEngineInterface::setLineWidth(bool Astart, double AoriginalLineWidth) {
    applyLineWidth(AoriginalLineWidth);
    setAllowLineWidthChange(!Astart);
}

// --- materials -----------------------------------------------------------------------------

ToglMaterial* ToglEngineInterface::getColorMaterial(const ToglColor& Acolor, uint16_t Aflags,
                                                    float Alinewidth) {
    // The colour and text overloads end here, so all of them return null while there is no
    // material list.
    return oglMaterials ? oglMaterials->addC(Acolor, Aflags, MATERIAL_BLEND_ALPHA, Alinewidth) : nullptr;
}

ToglMaterial* ToglEngineInterface::getColorMaterial(int32_t Acolor, bool Areverseorder, uint16_t Aflags,
                                                    float Alinewidth) {
    ToglColor color;
    color.initi(Acolor, Areverseorder);
    return getColorMaterial(color, Aflags, Alinewidth);
}

ToglMaterial* ToglEngineInterface::getColorMaterial(float Ared, float Agreen, float Ablue, uint16_t Aflags) {
    // Alpha is passed as 0 here; a colour that has to carry its own alpha goes through
    // getColorMaterialAlpha.
    return getColorMaterial(ToglColor{Ared, Agreen, Ablue, 0}, Aflags);
}

ToglMaterial* ToglEngineInterface::getColorMaterialAlpha(int32_t Acolor, float Aalpha, bool Areverseorder,
                                                         uint16_t Aflags) {
    ToglColor color;
    color.initi(Acolor, Aalpha, Areverseorder);
    return getColorMaterial(color, Aflags);
}

ToglMaterial* ToglEngineInterface::getColorMaterialAlpha(float Ared, float Agreen, float Ablue, float Aalpha,
                                                         uint16_t Aflags) {
    return getColorMaterial(ToglColor{Ared, Agreen, Ablue, Aalpha}, Aflags);
}

// Text materials differ from colour materials only in the line width, which is fixed at 1.
ToglMaterial* ToglEngineInterface::getTextMaterial(const ToglColor& Acolor, uint16_t Aflags) {
    return getColorMaterial(Acolor, Aflags, 1.0f);
}

ToglMaterial* ToglEngineInterface::getTextMaterial(float Ared, float Agreen, float Ablue, uint16_t Aflags) {
    return getTextMaterial(ToglColor{Ared, Agreen, Ablue, 0}, Aflags);
}

ToglMaterial* ToglEngineInterface::getTextMaterial(int32_t Acolor, bool Areverseorder, uint16_t Aflags) {
    ToglColor color;
    color.initi(Acolor, Areverseorder);
    return getTextMaterial(color, Aflags);
}

// Null may be passed in and comes back as null, so callers can chain this onto a material that may
// not exist.
ToglMaterial* ToglEngineInterface::getReColoredMaterial(ToglMaterial* Amaterial, const ToglColor& Acolor) {
    return Amaterial && oglMaterials ? oglMaterials->add(*Amaterial, Acolor) : nullptr;
}

ToglMaterial* ToglEngineInterface::getPickedMaterial() {
    // The highlight materials from here to getFutureBuildPartMaterial share one set of flags and
    // differ in colour, alpha and, for the picked and comment ones, an explicit line width. Alpha
    // goes from 0.1 to 0.5, so the object beneath still shows through.
    return getColorMaterial(fixedColor(ACCENT_COLOR, 0.5f), FLAGS_HIGHLIGHT, 2.0f);
}

ToglMaterial* ToglEngineInterface::getCommentMaterial() {
    return getColorMaterial(fixedColor(0x00FF00, 0.5f), FLAGS_HIGHLIGHT, 5.0f);
}

ToglMaterial* ToglEngineInterface::getSubjectMaterial() {
    return getColorMaterial(fixedColor(0x0000FF, 0.5f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getTargetMaterial() {
    return getColorMaterial(fixedColor(0xFFFF00, 0.5f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getBuildPartMaterial() {
    // This is the same green as the comment material; the alpha of 0.1 against 0.5 keeps the two
    // apart.
    return getColorMaterial(fixedColor(0x00FF00, 0.1f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getHotBuildPartMaterial() {
    return getColorMaterial(fixedColor(0x00AAFF, 0.35f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getDoubleBuildPartMaterial() {
    return getColorMaterial(fixedColor(0x2233FF, 0.5f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getLateBuildPartMaterial() {
    return getColorMaterial(fixedColor(0x3355FF, 0.4f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getBuiltBuildPartMaterial() {
    return getColorMaterial(fixedColor(0x55FF55, 0.3f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getFutureBuildPartMaterial() {
    return getColorMaterial(fixedColor(0x33FFFF, 0.3f), FLAGS_HIGHLIGHT);
}

ToglMaterial* ToglEngineInterface::getLineOverlayMaterial() {
    return getColorMaterial(ToglColor{0.5f, 0.5f, 0.5f, 0.5f}, 645, 1.25f);
}

ToglMaterial* ToglEngineInterface::getBoundingboxMaterial(int32_t Acolor) {
    return getColorMaterial(fixedColor(Acolor, 0.5f), MATERIAL_BLEND);
}

ToglTexture* ToglEngineInterface::getPointTexture(int32_t Atype) {
    // Types count from 1 and slots from 0, so type 3 uses slot 2 and the resource T_POINT3. The
    // range is not tested here; getPointMaterial does that first. Binding the slot by reference
    // stores the loaded texture, so it is loaded and used once. If loading gives null, the slot
    // stays empty and the next call tries again.
    ToglTexture*& texture = m_texturePoint[Atype - 1];
    if (!texture && oglTextures) {
        texture = oglTextures->addRes("T_POINT" + std::to_string(Atype));
        if (texture)
            texture->use();
    }
    return texture;
}

ToglMaterial* ToglEngineInterface::getPointMaterial(const ToglColor& Acolor, int32_t Atype) {
    if (!oglMaterials)
        return nullptr;
    // A type outside the table becomes type 1 before it is used as an index, so 0 or a number past
    // the last slot still yields a symbol.
    const int32_t type = Atype >= 1 && Atype <= static_cast<int32_t>(m_texturePoint.size()) ? Atype : 1;
    return oglMaterials->add(getPointTexture(type), Acolor, FLAGS_POINT_SYMBOL, MATERIAL_BLEND_ALPHA, 1.0f);
}

// --- immediate drawing ---------------------------------------------------------------------

void ToglEngineInterface::dSector(int32_t Alayer, const TFloat3d& Aka, const TFloat3d& Akb,
                                  const TFloat3d& Am, double Aradius, ToglMaterial* Amaterial) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive)
        return;
    primitive->setMaterial(Amaterial);
    primitive->setLayer(Alayer);
    // All triangles of a fan share its first vertex, so the centre has to be added before the arc.
    // Eleven arc points then make ten triangles. Equal directions give an empty sector here, as
    // the full-circle switch is off.
    primitive->start(PRIMITIVE_TRIANGLE_FAN);
    primitive->add(Am);
    for (const TFloat3d& point : arcPoints(Aka, Akb, Am, Aradius, false))
        primitive->add(point);
    primitive->finish();
}

void ToglEngineInterface::dArc(int32_t Alayer, const TFloat3d& Aka, const TFloat3d& Akb, const TFloat3d& Am,
                               double Aradius, ToglMaterial* Amaterial) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive)
        return;
    primitive->setMaterial(Amaterial);
    primitive->setLayer(Alayer);
    // Here equal directions mean the full circle. The strip has ten segments, so a whole circle is
    // drawn as a ten-sided polygon.
    primitive->start(PRIMITIVE_LINE_STRIP);
    for (const TFloat3d& point : arcPoints(Aka, Akb, Am, Aradius, true))
        primitive->add(point);
    primitive->finish();
}

void ToglEngineInterface::dRadius(int32_t Alayer, const TFloat3d& Aka, const TFloat3d& Akb,
                                  const TFloat3d& Am, double Aradius, ToglMaterial* Amaterial) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive)
        return;
    // The arrow points from the centre towards the middle of the chord. When Aka and Akb are
    // equally far from Am, this halves the shorter arc, the same one that arcPoints follows.
    TFloat3d d{(Aka.x + Akb.x) / 2 - Am.x, (Aka.y + Akb.y) / 2 - Am.y, (Aka.z + Akb.z) / 2 - Am.z};
    normalize3d(d);
    const TFloat3d tip = along(Am, d, std::fabs(Aradius));
    // The line ends at the base of the arrowhead, 20 units short of the tip, so it does not run
    // through the head. With Am at the origin, a direction of (1, 0, 0) and radius 100, the tip is
    // at x = 100, the base at x = 80 and the head's rear corners at y = 4 and y = -4.
    const TFloat3d base = along(tip, d, -20);
    const TFloat3d n{-d.y, d.x, d.z};
    primitive->setMaterial(Amaterial);
    primitive->setLayer(Alayer);
    primitive->start(PRIMITIVE_LINES);
    primitive->add(Am, base);
    primitive->finish();
    primitive->start(PRIMITIVE_TRIANGLES);
    primitive->add(along(base, n, 4));
    primitive->add(along(base, n, -4));
    primitive->add(tip);
    primitive->finish();
}

namespace {
// The corners of the rectangle zero ± width right ± height up, round the rectangle.
std::array<TFloat3d, 4> planeCorners(const TFloat3d& Azero, const TFloat3d& Aright, const TFloat3d& Aup,
                                     double Awidth, double Aheight) {
    std::array<TFloat3d, 4> corners;
    // The signs go round the rectangle; in another order the quad would cross itself. Awidth and
    // Aheight are half sizes: 10 and 5 around the origin, with unit axes along x and y, give (-10,
    // -5), (10, -5), (10, 5) and (-10, 5).
    const int32_t signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int32_t i = 0; i < 4; ++i)
        corners[i] = along(along(Azero, Aright, signs[i][0] * Awidth), Aup, signs[i][1] * Aheight);
    return corners;
}
} // namespace

void ToglEngineInterface::dPlane(int32_t Alayer, const TFloat3d& Azero, const TFloat3d& Aright,
                                 const TFloat3d& Aup, const ToglColor& Acolor, double Awidth,
                                 double Aheight) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive)
        return;
    // Only the fill is made translucent; the two centre lines below use the colour with the alpha
    // it came with.
    primitive->setMaterial(getColorMaterial(withAlpha(Acolor, TRANSLUCENT_ALPHA), FLAGS_TRANSLUCENT));
    primitive->setLayer(Alayer);
    primitive->start(PRIMITIVE_QUADS);
    for (const TFloat3d& corner : planeCorners(Azero, Aright, Aup, Awidth, Aheight))
        primitive->add(corner);
    primitive->finish();
    // The width changes only after the quads are finished, and it is held while the line material
    // is set and the lines are drawn.
    setLineWidth(true, 1);
    primitive->setMaterial(getColorMaterial(Acolor, FLAGS_LINES));
    primitive->start(PRIMITIVE_LINES);
    // The lines cross at Azero and reach the edges of the rectangle, so they mark both its centre
    // and its axes.
    primitive->add(along(Azero, Aright, -Awidth), along(Azero, Aright, Awidth));
    primitive->add(along(Azero, Aup, -Aheight), along(Azero, Aup, Aheight));
    primitive->finish();
    setLineWidth(false, 1);
}

void ToglEngineInterface::dPlane(int32_t Alayer, const ToglPlane& Aplane, const ToglColor& Acolor,
                                 double Awidth, double Aheight) {
    dPlane(Alayer, Aplane.m_zero, Aplane.m_right, Aplane.m_up, Acolor, Awidth, Aheight);
}

void ToglEngineInterface::dCutPlane(int32_t Alayer, const TFloat3d& Azero, const TFloat3d& Aright,
                                    const TFloat3d& Aup, const ToglColor& Acolor, double Awidth,
                                    double Aheight) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive)
        return;
    const std::array<TFloat3d, 4> corners = planeCorners(Azero, Aright, Aup, Awidth, Aheight);
    // The fill is white whatever Acolor is; Acolor goes to the corner brackets alone.
    primitive->setMaterial(getColorMaterial(ToglColor{1, 1, 1, TRANSLUCENT_ALPHA}, FLAGS_TRANSLUCENT));
    primitive->setLayer(Alayer);
    primitive->start(PRIMITIVE_QUADS);
    for (const TFloat3d& corner : corners)
        primitive->add(corner);
    primitive->finish();
    setLineWidth(true, 2);
    primitive->setMaterial(getColorMaterial(Acolor, FLAGS_LINES));
    primitive->start(PRIMITIVE_LINES);
    // Each bracket's legs run from its corner a quarter of the half-size inwards.
    const int32_t signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // The sign table must keep the same order as the one in planeCorners, since corner i is paired
    // with signs i. For the corner (-10, -5) with half sizes 10 and 5, the negated signs turn the
    // legs inwards, to (-7.5, -5) and (-10, -3.75).
    for (int32_t i = 0; i < 4; ++i) {
        primitive->add(corners[i], along(corners[i], Aright, -signs[i][0] * Awidth / 4));
        primitive->add(corners[i], along(corners[i], Aup, -signs[i][1] * Aheight / 4));
    }
    primitive->finish();
    // The width left behind is 1, not whatever was in force before the call.
    setLineWidth(false, 1);
}

void ToglEngineInterface::dCutPlane(int32_t Alayer, const ToglPlane& Aplane, const ToglColor& Acolor,
                                    double Awidth, double Aheight) {
    dCutPlane(Alayer, Aplane.m_zero, Aplane.m_right, Aplane.m_up, Acolor, Awidth, Aheight);
}

void ToglEngineInterface::dStation1d(int32_t Alayer, double Astation) {
    ToglEnginePrimitiveInterface2D* primitive = getPrimitive2D();
    if (!primitive)
        return;
    setLineWidth(true, 2);
    primitive->setMaterial(getColorMaterial(ACCENT_COLOR, true, FLAGS_LINES, 1.0f));
    primitive->setLayer(Alayer);
    primitive->start(PRIMITIVE_LINES);
    // The two members hold the ends of the frustum's y range, so the line at x = Astation spans
    // the full height of the view.
    const TFloat2d y = m_frustum.getY();
    primitive->add(Astation, y.x, Astation, y.y);
    primitive->finish();
    setLineWidth(false, 1);
}

void ToglEngineInterface::dPolygon(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive || Apolygon.GetNumPoints() < 2)
        return;
    // Everything that can fail happens before start, so an early return never leaves a primitive
    // begun but not finished.
    auto tesselator = TPolygon3DTesselator::Factory::Get();
    if (!tesselator)
        return;
    tesselator->AddPolygon(&Apolygon);
    if (!tesselator->Triangulate() || tesselator->GetNumTriangles() <= 0)
        return;
    primitive->setMaterial(Amaterial);
    primitive->setLayer(Alayer);
    primitive->start(PRIMITIVE_TRIANGLES);
    for (int32_t t = 0; t < tesselator->GetNumTriangles(); ++t) {
        int32_t a = 0, b = 0, c = 0;
        // The three numbers index the tesselator's own points, so the corners are fetched from it
        // and not from Apolygon.
        tesselator->GetTriangleAt(a, b, c, t);
        for (const int32_t point : {a, b, c})
            primitive->add(tesselator->GetPointAt(point));
    }
    primitive->finish();
}

void ToglEngineInterface::dPolyline(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive || Apolygon.GetNumPoints() < 2)
        return;
    primitive->setMaterial(Amaterial);
    primitive->setLayer(Alayer);
    primitive->start(PRIMITIVE_LINE_STRIP);
    for (int32_t i = 0; i < Apolygon.GetNumPoints(); ++i)
        primitive->add(Apolygon.GetPointAt(i));
    // Repeating the first point closes the outline: n points give n segments. With two points the
    // same line is drawn there and back.
    primitive->add(Apolygon.GetPointAt(0));
    primitive->finish();
}

void ToglEngineInterface::dBoundingBox(const TBBox3d& AboundBox, ToglMaterial* Amaterial) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive)
        return;
    // Only the corners are marked, with legs a fifth of the box's size along each axis, which
    // leaves the edges open in the middle.
    const TFloat3d leg{AboundBox.diamX() / 5, AboundBox.diamY() / 5, AboundBox.diamZ() / 5};
    primitive->setMaterial(Amaterial);
    primitive->setLayer(LAYER_BOUNDING);
    primitive->start(PRIMITIVE_LINES);
    // The three bits of the number choose minimum or maximum for x, y and z. Corner 5, binary 101,
    // is at maximum x, minimum y and maximum z, so its legs run towards -x, +y and -z. Eight
    // corners give 24 lines.
    for (int32_t corner = 0; corner < 8; ++corner) {
        // Each leg points from its corner into the box.
        const TFloat3d c{corner & 1 ? AboundBox.max.x : AboundBox.min.x,
                         corner & 2 ? AboundBox.max.y : AboundBox.min.y,
                         corner & 4 ? AboundBox.max.z : AboundBox.min.z};
        primitive->add(c, TFloat3d{c.x + (corner & 1 ? -leg.x : leg.x), c.y, c.z});
        primitive->add(c, TFloat3d{c.x, c.y + (corner & 2 ? -leg.y : leg.y), c.z});
        primitive->add(c, TFloat3d{c.x, c.y, c.z + (corner & 4 ? -leg.z : leg.z)});
    }
    primitive->finish();
}

void ToglEngineInterface::dBoundingSphere(const TBoundingSphere& AboundSphere, ToglMaterial* Amaterial) {
    ToglEnginePrimitiveInterface3D* primitive = getPrimitive3D();
    if (!primitive)
        return;
    constexpr int32_t STEPS = 6;
    const auto point = [&](int32_t Alatitude, int32_t Alongitude) {
        // Latitude 0 is the south pole and STEPS the north pole, in steps of 30 degrees; longitude
        // goes round in steps of 60. Longitude STEPS is a whole turn, so lon + 1 closes the circle
        // without a special case.
        const double lat = -std::numbers::pi / 2 + std::numbers::pi * Alatitude / STEPS;
        const double lon = 2 * std::numbers::pi * Alongitude / STEPS;
        const TFloat3d& c = AboundSphere.center;
        const double r = AboundSphere.radius;
        return TFloat3d{c.x + r * std::cos(lat) * std::cos(lon), c.y + r * std::cos(lat) * std::sin(lon),
                        c.z + r * std::sin(lat)};
    };
    primitive->setMaterial(Amaterial);
    primitive->setLayer(LAYER_BOUNDING);
    primitive->start(PRIMITIVE_LINES);
    // Meridians from pole to pole, and the circles of latitude between the poles.
    for (int32_t lat = 0; lat < STEPS; ++lat) {
        for (int32_t lon = 0; lon < STEPS; ++lon) {
            primitive->add(point(lat, lon), point(lat + 1, lon));
            // At latitude 0 all longitudes meet in the pole and a circle would have no length. The
            // north pole is never a starting latitude, so five circles remain.
            if (lat > 0)
                primitive->add(point(lat, lon), point(lat, lon + 1));
        }
    }
    primitive->finish();
}

void ToglEngineInterface::dBounding(ToglObject* Aobject) {
    // This is the material getBoundingboxMaterial would give for ACCENT_COLOR. Aobject must not be
    // null.
    dBoundingBox(Aobject->getBoundBox(), getColorMaterial(fixedColor(ACCENT_COLOR, 0.5f), MATERIAL_BLEND));
}

// Gives null until setOglEngine has been called with an engine.
ToglEngineInterface* getOglEngine() {
    return g_oglEngine;
}

// Only the pointer is replaced. The previous engine is not deleted, so its owner stays responsible
// for it and should set null here before destroying the current one.
void setOglEngine(ToglEngineInterface* Aengine) {
    g_oglEngine = Aengine;
}

} // namespace vx
