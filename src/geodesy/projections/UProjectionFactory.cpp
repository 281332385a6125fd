#include "geodesy/projections/UProjectionFactory.h"

#include <array>
#include <string_view>

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "geodesy/projections/UGeoKoordsServer.h"

namespace vx {

namespace {

// The classes a catalogue projection may name; any other type makes nothing, so the data
// cannot instantiate an arbitrary registered class.
constexpr std::array<std::string_view, 3> kProjectionTypes = {"TProjectionMercator", "TProjectionSoldner",
                                                              "TProjectionObliqueMercatorLV95"};

std::unique_ptr<TProjectionInterface> makeProjection(const std::string& Atype) {
    bool known = false;
    for (std::string_view type : kProjectionTypes)
        known = known || type == Atype;
    if (!known)
        return nullptr;
    std::unique_ptr<TObject> object = TClassRegistry::instance().create(Atype);
    auto* projection = dynamic_cast<TProjectionInterface*>(object.get());
    if (!projection)
        return nullptr;
    object.release();
    return std::unique_ptr<TProjectionInterface>(projection);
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

} // namespace vx
