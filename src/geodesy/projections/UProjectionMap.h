#pragma once

#include <string>

#include "geodesy/projections/UProjectionEllipsoid.h"

namespace vx {

class TXMLTag;

// What the map projections share: the catalogue's projection entry they were defined from,
// its well-known-text fragment and whether it was found.
class TProjectionMap : public TProjectionEllipsoid {
    VX_CLASS(TProjectionMap)
public:
    std::string m_projection;
    // The projection's own well-known-text fragment, beside the plan system's m_epsg.
    std::string m_projectionEPSG;
    bool m_validProjection = false;

    // The ellipsoid's text, then the projection's fragment.
    void getMetadata(std::string& text) const override;
    bool getValid() const override { return m_validEllipsoid && m_validProjection; }
    std::string getProjection() const override { return m_projection; }

protected:
    // Binds the datum and looks the projection up (a missing one is logged). When found,
    // keeps its name and fragment and returns the entry for the class to read its
    // parameters from, then set m_validProjection; null leaves the projection invalid.
    const TXMLTag* beginDefinition(const std::string& AdatumId, const std::string& AprojectionId);
};

} // namespace vx
