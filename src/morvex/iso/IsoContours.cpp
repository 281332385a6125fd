// Marching squares over the node grid. A point of a contour is named by what it is (a node,
// or where one level crosses the edge between two nodes), so the two cells beside an edge
// meet in exactly the same point and lines join, and areas close, without tolerances. The
// rows of cells are scanned on every core; joining the pieces is a sort and a walk.

#include "morvex/iso/IsoContours.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

namespace vx::morvex {

namespace {

constexpr double kBelow = -std::numeric_limits<double>::infinity();

// Cells scanned by one task.
constexpr int32_t kRowsPerTask = 16;

// Cell states.
constexpr uint8_t kUnusable = 0; // a corner without a finite position
constexpr uint8_t kNoArea = 1;
constexpr uint8_t kArea = 2;

// A point's key: a node n is n << 3; where level slot s (1 the lower, 2 the upper) crosses
// edge e it is e << 3 | s. Edge 2n runs from node n to the next column, 2n + 1 to the next row.
constexpr uint64_t kLowSlot = 1;
constexpr uint64_t kHighSlot = 2;

uint64_t nodeKey(int64_t Anode) {
    return static_cast<uint64_t>(Anode) << 3;
}

uint64_t crossingKey(int64_t Aedge, uint64_t Aslot) {
    return static_cast<uint64_t>(Aedge) << 3 | Aslot;
}

struct TSegment {
    uint64_t from;
    uint64_t to;
};

using TSegments = std::vector<TSegment>;

double valueOf(const TIsoNodeGrid& Agrid, int64_t Anode) {
    const double v = Agrid.values[static_cast<size_t>(Anode)];
    return std::isfinite(v) ? v : kBelow;
}

bool finite(const MvxPoint3& Ap) {
    return std::isfinite(Ap.x) && std::isfinite(Ap.y) && std::isfinite(Ap.z);
}

bool samePlace(const MvxPoint3& Aa, const MvxPoint3& Ab) {
    return Aa.x == Ab.x && Aa.y == Ab.y;
}

double planArea(const TIsoChain& Aring) {
    double twice = 0;
    for (size_t i = 0, j = Aring.size() - 1; i < Aring.size(); j = i++)
        twice += (Aring[j].x - Aring[0].x) * (Aring[i].y - Aring[0].y) -
                 (Aring[i].x - Aring[0].x) * (Aring[j].y - Aring[0].y);
    return twice / 2;
}

// Twice the plan area the cell with first corner Anode encloses, its corners taken in the
// order (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c). Computed over the diagonals, so a cell
// whose corners pairwise coincide gives exactly 0.
double cellArea(const TIsoNodeGrid& Agrid, int64_t Anode) {
    const MvxPoint3& a = Agrid.positions[static_cast<size_t>(Anode)];
    const MvxPoint3& b = Agrid.positions[static_cast<size_t>(Anode + 1)];
    const MvxPoint3& c = Agrid.positions[static_cast<size_t>(Anode + Agrid.columns + 1)];
    const MvxPoint3& d = Agrid.positions[static_cast<size_t>(Anode + Agrid.columns)];
    return (c.x - a.x) * (d.y - b.y) - (d.x - b.x) * (c.y - a.y);
}

// What the contouring of one call knows: the grid, its cells and the levels of the slots.
class TContourer {
public:
    TContourer(const TIsoCells& Acells, const std::vector<uint8_t>& Astates, double Alow, double Ahigh)
        : m_grid(Acells.grid()), m_states(Astates),
          m_mirrored(!Acells.turnsLeft()), m_levels{0.0, Alow, Ahigh} {}

    // The pieces Acell yields for every cell, gathered row by row on every core.
    template <typename Cell>
    TSegments collect(const Cell& Acell) const {
        const int32_t cellRows = m_grid.rows - 1, cellColumns = m_grid.columns - 1;
        if (cellRows < 1 || cellColumns < 1)
            return {};
        const int32_t tasks = (cellRows + kRowsPerTask - 1) / kRowsPerTask;
        std::vector<TSegments> parts(static_cast<size_t>(tasks));
        tbb::parallel_for(0, tasks, [&](int32_t Atask) {
            const int32_t end = std::min(cellRows, (Atask + 1) * kRowsPerTask);
            for (int32_t r = Atask * kRowsPerTask; r < end; ++r)
                for (int32_t c = 0; c < cellColumns; ++c)
                    Acell(r, c, parts[static_cast<size_t>(Atask)]);
        });
        size_t total = 0;
        for (const TSegments& part : parts)
            total += part.size();
        TSegments all;
        all.reserve(total);
        for (const TSegments& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    uint8_t state(int32_t Arow, int32_t Acolumn) const {
        if (Arow < 0 || Acolumn < 0 || Arow >= m_grid.rows - 1 || Acolumn >= m_grid.columns - 1)
            return kUnusable;
        return m_states[static_cast<size_t>(Arow) * (m_grid.columns - 1) + Acolumn];
    }

    // The first node of cell (Arow, Acolumn).
    int64_t firstNode(int32_t Arow, int32_t Acolumn) const {
        return static_cast<int64_t>(Arow) * m_grid.columns + Acolumn;
    }

    // The edges of the cell's sides in turn: (r, c)-(r, c + 1), (r, c + 1)-(r + 1, c + 1),
    // (r + 1, c + 1)-(r + 1, c), (r + 1, c)-(r, c). Seen from above in index space (columns
    // to the right, rows upwards) the cell is walked counter-clockwise.
    void sides(int64_t Anode, int64_t Aedges[4], int64_t Acorners[4]) const {
        const int64_t columns = m_grid.columns;
        Acorners[0] = Anode;
        Acorners[1] = Anode + 1;
        Acorners[2] = Anode + columns + 1;
        Acorners[3] = Anode + columns;
        Aedges[0] = 2 * Anode;
        Aedges[1] = 2 * (Anode + 1) + 1;
        Aedges[2] = 2 * (Anode + columns);
        Aedges[3] = 2 * Anode + 1;
    }

    // The values at the cell's corners in the same order, read before anything else: most
    // cells are passed on them alone.
    void cornerValues(int64_t Anode, double Avalues[4]) const {
        const int64_t columns = m_grid.columns;
        Avalues[0] = valueOf(m_grid, Anode);
        Avalues[1] = valueOf(m_grid, Anode + 1);
        Avalues[2] = valueOf(m_grid, Anode + columns + 1);
        Avalues[3] = valueOf(m_grid, Anode + columns);
    }

    // The level crossings of a cell for slot Aslot, each piece with the values at or above
    // the level on its left (on its right when Areverse).
    void levelPieces(const int64_t Aedges[4], const double Avalues[4], uint64_t Aslot, bool Areverse,
                     TSegments& Aout) const {
        const double level = m_levels[Aslot];
        int above = 0;
        for (int k = 0; k < 4; ++k)
            above |= (Avalues[k] >= level ? 1 : 0) << k;
        if (above == 0 || above == 15)
            return;
        // A side whose start is above and end below is left there (exit); the other way round
        // it is entered. A piece runs from an exit to an entry.
        int exits[2] = {-1, -1}, entries[2] = {-1, -1};
        int numExits = 0, numEntries = 0;
        for (int k = 0; k < 4; ++k) {
            const bool from = (above >> k) & 1, to = (above >> ((k + 1) % 4)) & 1;
            if (from && !to)
                exits[numExits++] = k;
            else if (!from && to)
                entries[numEntries++] = k;
        }
        const bool reverse = Areverse != m_mirrored;
        const auto add = [&](int Aexit, int Aentry) {
            const uint64_t from = crossingKey(Aedges[Aexit], Aslot), to = crossingKey(Aedges[Aentry], Aslot);
            Aout.push_back(reverse ? TSegment{to, from} : TSegment{from, to});
        };
        if (numExits == 1) {
            add(exits[0], entries[0]);
            return;
        }
        // A saddle: the mean of the corners decides whether the higher corners are joined
        // across the cell (each exit then meets the entry of the next side) or cut off one by one.
        const double mean = (Avalues[0] + Avalues[1] + Avalues[2] + Avalues[3]) / 4;
        const int step = mean >= level ? 1 : 3;
        for (const int exit : exits)
            add(exit, (exit + step) % 4);
    }

    // The parts of side Aside of a cell that lie in [low, high), walked counter-clockwise.
    void sidePieces(int Aside, const int64_t Aedges[4], const int64_t Acorners[4], const double Avalues[4],
                    TSegments& Aout) const {
        const double va = Avalues[Aside], vb = Avalues[(Aside + 1) % 4];
        const double low = m_levels[kLowSlot], high = m_levels[kHighSlot];
        uint64_t crossings[2];
        int count = 0;
        const bool lowCrossed = (va >= low) != (vb >= low);
        const bool highCrossed = (va >= high) != (vb >= high);
        const bool rising = va < vb;
        if (rising ? lowCrossed : highCrossed)
            crossings[count++] = crossingKey(Aedges[Aside], rising ? kLowSlot : kHighSlot);
        if (rising ? highCrossed : lowCrossed)
            crossings[count++] = crossingKey(Aedges[Aside], rising ? kHighSlot : kLowSlot);
        bool inside = va >= low && va < high;
        uint64_t at = nodeKey(Acorners[Aside]);
        const auto add = [&](uint64_t Ato) {
            Aout.push_back(m_mirrored ? TSegment{Ato, at} : TSegment{at, Ato});
        };
        for (int i = 0; i < count; ++i) {
            if (inside)
                add(crossings[i]);
            inside = !inside;
            at = crossings[i];
        }
        if (inside)
            add(nodeKey(Acorners[(Aside + 1) % 4]));
    }

    MvxPoint3 position(uint64_t Akey) const {
        const uint64_t slot = Akey & 7;
        const int64_t id = static_cast<int64_t>(Akey >> 3);
        if (slot == 0)
            return m_grid.positions[static_cast<size_t>(id)];
        const int64_t a = id >> 1, b = (id & 1) ? a + m_grid.columns : a + 1;
        const double va = valueOf(m_grid, a), vb = valueOf(m_grid, b);
        // A node without a value lies below every level: the line passes the other node.
        const double t = va == kBelow ? 1.0 : vb == kBelow ? 0.0 : (m_levels[slot] - va) / (vb - va);
        const MvxPoint3& p = m_grid.positions[static_cast<size_t>(a)];
        const MvxPoint3& q = m_grid.positions[static_cast<size_t>(b)];
        return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
    }

    TIsoChain positions(const std::vector<uint64_t>& Akeys) const {
        TIsoChain chain;
        chain.reserve(Akeys.size());
        for (const uint64_t key : Akeys)
            chain.push_back(position(key));
        return chain;
    }

private:
    const TIsoNodeGrid& m_grid;
    const std::vector<uint8_t>& m_states;
    const bool m_mirrored;
    const double m_levels[3];
};

bool byFrom(const TSegment& Aa, const TSegment& Ab) {
    return Aa.from < Ab.from;
}

// Sorts the segments by their start and gives, for each, the first segment that leaves
// where it ends (the number of segments when none does).
std::vector<size_t> linked(TSegments& Asegments) {
    tbb::parallel_sort(Asegments.begin(), Asegments.end(), byFrom);
    std::vector<size_t> next(Asegments.size());
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, Asegments.size()), [&](const tbb::blocked_range<size_t>& Arange) {
            for (size_t i = Arange.begin(); i < Arange.end(); ++i)
                next[i] = static_cast<size_t>(std::lower_bound(Asegments.begin(), Asegments.end(),
                                                               TSegment{Asegments[i].to, 0}, byFrom) -
                                              Asegments.begin());
        });
    return next;
}

// Takes out points repeated in plan and spikes that go out and straight back.
TIsoChain withoutRepeats(const TIsoChain& Achain, bool Aclosed) {
    TIsoChain out;
    out.reserve(Achain.size());
    for (const MvxPoint3& p : Achain) {
        if (!out.empty() && samePlace(out.back(), p))
            continue;
        if (Aclosed && out.size() >= 2 && samePlace(out[out.size() - 2], p)) {
            out.pop_back();
            continue;
        }
        out.push_back(p);
    }
    while (Aclosed && out.size() >= 3) {
        if (samePlace(out.back(), out.front()) || samePlace(out[out.size() - 2], out.front()))
            out.pop_back();
        else if (samePlace(out.back(), out[1]))
            out.erase(out.begin());
        else
            break;
    }
    return out;
}

// A closed ring that still encloses area after its repeats are gone, or nothing.
bool keepRing(TIsoChain& Aring) {
    Aring = withoutRepeats(Aring, true);
    return Aring.size() >= 3 && planArea(Aring) != 0.0;
}

} // namespace

TIsoCells::TIsoCells(const TIsoNodeGrid& Agrid) : m_grid(Agrid) {
    const int32_t cellRows = Agrid.rows - 1, cellColumns = Agrid.columns - 1;
    if (cellRows < 1 || cellColumns < 1)
        return;
    m_area.assign(static_cast<size_t>(cellRows) * cellColumns, kUnusable);
    // One pass notes each cell's turn and sums the areas; the grid's turn then decides which
    // cells hold area.
    constexpr uint8_t turnsLeft = 3, turnsRight = 4;
    const double total = tbb::parallel_reduce(
        tbb::blocked_range<int32_t>(0, cellRows), 0.0,
        [&](const tbb::blocked_range<int32_t>& Arange, double Asum) {
            for (int32_t r = Arange.begin(); r < Arange.end(); ++r)
                for (int32_t c = 0; c < cellColumns; ++c) {
                    const int64_t n = static_cast<int64_t>(r) * Agrid.columns + c;
                    if (!finite(Agrid.positions[n]) || !finite(Agrid.positions[n + 1]) ||
                        !finite(Agrid.positions[n + Agrid.columns]) ||
                        !finite(Agrid.positions[n + Agrid.columns + 1]))
                        continue;
                    const double area = cellArea(Agrid, n);
                    Asum += area;
                    m_area[static_cast<size_t>(r) * cellColumns + c] = area > 0   ? turnsLeft
                                                                       : area < 0 ? turnsRight
                                                                                  : kNoArea;
                }
            return Asum;
        },
        [](double Aa, double Ab) { return Aa + Ab; });
    m_turnsLeft = total >= 0;
    const uint8_t along = m_turnsLeft ? turnsLeft : turnsRight;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, m_area.size()),
                      [&](const tbb::blocked_range<size_t>& Arange) {
                          for (size_t i = Arange.begin(); i < Arange.end(); ++i)
                              if (m_area[i] >= turnsLeft)
                                  m_area[i] = m_area[i] == along ? kArea : kNoArea;
                      });
}

const std::vector<uint8_t>& TIsoCells::states() const {
    return m_area;
}

TIsoLines isoLines(const TIsoCells& Acells, double Alevel) {
    const TContourer contourer(Acells, Acells.states(), Alevel, Alevel);
    TSegments segments = contourer.collect([&](int32_t r, int32_t c, TSegments& Aout) {
        const int64_t node = contourer.firstNode(r, c);
        double values[4];
        contourer.cornerValues(node, values);
        // Most cells lie wholly on one side of the level.
        const bool above = values[0] >= Alevel;
        if (above == (values[1] >= Alevel) && above == (values[2] >= Alevel) &&
            above == (values[3] >= Alevel))
            return;
        if (contourer.state(r, c) == kUnusable)
            return;
        int64_t edges[4], corners[4];
        contourer.sides(node, edges, corners);
        contourer.levelPieces(edges, values, kLowSlot, false, Aout);
    });
    const std::vector<size_t> next = linked(segments);
    // Every crossing has at most one piece arriving and one leaving: a line starts where
    // none arrives, and what is left after the open lines are walked is closed.
    std::vector<uint8_t> arrives(segments.size(), 0), used(segments.size(), 0);
    for (size_t i = 0; i < segments.size(); ++i)
        if (next[i] < segments.size() && segments[next[i]].from == segments[i].to)
            arrives[next[i]] = 1;
    const auto walk = [&](size_t Afirst) {
        std::vector<uint64_t> keys{segments[Afirst].from};
        for (size_t i = Afirst; i < segments.size() && !used[i] && segments[i].from == keys.back();
             i = next[i]) {
            used[i] = 1;
            keys.push_back(segments[i].to);
        }
        return keys;
    };
    TIsoLines lines;
    for (size_t i = 0; i < segments.size(); ++i)
        if (!arrives[i]) {
            TIsoChain line = withoutRepeats(contourer.positions(walk(i)), false);
            if (line.size() >= 2)
                lines.polylines.push_back(std::move(line));
        }
    for (size_t i = 0; i < segments.size(); ++i)
        if (!used[i]) {
            std::vector<uint64_t> keys = walk(i);
            keys.pop_back(); // the first point again
            TIsoChain ring = contourer.positions(keys);
            if (keepRing(ring))
                lines.polygons.push_back(std::move(ring));
        }
    return lines;
}

std::vector<TIsoChain> isoBand(const TIsoCells& Acells, double Alow, double Ahigh) {
    const TContourer contourer(Acells, Acells.states(), Alow, Ahigh);
    const bool bounded = Ahigh < std::numeric_limits<double>::infinity();
    TSegments segments = contourer.collect([&](int32_t r, int32_t c, TSegments& Aout) {
        const int64_t node = contourer.firstNode(r, c);
        double values[4];
        contourer.cornerValues(node, values);
        // Most cells lie wholly below or above the range.
        if (std::max({values[0], values[1], values[2], values[3]}) < Alow ||
            std::min({values[0], values[1], values[2], values[3]}) >= Ahigh)
            return;
        if (contourer.state(r, c) != kArea)
            return;
        int64_t edges[4], corners[4];
        contourer.sides(node, edges, corners);
        contourer.levelPieces(edges, values, kLowSlot, false, Aout);
        if (bounded)
            contourer.levelPieces(edges, values, kHighSlot, true, Aout);
        // Where no cell with area lies beyond a side, the area ends on it.
        const int32_t beyond[4][2] = {{r - 1, c}, {r, c + 1}, {r + 1, c}, {r, c - 1}};
        for (int k = 0; k < 4; ++k)
            if (contourer.state(beyond[k][0], beyond[k][1]) != kArea)
                contourer.sidePieces(k, edges, corners, values, Aout);
    });
    const std::vector<size_t> next = linked(segments);
    std::vector<uint8_t> used(segments.size(), 0);
    std::vector<TIsoChain> rings;
    for (size_t first = 0; first < segments.size(); ++first) {
        if (used[first])
            continue;
        used[first] = 1;
        const uint64_t start = segments[first].from;
        std::vector<uint64_t> keys{start};
        uint64_t previous = start, at = segments[first].to;
        size_t taken = first;
        while (at != start) {
            keys.push_back(at);
            // Where several pieces leave one point (areas touching at a node), the one that
            // turns furthest left goes on around the same part of the area.
            size_t pick = segments.size();
            double bestTurn = -std::numeric_limits<double>::infinity();
            MvxPoint3 a{}, b{};
            for (size_t i = next[taken]; i < segments.size() && segments[i].from == at; ++i) {
                if (used[i])
                    continue;
                if (pick == segments.size()) {
                    pick = i;
                    continue;
                }
                if (std::isinf(bestTurn)) {
                    a = contourer.position(previous);
                    b = contourer.position(at);
                    const MvxPoint3 c = contourer.position(segments[pick].to);
                    bestTurn = std::atan2((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x),
                                          (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y));
                }
                const MvxPoint3 c = contourer.position(segments[i].to);
                const double turn = std::atan2((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x),
                                               (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y));
                if (turn > bestTurn) {
                    bestTurn = turn;
                    pick = i;
                }
            }
            if (pick == segments.size())
                break; // cannot happen: as many pieces leave every point as arrive
            used[pick] = 1;
            taken = pick;
            previous = at;
            at = segments[pick].to;
        }
        TIsoChain ring = contourer.positions(keys);
        if (keepRing(ring))
            rings.push_back(std::move(ring));
    }
    return rings;
}

} // namespace vx::morvex
