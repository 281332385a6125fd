#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/UUtils2d.h"

namespace vx {

class TDBOutlineAbstract;
class TDBOutlineEdgeIndex;
class TDBOutlines;

// A read-only snapshot of cut outlines that answers the outline list's rectangle test and
// the inside test of the triangle deletion, giving the same answers as the outlines
// themselves. Each outline keeps a grid of its segments and an edge index for the point
// test, so a mesh of a million triangles is classified without walking every outline per
// triangle, and the snapshot may be asked from many threads at once (the outlines' own
// lazily built index may not).
class TModellerCutOutlineIndex {
public:
    // The list: rectangles as TDBOutlines::checkRect, points as checkPointComplete.
    explicit TModellerCutOutlineIndex(const TDBOutlines& Aoutlines);
    // One outline: rectangles as its checkRect, points as its checkPoint, negated for a hole.
    explicit TModellerCutOutlineIndex(const TDBOutlineAbstract& Aoutline);
    ~TModellerCutOutlineIndex();
    TModellerCutOutlineIndex(const TModellerCutOutlineIndex&) = delete;
    TModellerCutOutlineIndex& operator=(const TModellerCutOutlineIndex&) = delete;

    int32_t checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const;
    bool isInside(const TFloat2d& Apoint) const;

private:
    struct TOutline {
        std::vector<TFloat2d> points;
        TFloat2d min{}, max{};
        bool hole = false;
        std::unique_ptr<TDBOutlineEdgeIndex> edges;
        // Segment i (points[i] to points[i + 1]) is listed in every cell its box touches.
        int32_t nx = 1, ny = 1;
        double cellx = 1.0, celly = 1.0;
        std::vector<int32_t> start;
        std::vector<int32_t> segments;
    };

    void add(const TDBOutlineAbstract& Aoutline);
    static int32_t checkRect(const TOutline& Aoutline, const TFloat2d& Amin, const TFloat2d& Amax);
    static bool checkPoint(const TOutline& Aoutline, const TFloat2d& Apoint);

    std::vector<TOutline> m_outlines;
    bool m_list = true;
};

} // namespace vx
