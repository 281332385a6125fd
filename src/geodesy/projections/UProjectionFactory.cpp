/*
 * Turns the name of a plan system into a projection object that is ready to use. The name leads to
 * a plan system, directly or through an alias, the plan system to a projection entry, and the
 * entry's type to a registered class. The new object then receives its plan name and EPSG fragment
 * before defineProjection sets its datum and parameters.
 */
#include "geodesy/projections/UProjectionFactory.h"

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/projections/UProjectionMap.h"
#include "geodesy/transform/USystem.h"
#include "resources/UResourceHooks.h"

namespace vx {

namespace {

// A catalogue projection names its class (in its exact spelling); only the registered map
// projections can be made, so the data can never instantiate some other class of the program.
std::unique_ptr<TProjectionInterface> makeProjection(const std::string& Atype) {
    const TObjectClass type = TClassRegistry::instance().find(Atype);
    // The registry also finds names in another case, hence the comparison of spelling. The factory
    // test turns away abstract classes, which cannot be instantiated.
    if (!type || type->name != Atype || !type->inheritsFrom(TProjectionMap::classInfo()) || !type->factory)
        return nullptr;
    // The cast relies on the inheritsFrom test above; release hands the object over to the
    // returned pointer.
    return std::unique_ptr<TProjectionInterface>(static_cast<TProjectionMap*>(type->factory().release()));
}

} // namespace

std::unique_ptr<TProjectionInterface> createProjection(const std::string& Aplansystem, double Alh, double Abh,
                                                       bool AuserLB) {
    std::unique_ptr<TProjectionInterface> result;
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    if (server->isValid()) {
        // Asked quietly, since an alias may still supply the name. An alias is followed once, so
        // its target must itself be a plan system.
        const TXMLTag* plansystem = server->getPlanSystem(Aplansystem, false);
        if (!plansystem) {
            if (const TXMLTag* alias = server->getPlansystemAlias(Aplansystem))
                plansystem = server->getPlanSystem(alias->getParam("target"), false);
        }
        const TXMLTag* projection =
            plansystem ? server->getProjection(plansystem->getParam("projection"), true) : nullptr;
        if (projection)
            result = makeProjection(projection->getParam("type"));
        // A result exists only if plansystem was found, so it can be dereferenced here.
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
            log->addError(resourceText("IDS_app_lagesys_err", {Aplansystem}));
    }
    return result;
}

std::unique_ptr<TProjectionInterface> createProjection(const TSystem& Asystem) {
    return createProjection(Asystem.m_plansystem, Asystem.m_lh, Asystem.m_bh, Asystem.m_ownlb);
}

} // namespace vx
