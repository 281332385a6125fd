// The iso generator's services (docs/iso-generation.md): a grid of nodes with positions and
// values, a list of levels, and the line, area and geometry results made from them.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <tbb/parallel_for.h>

#include "morvex/HandleTable.h"
#include "morvex/catalogue/iso_services.h"
#include "morvex/catalogue/iso_tags.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/iso/IsoContours.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/polygons/Tessellation.h"

namespace vx::morvex {

namespace {

// Beyond this many nodes a grid is refused: its positions and values alone would take more
// than half a gigabyte.
constexpr int64_t kMaxNodes = int64_t{1} << 24;

// Has to be infinite, not just very large: isoBand compares its upper bound with infinity to
// decide whether the upper level is traced at all.
constexpr double kNoUpperLevel = std::numeric_limits<double>::infinity();

// Holds the nodes, the levels and the cell states derived from the positions. The number of nodes
// is fixed by the constructor; positions, values and levels may change between results, and each
// result takes its own copy of what it needs.
class TMvxIsoGrid : public TMvxGenericObject {
public:
    // Nodes start at the origin with value 0. Until positions are set the cells enclose no area,
    // so they add nothing to a band, and equal values give no crossings.
    TMvxIsoGrid(int32_t Arows, int32_t Acolumns) : TMvxGenericObject(MVX_CLASS_TIsoGridGenerator) {
        m_grid.rows = Arows;
        m_grid.columns = Acolumns;
        m_grid.positions.assign(static_cast<size_t>(Arows) * Acolumns, MvxPoint3{0, 0, 0});
        m_grid.values.assign(static_cast<size_t>(Arows) * Acolumns, 0.0);
    }

    // The node's index, -1 outside the grid.
    int64_t node(int32_t Arow, int32_t Acolumn) const {
        if (Arow < 0 || Arow >= m_grid.rows || Acolumn < 0 || Acolumn >= m_grid.columns)
            return -1;
        // Row by row, the same layout TIsoNodeGrid uses: with 5 columns, node (2, 3) is 2 * 5 + 3
        // = 13.
        return static_cast<int64_t>(Arow) * m_grid.columns + Acolumn;
    }

    // Levels are addressed by the order in which they were added, not by height; a value added
    // twice has two indices.
    bool hasLevel(int32_t Aindex) const {
        return Aindex >= 0 && Aindex < static_cast<int32_t>(m_levels.size());
    }

    // Which cells hold area depends on the positions only: it is worked out once for all
    // the levels that follow, until a position changes.
    const TIsoCells& cells() {
        // Covers both the test and the building, so callers arriving together get one set of
        // cells, and no position changes through setPosition while the constructor reads them.
        std::lock_guard guard(m_cellsLock);
        if (!m_cells)
            m_cells = std::make_unique<TIsoCells>(m_grid);
        // The reference outlives the lock. It holds until setPosition next drops the cells, so a
        // caller must be done with it by then.
        return *m_cells;
    }

    // Anode must come from node() and be checked for -1 first; there is no range check here.
    void setPosition(int64_t Anode, const MvxPoint3& Aposition) {
        std::lock_guard guard(m_cellsLock);
        m_grid.positions[static_cast<size_t>(Anode)] = Aposition;
        // All the cells go, not just the four around the node: one moved corner can change the
        // sign of the summed area, and with it which cells of the whole grid count as area.
        m_cells.reset();
    }

    // Positions must be changed through setPosition, or the cells kept in m_cells go stale. Values
    // may be written directly, since the cell states do not depend on them.
    TIsoNodeGrid m_grid;
    // In the order added, unsorted and possibly with repeats; upperLevel copes with both.
    std::vector<double> m_levels;

private:
    std::mutex m_cellsLock;
    // Empty until cells() is first called and after every setPosition. The cells keep a reference
    // to m_grid, which is declared earlier and therefore destroyed later.
    std::unique_ptr<TIsoCells> m_cells;
};

// The finished lines of one level. They are owned here and const, so later changes to the grid do
// not reach them.
class TMvxIsoLines : public TMvxGenericObject {
public:
    explicit TMvxIsoLines(TIsoLines Alines)
        : TMvxGenericObject(MVX_CLASS_TIsoLineResult), m_lines(std::move(Alines)) {}
    const TIsoLines m_lines;
};

// The areas of all levels in plan. The two vectors run in parallel: m_meshes[i] belongs to
// m_levels[i] and is empty where that level has no area.
class TMvxIsoMeshes : public TMvxGenericObject {
public:
    TMvxIsoMeshes(std::vector<double> Alevels, std::vector<TRings2> Ameshes)
        : TMvxGenericObject(MVX_CLASS_TIsoMeshResult), m_levels(std::move(Alevels)),
          m_meshes(std::move(Ameshes)) {}
    const std::vector<double> m_levels;
    const std::vector<TRings2> m_meshes;
};

// One level of a geometry result: its area's triangles and rings, and its lines (a closed
// line repeats its first point at the end), all as indices into the shared points.
struct TIsoGeometryLevel {
    std::vector<TTriangle> triangles;
    std::vector<std::vector<int32_t>> polygons;
    std::vector<std::vector<int32_t>> polylines;
};

// Filled by isoGridCreateGeometry before it gets a handle, and just read afterwards. The pointers
// that level() and list() return point into this object, so callers keep their shared pointer
// while using them.
class TMvxIsoGeometry : public TMvxGenericObject {
public:
    TMvxIsoGeometry() : TMvxGenericObject(MVX_CLASS_TIsoGeometryResult) {}

    const TIsoGeometryLevel* level(int32_t Aindex) const {
        return Aindex >= 0 && Aindex < static_cast<int32_t>(m_levels.size()) ? &m_levels[Aindex] : nullptr;
    }

    // Point list Akind (polygons or polylines) Apoly of level Alevel, or nothing.
    const std::vector<int32_t>* list(int32_t Alevel, int32_t Apoly, bool Apolygons) const {
        const TIsoGeometryLevel* level = this->level(Alevel);
        if (!level)
            return nullptr;
        const auto& lists = Apolygons ? level->polygons : level->polylines;
        return Apoly >= 0 && Apoly < static_cast<int32_t>(lists.size()) ? &lists[Apoly] : nullptr;
    }

    // Runs in parallel with m_levels, so an index that level() accepts is valid here too.
    std::vector<double> m_values;
    // Shared by all levels. Each level adds a run of its own: first the tessellation's points,
    // then those of its open lines, then those of its closed ones.
    std::vector<MvxPoint3> m_points;
    std::vector<TIsoGeometryLevel> m_levels;
};

// The four lookups of this kind pair a class tag with its C++ type. Callers test the result for
// null, and the shared pointer they hold keeps the object alive for the whole call.
std::shared_ptr<TMvxIsoGrid> gridOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxIsoGrid>(Aself, MVX_CLASS_TIsoGridGenerator);
}

std::shared_ptr<TMvxIsoLines> linesOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxIsoLines>(Aself, MVX_CLASS_TIsoLineResult);
}

std::shared_ptr<TMvxIsoMeshes> meshesOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxIsoMeshes>(Aself, MVX_CLASS_TIsoMeshResult);
}

std::shared_ptr<TMvxIsoGeometry> geometryOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxIsoGeometry>(Aself, MVX_CLASS_TIsoGeometryResult);
}

// The area of level Aindex reaches up to the next higher level; of equal levels only the
// first has an area (its upper level is then its own value).
double upperLevel(const std::vector<double>& Alevels, size_t Aindex) {
    const double level = Alevels[Aindex];
    // Looks at earlier entries alone, so the first of several equal levels keeps its area. With
    // levels 10, 20, 10, 30 the upper levels are 20, 30, 10 and infinity: the third equals its own
    // level and marks an empty band.
    for (size_t i = 0; i < Aindex; ++i)
        if (Alevels[i] == level)
            return level;
    double upper = kNoUpperLevel;
    // Scans the whole list because the levels are not sorted.
    for (const double other : Alevels)
        if (other > level)
            upper = std::min(upper, other);
    return upper;
}

// The rings of every level's area, the levels worked on every core.
std::vector<std::vector<TIsoChain>> bandsOf(const TIsoCells& Acells, const std::vector<double>& Alevels) {
    // One slot per level, made beforehand: each task writes its own, and a skipped level leaves an
    // empty entry so that indices still match the levels.
    std::vector<std::vector<TIsoChain>> bands(Alevels.size());
    tbb::parallel_for(size_t{0}, Alevels.size(), [&](size_t i) {
        const double upper = upperLevel(Alevels, i);
        if (upper != Alevels[i])
            bands[i] = isoBand(Acells, Alevels[i], upper);
    });
    return bands;
}

MvxRef newChain(int32_t AclassTag, std::vector<MvxPoint3> Apoints) {
    auto chain = std::make_shared<TMvxChain3>(AclassTag);
    chain->setPoints(std::move(Apoints));
    return THandleTable::instance().add(std::move(chain));
}

MvxRef chainAt(const std::vector<TIsoChain>& Achains, int32_t Aindex, int32_t AclassTag) {
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(Achains.size()))
        return 0;
    // Copies the chain, as the stored result has to stay intact for further calls.
    return newChain(AclassTag, Achains[Aindex]);
}

// Appends Achain's points to Apoints and gives their indices.
std::vector<int32_t> appendPoints(std::vector<MvxPoint3>& Apoints, const TIsoChain& Achain) {
    // The new points get consecutive indices: with 7 points present, a chain of 3 gives 7, 8, 9.
    // Points equal to existing ones are not merged.
    std::vector<int32_t> indices;
    indices.reserve(Achain.size());
    for (const MvxPoint3& p : Achain) {
        indices.push_back(static_cast<int32_t>(Apoints.size()));
        Apoints.push_back(p);
    }
    return indices;
}

// The polygon (Apolygons) or polyline index lists of a geometry result's level: how many,
// the length of one, one index (-1 outside), one as a new engine chain (nil outside).
int32_t listCount(MvxRef Aself, int32_t Alevel, bool Apolygons) {
    auto geometry = geometryOf(Aself);
    const TIsoGeometryLevel* level = geometry ? geometry->level(Alevel) : nullptr;
    // An unknown handle, a level out of range and a level without lists all give 0.
    return level ? static_cast<int32_t>((Apolygons ? level->polygons : level->polylines).size()) : 0;
}

int32_t listSize(MvxRef Aself, int32_t Alevel, int32_t Apoly, bool Apolygons) {
    auto geometry = geometryOf(Aself);
    const std::vector<int32_t>* list = geometry ? geometry->list(Alevel, Apoly, Apolygons) : nullptr;
    return list ? static_cast<int32_t>(list->size()) : 0;
}

int32_t listIndex(MvxRef Aself, int32_t Alevel, int32_t Apoly, int32_t Apoint, bool Apolygons) {
    auto geometry = geometryOf(Aself);
    const std::vector<int32_t>* list = geometry ? geometry->list(Alevel, Apoly, Apolygons) : nullptr;
    // The failure value is -1 because 0 is a valid point index.
    return list && Apoint >= 0 && Apoint < static_cast<int32_t>(list->size()) ? (*list)[Apoint] : -1;
}

MvxRef listChain(MvxRef Aself, int32_t Alevel, int32_t Apoly, bool Apolygons) {
    auto geometry = geometryOf(Aself);
    const std::vector<int32_t>* list = geometry ? geometry->list(Alevel, Apoly, Apolygons) : nullptr;
    if (!list)
        return 0;
    std::vector<MvxPoint3> points;
    points.reserve(list->size());
    // Indices are followed as they stand, so a closed polyline comes out with its first point
    // again at the end, while a polygon does not.
    for (const int32_t index : *list)
        points.push_back(geometry->m_points[index]);
    return newChain(Apolygons ? MVX_CLASS_TPolygon3D : MVX_CLASS_TPolyline3D, std::move(points));
}

} // namespace

MvxRef isoGridGet(int32_t AnumRows, int32_t AnumColumns) {
    // The product is taken in 64 bits, so large arguments cannot overflow before the comparison.
    // 4096 by 4096 is exactly the limit and passes; one more row is refused. A single row or
    // column passes too, but has no cells and so gives no lines or areas.
    if (AnumRows <= 0 || AnumColumns <= 0 || static_cast<int64_t>(AnumRows) * AnumColumns > kMaxNodes)
        return 0;
    return newRef<TMvxIsoGrid>(AnumRows, AnumColumns);
}

void isoGridSetPosition(MvxRef Aself, int32_t Arow, int32_t Acolumn, MvxRef Aposition) {
    auto grid = gridOf(Aself);
    const MvxPoint3* position = mvx_Point3_Read(Aposition);
    const int64_t node = grid ? grid->node(Arow, Acolumn) : -1;
    // A missing grid, a node outside it or an unreadable position leaves everything as it was,
    // including the cells already worked out.
    if (position && node >= 0)
        grid->setPosition(node, *position);
}

void isoGridSetValue(MvxRef Aself, int32_t Arow, int32_t Acolumn, double Avalue) {
    auto grid = gridOf(Aself);
    const int64_t node = grid ? grid->node(Arow, Acolumn) : -1;
    // Leaves the cells in place, so changing values between results costs no new pass over the
    // positions. A NaN is stored as given and counts as below every level when contoured.
    if (node >= 0)
        grid->m_grid.values[static_cast<size_t>(node)] = Avalue;
}

// Results made earlier keep their own copies of the levels.
void isoGridClearLevels(MvxRef Aself) {
    if (auto grid = gridOf(Aself))
        grid->m_levels.clear();
}

// The new level's index is the number of levels before the call.
void isoGridAddLevel(MvxRef Aself, double AisoLevel) {
    if (auto grid = gridOf(Aself))
        grid->m_levels.push_back(AisoLevel);
}

MvxRef isoGridCreateLines(MvxRef Aself, int32_t AlevelIndex) {
    auto grid = gridOf(Aself);
    if (!grid || !grid->hasLevel(AlevelIndex))
        return 0;
    // A level that crosses nothing still gives a result object, with no lines in it; 0 is kept for
    // a bad handle or index.
    return newRef<TMvxIsoLines>(isoLines(grid->cells(), grid->m_levels[AlevelIndex]));
}

MvxRef isoGridCreateMeshes(MvxRef Aself) {
    auto grid = gridOf(Aself);
    if (!grid)
        return 0;
    std::vector<TRings2> meshes;
    // Every band yields a mesh, even an empty one, so that mesh i stays with level i.
    for (const std::vector<TIsoChain>& band : bandsOf(grid->cells(), grid->m_levels)) {
        TRings2 mesh;
        for (const TIsoChain& ring : band) {
            TRing2 plan;
            plan.reserve(ring.size());
            // Height is dropped here: the meshes live in plan, unlike the geometry result, which
            // keeps z.
            for (const MvxPoint3& p : ring)
                plan.push_back({p.x, p.y});
            mesh.push_back(std::move(plan));
        }
        meshes.push_back(std::move(mesh));
    }
    return newRef<TMvxIsoMeshes>(grid->m_levels, std::move(meshes));
}

MvxRef isoGridCreateGeometry(MvxRef Aself) {
    auto grid = gridOf(Aself);
    if (!grid)
        return 0;
    // Fetched once, before the parallel part, so that areas and lines are made from the same
    // cells.
    const TIsoCells& cells = grid->cells();
    const std::vector<double>& levels = grid->m_levels;
    const std::vector<std::vector<TIsoChain>> bands = bandsOf(cells, levels);
    std::vector<TTessellation> fills(levels.size());
    std::vector<TIsoLines> lines(levels.size());
    // The costly work runs per level in parallel, each task filling its own slots. Joining is left
    // to the loop below, which runs in level order, so point indices do not depend on how tasks
    // were scheduled.
    tbb::parallel_for(size_t{0}, levels.size(), [&](size_t i) {
        fills[i] = tessellate(bands[i], {0, 0, 1});
        // Runs for repeated levels as well: they have no area of their own but do have lines.
        lines[i] = isoLines(cells, levels[i]);
    });
    auto geometry = std::make_shared<TMvxIsoGeometry>();
    geometry->m_values = levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        TIsoGeometryLevel level;
        // The tessellation's points start with the rings' own, in order.
        const auto offset = static_cast<int32_t>(geometry->m_points.size());
        // Must come before the level's lines are appended, since offset marks where this block
        // starts.
        geometry->m_points.insert(geometry->m_points.end(), fills[i].points.begin(), fills[i].points.end());
        // The tessellation counts its points from 0. With offset 100, triangle (0, 1, 2) becomes
        // (100, 101, 102).
        for (const TTriangle& t : fills[i].triangles)
            level.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
        // Rings are numbered on through the same block without storing their points again: with
        // offset 100, rings of 4 and 3 points get 100 to 103 and 104 to 106. This relies on the
        // rings being passed to tessellate in the order walked here.
        int32_t next = offset;
        for (const TIsoChain& ring : bands[i]) {
            std::vector<int32_t> indices(ring.size());
            for (int32_t& index : indices)
                index = next++;
            level.polygons.push_back(std::move(indices));
        }
        // Lines get points of their own, even where they run along a ring of the area.
        for (const TIsoChain& line : lines[i].polylines)
            level.polylines.push_back(appendPoints(geometry->m_points, line));
        for (const TIsoChain& ring : lines[i].polygons) {
            std::vector<int32_t> indices = appendPoints(geometry->m_points, ring);
            // Closes the line by repeating the index, not the point. A list is there to take it
            // from, as isoLines keeps no ring of fewer than 3 points.
            indices.push_back(indices.front());
            level.polylines.push_back(std::move(indices));
        }
        geometry->m_levels.push_back(std::move(level));
    }
    return THandleTable::instance().add(std::move(geometry));
}

int32_t isoLinesNumPolylines(MvxRef Aself) {
    auto lines = linesOf(Aself);
    return lines ? static_cast<int32_t>(lines->m_lines.polylines.size()) : 0;
}

// Each call makes a new chain with a new handle.
MvxRef isoLinesPolylineAt(MvxRef Aself, int32_t Aindex) {
    auto lines = linesOf(Aself);
    return lines ? chainAt(lines->m_lines.polylines, Aindex, MVX_CLASS_TPolyline3D) : 0;
}

int32_t isoLinesNumPolygons(MvxRef Aself) {
    auto lines = linesOf(Aself);
    return lines ? static_cast<int32_t>(lines->m_lines.polygons.size()) : 0;
}

// The ring comes without its first point repeated, unlike the closed lines of a geometry result.
MvxRef isoLinesPolygonAt(MvxRef Aself, int32_t Aindex) {
    auto lines = linesOf(Aself);
    return lines ? chainAt(lines->m_lines.polygons, Aindex, MVX_CLASS_TPolygon3D) : 0;
}

int32_t isoMeshesNumLevels(MvxRef Aself) {
    auto meshes = meshesOf(Aself);
    return meshes ? static_cast<int32_t>(meshes->m_levels.size()) : 0;
}

double isoMeshesLevelValue(MvxRef Aself, int32_t AlevelIndex) {
    auto meshes = meshesOf(Aself);
    // 0.0 can also be a real level, so callers tell the two apart by the number of levels.
    if (!meshes || AlevelIndex < 0 || AlevelIndex >= static_cast<int32_t>(meshes->m_levels.size()))
        return 0.0;
    return meshes->m_levels[AlevelIndex];
}

MvxRef isoMeshesMeshAt(MvxRef Aself, int32_t AlevelIndex) {
    auto meshes = meshesOf(Aself);
    // A level without area is not an error: its empty mesh is passed on, and 0 is returned for a
    // bad handle or index.
    if (!meshes || AlevelIndex < 0 || AlevelIndex >= static_cast<int32_t>(meshes->m_meshes.size()))
        return 0;
    return newRingSet(MVX_CLASS_TPolyMesh2D, meshes->m_meshes[AlevelIndex]);
}

int32_t isoGeometryNumLevels(MvxRef Aself) {
    auto geometry = geometryOf(Aself);
    return geometry ? static_cast<int32_t>(geometry->m_levels.size()) : 0;
}

double isoGeometryLevelValue(MvxRef Aself, int32_t AlevelIndex) {
    auto geometry = geometryOf(Aself);
    return geometry && geometry->level(AlevelIndex) ? geometry->m_values[AlevelIndex] : 0.0;
}

int32_t isoGeometryNumPoints(MvxRef Aself) {
    auto geometry = geometryOf(Aself);
    return geometry ? static_cast<int32_t>(geometry->m_points.size()) : 0;
}

// The index counts through the shared points of all levels, as the triangle and list indices do.
MvxRef isoGeometryPointAt(MvxRef Aself, int32_t ApointIndex) {
    auto geometry = geometryOf(Aself);
    if (!geometry || ApointIndex < 0 || ApointIndex >= static_cast<int32_t>(geometry->m_points.size()))
        return 0;
    const MvxPoint3& p = geometry->m_points[ApointIndex];
    return mvx_Point3_Create(p.x, p.y, p.z);
}

int32_t isoGeometryNumTriangles(MvxRef Aself, int32_t AlevelIndex) {
    auto geometry = geometryOf(Aself);
    const TIsoGeometryLevel* level = geometry ? geometry->level(AlevelIndex) : nullptr;
    return level ? static_cast<int32_t>(level->triangles.size()) : 0;
}

// All three outputs are written in every case, so none may be null; -1 in each means there is no
// such triangle.
void isoGeometryTriangleAt(MvxRef Aself, int32_t* aimA, int32_t* aimB, int32_t* aimC, int32_t AlevelIndex,
                           int32_t AtriangleIndex) {
    auto geometry = geometryOf(Aself);
    const TIsoGeometryLevel* level = geometry ? geometry->level(AlevelIndex) : nullptr;
    TTriangle triangle{-1, -1, -1};
    if (level && AtriangleIndex >= 0 && AtriangleIndex < static_cast<int32_t>(level->triangles.size()))
        triangle = level->triangles[AtriangleIndex];
    *aimA = triangle[0];
    *aimB = triangle[1];
    *aimC = triangle[2];
}

// Counts the rings of the level's area; a hole is a ring of its own, told apart by its clockwise
// turn.
int32_t isoGeometryNumPolygons(MvxRef Aself, int32_t AlevelIndex) {
    return listCount(Aself, AlevelIndex, true);
}

int32_t isoGeometryNumPolygonPoints(MvxRef Aself, int32_t AlevelIndex, int32_t ApolyIndex) {
    return listSize(Aself, AlevelIndex, ApolyIndex, true);
}

int32_t isoGeometryPolygonIndexAt(MvxRef Aself, int32_t AlevelIndex, int32_t ApolyIndex,
                                  int32_t ApointIndex) {
    return listIndex(Aself, AlevelIndex, ApolyIndex, ApointIndex, true);
}

MvxRef isoGeometryCreatePolygon(MvxRef Aself, int32_t AlevelIndex, int32_t ApolyIndex) {
    return listChain(Aself, AlevelIndex, ApolyIndex, true);
}

// Counts open and closed lines together, the open ones first.
int32_t isoGeometryNumPolylines(MvxRef Aself, int32_t AlevelIndex) {
    return listCount(Aself, AlevelIndex, false);
}

// A closed line counts its repeated first point: a ring of 4 points gives 5.
int32_t isoGeometryNumPolylinePoints(MvxRef Aself, int32_t AlevelIndex, int32_t ApolyIndex) {
    return listSize(Aself, AlevelIndex, ApolyIndex, false);
}

// A line is closed when its first and last index are the same.
int32_t isoGeometryPolylineIndexAt(MvxRef Aself, int32_t AlevelIndex, int32_t ApolyIndex,
                                   int32_t ApointIndex) {
    return listIndex(Aself, AlevelIndex, ApolyIndex, ApointIndex, false);
}

MvxRef isoGeometryCreatePolyline(MvxRef Aself, int32_t AlevelIndex, int32_t ApolyIndex) {
    return listChain(Aself, AlevelIndex, ApolyIndex, false);
}

} // namespace vx::morvex
