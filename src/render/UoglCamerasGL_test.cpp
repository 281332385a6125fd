/*
 * Compares the projection matrices that the cameras write into a ToglPerspective with the ones
 * OpenGL's fixed-function stack builds from gluPerspective, glFrustum and glOrtho. Each case sets
 * the view's shape on a ToglEngineFrustum, calls update and then apply with both objects, and
 * reads the projection back. Tiled cameras need setSlices before setTile, and their references are
 * cut by hand from the whole view's rectangle.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include <GL/glu.h>
#include <gtest/gtest.h>

#include "GLReference.h"

#include "render/UoglOrbitCamera.h"
#include "render/UoglPlanCameras.h"
#include "scene/objects/types/UoglEngineFrustum.h"
#include "scene/objects/types/UoglPerspective.h"

namespace vx {
namespace {

constexpr double PI = std::numbers::pi;

// The fixed-function projection stack builds the references.
class CameraGLReference : public test::GLReference {
protected:
    // Narrows the inherited helper to GL_PROJECTION, so that a test passes only the call that
    // builds its matrix.
    template <class F>
    static TMatrix reference(F Abuild) {
        return test::GLReference::reference(GL_PROJECTION, Abuild);
    }
};

void expectNearMatrix(const TMatrix& Aactual, const TMatrix& Aexpected) {
    test::expectNearMatrix(Aactual, Aexpected, "projection");
}

struct TView {
    double fov, znear, zfar;
    int32_t width, height;
};
const TView views[] = {{38.58009243837747, 2.5, 50000, 800, 600},
                       {90, 0.1, 100, 300, 900},
                       {10, 5, 7, 1920, 1080},
                       {150, 1, 1e6, 64, 64}};

TEST_F(CameraGLReference, OrbitProjectionIsGluPerspective) {
    for (const TView& v : views) {
        ToglOrbitCamera camera(v.znear, v.zfar);
        // setfov takes a focal length and a picture size; fov * PI / 360 is half the angle in
        // radians. For 90 degrees the focal length is 35 / (2 * 1) = 17.5, and twice the
        // arctangent of 17.5 / 17.5 gives 90 again.
        camera.setfov(35 / (2 * std::tan(v.fov * PI / 360)), 35);
        ASSERT_NEAR(camera.getFov(), v.fov, 1e-9);
        ToglPerspective perspective;
        ToglEngineFrustum frustum;
        frustum.setAspect(v.width, v.height);
        camera.update();
        camera.apply();
        camera.apply(perspective, frustum);
        SCOPED_TRACE(v.fov);
        expectNearMatrix(*perspective.getProjection(), reference([&] {
            gluPerspective(v.fov, double(v.width) / v.height, v.znear, v.zfar);
        }));
    }
}

// Each tile of a 3 x 2 grid is the part of the whole view's near plane it covers.
TEST_F(CameraGLReference, OrbitTileProjectionIsGlFrustum) {
    for (const TView& v : views) {
        ToglOrbitCameraTile camera(v.znear, v.zfar);
        camera.setfov(35 / (2 * std::tan(v.fov * PI / 360)), 35);
        camera.setSlices(3, 2);
        const double top = v.znear * std::tan(v.fov * PI / 360);
        const double right = top * v.width / v.height;
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 2; ++row) {
                camera.setTile(col, row);
                ToglPerspective perspective;
                ToglEngineFrustum frustum;
                // The tile's camera is told the shape of the whole picture, as right above is
                // derived from it.
                frustum.setAspect(v.width, v.height);
                camera.update();
                camera.apply(perspective, frustum);
                // Columns are a third of the near plane wide, rows half of it high. Row 0 gives b
                // = 0 and reaches up to top, row 1 gives b = -top and ends at 0.
                const double l = -right + 2 * right * col / 3;
                const double b = top - 2 * top * (row + 1) / 2; // row 0 is the top of the image
                SCOPED_TRACE(testing::Message() << v.fov << " tile " << col << "," << row);
                expectNearMatrix(*perspective.getProjection(), reference([&] {
                    glFrustum(l, l + 2 * right / 3, b, b + top, v.znear, v.zfar);
                }));
            }
        }
    }
}

// The plan kinds: glOrtho over the current window, or the tile's part of it.
TEST_F(CameraGLReference, PlanProjectionsAreGlOrtho) {
    // Tile edges that single precision holds exactly: OpenGL builds the matrix in singles.
    const double windows[][4] = {{-10, -20, 30, 20}, {5e5, 5.2e6, 5.0096e5, 5.2004e6}, {-1, -3, 0, 7}};
    for (const auto& w : windows) {
        ToglLPCamera plan;
        ToglHPCamera heightPlan;
        ToglLPCameraTile planTile;
        ToglHPCameraTile heightPlanTile;
        planTile.setSlices(3, 2);
        heightPlanTile.setSlices(3, 2);
        planTile.setTile(2, 0);
        heightPlanTile.setTile(1, 1);
        for (ToglCameraInterface* camera :
             std::initializer_list<ToglCameraInterface*>{&plan, &heightPlan, &planTile, &heightPlanTile}) {
            camera->setData(makeFloat3d(w[0], w[1], 0), makeFloat3d(w[2], w[3], 0));
            camera->update();
            ToglPerspective perspective;
            ToglEngineFrustum frustum;
            // No updateAspect is called, so the 4:3 shape given here must leave the window as
            // setData set it.
            frustum.setAspect(400, 300);
            camera->apply(perspective, frustum);
            const double dx = (w[2] - w[0]) / 3;
            const double dy = (w[3] - w[1]) / 2;
            TFloat2d lo = makeFloat2d(w[0], w[1]);
            TFloat2d hi = makeFloat2d(w[2], w[3]);
            // Column 2 of the top row is the upper right sixth; the height plan's column 1 of row
            // 1 is the lower middle one.
            if (camera == &planTile) {
                lo.init(w[0] + 2 * dx, w[1] + dy);
                hi.init(w[2], w[3]);
            } else if (camera == &heightPlanTile) {
                lo.init(w[0] + dx, w[1]);
                hi.init(w[0] + 2 * dx, w[1] + dy);
            }
            const double depth = camera->getTyp() == CAMERA_PLAN ? 10000 : 100;
            SCOPED_TRACE(testing::Message() << camera->className() << " " << w[0]);
            expectNearMatrix(*perspective.getProjection(),
                             reference([&] { glOrtho(lo.x, hi.x, lo.y, hi.y, -depth, depth); }));
        }
    }
}

} // namespace
} // namespace vx
