#pragma once

// Boolean operations and offsets on sets of 2-D rings, done on integer coordinates around a
// local origin (see docs/polygon-sets.md). A set counts a point inside where its rings wind
// more often counter-clockwise than clockwise; results come out as fills turning
// counter-clockwise, each followed by its holes turning clockwise.

#include <optional>

#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

// The grid the operations round to: 2^-20 m, about a micrometre.
inline constexpr double POLYGON_RESOLUTION = 1.0 / (1 << 20);
// Mitre joins of offsets are cut off where the corner would lie further out than this many
// times the offset distance.
inline constexpr double OFFSET_MITRE_LIMIT = 2.0;

enum class TSetOperation { Intersection = 0, Union = 1, Difference = 2, Xor = 3 };

// Each result is the set, or nothing when an input holds an unusable coordinate (not finite
// or beyond POLYGON_COORDINATE_LIMIT). Rings of fewer than 3 points have no area and are
// left out.
std::optional<TRings2> combineSets(TSetOperation Aoperation, const TRings2& Asubject, const TRings2& Aclip);
// Everything Arings cover, as one normalised set.
std::optional<TRings2> uniteSet(const TRings2& Arings);
// The set grown (positive Adistance) or shrunk by Adistance, with mitre joins.
std::optional<TRings2> offsetSet(const TRings2& Arings, double Adistance);

} // namespace vx::morvex
