/*
 * Keeps an ordered, owning list of buildings beside a map from id to building, and the two have to
 * change together. Adding, deleting and clearing update both and then call buildingsChanged(),
 * which lets a derived list drop data built from the former buildings. Work on the whole list,
 * such as texturing or scene generation, visits the buildings in list order and locks each one
 * just for its own step.
 */
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"

#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"

#include "core/UTrustee.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "project/UvxPMObjectList.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsBuildings, TvxPMBuildingInterface)

TvxPMBuildingsBuildings::TvxPMBuildingsBuildings(TvxPMBuildingInterface* Aowner, bool Aconstructed)
    : TvxPMBuildingInterface(Aowner), m_constructed(Aconstructed) {}

TvxPMBuildingsBuildings::~TvxPMBuildingsBuildings() = default;

bool TvxPMBuildingsBuildings::getChanged() const {
    if (TvxPMBuildingInterface::getChanged())
        return true;
    return m_constructed && isListChanged<TvxPMBuildingInterface>(false, m_buildings);
}

void TvxPMBuildingsBuildings::reset() {
    TvxPMBuildingInterface::reset();
    clear();
}

void TvxPMBuildingsBuildings::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMBuildingInterface::writeBIMObject(AbimObject);
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, getName(), "");
    AbimObject.AddFamily(TBIM_FAMILY_BUILDINGS);
    AbimObject.SetOrReset_Table(TBIM_ATTRIBUTE_BUILDINGS_ELEMENTS, TBIM_ATTRIBUTE_BUILDING_BUILDINGS);
}

void TvxPMBuildingsBuildings::resetBIMObject() {
    TvxPMBuildingInterface::resetBIMObject();
    for (int32_t i = 1; i <= getBuildingCount(); ++i) {
        TvxPMBuildingInterface& building = *getBuilding(i);
        TWriteGuard guard(building);
        building.resetBIMObject();
    }
}

bool TvxPMBuildingsBuildings::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    TBBox2d box;
    for (int32_t i = 1; i <= getBuildingCount(); ++i)
        uniteExtent(box, *getBuilding(i));
    return giveBox(box, gmin, gmax);
}

// All buildings share the same needReload, so a single one that needs its file read again is
// enough to raise it.
void TvxPMBuildingsBuildings::generateDefaultTexturing(bool& needReload) {
    for (int32_t i = 1; i <= getBuildingCount(); ++i) {
        TvxPMBuildingInterface& building = *getBuilding(i);
        TWriteGuard guard(building);
        building.generateDefaultTexturing(needReload);
    }
}

void TvxPMBuildingsBuildings::deleteBuilding(int32_t Aind) {
    // The map entry goes first, because the id is read from the building and deleteObject() frees
    // it.
    const int32_t entry = m_map.searchIndex(getBuilding(Aind)->getId());
    if (m_map.checkIndex(entry))
        m_map.deleteItem(entry);
    m_buildings.deleteObject(Aind, true);
    buildingsChanged();
    setChanged();
}

void TvxPMBuildingsBuildings::deleteBuilding(TvxPMBuildingInterface* Abuilding) {
    // Looked up by id; null or an unknown id gives 0, and nothing is deleted.
    const int32_t ind = Abuilding ? getIndex(Abuilding->getId()) : 0;
    if (ind > 0)
        deleteBuilding(ind);
}

TvxPMBuildingInterface*
TvxPMBuildingsBuildings::addBuilding(std::unique_ptr<TvxPMBuildingInterface> Abuilding) {
    // From here on the list owns the building, which must not be null. Its id must be final, since
    // the map is keyed by it.
    TvxPMBuildingInterface* building = Abuilding.release();
    building->setOwner(this);
    m_buildings.add(building);
    m_map.add(building->getId(), building);
    buildingsChanged();
    setChanged();
    return building;
}

void TvxPMBuildingsBuildings::clear() {
    // Unlike adding and deleting, clearing does not call setChanged(); a caller that wants the
    // list marked as changed has to do so itself.
    m_map.clear();
    m_buildings.clear();
    buildingsChanged();
}

TvxPMBuildingInterface* TvxPMBuildingsBuildings::search(const TGUID& Aid) const {
    return static_cast<TvxPMBuildingInterface*>(m_map.get(Aid));
}

// Searches the list itself, because the map yields the building but not its position.
int32_t TvxPMBuildingsBuildings::getIndex(const TGUID& Aid) const {
    return searchListById<TvxPMBuildingInterface>(m_buildings, Aid);
}

void TvxPMBuildingsBuildings::moveBuilding(TvxPMBuildingInterface* Abuildingfrom,
                                           TvxPMBuildingInterface* Abuildingto, int32_t Adragmode) {
    TWriteGuard guard(*this);
    // Both positions are found under the write lock, so they still hold when the item is moved.
    const int32_t from = Abuildingfrom ? getIndex(Abuildingfrom->getId()) : 0;
    const int32_t to = getDragTarget(from, Abuildingto ? getIndex(Abuildingto->getId()) : 0, Adragmode);
    if (to == 0 || to == from)
        return;
    // The map needs no update, as it leads to buildings and not to positions.
    m_buildings.moveItem(from, to);
    setChanged();
}

std::unique_ptr<ToglSceneNodeInterface>
TvxPMBuildingsBuildings::generate(TvxPMBuildingsGenerateAbstract& Agenerate) {
    // Remembered and put back at the end, so that the generator's current list is the same after
    // this call as before it.
    TvxPMBuildingInterface* previous = Agenerate.buildings();
    Agenerate.setBuildings(this);
    auto node = std::make_unique<ToglSceneNode>(Agenerate.objects(), getName(), 0);
    node->setId(getId());
    for (int32_t i = 1; i <= getBuildingCount() && !Agenerate.canceled(); ++i) {
        // The reference cast throws std::bad_cast for an entry that is not a
        // TvxPMBuildingAbstract.
        auto& building = dynamic_cast<TvxPMBuildingAbstract&>(*getBuilding(i));
        std::unique_ptr<ToglContentInterface> content;
        {
            // The inner block ends the read lock before the content is attached to the node.
            TReadGuard guard(building);
            content = building.generate(Agenerate);
        }
        if (content)
            node->getNode()->contents()->addContentCheck(content);
    }
    std::unique_ptr<ToglSceneNodeInterface> scene = std::move(node);
    // Also reached after a cancelled run, with the contents gathered so far.
    Agenerate.finishBuildings(scene);
    Agenerate.setBuildings(previous);
    return scene;
}

} // namespace vx
