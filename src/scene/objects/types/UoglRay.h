#pragma once

#include <cstdint>
#include <functional>

#include "core/UoglPlane.h"

namespace vx {

struct TBBox3d;
class TObject;

// Changes a vertex in place; false when it cannot.
using ToglTransformVertexFunc = std::function<bool(TFloat3d& Avertex)>;
// Whether a scene content may take part.
using ToglAllowContentFunc = std::function<bool(TObject* Acontent)>;

// A ray or segment in space: origin, direction (any length) and end point.
struct ToglRay {
    TFloat3d m_origin{};
    TFloat3d m_direction{};
    TFloat3d m_zp{};

    void zero() { *this = ToglRay{}; }
    void initAZ(const TFloat3d& Aap, const TFloat3d& Azp);
    void initOD(const TFloat3d& Aorigin, const TFloat3d& Adirection);
    // Straight down from height 10000 over the plan position.
    void initOrtho(const TFloat2d& Aposition);
    // Scales the direction to length 1 (not a direction of 1e-8 or less); the end stays.
    void normalizeDirection() { normalize3d(m_direction); }
    void get(double Atv, TFloat3d& f3d) const { combine3d(m_origin, m_direction, 1.0, Atv, f3d); }
    // The plan point where the ray reaches height Az; the origin's plan point for a
    // horizontal ray.
    bool intersectPlaneZ(double Az, TFloat2d& point) const;
    // The ray's height over the foot of the perpendicular from Avertex onto its plan line;
    // false (z unchanged) for a vertical ray or no direction.
    bool intersectZ(const TFloat3d& Avertex, double& z) const;
    bool isBoxIntersection(const TBBox3d& Aboundbox, double AvalidTa, double AvalidTb) const;
};

// A ray in the plan.
struct ToglRay2d {
    TFloat2d origin{};
    TFloat2d direction{};

    void init(const TFloat2d& Aorigin, const TFloat2d& Adirection) {
        origin = Aorigin;
        direction = Adirection;
    }
    // Against the x and y ranges of the box only.
    bool isBoxIntersection(const TBBox3d& Aboundbox, double AvalidTa, double AvalidTb) const;
};

// A ray picked at a window position.
struct ToglPickRay {
    int32_t x = 0;
    int32_t y = 0;
    ToglRay ray;
};

struct ToglTriangle {
    TFloat3d m_vertexA{};
    TFloat3d m_vertexB{};
    TFloat3d m_vertexC{};

    void zero() { *this = ToglTriangle{}; }
    void init(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
        m_vertexA = Aa;
        m_vertexB = Ab;
        m_vertexC = Ac;
    }
    // Moves point onto the one corner strictly nearest to it, when that corner is closer
    // than Atolerance; a tie for nearest leaves it where it is.
    void snap(TFloat3d& point, double Atolerance) const;
    // The centroid and the unit normal; false for a triangle without area.
    bool get(TFloat3d& zero, TFloat3d& nn) const;
    // The plane through the centroid across the normal; the plane stays as it is on false.
    bool get(ToglPlane& plane) const;
};

} // namespace vx
