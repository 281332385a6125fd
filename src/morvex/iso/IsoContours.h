#pragma once

// Contours of values given at the nodes of a grid (docs/iso-generation.md): marching squares
// over the grid's cells, level crossings placed linearly along the cell edges in 3-D, a
// saddle cell decided by the mean of its four corners.

#include <cstdint>
#include <vector>

#include "morvex/mesh/Mesh.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// Arows × Acolumns nodes, node (r, c) at r * columns + c. A value that is not a finite
// number lies below every level.
struct TIsoNodeGrid {
    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<MvxPoint3> positions;
    std::vector<double> values;
};

using TIsoChain = std::vector<MvxPoint3>;

// The lines of one level: those that end where the grid (or its usable part) ends, and the
// closed ones, each turning counter-clockwise around the higher values in plan.
struct TIsoLines {
    std::vector<TIsoChain> polylines;
    std::vector<TIsoChain> polygons;
};

// Which cells enclose plan area the way the grid as a whole turns; the areas are made of
// these cells only, so that a ring of nodes repeating the edge positions closes them.
class TIsoCells {
public:
    explicit TIsoCells(const TIsoNodeGrid& Agrid);
    const TIsoNodeGrid& grid() const { return m_grid; }
    // The grid's columns run to the right of its rows in plan (otherwise it is mirrored).
    bool turnsLeft() const { return m_turnsLeft; }
    // Per cell (r, c) at r * (columns - 1) + c: 0 when a corner has no finite position, 1
    // for a usable cell without area (or turned against the grid), 2 for one with area.
    const std::vector<uint8_t>& states() const;

private:
    const TIsoNodeGrid& m_grid;
    bool m_turnsLeft = true;
    std::vector<uint8_t> m_area;
};

// The lines where the values cross Alevel (a value on the level counts as above it), through
// every usable cell, with or without area.
TIsoLines isoLines(const TIsoCells& Acells, double Alevel);

// The rings around the plan area where Alow <= value < Ahigh (Ahigh may be infinite), over
// the cells that hold area: fills counter-clockwise, holes clockwise, points in 3-D.
std::vector<TIsoChain> isoBand(const TIsoCells& Acells, double Alow, double Ahigh);

// The lines where the heights of a triangle mesh cross Alevel (a height on the level counts as
// above it), each with the higher heights on its left in plan: closed rings as polygons (the
// first point not repeated), the others ending at the mesh's border. Triangles without area in
// plan give none.
TIsoLines meshIsoLines(const std::vector<MvxPoint3>& Apoints, const std::vector<TMvxTriangle>& Atriangles,
                       double Alevel);

} // namespace vx::morvex
