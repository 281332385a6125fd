#include "geodesy/projections/UProjectionMercator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_CLASS(TProjectionMercator, TProjectionMap)

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kZoneFactor = 1000000.0;

// Rounds halves to even; 0 for what no 32-bit zone number can be (non-finite or huge).
int32_t roundToZone(double Ax) {
    const double r = std::nearbyint(Ax);
    if (!(std::fabs(r) <= std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(r);
}

} // namespace

void TMeridianArc::define(double Ac, double Aeq2) {
    const double e2 = Aeq2;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    const double e8 = e6 * e2;
    const double e10 = e8 * e2;
    m_c = Ac;
    m_E0 =
        1 - 3.0 / 4 * e2 + 45.0 / 64 * e4 - 175.0 / 256 * e6 + 11025.0 / 16384 * e8 - 43659.0 / 65536 * e10;
    m_E2 = -3.0 / 8 * e2 + 15.0 / 32 * e4 - 525.0 / 1024 * e6 + 2205.0 / 4096 * e8 - 72765.0 / 131072 * e10;
    m_E4 = 15.0 / 256 * e4 - 105.0 / 1024 * e6 + 2205.0 / 16384 * e8 - 10395.0 / 65536 * e10;
    m_E6 = -35.0 / 3072 * e6 + 105.0 / 4096 * e8 - 10395.0 / 262144 * e10;
    m_E8 = 315.0 / 131072 * e8 - 3465.0 / 524288 * e10;
    m_E10 = -693.0 / 1310720 * e10;
}

double TMeridianArc::at(double Aphi, double AsinPhi, double AcosPhi) const {
    // The sines of 2φ … 10φ by Clenshaw's recurrence on cos 2φ, so the arc costs no
    // trigonometric call beyond the sine and cosine that the callers have already.
    const double sin2 = 2 * AsinPhi * AcosPhi;
    const double twoCos2 = 2 * (1 - 2 * AsinPhi * AsinPhi);
    double b5 = m_E10;
    double b4 = m_E8 + twoCos2 * b5;
    double b3 = m_E6 + twoCos2 * b4 - b5;
    double b2 = m_E4 + twoCos2 * b3 - b4;
    double b1 = m_E2 + twoCos2 * b2 - b3;
    return m_c * (m_E0 * Aphi + b1 * sin2);
}

void TProjectionMercator::calcEllipsoidConstants() {
    TProjectionEllipsoid::calcEllipsoidConstants();
    m_arc.define(m_c, m_eq2);
    // Krüger's coefficients in the third flattening n, to the sixth power.
    const double n = (m_a - m_b) / (m_a + m_b);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    m_e = std::sqrt(m_eq1);
    m_A = m_a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
    m_alpha[0] =
        n / 2 - 2.0 / 3 * n2 + 5.0 / 16 * n3 + 41.0 / 180 * n4 - 127.0 / 288 * n5 + 7891.0 / 37800 * n6;
    m_alpha[1] =
        13.0 / 48 * n2 - 3.0 / 5 * n3 + 557.0 / 1440 * n4 + 281.0 / 630 * n5 - 1983433.0 / 1935360 * n6;
    m_alpha[2] = 61.0 / 240 * n3 - 103.0 / 140 * n4 + 15061.0 / 26880 * n5 + 167603.0 / 181440 * n6;
    m_alpha[3] = 49561.0 / 161280 * n4 - 179.0 / 168 * n5 + 6601661.0 / 7257600 * n6;
    m_alpha[4] = 34729.0 / 80640 * n5 - 3418889.0 / 1995840 * n6;
    m_alpha[5] = 212378941.0 / 319334400 * n6;
    m_beta[0] =
        n / 2 - 2.0 / 3 * n2 + 37.0 / 96 * n3 - 1.0 / 360 * n4 - 81.0 / 512 * n5 + 96199.0 / 604800 * n6;
    m_beta[1] = n2 / 48 + n3 / 15 - 437.0 / 1440 * n4 + 46.0 / 105 * n5 - 1118711.0 / 3870720 * n6;
    m_beta[2] = 17.0 / 480 * n3 - 37.0 / 840 * n4 - 209.0 / 4480 * n5 + 5569.0 / 90720 * n6;
    m_beta[3] = 4397.0 / 161280 * n4 - 11.0 / 504 * n5 - 830251.0 / 7257600 * n6;
    m_beta[4] = 4583.0 / 161280 * n5 - 108847.0 / 3991680 * n6;
    m_beta[5] = 20648693.0 / 638668800 * n6;
}

bool TProjectionMercator::defineProjection(const std::string& AdatumId, const std::string& AprojectionId,
                                           double Alh, double Abh, bool AuserLB) {
    const TXMLTag* projection = beginDefinition(AdatumId, AprojectionId);
    if (!projection)
        return getValid();
    m_Mh = projection->getParamFloat("mh", 0);
    m_Dm = projection->getParamFloat("dm", 0);
    m_kr = projection->getParamFloat("kr", 0);
    m_kh = projection->getParamFloat("kh", 0);
    m_lh0 = projection->getParamFloat("lh0", 0);
    m_bh0 = projection->getParamFloat("bh0", 0);
    m_kz0 = projection->getParamFloat("kz0", 0);
    m_lh = AuserLB ? Alh : m_lh0;
    m_bh = AuserLB ? Abh : m_bh0;
    m_G0 = m_arc.at(m_bh * kRad);
    m_refnumber = projection->getParamBool("kz", false);
    m_validProjection = true;
    return getValid();
}

void TProjectionMercator::getMetadata(std::string& text) const {
    TProjectionMap::getMetadata(text);
    if (text.find("$LH$") != std::string::npos)
        replaceText(text, "$LH$", floatToStr(m_lh, 8));
    if (text.find("$ZONE$") != std::string::npos)
        replaceText(text, "$ZONE$", int32ToStr(getZoneLH(m_lh)));
}

bool TProjectionMercator::isEqualProjection(const TProjectionInterface& Atarget) const {
    const auto* other = dynamic_cast<const TProjectionMercator*>(&Atarget);
    if (!other)
        return false;
    auto same = [](double Aa, double Ab) { return std::fabs(Aa - Ab) < 1e-8; };
    return same(m_lh, other->m_lh) && same(m_bh, other->m_bh) && same(m_Mh, other->m_Mh) &&
           same(m_Dm, other->m_Dm) && same(m_kr, other->m_kr) && same(m_kh, other->m_kh) &&
           same(m_kz0, other->m_kz0) && same(m_lh0, other->m_lh0) && same(m_bh0, other->m_bh0);
}

bool TProjectionMercator::isEqualKZ(const TProjectionInterface& Atarget) const {
    const auto* other = dynamic_cast<const TProjectionMercator*>(&Atarget);
    return !other || other->m_refnumber == m_refnumber;
}

double TProjectionMercator::getLH(double All) const {
    if (m_Dm == 0)
        return m_lh0;
    return m_lh0 + std::nearbyint((All - m_lh0) / m_Dm) * m_Dm;
}

double TProjectionMercator::getLH(int32_t Azone) const {
    return Azone * m_Dm - m_kz0;
}

int32_t TProjectionMercator::getZone(double Ax) const {
    return roundToZone((Ax - m_kr) / kZoneFactor);
}

int32_t TProjectionMercator::getZoneLH(double Alh) const {
    return m_Dm == 0 ? 0 : roundToZone((Alh + m_kz0) / m_Dm);
}

double TProjectionMercator::prefixOffset() const {
    if (m_Dm == 0)
        return 0;
    return std::trunc((getLH(m_lh) + m_kz0) / m_Dm) * kZoneFactor;
}

bool TProjectionMercator::calcKZ(double& xx, bool Adelete) const {
    if (!m_refnumber)
        return true;
    if (!Adelete) {
        xx += prefixOffset();
    } else if (std::fabs(xx) > kZoneFactor) {
        xx -= prefixOffset();
    } else if (TProcessLogInterface* log = TGeoKoordsServer::getProcessLog()) {
        // Taken as it stands: a point near the central meridian keeps its place instead
        // of being thrown a whole zone away.
        log->addWarning(resourceText(TEXT_MISSING_ZONE, {floatToStr(xx, 8)}));
    }
    return true;
}

double TProjectionMercator::conformalTan(double Atau) const {
    const double sigma = std::sinh(m_e * std::atanh(m_e * Atau / std::hypot(1.0, Atau)));
    return Atau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, Atau);
}

double TProjectionMercator::geographicTan(double AtauConformal) const {
    // Newton's method on conformalTan, whose slope is known in closed form.
    const double e2m = 1 - m_eq1;
    double tau = AtauConformal / e2m;
    for (int32_t step = 0; step < MAX_LATITUDE_STEPS; ++step) {
        const double taup = conformalTan(tau);
        const double delta = (AtauConformal - taup) * (1 + e2m * tau * tau) /
                             (e2m * std::hypot(1.0, tau) * std::hypot(1.0, taup));
        tau += delta;
        if (!(std::fabs(delta) >= 1e-14 * std::max(1.0, std::fabs(tau))))
            break;
    }
    return tau;
}

namespace {

// Clenshaw's sum of Acoefficients[j]·sin(2(j+1)ζ) for complex ζ: the real part carries the
// northing term, the imaginary part the easting term.
std::complex<double> kruegerSum(const double (&Acoefficients)[6], std::complex<double> Azeta) {
    const std::complex<double> twoCos = 2.0 * std::cos(2.0 * Azeta);
    std::complex<double> b1 = 0, b2 = 0;
    for (int j = 5; j >= 0; --j) {
        const std::complex<double> b0 = twoCos * b1 - b2 + Acoefficients[j];
        b2 = b1;
        b1 = b0;
    }
    return b1 * std::sin(2.0 * Azeta);
}

} // namespace

bool TProjectionMercator::calcxy(double Abb, double All, TFloat2d& point) const {
    if (!isGeographicPoint(Abb, All))
        return false;
    const double lambda = (All - m_lh) * kRad;
    const double cosLambda = std::cos(lambda);
    // The far side of the globe (more than 90° from the meridian) is never wanted.
    if (cosLambda < 0)
        return false;
    // Onto the conformal sphere, then the sphere's transverse Mercator.
    const double taup = conformalTan(std::tan(Abb * kRad));
    const std::complex<double> sphere(std::atan2(taup, cosLambda),
                                      std::asinh(std::sin(lambda) / std::hypot(taup, cosLambda)));
    if (!(std::fabs(sphere.imag()) <= MAX_MERIDIAN_DISTANCE))
        return false;
    const std::complex<double> plane = sphere + kruegerSum(m_alpha, sphere);
    double x = m_A * plane.imag() * m_Mh;
    calcKZ(x, false);
    point.x = x + m_kr;
    point.y = (m_A * plane.real() - m_G0) * m_Mh + m_kh;
    return true;
}

bool TProjectionMercator::calcbl(double Ax, double Ay, double& bb, double& ll) const {
    double x = Ax - m_kr;
    calcKZ(x, true);
    const std::complex<double> plane(((Ay - m_kh) / m_Mh + m_G0) / m_A, x / m_Mh / m_A);
    // Northings beyond the poles belong to no point on this side of the globe.
    if (!(std::fabs(plane.imag()) <= MAX_MERIDIAN_DISTANCE) ||
        !(std::fabs(plane.real()) <= std::numbers::pi / 2 * (1 + 1e-12)))
        return false;
    const std::complex<double> sphere = plane - kruegerSum(m_beta, plane);
    const double s = std::sinh(sphere.imag());
    const double c = std::cos(sphere.real());
    const double tau = geographicTan(std::sin(sphere.real()) / std::hypot(s, c));
    bb = std::atan(tau) / kRad;
    ll = m_lh + std::atan2(s, c) / kRad;
    return std::fabs(bb) < 361 && std::fabs(ll) < 361;
}

} // namespace vx
