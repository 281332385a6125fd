/*
 * Holds a tile's rectangle as an x range and a y range, hands it out as two corners or as a box,
 * and moves it to and from a stream.
 */
#include "project/UGridInterface.h"

#include "core/UDataStream.h"

namespace vx {

void TGridDefinition::init(const TFloat2d& Amin, const TFloat2d& Amax) {
    x.init(Amin.x, Amax.x);
    y.init(Amin.y, Amax.y);
}

void TGridDefinition::getMinMax(TFloat2d& Amin, TFloat2d& Amax) const {
    Amin = getMin();
    Amax = getMax();
}

void TGridDefinition::getMinMax(TBBox2d& bounding) const {
    bounding.init(getMin(), getMax());
}

// The order, x before y and min before max, must match writeToStream.
void TGridDefinition::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readFloat(x.min);
    Astream.readFloat(x.max);
    Astream.readFloat(y.min);
    Astream.readFloat(y.max);
}

void TGridDefinition::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeFloat(x.min);
    Astream.writeFloat(x.max);
    Astream.writeFloat(y.min);
    Astream.writeFloat(y.max);
}

} // namespace vx
