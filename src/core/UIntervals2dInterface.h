#pragma once

#include <cstdint>

#include "core/UDBSort.h"
#include "core/UUtils2d.h"

namespace vx {

// The start of every item of an interval list: the interval [x = start, y = end]. The
// coordinates subsystem's items continue with their tag.
struct TIntervals2dData {
    TFloat2d interval;
};

// A list of disjoint station intervals sorted by their start. Core holds what the station
// sets use (the items' intervals and the start search); the coordinates subsystem derives
// the list that creates, edits and tags intervals.
class TIntervals2dInterface : public TDBAbstractSortValue<double> {
    VX_CLASS(TIntervals2dInterface)
public:
    const TIntervals2dData* getItemData(int32_t Aind) const {
        return static_cast<const TIntervals2dData*>(getItem(Aind));
    }
    // The first interval starting at Apos, else the last one starting before it; 0 before the
    // first start, SEARCH_ABOVE_LAST after the last start.
    virtual int32_t searchStartIndex(double Apos) const {
        return searchIndexMode(Apos, SEARCH_MODE_FIRST_EQUAL);
    }

protected:
    // AitemSize: the full item, at least the interval.
    TIntervals2dInterface(int32_t AitemSize, int32_t Aautoinc) : TDBAbstractSortValue(AitemSize, Aautoinc) {}
};

} // namespace vx
