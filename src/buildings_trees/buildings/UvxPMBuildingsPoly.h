#pragma once

// A building list of outline buildings: besides the buildings it holds their ground
// outlines, roof ridge lines and eaves lines as one set of 3-D polygons over one point
// store, numbers the polygons it is given and writes the outlines as POL cards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "geometry/UDBPolygons.h"

namespace vx {

class TDBPolygon3d;

class TvxPMBuildingsPoly : public TvxPMBuildingsBuildings {
    VX_CLASS(TvxPMBuildingsPoly)
public:
    // Empty polygons (equal ids allowed) over an empty point store of growth step 64.
    TvxPMBuildingsPoly(TvxPMBuildingInterface* Aowner, bool Aconstructed);
    ~TvxPMBuildingsPoly() override;

    // The box the polygons keep over all of them; the buildings are not asked.
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    // Also deletes the polygons no other reference of the list uses.
    void deleteBuilding(int32_t Aind) override;
    using TvxPMBuildingsBuildings::deleteBuilding;

    TDBPolygons& getPolygons() const { return *m_polygons; }
    int32_t getLastPolyId() const { return m_lastpid; }
    // The polygon of the id; null when the list holds none.
    TDBPolygon3d* getPoly(int32_t Aid) const;
    // Numbers the polygon with the next id, takes it and returns the id.
    int32_t addPoly(std::unique_ptr<TDBPolygon3d> Apoly);

    // The POL blocks of every building in order (see TvxPMPolyBuilding::savePoly), under the
    // list's own read lock; false, with Alines as it was, when a coordinate does not fit.
    bool savePoly(std::vector<std::string>& Alines);
    // A POL file of the list's buildings; false when nothing could be written.
    bool savePoly(const std::string& Afilename);

protected:
    // How often the id is referenced by all buildings together.
    int32_t countPolyRefs(int32_t Apolyref);
    // Raises the last id to the largest polygon id held (never lowers it).
    void updateLastPolyId();
    // Empties the polygons and their point store; the last polygon id stays.
    void clearPolygons();

private:
    int32_t m_lastpid = 0;
    std::unique_ptr<TDBPolygons> m_polygons;
};

} // namespace vx
