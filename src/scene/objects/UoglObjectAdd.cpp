/*
 * Copies the lines and triangles of a source mesh that may reach into a plan rectangle to a
 * destination mesh. The source's bounding box decides first between nothing, a bulk append and a
 * test of each primitive by the outcodes of its corners, so it must be current before add is
 * called. The map from source items to destination items lives as long as the adder, while the
 * vertex map is made anew in each primitive pass, so each such pass brings vertices of its own.
 */
#include "scene/objects/UoglObjectAdd.h"

#include <vector>

#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglVerticesSort.h"

namespace vx {

VX_REGISTER_CLASS(ToglObjectAdd, TObject)

ToglObjectAdd::ToglObjectAdd(const ToglObject* Asource, ToglObject* Adestination, const TBBox3d& Abound)
    : m_source(Asource), m_destination(Adestination), m_finds(64), m_bound(Abound) {
    if (m_source)
        m_finds.checkDimension(m_source->maxind());
}

ToglObjectAdd::TOverlap ToglObjectAdd::overlap(const TBBox3d& Asource) const {
    const TBBox3d& b = m_bound;
    // Only strict separation skips: a source touching the box at an edge is looked at.
    if (b.min.x > Asource.max.x || Asource.min.x > b.max.x || b.min.y > Asource.max.y ||
        Asource.min.y > b.max.y)
        return TOverlap::None;
    if (Asource.min.x >= b.min.x && Asource.max.x <= b.max.x && Asource.min.y >= b.min.y &&
        Asource.max.y <= b.max.y)
        return TOverlap::Inside;
    return TOverlap::Partly;
}

void ToglObjectAdd::add(bool AallowCompleteAdd) {
    const TOverlap found = overlap(m_source->getBoundBox());
    if (found == TOverlap::None)
        return;
    if (AallowCompleteAdd && found == TOverlap::Inside)
        m_destination->addObject(*m_source);
    else
        addPrimitives(nullptr);
}

void ToglObjectAdd::add(const TMatrix& Amatrix, bool AallowCompleteAdd) {
    TBBox3d moved;
    moved.init(m_source->getBoundBox(), Amatrix);
    const TOverlap found = overlap(moved);
    if (found == TOverlap::None)
        return;
    if (AallowCompleteAdd && found == TOverlap::Inside)
        m_destination->addObject(*m_source, Amatrix);
    else
        addPrimitives(&Amatrix);
}

int32_t ToglObjectAdd::destinationItem(int32_t Aitem) {
    int32_t item = 0;
    if (m_finds.get(Aitem, item))
        return item;
    const ToglObjectData& source = *m_source->getItemData(Aitem);
    // addAndUse makes a new item even if one of the same type and material exists, so without
    // m_finds each kept primitive would land in an item of its own.
    item = m_destination->addAndUse(source.typ, source.material);
    m_finds.add(Aitem, item);
    return item;
}

void ToglObjectAdd::addPrimitives(const TMatrix* Amatrix) {
    const ToglVertices& vertices = m_source->vertices();
    const int32_t count = vertices.maxind();
    // Plan outcodes and (moved) positions of the source's vertices, each computed once.
    std::vector<int32_t> codes(count);
    std::vector<TFloat3d> positions(count);
    for (int32_t v = 0; v < count; ++v) {
        if (Amatrix)
            vertices.getVertex(v + 1, *Amatrix, positions[v]);
        else
            vertices.getVertex(v + 1, positions[v]);
        codes[v] = getOutCode2dXY(positions[v].x, positions[v].y, m_bound.min.f2d, m_bound.max.f2d);
    }
    ToglVerticesMap map(&vertices, &m_destination->vertices());
    auto mapped = [&](int32_t Aentry) {
        return Amatrix ? map.getIndex(Aentry + 1, positions[Aentry]) : map.getIndex(Aentry + 1);
    };
    for (int32_t i = 1; i <= m_source->maxind(); ++i) {
        const ToglObjectData& item = *m_source->getItemData(i);
        const int32_t group = item.typ == OGL_FACE_LINES ? 2 : item.typ == OGL_FACE_TRIANGLES ? 3 : 0;
        if (group == 0)
            continue;
        // Entries hold vertex numbers from 0, as codes and positions do; the vertex list and the
        // map count from 1.
        const int32_t* entries = item.indices->getItems();
        // Leaves out an incomplete last group: 7 entries of a line item give 7 / 2 * 2 = 6.
        const int32_t whole = item.indices->maxind() / group * group;
        for (int32_t k = 0; k < whole; k += group) {
            // Dropped only when every corner lies outside on one common side.
            int32_t common = ~0;
            for (int32_t c = 0; c < group; ++c)
                common &= codes[entries[k + c]];
            // Zero does not prove contact: a segment from (-1, 0.8) to (2, 2) passes above the box
            // (0,0)-(1,1), but its ends are left and right-above, share no bit, and it is kept.
            if (common != 0)
                continue;
            // Asked for after the test, so a source item with no kept primitive leaves no empty
            // item behind.
            ToglObjectIndices& target = m_destination->getItemIndices(destinationItem(i));
            if (group == 2) {
                // The first corners are mapped in statements of their own because argument
                // evaluation order is unspecified, and the order of the map calls decides how new
                // vertices are numbered.
                const int32_t a = mapped(entries[k]);
                target.addLine(a, mapped(entries[k + 1]));
            } else {
                const int32_t a = mapped(entries[k]);
                const int32_t b = mapped(entries[k + 1]);
                target.addTriangle(true, a, b, mapped(entries[k + 2]));
            }
        }
    }
    m_destination->releaseMesh();
}

} // namespace vx
