/*
 * Builds pulldown menus on a 300 by 200 form and checks where they are placed, how they scroll and
 * paint, and which clicks and keys choose an entry or close them. The first tests drive a single
 * pulldown directly: Setmenu gives it the entries, init places it, and mouse events are sent
 * straight to it. Most popup tests need a running event loop, because popup() blocks until the
 * menu ends, so their steps run from a timer inside that loop. What concerns the open menu is
 * checked or noted there, since the pulldowns are gone once popup() returns.
 */
#include "ui/UMenuPullDownViewOwn.h"

#include "ui/UPalette.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

namespace vx {
namespace {

// The entry is handed over as a unique_ptr; addChild returns a plain pointer to it, through which
// the tests set shortcut, visible or enable, or add a further level.
std::unique_ptr<TMenuBarViewEntry> item(int32_t Acommand, const std::string& Atext) {
    return std::make_unique<TMenuBarViewEntry>(Acommand, -1, Atext, "", 0, 0, false);
}

using uitest::click;
using uitest::mouse;

using uitest::itemCentre;

// Pulldowns made as locals of a test are destroyed before m_form, their parent, so the form does
// not try to delete them.
class PullDownTest : public ::testing::Test {
protected:
    TForm_ m_form{nullptr};
    TMenuBarViewEntry m_root;
    void SetUp() override {
        initColors(true);
        // The placement test counts with this size: 300 and 200 are the edges a pulldown has to
        // stay within.
        m_form.resize(300, 200);
    }
};

TEST_F(PullDownTest, PlacedWhereAskedAndMovedOrCutToFitTheForm) {
    m_root.addChild(item(1, "One"));
    m_root.addChild(item(2, "Two"))->shortcut = 0x4000 + 'T';
    m_root.addChild(item(3, "Three"))->addChild(item(4, "Four"));
    // A hidden entry takes no line, and Four lies one level down, so three of the five entries
    // count towards the height checked below.
    m_root.addChild(item(5, "Hidden"))->visible = false;
    TMenuPullDownViewOwn pulldown(&m_form, nullptr, false);
    pulldown.Setmenu(&m_root);
    pulldown.init(10, 20, 0);
    const int32_t lh = pulldown.lineHeight();
    EXPECT_GT(lh, 0);
    EXPECT_EQ(pulldown.pos(), QPoint(10, 20));
    EXPECT_EQ(pulldown.height(), pulldownLineGap + 3 * (lh + pulldownLineGap) + 2 * pulldownLineGap);
    const QSize size = pulldown.size();

    // At 290, 190 the menu would stick out to the right and below. It is moved, not cut: its lower
    // right corner lands on 300, 200 and its size stays the same.
    pulldown.init(290, 190, 0);
    EXPECT_EQ(pulldown.geometry(), QRect(QPoint(300 - size.width(), 200 - size.height()), size));

    for (int i = 0; i < 40; ++i)
        m_root.addChild(item(100 + i, "More"));
    // With 43 visible entries moving is not enough: y goes to 0 and the height is cut to the
    // form's 200, while x = 10 still fits and stays.
    pulldown.init(10, 20, 0);
    EXPECT_EQ(pulldown.pos(), QPoint(10, 0));
    EXPECT_EQ(pulldown.height(), 200);
}

TEST_F(PullDownTest, TallMenusShowTheirBandsAndScrollByTheWheel) {
    for (int i = 0; i < 40; ++i)
        m_root.addChild(item(100 + i, "Entry"));
    TMenuPullDownViewOwn pulldown(&m_form, nullptr, false);
    pulldown.Setmenu(&m_root);
    pulldown.init(0, 0, 0);
    // A band in schemeHotBack marks an edge beyond which entries are out of sight. At offset 0
    // that is the bottom edge, so the top must not show it.
    const QRgb band = toQColor(schemeHotBack).rgb();
    const int32_t h = pulldown.height();
    QImage image = pulldown.grab().toImage();
    EXPECT_EQ(image.pixel(2, h - 1), band);
    EXPECT_EQ(image.pixel(2, h - 4), band);
    EXPECT_NE(image.pixel(2, 2), band);

    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pulldown, &wheel);
    // One wheel notch, a delta of -120, moves the content by 40; now entries are hidden above as
    // well and the top band appears.
    EXPECT_EQ(pulldown.offset(), 40);
    image = pulldown.grab().toImage();
    EXPECT_EQ(image.pixel(2, 1), band);
    EXPECT_EQ(image.pixel(2, 4), band);
    // Far past the end it stops at the last line.
    QWheelEvent far(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -12000), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pulldown, &far);
    // The largest offset is the height of the 40 lines with their gaps less the visible height h.
    // The second event alone asks for 100 notches, which would be 4000 at 40 a notch.
    const int32_t overflow = 40 * (pulldown.lineHeight() + pulldownLineGap) + 2 * pulldownLineGap - h;
    EXPECT_EQ(pulldown.offset(), overflow);
}

// Keeps the reported entries as bare pointers, so that a test can compare them with the very entry
// in its tree. isFinished stays false, so this handler does not end the menu.
class TRecordingHandler final : public TMenuHandlerInterface {
public:
    void event(const QPoint&, const TMenuBarViewEntry* Aentry) override { m_events.push_back(Aentry); }
    void finish() override {}
    bool isFinished() override { return false; }
    std::vector<const TMenuBarViewEntry*> m_events;
};

TEST_F(PullDownTest, DisabledItemsArePaintedButNeverChosen) {
    TMenuBarViewEntry* enabled = m_root.addChild(item(1, "Enabled"));
    m_root.addChild(item(2, "Disabled"))->enable = false;
    TRecordingHandler handler;
    TMenuPullDownViewOwn pulldown(&m_form, &handler, false);
    pulldown.Setmenu(&m_root);
    pulldown.init(0, 0, 0);
    // As in shown() further down, the pulldown is painted before its items are hit; the same image
    // gives the colour of an item at rest.
    QImage image = pulldown.grab().toImage();
    EXPECT_EQ(image.pixel(pulldownMargin, itemCentre(pulldown, 0).y()), toQColor(schemeMenuBack).rgb());

    mouse(&pulldown, QEvent::MouseMove, itemCentre(pulldown, 1), Qt::NoButton);
    EXPECT_EQ(pulldown.selected(), nullptr);
    click(&pulldown, itemCentre(pulldown, 1));
    EXPECT_TRUE(handler.m_events.empty());

    mouse(&pulldown, QEvent::MouseMove, itemCentre(pulldown, 0), Qt::NoButton);
    EXPECT_EQ(pulldown.selected(), enabled);
    image = pulldown.grab().toImage();
    EXPECT_EQ(image.pixel(pulldownMargin, itemCentre(pulldown, 0).y()), toQColor(schemeHotBack).rgb());
    // Press and release are sent apart so that the pressed colour can be read between them. The
    // event is expected once, after the release.
    mouse(&pulldown, QEvent::MouseButtonPress, itemCentre(pulldown, 0), Qt::LeftButton);
    image = pulldown.grab().toImage();
    EXPECT_EQ(image.pixel(pulldownMargin, itemCentre(pulldown, 0).y()), toQColor(schemeSelectBack).rgb());
    mouse(&pulldown, QEvent::MouseButtonRelease, itemCentre(pulldown, 0), Qt::NoButton);
    ASSERT_EQ(handler.m_events.size(), 1u);
    EXPECT_EQ(handler.m_events[0], enabled);
}

// Runs Ascript once the popup's loop is running; a guard ends the popup should the script
// fail to.
class PopupTest : public PullDownTest {
protected:
    void SetUp() override {
        PullDownTest::SetUp();
        m_form.show();
        QApplication::processEvents();
    }
    // A timer of 0 ms fires only when an event loop runs, and the next one to run is inside
    // popup(), so Ascript meets an open menu. Both timers are locals: they are gone when popup()
    // returns, and a guard still waiting cannot hit a later popup.
    int32_t run(TPopup& Apopup, const std::function<void()>& Ascript) {
        QTimer script, guard;
        script.setSingleShot(true);
        guard.setSingleShot(true);
        QObject::connect(&script, &QTimer::timeout, Ascript);
        QObject::connect(&guard, &QTimer::timeout, [&] { Apopup.menuhandler()->finish(); });
        script.start(0);
        guard.start(10000);
        return Apopup.popup(m_form.mapToGlobal(QPoint(40, 40)));
    }
    // The open pulldown Aind, painted so that its items can be hit.
    TMenuPullDownViewOwn* shown(TPopup& Apopup, int32_t Aind) {
        // Aind counts from 1: the first pulldown is 1, the sub-menu opened from it is 2.
        TMenuPullDownViewOwn* pulldown = Apopup.pulldownmenus().get(Aind);
        pulldown->grab();
        return pulldown;
    }
};

TEST_F(PopupTest, ClickedCommandIsTheResultAndSubMenusOpenOnClick) {
    TPopup popup(&m_form);
    popup.addCommand("Alpha", 10, -1, 0, true);
    // addSpace marks the entry before it instead of adding one, so More is the second entry and
    // has index 1.
    popup.addSpace();
    TMenuBarViewEntry* more = popup.addCommand("More", 30, -1, 0, true);
    popup.addCommand("Deep", 31, -1, 0, true, more);
    EXPECT_TRUE(popup.menu()->getChild(0)->spaceafter);
    int32_t opened = 0;
    const int32_t result = run(popup, [&] {
        EXPECT_TRUE(TPopup::isPopup());
        TMenuPullDownViewOwn* first = shown(popup, 1);
        // The popup was asked for at 40, 40 of the form; its pulldown starts 4 pixels further left
        // and up.
        EXPECT_EQ(first->pos(), QPoint(36, 36));
        // Hovering does not open the sub-menu; clicking does.
        QPoint at = itemCentre(*first, 1) + QPoint(0, pulldownGap);
        // The point is shifted down by pulldownGap because the space after Alpha pushes More down.
        mouse(first, QEvent::MouseMove, at, Qt::NoButton);
        EXPECT_EQ(popup.pulldownmenus().getCount(), 1);
        click(first, at);
        opened = popup.pulldownmenus().getCount();
        TMenuPullDownViewOwn* second = shown(popup, 2);
        click(second, itemCentre(*second, 0));
    });
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(result, 31);
    EXPECT_FALSE(TPopup::isPopup());
    EXPECT_EQ(popup.pulldownmenus().getCount(), 0);
}

class TClickCounter : public QWidget {
public:
    using QWidget::QWidget;
    int m_presses = 0;

protected:
    // The base handler would ignore the press and let it go on to the parent; this override leaves
    // it accepted.
    void mousePressEvent(QMouseEvent*) override { ++m_presses; }
};

TEST_F(PopupTest, ClickElsewhereEndsWithNothingAndStillReachesItsTarget) {
    auto* target = new TClickCounter(&m_form);
    target->setGeometry(250, 150, 40, 40);
    TPopup popup(&m_form);
    popup.addCommand("Alpha", 10, -1, 0, true);
    // Starts at -1 so that a 0 later proves that the inner popup() did return, and without a
    // command.
    int32_t nested = -1;
    const int32_t result = run(popup, [&] {
        TPopup other(&m_form);
        other.addCommand("Other", 99, -1, 0, true);
        nested = other.popup(QPoint(0, 0)); // a second popup while one is shown
        click(target, QPoint(5, 5));
    });
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(target->m_presses, 1);
}

TEST_F(PopupTest, OpeningASiblingsSubMenuClosesTheOther) {
    TPopup popup(&m_form);
    TMenuBarViewEntry* a = popup.addCommand("A", 1, -1, 0, true);
    popup.addCommand("A1", 11, -1, 0, true, a);
    TMenuBarViewEntry* b = popup.addCommand("B", 2, -1, 0, true);
    popup.addCommand("B1", 21, -1, 0, true, b);
    // No loop is needed here, as the pulldowns are created directly. Both a and b are children of
    // the top menu, so their sub-menus compete for place 2.
    popup.createPulldown(0, 0, 0, popup.menu());
    TMenuPullDownViewOwn* ofA = popup.createPulldown(50, 0, 0, a);
    EXPECT_EQ(popup.pulldownmenus().getCount(), 2);
    TMenuPullDownViewOwn* ofB = popup.createPulldown(50, 20, 0, b);
    ASSERT_EQ(popup.pulldownmenus().getCount(), 2);
    EXPECT_EQ(popup.pulldownmenus().get(2), ofB);
    // ofA is still read after its closing: the object must outlive that step, hidden and with its
    // menu cleared.
    EXPECT_FALSE(ofA->isVisible());
    EXPECT_EQ(ofA->menu(), nullptr);
    popup.deletePullDown();
    EXPECT_EQ(popup.pulldownmenus().getCount(), 0);
    EXPECT_FALSE(ofB->isVisible());
}

// A right click opens its menu on the press: the release of that button, wherever the
// mouse is then, leaves the menu open; Escape closes it without a command. A new press
// outside still closes a menu.
TEST_F(PopupTest, TheOpeningClicksReleaseKeepsItOpenAndEscapeClosesIt) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "a press outside");
        // As the tree does: the menu is made and shown while its press is delivered.
        QTest::mousePress(&m_form, Qt::RightButton, {}, QPoint(40, 40));
        TPopup popup(&m_form);
        popup.addCommand("Alpha", 10, -1, 0, true);
        bool openAfterRelease = false;
        bool closed = false;
        const int32_t result = run(popup, [&] {
            // Released at 60, 60 although pressed at 40, 40, so the test does not depend on the
            // mouse standing still.
            QTest::mouseRelease(&m_form, Qt::RightButton, {}, QPoint(60, 60));
            QApplication::processEvents();
            openAfterRelease = !popup.menuhandler()->isFinished() && popup.pulldownmenus().getCount() == 1;
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&m_form, &key);
            } else {
                QTest::mousePress(&m_form, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseRelease(&m_form, Qt::LeftButton, {}, QPoint(5, 5));
            }
            // Read inside the script, because the guard also ends the menu through finish() and
            // would hide a closing that failed.
            closed = popup.menuhandler()->isFinished();
        });
        EXPECT_TRUE(openAfterRelease);
        EXPECT_TRUE(closed);
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(TPopup::isPopup());
    }
}

} // namespace
} // namespace vx
