#pragma once

#include <cstdint>
#include <string>

namespace vx {

class TDBOutlineAbstract;
class TDBPOL;
class TDXFReader;

// Single plan outlines (x, y) from survey and CAD files, as the 3-D imports read them; an
// HLG file gives longitudes as x and latitudes as y.
int32_t importOutline2dTXT(const std::string& Afilename, bool Axy, TDBOutlineAbstract& Aoutline);
int32_t importOutline2dNOI(const std::string& Afilename, TDBOutlineAbstract& Aoutline);
int32_t importOutline2dHLG(const std::string& Afilename, TDBOutlineAbstract& Aoutline);
int32_t importOutline2dDXF(const TDXFReader& Adxf, TDBOutlineAbstract& Aoutline);
int32_t importOutline2dSHP(const std::string& Afilename, TDBOutlineAbstract& Aoutline);
int32_t importOutline2dPOL(const TDBPOL& Apol, TDBOutlineAbstract& Aoutline);

} // namespace vx
