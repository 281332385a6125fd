/*
 * Reads one plan outline from a survey or CAD source into an outline the caller supplies and
 * returns an integer result, 0 on success. Most sources go straight on to the shared importers
 * with the plan settings; only the HLG form is parsed here, line by line. The registrations at the
 * end tie file patterns and kinds to the readers, through small adapters where the signatures
 * differ. DXF and POL sources come as reader objects that are already loaded, so they have no
 * entry here.
 */
#include "formats/outlines/UImportOutline2d.h"

#include <exception>

#include "core/UDataStream.h"
#include "core/UParser.h"
#include "core/UResultCodes.h"
#include "formats/UFormatsLoaders.h"
#include "formats/outlines/UImportOutlineShared.h"
#include "geometry/UDBOutlineAbstract.h"
#include "resources/UFormatRegistry.h"

namespace vx {

int32_t importOutline2dTXT(const std::string& Afilename, bool Axy, TDBOutlineAbstract& Aoutline) {
    // With 2 numbers per row a third column is passed over with the rest of the line.
    return importOutlineTXT(Afilename, Axy, 2, Aoutline);
}

int32_t importOutline2dNOI(const std::string& Afilename, TDBOutlineAbstract& Aoutline) {
    return importOutlineNOI(Afilename, Aoutline);
}

int32_t importOutline2dHLG(const std::string& Afilename, TDBOutlineAbstract& Aoutline) {
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        // Longitude and latitude may come in either order; a point is complete once both
        // were given since the last one.
        double longitude = 0.0;
        double latitude = 0.0;
        bool haveLongitude = false;
        bool haveLatitude = false;
        while (!parser.atEnd()) {
            // The key ends at '=' or at a line end, so a line without '=' cannot run into the next
            // one. Searching inside the key also accepts "PointLon " with a blank before the sign.
            const std::string key = parser.getToChars("=\r\n");
            const bool isLongitude = key.find("PointLon") != std::string::npos;
            const bool isLatitude = key.find("PointLat") != std::string::npos;
            if ((isLongitude || isLatitude) && parser.sneakChar() == U'=') {
                parser.skipChar();
                parser.skipSpace();
                const double value = parser.getFloat();
                (isLongitude ? longitude : latitude) = value;
                (isLongitude ? haveLongitude : haveLatitude) = true;
                // PointLat=48.1 followed by PointLon=11.5 adds (11.5, 48.1). Clearing both flags
                // keeps a value from being paired twice; a longitude given again before its
                // latitude replaces the earlier one, and a lone value at the end of the file is
                // dropped.
                if (haveLongitude && haveLatitude) {
                    Aoutline.add(makeFloat2d(longitude, latitude), 0);
                    haveLongitude = haveLatitude = false;
                }
            }
            // Needed for unmatched lines too: for "Name=x=y" it passes over "=x=y", so the next
            // key begins at a line start.
            parser.skiptoChars("\r\n");
            parser.skipChars("\r\n");
        }
    } catch (const std::exception&) {
        // Points added before the exception stay in Aoutline.
        return RESULT_BAD_FORM;
    }
    return file.error();
}

int32_t importOutline2dDXF(const TDXFReader& Adxf, TDBOutlineAbstract& Aoutline) {
    return importOutlineDXF(Adxf, Aoutline);
}

int32_t importOutline2dSHP(const std::string& Afilename, TDBOutlineAbstract& Aoutline) {
    return importOutlineSHP(Afilename, false, Aoutline);
}

int32_t importOutline2dPOL(const TDBPOL& Apol, TDBOutlineAbstract& Aoutline) {
    return importOutlinePOL(Apol, Aoutline);
}

// --- single plan outlines in the format registry -------------------------------------------------

namespace {

// The unnamed flag stands where importOutline2dTXT takes Axy; NOI names its coordinates, so the
// order of columns has no meaning for it.
int32_t readNOI2d(const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
    return importOutline2dNOI(Afilename, outline);
}

int32_t readHLG2d(const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
    return importOutline2dHLG(Afilename, outline);
}

int32_t readSHP2d(const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
    return importOutline2dSHP(Afilename, outline);
}

} // namespace

VX_REGISTER_FORMAT(textRowsOutline2d,
                   {"text rows", "*.txt", TFormatKind::outline2d, nullptr, importOutline2dTXT})
VX_REGISTER_FORMAT(noiOutline2d, {"NOI", "*.noi", TFormatKind::outline2d, isXMLFile, readNOI2d})
VX_REGISTER_FORMAT(noiOutlines2d,
                   {"NOI", "*.noi", TFormatKind::outlines2d, isXMLFile, singleAsList(readNOI2d)})
VX_REGISTER_FORMAT(hlgOutline2d, {"HLG", "*.hlg", TFormatKind::outline2d, nullptr, readHLG2d})
VX_REGISTER_FORMAT(hlgOutlines2d, {"HLG", "*.hlg", TFormatKind::outlines2d, nullptr, singleAsList(readHLG2d)})
VX_REGISTER_FORMAT(shapeOutline2d, {"shape", "*.shp", TFormatKind::outline2d, isShapeFile, readSHP2d})

} // namespace vx
