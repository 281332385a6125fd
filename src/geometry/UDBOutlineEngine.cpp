/*
 * Copies outlines point by point into the engine's polygons, polylines and meshes. Closed shapes
 * take their length from one helper that drops a repeated last point, while polylines keep every
 * stored point. The 3-D conversions read through a small adapter that decides once where heights
 * come from. Outline points and list entries are counted from 1.
 */
#include "geometry/UDBOutlineEngine.h"

#include <algorithm>

#include "engine/MorvexBinding.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygon.h"

namespace vx {

namespace {

// Outlines end on a copy of their first vertex, which the ring leaves out; one that does not
// is still taken as a ring and keeps its last corner.
int32_t ringSize(const TDBOutlineAbstract& Aoutline) {
    // A B C A and A B C both give 3. Without the n >= 2 test a single point would equal itself and
    // shrink to an empty ring, and an empty outline would be read at point 1.
    const int32_t n = Aoutline.count();
    if (n >= 2 && Aoutline.item2d(1).isEqual(Aoutline.item2d(n)))
        return n - 1;
    return n;
}

// The ring's points, forwards or backwards.
template <class Chain>
std::unique_ptr<Chain> ring2d(const TDBOutlineAbstract& Aoutline, std::unique_ptr<Chain> Achain,
                              bool Areversed) {
    // Backwards, n = 3 reads points 3, 2, 1; a closing copy at 4 is left out in both directions.
    const int32_t n = ringSize(Aoutline);
    for (int32_t k = 1; k <= n; ++k)
        Achain->Add(Aoutline.item2d(Areversed ? n + 1 - k : k));
    return Achain;
}

// The 3-D points of a 3-D outline (or, with Apolygons, of a 3-D polygon), else the plan
// points at height 0.
class TPoints3d {
public:
    // Keeps a reference, so the outline must outlive this object. A cast that does not match
    // leaves its pointer null, and at() then falls through to the next source.
    TPoints3d(const TDBOutlineAbstract& Aoutline, bool Apolygons)
        : m_outline(Aoutline), m_outline3d(dynamic_cast<const TDBOutline3dAbstract*>(&Aoutline)),
          m_polygon3d(Apolygons ? dynamic_cast<const TDBPolygon3d*>(&Aoutline) : nullptr) {}
    TFloat3d at(int32_t Aind) const {
        if (m_outline3d)
            return m_outline3d->item3d(Aind);
        if (m_polygon3d)
            return m_polygon3d->item3d(Aind);
        const TFloat2d& p = m_outline.item2d(Aind);
        return makeFloat3d(p.x, p.y, 0.0);
    }

private:
    const TDBOutlineAbstract& m_outline;
    const TDBOutline3dAbstract* m_outline3d;
    const TDBPolygon3d* m_polygon3d;
};

} // namespace

std::unique_ptr<TPolygon2D> toPolygon2D(const TDBOutlineAbstract& Aoutline) {
    return ring2d(Aoutline, TPolygon2D::Factory::Get(ringSize(Aoutline)), false);
}

std::unique_ptr<TPolygon2D> toPolygon2DReversed(const TDBOutlineAbstract& Aoutline) {
    return ring2d(Aoutline, TPolygon2D::Factory::Get(ringSize(Aoutline)), true);
}

std::unique_ptr<TPolygon3D> toPolygon3D(const TDBOutlineAbstract& Aoutline) {
    const TPoints3d points(Aoutline, true);
    const int32_t n = ringSize(Aoutline);
    auto polygon = TPolygon3D::Factory::Get(n);
    for (int32_t i = 1; i <= n; ++i)
        polygon->Add(points.at(i));
    return polygon;
}

std::unique_ptr<TPolyMesh2D> toPolyMesh2D(const TDBOutlineAbstract& Aoutline) {
    auto mesh = TPolyMesh2D::Factory::Get();
    mesh->Add(toPolygon2D(Aoutline).get());
    return mesh;
}

std::unique_ptr<TPolyline2D> toPolyline2D(const TDBOutlineAbstract& Aoutline) {
    // The closing point stays in: A B C A needs all four vertices, or the edge from C back to A
    // would be lost.
    auto polyline = TPolyline2D::Factory::Get(Aoutline.count());
    for (int32_t i = 1; i <= Aoutline.count(); ++i)
        polyline->Add(Aoutline.item2d(i));
    return polyline;
}

std::unique_ptr<TPolyline3D> toPolyline3D(const TDBOutlineAbstract& Aoutline) {
    // With false, a 3-D polygon goes out at height 0 here, whereas toPolygon3D takes its heights.
    const TPoints3d points(Aoutline, false);
    auto polyline = TPolyline3D::Factory::Get(Aoutline.count());
    for (int32_t i = 1; i <= Aoutline.count(); ++i)
        polyline->Add(points.at(i));
    return polyline;
}

std::unique_ptr<TClipperPolygon> toClipperPolygon(const TDBOutlineAbstract& Aoutline) {
    return ring2d(Aoutline, TClipperPolygon::Factory::Get(ringSize(Aoutline)), false);
}

// The overload is chosen by the static type: a polygon passed as a TDBOutlineAbstract reference,
// as the cutter does, takes the forward version instead.
std::unique_ptr<TClipperPolygon> toClipperPolygon(const TDBPolygonAbstract& Apolygon) {
    return ring2d(Apolygon, TClipperPolygon::Factory::Get(ringSize(Apolygon)), true);
}

std::unique_ptr<TPolyMesh2D> toPolyMesh2D(const TDBOutlines& Aoutlines) {
    auto mesh = TPolyMesh2D::Factory::Get();
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i) {
        const TDBOutlineAbstract& outline = *Aoutlines.getOutline(i);
        // The hole mark alone decides; the ring's actual direction is not measured, so holes must
        // be stored turning the same way as outer rings.
        mesh->Add((outline.isHole() ? toPolygon2DReversed(outline) : toPolygon2D(outline)).get());
    }
    return mesh;
}

} // namespace vx
