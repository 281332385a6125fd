#pragma once

#include <cstdint>
#include <string>

#include "geodesy/projections/UProjectionMap.h"
#include "geodesy/projections/UProjectionMercator.h"

namespace vx {

// Cassini-Soldner, the projection of old cadastral systems: transverse cylindrical and
// equidistant along the central meridian, defined around one origin point. Without zones.
class TProjectionSoldner : public TProjectionMap {
    VX_CLASS(TProjectionSoldner)
public:
    // Going back, the series result is corrected by the forward projection at most this
    // often, until it misses the plane point by less than REFINE_TOLERANCE metres. Two
    // steps reach micrometres; the bound ends the loop for non-finite input.
    static constexpr int32_t MAX_REFINE_STEPS = 4;
    static constexpr double REFINE_TOLERANCE = 1e-6;

    double m_n = 0; // third flattening
    TMeridianArc m_arc;
    double m_l0 = 0; // central meridian, degrees
    double m_b0 = 0; // latitude of origin, degrees
    double m_kr = 0; // false easting
    double m_kh = 0; // false northing
    double m_gb = 0; // meridian arc at m_b0

    bool defineProjection(const std::string& AdatumId, const std::string& AprojectionId, double Alh,
                          double Abh, bool AuserLB) override;
    bool isEqualProjection(const TProjectionInterface& Atarget) const override;
    bool isEqualKZ(const TProjectionInterface&) const override { return false; }
    bool calcKZ(double&, bool) const override { return false; }
    bool calcxy(double Abb, double All, TFloat2d& point) const override;
    bool calcbl(double Ax, double Ay, double& bb, double& ll) const override;
    void calcEllipsoidConstants() override;
};

} // namespace vx
