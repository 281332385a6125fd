/*
 * Turns the triangle and line items of a mesh into plan outlines, and measures the border length
 * and area of the fused ones. The public functions differ only in the position functor they pass,
 * plain or with a matrix, so both forms run through the same templates. Triangles go to the engine
 * as separate operands and come back as the outlines of their union; a line item is chained into
 * one polyline without the engine. Coverage and area build a temporary list of fused outlines and
 * measure that. Items are fused one at a time, so plan area covered by two items counts twice.
 */
#include "scene/objects/UoglObjectOutlines.h"

#include <cmath>
#include <memory>

#include "engine/MorvexBinding.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UEngineOutlineConversions.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {

namespace {

// The plan position of a vertex, placed by a matrix or as stored.
struct TPlainPosition {
    // Held by reference: the functor is made for one call, and the object must outlive it.
    const ToglVertices& vertices;
    TFloat2d operator()(int32_t Aindex) const {
        TFloat2d p;
        vertices.getVertex(Aindex, p);
        return p;
    }
};

struct TPlacedPosition {
    const ToglVertices& vertices;
    // A temporary matrix is fine for the same reason, as the functor is gone when the full
    // expression ends.
    const TMatrix& matrix;
    TFloat2d operator()(int32_t Aindex) const {
        TFloat2d p;
        vertices.getVertex(Aindex, matrix, p);
        return p;
    }
};

// All triangles of the item go into one union, which the engine runs once.
template <class Position>
void addItemFused(const ToglObject& Aobject, int32_t Aitem, const Position& Aposition, TDBOutlines& outlines,
                  TDBOutlineClass AoutlineClass) {
    // Item numbers start at 1 and the result is used unchecked, so Aitem must name an existing
    // item.
    const ToglObjectData* item = Aobject.getItemData(Aitem);
    if (item->typ != OGL_FACE_TRIANGLES)
        return;
    const ToglObjectIndices& indices = *item->indices;
    TArray_MICMesh operands;
    // Entries are numbered from 1 and taken in threes. The bound drops an incomplete triple: with
    // 7 entries i takes 1 and 4, and entry 7 is left out.
    for (int32_t i = 1; i + 2 <= indices.maxind(); i += 3) {
        auto triangle = TPolygon2D::Factory::Get(3);
        for (int32_t k = 0; k < 3; ++k)
            triangle->Add(Aposition(indices.getIndex(i + k)));
        // Clockwise rings count as holes in a union: the footprint takes either turn.
        if (triangle->IsHole())
            triangle->InvertDirection();
        auto mesh = TPolyMesh2D::Factory::Get();
        mesh->Add(triangle.get());
        // A mesh per triangle leaves it to the fusion to merge triangles that overlap or share a
        // side.
        auto operand = TMICMesh::Factory::Get(mesh.get());
        operands.Add(operand.get());
    }
    // An item without a full triangle never reaches the engine and leaves the list as it was.
    if (operands.Size() == 0)
        return;
    auto container = TMICTask::Factory::GetContainer(&operands);
    auto fusion = TMICTask::Factory::GetUnaryFusion(container.get());
    // The results read below exist only after this call.
    fusion->Calculate();
    // Results count from 0, unlike items and entries. A result without a plan mesh is skipped.
    for (int32_t r = 0; r < fusion->GetNumResults(); ++r) {
        auto result = fusion->GetResultAt(r);
        if (result && result->HasPolyMesh2D())
            polyMesh2DToOutlines(*result->GetPolyMesh2D(), outlines, AoutlineClass, Aitem);
    }
}

// Walks the entries in stored order, two for each segment. Segments 1-2 and 2-3 are the entries 1,
// 2, 2, 3 and give a line of three points, because the repeated 2 is dropped.
template <class Position>
void addItemLine(const ToglObject& Aobject, int32_t Aitem, const Position& Aposition, TDBOutlines& outlines,
                 TDBOutlineClass AoutlineClass) {
    const ToglObjectData* item = Aobject.getItemData(Aitem);
    if (item->typ != OGL_FACE_LINES || item->indices->maxind() < 1)
        return;
    const ToglObjectIndices& indices = *item->indices;
    // The class decides which kind of outline is made; if it yields none, the item adds nothing.
    std::unique_ptr<TDBOutlineAbstract> line = newOutline(AoutlineClass);
    if (!line)
        return;
    // Entry 1 exists, since items with no entries have returned above.
    TFloat2d last = Aposition(indices.getIndex(1));
    line->add(last, 0);
    for (int32_t i = 2; i <= indices.maxind(); ++i) {
        // The comparison is with the last point kept, not with the previous entry, so a run of
        // tiny steps still gives a new point once it has moved EPS away in x or y.
        const TFloat2d p = Aposition(indices.getIndex(i));
        // Segments that continue where the previous one ended share that point.
        if (std::fabs(p.x - last.x) < EPS && std::fabs(p.y - last.y) < EPS)
            continue;
        line->add(p, 0);
        last = p;
    }
    // The list takes over the ownership here.
    outlines.add(line.release());
}

template <class Position>
void addAllFused(const ToglObject& Aobject, const Position& Aposition, TDBOutlines& outlines,
                 TDBOutlineClass AoutlineClass) {
    // No filter by type is needed: addItemFused returns at once for items that are not triangles.
    for (int32_t i = 1; i <= Aobject.maxind(); ++i)
        addItemFused(Aobject, i, Aposition, outlines, AoutlineClass);
}

template <class Position>
void addAllLines(const ToglObject& Aobject, const Position& Aposition, TDBOutlines& outlines,
                 TDBOutlineClass AoutlineClass) {
    // Items of other types and empty line items drop out in addItemLine.
    for (int32_t i = 1; i <= Aobject.maxind(); ++i)
        addItemLine(Aobject, i, Aposition, outlines, AoutlineClass);
}

// The common source of coverage and area, so that both describe the same outlines.
template <class Position>
std::unique_ptr<TDBOutlines> footprint(const ToglObject& Aobject, const Position& Aposition) {
    auto outlines = std::make_unique<TDBOutlines>(64);
    addAllFused(Aobject, Aposition, *outlines, TDBOutline2d::classInfo());
    return outlines;
}

} // namespace

void addItemFusedOutlines(const ToglObject& Aobject, int32_t Aitem, TDBOutlines& outlines,
                          TDBOutlineClass AoutlineClass) {
    addItemFused(Aobject, Aitem, TPlainPosition{Aobject.vertices()}, outlines, AoutlineClass);
}

void addItemFusedOutlinesTransformed(const ToglObject& Aobject, int32_t Aitem, const TMatrix& Amatrix,
                                     TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    addItemFused(Aobject, Aitem, TPlacedPosition{Aobject.vertices(), Amatrix}, outlines, AoutlineClass);
}

void addItemLineOutline(const ToglObject& Aobject, int32_t Aitem, TDBOutlines& outlines,
                        TDBOutlineClass AoutlineClass) {
    addItemLine(Aobject, Aitem, TPlainPosition{Aobject.vertices()}, outlines, AoutlineClass);
}

void addItemLineOutlineTransformed(const ToglObject& Aobject, int32_t Aitem, const TMatrix& Amatrix,
                                   TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    addItemLine(Aobject, Aitem, TPlacedPosition{Aobject.vertices(), Amatrix}, outlines, AoutlineClass);
}

void addFusedOutlines(const ToglObject& Aobject, TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    addAllFused(Aobject, TPlainPosition{Aobject.vertices()}, outlines, AoutlineClass);
}

void addFusedOutlinesTransformed(const ToglObject& Aobject, const TMatrix& Amatrix, TDBOutlines& outlines,
                                 TDBOutlineClass AoutlineClass) {
    addAllFused(Aobject, TPlacedPosition{Aobject.vertices(), Amatrix}, outlines, AoutlineClass);
}

void addLineOutlines(const ToglObject& Aobject, TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    addAllLines(Aobject, TPlainPosition{Aobject.vertices()}, outlines, AoutlineClass);
}

void addLineOutlinesTransformed(const ToglObject& Aobject, const TMatrix& Amatrix, TDBOutlines& outlines,
                                TDBOutlineClass AoutlineClass) {
    addAllLines(Aobject, TPlacedPosition{Aobject.vertices(), Amatrix}, outlines, AoutlineClass);
}

// Sums the outlines, with the hole flag alone deciding the sign; fabs takes out the sign that the
// direction of a ring would give. A 3 by 3 square with a 1 by 1 hole gives 9 - 1 = 8.
static double footprintArea(const TDBOutlines& Aoutlines) {
    // Holes are kept counter-clockwise with their flag: they take their area away.
    double area = 0;
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i) {
        const TDBOutlineAbstract* outline = Aoutlines.getOutline(i);
        area += outline->isHole() ? -std::fabs(outline->getArea()) : std::fabs(outline->getArea());
    }
    return area;
}

// The borders of holes add to the length: the same square with its hole has 12 + 4 = 16.
double getFusedCoverage(const ToglObject& Aobject) {
    return footprint(Aobject, TPlainPosition{Aobject.vertices()})->getCoverage();
}

// The vertices are placed before the fusion, so the length is in placed units: a unit square
// scaled by 2 gives 8.
double getFusedCoverageTransformed(const ToglObject& Aobject, const TMatrix& Amatrix) {
    return footprint(Aobject, TPlacedPosition{Aobject.vertices(), Amatrix})->getCoverage();
}

double getFusedArea(const ToglObject& Aobject) {
    // The temporary list lives until the end of this expression, long enough for footprintArea to
    // read it.
    return footprintArea(*footprint(Aobject, TPlainPosition{Aobject.vertices()}));
}

double getFusedAreaTransformed(const ToglObject& Aobject, const TMatrix& Amatrix) {
    return footprintArea(*footprint(Aobject, TPlacedPosition{Aobject.vertices(), Amatrix}));
}

} // namespace vx
