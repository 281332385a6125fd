#pragma once

// A folder of the building tree: an ordered list of groups and building lists, which it
// owns. Children are stored by class name; an element of a kind this build cannot make is
// kept as it was read and written back after the known children, so that saving a project
// loses none of its buildings.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buildings_trees/buildings/UvxPMBuildingInterface.h"
#include "core/UDBObject.h"
#include "core/UXMLTag.h"

namespace vx {

class TvxPMBuildingsGenerateAbstract;
class TvxPMTransform;
class ToglSceneNodeInterface;

class TvxPMBuildingsGroup : public TvxPMBuildingInterface {
    VX_CLASS(TvxPMBuildingsGroup)
public:
    explicit TvxPMBuildingsGroup(TvxPMBuildingInterface* Aowner = nullptr, const std::string& Aname = "");
    ~TvxPMBuildingsGroup() override;

    // The own flag, else the first child that reports a change.
    bool getChanged() const override;
    // Frees the setting, every child and the kept elements; the name stays.
    void reset() override;
    void resetBIMObject() override;
    void setName(const std::string& Aname) override { changeValue(m_name, Aname); }
    std::string getName() const override { return m_name; }
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) override;
    // A child, or an element kept for a later build.
    bool hasData() override { return getBuildingsCount() > 0 || m_kept.getChildCount() > 0; }
    void generateDefaultTexturing(bool& needReload) override;
    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;

    int32_t getBuildingsCount() const { return m_buildings.maxind(); }
    // 1-based.
    TvxPMBuildingInterface* getBuildings(int32_t Aind) const {
        return static_cast<TvxPMBuildingInterface*>(m_buildings.getObject(Aind));
    }
    // 1-based; 0 when it is no child.
    int32_t getIndex(const TvxPMBuildingInterface* Abuildings) const {
        return m_buildings.getIndex(Abuildings);
    }
    bool hasBuildings(const TGUID& Aid) const;
    // Takes the child and becomes its owner.
    void addBuildings(std::unique_ptr<TvxPMBuildingInterface> Abuildings);
    // Directly after the child at Aind: first for 0, last at or beyond the count.
    void insertBuildings(int32_t Aind, std::unique_ptr<TvxPMBuildingInterface> Abuildings);
    // Removes a child; without Afree the caller gets it back (owner cleared).
    std::unique_ptr<TvxPMBuildingInterface> deleteBuildings(int32_t Aind, bool Afree);
    std::unique_ptr<TvxPMBuildingInterface> deleteBuildings(const TvxPMBuildingInterface* Abuildings,
                                                            bool Afree);
    void clear();
    // A direct child with the GUID, else (with Arecursive) one found in the child groups
    // in order, each under its read lock; null when none. Buildings are not searched.
    TvxPMBuildingInterface* search(const TGUID& Aid, bool Arecursive);

    // One node named after the group with the group's GUID, holding the nodes of its active
    // children that hold data, finished by the generator; each child under its read lock.
    std::unique_ptr<ToglSceneNodeInterface> generate(TvxPMBuildingsGenerateAbstract& Agenerate);

    // Hands Atransform to the import lists below, each under its write lock.
    void setTransform(TvxPMTransform& Atransform);
    // Has the import lists below read their files again, each logged as a dump line.
    void updateTransform();
    // The POL blocks of the outline lists below in tree order; false, Alines as it was,
    // when a coordinate does not fit its column.
    bool savePoly(std::vector<std::string>& Alines);
    // A POL file of them; false when nothing could be written.
    bool savePoly(const std::string& Afilename);

private:
    std::string m_name;
    TDBObjectBase m_buildings{64};
    // Elements of kinds this build cannot make, as read.
    TXMLTag m_kept;
};

} // namespace vx
