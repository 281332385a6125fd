#include "core/Udgmtex.h"

#include <cmath>

namespace vx {

namespace {

bool isFinitePoint(const TdgmtexImagePoint& Apoint) {
    return std::isfinite(Apoint.left) && std::isfinite(Apoint.top) && std::isfinite(Apoint.xx) &&
           std::isfinite(Apoint.yy);
}

} // namespace

bool TdgmtexTFWdata::init(const TdgmtexImagePoint& AtopLeft, const TdgmtexImagePoint& AtopRight,
                          const TdgmtexImagePoint& AbottomLeft, const TdgmtexImagePoint& /*AbottomRight*/) {
    // A point that is not a number would make every later corner one, and the image would
    // vanish from the texture without a word.
    if (!isFinitePoint(AtopLeft) || !isFinitePoint(AtopRight) || !isFinitePoint(AbottomLeft))
        return false;
    const double d1 = std::hypot(AtopRight.left - AtopLeft.left, AtopRight.top - AtopLeft.top);
    if (d1 < 1e-8)
        return false;
    xincx = (AtopRight.xx - AtopLeft.xx) / d1;
    xincy = (AtopRight.yy - AtopLeft.yy) / d1;
    const double d2 = std::hypot(AbottomLeft.left - AtopLeft.left, AbottomLeft.top - AtopLeft.top);
    if (d2 < 1e-8)
        return false;
    yincx = (AbottomLeft.xx - AtopLeft.xx) / d2;
    yincy = (AbottomLeft.yy - AtopLeft.yy) / d2;
    xpos = AtopLeft.xx;
    ypos = AtopLeft.yy;
    return isValid();
}

void TdgmtexTFWdata::get(TFloat2d& topLeft, TFloat2d& topRight, TFloat2d& bottomLeft, TFloat2d& bottomRight,
                         const TFloat2d& Azero, int32_t Awidth, int32_t Aheight) const {
    topLeft = makeFloat2d(xpos - Azero.x, ypos - Azero.y);
    const TFloat2d across = makeFloat2d(Awidth * xincx, Awidth * xincy);
    const TFloat2d down = makeFloat2d(Aheight * yincx, Aheight * yincy);
    topRight = makeFloat2d(topLeft.x + across.x, topLeft.y + across.y);
    bottomLeft = makeFloat2d(topLeft.x + down.x, topLeft.y + down.y);
    bottomRight = makeFloat2d(topLeft.x + across.x + down.x, topLeft.y + across.y + down.y);
}

bool TdgmtexTFWdata::isValid() const {
    for (double value : {xincx, xincy, yincx, yincy, xpos, ypos})
        if (!std::isfinite(value))
            return false;
    // The parallelogram one pixel spans; relative to the axes' own lengths, so that a
    // millimetre pixel counts as well as a degree.
    const double area = std::fabs(xincx * yincy - xincy * yincx);
    const double scale = std::hypot(xincx, xincy) * std::hypot(yincx, yincy);
    return scale > 0.0 && std::isfinite(scale) && area > 1e-12 * scale;
}

} // namespace vx
