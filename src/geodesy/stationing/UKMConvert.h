#pragma once

#include <cstdint>

#include "core/ClassRegistry.h"
#include "core/UKMInterface.h"

namespace vx {

// Maps stations of one axis onto another.
class TKMConvertInterface : public TObject {
    VX_CLASS(TKMConvertInterface)
public:
    // Source stations given to relTorel are external ones, turned internal by the source axis first.
    bool m_externalInputStations = false;

    virtual bool absTorel(TKMInterface& AkmTarget, const TFloat2d& Aabs, TFloat2d& Arel, bool Alocal) = 0;
    virtual bool relTorel(TKMInterface* AkmSource, TKMInterface& AkmTarget, double AstationSource,
                          double AtTarget, double& AstationTarget, double& AtTargetOut) = 0;

    // At target offset 0; the offset found is dropped.
    bool relTorel(TKMInterface* AkmSource, TKMInterface& AkmTarget, double AstationSource,
                  double& AstationTarget);
    // Both ends of a station range (the second is not tried when the first fails).
    bool relTorelDefB(TKMInterface* AkmSource, TKMInterface& AkmTarget, const TFloat2d& AstationSource,
                      TFloat2d& AstationTarget);
};

class TKMConvert : public TKMConvertInterface {
    VX_CLASS(TKMConvert)
public:
    // The search mode (2: along the target offset, else on the target's centre line).
    int32_t m_mode = 1;

    bool absTorel(TKMInterface& AkmTarget, const TFloat2d& Aabs, TFloat2d& Arel, bool Alocal) override {
        return AkmTarget.absTorel(Aabs, Arel, Alocal);
    }
    using TKMConvertInterface::relTorel;
    // Without a source axis the station and offset come back unchanged (and true).
    bool relTorel(TKMInterface* AkmSource, TKMInterface& AkmTarget, double AstationSource, double AtTarget,
                  double& AstationTarget, double& AtTargetOut) override;
    virtual bool canConvert(const TKMInterface* AkmSource, const TKMInterface& AkmTarget) const;

    static bool relTorelInternal(TKMInterface& AkmSource, TKMInterface& AkmTarget, double AstationSource,
                                 double AtTarget, double& AstationTarget, double& AtTargetOut,
                                 int32_t Amode) {
        return TKMInterface::searchStation(AkmSource, AkmTarget, AstationSource, AtTarget, AstationTarget,
                                           AtTargetOut, Amode);
    }
};

} // namespace vx
