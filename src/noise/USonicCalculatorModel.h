#pragma once

// What one noise calculator holds of the world: its own ground model, the world's scene,
// one planning per planned road and the analyser that cuts the world along a propagation
// path into a section. Nothing here is shared between calculators, so they never wait for
// each other; the world model they come from is only read.

#include <memory>

#include "core/UDBSort.h"
#include "core/UUtils2d.h"

namespace vx {

class TGridInterface;
class TSonicAnalyzerPlane;
class TSonicModelInterface;
class TSonicPlanningInterface;
class TSonicSection;
class TSonicVirtualModelInterface;
class ToglSceneNode;

class TSonicCalculatorModelInterface : public TObject {
    VX_CLASS(TSonicCalculatorModelInterface)
public:
    // A new ground model from the world model.
    explicit TSonicCalculatorModelInterface(TSonicModelInterface& Amodel);
    ~TSonicCalculatorModelInterface() override;

    TGridInterface* ground() const { return m_ground.get(); }
    // The ground model's height at the position; false (and 0) only when the world model
    // gave no ground model.
    bool getGroundHeight(const TFloat2d& Aposition, double& height) const;

protected:
    std::unique_ptr<TGridInterface> m_ground;
};

class TSonicCalculatorModel : public TSonicCalculatorModelInterface {
    VX_CLASS(TSonicCalculatorModel)
public:
    // The world's scene and a planning of each virtual model, in the world model's order.
    explicit TSonicCalculatorModel(TSonicModelInterface& Amodel);
    ~TSonicCalculatorModel() override;

    ToglSceneNode* scene() const { return m_scene; }
    TSonicAnalyzerPlane& sonicAnalyzer() { return *m_sonicanalyzer; }
    // Null when the virtual model has no planning here.
    TSonicPlanningInterface* getPlanning(const TSonicVirtualModelInterface* AvirtualModel) const;

    // The highest road surface of all plannings over the position; where no road lies,
    // the ground model's height.
    bool getPlanningModelHeight(const TFloat2d& Aposition, double& height);
    // The same with the roads' ground scenes.
    bool getGroundModelHeight(const TFloat2d& Aposition, double& height);

    // Fills the section, whose ends are set, with the obstacles its vertical plane cuts:
    // the source's own road in full, the other roads and the world's scene without what
    // reaches beyond the receiver.
    void makeSonicSection(TSonicPlanningInterface* AemissionPlanning, TSonicSection& Asection);

private:
    // Aproject is getProjectedPlanningHeight or getProjectedGroundHeight.
    bool highest(bool (TSonicPlanningInterface::*Aproject)(const TFloat2d&, double&),
                 const TFloat2d& Aposition, double& height);

    ToglSceneNode* m_scene = nullptr;
    // Virtual model -> its planning (owned).
    TDBSortObjectObjectMap m_plannings{true, 64};
    std::unique_ptr<TSonicAnalyzerPlane> m_sonicanalyzer;
};

} // namespace vx
