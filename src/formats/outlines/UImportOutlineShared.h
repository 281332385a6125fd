#pragma once

#include <cstdint>
#include <string>

#include "core/UUtils3d.h"

namespace vx {

class TDBOutlineAbstract;
class TDBPOL;
class TDXFReader;

// What the plan and the 3-D outline imports share. Each fills the outline it is given,
// which may be a plan or a 3-D one: a 3-D outline takes the heights, a plan one x and y.

// Appends with flag 0.
void addOutlinePoint(TDBOutlineAbstract& Aoutline, const TFloat3d& Ap);
// Rows of coordinate columns: Anumbers (2 or 3) numbers per row, x before y unless Axy is
// false; empty rows are passed over.
int32_t importOutlineTXT(const std::string& Afilename, bool Axy, int Anumbers, TDBOutlineAbstract& Aoutline);
// The edges of a NOI model's basis line, chained.
int32_t importOutlineNOI(const std::string& Afilename, TDBOutlineAbstract& Aoutline);
// The first polyline of the reader that holds points.
int32_t importOutlineDXF(const TDXFReader& Adxf, TDBOutlineAbstract& Aoutline);
// The first line or area of a shape file; A3d chooses the order of the kinds and whether
// plan kinds are taken at all.
int32_t importOutlineSHP(const std::string& Afilename, bool A3d, TDBOutlineAbstract& Aoutline);
// The first polygon of the file that holds points.
int32_t importOutlinePOL(const TDBPOL& Apol, TDBOutlineAbstract& Aoutline);

} // namespace vx
