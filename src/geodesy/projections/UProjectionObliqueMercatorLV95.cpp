/*
 * Converts between geographic coordinates and the Swiss plane in three stages: ellipsoid to
 * sphere, a rotation of the sphere, then Mercator. defineProjection derives the sphere's constants
 * once and must succeed before calcxy or calcbl is used, as both only read them. calcbl runs the
 * stages backwards and needs an iteration for the last one, because the ellipsoidal latitude has
 * no closed formula. Angles are held in radians inside and exchanged in degrees.
 */
#include "geodesy/projections/UProjectionObliqueMercatorLV95.h"

#include <cmath>
#include <numbers>

#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_CLASS(TProjectionObliqueMercatorLV95, TProjectionMap)

namespace {
constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kQuarter = std::numbers::pi / 4;

// Isometric latitude on a sphere: 0 at the equator, growing without bound towards the poles. Its
// inverse is 2 atan(exp(x)) − π/2, the form used in both conversions.
double lnTanHalf(double Aphi) {
    return std::log(std::tan(kQuarter + Aphi / 2));
}
} // namespace

double TProjectionObliqueMercatorLV95::isometric(double Aphi) const {
    const double e = std::sqrt(m_eq1);
    const double es = e * std::sin(Aphi);
    return lnTanHalf(Aphi) - e / 2 * std::log((1 + es) / (1 - es));
}

bool TProjectionObliqueMercatorLV95::defineProjection(const std::string& AdatumId,
                                                      const std::string& AprojectionId, double Alh,
                                                      double Abh, bool AuserLB) {
    const TXMLTag* projection = beginDefinition(AdatumId, AprojectionId);
    if (!projection)
        return getValid();
    // Only the origin can come from the caller; false easting and northing are always the
    // catalogue's.
    m_l0 = (AuserLB ? Alh : projection->getParamFloat("l0", 0)) * kRad;
    m_b0 = (AuserLB ? Abh : projection->getParamFloat("b0", 0)) * kRad;
    m_kr = projection->getParamFloat("kr", 0);
    m_kh = projection->getParamFloat("kh", 0);

    const double sinB0 = std::sin(m_b0);
    const double cosB0 = std::cos(m_b0);
    // The order matters: m_bb0 needs m_alpha, and m_K needs both. The radius is the geometric mean
    // of the two radii of curvature at the origin. For a squared eccentricity of 0.0067 and
    // latitude 47°, m_alpha is about 1.0007.
    m_R = m_a * std::sqrt(1 - m_eq1) / (1 - m_eq1 * sinB0 * sinB0);
    m_alpha = std::sqrt(1 + m_eq1 / (1 - m_eq1) * cosB0 * cosB0 * cosB0 * cosB0);
    m_bb0 = std::asin(sinB0 / m_alpha);
    // Chosen so that latitude m_b0 lands exactly on m_bb0, which makes the origin map to the false
    // easting and northing.
    m_K = lnTanHalf(m_bb0) - m_alpha * isometric(m_b0);
    m_validProjection = true;
    return getValid();
}

bool TProjectionObliqueMercatorLV95::isEqualProjection(const TProjectionInterface& Atarget) const {
    const auto* other = dynamic_cast<const TProjectionObliqueMercatorLV95*>(&Atarget);
    // The origin is compared in radians, where 1e-8 is about 6 cm on the ground, and the false
    // coordinates in metres.
    auto same = [](double Aa, double Ab) { return std::fabs(Aa - Ab) < 1e-8; };
    return other && same(m_b0, other->m_b0) && same(m_l0, other->m_l0) && same(m_kr, other->m_kr) &&
           same(m_kh, other->m_kh);
}

bool TProjectionObliqueMercatorLV95::calcxy(double Abb, double All, TFloat2d& point) const {
    if (!isGeographicPoint(Abb, All))
        return false;
    const double phi = Abb * kRad;
    const double lambda = All * kRad;
    // Onto the sphere.
    const double b = 2 * std::atan(std::exp(m_alpha * isometric(phi) + m_K)) - std::numbers::pi / 2;
    const double l = m_alpha * (lambda - m_l0);
    // Rotated so that the origin lies on the equator.
    const double sinBb0 = std::sin(m_bb0);
    const double cosBb0 = std::cos(m_bb0);
    // At the origin b equals m_bb0 and l is 0, so both rotated angles become 0.
    const double bq = std::asin(cosBb0 * std::sin(b) - sinBb0 * std::cos(b) * std::cos(l));
    const double lq = std::atan(std::sin(l) / (sinBb0 * std::tan(b) + cosBb0 * std::cos(l)));
    const double sinBq = std::sin(bq);
    point.x = m_R * lq + m_kr;
    // Equals m_R times lnTanHalf(bq), written with the sine already at hand.
    point.y = m_R / 2 * std::log((1 + sinBq) / (1 - sinBq)) + m_kh;
    // The poles of the oblique system lie at infinity.
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool TProjectionObliqueMercatorLV95::calcbl(double Ax, double Ay, double& bb, double& ll) const {
    const double lq = (Ax - m_kr) / m_R;
    // Undoes the Mercator northing; the next lines turn the sphere back with the opposite sign on
    // sinBb0.
    const double bq = 2 * std::atan(std::exp((Ay - m_kh) / m_R)) - std::numbers::pi / 2;
    const double sinBb0 = std::sin(m_bb0);
    const double cosBb0 = std::cos(m_bb0);
    const double l = std::atan(std::sin(lq) / (cosBb0 * std::cos(lq) - sinBb0 * std::tan(bq)));
    const double b = std::asin(cosBb0 * std::sin(bq) + sinBb0 * std::cos(bq) * std::cos(lq));

    const double e = std::sqrt(m_eq1);
    // The point's isometric latitude on the ellipsoid. The loop looks for the latitude that has
    // this value, starting from the spherical one, which is already close.
    const double sphere = (lnTanHalf(b) - m_K) / m_alpha;
    double phi = b;
    double next = phi;
    for (int32_t step = 0; step < MAX_LATITUDE_STEPS; ++step) {
        const double es = e * std::sin(phi);
        next = 2 * std::atan(std::exp(sphere + e / 2 * std::log((1 + es) / (1 - es)))) - std::numbers::pi / 2;
        // With NaN this stays false, so the loop runs to its step limit and then ends.
        const bool done = std::fabs(phi - next) < LATITUDE_TOLERANCE;
        phi = next;
        if (done)
            break;
    }
    bb = next / kRad;
    ll = (m_l0 + l / m_alpha) / kRad;
    return true;
}

} // namespace vx
