/*
 * Finds how high surfaces lie at one plan position by weighing the corner heights of the triangles
 * that cover it. A run starts with reset; analyze then hands an object's triangles to
 * analyzeTriangle, and each one covering the position passes its height to the virtual
 * setProjection, which decides what is kept. The plain class keeps the last height,
 * TAnalyzerProjectionMax the highest. What was found stays until the next reset, so several
 * analyze calls at one position add up to one answer.
 */
#include "noise/UAnalyzerProjection.h"

#include <algorithm>
#include <cmath>

namespace vx {

VX_REGISTER_CLASS(TAnalyzerProjection, TAnalyzerInterface)
VX_REGISTER_CLASS(TAnalyzerProjectionMax, TAnalyzerProjection)

namespace {

// A triangle with less plan area than this is standing on edge and has no height to give.
constexpr double MIN_PLAN_AREA = 1e-8;
// How far outside a triangle's edges, in barycentric units, a position still counts, so that
// a position on an edge shared by two triangles counts for both.
constexpr double EDGE_TOLERANCE = 1e-8;

} // namespace

TAnalyzerProjection::TAnalyzerProjection() {
    setOnAllowContent(&TAnalyzerInterface::nocheckVisibility);
}

void TAnalyzerProjection::reset(const TFloat2d& Aposition) {
    m_position = Aposition;
    resetProjection();
}

void TAnalyzerProjection::resetProjection() {
    m_projection = 0.0;
    m_hasProjection = false;
}

void TAnalyzerProjection::setProjection(double Aheight) {
    m_projection = Aheight;
    m_hasProjection = true;
}

void TAnalyzerProjectionMax::setProjection(double Aheight) {
    // The flag is asked first because m_projection is 0 while nothing was found: without it a
    // surface at -5 would lose to that 0.
    if (!m_hasProjection || Aheight > m_projection)
        TAnalyzerProjection::setProjection(Aheight);
}

bool TAnalyzerProjection::checkBoundBox(const TBBox3d& Aboundbox) {
    if (bool decided = false; isDecidedByState(Aboundbox, decided))
        return decided;
    return Aboundbox.isPointIn(m_position);
}

bool TAnalyzerProjection::analyze(ToglObject* Aobject, const TMatrix& Amatrix) {
    return analyzeTriangles(Aobject, &Amatrix, m_finishOnFirst,
                            [this](const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
                                return analyzeTriangle(Aa, Ab, Ac);
                            });
}

bool TAnalyzerProjection::analyze(ToglObject* Aobject) {
    return analyzeTriangles(Aobject, nullptr, m_finishOnFirst,
                            [this](const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
                                return analyzeTriangle(Aa, Ab, Ac);
                            });
}

bool TAnalyzerProjection::analyze(const TBBox3d&) {
    return false;
}

bool TAnalyzerProjection::analyzeTriangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
    const double px = m_position.x;
    const double py = m_position.y;
    // This test is exact, so EDGE_TOLERANCE widens a triangle only within its own plan rectangle.
    if (px < std::min({Aa.x, Ab.x, Ac.x}) || px > std::max({Aa.x, Ab.x, Ac.x}) ||
        py < std::min({Aa.y, Ab.y, Ac.y}) || py > std::max({Aa.y, Ab.y, Ac.y}))
        return false;
    const double area = ((Ab.x - Aa.x) * (Ac.y - Aa.y) - (Ac.x - Aa.x) * (Ab.y - Aa.y)) / 2;
    if (std::fabs(area) <= MIN_PLAN_AREA)
        return false;
    // Dividing by the signed area makes the weights positive inside the triangle for either
    // winding. For corners (0, 0), (4, 0), (0, 4) and position (1, 1) the area is 8 and the
    // weights are 0.5, 0.25 and 0.25.
    const double w1 = ((Ab.x - px) * (Ac.y - py) - (Ac.x - px) * (Ab.y - py)) / 2 / area;
    const double w2 = ((Ac.x - px) * (Aa.y - py) - (Aa.x - px) * (Ac.y - py)) / 2 / area;
    const double w3 = ((Aa.x - px) * (Ab.y - py) - (Ab.x - px) * (Aa.y - py)) / 2 / area;
    if (w1 <= -EDGE_TOLERANCE || w2 <= -EDGE_TOLERANCE || w3 <= -EDGE_TOLERANCE ||
        w1 + w2 + w3 >= 1.0 + EDGE_TOLERANCE)
        return false;
    setProjection(w1 * Aa.z + w2 * Ab.z + w3 * Ac.z);
    return true;
}

} // namespace vx
