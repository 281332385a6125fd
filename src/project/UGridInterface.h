#pragma once

// The height grid of a whole generated terrain, as those who only ask for heights see it,
// and the rectangle record of one of its tiles.

#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "geometry/UDBFloat3d.h"
#include "resources/UResource.h"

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

class TGridInterface : public TObject {
    VX_CLASS(TGridInterface)
public:
    virtual bool isDefined(double Ax, double Ay) const = 0;
    virtual bool isDefined(const TFloat2d& Apoint) const = 0;
    virtual double getHeight(double Ax, double Ay) const = 0;
    virtual double getHeight(const TFloat2d& Apoint) const = 0;
    // The plan extent.
    virtual bool getMinMax(TBBox2d& bounding) const = 0;
    // The height range as (minimum, maximum).
    virtual bool getMinMaxZ(TFloat2d& p) const = 0;
    virtual bool getRegionId(TResourceId& id, const TFloat2d& Apoint, int32_t Asubdiv) const = 0;
    // The terrain's profile from Astart to Aend; false here, polyline untouched.
    virtual bool TryCreateIntersectionPolyline(TDBFloat3d& polyline, const TFloat2d& Astart,
                                               const TFloat2d& Aend) const;

    // The queries at Apoint moved by (AdeltaX, AdeltaY).
    bool isDefined(const TFloat2d& Apoint, double AdeltaX, double AdeltaY) const {
        return isDefined(Apoint.x + AdeltaX, Apoint.y + AdeltaY);
    }
    double getHeight(const TFloat2d& Apoint, double AdeltaX, double AdeltaY) const {
        return getHeight(Apoint.x + AdeltaX, Apoint.y + AdeltaY);
    }
};

} // namespace vx
