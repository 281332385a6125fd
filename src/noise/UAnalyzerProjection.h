#pragma once

// How high the scene's surfaces are over a plan position: every triangle whose plan
// projection covers the position gives its height there. The noise calculation asks this
// of roads and their ground to place sources and receivers.

#include "scene/graph/UAnalyzerInterface.h"

namespace vx {

class TAnalyzerProjection : public TAnalyzerInterface {
    VX_CLASS(TAnalyzerProjection)
public:
    // Position (0, 0), nothing found; hidden contents count too, since a hidden surface is
    // still there for sound.
    TAnalyzerProjection();

    using TAnalyzerInterface::analyze;

    const TFloat2d& position() const { return m_position; }
    // The height found; 0 while nothing was found.
    double projection() const { return m_projection; }
    // Whether any triangle lay over the position since the last reset.
    bool hasProjection() const { return m_hasProjection; }

    // Sets the position and forgets what was found.
    void reset(const TFloat2d& Aposition);
    virtual void resetProjection();
    // Takes the height of a triangle over the position.
    virtual void setProjection(double Aheight);

    // The position lies in the box's plan rectangle, edges included.
    bool checkBoundBox(const TBBox3d& Aboundbox) override;
    bool analyze(ToglObject* Aobject, const TMatrix& Amatrix) override;
    bool analyze(ToglObject* Aobject) override;
    // A box standing for a text is no surface.
    bool analyze(const TBBox3d& Aboundbox) override;

protected:
    TFloat2d m_position{};
    double m_projection = 0.0;
    bool m_hasProjection = false;

private:
    // The height of triangle (A, B, C) over the position, when it lies over it.
    bool analyzeTriangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac);
};

// Keeps the highest surface over the position, wherever it lies (below zero too).
class TAnalyzerProjectionMax : public TAnalyzerProjection {
    VX_CLASS(TAnalyzerProjectionMax)
public:
    void setProjection(double Aheight) override;
};

} // namespace vx
