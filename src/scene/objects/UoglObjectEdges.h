#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

class TDBOutlines;
class TEdgesLines;
class TEdgesSort;
class ToglObject;
class ToglObjectIndices;
class ToglVertices;

// The triangle-edge tables and the VESTRA ground-model writer over meshes: vertex numbers
// are the 1-based numbers the index lists give.

// Adds every whole triangle of Aindices to Aedges.
void addTriangles(TEdgesSort& Aedges, const ToglObjectIndices& Aindices);
// Appends each outer edge of Aedges to Aindices as a line segment.
void getOutEdges(const TEdgesSort& Aedges, ToglObjectIndices& indices);
// The same between copies of the edges' end vertices: each vertex of AsourceVertices is
// copied into vertices the first time an edge meets it and reused afterwards.
void getOutEdges(const TEdgesSort& Aedges, ToglObjectIndices& indices, ToglVertices& vertices,
                 const ToglVertices& AsourceVertices);
// The boundary as 3-D outlines over the positions of Avertices; null without outer edges.
std::unique_ptr<TDBOutlines> getOutlines(const TEdgesLines& Alines, const ToglVertices& Avertices);
// Writes the triangles of Aobject over all its vertices and its bounding box as a VESTRA
// ground model; 30 when the object has no triangle.
int32_t writeVestraDGM(const ToglObject& Aobject, const std::string& Afilename);

} // namespace vx
