#include "noise/USonicSection.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "geodesy/stationing/UIntervals2d.h"

namespace vx {

VX_REGISTER_CLASS(TSonicSectionProfile, TDBAbstractSortFloat)
VX_REGISTER_CLASS(TSonicSection, TObject)

namespace {

// Profile points closer than this in t share one t.
constexpr double SAME_T = 1e-8;
// How far an obstacle must lie above the hull to leave it alone.
constexpr double OVER_HULL = 1e-4;

} // namespace

TSonicSectionProfile::TSonicSectionProfile(int32_t Aautoinc)
    : TDBAbstractSortFloat(sizeof(TSonicSectionProfileData), Aautoinc) {
    setAllowdouble(true);
}

double TSonicSectionProfile::getLocalValue(const TFloat2d& Aleft, const TFloat2d& Aright, double At) {
    if (Aright.x - Aleft.x > SAME_T) {
        const double u = (At - Aleft.x) / (Aright.x - Aleft.x);
        return (1 - u) * Aleft.y + u * Aright.y;
    }
    return std::max(Aleft.y, Aright.y);
}

bool TSonicSectionProfile::getValue(double At, double& value) const {
    const int32_t ind = searchIndexMode(At, SEARCH_MODE_LAST_EQUAL);
    if (!checkIndex(ind))
        return false;
    if (ind == maxind()) {
        value = getItemData(ind)->vertex.y;
        return true;
    }
    value = getLocalValue(getItemData(ind)->vertex, getItemData(ind + 1)->vertex, At);
    return true;
}

void TSonicSectionProfile::add(double At, double Az) {
    const TSonicSectionProfileData data{makeFloat2d(At, Az), false};
    addItem(&data);
}

void TSonicSectionProfile::mergePoint(const TFloat2d& Apoint, bool Aover) {
    if (const int32_t near = searchIndexEps(Apoint.x, SAME_T); near > 0) {
        TFloat2d& vertex = getItemData(near)->vertex;
        vertex.y = std::max(vertex.y, Apoint.y);
        return;
    }
    double value = 0.0;
    if (!Aover || !getValue(Apoint.x, value) || value < Apoint.y)
        add(Apoint.x, Apoint.y);
}

void TSonicSectionProfile::add(const TFloat2d& Aleft, const TFloat2d& Aright, bool AleftOver,
                               bool ArightOver) {
    if (Aright.x <= Aleft.x + SAME_T) {
        // One stroke standing upright: its top counts.
        mergePoint(makeFloat2d((Aleft.x + Aright.x) / 2, std::max(Aleft.y, Aright.y)),
                   AleftOver || ArightOver);
        return;
    }
    const int32_t last = searchIndexMode(Aright.x, SEARCH_MODE_LAST_EQUAL);
    for (int32_t i = last == SEARCH_ABOVE_LAST ? maxind() : last; i >= 1; --i) {
        const TFloat2d& vertex = getItemData(i)->vertex;
        if (vertex.x < Aleft.x)
            break;
        if (vertex.y < getLocalValue(Aleft, Aright, vertex.x))
            deleteItem(i);
    }
    mergePoint(Aleft, AleftOver);
    mergePoint(Aright, ArightOver);
}

void TSonicSectionProfile::mul(double Afactorx, double Afactory) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& vertex = getItemData(i)->vertex;
        vertex.x *= Afactorx;
        vertex.y *= Afactory;
    }
}

void TSonicSectionProfile::pan(const TFloat2d& Adelta) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& vertex = getItemData(i)->vertex;
        vertex.x += Adelta.x;
        vertex.y += Adelta.y;
    }
}

void TSonicSectionProfile::markHull(const TFloat2d& Aleft, const TFloat2d& Aright, int32_t AindA,
                                    int32_t AindB) {
    // Ranges still to look at, each with its chord: kept on a stack of our own, since the
    // ground alone may give thousands of vertices.
    struct TRange {
        TFloat2d left, right;
        int32_t a, b;
    };
    std::vector<TRange> ranges{{Aleft, Aright, AindA, AindB}};
    while (!ranges.empty()) {
        const TRange range = ranges.back();
        ranges.pop_back();
        int32_t highest = 0;
        for (int32_t i = range.a; i <= range.b; ++i) {
            const TFloat2d& vertex = getItemData(i)->vertex;
            if (vertex.y > getLocalValue(range.left, range.right, vertex.x) &&
                (highest == 0 || vertex.y > getItemData(highest)->vertex.y))
                highest = i;
        }
        if (highest == 0)
            continue;
        getItemData(highest)->hull = true;
        const TFloat2d top = getItemData(highest)->vertex;
        ranges.push_back({top, range.right, highest + 1, range.b});
        ranges.push_back({range.left, top, range.a, highest - 1});
    }
}

bool TSonicSectionProfile::pruneHull(const TFloat2d& Aep, const TFloat2d& Aip) {
    int32_t previous = 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (!getItemData(i)->hull)
            continue;
        int32_t next = i + 1;
        while (next <= maxind() && !getItemData(next)->hull)
            ++next;
        const TFloat2d& left = previous ? getItemData(previous)->vertex : Aep;
        const TFloat2d& right = next <= maxind() ? getItemData(next)->vertex : Aip;
        const TFloat2d& vertex = getItemData(i)->vertex;
        if (getLocalValue(left, right, vertex.x) > vertex.y) {
            getItemData(i)->hull = false;
            return true;
        }
        previous = i;
    }
    return false;
}

void TSonicSectionProfile::calcHull(const TFloat2d& Aep, const TFloat2d& Aip) {
    m_hasHull = false;
    if (!hasData())
        return;
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->hull = false;
    markHull(Aep, Aip, 1, maxind());
    while (pruneHull(Aep, Aip)) {
    }
    for (int32_t i = 1; i <= maxind() && !m_hasHull; ++i)
        m_hasHull = getItemData(i)->hull;
}

void TSonicSectionProfile::getE(const TFloat2d& Aep, const TFloat2d& Aip, double& ds, double& e,
                                double& dr) const {
    const TFloat2d* first = nullptr;
    const TFloat2d* previous = nullptr;
    e = 0.0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (!getItemData(i)->hull)
            continue;
        const TFloat2d* vertex = &getItemData(i)->vertex;
        if (previous)
            e += getDistance2d(*previous, *vertex);
        else
            first = vertex;
        previous = vertex;
    }
    if (!first) {
        ds = getDistance2d(Aep, Aip);
        dr = 0.0;
        return;
    }
    ds = getDistance2d(Aep, *first);
    dr = getDistance2d(*previous, Aip);
}

bool TSonicSectionProfile::isOverHull(const TFloat2d& Aep, const TFloat2d& Aip,
                                      const TSonicAnalyzerIntersection& Aintersections) const {
    TFloat2d left = Aep;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (!getItemData(i)->hull)
            continue;
        if (!Aintersections.isOverOverlap(left, getItemData(i)->vertex, OVER_HULL))
            return false;
        left = getItemData(i)->vertex;
    }
    return Aintersections.isOverOverlap(left, Aip, OVER_HULL);
}

TSonicSection::TSonicSection() : m_intersections(std::make_unique<TSonicAnalyzerIntersections>(64)) {}

TSonicSection::~TSonicSection() = default;

void TSonicSection::reset(const TFloat2d& Aep, const TFloat2d& Aip, double Atep, double Atip) {
    m_ep = Aep;
    m_ip = Aip;
    m_tt.init(Atep, Atip);
    m_intersections->reset();
}

void TSonicSection::addIntersections(std::unique_ptr<TSonicAnalyzerIntersection> Aintersections,
                                     std::unique_ptr<TIntervals2d> Aintervals) {
    m_intersections->add(std::move(Aintersections), std::move(Aintervals));
}

} // namespace vx
