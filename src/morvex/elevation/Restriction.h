#pragma once

// Cut-outs of the terrain along polygons: the terrain's triangles clipped by the polygon set
// (Clipper) and the pieces triangulated again (GLU tessellator).

#include <memory>
#include <vector>

#include "morvex/elevation/ElevationSection.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

// The polygons of a cut-out, each ring turned so that fills run counter-clockwise and holes
// (rings inside an odd number of others) clockwise, with the plane of each 3-D fill.
struct TRestrictPolygons {
    TRings2 rings;
    // Per ring: the point the plane runs through and its normal; a normal of length 0 for
    // holes and 2-D polygons.
    std::vector<MvxPoint3> origins;
    std::vector<MvxPoint3> normals;
};

TRestrictPolygons polygonsOfArray(int64_t Apolygons);
TRestrictPolygons polygonsOfPolyMesh(int64_t ApolyMesh);

// The terrain of the sections inside the polygons (or outside them when Acut is set) as a
// new TMesh reference; 0 when no triangle results. Heights come from the section's terrain,
// or with AfromPolygons from the plane of the fill that holds the point.
int64_t restrictedMesh(const std::vector<std::shared_ptr<TMvxElevationSection>>& Asections,
                       const TRestrictPolygons& Apolygons, bool Acut, bool AfromPolygons);

} // namespace vx::morvex
