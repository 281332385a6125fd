#pragma once

// A building drawn as lines only: it refers by id to footprints, ridges and eaves kept by
// its list, so that two buildings may share a line. An id that
// names no polygon of the list counts for nothing: not for the extent, not for the
// iterator, not for the POL export.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buildings_trees/buildings/UvxPMBuildingInterface.h"
#include "core/UDBArrays.h"

namespace vx {

class TDBPolygonAbstract;
class TDBPolygons;
class TvxPMBuildingsPoly;

class TvxPMPolyBuilding : public TvxPMBuildingAbstract {
    VX_CLASS(TvxPMPolyBuilding)
public:
    explicit TvxPMPolyBuilding(TvxPMBuildingInterface* Aowner = nullptr, const std::string& Aname = "");

    // Empties the name and the three lists.
    void reset() override;
    void setName(const std::string& Aname) override { changeValue(m_name, Aname); }
    std::string getName() const override { return m_name; }
    // Eaves lines, ridge lines and ground outlines of polygons the list holds.
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    bool hasData() override { return m_ground.hasData() || m_roofridge.hasData() || m_roofeaves.hasData(); }
    // Outline buildings get their textures when they are generated.
    void generateDefaultTexturing(bool&) override {}
    // The node attributes, "name" and the non-empty lists "ground", "roofridge" and
    // "roofeaves" of "d" children with "id".
    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    std::unique_ptr<TvxPMBuildingAbstractIterator> getBuildingIterator() override;
    std::unique_ptr<ToglContentInterface> generate(TvxPMBuildingsGenerateAbstract& Agenerate) override;

    TDBInt& ground() { return m_ground; }
    TDBInt& roofridge() { return m_roofridge; }
    TDBInt& roofeaves() { return m_roofeaves; }
    const TDBInt& ground() const { return m_ground; }
    const TDBInt& roofridge() const { return m_roofridge; }
    const TDBInt& roofeaves() const { return m_roofeaves; }
    // The owner list's, false without one.
    bool isConstructed() const;
    // How often the id occurs in the three lists together.
    int32_t getPolyRefCount(int32_t Apolyref) const;
    // The POL blocks of the ground outlines, then the ridge lines, then the eaves lines,
    // each in list order and relative to Azero (a polygon named twice is written twice);
    // false, with Alines as it was, when a coordinate does not fit its column.
    bool savePoly(std::vector<std::string>& Alines, const TDBPolygons& Apolygons,
                  const TFloat3d& Azero) const;
    // The polygon of the id in the owner list; null when it holds none.
    TDBPolygonAbstract* getPolygon(int32_t Aid) const;

private:
    TvxPMBuildingsPoly* getList() const;

    std::string m_name;
    TDBInt m_ground{4};
    TDBInt m_roofridge{4};
    TDBInt m_roofeaves{4};
};

// Hands out the lines of an outline building in their stored order.
class TvxPMPolyBuildingIterator : public TvxPMBuildingAbstractIterator {
    VX_CLASS(TvxPMPolyBuildingIterator)
public:
    explicit TvxPMPolyBuildingIterator(TvxPMPolyBuilding* Abuilding)
        : TvxPMBuildingAbstractIterator(Abuilding) {}

    TFloat2d getVertex() const override;
    bool setFirstGround() override { return setFirst(ground()); }
    bool getNextGround() override { return getNext(ground()); }
    bool setFirstRoofRidge() override { return setFirst(polyBuilding().roofridge()); }
    bool getNextRoofRidge() override { return getNext(polyBuilding().roofridge()); }
    bool setFirstRoofEaves() override { return setFirst(polyBuilding().roofeaves()); }
    bool getNextRoofEaves() override { return getNext(polyBuilding().roofeaves()); }
    bool setFirstVertex() override;
    bool getNextVertex() override;

private:
    TvxPMPolyBuilding& polyBuilding() const { return *static_cast<TvxPMPolyBuilding*>(m_building); }
    const TDBInt& ground() const { return polyBuilding().ground(); }
    bool setFirst(const TDBInt& Aids);
    // The next id of Aids, from m_pind on, that names a polygon.
    bool getNext(const TDBInt& Aids);

    int32_t m_pind = 0;
    int32_t m_vind = 0;
    TDBPolygonAbstract* m_polygon = nullptr;
};

} // namespace vx
