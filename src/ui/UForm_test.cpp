/*
 * Checks how forms place themselves, paint and hit-test their frame, route keys and wheel turns,
 * translate their texts, and run modally, along with the test helpers that answer modal windows.
 * Most tests build a form, add child controls, then hand it events made on the spot through
 * sendEvent, which returns only after delivery, so the expectations can follow at once.
 * ShownFormTest serves the tests that need a visible, active window. The popup flag, the key
 * state, the installed UI services and the override cursor live outside any one form, so what a
 * test leaves in them can reach the next one.
 */
#include "ui/UForm.h"

#include "platform/UKeyState.h"
#include "ui/UPalette.h"
#include "ui/UPanel.h"
#include "ui/UUiServices.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <chrono>
#include <map>
#include <memory>

namespace vx {
namespace {

// The form still sits at (0, 0) when it is polished, which counts as not placed. Centring gives
// (400 - 200) / 2 = 100 across and (300 - 100) / 2 = 100 down, measured in the owner and then
// mapped to the screen.
TEST(Form, FormAtTheOriginIsCentredOnItsOwner) {
    QWidget owner;
    owner.setGeometry(100, 50, 400, 300);
    TOwnForm form(&owner);
    form.resize(200, 100);
    form.ensurePolished();
    EXPECT_EQ(form.pos(), owner.mapToGlobal(QPoint(100, 100)));
    EXPECT_EQ(form.size(), QSize(200, 100));

    // A position other than the origin is taken as chosen and must survive polishing, although
    // this form has an owner too.
    TOwnForm placed(&owner);
    placed.setGeometry(30, 40, 200, 100);
    placed.ensurePolished();
    EXPECT_EQ(placed.pos(), QPoint(30, 40));
}

// A form sized by its layout is centred with the size it shows with, also after the size it
// had before its layout ran was put back (as a form's stored state does): a dialog opened for
// the first time lay with its corner at the owner's centre and its buttons off the screen.
TEST(Form, AFormItsLayoutSizesIsCentredWithTheSizeItShows) {
    QWidget owner;
    owner.setGeometry(100, 50, 600, 400);
    TForm_ form(&owner);
    auto* rows = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    edit->setMinimumSize(300, 200);
    rows->addWidget(edit);
    // The size does not change here, but Qt now counts it as set explicitly, so the form can't
    // rely on Qt adjusting it to the layout when it is shown.
    form.resize(form.size());
    form.ensurePolished();
    EXPECT_GE(form.width(), 300);
    EXPECT_GE(form.height(), 200);
    const QPoint centre = owner.mapToGlobal(QPoint(300, 200));
    // Halving an odd width or an odd leftover drops half a pixel, hence the tolerance of 1.
    EXPECT_NEAR(form.x() + form.width() / 2, centre.x(), 1);
    EXPECT_NEAR(form.y() + form.height() / 2, centre.y(), 1);
}

TEST(Form, FormWithoutOwnerIsCentredInThePrimaryWorkArea) {
    TRect work;
    getPrimaryWorkArea(work);
    TForm_ form(nullptr);
    form.resize(200, 100);
    form.ensurePolished();
    // The work area need not begin at (0, 0), for example beside a task bar, so its left and top
    // are added to the centring offset.
    EXPECT_EQ(form.pos(), QPoint(work.Left + (work.width() - 200) / 2, work.Top + (work.height() - 100) / 2));
}

TEST(Form, BoundsAreKeptInsideTheWorkArea) {
    TRect work;
    getPrimaryWorkArea(work);
    TForm_ form(nullptr);
    // The bounds stick out 50 on the left and 100 on the right, so left and width shrink to those
    // of the work area. Top and bottom, 10 and 60 below its top edge, already fit and keep the
    // height of 50.
    TRect bounds{work.Left - 50, work.Top + 10, work.Left + work.width() + 100, work.Top + 60};
    form.setBoundsInWorkArea(bounds);
    EXPECT_EQ(form.geometry(), QRect(work.Left, work.Top + 10, work.width(), 50));
}

TEST(OwnForm, HitTestGivesResizeCaptionAndGlyphZones) {
    TOwnForm form(nullptr);
    form.resize(300, 200);
    const int32_t w = 300, h = 200, g = resizeGrip, bw = captionButtonWidth, m = captionButtonMargin;
    // A row below the top resize grip yet still inside the caption. Any higher and the points
    // meant for the caption and its buttons would give HTTOP.
    const int32_t captionY = std::min(captionHeight - 1, g + 3);
    struct Case {
        int32_t x, y, code;
    };
    // The zones include their limits: (g, g) is still the corner, and x = w or y = h, one past the
    // last pixel, still counts as the edge. The buttons are probed at their centres from the
    // right: close, maximise, minimise. A fourth slot further left is plain caption again.
    const Case frame[] = {
        {0, 0, HTTOPLEFT},
        {g, g, HTTOPLEFT},
        {w - g, 0, HTTOPRIGHT},
        {w, g, HTTOPRIGHT},
        {w - 1, h - 1, HTBOTTOMRIGHT},
        {0, h, HTBOTTOMLEFT},
        {0, 100, HTLEFT},
        {w - g, 100, HTRIGHT},
        {150, 0, HTTOP},
        {150, h - g, HTBOTTOM},
        {150, captionY, HTCAPTION},
        {150, captionHeight, HTCLIENT},
        {w - m - bw / 2, captionY, HTCLOSE},
        {w - m - bw - bw / 2, captionY, HTMAXBUTTON},
        {w - m - 2 * bw - bw / 2, captionY, HTMINBUTTON},
        {w - m - 3 * bw - bw / 2, captionY, HTCAPTION},
    };
    for (const Case& c : frame)
        EXPECT_EQ(form.hitTest(c.x, c.y), c.code) << c.x << "," << c.y;

    // With the system menu alone, the maximise slot turns into caption while close stays where it
    // was; the buttons do not move up.
    form.BorderIcons = biSystemMenu;
    EXPECT_EQ(form.hitTest(w - m - bw - bw / 2, captionY), HTCAPTION);
    EXPECT_EQ(form.hitTest(w - m - bw / 2, captionY), HTCLOSE);

    // A maximised form can't be resized by its edges, so the points that gave corner and edge
    // codes above now give caption or client.
    form.setWindowState(Qt::WindowMaximized);
    const Case maximised[] = {
        {0, 0, HTCAPTION}, {w, 100, HTCLIENT}, {150, h - 1, HTCLIENT}, {0, h, HTCLIENT}};
    for (const Case& c : maximised)
        EXPECT_EQ(form.hitTest(c.x, c.y), c.code) << "maximised " << c.x << "," << c.y;
}

TEST(OwnForm, FramePaintsBorderCaptionAndHotGlyph) {
    initColors(true);
    TOwnForm form(nullptr);
    form.resize(300, 200);
    form.setWindowTitle("Title");
    const int32_t w = 300;
    // The centre of the close glyph's cross.
    const int32_t glyphLeft = w + 2 * glyphInset - frameWidth - captionButtonMargin - captionButtonWidth;
    const int32_t glyphRight = w - frameWidth - captionButtonMargin;
    // The glyph box is captionButtonWidth less twice glyphInset wide and ends frameWidth plus
    // captionButtonMargin before the right edge. Its strokes cross at the midpoint, so that pixel
    // shows the glyph's colour and not the background.
    const QPoint cross((glyphLeft + glyphRight) / 2, captionHeight / 2);
    // grab renders the widget into a pixmap without showing it, so no window has to appear on a
    // screen.
    QImage image = form.grab().toImage();
    EXPECT_EQ(image.pixel(0, 0), toQColor(schemeFrameLight).rgb());
    EXPECT_EQ(image.pixel(w - 1, 199), toQColor(schemeFrameLight).rgb());
    EXPECT_EQ(image.pixel(3, 100), toQColor(form.Color()).rgb());
    EXPECT_EQ(image.pixel(cross), toQColor(schemeAccent).rgb());

    QMouseEvent move(QEvent::MouseMove, QPointF(w - captionButtonMargin - captionButtonWidth / 2, 10),
                     QPointF(w - captionButtonMargin - captionButtonWidth / 2, 10), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // The form takes the hot button from the event's position, so the real mouse pointer plays no
    // part.
    QApplication::sendEvent(&form, &move);
    EXPECT_EQ(form.hotButton(), HTCLOSE);
    image = form.grab().toImage();
    EXPECT_EQ(image.pixel(cross), qRgb(255, 255, 255));

    // A mouse that leaves the window sends no further move, so the leave event has to clear the
    // hot button.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&form, &leave);
    EXPECT_EQ(form.hotButton(), 0);

    form.setDark();
    image = form.grab().toImage();
    EXPECT_EQ(image.pixel(0, 0), toQColor(schemeFrame).rgb());
    EXPECT_EQ(image.pixel(150, 100), toQColor(schemePanel).rgb());
    EXPECT_TRUE(form.dark());
    form.setLight();
    EXPECT_EQ(form.Color(), schemeFace);
}

// A control that owns the shortcuts in m_keys and records what it carried out.
class TShortCutButton : public QWidget, public TShortCutOwnerInterface {
public:
    TShortCutButton(QWidget* Aparent, std::vector<uint16_t> Akeys)
        : QWidget(Aparent), m_keys(std::move(Akeys)) {}
    // Being asked is also being told to act: returning true claims the key, and the key is
    // recorded in the same call. An entry in m_done therefore shows that the search reached this
    // control and stopped there.
    bool isShortCut(uint16_t Ashortcut) override {
        if (std::find(m_keys.begin(), m_keys.end(), Ashortcut) == m_keys.end())
            return false;
        m_done.push_back(Ashortcut);
        return true;
    }
    std::vector<uint16_t> m_keys, m_done;
};

// Delivers the press straight to Areceiver, whichever widget has the focus. No release follows, so
// code that tracks held keys goes on seeing this one as down.
void pressKey(QWidget* Areceiver, int Akey, Qt::KeyboardModifiers Amodifiers, const QString& Atext) {
    QKeyEvent press(QEvent::KeyPress, Akey, Amodifiers, Atext);
    QApplication::sendEvent(Areceiver, &press);
}

// The fixture is built anew for each test. Controls created with m_form as their parent are
// deleted by it, which is why the tests never delete them.
class ShownFormTest : public ::testing::Test {
protected:
    TOwnForm m_form{nullptr};
    // Called after the test has added its controls, because Qt leaves a child hidden when it is
    // added to a parent that is already visible.
    void show() {
        m_form.resize(400, 300);
        ASSERT_TRUE(uitest::showActive(m_form));
    }
};

// Low bytes are key codes: 0x42 is B and 0x53 is S; 0x2000 adds Shift and 0x4000 adds Ctrl. Both
// buttons own plain B, but first sits under nested, which was added before second, so it is asked
// earlier despite being one level deeper.
TEST_F(ShownFormTest, LettersInAnEditNeverTriggerShortcutsElsewhereTheFirstOwnerDoes) {
    auto* edit = new QLineEdit(&m_form);
    auto* check = new QCheckBox(&m_form);
    auto* nested = new QWidget(&m_form);
    auto* first = new TShortCutButton(nested, {0x42, 0x4000 + 0x53});
    auto* second = new TShortCutButton(&m_form, {0x42, 0x2000 + 0x42});
    show();

    edit->setFocus();
    pressKey(edit, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_TRUE(first->m_done.empty());
    EXPECT_TRUE(second->m_done.empty());
    EXPECT_EQ(edit->text(), "b");

    check->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), check);
    // B goes to first. Shift+B is refused by first and taken by second as 0x2042. Ctrl+S goes to
    // first as 0x4053, and X finds no owner. Had the search gone on after a claim, second would
    // also hold 0x42.
    pressKey(check, Qt::Key_B, Qt::NoModifier, "b");
    pressKey(check, Qt::Key_B, Qt::ShiftModifier, "B");
    pressKey(check, Qt::Key_S, Qt::ControlModifier, "");
    pressKey(check, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(first->m_done, (std::vector<uint16_t>{0x42, 0x4053}));
    EXPECT_EQ(second->m_done, (std::vector<uint16_t>{0x2042}));
}

class TWheelPanel : public TEmptyPanel {
public:
    using TEmptyPanel::TEmptyPanel;
    int m_turns = 0;

protected:
    void wheelEvent(QWheelEvent* Aevent) override {
        // Qt reports one notch of a common wheel as an angle of 120, so m_turns counts notches,
        // negative when turned towards the user.
        m_turns += Aevent->angleDelta().y() / 120;
        // An accepted wheel event is not passed on to the parent widget.
        Aevent->accept();
    }
};

TEST_F(ShownFormTest, WheelGoesToThePanelUnderTheMouseUnlessCtrlIsHeld) {
    auto* panel = new TWheelPanel(&m_form);
    panel->setGeometry(50, 100, 100, 100);
    auto* edit = new QLineEdit(&m_form);
    edit->setGeometry(200, 100, 100, 30);
    show();
    edit->setFocus();
    const QPointF over = QPointF(panel->mapToGlobal(QPoint(50, 50)));
    // If another widget covered the panel at this point, the counts below would say nothing about
    // the routing.
    ASSERT_EQ(QApplication::widgetAt(over.toPoint()), panel);

    for (auto [modifiers, turns] : {std::pair{Qt::NoModifier, 1}, std::pair{Qt::ControlModifier, 0}}) {
        panel->m_turns = 0;
        // The event is sent to the edit, which has the focus, while its global position lies over
        // the panel. Only a form that goes by the global position can bring the turn to the panel.
        QWheelEvent wheel(QPointF(5, 5), over, QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit, &wheel);
        EXPECT_EQ(panel->m_turns, turns) << "modifiers " << modifiers;
    }
}

class TCountingServices final : public TUiServicesInterface {
public:
    std::map<std::string, std::string> m_texts;
    int m_help = 0;
    // An unknown key comes back with a question mark in front, so a lookup of the wrong text shows
    // up in the compared strings. Using find keeps lookups from adding entries to m_texts.
    std::string getString(const std::string& Akey) override {
        const auto it = m_texts.find(Akey);
        return it == m_texts.end() ? "?" + Akey : it->second;
    }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    bool getBmp(const std::string&, QImage&) override { return false; }
    std::string shortCutToText(uint16_t) override { return ""; }
    void openHelp() override { ++m_help; }
};

class TOwnCaption : public QWidget, public TTranslatableInterface {
public:
    using QWidget::QWidget;
    // The result overwrites the key, so this works once: a second call would look up "Own" and
    // yield "?Own".
    void translateTexts() override { m_caption = getUiServices().getString(m_caption); }
    std::string m_caption = "IDS_own";
};

TEST(Form, TranslationReplacesKeysOfTheFormAndItsControls) {
    TCountingServices services;
    services.m_texts = {{"IDS_title", "Settings"}, {"IDS_label", "Name"},   {"IDS_list", "one\ntwo\nthree"},
                        {"IDS_check", "Visible"},  {"IDS_tip", "Shows it"}, {"IDS_own", "Own"},
                        {"IDS_edit", "Type here"}};
    // Held by pointer so that the services can be uninstalled before the expectations run. They
    // are declared earlier and so outlive the installation even if the test ends early.
    auto installed = std::make_unique<uitest::TScopedUiServices>(&services);
    TForm_ form(nullptr);
    form.setWindowTitle("IDS_title");
    auto* label = new QLabel("IDS_label", &form);
    auto* group = new QWidget(&form);
    auto* combo = new QComboBox(group);
    // A list is stored as a single item whose translation has one entry per line, so
    // "one\ntwo\nthree" must become three items.
    combo->addItem("IDS_list");
    // Nothing is selected beforehand, yet the first entry must be current after translation. The
    // combo box without items stays at -1.
    combo->setCurrentIndex(-1);
    auto* empty = new QComboBox(group);
    auto* check = new QCheckBox("IDS_check", &form);
    check->setToolTip("IDS_tip");
    auto* edit = new QLineEdit("IDS_label", &form);
    edit->setToolTip("IDS_edit");
    auto* own = new TOwnCaption(group);
    form.setTranslation();
    installed.reset();

    EXPECT_EQ(form.windowTitle(), "Settings");
    EXPECT_EQ(label->text(), "Name");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "three");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(empty->currentIndex(), -1);
    EXPECT_EQ(check->text(), "Visible");
    EXPECT_EQ(check->toolTip(), "Shows it");
    EXPECT_EQ(edit->text(), "IDS_label"); // an edit's text is the user's, only its hint is a key
    EXPECT_EQ(edit->toolTip(), "Type here");
    EXPECT_EQ(own->m_caption, "Own");
}

TEST_F(ShownFormTest, HelpKeyOpensTheHelp) {
    TCountingServices services;
    {
        // The inner block puts the previous services back before the local ones are destroyed;
        // m_form outlives both.
        const uitest::TScopedUiServices installed(&services);
        show();
        pressKey(&m_form, Qt::Key_F1, Qt::NoModifier, "");
    }
    EXPECT_EQ(services.m_help, 1);
}

TEST_F(ShownFormTest, NoFormClosesWhileAPopupIsOpen) {
    show();
    // The flag belongs to no form, so it must be reset below, or forms in later tests would refuse
    // to close as well.
    setPopupOpen(true);
    EXPECT_FALSE(m_form.close());
    EXPECT_TRUE(m_form.isVisible());
    setPopupOpen(false);
    EXPECT_TRUE(m_form.close());
    EXPECT_FALSE(m_form.isVisible());
}

TEST_F(ShownFormTest, EscapeLeavesAFormShownBesideOthersOpen) {
    auto* edit = new QLineEdit(&m_form);
    auto* check = new QCheckBox(&m_form);
    show();
    // The list type is spelled out because the three pointers have different types, from which
    // none could be deduced. The form itself is included for the case where no control has the
    // focus.
    for (QWidget* focused : std::initializer_list<QWidget*>{edit, check, &m_form}) {
        focused->setFocus();
        pressKey(focused, Qt::Key_Escape, Qt::NoModifier, "");
        EXPECT_TRUE(m_form.isVisible()) << focused->metaObject()->className();
    }
}

// What the cancel threads of long runs read: Escape held, and a window of the program active.
TEST_F(ShownFormTest, KeyStateFollowsEscapeAndTheActiveWindow) {
    auto* edit = new QLineEdit(&m_form);
    show();
    const TKeyStateInterface* keys = getKeyState();
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->programWindowActive());
    edit->setFocus();
    // The key state is shared by the whole process, and an earlier test may have pressed Escape
    // without releasing it. This release gives a known start.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    EXPECT_FALSE(keys->escapeDown());
    pressKey(edit, Qt::Key_Escape, Qt::NoModifier, "");
    EXPECT_TRUE(keys->escapeDown());
    // A held key repeats; it stays down until it is released.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "", true);
    // Qt reports a held key as pairs of release and press flagged as auto-repeat. The final
    // argument true sets that flag, so this release must not count.
    QApplication::sendEvent(edit, &repeat);
    EXPECT_TRUE(keys->escapeDown());
    QApplication::sendEvent(edit, &release);
    EXPECT_FALSE(keys->escapeDown());
    // Escape held as the program loses the active window counts as released. The platform
    // tells the application so; the offscreen one never does by itself.
    pressKey(edit, Qt::Key_Escape, Qt::NoModifier, "");
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QApplication::sendEvent(qApp, &inactive);
    EXPECT_FALSE(keys->programWindowActive());
    EXPECT_FALSE(keys->escapeDown());
    // Besides checking the way back, this leaves the program active for the tests that follow.
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QApplication::sendEvent(qApp, &active);
    EXPECT_TRUE(keys->programWindowActive());
}

TEST(Form, EscapeCancelsAModalRunAlsoFromAnEdit) {
    TOwnForm form(nullptr);
    form.resize(300, 200);
    auto* edit = new QLineEdit(&form);
    int32_t result = -1;
    uitest::answerModal<TOwnForm>(
        [edit](TOwnForm& Aform) {
            // A result set beforehand must not survive cancelling: the run has to return 0, not 5.
            // Starting result at -1 shows that the 0 really came from exec.
            Aform.setResult(5);
            edit->setFocus();
            pressKey(edit, Qt::Key_Escape, Qt::NoModifier, "");
        },
        [&] { result = form.exec(); });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.runsModally());

    // Closing the window cancels too; done ends the run with its result, and the form can
    // be run again.
    uitest::answerModal<TOwnForm>([](TOwnForm& Aform) { Aform.close(); }, [&] { result = form.exec(); });
    EXPECT_EQ(result, 0);
    uitest::answerModal<TOwnForm>([](TOwnForm& Aform) { Aform.done(6); }, [&] { result = form.exec(); });
    EXPECT_EQ(result, 6);
    EXPECT_FALSE(form.isModal());

    // A form destroyed while it runs ends its run as cancelled.
    auto* doomed = new TOwnForm(nullptr);
    result = -1;
    uitest::answerModal<TOwnForm>([](TOwnForm& Aform) { delete &Aform; }, [&] { result = doomed->exec(); });
    EXPECT_EQ(result, 0);
}

// The guarded modal answer must turn every way a modal wait could hang into a failure within
// its limit. EXPECT_NONFATAL_FAILURE takes no local variables, hence the functions.
constexpr std::chrono::milliseconds answerLimit{500};
// Far below any test time-out, yet loose enough for a machine busy with parallel builds.
constexpr qint64 failureBound = 10 * answerLimit.count();

// The window that opens is a TForm_, not the TOwnForm being waited for, so the answer can't be
// given and the guard has to end the run itself.
void answerWhileAnotherWindowOpens() {
    TForm_ other(nullptr);
    other.setWindowTitle("Unexpected");
    uitest::answerModal<TOwnForm>([](TOwnForm& Aform) { Aform.done(1); }, [&] { other.exec(); }, answerLimit);
}

// The answer runs but leaves the form open, so exec returns only if the guard closes it after the
// limit.
void answerWithoutClosing() {
    TOwnForm form(nullptr);
    uitest::answerModal<TOwnForm>([](TOwnForm&) {}, [&] { form.exec(); }, answerLimit);
}

// The second function returns at once without opening a window, so the answer is never used.
void answerWhenNoWindowOpens() {
    uitest::answerModal<TOwnForm>([](TOwnForm& Aform) { Aform.done(1); }, [] {}, answerLimit);
}

// Two answers are ready, but only one window comes.
void answerFewerWindowsThanScripts() {
    TOwnForm form(nullptr);
    const std::function<void(TOwnForm&)> close = [](TOwnForm& Aform) { Aform.done(1); };
    uitest::answerModals<TOwnForm>(
        {close, close}, [&] { form.exec(); }, answerLimit);
}

TEST(ModalAnswer, EveryMissedAnswerFailsWithinTheLimit) {
    struct Case {
        void (*scenario)();
        const char* failure;
    };
    for (const Case c :
         {Case{answerWhileAnotherWindowOpens, "an unexpected modal window opened"},
          Case{answerWithoutClosing, "the answered modal window is still open"},
          Case{answerWhenNoWindowOpens, "the expected modal window never opened"},
          Case{answerFewerWindowsThanScripts, "only 1 of the 2 expected modal windows opened"}}) {
        QElapsedTimer clock;
        clock.start();
        // The macro passes only if the scenario produces exactly one non-fatal failure whose
        // message contains the given text.
        EXPECT_NONFATAL_FAILURE(c.scenario(), c.failure);
        // The bound is 10 * 500 = 5000 ms, so a scenario that hung for a while before failing is
        // caught too.
        EXPECT_LT(clock.elapsed(), failureBound) << c.failure;
        // A modal window left behind would block input to the others and disturb the next
        // scenario.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.failure;
    }
}

TEST(ModalAnswer, WindowsOpenedInTurnTakeTheAnswersInTurn) {
    TOwnForm first(nullptr);
    TOwnForm second(nullptr);
    std::vector<const TOwnForm*> answered;
    // Builds one answer per run. Aresult is captured by value because the answer is called after
    // this lambda has returned; answered is captured by reference so that all answers write to the
    // same list.
    const auto answer = [&answered](int32_t Aresult) {
        return std::function<void(TOwnForm&)>([&answered, Aresult](TOwnForm& Aform) {
            answered.push_back(&Aform);
            Aform.done(Aresult);
        });
    };
    std::vector<int32_t> results;
    uitest::answerModals<TOwnForm>({answer(3), answer(4), answer(5)}, [&] {
        results.push_back(first.exec());
        results.push_back(second.exec());
        // Running first again shows that answers go by the order of opening and not by form, and
        // that a finished form can run once more.
        results.push_back(first.exec());
    });
    EXPECT_EQ(results, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(answered, (std::vector<const TOwnForm*>{&first, &second, &first}));
}

TEST(ModalAnswer, AWaitWithoutAnyModalWindowEndsTheTestProgram) {
    QElapsedTimer clock;
    clock.start();
    // The wait is expected to end its process, so it runs in a forked child. If answerModal came
    // back, the child would return "returned"; exit code 1 with empty output shows that it did
    // not.
    const test::TChildResult child = test::runForked([] {
        // Nothing ever quits this loop, and there is no modal window whose closing could end the
        // wait.
        QEventLoop endless;
        uitest::answerModal<TOwnForm>([](TOwnForm&) {}, [&] { endless.exec(); }, answerLimit);
        return std::string("returned");
    });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.output, "");
    EXPECT_LT(clock.elapsed(), failureBound);
}

// A function-local static, because the statement given to EXPECT_FATAL_FAILURE can't refer to
// local variables of the test.
TCountingServices& scopedServices() {
    static TCountingServices services;
    return services;
}

// FAIL returns from this function at once, so only the destructor of installed can put the
// previous services back.
void failWhileInstalled() {
    const uitest::TScopedUiServices installed(&scopedServices());
    ASSERT_EQ(&getUiServices(), &scopedServices());
    FAIL() << "ends the test early";
}

TEST(ScopedService, PreviousServiceIsBackAfterAFailedAssertion) {
    TUiServicesInterface* before = &getUiServices();
    // If these services were already installed, the final comparison would hold even without any
    // restoring.
    ASSERT_NE(before, &scopedServices());
    EXPECT_FATAL_FAILURE(failWhileInstalled(), "ends the test early");
    EXPECT_EQ(&getUiServices(), before);
}

TEST(Form, ControlsEnabledSparesSplittersAndShowsTheWait) {
    TForm_ form(nullptr);
    auto* edit = new QLineEdit(&form);
    auto* splitter = new QSplitter(&form);
    auto* inner = new QLineEdit(splitter);
    form.setControlsEnabled(false);
    EXPECT_FALSE(edit->isEnabled());
    // Qt disables all descendants of a disabled widget, so the splitter has to stay enabled for
    // its inner edit to remain usable.
    EXPECT_TRUE(splitter->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. Two disabling calls followed by one enabling call must
    // leave none, so the calls need not be balanced.
    form.setControlsEnabled(false);
    form.setControlsEnabled(true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

class THead : public QWidget, public THeadFocusInterface {
public:
    THead(QWidget* Aparent, QWidget* Atarget) : QWidget(Aparent), m_target(Atarget) {}
    // The control named here may be a container: the test below passes box, and the head must be
    // marked while an edit inside it has the focus.
    QWidget* getFocusControl() const override { return m_target; }
    void setHeadFocused(bool Afocused) override { m_focused = Afocused; }
    QWidget* m_target;
    bool m_focused = false;
};

TEST_F(ShownFormTest, HeadsMarkTheControlTheyLabelWhileItHasTheFocus) {
    auto* box = new QWidget(&m_form);
    auto* inside = new QLineEdit(box);
    auto* outside = new QLineEdit(&m_form);
    auto* head = new THead(&m_form, box);
    show();
    inside->setFocus();
    // Lets events posted by the focus change run before the mark is checked.
    QApplication::processEvents();
    EXPECT_TRUE(head->m_focused);
    outside->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(head->m_focused);
}

TEST(Form, ShortcutValuesOfKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint16_t value;
    };
    // The value is a key code plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt.
    // Alt+Shift+Delete gives 0x8000 + 0x2000 + 0x2E = 0xA02E. A key without such a code, like the
    // accented letter, gives 0.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41},
        {Qt::Key_7, Qt::ShiftModifier, 0x2037},
        {Qt::Key_F5, Qt::ControlModifier, 0x4074},
        {Qt::Key_Delete, Qt::AltModifier | Qt::ShiftModifier, 0xA02E},
        {Qt::Key_Down, Qt::NoModifier, 0x28},
        {Qt::Key_Eacute, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(shortCutOfKeyEvent(event), c.value) << c.key;
    }
}

} // namespace
} // namespace vx
