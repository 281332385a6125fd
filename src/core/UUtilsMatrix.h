#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TDataStreamInterface;

// A 4x4 matrix of singles in the order OpenGL expects: column-major, row r and column c
// at index r + 4c; columns 0 to 2 are the images of the axes, indices 12 to 14 the
// translation. It is handed to OpenGL and written to streams as it is, so it must stay
// 16 contiguous floats.
using TMatrix = std::array<float, 16>;
using PMatrix = TMatrix*;
static_assert(sizeof(TMatrix) == 64);

// Builds, combines, inverts, applies and compares matrices. Computations run in double
// precision; results are stored as singles. Every builder writes the whole output unless
// said otherwise. Handing matrices to OpenGL is left to the rendering layer, which loads
// TMatrix::data() directly.
class TMatrixHelper {
public:
    TMatrixHelper() = delete;

    static void zero(TMatrix& matrix);
    static void ident(TMatrix& matrix);
    static void init(const TDouble16& Adouble16, TMatrix& matrix);
    static void copy(TDouble16& target16, const TMatrix& Amatrix);
    static void diag(const TFloat3d& Adiag, TMatrix& matrix);
    // Columns 0 to 2 := Ax, Ay, Az; column 3 := Azero.
    static void define(const TFloat3d& Ax, const TFloat3d& Ay, const TFloat3d& Az, const TFloat3d& Azero,
                       TMatrix& matrix);
    static void translate(double Ax, double Ay, double Az, TMatrix& matrix);
    static void translate(const TFloat3d& Anp, TMatrix& matrix);
    static void scale(double AscaleX, double AscaleY, double AscaleZ, TMatrix& matrix);
    static void transScale(const TFloat3d& Anp, double AscaleX, double AscaleY, double AscaleZ, double Adz,
                           TMatrix& matrix);
    static void transScale(double Ax, double Ay, double Az, double AscaleX, double AscaleY, double AscaleZ,
                           double Adz, TMatrix& matrix);
    // Rotates by Aangle radians about the unit axis (Ax, Ay, Az); the axis is not normalised here.
    static void rotate(double Aangle, double Ax, double Ay, double Az, TMatrix& matrix);
    // Maps -1..1 to 0..1 in every axis.
    static void bias(TMatrix& matrix);
    // Viewing matrix from the eye Aap towards Azp with (0, 0, 1) up. A view straight up
    // or down has no side direction and gives a degenerate matrix.
    static void lookAt(const TFloat3d& Aap, const TFloat3d& Azp, TMatrix& matrix);
    // Afovy is the full vertical field of view in degrees.
    static void perspective(double Afovy, double Aaspect, double AzNear, double AzFar, TMatrix& matrix);
    // Perspective frustum with Aleft ABOVE Aright and Abottom ABOVE Atop (the mirror of
    // the usual order); anything else, or AzFar not beyond AzNear, gives the identity.
    static void frustum(double Aleft, double Aright, double Abottom, double Atop, double AzNear, double AzFar,
                        TMatrix& matrix);
    // Orthographic projection; no guard against empty extents.
    static void frustumOrtho(double Aleft, double Aright, double Abottom, double Atop, double AzNear,
                             double AzFar, TMatrix& matrix);

    // Placement matrices: scales (sx, sy, sz) applied first, then a rotation, then the
    // translation to (Anp.x, Anp.y, Anp.z + Adz). Aq is a plan direction of length 1
    // onto which the local x axis is turned.
    static void orthoLP(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                        double AscaleZ, double Adz, TMatrix& matrix);
    static void orthoLPAlpha(const TFloat3d& Anp, double AalphaXY, double AscaleX, double AscaleY,
                             double AscaleZ, double Adz, TMatrix& matrix);
    // Aq additionally turned counter-clockwise by AalphaXY.
    static void orthoLPAxy(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                           double AscaleZ, double Adz, double AalphaXY, TMatrix& matrix);
    // orthoLPAxy, then tilted by AalphaYZ about the horizontal axis across the unturned Aq.
    static void orthoLPAxyAyz(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                              double AscaleZ, double Adz, double AalphaXY, double AalphaYZ, TMatrix& matrix);
    // orthoLP, then turned about x by AalphaYZ, about y by AalphaXZ and about z by AalphaXY.
    static void orthoLPAxyAxzAyz(const TFloat3d& Anp, const TFloat2d& Aq, double AscaleX, double AscaleY,
                                 double AscaleZ, double Adz, double AalphaXY, double AalphaXZ,
                                 double AalphaYZ, TMatrix& matrix);
    static void orthoZ(const TFloat3d& Anp, const TFloat2d& Az, double AscaleX, double AscaleY,
                       double AscaleZ, double Adz, TMatrix& matrix);
    // The local axes become Ap, Aq and Aup (scaled).
    static void orthoPQU(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq, const TFloat3d& Aup,
                         double AscaleX, double AscaleY, double AscaleZ, double Adz, TMatrix& matrix);
    // Aup := Ap x Aq.
    static void orthoPQ(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq, double AscaleX,
                        double AscaleY, double AscaleZ, double Adz, TMatrix& matrix);
    // Aq := (0, 0, 1) x Ap.
    static void orthoP(const TFloat3d& Anp, const TFloat3d& Ap, double AscaleX, double AscaleY,
                       double AscaleZ, double Adz, TMatrix& matrix);
    // orthoPQU with every column turned counter-clockwise about z by AalphaXY.
    static void orthoPQUAxy(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq, const TFloat3d& Aup,
                            double AscaleX, double AscaleY, double AscaleZ, double Adz, double AalphaXY,
                            TMatrix& matrix);
    static void orthoPQAxy(const TFloat3d& Anp, const TFloat3d& Ap, const TFloat3d& Aq, double AscaleX,
                           double AscaleY, double AscaleZ, double Adz, double AalphaXY, TMatrix& matrix);

    // matrix := Aa * Ab. The output may be one of the inputs.
    static void multiply(const TMatrix& Aa, const TMatrix& Ab, TMatrix& matrix);
    static TMatrix multiply(const TMatrix& Aa, const TMatrix& Ab);
    // Only the upper-left 3x3 of Aa * Ab; the other seven elements of the output stay.
    static void multiplyaffin(const TMatrix& Aa, const TMatrix& Ab, TMatrix& matrix);
    // Points: Amatrix times (p, 1), keeping x, y and z as they are (w is ignored).
    static void multiply(const TMatrix& Amatrix, const TFloat3d& Ap, TFloat3d& vec);
    static void multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, TFloat3d& vec);
    // The plan part of a plan point's image (z taken as 0).
    static void multiply(const TMatrix& Amatrix, const TFloat2d& Ap, TFloat2d& vec);
    static void multiply(const TMatrix& Amatrix, double Ax, double Ay, TFloat2d& vec);
    static void multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, double& x, double& y,
                         double& z);
    static void multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, float& x, float& y,
                         float& z);
    static void multiply(const TMatrix& Amatrix, float Ax, float Ay, float Az, float& x, float& y, float& z);
    static void multiply(const TMatrix& Amatrix, double Ax, double Ay, double Az, double Aw, double& x,
                         double& y, double& z, double& w);
    // Directions and normals: the upper-left 3x3 only, no translation.
    static void multiplyaffin(const TMatrix& Amatrix, double Ax, double Ay, double Az, TFloat3d& vec);
    // vec := Avec + the translation.
    static void transValue(const TMatrix& Amatrix, const TFloat3d& Avec, TFloat3d& vec);
    // Avalue scaled by the largest absolute row sum of the upper-left 3x3.
    static double scaleValue(const TMatrix& Amatrix, double Avalue);
    static void pan(TMatrix& matrix, double Ax, double Ay, double Az);
    static void pan(TMatrix& matrix, const TFloat3d& Adelta);
    static void addGlobalTranslate(const TFloat3d& Atranslate, TMatrix& matrix);
    // Exchanges the y and z axis columns in rows 0 to 2.
    static void transposeYZ(TMatrix& matrix);

    // Gauss-Jordan with partial pivoting in double precision. False for a singular matrix
    // (a pivot below 1e-8), and the output is then not written. The output may be the input.
    static bool invert(const TMatrix& Amatrix, TMatrix& invert);
    // invert(Aprojection * Amodelview).
    static bool unprojectionMatrix(const TMatrix& Amodelview, const TMatrix& Aprojection,
                                   TMatrix& unprojection);
    // Window coordinates of a point; false when it lies in the eye plane (clip w near 0).
    static bool project(double Ax, double Ay, double Az, const TMatrix& Amodelview,
                        const TMatrix& Aprojection, const TglArrayi4& Aviewport, double& wx, double& wy,
                        double& wz);
    // The point at window coordinates (Awx, Awy) and depth Awz; false (outputs not
    // written) when the viewport has no area or the point lies at infinity (w near 0).
    static bool unproject(double Awx, double Awy, double Awz, const TMatrix& Aunprojection,
                          const TglArrayi4& Aviewport, double& x, double& y, double& z);
    static bool unproject(double Awx, double Awy, double Awz, const TMatrix& Amodelview,
                          const TMatrix& Aprojection, const TglArrayi4& Aviewport, double& x, double& y,
                          double& z);

    static bool isEqual(const TMatrix& Aa, const TMatrix& Ab);
    static bool isZero(const TMatrix& Amatrix);
    static bool isIdent(const TMatrix& Amatrix);
    static bool isValid(const TMatrix& Amatrix);
    // The determinant of the upper-left 3x3.
    static double getDet3D(const TMatrix& Amatrix);

    // The 16 elements in index order with at most 8 decimals, separated by single blanks.
    static std::string makeString(const TMatrix& Amatrix);
    // Reads what makeString wrote; missing or invalid parts give 0.
    static void makeMatrix(TMatrix& matrix, std::string_view Astr);

    // The 64 raw bytes (16 little-endian singles), never preceded by a value flag byte.
    // A short write records the stream's write error.
    static void writeToStream(TDataStreamInterface& Astream, const TMatrix& matrix);
    // Reads what writeToStream wrote: one value flag byte when the stream asks for them,
    // then the 64 bytes. Old "STRM" streams hold 16 doubles instead, each a value of its
    // own with its own flag byte. A refused or missing flag byte or a short read records
    // the read error and leaves the matrix unchanged.
    static void loadFromStream(TDataStreamInterface& Astream, TMatrix& matrix);
};

} // namespace vx
