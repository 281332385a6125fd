/*
 * Fills a polygon with random candidate positions and gives each candidate a height. setPolygon
 * must run before calc, because calc draws from the triangle lists and running area sums that
 * setPolygon leaves behind. Each position costs three random numbers: one picks a triangle in
 * proportion to its area, two place the point inside it. A heighter then works in two steps:
 * getHeight gives a height and may move the candidate, and relateHeight turns an absolute height
 * into one above the terrain.
 */
#include "buildings_trees/trees/UvxPMTreesPolyGenerator.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "buildings_trees/trees/UDBKdSingle3d.h"
#include "buildings_trees/trees/UvxPMTreesConvertTable.h"
#include "core/UProcessLogInterface.h"
#include "core/URandom.h"
#include "engine/MorvexBinding.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBOutlineEngine.h"
#include "project/UvxPMProjectInterface.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UGridInterface.h"
#include "scene/objects/UoglEngineConversions.h"

namespace vx {

VX_REGISTER_CLASS(TDBSortFloatTag, TDBAbstractSortFloat)

namespace {

// Triangles of at most this area are left out: slivers, and any turning clockwise.
constexpr double TRIANGLE_MIN_AREA = 1e-8;

} // namespace

// --- TDBSortFloatTag -----------------------------------------------------------------------------

TDBSortFloatTag::TDBSortFloatTag(int32_t Aautoinc)
    : TDBAbstractSortFloat(sizeof(TDBSortFloatTagData), Aautoinc) {
    // Equal sums must be kept side by side: a triangle of 2e-8 added to a running area of 1e9
    // leaves the double unchanged, so two triangles can share one value.
    setAllowdouble(true);
}

int32_t TDBSortFloatTag::add(double Avalue, int32_t Atag) {
    const TDBSortFloatTagData data{Avalue, Atag};
    return addItem(&data);
}

// --- TvxPMTreesPolyGenerator ---------------------------------------------------------------------

TvxPMTreesPolyGenerator::TvxPMTreesPolyGenerator() = default;

// Everything is emptied first, so each early return leaves an area of 0 and a later calc gives no
// trees.
void TvxPMTreesPolyGenerator::setPolygon(const TDBOutlineAbstract& Apolygon) {
    m_vertices.clear();
    m_indices.clear();
    m_areas.clear();
    m_area = 0.0;
    if (Apolygon.isHole()) {
        logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_TREES_POLY_HOLE));
        return;
    }
    const std::unique_ptr<TPolyMesh2D> mesh = toPolyMesh2D(Apolygon);
    if (!mesh || !polyMesh2DTriangulateToLists(*mesh, m_vertices, m_indices))
        return;
    // The lists count from 1, so triangles start at 1, 4, 7 and so on; an incomplete triple at the
    // end is not read.
    for (int32_t i = 1; i + 2 <= m_indices.maxind(); i += 3) {
        const TFloat2d& p0 = *m_vertices.getItemData(m_indices.getItemData(i));
        const TFloat2d& p1 = *m_vertices.getItemData(m_indices.getItemData(i + 1));
        const TFloat2d& p2 = *m_vertices.getItemData(m_indices.getItemData(i + 2));
        // Half the cross product, positive for a counter-clockwise turn: (0,0), (4,0), (0,3) gives
        // 6.
        const double a = ((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) * 0.5;
        if (a > TRIANGLE_MIN_AREA) {
            m_area += a;
            // Areas 6, 2 and 4 are stored as 6, 8 and 12 with tags 1, 4 and 7. The tag is needed
            // because left-out triangles make the position in this list differ from that in
            // m_indices.
            m_areas.add(m_area, i);
        }
    }
}

void TvxPMTreesPolyGenerator::calc(int32_t Acount) {
    m_trees.clear();
    if (m_area < TRIANGLE_MIN_AREA || Acount <= 0)
        return;
    // Three draws per position, in order; the positions are then found on all cores.
    std::vector<double> draws(static_cast<size_t>(Acount) * 3);
    for (double& r : draws)
        r = randomUniform();
    // The full size is set before the threads start, so they write into existing slots and the
    // list never grows under them.
    m_trees.checkDimension(Acount);
    m_trees.setMaxind(Acount);
    const int32_t triangles = m_areas.maxind();
    tbb::parallel_for(
        tbb::blocked_range<int32_t>(0, Acount, 4096), [&](const tbb::blocked_range<int32_t>& Arange) {
            for (int32_t n = Arange.begin(); n != Arange.end(); ++n) {
                // With sums 6, 8 and 12, a draw of 0.6 gives 7.2, which falls to the second
                // triangle, tag 4. The min keeps the index on the last triangle if the search
                // reaches the end.
                const double* r = &draws[static_cast<size_t>(n) * 3];
                // The first triangle whose cumulative area is not below the drawn share.
                const int32_t k =
                    std::min(triangles, m_areas.searchIndexMode(r[0] * m_area, SEARCH_MODE_BEFORE_EQUAL) + 1);
                const int32_t i = m_areas.getItemData(k)->tag;
                const TFloat2d& p0 = *m_vertices.getItemData(m_indices.getItemData(i));
                const TFloat2d& p1 = *m_vertices.getItemData(m_indices.getItemData(i + 1));
                const TFloat2d& p2 = *m_vertices.getItemData(m_indices.getItemData(i + 2));
                double u = r[1];
                double v = r[2];
                // Folds the unit square onto the triangle: 0.8 and 0.7 become 0.2 and 0.3, leaving
                // w at 0.5. Unfolded, w would be -0.5 and the point would lie outside.
                if (u + v > 1.0) {
                    u = 1.0 - u;
                    v = 1.0 - v;
                }
                const double w = 1.0 - u - v;
                m_trees.setData(n + 1,
                                makeFloat2d(u * p0.x + v * p1.x + w * p2.x, u * p0.y + v * p1.y + w * p2.y));
            }
        });
}

// --- heighters -----------------------------------------------------------------------------------

int32_t TvxPMTreesPolyTreeHeighterRelHeight::getHeight(double Abase, double Ar, double&, double&,
                                                       double& z) const {
    // A type 20 tall with limits 0.75 and 1.25 and a draw of 0.2 becomes 17. The position is not
    // moved.
    z = Abase * ((1.0 - Ar) * m_relHeight.x + Ar * m_relHeight.y);
    return TREE_HEIGHT_FOUND;
}

TvxPMTreesPolyTreeHeighterAbsHeightPointsBase::TvxPMTreesPolyTreeHeighterAbsHeightPointsBase(
    TvxPMProjectInterface* Aproject, const TDBKdSingle3d* Apoints, float AsearchRadii)
    : TvxPMTreesPolyTreeHeighterRelHeight(makeFloat2d(0.75, 1.25)), m_project(Aproject), m_points(Apoints),
      m_searchRadii(AsearchRadii) {
    if (m_project) {
        if (const TFloat3d* zero = m_project->getZero())
            m_zero = *zero;
        m_grid = m_project->getResman().getGrid();
    }
}

TvxPMTreesPolyTreeHeighterAbsHeightPointsBase::~TvxPMTreesPolyTreeHeighterAbsHeightPointsBase() {
    // Tests the project and not m_grid, so the getGrid call of the constructor is matched even
    // when it gave null.
    if (m_project)
        m_project->getResman().freeGrid();
}

int32_t TvxPMTreesPolyTreeHeighterAbsHeightPointsMax::getHeight(double Abase, double Ar, double& x, double& y,
                                                                double& z) const {
    if (!m_points || !m_points->m_KdTree) {
        TvxPMTreesPolyTreeHeighterRelHeight::getHeight(Abase, Ar, x, y, z);
        return TREE_HEIGHT_DRAWN;
    }
    const TFloat3d& origin = m_points->m_zero;
    const double s = m_searchRadii;
    // Many threads run this method at once, so each has its own result list, reused from call to
    // call.
    thread_local TDBInt found(256);
    found.clear();
    // The origin is taken off in double before the cast: near 3500000 a float only resolves steps
    // of 0.25.
    m_points->filter(static_cast<float>(x - origin.x - s), static_cast<float>(x - origin.x + s),
                     static_cast<float>(y - origin.y - s), static_cast<float>(y - origin.y + s), found);
    if (!found.hasData()) {
        TvxPMTreesPolyTreeHeighterRelHeight::getHeight(Abase, Ar, x, y, z);
        return TREE_HEIGHT_DRAWN;
    }
    // On equal heights the point the search gives first stays.
    const TSingle3d* best = m_points->getItemData(found.getItemData(1));
    for (int32_t i = 2; i <= found.maxind(); ++i) {
        const TSingle3d* p = m_points->getItemData(found.getItemData(i));
        if (p->z > best->z)
            best = p;
    }
    // Candidates with overlapping windows can land on the same point.
    x = best->x + origin.x;
    y = best->y + origin.y;
    z = best->z + origin.z;
    return TREE_HEIGHT_FOUND;
}

int32_t TvxPMTreesPolyTreeHeighterAbsHeightPointsMax::relateHeight(int32_t Acode, double Ax, double Ay,
                                                                   double& z) {
    // A drawn height is already a tree height, so the terrain must not be subtracted from it.
    if (Acode != TREE_HEIGHT_FOUND)
        return Acode;
    // The terrain is the engine's, which one thread at a time may ask.
    z -= m_grid ? m_grid->getHeight(Ax - m_zero.x, Ay - m_zero.y) + m_zero.z : m_zero.z;
    return z > 0.0 ? TREE_HEIGHT_FOUND : TREE_HEIGHT_DROP;
}

bool hasEntryHeight(const TvxPMTreesConvertTableData& Aentry) {
    return Aentry.heightDefined;
}

} // namespace vx
