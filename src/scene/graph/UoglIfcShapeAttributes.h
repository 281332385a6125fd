#pragma once

// The attribute table of an imported shape carried over into IFC: a mesh made from one shape
// of a shape file takes that shape's row of the table as a property set.

#include <memory>
#include <vector>

namespace vx {

class TIfcObject;
class TIfcPropertySet;
class ToglObject;

// One set "GIS" (with a new id) holding a property per column of the shape's row, in column
// order; columns naming a rule's actant are left out. Empty unless the object was made from
// a shape of a data set that is still there.
std::vector<std::unique_ptr<TIfcPropertySet>> shapeAttributesToIfcPropertySets(const ToglObject& Aobject);
// Adds those sets to the IFC object.
void ifcAddShapeAttributes(TIfcObject& AifcObject, const ToglObject& Aobject);

} // namespace vx
