/*
 * Turns a requested local area into an affine system of unit coordinates and turns points into
 * window pixels through it. Margins and client size give the drawable width and height. updatemap
 * then fits the area to them, records its bounding box and hands the resulting axes to setMatrix,
 * which inverts them for the pixel methods. The order is therefore setMargin, setSize, updatemap,
 * and a later change of size needs another updatemap. The visibility tests and clipToBounds work
 * on the bounding box alone.
 */
#include "app/forms/map/UPainterMap.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr double MAP_EPS = 1e-8;
constexpr double PIXEL_LIMIT = 1073741824.0; // 2^30

bool isFinite(const TFloat2d& Avalue) {
    return std::isfinite(Avalue.x) && std::isfinite(Avalue.y);
}

double length(const TFloat2d& Avalue) {
    return std::hypot(Avalue.x, Avalue.y);
}

} // namespace

// The three vectors are stored even when the answer is false, so the getters still show what was
// asked for.
bool TPainterMapKS::setMatrix(const TFloat2d& Azero, const TFloat2d& Axx, const TFloat2d& Ayy) {
    m_zero = Azero;
    m_xx = Axx;
    m_yy = Ayy;
    const double det = Axx.x * Ayy.y - Axx.y * Ayy.x;
    if (std::fabs(det) > MAP_EPS && std::isfinite(det) && isFinite(Azero)) {
        m_xxrev = makeFloat2d(Ayy.y / det, -Axx.y / det);
        m_yyrev = makeFloat2d(-Ayy.x / det, Axx.x / det);
        // Quotients can overflow although det is finite, for example with a huge axis and a det
        // just above the limit.
        if (isFinite(m_xxrev) && isFinite(m_yyrev))
            return true;
    }
    m_xxrev.zero();
    m_yyrev.zero();
    return false;
}

int32_t roundPixel(double Avalue) {
    // NaN passes through std::clamp unchanged, and casting it to an integer is undefined, so it is
    // caught first.
    if (std::isnan(Avalue))
        return 0;
    // The default rounding mode rounds halves to even.
    return static_cast<int32_t>(std::nearbyint(std::clamp(Avalue, -PIXEL_LIMIT, PIXEL_LIMIT)));
}

void TPainterMap::setSize(int32_t Awidth, int32_t Aheight) {
    m_width = Awidth - m_marginLeftTop.x() - m_marginRightBottom.x();
    m_height = Aheight - m_marginLeftTop.y() - m_marginRightBottom.y();
}

void TPainterMap::setMargin(QPoint AmarginLeftTop, QPoint AmarginRightBottom) {
    m_marginLeftTop = AmarginLeftTop;
    m_marginRightBottom = AmarginRightBottom;
}

// In a 200 x 100 window a 100 x 100 request with MAPMODE_MAXXY gives a = max(0.5, 1) = 1, c = 100
// and b = 0. The x axis grows to 200 and zero moves left by half of c, to -50, which keeps the
// request centred.
bool TPainterMap::updatemap(const TFloat2d& Azero, const TFloat2d& Axx, const TFloat2d& Ayy) {
    TFloat2d zero = Azero;
    TFloat2d xx = Axx;
    TFloat2d yy = Ayy;
    if (mapscale == TPainterMapScale::MAPSCALE_ASPECT) {
        const double lx = length(Axx);
        const double ly = length(Ayy);
        const double w = m_width;
        const double h = m_height;
        // a is local units per pixel; c and b are the lengths added to the x and y axes, negative
        // where the request is cropped.
        double a = 0.0, c = 0.0, b = 0.0;
        switch (mapmode) {
        case TPainterMapMode::MAPMODE_MINXY:
            a = std::min(lx / w, ly / h);
            c = a * w - lx;
            b = a * h - ly;
            break;
        // c and b stay 0, so the requested corner keeps its place and the other axis changes at
        // its far end only.
        case TPainterMapMode::MAPMODE_CONSTX:
            a = lx / w;
            break;
        case TPainterMapMode::MAPMODE_CONSTY:
            a = ly / h;
            break;
        default:
            a = std::max(lx / w, ly / h);
            c = a * w - lx;
            b = a * h - ly;
            break;
        }
        // Guards the divisions by lx and ly; a shorter or NaN axis goes on unfitted.
        if (lx > MAP_EPS && ly > MAP_EPS) {
            xx = makeFloat2d(a * w / lx * Axx.x, a * w / lx * Axx.y);
            yy = makeFloat2d(a * h / ly * Ayy.x, a * h / ly * Ayy.y);
            const double fx = c / 2.0 / lx;
            const double fy = b / 2.0 / ly;
            zero = makeFloat2d(Azero.x - fx * Axx.x - fy * Ayy.x, Azero.y - fx * Axx.y - fy * Ayy.y);
        }
    }
    // Turned or negative axes can put an extreme at any corner, so all four are compared.
    const TFloat2d corners[4] = {zero, makeFloat2d(zero.x + xx.x, zero.y + xx.y),
                                 makeFloat2d(zero.x + yy.x, zero.y + yy.y),
                                 makeFloat2d(zero.x + xx.x + yy.x, zero.y + xx.y + yy.y)};
    m_boundmin = corners[0];
    m_boundmax = corners[0];
    for (const TFloat2d& corner : corners) {
        m_boundmin = makeFloat2d(std::min(m_boundmin.x, corner.x), std::min(m_boundmin.y, corner.y));
        m_boundmax = makeFloat2d(std::max(m_boundmax.x, corner.x), std::max(m_boundmax.y, corner.y));
    }
    m_valid = m_ks.setMatrix(zero, xx, yy);
    return m_valid;
}

bool TPainterMap::updaterect(const TFloat2d& Amin, const TFloat2d& Amax) {
    return updatemap(Amin, makeFloat2d(Amax.x - Amin.x, 0.0), makeFloat2d(0.0, Amax.y - Amin.y));
}

// The axes passed back are already fitted, so at an unchanged size the fit leaves them as they
// are, apart from rounding, and only zero moves.
void TPainterMap::adjustZero(const TFloat2d& Adelta) {
    const TFloat2d zero = makeFloat2d(m_ks.zero().x + Adelta.x, m_ks.zero().y + Adelta.y);
    const TFloat2d xx = m_ks.xx();
    const TFloat2d yy = m_ks.yy();
    updatemap(zero, xx, yy);
}

// For a turned map the bounds enclose more than the shown area, so a rectangle near a corner can
// count as visible while lying outside it.
bool TPainterMap::isLocalRectVisible(const TFloat2d& Amin, const TFloat2d& Amax) const {
    return !(m_boundmin.x > Amax.x || Amin.x > m_boundmax.x || m_boundmin.y > Amax.y ||
             Amin.y > m_boundmax.y);
}

bool TPainterMap::isLocalPointVisible(const TFloat2d& App) const {
    return m_boundmin.x <= App.x && App.x <= m_boundmax.x && m_boundmin.y <= App.y && App.y <= m_boundmax.y;
}

bool TPainterMap::isGlobalRectVisible(const TFloat2d& Amin, const TFloat2d& Amax) const {
    return isLocalRectVisible(m_globloc.makeLocal(Amin), m_globloc.makeLocal(Amax));
}

bool TPainterMap::isGlobalPointVisible(const TFloat2d& App) const {
    return isLocalPointVisible(m_globloc.makeLocal(App));
}

int32_t TPainterMap::getPixelsX(double Arangex) const {
    return roundPixel(Arangex / m_ks.xx().x * m_width);
}

int32_t TPainterMap::getPixelsY(double Arangey) const {
    return roundPixel(Arangey / m_ks.yy().y * m_height);
}

int32_t TPainterMap::getPixelLocalX(double Ax) const {
    return m_marginLeftTop.x() + roundPixel(m_ks.makeLocalX(Ax) * m_width);
}

int32_t TPainterMap::getPixelLocalY(double Ay) const {
    // The height above the bottom edge is rounded before the flip, so ties go to the even distance
    // from that edge.
    return m_marginLeftTop.y() + m_height - roundPixel(m_ks.makeLocalY(Ay) * m_height);
}

QPoint TPainterMap::getPixel(const TFloat2d& App) const {
    return QPoint(m_marginLeftTop.x() + roundPixel(App.x * m_width),
                  m_marginLeftTop.y() + m_height - roundPixel(App.y * m_height));
}

// Inverts getPixel without the rounding; the drawable width and height must not be 0.
TFloat2d TPainterMap::getCoordLocal(double Ax, double Ay) const {
    return m_ks.makeGlobal((Ax - m_marginLeftTop.x()) / m_width,
                           (m_height + m_marginLeftTop.y() - Ay) / m_height);
}

// A rectangle outside the bounds comes out with min above max: 12 to 15 clipped to 0 to 10 gives
// 12 to 10.
void TPainterMap::clipToBounds(TFloat2d& Amin, TFloat2d& Amax) const {
    Amin = makeFloat2d(std::max(Amin.x, m_boundmin.x), std::max(Amin.y, m_boundmin.y));
    Amax = makeFloat2d(std::min(Amax.x, m_boundmax.x), std::min(Amax.y, m_boundmax.y));
}

} // namespace vx
