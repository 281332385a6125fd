/*
 * Keeps the settings a scene is drawn with and supplies their defaults, copies and derived values.
 * The sun is stored as two angles in radians and turned into a direction on request. A black
 * background is likewise resolved on request, so the stored colour stays black.
 */
#include "scene/objects/types/UoglSetup.h"

#include <numbers>

#include "core/UInterfaceBackground.h"
#include "core/USun.h"
#include "scene/objects/types/UoglSun.h"

namespace vx {

VX_REGISTER_CLASS(ToglSetup, TObject)

namespace {

// 60 degrees azimuth, 65 degrees elevation.
const TFloat2d DEFAULT_SUN{std::numbers::pi / 3, 1.1344640137963142};

} // namespace

ToglSetup::ToglSetup() {
    // During construction this runs the reset of this class, even when a derived class overrides
    // it.
    reset();
}

void ToglSetup::reset() {
    m_drawmode = DRAW_FILLED;
    setSunW(DEFAULT_SUN);
    setLight(1.0, 1.0);
    ToglColor black;
    black.zero(0);
    setBackgroundColor(black);
    m_ks = false;
    m_northarrow = true;
    m_logo = true;
}

void ToglSetup::assign(const ToglSetup& Asource) {
    m_drawmode = Asource.m_drawmode;
    m_sunW = Asource.m_sunW;
    m_shininess = Asource.m_shininess;
    m_brightness = Asource.m_brightness;
    m_colorbgrnd = Asource.m_colorbgrnd;
    m_visibles = Asource.m_visibles;
    m_visibles_ext = Asource.m_visibles_ext;
    m_application = Asource.m_application;
}

std::unique_ptr<ToglSetup> ToglSetup::clone() const {
    // The copy is a plain ToglSetup; a derived class has to override clone to keep its own type.
    std::unique_ptr<ToglSetup> copy = create();
    copy->assign(*this);
    return copy;
}

void ToglSetup::setLight(double Ashininess, double Abrightness) {
    m_shininess = Ashininess;
    m_brightness = Abrightness;
}

void ToglSetup::setBackgroundColor(const ToglColor& Acolorbgrnd) {
    m_colorbgrnd = Acolorbgrnd;
}

ToglColor ToglSetup::getColorbgrndGeneric() const {
    // A red of 0.0005 still counts as black, 0.002 does not.
    if (!m_colorbgrnd.isBlack(0.001))
        return m_colorbgrnd;
    ToglColor color;
    color.initi(getInterfaceBackground(), true);
    return color;
}

TFloat3d ToglSetup::getSun() const {
    return getSunDirection(m_sunW, 1);
}

void ToglSetup::setSun(const ToglSun& Asun) {
    // The angles are taken once; later changes to Asun have no effect here.
    setSunW(Asun.getSunW());
}

} // namespace vx
