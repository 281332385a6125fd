/*
 * Copies another outline by taking its base attributes first and then appending its plan points
 * with their flags.
 */
#include "geometry/UDBOutline2dAbstract.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBOutline2dAbstract, TDBOutlineAbstract)

void TDBOutline2dAbstract::copyFrom(const TDBOutlineAbstract& Asource) {
    TDBOutlineAbstract::copyFrom(Asource);
    checkIncDimension(Asource.count());
    for (int32_t i = 1; i <= Asource.count(); ++i)
        add(Asource.item2d(i), Asource.getItemFlagData(i));
}

} // namespace vx
