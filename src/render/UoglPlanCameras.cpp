/*
 * Keeps the visible part of a 2D plan as an axis-aligned window and turns it into orthographic
 * projection, model-view and frustum. Two window cameras share the base code: one can rotate its
 * view, the other can scale heights apart from widths, and each has a variant that projects just
 * one tile of the window. Panning, zooming, keys and aspect changes act on the target corners.
 * update() copies these to the displayed corners, which apply() reads, so a change shows only once
 * update() has run. Loading and assigning from the same kind of camera call update() themselves.
 */
#include "render/UoglPlanCameras.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/UXMLTag.h"
#include "core/UoglColor.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"
#include "scene/objects/types/UoglEngineFrustum.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglRay.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglWindowCamera, ToglCameraInterface)
VX_REGISTER_CLASS(ToglLPCamera, ToglWindowCamera)
VX_REGISTER_CLASS(ToglLPCameraTile, ToglLPCamera)
VX_REGISTER_CLASS(ToglHPCamera, ToglWindowCamera)
VX_REGISTER_CLASS(ToglHPCameraTile, ToglHPCamera)

namespace {

// Windows has no VK_ names for letter keys: their key codes equal the upper-case ASCII codes, so a
// lower-case literal would not match here.
constexpr uint16_t KEY_A = 'A';
constexpr uint16_t KEY_D = 'D';
constexpr uint16_t KEY_S = 'S';
constexpr uint16_t KEY_W = 'W';
constexpr uint16_t FLAGS_SYMBOL = 384;
// Share of the window's extent moved per key press: a window 200 wide shifts by 10.
constexpr double KEY_STEP = 0.05;

// An extent below 1 becomes 1 about its middle.
void widenRange(double& min, double& max) {
    // Swapped bounds have a negative extent and are caught as well: 5 and 2 become 3 and 4, about
    // the middle 3.5. After this call min is below max, which the divisions by the extent rely on.
    if (max - min < 1) {
        const double middle = (min + max) / 2;
        min = middle - 0.5;
        max = middle + 0.5;
    }
}

TFloat2d middleOf(const TFloat2d& Amin, const TFloat2d& Amax) {
    return makeFloat2d((Amin.x + Amax.x) / 2, (Amin.y + Amax.y) / 2);
}

// The key's step as (x, y) factors of the window's extents; false for a key that is no step.
bool keyStep(uint16_t Akey, double& dx, double& dy) {
    // Cleared first, so the caller gets defined values even when the key is no step.
    dx = dy = 0;
    switch (Akey) {
    case KEY_A:
    case VK_LEFT:
        dx = -KEY_STEP;
        return true;
    case KEY_D:
    case VK_RIGHT:
        dx = KEY_STEP;
        return true;
    case KEY_W:
    case VK_UP:
        dy = KEY_STEP;
        return true;
    case KEY_S:
    case VK_DOWN:
        dy = -KEY_STEP;
        return true;
    default:
        return false;
    }
}

} // namespace

// --- ToglWindowCamera -----------------------------------------------------------------------

void ToglWindowCamera::reset() {
    // Sets target and displayed corners alike, so the unit window about the origin is in force
    // without an update().
    ToglCameraInterface::reset();
    m_min_tgt.init(-0.5, -0.5);
    m_max_tgt.init(0.5, 0.5);
    m_min = m_min_tgt;
    m_max = m_max_tgt;
}

TFloat2d ToglWindowCamera::getCenterPoint2d() const {
    return middleOf(m_min, m_max);
}

// Shifts the displayed corners and stores them as the target. The size on display is thereby kept,
// and a target not yet taken over by update() is replaced.
void ToglWindowCamera::trySetCenterPoint2d(const TFloat2d& Acenter) {
    const TFloat2d c = getCenterPoint2d();
    const double dx = Acenter.x - c.x;
    const double dy = Acenter.y - c.y;
    setData(makeFloat3d(m_min.x + dx, m_min.y + dy, 0), makeFloat3d(m_max.x + dx, m_max.y + dy, 0));
}

void ToglWindowCamera::zoom(double Adelta, const TPoint& Acenter, int32_t Awidth, int32_t Aheight,
                            TShiftState Ashift) {
    // A delta of 120 gives 1 - 0.18 = 0.82, a smaller window; -120 gives 1.18. A delta above about
    // 667 would turn the factor negative and is dropped below.
    const double factor = 1 - Adelta * 0.0015;
    // A viewport without pixels has no point under the mouse.
    if (factor < 0 || Awidth <= 0 || Aheight <= 0)
        return;
    // Pixel to plan point in the target window. Pixel rows count downwards while plan y grows
    // upwards, hence the 1 - y / height: row 0 is the window's top edge.
    const TFloat2d p =
        makeFloat2d(m_min_tgt.x + (double(Acenter.x) / Awidth) * (m_max_tgt.x - m_min_tgt.x),
                    m_min_tgt.y + (1 - double(Acenter.y) / Aheight) * (m_max_tgt.y - m_min_tgt.y));
    zoomWindow(p, factor, Ashift);
}

// Scales the target window about Apoint so that this point keeps its relative place on screen. An
// axis marked to be kept retains its range, yet its extent still counts in the limit checks.
void ToglWindowCamera::scaleWindow(const TFloat2d& Apoint, double Afactor, bool AkeepX, bool AkeepY) {
    if (Afactor < 0.01 || Afactor > 100 || Afactor == 1)
        return;
    const double w = m_max_tgt.x - m_min_tgt.x;
    const double h = m_max_tgt.y - m_min_tgt.y;
    // Growing is refused once the longer side would reach getZoomLimit(), shrinking once the
    // shorter side would come down to 1. A refused step leaves the window as it was; it isn't cut
    // to the limit.
    if (Afactor > 1 && !(std::max(w, h) * Afactor < getZoomLimit()))
        return;
    if (Afactor < 1 && !(std::min(w, h) * Afactor > 1))
        return;
    const TFloat2d c = getCenterPoint2d();
    // The new centre is Apoint - Afactor * (Apoint - c). With x from 0 to 10, Apoint 7.5 and
    // factor 0.5, dx is -1.25 and the window becomes 3.75 to 8.75: the point sits at three
    // quarters before and after.
    const double dx = -Afactor * (Apoint.x - c.x);
    const double dy = -Afactor * (Apoint.y - c.y);
    if ((!AkeepX && w * Afactor < 0.1) || (!AkeepY && h * Afactor < 0.1))
        return;
    if (!AkeepX) {
        m_min_tgt.x = Apoint.x - w * Afactor / 2 + dx;
        m_max_tgt.x = Apoint.x + w * Afactor / 2 + dx;
    }
    if (!AkeepY) {
        m_min_tgt.y = Apoint.y - h * Afactor / 2 + dy;
        m_max_tgt.y = Apoint.y + h * Afactor / 2 + dy;
    }
}

// A plan view has no orbit, so the gesture goes to pan() with a depth delta of 0.
void ToglWindowCamera::orbit(double Adeltax, double Adeltay, TShiftState Ashift, int32_t Awidth,
                             int32_t Aheight) {
    pan(Adeltax, Adeltay, 0, Ashift, Awidth, Aheight);
}

// Changes the target alone, ignoring z; the display follows at the next update(). Widening here
// protects later code from an empty window, whatever corners come in.
void ToglWindowCamera::setData(const TFloat3d& Amin, const TFloat3d& Amax) {
    m_min_tgt = Amin.f2d;
    m_max_tgt = Amax.f2d;
    widenRange(m_min_tgt.x, m_max_tgt.x);
    widenRange(m_min_tgt.y, m_max_tgt.y);
}

void ToglWindowCamera::getData(TFloat3d& min, TFloat3d& max) const {
    min.init(m_min, 0);
    max.init(m_max, 0);
}

void ToglWindowCamera::getDatatgt(TFloat3d& min, TFloat3d& max) const {
    min.init(m_min_tgt, 0);
    max.init(m_max_tgt, 0);
}

// Takes over the target in one step, without an animated transition.
void ToglWindowCamera::update() {
    m_min = m_min_tgt;
    m_max = m_max_tgt;
}

void ToglWindowCamera::moveWindow(double Adx, double Ady) {
    m_min_tgt.x += Adx;
    m_max_tgt.x += Adx;
    m_min_tgt.y += Ady;
    m_max_tgt.y += Ady;
}

void ToglWindowCamera::loadWindow(const TXMLTag& Axmltag, const char* AminName, const char* AmaxName) {
    TFloat2d min = Axmltag.getParamFloat2d(AminName, TFloat2d{});
    TFloat2d max = Axmltag.getParamFloat2d(AmaxName, TFloat2d{});
    // A corner that is no number or lies far off, or a window beyond what zooming reaches,
    // leaves the view at the default window rather than at one no input can repair.
    const bool usable = isUsableCoordinate(min.x) && isUsableCoordinate(min.y) && isUsableCoordinate(max.x) &&
                        isUsableCoordinate(max.y) && max.x - min.x < getZoomLimit() &&
                        max.y - min.y < getZoomLimit();
    // Two zero corners make an empty window, which setData() widens to -0.5 to 0.5 on both axes.
    if (!usable) {
        min.init(0, 0);
        max.init(0, 0);
    }
    setData(makeFloat3d(min.x, min.y, 0), makeFloat3d(max.x, max.y, 0));
    // A loaded view shows at once instead of waiting for the next update().
    update();
}

void ToglWindowCamera::saveWindow(TXMLTag& Axmltag, const char* AminName, const char* AmaxName) const {
    // The target is saved, not the displayed window. A corner within EPS of the origin is left
    // out, each judged by itself; loadWindow() then reads TFloat2d{} in its place.
    if (getLength2d(m_min_tgt) > EPS)
        Axmltag.setParamFloat2d(AminName, m_min_tgt);
    if (getLength2d(m_max_tgt) > EPS)
        Axmltag.setParamFloat2d(AmaxName, m_max_tgt);
}

// --- ToglLPCamera ---------------------------------------------------------------------------

ToglLPCamera::ToglLPCamera() {
    ToglLPCamera::reset();
}

void ToglLPCamera::reset() {
    ToglWindowCamera::reset();
    m_lpalpha = 0;
    m_aspect = 1;
}

std::unique_ptr<ToglCameraInterface> ToglLPCamera::clone() const {
    auto camera = std::make_unique<ToglLPCamera>();
    camera->assign(*this);
    return camera;
}

// A source of another camera type passes on just what the base class copies. The aspect isn't
// taken over: it stays this camera's own until updateAspect() sets it.
void ToglLPCamera::assign(const ToglCameraInterface& Asource) {
    ToglCameraInterface::assign(Asource);
    const auto* source = dynamic_cast<const ToglLPCamera*>(&Asource);
    if (!source)
        return;
    m_min_tgt = source->m_min_tgt;
    m_max_tgt = source->m_max_tgt;
    m_lpalpha = source->m_lpalpha;
    validateWindow();
    update();
}

void ToglLPCamera::validateWindow() {
    widenRange(m_min_tgt.x, m_max_tgt.x);
    widenRange(m_min_tgt.y, m_max_tgt.y);
}

double ToglLPCamera::getTextSize(const TFloat3d&) const {
    // Text grows with the displayed width but within bounds: a width of 750 gives 10, below 187.5
    // it stays at 2.5 and above 11250 at 150, each times m_textscale.
    return m_textscale * std::clamp((m_max.x - m_min.x) / 75, 2.5, 150.0);
}

void ToglLPCamera::pan(double Adeltax, double Adeltay, double, TShiftState Ashift, int32_t Awidth, int32_t) {
    // With Ctrl the drag turns the view and leaves the window in place. The larger of the two
    // deltas counts, at 0.005 radians per unit, so 100 units turn it by half a radian.
    if (Ashift & ssCtrl) {
        m_lpalpha =
            normalizeAngle(m_lpalpha + 0.005 * (std::fabs(Adeltax) > std::fabs(Adeltay) ? Adeltax : Adeltay));
        return;
    }
    if (Awidth <= 0)
        return;
    // Both by the width: the window is square, the aspect stretches it in the model-view.
    const double vx = Adeltax * (m_min_tgt.x - m_max_tgt.x) / Awidth;
    // The signs make the content follow the mouse. In a window 10 wide on 500 pixels, 50 pixels to
    // the right give vx = -1: the window goes left, the plan appears to go right.
    const double vy = Adeltay * (m_max_tgt.y - m_min_tgt.y) / Awidth;
    // The drag is measured along the screen, the window lies in plan axes. Turning by -m_lpalpha
    // undoes the model-view's rotation; without it a rotated plan would drift away from the mouse.
    const double c = static_cast<float>(std::cos(-m_lpalpha));
    const double s = static_cast<float>(std::sin(-m_lpalpha));
    moveWindow(c * vx - s * vy, s * vx + c * vy);
}

// Makes the target window square about its middle height, taking the width as the measure: x from
// 0 to 10 with y from 0 to 4 turns y into -3 to 7. The viewport's shape lives in m_aspect alone,
// which applyWindow() brings in as a stretch of y.
void ToglLPCamera::updateAspect(double Aaspect) {
    const double middle = (m_min_tgt.y + m_max_tgt.y) / 2;
    const double half = (m_max_tgt.x - m_min_tgt.x) / 2;
    m_min_tgt.y = middle - half;
    m_max_tgt.y = middle + half;
    // A viewport without width or height has no shape to follow.
    if (std::isfinite(Aaspect) && Aaspect > 0)
        m_aspect = Aaspect;
}

// Amin and Amax may be one tile of the window; the projection and the frustum are set for that
// part.
void ToglLPCamera::applyWindow(const TFloat2d& Amin, const TFloat2d& Amax, ToglPerspective& Aperspective,
                               ToglEngineFrustum& Afrustum) const {
    TMatrixHelper::frustumOrtho(Amin.x, Amax.x, Amin.y, Amax.y, -10000, 10000, *Aperspective.setProjection());
    // T(c) · S · R · T(−c): turned by m_lpalpha about the window's middle c, y stretched by
    // the aspect; built in double precision, stored in single.
    const TFloat2d c = getCenterPoint2d();
    // The centre is that of the full displayed window, even for a tile. If each tile turned about
    // its own middle, the tiles of a rotated plan would not join up.
    const double cs = std::cos(m_lpalpha);
    const double sn = std::sin(m_lpalpha);
    const double a = m_aspect;
    TMatrix& m = *Aperspective.setModelView();
    TMatrixHelper::ident(m);
    // The matrix is stored by columns: elements 0 and 1 are the image of the x axis, 4 and 5 that
    // of the y axis. The translation in 12 and 13 makes c map onto itself.
    m[0] = static_cast<float>(cs);
    m[1] = static_cast<float>(a * sn);
    m[4] = static_cast<float>(-sn);
    m[5] = static_cast<float>(a * cs);
    m[12] = static_cast<float>(c.x - (cs * c.x - sn * c.y));
    m[13] = static_cast<float>(c.y - a * (sn * c.x + cs * c.y));
    // The plan rectangle shown is the projected window mapped back by the inverse of that:
    // with a portrait aspect it reaches beyond the square window in y.
    TFloat2d lo = makeFloat2d(MAX_VALID, MAX_VALID);
    TFloat2d hi = makeFloat2d(-MAX_VALID, -MAX_VALID);
    // Takes the bounding box of the four mapped corners, since a rotated rectangle no longer
    // follows the axes. With no rotation and aspect 0.5, a corner 5 above the middle maps to 10
    // above it; with aspect 2 it maps to 2.5.
    for (const TFloat2d& q : {Amin, makeFloat2d(Amax.x, Amin.y), Amax, makeFloat2d(Amin.x, Amax.y)}) {
        const double sx = q.x - c.x;
        const double sy = (q.y - c.y) / a;
        const double x = c.x + cs * sx + sn * sy;
        const double y = c.y - sn * sx + cs * sy;
        lo.init(std::min(lo.x, x), std::min(lo.y, y));
        hi.init(std::max(hi.x, x), std::max(hi.y, y));
    }
    Afrustum.setOrtho(lo, hi);
}

void ToglLPCamera::apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) {
    applyWindow(m_min, m_max, Aperspective, Afrustum);
}

// Shows the camera's target window as a symbol: a filled quad, then its outline. Without an engine
// or a 2D primitive nothing is drawn.
void ToglLPCamera::draw(const ToglColor& Acolor) {
    ToglEngineInterface* engine = getOglEngine();
    ToglEnginePrimitiveInterface2D* primitive = engine ? engine->getPrimitive2D() : nullptr;
    if (!primitive)
        return;
    const TFloat2d corners[4] = {m_min_tgt, makeFloat2d(m_max_tgt.x, m_min_tgt.y), m_max_tgt,
                                 makeFloat2d(m_min_tgt.x, m_max_tgt.y)};
    primitive->setColor(Acolor, FLAGS_SYMBOL);
    primitive->start(PRIMITIVE_QUADS);
    for (const TFloat2d& p : corners)
        primitive->add(p);
    primitive->finish();
    primitive->start(PRIMITIVE_LINE_STRIP);
    for (const TFloat2d& p : corners)
        primitive->add(p);
    // A line strip doesn't close itself, so the first corner is added again.
    primitive->add(corners[0]);
    primitive->finish();
}

// Looks at the ray's origin, not its direction; points on the edge count as hits. area is written
// on a hit only.
bool ToglLPCamera::pick(const ToglRay& Aray, double& area) const {
    const TFloat3d& p = Aray.m_origin;
    if (p.x < m_min_tgt.x || p.x > m_max_tgt.x || p.y < m_min_tgt.y || p.y > m_max_tgt.y)
        return false;
    area = (m_max_tgt.x - m_min_tgt.x) * (m_max_tgt.y - m_min_tgt.y);
    return true;
}

bool ToglLPCamera::keypressed(uint16_t Akey, TShiftState) {
    double dx, dy;
    if (keyStep(Akey, dx, dy)) {
        // The step is a share of each extent, so a key press moves the view equally far on screen
        // at any zoom level.
        moveWindow(dx * (m_max_tgt.x - m_min_tgt.x), dy * (m_max_tgt.y - m_min_tgt.y));
        return true;
    }
    if (Akey != VK_ADD && Akey != VK_SUBTRACT)
        return false;
    // Plus shrinks the window to 95 percent and so magnifies; minus widens it to 105 percent. The
    // target's middle is the fixed point.
    zoomAt(middleOf(m_min_tgt, m_max_tgt), Akey == VK_ADD ? 0.95 : 1.05);
    return true;
}

void ToglLPCamera::load(const TXMLTag& Axmltag) {
    ToglCameraInterface::load(Axmltag);
    loadWindow(Axmltag, "lpmin", "lpmax");
    const double alpha = Axmltag.getParamFloat("lpalpha", 0);
    // An angle that is no finite number would spoil every element derived from its sine and
    // cosine, so it falls back to 0.
    m_lpalpha = std::isfinite(alpha) ? normalizeAngle(alpha) : 0;
}

void ToglLPCamera::save(TXMLTag& Axmltag) const {
    ToglCameraInterface::save(Axmltag);
    saveWindow(Axmltag, "lpmin", "lpmax");
    // An angle near 0 is omitted, as load() takes 0 for a missing one.
    if (std::fabs(m_lpalpha) > EPS)
        Axmltag.setParamFloat("lpalpha", m_lpalpha);
}

// --- ToglLPCameraTile -----------------------------------------------------------------------

void ToglLPCameraTile::assign(const ToglCameraInterface& Asource) {
    ToglLPCamera::assign(Asource);
    // The tiling is copied from another tile camera only; with a plain camera as source this one
    // keeps its own tiling and takes just the view.
    if (const auto* source = dynamic_cast<const ToglLPCameraTile*>(&Asource))
        assignTiling(*source);
}

// Returns this tile's part of the displayed window, not the whole of it.
void ToglLPCameraTile::getData(TFloat3d& min, TFloat3d& max) const {
    TFloat2d tileMin, tileMax;
    getTileWindow(m_min, m_max, tileMin, tileMax);
    min.init(tileMin, 0);
    max.init(tileMax, 0);
}

void ToglLPCameraTile::apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) {
    TFloat2d tileMin, tileMax;
    getTileWindow(m_min, m_max, tileMin, tileMax);
    applyWindow(tileMin, tileMax, Aperspective, Afrustum);
}

// --- ToglHPCamera ---------------------------------------------------------------------------

ToglHPCamera::ToglHPCamera() {
    ToglHPCamera::reset();
    // Overrides the 1 set by reset(): a new camera has its height range uncoupled from the aspect,
    // until reset(), load() or assign() gives a scale.
    m_scaley = 0;
}

void ToglHPCamera::reset() {
    ToglWindowCamera::reset();
    m_scaley = 1;
}

std::unique_ptr<ToglCameraInterface> ToglHPCamera::clone() const {
    auto camera = std::make_unique<ToglHPCamera>();
    camera->assign(*this);
    return camera;
}

void ToglHPCamera::assign(const ToglCameraInterface& Asource) {
    ToglCameraInterface::assign(Asource);
    const auto* source = dynamic_cast<const ToglHPCamera*>(&Asource);
    if (!source)
        return;
    m_min_tgt = source->m_min_tgt;
    m_max_tgt = source->m_max_tgt;
    update();
    m_scaley = source->m_scaley;
}

// Each axis is scaled by its own viewport size, as the height range may have another scale than
// the width: a drag across the full viewport moves the window by one full extent.
void ToglHPCamera::pan(double Adeltax, double Adeltay, double, TShiftState, int32_t Awidth, int32_t Aheight) {
    if (Awidth <= 0 || Aheight <= 0)
        return;
    moveWindow(Adeltax * (m_min_tgt.x - m_max_tgt.x) / Awidth,
               Adeltay * (m_max_tgt.y - m_min_tgt.y) / Aheight);
}

// With m_scaley at 0 the height range is independent and stays untouched. Otherwise the height
// follows the width: scale 2, width 10 and aspect 2 give 10, and a scale of 1 shows both axes
// equally large.
void ToglHPCamera::updateAspect(double Aaspect) {
    if (m_scaley < EPS || !(std::isfinite(Aaspect) && Aaspect > 0))
        return;
    double h = m_scaley * (m_max_tgt.x - m_min_tgt.x) / Aaspect;
    // Keeps a vanishing product from collapsing the window to no height.
    if (std::fabs(h) < EPS)
        h = 1;
    const double middle = (m_min_tgt.y + m_max_tgt.y) / 2;
    m_min_tgt.y = middle - h / 2;
    m_max_tgt.y = middle + h / 2;
}

void ToglHPCamera::apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) {
    TMatrixHelper::frustumOrtho(m_min.x, m_max.x, m_min.y, m_max.y, -100, 100, *Aperspective.setProjection());
    // This view doesn't rotate, and any stretch already lies in the window's height, so the
    // model-view stays the identity.
    TMatrixHelper::ident(*Aperspective.setModelView());
    Afrustum.setOrtho(m_min, m_max);
}

bool ToglHPCamera::keypressed(uint16_t Akey, TShiftState) {
    double dx, dy;
    if (keyStep(Akey, dx, dy)) {
        // The keys move the content, so the window the other way.
        moveWindow(-dx * (m_max_tgt.x - m_min_tgt.x), -dy * (m_max_tgt.y - m_min_tgt.y));
        return true;
    }
    if (Akey != VK_ADD && Akey != VK_SUBTRACT)
        return false;
    zoomAt(middleOf(m_min_tgt, m_max_tgt), Akey == VK_ADD ? 0.95 : 1.05, 0);
    return true;
}

void ToglHPCamera::load(const TXMLTag& Axmltag) {
    ToglCameraInterface::load(Axmltag);
    loadWindow(Axmltag, "hpmin", "hpmax");
    // A scale beyond what a window can follow uncouples the height range from the aspect.
    const double scaley = Axmltag.getParamFloat("scaley", 0);
    // A value that is not a number fails both comparisons and so also ends as 0.
    m_scaley = scaley >= 0 && scaley < ZOOM_LIMIT ? scaley : 0;
}

void ToglHPCamera::save(TXMLTag& Axmltag) const {
    ToglCameraInterface::save(Axmltag);
    saveWindow(Axmltag, "hpmin", "hpmax");
    // An uncoupled height range is stored by leaving the scale out, which load() reads back as 0.
    if (m_scaley > EPS)
        Axmltag.setParamFloat("scaley", m_scaley);
}

// --- ToglHPCameraTile -----------------------------------------------------------------------

void ToglHPCameraTile::assign(const ToglCameraInterface& Asource) {
    ToglHPCamera::assign(Asource);
    if (const auto* source = dynamic_cast<const ToglHPCameraTile*>(&Asource))
        assignTiling(*source);
}

void ToglHPCameraTile::apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) {
    TFloat2d tileMin, tileMax;
    // Only the projection is narrowed to the tile; the frustum set below still spans the whole
    // displayed window.
    getTileWindow(m_min, m_max, tileMin, tileMax);
    TMatrixHelper::frustumOrtho(tileMin.x, tileMax.x, tileMin.y, tileMax.y, -100, 100,
                                *Aperspective.setProjection());
    TMatrixHelper::ident(*Aperspective.setModelView());
    Afrustum.setOrtho(m_min, m_max);
}

} // namespace vx
