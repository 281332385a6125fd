/*
 * Finds the station of one axis that matches a station of another. The shorter call and the range
 * call lead to the six-argument relTorel, which turns an external source station internal if
 * asked, then either passes station and offset through or starts the search in mode m_mode.
 */
#include "geodesy/stationing/UKMConvert.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TKMConvertInterface, TObject)
VX_REGISTER_CLASS(TKMConvert, TKMConvertInterface)

bool TKMConvertInterface::relTorel(TKMInterface* AkmSource, TKMInterface& AkmTarget, double AstationSource,
                                   double& AstationTarget) {
    double t = 0.0;
    return relTorel(AkmSource, AkmTarget, AstationSource, 0.0, AstationTarget, t);
}

bool TKMConvertInterface::relTorelDefB(TKMInterface* AkmSource, TKMInterface& AkmTarget,
                                       const TFloat2d& AstationSource, TFloat2d& AstationTarget) {
    // When the second end fails, AstationTarget.x has already been written.
    return relTorel(AkmSource, AkmTarget, AstationSource.x, AstationTarget.x) &&
           relTorel(AkmSource, AkmTarget, AstationSource.y, AstationTarget.y);
}

bool TKMConvert::canConvert(const TKMInterface* AkmSource, const TKMInterface&) const {
    return AkmSource != nullptr;
}

bool TKMConvert::relTorel(TKMInterface* AkmSource, TKMInterface& AkmTarget, double AstationSource,
                          double AtTarget, double& AstationTarget, double& AtTargetOut) {
    double station = AstationSource;
    // station keeps the given value when there is no source axis to convert it.
    if (m_externalInputStations && AkmSource)
        AkmSource->getInternalStation(AstationSource, station);
    if (!canConvert(AkmSource, AkmTarget)) {
        AstationTarget = station;
        AtTargetOut = AtTarget;
        return true;
    }
    return relTorelInternal(*AkmSource, AkmTarget, station, AtTarget, AstationTarget, AtTargetOut, m_mode);
}

} // namespace vx
