#pragma once

// The project's buildings: one member of the project holding the root group of the
// building tree, with the tree's drag and drop, its search by GUID and the import lists'
// transformation.

#include <cstdint>
#include <memory>
#include <string>

#include "project/UvxPMProjectMember.h"

namespace vx {

class TvxPMBuildingInterface;
class TvxPMBuildingsGenerateAbstract;
class TvxPMBuildingsGroup;
class ToglSceneNodeInterface;

// Drag modes of moveBuildings.
inline constexpr int32_t BUILDINGS_DRAG_BEFORE = 1;
inline constexpr int32_t BUILDINGS_DRAG_AFTER = 2;
inline constexpr int32_t BUILDINGS_DRAG_INTO = 3;

class TvxPMBuildings : public TvxPMProjectMember {
    VX_CLASS(TvxPMBuildings)
public:
    // The root group, without owner, named by the program's text for the buildings.
    // Aproject: the project the buildings belong to, whose default transformation their file
    // lists start from (may be null).
    explicit TvxPMBuildings(TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMBuildings() override;

    // The own flag, else the root's.
    bool getChanged() const override;
    // Frees the whole tree; the root keeps its name.
    void reset() override;
    void resetBIMObject() override;

    TvxPMBuildingsGroup& getBuildings() const { return *m_buildings; }
    std::string getName() const;
    bool hasData() const override;
    // Any node below the root but the buildings of lists; null when none has the GUID.
    TvxPMBuildingInterface* search(const TGUID& Aid);

    void setTransform(TvxPMTransform& Atransform) override;
    void updateTransform() override;
    bool getExtent(TFloat2d&, TFloat2d&) const override { return false; }
    bool checkSector(const TFloat2d&, const TFloat2d&) const override { return false; }

    // A contract's building sources are CityGML files: each read through a copy of Atransform
    // and appended to the root group when it holds a building.
    bool takesContractSources() const override { return true; }
    bool addContractSource(const TvxPMContractSource& Asource, TvxPMTransform& Atransform) override;

    // The group (the root when null) generated under its read lock; null when nothing of it
    // was generated.
    std::unique_ptr<ToglSceneNodeInterface> generate(TvxPMBuildingsGenerateAbstract& Agenerate,
                                                     TvxPMBuildingsGroup* AbuildingsGroup);
    // The group (the root when null) written into the resource file Afilename; false, with
    // the reason in the process log, when it could not be written or Acancel stopped it, in
    // which case the earlier files stay as they were.
    bool generate(const std::string& Afilename, TvxPMBuildingsGroup* AbuildingsGroup,
                  const TCancelThread* Acancel = nullptr);
    bool generate(const std::string& Afilename, const TCancelThread* Acancel = nullptr) override;

    // Whether the dragged node may be dropped: into a group (BUILDINGS_DRAG_INTO) only a
    // building list; before or after a node only a sibling, never the node itself.
    bool moveBuildingsCheck(TvxPMObject* AbuildingFrom, TvxPMObject* AbuildingTo, int32_t Adragmode) const;
    // Moves the node where moveBuildingsCheck allows it; anything else is refused, so the
    // tree stays a tree whatever the caller asked first.
    void moveBuildings(TvxPMBuildingInterface* AbuildingFrom, TvxPMBuildingInterface* AbuildingTo,
                       int32_t Adragmode);

    // The root as child "buildingsroot" of the project's container.
    void save(TXMLTag& Axmltag) override;
    // Older "d" children become groups appended to the root before "buildingsroot" loads.
    void load(const TXMLTag& Axmltag) override;

private:
    std::unique_ptr<TvxPMBuildingsGroup> m_buildings;
};

} // namespace vx
