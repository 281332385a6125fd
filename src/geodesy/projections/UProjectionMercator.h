#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "geodesy/projections/UProjectionMap.h"

namespace vx {

// The length of the meridian arc from the equator as a series in the second eccentricity,
// with the coefficients computed once per ellipsoid.
struct TMeridianArc {
    double m_E0 = 0, m_E2 = 0, m_E4 = 0, m_E6 = 0, m_E8 = 0, m_E10 = 0;
    double m_c = 0; // polar radius of curvature

    void define(double Ac, double Aeq2);
    // The arc to latitude Aphi (radians) in metres.
    double at(double Aphi) const { return at(Aphi, std::sin(Aphi), std::cos(Aphi)); }
    // The same when the sine and cosine of Aphi are known already.
    double at(double Aphi, double AsinPhi, double AcosPhi) const;
};

// Transverse Mercator with zones: Gauss-Krüger grids and UTM variants differ only in the
// catalogue's parameters (scale on the central meridian, zone width and numbering, false
// easting and northing, whether eastings carry the zone number times 1,000,000 in front).
// Converts with Krüger's series in the third flattening to sixth order over the conformal
// sphere, and between latitude and conformal latitude with series of the same order, which
// stays within nanometres of the exact mapping up to about 3,900 km from the central
// meridian (some 33° of longitude at the equator). The classic Gauss-Krüger
// series would lose centimetres beyond 6° and metres beyond 10°; points farther out than
// the series holds are refused rather than converted badly.
class TProjectionMercator : public TProjectionMap {
    VX_CLASS(TProjectionMercator)
public:
    // The largest distance from the central meridian that is converted, as a fraction of
    // the rectifying radius (0.61 is about 3,900 km).
    static constexpr double MAX_MERIDIAN_DISTANCE = 0.61;

    TMeridianArc m_arc;
    double m_lh = 0;          // central meridian, degrees
    double m_bh = 0;          // latitude of origin, degrees
    bool m_refnumber = false; // eastings carry the zone prefix
    double m_Mh = 0;          // scale on the central meridian
    double m_Dm = 0;          // zone width, degrees
    double m_kr = 0;          // false easting
    double m_kh = 0;          // false northing
    double m_lh0 = 0;         // default central meridian; zone meridians lie m_Dm apart from it
    double m_bh0 = 0;         // default latitude of origin
    double m_kz0 = 0;         // zone number = (central meridian + m_kz0) / m_Dm
    double m_G0 = 0;          // meridian arc at m_bh

    // The projection's fragment may hold "$LH$" and "$ZONE$": they become the central
    // meridian and its zone number.
    void getMetadata(std::string& text) const override;
    bool defineProjection(const std::string& AdatumId, const std::string& AprojectionId, double Alh,
                          double Abh, bool AuserLB) override;
    bool isEqualProjection(const TProjectionInterface& Atarget) const override;
    bool isEqualKZ(const TProjectionInterface& Atarget) const override;
    bool calcKZ(double& xx, bool Adelete) const override;
    bool calcxy(double Abb, double All, TFloat2d& point) const override;
    bool calcbl(double Ax, double Ay, double& bb, double& ll) const override;
    void calcEllipsoidConstants() override;

    // The zone meridian nearest to longitude All.
    double getLH(double All) const;
    // The central meridian of zone Azone.
    double getLH(int32_t Azone) const;
    // The zone number carried by an easting.
    int32_t getZone(double Ax) const;
    // The zone number of a central meridian.
    int32_t getZoneLH(double Alh) const;

private:
    double m_A = 0;                // rectifying radius: the meridian quadrant is m_A·π/2
    double m_alpha[6] = {};        // conformal sphere to the plane
    double m_beta[6] = {};         // the plane back to the conformal sphere
    double m_toConformal[6] = {};  // latitude to conformal latitude
    double m_toGeographic[6] = {}; // conformal latitude to latitude
    double m_prefix = 0;           // what the zone prefix adds to eastings, from prefixOffset

    // The zone whose number the eastings carry: that of the zone meridian nearest to m_lh.
    double prefixOffset() const;
};

} // namespace vx
