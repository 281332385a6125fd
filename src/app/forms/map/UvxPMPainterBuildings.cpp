/*
 * Draws a project's active buildings on the map, finds the building under a pixel and snaps to
 * outline points near it. Painting, picking and snapping share one walk over the tree of groups,
 * which hands each visible list to a callback and ends at the first true answer. Dynamic casts
 * separate outline lists, whose buildings carry rings of vertices, from 3-D lists, whose draw list
 * carries ranges of vertices. The walk holds the read locks of the list and its parents during the
 * callback, so the drawing and picking helpers lock at most the single buildings.
 */
#include "app/forms/map/UvxPMPainterBuildings.h"

#include "app/forms/map/UvxPMPainterShapes.h"
#include "app/forms/shell/UvxPMProjectMembers.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildings3d.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UTrustee.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBPolygon.h"
#include "ui/UCanvasHelper.h"

namespace vx {

namespace {

// Calls Avisit(list) for every active building list below the active group whose extent
// shows on the map, depth first in child order and under the read lock of every node on
// the way, until Avisit answers true.
template <class Visit>
bool forVisibleLists(const TPainterMap& Amap, TvxPMBuildingsGroup& Agroup, Visit&& Avisit) {
    for (int32_t i = 1; i <= Agroup.getBuildingsCount(); ++i) {
        TvxPMBuildingInterface& child = *Agroup.getBuildings(i);
        // The lock lasts until the end of this pass, so it covers the recursion and the visit as
        // well as the reading of the active flag.
        TReadGuard guard(child);
        if (!child.getActive())
            continue;
        // A group's own extent is not tested; each list below it is tested by itself.
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(&child)) {
            if (forVisibleLists(Amap, *group, Avisit))
                return true;
            continue;
        }
        // The order of the tests matters: getMinmax has to fill gmin and gmax before the map
        // compares them, and a list without an extent is passed over.
        auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(&child);
        TFloat2d gmin, gmax;
        if (list && list->getMinmax(gmin, gmax) && Amap.isGlobalRectVisible(gmin, gmax) && Avisit(*list))
            return true;
    }
    return false;
}

// Starts the walk at the root group. A null buildings tree or an inactive root answers false,
// which callers can't tell from a walk without a hit.
template <class Visit>
bool forVisibleLists(TvxPMProject* Aproject, const TPainterMap& Amap, Visit&& Avisit) {
    TvxPMBuildings* buildings = projectmembers::buildings(Aproject);
    if (!buildings)
        return false;
    TReadGuard guard(*buildings);
    TvxPMBuildingsGroup& root = buildings->getBuildings();
    TReadGuard rootGuard(root);
    return root.getActive() && forVisibleLists(Amap, root, Avisit);
}

} // namespace

// Being picked outranks being selected: in a selected list the picked building is red and its
// neighbours orange. The pick is compared by address, the selection by id.
TColor TvxPMPainterBuildings::buildingColor(const TvxPMBuildingInterface* Abuilding,
                                            bool AlistSelected) const {
    if (m_picked && m_picked->obj == Abuilding)
        return PAINTER_RED;
    return AlistSelected || Abuilding->getId() == m_selected ? PAINTER_ORANGE : PAINTER_LIGHT_GREY;
}

// Expects the list to be locked by the walk and locks each building in turn. An active building is
// still skipped when its own extent is off the map, even though its list is visible.
void TvxPMPainterBuildings::drawOutlines(TCanvas& Acanvas, TvxPMBuildingsPoly& Alist, bool Aselected) {
    for (int32_t i = 1; i <= Alist.getBuildingCount(); ++i) {
        auto* building = dynamic_cast<TvxPMBuildingAbstract*>(Alist.getBuilding(i));
        if (!building)
            continue;
        TReadGuard guard(*building);
        TFloat2d gmin, gmax;
        if (!building->getActive() || !building->getMinmax(gmin, gmax) ||
            !m_map->isGlobalRectVisible(gmin, gmax))
            continue;
        const TColor color = buildingColor(building, Aselected);
        std::unique_ptr<TvxPMBuildingAbstractIterator> rings = building->getBuildingIterator();
        // Draws the ring on which the shared iterator currently stands, so it may only be called
        // after a setFirst or getNext call for a ring has answered true.
        auto drawRing = [&] {
            m_pixels.clear();
            for (bool more = rings->setFirstVertex(); more; more = rings->getNextVertex())
                m_pixels.push_back(m_map->getPixelGlobal(rings->getVertex()));
            drawMarkedLine(Acanvas, m_pixels, color);
        };
        for (bool more = rings->setFirstGround(); more; more = rings->getNextGround())
            drawRing();
        for (bool more = rings->setFirstRoofRidge(); more; more = rings->getNextRoofRidge())
            drawRing();
        for (bool more = rings->setFirstRoofEaves(); more; more = rings->getNextRoofEaves())
            drawRing();
    }
}

// Each item is one line over an inclusive, 1-based range of the shared vertex array: start 5 and
// ende 8 give four points.
void TvxPMPainterBuildings::draw3d(TCanvas& Acanvas, TvxPMBuildings3d& Alist, bool Aselected) {
    TvxPMBuildings3dDrawList& drawlist = Alist.getDrawlist();
    TDBFloat2d& vertices = drawlist.vertices();
    TvxPMBuildings3dDrawItems& items = drawlist.items();
    for (int32_t j = 1; j <= items.maxind(); ++j) {
        const TvxPMBuildings3dDrawItemsData& item = *items.getItemData(j);
        m_pixels.clear();
        for (int32_t v = item.start; v <= item.ende; ++v)
            m_pixels.push_back(m_map->getPixelGlobal(*vertices.getItemData(v)));
        // The pen is set for each item because the colour depends on the building it belongs to,
        // and several items may share one building.
        TCanvasHelper::setPen(Acanvas, buildingColor(item.building, Aselected), 1, TPenStyle::psSolid);
        Acanvas.polyline(m_pixels);
    }
}

void TvxPMPainterBuildings::paintBuffer(TCanvas& Acanvas) {
    forVisibleLists(m_project, *m_map, [&](TvxPMBuildingsBuildings& Alist) {
        // Selecting one building marks its whole list, so all buildings of that list are drawn as
        // selected.
        const bool selected = Alist.getId() == m_selected || Alist.contains(m_selected);
        if (auto* outlines = dynamic_cast<TvxPMBuildingsPoly*>(&Alist))
            drawOutlines(Acanvas, *outlines, selected);
        else if (auto* list3d = dynamic_cast<TvxPMBuildings3d*>(&Alist))
            draw3d(Acanvas, *list3d, selected);
        // False keeps the walk going, so that every visible list is painted.
        return false;
    });
}

// Only ground rings count, so a click on a ridge line hits just when it lies inside a ground ring.
// The first hit in list order wins, and without one newpickdata stays untouched.
bool TvxPMPainterBuildings::pickOutlines(TvxPMBuildingsPoly& Alist, const TFloat2d& Aat,
                                         TPainterPickingData& newpickdata) const {
    for (int32_t i = 1; i <= Alist.getBuildingCount(); ++i) {
        auto* building = dynamic_cast<TvxPMPolyBuilding*>(Alist.getBuilding(i));
        if (!building)
            continue;
        TReadGuard guard(*building);
        if (!building->getActive())
            continue;
        const TDBInt& ground = building->ground();
        for (int32_t g = 1; g <= ground.maxind(); ++g) {
            // The building stores only ids; the polygons belong to the list, and an id that yields
            // no polygon is skipped.
            const TDBPolygon3d* polygon = Alist.getPoly(ground.getItemData(g));
            if (polygon && polygon->checkPoint(Aat)) {
                newpickdata.obj = building;
                newpickdata.index = 0;
                return true;
            }
        }
    }
    return false;
}

bool TvxPMPainterBuildings::pick3d(TvxPMBuildings3d& Alist, const TFloat2d& Aat,
                                   TPainterPickingData& newpickdata) {
    // Point and vertices are shifted by the same zero, which leaves the containment result as it
    // is but works with smaller numbers: with zero.x 500000, a click at 500012 becomes 12 and a
    // vertex at 500010 becomes 10.
    const TFloat2d zero = makeFloat2d(Alist.getZero().x, Alist.getZero().y);
    const TFloat2d at = makeFloat2d(Aat.x - zero.x, Aat.y - zero.y);
    TvxPMBuildings3dDrawList& drawlist = Alist.getDrawlist();
    TvxPMBuildings3dDrawItems& items = drawlist.items();
    for (int32_t j = 1; j <= items.maxind(); ++j) {
        const TvxPMBuildings3dDrawItemsData& item = *items.getItemData(j);
        TDBOutline2d outline;
        for (int32_t v = item.start; v <= item.ende; ++v) {
            const TFloat2d& vertex = *drawlist.vertices().getItemData(v);
            outline.add(makeFloat2d(vertex.x - zero.x, vertex.y - zero.y), 0);
        }
        // Joins the last vertex to the first, so that the containment test works on a full ring.
        outline.close();
        if (outline.checkPoint(at)) {
            newpickdata.obj = item.building;
            newpickdata.index = 0;
            return true;
        }
    }
    return false;
}

// The pixel is converted to global coordinates once, as both kinds of list are tested in them.
// Where lists overlap, the one met first in tree order wins.
bool TvxPMPainterBuildings::pick(int32_t Axx, int32_t Ayy, TPainterPickingData& newpickdata) {
    const TFloat2d at = m_map->getCoordGlobal(Axx, Ayy);
    return forVisibleLists(m_project, *m_map, [&](TvxPMBuildingsBuildings& Alist) {
        if (auto* outlines = dynamic_cast<TvxPMBuildingsPoly*>(&Alist))
            return pickOutlines(*outlines, at, newpickdata);
        auto* list3d = dynamic_cast<TvxPMBuildings3d*>(&Alist);
        return list3d && pick3d(*list3d, at, newpickdata);
    });
}

bool TvxPMPainterBuildings::snap(int32_t Axx, int32_t Ayy, TPainterSnapData& newsnapdata) {
    return forVisibleLists(m_project, *m_map, [&](TvxPMBuildingsBuildings& Alist) {
        auto* outlines = dynamic_cast<TvxPMBuildingsPoly*>(&Alist);
        // For a 3-D list the cast gives null and the answer is false, so the walk moves on to the
        // next list.
        return outlines && snapToPoints(*m_map, *outlines->getPolygons().points(), Axx, Ayy, newsnapdata);
    });
}

} // namespace vx
