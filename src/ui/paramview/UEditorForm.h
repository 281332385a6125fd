#pragma once

#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TMenuBarViewOwn;

// A text file as the editor holds it: its lines, and what is needed to write it back byte
// for byte: the line end it uses, whether its last line ends with one, its byte-order mark
// and decoding.
struct TEditorText {
    std::vector<std::string> lines;
    std::string lineEnd = "\r\n";
    bool finalLineEnd = true;
    bool bom = false;
    int32_t decoding = 3;
};

// Splits the bytes of a file into lines: CR LF, LF and CR each end a line and empty lines
// are kept. A byte-order mark chooses the decoding; otherwise Adecoding applies.
TEditorText readEditorText(const std::string& Abytes, int32_t Adecoding);
// The text of the lines joined by the text's line end (and one after the last line when
// the file had one), in UTF-8.
std::string joinEditorText(const TEditorText& Atext);

// Editor commands.
inline constexpr int32_t editorNew = 1;
inline constexpr int32_t editorSave = 2;
inline constexpr int32_t editorSaveAs = 3;
inline constexpr int32_t editorReplace = 4;
inline constexpr int32_t editorCancelOrInsert = 5;
inline constexpr int32_t editorColor = 6;

// Shows a text file (to read or edit and save) or edits a script of the property grid,
// with a menu bar and a button bar above a plain-text memo. Made for one modal use.
class TEditorForm : public TFormIni {
public:
    explicit TEditorForm(QWidget* Aowner);
    ~TEditorForm() override;
    // An editor that keeps its position and size in the form-state file.
    static std::unique_ptr<TEditorForm> createWithIni(QWidget* Aowner);

    TMenuBarViewOwn* menubar() const { return m_menubar; }
    TButtonBarOwn* buttons() const { return m_buttons; }
    QPlainTextEdit* MText() const { return m_text; }
    void setTextReadOnly(bool AreadOnly);
    int32_t scriptEditor() const { return m_scriptEditor; }
    bool saved() const { return m_saved; }
    const std::string& filename() const { return m_filename; }
    int32_t decoding() const { return m_editorText.decoding; }

    // Loads the file and shows it modally; cancel (2) without showing when it cannot be read.
    int32_t showfile(const std::string& Afilename, int32_t Adecoding) {
        return runFile(Afilename, Adecoding, nullptr);
    }
    // The same with the window at Apoint (screen coordinates), kept in the work area.
    int32_t showfile(const std::string& Afilename, int32_t Adecoding, QPoint Apoint) {
        return runFile(Afilename, Adecoding, &Apoint);
    }
    int32_t showscript(const std::string& Ascript, int32_t AscriptEditor) {
        return runScript(Ascript, AscriptEditor, nullptr);
    }
    int32_t showscript(const std::string& Ascript, int32_t AscriptEditor, QPoint Apoint) {
        return runScript(Ascript, AscriptEditor, &Apoint);
    }
    // The memo's lines as one script text.
    std::string getScript() const;
    void setScript(const std::string& Ascript);

    bool loadFile(const std::string& Afilename);
    bool saveFile(const std::string& Afilename);
    // True when the text may be dropped: unchanged, saved on Yes, or No.
    bool askSave();
    void frmMenuAction(int32_t Acommand);
    void frmButtonsAction(int32_t Acommand);
    void updateControls();

protected:
    void closeEvent(QCloseEvent* Aevent) override;

private:
    TMenuBarViewOwn* m_menubar = nullptr;
    TButtonBarOwn* m_buttons = nullptr;
    QPlainTextEdit* m_text = nullptr;
    TImageList m_images;
    std::string m_filename;
    bool m_new = true;
    bool m_saved = false;
    bool m_script = false;
    bool m_readOnly = false;
    int32_t m_scriptEditor = 0;
    TEditorText m_editorText;

    int32_t runFile(const std::string& Afilename, int32_t Adecoding, const QPoint* Apoint);
    int32_t runScript(const std::string& Ascript, int32_t AscriptEditor, const QPoint* Apoint);
    std::vector<std::string> memoLines() const;
    void setMemoLines(const std::vector<std::string>& Alines);
    void placeAt(QPoint Apoint);
    void replaceAll();
    void insertFiles();
    void insertColor();
};

// The search-and-replace dialog of the editor.
class TEditorReplaceForm : public TForm_ {
public:
    explicit TEditorReplaceForm(QWidget* Aowner);
    QLineEdit* Ssearch = nullptr;
    QLineEdit* Sreplace = nullptr;
    TButtonOwn* BOK = nullptr;
    TButtonOwn* BCancel = nullptr;
};

// Shows a file in an editor owned by AControl at its top-left corner; true when the user
// saved it.
bool showFileInEditor(QWidget* AControl, const std::string& Afilename, bool AreadOnly, int32_t Adecoding);

} // namespace vx
