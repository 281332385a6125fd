/*
 * Tests how the text editor form reads, edits and saves files, and the readEditorText function
 * that splits bytes into lines. The form tests mostly call the editor's methods directly, without
 * showing it. Where a modal form has to open, answerModal gets two functions: one that opens the
 * form and one that fills it in and closes it. Message boxes go to a scripted service that the
 * fixture installs, so a test picks the answer beforehand and afterwards checks how many questions
 * came up.
 */
#include "ui/paramview/UEditorForm.h"

#include "core/UEncodingEncoder.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/paramview/UParamViewOwn.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace vx {
namespace {

// Answers every question with one result and counts them.
class TScriptedQuestions final : public TDialogServiceInterface {
public:
    // Read at the moment of each question, so a test can change it between two actions.
    int32_t answer = mrYes;
    std::vector<std::string> asked;
    int32_t showMessageDialog(QWidget*, const std::string& Amessage, int32_t, int32_t) override {
        asked.push_back(Amessage);
        return answer;
    }
    bool inputQueryDialog(QWidget*, const std::string&, const std::string&, std::string&) override {
        return false;
    }
};

TEST(EditorText, LineEndsAndEmptyLinesAreKept) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A final line end closes the last line and opens no further one: "\n" gives one empty line,
    // an empty file gives none. The UCS-2 bytes are passed with their length, 10, because they
    // contain zeros that would end a plain C string. Their literal is split after \xFE, as the "a"
    // behind it would otherwise be taken as one more hex digit.
    const Case cases[] = {
        {"CR LF", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"LF with empty lines", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"bare CR keeps the text after it", "a\rb\rc", {"a", "b", "c"}},
        {"no final line end", "x\ny", {"x", "y"}},
        {"empty file", "", {}},
        {"only a line end", "\n", {""}},
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA4\r\n", {"\xC3\xA4"}},
        {"UCS-2 mark",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0\xE4\0",
                     10),
         {"a", "\xC3\xA4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // UTF-8 is requested for every case, the UCS-2 one included: there the mark at the start
        // of the bytes decides instead.
        const TEditorText text = readEditorText(c.bytes, DECODING_UTF8);
        EXPECT_EQ(text.lines, c.lines);
    }
}

class EditorFormTest : public ::testing::Test {
protected:
    test::TTempDir m_dir;
    TScriptedQuestions m_questions;
    // Declared after m_questions, as it holds a pointer to it: members are destroyed in reverse
    // order, so the service is uninstalled before the object answering for it is gone.
    uitest::TScopedDialogService m_installed{&m_questions};
};

TEST_F(EditorFormTest, ShowingAndSavingChangesNoByte) {
    // Each text has a different line end, encoding mark or ending, which a save could easily level
    // out. The wide text needs its length: 2 bytes of mark and 6 characters of 2 bytes make 14.
    const std::string fixtures[] = {
        "first\r\n\r\nthird\r\n",
        "unix\n\nwith gaps\n\n",
        "old mac\rlines\r",
        "no end\nat last",
        "\xEF\xBB\xBFmarked \xE2\x82\xAC\r\n",
        std::string("\xFF\xFE"
                    "w\0i\0d\0e\0\r\0\n\0",
                    14),
        "",
    };
    int n = 0;
    for (const std::string& bytes : fixtures) {
        // Printed as hex, since marks, zeros and line ends would be unreadable in a failure
        // message.
        SCOPED_TRACE(test::hex(bytes));
        const std::string file = m_dir.write("f" + std::to_string(n++) + ".txt", bytes);
        TEditorForm editor(nullptr);
        ASSERT_TRUE(editor.loadFile(file));
        ASSERT_TRUE(editor.saveFile(file));
        EXPECT_EQ(test::readFile(file), bytes);
        EXPECT_TRUE(editor.saved());
    }
}

TEST_F(EditorFormTest, EditedLinesAreSavedWithTheFilesLineEnd) {
    const std::string file = m_dir.write("e.txt", "one\ntwo\n");
    TEditorForm editor(nullptr);
    ASSERT_TRUE(editor.loadFile(file));
    // The new line carries no line end of its own; the save must give it the LF found when the
    // file was loaded.
    editor.MText()->appendPlainText("three");
    ASSERT_TRUE(editor.saveFile(file));
    EXPECT_EQ(test::readFile(file), "one\ntwo\nthree\n");
    // A second reader confirms the bytes. With newline='' Python leaves line ends untranslated, so
    // a CR would show up in the list, and the empty last item proves that "three" ends with a line
    // end.
    const std::string python =
        test::runPython("import sys\nprint(open(sys.argv[1], newline='').read().split('\\n'))\n", {file});
    EXPECT_EQ(python, "['one', 'two', 'three', '']\n");
}

TEST_F(EditorFormTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    const std::string file = m_dir.write("big.txt", "old\n");
    TEditorForm editor(nullptr);
    ASSERT_TRUE(editor.loadFile(file));
    // At 200000 characters the text is far above the 4096 byte limit set below, so the write has
    // to fail part of the way.
    editor.MText()->setPlainText(QString(200000, 'x'));
    bool ok = true;
    {
        // The limit is confined to this block, so that it is lifted before the checks run.
        test::TFileSizeLimit limit(4096);
        ok = editor.saveFile(file);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(editor.saved());
    // The old content must survive whole, neither cut short nor mixed with the new text.
    EXPECT_EQ(test::readFile(file), "old\n");
    EXPECT_EQ(m_questions.asked.size(), 1u) << "the failure is reported";
}

TEST_F(EditorFormTest, ReadOnlyAndScriptModesShowTheirCommands) {
    TEditorForm editor(nullptr);
    editor.setTextReadOnly(true);
    // Reads the flag stored in the button entry, so the form need not be on screen.
    const auto visible = [&](int32_t Acommand) {
        return editor.buttons()->buttons().getButtonCmd(Acommand)->visible;
    };
    EXPECT_FALSE(visible(editorNew));
    EXPECT_FALSE(visible(editorSave));
    EXPECT_TRUE(visible(editorSaveAs));
    EXPECT_FALSE(visible(editorReplace));
    EXPECT_FALSE(editor.menubar()->tryIsVisible(editorSave));
    EXPECT_FALSE(visible(editorColor));
}

TEST_F(EditorFormTest, ReplaceDoesNothingWhenTheReplacementHoldsTheSearch) {
    // For "ab" replaced by "xaby" the text must stay as it was, because the new text contains the
    // searched one. An empty replacement is valid and deletes the hits: "ab ab\nab" leaves just
    // the blank and the line break.
    const struct {
        const char* search;
        const char* replacement;
        const char* result;
    } cases[] = {{"ab", "xaby", "ab ab\nab"}, {"ab", "", " \n"}, {"ab", "c", "c c\nc"}};
    for (const auto& c : cases) {
        TEditorForm editor(nullptr);
        editor.MText()->setPlainText("ab ab\nab");
        uitest::answerModal<TEditorReplaceForm>(
            [&](TEditorReplaceForm& Adialog) {
                Adialog.Ssearch->setText(c.search);
                Adialog.Sreplace->setText(c.replacement);
                Adialog.BOK->event();
            },
            [&] { editor.frmButtonsAction(editorReplace); });
        EXPECT_EQ(editor.MText()->toPlainText().toStdString(), c.result) << c.replacement;
    }
}

TEST_F(EditorFormTest, NewOnAModifiedTextAsksAndCancelKeepsIt) {
    TEditorForm editor(nullptr);
    editor.MText()->setPlainText("keep");
    // Set by hand, because setPlainText leaves the document marked as unmodified and there would
    // be nothing to ask about.
    editor.MText()->document()->setModified(true);
    m_questions.answer = mrCancel;
    editor.frmButtonsAction(editorNew);
    EXPECT_EQ(editor.MText()->toPlainText().toStdString(), "keep");
    // Cancel gave up the whole action; No goes on with it and drops the text. Both runs ask, hence
    // two questions in the end.
    m_questions.answer = mrNo;
    editor.frmButtonsAction(editorNew);
    EXPECT_TRUE(editor.MText()->toPlainText().isEmpty());
    EXPECT_EQ(m_questions.asked.size(), 2u);
}

TEST_F(EditorFormTest, UnreadableFileSaysSoWithoutShowing) {
    TEditorForm editor(nullptr);
    // A file that can't be read gives the same result as a cancelled dialog, after one message.
    EXPECT_EQ(editor.showfile(m_dir.file("missing.txt"), DECODING_UTF8), mrCancel);
    EXPECT_EQ(m_questions.asked.size(), 1u);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(EditorFormTest, ScriptRowIsEditedInTheEditorAnsweredByATimer) {
    QWidget window;
    auto* grid = new TParamViewOwn(&window);
    grid->resize(300, 100);
    window.show();
    TParamViewEntry* script =
        grid->root()->addChild(std::make_unique<TParamViewEntry>(0, pveScript, "Script", nullptr));
    script->setDataScript("first\\nsecond", 10);
    int changes = 0;
    grid->OnChangedData = [&](QObject*) { ++changes; };
    grid->grab();
    grid->setSelected(script, false, false);
    uitest::answerModal<TEditorForm>(
        [](TEditorForm& Aeditor) {
            EXPECT_EQ(Aeditor.MText()->toPlainText().toStdString(), "first\nsecond");
            EXPECT_FALSE(Aeditor.menubar()->isVisible());
            Aeditor.MText()->appendPlainText("third");
            // The edited text reaches the row although the form closes with mrCancel, and it
            // counts as a single change.
            Aeditor.done(mrCancel);
        },
        [&] { grid->extendedAction(); });
    EXPECT_EQ(script->getDataScript(), "first\\nsecond\\nthird");
    // The number given along with the script text must outlast the edit.
    EXPECT_EQ(script->getDataScriptEditor(), 10);
    EXPECT_EQ(changes, 1);
}

TEST_F(EditorFormTest, SaveOfANewTextAsksForAName) {
    struct TSaveAs final : TCommonDialogServiceInterface {
        std::string chosen;
        int requests = 0;
        bool fileDialog(QWidget*, const TFileDialogRequest& Arequest,
                        std::vector<std::string>& Afiles) override {
            ++requests;
            EXPECT_TRUE(Arequest.save);
            Afiles = {chosen};
            return true;
        }
        bool folderDialog(QWidget*, const std::string&, std::string&) override { return false; }
        bool colorDialog(QWidget*, TColor&, TCustomColors&) override { return false; }
    } dialogs;
    // Only a path in the temporary folder; the file comes into being with the save.
    dialogs.chosen = m_dir.file("new.txt");
    uitest::TScopedCommonDialogService installed(&dialogs);
    TEditorForm editor(nullptr);
    editor.MText()->setPlainText("a\nb");
    editor.frmButtonsAction(editorSave);
    EXPECT_EQ(dialogs.requests, 1);
    // A text that was not loaded from a file has no line end to keep: it is written with CR LF,
    // also after its last line.
    EXPECT_EQ(test::readFile(dialogs.chosen), "a\r\nb\r\n");
    EXPECT_TRUE(editor.saved());
}

} // namespace
} // namespace vx
