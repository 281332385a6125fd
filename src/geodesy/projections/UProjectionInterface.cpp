#include "geodesy/projections/UProjectionInterface.h"

#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TProjectionInterface, TObject)

void TProjectionInterface::getMetadata(std::string& text) const {
    text = m_epsg;
}

bool TProjectionInterface::writeEPSG(const std::string& Afilename) const {
    std::string body;
    getMetadata(body);
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, false);
    file.write("PROJCS[");
    file.write(body);
    file.write("]");
    return file.flush();
}

} // namespace vx
