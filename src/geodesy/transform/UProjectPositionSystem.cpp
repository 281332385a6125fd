#include "geodesy/transform/UProjectPositionSystem.h"

#include "core/UXMLTag.h"
#include "engine/bimelements/UProjectInterface.h"
#include "geodesy/projections/UProjectionFactory.h"

namespace vx {

TProjectPositionSystem& TProjectPositionSystem::install() {
    auto system = std::make_unique<TProjectPositionSystem>();
    TProjectPositionSystem& result = *system;
    TProjectInterface::setPositionSystem(std::move(system));
    return result;
}

void TProjectPositionSystem::load(const TXMLTag& Atransform) {
    m_system.load(Atransform);
    const TXMLTag* helmert = Atransform.findChild("helmert");
    if (!helmert) {
        m_helmert.reset();
        return;
    }
    // A fresh set, so that nothing of the previous one leaks into values the tag omits.
    m_helmert = std::make_unique<THelmert>(HELMERT_DEFAULT_MODE, false);
    m_helmert->load(*helmert);
}

void TProjectPositionSystem::save(TXMLTag& Atransform) const {
    m_system.save(Atransform);
    if (m_helmert)
        m_helmert->save(*Atransform.getChild("helmert", true));
}

std::unique_ptr<TProjectionInterface> TProjectPositionSystem::makeProjection() const {
    return createProjection(m_system);
}

// Declared with the project interface in the engine, which cannot make projections itself.
std::unique_ptr<TProjectionInterface> TProjectInterface::getProjection() {
    const TPositionSystemInterface* system = TProjectInterface::getPositionSystem();
    if (auto projection = system ? system->makeProjection() : nullptr)
        return projection;
    return createProjection("WGS84", 9, 0, true);
}

} // namespace vx
