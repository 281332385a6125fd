#pragma once

#include <cstdint>
#include <string>

namespace vx {

class TDBOutline3dAbstract;
class TDBPOL;
class TDXFReader;

// Single 3-D outlines (x, y, z) from survey and CAD files. Each appends to a new, empty
// outline of the caller and takes the first line of a source that holds several, with a
// warning naming the source. Results: 0; 10 a shape file that does not open; 13 a source
// of the wrong form; else the file's error code.
int32_t importOutline3dTXT(const std::string& Afilename, bool Axy, TDBOutline3dAbstract& Aoutline);
int32_t importOutline3dNOI(const std::string& Afilename, TDBOutline3dAbstract& Aoutline);
int32_t importOutline3dDXF(const TDXFReader& Adxf, TDBOutline3dAbstract& Aoutline);
int32_t importOutline3dSHP(const std::string& Afilename, TDBOutline3dAbstract& Aoutline);
int32_t importOutline3dPOL(const TDBPOL& Apol, TDBOutline3dAbstract& Aoutline);

} // namespace vx
