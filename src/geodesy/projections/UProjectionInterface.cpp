/*
 * Checks that coordinates name a point on the ellipsoid and saves a projection's well-known text,
 * whose body comes from the virtual getMetadata so that derived classes can extend it.
 */
#include "geodesy/projections/UProjectionInterface.h"

#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"

#include <cmath>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TProjectionInterface, TObject)

bool isGeographicPoint(double Abb, double All) {
    // NaN fails both comparisons, so it is refused as infinities are.
    return std::fabs(Abb) <= 90 && std::fabs(All) <= 360;
}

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
