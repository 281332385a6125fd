#pragma once

// The Delaunay triangles of a point set in plan, for services that need a surface of their own
// points rather than a network to ask heights of.

#include <vector>

#include "morvex/mesh/Mesh.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// The finite points of Apoints (a repeated plan position with the height it came with first)
// into Avertices and their Delaunay triangles, counter-clockwise in plan, into Atriangles;
// false, with both empty, when the points span no area.
bool delaunayTriangles(const std::vector<MvxPoint3>& Apoints, std::vector<MvxPoint3>& Avertices,
                       std::vector<TMvxTriangle>& Atriangles);

} // namespace vx::morvex
