#include "project/UvxPMVertexImportAbstract.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMVertexImportAbstract, TvxPMVertexAbstract)

} // namespace vx
