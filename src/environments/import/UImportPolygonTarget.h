#pragma once

// Where the land-use importers (shape files and ADV files) put the polygons of the item they
// read, a shape or an ADV object: the polygons of a shape source, the shape index that
// groups them under the item's id and, for an environment, the item's GUID under that id.
// An item with a refused point is taken back whole, so that the next item, which takes the
// same id, does not inherit what it stored.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Guid.h"

namespace vx {

class TDBOutlineAbstract;
class TDBPolygonAbstract;
class TDBShapePolygons;
class TDBShapes;
class TDBSortIntGuidMap;

class TImportPolygonTarget {
public:
    // No target, and nothing stored for a new item yet.
    void clear();
    // Into Apolygons and Ashapes; GUIDs into Aids when given.
    void set(TDBShapePolygons& Apolygons, TDBShapes& Ashapes, TDBSortIntGuidMap* Aids);

    // A new polygon of the target store with the points and the hole flag of Aoutline.
    std::unique_ptr<TDBPolygonAbstract> makePolygon(const TDBOutlineAbstract& Aoutline, bool Aarea) const;
    // Into the target polygons, indexed under the item's id.
    void add(std::unique_ptr<TDBPolygonAbstract> Apolygon, int32_t Aid);
    // The item's GUID under its id, where GUIDs are kept; the first GUID given to an id stays.
    void addGuid(int32_t Aid, const TGUID& Aguid);
    // Takes back the item's polygons and its GUID.
    void drop(int32_t Aid);

private:
    TDBShapePolygons* m_polygons = nullptr;
    TDBShapes* m_shapes = nullptr;
    TDBSortIntGuidMap* m_ids = nullptr;
    // Ids of the polygons stored for the item being read.
    std::vector<int32_t> m_itemPolygons;
};

} // namespace vx
