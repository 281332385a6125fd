#include "core/UIntervals2dInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TIntervals2dInterface, TDBAbstractSort)

} // namespace vx
