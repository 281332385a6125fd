/*
 * Hands an object's triangles and vertices to the engine's mesh types, either all triangle items
 * merged into one list or one given list. The create functions for the two engine meshes make an
 * empty mesh and pass it to the matching add function; those end in addIndices, where a list or
 * vertex array without data is skipped. The renderer mesh is built in one factory call instead, so
 * there the same check gives null.
 */
#include "scene/objects/UoglObjectHelper.h"

#include "engine/binding/meshes.h"
#include "engine/binding/renderer.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

template <class Mesh>
void addIndices(const ToglObject& Aobject, const ToglObjectIndices& Aindices, Mesh& Amesh) {
    const ToglVertices& vertices = Aobject.vertices();
    if (!Aindices.hasData() || !vertices.hasData())
        return;
    // The counts are entries and vertices, not triangles: a cube of 12 triangles passes 36 and 8.
    // The whole vertex array goes along even for a partial list, since the entries are positions
    // in it.
    Amesh.AddTriangles(Aindices.maxind(), Aindices.getItems(), vertices.maxind(), vertices.getItems());
}

template <class Mesh>
void addAllTriangles(const ToglObject& Aobject, Mesh& Amesh) {
    // The merged list is a temporary that lives just until this call returns.
    addIndices(Aobject, *Aobject.getCombinedIndices(), Amesh);
}

} // namespace

std::unique_ptr<TVRE_Mesh> createTriangleMesh(const ToglObject& Aobject) {
    const std::unique_ptr<ToglObjectIndices> indices = Aobject.getCombinedIndices();
    const ToglVertices& vertices = Aobject.vertices();
    if (!indices->hasData() || !vertices.hasData())
        return nullptr;
    return TVRE_Mesh::Factory::Get(indices->maxind(), indices->getItems(), vertices.maxind(),
                                   vertices.getItems(), TVRE_Topology_TRIANGLES);
}

std::unique_ptr<TMesh> createMesh(const ToglObject& Aobject) {
    auto mesh = TMesh::Factory::Get();
    addToMesh(Aobject, *mesh);
    return mesh;
}

std::unique_ptr<TMesh> createMesh(const ToglObject& Aobject, const ToglObjectIndices& Aindices) {
    auto mesh = TMesh::Factory::Get();
    addToMesh(Aobject, Aindices, *mesh);
    return mesh;
}

std::unique_ptr<TSortedMesh> createSortedMesh(const ToglObject& Aobject) {
    auto mesh = TSortedMesh::Factory::Get();
    addToSortedMesh(Aobject, *mesh);
    return mesh;
}

void addToMesh(const ToglObject& Aobject, TMesh& Amesh) {
    addAllTriangles(Aobject, Amesh);
}

void addToMesh(const ToglObject& Aobject, const ToglObjectIndices& Aindices, TMesh& Amesh) {
    addIndices(Aobject, Aindices, Amesh);
}

void addToSortedMesh(const ToglObject& Aobject, TSortedMesh& Amesh) {
    addAllTriangles(Aobject, Amesh);
}

void addToSortedMesh(const ToglObject& Aobject, const ToglObjectIndices& Aindices, TSortedMesh& Amesh) {
    addIndices(Aobject, Aindices, Amesh);
}

} // namespace vx
