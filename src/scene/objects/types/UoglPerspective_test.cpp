/*
 * Checks the mapping between world and window against GLU, and then the life of the kept inverse.
 * The first test runs a table of cameras against a table of points in both directions. The others
 * drive the class by hand: they change matrices in a chosen order, or leave them zero, and look at
 * whether unProject reuses, rebuilds or refuses the inverse. A last test compares what reset
 * clears in the base and in the derived class.
 */
#include "scene/objects/types/UoglPerspective.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vx {
namespace {

struct Camera {
    const char* what;
    TglArrayi4 viewport;
    double fov;
    TFloat3d eye;
    TFloat3d target;
};

// Takes width and height from the camera; the viewport's corner is put at 0, 0 by setViewport. The
// projection is requested before the model-view, the order the kept inverse depends on: it is
// dropped first and rebuilt by a later unProject, when both matrices are complete.
void fill(ToglPerspectiveProject& Aperspective, const Camera& Acamera) {
    Aperspective.setViewport(Acamera.viewport[2], Acamera.viewport[3]);
    TMatrixHelper::perspective(Acamera.fov, double(Acamera.viewport[2]) / Acamera.viewport[3], 1, 5000,
                               *Aperspective.setProjection());
    TMatrixHelper::lookAt(Acamera.eye, Acamera.target, *Aperspective.setModelView());
}

// GLU wants doubles. The elements are copied in index order, so the comparison also relies on
// TMatrix having OpenGL's column-major layout.
void toDouble(const TMatrix& Am, GLdouble (&Aout)[16]) {
    for (int i = 0; i < 16; ++i)
        Aout[i] = Am[i];
}

const std::vector<Camera> kCameras = {
    {"square view", {0, 0, 400, 400}, 45, {0, -100, 50}, {0, 0, 0}},
    {"wide view", {0, 0, 1920, 1080}, 60, {1000, 2000, 300}, {1200, 2100, 250}},
    {"narrow tall view", {0, 0, 300, 900}, 20, {-50, 10, 5}, {0, 0, 0}},
};

// The first point is the target of the first camera and so lands in the middle of its window, at
// 200, 200. Seen from the second camera the same point lies behind the eye.
const std::vector<TFloat3d> kPoints = {{0, 0, 0}, {10, 5, 3}, {1100, 2050, 270}, {-30, 20, 10}};

// Window coordinates and their inverse agree with GLU's reference for every camera.
TEST(ToglPerspectiveProject, ProjectAndUnprojectAgreeWithGLU) {
    for (const Camera& camera : kCameras) {
        ToglPerspectiveProject perspective;
        fill(perspective, camera);
        GLdouble model[16], proj[16];
        toDouble(*perspective.getModelView(), model);
        toDouble(*perspective.getProjection(), proj);
        const GLint view[4] = {camera.viewport[0], camera.viewport[1], camera.viewport[2],
                               camera.viewport[3]};
        for (const TFloat3d& p : kPoints) {
            GLdouble gx = 0, gy = 0, gz = 0;
            // gluProject fails just for a clip w of 0, so points behind the eye are compared as
            // well.
            const bool glOk = gluProject(p.x, p.y, p.z, model, proj, view, &gx, &gy, &gz) == GL_TRUE;
            TFloat3d window{-1, -1, -1};
            perspective.project(p.x, p.y, p.z, window);
            if (!glOk)
                continue;
            EXPECT_NEAR(window.x, gx, 1e-3) << camera.what;
            EXPECT_NEAR(window.y, gy, 1e-3) << camera.what;
            EXPECT_NEAR(window.z, gz, 1e-6) << camera.what;

            GLdouble ux = 0, uy = 0, uz = 0;
            // Both inverses start from GLU's window position, which keeps an error of project out
            // of this second comparison.
            ASSERT_EQ(gluUnProject(gx, gy, gz, model, proj, view, &ux, &uy, &uz), GL_TRUE);
            TFloat3d world{};
            perspective.unProject(gx, gy, gz, world);
            // Single-precision matrices: the depth buffer's resolution limits the far points.
            const double tol =
                1e-3 * std::max(1.0, std::hypot(ux - camera.eye.x, uy - camera.eye.y, uz - camera.eye.z));
            // The tolerance grows with the distance from the eye and is at least 0.001. For the
            // first camera and the origin the distance is about 111.8, which allows about 0.11.
            EXPECT_NEAR(world.x, ux, tol) << camera.what;
            EXPECT_NEAR(world.y, uy, tol) << camera.what;
            EXPECT_NEAR(world.z, uz, tol) << camera.what;
            EXPECT_NEAR(world.x, p.x, tol) << camera.what << ": back to the starting point";
        }
    }
}

// The inverse is kept across model-view changes (cameras set the projection first) and
// recomputed once the projection is set again.
TEST(ToglPerspectiveProject, CachedInverseFollowsSetProjection) {
    ToglPerspectiveProject perspective;
    fill(perspective, kCameras[0]);
    TFloat3d window{};
    perspective.project(10, 5, 3, window);
    TFloat3d before{};
    perspective.unProject(window.x, window.y, window.z, before);
    EXPECT_NEAR(before.x, 10, 1e-2);

    // Move the camera by changing only the model-view: the old inverse still answers.
    TMatrixHelper::lookAt({0, -200, 80}, {0, 0, 0}, *perspective.setModelView());
    TFloat3d reused{};
    // The same window position goes in again. The flag is still set from the first call, so the
    // new model-view is not looked at and the answer matches the earlier one.
    perspective.unProject(window.x, window.y, window.z, reused);
    EXPECT_NEAR(reused.x, before.x, 1e-6);
    EXPECT_NEAR(reused.y, before.y, 1e-6);
    EXPECT_NEAR(reused.z, before.z, 1e-6);

    // Touching the projection drops it: the new camera's inverse maps its own projection back.
    perspective.setProjection();
    // The call above was made for its side effect: the projection keeps its numbers while the flag
    // is cleared. This window position already belongs to the moved camera, so the round trip
    // needs an inverse built from the new model-view.
    TFloat3d newWindow{};
    perspective.project(10, 5, 3, newWindow);
    TFloat3d fresh{};
    perspective.unProject(newWindow.x, newWindow.y, newWindow.z, fresh);
    EXPECT_NEAR(fresh.x, 10, 1e-2);
    EXPECT_NEAR(fresh.y, 5, 1e-2);
    EXPECT_NEAR(fresh.z, 3, 1e-2);
}

TEST(ToglPerspectiveProject, SingularAndDegenerateSetups) {
    ToglPerspectiveProject perspective;
    perspective.setViewport(100, 100);
    // The pointer stays valid as long as the object lives, because it addresses a member. It is
    // used again further down without another setProjection.
    const PMatrix projection = perspective.setProjection();
    // Starting from 7 shows that a singular setup overwrites the output with zeros, unlike a
    // failed project, which leaves it alone.
    TFloat3d world{7, 7, 7};
    perspective.unProject(50, 50, 0.5, world);
    EXPECT_EQ(world.x, 0);
    EXPECT_EQ(world.y, 0);
    EXPECT_EQ(world.z, 0) << "zero matrices cannot be inverted";

    // Filled later through the address handed out before: the next call inverts again.
    TMatrixHelper::ident(*perspective.setModelView());
    TMatrixHelper::ident(*projection);
    // With identity matrices the window maps straight to the range -1 to 1: 2 * 50 / 100 - 1 = 0
    // in x and y, and 2 * 0.5 - 1 = 0 in depth.
    perspective.unProject(50, 50, 0.5, world);
    EXPECT_NEAR(world.x, 0, 1e-9);
    EXPECT_NEAR(world.z, 0, 1e-9);
    // The far upper corner of the same range: 2 * 100 / 100 - 1 = 1, and depth 1 gives 1 too.
    perspective.unProject(100, 100, 1, world);
    EXPECT_NEAR(world.x, 1, 1e-6);
    EXPECT_NEAR(world.y, 1, 1e-6);
    EXPECT_NEAR(world.z, 1, 1e-6);

    // A point in the eye plane has no window position: the output is left alone.
    fill(perspective, {"eye at the origin", {0, 0, 400, 400}, 45, {0, 0, 0}, {0, 10, 0}});
    TFloat3d window{-5, -5, -5};
    // The camera looks along y from the origin, so a point with y = 0 has no distance along the
    // view. Its clip w is 0 and the division by it is impossible.
    perspective.project(7, 0, 3, window);
    EXPECT_EQ(window.x, -5);
    EXPECT_EQ(window.z, -5);
}

TEST(ToglPerspective, ResetKeepsOrDropsTheViewport) {
    ToglPerspective plain;
    plain.setViewport(640, 480);
    TMatrixHelper::ident(*plain.setProjection());
    TMatrixHelper::ident(*plain.setModelView());
    plain.reset();
    EXPECT_TRUE(TMatrixHelper::isZero(*plain.getProjection()));
    EXPECT_TRUE(TMatrixHelper::isZero(*plain.getModelView()));
    EXPECT_EQ(plain.getWidth(), 640);
    EXPECT_EQ(plain.getHeight(), 480);

    ToglPerspectiveProject projecting;
    projecting.setViewport(640, 480);
    // The derived reset clears the viewport on top of the matrices.
    projecting.reset();
    EXPECT_EQ(projecting.getWidth(), 0);
    EXPECT_EQ(projecting.getHeight(), 0);
}

} // namespace
} // namespace vx
