#pragma once

#include <cstdint>
#include <string>

#include "geodesy/projections/UProjectionMap.h"

namespace vx {

// The Swiss oblique conformal cylindrical projection: the ellipsoid is mapped conformally
// onto a sphere touching it at the origin, the sphere rotated so that the origin lies on
// its equator, and the result projected by an equatorial Mercator. Without zones.
class TProjectionObliqueMercatorLV95 : public TProjectionMap {
    VX_CLASS(TProjectionObliqueMercatorLV95)
public:
    // The ellipsoidal latitude is refined at most this often when going back; finite input
    // needs three or four steps, the bound only ends the loop for non-finite input.
    static constexpr int32_t MAX_LATITUDE_STEPS = 50;
    // The iteration stops when a step moves the latitude by less than this (radians). Each
    // step shrinks the error about 150-fold, so the error left is far below the step: 1e-12
    // keeps a round trip through the plane within a few micrometres, where 1e-8 would leave
    // up to half a millimetre.
    static constexpr double LATITUDE_TOLERANCE = 1e-12;

    double m_R = 0;     // radius of the projection sphere
    double m_alpha = 0; // ratio of sphere to ellipsoid longitudes
    double m_bb0 = 0;   // latitude of the origin on the sphere, radians
    double m_K = 0;     // constant of the latitude mapping
    double m_b0 = 0;    // latitude of the origin, radians
    double m_l0 = 0;    // longitude of the origin, radians
    double m_kr = 0;    // false easting
    double m_kh = 0;    // false northing

    bool defineProjection(const std::string& AdatumId, const std::string& AprojectionId, double Alh,
                          double Abh, bool AuserLB) override;
    bool isEqualProjection(const TProjectionInterface& Atarget) const override;
    bool isEqualKZ(const TProjectionInterface&) const override { return false; }
    bool calcKZ(double&, bool) const override { return false; }
    bool calcxy(double Abb, double All, TFloat2d& point) const override;
    bool calcbl(double Ax, double Ay, double& bb, double& ll) const override;

private:
    // ln tan(π/4 + φ/2) less the eccentricity term: the ellipsoid's isometric latitude.
    double isometric(double Aphi) const;
};

} // namespace vx
