/*
 * Keeps the segments in which obstacles are cut by a vertical section and answers how they lie to
 * a line and which distances they cover. add puts the two ends of a segment in order and the list
 * sorts by the left end; contains and isOverOverlap rely on both when they stop at the first
 * segment that starts too far right. A second list owns the obstacles with their intervals and
 * flags those already added.
 */
#include "noise/USonicAnalyzerIntersection.h"

#include <algorithm>
#include <utility>

#include "geodesy/stationing/UIntervals2d.h"

namespace vx {

VX_REGISTER_CLASS(TSonicAnalyzerIntersection, TDBAbstractSortFloat)
VX_REGISTER_CLASS(TSonicAnalyzerIntersections, TDBAbstract)

namespace {

// Segment ends closer than this in t stand one above the other.
constexpr double VERTICAL_SPAN = 1e-4;
constexpr double T_TOLERANCE = 1e-8;

} // namespace

TSonicAnalyzerIntersection::TSonicAnalyzerIntersection(int32_t AintersectionType, int32_t Aautoinc)
    : TDBAbstractSortFloat(sizeof(TSonicAnalyzerIntersectionData), Aautoinc),
      m_intersectionType(AintersectionType) {
    setAllowdouble(true);
}

void TSonicAnalyzerIntersection::add(const TFloat2d& Aleft, const TFloat2d& Aright) {
    TSonicAnalyzerIntersectionData data{Aleft, Aright};
    // Equal t is not swapped, so a vertical segment may have its upper end as left; getLocalValue
    // therefore compares the heights.
    if (data.right.x < data.left.x)
        std::swap(data.left, data.right);
    addItem(&data);
}

double TSonicAnalyzerIntersection::getLocalValue(const TFloat2d& Aleft, const TFloat2d& Aright, double At,
                                                 bool Amin) {
    // Outside the two ends the line is extended; (0, 10) to (10, 20) gives 14 at 4. Aleft must
    // have the smaller t, since a reversed pair would be taken for a vertical one.
    if (Aright.x - Aleft.x > VERTICAL_SPAN)
        return Aleft.y + (At - Aleft.x) / (Aright.x - Aleft.x) * (Aright.y - Aleft.y);
    return Amin ? std::min(Aleft.y, Aright.y) : std::max(Aleft.y, Aright.y);
}

bool TSonicAnalyzerIntersection::contains(double At, int32_t Aexclude) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TSonicAnalyzerIntersectionData* segment = getItemData(i);
        if (segment->left.x > At + T_TOLERANCE)
            break;
        if (i != Aexclude && segment->right.x >= At - T_TOLERANCE)
            return true;
    }
    return false;
}

int32_t TSonicAnalyzerIntersection::getSides(const TFloat2d& Aep, const TFloat2d& Aip) const {
    // Points on the line set neither bit. Against the line (0, 0) to (10, 10), the segment (4, 6)
    // to (6, 5) has one end above and one below, which gives 3 and ends the loop.
    int32_t sides = 0;
    const auto side = [&](const TFloat2d& Apoint) {
        const double line = getLocalValue(Aep, Aip, Apoint.x, false);
        if (Apoint.y > line)
            sides |= 1;
        else if (Apoint.y < line)
            sides |= 2;
    };
    for (int32_t i = 1; i <= maxind() && sides != 3; ++i) {
        side(getItemData(i)->left);
        side(getItemData(i)->right);
    }
    return sides;
}

bool TSonicAnalyzerIntersection::getBound(TBBox2d& bound) const {
    if (!hasData())
        return false;
    bound.init(getItemData(1)->left);
    for (int32_t i = 1; i <= maxind(); ++i) {
        bound.add(getItemData(i)->left);
        bound.add(getItemData(i)->right);
    }
    return true;
}

bool TSonicAnalyzerIntersection::isOver(const TFloat2d& Aep, const TFloat2d& Aip, double Aeps) const {
    const auto over = [&](const TFloat2d& Apoint) {
        return Apoint.y >= getLocalValue(Aep, Aip, Apoint.x, false) + Aeps;
    };
    // Ends beyond the line are measured against its extension. Without segments the answer is
    // true.
    for (int32_t i = 1; i <= maxind(); ++i)
        if (!over(getItemData(i)->left) || !over(getItemData(i)->right))
            return false;
    return true;
}

bool TSonicAnalyzerIntersection::isOverOverlap(const TFloat2d& Aleft, const TFloat2d& Aright,
                                               double Aeps) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TSonicAnalyzerIntersectionData* segment = getItemData(i);
        if (segment->left.x > Aright.x)
            break;
        if (segment->right.x < Aleft.x)
            continue;
        // Both are straight, so the two ends of the overlap decide. With Aeps 0, the line (0, 0)
        // to (10, 10) and the segment (4, 9) to (20, 9) overlap from 4 to 10: 9 passes against 4
        // but fails against 10.
        for (const double t : {std::max(Aleft.x, segment->left.x), std::min(segment->right.x, Aright.x)})
            if (getLocalValue(segment->left, segment->right, t, true) <
                getLocalValue(Aleft, Aright, t, false) + Aeps)
                return false;
    }
    return true;
}

TSonicAnalyzerIntersections::TSonicAnalyzerIntersections(int32_t Aautoinc)
    : TDBAbstract(sizeof(TSonicAnalyzerIntersectionsData), Aautoinc) {}

TSonicAnalyzerIntersections::~TSonicAnalyzerIntersections() {
    // Called here, while virtual calls still reach the resetItem of this class; from the base
    // destructor they no longer would.
    reset();
}

void TSonicAnalyzerIntersections::resetItem(void* Aitem) {
    auto* data = static_cast<TSonicAnalyzerIntersectionsData*>(Aitem);
    delete data->intersections;
    // delete needs the full type, so the header of TIntervals2d is included here; the forward
    // declaration is not enough.
    delete data->intervals;
    data->intersections = nullptr;
    data->intervals = nullptr;
}

void TSonicAnalyzerIntersections::add(std::unique_ptr<TSonicAnalyzerIntersection> Aintersections,
                                      std::unique_ptr<TIntervals2d> Aintervals) {
    const TSonicAnalyzerIntersectionsData data{Aintersections.release(), Aintervals.release(), false};
    addItem(&data);
}

void TSonicAnalyzerIntersections::resetAdded() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->added = false;
}

bool TSonicAnalyzerIntersections::isAddComplete() const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (!getItemData(i)->added)
            return false;
    return true;
}

} // namespace vx
