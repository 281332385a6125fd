#pragma once

// The 2-D map's coordinate levels: global (world) coordinates, local ones (global minus the
// map's zero point, so that large world coordinates keep their precision), unit coordinates
// ((0, 0) at the drawable area's lower-left corner, (1, 1) at its upper-right one) and
// pixels (y downwards from the control's top-left corner). Pixels round to the nearest
// integer, halves to the even neighbour.

#include "core/UUtils2d.h"
#include "environments/generate/UPainterMap.h"

#include <QPoint>

#include <cstdint>

namespace vx {

// How a requested area is fitted into the window: the whole area shown, the window filled,
// the requested x or y extent kept.
enum class TPainterMapMode { MAPMODE_MAXXY, MAPMODE_MINXY, MAPMODE_CONSTX, MAPMODE_CONSTY };
// Whether the fit keeps the aspect ratio or stretches the area to the window.
enum class TPainterMapScale { MAPSCALE_NONE, MAPSCALE_ASPECT };

// The offset between global and local coordinates.
class TPainterMapGlobalLocal {
public:
    TFloat2d zero{};

    TFloat2d makeLocal(const TFloat2d& App) const { return makeFloat2d(App.x - zero.x, App.y - zero.y); }
    TFloat2d makeGlobal(const TFloat2d& App) const { return makeFloat2d(App.x + zero.x, App.y + zero.y); }
    double makeLocalX(double Ax) const { return Ax - zero.x; }
    double makeLocalY(double Ay) const { return Ay - zero.y; }
    double makeGlobalX(double Ax) const { return Ax + zero.x; }
    double makeGlobalY(double Ay) const { return Ay + zero.y; }
};

// The affine system local = zero + u * xx + v * yy. Its names count from its own side:
// makeLocal goes from local map coordinates to unit coordinates, makeGlobal back.
class TPainterMapKS {
public:
    // Stores the three vectors and inverts the matrix. False, with a zero inverse, when the
    // axes are parallel or vanish (|det| <= 1e-8) or anything is not finite.
    bool setMatrix(const TFloat2d& Azero, const TFloat2d& Axx, const TFloat2d& Ayy);

    const TFloat2d& zero() const { return m_zero; }
    const TFloat2d& xx() const { return m_xx; }
    const TFloat2d& yy() const { return m_yy; }

    TFloat2d makeLocal(double Ax, double Ay) const {
        return makeLocalMap(makeFloat2d(Ax - m_zero.x, Ay - m_zero.y));
    }
    TFloat2d makeLocal(const TFloat2d& App) const { return makeLocal(App.x, App.y); }
    TFloat2d makeGlobal(double Ax, double Ay) const {
        return makeFloat2d(m_zero.x + Ax * m_xx.x + Ay * m_yy.x, m_zero.y + Ax * m_xx.y + Ay * m_yy.y);
    }
    TFloat2d makeGlobal(const TFloat2d& App) const { return makeGlobal(App.x, App.y); }
    // Single axes, exact for axis-parallel maps only.
    double makeLocalX(double Ax) const { return m_xxrev.x * (Ax - m_zero.x); }
    double makeLocalY(double Ay) const { return m_yyrev.y * (Ay - m_zero.y); }
    // Vectors: no zero point.
    TFloat2d makeLocalMap(const TFloat2d& App) const {
        return makeFloat2d(m_xxrev.x * App.x + m_yyrev.x * App.y, m_xxrev.y * App.x + m_yyrev.y * App.y);
    }
    TFloat2d makeGlobalMap(const TFloat2d& App) const {
        return makeFloat2d(App.x * m_xx.x + App.y * m_yy.x, App.x * m_xx.y + App.y * m_yy.y);
    }

private:
    TFloat2d m_zero{};
    TFloat2d m_xx{};
    TFloat2d m_yy{};
    // The columns of the inverse matrix.
    TFloat2d m_xxrev{};
    TFloat2d m_yyrev{};
};

// A pixel coordinate for a real one: nearest, halves to even; values beyond ±2^30 are held
// there and a NaN gives 0, so that sums with margins never overflow.
int32_t roundPixel(double Avalue);

// The window geometry of the map, the fit of a requested area into it and the conversions
// between the coordinate levels.
class TPainterMap : public TPainterMapInterface {
public:
    TPainterMapMode mapmode = TPainterMapMode::MAPMODE_MAXXY;
    TPainterMapScale mapscale = TPainterMapScale::MAPSCALE_ASPECT;

    bool valid() const { return m_valid; }
    QPoint marginLeftTop() const { return m_marginLeftTop; }
    QPoint leftTop() const { return m_marginLeftTop; }
    QPoint marginRightBottom() const { return m_marginRightBottom; }
    // The drawable area's right-bottom pixel.
    QPoint rightBottom() const { return m_marginLeftTop + QPoint(m_width, m_height); }
    TPainterMapGlobalLocal& globloc() { return m_globloc; }
    const TPainterMapGlobalLocal& globloc() const { return m_globloc; }
    const TPainterMapKS& ks() const { return m_ks; }
    const TFloat2d& boundmin() const { return m_boundmin; }
    const TFloat2d& boundmax() const { return m_boundmax; }

    // The client size; the drawable area is what the margins leave. The coordinate system
    // stays until the next updatemap.
    void setSize(int32_t Awidth, int32_t Aheight);
    // Taken into account by the next setSize.
    void setMargin(QPoint AmarginLeftTop, QPoint AmarginRightBottom);
    int32_t getWidthWithoutMargins() const override { return m_width; }
    int32_t getHeightWithoutMargins() const override { return m_height; }

    // Places the asked-for area (corner and edges, local) in the window as mode and scale
    // say; answers valid().
    bool updatemap(const TFloat2d& Azero, const TFloat2d& Axx, const TFloat2d& Ayy);
    // The corners are taken as given, not sorted.
    bool updaterect(const TFloat2d& Amin, const TFloat2d& Amax);
    void adjustZero(const TFloat2d& Adelta);

    // Touching counts as visible.
    bool isLocalRectVisible(const TFloat2d& Amin, const TFloat2d& Amax) const override;
    bool isLocalPointVisible(const TFloat2d& App) const;
    bool isGlobalRectVisible(const TFloat2d& Amin, const TFloat2d& Amax) const;
    bool isGlobalPointVisible(const TFloat2d& App) const;

    // Pixel lengths of local distances along an axis (axis-parallel maps).
    int32_t getPixelsX(double Arangex) const;
    int32_t getPixelsY(double Arangey) const;
    int32_t getPixelLocalX(double Ax) const;
    int32_t getPixelLocalY(double Ay) const;
    // The pixel of a point in unit coordinates.
    QPoint getPixel(const TFloat2d& App) const override;
    QPoint getPixelLocal(double Ax, double Ay) const { return getPixel(m_ks.makeLocal(Ax, Ay)); }
    QPoint getPixelLocal(const TFloat2d& App) const { return getPixel(m_ks.makeLocal(App)); }
    QPoint getPixelGlobal(const TFloat2d& App) const { return getPixelLocal(m_globloc.makeLocal(App)); }
    QPoint getPixelGlobal(double Ax, double Ay) const { return getPixelGlobal(makeFloat2d(Ax, Ay)); }
    // The local point under a pixel, unrounded.
    TFloat2d getCoordLocal(double Ax, double Ay) const;
    TFloat2d getCoordLocal(QPoint Apoint) const { return getCoordLocal(Apoint.x(), Apoint.y()); }
    TFloat2d getCoordGlobal(double Ax, double Ay) const {
        return m_globloc.makeGlobal(getCoordLocal(Ax, Ay));
    }
    TFloat2d getCoordGlobal(QPoint Apoint) const { return getCoordGlobal(Apoint.x(), Apoint.y()); }
    // The shown range along each axis of an axis-parallel map.
    TFloat2d getAxisBoundX() const { return makeFloat2d(m_ks.zero().x, m_ks.zero().x + m_ks.xx().x); }
    TFloat2d getAxisBoundY() const { return makeFloat2d(m_ks.zero().y, m_ks.zero().y + m_ks.yy().y); }
    void clipToBounds(TFloat2d& Amin, TFloat2d& Amax) const;

    // What the land-use painter asks of the map.
    QPoint getMarginLeftTop() const override { return m_marginLeftTop; }
    TFloat2d getBoundMin() const override { return m_boundmin; }
    TFloat2d getBoundMax() const override { return m_boundmax; }
    TFloat2d makeLocal(const TFloat2d& Aglobal) const override { return m_globloc.makeLocal(Aglobal); }
    TFloat2d makeGlobal(const TFloat2d& Alocal) const override { return m_globloc.makeGlobal(Alocal); }
    TFloat2d makeLocalKS(const TFloat2d& Alocal) const override { return m_ks.makeLocal(Alocal); }

private:
    bool m_valid = false;
    QPoint m_marginLeftTop;
    QPoint m_marginRightBottom;
    int32_t m_width = 0;
    int32_t m_height = 0;
    TPainterMapGlobalLocal m_globloc;
    TPainterMapKS m_ks;
    TFloat2d m_boundmin{};
    TFloat2d m_boundmax{};
};

} // namespace vx
