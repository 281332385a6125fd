#include "noise/USonicSceneNodeInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicSceneNodeInterface, ToglSceneNode)

} // namespace vx
