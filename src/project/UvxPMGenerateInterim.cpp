// The comparison of the height points with a generated terrain is not written yet: it
// writes no error list.

#include "project/UvxPMGenerate.h"

namespace vx {

void TvxPMGenerator::analyze(const TGridInterface&) {}

} // namespace vx
