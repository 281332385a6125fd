#include "forms/resources/UProcessLogDBView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "platform/USettingsStore.h"
#include "ui/UForm.h"
#include "ui/paramview/UAdvancedScrollBar.h"

#include <QApplication>
#include <QTimer>
#include <QWheelEvent>

namespace vx {
namespace {

using uitest::click;
using uitest::grabbed;
using uitest::mouse;
using uitest::pixel;

// The colours of the five class symbols in the strip the test hands out.
const QColor symbolColors[] = {QColor(200, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220), QColor(200, 160, 0),
                               QColor(160, 0, 160)};

// Texts stay their keys; the log symbol strip has five squares of the colours above on
// the mask colour.
class TSymbolServices final : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override { return Akey; }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        // Answers for the log's strip alone; a request for another bitmap fails and leaves the
        // image untouched.
        if (Aname != "B_LOG16L")
            return false;
        // Five cells of 16 × 16 side by side, one per class bit from 1 to 16. Each holds a 12 × 12
        // square with a margin of 2 pixels in the mask colour: for i = 3 the square covers the
        // columns 50 to 61.
        Abitmap = QImage(80, 16, QImage::Format_RGB32);
        Abitmap.fill(QColor(255, 0, 255));
        for (int i = 0; i < 5; ++i)
            for (int y = 2; y < 14; ++y)
                for (int x = 2; x < 14; ++x)
                    Abitmap.setPixelColor(i * 16 + x, y, symbolColors[i]);
        return true;
    }
    std::string shortCutToText(uint16_t) override { return ""; }
    void openHelp() override {}
};

// Records every message and answers questions with m_answer.
class TRecordingDialogs final : public TDialogServiceInterface {
public:
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t Akind, int32_t) override {
        // Recorded before the answer is given, so the order of m_shown is the order in which the
        // dialogs came up.
        m_shown.push_back({Amessage, Akind});
        return m_answer;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string&, std::string&) override {
        return false;
    }
    struct TShown {
        std::string message;
        int32_t kind;
    };
    std::vector<TShown> m_shown;
    // Yes by default, so a test that does not set it agrees to overwriting a file.
    int32_t m_answer = mrYes;
};

// The save dialog answers with m_file (or is cancelled when it is empty).
class TScriptedFileDialog final : public TCommonDialogServiceInterface {
public:
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        // Kept even when the dialog is then cancelled, so the request can be examined in both
        // cases.
        m_request = Arequest;
        if (m_file.empty())
            return false;
        Afiles = {m_file};
        return true;
    }
    bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
    std::string m_file;
    TFileDialogRequest m_request;
};

class ProcessLogViewTest : public ::testing::Test {
protected:
    test::TTempDir m_dir;
    TSettingsStore m_store{m_dir.file("settings")};
    TSettingsStore* m_previousStore = nullptr;
    TSymbolServices m_services;
    uitest::TScopedUiServices m_installedServices{&m_services};
    TRecordingDialogs m_dialogs;
    uitest::TScopedDialogService m_installedDialogs{&m_dialogs};
    TScriptedFileDialog m_files;
    uitest::TScopedCommonDialogService m_installedFiles{&m_files};
    std::unique_ptr<TForm_> m_form;
    // Belongs to m_form as its child widget and is gone once the form is; makeView sets it anew.
    TProcessLogDBView* m_view = nullptr;
    std::unique_ptr<TProcessLogStringsDBView> m_log;

    void SetUp() override {
        // Has to come before a panel is built, because the panel reads its filter from the current
        // store in its constructor.
        m_previousStore = setSettingsStore(&m_store);
        initColors(true);
    }
    void TearDown() override {
        m_log.reset();
        m_form.reset();
        // Put back while m_store still exists, since the fields are destroyed after TearDown.
        // Otherwise the global pointer would outlive the store it points to.
        setSettingsStore(m_previousStore);
    }

    // The panel (300 × Aheight) in a window, bound to a log without time stamps.
    void makeView(int Aheight = 200) {
        m_form = std::make_unique<TForm_>(nullptr);
        m_form->resize(400, 400);
        m_view = new TProcessLogDBView(m_form.get());
        m_view->setGeometry(0, 0, 300, Aheight);
        // The two are linked both ways: the log gets the panel to report its changes to, and the
        // panel gets the log to read its lines from.
        m_log = std::make_unique<TProcessLogStringsDBView>(m_view);
        // A time stamp would make the text differ between lines and runs, and the tests compare
        // the painted text pixel by pixel.
        m_log->setTimestr(false);
        m_view->setLog(m_log.get());
    }
    // Stores the filter as the text a panel reads at construction, so call it before makeView; a
    // panel that already exists keeps its flags.
    void storeFlags(const std::string& Avalue) {
        m_store.writeString("Software\\Q+T", "progresslogflags", Avalue);
    }

    int32_t lh() const { return m_view->lineheight(); }
    int32_t position() const { return m_view->scrollbar()->getPosition(); }
    // The left edge of the text: a space before the symbol and two after it. With 16-pixel symbols
    // and a space of 4 the text starts at 28.
    int32_t textX() const { return m_view->images().getSize() + 3 * m_view->space(); }
    bool barShown() const { return !m_view->scrollbar()->isHidden(); }
    // The row that reaches the panel's bottom edge.
    int32_t bottomRow() const { return (m_view->height() - 1 + position() % lh()) / lh(); }
    // The top of the n-th painted row (from 0) when the view is not scrolled.
    int32_t rowTop(int Arow) const { return Arow * lh() - position() % lh(); }
    // The colour of the symbol painted in row Arow.
    TColor symbolIn(const QImage& Aimage, int Arow) const {
        // Eight pixels into the symbol and half a row down is well inside the coloured square,
        // clear of its masked margin. A row without a symbol gives the panel's background here.
        return pixel(Aimage, m_view->space() + 8, rowTop(Arow) + lh() / 2);
    }
    // The pixels of row Arow (text area from Ax0 to Ax1) that differ from Aback.
    std::set<std::pair<int, int>> ink(const QImage& Aimage, int Arow, TColor Aback, int Ax0 = -1,
                                      int Ax1 = -1) const {
        // The y values count from the row's top and the x values from the panel's left edge, so
        // equal text in two rows gives equal sets wherever the rows are.
        std::set<std::pair<int, int>> result;
        const int x0 = Ax0 < 0 ? textX() : Ax0, x1 = Ax1 < 0 ? m_view->getViewWidth() : Ax1;
        for (int y = rowTop(Arow); y < rowTop(Arow) + lh(); ++y)
            for (int x = x0; x < x1; ++x)
                if (pixel(Aimage, x, y) != Aback)
                    result.insert({x, y - rowTop(Arow)});
        return result;
    }
    // The lowest red value in the text area of row Arow.
    int darkest(const QImage& Aimage, int Arow) const {
        // Smoothing mixes the text colour with the background, so single pixels vary, but the
        // darkest one comes close to the pure text colour. Red alone will do, as the colours
        // judged this way are black and grey.
        int result = 255;
        for (int y = rowTop(Arow); y < rowTop(Arow) + lh(); ++y)
            for (int x = textX(); x < m_view->getViewWidth(); ++x)
                result = std::min(result, getRValue(pixel(Aimage, x, y)));
        return result;
    }
    int countColour(const QImage& Aimage, int Arow, TColor Acolor) const {
        // Exact matches count, so smoothed edges are left out; the result shows whether a colour
        // occurs, not how much text there is.
        int count = 0;
        for (int y = rowTop(Arow); y < rowTop(Arow) + lh(); ++y)
            for (int x = textX(); x < m_view->getViewWidth(); ++x)
                count += pixel(Aimage, x, y) == Acolor ? 1 : 0;
        return count;
    }
    void rightClick(QPoint Aat) {
        // The event is delivered directly, not queued. When it opens the menu, the call comes back
        // only after the menu has closed, so whatever is to happen in the menu must be scheduled
        // beforehand.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(Aat), QPointF(m_view->mapToGlobal(Aat)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &event);
    }
    void wheel(int Adelta) {
        // 120 is one notch of the wheel; a positive value scrolls towards the older lines, a
        // negative one towards the newest.
        QWheelEvent event(QPointF(10, 10), QPointF(m_view->mapToGlobal(QPoint(10, 10))), QPoint(),
                          QPoint(0, Adelta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view, &event);
    }
    // Opens the context menu and chooses its entry Aindex (0-based, Agaps gaps above it)
    // from a timer of the menu's own loop; Acheck sees the open menu first. A guard ends a
    // menu the script failed to end.
    void choose(int Aindex, int Agaps, const std::function<void(TMenuPullDownViewOwn&)>& Acheck = {}) {
        bool answered = false;
        QTimer script, guard;
        script.setSingleShot(true);
        guard.setSingleShot(true);
        // The assertion leaves just this lambda, so a missing menu keeps answered false and is
        // reported again after the right click.
        QObject::connect(&script, &QTimer::timeout, [&] {
            TMenuPullDownViewOwn* pulldown = nullptr;
            // The menu is looked for among the form's visible descendants, so the form must be
            // shown before choose is called.
            for (QWidget* child : m_form->findChildren<QWidget*>())
                if (auto* p = dynamic_cast<TMenuPullDownViewOwn*>(child); p && p->isVisible())
                    pulldown = p;
            ASSERT_NE(pulldown, nullptr);
            pulldown->grab();
            if (Acheck)
                Acheck(*pulldown);
            // itemCentre does not count the gaps between groups, so they are added here. In the
            // log's menu a gap follows entries 4 and 6: entries 0 to 4 need 0 gaps, 5 and 6 need
            // 1, and 7 needs 2.
            click(pulldown, uitest::itemCentre(*pulldown, Aindex) + QPoint(0, Agaps * pulldownGap));
            answered = true;
        });
        // Clicks the far corner of the 400 × 400 form, outside the menu, which closes it; without
        // this a failed script would leave the test waiting in the menu's loop.
        QObject::connect(&guard, &QTimer::timeout, [&] { click(m_form.get(), QPoint(399, 399)); });
        // Both timers must run before the right click, since that call blocks in the menu's loop,
        // and that loop is what fires them.
        script.start(0);
        guard.start(10000);
        rightClick(QPoint(20, 20));
        EXPECT_TRUE(answered);
        EXPECT_FALSE(TPopup::isPopup());
    }
    // Goes straight to the log, so it can be called from worker threads too.
    void add(int32_t Aflag, const std::string& Aline) { m_log->addLine(Aflag, Aline); }
};

TEST_F(ProcessLogViewTest, ClassesPaintTheirSymbolColourAndStyle) {
    makeView();
    const std::string text = "HHHH";
    // One line per class in bit order, the plain line first: row 0 has no symbol, and row n from 1
    // to 5 shows the class 1 << (n - 1).
    for (int32_t flag : {0, 1, 2, 4, 8, 16})
        add(flag, text);
    const QImage image = grabbed(*m_view);
    ASSERT_GT(lh(), 4);
    EXPECT_FALSE(barShown());
    EXPECT_EQ(symbolIn(image, 0), schemePanel) << "plain lines have no symbol";
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(symbolIn(image, row), fromQColor(symbolColors[row - 1])) << "row " << row;

    // Row 2, an ordinary message, is the yardstick. All the rows hold the same text, so a
    // difference in ink comes from the font style or the class, not from the words.
    const auto regular = ink(image, 2, schemePanel);
    ASSERT_FALSE(regular.empty());
    EXPECT_EQ(ink(image, 0, schemePanel), regular) << "plain and message lines look alike";
    // Text is smoothed, so its darkest pixel tells its colour: black, or grey for dumps.
    EXPECT_LT(darkest(image, 2), 0x60);
    EXPECT_LT(darkest(image, 0), 0x60);
    // Dark smoothed pixels may miss the grey by a little, so a small range is accepted: close to
    // the grey from below, and clearly lighter than black text.
    EXPECT_GE(darkest(image, 1), getRValue(schemeTextDisabled) - 2) << "dumps are grey";
    EXPECT_LT(darkest(image, 1), getRValue(schemeTextDisabled) + 0x20);
    EXPECT_NE(ink(image, 1, schemePanel), regular) << "dumps are italic";
    EXPECT_GT(ink(image, 5, schemePanel).size(), regular.size()) << "errors are bold";
    EXPECT_EQ(ink(image, 3, schemePanel), regular);
    EXPECT_EQ(ink(image, 4, schemePanel), regular);
}

TEST_F(ProcessLogViewTest, RowUnderTheMouseIsHighlightedWhileThePanelHasTheFocus) {
    makeView();
    for (int32_t flag : {2, 1, 2})
        add(flag, "HHHH");
    int changes = 0;
    m_view->OnChangeActiveLine = [&](QObject* Asender) {
        EXPECT_EQ(Asender, m_view);
        ++changes;
    };
    ASSERT_TRUE(uitest::showActive(*m_form));
    QImage image = grabbed(*m_view);
    const auto regular = ink(image, 0, schemePanel);

    // Row 2 is the third line, so a highlight would make activeline 3; the panel was shown but not
    // yet clicked, so it has no focus.
    mouse(m_view, QEvent::MouseMove, QPoint(50, rowTop(2) + 2), Qt::NoButton);
    EXPECT_EQ(m_view->activeline(), 0) << "no highlight without the focus";

    click(m_view, QPoint(50, rowTop(2) + 2));
    EXPECT_TRUE(m_view->hasFocus());
    EXPECT_EQ(m_view->activeline(), 3);
    // The last pixel line of the same row: a row reaches from its top to top + lh() - 1, and a
    // change is reported only when the line differs.
    mouse(m_view, QEvent::MouseMove, QPoint(50, rowTop(2) + lh() - 1), Qt::NoButton);
    EXPECT_EQ(changes, 1) << "moving within the row changes nothing";
    image = grabbed(*m_view);
    // The last column of the row lies beyond the short text, so it shows the pure background. That
    // it has the highlight colour means the highlight spans the full view width.
    EXPECT_EQ(pixel(image, m_view->getViewWidth() - 1, rowTop(2) + 1), schemeSelectBack);
    EXPECT_EQ(pixel(image, m_view->getViewWidth() - 1, rowTop(0) + 1), schemePanel);
    EXPECT_GT(countColour(image, 2, schemeSelectText), 0);
    EXPECT_GT(ink(image, 2, schemeSelectBack).size(), regular.size()) << "highlighted rows are bold";
    EXPECT_EQ(symbolIn(image, 2), fromQColor(symbolColors[1])) << "the symbol stays";

    // A dump keeps its slant when highlighted: it differs from a highlighted message.
    const auto highlightedMessage = ink(image, 2, schemeSelectBack);
    mouse(m_view, QEvent::MouseMove, QPoint(50, rowTop(1) + 1), Qt::NoButton);
    EXPECT_EQ(m_view->activeline(), 2);
    image = grabbed(*m_view);
    // Both rows are now compared while highlighted, hence both bold, so what still differs is the
    // slant.
    EXPECT_NE(ink(image, 1, schemeSelectBack), highlightedMessage);

    // Below the last row, or over the scroll bar's place, nothing changes.
    mouse(m_view, QEvent::MouseMove, QPoint(50, rowTop(5)), Qt::NoButton);
    // getViewWidth() is the first column to the right of the rows, so this is the nearest point
    // that no longer belongs to a row.
    mouse(m_view, QEvent::MouseMove, QPoint(m_view->getViewWidth(), rowTop(0) + 1), Qt::NoButton);
    EXPECT_EQ(m_view->activeline(), 2);
    EXPECT_EQ(changes, 2);

    uitest::leave(m_view);
    EXPECT_EQ(m_view->activeline(), 0);
    EXPECT_EQ(changes, 2) << "leaving raises no change event";
    image = grabbed(*m_view);
    EXPECT_EQ(pixel(image, m_view->getViewWidth() - 1, rowTop(1) + 1), schemePanel);
}

TEST_F(ProcessLogViewTest, TabCellsFirstLinesAndTheWholeTextOnDoubleClick) {
    makeView();
    // Eight rows, each needed by a comparison below. Rows 2, 3 and 7 supply the lone pieces "a",
    // "b" and "{12", from which the expected ink of the combined rows is put together.
    add(2, "a\t{120}b");
    add(2, "a\tb");
    add(2, "a");
    add(2, "b");
    add(2, "a\nsecond line");
    add(2, "a\t{x}b");
    add(2, "a\t{12");
    add(2, "{12");
    const QImage image = grabbed(*m_view);
    const int x0 = textX();
    auto shifted = [](std::set<std::pair<int, int>> Aink, int Adx) {
        std::set<std::pair<int, int>> result;
        for (auto [x, y] : Aink)
            result.insert({x + Adx, y});
        return result;
    };
    const auto a = ink(image, 2, schemePanel), b = ink(image, 3, schemePanel);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // a at the text start, b 120 pixels to its right, no braces or digits painted.
    std::set<std::pair<int, int>> expected = a;
    // A tab starts a new cell, and {120} sets it 120 pixels from the start of the text, not from
    // the end of "a". The expected row is thus the ink of "a" joined with that of "b" moved by
    // 120.
    expected.merge(shifted(b, 120));
    EXPECT_EQ(ink(image, 0, schemePanel), expected);
    // The stretch between the two letters up to just before b's start at 120 must be bare; painted
    // braces or digits would show up here.
    EXPECT_TRUE(ink(image, 0, schemePanel, x0 + 30, x0 + 119).empty());
    // Without a mark b is drawn over a.
    std::set<std::pair<int, int>> over = a;
    // merge moves the elements out of its source, and b is const and used again, so it is given a
    // copy. Pixels covered by both letters count once, as they do in the painted row.
    over.merge(std::set<std::pair<int, int>>(b));
    EXPECT_EQ(ink(image, 1, schemePanel), over);
    // Only the first line of a text is shown.
    EXPECT_EQ(ink(image, 4, schemePanel), a);
    // A mark that is not a number moves by nothing; a brace that is not closed is text.
    EXPECT_EQ(ink(image, 5, schemePanel), over);
    // Row 6 must look like "a" with "{12" drawn over it from the same start, as the unclosed mark
    // gives no distance and stays visible.
    std::set<std::pair<int, int>> openBrace = a;
    openBrace.merge(ink(image, 7, schemePanel));
    EXPECT_EQ(ink(image, 6, schemePanel), openBrace);

    ASSERT_TRUE(uitest::showActive(*m_form));
    click(m_view, QPoint(50, rowTop(4) + 2));
    ASSERT_EQ(m_view->activeline(), 5);
    mouse(m_view, QEvent::MouseButtonDblClick, QPoint(50, rowTop(4) + 2), Qt::LeftButton);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1u);
    EXPECT_EQ(m_dialogs.m_shown[0].message, "a\nsecond line");
    EXPECT_EQ(m_dialogs.m_shown[0].kind, 2);

    // A highlighted line that is gone shows nothing.
    m_log->clear();
    mouse(m_view, QEvent::MouseButtonDblClick, QPoint(50, 2), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.m_shown.size(), 1u);
}

TEST_F(ProcessLogViewTest, FilterComesFromTheSettings) {
    struct Case {
        const char* stored; // null: no value
        int32_t flags;
    };
    // The case without a value must come first, because the store lives through the whole loop and
    // keeps what a later case wrote. Text that is not a number gives 0, which leaves plain lines
    // only.
    for (const Case& c : {Case{nullptr, 31}, Case{"5", 5}, Case{"8", 8}, Case{"abc", 0}}) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored)
            storeFlags(c.stored);
        makeView();
        EXPECT_EQ(m_view->flags(), c.flags);
        for (int32_t flag : {0, 1, 2, 4, 8, 16})
            add(flag, "x");
        const QImage image = grabbed(*m_view);
        // The shown rows, by their symbols, then background below.
        std::vector<TColor> expected{schemePanel};
        // Builds the rows that should remain, in the order they were added. For 5, which is 1 + 4,
        // these are the plain line, class 1 and class 4, so row 3 must be empty.
        for (int32_t bit = 0; bit < 5; ++bit)
            if (c.flags & (1 << bit))
                expected.push_back(fromQColor(symbolColors[bit]));
        for (size_t row = 0; row < expected.size(); ++row)
            EXPECT_EQ(symbolIn(image, static_cast<int>(row)), expected[row]) << "row " << row;
        EXPECT_EQ(pixel(image, textX() + 2, rowTop(static_cast<int>(expected.size())) + 2), schemePanel);
    }
}

TEST_F(ProcessLogViewTest, PopupTogglesTheFilterAndKeepsItInTheSettings) {
    storeFlags("8");
    makeView();
    m_form->show();
    add(8, "warning");
    add(16, "error");
    // Entry 4 toggles the errors: the stored 8 has no bit 16, so the filter becomes 8 + 16 = 24.
    // The check runs while the menu is open and still shows the state before the click.
    choose(4, 0, [](TMenuPullDownViewOwn& Amenu) {
        const TMenuBarViewEntry* menu = Amenu.menu();
        ASSERT_EQ(menu->childcount(), 8);
        const std::vector<std::string> texts{"IDS_app_popup_log_infos",  "IDS_app_popup_log_messages",
                                             "IDS_app_popup_log_hints",  "IDS_app_popup_log_warnings",
                                             "IDS_app_popup_log_errors", "IDS_app_popup_log_clear",
                                             "IDS_app_popup_log_save",   "IDS_app_popup_cancel"};
        // The commands are the entry's index plus 1, except for cancel, which is 0 although it
        // stands last.
        const std::vector<int32_t> commands{1, 2, 3, 4, 5, 6, 7, 0};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(menu->getChild(i)->text, texts[i]);
            EXPECT_EQ(menu->getChild(i)->command(), commands[i]);
            EXPECT_EQ(menu->getChild(i)->down, i == 3) << "only the warnings are checked";
        }
        EXPECT_TRUE(menu->getChild(4)->spaceafter);
        EXPECT_TRUE(menu->getChild(6)->spaceafter);
        EXPECT_EQ(menu->getChild(6)->imageindex, 4);
        EXPECT_EQ(menu->getChild(7)->imageindex, 40);
    });
    EXPECT_EQ(m_view->flags(), 24);
    std::string stored;
    EXPECT_TRUE(m_store.readString("Software\\Q+T", "progresslogflags", stored));
    EXPECT_EQ(stored, "24");
    QImage image = grabbed(*m_view);
    // The warning is in row 0 and the error, hidden until now, appears in row 1. Once the warnings
    // are switched off below, the error moves up to row 0.
    EXPECT_EQ(symbolIn(image, 1), fromQColor(symbolColors[4]));

    choose(3, 0); // warnings off
    EXPECT_EQ(m_view->flags(), 16);
    EXPECT_TRUE(m_store.readString("Software\\Q+T", "progresslogflags", stored));
    EXPECT_EQ(stored, "16");
    image = grabbed(*m_view);
    EXPECT_EQ(symbolIn(image, 0), fromQColor(symbolColors[4]));

    choose(7, 2); // cancel changes nothing
    EXPECT_EQ(m_view->flags(), 16);
    EXPECT_EQ(m_log->lines().maxind(), 2);

    // The next panel starts with the kept filter.
    TProcessLogDBView another(nullptr);
    EXPECT_EQ(another.flags(), 16);
}

TEST_F(ProcessLogViewTest, PopupClearsTheLog) {
    makeView();
    m_form->show();
    for (int i = 0; i < 5; ++i)
        add(2, "HHHH");
    // Highlights a line first, so that the test also shows the clearing drop a highlight whose
    // line no longer exists.
    m_view->setActiveline(3);
    choose(5, 1);
    EXPECT_EQ(m_log->lines().maxind(), 0);
    EXPECT_EQ(m_view->activeline(), 0);
    const QImage image = grabbed(*m_view);
    // Starts at column 0 instead of the text, so a left-over symbol would be found as well.
    EXPECT_TRUE(ink(image, 0, schemePanel, 0, m_view->width()).empty());
    EXPECT_FALSE(barShown());
}

TEST_F(ProcessLogViewTest, PopupSavesTheLogAsUtf8WithMarkAndCrLf) {
    makeView();
    m_form->show();
    add(0, "plain");
    add(8, "Wärme\tüber {120}");
    add(16, "two\nlines");
    m_files.m_file = m_dir.file("saved.txt");
    choose(6, 1);
    EXPECT_TRUE(m_files.m_request.save);
    EXPECT_EQ(m_files.m_request.fileName, "log.txt");
    EXPECT_EQ(m_files.m_request.defaultExt, "txt");
    EXPECT_TRUE(m_dialogs.m_shown.empty()) << "a new file needs no question";
    // Python decodes the file on its own terms, so the writer is not checked by its own code. The
    // first 3 bytes are the UTF-8 mark, and splitting at CR LF leaves a line feed inside an entry
    // alone.
    const std::string judged = test::runPython(R"(
import codecs, json, sys
data = open(sys.argv[1], 'rb').read()
print(json.dumps({'bom': data.startswith(codecs.BOM_UTF8),
                  'lines': data[3:].decode('utf-8').split('\r\n')}))
)",
                                               {m_files.m_file});
    EXPECT_EQ(judged, "{\"bom\": true, \"lines\": [\"plain\", \"W\\u00e4rme\\t\\u00fcber {120}\", "
                      "\"two\\nlines\", \"\"]}\n");

    // An existing file: No leaves it, Yes replaces it.
    const std::string before = test::readFile(m_files.m_file);
    add(2, "more");
    m_dialogs.m_answer = mrNo;
    choose(6, 1);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1u);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, 5);
    EXPECT_EQ(test::readFile(m_files.m_file), before);
    m_dialogs.m_answer = mrYes;
    choose(6, 1);
    // The whole log is written again, so the file is the earlier contents plus the new line; a
    // mark repeated in the middle or lines added twice would break the equality.
    EXPECT_EQ(test::readFile(m_files.m_file), before + "more\r\n");

    // Cancelling the dialog writes nothing.
    m_files.m_file.clear();
    m_dialogs.m_shown.clear();
    choose(6, 1);
    EXPECT_TRUE(m_dialogs.m_shown.empty());
}

TEST_F(ProcessLogViewTest, SaveThatDoesNotReachTheDiskIsReportedAndKeepsTheOldFile) {
    makeView();
    m_form->show();
    // Far more than 64 bytes in total, so the limit below is reached whether the text is written
    // in one piece or in many.
    for (int i = 0; i < 200; ++i)
        add(2, "a line long enough to need more than the few bytes the limit allows " + std::to_string(i));
    m_files.m_file = m_dir.write("kept.txt", "old contents\r\n");
    {
        // The limit holds for the block only and must be lifted before the results are read; it
        // covers the save, including the answers to its dialogs.
        test::TFileSizeLimit limit(64);
        choose(6, 1);
    }
    ASSERT_EQ(m_dialogs.m_shown.size(), 2u) << "the overwrite question and the failure";
    // The first dialog is the overwrite question, answered Yes by default, so the save really was
    // attempted; the second reports that it failed.
    EXPECT_EQ(m_dialogs.m_shown[1].kind, 1);
    EXPECT_EQ(test::readFile(m_files.m_file), "old contents\r\n");
}

TEST_F(ProcessLogViewTest, NewestLineFollowsUntilThePanelHasTheFocus) {
    makeView(100);
    ASSERT_TRUE(uitest::showActive(*m_form));
    for (int i = 1; i <= 50; ++i)
        add(2, "line " + std::to_string(i));
    grabbed(*m_view);
    // The highest position is the height of all the lines less the height of the panel. With a
    // line height of 16 that is 800 - 100 = 700.
    const int32_t last = 50 * lh() - 100;
    EXPECT_TRUE(barShown());
    EXPECT_EQ(position(), last);

    click(m_view, QPoint(20, 20));
    ASSERT_TRUE(m_view->hasFocus());
    // Three notches upwards move the view by 120 pixels, 40 for each notch.
    wheel(120 * 3);
    const int32_t read = position();
    EXPECT_EQ(read, last - 120);
    add(2, "line 51");
    grabbed(*m_view);
    EXPECT_EQ(position(), read) << "the user's place is kept while the panel has the focus";

    m_view->clearFocus();
    add(2, "line 52");
    grabbed(*m_view);
    EXPECT_EQ(position(), 52 * lh() - 100);
}

TEST_F(ProcessLogViewTest, WheelStopsAtTheLastPage) {
    makeView(100);
    for (int i = 1; i <= 30; ++i)
        add(2, "line " + std::to_string(i));
    // Painting first carries out the pending move to the newest line, so it cannot come later and
    // mix with the scrolling below.
    grabbed(*m_view);
    m_view->scrollbar()->setPosition(0, true);
    // A hundred notches of 40 pixels ask for 4000, much more than 30 lines take, so the position
    // has to be held at the last page; the same count upwards then has to stop at 0.
    for (int i = 0; i < 100; ++i)
        wheel(-120);
    EXPECT_EQ(position(), 30 * lh() - 100);
    const QImage image = grabbed(*m_view);
    // The newest line ends at the panel's bottom edge.
    EXPECT_FALSE(ink(image, bottomRow(), schemePanel).empty());
    for (int i = 0; i < 100; ++i)
        wheel(120);
    EXPECT_EQ(position(), 0);
    // Over the scroll bar the wheel scrolls the same.
    QWheelEvent event(QPointF(2, 2), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent to the scroll bar, not to the panel: the position moves from 0 by the same 40 pixels as
    // one notch over the rows.
    QApplication::sendEvent(m_view->scrollbar(), &event);
    EXPECT_EQ(position(), 40);
}

TEST_F(ProcessLogViewTest, FilteredViewScrollsOverTheShownLinesOnly) {
    makeView(100);
    m_view->setFilter(8);
    for (int i = 1; i <= 100; ++i)
        add(i % 10 == 0 ? 8 : 2, "line " + std::to_string(i));
    const QImage image = grabbed(*m_view);
    // Ten of the 100 lines are warnings, so the range is 10 rows high. max() is the full height of
    // the shown lines; the position itself stops a panel height earlier.
    EXPECT_EQ(m_view->scrollbar()->max(), 10 * lh());
    EXPECT_EQ(position(), 10 * lh() - 100);
    // The bottom row is the newest warning.
    const int bottom = bottomRow();
    EXPECT_EQ(symbolIn(image, bottom), fromQColor(symbolColors[3]));
    ASSERT_TRUE(uitest::showActive(*m_form));
    click(m_view, QPoint(50, rowTop(bottom) + 2));
    // The highlight names the line in the log, 100, not the tenth shown row, so the panel has to
    // count the hidden lines between the rows.
    EXPECT_EQ(m_view->activeline(), 100);

    // Filtering scrolls to the top.
    m_view->setFilter(31);
    grabbed(*m_view);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(m_view->scrollbar()->max(), 100 * lh());
}

// Counts what the panel paints.
class TPaintCounter : public QObject {
public:
    int m_paints = 0;
    bool eventFilter(QObject*, QEvent* Aevent) override {
        // Only watches: the false returned afterwards lets the event go on to the panel, which
        // paints as usual.
        m_paints += Aevent->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(ProcessLogViewTest, InhibitedPanelNeitherRepaintsNorScrolls) {
    makeView(100);
    ASSERT_TRUE(uitest::showActive(*m_form));
    for (int i = 1; i <= 20; ++i)
        add(2, "line");
    // Lets the painting already pending happen before the counter is installed; otherwise it would
    // be counted as a repaint during the inhibition.
    QApplication::processEvents();
    const int32_t before = position();
    EXPECT_EQ(before, 20 * lh() - 100);
    TPaintCounter counter;
    m_view->installEventFilter(&counter);

    // The calls are counted, not switched: two on and one off leave 1, so the panel stays
    // inhibited until the second release.
    m_log->setInhibitUpdate(true);
    m_log->setInhibitUpdate(true);
    m_log->setInhibitUpdate(false);
    EXPECT_EQ(m_view->inhibitupdate(), 1);
    for (int i = 0; i < 10; ++i)
        add(2, "more");
    QApplication::processEvents();
    EXPECT_EQ(counter.m_paints, 0);
    EXPECT_EQ(position(), before);

    m_log->setInhibitUpdate(false);
    EXPECT_EQ(m_view->inhibitupdate(), 0);
    QApplication::processEvents();
    EXPECT_GT(counter.m_paints, 0);
    // The release catches up with all that was held back: the 20 lines from before and the 10
    // added meanwhile.
    EXPECT_EQ(position(), 30 * lh() - 100);
    m_view->removeEventFilter(&counter);
}

TEST_F(ProcessLogViewTest, SpacingFollowsTheResolution) {
    makeView();
    add(2, "x");
    struct Case {
        int32_t m, d;
        bool dpi;
        int32_t space;
    };
    // Each case starts from the spacing the one before it left: 4 stays without a resolution
    // change, then 4 × 120 / 96 = 5, 5 × 96 / 120 = 4, 4 × 144 / 96 = 6 and 6 × 7 / 6 = 7.
    for (const Case& c : {Case{120, 96, false, 4}, Case{120, 96, true, 5}, Case{96, 120, true, 4},
                          Case{144, 96, true, 6}, Case{7, 6, true, 7}}) {
        m_view->changeScale(c.m, c.d, c.dpi);
        EXPECT_EQ(m_view->space(), c.space) << c.m << "/" << c.d;
    }
    const QImage image = grabbed(*m_view);
    // The symbol now starts at column 7. Its second pixel is still in the masked margin, where the
    // panel shows through, and its fourth is in the coloured square, so the new spacing is used in
    // the painting too.
    EXPECT_EQ(pixel(image, 7 + 1, lh() / 2), schemePanel);
    EXPECT_EQ(pixel(image, 7 + 3, lh() / 2), fromQColor(symbolColors[1]));
}

TEST_F(ProcessLogViewTest, UpdatesFromOtherThreadsReachThePanelThroughItsOwnThread) {
    makeView(100);
    grabbed(*m_view);
    // Joined at once, so the line is in the log before the next ones are added, while the worker's
    // update still waits for the event loop.
    std::thread([&] { add(2, "from a worker"); }).join();
    for (int i = 0; i < 30; ++i)
        add(2, "line");
    grabbed(*m_view);
    // Counts all 31 lines: the updates made on the panel's own thread act directly and show the
    // worker's line along with the others.
    EXPECT_EQ(position(), 31 * lh() - 100);
    std::thread([&] {
        for (int i = 0; i < 30; ++i)
            add(2, "from a worker");
    }).join();
    // Painting alone does not run the waiting update, so the view stays at the end of the first 31
    // lines although the log already holds 61.
    grabbed(*m_view);
    EXPECT_EQ(position(), 31 * lh() - 100) << "nothing happens before the panel's thread runs";
    QApplication::processEvents();
    grabbed(*m_view);
    EXPECT_EQ(position(), 61 * lh() - 100);
}

TEST_F(ProcessLogViewTest, FourThreadsAddLinesWhileThePanelPaints) {
    makeView(100);
    m_form->show();
    constexpr int threads = 4, perThread = 400;
    std::atomic<int> running{threads};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                add(1 << (i % 5), "thread " + std::to_string(t) + " line " + std::to_string(i));
                // Each thread switches the inhibition on at 0, 100, 200 and 300 and off at 50,
                // 150, 250 and 350. The calls pair up within a thread, on before off, so the
                // shared counter is back at 0 at the end.
                if (i % 50 == 0)
                    m_log->setInhibitUpdate(i % 100 == 0);
            }
            // Comes after the thread's last line, so the loop below keeps painting as long as
            // lines are still being added.
            --running;
        });
    int paints = 0;
    while (running > 0) {
        grabbed(*m_view);
        QApplication::processEvents();
        ++paints;
    }
    for (std::thread& worker : workers)
        worker.join();
    // Runs the last update handed over by a worker, which may have arrived after the final round
    // of the loop.
    QApplication::processEvents();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(m_view->inhibitupdate(), 0);
    EXPECT_EQ(m_log->lines().maxind(), threads * perThread);
    for (int32_t flag : {1, 2, 4, 8, 16})
        EXPECT_EQ(m_log->getCount(flag), threads * perThread / 5);
    const QImage image = grabbed(*m_view);
    EXPECT_EQ(position(), threads * perThread * lh() - 100);
    // The threads may finish in any order, but the newest line is the last one of some thread. Its
    // i is 399, and 399 % 5 = 4 selects the colour of the errors.
    EXPECT_EQ(symbolIn(image, bottomRow()), fromQColor(symbolColors[(perThread - 1) % 5]));
}

TEST_F(ProcessLogViewTest, WithoutALogThePanelIsEmptyAndHasNoMenu) {
    // Set up by hand, because makeView would bind a log.
    m_form = std::make_unique<TForm_>(nullptr);
    m_view = new TProcessLogDBView(m_form.get());
    m_view->setGeometry(0, 0, 200, 100);
    m_form->show();
    const QImage image = grabbed(*m_view);
    EXPECT_EQ(pixel(image, 100, 50), schemePanel);
    EXPECT_FALSE(barShown());
    // A menu that opened after all is ended by a click elsewhere.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { click(m_form.get(), QPoint(199, 199)); });
    guard.start(2000);
    bool opened = false;
    QTimer probe;
    probe.setSingleShot(true);
    // Fires inside the menu's loop if one opens, otherwise in processEvents after the right click,
    // where it finds no menu; opened tells the two apart.
    QObject::connect(&probe, &QTimer::timeout, [&] { opened = TPopup::isPopup(); });
    probe.start(0);
    rightClick(QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(TPopup::isPopup());
    // With no log there is no line to show and nothing to update, so both calls must pass without
    // a dialog or a crash.
    mouse(m_view, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton);
    m_view->updateview();
    EXPECT_TRUE(m_dialogs.m_shown.empty());
}

} // namespace
} // namespace vx
