/*
 * Registers the abstract tile class with TObject as its parent.
 */
#include "project/UGridObjectInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGridObjectInterface, TObject)

} // namespace vx
