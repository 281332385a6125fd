/*
 * Reads one 3-D outline by handing each kind of source to the importer shared with the plan
 * outlines. What makes the result spatial is the outline type passed on, together with the count
 * of 3 numbers for text rows and the 3-D switch for shape files. The file-based forms are then
 * registered under the 3-D kinds.
 */
#include "formats/outlines/UImportOutline3d.h"

#include "formats/UFormatsLoaders.h"
#include "formats/outlines/UImportOutlineShared.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "resources/UFormatRegistry.h"

namespace vx {

int32_t importOutline3dTXT(const std::string& Afilename, bool Axy, TDBOutline3dAbstract& Aoutline) {
    // The third number of a row becomes the height; Axy swaps only the first two.
    return importOutlineTXT(Afilename, Axy, 3, Aoutline);
}

int32_t importOutline3dNOI(const std::string& Afilename, TDBOutline3dAbstract& Aoutline) {
    return importOutlineNOI(Afilename, Aoutline);
}

int32_t importOutline3dDXF(const TDXFReader& Adxf, TDBOutline3dAbstract& Aoutline) {
    return importOutlineDXF(Adxf, Aoutline);
}

int32_t importOutline3dSHP(const std::string& Afilename, TDBOutline3dAbstract& Aoutline) {
    // With true only the spatial geometries of the file are taken, so a shape file of plan areas
    // gives result 0 and leaves the outline empty.
    return importOutlineSHP(Afilename, true, Aoutline);
}

int32_t importOutline3dPOL(const TDBPOL& Apol, TDBOutline3dAbstract& Aoutline) {
    return importOutlinePOL(Apol, Aoutline);
}

// --- single 3-D outlines in the format registry --------------------------------------------------

namespace {

// Drops the flag that the common reader signature carries, as the file itself labels x, y and z.
int32_t readNOI3d(const std::string& Afilename, bool, TDBOutline3dAbstract& outline) {
    return importOutline3dNOI(Afilename, outline);
}

int32_t readSHP3d(const std::string& Afilename, bool, TDBOutline3dAbstract& outline) {
    return importOutline3dSHP(Afilename, outline);
}

} // namespace

// These readers take a TDBOutline3dAbstract, and single3d adapts them for the registry. The text
// reader needs no adapter of its own because it already has the flag as its second parameter.
VX_REGISTER_FORMAT(textRowsOutline3d,
                   {"text rows", "*.txt", TFormatKind::outline3d, nullptr, single3d(importOutline3dTXT)})
VX_REGISTER_FORMAT(noiOutline3d, {"NOI", "*.noi", TFormatKind::outline3d, isXMLFile, single3d(readNOI3d)})
VX_REGISTER_FORMAT(noiOutlines3d,
                   {"NOI", "*.noi", TFormatKind::outlines3d, isXMLFile, singleAsList(single3d(readNOI3d))})
VX_REGISTER_FORMAT(shapeOutline3d,
                   {"shape", "*.shp", TFormatKind::outline3d, isShapeFile, single3d(readSHP3d)})

} // namespace vx
