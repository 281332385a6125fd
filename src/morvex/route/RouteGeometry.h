#pragma once

// The geometry of route axes and gradients (docs/route-geometry.md). A plan element starts
// at a point with a heading and runs a length with a curvature linear in its parameter
// (a straight, a circular arc or a clothoid); a plan curve strings elements along the
// station. A profile element gives the height over the station as a straight grade or a
// parabola. Everything here is plain arithmetic; the engine objects wrap it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "morvex/morvex.h"

namespace vx::morvex::route {

// The element-type codes of plan elements and curves.
enum TPlanElementType : int32_t { PLAN_LINE = 1, PLAN_ARC = 2, PLAN_CLOTHOID = 3, PLAN_CURVE = 4 };

// One plan element: start point, heading (radians from the x axis), length and the
// curvature at both ends (left turns positive).
struct TPlanElement {
    double x = 0, y = 0, heading = 0, length = 0, k0 = 0, k1 = 0;

    TPlanElementType type() const;
    // The curvature and heading at parameter Au (0 at the start, clamped to the element).
    double curvature(double Au) const;
    double headingAt(double Au) const;
    MvxPoint2 point(double Au) const;
    // Derivative of order Ar of the point by the parameter (order 0 is the point).
    MvxPoint2 derive(double Au, int32_t Ar) const;
    // The tight box of the element.
    MvxBox2 box() const;
    // The largest curvature magnitude on the element.
    double maxCurvature() const { return std::max(std::abs(k0), std::abs(k1)); }
    // The element run backwards from its end.
    TPlanElement reversed() const;
};

// How a point lies to a plan element or curve: its foot's station and its offset (left
// positive).
struct TFoot {
    double station = 0, offset = 0;
};

// A chain of plan elements from a start station.
class TPlanCurve {
public:
    TPlanCurve() = default;
    TPlanCurve(std::vector<TPlanElement> Aelements, double AstartStation);

    const std::vector<TPlanElement>& elements() const { return m_elements; }
    int32_t count() const { return static_cast<int32_t>(m_elements.size()); }
    double startStation() const { return m_startStation; }
    double endStation() const { return m_startStation + length(); }
    double length() const;
    void setStartStation(double Astation) { m_startStation = Astation; }
    // The element's start station (Aindex counted from 0).
    double startStationAt(int32_t Aindex) const;
    double endStationAt(int32_t Aindex) const { return startStationAt(Aindex) + m_elements[Aindex].length; }
    // The element holding Astation (clamped): a boundary station belongs to the following
    // element, the end station to the last one; -1 for an empty curve.
    int32_t indexAt(double Astation) const;
    double clamp(double Astation) const;

    MvxPoint2 point(double Astation) const;
    MvxPoint2 derive(double Astation, int32_t Ar) const;
    double curvature(double Astation) const;
    double headingAt(double Astation) const;
    MvxBox2 box() const;
    // The foot of Apoint on the curve. With Aorthogonal the foot must be a true
    // perpendicular foot inside an element; otherwise the nearest point counts, ends
    // included. False when there is none.
    bool project(const MvxPoint2& Apoint, bool Aorthogonal, TFoot& aimFoot) const;
    // Ascending stations from Astart to Aend with every element boundary between them, so
    // that the chords stray from the curve by at most Adeviation.
    std::vector<double> discretize(double Astart, double Aend, double Adeviation) const;
    // The curve run backwards, from the same start station.
    TPlanCurve reversed() const;
    // The curve under a similarity x' = s R x + t given by its 2-D matrix columns (a, b)
    // for the x axis and the translation; false for anything else.
    static bool similarity(const double* Amatrix16, double& aimScale, double& aimRotation);
    TPlanCurve transformed(const double* Amatrix16) const;

private:
    std::vector<TPlanElement> m_elements;
    double m_startStation = 0;
};

// One profile element from station s0 over a length: height h0 and grade g0 at its start,
// and its radius (0 for a straight grade; positive in sags).
struct TProfileElement {
    double s0 = 0, length = 0, h0 = 0, g0 = 0, radius = 0;

    double height(double As) const;
    double slope(double As) const;
    double derive(double As, int32_t Ar) const;
    double curvature() const { return radius != 0 ? 1.0 / radius : 0.0; }
};

class TProfileCurve {
public:
    TProfileCurve() = default;
    explicit TProfileCurve(std::vector<TProfileElement> Aelements) : m_elements(std::move(Aelements)) {}
    const std::vector<TProfileElement>& elements() const { return m_elements; }
    int32_t count() const { return static_cast<int32_t>(m_elements.size()); }
    double startStation() const { return m_elements.empty() ? 0.0 : m_elements.front().s0; }
    double endStation() const {
        return m_elements.empty() ? 0.0 : m_elements.back().s0 + m_elements.back().length;
    }
    // As for plan curves: a boundary belongs to the following element; -1 when empty.
    int32_t indexAt(double Astation) const;
    double height(double Astation) const;
    double slope(double Astation) const;
    double derive(double Astation, int32_t Ar) const;
    // Ascending stations from Astart to Aend with every element boundary between them, so
    // that the chords stray from the heights by at most Adeviation.
    std::vector<double> discretize(double Astart, double Aend, double Adeviation) const;

private:
    std::vector<TProfileElement> m_elements;
};

// A gradient vertex: station, height and the tangent length of its vertical curve.
struct TGradientVertex {
    double station = 0, height = 0, tangent = 0;
};

// The design limits of a gradient.
struct TGradientLimits {
    double minSagRadius = 0, maxSagRadius = 0, minCrestRadius = 0, maxCrestRadius = 0;
    double minSagTangent = 0, minCrestTangent = 0;
};

// The checks of one vertex (IsVertexValid).
struct TVertexCheck {
    bool left = false, right = false, element = false, tangent = false, radius = false;
};

// A gradient polyline: vertices in station order with a vertical curve at each inner one.
class TGradient {
public:
    const std::vector<TGradientVertex>& vertices() const { return m_vertices; }
    std::vector<TGradientVertex>& vertices() { return m_vertices; }
    int32_t count() const { return static_cast<int32_t>(m_vertices.size()); }
    // Inserts in station order; the index of the new vertex, or of the vertex at that
    // station, whose height it replaces.
    int32_t add(double Astation, double Aheight);
    // The grade change (out less in) at an inner vertex, 0 at the ends.
    double gradeChange(int32_t Aindex) const;
    // 2T / Δg, positive in sags; 0 at the ends, without a curve or without a change.
    double orientedRadius(int32_t Aindex) const;
    double vertexToParabola(int32_t Aindex) const;
    // The tangent length the curve uses: the vertex's own, shortened in proportion where
    // neighbouring tangents overlap, 0 at the ends.
    double usedTangent(int32_t Aindex) const;
    TVertexCheck check(int32_t Aindex, const TGradientLimits& Alimits) const;
    TProfileCurve curve() const;
    // Keeps the vertices in station order after their stations changed.
    void sort();

private:
    double grade(int32_t AsegmentStart) const;
    double overlapScale(int32_t AsegmentStart) const;
    std::vector<TGradientVertex> m_vertices;
};

} // namespace vx::morvex::route
