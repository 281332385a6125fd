/*
 * Turns a ground rectangle into a grid of sectors with cell counts and texture sizes, then adjusts
 * those sectors to the vertex sources and the areas. A run of generate fixes the base sizes, cuts
 * the grid, raises cell counts where finer vertex sources lie, and lets the areas overwrite sizes
 * and merge neighbouring sectors. Each stage edits the sectors in the shared sector list in place
 * and relies on the one before. The grid width stored by the cut forms the keys by which areas and
 * merging find a sector from its line and column. Dropping sectors without points is a separate
 * call.
 */
#include "project/UvxPMSectorGenerator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/UTrustee.h"
#include "engine/binding/meshes.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProjectMember.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMVertices.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMSectorGeneratorCombinerAction, TDBAbstractSortInt)

namespace {

// Given counts beyond this per direction are cut back.
constexpr int32_t MAX_GIVEN_COUNT = 1000;

// Returns the smallest number of equal cells over Ad that keeps a cell no larger than Ares, within
// EPS.
int32_t countAcross(double Ad, double Ares) {
    // A size that is no positive number would ask for endless cells; the rectangle then
    // keeps one, and the count stays within what an integer holds.
    if (!(Ares > 0.0) || !std::isfinite(Ad))
        return 1;
    // For Ad 10 and Ares 3 the division truncates to 3, but 10 / 3 is still larger than 3, so the
    // count becomes 4. For Ad 9 it stays at 3. The tolerance keeps rounding noise from adding a
    // cell to an extent that divides evenly.
    double n = Ares < Ad ? std::trunc(Ad / Ares) : 1.0;
    if (Ad / n > Ares + EPS)
        n += 1.0;
    // The limit must be applied while the value is still a double, because converting a double
    // that does not fit an int32_t is undefined.
    return static_cast<int32_t>(std::min(n, double(std::numeric_limits<int32_t>::max())));
}

// Type 1 gives the set sizes; types 2, 3 and 4 the base times Astep, Astep^2 and Astep^3;
// any other type the base.
template <class T>
void sizeByType(int32_t Atyp, T AsetX, T AsetY, T AbaseX, T AbaseY, double Astep, T& x, T& y) {
    // The bases arrive by value, so a caller may pass the same variables as base and as result, as
    // generate does.
    if (Atyp == 1) {
        x = AsetX;
        y = AsetY;
        return;
    }
    // With a step of 0.5, types 2, 3 and 4 give a half, a quarter and an eighth of the base; with
    // a step of 2 they give two, four and eight times it. Integer results drop their fraction.
    const double factor = Atyp >= 2 && Atyp <= 4 ? std::pow(Astep, Atyp - 1) : 1.0;
    x = static_cast<T>(AbaseX * factor);
    y = static_cast<T>(AbaseY * factor);
}

// Columns and lines of the automatic (type 0) and the given (type 1) base grid of an
// Adx × Ady extent.
void countedGrid(double Adx, double Ady, const TvxPMSectorBaseGridProperty& Abasegrid, int32_t& columns,
                 int32_t& lines) {
    // Counts below 1 pass through unchanged here, so callers must reject them before using the
    // grid.
    if (Abasegrid.typ == 1) {
        columns = std::min(Abasegrid.scntx, MAX_GIVEN_COUNT);
        lines = std::min(Abasegrid.scnty, MAX_GIVEN_COUNT);
        return;
    }
    // Coarser steps until the grid stays within the sector limit; lines follow columns.
    double e = 50.0;
    // Both extents must be nonzero, which the callers check, since they appear as divisors. Ady
    // cancels out of b, so b equals a apart from rounding and only the width decides the count:
    // 1000 × 400 gives 1000 / 50 = 20 columns and 20 lines, with sectors of 50 × 20, provided 400
    // is within the limit.
    double a = 0.0;
    double b = 0.0;
    do {
        a = std::max(Adx / e, 1.0);
        b = std::max(Ady / (e * Ady / Adx), 1.0);
        // Doubling the step at least halves any count still above 1, and the floor of 1 keeps a
        // tiny extent from yielding no column.
        e *= 2.0;
    } while (a * b > SECTOR_MAX_COUNT);
    columns = lines = int32_t(std::trunc(a));
}

// The side of a sector of the fixed-size base grid (type 2): at least 1 m.
double sectorSide(double Asize) {
    // Written so that zero, negative sizes and NaN all fall to 1, which keeps the sector loops
    // advancing.
    return Asize > 1.0 ? Asize : 1.0;
}

// The smallest power of two not below Avalue, at least 1.
int32_t powerOf2Above(int32_t Avalue) {
    // An input of 300 gives 512 and 512 stays 512; zero and negative values are caught before the
    // cast to unsigned.
    return Avalue <= 1 ? 1 : int32_t(std::bit_ceil(uint32_t(Avalue)));
}

bool isPowerOf2(int32_t Avalue) {
    return Avalue >= 1 && std::has_single_bit(uint32_t(Avalue));
}

// The value of a combined sector by action 1 (largest), 2 (sum of the largest per column or
// line), 3 (columns or lines times the largest); 0 keeps Acurrent.
int32_t combinedValue(int32_t Aaction, int32_t Acurrent, int32_t Amax, int32_t Asum, int32_t Acount) {
    // For two columns whose largest values are 10 and 20, action 1 gives 20, action 2 gives 30 and
    // action 3 gives 2 × 20 = 40.
    switch (Aaction) {
    case 1:
        return Amax;
    case 2:
        return Asum;
    case 3:
        return Acount * Amax;
    default:
        return Acurrent;
    }
}

} // namespace

// --- TvxPMSectorGenerator ------------------------------------------------------------------

TvxPMSectorGenerator::TvxPMSectorGenerator(TvxPMSectors* Asectors, TvxPMAreas* Aareas,
                                           TvxPMVertices* Avertices, const TvxPMProjectMember* Apictures)
    : m_sectors(Asectors), m_areas(Aareas), m_vertices(Avertices), m_pictures(Apictures) {}

// Sizes are relative to the current base members, so the result depends on how far generate has
// got. Once the base is fixed, type 2 means half of the base cell, that is, twice as fine.
void TvxPMSectorGenerator::getCellSize(const TvxPMCellProperty& Acell, double& rx, double& ry) const {
    sizeByType(Acell.typ, Acell.setX, Acell.setY, m_baseresx, m_baseresy, 0.5, rx, ry);
}

// Relative types grow here, where those of the cell size shrink: type 3 gives four times the base
// texture.
void TvxPMSectorGenerator::getTexSize(const TvxPMTexProperty& Atex, int32_t& tx, int32_t& ty) const {
    sizeByType(Atex.typ, Atex.setX, Atex.setY, m_basetexx, m_basetexy, 2.0, tx, ty);
}

int32_t TvxPMSectorGenerator::getCountX(const TFloat2d& Amin, const TFloat2d& Amax, double Ares) {
    return countAcross(Amax.x - Amin.x, Ares);
}

int32_t TvxPMSectorGenerator::getCountY(const TFloat2d& Amin, const TFloat2d& Amax, double Ares) {
    return countAcross(Amax.y - Amin.y, Ares);
}

// Order matters throughout. The defaults go in first, so relative types in Acell and Atex scale
// them; the results then become the base for sources and areas. If Acell and an area both have
// type 2, the area's cells end up at a quarter of SECTOR_BASE_CELL. Refining only raises counts
// while areas overwrite them, so an area has the last word.
void TvxPMSectorGenerator::generate(const TFloat2d& Agmin, const TFloat2d& Agmax,
                                    const TvxPMSectorBaseGridProperty& Abasegrid,
                                    const TvxPMCellProperty& Acell, const TvxPMTexProperty& Atex) {
    m_baseresx = m_baseresy = SECTOR_BASE_CELL;
    getCellSize(Acell, m_baseresx, m_baseresy);
    m_basetexx = m_basetexy = SECTOR_BASE_TEX;
    getTexSize(Atex, m_basetexx, m_basetexy);
    if (cutBaseGrid(Agmin, Agmax, Abasegrid)) {
        refineByVertices();
        applyAreas();
    }
}

// Predicts the number of grid cells without creating any, before pictures, areas or the sector
// limit reduce it. The result is a double so that very large fixed-size grids can still be
// expressed; an extent that is not finite gives infinity and a degenerate one gives 0.
double TvxPMSectorGenerator::countBaseGrid(const TFloat2d& Agmin, const TFloat2d& Agmax,
                                           const TvxPMSectorBaseGridProperty& Abasegrid) {
    const double dx = Agmax.x - Agmin.x;
    const double dy = Agmax.y - Agmin.y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return std::numeric_limits<double>::infinity();
    if (!(std::abs(dx) > EPS && std::abs(dy) > EPS))
        return 0.0;
    if (Abasegrid.typ == 0 || Abasegrid.typ == 1) {
        int32_t columns = 0;
        int32_t lines = 0;
        countedGrid(dx, dy, Abasegrid, columns, lines);
        return columns < 1 || lines < 1 ? 0.0 : double(columns) * lines;
    }
    if (Abasegrid.typ != 2)
        return 0.0;
    // A cut-off last column or line counts in full: 250 × 100 with sides of 100 gives 3 × 1 cells.
    return std::ceil(dx / sectorSide(Abasegrid.ssizex)) * std::ceil(dy / sectorSide(Abasegrid.ssizey));
}

// Takes absolute coordinates. The return value says whether the sector list has room for more, not
// whether this cell was added: a rejected cell still returns true while the count is below the
// limit.
bool TvxPMSectorGenerator::addCell(int32_t Aline, int32_t Acolumn, const TFloat2d& Amin,
                                   const TFloat2d& Amax) {
    // A cut kept to pictures keeps the cells a picture covers; the areas then drop cells or
    // bring them back.
    bool valid = !m_cutToPics || (m_pictures && m_pictures->checkSector(Amin, Amax));
    // Asked even when the cell has already failed, since an area can restore it. With cutToPics
    // set and no pictures given, this is the only way for a cell to be accepted.
    if (m_areas)
        m_areas->getValidSector(Amin, Amax, valid);
    if (valid) {
        // Sectors hold their corners relative to the sector zero, so any later comparison with
        // absolute coordinates has to shift one side.
        const TFloat3d& z = m_sectors->getSectorZero();
        const TFloat2d smin = makeFloat2d(Amin.x - z.x, Amin.y - z.y);
        const TFloat2d smax = makeFloat2d(Amax.x - z.x, Amax.y - z.y);
        auto sector =
            std::make_unique<TvxPMDBSector>(Aline, Acolumn, smin, smax, getCountX(smin, smax, m_baseresx),
                                            getCountY(smin, smax, m_baseresy), m_basetexx, m_basetexy);
        m_sectors->tryAddSector(sector);
    }
    return m_sectors->getSectorCount() < SECTOR_MAX_COUNT;
}

// Cuts the extent line by line and stops as soon as addCell reports a full list. It returns false
// when there is no usable grid, and generate then skips the later stages.
bool TvxPMSectorGenerator::cutBaseGrid(const TFloat2d& Agmin, const TFloat2d& Agmax,
                                       const TvxPMSectorBaseGridProperty& Abasegrid) {
    m_gcntx = 0;
    m_gcnty = 0;
    const double dx = Agmax.x - Agmin.x;
    const double dy = Agmax.y - Agmin.y;
    // The negated form also rejects NaN extents, for which both comparisons are false.
    if (!(std::abs(dx) > EPS && std::abs(dy) > EPS))
        return false;
    m_cutToPics = Abasegrid.cutToPics;
    if (Abasegrid.typ == 0 || Abasegrid.typ == 1) {
        int32_t columns = 0;
        int32_t lines = 0;
        countedGrid(dx, dy, Abasegrid, columns, lines);
        if (columns < 1 || lines < 1)
            return false;
        bool open = true;
        // Edges are computed from the extent by fraction, not by adding up a width, so a cell's
        // right edge and its neighbour's left edge come from the same expression and leave no gap.
        for (int32_t j = 1; j <= lines && open; ++j)
            for (int32_t i = 1; i <= columns && open; ++i)
                open = addCell(
                    j, i,
                    makeFloat2d(Agmin.x + double(i - 1) / columns * dx, Agmin.y + double(j - 1) / lines * dy),
                    makeFloat2d(Agmin.x + double(i) / columns * dx, Agmin.y + double(j) / lines * dy));
        m_gcntx = columns + 1;
        m_gcnty = lines;
        return true;
    }
    if (Abasegrid.typ != 2)
        return false;
    const double sx = sectorSide(Abasegrid.ssizex);
    const double sy = sectorSide(Abasegrid.ssizey);
    int32_t columns = 0;
    int32_t lines = 0;
    bool open = true;
    for (int32_t j = 1; open; ++j) {
        const double y0 = Agmin.y + (j - 1) * sy;
        // The last line and column are trimmed to the extent: a width of 250 with sides of 100
        // gives 0 to 100, 100 to 200 and 200 to 250.
        const double y1 = std::min(Agmin.y + j * sy, Agmax.y);
        int32_t i = 1;
        for (;; ++i) {
            const double x0 = Agmin.x + (i - 1) * sx;
            const double x1 = std::min(Agmin.x + i * sx, Agmax.x);
            open = addCell(j, i, makeFloat2d(x0, y0), makeFloat2d(x1, y1));
            // The tolerance prevents a sliver column when rounding leaves the edge just short of
            // the extent.
            if (!open || !(x1 + EPS < Agmax.x))
                break;
        }
        // The maximum keeps the full width when the sector limit stops a later line part way
        // through.
        columns = std::max(columns, i);
        lines = j;
        if (!(y1 + EPS < Agmax.y))
            break;
    }
    m_gcntx = columns + 1;
    m_gcnty = lines;
    return columns >= 1 && lines >= 1;
}

// Raises the cell counts of sectors touched by active sources that have a cell size of their own
// (type other than 0). Counts are never lowered, so the finest source wins whatever the order: a
// sector 100 wide with 20 columns goes to 50 for a size of 2 and stays there for a size of 10.
void TvxPMSectorGenerator::refineByVertices() {
    if (!m_vertices)
        return;
    const TFloat3d& z = m_sectors->getSectorZero();
    for (int32_t v = 1; v <= m_vertices->getVertexCount(); ++v) {
        TvxPMVertexAbstract* source = m_vertices->getVertex(v);
        TReadGuard guard(*source);
        TFloat2d smin{}, smax{};
        if (!source->getActive() || source->getCell().typ == 0 || !source->getMinMax(smin, smax))
            continue;
        double rx = 0.0, ry = 0.0;
        getCellSize(source->getCell(), rx, ry);
        smin = makeFloat2d(smin.x - z.x, smin.y - z.y);
        smax = makeFloat2d(smax.x - z.x, smax.y - z.y);
        for (int32_t i = 1; i <= m_sectors->getSectorCount(); ++i) {
            TvxPMDBSector* s = m_sectors->getSector(i);
            // Only a real gap separates the rectangles; a source that just touches a sector's edge
            // still refines it.
            if (s->m_min.x > smax.x || smin.x > s->m_max.x || s->m_min.y > smax.y || smin.y > s->m_max.y)
                continue;
            s->m_countx = std::max(s->m_countx, getCountX(s->m_min, s->m_max, rx));
            s->m_county = std::max(s->m_county, getCountY(s->m_min, s->m_max, ry));
        }
    }
}

// Recounts the points of active sources per sector and then has the sector list drop the empty
// ones. Each point is credited to at most one sector, and points outside all boxes are ignored.
// Without vertex sources every count stays at zero.
void TvxPMSectorGenerator::deleteEmptySectors() {
    const int32_t count = m_sectors->getSectorCount();
    if (count == 0)
        return;
    // The sectors' absolute rectangles in the engine's box tree, each keyed by a GUID that
    // holds its index; where rectangles share an edge the tree answers the one added first.
    const TFloat3d& z = m_sectors->getSectorZero();
    auto tree = TBBox2DTree::Factory::Get();
    for (int32_t i = 1; i <= count; ++i) {
        TvxPMDBSector* s = m_sectors->getSector(i);
        // Cleared first so that points from an earlier call are not counted again.
        s->m_pointCount = 0;
        TBBox2d box;
        box.init(s->m_min.x + z.x, s->m_min.y + z.y, s->m_max.x + z.x, s->m_max.y + z.y);
        tree->Add(TGUID{static_cast<uint32_t>(i), 0, 0, {}}, box);
    }
    for (int32_t v = 1; m_vertices && v <= m_vertices->getVertexCount(); ++v) {
        TvxPMVertexAbstract* source = m_vertices->getVertex(v);
        TReadGuard guard(*source);
        if (!source->getActive())
            continue;
        for (int32_t p = 1; p <= source->getVertexCount(); ++p) {
            TGUID id = GUID_NULL;
            if (tree->TryGetFirst(id, source->getVertex(p)->f2d))
                m_sectors->getSector(static_cast<int32_t>(id.D1))->incPoint();
        }
    }
    tree.reset();
    m_sectors->getSectors().deleteEmptySectors();
}

// Handles the areas in index order, so where two overlap the later one overwrites the sizes of the
// earlier and sees the sectors it has already merged.
void TvxPMSectorGenerator::applyAreas() {
    if (!m_areas)
        return;
    for (int32_t a = 1; a <= m_areas->getAreasCount(); ++a) {
        const TvxPMAreaAbstract* area = m_areas->getArea(a);
        // The guard needs a non-const object. It is held until the end of the iteration and so
        // also covers the combiner, which keeps a pointer to the area.
        TReadGuard guard(*const_cast<TvxPMAreaAbstract*>(area));
        if (!area->getActive() || !area->getValid())
            continue;
        if (area->getPropcell() || area->getProptex()) {
            double rx = 0.0, ry = 0.0;
            getCellSize(area->getCell(), rx, ry);
            int32_t tx = 0, ty = 0;
            getTexSize(area->getTex(), tx, ty);
            // Fetched anew for each area, because merging for a previous area deletes sectors and
            // shifts the indices.
            const auto indices = m_sectors->getSectorIndices(m_gcntx, *area);
            for (int32_t i = 1; i <= indices->maxind(); ++i) {
                TvxPMDBSector* s = m_sectors->getSector(indices->getItemData(i)->data);
                if (area->getPropcell()) {
                    // Replaces the count instead of taking the larger one, so an area can also
                    // make sectors coarser than the vertex sources asked for.
                    s->m_countx = getCountX(s->m_min, s->m_max, rx);
                    s->m_county = getCountY(s->m_min, s->m_max, ry);
                }
                if (area->getProptex()) {
                    s->m_texx = tx;
                    s->m_texy = ty;
                }
            }
        }
        // Merging comes after the area's own sizes are set, so its rules and sums work on the new
        // values.
        if (area->getPropcomb()) {
            TvxPMSectorGeneratorCombiner combiner(m_sectors, m_gcntx, area);
            combiner.combine();
        }
    }
}

// --- TvxPMSectorGeneratorCombinerAction ----------------------------------------------------

TvxPMSectorGeneratorCombinerAction::TvxPMSectorGeneratorCombinerAction()
    : TDBAbstractSortInt(sizeof(TvxPMSectorGeneratorCombinerActionData), 4096) {
    setAllowdouble(true);
    // Actions are appended as they are found and sorted once per pass.
    setManualsort(true);
}

void TvxPMSectorGeneratorCombinerAction::add(int32_t Aline, int32_t Acolumn, int32_t Ascntx, int32_t Ascnty) {
    // The last value is the number of sectors the block covers, 6 for a block of 3 × 2.
    TvxPMSectorGeneratorCombinerActionData item{true, Aline, Acolumn, Ascntx, Ascnty, Ascntx * Ascnty};
    addItem(&item);
}

// --- TvxPMSectorSlots ---------------------------------------------------------------------

void TvxPMSectorSlots::build(const TDBSortIntIntMap& Aindices) {
    m_table.clear();
    m_sorted.clear();
    const int32_t count = Aindices.maxind();
    if (count == 0)
        return;
    // The first and last entries bound the table, and the search in find needs ascending order, so
    // the map has to deliver its keys sorted.
    m_first = Aindices.keyAt(1);
    // Computed in 64 bits, as the distance between two integer keys may not fit 32.
    const int64_t span = int64_t(Aindices.keyAt(count)) - m_first + 1;
    // A table no larger than a few entries per sector, else the sorted keys.
    m_dense = span <= 4 * int64_t(count) + 65536;
    // In the table 0 marks a key without a sector, which works because sector indices start at 1.
    if (m_dense)
        m_table.assign(size_t(span), 0);
    else
        m_sorted.reserve(size_t(count));
    for (int32_t i = 1; i <= count; ++i) {
        const int64_t key = Aindices.keyAt(i);
        const int32_t index = Aindices.getItemData(i)->data;
        if (m_dense)
            m_table[size_t(key - m_first)] = index;
        else
            m_sorted.emplace_back(key, index);
    }
}

// Absence has two forms: a null pointer for an unknown key, or a slot holding 0 for a gap in the
// table or a sector already taken by a merge. Callers must handle both. The pointer allows writing
// to the slot and is valid until the next build.
int32_t* TvxPMSectorSlots::find(int64_t Akey) {
    if (m_dense) {
        const int64_t at = Akey - m_first;
        return at >= 0 && at < int64_t(m_table.size()) ? &m_table[size_t(at)] : nullptr;
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), Akey,
                                     [](const auto& Aentry, int64_t Akey2) { return Aentry.first < Akey2; });
    return it != m_sorted.end() && it->first == Akey ? &it->second : nullptr;
}

// --- TvxPMSectorGeneratorCombiner ----------------------------------------------------------

TvxPMSectorGeneratorCombiner::TvxPMSectorGeneratorCombiner(TvxPMSectors* Asectors, int32_t Agcntx,
                                                           const TvxPMAreaAbstract* Aarea)
    : m_sectors(Asectors), m_gcntx(Agcntx), m_area(Aarea) {
    // Only sectors belonging to the area get a slot, so a block can never grow beyond it.
    m_slots.build(*Asectors->getSectorIndices(Agcntx, *Aarea));
    resetStatistics();
}

TvxPMSectorGeneratorCombiner::~TvxPMSectorGeneratorCombiner() = default;

void TvxPMSectorGeneratorCombiner::resetStatistics() {
    m_maxCellX = m_maxCellY = m_maxResX = m_maxResY = 0;
    m_maxSumCellX = m_maxSumCellY = m_maxSumResX = m_maxSumResY = 0;
    m_combMin = {};
    m_combMax = {};
    m_sameCells = true;
    m_sameRes = true;
    m_texPowerOf2 = false;
}

int32_t TvxPMSectorGeneratorCombiner::sectorAt(int32_t Aline, int32_t Acolumn) {
    if (Aline < 1 || Acolumn < 1 || Acolumn >= m_gcntx)
        return 0;
    const int32_t* index = m_slots.find(int64_t(Aline - 1) * m_gcntx + Acolumn);
    return index ? *index : 0;
}

// Gathers bounds, maxima and sums for the block of Acntx columns and Acnty lines that starts at
// sector Aind and extends to higher lines and columns. It fails at the first missing sector,
// leaving the statistics partial, so they may be used only after it returns true.
bool TvxPMSectorGeneratorCombiner::measureBlock(int32_t Aind, int32_t Acntx, int32_t Acnty) {
    resetStatistics();
    const TvxPMDBSector* first = m_sectors->getSector(Aind);
    m_combMin = first->m_min;
    m_combMax = first->m_max;
    const double refx = first->getCellSizeX();
    const double refy = first->getCellSizeY();
    // Two entries per column: the largest cell count at the even position, the largest texture
    // width at the odd one.
    m_columnMax.assign(size_t(Acntx) * 2, 0);
    for (int32_t l = 0; l < Acnty; ++l) {
        int32_t lineCells = 0;
        int32_t lineTex = 0;
        for (int32_t c = 0; c < Acntx; ++c) {
            const int32_t ind = sectorAt(first->m_line + l, first->m_column + c);
            if (ind == 0)
                return false;
            const TvxPMDBSector* s = m_sectors->getSector(ind);
            m_combMin = makeFloat2d(std::min(m_combMin.x, s->m_min.x), std::min(m_combMin.y, s->m_min.y));
            m_combMax = makeFloat2d(std::max(m_combMax.x, s->m_max.x), std::max(m_combMax.y, s->m_max.y));
            m_maxCellX = std::max(m_maxCellX, s->m_countx);
            m_maxCellY = std::max(m_maxCellY, s->m_county);
            m_maxResX = std::max(m_maxResX, s->m_texx);
            m_maxResY = std::max(m_maxResY, s->m_texy);
            // Compares cell sizes, not counts, so a trimmed edge sector with fewer cells of the
            // same size still matches.
            if (std::abs(s->getCellSizeX() - refx) > EPS || std::abs(s->getCellSizeY() - refy) > EPS)
                m_sameCells = false;
            if (s->m_texx != first->m_texx || s->m_texy != first->m_texy)
                m_sameRes = false;
            lineCells = std::max(lineCells, s->m_county);
            lineTex = std::max(lineTex, s->m_texy);
            m_columnMax[size_t(c) * 2] = std::max(m_columnMax[size_t(c) * 2], s->m_countx);
            m_columnMax[size_t(c) * 2 + 1] = std::max(m_columnMax[size_t(c) * 2 + 1], s->m_texx);
        }
        m_maxSumCellY += lineCells;
        m_maxSumResY += lineTex;
    }
    // For column counts 10 and 20 in the first line and 30 and 5 in the second, the column maxima
    // are 30 and 20, so the sum is 50 while the overall maximum is 30.
    for (int32_t c = 0; c < Acntx; ++c) {
        m_maxSumCellX += m_columnMax[size_t(c) * 2];
        m_maxSumResX += m_columnMax[size_t(c) * 2 + 1];
    }
    return true;
}

// Judges the block last measured, so measureBlock must have succeeded for the same size just
// before.
bool TvxPMSectorGeneratorCombiner::checkBlock(const TvxPMCombProperty& Acomb, int32_t Acntx, int32_t Acnty) {
    const int32_t rules = Acomb.constraints;
    if ((rules & COMB_CONSTRAINT_COUNT) && (Acntx > Acomb.constrcntx || Acnty > Acomb.constrcnty))
        return false;
    if ((rules & COMB_CONSTRAINT_SIZE) && (m_combMax.x - m_combMin.x > Acomb.constrsizex + EPS ||
                                           m_combMax.y - m_combMin.y > Acomb.constrsizey + EPS))
        return false;
    if ((rules & COMB_CONSTRAINT_SAMECELLS) && !m_sameCells)
        return false;
    if ((rules & COMB_CONSTRAINT_SAMETEX) && !m_sameRes)
        return false;
    if (rules & COMB_CONSTRAINT_TEXTURE) {
        const int64_t tx = Acomb.constrtexx;
        const int64_t ty = Acomb.constrtexy;
        // The limit applies to the texture the chosen action would produce. Three columns of 512
        // against a limit of 1024 pass with action 1 (512) but fail with action 3 (1536). The
        // product is formed in 64 bits so that it cannot overflow.
        switch (Acomb.texaction) {
        case 1:
            if (m_maxResX > tx || m_maxResY > ty)
                return false;
            break;
        case 2:
            if (m_maxSumResX > tx || m_maxSumResY > ty)
                return false;
            break;
        case 3:
            if (int64_t(Acntx) * m_maxResX > tx || int64_t(Acnty) * m_maxResY > ty)
                return false;
            break;
        default:
            break;
        }
    }
    // Reached only when all rules hold; after a rejection the flag keeps the false set by
    // resetStatistics.
    m_texPowerOf2 = isPowerOf2(m_maxSumResX) && isPowerOf2(m_maxSumResY);
    return true;
}

// Grows a block from one sector as far as the slots and rules allow, and returns true only if it
// covers more than one sector. In an unconstrained area of 3 columns and 2 lines, the first sector
// goes 1 × 1, 1 × 2, 2 × 2, fails at 2 × 3, then widens alone to 3 × 2.
bool TvxPMSectorGeneratorCombiner::findBlock(int32_t Aind, const TvxPMCombProperty& Acomb, int32_t& Acntx,
                                             int32_t& Acnty) {
    // Starting at 0 × 1 makes the first step test the single sector, which may itself break a
    // rule.
    Acntx = 0;
    Acnty = 1;
    int32_t bx = 0;
    int32_t by = 0;
    const auto tryStep = [&](bool AgrowX) {
        (AgrowX ? Acntx : Acnty) += 1;
        const bool ok = measureBlock(Aind, Acntx, Acnty) && checkBlock(Acomb, Acntx, Acnty);
        if (!ok)
            (AgrowX ? Acntx : Acnty) -= 1;
        else if (m_texPowerOf2)
            bx = Acntx, by = Acnty;
        return ok;
    };
    // Both directions in turn (1 x 1, 1 x 2, 2 x 2, 2 x 3, ...) until a step fails.
    bool growX = false;
    do
        growX = !growX;
    while (tryStep(growX));
    if (Acntx < 1 || Acnty < 1)
        return false;
    // Then the other direction alone.
    while (tryStep(!growX)) {
    }
    // Falls back to the last accepted size whose summed textures were powers of two in both
    // directions. As sizes only grow, that is the largest one met; if there was none, both counts
    // are 0 and the block is refused.
    if (Acomb.texmode & COMB_TEXMODE_LARGESTPOWER2) {
        Acntx = bx;
        Acnty = by;
    }
    return Acntx > 1 || Acnty > 1;
}

bool TvxPMSectorGeneratorCombiner::combineBlock(const TvxPMSectorGeneratorCombinerActionData& Aaction,
                                                std::vector<bool>& deleted) {
    const int32_t s0 = sectorAt(Aaction.line, Aaction.column);
    // An earlier action of this pass may have taken some of these sectors, in which case their
    // slots are 0 and the action is dropped. Measuring again is needed anyway, as the statistics
    // still describe whichever block was measured last.
    if (s0 == 0 || !measureBlock(s0, Aaction.scntx, Aaction.scnty))
        return false;
    const TvxPMCombProperty& comb = m_area->getCombine();
    TvxPMDBSector* first = m_sectors->getSector(s0);
    first->m_min = m_combMin;
    first->m_max = m_combMax;
    first->m_countx =
        combinedValue(comb.geoaction, first->m_countx, m_maxCellX, m_maxSumCellX, Aaction.scntx);
    first->m_county =
        combinedValue(comb.geoaction, first->m_county, m_maxCellY, m_maxSumCellY, Aaction.scnty);
    first->m_texx = combinedValue(comb.texaction, first->m_texx, m_maxResX, m_maxSumResX, Aaction.scntx);
    first->m_texy = combinedValue(comb.texaction, first->m_texy, m_maxResY, m_maxSumResY, Aaction.scnty);
    if (comb.texmode & COMB_TEXMODE_POWER2) {
        first->m_texx = powerOf2Above(first->m_texx);
        first->m_texy = powerOf2Above(first->m_texy);
    }
    // Clamping follows the rounding, so the maximum wins: 600 is rounded up to 1024, and a maximum
    // of 1000 then leaves 1000.
    if (comb.texmode & COMB_TEXMODE_CLAMP) {
        first->m_texx = std::min(first->m_texx, comb.texmax);
        first->m_texy = std::min(first->m_texy, comb.texmax);
    }
    // The other sectors go at the end of the pass; the block leaves the search at once, so
    // the combined sector takes no further part.
    for (int32_t l = 0; l < Aaction.scnty; ++l)
        for (int32_t c = 0; c < Aaction.scntx; ++c) {
            const int64_t key = int64_t(Aaction.line + l - 1) * m_gcntx + Aaction.column + c;
            int32_t* slot = m_slots.find(key);
            // The slot was found by measureBlock a moment ago, so the pointer is not null here.
            if (*slot != s0)
                deleted[size_t(*slot)] = true;
            *slot = 0;
        }
    return true;
}

// Repeats passes of finding and merging until no block is left. This ends because the first action
// of a pass meets untouched slots and so always succeeds, clearing at least two of them.
void TvxPMSectorGeneratorCombiner::combine() {
    const TvxPMCombProperty& comb = m_area->getCombine();
    for (;;) {
        m_actions.clear();
        m_slots.forEach([&](int32_t Aind) {
            int32_t cntx = 0, cnty = 0;
            if (Aind != 0 && findBlock(Aind, comb, cntx, cnty)) {
                const TvxPMDBSector* s = m_sectors->getSector(Aind);
                m_actions.add(s->m_line, s->m_column, cntx, cnty);
            }
        });
        if (m_actions.maxind() == 0)
            break;
        m_actions.sort();
        std::vector<bool> deleted(size_t(m_sectors->getSectorCount()) + 1, false);
        // Sector indices must stay fixed during this loop, as the slots refer to them, so merged
        // sectors are only marked. Where blocks overlap, the action nearer the end of the sorted
        // list gets the sectors.
        for (int32_t i = m_actions.maxind(); i >= 1; --i)
            combineBlock(m_actions.getAction(i), deleted);
        // One sweep removes the merged sectors and one more renumbers the remaining lookups.
        std::vector<int32_t> newIndex(deleted.size(), 0);
        int32_t next = 0;
        // With 5 sectors of which 2 and 3 are deleted, sector 1 stays 1, 4 becomes 2 and 5 becomes
        // 3. This holds only if the sweep keeps the survivors in order.
        for (size_t i = 1; i < deleted.size(); ++i)
            newIndex[i] = deleted[i] ? 0 : ++next;
        m_sectors->getSectors().deleteSectorsIf([&](int32_t Aind) { return deleted[size_t(Aind)]; });
        m_slots.forEach([&](int32_t& slot) { slot = slot == 0 ? 0 : newIndex[size_t(slot)]; });
    }
}

} // namespace vx
