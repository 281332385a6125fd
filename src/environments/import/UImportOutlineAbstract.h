#pragma once

// The outline that the shape and ADV importers build from their sources' geometry: each
// polygon or polyline point by point through the subclass's point conversion, each single
// point as an octagon of the point size, handed over as a whole when complete.

#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBOutlineAbstract;

class TImportOutlineAbstract : public TObject {
    VX_CLASS(TImportOutlineAbstract)
public:
    double getPointsize() const { return m_pointsize; }
    void setPointsize(double Avalue) { m_pointsize = Avalue; }

    // Converts one point in place; false refuses it.
    virtual bool acceptPoint(TFloat3d& point);
    // Consumes the complete outline; true when it produced something.
    virtual bool finishPolygon(bool Aclosed) = 0;

protected:
    TImportOutlineAbstract();
    ~TImportOutlineAbstract() override;

    // An empty outline of the kind (2-D or 3-D) in m_importpolygon.
    void prepareImportPolygon(bool A3d);
    // One polygon or polyline (the engine's 2-D and 3-D chains) through acceptPoint; false
    // when a point was refused. Sets Aproduced when the finished outline produced something.
    template <class Chain>
    bool readChain(const Chain& Achain, bool A3d, bool Aclosed, bool& Aproduced);
    // The octagon of a point (2-D or 3-D), likewise.
    template <class Point>
    bool readPoint(const Point& Apoint, bool A3d, bool& Aproduced);

    std::unique_ptr<TDBOutlineAbstract> m_importpolygon;
    double m_pointsize = 10.0;
};

} // namespace vx
