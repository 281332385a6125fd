#pragma once

// The OpenGL engine of a 3-D view of the project: after the scene of a frame it draws the
// markers of the view's current picks over it.

#include "render/UoglEngine.h"

namespace vx {

class TvxPMEngine : public ToglEngine {
public:
    explicit TvxPMEngine(double Atextscale = 1);

    // The markers of the client's pick results, in result order, while the client is a
    // viewport with pickers; nothing for the overlay pass. They are drawn in the picked
    // material with material changes held off, which the state word shows meanwhile.
    void drawPickMarkers(bool Aoverlay);
};

} // namespace vx
