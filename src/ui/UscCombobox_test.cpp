/*
 * Drives combo boxes, captioned edits and labels as real widgets on a form and checks what a user
 * would get: the chosen item, the painted pixels, the saved text, the clipboard. The combo tests
 * share a fixture that fills three items and shows the form before the test body runs. Painting is
 * judged by rendering into an image and reducing it to columns of ink, so font shapes matter
 * little. The last test has to queue its clicks before it opens the menu, because the call that
 * opens the menu returns after the menu has closed.
 */
#include "ui/UscCombobox.h"

#include "ui/UCanvasHelper.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace vx {
namespace {

constexpr uint16_t ctrlX = 0x4000 + 'X';
constexpr uint16_t keyF2 = 0x71;

class ComboTest : public ::testing::Test {
protected:
    TForm_ m_form{nullptr};
    // Must stay below m_form: members initialise in declaration order and this one takes the
    // form's address. The fixture does not delete the box itself.
    TscCombobox* m_box = new TscCombobox(&m_form);
    void SetUp() override {
        m_box->addItems({"Alpha", "Beta", "Gamma"});
        // The form has to be shown, since isShortCut refuses a hidden box.
        m_form.show();
        QApplication::processEvents();
    }
};

TEST_F(ComboTest, ShortcutChoosesTheLowestItemCarryingItAndReportsTheChoice) {
    // Item 2 gets the key before item 0 does, so a search in order of registration would choose 2
    // and fail the first case.
    m_box->addShortcut(2, ctrlX);
    m_box->addShortcut(1, keyF2);
    m_box->addShortcut(0, ctrlX);
    std::vector<int> activated;
    QObject::connect(m_box, &QComboBox::activated, [&](int Aindex) { activated.push_back(Aindex); });
    struct Case {
        uint16_t key;
        bool taken;
        int current;
    };
    // The cases build on each other: the index left by one is the start of the next. The unknown
    // key and key 0 therefore expect 1, the item F2 chose before them.
    for (const Case c : {Case{ctrlX, true, 0}, Case{keyF2, true, 1}, Case{keyF2, true, 1},
                         Case{0x4000 + 'Y', false, 1}, Case{0, false, 1}}) {
        EXPECT_EQ(m_box->isShortCut(c.key), c.taken) << c.key;
        EXPECT_EQ(m_box->currentIndex(), c.current) << c.key;
    }
    // Choosing the current item again is reported too.
    EXPECT_EQ(activated, (std::vector<int>{0, 1, 1}));

    // The box is enabled again before it is hidden, so each refusal has one cause. An accepted
    // ctrlX would move the index to 0, which is why the final 1 shows that nothing was chosen.
    m_box->setEnabled(false);
    EXPECT_FALSE(m_box->isShortCut(ctrlX));
    m_box->setEnabled(true);
    m_box->hide();
    EXPECT_FALSE(m_box->isShortCut(ctrlX));
    EXPECT_EQ(m_box->currentIndex(), 1);
}

TEST_F(ComboTest, ClearForgetsTheShortcutsOfTheOldItems) {
    m_box->addShortcut(2, ctrlX);
    m_box->Clear();
    EXPECT_EQ(m_box->count(), 0);
    EXPECT_FALSE(m_box->isShortCut(ctrlX));
    // Two items replace three, so index 2, which carried ctrlX, no longer exists. Asking for its
    // shortcut looks at the stored keys themselves, which the refusal by an empty box above could
    // not prove.
    m_box->addItems({"One", "Two"});
    m_box->addShortcut(1, keyF2);
    EXPECT_EQ(m_box->getShortcut(2), 0);
    EXPECT_TRUE(m_box->isShortCut(keyF2));
    EXPECT_EQ(m_box->currentIndex(), 1);
}

// Which columns of Aimage hold the colour somewhere (with Aother, any other colour).
std::vector<bool> inkColumns(const QImage& Aimage, TColor Acolor, bool Aother = false) {
    std::vector<bool> ink(static_cast<size_t>(Aimage.width()), false);
    // Comparing with != Aother flips the test: false marks a column for a pixel equal to Acolor,
    // true for one that differs. One pixel in any row is enough, as a flag is not reset. Alpha
    // plays no part, because fromQColor drops it.
    for (int y = 0; y < Aimage.height(); ++y)
        for (int x = 0; x < Aimage.width(); ++x)
            if ((fromQColor(Aimage.pixelColor(x, y)) == Acolor) != Aother)
                ink[static_cast<size_t>(x)] = true;
    return ink;
}

TEST_F(ComboTest, ShortcutTextIsRightAlignedButNeverOverlapsTheItem) {
    m_box->setItemText(0, "A rather long item name");
    m_box->addShortcut(0, ctrlX);
    m_box->addShortcut(1, ctrlX);
    QFont font = m_box->font();
    const std::string keys = " (" + getUiServices().shortCutToText(ctrlX) + ")";
    const int keysWidth = QFontMetrics(font).horizontalAdvance(QString::fromStdString(keys));
    const int longWidth = QFontMetrics(font).horizontalAdvance("A rather long item name");
    const int shortWidth = QFontMetrics(font).horizontalAdvance("Beta");
    // Wide enough for the long text but not for text and keys together. With 140 for the text and
    // 40 for the keys the width is 160, and 20 pixels of the keys do not fit.
    const int width = longWidth + keysWidth / 2;
    // Guards the set-up: right-aligned keys must start well clear of the short text, or they could
    // not be told from keys that simply follow it. With width 160, keys 40 and "Beta" 25, that is
    // 116 against 31.
    ASSERT_GT(width - keysWidth - 4, shortWidth + 6);

    // The last inked column of the painted item: the end of what was drawn.
    auto lastInk = [&](int32_t Aindex, bool AcomboEdit) {
        // QImage leaves its pixels uninitialised, so the result relies on drawItem filling the
        // whole rectangle with the white brush.
        QImage image(width, 20, QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(painter);
        canvas.setFont(font);
        TCanvasHelper::setBrushColor(canvas, clWhite);
        TCanvasHelper::setTextColor(canvas, clBlack);
        m_box->drawItem(canvas, Aindex, TRect{0, 0, width, 20}, AcomboEdit);
        // Ends the painting before the pixels are read; the canvas refers to this painter and must
        // not draw afterwards.
        painter.end();
        const std::vector<bool> ink = inkColumns(image, clWhite, true);
        // Stays -1 when no column has ink.
        int last = -1;
        for (int x = 0; x < width; ++x)
            last = ink[static_cast<size_t>(x)] ? x : last;
        return last;
    };
    // A short item: the keys end at the right edge less the margin.
    EXPECT_GT(lastInk(1, false), width - 4 - 8);
    // Together the two bounds allow columns 149 to 155 for a width of 160. The slack on the left
    // leaves room for blank space beside the closing parenthesis.
    EXPECT_LT(lastInk(1, false), width - 4);
    // A long item pushes the keys past the right edge instead of under its text.
    EXPECT_GE(lastInk(0, false), width - 1);
    // The face of the closed box shows only the item.
    EXPECT_LE(lastInk(1, true), 2 + shortWidth);
}

TEST(EditLabel, EditSitsBelowTheCaptionOrAtTheTopWithout) {
    TForm_ form(nullptr);
    TEditLabel label(&form);
    EXPECT_EQ(label.EditWidth(), 80);
    EXPECT_EQ(label.getHeight(), 24 + TForm_::apGetDPIScaled(2));
    EXPECT_EQ(label.Edit->y(), 0);

    label.Caption = "A caption much wider than the edit";
    const int textHeight = QFontMetrics(label.font()).height();
    // From top to bottom: caption, gap, edit, bottom margin. A text height of 15 without scaling
    // gives 15 + 4 + 24 + 2 = 45, with the edit at 19.
    EXPECT_EQ(label.getHeight(), textHeight + TForm_::apGetDPIScaled(4) + 24 + TForm_::apGetDPIScaled(2));
    EXPECT_EQ(label.Edit->y(), textHeight + TForm_::apGetDPIScaled(4));
    EXPECT_EQ(label.getWidth(),
              QFontMetrics(label.font()).horizontalAdvance("A caption much wider than the edit"));
    // The wider of caption and edit sets the width: the caption won over an edit of 80, now the
    // edit wins with 500.
    label.setEditWidth(500);
    EXPECT_EQ(label.getWidth(), 500);

    label.setText("12.5");
    EXPECT_EQ(label.Edit->text(), "12.5");
    EXPECT_EQ(label.Text(), "12.5");
}

TEST(EditLabel, FormStateKeepsTheTextUnderTheLabelsName) {
    class TLabelForm : public TFormIni {
    public:
        explicit TLabelForm(const std::string& Afile) : TFormIni(nullptr) {
            setObjectName("LabelForm");
            m_inifile = Afile;
            m_label->setObjectName("elHeight");
        }
        TEditLabel* m_label = new TEditLabel(this);
    };
    test::TTempDir dir;
    const std::string file = dir.file("dlgparam.xml");
    {
        // The saving form ends with this block, so the later load has nothing but the file to take
        // the text from.
        TLabelForm form(file);
        form.m_label->setText("12.75");
        ASSERT_TRUE(form.iniFormAction(INI_SAVE, INI_CONTROLS));
    }
    // Reads the file with a separate tool, so an error shared by saving and loading would still
    // show. The entry is looked up by the label's own object name, and xmllint adds the line
    // break.
    EXPECT_EQ(test::runCommand("xmllint --xpath 'string(//form/control[@name=\"elHeight\"]/@text)' " +
                               test::shellQuote(file)),
              "12.75\n");
    TLabelForm again(file);
    ASSERT_TRUE(again.iniFormAction(INI_LOAD, INI_CONTROLS));
    EXPECT_EQ(again.m_label->Text(), "12.75");
}

TEST(EditLabel, CaptionColourFollowsTheEnabledState) {
    initColors(true);
    // With equal colours the counts below could not tell the two states apart.
    ASSERT_NE(schemeText, schemeTextDisabled);
    TForm_ form(nullptr);
    TEditLabel label(&form);
    label.Caption = "Height";
    label.resize(120, label.getHeight());
    auto painted = [&](TColor Acolor) {
        const QImage image = label.grab().toImage();
        // Cut off above the edit, whose own text and frame would otherwise count. Only exact
        // matches with Acolor count, not the blended pixels at glyph edges.
        const std::vector<bool> ink = inkColumns(image.copy(0, 0, image.width(), label.Edit->y()), Acolor);
        return std::count(ink.begin(), ink.end(), true);
    };
    EXPECT_GT(painted(schemeText), 0);
    label.setEnabled(false);
    EXPECT_FALSE(label.Edit->isEnabled());
    EXPECT_EQ(painted(schemeText), 0);
    EXPECT_GT(painted(schemeTextDisabled), 0);
}

TEST(LabelOwn, ContextMenuCopiesTheTextOnlyWhenCopyIsChosen) {
    TForm_ form(nullptr);
    form.resize(300, 200);
    auto* label = new TLabelOwn("Survey point 17 is outside the project area", &form);
    label->setGeometry(10, 10, 280, 20);
    form.show();
    QApplication::processEvents();
    QApplication::clipboard()->setText("before");

    // Clicks entry Aentry (0-based) of the open menu once the popup's loop runs.
    auto choose = [&](int32_t Aentry) {
        // A zero timer fires once an event loop runs, here the one inside contextPopup.
        QTimer::singleShot(0, &form, [&form, Aentry] {
            TMenuPullDownViewOwn* menu = nullptr;
            // An earlier menu may still be a child of the form, so a menu counts only while it is
            // visible.
            for (TMenuPullDownViewOwn* shown : form.findChildren<TMenuPullDownViewOwn*>())
                menu = shown->isVisible() ? shown : menu;
            // A failed assertion leaves just this lambda; the menu then stays open until the guard
            // clicks.
            ASSERT_NE(menu, nullptr);
            // Renders the menu before its measures are read. The click goes to the middle of a
            // line: with a line height of 20, pulldownLineGap 1 and pulldownGap 6, entry 0 is hit
            // at y 12 and entry 1 at 2 + 21 + 6 + 10 = 39.
            menu->grab();
            // The gap after the first entry moves the second down.
            const QPoint at(menu->width() / 2, 2 * pulldownLineGap +
                                                   Aentry * (menu->lineHeight() + pulldownLineGap) +
                                                   (Aentry > 0 ? pulldownGap : 0) + menu->lineHeight() / 2);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // The last button argument is the state after the event, hence NoButton for the
                // release.
                QMouseEvent event(type, QPointF(at), QPointF(menu->mapToGlobal(at)), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(menu, &event);
            }
        });
    };
    // Should a click miss, a click elsewhere ends the menu rather than hanging the test.
    QTimer guard;
    guard.setInterval(10000);
    QObject::connect(&guard, &QTimer::timeout, [&form] {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(290, 190),
                          QPointF(form.mapToGlobal(QPoint(290, 190))), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&form, &event);
    });
    guard.start();
    // The click is queued first, since contextPopup blocks until the menu closes. Entry 1 must
    // leave the clipboard at "before"; entry 0 is the one that copies and returns true.
    choose(1);
    EXPECT_FALSE(label->contextPopup(label->mapToGlobal(QPoint(5, 5))));
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    choose(0);
    EXPECT_TRUE(label->contextPopup(label->mapToGlobal(QPoint(5, 5))));
    EXPECT_EQ(QApplication::clipboard()->text(), label->text());
}

} // namespace
} // namespace vx
