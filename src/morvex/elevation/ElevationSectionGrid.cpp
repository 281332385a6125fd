// Terrain sections holding a regular grid of node heights over their box. A height is
// bilinear in its cell and defined only where the cell's four corners are, the rule of the
// program's own grid tiles, so that the engine and a written tile give the same answer.
// A position within a billionth of a cell of a node line counts as on it, so that a query at
// a node gives that node's height exactly.

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "morvex/Values.h"
#include "morvex/catalogue/elevation_services.h"
#include "morvex/catalogue/elevation_tags.h"
#include "morvex/elevation/ElevationSection.h"

namespace vx::morvex {

namespace {

constexpr double kNodeSnap = 1e-9;
// More nodes than this are refused: no terrain tile comes near it, and the count must stay
// an index of the heights.
constexpr int64_t kMaxNodes = int64_t{1} << 31;

// Holds its own copy of the heights. setData and the public queries take m_lock themselves, while
// the overrides and private helpers expect it to be held; std::mutex is not recursive, so code
// under the lock reads m_cellsX and must not call cellsX().
class TMvxElevationGrid : public TMvxElevationSection {
public:
    TMvxElevationGrid(std::string AresourceId, const MvxBox2& Abox)
        : TMvxElevationSection(MVX_CLASS_TElevationSectionGrid, std::move(AresourceId), Abox) {}

    // Drops the old data before checking the new, so a refused call leaves the section without
    // data. Aheights must hold (AcellsX + 1) * (AcellsY + 1) values, row by row from minY with x
    // running fastest: 3 by 2 cells need 4 * 3 = 12.
    void setData(int32_t AcellsX, int32_t AcellsY, const double* Aheights, double Aundefined) {
        std::lock_guard guard(m_lock);
        m_heights.clear();
        m_cellsX = m_cellsY = 0;
        const MvxBox2& b = box();
        const double width = b.maxX - b.minX, height = b.maxY - b.minY;
        // The product needs 64 bits, and two negative counts can give a plausible one: -3 by -3
        // cells come to 4 nodes, which is why the counts are also tested on their own.
        const int64_t nodes = (int64_t{AcellsX} + 1) * (int64_t{AcellsY} + 1);
        if (AcellsX < 1 || AcellsY < 1 || !Aheights || nodes > kMaxNodes || !(width > 0.0) ||
            !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height))
            return;
        try {
            m_heights.assign(Aheights, Aheights + nodes);
        } catch (const std::bad_alloc&) {
            m_heights.clear();
            return;
        }
        // The cell counts are set only once the heights are in place, because hasData reads
        // m_cellsX; a failed copy thus still reads as no data.
        m_cellsX = AcellsX;
        m_cellsY = AcellsY;
        m_undefined = Aundefined;
        // With no defined node the range stays inverted, minimum above maximum, which
        // dataHeightRange takes for no range.
        m_minZ = std::numeric_limits<double>::infinity();
        m_maxZ = -m_minZ;
        for (double h : m_heights)
            if (defined(h))
                m_minZ = std::min(m_minZ, h), m_maxZ = std::max(m_maxZ, h);
    }

    int32_t cellsX() const {
        std::lock_guard guard(m_lock);
        return m_cellsX;
    }
    int32_t cellsY() const {
        std::lock_guard guard(m_lock);
        return m_cellsY;
    }

    // Aposition is filled for any index inside the grid, also when the node has no height and the
    // answer is false.
    bool position(int32_t Ai, int32_t Aj, MvxPoint3& Aposition) const {
        std::lock_guard guard(m_lock);
        if (!hasData() || Ai < 0 || Aj < 0 || Ai > m_cellsX || Aj > m_cellsY)
            return false;
        Aposition = {nodeX(Ai), nodeY(Aj), node(Ai, Aj)};
        return defined(Aposition.z);
    }

protected:
    bool hasData() const override { return m_cellsX > 0; }

    // Scales the position to cell units, blends along x on the lower and upper row, then along y
    // between them. With h00 = 10, h10 = 20, h01 = 30, h11 = 40, fx = 0.25 and fy = 0.5, low is
    // 12.5, high is 32.5 and the height 22.5.
    bool dataHeightAt(double Ax, double Ay, double& Aheight) const override {
        if (!hasData())
            return false;
        int32_t i = 0, j = 0;
        double fx = 0.0, fy = 0.0;
        if (!cellOf(scaledX(Ax), m_cellsX, i, fx) || !cellOf(scaledY(Ay), m_cellsY, j, fy))
            return false;
        const double h00 = node(i, j), h10 = node(i + 1, j), h01 = node(i, j + 1), h11 = node(i + 1, j + 1);
        if (!defined(h00) || !defined(h10) || !defined(h01) || !defined(h11))
            return false;
        // Exact node heights where a factor is 0 or 1.
        const double low = fx == 0.0 ? h00 : fx == 1.0 ? h10 : (1.0 - fx) * h00 + fx * h10;
        const double high = fx == 0.0 ? h01 : fx == 1.0 ? h11 : (1.0 - fx) * h01 + fx * h11;
        Aheight = fy == 0.0 ? low : fy == 1.0 ? high : (1.0 - fy) * low + fy * high;
        return true;
    }

    bool dataHeightRange(double& Amin, double& Amax) const override {
        if (!hasData() || m_minZ > m_maxZ)
            return false;
        Amin = m_minZ;
        Amax = m_maxZ;
        return true;
    }

    void dataMesh(std::vector<MvxPoint3>& Apoints, std::vector<TMvxTriangle>& Atriangles) const override {
        // Maps a grid node to its number in Apoints, -1 where it has no height. Undefined nodes
        // are left out of Apoints, so the two numberings differ; forCells visits only cells with
        // four defined corners, so no -1 gets into a triangle.
        std::vector<int32_t> index(m_heights.size(), -1);
        for (int32_t j = 0; j <= m_cellsY; ++j)
            for (int32_t i = 0; i <= m_cellsX; ++i)
                if (const double h = node(i, j); defined(h)) {
                    index[nodeIndex(i, j)] = static_cast<int32_t>(Apoints.size());
                    Apoints.push_back({nodeX(i), nodeY(j), h});
                }
        forCells(MvxBox2{}, [&](int32_t Ai, int32_t Aj) {
            const int32_t ll = index[nodeIndex(Ai, Aj)], lr = index[nodeIndex(Ai + 1, Aj)];
            const int32_t ur = index[nodeIndex(Ai + 1, Aj + 1)], ul = index[nodeIndex(Ai, Aj + 1)];
            // Both triangles share the diagonal from lower left to upper right and run
            // counter-clockwise; dataTriangles splits cells the same way, and the two must stay
            // alike.
            Atriangles.push_back({ll, lr, ur});
            Atriangles.push_back({ll, ur, ul});
        });
    }

    void dataTriangles(const MvxBox2& Abox,
                       const std::function<void(const TTerrainTriangle&)>& Avisit) const override {
        forCells(Abox, [&](int32_t Ai, int32_t Aj) {
            const MvxPoint3 ll{nodeX(Ai), nodeY(Aj), node(Ai, Aj)};
            const MvxPoint3 lr{nodeX(Ai + 1), nodeY(Aj), node(Ai + 1, Aj)};
            const MvxPoint3 ur{nodeX(Ai + 1), nodeY(Aj + 1), node(Ai + 1, Aj + 1)};
            const MvxPoint3 ul{nodeX(Ai), nodeY(Aj + 1), node(Ai, Aj + 1)};
            Avisit({ll, lr, ur});
            Avisit({ll, ur, ul});
        });
    }

    void dataCrossings(const MvxPoint2& Aa, const MvxPoint2& Ab, std::vector<double>& At) const override {
        if (!hasData())
            return;
        const MvxBox2& b = box();
        // Handles the grid lines of one direction; the second call swaps the axes. For lines at 0,
        // 2, 4 and on to 10 and a segment from x = 1 to x = 5, lo is 0.5 and hi 2.5, so k is 1 and
        // 2 and t is 0.25 and 0.75.
        auto lines = [&](double Afrom, double Ato, double Aother0, double Aother1, double Amin, double Amax,
                         int32_t Acells, double AotherMin, double AotherMax) {
            if (Afrom == Ato)
                return;
            const double step = (Amax - Amin) / Acells;
            // Clamped before the cast, as a double beyond the int32_t range must not be converted;
            // the outer values -1 and Acells + 1 are skipped in the loop.
            const double lo = std::clamp((std::min(Afrom, Ato) - Amin) / step, -1.0, Acells + 1.0);
            const double hi = std::clamp((std::max(Afrom, Ato) - Amin) / step, -1.0, Acells + 1.0);
            for (auto k = static_cast<int32_t>(std::ceil(lo)); k <= static_cast<int32_t>(std::floor(hi));
                 ++k) {
                if (k < 0 || k > Acells)
                    continue;
                const double t = (Amin + k * step - Afrom) / (Ato - Afrom);
                const double other = Aother0 + t * (Aother1 - Aother0);
                if (t > 0.0 && t < 1.0 && other >= AotherMin && other <= AotherMax)
                    At.push_back(t);
            }
        };
        // The t values come unsorted, and a segment through a node can yield the same t from both
        // calls.
        lines(Aa.x, Ab.x, Aa.y, Ab.y, b.minX, b.maxX, m_cellsX, b.minY, b.maxY);
        lines(Aa.y, Ab.y, Aa.x, Ab.x, b.minY, b.maxY, m_cellsY, b.minX, b.maxX);
    }

private:
    // Everything at or below the undefined value counts as missing, and so does NaN, since the
    // comparison fails for it.
    bool defined(double Aheight) const { return Aheight > m_undefined; }
    size_t nodeIndex(int32_t Ai, int32_t Aj) const { return Ai + static_cast<size_t>(Aj) * (m_cellsX + 1); }
    double node(int32_t Ai, int32_t Aj) const { return m_heights[nodeIndex(Ai, Aj)]; }
    double nodeX(int32_t Ai) const { return box().minX + Ai * (box().maxX - box().minX) / m_cellsX; }
    double nodeY(int32_t Aj) const { return box().minY + Aj * (box().maxY - box().minY) / m_cellsY; }
    double scaledX(double Ax) const { return (Ax - box().minX) * m_cellsX / (box().maxX - box().minX); }
    double scaledY(double Ay) const { return (Ay - box().minY) * m_cellsY / (box().maxY - box().minY); }

    // The cell of the scaled coordinate and the factor inside it; the last node line belongs
    // to the cell before it. False outside the nodes.
    static bool cellOf(double Aq, int32_t Acells, int32_t& Acell, double& Afactor) {
        // Snapping comes before the range test, so a position a rounding error outside the border
        // still finds its cell.
        const double nearest = std::round(Aq);
        if (std::abs(Aq - nearest) < kNodeSnap)
            Aq = nearest;
        if (!(Aq >= 0.0 && Aq <= Acells))
            return false;
        // With 4 cells, 4.0 gives cell 3 with factor 1 instead of a cell 4 that has no far
        // corners.
        Acell = std::min(static_cast<int32_t>(Aq), Acells - 1);
        Afactor = Aq - Acell;
        return true;
    }

    // Calls Avisit(i, j) for each cell with four defined corners whose box meets Abox.
    template <class Visit>
    void forCells(const MvxBox2& Abox, Visit&& Avisit) const {
        if (!hasData())
            return;
        int32_t i0 = 0, i1 = m_cellsX - 1, j0 = 0, j1 = m_cellsY - 1;
        if (Abox.state != 0) {
            auto range = [](double Alo, double Ahi, int32_t Acells, int32_t& Afirst, int32_t& Alast) {
                // Letting the first cell go up to Acells and the last down to -1 leaves an empty
                // loop for a box beyond either side: with 4 cells, 5 to 6 gives 4 and 3, and -3 to
                // -2 gives 0 and -1.
                Afirst = static_cast<int32_t>(std::clamp(std::floor(Alo), 0.0, double(Acells)));
                Alast = static_cast<int32_t>(std::clamp(std::floor(Ahi), -1.0, Acells - 1.0));
            };
            range(scaledX(Abox.minX), scaledX(Abox.maxX), m_cellsX, i0, i1);
            range(scaledY(Abox.minY), scaledY(Abox.maxY), m_cellsY, j0, j1);
        }
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
                if (defined(node(i, j)) && defined(node(i + 1, j)) && defined(node(i, j + 1)) &&
                    defined(node(i + 1, j + 1)))
                    Avisit(i, j);
    }

    int32_t m_cellsX = 0, m_cellsY = 0;
    std::vector<double> m_heights;
    double m_undefined = 0.0;
    double m_minZ = 0.0, m_maxZ = 0.0;
};

std::shared_ptr<TMvxElevationGrid> gridOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxElevationGrid>(Aref, MVX_CLASS_TElevationSectionGrid);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeElevationSectionGrid() {
    return std::make_shared<TMvxElevationGrid>(std::string(), MvxBox2{});
}

MvxRef elevationGridGet(MvxRef AresourceID, MvxRef Abbox) {
    auto box = valueOf<TMvxBox2>(Abbox);
    return newRef<TMvxElevationGrid>(text16Utf8(AresourceID), box ? box->value : MvxBox2{});
}

// Does not raise LoadRequested: the answer is 0 until data has arrived.
int32_t elevationGridCellsX(MvxRef Aself) {
    auto grid = gridOf(Aself);
    return grid ? grid->cellsX() : 0;
}

int32_t elevationGridCellsY(MvxRef Aself) {
    auto grid = gridOf(Aself);
    return grid ? grid->cellsY() : 0;
}

// Loads first, without holding m_lock, since setData takes it when the handler delivers. If no
// data comes the slot stays as it is; otherwise it gets a new point, all zeros for an index
// outside the grid.
int32_t elevationGridPositionAt(MvxRef Aself, MvxRef* aimPosition, int32_t AindexX, int32_t AindexY) {
    auto grid = gridOf(Aself);
    MvxPoint3 position{};
    if (!grid || !grid->ensureLoaded())
        return 0;
    const bool found = grid->position(AindexX, AindexY, position);
    replaceSlot(aimPosition, newRef<TMvxPoint3>(position));
    return found ? 1 : 0;
}

void elevationGridSetData(MvxRef Aself, int32_t AnumCellsX, int32_t AnumCellsY, double* Aheights,
                          double AundefinedHeight) {
    if (auto grid = gridOf(Aself))
        grid->setData(AnumCellsX, AnumCellsY, Aheights, AundefinedHeight);
}

} // namespace vx::morvex
