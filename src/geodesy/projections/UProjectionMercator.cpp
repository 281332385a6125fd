#include "geodesy/projections/UProjectionMercator.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "geodesy/projections/UGeoKoordsServer.h"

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
        log->addWarning(TGeoKoordsServer::getText(TEXT_MISSING_ZONE, {floatToStr(xx, 8)}));
    }
    return true;
}

bool TProjectionMercator::calcxy(double Abb, double All, TFloat2d& point) const {
    const double phi = Abb * kRad;
    const double l = (All - m_lh) * kRad;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double t = sinPhi / cosPhi;
    const double t2 = t * t;
    const double t4 = t2 * t2;
    const double t6 = t4 * t2;
    const double eta2 = m_eq2 * cosPhi * cosPhi;
    const double n = m_c / std::sqrt(1 + eta2);
    const double lc = l * cosPhi;
    const double L = lc * lc;

    double x = n * lc *
               (1 + L / 6 *
                        ((1 - t2 + eta2) + L / 20 *
                                               ((5 - 18 * t2 + t4 + eta2 * (14 - 58 * t2)) +
                                                L / 42 * (61 - 479 * t2 + 179 * t4 - t6)))) *
               m_Mh;
    calcKZ(x, false);
    const double y =
        m_arc.at(phi, sinPhi, cosPhi) + n * sinPhi * l * lc / 2 *
                                            (1 + L / 12 *
                                                     ((5 - t2 + 9 * eta2 + 4 * eta2 * eta2) +
                                                      L / 30 *
                                                          ((61 - 58 * t2 + t4 + eta2 * (270 - 330 * t2)) +
                                                           L / 56 * (1385 - 3111 * t2 + 543 * t4 - t6))));
    point.x = x + m_kr;
    point.y = (y - m_G0) * m_Mh + m_kh;
    return true;
}

bool TProjectionMercator::calcbl(double Ax, double Ay, double& bb, double& ll) const {
    double x = Ax - m_kr;
    calcKZ(x, true);
    x /= m_Mh;

    // Footpoint: the latitude whose meridian arc is the target arc, by Newton steps.
    const double arc = (Ay - m_kh + m_G0) / m_Mh;
    double phi = arc / m_a;
    for (int32_t step = 0; step < MAX_FOOTPOINT_STEPS; ++step) {
        const double s = std::sin(phi);
        const double c = std::cos(phi);
        const double delta = arc - m_arc.at(phi, s, c);
        const double v = std::sqrt(1 + m_eq2 * c * c);
        phi += delta * v * v * v / m_c;
        if (std::fabs(delta) < 1e-7)
            break;
    }

    const double cosPhi = std::cos(phi);
    const double eta2 = m_eq2 * cosPhi * cosPhi;
    const double eta4 = eta2 * eta2;
    const double v = std::sqrt(1 + eta2);
    const double n = m_c / v;
    const double t = std::tan(phi);
    const double t2 = t * t;
    const double t4 = t2 * t2;
    const double t6 = t4 * t2;
    const double q = x * x / (n * n);

    const double r = n * t * q / 2 *
                     (1 - q / 12 *
                              ((5 + 3 * t2 + eta2 - 9 * t2 * eta2 - 4 * eta4) -
                               q / 30 *
                                   ((61 + 90 * t2 + 46 * eta2 + 45 * t4 - 252 * t2 * eta2) -
                                    q / 56 * (1385 + 3633 * t2 + 4095 * t4 + 1574 * t6))));
    bb = (phi - r / (m_c / (v * v * v))) / kRad;
    ll = m_lh + (x / n *
                 (1 - q / 6 *
                          ((1 + 2 * t2 + eta2) - q / 20 *
                                                     ((5 + 28 * t2 + 24 * t4 + 6 * eta2 + 8 * t2 * eta2) -
                                                      q / 42 * (61 + 662 * t2 + 1320 * t4 + 720 * t6)))) /
                 cosPhi) /
                    kRad;
    return std::fabs(bb) < 361 && std::fabs(ll) < 361;
}

} // namespace vx
