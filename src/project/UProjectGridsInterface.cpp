/*
 * Registers the abstract interface of grid owners with the class registry.
 */
#include "project/UProjectGridsInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TProjectGridsInterface, TObject)

} // namespace vx
