/*
 * Turns outlines into polygons, puts them in stores it only points to, and remembers their ids so
 * that one item can be undone. Each item goes through clear(), set(), then makePolygon() and add()
 * per outline; drop() works from the remembered ids.
 */
#include "environments/import/UImportPolygonTarget.h"

#include "environments/tree/UvxPMEnvironment.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapes.h"

namespace vx {

void TImportPolygonTarget::clear() {
    m_polygons = nullptr;
    m_shapes = nullptr;
    m_ids = nullptr;
    // set() leaves this list alone, so without clear() between items drop() would also delete the
    // previous item's polygons.
    m_itemPolygons.clear();
}

void TImportPolygonTarget::set(TDBShapePolygons& Apolygons, TDBShapes& Ashapes, TDBSortIntGuidMap* Aids) {
    m_polygons = &Apolygons;
    m_shapes = &Ashapes;
    m_ids = Aids;
}

std::unique_ptr<TDBPolygonAbstract> TImportPolygonTarget::makePolygon(const TDBOutlineAbstract& Aoutline,
                                                                      bool Aarea) const {
    std::unique_ptr<TDBPolygonAbstract> polygon = m_polygons->createPolygon2d(Aarea);
    polygon->add(Aoutline, true);
    polygon->setSwaped(Aoutline.swaped());
    polygon->optimize();
    return polygon;
}

void TImportPolygonTarget::add(std::unique_ptr<TDBPolygonAbstract> Apolygon, int32_t Aid) {
    // Kept because release() empties Apolygon while the id is still needed below.
    TDBPolygonAbstract* polygon = Apolygon.get();
    m_polygons->add(Apolygon.release());
    m_shapes->add(Aid, polygon->id());
    m_itemPolygons.push_back(polygon->id());
}

void TImportPolygonTarget::addGuid(int32_t Aid, const TGUID& Aguid) {
    if (m_ids)
        m_ids->add(Aid, Aguid);
}

void TImportPolygonTarget::drop(int32_t Aid) {
    // With no polygon stored, neither store is touched, so drop() also works before set().
    for (const int32_t id : m_itemPolygons) {
        m_shapes->deletePolygonId(id);
        m_polygons->deleteItem(m_polygons->getIndex(m_polygons->getPolygonId(id)));
    }
    m_itemPolygons.clear();
    if (m_ids) {
        const int32_t ind = m_ids->searchIndex(Aid);
        if (m_ids->checkIndex(ind))
            m_ids->deleteItem(ind);
    }
}

} // namespace vx
