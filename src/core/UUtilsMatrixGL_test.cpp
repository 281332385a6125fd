/*
 * Compares the matrix builders, the product and the window projection with what fixed-function
 * OpenGL and GLU compute from the same arguments. Tests on the GLReference fixture hand
 * reference() a lambda of GL calls and compare the matrix it returns with the one TMatrixHelper
 * built. The last test needs no fixture, because gluProject and gluUnProject work only on the
 * arrays passed to them.
 */
#include "core/UUtilsMatrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <GL/glu.h>
#include <gtest/gtest.h>

#include "GLReference.h"

namespace vx {
namespace {

constexpr double PI = std::numbers::pi;

// The fixed-function model-view stack builds the references.
class GLReference : public test::GLReference {
protected:
    template <class F>
    static TMatrix reference(F Abuild) {
        // Projection calls such as gluPerspective run on this stack as well; GL multiplies the
        // current matrix in the same way whichever stack is selected.
        return test::GLReference::reference(GL_MODELVIEW, Abuild);
    }
};
using test::expectNearMatrix;

TEST_F(GLReference, LookAtAgreesWithGlu) {
    // Each row holds the eye and then the target. No view is exactly vertical, since lookAt has no
    // side direction there; the last one comes close, moving 0.5 sideways over a drop of 10.
    const double views[][6] = {
        {0, 0, 0, 1, 0, 0},      {10, -5, 3, 0, 0, 0},
        {-2, 7, 100, 3, 4, -20}, {1e3, 2e3, 50, 1e3 + 1, 2e3 - 3, 48},
        {0, 0, 5, 0.5, 0, -5},
    };
    for (const auto& v : views) {
        TMatrix m;
        TMatrixHelper::lookAt(makeFloat3d(v[0], v[1], v[2]), makeFloat3d(v[3], v[4], v[5]), m);
        expectNearMatrix(m, reference([&] { gluLookAt(v[0], v[1], v[2], v[3], v[4], v[5], 0, 0, 1); }),
                         "lookAt");
    }
}

TEST_F(GLReference, ProjectionsAgreeWithGlu) {
    const double persp[][4] = {{90, 1, 1, 100}, {45, 16.0 / 9.0, 0.1, 5000}, {30, 0.5, 2, 3}};
    for (const auto& p : persp) {
        TMatrix m;
        TMatrixHelper::perspective(p[0], p[1], p[2], p[3], m);
        expectNearMatrix(m, reference([&] { gluPerspective(p[0], p[1], p[2], p[3]); }), "perspective");
    }
    // The second row has its bottom above its top, so the y scale must come out negative instead
    // of being refused.
    const double ortho[][4] = {{0, 640, 0, 480}, {-3, 5, 10, -2}, {-1e4, 1e4, -50, 50}};
    for (const auto& o : ortho) {
        TMatrix m;
        // Depths -1 and 1 are the ones gluOrtho2D implies.
        TMatrixHelper::frustumOrtho(o[0], o[1], o[2], o[3], -1, 1, m);
        expectNearMatrix(m, reference([&] { gluOrtho2D(o[0], o[1], o[2], o[3]); }), "ortho 2-D");
        TMatrixHelper::frustumOrtho(o[0], o[1], o[2], o[3], 0.5, 300, m);
        expectNearMatrix(m, reference([&] { glOrtho(o[0], o[1], o[2], o[3], 0.5, 300); }), "ortho");
    }
    // frustum takes left/right and bottom/top in the mirrored order.
    TMatrix m;
    // The window is off centre, so the skew elements are not 0: m[8] is 1/3 and m[9] is 0.5.
    TMatrixHelper::frustum(2, -1, 1.5, -0.5, 1, 50, m);
    expectNearMatrix(m, reference([] { glFrustum(-1, 2, -0.5, 1.5, 1, 50); }), "frustum");
}

TEST_F(GLReference, BuildersAndProductAgreeWithFixedFunction) {
    TMatrix m;
    // The length is 1 because 4 + 9 + 36 = 49. glRotated normalises its axis and rotate does not,
    // so another length would make the two differ.
    const double axis[3] = {2.0 / 7.0, -3.0 / 7.0, 6.0 / 7.0};
    TMatrixHelper::rotate(1.1, axis[0], axis[1], axis[2], m);
    expectNearMatrix(m, reference([&] { glRotated(1.1 * 180 / PI, axis[0], axis[1], axis[2]); }), "rotate");
    // The last argument is added to z alone, 6 + 1 = 7.
    TMatrixHelper::transScale(makeFloat3d(4, 5, 6), 2, 3, 0.5, 1, m);
    expectNearMatrix(m, reference([] {
                         glTranslated(4, 5, 7);
                         glScaled(2, 3, 0.5);
                     }),
                     "transScale");
    TMatrix a, b;
    TMatrixHelper::init(TDouble16{1, 2, 3, 0.5, -1, 4, 0, 0.25, 2, 2, 5, 1, 7, -8, 9, 1}, a);
    TMatrixHelper::init(TDouble16{0.5, 0, 1, 0, 3, 1, -2, 0, 0, 2, 1, 0.5, 1, 2, 3, 1}, b);
    // Successive glMultMatrixf calls multiply from the right, which leaves a * b. Both matrices
    // have a bottom row other than 0 0 0 1, so the full 4x4 product is tested.
    const TMatrix product = reference([&] {
        glMultMatrixf(a.data());
        glMultMatrixf(b.data());
    });
    expectNearMatrix(TMatrixHelper::multiply(a, b), product, "multiply");
    TMatrix inPlace = a;
    TMatrixHelper::multiply(inPlace, b, inPlace);
    expectNearMatrix(inPlace, product, "multiply into an input");
}

TEST(UUtilsMatrixProject, AgreesWithGluProjectAndUnProject) {
    TMatrix modelview, projection;
    TMatrixHelper::lookAt(makeFloat3d(30, -40, 25), makeFloat3d(2, 3, 1), modelview);
    TMatrixHelper::perspective(50, 4.0 / 3.0, 0.5, 1000, projection);
    const TglArrayi4 viewport{10, 20, 800, 600};
    // GLU gets the stored singles widened to doubles, so both sides start from identical matrices.
    GLdouble mv[16], pr[16];
    for (int i = 0; i < 16; ++i) {
        mv[i] = modelview[i];
        pr[i] = projection[i];
    }
    const GLint vp[4] = {10, 20, 800, 600};
    const double points[][3] = {{0, 0, 0}, {2, 3, 1}, {-10, 5, 3}, {12, -7, -4}};
    for (const auto& p : points) {
        double wx, wy, wz, gx, gy, gz;
        ASSERT_TRUE(TMatrixHelper::project(p[0], p[1], p[2], modelview, projection, viewport, wx, wy, wz));
        ASSERT_EQ(gluProject(p[0], p[1], p[2], mv, pr, vp, &gx, &gy, &gz), GL_TRUE);
        EXPECT_NEAR(wx, gx, 1e-6);
        EXPECT_NEAR(wy, gy, 1e-6);
        EXPECT_NEAR(wz, gz, 1e-9);

        double x, y, z, ux, uy, uz;
        // The window coordinates just computed are fed back, so the result must match both GLU and
        // the original point p.
        ASSERT_TRUE(TMatrixHelper::unproject(wx, wy, wz, modelview, projection, viewport, x, y, z));
        ASSERT_EQ(gluUnProject(wx, wy, wz, mv, pr, vp, &ux, &uy, &uz), GL_TRUE);
        // The inverse is stored in single precision, GLU keeps doubles.
        EXPECT_NEAR(x, ux, 2e-3);
        EXPECT_NEAR(y, uy, 2e-3);
        EXPECT_NEAR(z, uz, 2e-3);
        EXPECT_NEAR(x, p[0], 2e-3);
        EXPECT_NEAR(y, p[1], 2e-3);
        EXPECT_NEAR(z, p[2], 2e-3);
    }
}

} // namespace
} // namespace vx
