#include "scene/objects/UoglCameraInterface.h"

#include <cmath>

#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglCameraInterface, TObject)

void ToglCameraInterface::load(const TXMLTag& Axmltag) {
    // A damaged scale would make every label vanish, turn over or fill the view.
    const double scale = Axmltag.getParamFloat("textscale", 1);
    m_textscale = std::isfinite(scale) && scale > 0 ? scale : 1;
}

void ToglCameraInterface::save(TXMLTag& Axmltag) const {
    if (std::fabs(m_textscale - 1) > EPS)
        Axmltag.setParamFloat("textscale", m_textscale);
}

} // namespace vx
