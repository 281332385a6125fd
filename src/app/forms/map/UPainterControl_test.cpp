/*
 * Drives a map control with synthetic mouse, wheel and paint events and checks the view it
 * requests, its callbacks and how often it asks its layers. A fixture sets up a control of 200 by
 * 100 pixels at one unit a pixel, so expected coordinates can be read off the pixels. A counting
 * layer records the calls and a derived control counts the autozoom requests. Events go straight
 * to the control, and painting is forced by grabbing its picture.
 */
#include "app/forms/map/UPainterControl.h"

#include "UiTestSupport.h"
#include "core/ClassRegistry.h"
#include "core/UXMLTag.h"
#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <limits>

namespace vx {
namespace {

TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

constexpr TColor RED = 0x0000FF;

// A layer that counts what the control asks of it, paints a red square of the local
// rectangle (10, 10)-(30, 30) into the buffer and picks its object left of pixel 100.
class TCountingLayer : public TPainterInterface {
public:
    // Running totals since the layer was made; the tests compare them before and after a step.
    int32_t updates = 0, buffers = 0, paints = 0, picks = 0;
    // Serves by its address alone, as the identity of what was picked.
    TObject target;
    // The shift asked for at each clipMap; zero leaves the map in place.
    TFloat2d clip{};

    void updateview() override { ++updates; }
    void paintBuffer(TCanvas& Acanvas) override {
        ++buffers;
        TCanvasHelper::setBrush(Acanvas, RED, TBrushStyle::bsSolid);
        // Local y grows upwards, so the top left pixel comes from the larger y. In the fixture's
        // view the corners are the pixels (10, 70) and (30, 90), the latter no longer filled.
        const QPoint a = m_map->getPixelLocal(10, 30), b = m_map->getPixelLocal(30, 10);
        Acanvas.fillRect(TRect{a.x(), a.y(), b.x(), b.y()});
    }
    void paint(TCanvas&) override { ++paints; }
    // Two elements side by side: index 1 for x below 50, index 2 from 50 to 99, and nothing from
    // 100 on.
    bool pick(int32_t Axx, int32_t, TPainterPickingData& Adata) override {
        ++picks;
        if (Axx >= 100)
            return false;
        Adata.obj = &target;
        Adata.index = Axx < 50 ? 1 : 2;
        return true;
    }
    void clipMap(TFloat2d& Adelta) override {
        Adelta.x += clip.x;
        Adelta.y += clip.y;
    }
};

// Stands for a control that knows its content and refits to a fixed rectangle.
class TCountingControl : public TPainterControl {
public:
    using TPainterControl::TPainterControl;
    int32_t autozooms = 0;
    void autozoom() override {
        ++autozooms;
        // Clears autozoom through setMap, but only if the view differs from this rectangle;
        // otherwise the flag stays and the next paint asks again.
        setRect(P(0, 0), P(200, 100));
    }
};

// A 200 x 100 control showing the local rectangle (0, 0)-(200, 100): one unit a pixel.
class PainterControl : public ::testing::Test {
protected:
    // Has no parent and is not shown by the fixture, which matters for the right button.
    TCountingControl m_control{nullptr};
    // Owned by the control once addPainter has taken it; kept here to read the counters.
    TCountingLayer* m_layer = nullptr;
    int32_t m_picks = 0, m_pickDbls = 0, m_views = 0;

    PainterControl() {
        // Comes before setRect, which fits the map to the current width and height.
        m_control.resize(200, 100);
        auto layer = std::make_unique<TCountingLayer>();
        m_layer = layer.get();
        m_control.addPainter(std::move(layer));
        m_control.onPick = [this](TPainterControl*) { ++m_picks; };
        m_control.onPickDbl = [this](TPainterControl*) { ++m_pickDbls; };
        m_control.onNewView = [this](TPainterControl*) { ++m_views; };
        // Succeeds because a new control starts with zero vectors, which differ from this request.
        EXPECT_TRUE(m_control.setRect(P(0, 0), P(200, 100)));
        m_control.updateview();
    }

    // Delivers the event synchronously, so its effects can be checked on return. Moves carry no
    // held button even during a drag, since the control remembers the press itself.
    void send(QEvent::Type Atype, QPoint Aat, Qt::MouseButton Abutton,
              Qt::KeyboardModifiers Amodifiers = {}) {
        const Qt::MouseButtons held =
            Atype == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Abutton);
        QMouseEvent event(Atype, QPointF(Aat), QPointF(m_control.mapToGlobal(Aat)), Abutton, held,
                          Amodifiers);
        QApplication::sendEvent(&m_control, &event);
    }
    void move(QPoint Aat, Qt::KeyboardModifiers Amodifiers = {}) {
        send(QEvent::MouseMove, Aat, Qt::NoButton, Amodifiers);
    }
    void press(QPoint Aat, Qt::MouseButton Abutton = Qt::LeftButton) {
        send(QEvent::MouseButtonPress, Aat, Abutton);
    }
    void release(QPoint Aat, Qt::MouseButton Abutton = Qt::LeftButton) {
        send(QEvent::MouseButtonRelease, Aat, Abutton);
    }
    // The move comes first because the control ignores a press until it has seen the mouse.
    void click(QPoint Aat) {
        move(Aat);
        press(Aat);
        release(Aat);
    }
    // The amount goes into the vertical angle delta, which the control prefers over the horizontal
    // one.
    void wheel(QPoint Aat, int Adelta, Qt::KeyboardModifiers Amodifiers = {}) {
        QWheelEvent event(QPointF(Aat), QPointF(m_control.mapToGlobal(Aat)), QPoint(), QPoint(0, Adelta),
                          Qt::NoButton, Amodifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_control, &event);
    }
    // The requested local corner, not the global zero point that getZero returns.
    TFloat2d zero() { return m_control.maporigin().mapzero; }
};

// Ten times finer than the tolerance of the control, so a request it ignored as equal would still
// show here.
void expectPoint(const TFloat2d& Aactual, const TFloat2d& Aexpected, const std::string& Awhat = {}) {
    EXPECT_NEAR(Aactual.x, Aexpected.x, 1e-9) << Awhat;
    EXPECT_NEAR(Aactual.y, Aexpected.y, 1e-9) << Awhat;
}

TEST_F(PainterControl, OnePixelAfterAPressDoesNotPanTwoDo) {
    move(QPoint(100, 50));
    press(QPoint(100, 50));
    // A distance of one in both directions stays below the limit, which wants more than one pixel
    // in at least one of them.
    move(QPoint(101, 51));
    expectPoint(zero(), P(0, 0), "1 pixel");
    move(QPoint(102, 51));
    // The pan covers the whole way from the press, including the first pixel. Moving right lowers
    // x by 2, and moving one pixel down raises y by 1.
    expectPoint(zero(), P(-2, 1), "2 pixels");
    move(QPoint(103, 51));
    expectPoint(zero(), P(-3, 1), "the next step pans from the last one");
    release(QPoint(103, 51));
    EXPECT_EQ(m_layer->picks, 0) << "releasing after a drag picks nothing";
    EXPECT_EQ(m_picks, 0);
    move(QPoint(110, 60));
    expectPoint(zero(), P(-3, 1), "moving without a press does not pan");
}

// The hidden control drops the right press before it is noted, so the moves that follow find no
// drag to continue.
TEST_F(PainterControl, TheRightButtonPansOnlyWhileTheControlIsShown) {
    move(QPoint(100, 50));
    press(QPoint(100, 50), Qt::RightButton);
    move(QPoint(104, 50));
    release(QPoint(104, 50), Qt::RightButton);
    expectPoint(zero(), P(0, 0), "hidden");
    m_control.show();
    move(QPoint(100, 50));
    press(QPoint(100, 50), Qt::RightButton);
    move(QPoint(104, 50));
    release(QPoint(104, 50), Qt::RightButton);
    expectPoint(zero(), P(-4, 0), "shown");
}

TEST_F(PainterControl, MovementMasksLimitPanningUnlessShiftIsHeld) {
    struct Case {
        uint32_t movements;
        Qt::KeyboardModifiers modifiers;
        TFloat2d zero;
    };
    // The drag of 4 pixels right and 6 down gives (-4, 6) when unrestricted. A missing bit zeroes
    // its coordinate, and Shift brings both back.
    const Case cases[] = {
        {3, {}, P(-4, 6)},
        {1, {}, P(-4, 0)},
        {2, {}, P(0, 6)},
        {0, {}, P(0, 0)},
        {1, Qt::ShiftModifier, P(-4, 6)},
        {0, Qt::ShiftModifier, P(-4, 6)},
    };
    for (const Case& c : cases) {
        m_control.setRect(P(0, 0), P(200, 100));
        m_control.setMapMode(TPainterMapMode::MAPMODE_MAXXY, TPainterMapScale::MAPSCALE_ASPECT, c.movements);
        move(QPoint(100, 50));
        press(QPoint(100, 50));
        move(QPoint(104, 56), c.modifiers);
        release(QPoint(104, 56));
        expectPoint(zero(), c.zero, "movements " + std::to_string(c.movements));
        // Leaves the view elsewhere, so the setRect of the next round is a real change and not one
        // ignored as equal.
        m_control.setRect(P(1, 1), P(2, 2));
    }
}

// A notch of 120 scales the size by 0.88, so the width goes from 200 to 176 and the corner to 50 -
// 0.25 * 176 = 6 and 75 - 0.75 * 88 = 9. Deltas of 10000 and -20000 run into the limits, factors
// 0.1 and 11. Without the zoom bit the view scrolls by 1.2 percent, and Ctrl zooms all the same.
TEST_F(PainterControl, TheWheelZoomsAroundTheMouseAndScrollsWithoutZoomBit) {
    struct Case {
        uint32_t movements;
        int delta;
        Qt::KeyboardModifiers modifiers;
        TFloat2d zero, xx, yy;
    };
    // Zooming keeps the point under the mouse, (50, 75) at pixel (50, 25).
    const Case cases[] = {
        {7, 120, {}, P(6, 9), P(176, 0), P(0, 88)},
        {7, -120, {}, P(-6, -9), P(224, 0), P(0, 112)},
        {7, 10000, {}, P(45, 67.5), P(20, 0), P(0, 10)},
        {7, -20000, {}, P(-500, -750), P(2200, 0), P(0, 1100)},
        {7, 120, Qt::ShiftModifier, P(0, 9), P(200, 0), P(0, 88)},
        {3, 120, {}, P(0, 1.2), P(200, 0), P(0, 100)},
        {1, 120, {}, P(2.4, 0), P(200, 0), P(0, 100)},
        {1, -120, {}, P(-2.4, 0), P(200, 0), P(0, 100)},
        {0, 120, {}, P(0, 0), P(200, 0), P(0, 100)},
        {3, 120, Qt::ControlModifier, P(6, 9), P(176, 0), P(0, 88)},
    };
    for (const Case& c : cases) {
        const std::string what =
            "movements " + std::to_string(c.movements) + " delta " + std::to_string(c.delta);
        m_control.setRect(P(0, 0), P(200, 100));
        m_control.setMapMode(TPainterMapMode::MAPMODE_MAXXY, TPainterMapScale::MAPSCALE_ASPECT, c.movements);
        wheel(QPoint(50, 25), c.delta, c.modifiers);
        expectPoint(zero(), c.zero, what + " zero");
        expectPoint(m_control.maporigin().mapxx, c.xx, what + " xx");
        expectPoint(m_control.maporigin().mapyy, c.yy, what + " yy");
        // These zooms keep the 2 to 1 shape of the control, so the shown map equals the requested
        // one. Shift requests 200 by 88 instead, and scrolling moves the point away.
        if (c.movements == 7 && !(c.modifiers & Qt::ShiftModifier))
            expectPoint(m_control.map().getCoordLocal(50, 25), P(50, 75), what + " under the mouse");
    }
}

TEST_F(PainterControl, SetMapIgnoresChangesWithinTheToleranceAndClearsAutozoomOtherwise) {
    m_control.maporigin().autozoom = true;
    // Each coordinate is off by half the tolerance, so the request is dropped whole and autozoom
    // survives. Twice the tolerance in a single coordinate is enough for a new map below.
    EXPECT_FALSE(m_control.setMap(P(0.5e-8, 0), P(200, -0.5e-8), P(0, 100 + 0.5e-8)));
    EXPECT_TRUE(m_control.maporigin().autozoom);
    EXPECT_TRUE(m_control.setMap(P(0, 0), P(200, 0), P(0, 100 + 2e-8)));
    EXPECT_FALSE(m_control.maporigin().autozoom);
    // Corners in any order show the same rectangle.
    EXPECT_TRUE(m_control.setRect(P(30, 80), P(-10, 5)));
    expectPoint(zero(), P(-10, 5));
    expectPoint(m_control.maporigin().mapxx, P(40, 0));
    expectPoint(m_control.maporigin().mapyy, P(0, 75));
    // The other two corners of the same rectangle; sorted, they repeat the last request.
    EXPECT_FALSE(m_control.setRect(P(-10, 80), P(30, 5)));
}

TEST_F(PainterControl, AutozoomRefitsBeforeThePaintAndStoredViewsRestoreIt) {
    // Moves away from the rectangle that autozoom sets; if the views were equal, the flag would
    // not be cleared.
    m_control.setRect(P(5, 5), P(6, 6));
    m_control.maporigin().autozoom = true;
    uitest::grabbed(m_control);
    EXPECT_EQ(m_control.autozooms, 1);
    expectPoint(zero(), P(0, 0));
    uitest::grabbed(m_control);
    EXPECT_EQ(m_control.autozooms, 1) << "the fit cleared autozoom";

    TXMLTag tag("map");
    m_control.setRect(P(100, 200), P(300, 300));
    // After setRect, which has just cleared the flag.
    m_control.maporigin().autozoom = true;
    m_control.saveMap(tag);
    // A different view in between, so that loading has something to restore.
    m_control.setRect(P(0, 0), P(1, 1));
    m_control.loadMap(tag);
    expectPoint(zero(), P(100, 200));
    EXPECT_TRUE(m_control.maporigin().autozoom);

    TFloat2d min, max, z;
    bool zoom = false;
    m_control.setZero(P(1000, 2000));
    m_control.getOrthoKS(min, max, z, zoom);
    // The zero point moves by (100, -100), so the local corner goes from (100, 200) to (0, 300).
    // Both stand for the global point (1100, 2200).
    m_control.moveZero(P(1100, 1900));
    TFloat2d min2, max2, z2;
    m_control.getOrthoKS(min2, max2, z2, zoom);
    expectPoint(z2, P(1100, 1900));
    expectPoint(P(min2.x + z2.x, min2.y + z2.y), P(min.x + z.x, min.y + z.y), "same global corner");
    expectPoint(P(max2.x + z2.x, max2.y + z2.y), P(max.x + z.x, max.y + z.y), "same global corner");
    EXPECT_FALSE(m_control.setZero(P(1100 + 0.5e-8, 1900)));
}

TEST_F(PainterControl, MapStatesThatAreNotNumbersAreRefusedAndTheViewKept) {
    uitest::TLoggingUiServices services;
    uitest::TScopedUiServices scoped(&services);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(m_control.setMap(P(nan, 0), P(200, 0), P(0, 100)));
    EXPECT_FALSE(m_control.setRect(P(0, 0), P(inf, 100)));
    // Returns nothing, so its refusal shows in the unchanged view and in the warning counted
    // below.
    m_control.setOrthoKS(P(0, 0), P(10, nan), P(0, 0), false);
    EXPECT_FALSE(m_control.setZero(P(nan, nan)));
    expectPoint(zero(), P(0, 0));
    expectPoint(m_control.maporigin().mapxx, P(200, 0));
    expectPoint(m_control.getZero(), P(0, 0));
    EXPECT_TRUE(m_control.map().valid());
    // One warning for each of the four refused calls.
    EXPECT_EQ(services.log.getCount(PROCESSLOG_WARNING), 4);
    // Panning still works.
    move(QPoint(100, 50));
    press(QPoint(100, 50));
    move(QPoint(105, 50));
    release(QPoint(105, 50));
    expectPoint(zero(), P(-5, 0));
}

// Index 1 comes from pixel 20, and pixels 150 and 160 miss. The first miss fires onPick because a
// pick was cleared, the second does not because there was none.
TEST_F(PainterControl, ClicksPickAndClearingFiresOnPickOnce) {
    click(QPoint(20, 50));
    EXPECT_EQ(m_picks, 1);
    EXPECT_EQ(m_control.picked().obj, &m_layer->target);
    EXPECT_EQ(m_control.picked().index, 1);
    click(QPoint(150, 50));
    EXPECT_EQ(m_picks, 2) << "clearing the pick";
    EXPECT_EQ(m_control.picked().obj, nullptr);
    click(QPoint(160, 50));
    EXPECT_EQ(m_picks, 2) << "nothing picked before or now";
    // A double click on the object fires onPickDbl, on empty space not.
    send(QEvent::MouseButtonDblClick, QPoint(60, 50), Qt::LeftButton);
    EXPECT_EQ(m_pickDbls, 1);
    send(QEvent::MouseButtonDblClick, QPoint(160, 50), Qt::LeftButton);
    EXPECT_EQ(m_pickDbls, 1);
    // Without a mouse over the control a press does nothing.
    uitest::leave(&m_control);
    // Leaving has reset the mouse state and no move follows, so neither the press nor the release
    // may reach the layer.
    const int32_t picks = m_layer->picks;
    press(QPoint(20, 50));
    release(QPoint(20, 50));
    EXPECT_EQ(m_layer->picks, picks);
}

TEST_F(PainterControl, TheBufferIsRenderedAgainOnlyWhenSomethingChanged) {
    QImage image = uitest::grabbed(m_control);
    // The requests made by the fixture and by the first fit end in a single rendering.
    EXPECT_EQ(m_layer->buffers, 1);
    EXPECT_EQ(m_layer->paints, 1);
    // The red square of local (10, 10)-(30, 30) lies at pixels x 10..29, y 70..89; the
    // frame is in the accent colour, the rest the window background.
    EXPECT_EQ(uitest::pixel(image, 10, 70), RED);
    EXPECT_EQ(uitest::pixel(image, 29, 89), RED);
    EXPECT_EQ(uitest::pixel(image, 30, 89), schemeWindow);
    EXPECT_EQ(uitest::pixel(image, 10, 90), schemeWindow);
    EXPECT_EQ(uitest::pixel(image, 0, 50), schemeAccent);
    EXPECT_EQ(uitest::pixel(image, 199, 99), schemeAccent);

    // Expects the running total, so a step that needs no rendering repeats the number before it.
    auto expectRenders = [&](int32_t Aexpected, const char* Awhat) {
        uitest::grabbed(m_control);
        EXPECT_EQ(m_layer->buffers, Aexpected) << Awhat;
    };
    expectRenders(1, "repaint");
    // A move repaints for the interactive layers and leaves the cached image alone.
    move(QPoint(120, 30));
    expectRenders(1, "mouse move");
    m_control.updateview();
    expectRenders(2, "updateview");
    m_control.setSelected(TGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    expectRenders(3, "selection");
    m_control.setSelected(TGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    expectRenders(3, "same selection");
    EXPECT_EQ(m_layer->m_selected, (TGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
    m_control.setAppearance(2);
    expectRenders(4, "appearance");
    EXPECT_EQ(m_layer->m_appearance, 2u);
    m_control.setAppearance(2);
    expectRenders(4, "same appearance");
    click(QPoint(20, 50));
    expectRenders(5, "pick");
    // Another pixel but the same object and index, so the pick has not changed.
    click(QPoint(21, 50));
    expectRenders(5, "same pick");
    m_control.resize(300, 100);
    expectRenders(6, "resize");
    // A lower bound, because paint runs at each repaint: eleven grabs so far, and the window
    // system may add more.
    EXPECT_GE(m_layer->paints, 10);
}

TEST_F(PainterControl, LayersShiftTheMapAndAnInvalidMapAsksNoLayer) {
    m_layer->clip = P(3, -2);
    EXPECT_TRUE(m_control.setRect(P(0, 0), P(100, 100)));
    expectPoint(zero(), P(3, -2));
    // A square of 100 in a control twice as wide shows x from -50 to 150. The shift by (3, -2)
    // then gives -47 and -2.
    expectPoint(m_control.map().ks().zero(), P(-47, -2));
    m_layer->clip = P(0, 0);

    // Both vectors point the same way and enclose no area, so there is no valid map.
    m_control.setMap(P(0, 0), P(10, 10), P(20, 20));
    EXPECT_FALSE(m_control.map().valid());
    const int32_t updates = m_layer->updates, buffers = m_layer->buffers, picks = m_layer->picks;
    m_control.updateview();
    const QImage image = uitest::grabbed(m_control);
    // Lies inside the red square in the fixture's view, so the background here shows that the
    // layer was not drawn.
    EXPECT_EQ(uitest::pixel(image, 20, 80), schemeWindow);
    EXPECT_FALSE(m_control.pick(20, 50));
    EXPECT_EQ(m_layer->updates, updates);
    EXPECT_EQ(m_layer->buffers, buffers);
    EXPECT_EQ(m_layer->picks, picks);
}

TEST_F(PainterControl, TheCrosshairInvertsAlongTheMapAndLeavesWithTheMouse) {
    // Takes effect at the next fit, which the new size brings about.
    m_control.setMargin(QPoint(10, 10), QPoint(10, 10));
    m_control.resize(201, 101);
    // The missing map is filled in by addInteractive before the crosshair is used.
    m_control.addInteractive(std::make_unique<TPainterInteractiveCoursor>(nullptr, 0));
    auto* cursor = m_control.getPainterInteractive<TPainterInteractiveCoursor>();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(m_control.getPainter<TCountingLayer>(), m_layer);
    // Taken without the mouse over the control, so it shows the map with no crosshair.
    const QImage before = uitest::grabbed(m_control);
    move(QPoint(60, 40));
    EXPECT_TRUE(cursor->valid());
    expectPoint(cursor->point(), m_control.map().getCoordGlobal(60, 40));
    const QImage shown = uitest::grabbed(m_control);
    // Dotted and inverting: along both lines every pixel is either inverted or as it was, and
    // both kinds occur; outside the lines nothing changed.
    auto expectDotted = [&](std::vector<QPoint> Aline) {
        int inverted = 0, kept = 0;
        for (const QPoint& p : Aline) {
            const TColor was = uitest::pixel(before, p.x(), p.y()), is = uitest::pixel(shown, p.x(), p.y());
            if (is == (was ^ 0xFFFFFF))
                ++inverted;
            else if (is == was)
                ++kept;
        }
        // More than a quarter of each kind is asked for, which leaves the exact dot pattern open.
        EXPECT_GT(inverted, static_cast<int>(Aline.size()) / 4);
        EXPECT_GT(kept, static_cast<int>(Aline.size()) / 4);
        EXPECT_EQ(inverted + kept, static_cast<int>(Aline.size()));
    };
    std::vector<QPoint> row, column;
    for (int x = 10; x < 190; ++x)
        row.push_back(QPoint(x, 40));
    // The crossing at y 40 belongs to both lines and is already checked with the row.
    for (int y = 10; y < 90; ++y)
        if (y != 40)
            column.push_back(QPoint(60, y));
    expectDotted(row);
    expectDotted(column);
    EXPECT_EQ(uitest::pixel(shown, 61, 41), uitest::pixel(before, 61, 41));
    EXPECT_EQ(uitest::pixel(shown, 5, 40), uitest::pixel(before, 5, 40)) << "margins stay";
    EXPECT_EQ(uitest::pixel(shown, 60, 95), uitest::pixel(before, 60, 95)) << "margins stay";
    uitest::leave(&m_control);
    EXPECT_FALSE(cursor->valid());
    // Compares the whole picture, so no trace of the lines may remain.
    EXPECT_EQ(uitest::grabbed(m_control), before);
}

TEST(PainterMarker, DrawsASquareOutlineThroughTheFourCorners) {
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter ends with the block, before the pixels are read.
        QPainter painter(&image);
        TCanvas canvas(painter);
        canvas.m_penColor = RED;
        drawMarker(canvas, QPoint(5, 6), 2);
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // Half-size 2 around (5, 6) gives x 3 to 7 and y 4 to 8. The pixels inside must stay
            // white, since the marker is an outline.
            const bool onOutline =
                (x >= 3 && x <= 7 && (y == 4 || y == 8)) || (y >= 4 && y <= 8 && (x == 3 || x == 7));
            EXPECT_EQ(uitest::pixel(image, x, y), onOutline ? RED : clWhite) << x << "," << y;
        }
}

} // namespace
} // namespace vx
