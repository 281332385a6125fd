/*
 * Stores signed errors with their point indexes as raw records in the base class, and works on
 * absolute values when it sorts, counts and looks for the maximum.
 */
#include "project/UvxPMErrorTable.h"

#include <cmath>

namespace vx {

VX_REGISTER_CLASS(TvxPMErrorTable, TDBAbstract)

TvxPMErrorTable::TvxPMErrorTable(int32_t Aautoinc) : TDBAbstract(sizeof(TvxPMErrorTableData), Aautoinc) {}

void TvxPMErrorTable::add(double Aerror, int32_t Aindex) {
    const TvxPMErrorTableData item{Aerror, Aindex};
    addItem(&item);
}

void TvxPMErrorTable::sort() {
    // The sort is ascending in the order given: "before" means the larger absolute error.
    TDBAbstract::sort([](const void* Aa, const void* Ab) {
        return std::abs(static_cast<const TvxPMErrorTableData*>(Aa)->error) >
               std::abs(static_cast<const TvxPMErrorTableData*>(Ab)->error);
    });
}

int32_t TvxPMErrorTable::getErrorCount(double AmaxError) const {
    int32_t count = 0;
    // Goes through the whole table, so the count does not depend on sort() having run.
    for (int32_t i = 1; i <= maxind(); ++i)
        if (std::abs(getItemData(i)->error) >= AmaxError)
            ++count;
    return count;
}

double TvxPMErrorTable::getMaxError() const {
    // No absolute value lies below 0, so this start also serves as the result for an empty table.
    double largest = 0.0;
    for (int32_t i = 1; i <= maxind(); ++i)
        largest = std::max(largest, std::abs(getItemData(i)->error));
    return largest;
}

} // namespace vx
