/*
 * Tells where a rectangle or a point lies relative to outlines, working on points copied at
 * construction. Each outline with two or more points gets an edge index for the point test and a
 * grid of segment lists for the rectangle test. A rectangle looks through the cells it covers and
 * falls back on its centre point when no segment settles the matter. The answers per outline are
 * then merged, with holes counting against the others. The query methods write no members.
 */
#include "exchange/cut/UModellerCutOutlineIndex.h"

#include <algorithm>
#include <cmath>

#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBOutlineEdgeIndex.h"
#include "geometry/UDBOutlines.h"

namespace vx {

namespace {

// Values off the grid land in the border cells: with minimum 0, size 2 and 5 cells, 7 gives 3, 10
// gives 4 and -1 gives 0. The negated comparison sends NaN to cell 0 too.
int32_t cellOf(double Av, double Amin, double Asize, int32_t Acount) {
    const double c = std::floor((Av - Amin) / Asize);
    if (!(c > 0))
        return 0;
    return c >= Acount ? Acount - 1 : static_cast<int32_t>(c);
}

} // namespace

TModellerCutOutlineIndex::TModellerCutOutlineIndex(const TDBOutlines& Aoutlines) {
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i)
        if (const TDBOutlineAbstract* outline = Aoutlines.getOutline(i))
            add(*outline);
}

TModellerCutOutlineIndex::TModellerCutOutlineIndex(const TDBOutlineAbstract& Aoutline) : m_list(false) {
    add(Aoutline);
}

// Defined here because the header only forward-declares TDBOutlineEdgeIndex, which the unique_ptr
// must see complete to delete.
TModellerCutOutlineIndex::~TModellerCutOutlineIndex() = default;

void TModellerCutOutlineIndex::add(const TDBOutlineAbstract& Aoutline) {
    // The entry is added even for an empty outline, so m_outlines[0] exists for the single-outline
    // form.
    TOutline& o = m_outlines.emplace_back();
    o.hole = Aoutline.isHole();
    const int32_t n = Aoutline.count();
    o.points.reserve(n);
    for (int32_t i = 1; i <= n; ++i)
        o.points.push_back(Aoutline.item2d(i));
    if (n == 0)
        return;
    o.min = o.max = o.points[0];
    for (const TFloat2d& p : o.points) {
        o.min.x = std::min(o.min.x, p.x);
        o.min.y = std::min(o.min.y, p.y);
        o.max.x = std::max(o.max.x, p.x);
        o.max.y = std::max(o.max.y, p.y);
    }
    if (n < 2)
        return;
    o.edges = std::make_unique<TDBOutlineEdgeIndex>(Aoutline);
    // About as many cells as segments: 101 points make 100 segments and a 10 by 10 grid.
    const int32_t side = std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(n - 1))));
    o.nx = o.ny = side;
    // An outline with no extent along an axis gets cell size 1, as cellOf divides by it.
    o.cellx = o.max.x > o.min.x ? (o.max.x - o.min.x) / side : 1.0;
    o.celly = o.max.y > o.min.y ? (o.max.y - o.min.y) / side : 1.0;
    // Two passes, counting then filling, keep the cells in one block.
    std::vector<int32_t> counts(static_cast<size_t>(side) * side + 1, 0);
    auto forCells = [&](int32_t Aseg, auto Avisit) {
        const TFloat2d& a = o.points[Aseg];
        const TFloat2d& b = o.points[Aseg + 1];
        const int32_t x0 = cellOf(std::min(a.x, b.x), o.min.x, o.cellx, o.nx);
        const int32_t x1 = cellOf(std::max(a.x, b.x), o.min.x, o.cellx, o.nx);
        const int32_t y0 = cellOf(std::min(a.y, b.y), o.min.y, o.celly, o.ny);
        const int32_t y1 = cellOf(std::max(a.y, b.y), o.min.y, o.celly, o.ny);
        for (int32_t cy = y0; cy <= y1; ++cy)
            for (int32_t cx = x0; cx <= x1; ++cx)
                Avisit(cy * o.nx + cx);
    };
    for (int32_t s = 0; s + 1 < n; ++s)
        forCells(s, [&](int32_t Acell) { ++counts[Acell + 1]; });
    // Counts sit one slot late, so the running sum yields start offsets: cells holding 2, 0 and 1
    // segments give 0, 2, 2, 3.
    for (size_t c = 1; c < counts.size(); ++c)
        counts[c] += counts[c - 1];
    // Must be copied before the fill below, which moves each offset in counts forward.
    o.start = counts;
    o.segments.resize(counts.back());
    for (int32_t s = 0; s + 1 < n; ++s)
        forCells(s, [&](int32_t Acell) { o.segments[counts[Acell]++] = s; });
}

bool TModellerCutOutlineIndex::checkPoint(const TOutline& Aoutline, const TFloat2d& Apoint) {
    // A point strictly beside the outline's box sees every point on one side, so the
    // quadrant walk cannot sum to a whole turn.
    if (!Aoutline.edges || Apoint.x < Aoutline.min.x || Apoint.x > Aoutline.max.x ||
        Apoint.y < Aoutline.min.y || Apoint.y > Aoutline.max.y)
        return false;
    return Aoutline.edges->contains(Apoint);
}

int32_t TModellerCutOutlineIndex::checkRect(const TOutline& Aoutline, const TFloat2d& Amin,
                                            const TFloat2d& Amax) {
    const std::vector<TFloat2d>& points = Aoutline.points;
    bool anyInside = false;
    if (points.size() >= 2 && !isBoxOutside2d(Aoutline.min, Aoutline.max, Amin, Amax)) {
        const int32_t x0 = cellOf(Amin.x, Aoutline.min.x, Aoutline.cellx, Aoutline.nx);
        const int32_t x1 = cellOf(Amax.x, Aoutline.min.x, Aoutline.cellx, Aoutline.nx);
        const int32_t y0 = cellOf(Amin.y, Aoutline.min.y, Aoutline.celly, Aoutline.ny);
        const int32_t y1 = cellOf(Amax.y, Aoutline.min.y, Aoutline.celly, Aoutline.ny);
        for (int32_t cy = y0; cy <= y1; ++cy)
            for (int32_t cx = x0; cx <= x1; ++cx) {
                const int32_t cell = cy * Aoutline.nx + cx;
                for (int32_t k = Aoutline.start[cell]; k < Aoutline.start[cell + 1]; ++k) {
                    // A segment listed in several cells may be clipped repeatedly; that costs time
                    // but cannot change the result.
                    const int32_t s = Aoutline.segments[k];
                    TFloat2d ra, rb;
                    int32_t sa = 0, sb = 0;
                    const int32_t code = clipSegment2d(points[s], points[s + 1], Amin, Amax, ra, rb, sa, sb);
                    if (code == 2 || code == 4 || code == 6)
                        return RECT_CROSSED;
                    // No early return here, since a later segment may still cross the rectangle.
                    if (code == 1)
                        anyInside = true;
                }
            }
    }
    if (points.size() == 1 && getOutCode2d(points[0], Amin, Amax) == 0)
        anyInside = true;
    if (anyInside)
        return RECT_CONTAINS_OUTLINE;
    // For a closed outline that neither crosses the rectangle nor lies in it, the centre answers
    // for the whole rectangle.
    const TFloat2d centre = makeFloat2d((Amin.x + Amax.x) / 2.0, (Amin.y + Amax.y) / 2.0);
    return checkPoint(Aoutline, centre) ? RECT_INSIDE_OUTLINE : RECT_APART;
}

int32_t TModellerCutOutlineIndex::checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const {
    int32_t codes = 0;
    for (const TOutline& outline : m_outlines) {
        const int32_t code = checkRect(outline, Amin, Amax);
        // A hole around the whole rectangle overrules every other outline of the list. The
        // single-outline form ignores the hole flag here and applies it only in isInside().
        if (m_list && outline.hole && code == RECT_INSIDE_OUTLINE)
            return RECT_APART;
        codes |= code;
    }
    if (codes & RECT_CROSSED)
        return RECT_CROSSED;
    if (codes & RECT_CONTAINS_OUTLINE)
        return RECT_CONTAINS_OUTLINE;
    return codes;
}

bool TModellerCutOutlineIndex::isInside(const TFloat2d& Apoint) const {
    if (!m_list)
        return !m_outlines.empty() && checkPoint(m_outlines[0], Apoint) != m_outlines[0].hole;
    // With a square from 2 to 8 and a hole from 4 to 6, point (5, 5) sums to 0 and is out, while
    // (3, 3) sums to 1 and is in. A second square around the hole would make (5, 5) count as
    // inside again.
    int32_t sum = 0;
    for (const TOutline& outline : m_outlines)
        if (checkPoint(outline, Apoint))
            sum += outline.hole ? -1 : 1;
    return sum > 0;
}

} // namespace vx
