#pragma once

#include "geometry/UDBOutlineAbstract.h"

namespace vx {

// The plan outlines: they copy any outline by appending its plan points with their flags.
class TDBOutline2dAbstract : public TDBOutlineAbstract {
    VX_CLASS(TDBOutline2dAbstract)
public:
    // Appends the source's points after those already held (callers pass new or cleared
    // outlines) and takes its hole flag.
    void copyFrom(const TDBOutlineAbstract& Asource) override;

protected:
    using TDBOutlineAbstract::TDBOutlineAbstract;
};

} // namespace vx
