#pragma once

#include <string>

#include "geodesy/projections/UProjectionInterface.h"

namespace vx {

// A projection bound to a geodetic datum of the catalogue: the datum's ellipsoid with its
// derived constants, and the conversions between geographic and geocentric coordinates.
// The map projections derive from it.
class TProjectionEllipsoid : public TProjectionInterface {
    VX_CLASS(TProjectionEllipsoid)
public:
    std::string m_datum;
    std::string m_datumEPSG;
    std::string m_ellipsoid;
    bool m_defaultEllipsoid = false;
    bool m_validEllipsoid = false;
    double m_a = 0;   // semi-major axis
    double m_b = 0;   // semi-minor axis
    double m_f = 0;   // flattening
    double m_c = 0;   // polar radius of curvature a²/b
    double m_eq1 = 0; // first eccentricity squared
    double m_eq2 = 0; // second eccentricity squared

    void getMetadata(std::string& text) const override;
    bool getValid() const override { return m_validEllipsoid; }
    std::string getDatum() const override { return m_datum; }
    bool isWGS84() const override { return m_defaultEllipsoid; }
    bool isEqualDatum(const TProjectionInterface& Atarget) const override;
    bool calcglobalbl(const TFloat3d& Apoint, double& bb, double& ll) const override;
    bool calcglobalxyz(double Abb, double All, TFloat3d& point) const override;
    // Derives flattening, polar radius and eccentricities from the two axes.
    virtual void calcEllipsoidConstants();

    // Reads the datum and its ellipsoid from the catalogue; returns getValid.
    bool defineDatum(const std::string& AdatumId);
    std::string getEllipsoid() const { return m_ellipsoid; }
};

// A datum without a map projection: the geographic WGS84 reference of the datum steps.
class TProjectionSimpleEllipsoid : public TProjectionEllipsoid {
    VX_CLASS(TProjectionSimpleEllipsoid)
public:
    bool defineProjection(const std::string&, const std::string&, double, double, bool) override {
        return true;
    }
    std::string getProjection() const override { return std::string(); }
    bool isEqualProjection(const TProjectionInterface&) const override { return false; }
    bool isEqualKZ(const TProjectionInterface&) const override { return false; }
    bool calcKZ(double&, bool) const override { return false; }
    bool calcxy(double, double, TFloat2d&) const override { return false; }
    bool calcbl(double, double, double&, double&) const override { return false; }
};

} // namespace vx
