/*
 * Registers the abstract log interface as a class derived from TTrustee.
 */
#include "core/UProcessLogInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TProcessLogInterface, TTrustee)

} // namespace vx
