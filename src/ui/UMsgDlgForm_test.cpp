/*
 * Checks the message and input dialogs in three ways: built but not shown, for sizes, button
 * places and colours; shown, with single keys handed to the form; and run modally, with an answer
 * given from inside the loop. The fixture fixes the screen at 96 dots per inch, so the expected
 * lengths can be written as plain numbers: margin 8, button 90 by 25, pitch 98. The last test
 * replaces the dialog service and checks that the free functions reach the replacement.
 */
#include "ui/UMsgDlgForm.h"

#include "ui/UButtonOwn.h"
#include "ui/UPalette.h"
#include "ui/UscCombobox.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include <map>

namespace vx {
namespace {

// The resolution is a setting shared beyond one test. m_ppi takes the old value when the fixture
// is constructed, before SetUp changes it, and TearDown puts it back.
class MessageDialogTest : public ::testing::Test {
protected:
    int32_t m_ppi = getScreenPixelsPerInch();
    void SetUp() override {
        initColors(true);
        setScreenPixelsPerInch(96);
    }
    void TearDown() override { setScreenPixelsPerInch(m_ppi); }

    // Goes through the kind table like the real service but stops before showing, so that tests
    // can look at the finished form.
    static std::unique_ptr<TMessageDlgForm> build(int32_t Akind, const std::string& Amessage,
                                                  int32_t Aspecial = 0) {
        int32_t type = 0, buttons = 0;
        EXPECT_TRUE(messageDialogKind(Akind, type, buttons));
        return TMessageDlgForm::createMessageDialog(nullptr, Amessage, type, buttons, Aspecial);
    }
};

// Left-side buttons as L0, L1 from the left margin, right-side ones as R0, R1 from the right.
std::map<int32_t, std::string> places(const TMsgDlgForm& Aform) {
    std::map<int32_t, std::string> out;
    const QRect client = Aform.contentsRect();
    for (QWidget* child : Aform.findChildren<QWidget*>()) {
        auto* button = dynamic_cast<TButtonOwn*>(child);
        if (button == nullptr)
            continue;
        // Measured from the client area, without the frame, as the dialog places its buttons. A
        // first left button has x = 8 and a second one 106.
        const int32_t x = button->x() - client.left();
        // The distance from the button's right edge to the right margin: 0 for the outermost
        // button on that side, 98 for the next.
        const int32_t fromRight = client.width() - 8 - (x + 90);
        // The left side is tried first. In a form 302 wide a right button stands at 204 = 8 + 2 *
        // 98 and would read as L2, so callers need a width at which the sides differ. A button
        // that fits neither side is left out and the comparison of the maps fails.
        if ((x - 8) % 98 == 0 && (x - 8) / 98 < 3)
            out[button->modalresult] = "L" + std::to_string((x - 8) / 98);
        else if (fromRight % 98 == 0)
            out[button->modalresult] = "R" + std::to_string(fromRight / 98);
        // The buttons share one row: their height of 25 and the margin of 8 put it 33 above the
        // lower edge.
        EXPECT_EQ(button->y() - client.top(), client.height() - 25 - 8);
        EXPECT_EQ(button->size(), QSize(90, 25));
    }
    return out;
}

TEST_F(MessageDialogTest, ButtonSetsAndTheirSidesByKind) {
    const std::map<int32_t, std::map<int32_t, std::string>> expected{
        {1, {{mrCancel, "R0"}}},
        {2, {{mrOk, "R0"}}},
        {3, {{mrOk, "R0"}}},
        {4, {{mrOk, "L0"}, {mrCancel, "R0"}}},
        {5, {{mrYes, "L0"}, {mrNo, "L1"}, {mrCancel, "R0"}}},
        {6, {{mrYes, "L0"}, {mrNo, "R0"}}},
    };
    for (const auto& [kind, buttons] : expected) {
        // Wider than three buttons, so that the two sides do not meet.
        auto form =
            build(kind, "Go on with replacing every terrain tile of this project with the new survey?");
        // Above 400 the outermost right button stands beyond x = 302, the place a fourth left
        // button would have, so places() cannot take it for one on the left.
        ASSERT_GT(form->clientWidth(), 400);
        EXPECT_EQ(places(*form), buttons) << "kind " << kind;
        // Kinds without this button return null and skip the check; the map above has already
        // settled which buttons exist.
        if (TButtonOwn* ok = form->findButton(mrOk)) {
            EXPECT_TRUE(ok->Default);
        }
        if (TButtonOwn* cancel = form->findButton(mrCancel)) {
            EXPECT_TRUE(cancel->cancel);
            // The error's one button closes the message and says so; beside others it cancels.
            EXPECT_EQ(cancel->caption, kind == 1 ? "IDS_FMsgDlg_B3_close" : "IDS_FMsgDlg_B3")
                << "kind " << kind;
            EXPECT_EQ(cancel->Default, kind == 1) << "kind " << kind;
        }
    }
    // 0 and 7 are the nearest values outside the valid kinds 1 to 6.
    int32_t type = 0, buttons = 0;
    EXPECT_FALSE(messageDialogKind(0, type, buttons));
    EXPECT_FALSE(messageDialogKind(7, type, buttons));
}

TEST_F(MessageDialogTest, ThreeButtonsWidenAShortMessageAndLongOnesWrap) {
    auto three = build(5, "Save?");
    // The three buttons set the width here: 294 for the pitches less the last gap of 8, plus two
    // margins, makes 302.
    EXPECT_EQ(three->clientWidth(), 3 * 98 - 8 + 16);
    // The height of an unwrapped text serves as the measure for the long message below.
    const int32_t oneLine = three->messagecontrol()->height();
    EXPECT_EQ(three->clientHeight(), oneLine + 5 * 8 + 25);
    EXPECT_EQ(three->calcedClientHeight(), three->clientHeight());

    std::string longMessage;
    for (int i = 0; i < 200; ++i)
        longMessage += "terrain ";
    auto wrapped = build(2, longMessage);
    const int32_t half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    EXPECT_LE(wrapped->messagecontrol()->width(), half);
    EXPECT_GT(wrapped->messagecontrol()->height(), 2 * oneLine);
    EXPECT_EQ(wrapped->clientHeight(), wrapped->messagecontrol()->height() + 5 * 8 + 25);
    // The wrapped text is wider than the single OK button needs, so the text and its two margins
    // set the width.
    EXPECT_EQ(wrapped->clientWidth(), wrapped->messagecontrol()->width() + 16);
}

TEST_F(MessageDialogTest, TypesChooseTheLook) {
    struct Case {
        int32_t kind, special;
        TColor form;
        bool dark;
    };
    // Kind 5 has a type without a colour of its own and stays dark on schemePanel. The last case
    // lays the alarm look over an information: the error's colour, but on a form that stays dark
    // and with white text.
    for (const Case c :
         {Case{1, 0, 0x5555CC, false}, Case{2, 0, 0xFFAA55, false}, Case{3, 0, 0x55AAFF, false},
          Case{5, 0, schemePanel, true}, Case{2, 1, 0x5555CC, true}}) {
        auto form = build(c.kind, "Message", c.special);
        EXPECT_EQ(form->Color(), c.form) << c.kind << "/" << c.special;
        EXPECT_EQ(form->dark(), c.dark) << c.kind << "/" << c.special;
        const TColor text = fromQColor(form->messagecontrol()->palette().color(QPalette::WindowText));
        const TColor expectedText = c.special == 1 ? clWhite : c.dark ? schemeText : getTextColorFor(c.form);
        EXPECT_EQ(text, expectedText) << c.kind << "/" << c.special;
        const QImage image = form->grab().toImage();
        // Two pixels inside the client area lies within the margin of 8, where neither label nor
        // button covers the form, so this checks the painted background and not just the stored
        // colour.
        const QPoint inside = form->contentsRect().topLeft() + QPoint(2, 2);
        EXPECT_EQ(fromQColor(image.pixelColor(inside)), c.form) << c.kind << "/" << c.special;
    }
}

TEST_F(MessageDialogTest, AltLettersAndEnterAnswerTheShownDialog) {
    // Each case gets a new form, so that a result left by an earlier key cannot pass for the
    // present one.
    struct Case {
        int32_t kind;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int32_t result;
    };
    for (const Case c :
         {Case{6, Qt::Key_J, Qt::AltModifier, mrYes}, Case{6, Qt::Key_N, Qt::AltModifier, mrNo},
          Case{1, Qt::Key_Escape, Qt::NoModifier, mrCancel}, Case{4, Qt::Key_Return, Qt::NoModifier, mrOk},
          // An error closes on Enter as well.
          Case{1, Qt::Key_Return, Qt::NoModifier, mrCancel},
          // A question without OK takes Enter as Yes.
          Case{5, Qt::Key_Return, Qt::NoModifier, mrYes}, Case{6, Qt::Key_Return, Qt::NoModifier, mrYes}}) {
        auto form = build(c.kind, "Go on?");
        form->show();
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        // Stops the test if the form did not become active, before any key is judged on an
        // inactive form.
        ASSERT_TRUE(form->isActiveWindow());
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        // The key is handed over directly and no modal loop runs; the answer is read from the
        // form's result.
        EXPECT_TRUE(form->IsShortCut(event)) << c.kind << " " << c.key;
        EXPECT_EQ(form->result(), c.result) << c.kind << " " << c.key;
    }
}

TEST_F(MessageDialogTest, ModalRunEndsByButtonOrEscape) {
    using uitest::answerModal;
    int32_t result = 0;
    answerModal<TMsgDlgForm>([](TMsgDlgForm& Aform) { Aform.findButton(mrNo)->event(); },
                             [&] { result = showMessageDialog(nullptr, "Replace the terrain?", 5); });
    EXPECT_EQ(result, mrNo);
    // Kind 6 has no Cancel button, so mrCancel here has to come from the form's own handling of
    // Escape and not from a button.
    answerModal<TMsgDlgForm>(
        [](TMsgDlgForm& Aform) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&Aform, &escape);
        },
        [&] { result = showMessageDialog(nullptr, "Replace the terrain?", 6); });
    EXPECT_EQ(result, mrCancel);

    std::string value = "Sector 4";
    // Set to the opposite of the expected answer, so that a call which never assigned it would be
    // noticed.
    bool accepted = true;
    answerModal<TInputDlgForm>(
        [](TInputDlgForm& Ainput) {
            Ainput.edit()->Edit->setText("changed");
            Ainput.findButton(mrCancel)->event();
        },
        [&] { accepted = inputQueryDialog(nullptr, "Name", "Sector name", value); });
    EXPECT_FALSE(accepted);
    // The edit held another text when Cancel was pressed; the caller's string must not have taken
    // it.
    EXPECT_EQ(value, "Sector 4");
    answerModal<TInputDlgForm>(
        [](TInputDlgForm& Ainput) {
            // Shows that the edit starts with the value passed in. The text is then emptied,
            // because an empty text confirmed with OK counts as an answer.
            EXPECT_EQ(Ainput.edit()->Text(), "Sector 4");
            Ainput.edit()->Edit->setText("");
            Ainput.findButton(mrOk)->event();
        },
        [&] { accepted = inputQueryDialog(nullptr, "Name", "Sector name", value); });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(value, "");

    // Escape in the edit, where no cancel button sees it, still cancels.
    answerModal<TInputDlgForm>(
        [](TInputDlgForm& Ainput) {
            Ainput.edit()->Edit->setText("changed");
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(Ainput.edit()->Edit, &escape);
        },
        [&] { accepted = inputQueryDialog(nullptr, "Name", "Sector name", value); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(value, "");

    // Enter in the edit, which the edit leaves to its form, presses the default button: OK with
    // the typed text.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Both are reset in each round, or the second key could pass on what the first one left
        // behind.
        value = "Tree group 1";
        accepted = false;
        answerModal<TInputDlgForm>(
            [key](TInputDlgForm& Ainput) {
                Ainput.edit()->Edit->setText("Allee");
                // The Enter key of the number pad arrives as Key_Enter with the keypad modifier,
                // the main one as Key_Return without it.
                QKeyEvent enter(QEvent::KeyPress, key,
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                QApplication::sendEvent(Ainput.edit()->Edit, &enter);
            },
            [&] { accepted = inputQueryDialog(nullptr, "Name", "Group name", value); });
        EXPECT_TRUE(accepted) << key;
        EXPECT_EQ(value, "Allee") << key;
    }
}

TEST_F(MessageDialogTest, InputDialogIsAtLeast250WideAndSizedToItsPrompt) {
    TInputDlgForm form(nullptr, "Name", "Prompt", "x");
    EXPECT_EQ(form.edit()->width(), 250);
    EXPECT_EQ(form.edit()->EditWidth(), 250);
    // The least edit width of 250 and two margins of 8 give 266, more than OK and Cancel need, so
    // the buttons do not widen the form.
    EXPECT_EQ(form.clientWidth(), 250 + 16);
    EXPECT_EQ(form.clientHeight(), 5 * 8 + form.edit()->height() + 25);
    // At a width of 266 Cancel stands at x = 168, which is no left position, so the two sides can
    // be told apart here too.
    EXPECT_EQ(places(form), (std::map<int32_t, std::string>{{mrOk, "L0"}, {mrCancel, "R0"}}));
    // 120 wide letters take the prompt past the least width, so the control must follow the
    // prompt's measured length.
    const std::string prompt(120, 'W');
    TInputDlgForm wide(nullptr, "Name", prompt, "");
    EXPECT_EQ(wide.edit()->width(),
              QFontMetrics(wide.edit()->font()).horizontalAdvance(QString::fromStdString(prompt)));
}

// Answers without a window: every message gets mrYes and every text request gets "typed". m_asked
// keeps the questions in order, a message with its kind in front, as in "6:Overwrite?".
class TScriptedDialogs final : public TDialogServiceInterface {
public:
    std::vector<std::string> m_asked;
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        m_asked.push_back(std::to_string(Akind) + ":" + Amessage);
        return mrYes;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string& Aprompt,
                          std::string& Avalue) override {
        m_asked.push_back(Aprompt);
        Avalue = "typed";
        return true;
    }
};

TEST_F(MessageDialogTest, InstalledServiceAnswersWithoutAWindow) {
    TScriptedDialogs scripted;
    // Declared after scripted and so destroyed before it: the service object is still alive when
    // the guard ends.
    const uitest::TScopedDialogService installed(&scripted);
    std::string value;
    EXPECT_EQ(showMessageDialog(nullptr, "Overwrite?", 6), mrYes);
    EXPECT_TRUE(inputQueryDialog(nullptr, "Name", "Layer", value));
    EXPECT_EQ(value, "typed");
    EXPECT_EQ(scripted.m_asked, (std::vector<std::string>{"6:Overwrite?", "Layer"}));
}

} // namespace
} // namespace vx
