#pragma once

// What the exporters of domain objects use of the file writers beside their catalogue
// exports.

#include <vector>

#include "morvex/morvex.h"
#include "morvex/shapes/ShapeGeometry.h"

namespace vx::morvex {

// Writes the points as a group of their own into the XYZ exporter Aexporter; false when it
// is none.
bool exportXYZWriteGroup(MvxRef Aexporter, const std::vector<MvxPoint3>& Apoints);
// Appends one record of the geometry to the open shape writer Awriter; its number, or -1
// when it could not be written.
int32_t shapeWriterAppendGeometry(MvxRef Awriter, const TMvxShapeGeometry& Ageometry);

} // namespace vx::morvex
