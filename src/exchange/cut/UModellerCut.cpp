/*
 * Splits the triangles of a vertex and index list at points and along segments seen in plan,
 * deletes triangles by outline, and reports outline points too far from the surface. Insertions
 * ask a plan grid for candidates, then rewrite the hit triangle in place and append its other
 * parts, so existing positions stay valid until deleteTriangles closes the gaps. A triangle
 * position is the 1-based place of its first index; the stored indices count from 0, the vertex
 * methods from 1. The grid is made at the first query and serves cuts and height checks alike.
 */
#include "exchange/cut/UModellerCut.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "core/UDBSort.h"
#include "core/UoglPlane.h"
#include "exchange/cut/UModellerCutOutlineIndex.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {

namespace {

// Triangles with no more plan area than this, such as upright walls, have no usable weights, so a
// point never hits them.
constexpr double AREA_EPS = 1e-8;
constexpr double WEIGHT_EPS = 1e-8;
constexpr double WEIGHT_SUM_LIMIT = 1.00000001;
constexpr double THIRD = 0.3333333333333333;
// The grid keeps about this many candidates per cell.
constexpr double GRID_LOAD = 2.0;
// Bounds columns and rows, which a long thin extent would drive far past the cell count: 800
// candidates over 1000 by 0.001 would ask for 20000 columns.
constexpr int32_t GRID_MAX_SIDE = 4096;

TFloat3d position(const ToglVertexData& Av) {
    return makeFloat3d(Av.x, Av.y, Av.z);
}

TFloat3d mix(const TFloat3d& Aa, const TFloat3d& Ab, double At) {
    return makeFloat3d((1.0 - At) * Aa.x + At * Ab.x, (1.0 - At) * Aa.y + At * Ab.y,
                       (1.0 - At) * Aa.z + At * Ab.z);
}

TFloat2d mix(const TFloat2d& Aa, const TFloat2d& Ab, double At) {
    return makeFloat2d((1.0 - At) * Aa.x + At * Ab.x, (1.0 - At) * Aa.y + At * Ab.y);
}

} // namespace

// Uniform cells over the plan extent the candidates had when the grid was made; splits
// never leave their triangle, so later triangles fall inside it too (edges are clamped).
struct TModellerCut::TGrid {
    TFloat2d min{};
    double cellx = 1.0, celly = 1.0;
    // Widens bounding boxes and row ranges, so that a point on a cell border or a hair outside an
    // edge still finds its triangle.
    double eps = 0.0;
    int32_t nx = 1, ny = 1;
    // Stored row by row at cy * nx + cx. A cell holds the positions of the triangles whose widened
    // box touches it, so one triangle may stand in several cells.
    std::vector<std::vector<int32_t>> cells;

    int32_t cellX(double Ax) const { return clampCell(std::floor((Ax - min.x) / cellx), nx); }
    int32_t cellY(double Ay) const { return clampCell(std::floor((Ay - min.y) / celly), ny); }
    // The range is tested before the cast, so a value too large for int32_t ends in the last cell;
    // the negated test also sends NaN to cell 0.
    static int32_t clampCell(double Ac, int32_t Acount) {
        if (!(Ac > 0))
            return 0;
        return Ac >= Acount ? Acount - 1 : static_cast<int32_t>(Ac);
    }
};

// A worker list limits the grid to the triangles whose positions it holds; with null, all of
// Atries take part.
TModellerCut::TModellerCut(ToglVertices* Avertices, ToglObjectIndices* Atries, TDBSortInt* AworkerTries)
    : m_vertices(Avertices), m_tries(Atries), m_workerTries(AworkerTries) {}

// Defined here because destroying the grid needs the complete TGrid.
TModellerCut::~TModellerCut() = default;

double TModellerCut::getTinyTriangles(int32_t AtinyTrianges) {
    switch (AtinyTrianges) {
    case 1:
        return 0.02;
    case 2:
        return 0.005;
    default:
        return 0.0;
    }
}

// --- candidate grid ---------------------------------------------------------------------

void TModellerCut::ensureGrid() {
    if (m_grid)
        return;
    std::vector<int32_t> positions;
    if (m_workerTries) {
        positions.reserve(m_workerTries->maxind());
        for (int32_t i = 1; i <= m_workerTries->maxind(); ++i)
            positions.push_back(m_workerTries->getItemData(i));
    } else {
        // Stops at the last complete triple: with 7 indices the positions are 1 and 4.
        for (int32_t pos = 1; pos < m_tries->maxind() - 1; pos += 3)
            positions.push_back(pos);
    }
    m_grid = std::make_unique<TGrid>();
    TGrid& g = *m_grid;
    const int32_t* entries = m_tries->getItems();
    const ToglVertexData* v = m_vertices->getItems();
    TFloat2d mn = makeFloat2d(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    TFloat2d mx = makeFloat2d(-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max());
    for (const int32_t pos : positions)
        for (int32_t k = 0; k < 3; ++k) {
            const ToglVertexData& p = v[entries[pos - 1 + k]];
            mn.x = std::min<double>(mn.x, p.x);
            mn.y = std::min<double>(mn.y, p.y);
            mx.x = std::max<double>(mx.x, p.x);
            mx.y = std::max<double>(mx.y, p.y);
        }
    if (positions.empty())
        mn = mx = makeFloat2d(0, 0);
    const double w = mx.x - mn.x;
    const double h = mx.y - mn.y;
    const double cells = std::max(1.0, static_cast<double>(positions.size()) / GRID_LOAD);
    // Chooses nearly square cells. 800 candidates over 20 by 5 want 400 cells; side is sqrt(400 *
    // 4) = 40, which gives 40 columns, 10 rows and cells of 0.5 by 0.5.
    double side = std::sqrt(cells * (w > 0 && h > 0 ? w / h : 1.0));
    g.nx =
        h > 0 || w <= 0 ? static_cast<int32_t>(std::clamp(std::round(side), 1.0, double(GRID_MAX_SIDE))) : 1;
    g.ny = static_cast<int32_t>(std::clamp(std::round(cells / g.nx), 1.0, double(GRID_MAX_SIDE)));
    // All candidates lie on a line parallel to x, so the row count found above becomes the column
    // count and the cells follow the line.
    if (w > 0 && h <= 0)
        std::swap(g.nx, g.ny);
    g.min = mn;
    g.cellx = w > 0 ? w / g.nx : 1.0;
    g.celly = h > 0 ? h / g.ny : 1.0;
    g.eps = 1e-7 * std::max(w, h) + 1e-9;
    g.cells.resize(static_cast<size_t>(g.nx) * g.ny);
    for (const int32_t pos : positions)
        gridAdd(pos);
}

// Enters the triangle by its bounding box, so it may stand in cells it does not touch itself;
// weights and cutTriangle turn down such false candidates.
void TModellerCut::gridAdd(int32_t Apos) {
    TGrid& g = *m_grid;
    const int32_t* e = m_tries->getItems() + (Apos - 1);
    const ToglVertexData* v = m_vertices->getItems();
    double x0 = v[e[0]].x, x1 = x0, y0 = v[e[0]].y, y1 = y0;
    for (int32_t k = 1; k < 3; ++k) {
        x0 = std::min<double>(x0, v[e[k]].x);
        x1 = std::max<double>(x1, v[e[k]].x);
        y0 = std::min<double>(y0, v[e[k]].y);
        y1 = std::max<double>(y1, v[e[k]].y);
    }
    const int32_t cx1 = g.cellX(x1 + g.eps), cy1 = g.cellY(y1 + g.eps);
    for (int32_t cy = g.cellY(y0 - g.eps); cy <= cy1; ++cy)
        for (int32_t cx = g.cellX(x0 - g.eps); cx <= cx1; ++cx)
            g.cells[static_cast<size_t>(cy) * g.nx + cx].push_back(Apos);
}

void TModellerCut::gather(int32_t Ax0, int32_t Ax1, int32_t Ay0, int32_t Ay1, std::vector<int32_t>& found) {
    const TGrid& g = *m_grid;
    for (int32_t cy = Ay0; cy <= Ay1; ++cy)
        for (int32_t cx = Ax0; cx <= Ax1; ++cx)
            for (const int32_t pos : g.cells[static_cast<size_t>(cy) * g.nx + cx]) {
                const size_t t = static_cast<size_t>(pos - 1) / 3;
                // The stamp makes a triangle that spans several cells appear once. Raising m_pass
                // before a query outdates the earlier stamps without a loop over them.
                if (m_seen[t] != m_pass) {
                    m_seen[t] = m_pass;
                    found.push_back(pos);
                }
            }
}

// The result refers to m_candidates and holds until the next query. Triangles appended meanwhile
// are not in it, which lets callers split while they loop.
const std::vector<int32_t>& TModellerCut::candidatesAt(const TFloat2d& Apoint) {
    ensureGrid();
    // New entries get the pass number before it is raised, so they count as unseen.
    m_seen.resize(static_cast<size_t>(m_tries->maxind() / 3 + 1), m_pass);
    ++m_pass;
    m_candidates.clear();
    const int32_t cx = m_grid->cellX(Apoint.x), cy = m_grid->cellY(Apoint.y);
    gather(cx, cx, cy, cy, m_candidates);
    // Puts the candidates in order of triangle position, so the result does not depend on how the
    // cells are laid out.
    std::sort(m_candidates.begin(), m_candidates.end());
    return m_candidates;
}

// Goes through the columns the segment spans and gathers just the rows it crosses in each. With
// min at 0 and cells of 0.5, the segment (0.2, 1) to (1.2, 3) runs from y 1.6 to 2.6 in column 1,
// so rows 3 to 5 are read there.
const std::vector<int32_t>& TModellerCut::candidatesAlong(const TFloat2d& Afrom, const TFloat2d& Ato) {
    ensureGrid();
    m_seen.resize(static_cast<size_t>(m_tries->maxind() / 3 + 1), m_pass);
    ++m_pass;
    m_candidates.clear();
    const TGrid& g = *m_grid;
    const double xa = std::min(Afrom.x, Ato.x), xb = std::max(Afrom.x, Ato.x);
    const double dx = Ato.x - Afrom.x, dy = Ato.y - Afrom.y;
    const int32_t c0 = g.cellX(xa), c1 = g.cellX(xb);
    for (int32_t c = c0; c <= c1; ++c) {
        // The outer columns reach on to infinity, as clamping puts everything beyond there.
        const double left = c == 0 ? xa : std::max(xa, g.min.x + c * g.cellx);
        const double right = c == g.nx - 1 ? xb : std::min(xb, g.min.x + (c + 1) * g.cellx);
        double ya = Afrom.y, yb = Ato.y;
        // A segment parallel to y stays in one column and keeps its full y range; there is no
        // slope to divide by.
        if (dx != 0.0) {
            ya = Afrom.y + (left - Afrom.x) / dx * dy;
            yb = Afrom.y + (right - Afrom.x) / dx * dy;
        }
        gather(c, c, g.cellY(std::min(ya, yb) - g.eps), g.cellY(std::max(ya, yb) + g.eps), m_candidates);
    }
    std::sort(m_candidates.begin(), m_candidates.end());
    return m_candidates;
}

// --- editing the item -------------------------------------------------------------------

void TModellerCut::appendTriangle(int32_t Aa, int32_t Ab, int32_t Ac) {
    const int32_t pos = m_tries->addTriangleIndex(true, Aa, Ab, Ac);
    if (m_workerTries)
        m_workerTries->add(pos);
    // Without a grid nothing is missed: ensureGrid reads the new triangle from the lists when it
    // runs.
    if (m_grid)
        gridAdd(pos);
    const size_t t = static_cast<size_t>(pos - 1) / 3;
    // Marks by triangle number, so position 7 is entry 2. deleteTriangles applies its size test to
    // marked triangles alone.
    if (m_touched.size() <= t)
        m_touched.resize(t + 1, 0);
    m_touched[t] = 1;
}

// The grid is not updated: the new triangle must lie within the old one in plan, so the cells
// entered for the old one still cover it.
void TModellerCut::rewriteTriangle(int32_t Apos, int32_t Aa, int32_t Ab, int32_t Ac) {
    m_tries->redefineTriangle(Apos, Aa, Ab, Ac);
    m_tries->setChanged();
    const size_t t = static_cast<size_t>(Apos - 1) / 3;
    if (m_touched.size() <= t)
        m_touched.resize(t + 1, 0);
    m_touched[t] = 1;
}

// Computes plan barycentric weights, each being the part of the area opposite its corner. For
// (0,0), (4,0), (0,4) and the point (1,1) they are 0.5, 0.25 and 0.25. Dividing by the signed area
// makes them independent of the winding. Points slightly outside an edge are accepted, so a weight
// may be just below zero; on too small an area the outputs are not set.
bool TModellerCut::weights(int32_t Apos, const TFloat2d& Apoint, double& w0, double& w1, double& w2) const {
    const int32_t* e = m_tries->getItems() + (Apos - 1);
    const ToglVertexData* v = m_vertices->getItems();
    const double x0 = v[e[0]].x, y0 = v[e[0]].y;
    const double x1 = v[e[1]].x, y1 = v[e[1]].y;
    const double x2 = v[e[2]].x, y2 = v[e[2]].y;
    const double area = ((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)) * 0.5;
    if (std::fabs(area) <= AREA_EPS)
        return false;
    const double px = Apoint.x, py = Apoint.y;
    w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) * 0.5 / area;
    w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) * 0.5 / area;
    w2 = ((x0 - px) * (y1 - py) - (x1 - px) * (y0 - py)) * 0.5 / area;
    return w0 > -WEIGHT_EPS && w1 > -WEIGHT_EPS && w2 > -WEIGHT_EPS && w0 + w1 + w2 < WEIGHT_SUM_LIMIT;
}

// Replaces the triangle by one part for each corner with a positive weight, joining the opposite
// edge to the new vertex. An inner point gives three parts, a point on an edge two, and a point on
// a corner one, which takes the new vertex in place of that corner.
TModellerCut::TTake TModellerCut::insertInTriangle(int32_t Apos, const TFloat3d& Apoint, int32_t Aexisting,
                                                   int32_t& shared) {
    double w0 = 0, w1 = 0, w2 = 0;
    if (!weights(Apos, makeFloat2d(Apoint.x, Apoint.y), w0, w1, w2))
        return TTake::none;
    const int32_t* e = m_tries->getItems() + (Apos - 1);
    const int32_t i0 = e[0] + 1, i1 = e[1] + 1, i2 = e[2] + 1;
    // Copies, not pointers, because adding a vertex can move the array; the corner indices are
    // taken out beforehand for the same reason.
    const ToglVertexData a = *m_vertices->getItemData(i0);
    const ToglVertexData b = *m_vertices->getItemData(i1);
    const ToglVertexData c = *m_vertices->getItemData(i2);
    const TFloat2d uv = makeFloat2d(w0 * a.tx + w1 * b.tx + w2 * c.tx, w0 * a.ty + w1 * b.ty + w2 * c.ty);
    int32_t own = 0;
    // Yields the vertex at the point. With m_priority 0 it lies on this triangle's own surface, so
    // each triangle hit gets its own; otherwise the given height counts and the triangles hit
    // share one vertex, either Aexisting or the one made first.
    auto vertex = [&]() -> int32_t {
        if (m_priority == 0) {
            if (own == 0)
                own = m_vertices->add(makeFloat3d(w0 * a.x + w1 * b.x + w2 * c.x,
                                                  w0 * a.y + w1 * b.y + w2 * c.y,
                                                  w0 * a.z + w1 * b.z + w2 * c.z),
                                      makeFloat3d(0, 0, 0), uv);
            return own;
        }
        if (Aexisting > 0)
            return Aexisting;
        if (shared == 0)
            shared = m_vertices->add(Apoint, makeFloat3d(0, 0, 0), uv);
        return shared;
    };
    bool slotFree = true;
    // The first part takes over the slot of the split triangle, later ones are appended. Passing
    // the opposite edge in corner order keeps the winding.
    auto place = [&](int32_t Aa, int32_t Ab) {
        const int32_t n = vertex();
        if (slotFree)
            rewriteTriangle(Apos, Aa, Ab, n);
        else
            appendTriangle(Aa, Ab, n);
        slotFree = false;
    };
    if (w0 > 0)
        place(i1, i2);
    if (w1 > 0)
        place(i2, i0);
    if (w2 > 0)
        place(i0, i1);
    // Complete means the point lies strictly inside, so no neighbour across an edge needs it;
    // taken tells insertPoint to go on with the other candidates.
    return w0 > 0 && w1 > 0 && w2 > 0 ? TTake::complete : TTake::taken;
}

// Splits along an edge continue through the candidates so that both sides get a vertex there. The
// result is true for a hit strictly inside a triangle.
bool TModellerCut::insertPoint(const TFloat3d& Apoint, int32_t Aexisting) {
    const std::vector<int32_t>& candidates = candidatesAt(makeFloat2d(Apoint.x, Apoint.y));
    int32_t shared = 0;
    for (const int32_t pos : candidates)
        if (insertInTriangle(pos, Apoint, Aexisting, shared) == TTake::complete)
            return true;
    return false;
}

bool TModellerCut::insert(const TFloat3d& Avertex) {
    return insertPoint(Avertex, 0);
}

// Splits one triangle where the segment crosses its edges. Edge k runs from corner k to the next
// one and sets bit k of c, and n[k] is the vertex made on it.
bool TModellerCut::cutTriangle(int32_t Apos, const ToglPlane& Aplane, const TFloat3d& Afrom,
                               const TFloat3d& Adir) {
    const int32_t* e = m_tries->getItems() + (Apos - 1);
    const int32_t idx[3] = {e[0] + 1, e[1] + 1, e[2] + 1};
    ToglVertexData v[3];
    for (int32_t k = 0; k < 3; ++k)
        v[k] = *m_vertices->getItemData(idx[k]);
    int32_t n[3] = {0, 0, 0};
    int32_t c = 0;
    for (int32_t k = 0; k < 3; ++k) {
        const ToglVertexData& a = v[k];
        const ToglVertexData& b = v[(k + 1) % 3];
        const TFloat3d start = position(a);
        const TFloat3d edge = makeFloat3d(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
        double s = 0, up = 0, t = 0;
        // Here s runs along the segment and t along the edge. Both must be strictly between 0 and
        // 1, so touching a corner or ending on an edge makes no split and no sliver.
        if (!Aplane.getIntersectionrr(start, edge, s, up, t) || !(s > 0 && s < 1 && t > 0 && t < 1))
            continue;
        c |= 1 << k;
        // Both formulas give the same plan point; they differ in height, which comes from the
        // triangle's edge for m_priority 0 and from the segment otherwise.
        const TFloat3d at =
            m_priority == 0 ? makeFloat3d(start.x + t * edge.x, start.y + t * edge.y, start.z + t * edge.z)
                            : makeFloat3d(Afrom.x + s * Adir.x, Afrom.y + s * Adir.y, Afrom.z + s * Adir.z);
        n[k] = m_vertices->add(at, mix(a.getNX(), b.getNX(), t),
                               mix(makeFloat2d(a.tx, a.ty), makeFloat2d(b.tx, b.ty), t));
    }
    const int32_t i0 = idx[0], i1 = idx[1], i2 = idx[2];
    // One bit joins the crossing to the opposite corner; two bits cut off the corner between the
    // edges and halve the remaining quad. For (0,0), (4,0), (0,4) and a segment along x = 1 from y
    // -1 to 5, edges 0 and 1 are crossed at (1,0) and (1,3), so c is 3 and corner (4,0) is cut
    // off.
    switch (c) {
    case 1:
        rewriteTriangle(Apos, i0, n[0], i2);
        appendTriangle(n[0], i1, i2);
        break;
    case 2:
        rewriteTriangle(Apos, i0, i1, n[1]);
        appendTriangle(n[1], i2, i0);
        break;
    case 3:
        rewriteTriangle(Apos, n[0], i1, n[1]);
        appendTriangle(n[0], n[1], i2);
        appendTriangle(n[0], i2, i0);
        break;
    case 4:
        rewriteTriangle(Apos, i0, i1, n[2]);
        appendTriangle(n[2], i1, i2);
        break;
    case 5:
        rewriteTriangle(Apos, i0, n[0], n[2]);
        appendTriangle(n[2], n[0], i1);
        appendTriangle(n[2], i1, i2);
        break;
    case 6:
        rewriteTriangle(Apos, i2, n[2], n[1]);
        appendTriangle(n[1], n[2], i0);
        appendTriangle(n[1], i0, i1);
        break;
    default:
        // 7 cannot happen for a plane and a flat triangle but through rounding; the new
        // vertices then stay unused.
        break;
    }
    return c > 0;
}

// Cuts with the upright plane through the segment, so the triangles' heights do not matter. A
// segment without plan length spans no such plane and is left out.
bool TModellerCut::insertLine(const TFloat3d& Afrom, const TFloat3d& Ato) {
    const TFloat3d dir = makeFloat3d(Ato.x - Afrom.x, Ato.y - Afrom.y, Ato.z - Afrom.z);
    ToglPlane plane;
    plane.initGenerally(Afrom, dir, makeFloat3d(0, 0, 1));
    if (!plane.isValid())
        return false;
    const std::vector<int32_t>& candidates =
        candidatesAlong(makeFloat2d(Afrom.x, Afrom.y), makeFloat2d(Ato.x, Ato.y));
    bool cut = false;
    for (const int32_t pos : candidates)
        if (cutTriangle(pos, plane, Afrom, dir))
            cut = true;
    return cut;
}

// Takes vertices that are already in the list, as pairs of indices. Those no triangle uses yet are
// worked into the surface first, so that the segments can then run from corner to corner.
void TModellerCut::addLines(const ToglObjectIndices& Aoutlines) {
    std::vector<uint8_t> used(static_cast<size_t>(m_vertices->maxind()) + 1, 0);
    const int32_t* entries = m_tries->getItems();
    for (int32_t i = 0; i < m_tries->maxind(); ++i)
        used[entries[i] + 1] = 1;
    std::vector<int32_t> lone;
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i) {
        const int32_t index = Aoutlines.getIndex(i);
        // Setting the mark at once drops repeated indices, so a vertex shared by two segments is
        // inserted once.
        if (index >= 1 && index < static_cast<int32_t>(used.size()) && !used[index]) {
            used[index] = 1;
            lone.push_back(index);
        }
    }
    std::sort(lone.begin(), lone.end());
    TFloat3d p;
    for (const int32_t index : lone) {
        m_vertices->getVertex(index, p);
        insertPoint(p, index);
    }
    // Each pair is a separate segment: indices 1 and 2, then 3 and 4. A last index without a
    // partner is ignored.
    for (int32_t i = 1; i + 1 <= Aoutlines.maxind(); i += 2) {
        TFloat3d a, b;
        m_vertices->getVertex(Aoutlines.getIndex(i), a);
        m_vertices->getVertex(Aoutlines.getIndex(i + 1), b);
        insertLine(a, b);
    }
}

// Cuts along the n - 1 segments between consecutive points, so a ring must repeat its first point
// to get its last edge; four distinct corners of a square give three cuts.
bool TModellerCut::addLines(const TDBOutlineAbstract& Aoutline) {
    const auto* outline3d = dynamic_cast<const TDBOutline3dAbstract*>(&Aoutline);
    const int32_t n = Aoutline.count();
    auto point = [&](int32_t Ai) {
        if (outline3d)
            return outline3d->item3d(Ai);
        const TFloat2d& p = Aoutline.item2d(Ai);
        // The zero height has an effect only when m_priority is not 0, as otherwise the new
        // vertices take their height from the triangles.
        return makeFloat3d(p.x, p.y, 0.0);
    };
    bool result = false;
    // All points go in before any segment. A segment ending inside a triangle would cross just one
    // edge there, and the split would run to the opposite corner instead of along the segment.
    for (int32_t i = 1; i <= n; ++i)
        if (insertPoint(point(i), 0))
            result = true;
    for (int32_t i = 1; i < n; ++i)
        if (insertLine(point(i), point(i + 1)))
            result = true;
    return result;
}

bool TModellerCut::addLines(const TDBOutlines& Aoutlines) {
    bool result = false;
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i)
        if (const TDBOutlineAbstract* outline = Aoutlines.getOutline(i))
            if (addLines(*outline))
                result = true;
    return result;
}

// --- deleting -----------------------------------------------------------------------------

bool TModellerCut::deleteTriangles(const TObject* Aoutlines) {
    // Accepts a list or a single outline. For anything else, null included, there is no index and
    // no triangle counts as inside.
    std::unique_ptr<TModellerCutOutlineIndex> index;
    if (const auto* list = dynamic_cast<const TDBOutlines*>(Aoutlines))
        index = std::make_unique<TModellerCutOutlineIndex>(*list);
    else if (const auto* outline = dynamic_cast<const TDBOutlineAbstract*>(Aoutlines))
        index = std::make_unique<TModellerCutOutlineIndex>(*outline);

    std::vector<int32_t> candidates;
    // Mode 2 looks at all triangles even when there is a worker list; the other modes stay within
    // that list.
    if (m_workerTries && m_outdelete != 2) {
        candidates.reserve(m_workerTries->maxind());
        for (int32_t i = 1; i <= m_workerTries->maxind(); ++i)
            candidates.push_back(m_workerTries->getItemData(i));
    } else {
        candidates.reserve(m_tries->maxind() / 3);
        for (int32_t pos = 1; pos < m_tries->maxind() - 1; pos += 3)
            candidates.push_back(pos);
    }
    const int32_t triangles = m_tries->maxind() / 3;
    // Bytes instead of vector<bool>, whose packed bits would make threads that mark neighbouring
    // triangles write to the same word.
    std::vector<uint8_t> doomed(static_cast<size_t>(triangles), 0);
    const int32_t* entries = m_tries->getItems();
    const ToglVertexData* v = m_vertices->getItems();
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, candidates.size(), 4096), [&](const tbb::blocked_range<size_t>& Ar) {
            for (size_t k = Ar.begin(); k != Ar.end(); ++k) {
                const int32_t pos = candidates[k];
                const size_t t = static_cast<size_t>(pos - 1) / 3;
                const TFloat3d p0 = position(v[entries[pos - 1]]);
                const TFloat3d p1 = position(v[entries[pos]]);
                const TFloat3d p2 = position(v[entries[pos + 1]]);
                // Only triangles this cut made or split may go for being tiny: small level
                // faces elsewhere (a sill, a cap) belong to the model.
                if (m_tinyTriangles > 0 && t < m_touched.size() && m_touched[t]) {
                    const TFloat3d a = makeFloat3d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
                    const TFloat3d b = makeFloat3d(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
                    TFloat3d nn =
                        makeFloat3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
                    const double length = std::sqrt(nn.x * nn.x + nn.y * nn.y + nn.z * nn.z);
                    if (length > 1e-8)
                        nn = makeFloat3d(nn.x / length, nn.y / length, nn.z / length);
                    // Plan area, compared for nearly level triangles only. With m_tinyTriangles at
                    // 0.02, a level triangle with legs 0.2 and 0.15 has 0.015 and goes. One
                    // without any area has a zero normal, fails the test and is judged by its
                    // centre.
                    const double area = std::fabs(a.x * b.y - b.x * a.y) * 0.5;
                    if (std::fabs(nn.z) > std::fabs(nn.x) + std::fabs(nn.y) && area < m_tinyTriangles) {
                        doomed[t] = 1;
                        continue;
                    }
                }
                // The centre stands for the whole triangle, which holds when the outlines have
                // been cut in before; an uncut triangle across an outline goes or stays as a
                // whole.
                const TFloat2d centre = makeFloat2d(p0.x * THIRD + p1.x * THIRD + p2.x * THIRD,
                                                    p0.y * THIRD + p1.y * THIRD + p2.y * THIRD);
                const bool inside = index && index->isInside(centre);
                // Mode 0 deletes what is inside the outlines, the other modes what is outside.
                if (inside == (m_outdelete == 0))
                    doomed[t] = 1;
            }
        });
    // One pass moves the kept triangles together, in order.
    int32_t* items = m_tries->getItems();
    int32_t kept = 0;
    for (int32_t t = 0; t < triangles; ++t) {
        if (doomed[t])
            continue;
        // Nothing needs moving until the first gap. The target never lies beyond the source, so no
        // kept triangle is overwritten before it is read.
        if (kept != t * 3)
            std::copy_n(items + t * 3, 3, items + kept);
        kept += 3;
    }
    const int32_t removed = triangles * 3 - kept;
    if (removed == 0)
        return false;
    // Carries over the one or two indices behind the last complete triple, if there are such.
    std::copy(items + triangles * 3, items + m_tries->maxind(), items + kept);
    m_tries->setMaxind(m_tries->maxind() - removed);
    m_tries->setChanged();
    // The grid and the touched marks go by triangle position, and the positions have just shifted.
    // The next query makes a new grid.
    m_grid.reset();
    m_touched.clear();
    return true;
}

// --- height errors ------------------------------------------------------------------------

void TModellerCut::addHeightErrors(const TDBOutlineAbstract& Aoutline, TDBFloat3d& Aerrors,
                                   double AmaxError) {
    // An outline without heights of its own has nothing to compare and adds no errors.
    const auto* outline3d = dynamic_cast<const TDBOutline3dAbstract*>(&Aoutline);
    if (!outline3d)
        return;
    for (int32_t i = 1; i <= outline3d->count(); ++i) {
        const TFloat3d p = outline3d->item3d(i);
        const std::vector<int32_t>& candidates = candidatesAt(makeFloat2d(p.x, p.y));
        for (const int32_t pos : candidates) {
            double w0 = 0, w1 = 0, w2 = 0;
            if (!weights(pos, makeFloat2d(p.x, p.y), w0, w1, w2))
                continue;
            const int32_t* e = m_tries->getItems() + (pos - 1);
            const ToglVertexData* v = m_vertices->getItems();
            // Surface height at the point, from the same weights that place it in plan. For a
            // point at 10.3 over a surface at 10.0, an AmaxError of 0.2 reports it; a difference
            // equal to the limit does not count.
            const double h = w0 * v[e[0]].z + w1 * v[e[1]].z + w2 * v[e[2]].z;
            if (std::fabs(p.z - h) > AmaxError)
                Aerrors.add(p);
            // The first triangle in position order that holds the point decides, so a point on a
            // shared edge is reported at most once. Points over no triangle are passed over.
            break;
        }
    }
}

void TModellerCut::addHeightErrors(const TDBOutlines& Aoutlines, TDBFloat3d& Aerrors, double AmaxError) {
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i)
        if (const TDBOutlineAbstract* outline = Aoutlines.getOutline(i))
            addHeightErrors(*outline, Aerrors, AmaxError);
}

} // namespace vx
