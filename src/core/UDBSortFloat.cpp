/*
 * Keeps doubles in a sorted array and treats them as positions along a line: tolerant and nearest
 * look-ups, cutting, merging, thinning and halving of segments. Key bounds become 1-based indices
 * through searchIndexMode, whose answer can also be 0 or SEARCH_ABOVE_LAST, so results are clamped
 * or tested before an item is touched. The abstract class moves items of any size as raw bytes,
 * while TDBSortFloat holds bare doubles and adds the ways to fill and refine the set. The searches
 * rely on ascending order, so code that inserts directly through TDBAbstract has to choose the
 * right position itself.
 */
#include "core/UDBSortFloat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UIntervals2dInterface.h"
#include "core/UKMInterface.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortFloat, TDBAbstractSort)
VX_REGISTER_CLASS(TDBSortFloat, TDBAbstractSortFloat)

namespace {

// Search results clamped into 1..count (1 for 0 and below, the count above it).
int32_t clampIndex(const TDBAbstract& Aarray, int32_t Aind) {
    if (Aind <= 0)
        return 1;
    return std::min(Aind, Aarray.maxind());
}

} // namespace

// --- TDBAbstractSortFloat ------------------------------------------------------------------

void TDBAbstractSortFloat::setItemId(int32_t Aind, double Aid) {
    // Overwrites the key in place without moving the item, so the new key must still fit between
    // its neighbours or later searches go wrong.
    std::memcpy(const_cast<void*>(getItemKey(getItem(Aind))), &Aid, sizeof Aid);
}

// An empty set gives an inverted range (minimum above maximum), so merging it into another range
// by min and max leaves the other one unchanged.
TFloat2d TDBAbstractSortFloat::rangeId() const {
    TFloat2d range;
    if (hasData())
        range.init(keyAt(1), keyAt(maxind()));
    else
        range.init(1e100, -1e100);
    return range;
}

// The items on both sides of Akey. Outside the keys a missing side falls back to the first or last
// index, so the result is only usable on a set that has data; the callers check that first.
TIndex2d TDBAbstractSortFloat::neighbours(double Akey) const {
    TIndex2d ind;
    ind.init(searchIndexMode(Akey, SEARCH_MODE_LAST_EQUAL), searchIndexMode(Akey, SEARCH_MODE_AFTER_EQUAL));
    if (!checkIndex(ind.a))
        ind.a = 1;
    if (!checkIndex(ind.b))
        ind.b = maxind();
    return ind;
}

// Takes the nearer neighbour, the lower one on a tie, and accepts it only when its distance is
// strictly below Aeps. With Aeps 0 even an exact match therefore yields 0.
int32_t TDBAbstractSortFloat::searchIndexEps(double Akey, double Aeps) const {
    if (!hasData())
        return 0;
    const TIndex2d ind = neighbours(Akey);
    const double toLower = std::abs(Akey - keyAt(ind.a));
    const double toUpper = std::abs(keyAt(ind.b) - Akey);
    if (toLower > toUpper)
        return toUpper < Aeps ? ind.b : 0;
    return toLower < Aeps ? ind.a : 0;
}

int32_t TDBAbstractSortFloat::findIndex(double Akey) const {
    if (!hasData())
        return 0;
    const TIndex2d ind = neighbours(Akey);
    return std::abs(Akey - keyAt(ind.a)) > std::abs(keyAt(ind.b) - Akey) ? ind.b : ind.a;
}

// Returns the index of a present key closer than Aeps, trying the lower neighbour first, else
// inserts the item. With keys 10 and 20 and Aeps 0.5, 10.3 returns 1, 19.7 returns 2, and 15 goes
// in behind item 1. The position is already known from the search, so the insertion bypasses the
// sorted addItem.
int32_t TDBAbstractSortFloat::addItemEps(const void* Aitem, double Aeps) {
    const double key = loadKey(getItemKey(Aitem));
    const int32_t p = searchIndexMode(key, SEARCH_MODE_LAST_EQUAL);
    if (!checkIndex(p)) {
        if (!hasData())
            return TDBAbstract::addItemAt(0, Aitem);
        if (std::abs(key - keyAt(1)) < Aeps)
            return 1;
    } else if (key < keyAt(p) + Aeps) {
        return p;
    }
    const int32_t q = p + 1;
    if (checkIndex(q))
        return keyAt(q) < key + Aeps ? q : TDBAbstract::addItemAt(p, Aitem);
    // No upper neighbour exists here, so the key is not below the last one and appending keeps the
    // order.
    return key < keyAt(maxind()) + Aeps ? maxind() : TDBAbstract::addItem(Aitem);
}

// Indices of the keys inside the range. With keys 0, 10, 20 the range 5..15 gives 2..2, while
// 12..18 holds no key and gives the inverted pair 3..2. A range wholly outside is clamped to the
// end item, so true only means that both indices exist; callers still have to compare a with b.
bool TDBAbstractSortFloat::getIndex2d(double Amin, double Amax, TIndex2d& Aind) const {
    Aind.init(clampIndex(*this, searchIndexMode(Amin, SEARCH_MODE_LAST_EQUAL_OR_NEXT)),
              clampIndex(*this, searchIndexMode(Amax, SEARCH_MODE_FIRST_EQUAL)));
    return checkIndex(Aind.a) && checkIndex(Aind.b);
}

// Widens outwards where getIndex2d narrows inwards: with keys 0, 10, 20 the range 12..18 gives
// 2..3, the keys that enclose it.
bool TDBAbstractSortFloat::getOverlapedIndex2d(double Amin, double Amax, TIndex2d& Aind) const {
    Aind.init(clampIndex(*this, searchIndexMode(Amin, SEARCH_MODE_LAST_EQUAL)),
              clampIndex(*this, searchIndexMode(Amax, SEARCH_MODE_FIRST_NOT_SMALLER)));
    return checkIndex(Aind.a) && checkIndex(Aind.b);
}

// False only when the set is empty or the range misses it entirely. A range inside a gap, such as
// 2..3 between keys 1 and 5, finds a = 2 and b = 1, deletes nothing and still returns true.
bool TDBAbstractSortFloat::deleteRange(double Amin, double Amax) {
    if (!hasData() || Amax < keyAt(1) || Amin > keyAt(maxind()))
        return false;
    const int32_t a = clampIndex(*this, searchIndexMode(Amin, SEARCH_MODE_FIRST_NOT_SMALLER));
    const int32_t b = clampIndex(*this, searchIndexMode(Amax, SEARCH_MODE_LAST_EQUAL));
    if (b >= a)
        deleteItems(a, b);
    return true;
}

double TDBAbstractSortFloat::getLength() const {
    return hasData() ? keyAt(maxind()) - keyAt(1) : 0.0;
}

// Segment Aind runs from item Aind to the next, so the last item starts none and gives 0. The
// first check also stops SEARCH_ABOVE_LAST before 1 is added to it.
double TDBAbstractSortFloat::getSegmentLength(int32_t Aind) const {
    if (!checkIndex(Aind) || !checkIndex(Aind + 1))
        return 0.0;
    return keyAt(Aind + 1) - keyAt(Aind);
}

// Measures the segment that contains Akey or starts at it. Among equal keys the search takes the
// first, so a doubled key gives length 0.
double TDBAbstractSortFloat::getSegmentLength(double Akey) const {
    return getSegmentLength(searchIndexMode(Akey, SEARCH_MODE_FIRST_EQUAL));
}

double TDBAbstractSortFloat::getSegmentMiddle(int32_t Aind) const {
    if (!checkIndex(Aind) || !checkIndex(Aind + 1))
        return 0.0;
    return (keyAt(Aind) + keyAt(Aind + 1)) * 0.5;
}

double TDBAbstractSortFloat::getSegmentMiddle(double Akey) const {
    return getSegmentMiddle(searchIndexMode(Akey, SEARCH_MODE_FIRST_EQUAL));
}

void TDBAbstractSortFloat::cutToRange(double ArangeMin, double ArangeMax) {
    cutTo(ArangeMin, ArangeMax, false);
}

void TDBAbstractSortFloat::cutToRangeOverlaped(double ArangeMin, double ArangeMax) {
    cutTo(ArangeMin, ArangeMax, true);
}

void TDBAbstractSortFloat::cutTo(double ArangeMin, double ArangeMax, bool Aoverlaped) {
    if (!hasData())
        return;
    if (ArangeMax < keyAt(1) || ArangeMin > keyAt(maxind())) {
        reset();
        return;
    }
    TIndex2d ind;
    if (Aoverlaped)
        getOverlapedIndex2d(ArangeMin, ArangeMax, ind);
    else
        getIndex2d(ArangeMin, ArangeMax, ind);
    // The range lies in a gap between two keys; the set stays as it is.
    if (ind.b < ind.a)
        return;
    // Released outside the kept range, then the kept items move to the front of an exactly
    // fitting block.
    for (int32_t i = 1; i < ind.a; ++i)
        resetItem(getItem(i));
    for (int32_t i = ind.b + 1; i <= maxind(); ++i)
        resetItem(getItem(i));
    const int32_t count = ind.b - ind.a + 1;
    // Source and target may overlap, hence memmove. For 3..5 of 8 items, items 1, 2 and 6 to 8
    // have been released and the three kept ones land at 1..3, taking whatever they own with them.
    std::memmove(getItem(1), getItem(ind.a), static_cast<size_t>(count) * static_cast<size_t>(m_itemSize));
    setMaxind(count);
    setDimension(count);
}

// Replaces the stretch a..b of this set by all items of Adata. With 10 items, a = 4, b = 6 and 5
// new ones, 3 are replaced, the tail of 4 moves from index 7 to 9, and the count becomes 12.
void TDBAbstractSortFloat::insert(const TDBAbstractSortFloat& Adata) {
    // Items are copied as raw bytes: a set with another item layout cannot be taken over.
    if (!Adata.hasData() || &Adata == this || Adata.getItemSize() != m_itemSize)
        return;
    const int32_t count = maxind();
    int32_t a = searchIndexMode(Adata.keyAt(1), SEARCH_MODE_FIRST_NOT_SMALLER);
    a = a <= 0 ? 1 : std::min(a, count + 1);
    int32_t b = searchIndexMode(Adata.keyAt(Adata.maxind()), 4);
    b = b <= 0 ? 0 : std::min(b, count);
    for (int32_t i = a; i <= b; ++i)
        resetItem(getItem(i));
    const int32_t replaced = std::max(b - a + 1, 0);
    const int32_t added = Adata.maxind();
    // When nothing is replaced, b lies below a and the tail begins at a itself.
    const int32_t tail = count - std::max(b, a - 1);
    // The room must exist before the tail moves, because its target can lie beyond the present
    // count. The item addresses are taken only after this call, as growing may relocate the block.
    checkDimension(count - replaced + added);
    const auto itemSize = static_cast<size_t>(m_itemSize);
    std::memmove(getItem(a + added), getItem(a + replaced), static_cast<size_t>(tail) * itemSize);
    std::memcpy(getItem(a), Adata.getItem(1), static_cast<size_t>(added) * itemSize);
    setMaxind(count - replaced + added);
}

// --- TDBSortFloat --------------------------------------------------------------------------

TDBSortFloat::TDBSortFloat(int32_t Aautoinc) : TDBAbstractSortFloat(sizeof(double), Aautoinc) {}

std::unique_ptr<TDBSortFloat> TDBSortFloat::clone() const {
    auto copy = std::make_unique<TDBSortFloat>(64);
    copy->assign(*this);
    return copy;
}

// Makes both borders stations before cutting. Keys 0 and 10 cut to 3..7 thus become 3 and 7, where
// the base class alone would find no key in the gap and change nothing.
void TDBSortFloat::cutToRange(double ArangeMin, double ArangeMax) {
    addEps(ArangeMin, EPS);
    addEps(ArangeMax, EPS);
    TDBAbstractSortFloat::cutToRange(ArangeMin, ArangeMax);
}

void TDBSortFloat::add(const TDBAbstractSortFloat& Adb) {
    add(Adb, 1, Adb.maxind());
}

void TDBSortFloat::add(const TDBAbstractSortFloat& Adb, int32_t AindA, int32_t AindB) {
    // The bounds are taken once: Adb may be this set.
    const int32_t last = std::min(AindB, Adb.maxind());
    checkIncDimension(Adb.maxind());
    for (int32_t i = std::max(AindA, 1); i <= last; ++i)
        add(Adb.getItemId(i));
}

// Unlike getIndex2d, a range outside Adb is not pulled onto its end item: for keys 0, 10, 20 the
// range 30..40 leaves a above b, and the loops of the callers then add nothing.
TIndex2d TDBSortFloat::rangeOf(const TDBAbstractSortFloat& Adb, const TFloat2d& Adefb) const {
    TIndex2d ind;
    ind.init(std::max(Adb.searchIndexMode(Adefb.x, SEARCH_MODE_LAST_EQUAL_OR_NEXT), 1),
             std::min(Adb.searchIndexMode(Adefb.y, SEARCH_MODE_FIRST_EQUAL), Adb.maxind()));
    return ind;
}

void TDBSortFloat::add(const TDBAbstractSortFloat& Adb, const TFloat2d& Adefb) {
    const TIndex2d ind = rangeOf(Adb, Adefb);
    add(Adb, ind.a, ind.b);
}

// The distance is measured from the last key taken, not from the preceding one, and must exceed
// AminStep. From 0, 1, 2, 3, 4, 5 with step 2 only 0 and 3 are added; the last key gets no special
// treatment.
void TDBSortFloat::addThinned(const TDBAbstractSortFloat& Adb, int32_t AindA, int32_t AindB,
                              double AminStep) {
    const int32_t first = std::max(AindA, 1);
    const int32_t last = std::min(AindB, Adb.maxind());
    if (first > last)
        return;
    checkIncDimension(last - first + 1);
    double added = Adb.getItemId(first);
    add(added);
    for (int32_t i = first + 1; i <= last; ++i) {
        const double key = Adb.getItemId(i);
        if (key > added + AminStep) {
            add(key);
            added = key;
        }
    }
}

void TDBSortFloat::add(const TDBAbstractSortFloat& Adb, double AminStep) {
    addThinned(Adb, 1, Adb.maxind(), AminStep);
}

void TDBSortFloat::add(const TDBAbstractSortFloat& Adb, int32_t AindA, int32_t AindB, double AminStep) {
    addThinned(Adb, AindA, AindB, AminStep);
}

void TDBSortFloat::add(const TDBAbstractSortFloat& Adb, const TFloat2d& Adefb, double AminStep) {
    const TIndex2d ind = rangeOf(Adb, Adefb);
    addThinned(Adb, ind.a, ind.b, AminStep);
}

void TDBSortFloat::add(std::span<const TDBAbstractSortFloat* const> Adbs) {
    for (const TDBAbstractSortFloat* db : Adbs)
        if (db)
            add(*db);
}

// The start is added in any case; Aborders concerns only the end. The range 0..10 with step 3
// gives 0, 3, 6, 9 and, with borders, 10. The EPS test avoids a near-duplicate when the steps
// already reach the end.
void TDBSortFloat::add(const TFloat2d& Adefb, double Astep, bool Aborders) {
    add(Adefb.x);
    double last = Adefb.x;
    if (Astep > 0.0) {
        const double steps = std::trunc((Adefb.y - Adefb.x) / Astep);
        // Each station from the start, so that rounding does not add up along the range.
        for (double i = 1; i <= steps; ++i) {
            last = Adefb.x + i * Astep;
            add(last);
        }
    }
    if (Aborders && Adefb.y - last > EPS)
        add(Adefb.y);
}

// Acount is the number of equal parts, so Acount + 1 stations result: 0..10 with 4 gives 0, 2.5,
// 5, 7.5, 10.
void TDBSortFloat::add(const TFloat2d& Adefb, int32_t Acount) {
    if (Acount < 1) {
        add(Adefb.x);
        return;
    }
    for (int32_t i = 0; i <= Acount; ++i)
        add(Adefb.x + (Adefb.y - Adefb.x) * i / Acount);
}

// Adds the multiples of AgridStep rather than steps counted from the start: 7..20 with step 5
// gives 10 and 15. A multiple equal to the upper bound is left to Aborders.
void TDBSortFloat::addInGrid(const TFloat2d& Adefb, double AgridStep, bool Aborders) {
    if (Aborders)
        add(Adefb.x);
    if (AgridStep > 0.0) {
        double k = std::floor(Adefb.x / AgridStep);
        // Moves on to the next multiple unless this one is within EPS of the start, so rounding
        // does not lose a start that lies on the grid.
        if (k * AgridStep <= Adefb.x - EPS)
            k += 1;
        for (; k * AgridStep < Adefb.y; ++k)
            add(k * AgridStep);
    }
    if (Aborders)
        add(Adefb.y);
}

// Takes the stations strictly between Amin and Amax and stores them relative to Amin: from 0, 10,
// 20, 30 with bounds 10 and 30 only 20 qualifies, and it is added as 10.
void TDBSortFloat::addOpenLocalEps(const TDBAbstractSortFloat& Adb, double Amin, double Amax) {
    if (!Adb.hasData() || Amax <= Adb.getItemId(1) || Amin >= Adb.getItemId(Adb.maxind()))
        return;
    const int32_t first = std::max(Adb.searchIndexMode(Amin, SEARCH_MODE_AFTER_EQUAL), 1);
    const int32_t last = std::min(Adb.searchIndexMode(Amax, SEARCH_MODE_BEFORE_EQUAL), Adb.maxind());
    for (int32_t i = first; i <= last; ++i)
        addEps(Adb.getItemId(i) - Amin, EPS);
}

// The stations here are relative to Amin, so each interval is shifted by it. With stations 0, 5,
// 10, 15 and Amin 100, the interval 104..111 becomes 4..11 and removes 5 and 10.
void TDBSortFloat::minusLocal(const TIntervals2dInterface& Aintervals, double Amin, double Amax) {
    if (!hasData() || !Aintervals.hasData())
        return;
    // Start at the last interval starting at or before the first station: it may reach into
    // the set, also when it is the last interval of all.
    int32_t j = Aintervals.searchStartIndex(keyAt(1) + Amin);
    if (j == 0)
        j = 1;
    else if (j == SEARCH_ABOVE_LAST)
        j = Aintervals.maxind();
    for (; Aintervals.checkIndex(j) && Aintervals.getItemData(j)->interval.x - Amin <= Amax; ++j) {
        const TFloat2d& interval = Aintervals.getItemData(j)->interval;
        TIndex2d ind;
        if (!getIndex2d(interval.x - Amin, interval.y - Amin, ind))
            continue;
        // The first and last stations stay. This also cancels the end index that getIndex2d
        // reports for an interval wholly outside the set.
        const int32_t a = std::max(ind.a, 2);
        const int32_t b = std::min(ind.b, maxind() - 1);
        if (b >= a)
            deleteItems(a, b);
    }
}

// The next station strictly after Astation. Past the end it returns Astation itself, or the last
// station with Atrim: for stations 0 and 10, 12 gives 12 or 10.
double TDBSortFloat::getNext(double Astation, bool Atrim) const {
    const int32_t ind = searchIndexMode(Astation, SEARCH_MODE_AFTER_EQUAL);
    if (checkIndex(ind))
        return keyAt(ind);
    return Atrim && hasData() ? keyAt(maxind()) : Astation;
}

double TDBSortFloat::getPrev(double Astation, bool Atrim) const {
    const int32_t ind = searchIndexMode(Astation, SEARCH_MODE_BEFORE_EQUAL);
    if (checkIndex(ind))
        return keyAt(ind);
    return Atrim && hasData() ? keyAt(1) : Astation;
}

// Halves from the back until no segment exceeds Amaxds: 0 and 10 with limit 3 become 0, 2.5, 5,
// 7.5, 10. After an insertion i moves to the new middle, so the upper half is examined first and
// the lower half on the way down.
void TDBSortFloat::densify(double Amaxds) {
    // A limit that is not positive would halve forever.
    if (!(Amaxds > 0.0))
        return;
    int32_t i = maxind() - 1;
    while (i >= 1) {
        const double from = keyAt(i);
        const double to = keyAt(i + 1);
        const double middle = (from + to) * 0.5;
        // A segment too short to hold a distinct middle cannot be halved.
        if (to - from > Amaxds && middle > from && middle < to) {
            // The middle lies strictly between its neighbours, so inserting it behind item i keeps
            // the order without a search.
            TDBAbstract::addItemAt(i, &middle);
            ++i;
        } else {
            --i;
        }
    }
}

// Halves only the part of each segment inside the range and does not add the borders. Stations 0
// and 10 with range 4..10 and limit 2 become 0, 5.5, 7, 8.5, 10.
void TDBSortFloat::densify(const TFloat2d& Adefb, double Amaxds) {
    if (!(Amaxds > 0.0))
        return;
    int32_t i = std::max(searchIndexMode(Adefb.x, SEARCH_MODE_LAST_EQUAL), 1);
    while (i < maxind()) {
        const double from = keyAt(i);
        if (from >= Adefb.y)
            break;
        const double lo = std::max(from, Adefb.x);
        const double hi = std::min(keyAt(i + 1), Adefb.y);
        const double middle = (lo + hi) * 0.5;
        // A part too short to hold a distinct middle cannot be halved (with allowdouble the
        // middle would be added again and again).
        if (hi - lo > Amaxds && middle > lo && middle < hi) {
            add(middle);
            // The index stays, because the new station has shortened the segment that starts at i
            // and it must be measured again.
            continue;
        }
        ++i;
    }
}

// Deletes the middle one of three successive stations when their points lie almost in a line,
// repeating until a pass deletes nothing. The first and last stations are never the middle one, so
// they remain. A point that Akm cannot supply ends the current pass.
void TDBSortFloat::linelate(TKMInterface& Akm, double AtinyAlpha) {
    bool deleted = true;
    while (deleted) {
        deleted = false;
        for (int32_t i = maxind() - 2; i >= 1;) {
            TFloat2d a, b, c;
            if (Akm.get2dK(keyAt(i), 0.0, a) < 1 || Akm.get2dK(keyAt(i + 1), 0.0, b) < 1 ||
                Akm.get2dK(keyAt(i + 2), 0.0, c) < 1)
                break;
            if (std::numbers::pi - getAngle2d(a, b, c) < AtinyAlpha) {
                deleteItem(i + 1);
                deleted = true;
                // Skips the triple whose middle has just got a new neighbour; the deletion forces
                // another pass, which looks at it again.
                i -= 2;
            } else {
                --i;
            }
        }
    }
}

// Deletes the later station of each pair closer than Aminds, so the first always stays but the
// last may go. Each is compared with its direct predecessor, even one deleted next: 0, 1, 2, 3
// with 1.5 leaves only 0. Going backwards keeps the indices still to be visited valid.
void TDBSortFloat::clear(double Aminds) {
    for (int32_t i = maxind(); i >= 2; --i)
        if (keyAt(i) - keyAt(i - 1) < Aminds)
            deleteItem(i);
}

bool TDBSortFloat::dump(const std::string& Afilename) const {
    TTextOutputFile output(Afilename, DECODING_CODEPAGE, false, false);
    for (int32_t i = 1; i <= maxind(); ++i)
        output.writeln(floatToStr(keyAt(i), 8));
    return output.close();
}

} // namespace vx
