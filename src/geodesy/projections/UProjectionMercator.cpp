#include "geodesy/projections/UProjectionMercator.h"

#include <algorithm>
#include <cmath>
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
    // The conformal latitude χ and the latitude φ in each other's terms, as sums of
    // sin 2kφ and sin 2kχ; the first term left out is of order n^7 (below 1e-18 radians).
    m_toConformal[0] =
        -2 * n + 2.0 / 3 * n2 + 4.0 / 3 * n3 - 82.0 / 45 * n4 + 32.0 / 45 * n5 + 4642.0 / 4725 * n6;
    m_toConformal[1] = 5.0 / 3 * n2 - 16.0 / 15 * n3 - 13.0 / 9 * n4 + 904.0 / 315 * n5 - 1522.0 / 945 * n6;
    m_toConformal[2] = -26.0 / 15 * n3 + 34.0 / 21 * n4 + 8.0 / 5 * n5 - 12686.0 / 2835 * n6;
    m_toConformal[3] = 1237.0 / 630 * n4 - 12.0 / 5 * n5 - 24832.0 / 14175 * n6;
    m_toConformal[4] = -734.0 / 315 * n5 + 109598.0 / 31185 * n6;
    m_toConformal[5] = 444337.0 / 155925 * n6;
    m_toGeographic[0] = 2 * n - 2.0 / 3 * n2 - 2 * n3 + 116.0 / 45 * n4 + 26.0 / 45 * n5 - 2854.0 / 675 * n6;
    m_toGeographic[1] = 7.0 / 3 * n2 - 8.0 / 5 * n3 - 227.0 / 45 * n4 + 2704.0 / 315 * n5 + 2323.0 / 945 * n6;
    m_toGeographic[2] = 56.0 / 15 * n3 - 136.0 / 35 * n4 - 1262.0 / 105 * n5 + 73814.0 / 2835 * n6;
    m_toGeographic[3] = 4279.0 / 630 * n4 - 332.0 / 35 * n5 - 399572.0 / 14175 * n6;
    m_toGeographic[4] = 4174.0 / 315 * n5 - 144838.0 / 6237 * n6;
    m_toGeographic[5] = 601676.0 / 22275 * n6;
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
    m_prefix = prefixOffset();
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
        xx += m_prefix;
    } else if (std::fabs(xx) > kZoneFactor) {
        xx -= m_prefix;
    } else if (TProcessLogInterface* log = TGeoKoordsServer::getProcessLog()) {
        // Taken as it stands: a point near the central meridian keeps its place instead
        // of being thrown a whole zone away.
        log->addWarning(resourceText(TEXT_MISSING_ZONE, {floatToStr(xx, 8)}));
    }
    return true;
}

namespace {

// Clenshaw's sum of Acoefficients[j]·sin(2(j+1)x) for real x, from sin 2x and cos 2x.
double seriesSum(const double (&Acoefficients)[6], double Asin2, double Acos2) {
    const double twoCos = 2 * Acos2;
    double b1 = 0, b2 = 0;
    for (int j = 5; j >= 0; --j) {
        const double b0 = twoCos * b1 - b2 + Acoefficients[j];
        b2 = b1;
        b1 = b0;
    }
    return b1 * Asin2;
}

// The same for complex ζ = ξ + iη, from sin 2ξ, cos 2ξ, sinh 2η and cosh 2η: the real part
// carries the northing term, the imaginary part the easting term. Written out in real
// arithmetic, since the complex type's functions and products cost several times as much.
void kruegerSum(const double (&Acoefficients)[6], double Asin2, double Acos2, double Asinh2, double Acosh2,
                double& Axi, double& Aeta) {
    // 2 cos 2ζ and sin 2ζ.
    const double cr = 2 * Acos2 * Acosh2, ci = -2 * Asin2 * Asinh2;
    const double sr = Asin2 * Acosh2, si = Acos2 * Asinh2;
    double r1 = 0, i1 = 0, r2 = 0, i2 = 0;
    for (int j = 5; j >= 0; --j) {
        const double r0 = cr * r1 - ci * i1 - r2 + Acoefficients[j];
        const double i0 = cr * i1 + ci * r1 - i2;
        r2 = r1;
        i2 = i1;
        r1 = r0;
        i1 = i0;
    }
    Axi = r1 * sr - i1 * si;
    Aeta = r1 * si + i1 * sr;
}

// The sine and cosine of a small angle (below 0.01 radians, as every correction between the
// sphere and an ellipsoid of the Earth is), to full precision without a library call.
void smallSinCos(double Ax, double& sinX, double& cosX) {
    const double x2 = Ax * Ax;
    sinX = Ax * (1 - x2 / 6 * (1 - x2 / 20));
    cosX = 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30));
}

// e^x for the same small x.
double smallExp(double Ax) {
    return 1 + Ax * (1 + Ax / 2 * (1 + Ax / 3 * (1 + Ax / 4 * (1 + Ax / 5 * (1 + Ax / 6)))));
}

} // namespace

bool TProjectionMercator::calcxy(double Abb, double All, TFloat2d& point) const {
    if (!isGeographicPoint(Abb, All))
        return false;
    const double lambda = (All - m_lh) * kRad;
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    // The far side of the globe (more than 90° from the meridian) is never wanted.
    if (cosLambda < 0)
        return false;
    // Onto the conformal sphere, then the sphere's transverse Mercator (ξ, η).
    const double phi = Abb * kRad;
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    double sinDelta = 0, cosDelta = 0;
    smallSinCos(seriesSum(m_toConformal, 2 * sinPhi * cosPhi, (cosPhi - sinPhi) * (cosPhi + sinPhi)),
                sinDelta, cosDelta);
    const double sinChi = sinPhi * cosDelta + cosPhi * sinDelta;
    const double cosChi = cosPhi * cosDelta - sinPhi * sinDelta;
    // cosh η, and from it sin ξ, cos ξ and sinh η without more calls.
    const double coshEta = 1 / std::sqrt(sinChi * sinChi + cosChi * cosLambda * cosChi * cosLambda);
    const double sinhEta = sinLambda * cosChi * coshEta;
    // asinh(sinh η), its square root known already.
    const double eta = std::log1p(sinhEta * (1 + sinhEta / (1 + coshEta)));
    if (!(std::fabs(eta) <= MAX_MERIDIAN_DISTANCE))
        return false;
    const double xi = std::atan2(sinChi, cosChi * cosLambda);
    const double sinXi = sinChi * coshEta, cosXi = cosChi * cosLambda * coshEta;
    double dXi = 0, dEta = 0;
    kruegerSum(m_alpha, 2 * sinXi * cosXi, (cosXi - sinXi) * (cosXi + sinXi), 2 * sinhEta * coshEta,
               1 + 2 * sinhEta * sinhEta, dXi, dEta);
    double x = m_A * (eta + dEta) * m_Mh;
    calcKZ(x, false);
    point.x = x + m_kr;
    point.y = (m_A * (xi + dXi) - m_G0) * m_Mh + m_kh;
    return true;
}

bool TProjectionMercator::calcbl(double Ax, double Ay, double& bb, double& ll) const {
    double x = Ax - m_kr;
    calcKZ(x, true);
    const double xi = ((Ay - m_kh) / m_Mh + m_G0) / m_A, eta = x / m_Mh / m_A;
    // Northings beyond the poles belong to no point on this side of the globe.
    if (!(std::fabs(eta) <= MAX_MERIDIAN_DISTANCE) || !(std::fabs(xi) <= std::numbers::pi / 2 * (1 + 1e-12)))
        return false;
    const double sinXi = std::sin(xi), cosXi = std::cos(xi);
    const double expEta = std::exp(eta), exp2Eta = expEta * expEta;
    double dXi = 0, dEta = 0;
    kruegerSum(m_beta, 2 * sinXi * cosXi, (cosXi - sinXi) * (cosXi + sinXi), (exp2Eta - 1 / exp2Eta) / 2,
               (exp2Eta + 1 / exp2Eta) / 2, dXi, dEta);
    // Back on the conformal sphere at (ξ - dξ, η - dη), then onto the ellipsoid.
    double sinDelta = 0, cosDelta = 0;
    smallSinCos(dXi, sinDelta, cosDelta);
    const double sinSphereXi = sinXi * cosDelta - cosXi * sinDelta;
    const double cosSphereXi = cosXi * cosDelta + sinXi * sinDelta;
    const double expSphereEta = expEta * smallExp(-dEta);
    const double s = (expSphereEta - 1 / expSphereEta) / 2, coshEta = (expSphereEta + 1 / expSphereEta) / 2;
    const double h = std::sqrt(s * s + cosSphereXi * cosSphereXi);
    const double chi = std::atan2(sinSphereXi, h);
    const double sinChi = sinSphereXi / coshEta, cosChi = h / coshEta;
    const double phi =
        chi + seriesSum(m_toGeographic, 2 * sinChi * cosChi, (cosChi - sinChi) * (cosChi + sinChi));
    bb = phi / kRad;
    ll = m_lh + std::atan2(s, cosSphereXi) / kRad;
    return std::fabs(bb) < 361 && std::fabs(ll) < 361;
}

} // namespace vx
