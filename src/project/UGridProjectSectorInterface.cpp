/*
 * Registers the abstract sector grid class under its parent, the project grid.
 */
#include "project/UGridProjectSectorInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGridProjectSectorInterface, TGridProjectInterface)

} // namespace vx
