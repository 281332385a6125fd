#pragma once

#include <cstdint>
#include <vector>

#include "core/UUtils2d.h"

namespace vx {

class TDBOutlineAbstract;

// One step of the quadrant walk of the point test: how many quarter turns (-2 .. 2) the
// segment from a (in quadrant Aqa about Avertex) to b (in Aqb) turns around the point. The
// walk and the edge index share it so that both give the same answers to the last bit.
inline int32_t quadrantStep(const TFloat2d& Avertex, const TFloat2d& Aa, int32_t Aqa, const TFloat2d& Ab,
                            int32_t Aqb) {
    int32_t d = Aqb - Aqa;
    if (d == 3) {
        d = -1;
    } else if (d == -3) {
        d = 1;
    } else if (d == 2 || d == -2) {
        const double x0 = Ab.x - (Ab.y - Avertex.y) * (Aa.x - Ab.x) / (Aa.y - Ab.y);
        if (Avertex.x < x0)
            d = -d;
    }
    return d;
}

// The point test of an outline with many points, answered from horizontal bands of its
// segments instead of a walk over all of them.
//
// The walk sums quarter turns; for the whole outline that sum is the quadrant of the last
// point less that of the first plus four times the net number of times the path passes
// the ray to the right of the point (from the lower right quadrant into the upper right
// one). Only segments with one end above the point's y and the other not can pass that
// ray, and those are exactly the ones the point's band lists. A snapshot of the points is
// kept, so the index answers for the outline as it was when built; the outline drops it
// on every change.
class TDBOutlineEdgeIndex {
public:
    explicit TDBOutlineEdgeIndex(const TDBOutlineAbstract& Aoutline);

    // The same answer as the walk of TDBOutlineAbstract::checkPoint.
    bool contains(const TFloat2d& Avertex) const;
    int32_t bandCount() const { return m_bands; }

private:
    int32_t bandOf(double Ay) const;

    std::vector<TFloat2d> m_points;
    // Segment i runs from m_points[i] to m_points[i + 1]; the segments of band b are
    // m_segments[m_start[b] .. m_start[b + 1] - 1].
    std::vector<int32_t> m_start;
    std::vector<int32_t> m_segments;
    double m_y0 = 0.0;
    double m_scale = 0.0;
    int32_t m_bands = 1;
};

} // namespace vx
