/*
 * Checks the cameras by numbers worked out elsewhere: numpy's matrices and pixels, hand-calculated
 * targets after each input, exact attribute texts, and matrices taken from a recording engine.
 * Input and setters are mostly judged through getDatatgt, while anything rendered first goes
 * through updateAspect, update and apply, the order renderPass keeps. XML tests send cameras
 * through the factory and back, with damaged values too. The walker test installs a ground source
 * that is shared by all walkers, so it has to take it out again at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingOglEngine.h"
#include "RecordingRenderEngine.h"
#include "TestSupport.h"
#include "core/UXMLTag.h"
#include "core/UoglColor.h"
#include "render/UoglCameraFactory.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglPlanCameras.h"
#include "scene/objects/types/UoglEngineFrustum.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglRay.h"

namespace vx {
namespace {

constexpr double PI = std::numbers::pi;

// Seventeen significant digits are enough to read back the same double, so the way through text
// adds no error to the comparison with numpy.
std::string number(double Avalue) {
    std::ostringstream out;
    out.precision(17);
    out << Avalue;
    return out.str();
}

std::string list(const double* Avalues, int Acount) {
    std::string text = "[";
    for (int i = 0; i < Acount; ++i)
        text += (i ? "," : "") + number(Avalues[i]);
    return text + "]";
}

// The sixteen values go out in storage order, column by column as OpenGL keeps them, which is why
// the script reshapes to 4 x 4 and then transposes.
std::string matrixText(const TMatrix& Amatrix) {
    const std::vector<double> values(Amatrix.begin(), Amatrix.end());
    return list(values.data(), 16);
}

// One render pass of Acamera into a view of Awidth x Aheight pixels, told the view's shape
// as a viewport or the off-screen renderer tells it.
struct TPass {
    ToglPerspective perspective;
    ToglEngineFrustum frustum;
};
// The shape is told twice, to the frustum and to the camera. updateAspect can change a window
// camera's target window, so it has to come before update, which makes the targets current; the
// last apply then fills perspective and frustum from the current values.
void renderPass(ToglCameraInterface& Acamera, int32_t Awidth, int32_t Aheight, TPass& pass) {
    pass.frustum.setAspect(Awidth, Aheight);
    Acamera.updateAspect(double(Awidth) / Aheight);
    Acamera.update();
    Acamera.apply();
    Acamera.apply(pass.perspective, pass.frustum);
}

// Where the tile at (Acol, Arow from the top) of a 3 x 2 grid of Atw x Ath pixel tiles puts
// each point in the whole picture, in pixels from the top left.
std::string wholePixels(const TPass& Apass, int Acol, int Arow, int Atw, int Ath,
                        const std::vector<TFloat3d>& Apoints) {
    std::string text = "[";
    const TglArrayi4 viewport{0, 0, Atw, Ath};
    for (size_t i = 0; i < Apoints.size(); ++i) {
        double wx = 0, wy = 0, wz = 0;
        // Projecting doesn't clip, so a point outside this tile still gets a pixel, below 0 or
        // beyond the tile's size. After the shift by the tile's place it must agree with the whole
        // picture as well.
        EXPECT_TRUE(TMatrixHelper::project(Apoints[i].x, Apoints[i].y, Apoints[i].z,
                                           *Apass.perspective.getModelView(),
                                           *Apass.perspective.getProjection(), viewport, wx, wy, wz));
        // Window y runs up from the bottom of the tile while the picture counts down from its top,
        // hence Ath - wy. With 160 x 90 tiles, the point (40, 30) in column 2, row 1 lands on 2 *
        // 160 + 40 = 360 and 90 + 60 = 150.
        text += std::string(i ? "," : "") + "[" + number(Acol * Atw + wx) + "," +
                number(Arow * Ath + (Ath - wy)) + "]";
    }
    return text + "]";
}

// Seeded views of every kind (near the origin: the single-precision matrices would blur
// pixels at projected coordinates): the model-view of the whole view against numpy's evaluation of
// the cameras' formulas, and each tile of a 3 x 2 grid putting random points on the pixel of
// the whole picture where numpy's whole view puts them.
TEST(Cameras, ModelViewsAndTilesAgreeWithNumpy) {
    // The fixed seed makes a failing case come back in the next run of the same build.
    std::mt19937_64 random(52);
    std::uniform_real_distribution<double> unit(0, 1);
    // The picture is 480 x 180 pixels. The script has the same W and H written into it, so a
    // change here needs one there.
    constexpr int TW = 160, TH = 90, W = 3 * TW, H = 2 * TH;
    std::string cases = "[";
    for (int n = 0; n < 24; ++n) {
        // Kinds take turns: 0 is the orbit camera, 1 the plan, 2 the height plan, eight views of
        // each.
        const int kind = n % 3;
        std::vector<TFloat3d> points;
        std::string params, modelview, tiles = "[";
        std::unique_ptr<ToglCameraInterface> whole;
        std::unique_ptr<ToglCameraInterface> tile;
        if (kind == 0) {
            // Target, distance, angle, height, z scale and field of view in degrees, in the order
            // the script's orbit function unpacks them. Angles span several turns. Heights stay
            // within 1.3, short of the camera's own limit near 1.553, as a clamped height would no
            // longer be the one told to numpy.
            const double p[] = {2e3 * unit(random) - 1e3, 2e3 * unit(random) - 1e3, 200 * unit(random),
                                5 + 500 * unit(random),   20 * unit(random) - 10,   2.6 * unit(random) - 1.3,
                                0.2 + 4 * unit(random),   20 + 80 * unit(random)};
            auto orbit = std::make_unique<ToglOrbitCamera>(1, 1e5);
            orbit->setPosition(makeFloat3d(p[0], p[1], p[2]));
            orbit->setDistance(p[3]);
            orbit->setAngle(p[4]);
            orbit->setHeight(p[5]);
            orbit->setMulz(p[6]);
            orbit->setfov(35 / (2 * std::tan(p[7] * PI / 360)), 35);
            auto orbitTile = std::make_unique<ToglOrbitCameraTile>(1, 1e5);
            // Only the view comes from the whole camera; the grid is set afterwards, and the loop
            // below picks the tile. setTile turns the row around with the number of slices, so the
            // slices have to be known by then.
            orbitTile->assign(*orbit);
            orbitTile->setSlices(3, 2);
            tile = std::move(orbitTile);
            whole = std::move(orbit);
            params = list(p, 8);
            // Points around the target, in front of the eye.
            for (int i = 0; i < 8; ++i)
                points.push_back(makeFloat3d(p[0] + p[3] * (unit(random) - 0.5) * 0.3,
                                             p[1] + p[3] * (unit(random) - 0.5) * 0.3,
                                             p[2] + p[3] * (unit(random) - 0.5) * 0.3 / p[6]));
        } else {
            const double cx = 4e3 * unit(random) - 2e3, cy = 4e3 * unit(random) - 2e3,
                         w = 50 + 5000 * unit(random);
            // updateAspect makes a plan's window square from its width, so the plan gets a square
            // one from the start and the corners listed in p stay true. A fresh height plan leaves
            // its window alone, so its height is free.
            const double h = kind == 1 ? w : 10 + 500 * unit(random);
            std::unique_ptr<ToglCameraInterface> plain, tiled;
            if (kind == 1) {
                auto plan = std::make_unique<ToglLPCamera>();
                // A Ctrl drag turns by 0.005 per pixel, so up to 2000 pixels give up to 10
                // radians, more than one turn.
                plan->pan(2000 * unit(random), 0, 0, ssCtrl, W, H); // turns the view
                plain = std::move(plan);
                tiled = std::make_unique<ToglLPCameraTile>();
            } else {
                plain = std::make_unique<ToglHPCamera>();
                tiled = std::make_unique<ToglHPCameraTile>();
            }
            plain->setData(makeFloat3d(cx - w / 2, cy - h / 2, 0), makeFloat3d(cx + w / 2, cy + h / 2, 0));
            plain->updateAspect(double(W) / H);
            plain->update();
            tiled->assign(*plain);
            // The pointer is to the camera interface, which knows nothing of tiles, so the cast
            // goes across to the tiling base. In its reference form it throws if the class has
            // none.
            dynamic_cast<ToglCameraTiling&>(*tiled).setSlices(3, 2);
            // The last value is the stretch of y in the plan's model-view: 480 / 180 = 2.67 makes
            // a square window fill the wide view. A height plan has no such stretch, so it gets 1,
            // and its model-view is the identity.
            const double p[] = {cx - w / 2, cy - h / 2,          cx + w / 2,
                                cy + h / 2, plain->getLPAlpha(), kind == 1 ? double(W) / H : 1};
            params = list(p, 6);
            for (int i = 0; i < 8; ++i)
                points.push_back(makeFloat3d(cx + w * (unit(random) - 0.5), cy + w * (unit(random) - 0.5),
                                             50 * unit(random)));
            whole = std::move(plain);
            tile = std::move(tiled);
        }
        TPass pass;
        renderPass(*whole, W, H, pass);
        modelview = matrixText(*pass.perspective.getModelView());
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 2; ++row) {
                auto& tiling = dynamic_cast<ToglCameraTiling&>(*tile);
                tiling.setTile(col, row);
                TPass tilePass;
                // The tile's camera gets the whole picture's size, not 160 x 90: it cuts its part
                // out of the whole view, and the tile's own ratio of 1.78 instead of 2.67 would
                // distort that view.
                renderPass(*tile, W, H, tilePass);
                tiles += std::string(col + row ? "," : "") + wholePixels(tilePass, col, row, TW, TH, points);
            }
        }
        std::string pointText = "[";
        for (size_t i = 0; i < points.size(); ++i)
            pointText += std::string(i ? "," : "") + "[" + number(points[i].x) + "," + number(points[i].y) +
                         "," + number(points[i].z) + "]";
        // One case is the list of kind, parameters, model-view, points and tiles that the script's
        // loop unpacks. pointText and tiles still have their opening bracket to close here, and
        // the very last bracket closes the case.
        cases += std::string(n ? "," : "") + "[" + std::to_string(kind) + "," + params + "," + modelview +
                 "," + pointText + "]," + tiles + "]]";
    }
    cases += "]";
    test::TTempDir dir;
    // The script builds model-view and projection from the parameters alone and prints two worst
    // errors: of the model-view, relative for entries above 1 and absolute below, and of the
    // pixels, over all points and all six tiles.
    const std::string result = test::runPython(R"(
import json, sys
import numpy as np
W, H = 480, 180

def orbit(p):
    pos, d, a, h, mulz, fov = np.array(p[0:3]), p[3], p[4], p[5], p[6], p[7]
    eye = pos + d * np.array([np.cos(h) * np.sin(a), np.cos(h) * np.cos(a), np.sin(h)])
    f = (pos - eye) / np.linalg.norm(pos - eye)
    s = np.cross(f, [0, 0, 1]); s /= np.linalg.norm(s)
    u = np.cross(s, f)
    m = np.array([[*s, -s @ eye], [*u, -u @ eye], [*-f, f @ eye], [0, 0, 0, 1]])
    m[0:3, 2] *= mulz
    t = 1 / np.tan(np.radians(fov) / 2)
    n, fa = 1.0, 1e5
    proj = np.array([[t / (W / H), 0, 0, 0], [0, t, 0, 0],
                     [0, 0, (fa + n) / (n - fa), 2 * fa * n / (n - fa)], [0, 0, -1, 0]])
    return m, proj

def plan(p, kind):
    x0, y0, x1, y1, alpha, aspect = p
    c = np.array([(x0 + x1) / 2, (y0 + y1) / 2, 0])
    def T(v):
        m = np.eye(4); m[0:3, 3] = v; return m
    R = np.eye(4); R[0:2, 0:2] = [[np.cos(alpha), -np.sin(alpha)], [np.sin(alpha), np.cos(alpha)]]
    S = np.diag([1, aspect, 1, 1])
    m = T(c) @ S @ R @ T(-c) if kind == 1 else np.eye(4)
    depth = 10000 if kind == 1 else 100
    proj = np.array([[2 / (x1 - x0), 0, 0, -(x1 + x0) / (x1 - x0)], [0, 2 / (y1 - y0), 0, -(y1 + y0) / (y1 - y0)],
                     [0, 0, -1 / depth, 0], [0, 0, 0, 1]])
    return m, proj

worst_m, worst_px = 0.0, 0.0
for kind, p, got_m, points, tiles in json.load(open(sys.argv[1])):
    m, proj = orbit(p) if kind == 0 else plan(p, kind)
    got = np.array(got_m).reshape(4, 4).T
    worst_m = max(worst_m, float((np.abs(got - m) / np.maximum(1, np.abs(m))).max()))
    for i, q in enumerate(points):
        clip = proj @ m @ np.array([*q, 1])
        ndc = clip[0:3] / clip[3]
        want = np.array([(ndc[0] + 1) / 2 * W, H - (ndc[1] + 1) / 2 * H])
        for t in tiles:
            worst_px = max(worst_px, float(np.abs(np.array(t[i]) - want).max()))
print(worst_m, worst_px)
)",
                                               {dir.write("cameras.json", cases)});
    std::istringstream in(result);
    // Both start above their limits. Empty output leaves them at 1; text that is no number fails
    // the first read, and the second then doesn't touch worstPixel, so a script that prints no
    // numbers can't pass.
    double worstMatrix = 1, worstPixel = 1;
    in >> worstMatrix >> worstPixel;
    EXPECT_LT(worstMatrix, 1e-6) << result;
    // The pixel limit is far looser than the matrix limit because errors of single-precision
    // matrices grow with the coordinates they multiply and with the 480 pixels of width.
    EXPECT_LT(worstPixel, 0.02) << result;
}

// The orbit camera's setters and input, each from a reset camera.
TEST(Cameras, OrbitInput) {
    // One input and the target values expected after it. An empty target stands for the origin,
    // where a reset camera looks.
    struct TCase {
        const char* name;
        std::function<void(ToglOrbitCamera&)> input;
        double distance, angle, height;
        TFloat3d target;
    };
    // A reset camera stands at distance 100, a quarter of pi round and a sixth of pi up; d is the
    // turn of one arrow key.
    const double a0 = PI / 4, h0 = PI / 6, d = 0.0954929658551372;
    // A and W step by 4 percent of the horizontal distance between eye and target: cos(h0) * 100 =
    // 86.6, so 3.46.
    const double step = std::cos(h0) * 100 * 0.04;
    // The wheel scales the distance by 1 - 0.0015 * delta: 120 gives 0.82 and so 82, -120 gives
    // 118. 1000 would give a negative factor and ends at the smallest distance, 1. Heights stop at
    // 89 degrees either way, short of the pole where the view direction would be parallel to the
    // up axis. A drag turns by 0.003 per pixel, so 10 and -20 pixels give 0.03 and -0.06.
    const std::vector<TCase> cases = {
        {"near distance", [](ToglOrbitCamera& c) { c.setDistance(0.5); }, 1, a0, h0, {}},
        {"far distance", [](ToglOrbitCamera& c) { c.setDistance(2e7); }, 1e7, a0, h0, {}},
        {"steep height", [](ToglOrbitCamera& c) { c.setHeight(2); }, 100, a0, 1.5533430342749535, {}},
        {"low height", [](ToglOrbitCamera& c) { c.setHeight(-2); }, 100, a0, -1.5533430342749535, {}},
        {"angle across a turn",
         [](ToglOrbitCamera& c) {
             // The target takes the turn nearest to its last value, so that the view never swings
             // the long way round. From 6.2 the angle 0.1 becomes 2 * PI + 0.1 = 6.383, only 0.183
             // further on; a jump from PI / 4 straight to 2 * PI - 0.1 goes back to -0.1 instead.
             for (const double a : {3.0, 5.0, 6.2, 0.1}) // just below a turn, then past it
                 c.setAngle(a);
         },
         100,
         2 * PI + 0.1,
         h0,
         {}},
        {"angle back across a turn", [](ToglOrbitCamera& c) { c.setAngle(2 * PI - 0.1); }, 100, -0.1, h0, {}},
        {"wheel forward", [](ToglOrbitCamera& c) { c.zoom(120, {}, 100, 100, 0); }, 82, a0, h0, {}},
        {"wheel backward", [](ToglOrbitCamera& c) { c.zoom(-120, {}, 100, 100, 0); }, 118, a0, h0, {}},
        {"zoom past the target", [](ToglOrbitCamera& c) { c.zoom(1000, {}, 100, 100, 0); }, 1, a0, h0, {}},
        {"orbit",
         [](ToglOrbitCamera& c) { c.orbit(10, -20, ssLeft, 100, 100); },
         100,
         a0 + 0.03,
         h0 - 0.06,
         {}},
        {"pan",
         [](ToglOrbitCamera& c) { c.pan(10, 0, 5, ssRight, 100, 100); },
         100,
         a0,
         h0,
         {2 * std::cos(a0), -2 * std::sin(a0), 1}},
        {"key left", [](ToglOrbitCamera& c) { c.keypressed(VK_LEFT, 0); }, 100, a0 - d, h0, {}},
        {"key right", [](ToglOrbitCamera& c) { c.keypressed(VK_RIGHT, 0); }, 100, a0 + d, h0, {}},
        {"key up", [](ToglOrbitCamera& c) { c.keypressed(VK_UP, 0); }, 100, a0, h0 - d, {}},
        {"key down", [](ToglOrbitCamera& c) { c.keypressed(VK_DOWN, 0); }, 100, a0, h0 + d, {}},
        {"key A",
         [](ToglOrbitCamera& c) { c.keypressed('A', 0); },
         100,
         a0,
         h0,
         {step * std::cos(a0), -step * std::sin(a0), 0}},
        {"key W",
         [](ToglOrbitCamera& c) { c.keypressed('W', 0); },
         100,
         a0,
         h0,
         {-step * std::sin(a0), -step * std::cos(a0), 0}},
        {"key plus", [](ToglOrbitCamera& c) { c.keypressed(VK_ADD, 0); }, 96, a0, h0, {}},
        {"key minus", [](ToglOrbitCamera& c) { c.keypressed(VK_SUBTRACT, 0); }, 104, a0, h0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a camera of its own, since inputs add to the target values left by
        // earlier ones.
        ToglOrbitCamera camera;
        c.input(camera);
        EXPECT_NEAR(camera.getDistancetgt(), c.distance, 1e-9);
        EXPECT_NEAR(camera.getAngletgt(), c.angle, 1e-9);
        EXPECT_NEAR(camera.getHeighttgt(), c.height, 1e-9);
        TFloat3d eye, target;
        camera.getDatatgt(eye, target);
        EXPECT_TRUE(target.isEqual(c.target, 1e-9)) << target.getText(9);
    }
    ToglOrbitCamera camera;
    // The result tells whether the camera used the key; Q has no meaning for it.
    EXPECT_FALSE(camera.keypressed('Q', 0));
    // Input changes target values only; update makes them current, the angle within a turn.
    camera.setAngle(-1);
    EXPECT_NEAR(camera.getAngle(), PI / 4, 1e-12);
    camera.update();
    // update folds the current angle and the target together, -1 becoming 5.283. If only one were
    // folded, the two would lie a full turn apart.
    EXPECT_NEAR(camera.getAngle(), 2 * PI - 1, 1e-12);
    EXPECT_NEAR(camera.getAngletgt(), 2 * PI - 1, 1e-12);
}

// setData and getData are inverses; a turn about the eye with Ctrl keeps the eye.
TEST(Cameras, OrbitEyeAndTarget) {
    ToglOrbitCamera camera;
    const TFloat3d eye = makeFloat3d(10, -20, 35), target = makeFloat3d(40, 60, 5);
    // The camera keeps target, distance and two angles, not the eye. Here the distance is the root
    // of 30² + 80² + 30² = 8200, about 90.55, and getData has to work the eye out from it again.
    camera.setData(eye, target);
    camera.update();
    TFloat3d ap, zp;
    camera.getData(ap, zp);
    EXPECT_TRUE(ap.isEqual(eye, 1e-9)) << ap.getText(9);
    EXPECT_TRUE(zp.isEqual(target, 1e-9));
    camera.orbit(30, 10, ssCtrl, 100, 100);
    camera.update();
    camera.getData(ap, zp);
    EXPECT_TRUE(ap.isEqual(eye, 1e-9)) << ap.getText(9);
    // With the eye held still, the turn has to move the target; this makes sure that the input did
    // something at all.
    EXPECT_FALSE(zp.isEqual(target, 1e-3));
    camera.trySetCenterPoint2d(makeFloat2d(0, 0));
    camera.update();
    EXPECT_NEAR(camera.getCenterPoint2d().x, 0, 1e-9);
    EXPECT_NEAR(camera.getCenterPoint2d().y, 0, 1e-9);
}

// The view wedge in the plan: drawn as a quadrilateral and its closed outline, picked inside.
TEST(Cameras, OrbitSymbol) {
    // draw takes no engine, yet its shapes turn up in this one's recording, so the engine has to
    // exist before the camera draws.
    auto engine = std::make_unique<test::TRecordingOglEngine>();
    ToglOrbitCamera camera;
    camera.setData(makeFloat3d(0, 0, 10), makeFloat3d(0, 100, 10)); // looking north
    // Half the wedge's width at its far edge, 500 from the eye, and at its near edge, 50 from it.
    const double a = 500 * std::tan(camera.getFov() * PI / 360),
                 b = 50 * std::tan(camera.getFov() * PI / 360);
    double area = 0;
    ToglRay ray;
    ray.initOrtho(makeFloat2d(0, 200));
    EXPECT_TRUE(camera.pick(ray, area));
    // The wedge is a trapezoid with sides 2a and 2b and a depth of 500 - 50 = 450, which makes (a
    // + b) * 450. pick gives the area with a negative sign.
    EXPECT_NEAR(area, -(a + b) * 450, 1e-6);
    // One point before the near edge at 50, one beyond the far edge at 500, and one beside the
    // wedge: at 260 its half width is only 0.52 a.
    for (const TFloat2d& outside : {makeFloat2d(0, 40), makeFloat2d(0, 510), makeFloat2d(a, 260)}) {
        ray.initOrtho(outside);
        EXPECT_FALSE(camera.pick(ray, area)) << outside.x << " " << outside.y;
    }
    camera.draw(ToglColor{1, 0, 0, 0});
    const auto& shapes = engine->recordingContext.primitive2D.shapes;
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, PRIMITIVE_QUADS);
    EXPECT_EQ(shapes[1].kind, PRIMITIVE_LINE_STRIP);
    ASSERT_EQ(shapes[1].vertices.size(), 5u);
    // The quadrilateral starts at the far left corner, and its third vertex is the near right one,
    // diagonally opposite.
    EXPECT_NEAR(shapes[0].vertices[0].x, -a, 1e-9);
    EXPECT_NEAR(shapes[0].vertices[0].y, 500, 1e-9);
    EXPECT_NEAR(shapes[0].vertices[2].x, b, 1e-9);
    EXPECT_NEAR(shapes[0].vertices[2].y, 50, 1e-9);
    // The outline has five vertices because a line strip doesn't close itself: the last must
    // repeat the first exactly, hence the tolerance of 0.
    EXPECT_NEAR(shapes[1].vertices[4].x, shapes[1].vertices[0].x, 0);
}

// The window cameras' input from a window (0, 0)..(100, 100) in a 200 x 100 pixel view; the
// expected target window as x range and y range.
TEST(Cameras, WindowInput) {
    struct TCase {
        const char* name;
        int32_t typ;
        std::function<void(ToglCameraInterface&)> input;
        double minx, maxx, miny, maxy;
    };
    // The two window cameras have zoomAt with different parameters, as only the height plan takes
    // the shift state; this lets the shared cases call either through the interface.
    const auto zoomAt = [](ToglCameraInterface& c, double Ax, double Ay, double Af, TShiftState Ashift) {
        if (auto* plan = dynamic_cast<ToglLPCamera*>(&c))
            plan->zoomAt(makeFloat2d(Ax, Ay), Af);
        else
            dynamic_cast<ToglHPCamera&>(c).zoomAt(makeFloat2d(Ax, Ay), Af, Ashift);
    };
    std::vector<TCase> cases;
    for (const int32_t typ : {CAMERA_PLAN, CAMERA_HEIGHTPLAN}) {
        const double keyX = typ == CAMERA_PLAN ? 5 : -5; // the plan moves the window, the other the content
        // The window width at which zooming out is refused, ten times larger for the plan than for
        // the height plan.
        const double limit = typ == CAMERA_PLAN ? 1e7 : 1e6;
        // Cases both kinds share. A window 0.2 wide grows to the least width of 1 about its middle
        // 0.1, so it runs from -0.4 to 0.6. Of the two zooms at that limit, 0.0101 leaves 1.01 and
        // is carried out, while 0.01 is refused as a whole and not cut off at the limit.
        const std::vector<TCase> kind = {
            {"thin window", typ,
             [](ToglCameraInterface& c) { c.setData(makeFloat3d(0, 0, 0), makeFloat3d(0.2, 5, 0)); }, -0.4,
             0.6, 0, 5},
            {"wheel forward about the middle", typ,
             [](ToglCameraInterface& c) {
                 // Pixel (100, 50) is the middle of the view and shows the world point (50, 50).
                 // The factor 0.82 leaves 41 on each side of it, so 9 to 91.
                 c.zoom(120, {100, 50}, 200, 100, 0);
             },
             9, 91, 9, 91},
            {"wheel about a corner pixel", typ,
             [](ToglCameraInterface& c) {
                 // Pixel rows count down from the top, so (0, 100) is the lower left corner, the
                 // world point (0, 0), which stays put while the window grows by 1.18.
                 c.zoom(-120, {0, 100}, 200, 100, 0);
             },
             0, 118, 0, 118},
            {"negative factor", typ,
             [](ToglCameraInterface& c) {
                 // The factor would be 1 - 1.5 = -0.5, which would turn the window inside out, so
                 // the window stays as it was.
                 c.zoom(1000, {10, 10}, 200, 100, 0);
             },
             0, 100, 0, 100},
            {"no pixels", typ,
             [](ToglCameraInterface& c) {
                 // Without pixels there is no world point under the mouse to zoom about, and the
                 // window must stay.
                 c.zoom(120, {10, 10}, 0, 0, 0);
             },
             0, 100, 0, 100},
            {"zoom in to the smallest window", typ,
             [=](ToglCameraInterface& c) { zoomAt(c, 50, 50, 0.0101, 0); }, 49.495, 50.505, 49.495, 50.505},
            {"zoom in below 1", typ, [=](ToglCameraInterface& c) { zoomAt(c, 50, 50, 0.01, 0); }, 0, 100, 0,
             100},
            {"zoom out to the limit", typ,
             [=](ToglCameraInterface& c) {
                 // Fifty times this width is just the limit, 200000 * 50 = 1e7 for the plan, and
                 // that is already refused.
                 c.setData(makeFloat3d(0, 0, 0), makeFloat3d(limit / 50, limit / 100, 0));
                 zoomAt(c, 0, 0, 50, 0);
             },
             0, limit / 50, 0, limit / 100},
            {"zoom out short of the limit", typ,
             [=](ToglCameraInterface& c) {
                 // At 49 times the width, 9.8e6 for the plan, the zoom is still carried out.
                 c.setData(makeFloat3d(0, 0, 0), makeFloat3d(limit / 50, limit / 100, 0));
                 c.update();
                 zoomAt(c, 0, 0, 49, 0); // the corner keeps its place
             },
             0, limit * 49 / 50, 0, limit * 49 / 100},
            {"key left", typ, [](ToglCameraInterface& c) { c.keypressed(VK_LEFT, 0); }, -keyX, 100 - keyX, 0,
             100},
            {"key D", typ, [](ToglCameraInterface& c) { c.keypressed('D', 0); }, keyX, 100 + keyX, 0, 100},
            {"key up", typ, [](ToglCameraInterface& c) { c.keypressed(VK_UP, 0); }, 0, 100, keyX, 100 + keyX},
            {"key S", typ, [](ToglCameraInterface& c) { c.keypressed('S', 0); }, 0, 100, -keyX, 100 - keyX},
            {"key plus", typ, [](ToglCameraInterface& c) { c.keypressed(VK_ADD, 0); }, 2.5, 97.5, 2.5, 97.5},
            {"key minus", typ, [](ToglCameraInterface& c) { c.keypressed(VK_SUBTRACT, 0); }, -2.5, 102.5,
             -2.5, 102.5},
            {"centre", typ, [](ToglCameraInterface& c) { c.trySetCenterPoint2d(makeFloat2d(0, 0)); }, -50, 50,
             -50, 50},
        };
        cases.insert(cases.end(), kind.begin(), kind.end());
    }
    // Cases where the kinds differ. In a 200 x 100 view a plan shows the same length per pixel
    // both ways, 0.5, so a drag by (20, 10) moves its window by (-10, 5). The height plan fits its
    // window to width and height separately, and the same drag moves it by (-10, 10). The third
    // value of the drag changes neither.
    const std::vector<TCase> own = {
        {"plan drag", CAMERA_PLAN, [](ToglCameraInterface& c) { c.pan(20, 10, 7, 0, 200, 100); }, -10, 90, 5,
         105},
        {"plan drag by orbit", CAMERA_PLAN, [](ToglCameraInterface& c) { c.orbit(20, 10, 0, 200, 100); }, -10,
         90, 5, 105},
        {"turned plan drag", CAMERA_PLAN,
         [](ToglCameraInterface& c) {
             // A Ctrl drag turns by 0.005 per pixel, so this one is a quarter turn; the sideways
             // drag after it then moves the window along y.
             c.pan(PI / 2 / 0.005, 0, 0, ssCtrl, 200, 100);
             c.pan(20, 0, 0, 0, 200, 100);
         },
         0, 100, 10, 110},
        {"height-plan drag", CAMERA_HEIGHTPLAN, [](ToglCameraInterface& c) { c.pan(20, 10, 7, 0, 200, 100); },
         -10, 90, 10, 110},
        {"height-plan zoom with Ctrl", CAMERA_HEIGHTPLAN,
         [](ToglCameraInterface& c) {
             // Ctrl keeps the x range and zooms y alone, Shift does the opposite, and both
             // together leave nothing to zoom.
             c.zoom(120, {100, 50}, 200, 100, ssCtrl);
         },
         0, 100, 9, 91},
        {"height-plan zoom with Shift", CAMERA_HEIGHTPLAN,
         [](ToglCameraInterface& c) {
             c.zoom(120, {100, 50}, 200, 100, ssShift);
         },
         9, 91, 0, 100},
        {"height-plan zoom with both", CAMERA_HEIGHTPLAN,
         [](ToglCameraInterface& c) {
             c.zoom(120, {100, 50}, 200, 100, ssShift | ssCtrl);
         },
         0, 100, 0, 100},
        {"height-plan aspect", CAMERA_HEIGHTPLAN,
         [](ToglCameraInterface& c) {
             // Once a scale is set, the height follows from the width: 100 / 2 * 0.5 = 25, laid
             // about the old middle 50, so 37.5 to 62.5.
             dynamic_cast<ToglHPCamera&>(c).setScaley(0.5);
             c.updateAspect(2);
         },
         0, 100, 37.5, 62.5},
        {"fresh height plan ignores the aspect", CAMERA_HEIGHTPLAN,
         [](ToglCameraInterface& c) { c.updateAspect(2); }, 0, 100, 0, 100},
        {"reset height plan follows the aspect", CAMERA_HEIGHTPLAN,
         [](ToglCameraInterface& c) {
             c.reset();
             // The window is set again so that the case doesn't depend on the one reset leaves.
             // Its height then becomes 100 / 4 = 25.
             c.setData(makeFloat3d(0, 0, 0), makeFloat3d(100, 100, 0));
             c.updateAspect(4);
         },
         0, 100, 37.5, 62.5},
        {"plan aspect squares the window", CAMERA_PLAN,
         [](ToglCameraInterface& c) {
             // The height is taken from the width, 100 about the middle 20, whatever the ratio
             // passed below: a plan brings the ratio in by its model-view and not by its window.
             c.setData(makeFloat3d(0, 0, 0), makeFloat3d(100, 40, 0));
             c.updateAspect(0.5);
         },
         0, 100, -30, 70},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typ << " " << c.name);
        auto camera = ToglCameraFactory::createCamera(c.typ);
        camera->setData(makeFloat3d(0, 0, 0), makeFloat3d(100, 100, 0));
        // Makes the start window current, so that target and current window agree when the input
        // arrives.
        camera->update();
        c.input(*camera);
        TFloat3d min, max;
        camera->getDatatgt(min, max);
        // Windows near the limit reach 1e7, where an absolute 1e-9 is finer than doubles can
        // resolve, so the tolerance grows with the expected values.
        const double tol = 1e-9 * std::max({1.0, std::fabs(c.maxx), std::fabs(c.maxy)});
        EXPECT_NEAR(min.x, c.minx, tol);
        EXPECT_NEAR(max.x, c.maxx, tol);
        EXPECT_NEAR(min.y, c.miny, tol);
        EXPECT_NEAR(max.y, c.maxy, tol);
    }
}

// Turning the plan with Ctrl: by the larger drag component, within one turn.
TEST(Cameras, PlanTurns) {
    // The drag in x and y and the expected angle at 0.005 per pixel. Negative turns are folded
    // into one turn, and for (3, -3), equal in size, y decides: -0.015 becomes 2 * PI - 0.015.
    const double cases[][3] = {
        {10, 3, 0.05}, {3, 10, 0.05}, {-10, 3, 2 * PI - 0.05}, {3, -3, 2 * PI - 0.015}};
    for (const auto& c : cases) {
        ToglLPCamera camera;
        camera.pan(c[0], c[1], 0, ssCtrl, 100, 100);
        // The angle is read without an update in between, so a turn shows at once.
        EXPECT_NEAR(camera.getLPAlpha(), c[2], 1e-12) << c[0] << " " << c[1];
    }
}

// A portrait plan view shows more than its square window in y: every pixel's world point
// lies inside the frustum's rectangle, which is the bounding box of the shown corners (also
// of a tile's), so culling keeps what is on screen.
TEST(Cameras, PlanFrustumIsTheRectangleShown) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 20; ++n) {
        // Sizes from 50 to 449, drawn separately, give portrait as well as landscape views.
        const int32_t width = 50 + int32_t(400 * unit(random)), height = 50 + int32_t(400 * unit(random));
        ToglLPCamera plan;
        ToglLPCameraTile tile;
        plan.setData(makeFloat3d(-100, 200, 0), makeFloat3d(300, 500, 0));
        plan.pan(2000 * unit(random), 0, 0, ssCtrl, width, height);
        // assign comes after the turn, so that both cameras show the same view. The column n % 3
        // and row n % 2 together pass through all six tiles within the twenty rounds.
        tile.assign(plan);
        tile.setSlices(3, 2);
        tile.setTile(n % 3, n % 2);
        for (ToglCameraInterface* camera : std::initializer_list<ToglCameraInterface*>{&plan, &tile}) {
            TPass pass;
            renderPass(*camera, width, height, pass);
            const TFloat2d lo = pass.frustum.getMin(), hi = pass.frustum.getMax();
            const TglArrayi4 viewport{0, 0, width, height};
            // The bounds start the wrong way round, so the first corner replaces them.
            double cornerX[2] = {MAX_VALID, -MAX_VALID}, cornerY[2] = {MAX_VALID, -MAX_VALID};
            for (int i = 0; i < 200; ++i) {
                // The first four rounds take the corners, bit 0 of i choosing the side and bit 1
                // the bottom or top: i = 2 is (0, height). The others take random pixels.
                const bool corner = i < 4;
                const double wx = corner ? (i & 1) * width : unit(random) * width;
                const double wy = corner ? (i >> 1) * height : unit(random) * height;
                double x, y, z;
                // Any depth would do here, as a plan looks straight down without perspective and x
                // and y don't depend on it.
                ASSERT_TRUE(TMatrixHelper::unproject(wx, wy, 0.5, *pass.perspective.getModelView(),
                                                     *pass.perspective.getProjection(), viewport, x, y, z));
                const double tol = 1e-4 * (hi.x - lo.x + hi.y - lo.y);
                EXPECT_GE(x, lo.x - tol);
                EXPECT_LE(x, hi.x + tol);
                EXPECT_GE(y, lo.y - tol);
                EXPECT_LE(y, hi.y + tol);
                if (corner) {
                    cornerX[0] = std::min(cornerX[0], x), cornerX[1] = std::max(cornerX[1], x);
                    cornerY[0] = std::min(cornerY[0], y), cornerY[1] = std::max(cornerY[1], y);
                }
            }
            const double tol = 1e-4 * (hi.x - lo.x + hi.y - lo.y);
            // The checks above would accept any rectangle that is large enough; these demand the
            // smallest one round the turned view, so that culling doesn't keep more than it has
            // to.
            EXPECT_NEAR(lo.x, cornerX[0], tol);
            EXPECT_NEAR(hi.x, cornerX[1], tol);
            EXPECT_NEAR(lo.y, cornerY[0], tol);
            EXPECT_NEAR(hi.y, cornerY[1], tol);
        }
    }
}

// A tile keeps its place in the grid through assign; a clone is the plain kind.
TEST(Cameras, TilesAssignAndClone) {
    ToglOrbitCameraTile orbit;
    ToglLPCameraTile plan;
    ToglHPCameraTile heightPlan;
    // Each pair holds a source, owned by the local above, and a fresh tile camera of the same
    // class that assign writes to.
    std::vector<std::pair<ToglCameraInterface*, std::unique_ptr<ToglCameraInterface>>> tiles;
    tiles.emplace_back(&orbit, std::make_unique<ToglOrbitCameraTile>());
    tiles.emplace_back(&plan, std::make_unique<ToglLPCameraTile>());
    tiles.emplace_back(&heightPlan, std::make_unique<ToglHPCameraTile>());
    const char* plain[] = {"ToglOrbitCamera", "ToglLPCamera", "ToglHPCamera"};
    for (size_t i = 0; i < tiles.size(); ++i) {
        auto& source = dynamic_cast<ToglCameraTiling&>(*tiles[i].first);
        source.setSlices(3, 2);
        source.setTile(2, 0); // the top row, stored as row 1 from the bottom
        EXPECT_EQ(source.getTileY(), 1);
        // assign is called through the interface, so this covers the override that has to copy the
        // tiling besides the view.
        tiles[i].second->assign(*tiles[i].first);
        const auto& copy = dynamic_cast<const ToglCameraTiling&>(*tiles[i].second);
        EXPECT_EQ(copy.getSlicesX(), 3);
        EXPECT_EQ(copy.getSlicesY(), 2);
        EXPECT_EQ(copy.getTileX(), 2);
        EXPECT_EQ(copy.getTileY(), 1);
        // The clone lives until the comparison is done, so className is read in time.
        EXPECT_STREQ(tiles[i].first->clone()->className(), plain[i]);
    }
}

// The factory by number and class name, exact in letter case.
TEST(Cameras, FactoryTypes) {
    // Names and the class expected for each, nullptr where no camera may come back. Tile classes
    // can't be created by name, and a leading space isn't skipped.
    const std::pair<const char*, const char*> cases[] = {
        {"ToglOrbitCamera", "ToglOrbitCamera"},
        {"ToglOrbitCameraWalker", "ToglOrbitCameraWalker"},
        {"TvxOrbitCamera", "ToglOrbitCameraWalker"},
        {"0", "ToglOrbitCameraWalker"},
        {"ToglLPCamera", "ToglLPCamera"},
        {"1", "ToglLPCamera"},
        {"ToglHPCamera", "ToglHPCamera"},
        {"2", "ToglHPCamera"},
        {"toglorbitcamera", nullptr},
        {"TOGLLPCAMERA", nullptr},
        {"ToglOrbitCameraTile", nullptr},
        {"3", nullptr},
        {"", nullptr},
        {" 1", nullptr},
    };
    for (const auto& [name, created] : cases) {
        SCOPED_TRACE(name);
        auto camera = ToglCameraFactory::createCamera(std::string_view(name));
        if (!created) {
            EXPECT_FALSE(camera);
            continue;
        }
        ASSERT_TRUE(camera);
        EXPECT_STREQ(camera->className(), created);
        if (auto* orbit = dynamic_cast<ToglOrbitCamera*>(camera.get())) {
            EXPECT_EQ(orbit->getZnear(), 2.5);
            EXPECT_EQ(orbit->getZfar(), 50000);
        }
    }
    EXPECT_STREQ(ToglCameraFactory::createCamera(0)->className(), "ToglOrbitCameraWalker");
    EXPECT_EQ(ToglCameraFactory::createCamera(2)->getTyp(), CAMERA_HEIGHTPLAN);
    EXPECT_STREQ(ToglCameraFactory::createOrbitCamera()->className(), "ToglOrbitCamera");
}

// Joins the attributes in their stored order, so a comparison covers names, number format and
// order alike.
std::string attributes(const TXMLTag& Atag) {
    std::string text;
    for (int32_t i = 0; i < Atag.getParamCount(); ++i)
        text += (i ? " " : "") + Atag.getParamIdAt(i) + "=" + Atag.getParamValueAt(i);
    return text;
}

// What each camera writes: defaults are left out, so a reset camera writes little.
TEST(Cameras, SavedAttributes) {
    struct TCase {
        const char* name;
        std::function<std::unique_ptr<ToglCameraInterface>()> make;
        std::string saved;
    };
    // A value is left out when it equals what the loader assumes, not what reset sets: a reset
    // camera therefore writes its text scale 0.9 and angle PI / 4. None of these cameras is
    // updated before saving, so what gets written are the target values.
    const std::vector<TCase> cases = {
        {"reset orbit", [] { return std::make_unique<ToglOrbitCamera>(); },
         "type=ToglOrbitCamera textscale=0.9 angle=0.78539816"},
        {"orbit at scale 1",
         [] {
             // The eye is 10 along x from the target, which is a quarter turn since angles count
             // from the y axis, and level, so height 0 is written. The field of view is twice the
             // arctangent of 35 / 50, 69.984 degrees.
             auto c = std::make_unique<ToglOrbitCamera>(1, 900);
             c->setTextScale(1);
             c->setData(makeFloat3d(10, 0, 0), makeFloat3d(0, 0, 0));
             c->setMulz(2);
             c->setfov(50, 70);
             return c;
         },
         "type=ToglOrbitCamera dist=10 angle=1.57079633 height=0 mulz=2 fov=69.9840404 znear=1 zfar=900"},
        {"walker off",
         [] {
             // Scale 1 and angle 0 are the loader's defaults and vanish, leaving just the three
             // switches.
             auto c = std::make_unique<ToglOrbitCameraWalker>();
             c->setTextScale(1);
             c->setAngle(0);
             c->m_enableWalker = false;
             c->m_project = false;
             c->m_underground = true;
             return c;
         },
         "type=ToglOrbitCameraWalker project=false underground=true enablewalker=false"},
        {"plan",
         [] {
             auto c = std::make_unique<ToglLPCamera>();
             c->setData(makeFloat3d(0, 0, 0), makeFloat3d(10, 20, 0));
             c->pan(10, 0, 0, ssCtrl, 100, 100);
             return c;
         },
         "type=ToglLPCamera textscale=0.9 lpmax=10; 20 lpalpha=0.05"},
        {"reset height plan", [] { return std::make_unique<ToglHPCamera>(); },
         "type=ToglHPCamera textscale=0.9 hpmin=-0.5; -0.5 hpmax=0.5; 0.5"},
        {"coupled height plan",
         [] {
             auto c = std::make_unique<ToglHPCamera>();
             c->setTextScale(1);
             c->setData(makeFloat3d(0, 0, 0), makeFloat3d(30, 2, 0));
             c->setScaley(2.5);
             return c;
         },
         "type=ToglHPCamera hpmax=30; 2 scaley=2.5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto camera = c.make();
        TXMLTag tag("camera");
        ToglCameraFactory::saveCamera(*camera, tag);
        EXPECT_EQ(attributes(tag), c.saved);
        // Read back, the camera saves the same.
        const auto loaded = ToglCameraFactory::loadCamera(tag);
        // Stops the test here, as the next lines dereference the camera.
        ASSERT_TRUE(loaded);
        TXMLTag again("camera");
        ToglCameraFactory::saveCamera(*loaded, again);
        EXPECT_EQ(attributes(again), c.saved);
    }
}

// An element without attributes of the kind gives the loaders' defaults, which differ from
// reset's in the text scale and the orbit angle; an id clears the element first.
TEST(Cameras, LoadDefaultsAndIds) {
    TXMLTag tag("camera");
    tag.setParam("type", "0");
    const auto orbit = ToglCameraFactory::loadCamera(tag);
    ASSERT_TRUE(orbit);
    EXPECT_EQ(orbit->getTextScale(), 1);
    const auto& walker = dynamic_cast<const ToglOrbitCameraWalker&>(*orbit);
    EXPECT_EQ(walker.getAngletgt(), 0);
    EXPECT_EQ(walker.getDistancetgt(), 100);
    EXPECT_TRUE(walker.m_project && walker.m_enableWalker && !walker.m_underground);
    // The element still holds nothing but its type, so the plan too is built from defaults alone.
    tag.setParam("type", "1");
    const auto plan = ToglCameraFactory::loadCamera(tag);
    TFloat3d min, max;
    // Reads the current values without an update, so loading has to set them together with the
    // targets.
    plan->getData(min, max);
    EXPECT_TRUE(min.isEqual(makeFloat3d(-0.5, -0.5, 0)) && max.isEqual(makeFloat3d(0.5, 0.5, 0)));

    TXMLTag element("camera");
    // An attribute and a child from earlier use, which the overload with an id has to remove
    // before it writes.
    element.setParam("stale", "1");
    element.addChild(std::make_unique<TXMLTag>("child"));
    const TGUID id{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    ToglLPCamera camera;
    camera.setTextScale(1);
    ToglCameraFactory::saveCamera(id, camera, element);
    EXPECT_EQ(element.getChildCount(), 0);
    EXPECT_FALSE(element.hasParam("stale"));
    EXPECT_EQ(element.getParamGuid("id"), id);
    EXPECT_EQ(element.getParam("type"), "ToglLPCamera");
}

// Damaged elements: every value a file could hold gives a camera whose render pass has
// finite matrices and a viewing volume, and that input still moves; unknown kinds give none.
TEST(Cameras, DamagedElementsGiveUsableCameras) {
    const std::vector<std::string> types = {"ToglOrbitCamera", "0", "ToglLPCamera", "2"};
    const std::vector<std::string> names = {
        "textscale", "pos",   "dist",  "angle",   "height", "mulz",  "fov",    "znear",
        "zfar",      "lpmin", "lpmax", "lpalpha", "hpmin",  "hpmax", "scaley", "walkerheight"};
    // Texts that are no number or not finite, numbers beyond single precision, and lists with one
    // bad member. 180 as a field of view would need the tangent of 90 degrees, and 1e-320 is so
    // small that its reciprocal overflows.
    const std::vector<std::string> values = {"",       "abc",       "inf",   "-inf",   "nan",
                                             "-5",     "0",         "1e300", "-1e300", "1e30, 1e30",
                                             "nan, 1", "5, inf, 2", "180",   "1e-320"};
    int checked = 0;
    for (const std::string& type : types) {
        for (const std::string& name : names) {
            for (const std::string& value : values) {
                SCOPED_TRACE(type + " " + name + "=" + value);
                TXMLTag tag("camera");
                tag.setParam("type", type);
                tag.setParam(name, value);
                if (name == "zfar")
                    tag.setParam("znear", "100"); // a far plane before the near one too
                auto camera = ToglCameraFactory::loadCamera(tag);
                ASSERT_TRUE(camera);
                // The second pass runs on the state left by the first one and by the key press, so
                // a camera that is usable only straight after loading fails here.
                for (int step = 0; step < 2; ++step) {
                    TPass pass;
                    renderPass(*camera, 300, 500, pass);
                    for (int i = 0; i < 16; ++i) {
                        ASSERT_TRUE(std::isfinite((*pass.perspective.getProjection())[i])) << i;
                        ASSERT_TRUE(std::isfinite((*pass.perspective.getModelView())[i])) << i;
                    }
                    EXPECT_TRUE(std::isfinite(camera->getTextSize()));
                    EXPECT_GT(camera->getTextSize(), 0);
                    const TFloat2d lo = pass.frustum.getMin(), hi = pass.frustum.getMax();
                    // An orbit camera needs 0 < near < far for its projection; the window cameras
                    // need a width of at least 1, since the projection divides by it.
                    if (camera->getTyp() == CAMERA_ORBIT) {
                        EXPECT_TRUE(pass.frustum.getDZAN().isValid());
                        EXPECT_GT(pass.frustum.getZfar(), pass.frustum.getZnear());
                        EXPECT_GT(pass.frustum.getZnear(), 0);
                    } else {
                        EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(hi.y));
                        EXPECT_GE(hi.x - lo.x, 1);
                    }
                    // Input still changes the view.
                    TFloat3d a, b;
                    camera->getDatatgt(a, b);
                    camera->keypressed(VK_LEFT, 0);
                    TFloat3d c, d;
                    camera->getDatatgt(c, d);
                    // One of the two points has to move by more than the tolerance: the key turns
                    // an orbit camera's eye and shifts both corners of a window. It also catches
                    // values so large that a step is lost in rounding.
                    EXPECT_FALSE(a.isEqual(c, 1e-9) && b.isEqual(d, 1e-9));
                }
                ++checked;
            }
        }
    }
    // 4 types, 16 names and 14 values make 896 cases; the count shows that none was skipped.
    EXPECT_EQ(checked, int(types.size() * names.size() * values.size()));
    for (const char* type : {"toglorbitcamera", "ToglLpCamera", "Unknown", "", "-1", "1.0"}) {
        TXMLTag tag("camera");
        tag.setParam("type", type);
        EXPECT_FALSE(ToglCameraFactory::loadCamera(tag)) << type;
    }
}

// A ground source: a plane at height 10 under x < 1000.
class TPlaneGround : public ToglWalkerGroundSource {
public:
    bool covers(const TFloat3d& Apoint) const override { return Apoint.x < 1000; }
    double heightAt(const TFloat3d&) const override { return 10; }
};

// The walker keeps its eye above the installed ground; without a source it is the plain
// orbit camera, except that walking steps do nothing.
TEST(Cameras, Walker) {
    ToglOrbitCameraWalker walker;
    // The eye looks level along y from 50 away, at height 11.
    walker.setData(makeFloat3d(0, -50, 11), makeFloat3d(0, 0, 11));
    walker.update();
    EXPECT_FALSE(walker.isWalking());
    // No ground source is installed yet, so this step must leave the target where it is.
    walker.setWalkerDelta(0, 10);
    TFloat3d ap, zp;
    walker.getDatatgt(ap, zp);
    EXPECT_TRUE(zp.isEqual(makeFloat3d(0, 0, 11), 1e-9));

    TPlaneGround ground;
    // Installs the ground for every walker. Only a pointer is passed, so ground has to outlive its
    // use.
    setWalkerGroundSource(&ground);
    EXPECT_TRUE(walker.isWalking()); // 1 above the ground, below 1.5 walker heights
    // Walking forward keeps the eye 2 above the ground.
    EXPECT_TRUE(walker.keypressed('W', 0));
    walker.getDatatgt(ap, zp);
    // The ground at 10 plus the walker height 2. The target rises by the same amount, which keeps
    // the view level.
    EXPECT_NEAR(ap.z, 12, 1e-9);
    EXPECT_NEAR(zp.z, 12, 1e-9);
    // W moves by 8 percent of the distance: 4 of 50, so from -50 to -46.
    EXPECT_NEAR(ap.y, -50 + 0.08 * 50, 1e-9);
    // The eye may not go below the ground plus the walker height unless allowed.
    walker.setData(makeFloat3d(0, -50, 30), makeFloat3d(0, 0, 30));
    // Unchecked, the eye would sink to 30 - 50 * sin(1), about -12; it has to stop at 12 instead.
    walker.setHeight(-1);
    walker.getDatatgt(ap, zp);
    EXPECT_NEAR(ap.z, 12, 1e-9);
    walker.m_underground = true;
    walker.setHeight(-1);
    walker.getDatatgt(ap, zp);
    EXPECT_LT(ap.z, 0);
    // A flat move takes the target down onto the ground; a move up keeps its height.
    walker.moveTarget(5, 0, 0);
    walker.getDatatgt(ap, zp);
    // The target lands on the ground itself at 10, without the walker height that the eye keeps.
    // The next move adds its 3 to that, giving 13.
    EXPECT_NEAR(zp.z, 10, 1e-9);
    walker.moveTarget(5, 0, 3);
    walker.getDatatgt(ap, zp);
    EXPECT_NEAR(zp.z, 13, 1e-9);
    // Off the ground nothing walks.
    walker.setData(makeFloat3d(2000, -50, 11), makeFloat3d(2000, 0, 11));
    // At x = 2000 the source covers nothing, so the camera doesn't walk although its mode is on.
    EXPECT_FALSE(walker.isWalking());
    walker.setWalkerDelta(0, 10);
    walker.getDatatgt(ap, zp);
    EXPECT_NEAR(zp.y, 0, 1e-9);
    // A walker whose mode is off does not walk, and stays off through saving.
    walker.setData(makeFloat3d(0, -50, 11), makeFloat3d(0, 0, 11));
    walker.m_enableWalker = false;
    EXPECT_FALSE(walker.isWalking());
    TXMLTag tag("camera");
    ToglCameraFactory::saveCamera(walker, tag);
    const auto loaded = ToglCameraFactory::loadCamera(tag);
    // The ground is still installed and the point is covered, so only the saved switch can keep
    // the loaded walker from walking.
    EXPECT_FALSE(dynamic_cast<ToglOrbitCameraWalker&>(*loaded).isWalking());
    // ground is a local, and its pointer must be gone before it is destroyed, or walkers in later
    // tests would use it. The checks above are EXPECT ones, so a failed check still gets here; an
    // ASSERT would return early.
    setWalkerGroundSource(nullptr);
}

// The engine prepares the camera before each pass: a viewport frame draws the view the
// camera shows now, with eye and target taken from it rather than from an earlier pass.
TEST(Cameras, EnginePassFollowsTheView) {
    std::vector<std::string> log;
    test::TRecordingRenderEngine engine(&log);
    test::TRecordingView view(&log);
    ToglOrbitCamera camera;
    view.camera = &camera;
    // Two different eyes, as a pass that used the values of an earlier one would only show from
    // the second on.
    for (const TFloat3d& eye : {makeFloat3d(100, 0, 50), makeFloat3d(-30, 70, 20)}) {
        camera.setData(eye, makeFloat3d(0, 0, 0));
        // The test itself never calls update or updateAspect here; the engine has to do what the
        // pass needs.
        engine.draw(static_cast<ToglEngineClientInterface*>(&view));
        EXPECT_TRUE(engine.m_frustum.getAP().isEqual(eye, 1e-9)) << engine.m_frustum.getAP().getText(6);
        TMatrix expected;
        TMatrixHelper::lookAt(eye, makeFloat3d(0, 0, 0), expected);
        EXPECT_TRUE(TMatrixHelper::isEqual(*view.perspective.getModelView(), expected));
        EXPECT_NEAR(camera.getDistance(eye), 0, 1e-9);
        // The reset text scale 0.9 times the distance over 75. The target is the origin, so the
        // distance is the eye's length: 111.8 for the first eye, which gives 1.342.
        EXPECT_NEAR(camera.getTextSize(), 0.9 * getLength3d(eye) / 75, 1e-9);
    }
    // The camera still stands at the second eye, (-30, 70). The result is about -3.546, not folded
    // into one turn as a plan's angle is.
    EXPECT_NEAR(camera.getLPAlpha(), std::atan2(-70, -30) - PI / 2, 1e-9);
}

} // namespace
} // namespace vx
