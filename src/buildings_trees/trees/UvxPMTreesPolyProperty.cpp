#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"

#include <cmath>

#include "buildings_trees/trees/UvxPMSingle3dManager.h"
#include "buildings_trees/trees/UvxPMTreesPolyGenerator.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesPolyPropertyInterface, TvxPMObject)
VX_REGISTER_CLASS(TvxPMTreesPolyPropertyRelHeight, TvxPMTreesPolyPropertyInterface)
VX_REGISTER_CLASS(TvxPMTreesPolyPropertyAbsEndHeight, TvxPMTreesPolyPropertyInterface)

namespace {

// Values closer than this are the same height or factor.
constexpr double VALUE_EPS = 1e-8;
// Half the side of the square searched for measured points around a tree.
constexpr float POINT_SEARCH_RADIUS = 2.5F;

} // namespace

// --- TvxPMTreesPolyPropertyInterface -------------------------------------------------------------

TvxPMTreesPolyPropertyInterface::TvxPMTreesPolyPropertyInterface() = default;

void TvxPMTreesPolyPropertyInterface::reset() {
    TvxPMObject::reset();
    m_mode = TREES_POLY_MODE_FOREST;
    m_types.clear();
    m_density = 0.0;
    m_endHeight = 25.0;
}

void TvxPMTreesPolyPropertyInterface::setEndHeight(double Avalue) {
    if (std::fabs(m_endHeight - Avalue) > VALUE_EPS || std::isnan(Avalue) != std::isnan(m_endHeight)) {
        m_endHeight = Avalue;
        setChanged();
    }
}

void TvxPMTreesPolyPropertyInterface::assign(const TvxPMTreesPolyPropertyInterface& Asource) {
    setMode(Asource.mode());
    setTypes(Asource.types());
    setDensity(Asource.density());
    setEndHeight(Asource.endHeight());
}

void TvxPMTreesPolyPropertyInterface::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("type", className());
    Axmltag.setParamInt("mode", m_mode);
    Axmltag.setParam("types", m_types);
    Axmltag.setParamFloat("density", m_density);
    Axmltag.setParamFloat("endheight", m_endHeight);
}

void TvxPMTreesPolyPropertyInterface::load(const TXMLTag& Axmltag) {
    setMode(Axmltag.getParamInt("mode", TREES_POLY_MODE_FOREST));
    setTypes(Axmltag.getParam("types"));
    setDensity(Axmltag.getParamFloat("density", 0.0));
    setEndHeight(Axmltag.getParamFloat("endheight", 0.0));
}

std::unique_ptr<TvxPMTreesPolyPropertyInterface>
TvxPMTreesPolyPropertyInterface::createFromXML(const TXMLTag& Axmltag) {
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> property;
    if (Axmltag.getParam("type") == TvxPMTreesPolyPropertyAbsEndHeight::classInfo()->name)
        property = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    else
        property = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
    property->load(Axmltag);
    property->setUnChanged();
    return property;
}

// --- TvxPMTreesPolyPropertyRelHeight -------------------------------------------------------------

void TvxPMTreesPolyPropertyRelHeight::reset() {
    TvxPMTreesPolyPropertyInterface::reset();
    m_relHeight.init(0.75, 1.25);
}

void TvxPMTreesPolyPropertyRelHeight::setRelHeight(const TFloat2d& Avalue) {
    if (std::hypot(m_relHeight.x - Avalue.x, m_relHeight.y - Avalue.y) > VALUE_EPS) {
        m_relHeight = Avalue;
        setChanged();
    }
}

void TvxPMTreesPolyPropertyRelHeight::assign(const TvxPMTreesPolyPropertyInterface& Asource) {
    TvxPMTreesPolyPropertyInterface::assign(Asource);
    if (const auto* source = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight*>(&Asource))
        setRelHeight(source->relHeight());
}

std::unique_ptr<TvxPMTreesPolyPropertyInterface> TvxPMTreesPolyPropertyRelHeight::clone() const {
    auto copy = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
    copy->assign(*this);
    copy->setUnChanged();
    return copy;
}

std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface>
TvxPMTreesPolyPropertyRelHeight::getHeighter(TvxPMProjectInterface*) {
    return std::make_unique<TvxPMTreesPolyTreeHeighterRelHeight>(m_relHeight);
}

void TvxPMTreesPolyPropertyRelHeight::save(TXMLTag& Axmltag) const {
    TvxPMTreesPolyPropertyInterface::save(Axmltag);
    Axmltag.setParamFloat("hrelmin", m_relHeight.x);
    Axmltag.setParamFloat("hrelmax", m_relHeight.y);
}

void TvxPMTreesPolyPropertyRelHeight::load(const TXMLTag& Axmltag) {
    TvxPMTreesPolyPropertyInterface::load(Axmltag);
    setRelHeight(makeFloat2d(Axmltag.getParamFloat("hrelmin", 0.75), Axmltag.getParamFloat("hrelmax", 1.25)));
}

// --- TvxPMTreesPolyPropertyAbsEndHeight ----------------------------------------------------------

TvxPMTreesPolyPropertyAbsEndHeight::~TvxPMTreesPolyPropertyAbsEndHeight() {
    unusePoints();
}

void TvxPMTreesPolyPropertyAbsEndHeight::unusePoints() {
    if (m_points && TvxPMSingle3dManager::instance())
        TvxPMSingle3dManager::instance()->unuse(m_points);
    m_points = nullptr;
}

void TvxPMTreesPolyPropertyAbsEndHeight::reset() {
    TvxPMTreesPolyPropertyInterface::reset();
    m_filename.clear();
    unusePoints();
}

void TvxPMTreesPolyPropertyAbsEndHeight::setFilename(const std::string& Avalue) {
    if (changeValue(m_filename, Avalue))
        unusePoints();
}

void TvxPMTreesPolyPropertyAbsEndHeight::assign(const TvxPMTreesPolyPropertyInterface& Asource) {
    TvxPMTreesPolyPropertyInterface::assign(Asource);
    if (const auto* source = dynamic_cast<const TvxPMTreesPolyPropertyAbsEndHeight*>(&Asource))
        setFilename(source->filename());
}

std::unique_ptr<TvxPMTreesPolyPropertyInterface> TvxPMTreesPolyPropertyAbsEndHeight::clone() const {
    auto copy = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    copy->assign(*this);
    copy->setUnChanged();
    return copy;
}

std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface>
TvxPMTreesPolyPropertyAbsEndHeight::getHeighter(TvxPMProjectInterface* Aproject) {
    if (!m_points && TvxPMSingle3dManager::instance())
        m_points = TvxPMSingle3dManager::instance()->use(m_filename);
    return std::make_unique<TvxPMTreesPolyTreeHeighterAbsHeightPointsMax>(Aproject, m_points,
                                                                          POINT_SEARCH_RADIUS);
}

void TvxPMTreesPolyPropertyAbsEndHeight::save(TXMLTag& Axmltag) const {
    TvxPMTreesPolyPropertyInterface::save(Axmltag);
    Axmltag.setParam("filename", m_filename);
}

void TvxPMTreesPolyPropertyAbsEndHeight::load(const TXMLTag& Axmltag) {
    TvxPMTreesPolyPropertyInterface::load(Axmltag);
    setFilename(Axmltag.getParam("filename"));
}

} // namespace vx
