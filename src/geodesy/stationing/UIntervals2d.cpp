/*
 * Sorts a curve into value classes kept as tagged station intervals, lists interval borders as
 * stations, and speeds up repeated position lookups. The curve and station methods sit in the base
 * class and walk its items by 1-based index. The derived class keeps the index found last in m_mru
 * and shares it between both searches. Its overrides that edit the list set it to 0 before handing
 * on, and an index that is stale all the same is caught by a check against the interval.
 */
#include "geodesy/stationing/UIntervals2d.h"

#include "core/UDBSortFloat.h"
#include "geodesy/stationing/UDBSortFloat2d.h"

namespace vx {

VX_REGISTER_CLASS(TIntervals2dBase, TIntervals2dInterface)
VX_REGISTER_CLASS(TIntervals2d, TIntervals2dBase)

// --- TIntervals2dBase ----------------------------------------------------------------------

std::unique_ptr<TIntervals2dInterface> TIntervals2dBase::clone() const {
    auto copy = std::make_unique<TIntervals2dBase>(getAutoInc());
    copy->assign(*this);
    return copy;
}

// A curve of n points gives n - 1 intervals, since the last point only ends the one before; fewer
// than two points add none. With limits 2 and 6 a left value of 5 moves lo and hi from 1, 3 to 1,
// 2 and then 2, 2, so the class is 2.
void TIntervals2dBase::addIntervals(const TDBSortFloat2d& Adata, const TDBAbstractSortFloat& Apartition) {
    for (int32_t i = 1; i < Adata.maxind(); ++i) {
        const TFloat2d& left = *Adata.getItemFloat2d(i);
        // The first limit k with k + 1e-8 > value, by bisection over the sorted limits.
        int32_t lo = 1;
        int32_t hi = Apartition.maxind() + 1;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (Apartition.keyAt(mid) + EPS > left.y)
                hi = mid;
            else
                lo = mid + 1;
        }
        add(left.x, Adata.getItemFloat2d(i + 1)->x, lo);
    }
    optimize();
}

void TIntervals2dBase::addToStations(TDBSortFloat& Astations) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        Astations.add(getItemData(i)->interval.x);
        Astations.add(getItemData(i)->interval.y);
    }
}

void TIntervals2dBase::addToStations(TDBSortFloat& Astations, const TFloat2d& Adefb) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        for (double station : getItemData(i)->interval.ind)
            if (Adefb.x <= station && station <= Adefb.y)
                Astations.add(station);
}

// --- TIntervals2d --------------------------------------------------------------------------

std::unique_ptr<TIntervals2dInterface> TIntervals2d::clone() const {
    auto copy = std::make_unique<TIntervals2d>(getAutoInc());
    copy->assign(*this);
    return copy;
}

void TIntervals2d::assign(const TDBAbstract& Asource) {
    m_mru = 0;
    TIntervals2dBase::assign(Asource);
}

void TIntervals2d::clear() {
    m_mru = 0;
    TIntervals2dBase::clear();
}

void TIntervals2d::reset() {
    m_mru = 0;
    TIntervals2dBase::reset();
}

void TIntervals2d::addIntervalAt(int32_t Aind, double Amin, double Amax, const TIntervals2dTag& Atag) {
    m_mru = 0;
    TIntervals2dBase::addIntervalAt(Aind, Amin, Amax, Atag);
}

void TIntervals2d::deleteInterval(double Amin, double Amax) {
    m_mru = 0;
    TIntervals2dBase::deleteInterval(Amin, Amax);
}

// The order is last interval, successor, full search. A miss stores 0, so the next call goes
// straight to Afull. On a border shared by two intervals the remembered one wins, even if Afull
// would name the other.
template <class Contains, class Full>
int32_t TIntervals2d::remembered(const Contains& Acontains, const Full& Afull) const {
    // Other edits (optimize, item deletes) may leave the index stale: it is checked
    // against the interval before it is trusted.
    if (m_mru > 0 && m_mru <= maxind()) {
        if (Acontains(getItemData(m_mru)->interval))
            return m_mru;
        if (m_mru < maxind() && Acontains(getItemData(m_mru + 1)->interval))
            return ++m_mru;
    }
    m_mru = Afull();
    return m_mru;
}

int32_t TIntervals2d::search(double Apos) const {
    return remembered([Apos](const TFloat2d& Ai) { return Ai.x <= Apos && Apos <= Ai.y; },
                      [this, Apos] { return TIntervals2dBase::search(Apos); });
}

int32_t TIntervals2d::search(double Apos, double Adx) const {
    // The whole window must fit into one interval: 5 with 5 fits [0, 10], 5 with 5.1 does not.
    const double a = Apos - Adx;
    const double b = Apos + Adx;
    return remembered([a, b](const TFloat2d& Ai) { return Ai.x <= a && b <= Ai.y; },
                      [this, Apos, Adx] { return TIntervals2dBase::search(Apos, Adx); });
}

} // namespace vx
