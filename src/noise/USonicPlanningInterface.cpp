/*
 * Answers plan positions from a road's axis and surface heights from its two scenes. Both height
 * queries run through project and share one projector, so its state lasts just until the next
 * query. A position the axis cannot give is logged where a process log exists; a missing height is
 * reported by the return value alone.
 */
#include "noise/USonicPlanningInterface.h"

#include <utility>

#include "core/UKMInterface.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "noise/UAnalyzerProjection.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicPlanningInterface, TObject)

bool sonicAxisFound(int32_t Acode) {
    // In two's complement -1 has all bits set, so the bit test alone would take it for a hit.
    return Acode != -1 && (Acode & KM_CODE_ON_AXIS) != 0;
}

TSonicPlanningInterface::TSonicPlanningInterface(std::unique_ptr<TKMInterface> Akm,
                                                 ToglSceneNode* AplanningScene, ToglSceneNode* AgroundScene)
    : m_km(std::move(Akm)), m_planningScene(AplanningScene), m_groundScene(AgroundScene),
      m_projector(std::make_unique<TAnalyzerProjectionMax>()) {}

TSonicPlanningInterface::~TSonicPlanningInterface() = default;

bool TSonicPlanningInterface::getRelative(double Astation, double At, TFloat2d& position) {
    if (m_km && sonicAxisFound(m_km->get2dK(Astation, At, position)))
        return true;
    if (TProcessLogInterface* log = application().processLog)
        log->addError(resourceText(TEXT_SONIC_NO_AXIS_POSITION, {stationToStr(Astation, false, 3)}));
    return false;
}

bool TSonicPlanningInterface::getProjectedPlanningHeight(const TFloat2d& Aposition, double& height) {
    return project(m_planningScene, Aposition, height);
}

bool TSonicPlanningInterface::getProjectedGroundHeight(const TFloat2d& Aposition, double& height) {
    return project(m_groundScene, Aposition, height);
}

bool TSonicPlanningInterface::project(ToglSceneNode* Ascene, const TFloat2d& Aposition, double& height) {
    // Must come first: the projector still holds the result for the position asked before.
    m_projector->reset(Aposition);
    if (Ascene)
        m_projector->analyze(static_cast<ToglSceneNodeInterface*>(Ascene));
    // A null scene was never analyzed, so it ends here as no projection, with height 0.
    height = m_projector->hasProjection() ? m_projector->projection() : 0.0;
    return m_projector->hasProjection();
}

} // namespace vx
