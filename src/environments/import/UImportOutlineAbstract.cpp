/*
 * Turns polygons, polylines and points into outlines, all built in the one member m_importpolygon.
 * readChain and readPoint prepare it, pass source points through acceptPoint, fill and close it as
 * needed, and hand it to finishPolygon. Their result tells whether the points were accepted, while
 * Aproduced is only ever set to true, so a caller can collect it over many calls.
 */
#include "environments/import/UImportOutlineAbstract.h"

#include <cmath>
#include <numbers>

#include "engine/binding/polygons.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"

namespace vx {

namespace {

// Corners of the octagon that stands for a point.
constexpr int32_t POINT_CORNERS = 8;

// Flat points get height 0, so acceptPoint has a single signature for both kinds.
TFloat3d pointOf(const TFloat2d& Ap) {
    return makeFloat3d(Ap.x, Ap.y, 0.0);
}
TFloat3d pointOf(const TFloat3d& Ap) {
    return Ap;
}

void addPoint(TDBOutlineAbstract& Aoutline, const TFloat3d& Ap, bool A3d) {
    // The cast relies on prepareImportPolygon having been called with the same A3d.
    if (A3d)
        static_cast<TDBOutline3d&>(Aoutline).add(Ap, 0);
    else
        Aoutline.add(Ap.f2d, 0);
}

} // namespace

VX_REGISTER_ABSTRACT_CLASS(TImportOutlineAbstract, TObject)

TImportOutlineAbstract::TImportOutlineAbstract() = default;
TImportOutlineAbstract::~TImportOutlineAbstract() = default;

// The point comes by reference, so an override can convert it in place as well as refuse it.
bool TImportOutlineAbstract::acceptPoint(TFloat3d&) {
    return true;
}

void TImportOutlineAbstract::prepareImportPolygon(bool A3d) {
    // The outline is reused only if its kind matches A3d; otherwise a new one replaces it.
    const bool fits =
        m_importpolygon && (dynamic_cast<TDBOutline3d*>(m_importpolygon.get()) != nullptr) == A3d;
    if (fits) {
        m_importpolygon->clear();
        m_importpolygon->setSwaped(false);
    } else if (A3d) {
        m_importpolygon = std::make_unique<TDBOutline3d>(64);
    } else {
        m_importpolygon = std::make_unique<TDBOutline2d>(64);
    }
}

template <class Chain>
bool TImportOutlineAbstract::readChain(const Chain& Achain, bool A3d, bool Aclosed, bool& Aproduced) {
    prepareImportPolygon(A3d);
    for (int32_t k = 0, n = Achain.GetNumPoints(); k < n; ++k) {
        TFloat3d point = pointOf(Achain.GetPointAt(k));
        // The half-filled outline is left as it is; the next prepareImportPolygon clears or
        // replaces it.
        if (!acceptPoint(point))
            return false;
        addPoint(*m_importpolygon, point, A3d);
    }
    if (Aclosed)
        m_importpolygon->close();
    // An outline that finishPolygon turns down leaves Aproduced alone and still gives true, so the
    // object goes on.
    if (finishPolygon(Aclosed))
        Aproduced = true;
    return true;
}

// The template bodies are in this unit, so other units can link only the kinds instantiated here.
template bool TImportOutlineAbstract::readChain(const TPolygon2D&, bool, bool, bool&);
template bool TImportOutlineAbstract::readChain(const TPolyline2D&, bool, bool, bool&);
template bool TImportOutlineAbstract::readChain(const TPolygon3D&, bool, bool, bool&);
template bool TImportOutlineAbstract::readChain(const TPolyline3D&, bool, bool, bool&);

template <class Point>
bool TImportOutlineAbstract::readPoint(const Point& Apoint, bool A3d, bool& Aproduced) {
    prepareImportPolygon(A3d);
    TFloat3d centre = pointOf(Apoint);
    if (!acceptPoint(centre))
        return false;
    // Only the centre passes acceptPoint; the corners are laid around the converted point, so
    // m_pointsize is a diameter in target units. With size 2 and centre (10, 20) the corners start
    // at (11, 20), and the third is (10, 21).
    const double radius = m_pointsize / 2.0;
    for (int32_t k = 0; k < POINT_CORNERS; ++k) {
        const double a = k * 2.0 * std::numbers::pi / POINT_CORNERS;
        addPoint(*m_importpolygon,
                 makeFloat3d(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z),
                 A3d);
    }
    m_importpolygon->close();
    if (finishPolygon(true))
        Aproduced = true;
    return true;
}

template bool TImportOutlineAbstract::readPoint(const TFloat2d&, bool, bool&);
template bool TImportOutlineAbstract::readPoint(const TFloat3d&, bool, bool&);

} // namespace vx
