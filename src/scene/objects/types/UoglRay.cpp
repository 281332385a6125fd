/*
 * Sets up rays and answers where they reach a height, how high they pass beside a vertex and
 * whether they meet a box; triangles get corner snapping and their plane. The init methods keep
 * the end point equal to origin plus direction, but the queries here work from origin and
 * direction alone.
 */
#include "scene/objects/types/UoglRay.h"

#include "core/UBBox.h"

namespace vx {

void ToglRay::initAZ(const TFloat3d& Aap, const TFloat3d& Azp) {
    m_origin = Aap;
    m_zp = Azp;
    subtract3d(Azp, Aap, m_direction);
}

void ToglRay::initOD(const TFloat3d& Aorigin, const TFloat3d& Adirection) {
    m_origin = Aorigin;
    m_direction = Adirection;
    add3d(Aorigin, Adirection, m_zp);
}

void ToglRay::initOrtho(const TFloat2d& Aposition) {
    // With a direction of -1 the ray parameter is the drop from 10000: height 100 is reached at
    // 9900.
    initOD(makeFloat3d(Aposition.x, Aposition.y, 10000.0), makeFloat3d(0.0, 0.0, -1.0));
}

bool ToglRay::intersectPlaneZ(double Az, TFloat2d& point) const {
    if (m_direction.z == 0.0) {
        point = m_origin.f2d;
        return true;
    }
    // The parameter is not limited, so heights behind the origin or past the end point are
    // answered too.
    const double t = (Az - m_origin.z) / m_direction.z;
    point.init(m_origin.x + t * m_direction.x, m_origin.y + t * m_direction.y);
    return true;
}

bool ToglRay::intersectZ(const TFloat3d& Avertex, double& z) const {
    // The plane holding the ray and the horizontal across it, cut by the vertical through
    // the vertex.
    const TFloat3d across = makeFloat3d(m_direction.y, -m_direction.x, 0.0);
    // The result g is the signed height from the vertex up to that plane, hence z is the vertex
    // height plus g. A vertical ray makes across zero, no plane is spanned and the solver fails.
    double s = 0.0;
    double u = 0.0;
    double g = 0.0;
    if (!solveIntersectionPlane3d(m_origin, m_direction, across, Avertex, UP_VECTOR_3D, s, u, g))
        return false;
    z = Avertex.z + g;
    return true;
}

bool ToglRay::isBoxIntersection(const TBBox3d& Aboundbox, double AvalidTa, double AvalidTb) const {
    return Aboundbox.isRayIntersectionDirection(m_origin, m_direction, AvalidTa, AvalidTb);
}

bool ToglRay2d::isBoxIntersection(const TBBox3d& Aboundbox, double AvalidTa, double AvalidTb) const {
    return Aboundbox.isRayIntersectionDirection(origin, direction, AvalidTa, AvalidTb);
}

// Coincident corners tie with each other, so a point nearest to such a pair is not moved.
void ToglTriangle::snap(TFloat3d& point, double Atolerance) const {
    const double a = getDistance3d(point, m_vertexA);
    const double b = getDistance3d(point, m_vertexB);
    const double c = getDistance3d(point, m_vertexC);
    if (Atolerance > a && a < b && a < c)
        point = m_vertexA;
    else if (Atolerance > b && b < a && b < c)
        point = m_vertexB;
    else if (Atolerance > c && c < a && c < b)
        point = m_vertexC;
}

bool ToglTriangle::get(TFloat3d& zero, TFloat3d& nn) const {
    // The centroid is written even when the result is false.
    combine3d(m_vertexA, m_vertexB, m_vertexC, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, zero);
    nn = getTriangleNormal3d(m_vertexA, m_vertexB, m_vertexC);
    return !nn.isZero();
}

bool ToglTriangle::get(ToglPlane& plane) const {
    TFloat3d zero;
    TFloat3d nn;
    // Working on locals first leaves the caller's plane untouched on failure.
    if (!get(zero, nn))
        return false;
    plane.initNormally(zero, nn);
    return true;
}

} // namespace vx
