#include "core/UKMInterface.h"

namespace vx {

VX_REGISTER_CLASS(TKMInterface, TObject)

int32_t TKMInterface::get2dK(double /*Astation*/, double /*Att*/, TFloat2d& /*Aposition*/) {
    return -1;
}

} // namespace vx
