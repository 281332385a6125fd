#pragma once

#include "core/UUtils2d.h"

namespace vx {

// What the outlines need of the coordinate transformers: a plan position mapped from one
// coordinate system into another, and a height mapped between height systems. The
// transformer chain implements these; outlines only call them.
class TTransformerInterface {
public:
    virtual ~TTransformerInterface() = default;
    // The position (Axx, Ayy) in the target system; false when it has none there (point is
    // then not to be used).
    virtual bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const = 0;
};

class THeightTransformerInterface {
public:
    virtual ~THeightTransformerInterface() = default;
    // The height Azz in the target system; false when it cannot be transformed.
    virtual bool transform(double Azz, double& zz) const = 0;
};

// Gives a height for a plan position (a terrain model, for instance).
class TProjectorInterface {
public:
    virtual ~TProjectorInterface() = default;
    // False when the position has no height.
    virtual bool project(const TFloat2d& Aposition, double& projection) const = 0;
};

} // namespace vx
