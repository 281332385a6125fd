#include "geometry/UDBOutlineEdgeIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/UDBOutlineAbstract.h"

namespace vx {

namespace {

// The y range in which a segment can have one end above a point's y and the other not. A
// y that is not a number is never above anything, like minus infinity.
void segmentRange(const TFloat2d& Aa, const TFloat2d& Ab, double& lo, double& hi) {
    constexpr double low = -std::numeric_limits<double>::infinity();
    const double ya = std::isnan(Aa.y) ? low : Aa.y;
    const double yb = std::isnan(Ab.y) ? low : Ab.y;
    lo = std::min(ya, yb);
    hi = std::max(ya, yb);
}

// Total band entries allowed per segment before the bands are made coarser: outlines with
// long spikes would otherwise list those spikes in thousands of bands.
constexpr int64_t MAX_ENTRIES_PER_SEGMENT = 8;

} // namespace

TDBOutlineEdgeIndex::TDBOutlineEdgeIndex(const TDBOutlineAbstract& Aoutline) {
    const int32_t n = Aoutline.count();
    m_points.reserve(static_cast<size_t>(n));
    double ymin = std::numeric_limits<double>::infinity();
    double ymax = -ymin;
    for (int32_t i = 1; i <= n; ++i) {
        const TFloat2d& p = Aoutline.item2d(i);
        m_points.push_back(p);
        if (std::isfinite(p.y)) {
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
    }
    const int32_t segments = std::max(0, n - 1);
    if (segments == 0)
        return;
    m_bands = 1;
    if (ymax > ymin) {
        m_y0 = ymin;
        int64_t bands = std::max<int64_t>(1, segments / 2);
        // Coarser bands until the entries fit (one band always does).
        for (;; bands /= 2) {
            m_bands = static_cast<int32_t>(bands);
            m_scale = static_cast<double>(bands) / (ymax - ymin);
            if (!std::isfinite(m_scale)) {
                m_bands = 1;
                m_scale = 0.0;
                break;
            }
            int64_t entries = 0;
            for (int32_t i = 0; i < segments; ++i) {
                double lo, hi;
                segmentRange(m_points[i], m_points[i + 1], lo, hi);
                if (hi > lo)
                    entries += bandOf(hi) - bandOf(lo) + 1;
            }
            if (bands == 1 || entries <= MAX_ENTRIES_PER_SEGMENT * segments)
                break;
        }
    }
    m_start.assign(static_cast<size_t>(m_bands) + 1, 0);
    for (int32_t i = 0; i < segments; ++i) {
        double lo, hi;
        segmentRange(m_points[i], m_points[i + 1], lo, hi);
        if (hi > lo)
            for (int32_t b = bandOf(lo), e = bandOf(hi); b <= e; ++b)
                ++m_start[b + 1];
    }
    for (int32_t b = 0; b < m_bands; ++b)
        m_start[b + 1] += m_start[b];
    m_segments.resize(static_cast<size_t>(m_start[m_bands]));
    std::vector<int32_t> fill(m_start.begin(), m_start.end() - 1);
    for (int32_t i = 0; i < segments; ++i) {
        double lo, hi;
        segmentRange(m_points[i], m_points[i + 1], lo, hi);
        if (hi > lo)
            for (int32_t b = bandOf(lo), e = bandOf(hi); b <= e; ++b)
                m_segments[fill[b]++] = i;
    }
}

int32_t TDBOutlineEdgeIndex::bandOf(double Ay) const {
    // Clamped as a double first: infinite ends and far points must not be converted as
    // they are.
    const double band = std::floor((Ay - m_y0) * m_scale);
    if (!(band > 0.0))
        return 0;
    return band >= m_bands - 1 ? m_bands - 1 : static_cast<int32_t>(band);
}

bool TDBOutlineEdgeIndex::contains(const TFloat2d& Avertex) const {
    if (m_points.empty() || std::isnan(Avertex.y))
        return false;
    if (getQuadrant(Avertex, m_points.front()) != getQuadrant(Avertex, m_points.back()) || m_start.empty())
        return false;
    const int32_t band = bandOf(Avertex.y);
    int32_t passes = 0;
    for (int32_t k = m_start[band], e = m_start[band + 1]; k < e; ++k) {
        const int32_t i = m_segments[k];
        const TFloat2d& a = m_points[i];
        const TFloat2d& b = m_points[i + 1];
        if ((a.y > Avertex.y) == (b.y > Avertex.y))
            continue;
        const int32_t qa = getQuadrant(Avertex, a);
        const int32_t turned = qa + quadrantStep(Avertex, a, qa, b, getQuadrant(Avertex, b));
        // Past quadrant 3 into 0 counts +1, back from 0 into 3 counts -1.
        passes += turned >= 4 ? 1 : (turned < 0 ? -1 : 0);
    }
    return passes == 1 || passes == -1;
}

} // namespace vx
