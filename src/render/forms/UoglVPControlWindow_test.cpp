// Whole windows on an X server (run under xvfb-run with Mesa's llvmpipe): the viewport draws
// its scene through Qt's contexts into its native window, as the desktop program does.

#include <cmath>
#include <cstdlib>
#include <memory>

#include "SceneTestObjects.h"
#include "render/UoglCameraFactory.h"
#include "render/UoglContext.h"
#include "render/UoglEngine.h"
#include "render/UoglProbe.h"
#include "render/UoglScene.h"
#include "render/forms/UoglContextProviderQt.h"
#include "render/forms/UoglVPControl.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/types/UoglSetup.h"
#include "ui/UPalette.h"
#include "ui/canvas/UCanvas.h"

// Qt last: its keyword macros (emit) would clash with the engine's names.
#include "XcbTestEnvironment.h"
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vx {
namespace {

// The contexts the desktop program uses: Qt's.
struct TQtContexts {
    TQtContexts() { setContextProvider(std::make_unique<ToglContextProviderQt>()); }
    ~TQtContexts() { setContextProvider(nullptr); }
};

[[maybe_unused]] const auto* registered =
    ::testing::AddGlobalTestEnvironment(new test::TXcbEnvironment<TQtContexts>);

// The red, green and blue of a colour as a device draws it.
std::array<int, 3> bytes(float Ar, float Ag, float Ab) {
    const auto byte = [](float Av) { return static_cast<int>(std::lround(255 * std::min(1.0f, Av))); };
    return {byte(Ar), byte(Ag), byte(Ab)};
}

void expectPixel(const QImage& Aimage, QPoint Aat, std::array<int, 3> Aexpected, const char* Awhat) {
    const QColor c = Aimage.pixelColor(Aat);
    EXPECT_NEAR(c.red(), Aexpected[0], 2) << Awhat;
    EXPECT_NEAR(c.green(), Aexpected[1], 2) << Awhat;
    EXPECT_NEAR(c.blue(), Aexpected[2], 2) << Awhat;
}

// How far Apixel lies from Afrom towards Ato (0 at Afrom, 1 at Ato); far off the line
// between them counts as 0.
double shareOf(const QColor& Apixel, std::array<int, 3> Afrom, std::array<int, 3> Ato) {
    const int p[3] = {Apixel.red(), Apixel.green(), Apixel.blue()};
    double dot = 0, length = 0, off = 0;
    for (int c = 0; c < 3; ++c) {
        dot += double(p[c] - Afrom[c]) * (Ato[c] - Afrom[c]);
        length += double(Ato[c] - Afrom[c]) * (Ato[c] - Afrom[c]);
    }
    const double t = dot / length;
    for (int c = 0; c < 3; ++c)
        off = std::max(off, std::abs(p[c] - (Afrom[c] + t * (Ato[c] - Afrom[c]))));
    return off > 4 ? 0 : t;
}

// A plan view over a cube in a window of its own; its picture is read from the screen.
TEST(VPControlWindow, ShowsTheSceneAndItsFocusFrame) {
    ASSERT_NE(QApplication::primaryScreen(), nullptr) << "no X server: run under xvfb-run";
    ASSERT_TRUE(isEngineUsable("ogl")) << "no OpenGL through Qt on this display";
    createOglRegistries();
    auto engine = std::make_unique<ToglEngine>();
    setOglEngine(engine.get());
    {
        ToglScene holder;
        auto node = std::make_unique<ToglSceneNode>(holder.objects());
        auto cube = std::make_unique<ToglObject>(8);
        test::addCube(*cube, -5, -5, 0, 10);
        ToglMaterial* material = cube->getItemData(1)->material;
        node->getNode()->addObjectStaticIdent(std::move(cube));
        holder.scene()->addChild(std::move(node));

        QWidget window;
        window.resize(240, 240);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(20, 20, 20, 20);
        auto* control = new ToglVPControlSingleCam(&window, ToglCameraFactory::createCamera(CAMERA_PLAN));
        window.layout()->addWidget(control);
        control->setScene(&holder);
        control->getCamera()->setData({-10, -10, 0}, {10, 10, 0});
        control->getSetup()->setBackgroundColor(ToglColor{0.2f, 0.4f, 0.6f, 1});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        control->initContext();
        ASSERT_NE(control->getContext(), nullptr);
        ASSERT_TRUE(static_cast<ToglContext*>(control->getContext())->isValid());
        int drawn = 0;
        control->onDraw = [&](QObject* Asender) {
            EXPECT_EQ(Asender, control);
            ++drawn;
        };

        const auto picture = [&] {
            control->repaint();
            QApplication::processEvents();
            return window.screen()->grabWindow(window.winId()).toImage();
        };
        const QPoint centre = control->geometry().center();
        const QPoint corner = control->geometry().topLeft();
        const ToglColor color = material->color();
        const float b = static_cast<float>(control->getSetup()->getBrightness());
        QImage image = picture();
        EXPECT_GT(drawn, 0);
        expectPixel(image, centre, bytes(color.r * b, color.g * b, color.b * b), "the cube");
        expectPixel(image, corner + QPoint(4, 4), bytes(0.2f, 0.4f, 0.6f), "the background");
        expectPixel(image, corner, bytes(0.2f, 0.4f, 0.6f), "no frame without the focus");

        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        control->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        image = picture();
        const ToglColor accent =
            engine->getColorMaterial(ToglEngineInterface::ACCENT_COLOR, true, 0, 1.0f)->color();
        // The frame's line lies on the edge pixels; multisampling may mix in the background.
        for (QPoint edge : {corner, corner + QPoint(0, 60), control->geometry().bottomRight()})
            EXPECT_GE(
                shareOf(image.pixelColor(edge), bytes(0.2f, 0.4f, 0.6f), bytes(accent.r, accent.g, accent.b)),
                0.45)
                << edge.x() << "," << edge.y();
        EXPECT_LT(shareOf(image.pixelColor(corner + QPoint(4, 4)), bytes(0.2f, 0.4f, 0.6f),
                          bytes(accent.r, accent.g, accent.b)),
                  0.05)
            << "the frame stays on the edge";
        expectPixel(image, centre, bytes(color.r * b, color.g * b, color.b * b), "the cube inside the frame");

        // A locked control shows the plain panel colour instead of the scene.
        control->setLock(true);
        image = picture();
        const QColor panel = toQColor(schemePanel);
        expectPixel(image, centre, {panel.red(), panel.green(), panel.blue()}, "locked: the panel colour");
        control->setLock(false);
        control->doneContext();
    }
    freeOglRegistries();
    setOglEngine(nullptr);
    engine.reset();
}

} // namespace
} // namespace vx
