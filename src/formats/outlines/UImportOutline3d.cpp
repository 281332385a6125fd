#include "formats/outlines/UImportOutline3d.h"

#include "formats/outlines/UImportOutlineShared.h"
#include "geometry/UDBOutline3dAbstract.h"

namespace vx {

int32_t importOutline3dTXT(const std::string& Afilename, bool Axy, TDBOutline3dAbstract& Aoutline) {
    return importOutlineTXT(Afilename, Axy, 3, Aoutline);
}

int32_t importOutline3dNOI(const std::string& Afilename, TDBOutline3dAbstract& Aoutline) {
    return importOutlineNOI(Afilename, Aoutline);
}

int32_t importOutline3dDXF(const TDXFReader& Adxf, TDBOutline3dAbstract& Aoutline) {
    return importOutlineDXF(Adxf, Aoutline);
}

int32_t importOutline3dSHP(const std::string& Afilename, TDBOutline3dAbstract& Aoutline) {
    return importOutlineSHP(Afilename, true, Aoutline);
}

int32_t importOutline3dPOL(const TDBPOL& Apol, TDBOutline3dAbstract& Aoutline) {
    return importOutlinePOL(Apol, Aoutline);
}

} // namespace vx
