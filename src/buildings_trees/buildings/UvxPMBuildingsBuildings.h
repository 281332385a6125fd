#pragma once

// A building list: the leaf container of the building tree, holding the single buildings
// of one drawing or one imported file in order, with a map from identity to building so
// that look-ups by GUID do not walk the list.

#include <cstdint>
#include <memory>

#include "buildings_trees/buildings/UvxPMBuildingInterface.h"
#include "core/UDBObject.h"
#include "core/UDBSort.h"

namespace vx {

class ToglSceneNodeInterface;

class TvxPMBuildingsBuildings : public TvxPMBuildingInterface {
    VX_CLASS(TvxPMBuildingsBuildings)
public:
    // Aconstructed: drawn by the user, else read from a file.
    TvxPMBuildingsBuildings(TvxPMBuildingInterface* Aowner, bool Aconstructed);
    ~TvxPMBuildingsBuildings() override;

    // The own flag; a drawn list also reports a change of any of its buildings (a list read
    // from a file rebuilds them on every read).
    bool getChanged() const override;
    // Frees the setting and every building.
    void reset() override;
    // Adds the list family and the table of the buildings that name this list as holder.
    void writeBIMObject(TBIMObject& AbimObject) override;
    void resetBIMObject() override;
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    bool hasData() override { return getBuildingCount() > 0; }
    void generateDefaultTexturing(bool& needReload) override;

    // After every change of the buildings (add, delete, clear).
    virtual void buildingsChanged() {}
    // Frees the building at Aind (1-based, which must be valid).
    virtual void deleteBuilding(int32_t Aind);
    // The same by reference; nothing for a building of another list.
    void deleteBuilding(TvxPMBuildingInterface* Abuilding);

    bool isConstructed() const { return m_constructed; }
    int32_t getBuildingCount() const { return m_buildings.maxind(); }
    TvxPMBuildingInterface* getBuilding(int32_t Aind) const {
        return static_cast<TvxPMBuildingInterface*>(m_buildings.getObject(Aind));
    }
    // Appends a building made with this list as owner; returns it.
    TvxPMBuildingInterface* addBuilding(std::unique_ptr<TvxPMBuildingInterface> Abuilding);
    void clear();
    // Through the identity map; null when absent.
    TvxPMBuildingInterface* search(const TGUID& Aid) const;
    bool contains(const TGUID& Aid) const { return search(Aid) != nullptr; }
    // 1-based positions; 0 when absent.
    int32_t getIndex(const TGUID& Aid) const;
    int32_t getIndex(const TvxPMBuildingInterface* Abuilding) const {
        return m_buildings.getIndex(Abuilding);
    }
    // Reorders two buildings of this list by drag mode (1 before, 2 in place of the target),
    // under the list's own write lock.
    void moveBuilding(TvxPMBuildingInterface* Abuildingfrom, TvxPMBuildingInterface* Abuildingto,
                      int32_t Adragmode);
    // One node named after the list with the list's GUID, holding a content per building
    // that has one, finished by the generator; each building under its read lock. A
    // cancelled run stops between two buildings.
    std::unique_ptr<ToglSceneNodeInterface> generate(TvxPMBuildingsGenerateAbstract& Agenerate);

private:
    bool m_constructed;
    TDBObjectBase m_buildings{4096};
    TDBSortGuidObjectMap m_map{false, 4096};
};

} // namespace vx
