#include "noise/UAnalyzerPlane.h"

#include <cmath>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TAnalyzerPlane, TAnalyzerInterface)

namespace {

// Two cut points closer than this in both plane coordinates are one point.
constexpr double SAME_POINT = 1e-8;

bool isSamePoint(const TAnalyzerPlaneCut& Aa, const TAnalyzerPlaneCut& Ab) {
    return std::fabs(Aa.b - Ab.b) < SAME_POINT && std::fabs(Aa.c - Ab.c) < SAME_POINT;
}

} // namespace

void TAnalyzerPlane::reset(const ToglPlane& Aplane) {
    m_plane = Aplane;
}

bool TAnalyzerPlane::checkBoundBox(const TBBox3d& Aboundbox) {
    if (bool decided = false; isDecidedByState(Aboundbox, decided))
        return decided;
    return m_plane.isBoxIntersection(Aboundbox);
}

bool TAnalyzerPlane::analyze(ToglObject* Aobject, const TMatrix& Amatrix) {
    return analyzeTriangles(Aobject, &Amatrix, false,
                            [this](const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
                                return analyzeTriangle(Aa, Ab, Ac);
                            });
}

bool TAnalyzerPlane::analyze(ToglObject* Aobject) {
    return analyzeTriangles(Aobject, nullptr, false,
                            [this](const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
                                return analyzeTriangle(Aa, Ab, Ac);
                            });
}

bool TAnalyzerPlane::analyze(const TBBox3d&) {
    return false;
}

bool TAnalyzerPlane::analyzeTriangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
    const TFloat3d* corners[3] = {&Aa, &Ab, &Ac};
    TAnalyzerPlaneCut cuts[3];
    int32_t count = 0;
    for (int32_t edge = 0; edge < 3; ++edge) {
        const int32_t next = (edge + 1) % 3;
        double b = 0.0;
        double c = 0.0;
        double along = 0.0;
        if (!m_plane.getIntersectionra(*corners[edge], *corners[next], b, c, along) || along < 0.0 ||
            along > 1.0)
            continue;
        cuts[count++] = {b, c, edge + 1, next + 1};
    }
    if (count < 2)
        return false;
    // A corner on the plane is met by both of its edges; when the plane crosses the
    // triangle there as well, the cut runs from that corner to the third point.
    const TAnalyzerPlaneCut& end = count == 3 && isSamePoint(cuts[0], cuts[1]) ? cuts[2] : cuts[1];
    addCut(cuts[0], end);
    return true;
}

} // namespace vx
