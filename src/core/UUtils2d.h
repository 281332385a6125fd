#pragma once

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/UUtils.h"

namespace vx {

struct TFloat3d;

// Two doubles: a 2-D point or vector, a range [min, max] or any pair. The same storage
// goes by several names chosen by the caller's meaning. Stored raw in record arrays,
// streams and resource entries, so the 16-byte layout is a file format.
struct TFloat2d {
    union {
        struct {
            double x, y;
        };
        struct {
            double min, max;
        };
        struct {
            double t, z;
        };
        struct {
            double station, data;
        };
        struct {
            double length, height;
        };
        struct {
            double a, b;
        };
        double ind[2];
    };

    void zero() { x = y = 0.0; }
    void init(double Ax, double Ay) {
        x = Ax;
        y = Ay;
    }
    void init(double Avalue) { x = y = Avalue; }
    void init(const TDouble2& Avalue) {
        x = Avalue[0];
        y = Avalue[1];
    }
    bool isEqual(const TFloat2d& Af2d, double Aeps) const {
        return std::fabs(x - Af2d.x) < Aeps && std::fabs(y - Af2d.y) < Aeps;
    }
    bool isEqual(const TFloat2d& Af2d) const { return isEqual(Af2d, EPS); }
    bool isOne() const { return std::fabs(x - 1.0) < EPS && std::fabs(y - 1.0) < EPS; }
    bool isZero() const { return std::fabs(x) < EPS && std::fabs(y) < EPS; }
    bool isValid() const { return isValidValue(x) && isValidValue(y); }

    // Range methods: min is the lower, max the upper end. Closed ranges that touch overlap.
    bool hasOverlap(double Amin, double Amax) const { return !(Amin > max || Amax < min); }
    bool hasOverlap(const TFloat2d& Avalue) const { return hasOverlap(Avalue.min, Avalue.max); }
    bool contains(double Avalue) const { return min <= Avalue && Avalue <= max; }
    bool contains(double Avalue, double Aeps) const { return min < Avalue + Aeps && max > Avalue - Aeps; }
    bool containsOpen(double Avalue) const { return Avalue > min + EPS && Avalue < max - EPS; }
    bool contains(const TFloat2d& Af2d) const { return Af2d.min >= min && Af2d.max <= max; }
    bool contains(const TFloat2d& Af2d, double Aeps) const {
        return min < Af2d.min + Aeps && max > Af2d.max - Aeps;
    }
    double middle() const { return (min + max) / 2.0; }
    double interpolate(double At) const { return (1.0 - At) * min + At * max; }
    double diam() const { return max - min; }
    double getMin() const { return x < y ? x : y; }
    double getMax() const { return x > y ? x : y; }
    void pan(double Adelta) {
        min += Adelta;
        max += Adelta;
    }
    void expand(double Aexpand) {
        min -= Aexpand;
        max += Aexpand;
    }
    void maximize(double Avalue) { widenRange(min, max, Avalue, Avalue); }
    void maximize(double Amin, double Amax) { widenRange(min, max, Amin, Amax); }
    void maximize(const TFloat2d& Af2d) { widenRange(min, max, Af2d.min, Af2d.max); }
    // Intersections: may leave min > max, an empty range.
    void minimize(double Avalue) { narrowRange(min, max, Avalue, Avalue); }
    void minimize(double Amin, double Amax) { narrowRange(min, max, Amin, Amax); }
    void minimize(const TFloat2d& Af2d) { narrowRange(min, max, Af2d.min, Af2d.max); }
    void trimValue(double& Avalue) const {
        if (Avalue < min)
            Avalue = min;
        else if (Avalue > max)
            Avalue = max;
    }
    // Clips this range into AvalidRange; a range wholly outside collapses to the nearer
    // end of AvalidRange, so the result is never empty.
    void trimToValidRange(const TFloat2d& AvalidRange) { trimToValidRange(AvalidRange, *this); }
    void trimToValidRange(const TFloat2d& AvalidRange, TFloat2d& AtrimedRange) const {
        if (AvalidRange.min > max) {
            AtrimedRange.init(AvalidRange.min);
        } else if (min > AvalidRange.max) {
            AtrimedRange.init(AvalidRange.max);
        } else {
            const double lo = AvalidRange.min > min ? AvalidRange.min : min;
            const double hi = AvalidRange.max < max ? AvalidRange.max : max;
            AtrimedRange.init(lo, hi);
        }
    }
    void swap() {
        const double h = x;
        x = y;
        y = h;
    }
    // "x, y" with at most Adigits decimals.
    std::string getText(int Adigits) const;
    // Reads "x, y"; missing or invalid parts give 0.
    void setText(std::string_view Atext);
};
static_assert(sizeof(TFloat2d) == 16 && std::is_trivially_copyable_v<TFloat2d>);
static_assert(std::is_standard_layout_v<TFloat2d>);

using TOpenFloat2dArray = std::vector<TFloat2d>;
using PFloat2d = TFloat2d*;

// Maps a point to a transformed point.
using TTransformFunc2d = std::function<TFloat2d(const TFloat2d& Avertex)>;
// Supply a height, texture coordinates or both for a plan position.
using TGetZProc = std::function<void(const TFloat2d& Avertex, double& z)>;
using TGetUVProc = std::function<void(const TFloat2d& Avertex, double& u, double& v)>;
using TGetZUVProc = std::function<void(const TFloat2d& Avertex, double& z, double& u, double& v)>;

inline TFloat2d makeFloat2d(double Ax, double Ay) {
    TFloat2d p;
    p.init(Ax, Ay);
    return p;
}
inline void setFloat2d(double Ax, double Ay, TFloat2d& Ap) {
    Ap.init(Ax, Ay);
}
inline double getLength2dXY(double Ax, double Ay) {
    return std::sqrt(Ax * Ax + Ay * Ay);
}
inline double getLength2d(const TFloat2d& Av) {
    return getLength2dXY(Av.x, Av.y);
}
inline double getDistance2d(const TFloat2d& Aa, const TFloat2d& Ab) {
    return getLength2dXY(Ab.x - Aa.x, Ab.y - Aa.y);
}
inline double getDotProduct2d(const TFloat2d& Aa, const TFloat2d& Ab) {
    return Aa.x * Ab.x + Aa.y * Ab.y;
}
// The z of the 3-D cross product of the two plan vectors.
inline double getCrossProduct2d(const TFloat2d& Aa, const TFloat2d& Ab) {
    return Aa.x * Ab.y - Aa.y * Ab.x;
}
inline void scale2d(const TFloat2d& Av, double Afactor, TFloat2d& Ar) {
    Ar.init(Afactor * Av.x, Afactor * Av.y);
}
void multiply2d(const TFloat2d& Av, const TFloat3d& Af, TFloat2d& Ar);
inline void negate2d(TFloat2d& Av) {
    Av.init(-Av.x, -Av.y);
}
inline void add2d(const TFloat2d& Aa, const TFloat2d& Ab, TFloat2d& Ar) {
    Ar.init(Aa.x + Ab.x, Aa.y + Ab.y);
}
inline void subtract2d(const TFloat2d& Aa, const TFloat2d& Ab, TFloat2d& Ar) {
    Ar.init(Aa.x - Ab.x, Aa.y - Ab.y);
}
inline void combine2d(const TFloat2d& Au, const TFloat2d& Av, double Aa, double Ab, TFloat2d& Ar) {
    Ar.init(Aa * Au.x + Ab * Av.x, Aa * Au.y + Ab * Av.y);
}
inline void combine2d(const TFloat2d& Au, const TFloat2d& Av, const TFloat2d& Aw, const TFloat2d& At,
                      double Aa, double Ab, double Ac, double Ad, TFloat2d& Ar) {
    Ar.init(Aa * Au.x + Ab * Av.x + Ac * Aw.x + Ad * At.x, Aa * Au.y + Ab * Av.y + Ac * Aw.y + Ad * At.y);
}
inline void interpolate2d(const TFloat2d& Aa, const TFloat2d& Ab, double At, TFloat2d& Ar) {
    combine2d(Aa, Ab, 1.0 - At, At, Ar);
}
// Counter-clockwise turn by Aangle radians.
inline void rotate2d(const TFloat2d& Av, double Aangle, TFloat2d& Ar) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Ar.init(c * Av.x - s * Av.y, s * Av.x + c * Av.y);
}
// Scales Av to length 1 unless its length is EPS or less; returns the former length.
inline double normalize2d(TFloat2d& Av) {
    const double len = getLength2d(Av);
    if (len > EPS)
        Av.init(Av.x / len, Av.y / len);
    return len;
}
// Adividend / Adivisor, or Adefault when the divisor is (near) zero. The divisor comes first.
inline double divideSafe(double Adivisor, double Adividend, double Adefault) {
    return std::fabs(Adivisor) < EPS ? Adefault : Adividend / Adivisor;
}
// 0 upper right, 1 upper left, 2 lower left, 3 lower right; points on the centre lines
// count to the left or lower side.
inline int32_t getQuadrant(const TFloat2d& Acenter, const TFloat2d& Ap) {
    if (Ap.x > Acenter.x)
        return Ap.y > Acenter.y ? 0 : 3;
    return Ap.y > Acenter.y ? 1 : 2;
}
inline bool isInRange(double Avalue, const TFloat2d& Arange) {
    return Arange.contains(Avalue);
}
inline bool isInRangeEps(double Avalue, const TFloat2d& Arange, double Aeps) {
    return Arange.contains(Avalue, Aeps);
}
inline bool isInRangeOpen(double Avalue, const TFloat2d& Arange, double Aeps) {
    return Avalue > Arange.min + Aeps && Avalue < Arange.max - Aeps;
}
inline double getRangeLength(const TFloat2d& Arange) {
    return Arange.max - Arange.min;
}

// A 2x2 matrix of doubles: (x, y) maps to (m0*x + m2*y, m1*x + m3*y).
struct TFloatMatrix22 {
    double m0, m1, m2, m3;
};

// Turns points clockwise by Aangle radians.
inline void makeRotation2d(TFloatMatrix22& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Am = {c, -s, s, c};
}
// Turns points counter-clockwise by Aangle radians.
inline void makeRotation2dInverse(TFloatMatrix22& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Am = {c, s, -s, c};
}
inline TFloat2d transformXY(const TFloatMatrix22& Am, double Ax, double Ay) {
    return makeFloat2d(Am.m0 * Ax + Am.m2 * Ay, Am.m1 * Ax + Am.m3 * Ay);
}
inline void transform2dXY(const TFloatMatrix22& Am, double Ax, double Ay, TFloat2d& Ar) {
    Ar = transformXY(Am, Ax, Ay);
}
inline void transform2d(const TFloatMatrix22& Am, const TFloat2d& Ap, TFloat2d& Ar) {
    Ar = transformXY(Am, Ap.x, Ap.y);
}
inline void transform2dInPlace(const TFloatMatrix22& Am, TFloat2d& Ap) {
    Ap = transformXY(Am, Ap.x, Ap.y);
}

// --- Geometric tests and intersections in the plan -----------------------------------
// Tolerances are absolute and comparisons strict; angles are in radians.

// The turn from Av to Au, in [0, 2*pi).
double getDirectionDiff(const TFloat2d& Au, const TFloat2d& Av);
// The angle between two vectors, in [0, pi]; pi when either has no length.
double getAngleBetween2d(const TFloat2d& Au, const TFloat2d& Av);
// The angle at Av between the legs to Aa and to Ab, in [0, pi]; pi when a leg has no length.
double getAngle2d(const TFloat2d& Aa, const TFloat2d& Av, const TFloat2d& Ab);
// Positive for a counter-clockwise triangle.
double getTriangleArea2d(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Ac);
// The shoelace area including the closing edge from the last point to the first: positive
// for counter-clockwise order, 0 for fewer than three points.
double getPolygonArea2d(std::span<const TFloat2d> Apoints);
// True when (Ax, Ay) lies strictly left (AleftSide) or strictly right of every edge from
// point i to point i + 1; the closing edge counts only when the array repeats its first
// point at the end. Fewer than two points contain everything.
bool isInConvexPolygon2d(double Ax, double Ay, std::span<const TFloat2d> Apolygon, bool AleftSide);

// Region code bits of a point against a box (lower-left Amin, upper-right Amax); a point
// on the border is inside.
inline constexpr int32_t OUTCODE_LEFT = 1;
inline constexpr int32_t OUTCODE_RIGHT = 2;
inline constexpr int32_t OUTCODE_BOTTOM = 4;
inline constexpr int32_t OUTCODE_TOP = 8;
inline constexpr int32_t OUTCODE_BELOW = 16;
inline constexpr int32_t OUTCODE_ABOVE = 32;

// The code of one coordinate: Abelow when Av < Amin, else Aabove when Av > Amax, else 0.
inline int32_t getOutCodeAxis(double Av, double Amin, double Amax, int32_t Abelow, int32_t Aabove) {
    return Av < Amin ? Abelow : Av > Amax ? Aabove : 0;
}
inline int32_t getOutCode2dXY(double Ax, double Ay, const TFloat2d& Amin, const TFloat2d& Amax) {
    return getOutCodeAxis(Ax, Amin.x, Amax.x, OUTCODE_LEFT, OUTCODE_RIGHT) |
           getOutCodeAxis(Ay, Amin.y, Amax.y, OUTCODE_BOTTOM, OUTCODE_TOP);
}
inline int32_t getOutCode2d(const TFloat2d& Ap, const TFloat2d& Amin, const TFloat2d& Amax) {
    return getOutCode2dXY(Ap.x, Ap.y, Amin, Amax);
}

// Disjoint boxes; touching boxes are not outside each other.
inline bool isBoxOutside2d(const TFloat2d& Amin1, const TFloat2d& Amax1, const TFloat2d& Amin2,
                           const TFloat2d& Amax2) {
    return Amin2.x > Amax1.x || Amin1.x > Amax2.x || Amin2.y > Amax1.y || Amin1.y > Amax2.y;
}
inline bool isBoxOverlap2d(const TFloat2d& Amin1, const TFloat2d& Amax1, const TFloat2d& Amin2,
                           const TFloat2d& Amax2) {
    return !isBoxOutside2d(Amin1, Amax1, Amin2, Amax2);
}
// Box 2 lies strictly inside box 1.
inline bool isBoxContaining2d(const TFloat2d& Amin1, const TFloat2d& Amax1, const TFloat2d& Amin2,
                              const TFloat2d& Amax2) {
    return Amin2.x > Amin1.x && Amax1.x > Amax2.x && Amin2.y > Amin1.y && Amax1.y > Amax2.y;
}
// Box 1 lies strictly inside box 2.
inline bool isBoxInside2d(const TFloat2d& Amin1, const TFloat2d& Amax1, const TFloat2d& Amin2,
                          const TFloat2d& Amax2) {
    return isBoxContaining2d(Amin2, Amax2, Amin1, Amax1);
}

// Solves Ap1 + t1*Ad1 = Ap2 + t2*Ad2 and gives At = (t1, t2); false for parallel or
// vanishing directions (At not written).
bool getLineIntersection2d(const TFloat2d& Ap1, const TFloat2d& Ad1, const TFloat2d& Ap2, const TFloat2d& Ad2,
                           TFloat2d& At);
// Modes of getSegmentIntersection2d: which parameters along the two segments count.
inline constexpr int32_t SEGMENT_INTERIOR = 1; // 0 < t < 1 on both
inline constexpr int32_t SEGMENT_CLOSED = 2;   // 0 <= t <= 1 on both
inline constexpr int32_t SEGMENT_TOLERANT = 3; // -0.0001 < t < 1.0001 on both
// The crossing of the lines through the segments Aa1-Aa2 and Ab1-Ab2 is written to Ap
// whenever the lines meet; the result says whether it lies on both segments as Amode
// asks (any other mode: always true). Parallel, collinear or zero-length segments give
// false and leave Ap unwritten.
bool getSegmentIntersection2d(const TFloat2d& Aa1, const TFloat2d& Aa2, const TFloat2d& Ab1,
                              const TFloat2d& Ab2, int32_t Amode, TFloat2d& Ap);
// The parameter along Aa-Ab where y (or x) equals the given value; false when the segment
// has no extent in that coordinate.
bool getParamAtY(const TFloat2d& Aa, const TFloat2d& Ab, double Ay, double& At);
bool getParamAtX(const TFloat2d& Aa, const TFloat2d& Ab, double Ax, double& At);
// The point of the line Aa-Ab at y = Ay (or x = Ax); true when its other coordinate lies
// in Arange. Ap is written whenever the line crosses that value at all.
bool getPointAtY(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Arange, double Ay, TFloat2d& Ap);
bool getPointAtX(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Arange, double Ax, TFloat2d& Ap);

// Box sides reported by clipSegment2d.
inline constexpr int32_t CLIPSIDE_LEFT = 1;
inline constexpr int32_t CLIPSIDE_BOTTOM = 2;
inline constexpr int32_t CLIPSIDE_RIGHT = 4;
inline constexpr int32_t CLIPSIDE_TOP = 8;
// Clips the segment Aa-Ab to the box. 1: wholly inside (Ar, Br := Aa, Ab; sides not
// written); 0: outside (nothing written when both ends lie beyond the same side); else
// 2 when only the start moved, 4 only the end, 6 both. A moved end's box side goes to
// AsideA or AsideB, and an end that did not move gets side 0.
int32_t clipSegment2d(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Amin, const TFloat2d& Amax,
                      TFloat2d& Ar, TFloat2d& Br, int32_t& AsideA, int32_t& AsideB);

} // namespace vx
