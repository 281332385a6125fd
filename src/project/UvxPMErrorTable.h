#pragma once

// The height differences between the points of one height-point source and a terrain grid,
// each with the 1-based index of its point, so that the worst points can be listed first.

#include <cstdint>

#include "core/UDBAbstract.h"

namespace vx {

struct TvxPMErrorTableData {
    double error; // point height minus grid height
    int32_t index;
};
static_assert(sizeof(TvxPMErrorTableData) == 16);

class TvxPMErrorTable : public TDBAbstract {
    VX_CLASS(TvxPMErrorTable)
public:
    explicit TvxPMErrorTable(int32_t Aautoinc = 64);

    TvxPMErrorTableData* getItemData(int32_t Aind) {
        return static_cast<TvxPMErrorTableData*>(getItem(Aind));
    }
    const TvxPMErrorTableData* getItemData(int32_t Aind) const {
        return static_cast<const TvxPMErrorTableData*>(getItem(Aind));
    }
    void add(double Aerror, int32_t Aindex);
    // Larger absolute errors first; equal ones in no defined order.
    void sort();
    // The records whose absolute error is at least AmaxError.
    int32_t getErrorCount(double AmaxError) const;
    // The largest absolute error; 0 for an empty table.
    double getMaxError() const;
};

} // namespace vx
