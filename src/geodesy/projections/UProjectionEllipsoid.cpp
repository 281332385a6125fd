/*
 * Binds a projection to a datum of the catalogue and converts between geographic degrees and
 * geocentric coordinates on that datum's ellipsoid. defineDatum has to come first: it looks up the
 * datum, follows its ellipsoid name to the axes and lets calcEllipsoidConstants derive the rest.
 * calcglobalxyz and calcglobalbl then work from those stored constants alone, without going back
 * to the catalogue.
 */
#include "geodesy/projections/UProjectionEllipsoid.h"

#include <cmath>
#include <numbers>

#include "core/UXMLTag.h"
#include "geodesy/projections/UGeoKoordsServer.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TProjectionEllipsoid, TProjectionInterface)
VX_REGISTER_CLASS(TProjectionSimpleEllipsoid, TProjectionEllipsoid)

namespace {
constexpr double kRad = std::numbers::pi / 180.0;
} // namespace

void TProjectionEllipsoid::getMetadata(std::string& text) const {
    // The comma follows even when a fragment is empty, so the datum always stays the second field.
    TProjectionInterface::getMetadata(text);
    text += ',';
    text += m_datumEPSG;
}

bool TProjectionEllipsoid::isEqualDatum(const TProjectionInterface& Atarget) const {
    return getDatum() == Atarget.getDatum();
}

bool TProjectionEllipsoid::defineDatum(const std::string& AdatumId) {
    // Cleared before any lookup, so a failed redefinition cannot pass off the previous datum's
    // axes as valid.
    m_validEllipsoid = false;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    if (!server->isValid())
        return getValid();
    const TXMLTag* datum = server->getDatum(AdatumId, true);
    if (!datum)
        return getValid();
    m_datum = datum->getParam("name");
    if (const TXMLTag* epsg = datum->findChild("epsg"))
        m_datumEPSG = epsg->m_plaintext;
    m_ellipsoid = datum->getParam("ellipsoid");
    const TXMLTag* ellipsoid = server->getEllipsoid(m_ellipsoid, true);
    const TXMLTag* data = ellipsoid ? ellipsoid->findChild("data") : nullptr;
    if (data) {
        m_a = data->getParamFloat("a", 0);
        m_b = data->getParamFloat("b", 0);
        m_defaultEllipsoid = data->getParamBool("default", false);
        calcEllipsoidConstants();
        m_validEllipsoid = true;
    }
    return getValid();
}

void TProjectionEllipsoid::calcEllipsoidConstants() {
    m_f = (m_a - m_b) / m_a;
    m_c = m_a * m_a / m_b;
    // Needs m_c from the line above: b / c is b² / a², about 0.993326 for Bessel 1841, which
    // leaves 0.006674.
    m_eq1 = 1 - m_b / m_c;
    m_eq2 = m_c / m_b - 1;
}

bool TProjectionEllipsoid::calcglobalxyz(double Abb, double All, TFloat3d& point) const {
    const double phi = Abb * kRad;
    const double lambda = All * kRad;
    const double sinPhi = std::sin(phi);
    const double n = m_a / std::sqrt(1 - m_eq1 * sinPhi * sinPhi);
    point.x = n * std::cos(phi) * std::cos(lambda);
    point.y = n * std::cos(phi) * std::sin(lambda);
    // n(1 − e²) sin φ for a point at height zero. At the pole n is a² / b, so z comes out as b.
    point.z = (n - n * m_eq1) * sinPhi;
    return true;
}

bool TProjectionEllipsoid::calcglobalbl(const TFloat3d& Apoint, double& bb, double& ll) const {
    // Bowring's closed form. The two-argument arc tangents keep the longitude in its
    // quadrant west of -90° and east of 90° and give the poles without dividing by zero.
    const double p = std::hypot(Apoint.x, Apoint.y);
    const double theta = std::atan2(Apoint.z * m_a, p * m_b);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    ll = std::atan2(Apoint.y, Apoint.x) / kRad;
    bb = std::atan2(Apoint.z + m_eq2 * m_b * s * s * s, p - m_eq1 * m_a * c * c * c) / kRad;
    return true;
}

} // namespace vx
