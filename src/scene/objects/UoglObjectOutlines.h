#pragma once

#include <cstdint>

#include "core/UUtilsMatrix.h"
#include "geometry/UDBOutlineAbstract.h"

namespace vx {

class ToglObject;
class TDBOutlines;

// The plan footprint of a mesh: the union of each triangle item's triangles projected onto
// the plan, as outlines with the item's number as id (holes reversed), and the plan
// polylines of its line items. Coverage is the length of the footprint's borders, area its
// plan area. The forms with a matrix place the vertices first.

void addFusedOutlines(const ToglObject& Aobject, TDBOutlines& outlines, TDBOutlineClass AoutlineClass);
void addFusedOutlinesTransformed(const ToglObject& Aobject, const TMatrix& Amatrix, TDBOutlines& outlines,
                                 TDBOutlineClass AoutlineClass);
void addLineOutlines(const ToglObject& Aobject, TDBOutlines& outlines, TDBOutlineClass AoutlineClass);
void addLineOutlinesTransformed(const ToglObject& Aobject, const TMatrix& Amatrix, TDBOutlines& outlines,
                                TDBOutlineClass AoutlineClass);
double getFusedCoverage(const ToglObject& Aobject);
double getFusedCoverageTransformed(const ToglObject& Aobject, const TMatrix& Amatrix);
double getFusedArea(const ToglObject& Aobject);
double getFusedAreaTransformed(const ToglObject& Aobject, const TMatrix& Amatrix);

// One item each.
void addItemFusedOutlines(const ToglObject& Aobject, int32_t Aitem, TDBOutlines& outlines,
                          TDBOutlineClass AoutlineClass);
void addItemFusedOutlinesTransformed(const ToglObject& Aobject, int32_t Aitem, const TMatrix& Amatrix,
                                     TDBOutlines& outlines, TDBOutlineClass AoutlineClass);
void addItemLineOutline(const ToglObject& Aobject, int32_t Aitem, TDBOutlines& outlines,
                        TDBOutlineClass AoutlineClass);
void addItemLineOutlineTransformed(const ToglObject& Aobject, int32_t Aitem, const TMatrix& Amatrix,
                                   TDBOutlines& outlines, TDBOutlineClass AoutlineClass);

} // namespace vx
