#pragma once

// The shapes of the flat draw context as triangles, in window pixels: outlines stroked by a
// pen, rounded rectangles and filled rings. Every function appends whole triangles, three
// corners each, to its output; input it cannot use adds nothing.

#include <span>
#include <vector>

#include "morvex/morvex.h"
#include "morvex/polygons/Tessellation.h"

namespace vx::morvex {

using TFlatTriangles = std::vector<MvxPoint2>;

// The stroke of the chain: for each segment a rectangle Awidth wide centred on it, without
// caps, and where two segments meet a bevel that closes the gap on the outer side of the
// turn. Repeated points count once; AclosedRing adds the segment from the last point back to
// the first, with bevels at every corner.
void strokeChain(std::span<const MvxPoint2> Apoints, bool AclosedRing, double Awidth, TFlatTriangles& Aout);

// The rectangle between the corners with arcs of Aradius at its corners (at most half its
// shorter side; none for 0 or less), as a counter-clockwise ring. Each arc has as many
// segments as keep it within a tenth of a pixel of the true arc when one unit spans
// ApixelsPerUnit pixels.
std::vector<MvxPoint2> roundedRectangle(const MvxPoint2& Aa, const MvxPoint2& Ab, double Aradius,
                                        double ApixelsPerUnit);

// The area the rings enclose by the rule, through the GLU tessellator.
void fillRings(const std::vector<std::vector<MvxPoint2>>& Arings, TWindingRule Arule, TFlatTriangles& Aout);

} // namespace vx::morvex
