#pragma once

#include <memory>
#include <string>

#include "geodesy/projections/UProjectionInterface.h"

namespace vx {

class TSystem;

// The projection of the catalogue's plan system Aplansystem (or of the plan system an alias
// of that name stands for), defined on its datum; with AuserLB the central meridian Alh and
// latitude of origin Abh (degrees) replace the projection's defaults. The result is
// returned even when its definition failed (it then reports getValid false). Null, with an
// error in the process log, when the catalogue lacks the plan system or its projection, or
// the projection's type is not one of the projection classes.
std::unique_ptr<TProjectionInterface> createProjection(const std::string& Aplansystem, double Alh, double Abh,
                                                       bool AuserLB);
// The same for a plan system setting: its name, meridian, latitude and whether they apply.
std::unique_ptr<TProjectionInterface> createProjection(const TSystem& Asystem);

} // namespace vx
