#pragma once

#include <memory>

namespace vx {

class TMesh;
class TSortedMesh;
class TVRE_Mesh;
class ToglObject;
class ToglObjectIndices;

// A mesh object's triangles handed to the engine's meshes. The engine copies the 0-based
// entries and the 32-byte vertex records as they are stored; a list or vertex array
// without data adds nothing.

// A renderer mesh of all triangle items over the whole vertex array; null when the object
// has no triangles or no vertices.
std::unique_ptr<TVRE_Mesh> createTriangleMesh(const ToglObject& Aobject);
// A new engine mesh of all triangle items.
std::unique_ptr<TMesh> createMesh(const ToglObject& Aobject);
// A new engine mesh of one index list over the object's vertices.
std::unique_ptr<TMesh> createMesh(const ToglObject& Aobject, const ToglObjectIndices& Aindices);
std::unique_ptr<TSortedMesh> createSortedMesh(const ToglObject& Aobject);
// All triangle items, or the triangles of one index list, added to an engine mesh.
void addToMesh(const ToglObject& Aobject, TMesh& Amesh);
void addToMesh(const ToglObject& Aobject, const ToglObjectIndices& Aindices, TMesh& Amesh);
void addToSortedMesh(const ToglObject& Aobject, TSortedMesh& Amesh);
void addToSortedMesh(const ToglObject& Aobject, const ToglObjectIndices& Aindices, TSortedMesh& Amesh);

} // namespace vx
