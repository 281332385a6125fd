/*
 * Implements the larger 3-D helpers: text conversion, rotation matrices, heights and containment
 * for triangles, and the intersection of a plane with a line. The triangle functions work on
 * signed plan areas, and both intersection functions rearrange their input into a 3x3 linear
 * system for one shared solver. Matrices are stored by column, so each group of three numbers in
 * an initializer is a column.
 */
#include "core/UUtils3d.h"

#include <utility>

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"

namespace vx {

std::string TFloat3d::getText(int Adigits) const {
    return float3dToStr(*this, Adigits);
}

void TFloat3d::setText(std::string_view Atext) {
    // Fills x and y through the shared storage and ignores the third part, which is then read
    // separately as the height.
    f2d.setText(Atext);
    z = strToFloat(trimView(getToken(Atext, 2, ',')));
}

void zeroMatrix33(TFloatMatrix33& Am) {
    for (double& e : Am.v)
        e = 0.0;
}

void rotateZMatrix33(TFloatMatrix33& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    // The first column is the image of the x axis: at 90 degrees it is (0, 1, 0), so x turns to y.
    Am = {{{c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0}}};
}

void rotateYMatrix33(TFloatMatrix33& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Am = {{{c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c}}};
}

void rotateXMatrix33(TFloatMatrix33& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Am = {{{1.0, 0.0, 0.0, 0.0, c, s, 0.0, -s, c}}};
}

void rotateAxisMatrix33(TFloatMatrix33& Am, double Aangle, double Ax, double Ay, double Az) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    // With an angle of 0, k is 0 and the matrix is the identity. The axis is not normalized here;
    // another length would distort the result.
    const double k = 1.0 - c;
    Am = {{{Ax * Ax * k + c, Ax * Ay * k + Az * s, Ax * Az * k - Ay * s, //
            Ax * Ay * k - Az * s, Ay * Ay * k + c, Ay * Az * k + Ax * s, //
            Ax * Az * k + Ay * s, Ay * Az * k - Ax * s, Az * Az * k + c}}};
}

void multiplyMatrix33(TFloatMatrix33& Aa, const TFloatMatrix33& Ab) {
    // Built in a temporary because each column of the product needs the old Aa; this also allows
    // Ab to be the same object.
    TFloatMatrix33 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.v[row + 3 * c] =
                Aa.v[row] * Ab.v[3 * c] + Aa.v[row + 3] * Ab.v[1 + 3 * c] + Aa.v[row + 6] * Ab.v[2 + 3 * c];
    Aa = r;
}

double getProfileAngle(const TFloat3d& Aa, const TFloat3d& Av, const TFloat3d& Ab) {
    // The negative station puts Aa behind Av. Level legs then give pi, and a bend in plan has no
    // effect.
    const TFloat2d la = makeFloat2d(-getDistance2d(Av.f2d, Aa.f2d), Aa.z - Av.z);
    const TFloat2d lb = makeFloat2d(getDistance2d(Av.f2d, Ab.f2d), Ab.z - Av.z);
    return getAngleBetween2d(la, lb);
}

namespace {

// The doubled signed plan area of the triangle P, Q, R.
double doubledArea(const TFloat2d& Ap, const TFloat2d& Aq, const TFloat2d& Ar) {
    return (Aq.x - Ap.x) * (Ar.y - Ap.y) - (Ar.x - Ap.x) * (Aq.y - Ap.y);
}

} // namespace

double getHeightInTriangle(const TFloat2d& Ap, const TFloat3d& A1, const TFloat3d& A2, const TFloat3d& A3) {
    const double d = doubledArea(A1.f2d, A2.f2d, A3.f2d);
    if (std::fabs(d) < EPS)
        return (A1.z + A2.z + A3.z) / 3.0;
    // Each height is weighted by the area opposite its corner. The middle term is subtracted
    // because its points run the other way round; dividing by d cancels the orientation.
    return (A1.z * doubledArea(A2.f2d, A3.f2d, Ap) - A2.z * doubledArea(A1.f2d, A3.f2d, Ap) +
            A3.z * doubledArea(A1.f2d, A2.f2d, Ap)) /
           d;
}

bool isInTriangle2d(const TFloat2d& Ap, const TFloat3d& A1, const TFloat3d& A2, const TFloat3d& A3) {
    return doubledArea(A1.f2d, A2.f2d, Ap) >= 0.0 && doubledArea(A2.f2d, A3.f2d, Ap) >= 0.0 &&
           doubledArea(A3.f2d, A1.f2d, Ap) >= 0.0;
}

namespace {

// Solves the 3x3 system with the columns Ac1, Ac2, Ac3 and the right-hand side Arhs by
// Gaussian elimination with partial pivoting over the coordinate rows.
bool solve3x3(const TFloat3d& Ac1, const TFloat3d& Ac2, const TFloat3d& Ac3, const TFloat3d& Arhs, double& As,
              double& At, double& Au) {
    double rows[3][4];
    for (int i = 0; i < 3; ++i) {
        rows[i][0] = Ac1.ind[i];
        rows[i][1] = Ac2.ind[i];
        rows[i][2] = Ac3.ind[i];
        rows[i][3] = Arhs.ind[i];
    }
    double* r0 = rows[0];
    double* r1 = rows[1];
    double* r2 = rows[2];
    // Swaps row pointers, not contents, to divide by the largest first entry.
    if (std::fabs(r1[0]) > std::fabs(r0[0]) && std::fabs(r1[0]) >= std::fabs(r2[0]))
        std::swap(r0, r1);
    else if (std::fabs(r2[0]) > std::fabs(r0[0]) && std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r0, r2);
    if (std::fabs(r0[0]) < EPS)
        return false;
    for (double* r : {r1, r2}) {
        const double m = r[0] / r0[0];
        // Column 0 is skipped: its old values are not read again.
        for (int j = 1; j < 4; ++j)
            r[j] -= m * r0[j];
    }
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r1, r2);
    if (std::fabs(r1[1]) < EPS)
        return false;
    const double m = r2[1] / r1[1];
    for (int j = 2; j < 4; ++j)
        r2[j] -= m * r1[j];
    if (std::fabs(r2[2]) < EPS)
        return false;
    // Outputs are written only after all three pivots passed, so a failure leaves them untouched.
    const double u = r2[3] / r2[2];
    const double t = (r1[3] - r1[2] * u) / r1[1];
    As = (r0[3] - r0[1] * t - r0[2] * u) / r0[0];
    At = t;
    Au = u;
    return true;
}

} // namespace

bool solveIntersection3d(const TFloat3d& Ap0, const TFloat3d& Ad1, const TFloat3d& Ad2, const TFloat3d& Aa,
                         const TFloat3d& Ab, double& As, double& At, double& Au) {
    TFloat3d back, rhs;
    // Setting both points equal gives s*Ad1 + t*Ad2 + u*(Aa - Ab) = Aa - Ap0, hence the reversed
    // direction.
    subtract3d(Aa, Ab, back);
    subtract3d(Aa, Ap0, rhs);
    return solve3x3(Ad1, Ad2, back, rhs, As, At, Au);
}

bool solveIntersectionPlane3d(const TFloat3d& Ap0, const TFloat3d& Ad1, const TFloat3d& Ad2,
                              const TFloat3d& Aa, const TFloat3d& Adir, double& As, double& At, double& Au) {
    TFloat3d rhs;
    subtract3d(Aa, Ap0, rhs);
    return solve3x3(Ad1, Ad2, makeFloat3d(-Adir.x, -Adir.y, -Adir.z), rhs, As, At, Au);
}

} // namespace vx
