#pragma once

// Where a plane cuts the scene's triangles: each triangle the plane passes through gives
// the two points at which its edges meet the plane, in the plane's own coordinates, to the
// kind of analyser that collects them.

#include <cstdint>

#include "core/UoglPlane.h"
#include "scene/graph/UAnalyzerInterface.h"

namespace vx {

// One place where a triangle edge meets the plane: its two plane coordinates and the corner
// numbers (1 to 3) of the edge's ends.
struct TAnalyzerPlaneCut {
    double b = 0.0;
    double c = 0.0;
    int32_t first = 0;
    int32_t second = 0;
};

class TAnalyzerPlane : public TAnalyzerInterface {
    VX_CLASS(TAnalyzerPlane)
public:
    using TAnalyzerInterface::analyze;

    const ToglPlane& plane() const { return m_plane; }

    // Takes the cut of one triangle, from Aa to Ab.
    virtual void addCut(const TAnalyzerPlaneCut& Aa, const TAnalyzerPlaneCut& Ab) = 0;
    virtual void reset(const ToglPlane& Aplane);

    // The plane touches or crosses the box.
    bool checkBoundBox(const TBBox3d& Aboundbox) override;
    bool analyze(ToglObject* Aobject, const TMatrix& Amatrix) override;
    bool analyze(ToglObject* Aobject) override;
    // A box standing for a text has no triangles to cut.
    bool analyze(const TBBox3d& Aboundbox) override;

protected:
    ToglPlane m_plane;

private:
    // The edges A→B, B→C and C→A against the plane; true when the triangle was cut.
    bool analyzeTriangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac);
};

} // namespace vx
