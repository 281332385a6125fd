#pragma once

// The calculation's view of one planned road: its axis and its two scenes (the road with
// its structures, and its ground), with the heights of their surfaces over plan positions.
// Each calculator has plannings of its own, since the projector changes while it works.

#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"

namespace vx {

class TAnalyzerProjectionMax;
class TKMInterface;
class ToglSceneNode;

class TSonicPlanningInterface : public TObject {
    VX_CLASS(TSonicPlanningInterface)
public:
    // Owns the axis; the scenes belong to the road's virtual model.
    TSonicPlanningInterface(std::unique_ptr<TKMInterface> Akm, ToglSceneNode* AplanningScene,
                            ToglSceneNode* AgroundScene);
    ~TSonicPlanningInterface() override;

    TKMInterface* km() const { return m_km.get(); }
    ToglSceneNode* planningScene() const { return m_planningScene; }
    ToglSceneNode* groundScene() const { return m_groundScene; }

    // The plan position at a station and a lateral offset; when the axis has none there,
    // false, and the station is reported in the process log.
    bool getRelative(double Astation, double At, TFloat2d& position);
    // The same with (station, offset) in one value.
    bool getRelative(const TFloat2d& Arelative, TFloat2d& position) {
        return getRelative(Arelative.x, Arelative.y, position);
    }

    // The highest surface of the road's scene (or of its ground scene) over the position,
    // wherever it lies; false and 0 when no triangle lies over it.
    virtual bool getProjectedPlanningHeight(const TFloat2d& Aposition, double& height);
    virtual bool getProjectedGroundHeight(const TFloat2d& Aposition, double& height);

private:
    bool project(ToglSceneNode* Ascene, const TFloat2d& Aposition, double& height);

    std::unique_ptr<TKMInterface> m_km;
    ToglSceneNode* m_planningScene;
    ToglSceneNode* m_groundScene;
    std::unique_ptr<TAnalyzerProjectionMax> m_projector;
};

// The axis answered with a plan position on it: a result code that is not "not available"
// and carries the on-axis bit.
bool sonicAxisFound(int32_t Acode);

} // namespace vx
