/*
 * Turns the pressed mode buttons and the tree selection into the map's editing mode, and turns
 * finished clicks into trees, woods, building lines or a zoom. No mode is stored: getEditMode
 * reads it back from the buttons each time, and setEditMode presses them, fills the property panel
 * and tells the painter which shape to collect. The painter's points pass through
 * frmNewPointConstruction as they are clicked and frmFinishConstruction at the end, which writes
 * them into the selected object. Changes to project data made here run under that object's write
 * lock, and a tree group is recounted only after its source's lock is released.
 */
#include "app/forms/shell/UvxPMMapModes.h"

#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/shell/UvxPMApplicationPropertyEditor.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "forms/resources/UProcessLogDBView.h"
#include "geometry/UDBPolygon.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QWidget>

#include <cmath>
#include <optional>

namespace vx {

namespace {

// A clicked coordinate keeps whole thousandths, cut toward zero; a value that is a whole
// thousandth already (up to the binary error of the scaling) stays as it is.
double cutThousandths(double Avalue) {
    // For example 12.3456 scales to 12345.6, which is 0.4 from its nearest whole number, so it is
    // cut to 12.345. 1.005 scales to just under 1005 in binary; plain truncation would give 1.004,
    // but the nearest whole number is close enough to be taken and 1.005 stays.
    const double scaled = Avalue * 1000.0;
    const double nearest = std::round(scaled);
    return (std::abs(scaled - nearest) < 1e-6 ? nearest : std::trunc(scaled)) / 1000.0;
}

// Point Apoint of the map, in the project's coordinates.
TFloat2d projectPoint(const TvxPMPainterControl& Amap, const TFloat3d& Apoint) {
    // Only the map-relative part is cut; the map's zero is added afterwards unrounded, so the sum
    // need not itself be a whole thousandth.
    const TFloat2d zero = Amap.getZero();
    return makeFloat2d(cutThousandths(Apoint.x) + zero.x, cutThousandths(Apoint.y) + zero.y);
}

// Whether the construction point snapped to a point of Astore, whose id it then carries.
bool snappedTo(const TvxPMPainterCnstrctData& Adata, const TDBSortPointsAbstract& Astore) {
    // Index 0 counts as no point. A point snapped to some other store also fails here, and the
    // callers then add it by its coordinates, because its index would mean nothing in Astore.
    return Adata.source.obj == static_cast<const TObject*>(&Astore) && Adata.source.index > 0;
}

// The active flags of every source of the source's group, under the group's write lock; the
// caller holds no lock of the source.
void recountActive(TvxPMTreesAbstract& Asource) {
    // A source that no tree group owns has no flags to recount and is left alone.
    auto* group = dynamic_cast<TvxPMTreesGroup*>(Asource.getOwner());
    if (group == nullptr)
        return;
    TWriteGuard guard(*group);
    group->calcTreesActive(0);
}

// The drawn list that holds the building; null for a building of any other list.
TvxPMBuildingsPoly* drawnList(const TvxPMBuildingInterface& Abuilding) {
    // Callers use the null result to keep imported buildings from being changed or deleted on the
    // map.
    auto* list = dynamic_cast<TvxPMBuildingsPoly*>(Abuilding.getOwner());
    return list != nullptr && list->isConstructed() ? list : nullptr;
}

// The id of the project tree's entry for a picked tree source, building list or building, or
// land-use entry; none for anything else the map picks.
std::optional<TGUID> treeEntryId(const TObject* Aobject) {
    // Picked trees and wood polygons have no id of their own here: the id is that of the source
    // holding them, so picking one selects the whole source in the tree.
    if (const auto* trees = dynamic_cast<const TvxPMTreesAbstract*>(Aobject))
        return trees->getId();
    if (const auto* building = dynamic_cast<const TvxPMBuildingInterface*>(Aobject))
        return building->getId();
    if (const auto* environment = dynamic_cast<const TvxPMEnvironmentInterface*>(Aobject))
        return environment->getId();
    return std::nullopt;
}

// The kind of line chosen in the property panel: it decides both how the painter collects the
// points and which of a building's lines receives the result.
int32_t lineKind(const TvxPMApplicationPropertyEditor& Aeditor) {
    return Aeditor.getProperty(APP_PROPERTY_BUILDING_LINE)->getDataChoice(true);
}

// A ground line is an outline and is drawn as a polygon; other kinds stay open lines. This matches
// finishBuildingLine, which closes ground lines only.
int32_t buildingConstructMode(const TvxPMApplicationPropertyEditor& Aeditor) {
    return lineKind(Aeditor) == APP_PROPERTY_LINE_GROUND ? CNSTR_POLYGON : CNSTR_LINE;
}

} // namespace

// All four are kept as plain pointers and not owned, so they must outlive this object.
TvxPMMapModes::TvxPMMapModes(TvxProjectMakerForm& Aform, TvxPMPainterControl& Apainter,
                             TvxPMProjectTree& Atree, TvxPMApplicationPropertyEditor& Apropedit)
    : m_form(&Aform), m_painter(&Apainter), m_tree(&Atree), m_propedit(&Apropedit) {}

// What the construct button means depends on the selected tree entry. Anything that cannot be
// drawn into, such as an imported building list, gives MAP_MODE_NAVIGATE, so resetEditMode then
// releases the button.
int32_t TvxPMMapModes::getConstructMode() const {
    const TvxPMProjectTreeSelection& selection = m_tree->selection();
    TvxPMObject* object = selection.activeobject();
    switch (selection.activetype()) {
    case PT_TREESSOURCE:
        if (dynamic_cast<TvxPMTreesConstruct*>(object) != nullptr)
            return MAP_MODE_TREES;
        if (dynamic_cast<TvxPMTreesPolyConstruct*>(object) != nullptr)
            return MAP_MODE_FOREST;
        return MAP_MODE_NAVIGATE;
    case PT_BUILDINGSLIST: {
        const auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(object);
        return list != nullptr && list->isConstructed() ? MAP_MODE_BUILDING : MAP_MODE_NAVIGATE;
    }
    case PT_BUILDING: {
        const auto* building = dynamic_cast<TvxPMPolyBuilding*>(object);
        return building != nullptr && building->isConstructed() ? MAP_MODE_BUILDING : MAP_MODE_NAVIGATE;
    }
    default:
        return MAP_MODE_NAVIGATE;
    }
}

// The first pressed button in this order wins, and with none pressed the map navigates. Since the
// construct mode also depends on the selection, the result can change without a button being
// touched.
int32_t TvxPMMapModes::getEditMode() const {
    if (m_form->buttons->tryIsDown(CMD_CONSTRUCT))
        return getConstructMode();
    if (m_form->buttons->tryIsDown(CMD_PICK))
        return MAP_MODE_PICK;
    if (m_form->buttons->tryIsDown(CMD_DELETE_MODE))
        return MAP_MODE_DELETE;
    if (m_form->buttons->tryIsDown(CMD_ZOOM_WINDOW))
        return MAP_MODE_ZOOM;
    return MAP_MODE_NAVIGATE;
}

// Applies a mode to buttons, painter and property panel together; a value outside the range
// changes nothing. The tree and forest modes return early and so leave the panel's visibility as
// it was, while the others set it at the end.
void TvxPMMapModes::setEditMode(int32_t Amode) {
    if (Amode < MAP_MODE_NAVIGATE || Amode > MAP_MODE_DELETE)
        return;
    const auto releaseZoom = [this] {
        m_form->buttons->trySetDown(CMD_ZOOM_WINDOW, false);
        m_form->buttons->trySetDown(CMD_SHOW_ALL, false);
    };
    // Setting a button down here never fires its command; its latching group releases the
    // buttons of the other modes.
    const auto down = [this, &releaseZoom](int32_t Acommand) {
        m_form->buttons->trySetDown(Acommand, true);
        releaseZoom();
    };
    bool showProperties = false;
    switch (Amode) {
    case MAP_MODE_NAVIGATE:
        m_painter->deletepicking();
        m_painter->setConstructmode(CNSTR_NONE);
        releaseZoom();
        for (const int32_t command : {CMD_CONSTRUCT, CMD_PICK, CMD_DELETE_MODE})
            m_form->buttons->trySetDown(command, false);
        break;
    case MAP_MODE_ZOOM:
        m_painter->deletepicking();
        // The button is set directly because the down helper would release the zoom button again
        // straight away.
        m_form->buttons->trySetDown(CMD_ZOOM_WINDOW, true);
        for (const int32_t command : {CMD_CONSTRUCT, CMD_PICK, CMD_DELETE_MODE})
            m_form->buttons->trySetDown(command, false);
        m_painter->setConstructmode(CNSTR_RECTANGLE);
        break;
    case MAP_MODE_TREES:
        m_painter->deletepicking();
        down(CMD_CONSTRUCT);
        m_painter->setConstructmode(CNSTR_POINT);
        // The tree rows stay as they are: they give the type and height of the next tree.
        return;
    case MAP_MODE_FOREST:
        m_painter->deletepicking();
        down(CMD_CONSTRUCT);
        m_propedit->resetview();
        m_painter->setConstructmode(CNSTR_POLYGON);
        return;
    case MAP_MODE_BUILDING: {
        down(CMD_CONSTRUCT);
        m_propedit->resetview();
        TvxPMObject* object = m_tree->selection().activeobject();
        // With a list selected the panel describes a building yet to be created and any pick is
        // dropped; with a building selected its own values are shown and the pick stays.
        if (m_tree->selection().activetype() == PT_BUILDINGSLIST) {
            if (auto* list = dynamic_cast<TvxPMBuildingsPolyConstruct*>(object))
                m_propedit->showBuildingsConstructProperty(*list);
            m_painter->deletepicking();
        } else if (auto* building = dynamic_cast<TvxPMBuildingInterface*>(object)) {
            m_propedit->showBuildingConstructProperty(*building);
        }
        m_propedit->invalidate();
        // Read after the panel has been filled, because the shape to collect comes from its line
        // row.
        m_painter->setConstructmode(buildingConstructMode(*m_propedit));
        showProperties = true;
        break;
    }
    case MAP_MODE_PICK: {
        down(CMD_PICK);
        m_propedit->resetview();
        // What was picked decides which rows are loaded. The loaded object and index come back
        // through getContext when frmPropertyChanged stores an edit.
        const TPainterPickingData picked = m_painter->picked();
        if (auto* trees = dynamic_cast<TvxPMTreesConstruct*>(picked.obj)) {
            m_propedit->loadTreeConstructProperty(*trees, picked.index);
            showProperties = true;
        } else if (auto* forest = dynamic_cast<TvxPMTreesPolyConstruct*>(picked.obj)) {
            m_propedit->loadTreePolyConstructProperty(*forest, picked.index);
            showProperties = true;
        } else if (auto* building = dynamic_cast<TvxPMPolyBuilding*>(picked.obj)) {
            // A building of an imported list leaves the property part as it was.
            showProperties = m_form->PVprop->isVisibleTo(m_form->Pleft);
            if (drawnList(*building) != nullptr) {
                m_propedit->loadBuildingConstructProperty(*building);
                showProperties = true;
            }
        }
        m_propedit->invalidate();
        m_painter->setConstructmode(CNSTR_NONE);
        break;
    }
    default:
        down(CMD_DELETE_MODE);
        m_painter->deletepicking();
        m_painter->setConstructmode(CNSTR_NONE);
        break;
    }
    m_form->PVprop->setVisible(showProperties);
}

// Applies the current mode afresh, for use after the selection or the data behind the panel has
// changed.
void TvxPMMapModes::resetEditMode() {
    setEditMode(getEditMode());
}

// Handles a click on a map object: an empty pick returns to navigation, delete mode removes the
// object, and any other mode switches to picking and shows its properties.
void TvxPMMapModes::frmPick() {
    const TPainterPickingData picked = m_painter->picked();
    if (picked.obj == nullptr) {
        setEditMode(MAP_MODE_NAVIGATE);
        m_form->updateCommands();
        return;
    }
    // The picked object's entry becomes the selection, quietly: the pick decides the mode.
    if (const std::optional<TGUID> id = treeEntryId(picked.obj))
        if (TTreeViewEntry* entry = m_form->TVPV->root()->search(*id, true)) {
            m_form->TVPV->setSelected(entry, false, false, false);
            m_form->syncSelection();
        }
    if (getEditMode() != MAP_MODE_DELETE) {
        setEditMode(MAP_MODE_PICK);
        m_form->updateCommands();
        return;
    }
    bool deleted = true;
    bool treeChanged = false;
    if (auto* forest = dynamic_cast<TvxPMTreesPolyConstruct*>(picked.obj)) {
        {
            // The inner block ends the source's lock before recountActive takes the group's;
            // recountActive must not be called with the source locked.
            TWriteGuard guard(*forest);
            forest->deletePoly(picked.index);
        }
        recountActive(*forest);
    } else if (auto* trees = dynamic_cast<TvxPMTreesConstruct*>(picked.obj)) {
        TWriteGuard guard(*trees);
        trees->deleteTree(picked.index);
    } else if (auto* building = dynamic_cast<TvxPMPolyBuilding*>(picked.obj);
               building != nullptr && drawnList(*building) != nullptr) {
        TvxPMBuildingsPoly& list = *drawnList(*building);
        // The pick must not outlive the building it names.
        m_painter->deletepicking();
        TWriteGuard guard(list);
        list.deleteBuilding(building);
        // Buildings and land-use polygons require the project tree to be refreshed; removing a
        // single tree or wood polygon leaves its source's entry in place.
        treeChanged = true;
    } else if (auto* environment = dynamic_cast<TvxPMEnvironmentAbstract*>(picked.obj)) {
        TWriteGuard guard(*environment);
        environment->deletePolygon(picked.index);
        treeChanged = true;
    } else {
        // Nothing here can be deleted, for instance a building of an imported list, so the pick
        // stays and the map is not repainted.
        deleted = false;
    }
    if (deleted) {
        m_painter->deletepicking();
        m_painter->redraw();
        if (treeChanged)
            m_tree->update();
    }
    m_form->updateCommands();
}

// Routes an edited panel row by mode: while drawing it sets up the next line or the selected
// building, while picking it changes the picked object.
void TvxPMMapModes::frmPropertyChanged() {
    const int32_t mode = getEditMode();
    TParamViewEntry* changed = m_propedit->getSelection();
    // These rows are only read when the drawing is finished, so there is nothing to store yet.
    if (mode == MAP_MODE_TREES || mode == MAP_MODE_FOREST) {
        m_form->updateCommands();
        return;
    }
    if (changed == nullptr || (mode != MAP_MODE_BUILDING && mode != MAP_MODE_PICK))
        return;
    TObject* context = nullptr;
    int32_t index = 0;
    const bool hasContext = m_propedit->getContext(changed, context, index);
    if (mode == MAP_MODE_BUILDING) {
        // This works without a context, since a building drawn into a selected list does not exist
        // until its first line is finished.
        if (changed->id == APP_PROPERTY_BUILDING_LINE)
            m_painter->setConstructmode(buildingConstructMode(*m_propedit));
        if (auto* building = dynamic_cast<TvxPMBuildingInterface*>(context))
            m_propedit->setBuildingConstructProperty(*building, changed);
        m_form->updateCommands();
        return;
    }
    if (!hasContext)
        return;
    if (auto* trees = dynamic_cast<TvxPMTreesConstruct*>(context)) {
        m_propedit->changeTreeConstructProperty(*trees, index, changed);
        m_painter->redraw();
    } else if (auto* forest = dynamic_cast<TvxPMTreesPolyConstruct*>(context)) {
        m_propedit->changeTreePolyConstructProperty(*forest, index, changed);
        {
            // The edited polygon is recalculated under the source's lock, which must end before
            // the group is recounted.
            TWriteGuard guard(*forest);
            forest->calculate(index);
        }
        recountActive(*forest);
        m_painter->redraw();
    } else if (auto* building = dynamic_cast<TvxPMPolyBuilding*>(context)) {
        m_propedit->changeBuildingConstructProperty(*building, changed);
        m_painter->redraw();
    }
    m_form->updateCommands();
}

void TvxPMMapModes::frmNewPointConstruction() {
    TvxPMPainterCnstrctDataArray& points = m_painter->cnstrctdatas();
    if (getEditMode() != MAP_MODE_BUILDING || points.empty())
        return;
    TvxPMPainterCnstrctData& last = points.back();
    // The height and flag of a point are fixed as it is clicked: a corner it snapped to
    // lends its own, any other point takes the panel's.
    auto* store = dynamic_cast<TDBPolygonPoints3dAbstract*>(last.source.obj);
    // Any store of 3d points will do here, not just the target list's. A corner of another list
    // thus lends its height and flag, though finishBuildingLine later adds it as a new point.
    if (store != nullptr && last.source.index > 0) {
        last.point.z = store->getPoint3d(last.source.index)->z;
        last.flag = store->getPointFlag(last.source.index);
    } else {
        last.point.z = m_propedit->getProperty(APP_PROPERTY_BUILDING_HEIGHT)->getDataFloat();
        if (m_propedit->getProperty(APP_PROPERTY_BUILDING_RELATIVE)->getDataBool())
            last.flag = 1;
    }
    m_form->updateCommands();
}

// Ends a drawing according to the mode. The finish methods return false when the selection offers
// no suitable target, and the commands are then left as they are.
void TvxPMMapModes::frmFinishConstruction() {
    const int32_t mode = getEditMode();
    if (m_painter->cnstrctdatas().empty())
        return;
    bool taken = true;
    switch (mode) {
    case MAP_MODE_ZOOM:
        finishZoom();
        break;
    case MAP_MODE_TREES:
        taken = finishTree();
        break;
    case MAP_MODE_FOREST:
        taken = finishForest();
        break;
    case MAP_MODE_BUILDING:
        taken = finishBuildingLine();
        break;
    default:
        return;
    }
    if (taken)
        m_form->updateCommands();
}

void TvxPMMapModes::finishZoom() {
    const TvxPMPainterCnstrctDataArray& points = m_painter->cnstrctdatas();
    // Needs two corners, and the view is refreshed only if the painter accepts the rectangle. The
    // corners go back to the painter as it gave them, without the project offset that stored
    // points get.
    if (points.size() >= 2 && m_painter->setRect(makeFloat2d(points[0].point.x, points[0].point.y),
                                                 makeFloat2d(points[1].point.x, points[1].point.y)))
        m_painter->updateview();
}

bool TvxPMMapModes::finishTree() {
    auto* trees = dynamic_cast<TvxPMTreesConstruct*>(m_tree->selection().activeobject());
    if (trees == nullptr)
        return false;
    const std::string type = m_propedit->getProperty(APP_PROPERTY_TREE_TYPE)->getDataChoiceText();
    const double height = m_propedit->getProperty(APP_PROPERTY_TREE_HEIGHT)->getDataFloat();
    // Only the first point counts, as a tree is a single position.
    const TFloat2d at = projectPoint(*m_painter, m_painter->cnstrctdatas().front().point);
    {
        TWriteGuard guard(*trees);
        // An empty type is only warned about; the tree is still added.
        if (type.empty())
            m_form->processLog()->addWarning(resourceText(TEXT_MAIN_TREE_NO_TYPE));
        trees->addTree(cutCharacters(type, TREE_TYPE_MAX), at.x, at.y, height, 0.0, true, 0, 0);
    }
    recountActive(*trees);
    m_painter->redraw();
    return true;
}

bool TvxPMMapModes::finishForest() {
    auto* forest = dynamic_cast<TvxPMTreesPolyConstruct*>(m_tree->selection().activeobject());
    if (forest == nullptr)
        return false;
    {
        // The new points go into the source's store, so the polygon is built under its lock.
        TWriteGuard guard(*forest);
        TDBSortPointsAbstract& store = *forest->getPolygons().points();
        auto polygon = std::make_unique<TvxPMTreesPolygon>(&store, false);
        for (const TvxPMPainterCnstrctData& data : m_painter->cnstrctdatas()) {
            // A snapped point is reused by its index, so neighbouring polygons share it instead of
            // storing a second point at the same place.
            if (snappedTo(data, store))
                polygon->add(data.source.index);
            else
                polygon->add(projectPoint(*m_painter, data.point), 0);
        }
        // The swap for a clearing comes after orientate, so that it starts from the same
        // orientation whichever way round the outline was clicked.
        polygon->close();
        polygon->orientate(false);
        if (forest->getPolyProperties().mode() == TREES_POLY_MODE_CLEARING)
            polygon->swap();
        // addPoly takes over the polygon and returns the index that calculate needs.
        forest->calculate(forest->addPoly(std::move(polygon)));
    }
    recountActive(*forest);
    m_painter->redraw();
    return true;
}

// Finds the list and building for a finished line. With a list selected, every call adds a new
// building to it, so call this once per line; with a building selected, the line joins that
// building, provided its list is a drawn one.
bool TvxPMMapModes::lineTarget(TvxPMBuildingsPoly*& Alist, TvxPMPolyBuilding*& Abuilding) {
    TvxPMObject* selected = m_tree->selection().activeobject();
    if (m_tree->selection().activetype() == PT_BUILDINGSLIST) {
        Alist = dynamic_cast<TvxPMBuildingsPoly*>(selected);
        if (Alist == nullptr)
            return false;
        const std::string name = m_propedit->getProperty(APP_PROPERTY_BUILDING_NAME)->getDataText();
        TWriteGuard guard(*Alist);
        // The list owns the new building; Abuilding merely points to it. The list's lock ends with
        // this block, and finishBuildingLine takes it again.
        Abuilding = dynamic_cast<TvxPMPolyBuilding*>(
            Alist->addBuilding(std::make_unique<TvxPMPolyBuilding>(Alist, name)));
    } else {
        Abuilding = dynamic_cast<TvxPMPolyBuilding*>(selected);
        Alist = Abuilding != nullptr ? drawnList(*Abuilding) : nullptr;
    }
    return Alist != nullptr && Abuilding != nullptr;
}

bool TvxPMMapModes::finishBuildingLine() {
    TvxPMBuildingsPoly* list = nullptr;
    TvxPMPolyBuilding* building = nullptr;
    if (!lineTarget(list, building))
        return false;
    const int32_t kind = lineKind(*m_propedit);
    {
        // Both locks are needed, list first: the points and the line go into the list's store,
        // while the building records the line's id.
        TWriteGuard listGuard(*list);
        TWriteGuard buildingGuard(*building);
        TDBSortPointsAbstract& store = *list->getPolygons().points();
        auto line = std::make_unique<TDBPolygon3d>(&store, false);
        for (const TvxPMPainterCnstrctData& data : m_painter->cnstrctdatas()) {
            if (snappedTo(data, store))
                line->add(data.source.index);
            else
                line->add(projectPoint(*m_painter, data.point), data.point.z, data.flag);
        }
        // Eaves and ridges stay open, so they have no orientation to settle.
        if (kind == APP_PROPERTY_LINE_GROUND) {
            line->close();
            line->orientate(true);
        }
        const int32_t id = list->addPoly(std::move(line));
        // Any kind other than eaves or ridge is filed as ground.
        TDBInt& lines = kind == APP_PROPERTY_LINE_EAVES   ? building->roofeaves()
                        : kind == APP_PROPERTY_LINE_RIDGE ? building->roofridge()
                                                          : building->ground();
        lines.add(id);
        building->setChanged();
    }
    // Runs once both locks are released. The tree gains the entry of a new building, and resetting
    // the mode reloads the panel for the next line.
    m_tree->update();
    resetEditMode();
    m_painter->redraw();
    return true;
}

// Giving up a drawing also leaves its mode: the buttons are released and the painter stops
// collecting points.
void TvxPMMapModes::frmAbortConstruction() {
    setEditMode(MAP_MODE_NAVIGATE);
}

} // namespace vx
