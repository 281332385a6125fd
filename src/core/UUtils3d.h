#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/UUtils2d.h"

namespace vx {

// Three doubles: a 3-D point or vector. f2d is the plan part over the first 16 bytes and
// f3 the height. Stored raw like TFloat2d: the 24-byte layout is a file format.
struct TFloat3d {
    union {
        struct {
            double x, y, z;
        };
        struct {
            double a, b, c;
        };
        struct {
            TFloat2d f2d;
            double f3;
        };
        double ind[3];
    };

    void init(double Avalue) { x = y = z = Avalue; }
    void zero() { init(0.0); }
    void init(const TFloat2d& Af2d, double Af3) {
        x = Af2d.x;
        y = Af2d.y;
        z = Af3;
    }
    void init(const TDouble3& Adouble3) {
        x = Adouble3[0];
        y = Adouble3[1];
        z = Adouble3[2];
    }
    bool isZero() const { return std::fabs(x) < EPS && std::fabs(y) < EPS && std::fabs(z) < EPS; }
    bool isValid() const { return isValidValue(x) && isValidValue(y) && isValidValue(z); }
    bool isEqual(const TFloat3d& Af3d, double Aeps) const {
        return f2d.isEqual(Af3d.f2d, Aeps) && std::fabs(z - Af3d.z) < Aeps;
    }
    bool isEqual(const TFloat3d& Af3d) const { return isEqual(Af3d, EPS); }
    // The vector points mostly up or down.
    bool isAboutZ() const { return std::fabs(z) > std::fabs(x) + std::fabs(y); }
    // The unit vector up or down.
    bool isZ() const {
        return std::fabs(x) < EPS && std::fabs(y) < EPS && std::fabs(std::fabs(z) - 1.0) < EPS;
    }
    // "x, y, z" with at most Adigits decimals.
    std::string getText(int Adigits) const;
    // Reads "x, y, z"; missing or invalid parts give 0.
    void setText(std::string_view Atext);
};
static_assert(sizeof(TFloat3d) == 24 && std::is_trivially_copyable_v<TFloat3d>);
static_assert(std::is_standard_layout_v<TFloat3d>);

using TOpenFloat3dArray = std::vector<TFloat3d>;
using PFloat3d = TFloat3d*;
using TTransformFunc3d = std::function<TFloat3d(const TFloat3d& Avertex)>;

inline TFloat3d makeFloat3d(double Ax, double Ay, double Az) {
    TFloat3d p;
    p.x = Ax;
    p.y = Ay;
    p.z = Az;
    return p;
}
// The unit vector up.
inline const TFloat3d UP_VECTOR_3D = makeFloat3d(0.0, 0.0, 1.0);

inline void setFloat3d(double Ax, double Ay, double Az, TFloat3d& Ap) {
    Ap = makeFloat3d(Ax, Ay, Az);
}
inline void setFloat3dFrom2d(const TFloat2d& Af2d, double Az, TFloat3d& Ap) {
    Ap.init(Af2d, Az);
}
inline double getLength3dXYZ(double Ax, double Ay, double Az) {
    return std::sqrt(Ax * Ax + Ay * Ay + Az * Az);
}
inline double getLength3d(const TFloat3d& Av) {
    return getLength3dXYZ(Av.x, Av.y, Av.z);
}
inline double getDistance3d(const TFloat3d& Aa, const TFloat3d& Ab) {
    return getLength3dXYZ(Aa.x - Ab.x, Aa.y - Ab.y, Aa.z - Ab.z);
}
inline double getDotProduct3d(const TFloat3d& Aa, const TFloat3d& Ab) {
    return Aa.x * Ab.x + Aa.y * Ab.y + Aa.z * Ab.z;
}
// Ac may be one of the inputs.
inline void getCrossProduct3d(const TFloat3d& Aa, const TFloat3d& Ab, TFloat3d& Ac) {
    setFloat3d(Aa.y * Ab.z - Aa.z * Ab.y, Aa.z * Ab.x - Aa.x * Ab.z, Aa.x * Ab.y - Aa.y * Ab.x, Ac);
}
inline void scale3d(const TFloat3d& Av, double Afactor, TFloat3d& Ar) {
    setFloat3d(Afactor * Av.x, Afactor * Av.y, Afactor * Av.z, Ar);
}
inline void multiply3d(const TFloat3d& Aa, const TFloat3d& Ab, TFloat3d& Ar) {
    setFloat3d(Aa.x * Ab.x, Aa.y * Ab.y, Aa.z * Ab.z, Ar);
}
inline void add3d(const TFloat3d& Aa, const TFloat3d& Ab, TFloat3d& Ar) {
    setFloat3d(Aa.x + Ab.x, Aa.y + Ab.y, Aa.z + Ab.z, Ar);
}
inline void subtract3d(const TFloat3d& Aa, const TFloat3d& Ab, TFloat3d& Ar) {
    setFloat3d(Aa.x - Ab.x, Aa.y - Ab.y, Aa.z - Ab.z, Ar);
}
inline void combine3d(const TFloat3d& Au, const TFloat3d& Av, double Aa, double Ab, TFloat3d& Ar) {
    setFloat3d(Aa * Au.x + Ab * Av.x, Aa * Au.y + Ab * Av.y, Aa * Au.z + Ab * Av.z, Ar);
}
inline void combine3d(const TFloat3d& Au, const TFloat3d& Av, const TFloat3d& Aw, double Aa, double Ab,
                      double Ac, TFloat3d& Ar) {
    setFloat3d(Aa * Au.x + Ab * Av.x + Ac * Aw.x, Aa * Au.y + Ab * Av.y + Ac * Aw.y,
               Aa * Au.z + Ab * Av.z + Ac * Aw.z, Ar);
}
inline void combine3d(const TFloat3d& Au, const TFloat3d& Av, const TFloat3d& Aw, const TFloat3d& At,
                      double Aa, double Ab, double Ac, double Ad, TFloat3d& Ar) {
    setFloat3d(Aa * Au.x + Ab * Av.x + Ac * Aw.x + Ad * At.x, Aa * Au.y + Ab * Av.y + Ac * Aw.y + Ad * At.y,
               Aa * Au.z + Ab * Av.z + Ac * Aw.z + Ad * At.z, Ar);
}
inline void interpolate3d(const TFloat3d& Aa, const TFloat3d& Ab, double At, TFloat3d& Ar) {
    combine3d(Aa, Ab, 1.0 - At, At, Ar);
}
// Scales Av to length 1 unless its length is EPS or less; returns the former length.
inline double normalize3d(TFloat3d& Av) {
    const double len = getLength3d(Av);
    if (len > EPS)
        setFloat3d(Av.x / len, Av.y / len, Av.z / len, Av);
    return len;
}

// The normal (Ab - Aa) x (Ac - Aa) of a triangle, scaled to length 1 unless it is EPS or
// shorter (a triangle without area).
inline TFloat3d getTriangleNormal3d(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
    TFloat3d ab;
    TFloat3d ac;
    TFloat3d n;
    subtract3d(Ab, Aa, ab);
    subtract3d(Ac, Aa, ac);
    getCrossProduct3d(ab, ac, n);
    normalize3d(n);
    return n;
}

// A 3x3 matrix of doubles, column-major: row r, column c at v[r + 3c], also m[c][r].
struct TFloatMatrix33 {
    union {
        double v[9];
        double m[3][3];
    };
};
static_assert(sizeof(TFloatMatrix33) == 72);

// Rotations by Aangle radians (counter-clockwise seen from the positive axis).
void zeroMatrix33(TFloatMatrix33& Am);
void rotateZMatrix33(TFloatMatrix33& Am, double Aangle);
void rotateYMatrix33(TFloatMatrix33& Am, double Aangle);
void rotateXMatrix33(TFloatMatrix33& Am, double Aangle);
// Rotation about the axis (Ax, Ay, Az), which must have length 1.
void rotateAxisMatrix33(TFloatMatrix33& Am, double Aangle, double Ax, double Ay, double Az);
// Aa := Aa * Ab.
void multiplyMatrix33(TFloatMatrix33& Aa, const TFloatMatrix33& Ab);

// --- Geometric tests and intersections -----------------------------------------------

// The angle at Av between the legs to Aa and Ab, measured in the station/height profile
// (Aa lies behind, Ab ahead), from 0 to pi; pi when a leg is empty.
double getProfileAngle(const TFloat3d& Aa, const TFloat3d& Av, const TFloat3d& Ab);
// Interpolates the height at Ap on the triangle's plane, which continues beyond its
// edges; a triangle that is flat in plan gives the mean height of its corners.
double getHeightInTriangle(const TFloat2d& Ap, const TFloat3d& A1, const TFloat3d& A2, const TFloat3d& A3);
// Inside or on the border of a counter-clockwise triangle (plan positions); a clockwise
// triangle contains nothing.
bool isInTriangle2d(const TFloat2d& Ap, const TFloat3d& A1, const TFloat3d& A2, const TFloat3d& A3);
// The vector rises more than ten times its plan length.
inline bool isSteep3d(const TFloat3d& Av) {
    return std::fabs(Av.z) > 10.0 * getLength2dXY(Av.x, Av.y);
}

inline int32_t getOutCode3dXYZ(double Ax, double Ay, double Az, const TFloat3d& Amin, const TFloat3d& Amax) {
    return getOutCode2dXY(Ax, Ay, Amin.f2d, Amax.f2d) |
           getOutCodeAxis(Az, Amin.z, Amax.z, OUTCODE_BELOW, OUTCODE_ABOVE);
}
inline int32_t getOutCode3d(const TFloat3d& Ap, const TFloat3d& Amin, const TFloat3d& Amax) {
    return getOutCode3dXYZ(Ap.x, Ap.y, Ap.z, Amin, Amax);
}

// The plane Ap0 + s*Ad1 + t*Ad2 against the line Aa + u*(Ab - Aa): u is 0 at Aa and 1 at
// Ab. False (outputs not written) when the line is parallel to the plane or the plane's
// directions do not span one.
bool solveIntersection3d(const TFloat3d& Ap0, const TFloat3d& Ad1, const TFloat3d& Ad2, const TFloat3d& Aa,
                         const TFloat3d& Ab, double& As, double& At, double& Au);
// The same plane against the line Aa + u*Adir.
bool solveIntersectionPlane3d(const TFloat3d& Ap0, const TFloat3d& Ad1, const TFloat3d& Ad2,
                              const TFloat3d& Aa, const TFloat3d& Adir, double& As, double& At, double& Au);

} // namespace vx
