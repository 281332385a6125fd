#include "geodesy/projections/UProjectionFactory.h"

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/projections/UProjectionMercator.h"
#include "geodesy/projections/UProjectionObliqueMercatorLV95.h"
#include "geodesy/projections/UProjectionSoldner.h"
#include "geodesy/transform/USystem.h"

namespace vx {

namespace {

// The classes a catalogue projection may name. Any other type makes nothing, so the data
// can never instantiate some other class of the program.
std::unique_ptr<TProjectionInterface> makeProjection(const std::string& Atype) {
    if (Atype == "TProjectionMercator")
        return std::make_unique<TProjectionMercator>();
    if (Atype == "TProjectionSoldner")
        return std::make_unique<TProjectionSoldner>();
    if (Atype == "TProjectionObliqueMercatorLV95")
        return std::make_unique<TProjectionObliqueMercatorLV95>();
    return nullptr;
}

} // namespace

std::unique_ptr<TProjectionInterface> createProjection(const std::string& Aplansystem, double Alh, double Abh,
                                                       bool AuserLB) {
    std::unique_ptr<TProjectionInterface> result;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    if (server->isValid()) {
        const TXMLTag* plansystem = server->getPlanSystem(Aplansystem, false);
        if (!plansystem) {
            if (const TXMLTag* alias = server->getPlansystemAlias(Aplansystem))
                plansystem = server->getPlanSystem(alias->getParam("target"), false);
        }
        const TXMLTag* projection =
            plansystem ? server->getProjection(plansystem->getParam("projection"), true) : nullptr;
        if (projection)
            result = makeProjection(projection->getParam("type"));
        if (result) {
            result->setPlan(plansystem->getParam("name"));
            if (const TXMLTag* epsg = plansystem->findChild("epsg"))
                result->setPlanEPSG(epsg->m_plaintext);
            result->defineProjection(plansystem->getParam("datum"), plansystem->getParam("projection"), Alh,
                                     Abh, AuserLB);
        }
    }
    if (!result) {
        if (TProcessLogInterface* log = TGeoKoordsServer::getProcessLog())
            log->addError(TGeoKoordsServer::getText(TEXT_PLANSYSTEM_ERROR, {Aplansystem}));
    }
    return result;
}

std::unique_ptr<TProjectionInterface> createProjection(const TSystem& Asystem) {
    return createProjection(Asystem.m_plansystem, Asystem.m_lh, Asystem.m_bh, Asystem.m_ownlb);
}

} // namespace vx
