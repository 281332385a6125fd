/*
 * Gives one calculator its own view of the world and answers two things from it: how high road or
 * ground lies at a position, and what stands between a source and a receiver. The constructors
 * take the ground model first, then the scene and the plannings, and the later queries only look
 * these up. Plannings are keyed by the virtual model's pointer, so a source's own road can be told
 * from the others when a section is cut.
 */
#include "noise/USonicCalculatorModel.h"

#include <utility>

#include "noise/USonicAnalyzerPlane.h"
#include "noise/USonicModelInterface.h"
#include "noise/USonicPlanningInterface.h"
#include "noise/USonicSection.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicCalculatorModelInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSonicCalculatorModel, TSonicCalculatorModelInterface)

TSonicCalculatorModelInterface::TSonicCalculatorModelInterface(TSonicModelInterface& Amodel)
    : m_ground(Amodel.createGround()) {}

TSonicCalculatorModelInterface::~TSonicCalculatorModelInterface() = default;

// The height is written in both cases, so a caller that ignores the result reads 0 without a
// ground model.
bool TSonicCalculatorModelInterface::getGroundHeight(const TFloat2d& Aposition, double& height) const {
    height = m_ground ? m_ground->getHeight(Aposition) : 0.0;
    return m_ground != nullptr;
}

TSonicCalculatorModel::TSonicCalculatorModel(TSonicModelInterface& Amodel)
    : TSonicCalculatorModelInterface(Amodel), m_scene(Amodel.getScene()) {
    for (int32_t i = 1; i <= Amodel.getVirtualModelCount(); ++i) {
        TSonicVirtualModelInterface* virtualModel = Amodel.getVirtualModel(i);
        // A virtual model that makes no planning gets no entry. Otherwise the map takes over the
        // released pointer and deletes it.
        if (std::unique_ptr<TSonicPlanningInterface> planning = virtualModel->createPlanning())
            m_plannings.add(virtualModel, planning.release());
    }
    m_sonicanalyzer = std::make_unique<TSonicAnalyzerPlane>();
}

TSonicCalculatorModel::~TSonicCalculatorModel() {
    // The analyser goes before the plannings whose scenes it walked; the base class frees the
    // ground model last.
    m_sonicanalyzer.reset();
    m_plannings.reset();
}

TSonicPlanningInterface*
TSonicCalculatorModel::getPlanning(const TSonicVirtualModelInterface* AvirtualModel) const {
    return static_cast<TSonicPlanningInterface*>(m_plannings.get(AvirtualModel));
}

bool TSonicCalculatorModel::highest(bool (TSonicPlanningInterface::*Aproject)(const TFloat2d&, double&),
                                    const TFloat2d& Aposition, double& height) {
    bool hit = false;
    for (int32_t i = 1; i <= m_plannings.maxind(); ++i) {
        auto* planning = static_cast<TSonicPlanningInterface*>(m_plannings.getItemData(i)->data);
        double projected = 0.0;
        // The first hit counts whatever the caller left in height. With 99 passed in and roads at
        // 0.5 and 6, height becomes 0.5 and then 6; without the hit flag 99 would win.
        if ((planning->*Aproject)(Aposition, projected) && (!hit || projected > height)) {
            height = projected;
            hit = true;
        }
    }
    return hit || getGroundHeight(Aposition, height);
}

bool TSonicCalculatorModel::getPlanningModelHeight(const TFloat2d& Aposition, double& height) {
    return highest(&TSonicPlanningInterface::getProjectedPlanningHeight, Aposition, height);
}

bool TSonicCalculatorModel::getGroundModelHeight(const TFloat2d& Aposition, double& height) {
    return highest(&TSonicPlanningInterface::getProjectedGroundHeight, Aposition, height);
}

void TSonicCalculatorModel::makeSonicSection(TSonicPlanningInterface* AemissionPlanning,
                                             TSonicSection& Asection) {
    TSonicAnalyzerPlane& analyzer = *m_sonicanalyzer;
    analyzer.reset(&Asection);
    // The source's own road screens it wherever it lies, also beyond the receiver.
    analyzer.setCulling(false);
    if (AemissionPlanning && AemissionPlanning->planningScene())
        analyzer.analyze(static_cast<ToglSceneNodeInterface*>(AemissionPlanning->planningScene()));
    // Culling must be back on before the loop, or roads beyond the receiver would enter the
    // section as obstacles.
    analyzer.setCulling(true);
    for (int32_t i = 1; i <= m_plannings.maxind(); ++i) {
        auto* planning = static_cast<TSonicPlanningInterface*>(m_plannings.getItemData(i)->data);
        // The source's road is already in the section and must not be added twice. With a null
        // AemissionPlanning nothing is skipped, so every road is analysed with culling.
        if (planning != AemissionPlanning && planning->planningScene())
            analyzer.analyze(static_cast<ToglSceneNodeInterface*>(planning->planningScene()));
    }
    if (m_scene)
        analyzer.analyze(static_cast<ToglSceneNodeInterface*>(m_scene));
}

} // namespace vx
