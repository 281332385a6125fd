#pragma once

// The height grid of a whole generated terrain, as those who only ask for heights see it.
// It is declared here, below the project, so that the primitive builder's curtains can
// reach down to the terrain; the project's grids implement it.

#include "core/ClassRegistry.h"
#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "geometry/UDBFloat3d.h"
#include "resources/UResource.h"

namespace vx {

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
    // The height at Apoint; off the grid that of the first defined point one unit away,
    // asked right, left, up, down, then the four diagonals; 0 when none is defined.
    double getHeightExtended(const TFloat2d& Apoint) const;
};

} // namespace vx
