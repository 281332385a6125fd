/*
 * Checks how a scroll bar turns its range and position into a thumb and how it reacts to the
 * pointer, to ticks and to DPI changes, then how the shared drag state is owned and reset. The bar
 * tests build a TBarFixture, send it synthetic mouse events and call repeatStep directly, so none
 * of them waits for a timer. Counters for paints and scrolls show whether a change had an effect.
 * The drag tests work on process-wide state, and each resets it before its local objects go, so
 * that no dangling pointer is left behind.
 */
#include "ui/paramview/UAdvancedScrollBar.h"
#include "ui/paramview/UDragObject.h"

#include "UiTestSupport.h"
#include "ui/UPalette.h"

#include <QApplication>

namespace vx {
namespace {

using uitest::grabbed;
using uitest::mouse;
using uitest::pixel;

// Counts its own paints, so that a test can tell whether a change repainted.
template <class Base>
class TCounting : public Base {
public:
    using Base::Base;
    // Compared with an earlier reading, not with a fixed number, since showing the widget paints
    // as well.
    int paints = 0;

protected:
    void Paint() override {
        ++paints;
        Base::Paint();
    }
};

// owner must stay declared before bar, whose initialiser takes its address. The onScroll handler
// captures this, so a fixture has to stay where it was built.
struct TBarFixture {
    TCounting<TPanelDark> owner{nullptr};
    TCounting<TAdvancedScrollBar>* bar = new TCounting<TAdvancedScrollBar>(&owner);
    int scrolls = 0;

    explicit TBarFixture(int Aheight) {
        owner.resize(100, Aheight);
        bar->alignRight = true;
        // 86 + 14 = 100 puts the bar flush with the owner's right edge; its own columns run from 0
        // to 13.
        bar->setGeometry(86, 0, 14, Aheight);
        bar->onScroll = [this](QObject*) { ++scrolls; };
    }
    // Shows the owner and handles the pending events, so that the paints caused by showing are
    // over before a test takes its starting count.
    void settle() {
        owner.show();
        QApplication::processEvents();
    }
    void press(QPoint Aat) { mouse(bar, QEvent::MouseButtonPress, Aat, Qt::LeftButton); }
    void release(QPoint Aat) { mouse(bar, QEvent::MouseButtonRelease, Aat, Qt::NoButton); }
    void dragTo(QPoint Aat) {
        // A move event has no button that caused it, so the held left button is passed only in the
        // buttons argument. Without it the event would be a hover, not a drag.
        QMouseEvent event(QEvent::MouseMove, QPointF(Aat), QPointF(bar->mapToGlobal(Aat)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }
};

// With pixel set, the bar's height comes off the maximum: 1000 - 400 = 600 can be scrolled, while
// 300 - 400 = -100 leaves nothing to scroll and so no thumb. The thumb length is held between 32
// and half the bar, here 400 / 2 = 200.
TEST(AdvancedScrollBar, GeometryOfRangeAndThumb) {
    struct Case {
        const char* name;
        int height, min, max;
        bool pixel;
        double effMax;
        int thumb; // -1: no thumb
    };
    const Case cases[] = {
        {"empty range has no thumb", 400, 0, 0, false, 0, -1},
        {"pixel scroll takes the height off", 400, 0, 1000, true, 600, 114},
        {"very long range gives the smallest thumb", 400, 0, 1000000, false, 1000000, 32},
        {"short range is limited to half the bar", 400, 0, 10, false, 10, 200},
        {"content shorter than the bar has no thumb", 400, 0, 300, true, -100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBarFixture f(c.height);
        f.bar->setMinMax(c.min, c.max, c.pixel);
        EXPECT_DOUBLE_EQ(f.bar->getEffectiveMax(), c.effMax);
        int32_t start = 0, end = 0;
        const bool has = f.bar->getThumb(start, end);
        EXPECT_EQ(has, c.thumb >= 0);
        if (has) {
            EXPECT_EQ(f.bar->getThumbLength(), c.thumb);
            EXPECT_EQ(start, f.bar->buttonLength()) << "position 0 starts at the track";
        }
    }
}

TEST(AdvancedScrollBar, ThumbFollowsPositionAndStaysInTrack) {
    TBarFixture f(400);
    f.bar->setMinMax(0, 1000, true);
    int32_t start = 0, end = 0;
    f.bar->setPosition(600, false);
    ASSERT_TRUE(f.bar->getThumb(start, end));
    // The track ends where the increase button begins, at 400 - 15 = 385, and the thumb's end
    // touches it at the effective maximum of 600.
    EXPECT_EQ(end, 400 - f.bar->buttonLength());
    // A position beyond the effective maximum (the wheel may put it there) keeps the thumb
    // at the end of the track.
    f.bar->setPosition(900, false);
    ASSERT_TRUE(f.bar->getThumb(start, end));
    // The furthest start for a thumb of 114 is 271, as 271 + 114 = 385.
    EXPECT_EQ(start, 400 - 15 - 114);
    f.bar->setPosition(300, false);
    ASSERT_TRUE(f.bar->getThumb(start, end));
    // The thumb can travel 400 - 30 - 114 = 256 pixels; position 300 is half of 600, so it starts
    // at 15 + 128 = 143.
    EXPECT_EQ(start, 15 + (400 - 30 - 114) * 300 / 600);
}

// A position set while the range is still empty lasts until setMinMax, which cuts 5000 to 1000 and
// not to the effective maximum of 1000 - 400 = 600. Neither call raises onScroll.
TEST(AdvancedScrollBar, SetMinMaxClampsToTheRangeNotTheEffectiveMaximum) {
    TBarFixture f(400);
    f.bar->setPosition(5000, false);
    f.bar->setMinMax(0, 1000, true);
    EXPECT_DOUBLE_EQ(f.bar->position(), 1000);
    EXPECT_EQ(f.scrolls, 0);
}

TEST(AdvancedScrollBar, TinyChangeRaisesNothingAndDoesNotRepaint) {
    TBarFixture f(200);
    f.bar->setMinMax(0, 1000, false);
    f.bar->setPosition(10, false);
    f.settle();
    const int before = f.bar->paints;
    // A difference of 1e-9 counts as no change, although the second argument asks for onScroll;
    // the step to 11 below shows that the same call does raise and repaint for a real change.
    f.bar->setPosition(10 + 1e-9, true);
    QApplication::processEvents();
    EXPECT_EQ(f.scrolls, 0);
    EXPECT_EQ(f.bar->paints, before);
    f.bar->setPosition(11, true);
    QApplication::processEvents();
    EXPECT_EQ(f.scrolls, 1);
    EXPECT_GT(f.bar->paints, before);
}

// With no handler set, a raised change repaints the owner instead, so the count compared here is
// the owner's and not the bar's.
TEST(AdvancedScrollBar, WithoutHandlerTheOwnerRepaints) {
    TBarFixture f(200);
    f.bar->onScroll = nullptr;
    f.bar->setMinMax(0, 1000, false);
    f.settle();
    const int before = f.owner.paints;
    f.bar->setPosition(50, true);
    QApplication::processEvents();
    EXPECT_GT(f.owner.paints, before);
}

// A press only starts tracking; the position moves with each repeatStep. The last step is
// shortened to land on the end: from 98.5 the ticks give 99.5, then 100 and not 100.5, and then
// stay there.
TEST(AdvancedScrollBar, HeldButtonsStepOnTicksAndStopAtTheEnds) {
    struct Case {
        const char* name;
        double start;
        int y; // where the button is pressed
        // One expected position for each repeatStep call; a repeated value checks that the end
        // holds.
        std::vector<double> afterTicks;
    };
    const Case cases[] = {
        {"decrease from 0.5 ends at the minimum and stays", 0.5, 5, {0.0, 0.0}},
        {"increase stops at the effective maximum", 98.5, 195, {99.5, 100.0, 100.0}},
        {"decrease steps by the small change", 3.0, 5, {2.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBarFixture f(200);
        f.bar->setMinMax(0, 100, false);
        f.bar->setPosition(c.start, false);
        f.press(QPoint(7, c.y));
        EXPECT_TRUE(f.bar->isTracking());
        EXPECT_DOUBLE_EQ(f.bar->position(), c.start) << "the first step waits for the first tick";
        for (double expected : c.afterTicks) {
            f.bar->repeatStep();
            EXPECT_DOUBLE_EQ(f.bar->position(), expected);
        }
        f.release(QPoint(7, c.y));
        EXPECT_FALSE(f.bar->isTracking());
        const double held = f.bar->position();
        f.bar->repeatStep();
        EXPECT_DOUBLE_EQ(f.bar->position(), held) << "no step after the release";
    }
}

// setMinMax is not called, so the bar keeps its initial empty range and the held button has
// nowhere to go.
TEST(AdvancedScrollBar, EmptyRangeIncreaseDoesNothing) {
    TBarFixture f(200);
    f.press(QPoint(7, 195));
    f.bar->repeatStep();
    f.bar->repeatStep();
    EXPECT_DOUBLE_EQ(f.bar->position(), 0);
    EXPECT_EQ(f.scrolls, 0);
}

TEST(AdvancedScrollBar, ThumbDragFollowsThePointerOnTicks) {
    TBarFixture f(400);
    f.bar->setMinMax(0, 1000, true); // effective maximum 600, track 370
    int32_t start = 0, end = 0;
    ASSERT_TRUE(f.bar->getThumb(start, end));
    // The 5 pixels between the thumb's start and the grab point play no part in the results below:
    // the pointer's place in the track sets the position, not the distance it moved.
    f.press(QPoint(7, start + 5));
    EXPECT_EQ(f.bar->region(), 3);
    f.dragTo(QPoint(7, 15 + 185));
    f.bar->repeatStep();
    // Pointer row 200 is 185 pixels into the track of 370, which is half of it, so the position is
    // 300.
    EXPECT_DOUBLE_EQ(f.bar->position(), std::trunc(185.0 * 600 / 370));
    f.dragTo(QPoint(7, 1000)); // far below the bar
    f.bar->repeatStep();
    EXPECT_DOUBLE_EQ(f.bar->position(), 600);
    f.dragTo(QPoint(7, -50));
    f.bar->repeatStep();
    EXPECT_DOUBLE_EQ(f.bar->position(), 0);
    f.release(QPoint(7, -50));
    EXPECT_EQ(f.bar->region(), 0);
}

TEST(AdvancedScrollBar, PaintsPartsInTheirStateColours) {
    initColors(true);
    TBarFixture f(200);
    f.bar->setMinMax(0, 100, false);
    // If two of these colours were equal, the pixel checks below could pass for a part painted in
    // the wrong state.
    ASSERT_NE(schemeFaceShade, schemeHotBack);
    ASSERT_NE(schemeHotBack, schemeSelectBack);
    QImage image = grabbed(*f.bar);
    EXPECT_EQ(pixel(image, 12, 1), schemeFaceShade) << "idle decrease button";
    EXPECT_EQ(pixel(image, 12, 190), schemeFaceShade) << "idle increase button";
    EXPECT_EQ(pixel(image, 13, 20), schemeFaceShade) << "thumb spans the whole width";
    // The thumb starts at row 15 and is at most half the bar, 100 pixels, so row 20 lies on it and
    // row 120 past it.
    EXPECT_EQ(pixel(image, 13, 120), schemeFace) << "track shows the panel";
    EXPECT_EQ(pixel(image, 13, 1), schemeFace) << "buttons leave the last column";

    mouse(f.bar, QEvent::MouseMove, QPoint(7, 190), Qt::NoButton);
    image = grabbed(*f.bar);
    EXPECT_EQ(f.bar->region(), 2);
    EXPECT_EQ(pixel(image, 12, 190), schemeHotBack) << "hovered";
    f.press(QPoint(7, 190));
    image = grabbed(*f.bar);
    EXPECT_EQ(pixel(image, 12, 190), schemeSelectBack) << "pressed";
    EXPECT_EQ(pixel(image, 12, 1), schemeFaceShade);
    f.release(QPoint(7, 190));
}

// 10 * 144 / 96 is 15, which is brought to the even 14. The border of 3 shows that not every size
// is made even.
TEST(AdvancedScrollBar, DpiChangeScalesAndKeepsSizesEven) {
    TBarFixture f(200);
    f.bar->changeScale(144, 96, false);
    EXPECT_EQ(f.bar->controlSize(), 10) << "only a change of resolution scales";
    f.bar->changeScale(144, 96, true);
    EXPECT_EQ(f.bar->controlSize(), 14);
    EXPECT_EQ(f.bar->controlDelta(), 8);
    EXPECT_EQ(f.bar->controlBorder(), 3);
}

TEST(AdvancedScrollBar, HitRegionsAtTheirEdges) {
    TBarFixture f(200);
    f.bar->setMinMax(0, 100, false);
    struct Case {
        int x, y, region;
    };
    // Row L still belongs to the decrease button, so the thumb is hit only from L + 1; the
    // increase button likewise begins one row early, at 200 - L - 1. Columns -1 and 14 lie just
    // outside the bar.
    const int L = f.bar->buttonLength();
    const Case cases[] = {{0, 0, 1},  {13, L, 1},    {7, 200 - L - 1, 2}, {7, 199, 2}, {14, 5, 0},
                          {-1, 5, 0}, {7, L + 1, 3}, {7, L + 100, 3},     {7, 150, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(f.bar->hitTest(c.x, c.y), c.region) << c.x << "," << c.y;
}

TEST(DragObject, ResetFreesOnlyAnOwnedTarget) {
    struct TWatched : TObject {
        bool* freed;
        explicit TWatched(bool* Afreed) : freed(Afreed) {}
        ~TWatched() override { *freed = true; }
    };
    bool ownedFreed = false, borrowedFreed = false;
    // Lives on the stack, so a reset that deleted it would be an error as well as a failed check.
    TWatched borrowed(&borrowedFreed);
    TDragObject::setDragEntryTo(new TWatched(&ownedFreed), true);
    TDragObject::reset();
    EXPECT_TRUE(ownedFreed);
    TDragObject::setDragEntryTo(&borrowed, false);
    TDragObject::reset();
    EXPECT_FALSE(borrowedFreed);
    EXPECT_EQ(TDragObject::dragEntryTo(), nullptr);
}

TEST(DragObject, HasDragEntryFollowsSetAndReset) {
    TObject entry;
    // The first reset drops whatever an earlier test may have left in the shared state.
    TDragObject::reset();
    EXPECT_FALSE(TDragObject::hasDragEntry());
    TDragObject::setDragEntry(&entry);
    EXPECT_TRUE(TDragObject::hasDragEntry());
    // Positions in the entry list count from 1.
    EXPECT_EQ(TDragObject::dragEntries().getObject(1), &entry);
    TDragObject::m_dragMode = dragModeInto;
    TDragObject::reset();
    EXPECT_FALSE(TDragObject::hasDragEntry());
    EXPECT_EQ(TDragObject::m_dragMode, dragModeNone);
}

} // namespace
} // namespace vx
