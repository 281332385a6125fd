/*
 * Joins meshes to the triangle-edge tables and to the VESTRA writer, passing index lists as plain
 * spans and positions through callbacks. Triangles are first entered into a TEdgesSort; its outer
 * edges then come back as line segments, over the same vertices or over copies, while outlines are
 * built from a TEdgesLines filled beforehand.
 */
#include "scene/objects/UoglObjectEdges.h"

#include <span>
#include <unordered_map>

#include "formats/dgm/UEdgesSort.h"
#include "formats/dgm/UVestraDGM.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {

namespace {

// The span only points into the list's storage, so the list must outlive it and stay unchanged
// meanwhile.
std::span<const int32_t> entriesOf(const ToglObjectIndices& Aindices) {
    return {Aindices.getItems(), static_cast<size_t>(Aindices.maxind())};
}

// Calls Aline(start, ende) for every outer edge in start order.
template <class Line>
void forOuterEdges(const TEdgesSort& Aedges, const Line& Aline) {
    TEdgesLines lines(1024);
    Aedges.getOutEdges(lines);
    for (int32_t i = 1; i <= lines.maxind(); ++i)
        Aline(lines.getItemData(i)->start, lines.getItemData(i)->ende);
}

} // namespace

void addTriangles(TEdgesSort& Aedges, const ToglObjectIndices& Aindices) {
    // Stored entries are 0-based; the tables count vertices from 1 as getIndex does.
    Aedges.addTriangles(entriesOf(Aindices), 1);
}

void getOutEdges(const TEdgesSort& Aedges, ToglObjectIndices& indices) {
    forOuterEdges(Aedges, [&](int32_t Astart, int32_t Aende) { indices.addLine(Astart, Aende); });
}

void getOutEdges(const TEdgesSort& Aedges, ToglObjectIndices& indices, ToglVertices& vertices,
                 const ToglVertices& AsourceVertices) {
    std::unordered_map<int32_t, int32_t> copies;
    const auto copyOf = [&](int32_t Asource) {
        // A source vertex met for the first time gets a slot holding 0, which then takes the
        // number of its copy. Edges 1-2 and 2-3 therefore add three vertices, not four.
        const auto [hit, added] = copies.try_emplace(Asource, 0);
        if (added)
            hit->second = vertices.add(*AsourceVertices.getItemData(Asource));
        return hit->second;
    };
    forOuterEdges(Aedges, [&](int32_t Astart, int32_t Aende) {
        // A statement of its own fixes that the start is copied before the end; between two
        // arguments of one call the order would be open.
        const int32_t start = copyOf(Astart);
        indices.addLine(start, copyOf(Aende));
    });
}

std::unique_ptr<TDBOutlines> getOutlines(const TEdgesLines& Alines, const ToglVertices& Avertices) {
    return Alines.getOutlines([&](int32_t Avertex) {
        TFloat3d p{};
        Avertices.getVertex(Avertex, p);
        return p;
    });
}

int32_t writeVestraDGM(const ToglObject& Aobject, const std::string& Afilename) {
    // The combined list is held in a local because the span passed to write points into it.
    const std::unique_ptr<ToglObjectIndices> indices = Aobject.getCombinedIndices();
    const ToglVertices& vertices = Aobject.vertices();
    return TVestraDGM::write({vertices.getItems(), static_cast<size_t>(vertices.maxind())},
                             entriesOf(*indices), Aobject.getBoundBox(), Afilename);
}

} // namespace vx
