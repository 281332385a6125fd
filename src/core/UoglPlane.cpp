/*
 * Describes a plane as a zero point plus multiples of two spanning vectors, right and up, and
 * answers intersection, projection and box questions about it. The normal, its product with the
 * zero point and the validity flag are derived, so changes to the vectors go through recompute.
 * Line queries solve for the factors of right and up, and getVertex turns such a pair back into a
 * space point.
 */
#include "core/UoglPlane.h"

#include <cmath>

#include "core/UBBox.h"
#include "core/UXMLTag.h"

namespace vx {

namespace {

// Shared by the unit length, validity, on-plane and box tests, so changing it shifts all of them.
constexpr double PLANE_EPS = 1e-8;

bool hasUnitLength(const TFloat3d& Av) {
    return std::fabs(getLength3d(Av) - 1.0) <= PLANE_EPS;
}

} // namespace

// The normal must come first, as the two other values read it. With right (1,0,0), up (0,1,0) and
// zero (0,0,5) the normal is (0,0,1) and m_ih is 5. Parallel or zero-length vectors give a
// vanishing normal and an invalid plane.
void ToglPlane::recompute() {
    getCrossProduct3d(m_right, m_up, m_normal);
    m_ih = getDotProduct3d(m_zero, m_normal);
    m_valid = getLength3d(m_normal) > PLANE_EPS;
}

void ToglPlane::initGenerally(const TFloat3d& Azero, const TFloat3d& Aright, const TFloat3d& Aup) {
    m_zero = Azero;
    m_right = Aright;
    m_up = Aup;
    recompute();
}

void ToglPlane::initNormally(const TFloat3d& Azero, const TFloat3d& Aright, const TFloat3d& Aup) {
    if (!hasUnitLength(Aright) && !hasUnitLength(Aup)) {
        // Only the flag changes on rejection; the vectors of an earlier plane stay in place.
        m_valid = false;
        return;
    }
    initGenerally(Azero, Aright, Aup);
}

void ToglPlane::initNormally(const TFloat3d& Azero, const TFloat3d& Ann) {
    if (!hasUnitLength(Ann)) {
        m_valid = false;
        return;
    }
    // Any direction across the normal serves; the y axis only when the normal is z itself.
    const TFloat3d across = Ann.isZ() ? makeFloat3d(0, 1, 0) : UP_VECTOR_3D;
    // For the normal (0,0,1), across is (0,1,0), right becomes (1,0,0) and up (0,1,0), so right x
    // up points along the given normal again. Swapping the operands would flip directions.
    TFloat3d right;
    TFloat3d up;
    getCrossProduct3d(across, Ann, right);
    getCrossProduct3d(Ann, right, up);
    // The product of two unit vectors is shorter than 1 unless they are perpendicular, so a tilted
    // normal needs this scaling.
    normalize3d(right);
    normalize3d(up);
    initNormally(Azero, right, up);
}

void ToglPlane::setZero(const TFloat3d& Azero) {
    m_zero = Azero;
    recompute();
}

// Sets x and y only; the z component of right keeps its value.
void ToglPlane::setRight(const TFloat2d& Aright) {
    m_right.x = Aright.x;
    m_right.y = Aright.y;
    recompute();
}

// Positive when the point is above the plane: at height 5 over a plane at 2, tG is -3 and the
// distance 3. On failure distanceZ is untouched.
bool ToglPlane::getDistanceZ(const TFloat3d& Apoint, double& distanceZ) const {
    double tB = 0.0;
    double tC = 0.0;
    double tG = 0.0;
    if (!getIntersectionrr(Apoint, UP_VECTOR_3D, tB, tC, tG))
        return false;
    // The plane lies tG above the point.
    distanceZ = -tG;
    return true;
}

// Here tG counts multiples of Adir from Astart, while getIntersectionra measures the fraction of
// the way from Aa to Ab.
bool ToglPlane::getIntersectionrr(const TFloat3d& Astart, const TFloat3d& Adir, double& tB, double& tC,
                                  double& tG) const {
    return solveIntersectionPlane3d(m_zero, m_right, m_up, Astart, Adir, tB, tC, tG);
}

bool ToglPlane::getIntersectionra(const TFloat3d& Aa, const TFloat3d& Ab, double& tB, double& tC,
                                  double& tG) const {
    return solveIntersection3d(m_zero, m_right, m_up, Aa, Ab, tB, tC, tG);
}

// Probes with a segment reaching one normal to either side of the point. A point d normals above
// the plane gives tG = 0.5 + d / 2. local is filled before that test, so it can hold the projected
// position even when the answer is false.
bool ToglPlane::getLocal(const TFloat3d& Apoint, TFloat2d& local) const {
    TFloat3d above;
    TFloat3d below;
    add3d(Apoint, m_normal, above);
    subtract3d(Apoint, m_normal, below);
    double tB = 0.0;
    double tC = 0.0;
    double tG = 0.0;
    if (!getIntersectionra(above, below, tB, tC, tG))
        return false;
    local.init(tB, tC);
    // Halfway between the two ends means the point itself is on the plane.
    return std::fabs(tG - 0.5) < PLANE_EPS;
}

TFloat3d ToglPlane::getVertex(double Ab, double Ac) const {
    TFloat3d p;
    combine3d(m_right, m_up, Ab, Ac, p);
    add3d(m_zero, p, p);
    return p;
}

bool ToglPlane::getFoot(const TFloat3d& Apoint, TFloat2d& local) const {
    double tG = 0.0;
    return getIntersectionrr(Apoint, m_normal, local.x, local.y, tG);
}

bool ToglPlane::getFoot(const TFloat3d& Apoint, TFloat3d& foot) const {
    // Solving into a temporary keeps foot unchanged when there is no solution.
    TFloat2d local;
    if (!getFoot(Apoint, local))
        return false;
    foot = getVertex(local);
    return true;
}

bool ToglPlane::getFootZ(const TFloat3d& Apoint, TFloat2d& local) const {
    double tG = 0.0;
    return getIntersectionrr(Apoint, UP_VECTOR_3D, local.x, local.y, tG);
}

bool ToglPlane::getFootZ(const TFloat3d& Apoint, TFloat3d& footZ) const {
    TFloat2d local;
    if (!getFootZ(Apoint, local))
        return false;
    footZ = getVertex(local);
    return true;
}

// A box is convex, so the plane misses it exactly when its eight corners lie strictly on one side.
// The first corner fixes that side; a corner on the other side, or within PLANE_EPS of the plane,
// ends the search. For a plane at z = 2 and a box from z = 0 to 3, corner 4 decides.
template <class Corner>
bool ToglPlane::cornersMeetPlane(const TBBox3d& Aboundbox, const Corner& Acorner) const {
    const double xs[4] = {Aboundbox.min.x, Aboundbox.max.x, Aboundbox.max.x, Aboundbox.min.x};
    const double ys[4] = {Aboundbox.min.y, Aboundbox.min.y, Aboundbox.max.y, Aboundbox.max.y};
    bool firstNegative = false;
    for (int k = 0; k < 8; ++k) {
        // Corners 0-3 go round the bottom, 4-7 round the top.
        const double z = k < 4 ? Aboundbox.min.z : Aboundbox.max.z;
        const double s = getDistance(Acorner(xs[k % 4], ys[k % 4], z));
        if (std::fabs(s) < PLANE_EPS)
            return true;
        if (k == 0)
            firstNegative = s < 0;
        else if ((s < 0) != firstNegative)
            return true;
    }
    return false;
}

bool ToglPlane::isBoxIntersection(const TBBox3d& Aboundbox) const {
    return cornersMeetPlane(Aboundbox,
                            [](double Ax, double Ay, double Az) { return makeFloat3d(Ax, Ay, Az); });
}

bool ToglPlane::isBoxIntersection(const TBBox3d& Aboundbox, const TMatrix& Amatrix) const {
    // Transforms each corner instead of building new axis-aligned bounds, which would be larger
    // for a rotated box and report false hits.
    return cornersMeetPlane(Aboundbox, [&](double Ax, double Ay, double Az) {
        TFloat3d p;
        TMatrixHelper::multiply(Amatrix, Ax, Ay, Az, p);
        return p;
    });
}

void ToglPlane::load(const TXMLTag& Axmltag) {
    // Goes through initGenerally so that the derived values, which save leaves out, are rebuilt.
    initGenerally(Axmltag.getParamFloat3d("zero"), Axmltag.getParamFloat3d("right"),
                  Axmltag.getParamFloat3d("up"));
}

void ToglPlane::save(TXMLTag& Axmltag) const {
    Axmltag.setParamFloat3d("zero", m_zero);
    Axmltag.setParamFloat3d("right", m_right);
    Axmltag.setParamFloat3d("up", m_up);
}

} // namespace vx
