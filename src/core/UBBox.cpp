/*
 * Carries out the box operations that take more than a line: ray tests, transformation by a
 * matrix, corner lookup, XML and text output. The public ray tests all end in the rayThrough
 * templates, which intersect the parameter intervals of one axis after another and compare what is
 * left with the caller's valid range; the two-point forms first turn their end point into a
 * direction. The matrix forms of init() and add() share one walk over the corners.
 */
#include "core/UBBox.h"

#include <cstdio>

#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"

namespace vx {

namespace {

// Stand-ins for an unbounded parameter along a ray parallel to a slab.
constexpr double RAY_T_LOW = -1.7e308;
constexpr double RAY_T_HIGH = 1.7e308;

// The parameter interval [t0, t1] of one slab; false when the ray runs parallel to it
// outside.
bool slab(double Aorigin, double Adir, double Amin, double Amax, double& t0, double& t1) {
    // A negative direction meets the upper face first, so the ends are swapped to keep t0 <= t1:
    // origin 0, direction -2 and slab 4 to 6 give t0 = 6 / -2 = -3 and t1 = 4 / -2 = -2.
    // Directions within EPS of zero are never divided by.
    if (Adir > EPS) {
        t0 = (Amin - Aorigin) / Adir;
        t1 = (Amax - Aorigin) / Adir;
    } else if (Adir < -EPS) {
        t0 = (Amax - Aorigin) / Adir;
        t1 = (Amin - Aorigin) / Adir;
    } else {
        // An origin exactly on a face still counts as inside the slab.
        if (Aorigin < Amin || Aorigin > Amax)
            return false;
        // An interval this wide leaves the decision to the other axes, since max() and min() in
        // narrow() then pick their values.
        t0 = RAY_T_LOW;
        t1 = RAY_T_HIGH;
    }
    return true;
}

// Narrows [tmin, tmax] by one more slab; false when the intervals are apart.
bool narrow(double Aorigin, double Adir, double Amin, double Amax, double& tmin, double& tmax) {
    double t0 = 0.0;
    double t1 = 0.0;
    // [1, 3] narrowed by [2, 5] becomes [2, 3], while [4, 5] is refused because 4 > 3. Intervals
    // that merely touch pass, and a refusal leaves tmin and tmax as they were.
    if (!slab(Aorigin, Adir, Amin, Amax, t0, t1) || t1 < tmin || t0 > tmax)
        return false;
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
    return true;
}

TFloat3d transformed(const TMatrix& Amatrix, double Ax, double Ay, double Az) {
    TFloat3d p;
    TMatrixHelper::multiply(Amatrix, Ax, Ay, Az, p);
    return p;
}

// Slabs of the box in as many axes as the point type has (x, y and, for 3-D points, z).
template <class P>
bool rayThrough(const TBBox3d& Abox, const P& Aap, const P& Adir, double AvalidTa, double AvalidTb,
                double& tmin, double& tmax) {
    // P must hold nothing but doubles, one for each axis, because this count bounds the index into
    // ind.
    constexpr int axes = sizeof(P) / sizeof(double);
    // The first axis sets tmin and tmax outright, so their incoming values do not matter. If the
    // ray is parallel and outside here, they stay untouched.
    if (!slab(Aap.ind[0], Adir.ind[0], Abox.min.ind[0], Abox.max.ind[0], tmin, tmax))
        return false;
    for (int a = 1; a < axes; ++a)
        if (!narrow(Aap.ind[a], Adir.ind[a], Abox.min.ind[a], Abox.max.ind[a], tmin, tmax))
            return false;
    // Both comparisons are strict. With the range (0, 1), a box crossed from 0.5 to 2 is hit, but
    // one entered exactly at 1 is not.
    return AvalidTb > tmin && AvalidTa < tmax;
}

template <class P>
bool rayThrough(const TBBox3d& Abox, const P& Aap, const P& Adir, double AvalidTa, double AvalidTb) {
    double tmin = 0.0;
    double tmax = 0.0;
    return rayThrough(Abox, Aap, Adir, AvalidTa, AvalidTb, tmin, tmax);
}

// The direction from Aap to Azp.
template <class P>
P towards(const P& Aap, const P& Azp) {
    // The direction is deliberately not normalised: t = 1 must fall on Azp, and unit length would
    // turn the caller's range into distances.
    P dir = Azp;
    for (size_t a = 0; a < sizeof(P) / sizeof(double); ++a)
        dir.ind[a] -= Aap.ind[a];
    return dir;
}

// Corners in the order (min,min), (max,min), (max,max), (min,max) at minZ, then at maxZ.
template <class Visit>
void forTransformedCorners(const TBBox3d& Abox, const TMatrix& Amatrix, const Visit& Avisit) {
    // All eight corners are needed because a rotation can make any of them the extreme one. The
    // result may be roomier than the source: a unit square turned by 45 degrees in plan needs a
    // box about 1.41 wide.
    for (const double z : {Abox.min.z, Abox.max.z}) {
        Avisit(transformed(Amatrix, Abox.min.x, Abox.min.y, z));
        Avisit(transformed(Amatrix, Abox.max.x, Abox.min.y, z));
        Avisit(transformed(Amatrix, Abox.max.x, Abox.max.y, z));
        Avisit(transformed(Amatrix, Abox.min.x, Abox.max.y, z));
    }
}

} // namespace

std::string TBBox2d::getInfo() const {
    return "X: " + floatToStr(min.x, 2) + " - " + floatToStr(max.x, 2) + "Y: " + floatToStr(min.y, 2) +
           " - " + floatToStr(max.y, 2);
}

void TBBox3d::init(const TBBox3d& Aboundbox, const TMatrix& Amatrix) {
    bool first = true;
    forTransformedCorners(Aboundbox, Amatrix, [&](const TFloat3d& Ap) {
        // The first corner replaces the old contents and marks the box defined; using add() for it
        // would keep the former corners inside. Aboundbox must be a different box, as its corners
        // are still being read while this one is written.
        if (first)
            init(Ap);
        else
            add(Ap);
        first = false;
    });
}

void TBBox3d::add(const TMatrix& Amatrix, const TBBox3d& Aboundbox) {
    // The present corners stay enclosed, so a default-constructed box would keep the origin
    // inside; start from init() when that is not wanted.
    forTransformedCorners(Aboundbox, Amatrix, [&](const TFloat3d& Ap) { add(Ap); });
}

bool TBBox3d::isRayIntersectionDirection(const TFloat3d& Aap, const TFloat3d& Adir, double AvalidTa,
                                         double AvalidTb, double& tmin, double& tmax) const {
    return rayThrough(*this, Aap, Adir, AvalidTa, AvalidTb, tmin, tmax);
}

bool TBBox3d::isRayIntersectionDirection(const TFloat3d& Aap, const TFloat3d& Adir, double AvalidTa,
                                         double AvalidTb) const {
    return rayThrough(*this, Aap, Adir, AvalidTa, AvalidTb);
}

bool TBBox3d::isRayIntersectionDirection(const TFloat2d& Aap, const TFloat2d& Adir, double AvalidTa,
                                         double AvalidTb, double& tmin, double& tmax) const {
    return rayThrough(*this, Aap, Adir, AvalidTa, AvalidTb, tmin, tmax);
}

bool TBBox3d::isRayIntersectionDirection(const TFloat2d& Aap, const TFloat2d& Adir, double AvalidTa,
                                         double AvalidTb) const {
    return rayThrough(*this, Aap, Adir, AvalidTa, AvalidTb);
}

bool TBBox3d::isRayIntersection(const TFloat3d& Aap, const TFloat3d& Azp, double AvalidTa, double AvalidTb,
                                double& tmin, double& tmax) const {
    return rayThrough(*this, Aap, towards(Aap, Azp), AvalidTa, AvalidTb, tmin, tmax);
}

bool TBBox3d::isRayIntersection(const TFloat3d& Aap, const TFloat3d& Azp, double AvalidTa,
                                double AvalidTb) const {
    return rayThrough(*this, Aap, towards(Aap, Azp), AvalidTa, AvalidTb);
}

bool TBBox3d::isRayIntersection(const TFloat2d& Aap, const TFloat2d& Azp, double AvalidTa, double AvalidTb,
                                double& tmin, double& tmax) const {
    return rayThrough(*this, Aap, towards(Aap, Azp), AvalidTa, AvalidTb, tmin, tmax);
}

bool TBBox3d::isRayIntersection(const TFloat2d& Aap, const TFloat2d& Azp, double AvalidTa,
                                double AvalidTb) const {
    return rayThrough(*this, Aap, towards(Aap, Azp), AvalidTa, AvalidTb);
}

TFloat3d TBBox3d::getBoundingVertex(int32_t Aind) const {
    // Index 1 steps to max.y, whereas forTransformedCorners goes to max.x first, so positions in
    // the two orders are not interchangeable.
    switch (Aind) {
    case 0:
        return min;
    case 1:
        return makeFloat3d(min.x, max.y, min.z);
    case 2:
        return makeFloat3d(max.x, max.y, min.z);
    case 3:
        return makeFloat3d(max.x, min.y, min.z);
    case 4:
        return makeFloat3d(min.x, min.y, max.z);
    case 5:
        return makeFloat3d(min.x, max.y, max.z);
    case 6:
        return max;
    default:
        return makeFloat3d(max.x, min.y, max.z);
    }
}

void TBBox3d::load(const TXMLTag& Axmltag) {
    // A freshly constructed box still reports IsEmpty() after loading, until the caller sets its
    // state.
    min = Axmltag.getParamFloat3d("min");
    max = Axmltag.getParamFloat3d("max");
}

void TBBox3d::save(TXMLTag& Axmltag) const {
    Axmltag.setParamFloat3d("min", min);
    Axmltag.setParamFloat3d("max", max);
}

void TBBox3d::dump() const {
    // The fixed width of 10 lines the two corners up in columns as long as the numbers fit.
    std::printf("%10.2f, %10.2f, %10.2f\n", min.x, min.y, min.z);
    std::printf("%10.2f, %10.2f, %10.2f\n", max.x, max.y, max.z);
}

} // namespace vx
