#pragma once

// The rings and lines of imported shapes (shape files, land-use data): 2-D polygons in one
// list over a shared point store, and an index from shape ids to the ids of their polygons.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "geometry/UDBPolygons.h"

namespace vx {

class TClipperMesh;
class TDBObjectBase;

// A line of a shape: never an area, whatever its points do.
class TDBShapePolygon2dLinePositive : public TDBPolygon2d {
    VX_CLASS(TDBShapePolygon2dLinePositive)
public:
    using TDBPolygon2d::TDBPolygon2d;
    bool isArea() const override { return false; }
};

// A ring of a shape's area.
class TDBShapePolygon2dAreaPositive : public TDBPolygon2d {
    VX_CLASS(TDBShapePolygon2dAreaPositive)
public:
    using TDBPolygon2d::TDBPolygon2d;
    bool isArea() const override { return true; }
};

// Older data stored these kinds with the hole flag read the other way round.
class TDBShapePolygonLine : public TDBShapePolygon2dLinePositive {
    VX_CLASS(TDBShapePolygonLine)
public:
    using TDBShapePolygon2dLinePositive::TDBShapePolygon2dLinePositive;
    bool isHole() const override { return !TDBShapePolygon2dLinePositive::isHole(); }
};

class TDBShapePolygonArea : public TDBShapePolygon2dAreaPositive {
    VX_CLASS(TDBShapePolygonArea)
public:
    using TDBShapePolygon2dAreaPositive::TDBShapePolygon2dAreaPositive;
    bool isHole() const override { return !TDBShapePolygon2dAreaPositive::isHole(); }
};

// The polygons of all shapes of a data set, numbered by the list.
class TDBShapePolygons : public TDBPolygonsAutoId {
    VX_CLASS(TDBShapePolygons)
public:
    explicit TDBShapePolygons(std::unique_ptr<TDBSortPointsAbstract> Apoints);

    // An empty polygon over the list's store (which it does not own) of the kind a stream
    // names; the names of older data map onto today's kinds.
    std::unique_ptr<TDBOutlineAbstract> createOutline(const std::string& AclassName) override;
    // A new, empty area ring or line over the list's store, not yet added.
    std::unique_ptr<TDBPolygonAbstract> createPolygon2d(bool Aarea);
};

struct TDBShapeData {
    int32_t shapeId;
    int32_t polyId;
};
using PDBShapeData = TDBShapeData*;

// (shape id, polygon id) pairs sorted by shape id; the polygons of a shape keep the order
// in which they were added.
class TDBShapes : public TDBAbstractSortInt {
    VX_CLASS(TDBShapes)
public:
    explicit TDBShapes(int32_t Aautoinc = 64);

    void add(int32_t AshapeId, int32_t ApolyId);
    PDBShapeData getItemData(int32_t Aind) { return static_cast<PDBShapeData>(getItem(Aind)); }
    const TDBShapeData* getItemData(int32_t Aind) const {
        return static_cast<const TDBShapeData*>(getItem(Aind));
    }
    int32_t getShapeId(int32_t Aind) const { return getItemData(Aind)->shapeId; }
    int32_t getPolyId(int32_t Aind) const { return getItemData(Aind)->polyId; }
    // Removes every entry of the polygon, under whatever shape it is filed.
    void deletePolygonId(int32_t ApolyId);
    // The shape of the first entry of the polygon; 0 when it is not indexed.
    int32_t search(int32_t ApolyId) const;
    // A new engine clipper mesh of the shape's area rings (holes reversed), the caller's.
    std::unique_ptr<TClipperMesh> getClipperMesh(int32_t AshapeId, const TDBShapePolygons& Apolygons) const;
    // Appends a plan outline copy of each area ring of the shape; true when one was added.
    bool addToOutlines(int32_t AshapeId, const TDBShapePolygons& Apolygons, TDBObjectBase& outlines) const;

    // Growth step, count, then shape id and polygon id per entry.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored entries in their stored order.
    void loadFromStream(TDataStreamInterface& Astream) override;
};

// Walks the entries of one shape.
struct TDBShapesIterator {
    const TDBShapes* list = nullptr;
    int32_t index = 0;
    int32_t shapeId = 0;

    void init(const TDBShapes& Alist) {
        list = &Alist;
        index = 0;
        shapeId = 0;
    }
    // At the shape's first entry; false when the index holds none.
    bool setFirst(int32_t AshapeId);
    // At the next entry of the same shape; false past the shape's last entry.
    bool getNext();
    int32_t getPolyId() const { return list->getPolyId(index); }
    void done() {}
};

} // namespace vx
