#pragma once

// The world a noise calculation runs over, as an application supplies it: one scene of
// everything that screens sound, a ground model, and one virtual model per planned road
// with its own axis and scenes. Each calculator builds its own copies of the parts it
// changes while it works (ground, plannings) through these operations.

#include <cstdint>
#include <memory>

#include "core/UDBObject.h"
#include "core/UDBSort.h"

namespace vx {

class TDBSortFloat;
class TGridInterface;
class TKMInterface;
class TSonicPlanningInterface;
class TSonicSceneNodeInterface;
class ToglSceneNode;

// One planned road of the world model.
class TSonicVirtualModelInterface : public TObject {
    VX_CLASS(TSonicVirtualModelInterface)
public:
    // A new axis of the road; null when the road has none.
    virtual std::unique_ptr<TKMInterface> tryCreateKM() = 0;
    // A new planning of the road (axis and scenes) for one calculator.
    virtual std::unique_ptr<TSonicPlanningInterface> createPlanning() = 0;
    // The road's stations; null when it has none.
    virtual std::unique_ptr<TDBSortFloat> tryCreateStations() = 0;
    virtual ToglSceneNode* getPlanningScene() = 0;
    virtual ToglSceneNode* getGroundScene() = 0;
};

class TSonicModelInterface : public TObject {
    VX_CLASS(TSonicModelInterface)
public:
    TSonicModelInterface();
    ~TSonicModelInterface() override;

    // A new virtual model for a track object of the application; null when it makes none.
    virtual std::unique_ptr<TSonicVirtualModelInterface> createVirtualModel(TObject* Atrack) = 0;
    // The scene of everything that screens sound; the model keeps it.
    virtual ToglSceneNode* getScene() = 0;
    // A new ground model for one calculator.
    virtual std::unique_ptr<TGridInterface> createGround() = 0;

    // Appends; the model owns it from now on.
    void addVirtualModel(std::unique_ptr<TSonicVirtualModelInterface> AvirtualModel);
    int32_t getVirtualModelCount() const { return m_virtualModels.maxind(); }
    // 1-based.
    TSonicVirtualModelInterface* getVirtualModel(int32_t Aind) const;
    // The virtual model made for the track before, else a new one, kept and remembered
    // for the track; null when none can be made.
    TSonicVirtualModelInterface* getOrCreateVirtualModel(TObject* Atrack);
    // The road junction points (TSonicJunctionPointInterface objects), owned by the model.
    TDBObject& getJunctionPoints() { return m_junctionPoints; }
    const TDBObject& getJunctionPoints() const { return m_junctionPoints; }

protected:
    TDBObject m_virtualModels{true, 64};
    TDBObject m_junctionPoints{true, 64};
    // For derived models that keep their scene here; not freed by this class.
    TSonicSceneNodeInterface* m_scene = nullptr;
    // Track -> its virtual model (owned by m_virtualModels).
    TDBSortObjectObjectMap m_trackVirtualModelMap{false, 64};
};

} // namespace vx
