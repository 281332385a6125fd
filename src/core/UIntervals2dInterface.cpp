/*
 * Keeps a sorted list of disjoint, tagged intervals and edits, queries, prints and stores it.
 * Items count from 1; addIntervalAt inserts behind the given index, 0 meaning the front, and
 * checks neither order nor overlap. So add first cuts its range out with deleteInterval, while
 * addRight and addLeft clear their own side, and a new interval replaces what it overlaps. The
 * range queries depend on that order: they begin near the range and stop at the first interval
 * starting past it.
 */
#include "core/UIntervals2dInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TIntervals2dInterface, TDBAbstractSort)

// --- TIntervals2dTag -----------------------------------------------------------------------

void TIntervals2dTag::zero() {
    // isEqual compares raw bytes, so bytes that the chosen member does not set must be zero, not
    // leftovers.
    std::memset(&m_data, 0, sizeof m_data);
}

void TIntervals2dTag::init(int32_t Atag) {
    zero();
    m_data.tag = Atag;
}

void TIntervals2dTag::init(TObject* Atagdata) {
    zero();
    m_data.data = Atagdata;
}

void TIntervals2dTag::init(double Atagfloat) {
    zero();
    m_data.tagfloat = Atagfloat;
}

void TIntervals2dTag::init(const TFloat2d& Atagfloat2d) {
    zero();
    m_data.float2d = Atagfloat2d;
}

bool TIntervals2dTag::isEqual(const TIntervals2dTag& Atag) const {
    // A bitwise comparison: as tagfloat, 0.0 and -0.0 differ, though they are equal as numbers.
    return std::memcmp(&m_data, &Atag.m_data, sizeof m_data) == 0;
}

// --- TIntervals2dInterface: editing --------------------------------------------------------

void TIntervals2dInterface::addIntervalAt(int32_t Aind, double Amin, double Amax,
                                          const TIntervals2dTag& Atag) {
    TIntervals2dData item;
    item.interval.init(Amin, Amax);
    item.data = Atag;
    TDBAbstract::addItemAt(Aind, &item);
}

// Goes through the intervals the range meets: one inside it is deleted, one reaching in from the
// left loses its end, one reaching out to the right loses its start, and one spanning it is split.
// Deleting 3 to 5 from [0, 10] leaves [0, 3] and [5, 10]. A range without length changes nothing.
void TIntervals2dInterface::deleteInterval(double Amin, double Amax) {
    if (Amin > Amax)
        std::swap(Amin, Amax);
    if (Amin == Amax || !hasData())
        return;
    int32_t ind = startCandidate(Amin);
    while (ind <= maxind()) {
        TFloat2d& interval = getItemData(ind)->interval;
        if (interval.x > Amax)
            break;
        if (interval.x >= Amin && interval.y <= Amax) {
            deleteItem(ind);
        } else if (interval.x < Amin && interval.y <= Amax) {
            interval.y = std::min(interval.y, Amin);
            ++ind;
        } else if (interval.x >= Amin) {
            interval.x = std::max(interval.x, Amax);
            ++ind;
        } else {
            // Room on both sides: the interval splits around the range.
            const double end = interval.y;
            // End and tag are copied before the item is shortened and the list grows, as the right
            // part needs both.
            const TIntervals2dTag tag = getItemData(ind)->data;
            interval.y = Amin;
            addIntervalAt(ind, Amax, end, tag);
            // Steps over both halves; the right one starts at Amax.
            ind += 2;
        }
    }
}

void TIntervals2dInterface::add(double Amin, double Amax, const TIntervals2dTag& Atag) {
    if (Amin > Amax)
        std::swap(Amin, Amax);
    if (Amin == Amax)
        return;
    // Clearing the range first keeps the list disjoint. Adding 4 to 6 to [0, 10] gives [0, 4], [4,
    // 6] and [6, 10], the outer two with their old tag.
    deleteInterval(Amin, Amax);
    int32_t at;
    // Settling the two outer cases here also keeps SEARCH_ABOVE_LAST, the search's answer past the
    // last start, from becoming an insert position.
    if (!hasData() || Amin < getItemData(1)->interval.x)
        at = 0;
    else if (Amin > getItemData(maxind())->interval.x)
        at = maxind();
    else
        at = searchStartIndex(Amin);
    addIntervalAt(at, Amin, Amax, Atag);
}

void TIntervals2dInterface::add(const TIntervals2dInterface& Aintervals) {
    for (int32_t i = 1; i <= Aintervals.maxind(); ++i) {
        const TIntervals2dData* item = Aintervals.getItemData(i);
        add(item->interval, item->data);
    }
}

void TIntervals2dInterface::init(double Amin, double Amax, const TIntervals2dTag& Atag) {
    clear();
    add(Amin, Amax, Atag);
}

// Makes everything up to Aright one interval. With [0, 5] and [8, 12], Aright = 10 drops the
// first, trims the second to [10, 12] and puts [-1e100, 10] in front.
void TIntervals2dInterface::addRight(double Aright, const TIntervals2dTag& Atag) {
    while (hasData() && getItemData(1)->interval.y <= Aright)
        deleteItem(1);
    if (hasData()) {
        double& start = getItemData(1)->interval.x;
        start = std::max(start, Aright);
    }
    addIntervalAt(0, -1e100, Aright, Atag);
}

// Mirrors addRight: with [0, 5] and [8, 12], Aleft = 10 leaves [0, 5], [8, 10] and [10, 1e100].
void TIntervals2dInterface::addLeft(double Aleft, const TIntervals2dTag& Atag) {
    while (hasData() && getItemData(maxind())->interval.x >= Aleft)
        deleteItem(maxind());
    if (hasData()) {
        double& end = getItemData(maxind())->interval.y;
        end = std::min(end, Aleft);
    }
    addIntervalAt(maxind(), Aleft, 1e100, Atag);
}

void TIntervals2dInterface::deleteIntervals(const TIntervals2dInterface& Aintervals) {
    for (int32_t i = 1; i <= Aintervals.maxind(); ++i)
        deleteInterval(Aintervals.getItemData(i)->interval);
}

void TIntervals2dInterface::cutTo(const TFloat2d& Ainterval) {
    if (!hasData())
        return;
    // Both limits are taken before the first deletion, which can shorten or empty the list. The
    // margin makes the deleted ranges reach past the outermost ends.
    const double min = getMin() - EPS;
    const double max = getMax() + EPS;
    if (Ainterval.x > min)
        deleteInterval(min, Ainterval.x);
    if (Ainterval.y < max)
        deleteInterval(Ainterval.y, max);
}

void TIntervals2dInterface::optimize() {
    // Runs from the back, so a deletion moves only items already handled and chains fold up: [0,
    // 5], [5, 8], [8, 10] with equal tags become [0, 5], [5, 10], then [0, 10].
    for (int32_t i = maxind(); i >= 2; --i) {
        TIntervals2dData* prev = getItemData(i - 1);
        const TIntervals2dData* item = getItemData(i);
        if (item->data.isEqual(prev->data) && item->interval.x < prev->interval.y + EPS) {
            prev->interval.y = item->interval.y;
            deleteItem(i);
        }
    }
}

// --- TIntervals2dInterface: queries --------------------------------------------------------

double TIntervals2dInterface::getMin() const {
    // An empty list gives 0.0, which can also be a real start; hasData tells them apart.
    return hasData() ? getItemData(1)->interval.x : 0.0;
}

double TIntervals2dInterface::getMax() const {
    return hasData() ? getItemData(maxind())->interval.y : 0.0;
}

double TIntervals2dInterface::getDiam(int32_t Aind) const {
    const TFloat2d& interval = getItemData(Aind)->interval;
    return interval.y - interval.x;
}

// Sums the lengths without the gaps: [0, 10] and [20, 30] give 20.
double TIntervals2dInterface::getDiam() const {
    double sum = 0.0;
    for (int32_t i = 1; i <= maxind(); ++i)
        sum += getDiam(i);
    return sum;
}

double TIntervals2dInterface::getDiamTag(double Atagfloat) const {
    double sum = 0.0;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (std::abs(getItemData(i)->data.m_data.tagfloat - Atagfloat) <= EPS)
            sum += getDiam(i);
    return sum;
}

int32_t TIntervals2dInterface::searchStartIndex(double Apos) const {
    // Searches run for every position of a walk: a direct bisection over the starts.
    const int32_t count = maxind();
    if (count == 0)
        return 0;
    // Bisects for the lowest index whose start is not below Apos, count + 1 meaning none. For
    // starts 0, 10 and 20, Apos = 10 gives 2, 15 gives 3 - 1 = 2, -5 gives 0 and 25 gives
    // SEARCH_ABOVE_LAST.
    int32_t lo = 1;
    int32_t hi = count + 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (getItemData(mid)->interval.x < Apos)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The first start at or above Apos.
    const int32_t first = lo;
    if (first <= count && getItemData(first)->interval.x == Apos)
        return first;
    if (first > count)
        return SEARCH_ABOVE_LAST;
    return first - 1;
}

// Finds the first interval that the range from Aposa to Apose meets. With [0, 10] and [20, 30], 12
// to 25 gives 2, while 12 to 18 lies in the gap and gives 0.
int32_t TIntervals2dInterface::searchStartIndex(double Aposa, double Apose) const {
    if (!hasData())
        return 0;
    const TFloat2d& first = getItemData(1)->interval;
    const TFloat2d& last = getItemData(maxind())->interval;
    if (Aposa <= first.x)
        return Apose > first.x ? 1 : 0;
    if (Aposa >= last.x)
        return Aposa < last.y ? maxind() : 0;
    // Aposa now lies strictly between the first and the last start, so ind is a real index and ind
    // + 1 exists.
    const int32_t ind = searchStartIndex(Aposa);
    if (Aposa <= getItemData(ind)->interval.y)
        return ind;
    return Apose > getItemData(ind + 1)->interval.x ? ind + 1 : 0;
}

// One interval must cover Aa to Ab alone; adjoining ones are not joined. With [0, 5] and [5, 10],
// the window 4 to 6 gives 0.
int32_t TIntervals2dInterface::findCovering(double Aa, double Ab) const {
    if (!hasData())
        return 0;
    // Zero-length intervals may share a start with the next one: look past them.
    for (int32_t i = startCandidate(Aa); i <= maxind(); ++i) {
        const TFloat2d& interval = getItemData(i)->interval;
        if (interval.x > Aa)
            break;
        if (interval.y >= Ab)
            return i;
    }
    return 0;
}

int32_t TIntervals2dInterface::search(double Apos) const {
    return findCovering(Apos, Apos);
}

int32_t TIntervals2dInterface::search(double Apos, double Adx) const {
    return findCovering(Apos - Adx, Apos + Adx);
}

bool TIntervals2dInterface::contains(double Apos) const {
    if (!hasData())
        return false;
    // Searching at Apos + EPS also finds an interval starting just right of Apos. The item before
    // is tested too, as it may end just left of Apos.
    const int32_t ind = startCandidate(Apos + EPS);
    for (int32_t i = std::max(ind - 1, 1); i <= ind; ++i) {
        const TFloat2d& interval = getItemData(i)->interval;
        if (interval.x - EPS <= Apos && Apos <= interval.y + EPS)
            return true;
    }
    return false;
}

namespace {

double overlapLength(const TFloat2d& Aa, const TFloat2d& Ab) {
    return std::max(0.0, std::min(Aa.y, Ab.y) - std::max(Aa.x, Ab.x));
}

} // namespace

bool TIntervals2dInterface::contains(const TFloat2d& Arange) const {
    // A point range has no length to cover: ask for the point itself.
    if (Arange.y - Arange.x < EPS)
        return contains(Arange.x);
    // Overlaps add up, so adjoining intervals cover a range together: for 2 to 8, [0, 5] and [5,
    // 10] give 3 + 3 = 6. Overlapping items would count twice, so the list must be disjoint.
    double covered = 0.0;
    for (int32_t i = std::max(startCandidate(Arange.x), 1); i <= maxind(); ++i) {
        const TFloat2d& interval = getItemData(i)->interval;
        if (interval.x > Arange.y)
            break;
        covered += overlapLength(interval, Arange);
    }
    return covered > Arange.y - Arange.x - EPS;
}

bool TIntervals2dInterface::hasOverlap(const TFloat2d& Arange) const {
    for (int32_t i = std::max(startCandidate(Arange.x), 1); i <= maxind(); ++i) {
        const TFloat2d& interval = getItemData(i)->interval;
        if (interval.x > Arange.y)
            break;
        if (overlapLength(interval, Arange) > EPS)
            return true;
    }
    return false;
}

bool TIntervals2dInterface::isDisjunct(double Amin, double Amax) const {
    if (Amin > Amax)
        std::swap(Amin, Amax);
    for (int32_t i = std::max(startCandidate(Amin), 1); i <= maxind(); ++i) {
        const TFloat2d& interval = getItemData(i)->interval;
        if (interval.x > Amax)
            break;
        // A shared border point is enough: 5 to 8 is not disjunct from [0, 5], although hasOverlap
        // reports no overlap there.
        if (interval.y >= Amin)
            return false;
    }
    return true;
}

bool TIntervals2dInterface::isLeft(double Apos) const {
    if (!hasData())
        return false;
    return std::abs(Apos - getItemData(startCandidate(Apos))->interval.x) < EPS;
}

bool TIntervals2dInterface::hasContinuedPrev(int32_t Aind) const {
    return Aind >= 2 && Aind <= maxind() &&
           std::abs(getItemData(Aind)->interval.x - getItemData(Aind - 1)->interval.y) < EPS;
}

bool TIntervals2dInterface::hasContinuedSucc(int32_t Aind) const {
    return Aind >= 1 && Aind < maxind() &&
           std::abs(getItemData(Aind + 1)->interval.x - getItemData(Aind)->interval.y) < EPS;
}

int32_t TIntervals2dInterface::checkIntervallBorderInd(int32_t Aind, double Apos) const {
    const TFloat2d& interval = getItemData(Aind)->interval;
    // The value 1 marks the start and 2 the end: on [10, 20], position 10 gives 1, 20 gives 2 and
    // 15 gives 0. An interval without length gives 3 at its own position.
    int32_t border = 0;
    if (Apos - interval.x < EPS)
        border |= 1;
    if (interval.y - Apos < EPS)
        border |= 2;
    return border;
}

int32_t TIntervals2dInterface::checkIntervallBorder(double Apos) const {
    const int32_t ind = search(Apos);
    return ind > 0 ? checkIntervallBorderInd(ind, Apos) : 0;
}

bool TIntervals2dInterface::check() const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat2d& interval = getItemData(i)->interval;
        // Intervals may touch or have no length; reversed or overlapping ones fail, without any
        // tolerance.
        if (interval.x > interval.y || (i > 1 && interval.x < getItemData(i - 1)->interval.y))
            return false;
    }
    return true;
}

// Compares the stations covered, not the items: tags and splits do not matter, so [0, 10] equals
// [0, 5] with [5, 10]. Both directions are needed, as either list may cover more.
bool TIntervals2dInterface::isEqual(const TIntervals2dInterface& Aintervals) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (!Aintervals.contains(getItemData(i)->interval))
            return false;
    for (int32_t i = 1; i <= Aintervals.maxind(); ++i)
        if (!contains(Aintervals.getItemData(i)->interval))
            return false;
    return true;
}

// --- TIntervals2dInterface: texts and files ------------------------------------------------

namespace {

template <class F>
std::string joinIntervals(const TIntervals2dInterface& Alist, const F& Atext) {
    std::string text;
    for (int32_t i = 1; i <= Alist.maxind(); ++i) {
        if (i > 1)
            text += "; ";
        text += Atext(Alist.getItemData(i)->interval);
    }
    return text;
}

} // namespace

std::string TIntervals2dInterface::getInfo() const {
    return joinIntervals(*this,
                         [](const TFloat2d& Ai) { return floatToStr(Ai.x, 8) + ", " + floatToStr(Ai.y, 8); });
}

std::string TIntervals2dInterface::getStationsInfo() const {
    return joinIntervals(*this, [](const TFloat2d& Ai) { return rangeToStr(Ai); });
}

void TIntervals2dInterface::setStationsInfo(const std::string& Astations) {
    clear();
    // A blank token ends the reading, whether it marks the end of the text or an empty entry in
    // the middle.
    for (int n = 0;; ++n) {
        const std::string token = getToken(Astations, n, ';');
        if (trimView(token).empty())
            break;
        // Split at the " - " between the ends, so that negative stations read back.
        add(strToRange(token), 0);
    }
}

std::string TIntervals2dInterface::getDateTimeInfo() const {
    return joinIntervals(*this, [](const TFloat2d& Ai) { return dateTimeRangeToStrDMY(Ai, 3); });
}

void TIntervals2dInterface::write(TTextOutput& Atopf) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TIntervals2dData* item = getItemData(i);
        std::string line =
            "[" + floatToStr(item->interval.x, 3) + ", " + floatToStr(item->interval.y, 3) + "]";
        if (item->data.m_data.tag > 0)
            line += " " + std::to_string(item->data.m_data.tag);
        Atopf.writeln(line);
    }
}

bool TIntervals2dInterface::write(const std::string& Afilename) const {
    TTextOutputFile out(Afilename, DECODING_CODEPAGE, false, true);
    write(out);
    return out.flush();
}

void TIntervals2dInterface::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TIntervals2dData* item = getItemData(i);
        TXMLTag* child = Axmltag.newChild("d");
        child->setParamFloat2d("interval", item->interval);
        // A tag of 0 is left out; load's default brings it back.
        if (item->data.m_data.tag > 0)
            child->setParamInt("tag", item->data.m_data.tag);
    }
}

// Adds to what the list already holds, and later entries replace earlier ones where they overlap.
// Child indexes start at 0, unlike the list's.
void TIntervals2dInterface::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "d")
            add(child->getParamFloat2d("interval"), child->getParamInt("tag", 0));
    }
}

} // namespace vx
