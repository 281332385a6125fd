#pragma once

// Complete 3-D buildings in the building tree: each keeps the engine's building object as the
// importer made it (faces, areas, textures, attributes), relative to the zero point of its
// list. The list hands the 2-D map all ground outlines as one flat vertex array with index
// ranges, built on first request and kept until the buildings change.

#include <cstdint>
#include <memory>
#include <string>

#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "core/UDBAbstract.h"
#include "core/UDBFloat2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TBuilding;
class TPolygon3D;
class TvxPMBuildings3d;

class TvxPM3DBuilding : public TvxPMBuildingAbstract {
    VX_CLASS(TvxPM3DBuilding)
public:
    // Takes Abuilding; the identity is the building's unique id. The owner's zero point must
    // be set already: the extent is computed here, in project coordinates.
    TvxPM3DBuilding(TvxPMBuildings3d* Aowner, std::unique_ptr<TBuilding> Abuilding);
    ~TvxPM3DBuilding() override;

    // An empty engine building in place of the one held.
    void reset() override;
    // The building's own name, else "Gebäude " and its 1-based place in the list.
    std::string getName() const override;
    // The extent of the ground faces; false, with both corners (0, 0), for a building without
    // any, so that it does not stretch its list's extent to the origin.
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    bool hasData() override;
    // Texture mode 1 or 3: the project's prepared default textures; 0: none at all; 2: the
    // file's own, read again (needReload). Without a setting up the tree nothing changes.
    void generateDefaultTexturing(bool& needReload) override;
    // Adds the building's CityGML id, address and number, and the locations of the facade
    // photographs of its areas, numbered from 0.
    void writeBIMObject(TBIMObject& AbimObject) override;
    std::unique_ptr<TvxPMBuildingAbstractIterator> getBuildingIterator() override;
    std::unique_ptr<ToglContentInterface> generate(TvxPMBuildingsGenerateAbstract& Agenerate) override;

    TBuilding& getBuilding() const { return *m_building; }
    TvxPMBuildings3d* getList() const;

private:
    void calcMinmax();

    std::unique_ptr<TBuilding> m_building;
    TFloat2d m_min{};
    TFloat2d m_max{};
    bool m_hasExtent = false;
};

// The ground outlines of a 3-D building, in project coordinates; it has no ridge or eaves
// lines of its own.
class TvxPM3DBuildingIterator : public TvxPMBuildingAbstractIterator {
    VX_CLASS(TvxPM3DBuildingIterator)
public:
    explicit TvxPM3DBuildingIterator(TvxPM3DBuilding* Abuilding);
    ~TvxPM3DBuildingIterator() override;

    TFloat2d getVertex() const override;
    bool setFirstGround() override;
    bool getNextGround() override;
    bool setFirstRoofRidge() override { return false; }
    bool getNextRoofRidge() override { return false; }
    bool setFirstRoofEaves() override { return false; }
    bool getNextRoofEaves() override { return false; }
    bool setFirstVertex() override;
    bool getNextVertex() override;

private:
    TvxPM3DBuilding& building() const { return *static_cast<TvxPM3DBuilding*>(m_building); }
    bool takeGround();

    int32_t m_ground = 0;
    int32_t m_vertex = 0;
    std::unique_ptr<TPolygon3D> m_face;
    TFloat2d m_zero{};
};

struct TvxPMBuildings3dDrawItemsData {
    TvxPMBuildingInterface* building; // not owned
    // 1-based vertices of the outline: the first and the closing copy of it.
    int32_t start;
    int32_t ende;
};
using PvxPMBuildings3dDrawItemsData = TvxPMBuildings3dDrawItemsData*;

class TvxPMBuildings3dDrawItems : public TDBAbstract {
    VX_CLASS(TvxPMBuildings3dDrawItems)
public:
    TvxPMBuildings3dDrawItems() : TDBAbstract(sizeof(TvxPMBuildings3dDrawItemsData), 1024) {}

    int32_t add(TvxPMBuildingInterface* Abuilding, int32_t Astart, int32_t Aende);
    PvxPMBuildings3dDrawItemsData getItemData(int32_t Aind) {
        return static_cast<PvxPMBuildings3dDrawItemsData>(getItem(Aind));
    }
};

class TvxPMBuildings3dDrawList : public TObject {
    VX_CLASS(TvxPMBuildings3dDrawList)
public:
    // Empties both and frees their memory.
    void reset();
    // Empties both and keeps their memory.
    void clear();

    TDBFloat2d& vertices() { return m_vertices; }
    TvxPMBuildings3dDrawItems& items() { return m_items; }

private:
    TDBFloat2d m_vertices{4096};
    TvxPMBuildings3dDrawItems m_items;
};

class TvxPMBuildings3d : public TvxPMBuildingsBuildings {
    VX_CLASS(TvxPMBuildings3d)
public:
    TvxPMBuildings3d(TvxPMBuildingInterface* Aowner, bool Aconstructed);
    ~TvxPMBuildings3d() override;

    void reset() override;
    // Drops the draw list, so that the next request builds it anew.
    void buildingsChanged() override;

    // The point all engine buildings of the list are relative to.
    const TFloat3d& getZero() const { return m_zero; }
    void setZero(const TFloat3d& Azero) { m_zero = Azero; }
    // Every ground outline of the buildings, each under its read lock, as closed lines; the
    // caller holds at least the list's read lock.
    TvxPMBuildings3dDrawList& getDrawlist();

private:
    TFloat3d m_zero{};
    std::unique_ptr<TvxPMBuildings3dDrawList> m_drawlist;
};

} // namespace vx
