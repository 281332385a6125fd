/*
 * Tests the file name field with its text set by the program, typed key by key and filled from
 * dialogs. File and folder dialogs are answered by a scripted service, and the fixture counts the
 * OnChange and OnChoice calls. Tests that look at positions or colours grab the control first,
 * because its edit and buttons are placed while it paints. The last test puts the control into a
 * grid layout, where its size hints decide how much room it gets.
 */
#include "ui/paramview/UFileNameControl.h"

#include "core/UStrUtils.h"
#include "ui/UButtonBarOwn.h"
#include "ui/paramview/UEditorForm.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace vx {
namespace {

using uitest::grabbed;
using uitest::pixel;

class TScriptedFiles final : public TCommonDialogServiceInterface {
public:
    // The result handed out by the next file dialog. Both dialogs return true, as if the user had
    // confirmed, so a test sets the files or the folder before it clicks browse.
    std::vector<std::string> files;
    std::string folder;
    std::vector<std::string> filters;
    bool fileDialog(QWidget*, const TFileDialogRequest& Arequest, std::vector<std::string>& Afiles) override {
        filters.push_back(Arequest.filter);
        Afiles = files;
        return true;
    }
    bool folderDialog(QWidget*, const std::string&, std::string& Afolder) override {
        Afolder = folder;
        return true;
    }
    bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
};

class FileNameControlTest : public ::testing::Test {
protected:
    QWidget m_window;
    // Owned by m_window as its parent, so no test deletes it.
    TFileNameControl* m_control = new TFileNameControl(&m_window);
    TScriptedFiles m_dialogs;
    uitest::TScopedCommonDialogService m_installed{&m_dialogs};
    int m_changes = 0;
    int m_choices = 0;

    void SetUp() override {
        m_window.resize(400, 100);
        m_control->setGeometry(0, 0, 300, 50);
        m_control->OnChange = [this](QObject*) { ++m_changes; };
        m_control->OnChoice = [this](QObject*) { ++m_choices; };
        m_window.show();
    }
    // Sets the text the way a program does: the edit counts as unmodified and the correction
    // happens within setText. The result is thus the text after the correction, unlike with real
    // key presses.
    std::string typed(const std::string& Aname) {
        m_control->efile()->setText(QString::fromStdString(Aname));
        return m_control->getFileNames();
    }
};

TEST_F(FileNameControlTest, TypedNamesTakeTheFiltersExtension) {
    struct Case {
        const char* filter;
        const char* name;
        const char* result;
    };
    // "list.CSV" fits "*.csv" because case is ignored, and it keeps its own spelling. "a.xyz" fits
    // nothing and takes the first pattern's extension. "c.dat" stays, as a wildcard counts
    // wherever it stands in the list. Of a dialog filter only the patterns of the first pair are
    // used, so "plain" becomes "plain.txt" although "*.*" follows later.
    const Case cases[] = {
        {"*.txt;*.csv", "name", "name.txt"},
        {"*.txt;*.csv", "list.CSV", "list.CSV"},
        {"*.txt;*.csv", "a.xyz", "a.txt"},
        {"*", "a.xyz", "a.xyz"},
        {"Texts|*.txt;*.csv|All|*.*", "plain", "plain.txt"},
        {"Texts|*.txt;*.csv", "b.csv", "b.csv"},
        {"All files|*.*", "any.xyz", "any.xyz"},
        {"*.*", "noext", "noext"},
        {"*.txt;*.*", "c.dat", "c.dat"},
    };
    for (const Case& c : cases) {
        m_control->SetFileFilterStr(c.filter);
        EXPECT_EQ(typed(c.name), c.result) << c.filter << " / " << c.name;
    }
    // Switched off, the field accepts a name that the filter would otherwise turn into "free.txt".
    m_control->changeFileExtander = false;
    m_control->SetFileFilterStr("*.txt");
    EXPECT_EQ(typed("free.xyz"), "free.xyz");
    m_control->changeFileExtander = true;
    // The filter is still "*.txt" here; the type alone keeps the folder name as it is.
    m_control->Settyp(fncTypFilePath);
    EXPECT_EQ(typed("folder"), "folder") << "folders get no extension";
}

// Typed key by key, a name keeps every key while it is typed and takes the filter's extension
// and its relative form when the typing ends (Return or the focus leaving the field).
TEST_F(FileNameControlTest, NamesTypedKeyByKeyKeepEveryKeyUntilTheTypingEnds) {
    // Ends with a separator, so a relative path can be appended directly.
    const std::string cwd = includeBackslash(getCurrentFolder());
    struct Case {
        std::string typed;
        std::string result;
        bool byFocus;
    };
    const Case cases[] = {
        {"name", "name.txt", false},
        {"plan.shp", "plan.shp", false},
        {"plan.xyz", "plan.txt", true},
        {cwd + "sub/area.shp", "sub/area.shp", true},
    };
    m_control->SetFileFilterStr("*.txt;*.shp");
    // A second field to take the focus, for the cases in which typing ends by leaving the control.
    auto* other = new QLineEdit(&m_window);
    other->show();
    // Focus changes arrive only in an active window; without one the byFocus cases would prove
    // nothing.
    ASSERT_TRUE(uitest::showActive(m_window));
    for (const Case& c : cases) {
        m_control->efile()->setFocus();
        // The first key then replaces the previous name in a single change, which keeps the count
        // equal to the number of keys.
        m_control->efile()->selectAll();
        m_changes = 0;
        QTest::keyClicks(m_control->efile(), QString::fromStdString(c.typed));
        EXPECT_EQ(m_control->getFileNames(), c.typed) << "while typed";
        EXPECT_EQ(m_changes, int(c.typed.size())) << "each key is a change";
        // Return and the loss of focus both make the edit emit editingFinished, the signal on
        // which the control corrects a typed name.
        if (c.byFocus)
            other->setFocus();
        else
            QTest::keyClick(m_control->efile(), Qt::Key_Return);
        // The last case already has an allowed extension, yet its text changes: an accepted name
        // is written back in its relative form.
        EXPECT_EQ(m_control->getFileNames(), c.result) << c.typed;
    }
}

TEST_F(FileNameControlTest, AbsoluteNamesBecomeRelativeAndListsFollowTheQuotes) {
    m_control->SetFileFilterStr("*.txt");
    EXPECT_EQ(typed(includeBackslash(getCurrentFolder()) + "sub/in.txt"), "sub/in.txt");
    // This type is exempt from the extension check, which would otherwise cut the list down to its
    // first name.
    m_control->Settyp(fncTypFileFiles);
    // Splits into four parts: the quoted name, whose inner ";" doesn't separate, " c.txt", a blank
    // part and an empty one. The last two are dropped from the list.
    typed("\"a;b.txt\"; c.txt;  ;");
    EXPECT_EQ(m_control->getFileNamesList(), (std::vector<std::string>{"a;b.txt", "c.txt"}));
    EXPECT_EQ(m_control->getName(1), "c.txt");
    // An index past the end gives an empty name and no error.
    EXPECT_EQ(m_control->getName(7), "");
}

TEST_F(FileNameControlTest, BrowseStoresRelativeNamesAndFolders) {
    const std::string cwd = includeBackslash(getCurrentFolder());
    m_control->Settyp(fncTypFile);
    m_control->SetFileFilterStr("Texts|*.txt");
    m_dialogs.files = {cwd + "d/one.txt"};
    // Command 1 is the browse button; the type set before decides which dialog it opens.
    m_control->buttonClick(1);
    EXPECT_EQ(m_control->FileName(), "d/one.txt");
    EXPECT_EQ(m_choices, 1);
    m_control->Settyp(fncTypFileFiles);
    m_dialogs.files = {cwd + "d/one.txt", cwd + "two.txt"};
    m_control->buttonClick(1);
    // The names are joined with "; " in the order of the dialog, each made relative on its own.
    EXPECT_EQ(m_control->getFileNames(), "d/one.txt; two.txt");
    EXPECT_EQ(m_choices, 2);
    m_control->Settyp(fncTypFilePath);
    // Given without a trailing separator, which the control adds: the field shows "data/".
    m_dialogs.folder = cwd + "data";
    m_control->buttonClick(1);
    EXPECT_EQ(m_control->getFileNames(), "data/");
    EXPECT_EQ(m_choices, 2) << "a folder raises no choice";
}

TEST_F(FileNameControlTest, ShowButtonFollowsTheFileAndOpensTheEditor) {
    test::TTempDir dir;
    const std::string file = dir.write("shown.txt", "line one\nline two\n");
    auto* show = m_control->buttons()->buttons().getButtonCmd(2);
    // The control starts as fncTypFileShow, so its show button is visible and gets its state on
    // every text change.
    m_control->SetFileName(dir.file("missing.txt"));
    EXPECT_FALSE(show->enable);
    m_control->SetFileName(file);
    EXPECT_TRUE(show->enable);
    // Setting the two names above has already raised OnChange, so only the difference from here on
    // counts.
    const int changes = m_changes;
    uitest::answerModal<TEditorForm>(
        [](TEditorForm& Aeditor) {
            // The line end that closes the file does not appear as an empty third line.
            EXPECT_EQ(Aeditor.MText()->toPlainText().toStdString(), "line one\nline two");
            // Comes from showreadonly, which is true by default.
            EXPECT_TRUE(Aeditor.MText()->isReadOnly());
            Aeditor.done(2);
        },
        [&] { m_control->buttonClick(2); });
    EXPECT_EQ(m_changes, changes) << "nothing saved, no change";
    m_control->Settyp(fncTypFile);
    EXPECT_FALSE(show->visible);
}

TEST_F(FileNameControlTest, CaptionPushesTheFieldDownAndIsBlack) {
    // This paint puts the edit at the top, as there is no caption yet; before it the edit has no
    // final place.
    grabbed(*m_control);
    EXPECT_EQ(m_control->efile()->y(), 0);
    m_control->Setdark(true);
    // Caption is a plain field and assigning it repaints nothing, so the grab below has to do it
    // before the row moves down.
    m_control->Caption = "File";
    const QImage image = grabbed(*m_control);
    EXPECT_GE(m_control->efile()->y(), QFontMetrics(m_control->font()).height() + 4);
    EXPECT_EQ(m_control->efile()->width(), m_control->buttons()->x() - 2);
    // The dark panel is light grey in the light scheme: the caption's darkest pixels are black.
    int black = 0;
    // Looks just at the strip above the edit, at its left end where the caption starts, so that
    // text or buttons in the row can't add black pixels.
    for (int y = 0; y < m_control->efile()->y(); ++y)
        for (int x = 0; x < 40; ++x)
            black += pixel(image, x, y) == clBlack ? 1 : 0;
    EXPECT_GT(black, 0);
    // Disables the control and grabs it again in one step; the same strip must now hold no black
    // at all.
    const QImage disabledImage = [&] {
        m_control->setEnabled(false);
        return grabbed(*m_control);
    }();
    int blackDisabled = 0;
    for (int y = 0; y < m_control->efile()->y(); ++y)
        for (int x = 0; x < 40; ++x)
            blackDisabled += pixel(disabledImage, x, y) == clBlack ? 1 : 0;
    EXPECT_EQ(blackDisabled, 0) << "a disabled caption is grey";
    // Only the control was disabled; its edit has to follow.
    EXPECT_FALSE(m_control->efile()->isEnabled());
}

// A dialog lays the control out by its size hint: with and without a caption it is as high as
// the caption and a row, and its edit and browse button show there, so the user can type a name
// and reach the file dialog.
TEST(FileNameControlLayout, ADialogsLayoutGivesTheControlItsCaptionAndRow) {
    for (const char* caption : {"", "Files"}) {
        SCOPED_TRACE(*caption ? "caption" : "no caption");
        QWidget dialog;
        auto* grid = new QGridLayout(&dialog);
        auto* control = new TFileNameControl(&dialog);
        control->Caption = caption;
        // An ordinary field in the row above, so the control has to share the layout's height with
        // a neighbour.
        grid->addWidget(new QLineEdit(&dialog), 0, 0);
        grid->addWidget(control, 1, 0);
        dialog.show();
        // The layout sizes the control, but the edit and the bar take their places only when it
        // paints.
        grabbed(dialog);
        const int captionHeight = *caption ? QFontMetrics(control->font()).height() + 4 : 0;
        EXPECT_GE(control->height(), captionHeight + control->efile()->height());
        // A squeezed row could still meet the position checks, so the edit, and further down the
        // bar, must also have a usable height.
        EXPECT_GT(control->efile()->height(), 10);
        EXPECT_GE(control->efile()->y(), captionHeight);
        // In Qt bottom() is y + height - 1, so a child that just fits ends at height() - 1; the
        // same holds for right() and the width.
        EXPECT_LE(control->efile()->geometry().bottom(), control->height() - 1);
        EXPECT_GT(control->buttons()->height(), 10);
        EXPECT_LE(control->buttons()->geometry().right(), control->width() - 1);
        EXPECT_LE(control->buttons()->geometry().bottom(), control->height() - 1);
    }
}

} // namespace
} // namespace vx
