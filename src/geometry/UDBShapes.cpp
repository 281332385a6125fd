/*
 * Builds shape polygons by class name and keeps a sorted index that ties each shape id to its
 * polygon ids. The index holds ids only, so the methods that need geometry take the polygon list
 * as an argument and look each id up there. Both exports go through forEachArea, which walks one
 * shape with TDBShapesIterator. That walk depends on the entries of a shape lying next to each
 * other, which is why loading ends with a check of the order. Entry positions start at 1.
 */
#include "geometry/UDBShapes.h"

#include <algorithm>
#include <vector>

#include "core/UDataStream.h"
#include "engine/binding/polygons.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlineEngine.h"

namespace vx {

// The polygon kinds take a point store when constructed, so createOutline below, which has the
// store at hand, builds them by name.
VX_REGISTER_ABSTRACT_CLASS(TDBShapePolygon2dLinePositive, TDBPolygon2d)
VX_REGISTER_ABSTRACT_CLASS(TDBShapePolygon2dAreaPositive, TDBPolygon2d)
VX_REGISTER_ABSTRACT_CLASS(TDBShapePolygonLine, TDBShapePolygon2dLinePositive)
VX_REGISTER_ABSTRACT_CLASS(TDBShapePolygonArea, TDBShapePolygon2dAreaPositive)
VX_REGISTER_ABSTRACT_CLASS(TDBShapePolygons, TDBPolygonsAutoId)
VX_REGISTER_CLASS(TDBShapes, TDBAbstractSortInt)

TDBShapePolygons::TDBShapePolygons(std::unique_ptr<TDBSortPointsAbstract> Apoints)
    : TDBPolygonsAutoId(std::move(Apoints)) {}

std::unique_ptr<TDBOutlineAbstract> TDBShapePolygons::createOutline(const std::string& AclassName) {
    TDBSortPointsAbstract* store = m_points.get();
    // The comparison is on the whole name. Two names lead to the same kind here, and className()
    // of the result gives the first of them, so older data is written back under the newer name.
    if (AclassName == "TDBShapePolygon2dLinePositive" || AclassName == "TDBShapePolygonLinePositive")
        return std::make_unique<TDBShapePolygon2dLinePositive>(store, false);
    if (AclassName == "TDBShapePolygon2dAreaPositive" || AclassName == "TDBShapePolygonAreaPositive")
        return std::make_unique<TDBShapePolygon2dAreaPositive>(store, false);
    if (AclassName == "TDBShapePolygonArea")
        return std::make_unique<TDBShapePolygonArea>(store, false);
    if (AclassName == "TDBShapePolygonLine")
        return std::make_unique<TDBShapePolygonLine>(store, false);
    // This stored name has no class of its own and becomes a plain TDBPolygon2d, which decides by
    // its points whether it is an area.
    if (AclassName == "TDBShapePolygon")
        return std::make_unique<TDBPolygon2d>(store, false);
    return TDBPolygonsAutoId::createOutline(AclassName);
}

std::unique_ptr<TDBPolygonAbstract> TDBShapePolygons::createPolygon2d(bool Aarea) {
    auto outline = createOutline(Aarea ? "TDBShapePolygon2dAreaPositive" : "TDBShapePolygon2dLinePositive");
    // Both names asked for above yield classes derived from TDBPolygon2d, so the downcast holds.
    // The new pointer takes over what release() gives up.
    return std::unique_ptr<TDBPolygonAbstract>(static_cast<TDBPolygonAbstract*>(outline.release()));
}

TDBShapes::TDBShapes(int32_t Aautoinc) : TDBAbstractSortInt(sizeof(TDBShapeData), Aautoinc) {
    // The sort key is the shape id alone, so a shape with several polygons needs equal keys to be
    // accepted.
    setAllowdouble(true);
}

void TDBShapes::add(int32_t AshapeId, int32_t ApolyId) {
    const TDBShapeData item{AshapeId, ApolyId};
    addItem(&item);
}

void TDBShapes::deletePolygonId(int32_t ApolyId) {
    // Runs from the end because a deletion moves the later entries down; going forward would skip
    // the entry after each deleted one. There is no early exit, since the polygon may be filed
    // under several shapes.
    for (int32_t i = maxind(); i >= 1; --i)
        if (getPolyId(i) == ApolyId)
            deleteItem(i);
}

int32_t TDBShapes::search(int32_t ApolyId) const {
    // The list is sorted by shape id, not polygon id, so this is a linear scan. Of several shapes
    // holding the polygon, the one with the lowest id is found.
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getPolyId(i) == ApolyId)
            return getShapeId(i);
    return 0;
}

namespace {

// Calls Avisit for every area ring of the shape that the polygon list holds.
template <class Visit>
void forEachArea(const TDBShapes& Ashapes, int32_t AshapeId, const TDBShapePolygons& Apolygons,
                 Visit&& Avisit) {
    TDBShapesIterator it;
    it.init(Ashapes);
    // The loop below reads an entry before it tests for more, so it may start only on a valid one.
    if (!it.setFirst(AshapeId))
        return;
    do {
        // The index may name a polygon that the list does not hold; such an entry is passed over,
        // like a line.
        const TDBPolygonAbstract* polygon = Apolygons.getPolygonId(it.getPolyId());
        if (polygon && polygon->isArea())
            Avisit(*polygon);
    } while (it.getNext());
}

} // namespace

std::unique_ptr<TClipperMesh> TDBShapes::getClipperMesh(int32_t AshapeId,
                                                        const TDBShapePolygons& Apolygons) const {
    auto mesh = TClipperMesh::Factory::Get();
    // The static type of the argument chooses the conversion, so the cast in the second branch is
    // what keeps fills out of the overload used for holes.
    forEachArea(*this, AshapeId, Apolygons, [&](const TDBPolygonAbstract& Apolygon) {
        // Holes go in reverse order, so that they turn against the fills.
        auto ring = Apolygon.isHole() ? toClipperPolygon(Apolygon)
                                      : toClipperPolygon(static_cast<const TDBOutlineAbstract&>(Apolygon));
        mesh->Add(ring.get());
    });
    // A shape without areas, or one not indexed, gives an empty mesh rather than null.
    return mesh;
}

bool TDBShapes::addToOutlines(int32_t AshapeId, const TDBShapePolygons& Apolygons,
                              TDBObjectBase& outlines) const {
    bool added = false;
    forEachArea(*this, AshapeId, Apolygons, [&](const TDBPolygonAbstract& Apolygon) {
        auto outline = std::make_unique<TDBOutline2d>(64);
        outline->copyFrom(Apolygon);
        // release() hands the outline to the receiving list; nothing here frees it afterwards.
        outlines.add(outline.release());
        added = true;
    });
    return added;
}

void TDBShapes::writeToStream(TDataStreamInterface& Astream) const {
    // The base part comes first, because loadFromStream takes its entry count from it.
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        Astream.writeInt(getShapeId(i));
        Astream.writeInt(getPolyId(i));
    }
}

void TDBShapes::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    // Stored entries are in key order already; appending keeps the stored order of the
    // polygons of each shape.
    const bool manual = manualsort();
    setManualsort(true);
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        TDBShapeData item{0, 0};
        Astream.readInt(item.shapeId);
        Astream.readInt(item.polyId);
        // A read that failed may have filled only part of the pair, so the entry is dropped and
        // the loop ends.
        if (Astream.error() == 0)
            addItem(&item);
    }
    setManualsort(manual);
    // A damaged stream may hold the shapes out of order; a stable sort keeps each shape's
    // polygons in their stored order.
    if (!isSorted()) {
        // The raw block starts at offset 0 although entries are numbered from 1, so it spans
        // exactly maxind() pairs.
        std::vector<TDBShapeData> items(static_cast<const TDBShapeData*>(getDataPtr()),
                                        static_cast<const TDBShapeData*>(getDataPtr()) + maxind());
        std::stable_sort(items.begin(), items.end(), [](const TDBShapeData& Aa, const TDBShapeData& Ab) {
            return Aa.shapeId < Ab.shapeId;
        });
        std::copy(items.begin(), items.end(), static_cast<TDBShapeData*>(getDataPtr()));
    }
}

bool TDBShapesIterator::setFirst(int32_t AshapeId) {
    shapeId = AshapeId;
    // The index found is trusted only if it is in range and its key matches.
    index = list->searchIndexMode(AshapeId, SEARCH_MODE_FIRST_EQUAL);
    return list->checkIndex(index) && list->getShapeId(index) == AshapeId;
}

bool TDBShapesIterator::getNext() {
    // The range test comes first, so index + 1 is never read beyond the last entry. On false the
    // index stays on the shape's last entry. Call this only after setFirst returned true.
    if (index >= list->maxind() || list->getShapeId(index + 1) != shapeId)
        return false;
    ++index;
    return true;
}

} // namespace vx
