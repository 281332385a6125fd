/*
 * Converts between geographic coordinates and a Cassini-Soldner plane by power series in the
 * distance from the central meridian. calcEllipsoidConstants prepares the meridian arc, which
 * defineProjection needs for the arc at the origin, and both conversions measure northings from
 * that arc. calcbl takes a first result from its own series and then calls calcxy to correct it,
 * so a change to calcxy also moves the inverse.
 */
#include "geodesy/projections/UProjectionSoldner.h"

#include <cmath>
#include <numbers>

#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_CLASS(TProjectionSoldner, TProjectionMap)

namespace {
constexpr double kRad = std::numbers::pi / 180.0;
} // namespace

void TProjectionSoldner::calcEllipsoidConstants() {
    // Must come first, because the lines below read the ellipsoid's constants.
    TProjectionEllipsoid::calcEllipsoidConstants();
    m_arc.define(m_c, m_eq2);
    // About half the flattening: 1/299 gives roughly 0.0017. The powers of it in calcbl therefore
    // fade quickly.
    m_n = (m_a - m_b) / (m_a + m_b);
}

bool TProjectionSoldner::defineProjection(const std::string& AdatumId, const std::string& AprojectionId,
                                          double Alh, double Abh, bool AuserLB) {
    const TXMLTag* projection = beginDefinition(AdatumId, AprojectionId);
    if (!projection)
        return getValid();
    // The origin stays in degrees and is converted where it is used.
    m_l0 = AuserLB ? Alh : projection->getParamFloat("l0", 0);
    m_b0 = AuserLB ? Abh : projection->getParamFloat("b0", 0);
    m_kr = projection->getParamFloat("kr", 0);
    m_kh = projection->getParamFloat("kh", 0);
    // Computed once here, since both conversions subtract or add it.
    m_gb = m_arc.at(m_b0 * kRad);
    m_validProjection = true;
    return getValid();
}

bool TProjectionSoldner::isEqualProjection(const TProjectionInterface& Atarget) const {
    const auto* other = dynamic_cast<const TProjectionSoldner*>(&Atarget);
    // For the angles, 1e-8 degrees is about a millimetre on the ground.
    auto same = [](double Aa, double Ab) { return std::fabs(Aa - Ab) < 1e-8; };
    return other && same(m_l0, other->m_l0) && same(m_b0, other->m_b0) && same(m_kr, other->m_kr) &&
           same(m_kh, other->m_kh);
}

bool TProjectionSoldner::calcxy(double Abb, double All, TFloat2d& point) const {
    if (!isGeographicPoint(Abb, All))
        return false;
    const double phi = Abb * kRad;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double tanPhi = sinPhi / cosPhi;
    // Longitude difference scaled by the parallel, in radians. On the central meridian it is 0, so
    // x is the false easting and y the plain arc difference; that is what keeps distances true
    // there.
    const double a = (All - m_l0) * kRad * cosPhi;
    const double a2 = a * a;
    const double t = tanPhi * tanPhi;
    const double c = m_eq2 * cosPhi * cosPhi;
    const double n = m_a / std::sqrt(1 - m_eq1 * sinPhi * sinPhi);
    point.x = m_kr + n * a * (1 - t * a2 / 6 - (8 - t + 8 * c) * t * a2 * a2 / 120);
    point.y =
        m_kh + m_arc.at(phi, sinPhi, cosPhi) - m_gb + n * tanPhi * a2 * (0.5 + (5 - t + 6 * c) * a2 / 24);
    // At the poles the series has no value.
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool TProjectionSoldner::calcbl(double Ax, double Ay, double& bb, double& ll) const {
    const double n = m_n;
    const double n2 = n * n;
    // Arc length from the equator divided by the mean meridian radius: the latitude the point
    // would have if the meridian were a circle.
    const double mu = (m_gb + Ay - m_kh) * (1 + n) / (m_a * (1 + n2 / 4 + n2 * n2 / 64));
    // Footpoint latitude, where the central meridian has the same northing. The sine terms turn
    // the evenly spaced angle into a true latitude.
    const double phi1 = mu + 1.5 * (n - 0.5625 * n2 * n) * std::sin(2 * mu) + 1.3125 * n2 * std::sin(4 * mu) +
                        1.5729166666666667 * n2 * n * std::sin(6 * mu);
    const double sinPhi = std::sin(phi1);
    const double cosPhi = std::cos(phi1);
    const double t = sinPhi / cosPhi;
    const double t1 = t * t;
    const double n1 = m_a / std::sqrt(1 - m_eq1 * sinPhi * sinPhi);
    const double c1 = m_eq2 * cosPhi * cosPhi;
    const double x = Ax - m_kr;
    const double d = x / n1;
    const double d2 = d * d;
    // N1/M1, the ratio of the two radii of curvature at the footpoint, is 1 + e'²cos²φ1.
    bb = (phi1 - (1 + c1) * t * (d2 / 2 - (1 + 3 * t1 + c1 - 9 * t1 * c1) * d2 * d2 / 24)) / kRad;
    ll = m_l0 + (d - t1 * d2 * d / 3 + t1 * (1 + 3 * t1) * d2 * d2 * d / 15) / cosPhi / kRad;

    // The series leaves up to a millimetre at 60 km from the origin. Correct the latitude
    // and longitude by what the forward projection still misses, along the meridian and the
    // parallel; each step shrinks the miss about a hundredfold.
    for (int32_t step = 0; step < MAX_REFINE_STEPS; ++step) {
        TFloat2d at{};
        calcxy(bb, ll, at);
        const double dx = Ax - at.x;
        const double dy = Ay - at.y;
        // Written as a negation so that NaN also leaves the loop; a plain test for smaller would
        // let it run on.
        if (!(std::fabs(dx) + std::fabs(dy) >= REFINE_TOLERANCE))
            break;
        const double phi = bb * kRad;
        // The radii of curvature at the current latitude turn metres into angles: along the
        // meridian for the latitude, along the parallel, shorter by cos φ, for the longitude. A
        // miss of 1 mm north moves the latitude by about 9e-9 degrees.
        const double w = 1 - m_eq1 * std::sin(phi) * std::sin(phi);
        const double normal = m_a / std::sqrt(w);
        const double meridian = normal * (1 - m_eq1) / w;
        bb += dy / meridian / kRad;
        ll += dx / (normal * std::cos(phi)) / kRad;
    }
    return true;
}

} // namespace vx
