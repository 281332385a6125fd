#include "core/UoglMetadataInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglMetadataInterface, TObject)

} // namespace vx
