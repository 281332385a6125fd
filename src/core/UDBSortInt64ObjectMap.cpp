/*
 * Passes the 64-bit id to object map and its base to the abstract class registration.
 */
#include "core/UDBSortInt64ObjectMap.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBSortInt64ObjectMap, TDBAbstractSortInt64)

} // namespace vx
