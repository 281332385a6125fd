/*
 * Draws the project's land use by handing its environment tree to the renderer, and finds the
 * polygon under a click by walking the same tree. A pick turns the pixel into global coordinates,
 * locks the environments and the root, and then descends depth first, locking each child while it
 * is examined. The first hit ends the walk, so an earlier environment wins over a later one at the
 * same place.
 */
#include "app/forms/map/UvxPMPainterEnvironments.h"

#include "app/forms/shell/UvxPMProjectMembers.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/generate/UvxPMEnvironmentGenerator.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBPolygons.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"

namespace vx {

namespace {

// A line environment is hit within this many map units.
constexpr double LINE_PICK_DISTANCE = 25.0;

} // namespace

void TvxPMPainterEnvironments::paintBuffer(TCanvas& Acanvas) {
    TvxPMEnvironments* environments = projectmembers::environments(m_project);
    if (!environments)
        return;
    TReadGuard guard(*environments);
    // The renderer knows environments, not the map's objects: it is handed the picked
    // environment as such.
    TPainterPicked picked;
    // The cast gives null when the picked object belongs to another layer; the renderer then gets
    // no picked environment at all.
    if (m_picked) {
        picked.obj = dynamic_cast<const TvxPMEnvironmentAbstract*>(m_picked->obj);
        picked.index = m_picked->index;
    }
    TPainterLayerState state{m_map, m_selected, picked.obj ? &picked : nullptr};
    TvxPMEnvironmentGeneratorPainter renderer(state, Acanvas, *m_map, &m_bufferBorder, &m_bufferFill,
                                              &m_bufferLine);
    renderer.render(environments->getRoot());
}

bool TvxPMPainterEnvironments::pickGroup(TvxPMEnvironmentGroupAbstract& Agroup, const TFloat2d& Aat,
                                         TPainterPickingData& newpickdata) {
    for (int32_t i = 1; i <= Agroup.getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface& child = *Agroup.getEnvironment(i);
        TReadGuard guard(child);
        // Tested before the descent, so an inactive group takes everything below it out of reach.
        if (!child.getActive())
            continue;
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(&child)) {
            if (pickGroup(*group, Aat, newpickdata))
                return true;
            continue;
        }
        auto* environment = dynamic_cast<TvxPMEnvironmentAbstract*>(&child);
        if (!environment)
            continue;
        const TDBPolygons& polygons = environment->getSource().polygons();
        if (polygons.maxind() == 0)
            continue;
        const TFloat2d zero = environment->getZero();
        // The polygons are stored relative to the environment's zero, the view test wants global
        // corners. An environment whose box is out of view is no target, even for a line within
        // reach.
        if (!m_map->isGlobalRectVisible(makeFloat2d(polygons.min().x + zero.x, polygons.min().y + zero.y),
                                        makeFloat2d(polygons.max().x + zero.x, polygons.max().y + zero.y)))
            continue;
        // The way back: with zero (1000, 2000) a click at global (1010, 2005) is tested as (10,
        // 5).
        const TFloat2d at = makeFloat2d(Aat.x - zero.x, Aat.y - zero.y);
        for (int32_t k = 1; k <= polygons.maxind(); ++k) {
            const TDBPolygonAbstract& polygon = *polygons.getPolygon(k);
            // Skipping holes lets the search go on to the surface around them.
            const bool hit = polygon.isArea() ? !polygon.isHole() && polygon.checkPoint(at)
                                              : polygon.checkDistance(at, LINE_PICK_DISTANCE);
            if (hit) {
                newpickdata.obj = environment;
                newpickdata.index = k;
                return true;
            }
        }
    }
    return false;
}

bool TvxPMPainterEnvironments::pick(int32_t Axx, int32_t Ayy, TPainterPickingData& newpickdata) {
    TvxPMEnvironments* environments = projectmembers::environments(m_project);
    if (!environments)
        return false;
    TReadGuard guard(*environments);
    TvxPMEnvironmentGroup& root = environments->getRoot();
    TReadGuard rootGuard(root);
    return root.getActive() && pickGroup(root, m_map->getCoordGlobal(Axx, Ayy), newpickdata);
}

} // namespace vx
