#pragma once

#include <string>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

// A plan system at run time: the projection of one named coordinate reference system on
// its datum. Angles at this interface are decimal degrees (north and east positive), plane
// coordinates metres with x the easting and y the northing, geocentric coordinates metres.
// Conversions do not check validity; callers test getValid first.
// Latitude and longitude name a point on the ellipsoid: both finite, the latitude within
// the poles and the longitude within one full turn either way. Projections refuse others
// instead of giving coordinates that mean nothing.
bool isGeographicPoint(double Abb, double All);

class TProjectionInterface : public TObject {
    VX_CLASS(TProjectionInterface)
public:
    std::string m_plan; // name of the plan system realised
    std::string m_epsg; // the plan system's well-known-text fragment

    TProjectionInterface() = default;
    TProjectionInterface(const TProjectionInterface&) = delete;
    TProjectionInterface& operator=(const TProjectionInterface&) = delete;

    // The body of the projection's well-known text (what goes between "PROJCS[" and "]").
    virtual void getMetadata(std::string& text) const;
    // Binds datum and projection parameters; with AuserLB the central meridian Alh and the
    // latitude of origin Abh replace the projection's defaults.
    virtual bool defineProjection(const std::string& AdatumId, const std::string& AprojectionId, double Alh,
                                  double Abh, bool AuserLB) = 0;
    virtual bool getValid() const = 0;
    virtual std::string getDatum() const = 0;
    virtual std::string getProjection() const = 0;
    // The datum's ellipsoid is the default (WGS84) one.
    virtual bool isWGS84() const = 0;
    virtual bool isEqualDatum(const TProjectionInterface& Atarget) const = 0;
    virtual bool isEqualProjection(const TProjectionInterface& Atarget) const = 0;
    // Both handle zone prefixes of eastings alike.
    virtual bool isEqualKZ(const TProjectionInterface& Atarget) const = 0;
    // Geocentric point to latitude and longitude, and back (ellipsoidal height 0).
    virtual bool calcglobalbl(const TFloat3d& Apoint, double& bb, double& ll) const = 0;
    virtual bool calcglobalxyz(double Abb, double All, TFloat3d& point) const = 0;
    // Puts the zone number in front of an easting, or with Adelete takes it off again.
    virtual bool calcKZ(double& xx, bool Adelete) const = 0;
    // Latitude and longitude to plane coordinates, and back; false (the result undefined)
    // for a point that is no geographic point or that the projection cannot map.
    virtual bool calcxy(double Abb, double All, TFloat2d& point) const = 0;
    virtual bool calcbl(double Ax, double Ay, double& bb, double& ll) const = 0;

    void setPlan(const std::string& Aplan) { m_plan = Aplan; }
    void setPlanEPSG(const std::string& AplanEPSG) { m_epsg = AplanEPSG; }
    // Writes the well-known text "PROJCS[...]" as a projection file (8-bit code page, no
    // byte-order mark, no line end). False when the file could not be written.
    bool writeEPSG(const std::string& Afilename) const;
};

} // namespace vx
