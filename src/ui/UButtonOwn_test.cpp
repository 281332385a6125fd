/*
 * Exercises heads, the group panel and buttons by sending them mouse events and then checking
 * flags, callbacks and the colours of grabbed pixels. The fixture puts the widgets on a form away
 * from the mouse cursor and starts with the light scheme. The scheme colours, the hint window and
 * the highlight timer are shared between tests, so tests that change them put them back or release
 * them. Expected positions follow from the widget sizes set in each test.
 */
#include "ui/UButtonOwn.h"

#include "core/UXMLTag.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>

namespace vx {
namespace {

using uitest::grabbed;
using uitest::leave;
using uitest::mouse;
using uitest::pixel;

void press(QWidget* Awidget, QPoint Aat) {
    mouse(Awidget, QEvent::MouseButtonPress, Aat, Qt::LeftButton);
}

// No button is held any more once the release arrives, hence NoButton where press passes
// LeftButton.
void release(QWidget* Awidget, QPoint Aat) {
    mouse(Awidget, QEvent::MouseButtonRelease, Aat, Qt::NoButton);
}

// Press and release go to the same point in the middle, which makes a complete click.
void click(QWidget* Awidget) {
    const QPoint centre(Awidget->width() / 2, Awidget->height() / 2);
    press(Awidget, centre);
    release(Awidget, centre);
}

// Counts exact matches only. Pixels where smoothed text blends with the background are left out,
// so the tests compare counts or ask for more than zero.
int countColour(const QImage& Aimage, TColor Acolor) {
    int count = 0;
    for (int y = 0; y < Aimage.height(); ++y)
        for (int x = 0; x < Aimage.width(); ++x)
            count += pixel(Aimage, x, y) == Acolor ? 1 : 0;
    return count;
}

// Widgets live on a form far from where the test puts the mouse cursor, so that the
// highlight timer's look at the cursor finds it outside every control.
class ControlTest : public ::testing::Test {
protected:
    // Widgets created with new belong to this form and go with it. Those on a test's stack are
    // destroyed first and take themselves off the form.
    TOwnForm m_form{nullptr};
    void SetUp() override {
        // True selects the light colours, false the dark ones.
        initColors(true);
        m_form.setGeometry(500, 400, 400, 300);
        QCursor::setPos(0, 0);
    }
    // The scheme colours are global, so a test that switched to dark must not leave them to the
    // next one.
    void TearDown() override { initColors(true); }
};

using HeadTest = ControlTest;

TEST_F(HeadTest, FillLeavesTheLastColumnAndRowToThePanelAndTheBorderFramesAll) {
    // A coloured head shows the fill apart from the panel colour.
    THeadC head(&m_form);
    // At 120 by 20 the fill ends at column 118 and row 18, which leaves column 119 and row 19 to
    // the panel.
    head.resize(120, 20);
    head.backgroundColor = rgbColor(10, 200, 30);
    // The checks below could not tell fill from panel if the two colours were equal.
    ASSERT_NE(head.backgroundColor, schemeFace);
    QImage image = grabbed(head);
    EXPECT_EQ(pixel(image, 1, 1), head.backgroundColor);
    EXPECT_EQ(pixel(image, 118, 18), head.backgroundColor);
    EXPECT_EQ(pixel(image, 119, 10), schemeFace);
    EXPECT_EQ(pixel(image, 60, 19), schemeFace);

    THead plain(&m_form);
    plain.resize(120, 20);
    plain.Border = true;
    ASSERT_NE(schemeFaceDark, schemeFace);
    image = grabbed(plain);
    // The frame runs through column 119 and row 19, the ones the fill leaves free. The last point
    // lies in the middle of the bottom edge.
    for (const QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 19), QPoint(119, 19), QPoint(60, 19)})
        EXPECT_EQ(pixel(image, corner.x(), corner.y()), schemeFaceDark) << corner.x() << "," << corner.y();
    EXPECT_EQ(pixel(image, 2, 2), schemeFace);

    initColors(false);
    // In dark mode frame and fill have the same colour, so the edge and the inside must match.
    plain.Setdark(true);
    image = grabbed(plain);
    EXPECT_EQ(pixel(image, 0, 0), schemeHeadBack);
    EXPECT_EQ(pixel(image, 2, 2), schemeHeadBack);
}

TEST_F(HeadTest, FocusTurnsTheCaptionBoldAndIsReportedOnlyOnChange) {
    THead head(&m_form);
    head.resize(160, 22);
    head.Caption = "Objects";
    int reports = 0;
    head.OnFocused = [&](QObject* Asender) {
        EXPECT_EQ(Asender, &head);
        ++reports;
    };
    // The number of caption pixels stands in for the font weight, as bold strokes cover more of
    // them.
    const int plain = countColour(grabbed(head), schemeFaceDeep);
    EXPECT_GT(plain, 0);
    head.Setheadfocused(true);
    // The repeated call changes nothing and must not be reported, so the count stays at 1.
    head.Setheadfocused(true);
    EXPECT_EQ(reports, 1);
    EXPECT_GT(countColour(grabbed(head), schemeFaceDeep), plain);
    head.Setheadfocused(false);
    EXPECT_EQ(reports, 2);
    // Losing the focus must bring back the normal weight exactly, not just something lighter.
    EXPECT_EQ(countColour(grabbed(head), schemeFaceDeep), plain);
}

TEST_F(HeadTest, ColouredHeadUsesItsColourUntilFocused) {
    THeadC head(&m_form);
    head.resize(100, 20);
    head.Border = true;
    head.backgroundColor = rgbColor(200, 100, 40);
    QImage image = grabbed(head);
    EXPECT_EQ(pixel(image, 5, 5), rgbColor(200, 100, 40));
    // The frame is the fill at 50 percent: 200, 100, 40 becomes 100, 50, 20.
    EXPECT_EQ(pixel(image, 0, 0), rgbColor(100, 50, 20));
    // With the focus the own colour gives way to the scheme's face colours.
    head.Setheadfocused(true);
    image = grabbed(head);
    EXPECT_EQ(pixel(image, 5, 5), schemeFace);
    EXPECT_EQ(pixel(image, 0, 0), schemeFaceDark);
}

TEST_F(HeadTest, ClickFocusesTheMainControlOrTheFocusControlWhenTheMainOneIsGone) {
    // Created with new because the test deletes the two controls one by one while the head lives
    // on.
    auto* head = new THead(&m_form);
    head->setGeometry(0, 0, 100, 20);
    auto* fallback = new QLineEdit(&m_form);
    auto* main = new QLineEdit(&m_form);
    head->SetFocusControl(fallback);
    head->SetMainControl(main);
    // Qt gives the keyboard focus only to a widget in the active window, so the form has to be
    // shown and active before the clicks.
    ASSERT_TRUE(uitest::showActive(m_form));

    click(head);
    EXPECT_EQ(QApplication::focusWidget(), main);
    EXPECT_EQ(head->getFocusControl(), main);
    // Lets the form compare its focus with the area of the head, which then counts as focused.
    m_form.updateHeadFocus();
    EXPECT_TRUE(head->headfocused());

    // The head holds its controls through QPointer, so the deleted one reads as null and the next
    // click falls back to the focus control.
    delete main;
    EXPECT_EQ(head->MainControl(), nullptr);
    click(head);
    EXPECT_EQ(QApplication::focusWidget(), fallback);

    delete fallback;
    click(head);
    // With both controls gone the head takes the focus itself.
    EXPECT_EQ(QApplication::focusWidget(), head);
}

TEST_F(ControlTest, GroupCaptionInTheAccentColourAtItsHeight) {
    TGroup group(&m_form);
    group.resize(150, 60);
    group.caption = "Terrain";
    group.y = 30;
    const QImage image = grabbed(group);
    // Both start outside the image, so the first match sets them. If nothing matches, bottom stays
    // at -1 and the check after the loop stops the test.
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixel(image, x, y) == schemeAccent)
                top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GE(bottom, 0);
    // The caption starts at y = 30 and must end inside the 60 pixel high panel.
    EXPECT_GE(top, 30);
    EXPECT_LT(bottom, 60);
}

using ButtonTest = ControlTest;

TEST_F(ButtonTest, PaintedStatesByScheme) {
    // The expected background is a pointer because initColors changes the scheme colours for each
    // case. The value is read only after the right scheme is set.
    struct Case {
        const char* name;
        bool dark, enabled, hover, pressed, down;
        TColor* back;
    };
    // The light hover colour has no scheme variable of its own. It is computed inside the loop,
    // once the light face shade is known.
    TColor lightHover = 0;
    const Case cases[] = {
        {"light idle", false, true, false, false, false, &schemeFaceShade},
        {"light hover", false, true, true, false, false, &lightHover},
        {"light pressed", false, true, true, true, false, &schemeSelectBack},
        {"light down", false, true, false, false, true, &schemeFaceDark},
        {"light disabled", false, false, true, false, false, &schemeFaceShade},
        {"dark idle", true, true, false, false, false, &schemeButtonBack},
        {"dark hover", true, true, true, false, false, &schemeHotBack},
        {"dark down", true, true, false, false, true, &schemePanel},
    };
    for (const Case& c : cases) {
        // Scheme and form have to agree: the scheme supplies the colours, while the button asks
        // its form whether it is dark.
        initColors(!c.dark);
        lightHover = scaleColor(schemeFaceShade, 85);
        TOwnForm form(nullptr);
        form.setGeometry(500, 400, 200, 100);
        c.dark ? form.setDark() : form.setLight();
        TButtonOwn button(&form);
        button.resize(80, 24);
        button.caption = "OK";
        button.down = c.down;
        button.setEnabled(c.enabled);
        // A press highlights and marks the button as hot in one step, so the pressed case needs no
        // move before it.
        if (c.hover)
            mouse(&button, c.pressed ? QEvent::MouseButtonPress : QEvent::MouseMove, QPoint(40, 12),
                  c.pressed ? Qt::LeftButton : Qt::NoButton);
        EXPECT_EQ(button.isDark(), c.dark) << c.name;
        // The disabled case also gets a hover, which it must ignore.
        EXPECT_EQ(button.selected(), c.hover && c.enabled) << c.name;
        const QImage image = grabbed(button);
        EXPECT_EQ(pixel(image, 2, 2), *c.back) << c.name;
        EXPECT_GT(countColour(image, button.textColor()), 0) << c.name;
        if (!c.enabled) {
            EXPECT_EQ(button.textColor(), c.dark ? schemeTextDisabled : rgbColor(128, 128, 128)) << c.name;
        }
        THighlightTimerOwn::reset(&button);
    }
}

TEST_F(ButtonTest, ImageReplacesTheCaptionAndTurnsGreyWhenDisabled) {
    TImageList images;
    QImage image(16, 16, QImage::Format_ARGB32);
    // A white border two pixels wide around a red square of 12 by 12. White in the top-left corner
    // becomes the transparent colour when the image is greyed.
    image.fill(QColor(255, 255, 255));
    for (int i = 2; i < 14; ++i)
        for (int j = 2; j < 14; ++j)
            image.setPixelColor(i, j, QColor(200, 0, 0));
    images.add(image);
    TButtonOwn button(&m_form);
    button.resize(40, 30);
    button.caption = "Caption";
    button.images = &images;
    button.imageidx = 0;
    QImage painted = grabbed(button);
    // The 16 by 16 image starts at (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7, so this pixel is (8,
    // 8) of the image, inside the red square.
    EXPECT_EQ(pixel(painted, 20, 15), rgbColor(200, 0, 0));
    // An image suppresses the caption completely, so no pixel has the text colour.
    EXPECT_EQ(countColour(painted, button.textColor()), 0);

    button.setEnabled(false);
    painted = grabbed(button);
    const TColor grey = pixel(painted, 20, 15);
    EXPECT_NE(grey, rgbColor(200, 0, 0));
    // Equal red, green and blue parts make a grey, whichever shade it is.
    EXPECT_EQ(getRValue(grey), getGValue(grey));
    EXPECT_EQ(getGValue(grey), getBValue(grey));
    // The image's top-left colour counts as transparent: the face shows there.
    EXPECT_EQ(pixel(painted, 12 + 0, 7 + 0), schemeFaceShade);

    // The list holds one image, so index 1 is out of range and the caption comes back.
    button.imageidx = 1;
    button.setEnabled(true);
    EXPECT_GT(countColour(grabbed(button), button.textColor()), 0);
}

TEST_F(ButtonTest, ClicksToggleOnlyOptionButtonsAndNeedTheReleaseOnTheButton) {
    TButtonOwn button(&m_form);
    button.resize(80, 24);
    int clicks = 0;
    button.OnClick = [&](QObject*) { ++clicks; };
    click(&button);
    click(&button);
    EXPECT_EQ(clicks, 2);
    // Without option the clicks leave down alone.
    EXPECT_FALSE(button.down);

    button.option = true;
    click(&button);
    EXPECT_TRUE(button.down);
    click(&button);
    EXPECT_FALSE(button.down);
    EXPECT_EQ(clicks, 4);

    press(&button, QPoint(10, 10));
    EXPECT_TRUE(button.hot());
    // Column 200 is beyond the width of 80. Dragging there drops the highlight, and the release
    // there counts as no click.
    mouse(&button, QEvent::MouseMove, QPoint(200, 10), Qt::LeftButton);
    EXPECT_FALSE(button.selected());
    release(&button, QPoint(200, 10));
    EXPECT_EQ(clicks, 4);
    EXPECT_FALSE(button.down);
    // The edges belong to the button.
    press(&button, QPoint(0, 0));
    // One past the last pixel in both directions, which hoverTest still accepts.
    release(&button, QPoint(80, 24));
    EXPECT_EQ(clicks, 5);
}

TEST_F(ButtonTest, DisabledButtonIgnoresMouseKeysAndShortcut) {
    TButtonOwn button(&m_form);
    button.resize(80, 24);
    button.Default = true;
    button.cancel = true;
    button.shortcut = 0x4000 + 'K';
    int clicks = 0;
    button.OnClick = [&](QObject*) { ++clicks; };
    // The own shortcut is accepted only while the button is visible, which needs a shown form.
    m_form.show();
    for (const uint16_t key : {uint16_t(13), uint16_t(27), uint16_t(0x4000 + 'K')})
        EXPECT_TRUE(button.isShortCut(key)) << key;
    EXPECT_FALSE(button.isShortCut(0x4000 + 'L'));
    // Each of the three accepted keys clicked once; the refused one did not.
    EXPECT_EQ(clicks, 3);

    button.setEnabled(false);
    for (const uint16_t key : {uint16_t(13), uint16_t(27), uint16_t(0x4000 + 'K')})
        EXPECT_FALSE(button.isShortCut(key)) << key;
    mouse(&button, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    EXPECT_FALSE(button.selected());
    click(&button);
    EXPECT_EQ(clicks, 3);

    // Enabled again but without its roles, the button must refuse Enter and Escape.
    button.setEnabled(true);
    button.Default = false;
    button.cancel = false;
    EXPECT_FALSE(button.isShortCut(13));
    EXPECT_FALSE(button.isShortCut(27));
    // The own shortcut is still set, so hiding is the only reason left to refuse it.
    button.hide();
    EXPECT_FALSE(button.isShortCut(0x4000 + 'K'));
    EXPECT_EQ(clicks, 3);
}

TEST_F(ButtonTest, ModalResultReachesTheFormBeforeOnClickAndEndsItsModalRun) {
    auto* button = new TButtonOwn(&m_form);
    button->resize(80, 24);
    button->modalresult = 1;
    int seen = -1;
    // Records the form's result at the moment of the call, which shows that it was stored before
    // OnClick ran.
    button->OnClick = [&](QObject*) { seen = m_form.result(); };
    click(button);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(m_form.result(), 1);

    // Clears the result of the first part, so that the 7 below can only come from the modal run.
    m_form.setResult(0);
    button->modalresult = 7;
    int32_t result = -1;
    // The first function clicks the button while exec() is running. The click ends the run, and
    // exec() returns the button's modalresult.
    uitest::answerModal<TOwnForm>([button](TOwnForm&) { click(button); }, [&] { result = m_form.exec(); });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(seen, 7);
}

TEST_F(ButtonTest, HoverShowsTheHintWithShortcutAndTakesTheHighlightFromAnotherButton) {
    auto* first = new TButtonOwn(&m_form);
    first->setGeometry(0, 0, 80, 24);
    first->showhint = true;
    first->shortcut = 0x4000 + 'T';
    auto* second = new TButtonOwn(&m_form);
    second->setGeometry(100, 0, 80, 24);
    second->showhint = true;
    second->Hint = "Close";
    m_form.show();
    const std::string keys = getUiServices().shortCutToText(first->shortcut);
    // An empty key text would make the hint comparison below meaningless.
    ASSERT_FALSE(keys.empty());

    mouse(first, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    EXPECT_TRUE(first->selected());
    // Hint is empty here, so the text consists of just the shortcut in brackets, with the space
    // that would separate it from a hint.
    EXPECT_EQ(THintWindowOwn::shownHint(), " (" + keys + ")");
    EXPECT_EQ(THighlightTimerOwn::timerControl(), first);
    ASSERT_NE(THighlightTimerOwn::instance(), nullptr);
    EXPECT_TRUE(THighlightTimerOwn::instance()->isActive());

    // The cursor is far away, so the first button drops its highlight when the second takes it.
    mouse(second, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    EXPECT_FALSE(first->selected());
    EXPECT_TRUE(second->selected());
    EXPECT_EQ(THintWindowOwn::shownHint(), "Close");
    EXPECT_EQ(THighlightTimerOwn::timerControl(), second);

    // Leaving has to undo three things: the highlight, the hint and the hold on the timer.
    leave(second);
    EXPECT_FALSE(second->selected());
    EXPECT_EQ(THintWindowOwn::shownHint(), "");
    EXPECT_EQ(THighlightTimerOwn::timerControl(), nullptr);
}

TEST_F(ButtonTest, TimerClearsAHighlightTheMouseHasLeftWithoutALeaveEvent) {
    TButtonOwn button(&m_form);
    button.resize(80, 24);
    mouse(&button, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    ASSERT_TRUE(button.selected());
    THighlightTimerOwn* timer = THighlightTimerOwn::instance();
    ASSERT_NE(timer, nullptr);
    // A short interval keeps the wait brief. No leave event is sent, so it is the timer that has
    // to notice that the cursor is elsewhere.
    timer->setInterval(5);
    QElapsedTimer waited;
    waited.start();
    // The wait is limited to 5000 ms. The check on selected() afterwards tells whether the timer
    // did its work or the time ran out.
    while (button.selected() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The timer is shared, so its normal interval is put back before the checks.
    timer->setInterval(THighlightTimerOwn::intervalMs);
    EXPECT_FALSE(button.selected());
    EXPECT_EQ(THighlightTimerOwn::timerControl(), nullptr);
    EXPECT_FALSE(timer->isActive());
}

// The callback is asked when another object wants the highlight. Taking it twice with the same
// holder must not trigger it.
TEST(HighlightTimer, TakingItAgainDoesNotAskTheHolder) {
    QObject holder;
    int asked = 0;
    THighlightTimerOwn::setTimerControl(&holder, [&](QObject*&, bool&) { ++asked; });
    THighlightTimerOwn::setTimerControl(&holder, [&](QObject*&, bool&) { ++asked; });
    EXPECT_EQ(asked, 0);
    QObject other;
    // A reset by an object that does not hold the timer leaves the holder in place. This lets a
    // button reset in its destructor without disturbing another one.
    THighlightTimerOwn::reset(&other);
    EXPECT_EQ(THighlightTimerOwn::timerControl(), &holder);
    THighlightTimerOwn::setTimerControl(&other, nullptr);
    // Two callbacks were passed in, but the change of holder asks just one.
    EXPECT_EQ(asked, 1);
    // Both objects are local, so the timer must let go of them before the test ends.
    THighlightTimerOwn::reset(&other);
    EXPECT_EQ(THighlightTimerOwn::timerControl(), nullptr);
}

TEST_F(ButtonTest, ShortcutKeptUnderTheButtonsName) {
    TButtonOwn button(&m_form);
    // The entry is stored under the object name, so it is set before saving.
    button.setObjectName("btApply");
    button.shortcut = 0x4000 + 'A';
    button.info = "Apply";
    TFormShortCutManagerInterface manager;
    TXMLTag container("buttons");
    button.shortCutSave(container, manager);
    // Cleared so that the value checked below can only come from the loaded entry.
    button.shortcut = 0;
    button.shortCutLoad(container, manager);
    EXPECT_EQ(button.shortcut, 0x4000 + 'A');
    ASSERT_NE(container.getChildAt(0), nullptr);
    // The description is written along with the shortcut, as the text of the saved child.
    EXPECT_EQ(container.getChildAt(0)->m_plaintext, "Apply");
}

} // namespace
} // namespace vx
