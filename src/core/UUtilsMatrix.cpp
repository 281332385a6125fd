/*
 * Builds, combines, inverts, applies and stores 4x4 single-precision matrices. Elements lie column
 * by column, so row r of column c is at r + 4 * c and the translation occupies 12 to 14. Points
 * are column vectors, which means that in a product the right-hand matrix acts first. The
 * placement builders form a 3x3 of doubles and hand it to one shared writer, while the window
 * mapping chains model view, projection, division by w and viewport, or undoes that with an
 * inverted product. Arithmetic runs in double and is rounded to float when stored.
 */
#include "core/UUtilsMatrix.h"

#include <bit>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"

namespace vx {

namespace {

// Returning double widens the operands before they are multiplied, so productAt rounds once at the
// end instead of after each product.
double at(const TMatrix& Am, int Ar, int Ac) {
    return Am[Ar + 4 * Ac];
}

// Row Ar of Aa times column Ac of Ab, in double precision.
float productAt(const TMatrix& Aa, const TMatrix& Ab, int Ar, int Ac) {
    return static_cast<float>(at(Aa, Ar, 0) * at(Ab, 0, Ac) + at(Aa, Ar, 1) * at(Ab, 1, Ac) +
                              at(Aa, Ar, 2) * at(Ab, 2, Ac) + at(Aa, Ar, 3) * at(Ab, 3, Ac));
}

// One elimination step of the inversion: subtracts from each row in Arows its multiple
// of the pivot row that clears column Acol, in the columns after it. Values of the
// pivot's right half that are EPS or smaller count as zero and are skipped.
void eliminateBelow(const double* Apivot, int Acol, std::initializer_list<double*> Arows) {
    // The caller must have checked that the pivot is not near zero. Column Acol itself keeps its
    // old value, which is harmless because only entries on or above the diagonal are read later.
    // Example: pivot row (2, 4, ..) and row (6, 5, ..) give m = 3, and the second entry becomes 5
    // - 3 * 4 = -7.
    for (double* r : Arows) {
        const double m = r[Acol] / Apivot[Acol];
        for (int j = Acol + 1; j < 4; ++j)
            r[j] -= m * Apivot[j];
        for (int j = 4; j < 8; ++j)
            if (std::fabs(Apivot[j]) > EPS)
                r[j] -= m * Apivot[j];
    }
}

// Asize bytes as one stream value (after its flag byte when the stream has them); a
// refused or missing flag byte or a short read records the read error.
bool readValueBlock(TDataStreamInterface& Astream, int32_t Asize, void* Adata) {
    if (Astream.read(Asize, Adata) == Asize)
        return true;
    Astream.setError(RESULT_READ_SHORT);
    return false;
}

// Upper-left 3x3 from Am33, translation (Anp.x, Anp.y, Anp.z + Adz), row 3 = (0, 0, 0, 1).
void placement(const TFloatMatrix33& Am33, const TFloat3d& Anp, double Adz, TMatrix& matrix) {
    // The source has a stride of 3 and the target a stride of 4; the gap in each column is the
    // bottom row, which must be 0 for the result to be affine.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            matrix[r + 4 * c] = static_cast<float>(Am33.v[r + 3 * c]);
        matrix[3 + 4 * c] = 0.0f;
    }
    matrix[12] = static_cast<float>(Anp.x);
    matrix[13] = static_cast<float>(Anp.y);
    // The offset is added before rounding, so a small Adz is not first lost against an already
    // rounded height.
    matrix[14] = static_cast<float>(Anp.z + Adz);
    matrix[15] = 1.0f;
}

// The 3x3 that turns the local x axis onto the plan direction Aq, with scales.
TFloatMatrix33 planTurn(const TFloat2d& Aq, double Asx, double Asy, double Asz) {
    // The values are listed column by column. Aq is taken as (cosine, sine) and is not normalised,
    // so another length would scale the plan as well. With Aq = (0, 1), local x goes to (0, Asx,
    // 0) and local y to (-Asy, 0, 0). The scales act along the local axes, before the turn.
    return {{{Aq.x * Asx, Aq.y * Asx, 0.0, -Aq.y * Asy, Aq.x * Asy, 0.0, 0.0, 0.0, Asz}}};
}

// Each axis vector becomes one column times its own scale, so local (1, 0, 0) lands on Ap * Asx.
// Nothing here makes the axes unit length or perpendicular; that is up to the caller.
TFloatMatrix33 columns(const TFloat3d& Ap, const TFloat3d& Aq, const TFloat3d& Aup, double Asx, double Asy,
                       double Asz) {
    return {{{Ap.x * Asx, Ap.y * Asx, Ap.z * Asx, Aq.x * Asy, Aq.y * Asy, Aq.z * Asy, Aup.x * Asz,
              Aup.y * Asz, Aup.z * Asz}}};
}

TFloat2d turned(const TFloat2d& Aq, double Aangle) {
    TFloat2d r;
    rotate2d(Aq, Aangle, r);
    return r;
}

} // namespace

void TMatrixHelper::zero(TMatrix& matrix) {
    matrix.fill(0.0f);
}

void TMatrixHelper::ident(TMatrix& matrix) {
    zero(matrix);
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
}

void TMatrixHelper::init(const TDouble16& Adouble16, TMatrix& matrix) {
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(Adouble16[i]);
}

// Widening float to double is exact, so copy followed by init gives back the same elements. Unlike
// its neighbours, it takes the target first.
void TMatrixHelper::copy(TDouble16& target16, const TMatrix& Amatrix) {
    for (int i = 0; i < 16; ++i)
        target16[i] = Amatrix[i];
}

void TMatrixHelper::diag(const TFloat3d& Adiag, TMatrix& matrix) {
    scale(Adiag.x, Adiag.y, Adiag.z, matrix);
}

void TMatrixHelper::define(const TFloat3d& Ax, const TFloat3d& Ay, const TFloat3d& Az, const TFloat3d& Azero,
                           TMatrix& matrix) {
    placement(columns(Ax, Ay, Az, 1.0, 1.0, 1.0), Azero, 0.0, matrix);
}

void TMatrixHelper::translate(double Ax, double Ay, double Az, TMatrix& matrix) {
    transScale(Ax, Ay, Az, 1.0, 1.0, 1.0, 0.0, matrix);
}

void TMatrixHelper::translate(const TFloat3d& Anp, TMatrix& matrix) {
    translate(Anp.x, Anp.y, Anp.z, matrix);
}

void TMatrixHelper::scale(double AscaleX, double AscaleY, double AscaleZ, TMatrix& matrix) {
    transScale(0.0, 0.0, 0.0, AscaleX, AscaleY, AscaleZ, 0.0, matrix);
}

void TMatrixHelper::transScale(const TFloat3d& Anp, double AscaleX, double AscaleY, double AscaleZ,
                               double Adz, TMatrix& matrix) {
    transScale(Anp.x, Anp.y, Anp.z, AscaleX, AscaleY, AscaleZ, Adz, matrix);
}

// Scaling comes first and the translation is added unscaled: with scale 2 and Ax = 5, x = 3 maps
// to 11.
void TMatrixHelper::transScale(double Ax, double Ay, double Az, double AscaleX, double AscaleY,
                               double AscaleZ, double Adz, TMatrix& matrix) {
    zero(matrix);
    matrix[0] = static_cast<float>(AscaleX);
    matrix[5] = static_cast<float>(AscaleY);
    matrix[10] = static_cast<float>(AscaleZ);
    matrix[12] = static_cast<float>(Ax);
    matrix[13] = static_cast<float>(Ay);
    matrix[14] = static_cast<float>(Az + Adz);
    matrix[15] = 1.0f;
}

// Turns about an axis through the origin. To turn about another point, combine this with
// translations.
void TMatrixHelper::rotate(double Aangle, double Ax, double Ay, double Az, TMatrix& matrix) {
    TFloatMatrix33 r;
    rotateAxisMatrix33(r, Aangle, Ax, Ay, Az);
    placement(r, makeFloat3d(0.0, 0.0, 0.0), 0.0, matrix);
}

// Maps the range -1..1 to 0..1 on each axis: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 + 0.5 = 1.
void TMatrixHelper::bias(TMatrix& matrix) {
    zero(matrix);
    matrix[0] = matrix[5] = matrix[10] = 0.5f;
    matrix[12] = matrix[13] = matrix[14] = 0.5f;
    matrix[15] = 1.0f;
}

// Builds a view matrix with the eye at Aap looking towards Azp. The two points must differ, and
// the line between them must not be vertical, since its cross product with the up vector would
// vanish and leave no sideways direction.
void TMatrixHelper::lookAt(const TFloat3d& Aap, const TFloat3d& Azp, TMatrix& matrix) {
    TFloat3d f;
    subtract3d(Azp, Aap, f);
    normalize3d(f);
    TFloat3d s;
    getCrossProduct3d(f, UP_VECTOR_3D, s);
    normalize3d(s);
    TFloat3d u;
    // s and f are perpendicular unit vectors, so this product already has unit length and needs no
    // normalising.
    getCrossProduct3d(s, f, u);
    // The view direction is negated because the eye looks along its negative z axis, as frustum
    // expects.
    const TFloat3d rows[3] = {s, u, makeFloat3d(-f.x, -f.y, -f.z)};
    for (int r = 0; r < 3; ++r) {
        matrix[r] = static_cast<float>(rows[r].x);
        matrix[r + 4] = static_cast<float>(rows[r].y);
        matrix[r + 8] = static_cast<float>(rows[r].z);
        // The rotation acts before the translation, so the eye position has to be rotated too;
        // this makes Aap itself map to the origin.
        matrix[r + 12] = static_cast<float>(-getDotProduct3d(rows[r], Aap));
    }
    matrix[3] = matrix[7] = matrix[11] = 0.0f;
    matrix[15] = 1.0f;
}

void TMatrixHelper::perspective(double Afovy, double Aaspect, double AzNear, double AzFar, TMatrix& matrix) {
    // Half the opening angle in radians: Afovy * pi / 360. The minus sign makes f negative for a
    // positive near distance, which gives frustum the edge order it requires. With 90 degrees,
    // aspect 1 and near 1, f is -1, the edges are left 1, right -1, bottom 1, top -1, and
    // matrix[0] becomes 2 * 1 / 2 = 1.
    const double f = -AzNear * std::tan(Afovy * (std::numbers::pi / 2.0) / 180.0);
    frustum(-Aaspect * f, Aaspect * f, -f, f, AzNear, AzFar, matrix);
}

void TMatrixHelper::frustum(double Aleft, double Aright, double Abottom, double Atop, double AzNear,
                            double AzFar, TMatrix& matrix) {
    // Here left must exceed right and bottom must exceed top, the reverse of frustumOrtho. Writing
    // the test as a negated conjunction also sends NaN to the identity fallback, and the divisors
    // below are then known to be above EPS.
    if (!(Aleft - Aright > EPS && Abottom - Atop > EPS && AzFar - AzNear > EPS)) {
        ident(matrix);
        return;
    }
    const double n = AzNear;
    const double f = AzFar;
    zero(matrix);
    matrix[0] = static_cast<float>(2.0 * n / (Aleft - Aright));
    matrix[5] = static_cast<float>(2.0 * n / (Abottom - Atop));
    matrix[8] = static_cast<float>((Aright + Aleft) / (Aleft - Aright));
    matrix[9] = static_cast<float>((Atop + Abottom) / (Abottom - Atop));
    // Together with elements 11 and 14 this sends the near plane to -1 and the far plane to 1
    // after division by w = -z. With n = 1 and f = 3 the elements are -2 and -3: z = -1 gives (2 -
    // 3) / 1 = -1, and z = -3 gives (6 - 3) / 3 = 1.
    matrix[10] = static_cast<float>((-f - n) / (f - n));
    matrix[11] = -1.0f;
    matrix[14] = static_cast<float>(-2.0 * n * f / (f - n));
}

// Maps the box linearly to -1..1 without perspective, so w stays 1. Left 0 and right 10 give scale
// 0.2 and offset -1, taking 0 to -1 and 10 to 1. The three spans are divisors and must not be
// zero; they are not checked as in frustum.
void TMatrixHelper::frustumOrtho(double Aleft, double Aright, double Abottom, double Atop, double AzNear,
                                 double AzFar, TMatrix& matrix) {
    zero(matrix);
    matrix[0] = static_cast<float>(2.0 / (Aright - Aleft));
    matrix[5] = static_cast<float>(2.0 / (Atop - Abottom));
    matrix[10] = static_cast<float>(-2.0 / (AzFar - AzNear));
    matrix[12] = static_cast<float>(-(Aright + Aleft) / (Aright - Aleft));
    matrix[13] = static_cast<float>(-(Atop + Abottom) / (Atop - Abottom));
    matrix[14] = static_cast<float>(-(AzFar + AzNear) / (AzFar - AzNear));
    matrix[15] = 1.0f;
}

void TMatrixHelper::orthoLP(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                            double AscaleZ, double Adz, TMatrix& matrix) {
    placement(planTurn(Aq, AscaleX, AscaleY, AscaleZ), Anp, Adz, matrix);
}

void TMatrixHelper::orthoLPAlpha(const TFloat3d& Anp, double AalphaXY, double AscaleX, double AscaleY,
                                 double AscaleZ, double Adz, TMatrix& matrix) {
    // The angle is in radians, and its cosine and sine form the unit direction that planTurn
    // needs.
    orthoLP(Anp, makeFloat2d(std::cos(AalphaXY), std::sin(AalphaXY)), AscaleX, AscaleY, AscaleZ, Adz, matrix);
}

void TMatrixHelper::orthoLPAxy(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                               double AscaleZ, double Adz, double AalphaXY, TMatrix& matrix) {
    orthoLP(Anp, turned(Aq, AalphaXY), AscaleX, AscaleY, AscaleZ, Adz, matrix);
}

void TMatrixHelper::orthoLPAxyAyz(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                                  double AscaleZ, double Adz, double AalphaXY, double AalphaYZ,
                                  TMatrix& matrix) {
    TFloatMatrix33 r;
    // The tilt axis is horizontal and perpendicular to the original Aq, not to the direction
    // turned by AalphaXY. It therefore stays put when only the plan angle changes.
    rotateAxisMatrix33(r, AalphaYZ, Aq.y, -Aq.x, 0.0);
    multiplyMatrix33(r, planTurn(turned(Aq, AalphaXY), AscaleX, AscaleY, AscaleZ));
    placement(r, Anp, Adz, matrix);
}

void TMatrixHelper::orthoLPAxyAxzAyz(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                                     double AscaleZ, double Adz, double AalphaXY, double AalphaXZ,
                                     double AalphaYZ, TMatrix& matrix) {
    TFloatMatrix33 r;
    TFloatMatrix33 step;
    // The factors are accumulated in r one after another. Rotations about different axes do not
    // commute, so changing the sequence changes the orientation. The scales sit in the last
    // factor.
    rotateZMatrix33(r, AalphaXY);
    rotateYMatrix33(step, AalphaXZ);
    multiplyMatrix33(r, step);
    rotateXMatrix33(step, AalphaYZ);
    multiplyMatrix33(r, step);
    multiplyMatrix33(r, planTurn(Aq, AscaleX, AscaleY, AscaleZ));
    placement(r, Anp, Adz, matrix);
}

void TMatrixHelper::orthoZ(const TFloat3d& Anp, const TFloat2d& Az, double AscaleX, double AscaleY,
                           double AscaleZ, double Adz, TMatrix& matrix) {
    const TFloatMatrix33 r{
        {{0.0, Az.y * AscaleX, Az.x * AscaleX, 0.0, AscaleY, 0.0, -Az.x * AscaleZ, Az.y * AscaleZ, 0.0}}};
    placement(r, Anp, Adz, matrix);
}

void TMatrixHelper::orthoPQU(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq, const TFloat3d& Aup,
                             double AscaleX, double AscaleY, double AscaleZ, double Adz, TMatrix& matrix) {
    placement(columns(Ap, Aq, Aup, AscaleX, AscaleY, AscaleZ), Anp, Adz, matrix);
}

void TMatrixHelper::orthoPQ(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq, double AscaleX,
                            double AscaleY, double AscaleZ, double Adz, TMatrix& matrix) {
    TFloat3d up;
    // The order of the factors decides which way up points; swapping them would mirror the result.
    // The product has unit length only if Ap and Aq are perpendicular unit vectors.
    getCrossProduct3d(Ap, Aq, up);
    orthoPQU(Anp, Ap, Aq, up, AscaleX, AscaleY, AscaleZ, Adz, matrix);
}

void TMatrixHelper::orthoP(const TFloat3d& Anp, const TFloat3d& Ap, double AscaleX, double AscaleY,
                           double AscaleZ, double Adz, TMatrix& matrix) {
    TFloat3d q;
    // The product with the up vector makes q horizontal. For a horizontal unit Ap, q and the third
    // axis derived in orthoPQ are unit vectors too. A vertical Ap leaves no sideways direction.
    getCrossProduct3d(UP_VECTOR_3D, Ap, q);
    orthoPQ(Anp, Ap, q, AscaleX, AscaleY, AscaleZ, Adz, matrix);
}

void TMatrixHelper::orthoPQUAxy(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq,
                                const TFloat3d& Aup, double AscaleX, double AscaleY, double AscaleZ,
                                double Adz, double AalphaXY, TMatrix& matrix) {
    TFloatMatrix33 r = columns(Ap, Aq, Aup, AscaleX, AscaleY, AscaleZ);
    const double c = std::cos(AalphaXY);
    const double s = std::sin(AalphaXY);
    // Turns the finished columns about the vertical axis, so the rotation follows the orientation
    // and the scaling, and heights do not change. Both old values are needed for both new ones,
    // hence the copies in a and b. At 90 degrees a column (1, 0, z) becomes (0, 1, z). Anp is not
    // turned.
    for (int col = 0; col < 3; ++col) {
        const double a = r.v[3 * col];
        const double b = r.v[3 * col + 1];
        r.v[3 * col] = a * c - b * s;
        r.v[3 * col + 1] = a * s + b * c;
    }
    placement(r, Anp, Adz, matrix);
}

void TMatrixHelper::orthoPQAxy(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq, double AscaleX,
                               double AscaleY, double AscaleZ, double Adz, double AalphaXY, TMatrix& matrix) {
    TFloat3d up;
    getCrossProduct3d(Ap, Aq, up);
    orthoPQUAxy(Anp, Ap, Aq, up, AscaleX, AscaleY, AscaleZ, Adz, AalphaXY, matrix);
}

void TMatrixHelper::multiply(const TMatrix& Aa, const TMatrix& Ab, TMatrix& matrix) {
    // The product is complete before it is assigned, so the output may be one of the inputs.
    matrix = multiply(Aa, Ab);
}

TMatrix TMatrixHelper::multiply(const TMatrix& Aa, const TMatrix& Ab) {
    TMatrix r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[row + 4 * c] = productAt(Aa, Ab, row, c);
    return r;
}

// Writes only the upper-left 3x3; the translation and bottom row of the output keep their values
// and must be set by the caller. productAt also adds column 3 of Aa times the bottom row of Ab, so
// Ab needs zeros there for a pure 3x3 product.
void TMatrixHelper::multiplyaffin(const TMatrix& Aa, const TMatrix& Ab, TMatrix& matrix) {
    // Through a temporary, so that the output may be one of the inputs.
    float r[9];
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r[row + 3 * c] = productAt(Aa, Ab, row, c);
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            matrix[row + 4 * c] = r[row + 3 * c];
}

void TMatrixHelper::multiply(const TMatrix& Amatrix, const TFloat3d& Ap, TFloat3d& vec) {
    multiply(Amatrix, Ap.x, Ap.y, Ap.z, vec.x, vec.y, vec.z);
}

void TMatrixHelper::multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, TFloat3d& vec) {
    multiply(Amatrix, Ax, Ay, Az, vec.x, vec.y, vec.z);
}

void TMatrixHelper::multiply(const TMatrix& Amatrix, const TFloat2d& Ap, TFloat2d& vec) {
    multiply(Amatrix, Ap.x, Ap.y, vec);
}

// Treats the point as lying at z = 0 and drops the resulting height.
void TMatrixHelper::multiply(const TMatrix& Amatrix, double Ax, double Ay, TFloat2d& vec) {
    const TMatrix& m = Amatrix;
    vec.init(m[0] * Ax + m[4] * Ay + m[12], m[1] * Ax + m[5] * Ay + m[13]);
}

// Ignores the bottom row and does not divide by w, so it suits affine matrices. Projections need
// the overload that returns w.
void TMatrixHelper::multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, double& x, double& y,
                             double& z) {
    const TMatrix& m = Amatrix;
    // Computed before storing: the outputs may alias the inputs' storage.
    const double rx = m[0] * Ax + m[4] * Ay + m[8] * Az + m[12];
    const double ry = m[1] * Ax + m[5] * Ay + m[9] * Az + m[13];
    const double rz = m[2] * Ax + m[6] * Ay + m[10] * Az + m[14];
    x = rx;
    y = ry;
    z = rz;
}

void TMatrixHelper::multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, float& x, float& y,
                             float& z) {
    double rx, ry, rz;
    multiply(Amatrix, Ax, Ay, Az, rx, ry, rz);
    x = static_cast<float>(rx);
    y = static_cast<float>(ry);
    z = static_cast<float>(rz);
}

void TMatrixHelper::multiply(const TMatrix& Amatrix, float Ax, float Ay, float Az, float& x, float& y,
                             float& z) {
    // The casts pick the overload with double inputs; with plain floats the call would resolve to
    // this same function and recurse without end.
    multiply(Amatrix, static_cast<double>(Ax), static_cast<double>(Ay), static_cast<double>(Az), x, y, z);
}

// Returns homogeneous coordinates undivided, so results can be chained through another matrix. The
// division is left to the caller, as in project.
void TMatrixHelper::multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, double Aw, double& x,
                             double& y, double& z, double& w) {
    const TMatrix& m = Amatrix;
    const double rx = m[0] * Ax + m[4] * Ay + m[8] * Az + m[12] * Aw;
    const double ry = m[1] * Ax + m[5] * Ay + m[9] * Az + m[13] * Aw;
    const double rz = m[2] * Ax + m[6] * Ay + m[10] * Az + m[14] * Aw;
    const double rw = m[3] * Ax + m[7] * Ay + m[11] * Az + m[15] * Aw;
    x = rx;
    y = ry;
    z = rz;
    w = rw;
}

// Leaves out the translation, as needed for directions and offsets rather than positions.
void TMatrixHelper::multiplyaffin(const TMatrix& Amatrix, double Ax, double Ay, double Az, TFloat3d& vec) {
    const TMatrix& m = Amatrix;
    setFloat3d(m[0] * Ax + m[4] * Ay + m[8] * Az, m[1] * Ax + m[5] * Ay + m[9] * Az,
               m[2] * Ax + m[6] * Ay + m[10] * Az, vec);
}

// Applies only the translation and ignores rotation and scale.
void TMatrixHelper::transValue(const TMatrix& Amatrix, const TFloat3d& Avec, TFloat3d& vec) {
    setFloat3d(Avec.x + Amatrix[12], Avec.y + Amatrix[13], Avec.z + Amatrix[14], vec);
}

// Gives the largest absolute component of the image of (Avalue, Avalue, Avalue) without
// translation. Scales 2, 3, 4 and a value of 10 give 40. The row sums are signed, so entries of
// opposite sign partly cancel.
double TMatrixHelper::scaleValue(const TMatrix& Amatrix, double Avalue) {
    double best = 0.0;
    for (int r = 0; r < 3; ++r) {
        const double v = std::fabs((at(Amatrix, r, 0) + at(Amatrix, r, 1) + at(Amatrix, r, 2)) * Avalue);
        if (v > best)
            best = v;
    }
    return best;
}

// Shifts the result of an affine matrix, as if a translation were multiplied on from the left. The
// shift is therefore not affected by the rotation or scale already in the matrix.
void TMatrixHelper::pan(TMatrix& matrix, double Ax, double Ay, double Az) {
    matrix[12] = static_cast<float>(matrix[12] + Ax);
    matrix[13] = static_cast<float>(matrix[13] + Ay);
    matrix[14] = static_cast<float>(matrix[14] + Az);
}

void TMatrixHelper::pan(TMatrix& matrix, const TFloat3d& Adelta) {
    pan(matrix, Adelta.x, Adelta.y, Adelta.z);
}

void TMatrixHelper::addGlobalTranslate(const TFloat3d& Atranslate, TMatrix& matrix) {
    pan(matrix, Atranslate);
}

// Exchanges the columns of local y and z, so (x, y, z) maps to where (x, z, y) went before. This
// flips the sign of the determinant, and a second call restores the matrix.
void TMatrixHelper::transposeYZ(TMatrix& matrix) {
    for (int r = 0; r < 3; ++r)
        std::swap(matrix[4 + r], matrix[8 + r]);
}

// Gauss elimination on the matrix with the identity appended: the row steps that reduce the left
// half turn the right half into the inverse. Returns false when a pivot falls below EPS, an
// absolute limit, so a matrix of very small scale can fail as well. The output is written only at
// the end, so it stays unchanged on failure and may be the input itself.
bool TMatrixHelper::invert(const TMatrix& Amatrix, TMatrix& invert) {
    double rows[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            rows[i][j] = Amatrix[i + 4 * j];
            rows[i][4 + j] = i == j ? 1.0 : 0.0;
        }
    // The rows are swapped through these references, never moved.
    double* r0 = rows[0];
    double* r1 = rows[1];
    double* r2 = rows[2];
    double* r3 = rows[3];

    // Column 0.
    if (std::fabs(r3[0]) > std::fabs(r2[0]))
        std::swap(r3, r2);
    // Comparing neighbours from the bottom up carries the largest entry to the top row. Dividing
    // by the largest pivot keeps the multipliers at 1 or below in magnitude, which limits the
    // growth of rounding errors.
    if (std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r1, r0);
    if (std::fabs(r0[0]) < EPS)
        return false;
    eliminateBelow(r0, 0, {r1, r2, r3});

    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1]))
        std::swap(r3, r2);
    // Row 0 is finished and takes no part in the search any more.
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r2, r1);
    if (std::fabs(r1[1]) < EPS)
        return false;
    eliminateBelow(r1, 1, {r2, r3});

    // Column 2: the last step takes every value of the pivot row.
    if (std::fabs(r3[2]) > std::fabs(r2[2]))
        std::swap(r3, r2);
    if (std::fabs(r2[2]) < EPS)
        return false;
    {
        const double m = r3[2] / r2[2];
        for (int j = 3; j < 8; ++j)
            r3[j] -= m * r2[j];
    }

    if (std::fabs(r3[3]) < EPS)
        return false;

    // Back substitution on the right half.
    auto scaleRow = [](double* Ar, double Adiv) {
        for (int j = 4; j < 8; ++j)
            Ar[j] /= Adiv;
    };
    // The left half is not updated during back substitution, so its entries can still be read as
    // factors afterwards.
    auto subtractRow = [](double* Ar, const double* As, double Afactor) {
        for (int j = 4; j < 8; ++j)
            Ar[j] -= As[j] * Afactor;
    };
    // Works upwards from the last row. A row is divided by its pivot only after the rows below it
    // have been subtracted. For 2 * a + 4 * b = 10 with b = 1, subtracting gives 6 and dividing
    // gives a = 3; dividing first would require dividing the factor 4 too.
    scaleRow(r3, r3[3]);
    subtractRow(r2, r3, r2[3]);
    scaleRow(r2, r2[2]);
    subtractRow(r1, r3, r1[3]);
    subtractRow(r0, r3, r0[3]);
    subtractRow(r1, r2, r1[2]);
    scaleRow(r1, r1[1]);
    subtractRow(r0, r2, r0[2]);
    subtractRow(r0, r1, r0[1]);
    scaleRow(r0, r0[0]);

    // The pointers hold the order after swapping, which may differ from the order in the array;
    // reading the array directly would mix up the rows of the inverse.
    const double* r[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            invert[i + 4 * j] = static_cast<float>(r[i][4 + j]);
    return true;
}

bool TMatrixHelper::unprojectionMatrix(const TMatrix& Amodelview, const TMatrix& Aprojection,
                                       TMatrix& unprojection) {
    // The model view matrix stands on the right because it acts on a point first.
    return invert(multiply(Aprojection, Amodelview), unprojection);
}

bool TMatrixHelper::project(double Ax, double Ay, double Az, const TMatrix& Amodelview,
                            const TMatrix& Aprojection, const TglArrayi4& Aviewport, double& wx, double& wy,
                            double& wz) {
    double ex, ey, ez, ew;
    multiply(Amodelview, Ax, Ay, Az, 1.0, ex, ey, ez, ew);
    double cx, cy, cz, cw;
    multiply(Aprojection, ex, ey, ez, ew, cx, cy, cz, cw);
    // A w near zero has no finite image, and the outputs then stay as they were. Only the
    // magnitude is tested, so with a matrix from frustum a point behind the eye has negative w and
    // still returns true.
    if (std::fabs(cw) < EPS)
        return false;
    // Maps -1..1 to the viewport: in one 800 wide starting at 0, the centre 0 goes to 0.5 * 800 =
    // 400. Depth goes to 0..1.
    wx = (cx / cw * 0.5 + 0.5) * Aviewport[2] + Aviewport[0];
    wy = (cy / cw * 0.5 + 0.5) * Aviewport[3] + Aviewport[1];
    wz = (cz / cw + 1.0) * 0.5;
    return true;
}

bool TMatrixHelper::unproject(double Awx, double Awy, double Awz, const TMatrix& Aunprojection,
                              const TglArrayi4& Aviewport, double& x, double& y, double& z) {
    // A viewport without area (a minimised window) has no window coordinates to undo;
    // dividing by it would hand out NaN or infinite points as a success.
    if (Aviewport[2] == 0 || Aviewport[3] == 0)
        return false;
    // Reverses the mapping in project: in a viewport 800 wide starting at 0, 600 gives 600 / 800 *
    // 2 - 1 = 0.5.
    const double dx = (Awx - Aviewport[0]) / Aviewport[2] * 2.0 - 1.0;
    const double dy = (Awy - Aviewport[1]) / Aviewport[3] * 2.0 - 1.0;
    const double dz = Awz * 2.0 - 1.0;
    double vx, vy, vz, vw;
    multiply(Aunprojection, dx, dy, dz, 1.0, vx, vy, vz, vw);
    // The inverse yields homogeneous coordinates, so a point exists only after division by a w
    // that is not near zero.
    if (std::fabs(vw) < EPS)
        return false;
    x = vx / vw;
    y = vy / vw;
    z = vz / vw;
    return true;
}

// Inverts the product on each call. For many points under one view, compute unprojectionMatrix
// once and use the other overload.
bool TMatrixHelper::unproject(double Awx, double Awy, double Awz, const TMatrix& Amodelview,
                              const TMatrix& Aprojection, const TglArrayi4& Aviewport, double& x, double& y,
                              double& z) {
    TMatrix unprojection;
    if (!unprojectionMatrix(Amodelview, Aprojection, unprojection))
        return false;
    return unproject(Awx, Awy, Awz, unprojection, Aviewport, x, y, z);
}

// The negated comparison makes NaN count as a difference, so a matrix containing NaN is not even
// equal to itself.
bool TMatrixHelper::isEqual(const TMatrix& Aa, const TMatrix& Ab) {
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(static_cast<double>(Aa[i]) - Ab[i]) <= EPS))
            return false;
    return true;
}

bool TMatrixHelper::isZero(const TMatrix& Amatrix) {
    for (float e : Amatrix)
        if (!(std::fabs(e) <= EPS))
            return false;
    return true;
}

bool TMatrixHelper::isIdent(const TMatrix& Amatrix) {
    for (int i = 0; i < 16; ++i) {
        // Multiples of 5 are the diagonal positions 0, 5, 10 and 15.
        const double expected = i % 5 == 0 ? 1.0 : 0.0;
        if (!(std::fabs(Amatrix[i] - expected) < EPS))
            return false;
    }
    return true;
}

// Both comparisons are false for NaN and one of them fails for either infinity, so the range test
// rejects those values as well.
bool TMatrixHelper::isValid(const TMatrix& Amatrix) {
    for (float e : Amatrix)
        if (!(e > -MAX_VALID && e < MAX_VALID))
            return false;
    return true;
}

// Determinant of the upper-left 3x3, expanded along the first row; translation plays no part.
// Scales 2, 3 and 4 give 24, a negative value means the matrix mirrors, and zero means it flattens
// space.
double TMatrixHelper::getDet3D(const TMatrix& Amatrix) {
    const auto m = [&](int r, int c) { return at(Amatrix, r, c); };
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// Writes the elements in storage order, column by column with single blanks between them, which is
// the order makeMatrix reads.
std::string TMatrixHelper::makeString(const TMatrix& Amatrix) {
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i > 0)
            text += ' ';
        text += floatToStr(Amatrix[i], 8);
    }
    return text;
}

void TMatrixHelper::makeMatrix(TMatrix& matrix, std::string_view Astr) {
    constexpr int DELIMITER_BLANK = 3;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(strToFloat(getToken(Astr, i, DELIMITER_BLANK)));
}

// Stores the matrix as one block of sixteen singles, the layout loadFromStream reads for versions
// other than STREAM_VERSION_STRM.
void TMatrixHelper::writeToStream(TDataStreamInterface& Astream, const TMatrix& matrix) {
    static_assert(std::endian::native == std::endian::little, "matrices are stored as little-endian singles");
    if (Astream.write(sizeof(TMatrix), matrix.data()) != int32_t(sizeof(TMatrix)))
        Astream.setError(RESULT_WRITE_SHORT);
}

void TMatrixHelper::loadFromStream(TDataStreamInterface& Astream, TMatrix& matrix) {
    // Filled first and copied at the end, so a failed read leaves the caller's matrix untouched.
    TMatrix read;
    // Streams of this version hold sixteen separate doubles. They must be read one at a time,
    // since each may carry its own flag byte, whereas the other layout is a single value.
    if (Astream.version() == STREAM_VERSION_STRM) {
        for (float& e : read) {
            double d;
            if (!readValueBlock(Astream, sizeof d, &d))
                return;
            e = static_cast<float>(d);
        }
    } else if (!readValueBlock(Astream, sizeof(TMatrix), read.data())) {
        return;
    }
    matrix = read;
}

} // namespace vx
