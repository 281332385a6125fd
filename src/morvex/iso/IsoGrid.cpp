// Contours of values given at the nodes of a grid (docs/iso-generator.md). Each grid cell is
// cut into two triangles over which the value runs linearly. The area of a value range is
// the union of the pieces the range cuts out of the triangles; its rings are the piece edges
// that no neighbouring piece shares. Points are named by what they are (a node, or a level
// crossing the edge between two nodes), so two triangles always meet in exactly the same
// points and the rings close without tolerances.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvex/HandleTable.h"
#include "morvex/catalogue/iso_services.h"
#include "morvex/catalogue/iso_tags.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

namespace {

// Beyond this many nodes a grid is refused: its positions and values alone would take more
// than half a gigabyte.
constexpr int64_t kMaxNodes = int64_t{1} << 24;

constexpr double kNoUpperLevel = std::numeric_limits<double>::infinity();

class TMvxIsoGrid : public TMvxGenericObject {
public:
    TMvxIsoGrid(int32_t Arows, int32_t Acolumns)
        : TMvxGenericObject(MVX_CLASS_TIsoGridGenerator), m_rows(Arows), m_columns(Acolumns),
          m_positions(static_cast<size_t>(Arows) * Acolumns, MvxPoint3{0, 0, 0}),
          m_values(static_cast<size_t>(Arows) * Acolumns, 0.0) {}

    // The node's index, -1 outside the grid.
    int64_t node(int32_t Arow, int32_t Acolumn) const {
        if (Arow < 0 || Arow >= m_rows || Acolumn < 0 || Acolumn >= m_columns)
            return -1;
        return static_cast<int64_t>(Arow) * m_columns + Acolumn;
    }

    const int32_t m_rows;
    const int32_t m_columns;
    std::vector<MvxPoint3> m_positions;
    std::vector<double> m_values;
    std::vector<double> m_levels;
};

// Where a level crosses the edge between two nodes; a node itself has Alevel -1.
struct TPointKey {
    int64_t low;
    int64_t high;
    int32_t level;
    bool operator==(const TPointKey&) const = default;
};

struct TPointKeyHash {
    size_t operator()(const TPointKey& Akey) const {
        uint64_t h = static_cast<uint64_t>(Akey.low) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(Akey.high) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(static_cast<uint32_t>(Akey.level)) + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

double planArea(const MvxPoint3& Aa, const MvxPoint3& Ab, const MvxPoint3& Ac) {
    return ((Ab.x - Aa.x) * (Ac.y - Aa.y) - (Ab.y - Aa.y) * (Ac.x - Aa.x)) / 2.0;
}

// The rings around the area where Alow <= value < Ahigh (value >= Alow when Ahigh is
// infinite). Fills turn counter-clockwise, holes clockwise.
class TRegion {
public:
    TRegion(const TMvxIsoGrid& Agrid, double Alow, double Ahigh) : m_grid(Agrid), m_low(Alow), m_high(Ahigh) {
        for (int32_t r = 0; r + 1 < m_grid.m_rows; ++r)
            for (int32_t c = 0; c + 1 < m_grid.m_columns; ++c) {
                const int64_t a = m_grid.node(r, c), b = m_grid.node(r + 1, c);
                const int64_t d = m_grid.node(r, c + 1), e = m_grid.node(r + 1, c + 1);
                addTriangle(a, b, e);
                addTriangle(a, e, d);
            }
    }

    std::vector<std::vector<MvxPoint3>> rings() const {
        std::unordered_map<uint32_t, std::vector<uint32_t>> next;
        for (const auto& [edge, unused] : m_edges)
            next[static_cast<uint32_t>(edge >> 32)].push_back(static_cast<uint32_t>(edge));
        std::vector<std::vector<MvxPoint3>> rings;
        for (auto& [start, targets] : next) {
            while (!targets.empty()) {
                std::vector<MvxPoint3> ring{m_points[start]};
                uint32_t from = start;
                uint32_t to = targets.back();
                targets.pop_back();
                while (to != start) {
                    ring.push_back(m_points[to]);
                    const auto at = next.find(to);
                    if (at == next.end() || at->second.empty())
                        break; // cannot happen: every point of a closed set of edges has one leaving
                    std::vector<uint32_t>& out = at->second;
                    const size_t pick = leftmostTurn(from, to, out);
                    from = to;
                    to = out[pick];
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(pick));
                }
                if (ring.size() >= 3)
                    rings.push_back(std::move(ring));
            }
        }
        return rings;
    }

private:
    bool inside(double Avalue) const { return Avalue >= m_low && Avalue <= m_high; }

    uint32_t pointOf(const TPointKey& Akey, const MvxPoint3& Aposition) {
        const auto [it, added] = m_ids.try_emplace(Akey, static_cast<uint32_t>(m_points.size()));
        if (added)
            m_points.push_back(Aposition);
        return it->second;
    }

    uint32_t nodePoint(int64_t Anode) { return pointOf({Anode, Anode, -1}, m_grid.m_positions[Anode]); }

    // The point where Alevel (0 the low, 1 the high level) crosses the edge: always worked
    // out from the lower node to the higher one, so both triangles of the edge agree.
    uint32_t crossingPoint(int64_t Aa, int64_t Ab, int32_t Alevel) {
        const int64_t low = std::min(Aa, Ab), high = std::max(Aa, Ab);
        const double level = Alevel == 0 ? m_low : m_high;
        const double t = (level - m_grid.m_values[low]) / (m_grid.m_values[high] - m_grid.m_values[low]);
        const MvxPoint3& p = m_grid.m_positions[low];
        const MvxPoint3& q = m_grid.m_positions[high];
        return pointOf({low, high, Alevel},
                       {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
    }

    void addTriangle(int64_t Aa, int64_t Ab, int64_t Ac) {
        const std::vector<MvxPoint3>& pos = m_grid.m_positions;
        const std::vector<double>& v = m_grid.m_values;
        int64_t corner[3] = {Aa, Ab, Ac};
        for (const int64_t n : corner)
            if (!std::isfinite(v[n]) || !std::isfinite(pos[n].x) || !std::isfinite(pos[n].y) ||
                !std::isfinite(pos[n].z))
                return;
        const double area = planArea(pos[Aa], pos[Ab], pos[Ac]);
        if (area == 0.0)
            return; // the border ring lies on the grid's edge: it covers no area
        if (area < 0.0)
            std::swap(corner[1], corner[2]);
        const double lowest = std::min({v[Aa], v[Ab], v[Ac]}), highest = std::max({v[Aa], v[Ab], v[Ac]});
        if (lowest == highest) {
            // A flat triangle belongs to the one range that holds its value.
            if (lowest >= m_low && lowest < m_high)
                addPiece({nodePoint(corner[0]), nodePoint(corner[1]), nodePoint(corner[2])});
            return;
        }
        if (highest < m_low || lowest > m_high)
            return;
        std::vector<uint32_t> piece;
        for (int k = 0; k < 3; ++k) {
            const int64_t p = corner[k], q = corner[(k + 1) % 3];
            if (inside(v[p]))
                piece.push_back(nodePoint(p));
            // The levels crossed strictly between p and q, in order from p.
            const bool crossesLow = (v[p] - m_low) * (v[q] - m_low) < 0.0;
            const bool crossesHigh = std::isfinite(m_high) && (v[p] - m_high) * (v[q] - m_high) < 0.0;
            const bool lowFirst = v[q] > v[p];
            for (const int32_t level : {lowFirst ? 0 : 1, lowFirst ? 1 : 0})
                if (level == 0 ? crossesLow : crossesHigh)
                    piece.push_back(crossingPoint(p, q, level));
        }
        if (piece.size() >= 3)
            addPiece(piece);
    }

    // Adds the piece's edges; an edge met the other way round before lies inside the area.
    void addPiece(const std::vector<uint32_t>& Apiece) {
        for (size_t i = 0; i < Apiece.size(); ++i) {
            const uint64_t from = Apiece[i], to = Apiece[(i + 1) % Apiece.size()];
            if (m_edges.erase((to << 32) | from) == 0)
                m_edges.emplace((from << 32) | to, 0);
        }
    }

    // Of the edges leaving Aat, the one turning furthest left after coming from Afrom: the
    // area lies to the left, so that edge goes on around the same part of it, and where two
    // parts touch in one point each keeps a simple ring of its own.
    size_t leftmostTurn(uint32_t Afrom, uint32_t Aat, const std::vector<uint32_t>& Aout) const {
        const MvxPoint3& a = m_points[Afrom];
        const MvxPoint3& b = m_points[Aat];
        size_t best = 0;
        double bestAngle = -std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < Aout.size(); ++i) {
            const MvxPoint3& c = m_points[Aout[i]];
            const double ux = b.x - a.x, uy = b.y - a.y, wx = c.x - b.x, wy = c.y - b.y;
            const double angle = std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
            if (angle > bestAngle) {
                bestAngle = angle;
                best = i;
            }
        }
        return best;
    }

    const TMvxIsoGrid& m_grid;
    const double m_low;
    const double m_high;
    std::vector<MvxPoint3> m_points;
    std::unordered_map<TPointKey, uint32_t, TPointKeyHash> m_ids;
    std::unordered_map<uint64_t, int> m_edges;
};

class TMvxIsoLines : public TMvxGenericObject {
public:
    explicit TMvxIsoLines(std::vector<std::vector<MvxPoint3>> Apolygons)
        : TMvxGenericObject(MVX_CLASS_TIsoLineResult), m_polygons(std::move(Apolygons)) {}
    const std::vector<std::vector<MvxPoint3>> m_polygons;
};

class TMvxIsoMeshes : public TMvxGenericObject {
public:
    TMvxIsoMeshes(std::vector<double> Alevels, std::vector<TRings2> Ameshes)
        : TMvxGenericObject(MVX_CLASS_TIsoMeshResult), m_levels(std::move(Alevels)),
          m_meshes(std::move(Ameshes)) {}
    const std::vector<double> m_levels;
    const std::vector<TRings2> m_meshes;
};

std::shared_ptr<TMvxIsoGrid> gridOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxIsoGrid>(Aself, MVX_CLASS_TIsoGridGenerator);
}

// The range of level Aindex reaches up to the next higher level; of equal levels only the
// first has a range.
double upperLevel(const std::vector<double>& Alevels, size_t Aindex) {
    const double level = Alevels[Aindex];
    for (size_t i = 0; i < Aindex; ++i)
        if (Alevels[i] == level)
            return level;
    double upper = kNoUpperLevel;
    for (const double other : Alevels)
        if (other > level)
            upper = std::min(upper, other);
    return upper;
}

} // namespace

MvxRef isoGridGet(int32_t AnumRows, int32_t AnumColumns) {
    if (AnumRows <= 0 || AnumColumns <= 0 || static_cast<int64_t>(AnumRows) * AnumColumns > kMaxNodes)
        return 0;
    return newRef<TMvxIsoGrid>(AnumRows, AnumColumns);
}

void isoGridSetPosition(MvxRef Aself, int32_t Arow, int32_t Acolumn, MvxRef Aposition) {
    auto grid = gridOf(Aself);
    const MvxPoint3* position = mvx_Point3_Read(Aposition);
    const int64_t node = grid ? grid->node(Arow, Acolumn) : -1;
    if (position && node >= 0)
        grid->m_positions[node] = *position;
}

void isoGridSetValue(MvxRef Aself, int32_t Arow, int32_t Acolumn, double Avalue) {
    auto grid = gridOf(Aself);
    const int64_t node = grid ? grid->node(Arow, Acolumn) : -1;
    if (node >= 0)
        grid->m_values[node] = Avalue;
}

void isoGridClearLevels(MvxRef Aself) {
    if (auto grid = gridOf(Aself))
        grid->m_levels.clear();
}

void isoGridAddLevel(MvxRef Aself, double AisoLevel) {
    if (auto grid = gridOf(Aself))
        grid->m_levels.push_back(AisoLevel);
}

MvxRef isoGridCreateLines(MvxRef Aself, int32_t AlevelIndex) {
    auto grid = gridOf(Aself);
    if (!grid || AlevelIndex < 0 || AlevelIndex >= static_cast<int32_t>(grid->m_levels.size()))
        return 0;
    return newRef<TMvxIsoLines>(TRegion(*grid, grid->m_levels[AlevelIndex], kNoUpperLevel).rings());
}

MvxRef isoGridCreateMeshes(MvxRef Aself) {
    auto grid = gridOf(Aself);
    if (!grid)
        return 0;
    std::vector<TRings2> meshes;
    for (size_t i = 0; i < grid->m_levels.size(); ++i) {
        const double upper = upperLevel(grid->m_levels, i);
        TRings2 mesh;
        if (upper != grid->m_levels[i])
            for (const std::vector<MvxPoint3>& ring : TRegion(*grid, grid->m_levels[i], upper).rings()) {
                TRing2 plan;
                for (const MvxPoint3& p : ring)
                    plan.push_back({p.x, p.y});
                mesh.push_back(std::move(plan));
            }
        meshes.push_back(std::move(mesh));
    }
    return newRef<TMvxIsoMeshes>(grid->m_levels, std::move(meshes));
}

int32_t isoLinesNumPolygons(MvxRef Aself) {
    auto lines = THandleTable::instance().get<TMvxIsoLines>(Aself, MVX_CLASS_TIsoLineResult);
    return lines ? static_cast<int32_t>(lines->m_polygons.size()) : 0;
}

MvxRef isoLinesPolygonAt(MvxRef Aself, int32_t Aindex) {
    auto lines = THandleTable::instance().get<TMvxIsoLines>(Aself, MVX_CLASS_TIsoLineResult);
    if (!lines || Aindex < 0 || Aindex >= static_cast<int32_t>(lines->m_polygons.size()))
        return 0;
    auto polygon = std::make_shared<TMvxChain3>(MVX_CLASS_TPolygon3D);
    polygon->setPoints(lines->m_polygons[Aindex]);
    return THandleTable::instance().add(std::move(polygon));
}

int32_t isoMeshesNumLevels(MvxRef Aself) {
    auto meshes = THandleTable::instance().get<TMvxIsoMeshes>(Aself, MVX_CLASS_TIsoMeshResult);
    return meshes ? static_cast<int32_t>(meshes->m_levels.size()) : 0;
}

double isoMeshesLevelValue(MvxRef Aself, int32_t AlevelIndex) {
    auto meshes = THandleTable::instance().get<TMvxIsoMeshes>(Aself, MVX_CLASS_TIsoMeshResult);
    if (!meshes || AlevelIndex < 0 || AlevelIndex >= static_cast<int32_t>(meshes->m_levels.size()))
        return 0.0;
    return meshes->m_levels[AlevelIndex];
}

MvxRef isoMeshesMeshAt(MvxRef Aself, int32_t AlevelIndex) {
    auto meshes = THandleTable::instance().get<TMvxIsoMeshes>(Aself, MVX_CLASS_TIsoMeshResult);
    if (!meshes || AlevelIndex < 0 || AlevelIndex >= static_cast<int32_t>(meshes->m_meshes.size()))
        return 0;
    return newRingSet(MVX_CLASS_TPolyMesh2D, meshes->m_meshes[AlevelIndex]);
}

} // namespace vx::morvex
