/*
 * Appends the catalogue entry's fragment to the ellipsoid's text and begins a definition, which
 * the derived class completes from the returned entry.
 */
#include "geodesy/projections/UProjectionMap.h"

#include "core/UXMLTag.h"
#include "geodesy/projections/UGeoKoordsServer.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TProjectionMap, TProjectionEllipsoid)

void TProjectionMap::getMetadata(std::string& text) const {
    TProjectionEllipsoid::getMetadata(text);
    text += ',';
    text += m_projectionEPSG;
}

const TXMLTag* TProjectionMap::beginDefinition(const std::string& AdatumId,
                                               const std::string& AprojectionId) {
    defineDatum(AdatumId);
    // Cleared before the lookup, so that redefining with an unknown projection cannot leave the
    // object valid from an earlier definition.
    m_validProjection = false;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    const TXMLTag* projection = server->isValid() ? server->getProjection(AprojectionId, true) : nullptr;
    if (projection) {
        m_projection = AprojectionId;
        const TXMLTag* epsg = projection->findChild("epsg");
        m_projectionEPSG = epsg ? epsg->m_plaintext : std::string();
    }
    return projection;
}

} // namespace vx
