// The object viewer on an X server (run under xvfb-run with Mesa's llvmpipe): an object of a
// 3-D file lies where the camera puts it, judged by numpy's projection of its box through the
// viewport's own matrices, and both engines the setting "enginevr" chooses show the same.

// The engines first: Qt's keyword macros (emit) would clash with their names.
#include "render/UoglEngine.h"
#include "render/UvreEngine.h"

#include "app/forms/viewer/UobjviewerForm.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ObjviewerTestSupport.h"
#include "TestSupport.h"
#include "platform/URegistry.h"
#include "render/UoglEngineChoice.h"
#include "render/forms/UoglVPControl.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace vx {
namespace {

// The box's corners through projection times model-view, in window pixels from the top left:
// "left right top bottom".
constexpr const char* PROJECT_PY = R"PY(
import sys
import numpy as np
v = [float(a) for a in sys.argv[1:]]
p = np.array(v[0:16]).reshape(4, 4, order='F')
m = np.array(v[16:32]).reshape(4, 4, order='F')
lo, hi, w, h = v[32:35], v[35:38], v[38], v[39]
corners = np.array([[x, y, z, 1.0] for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (lo[2], hi[2])]).T
clip = p @ m @ corners
ndc = clip[:3] / clip[3]
px = (ndc[0] + 1) / 2 * w
py = (1 - ndc[1]) / 2 * h
print('%.3f %.3f %.3f %.3f' % (px.min(), px.max(), py.min(), py.max()))
)PY";

const ToglColor BACKGROUND{0.2f, 0.4f, 0.6f, 1};

bool isContent(const QColor& Apixel) {
    return std::abs(Apixel.red() - 51) + std::abs(Apixel.green() - 102) + std::abs(Apixel.blue() - 153) > 12;
}

// The picture's content pixels: left, right + 1, top, bottom + 1.
std::array<int, 4> extent(const QImage& Aimage) {
    std::array<int, 4> e{Aimage.width(), -1, Aimage.height(), -1};
    for (int y = 0; y < Aimage.height(); ++y)
        for (int x = 0; x < Aimage.width(); ++x)
            if (isContent(Aimage.pixelColor(x, y)))
                e = {std::min(e[0], x), std::max(e[1], x + 1), std::min(e[2], y), std::max(e[3], y + 1)};
    return e;
}

class ObjviewerWindow : public test::ObjviewerTest {
protected:
    void TearDown() override {
        // The engine a window made goes with the registries it heard of; the fixture frees
        // fresh ones.
        if (getOglEngine()) {
            freeOglEngine();
            createOglRegistries();
        }
        ObjviewerTest::TearDown();
    }
};

// A block 10 by 4 by 6 off the origin, framed by a double click's framing; its pixels span
// what numpy projects, and the engine library's renderer covers the same pixels as OpenGL.
TEST_F(ObjviewerWindow, AnObjectOfA3DFileLiesWhereTheCameraPutsIt) {
    ASSERT_NE(QApplication::primaryScreen(), nullptr) << "no X server: run under xvfb-run";
    const std::string model =
        dir.write("block.obj", "v 20 30 1\nv 30 30 1\nv 30 34 1\nv 20 34 1\n"
                               "v 20 30 7\nv 30 30 7\nv 30 34 7\nv 20 34 7\n"
                               "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    std::vector<QImage> pictures;
    for (const char* choice : {"ogl", "vre"}) {
        SCOPED_TRACE(choice);
        std::string value = choice;
        ASSERT_TRUE(accessApplicationRegistry("", "enginevr", value, REG_MODE_WRITE));
        {
            TobjviewerForm form(nullptr);
            const bool opengl = std::string(choice) == "ogl";
            EXPECT_EQ(dynamic_cast<ToglEngine*>(getOglEngine()) != nullptr, opengl);
            EXPECT_EQ(dynamic_cast<TvreEngine*>(getOglEngine()) != nullptr, !opengl);
            form.resize(800, 560);
            form.add(model, true);
            ToglSceneNodeInterface* view = form.getView();
            ASSERT_NE(view, nullptr);
            ToglVPControlSingleCam& panel = *form.panel();
            panel.getSetup()->setBackgroundColor(BACKGROUND);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.frmPanic();
            panel.repaint();
            QApplication::processEvents();
            const QRect at(panel.mapTo(&form, QPoint(0, 0)), panel.size());
            const QImage image = form.screen()->grabWindow(form.winId()).toImage().copy(at);
            ASSERT_EQ(image.width(), panel.width());

            std::vector<std::string> args;
            const auto put = [&](double Av) {
                char text[40];
                std::snprintf(text, sizeof text, "%.9g", Av);
                args.emplace_back(text);
            };
            for (const TMatrix* matrix :
                 {panel.getPerspective()->getProjection(), panel.getPerspective()->getModelView()})
                for (float v : *matrix)
                    put(v);
            const TBBox3d& box = *view->getBoundBox();
            for (double v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z})
                put(v);
            put(panel.width());
            put(panel.height());
            double left = 0, right = 0, top = 0, bottom = 0;
            const std::string projected = test::runPython(PROJECT_PY, args);
            ASSERT_EQ(std::sscanf(projected.c_str(), "%lf %lf %lf %lf", &left, &right, &top, &bottom), 4)
                << projected;
            // The framing keeps the block's width in view; what lies beyond the picture's edge
            // is cut there.
            EXPECT_GT(left, 0);
            EXPECT_LT(right, panel.width());
            const std::array<int, 4> drawn = extent(image);
            EXPECT_NEAR(drawn[0], left, 2) << projected;
            EXPECT_NEAR(drawn[1], right, 2) << projected;
            EXPECT_NEAR(drawn[2], std::max(top, 0.0), 2) << projected;
            EXPECT_NEAR(drawn[3], std::min(bottom, double(panel.height())), 2) << projected;
            pictures.push_back(image);
            form.hide();
        }
        freeOglEngine();
        createOglRegistries();
    }
    ASSERT_EQ(pictures.size(), 2u);
    int differ = 0, covered = 0;
    for (int y = 0; y < pictures[0].height(); ++y)
        for (int x = 0; x < pictures[0].width(); ++x) {
            const bool a = isContent(pictures[0].pixelColor(x, y)),
                       b = isContent(pictures[1].pixelColor(x, y));
            covered += a;
            differ += a != b;
        }
    EXPECT_GT(covered, 1000);
    EXPECT_LT(differ, covered / 50) << "pixels covered by one engine only";
}

} // namespace
} // namespace vx
