/*
 * Fills a measured point's record and turns it into clipboard text, and passes a tool's change
 * event to its listener if one is set.
 */
#include "render/UoglMeasurement.h"

#include "core/UStrNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglMeasurementInterface, TTrustee)

void ToglMeasurementDBData::zero() {
    m_projection = {0, 0};
    m_point = {0, 0, 0};
    m_triangle.zero();
    m_station.zero();
    m_tt = 0;
    m_newpoly = m_picking = m_isRealtive = false;
}

void ToglMeasurementDBData::setBasis(const TFloat2d& Aprojection, const TFloat3d& Apoint,
                                     const ToglTriangle& Atriangle) {
    m_projection = Aprojection;
    m_point = Apoint;
    m_triangle = Atriangle;
}

// Leaves m_point as it was and only switches the text to station and value. setBasis does not
// touch the flag, so a reused record stays relative until zero() clears it.
void ToglMeasurementDBData::setRelative(const TInternExternStation& Astation, double Att) {
    m_station = Astation;
    m_tt = Att;
    m_isRealtive = true;
}

std::string ToglMeasurementDBData::getClipboardText() const {
    if (m_isRealtive)
        return m_station.getText() + ", " + floatToStrFixed(m_tt, 3);
    return floatToStrFixed(m_point.x, 3) + ", " + floatToStrFixed(m_point.y, 3) + ", " +
           floatToStrFixed(m_point.z, 3);
}

void ToglMeasurementInterface::measurementEvent() {
    if (m_onMeasurement)
        m_onMeasurement(this);
}

} // namespace vx
