/*
 * Implements a perspective camera orbiting a target point, a variant that renders one tile of a
 * larger picture and a variant that walks over ground. The view is held twice: setters and drags
 * change the _tgt values, and update() copies them into the current values that getData() reads.
 * The apply() without arguments then stores eye and target in m_ap and m_zp, which the text sizes,
 * getDistance() and the orbit camera's matrices use, so a frame runs update(), apply(), then
 * apply(Aperspective, Afrustum). The walker overrides virtual steps that the base methods call and
 * asks one ground source shared by all walkers.
 */
#include "render/UoglOrbitCamera.h"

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

VX_REGISTER_CLASS(ToglOrbitCamera, ToglCameraInterface)
VX_REGISTER_CLASS(ToglOrbitCameraTile, ToglOrbitCamera)
VX_REGISTER_CLASS(ToglOrbitCameraWalker, ToglOrbitCamera)

namespace {

constexpr double PI = std::numbers::pi;
// Virtual key codes of letters equal their uppercase character codes, so these compare directly
// with Akey.
constexpr uint16_t KEY_A = 'A';
constexpr uint16_t KEY_D = 'D';
constexpr uint16_t KEY_S = 'S';
constexpr uint16_t KEY_W = 'W';
constexpr uint16_t FLAGS_SYMBOL = 384;

// Borrowed, not owned. Null means no ground is installed, so each use tests the pointer first.
ToglWalkerGroundSource* walkerGroundSource = nullptr;

double horizontalDistance(const TFloat3d& Aa, const TFloat3d& Ab) {
    return getLength2dXY(Aa.x - Ab.x, Aa.y - Ab.y);
}

// A value read from a file, or Adefault when it is not a finite number.
double finiteOr(double Avalue, double Adefault) {
    return std::isfinite(Avalue) ? Avalue : Adefault;
}

} // namespace

void setWalkerGroundSource(ToglWalkerGroundSource* Asource) {
    walkerGroundSource = Asource;
}

ToglWalkerGroundSource* getWalkerGroundSource() {
    return walkerGroundSource;
}

// --- ToglOrbitCamera ------------------------------------------------------------------------

ToglOrbitCamera::ToglOrbitCamera(double Aznear, double Azfar) {
    // reset() has to come first because it puts the default clip planes back over m_znear and
    // m_zfar. It leaves m_walkerHeight alone, hence the separate assignment below.
    ToglOrbitCamera::reset();
    m_znear = Aznear;
    m_zfar = Azfar;
    m_walkerHeight = 2;
}

// Sets target and current values alike, so the default view holds without an update(). The angle
// becomes 45 degrees here, whereas load() falls back to 0 when a file has no angle.
void ToglOrbitCamera::reset() {
    ToglCameraInterface::reset();
    m_znear = DEFAULT_ZNEAR;
    m_zfar = DEFAULT_ZFAR;
    m_fov = DEFAULT_FOV;
    m_position_tgt.zero();
    m_distance_tgt = DEFAULT_DISTANCE;
    m_angle_tgt = PI / 4;
    m_height_tgt = PI / 6;
    m_position = m_position_tgt;
    m_distance = m_distance_tgt;
    m_angle = m_angle_tgt;
    m_height = m_height_tgt;
    m_mulz = 1;
}

std::unique_ptr<ToglCameraInterface> ToglOrbitCamera::clone() const {
    auto camera = std::make_unique<ToglOrbitCamera>();
    camera->assign(*this);
    return camera;
}

// From a camera of another kind only the base class part is taken over. m_ap and m_zp are not
// copied, so text sizes and distances follow the previous pass until apply() runs.
void ToglOrbitCamera::assign(const ToglCameraInterface& Asource) {
    ToglCameraInterface::assign(Asource);
    const auto* source = dynamic_cast<const ToglOrbitCamera*>(&Asource);
    if (!source)
        return;
    m_position_tgt = source->m_position_tgt;
    m_distance_tgt = source->m_distance_tgt;
    m_angle_tgt = source->m_angle_tgt;
    m_height_tgt = source->m_height_tgt;
    m_position = source->m_position;
    m_distance = source->m_distance;
    m_angle = source->m_angle;
    m_height = source->m_height;
    m_fov = source->m_fov;
    m_znear = source->m_znear;
    m_zfar = source->m_zfar;
    m_mulz = source->m_mulz;
    m_walkerHeight = source->m_walkerHeight;
}

// Angle 0 puts the eye on the +y side of the target. With the target at the origin, distance 100,
// angle 0 and elevation 30 degrees, the eye is at (0, 86.6, 50).
TFloat3d ToglOrbitCamera::eyeOf(const TFloat3d& Aposition, double Adistance, double Aangle, double Aheight) {
    const double ch = std::cos(Aheight);
    return makeFloat3d(Aposition.x + Adistance * ch * std::sin(Aangle),
                       Aposition.y + Adistance * ch * std::cos(Aangle),
                       Aposition.z + Adistance * std::sin(Aheight));
}

// The scale grows with distance to keep far text readable: it is unchanged up to 75 units, doubled
// at 150, and stops growing at 250 times, reached at 18750 units.
double ToglOrbitCamera::calcTextSize(double Ascale, const TFloat3d& Aap, const TFloat3d& Acenter) {
    return Ascale * std::clamp(getDistance3d(Acenter, Aap) / 75, 1.0, 250.0);
}

double ToglOrbitCamera::getTextSize(const TFloat3d& Acenter) const {
    return calcTextSize(m_textscale, m_ap, Acenter);
}

double ToglOrbitCamera::getTextSize() const {
    return calcTextSize(m_textscale, m_ap, m_zp);
}

// The plan angle of the view direction: atan2 yields the eye's angle less a quarter turn, and
// taking off another quarter leaves m_angle minus half a turn, give or take full turns.
double ToglOrbitCamera::getLPAlpha() const {
    TFloat3d ap, zp;
    getData(ap, zp);
    return std::atan2(zp.y - ap.y, ap.x - zp.x) - PI / 2;
}

double ToglOrbitCamera::getDistance(const TFloat3d& Acenter) const {
    return getDistance3d(Acenter, m_ap);
}

// Shifts eye and target by the same plan offset, so direction, distance and elevation stay. The
// offset is measured from the current position and written to the target values, so
// getCenterPoint2d() reports the new center only after update().
void ToglOrbitCamera::trySetCenterPoint2d(const TFloat2d& Acenter) {
    TFloat3d ap, zp;
    getData(ap, zp);
    const double dx = Acenter.x - m_position.x;
    const double dy = Acenter.y - m_position.y;
    setData(makeFloat3d(ap.x + dx, ap.y + dy, ap.z), makeFloat3d(zp.x + dx, zp.y + dy, zp.z));
}

// The result is in degrees. A focal length of 50 over a width of 35 gives 2 · atan(0.35) = 38.58,
// the default field of view. Focal lengths below 1 count as 1, which also keeps the divisor above
// zero.
void ToglOrbitCamera::setfov(double Af, double Ab) {
    m_fov = 2 * std::atan(Ab / (2 * std::max(Af, 1.0))) * 180 / PI;
}

void ToglOrbitCamera::setDistance(double Adistance) {
    m_distance_tgt = std::clamp(Adistance, MIN_DISTANCE, MAX_DISTANCE);
}

void ToglOrbitCamera::setHeight(double Aheight) {
    m_height_tgt = std::clamp(Aheight, -MAX_HEIGHT, MAX_HEIGHT);
}

void ToglOrbitCamera::setAngle(double Aangle) {
    // Places the new angle in the same full turn as the old one, then moves it a turn if it lies
    // more than half a turn away. From 6.2 to 0.1, c starts at 0.1, is 6.1 behind, and becomes
    // 6.38, a short step forward instead of a long one back.
    const double k = std::ceil(m_angle_tgt / (2 * PI));
    double c = (k - 1) * 2 * PI + normalizeAngle(Aangle);
    if (c - m_angle_tgt > PI)
        c -= 2 * PI;
    else if (m_angle_tgt - c > PI)
        c += 2 * PI;
    m_angle_tgt = c;
}

// The step is proportional to the distance, so zooming feels alike near and far: a delta of 120
// takes 18 percent off, turning 100 into 82. setDistance() keeps the result in range.
void ToglOrbitCamera::zoom(double Adelta, const TPoint&, int32_t, int32_t, TShiftState) {
    setDistance(m_distance_tgt - m_distance_tgt * Adelta * 0.0015);
}

void ToglOrbitCamera::pan(double Adeltax, double Adeltay, double Adeltaz, TShiftState, int32_t, int32_t) {
    // Scaled by distance so that the drag suits the visible extent: at distance 100 one unit of
    // drag moves the target 0.2. moveTarget() is virtual, so a walker's target also follows the
    // ground here.
    const double d = m_distance_tgt * 0.002;
    moveTarget(Adeltax * d, Adeltay * d, Adeltaz * d);
}

void ToglOrbitCamera::moveTarget(double Adx, double Ady, double Adz) {
    const double c = std::cos(m_angle_tgt);
    const double s = std::sin(m_angle_tgt);
    m_position_tgt.x += Adx * c - Ady * s;
    m_position_tgt.y += -Adx * s - Ady * c;
    m_position_tgt.z += Adz;
}

void ToglOrbitCamera::orbit(double Adeltax, double Adeltay, TShiftState Ashift, int32_t, int32_t) {
    const double dx = Adeltax * 0.003;
    const double dy = Adeltay * 0.003;
    if (Ashift & ssCtrl) {
        lookAround(dx, dy);
    } else {
        setAngle(m_angle_tgt + dx);
        setHeight(m_height_tgt + dy);
    }
}

// Seen from the eye, the target lies at the orbit angle plus half a turn and at the negated
// elevation. The new target is set out from the unchanged eye along that direction, and setData()
// turns the pair back into orbit values.
void ToglOrbitCamera::lookAround(double Adx, double Ady) {
    TFloat3d ap, zp;
    getData(ap, zp);
    const double h = Ady - m_height_tgt;
    const double a = m_angle_tgt + PI - Adx;
    setData(ap, makeFloat3d(ap.x + m_distance * std::cos(h) * std::sin(a),
                            ap.y + m_distance * std::cos(h) * std::cos(a), ap.z + m_distance * std::sin(h)));
}

// setHeight() must come last: the walker's override works out the eye from the target position,
// distance and angle set just before. If eye and target coincide, the distance becomes
// MIN_DISTANCE.
void ToglOrbitCamera::setData(const TFloat3d& Aap, const TFloat3d& Azp) {
    setPosition(Azp);
    setDistance(getDistance3d(Aap, Azp));
    // Inverts eyeOf(): atan2 of the negated y offset and the x offset gives the angle minus a
    // quarter turn, which is added back.
    setAngle(std::atan2(Azp.y - Aap.y, Aap.x - Azp.x) + PI / 2);
    setHeight(std::atan2(Aap.z - Azp.z, horizontalDistance(Aap, Azp)));
}

void ToglOrbitCamera::getData(TFloat3d& ap, TFloat3d& zp) const {
    ap = eyeOf(m_position, m_distance, m_angle, m_height);
    zp = m_position;
}

void ToglOrbitCamera::getDatatgt(TFloat3d& ap, TFloat3d& zp) const {
    ap = eyeOf(m_position_tgt, m_distance_tgt, m_angle_tgt, m_height_tgt);
    zp = m_position_tgt;
}

// The target goes 50 units ahead at eye level, so the elevation becomes 0 and the distance 50. The
// distance in turn sets the stride in keypressed(): 0.08 · 50 = 4 units for each key press.
void ToglOrbitCamera::setWalker(const TFloat3d& Aposition) {
    TFloat3d ap, zp;
    getDatatgt(ap, zp);
    TFloat2d u = makeFloat2d(Aposition.x - ap.x, Aposition.y - ap.y);
    normalize2d(u);
    const TFloat3d eye = makeFloat3d(Aposition.x, Aposition.y, Aposition.z + m_walkerHeight);
    setData(eye, makeFloat3d(eye.x + 50 * u.x, eye.y + 50 * u.y, eye.z));
}

// A positive Ady moves toward the eye's side, opposite to moveTarget(), which is why the S and W
// keys pass opposite signs to the two.
void ToglOrbitCamera::setWalkerDelta(double Adx, double Ady) {
    const double c = std::cos(-m_angle);
    const double s = std::sin(-m_angle);
    const double vx = c * Adx - s * Ady;
    const double vy = s * Adx + c * Ady;
    TFloat3d ap, zp;
    getData(ap, zp);
    setData(makeFloat3d(ap.x + vx, ap.y + vy, ap.z), makeFloat3d(zp.x + vx, zp.y + vy, zp.z));
}

void ToglOrbitCamera::update() {
    m_position = m_position_tgt;
    m_distance = m_distance_tgt;
    m_height = m_height_tgt;
    // setAngle() may carry the target angle past a full turn. It is normalized before being
    // copied, so that target and current angle stay equal.
    m_angle_tgt = normalizeAngle(m_angle_tgt);
    m_angle = m_angle_tgt;
}

bool ToglOrbitCamera::keypressed(uint16_t Akey, TShiftState) {
    const bool walking = isWalking();
    // The step shrinks as the view gets steeper: at distance 100 and 30 degrees elevation it is
    // 3.46 units. Walking uses the plain distance instead.
    const double step = std::cos(m_height) * m_distance * 0.04;
    const double walk = 0.08 * m_distance;
    switch (Akey) {
    case VK_LEFT:
        walking ? lookAround(KEY_ANGLE, 0) : setAngle(m_angle_tgt - KEY_ANGLE);
        break;
    case VK_UP:
        walking ? lookAround(0, KEY_ANGLE) : setHeight(m_height_tgt - KEY_ANGLE);
        break;
    case VK_RIGHT:
        walking ? lookAround(-KEY_ANGLE, 0) : setAngle(m_angle_tgt + KEY_ANGLE);
        break;
    case VK_DOWN:
        walking ? lookAround(0, -KEY_ANGLE) : setHeight(m_height_tgt + KEY_ANGLE);
        break;
    case KEY_A:
        walking ? setWalkerDelta(walk, 0) : moveTarget(step, 0, 0);
        break;
    case KEY_D:
        walking ? setWalkerDelta(-walk, 0) : moveTarget(-step, 0, 0);
        break;
    case KEY_S:
        walking ? setWalkerDelta(0, walk) : moveTarget(0, -step, 0);
        break;
    case KEY_W:
        walking ? setWalkerDelta(0, -walk) : moveTarget(0, step, 0);
        break;
    case VK_ADD:
        // The two factors are not exact inverses: zooming in and out once from 100 gives 96, then
        // 99.84.
        setDistance(m_distance_tgt * 0.96);
        break;
    case VK_SUBTRACT:
        setDistance(m_distance_tgt * 1.04);
        break;
    default:
        return false;
    }
    return true;
}

void ToglOrbitCamera::apply() {
    getData(m_ap, m_zp);
}

void ToglOrbitCamera::makeModelView(const TFloat3d& Aap, const TFloat3d& Azp,
                                    ToglPerspective& Aperspective) const {
    TMatrix& modelview = *Aperspective.setModelView();
    TMatrixHelper::lookAt(Aap, Azp, modelview);
    // Elements 8 to 10 are the column that multiplies a point's z, so with m_mulz at 2 a point at
    // height 10 appears where 20 would be. Eye and target went into lookAt() unscaled.
    for (int i = 8; i < 11; ++i)
        modelview[i] = static_cast<float>(modelview[i] * m_mulz);
}

void ToglOrbitCamera::apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) {
    TMatrixHelper::perspective(m_fov, Afrustum.getAspect(), m_znear, m_zfar, *Aperspective.setProjection());
    makeModelView(m_ap, m_zp, Aperspective);
    Afrustum.setZ(m_znear, m_zfar);
    Afrustum.set3d(m_fov, m_ap, m_zp);
}

// Built from the target values, so the symbol follows a drag before update(). Since elevations
// stop at 89 degrees, eye and target never coincide in plan and u has a direction.
void ToglOrbitCamera::getWedge(TFloat2d (&wedge)[4]) const {
    TFloat3d e, t;
    getDatatgt(e, t);
    TFloat2d u = makeFloat2d(t.x - e.x, t.y - e.y);
    normalize2d(u);
    const TFloat2d n = makeFloat2d(-u.y, u.x);
    // m_fov is in degrees, so PI / 360 gives half the angle in radians. The default view yields
    // 0.35, making the wedge 350 wide at its far end and 35 at its near end.
    const double half = std::tan(m_fov * PI / 360);
    const double a = 500 * half;
    const double b = 50 * half;
    const TFloat2d far = makeFloat2d(e.x + 500 * u.x, e.y + 500 * u.y);
    const TFloat2d near = makeFloat2d(e.x + 50 * u.x, e.y + 50 * u.y);
    wedge[0].init(far.x + a * n.x, far.y + a * n.y);
    wedge[1].init(far.x - a * n.x, far.y - a * n.y);
    wedge[2].init(near.x - b * n.x, near.y - b * n.y);
    wedge[3].init(near.x + b * n.x, near.y + b * n.y);
}

void ToglOrbitCamera::draw(const ToglColor& Acolor) {
    ToglEngineInterface* engine = getOglEngine();
    ToglEnginePrimitiveInterface2D* primitive = engine ? engine->getPrimitive2D() : nullptr;
    if (!primitive)
        return;
    TFloat2d wedge[4];
    getWedge(wedge);
    primitive->setColor(Acolor, FLAGS_SYMBOL);
    primitive->start(PRIMITIVE_QUADS);
    for (const TFloat2d& p : wedge)
        primitive->add(p);
    primitive->finish();
    primitive->start(PRIMITIVE_LINE_STRIP);
    for (const TFloat2d& p : wedge)
        primitive->add(p);
    // A line strip does not close itself, so the first corner is added again.
    primitive->add(wedge[0]);
    primitive->finish();
}

// Tests the ray's origin in plan against the wedge that draw() shows. A point exactly on an edge
// gives zero and counts as a hit; area is written only on a hit.
bool ToglOrbitCamera::pick(const ToglRay& Aray, double& area) const {
    TFloat2d wedge[4];
    getWedge(wedge);
    const TFloat2d& p = Aray.m_origin.f2d;
    double shoelace = 0;
    for (int i = 0; i < 4; ++i) {
        const TFloat2d& a = wedge[i];
        const TFloat2d& b = wedge[(i + 1) % 4];
        // Clockwise corners: a point inside lies right of every edge.
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) > 0)
            return false;
        shoelace += a.x * b.y - b.x * a.y;
    }
    area = shoelace / 2;
    return true;
}

void ToglOrbitCamera::load(const TXMLTag& Axmltag) {
    ToglCameraInterface::load(Axmltag);
    const TFloat3d position = Axmltag.getParamFloat3d("pos", TFloat3d{});
    // One unusable coordinate discards the whole position, rather than mixing file values with
    // zeros.
    m_position_tgt =
        isUsableCoordinate(position.x) && isUsableCoordinate(position.y) && isUsableCoordinate(position.z)
            ? position
            : TFloat3d{};
    setDistance(finiteOr(Axmltag.getParamFloat("dist", DEFAULT_DISTANCE), DEFAULT_DISTANCE));
    m_angle_tgt = normalizeAngle(finiteOr(Axmltag.getParamFloat("angle", 0), 0));
    // Named explicitly to bypass the walker's override, which would consult the ground before
    // m_underground and the walker height have been read.
    ToglOrbitCamera::setHeight(finiteOr(Axmltag.getParamFloat("height", DEFAULT_HEIGHT), DEFAULT_HEIGHT));
    m_position = m_position_tgt;
    m_distance = m_distance_tgt;
    m_angle = m_angle_tgt;
    m_height = m_height_tgt;
    // Heights flattened to nothing, turned over into infinity or beyond what a single
    // precision matrix holds leave no usable view.
    const double mulz = Axmltag.getParamFloat("mulz", 1);
    m_mulz = std::isfinite(mulz) && std::fabs(mulz) > EPS && std::fabs(mulz) < 1e6 ? mulz : 1;
    const double fov = Axmltag.getParamFloat("fov", DEFAULT_FOV);
    // Comparisons with NaN are false, so a NaN field of view also ends up as the default.
    m_fov = fov > 0 && fov < 180 ? fov : DEFAULT_FOV;
    m_znear = Axmltag.getParamFloat("znear", DEFAULT_ZNEAR);
    m_zfar = Axmltag.getParamFloat("zfar", DEFAULT_ZFAR);
    // The planes are replaced as a pair, since one default beside one file value could still be in
    // the wrong order. The negated form also catches NaN.
    if (!(m_znear > 0 && std::isfinite(m_zfar) && m_zfar > m_znear)) {
        m_znear = DEFAULT_ZNEAR;
        m_zfar = DEFAULT_ZFAR;
    }
    m_walkerHeight = finiteOr(Axmltag.getParamFloat("walkerheight", 2), 2);
}

// Stores the target values, and only those differing from what load() assumes for a missing entry.
// The defaults here and there must therefore stay the same, or omitted values would come back
// changed.
void ToglOrbitCamera::save(TXMLTag& Axmltag) const {
    ToglCameraInterface::save(Axmltag);
    if (getLength3d(m_position_tgt) > EPS)
        Axmltag.setParamFloat3d("pos", m_position_tgt);
    const auto write = [&Axmltag](const char* Aname, double Avalue, double Adefault) {
        if (std::fabs(Avalue - Adefault) > EPS)
            Axmltag.setParamFloat(Aname, Avalue);
    };
    write("dist", m_distance_tgt, DEFAULT_DISTANCE);
    write("angle", m_angle_tgt, 0);
    write("height", m_height_tgt, DEFAULT_HEIGHT);
    write("mulz", m_mulz, 1);
    write("fov", m_fov, DEFAULT_FOV);
    write("znear", m_znear, DEFAULT_ZNEAR);
    write("zfar", m_zfar, DEFAULT_ZFAR);
    write("walkerheight", m_walkerHeight, 2);
}

// --- ToglOrbitCameraTile --------------------------------------------------------------------

void ToglOrbitCameraTile::assign(const ToglCameraInterface& Asource) {
    ToglOrbitCamera::assign(Asource);
    if (const auto* source = dynamic_cast<const ToglOrbitCameraTile*>(&Asource))
        assignTiling(*source);
}

// Takes the eye from getData() directly, so unlike the base version it does not depend on a
// preceding apply() without arguments.
void ToglOrbitCameraTile::apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) {
    // Half the height of the full picture on the near plane: 2.5 · 0.35 = 0.875 with the defaults.
    // getTileWindow() gets the full window, a times as wide as high, and returns this tile's part.
    const double n = m_znear * std::tan(m_fov * PI / 360);
    const double a = Afrustum.getAspect();
    TFloat2d min, max;
    getTileWindow(makeFloat2d(-a * n, -n), makeFloat2d(a * n, n), min, max);
    // The helper takes each pair in the mirrored order.
    TMatrixHelper::frustum(max.x, min.x, max.y, min.y, m_znear, m_zfar, *Aperspective.setProjection());
    TFloat3d ap, zp;
    getData(ap, zp);
    makeModelView(ap, zp, Aperspective);
    Afrustum.setZ(m_znear, m_zfar);
    // The frustum is given the field of view of the whole picture, not that of the tile.
    Afrustum.set3d(m_fov, ap, zp);
}

// --- ToglOrbitCameraWalker ------------------------------------------------------------------

void ToglOrbitCameraWalker::assign(const ToglCameraInterface& Asource) {
    ToglOrbitCamera::assign(Asource);
    if (const auto* source = dynamic_cast<const ToglOrbitCameraWalker*>(&Asource)) {
        m_project = source->m_project;
        m_underground = source->m_underground;
        m_enableWalker = source->m_enableWalker;
    }
}

// Judged by the target eye: it must be over covered ground, above it, and lower than one and a
// half walker heights. With the default height of 2 that means between 0 and 3 units up, so an eye
// standing at 2 qualifies.
bool ToglOrbitCameraWalker::isWalking() const {
    if (!m_enableWalker || !walkerGroundSource)
        return false;
    TFloat3d ap, zp;
    getDatatgt(ap, zp);
    if (!walkerGroundSource->covers(ap))
        return false;
    const double above = ap.z - walkerGroundSource->heightAt(ap);
    return above > EPS && above < 1.5 * m_walkerHeight;
}

void ToglOrbitCameraWalker::moveTarget(double Adx, double Ady, double Adz) {
    ToglOrbitCamera::moveTarget(Adx, Ady, Adz);
    // Looks up the ground after the base move, at the new place. A move with a vertical part keeps
    // its height, as otherwise the target could not be lifted off the ground.
    if (m_project && std::fabs(Adz) < EPS && walkerGroundSource && walkerGroundSource->covers(m_position_tgt))
        m_position_tgt.z = walkerGroundSource->heightAt(m_position_tgt);
}

// Starts from the target values, so steps taken before the next update() add up. A step that would
// bring the eye over uncovered ground is dropped entirely.
void ToglOrbitCameraWalker::setWalkerDelta(double Adx, double Ady) {
    if (!walkerGroundSource)
        return;
    const double c = std::cos(-m_angle);
    const double s = std::sin(-m_angle);
    TFloat3d ap, zp;
    getDatatgt(ap, zp);
    ap.x += c * Adx - s * Ady;
    ap.y += s * Adx + c * Ady;
    zp.x += c * Adx - s * Ady;
    zp.y += s * Adx + c * Ady;
    if (!walkerGroundSource->covers(ap))
        return;
    // Eye and target shift by the same dz, so the view direction is kept. Over ground at 10 with
    // walker height 2, an eye at 11.5 rises by 0.5.
    const double dz = walkerGroundSource->heightAt(ap) + m_walkerHeight - ap.z;
    ap.z += dz;
    zp.z += dz;
    setData(ap, zp);
}

// Applies the requested elevation first, since the eye has to be placed before its clearance can
// be measured, then raises it if the eye is too low.
void ToglOrbitCameraWalker::setHeight(double Aheight) {
    ToglOrbitCamera::setHeight(Aheight);
    if (m_underground || !walkerGroundSource)
        return;
    TFloat3d ap, zp;
    getDatatgt(ap, zp);
    if (!walkerGroundSource->covers(ap))
        return;
    // The elevation that puts the eye, at its distance from the target, at that height.
    const double lowest = walkerGroundSource->heightAt(ap) + m_walkerHeight;
    // With the target at 10, lowest at 12 and distance 100, the elevation becomes asin(0.02),
    // about 1.1 degrees. The clamp covers a needed rise greater than the distance, where asin
    // would give NaN; the base setter then limits the result to 89 degrees. The distance is at
    // least 1, so the division holds.
    if (ap.z < lowest)
        ToglOrbitCamera::setHeight(std::asin(std::clamp((lowest - zp.z) / m_distance_tgt, -1.0, 1.0)));
}

void ToglOrbitCameraWalker::load(const TXMLTag& Axmltag) {
    ToglOrbitCamera::load(Axmltag);
    m_project = Axmltag.getParamBool("project", true);
    m_underground = Axmltag.getParamBool("underground", false);
    m_enableWalker = Axmltag.getParamBool("enablewalker", true);
}

// Each flag is written only when it differs from the default load() uses for it.
void ToglOrbitCameraWalker::save(TXMLTag& Axmltag) const {
    ToglOrbitCamera::save(Axmltag);
    if (!m_project)
        Axmltag.setParamBool("project", false);
    if (m_underground)
        Axmltag.setParamBool("underground", true);
    if (!m_enableWalker)
        Axmltag.setParamBool("enablewalker", false);
}

} // namespace vx
