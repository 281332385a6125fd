#pragma once

#include <cstdint>

#include "core/UUtils2d.h"

namespace vx {

// One point known both in an image (pixels, x to the right, y downwards) and in the world.
struct TdgmtexImagePoint {
    double left = 0.0;
    double top = 0.0;
    double xx = 0.0;
    double yy = 0.0;
};

// A point of the texture manager's records.
struct TdgmtexPoint {
    double x = 0.0;
    double y = 0.0;
};

// An image size in pixels.
struct TdgmtexResolution {
    int32_t width = 0;
    int32_t height = 0;
};

// An image placed in the world the way a world file places it: the world step of one pixel
// along the image's x axis, then along its y axis, then the world position of the top-left
// reference point. The field order is the line order of a world file and the record's
// layout is handed on as it is.
struct TdgmtexTFWdata {
    double xincx = 0.0;
    double xincy = 0.0;
    double yincx = 0.0;
    double yincy = 0.0;
    double xpos = 0.0;
    double ypos = 0.0;

    // Derives the steps from image points with known world positions (AbottomRight is
    // not used). False when the top corners or the left corners lie less than 1e-8 pixels
    // apart, when a coordinate is not finite, or when the world axes come out parallel;
    // the x step may already be written then.
    bool init(const TdgmtexImagePoint& AtopLeft, const TdgmtexImagePoint& AtopRight,
              const TdgmtexImagePoint& AbottomLeft, const TdgmtexImagePoint& AbottomRight);
    // The world corners of an image of Awidth x Aheight pixels, relative to Azero.
    void get(TFloat2d& topLeft, TFloat2d& topRight, TFloat2d& bottomLeft, TFloat2d& bottomRight,
             const TFloat2d& Azero, int32_t Awidth, int32_t Aheight) const;
    // Every value finite and the two axes spanning an area: a frame that places an image
    // somewhere rather than on a line or nowhere.
    bool isValid() const;
};
using PdgmtexTFWdata = TdgmtexTFWdata*;

static_assert(sizeof(TdgmtexTFWdata) == 48, "six doubles in world-file order");

} // namespace vx
