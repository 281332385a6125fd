#include "geodesy/transform/USystem.h"

#include <cmath>

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "geodesy/projections/UGeoKoordsServer.h"

namespace vx {

VX_REGISTER_CLASS(TSystem, TObject)

namespace {

constexpr double TOLERANCE = 1e-8;

// The id of a system made from its values: the same in every process. The project's store
// shares one system per value, and an import makes its default system before it reads its
// own; were that default's id random, the one the file names would be lost to it on every
// reopening, and a project saved and read again would not be written the same.
TGUID valueGuid(const std::string& Aplansystem, double Alh, double Abh) {
    // The name space of the identities of systems made from their values.
    constexpr TGUID SYSTEM_NAMESPACE{
        0x3d6f1c52, 0x8a41, 0x4e07, {0x9b, 0x5e, 0x21, 0xc4, 0x70, 0x1a, 0xd3, 0x68}};
    return createNameGuid(SYSTEM_NAMESPACE,
                          Aplansystem + ";" + floatToStr(Alh, 9) + ";" + floatToStr(Abh, 9));
}

} // namespace

TSystem::TSystem(const std::string& Aplansystem, double Alh, double Abh)
    : m_id(valueGuid(Aplansystem, Alh, Abh)) {
    setData(Aplansystem, Alh, Abh);
}

void TSystem::setData(const std::string& Aplansystem, double Alh, double Abh) {
    m_plansystem = Aplansystem;
    m_lh = Alh;
    m_bh = Abh;
}

bool TSystem::isEqual(const std::string& Aplansystem, double Alh, double Abh) const {
    return m_plansystem == Aplansystem && std::fabs(m_lh - Alh) <= TOLERANCE &&
           std::fabs(m_bh - Abh) <= TOLERANCE;
}

std::string TSystem::getInfo() const {
    std::string text = m_plansystem;
    const TGeoKoordsServer* catalogue = TGeoKoordsServer::getGeoKoordsServer();
    if (catalogue && catalogue->isValid()) {
        // A name the catalogue lacks is shown as it is, without an error.
        if (const TXMLTag* entry = catalogue->getPlanSystem(m_plansystem, false))
            text = catalogue->getPlanSystemInfo(entry);
    }
    if (std::fabs(m_bh) > TOLERANCE)
        return text + "(" + floatToStr(m_lh, 8) + "°, " + floatToStr(m_bh, 8) + "°)";
    return text + "(" + floatToStr(m_lh, 8) + "°)";
}

std::string TSystem::getDefinition() const {
    return m_plansystem + ", " + floatToStr(m_lh, 8) + ", " + floatToStr(m_bh, 8);
}

void TSystem::setDefinition(const std::string& Adefinition) {
    setData(std::string(trimView(getToken(Adefinition, 0, ','))),
            strToFloat(trimView(getToken(Adefinition, 1, ','))),
            strToFloat(trimView(getToken(Adefinition, 2, ','))));
}

void TSystem::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    if (m_plansystem != "WGS84")
        Axmltag.setParam("plansystem", m_plansystem);
    if (std::fabs(m_lh - 9) > TOLERANCE)
        Axmltag.setParamFloat("lh", m_lh);
    if (std::fabs(m_bh) > TOLERANCE)
        Axmltag.setParamFloat("bh", m_bh);
}

void TSystem::load(const TXMLTag& Axmltag) {
    // Older project files name the plan system "lpsystem"; it wins where both are present.
    const std::string name =
        Axmltag.hasParam("lpsystem") ? Axmltag.getParam("lpsystem") : Axmltag.getParam("plansystem");
    m_plansystem = name.empty() ? "WGS84" : name;
    m_lh = Axmltag.getParamFloat("lh", 9);
    m_bh = Axmltag.getParamFloat("bh", 0);
    m_id = Axmltag.hasParam("id") ? Axmltag.getParamGuid("id") : valueGuid(m_plansystem, m_lh, m_bh);
}

void TSystem::writeToBIM(TBIMObject& AbimObject) const {
    AbimObject.AddFamily(TBIM_FAMILY_GEOSYSTEM);
    const TGeoKoordsServer* catalogue = TGeoKoordsServer::getGeoKoordsServer();
    if (!catalogue || !catalogue->isValid())
        return;
    const TXMLTag* entry = catalogue->getPlanSystem(m_plansystem, false);
    if (!entry)
        return;
    if (const TXMLTag* datum = catalogue->getDatum(entry->getParam("datum"), false))
        AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_GEOSYSTEM_DATUM,
                                                catalogue->getDatumInfo(datum));
    if (const TXMLTag* projection = catalogue->getProjection(entry->getParam("projection"), false))
        AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_GEOSYSTEM_PROJECTION,
                                                catalogue->getProjectionInfo(projection));
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_GEOSYSTEM_LH, m_lh);
}

} // namespace vx
