#pragma once

// The height grid of a whole generated terrain, as those who only ask for heights see it
// (declared with the scene graph, whose builder needs it too), and the rectangle record of
// one of its tiles.

#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "scene/graph/UGridInterface.h"

namespace vx {

class TDataStreamInterface;

// A tile's rectangle: x and y each as (minimum, maximum).
struct TGridDefinition {
    TFloat2d x{};
    TFloat2d y{};

    void init(const TFloat2d& Amin, const TFloat2d& Amax);
    TFloat2d getMin() const { return TFloat2d{x.min, y.min}; }
    TFloat2d getMax() const { return TFloat2d{x.max, y.max}; }
    void getMinMax(TFloat2d& Amin, TFloat2d& Amax) const;
    // The defined box from getMin to getMax.
    void getMinMax(TBBox2d& bounding) const;
    // x minimum, x maximum, y minimum, y maximum as the stream's floats.
    void loadFromStream(TDataStreamInterface& Astream);
    void writeToStream(TDataStreamInterface& Astream) const;
};

} // namespace vx
