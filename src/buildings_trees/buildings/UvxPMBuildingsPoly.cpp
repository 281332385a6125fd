/*
 * Keeps the polygons of all buildings of a list in one store, to which the buildings refer by
 * numeric id. addPoly hands out the ids, deleteBuilding removes polygons that nothing else refers
 * to, and savePoly writes the buildings out as text lines.
 */
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"

#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UTrustee.h"
#include "geometry/UDBPolygon.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsPoly, TvxPMBuildingsBuildings)

namespace {

// The point store's growth step.
constexpr int32_t POINTS_AUTOINC = 64;

} // namespace

TvxPMBuildingsPoly::TvxPMBuildingsPoly(TvxPMBuildingInterface* Aowner, bool Aconstructed)
    : TvxPMBuildingsBuildings(Aowner, Aconstructed),
      m_polygons(std::make_unique<TDBPolygons>(std::make_unique<TDBPolygonPoints3d>(POINTS_AUTOINC), true)) {}

TvxPMBuildingsPoly::~TvxPMBuildingsPoly() {
    // The buildings refer to the polygons by id only, but go first all the same.
    clear();
}

bool TvxPMBuildingsPoly::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    if (!m_polygons->hasData()) {
        gmin = gmax = TFloat2d{};
        return false;
    }
    gmin = m_polygons->min();
    gmax = m_polygons->max();
    return true;
}

// The polygons go first, while the building is still in the list: countPolyRefs counts it too, so
// 1 means no other reference. A polygon shared by two buildings counts 2 and stays until the
// second is deleted.
void TvxPMBuildingsPoly::deleteBuilding(int32_t Aind) {
    auto* building = dynamic_cast<TvxPMPolyBuilding*>(getBuilding(Aind));
    if (building) {
        TReadGuard guard(*building);
        for (const TDBInt* ids : {&building->ground(), &building->roofridge(), &building->roofeaves()})
            for (int32_t i = 1; i <= ids->maxind(); ++i) {
                const int32_t id = ids->getItemData(i);
                if (countPolyRefs(id) != 1)
                    continue;
                if (TDBPolygon3d* polygon = getPoly(id))
                    m_polygons->deleteItem(m_polygons->getIndex(polygon));
            }
    }
    // The read guard has ended with its block before the building is removed.
    TvxPMBuildingsBuildings::deleteBuilding(Aind);
}

TDBPolygon3d* TvxPMBuildingsPoly::getPoly(int32_t Aid) const {
    return dynamic_cast<TDBPolygon3d*>(m_polygons->getPolygonId(Aid));
}

// The store takes ownership.
int32_t TvxPMBuildingsPoly::addPoly(std::unique_ptr<TDBPolygon3d> Apoly) {
    ++m_lastpid;
    Apoly->setId(m_lastpid);
    m_polygons->add(Apoly.release());
    return m_lastpid;
}

bool TvxPMBuildingsPoly::savePoly(std::vector<std::string>& Alines) {
    TReadGuard guard(*this);
    // Collected apart, so Alines stays unchanged when a building fails.
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= getBuildingCount(); ++i) {
        auto* building = dynamic_cast<TvxPMPolyBuilding*>(getBuilding(i));
        if (!building)
            continue;
        TReadGuard buildingGuard(*building);
        if (!building->savePoly(lines, *m_polygons, TFloat3d{}))
            return false;
    }
    Alines.insert(Alines.end(), lines.begin(), lines.end());
    return true;
}

bool TvxPMBuildingsPoly::savePoly(const std::string& Afilename) {
    std::vector<std::string> lines;
    return savePoly(lines) && writePOLFile(Afilename, "VireoModel", lines);
}

int32_t TvxPMBuildingsPoly::countPolyRefs(int32_t Apolyref) {
    int32_t count = 0;
    for (int32_t i = 1; i <= getBuildingCount(); ++i)
        if (auto* building = dynamic_cast<TvxPMPolyBuilding*>(getBuilding(i))) {
            TReadGuard guard(*building);
            count += building->getPolyRefCount(Apolyref);
        }
    return count;
}

// Needed once polygons with ids of their own are in the store: with 3, 12 and 5 the next addPoly
// gives 13. The counter is never lowered.
void TvxPMBuildingsPoly::updateLastPolyId() {
    for (int32_t i = 1; i <= m_polygons->maxind(); ++i)
        m_lastpid = std::max(m_lastpid, m_polygons->getPolygon(i)->id());
}

// m_lastpid stays, so new polygons don't take ids that buildings may still hold.
void TvxPMBuildingsPoly::clearPolygons() {
    m_polygons->clear();
}

} // namespace vx
