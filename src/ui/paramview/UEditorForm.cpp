/*
 * Loads a text file or a script into a plain-text memo, lets the user edit it modally and gives
 * the text back. File bytes pass through readEditorText into lines and then the memo; saving joins
 * the memo's lines with the line end, byte-order mark and decoding kept in m_editorText. Scripts
 * go through TScript and TScriptMaker instead. m_script and m_readOnly decide which commands show,
 * so updateControls has to run after either changes. Menu and buttons share frmButtonsAction,
 * except for command 5, which means cancel in the menu and insert on the button.
 */
#include "ui/paramview/UEditorForm.h"

#include "core/UEncodingEncoder.h"
#include "core/UResultCodes.h"
#include "core/UScript.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "platform/CodePage.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMenuBarViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UParamViewEntry.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vx {

namespace {

constexpr const char* utf8Bom = "\xEF\xBB\xBF";
constexpr const char* ucs2Bom = "\xFF\xFE";

// Goes by the code page of the default encoding; the decoding the caller asked for is not looked
// at here.
std::string codePageText(const std::string& Abytes) {
    return TCodePage::get(TEncodingEncoder::getCodePage(TEncodingEncoder::getDefaultEncoding()))
        .toUtf8(Abytes);
}

bool readBytes(const std::string& Afilename, std::string& Abytes) {
    std::ifstream file(Afilename, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    Abytes = bytes.str();
    // Copying an empty file sets the fail state of the string stream, not of the file. Only the
    // file's bad state is tested, so an empty file counts as read and gives no bytes.
    return !file.bad();
}

} // namespace

// Works in two steps: the bytes become UTF-8 text, then the text is cut into lines. The result
// records what was found on the way, so that joinEditorText and saveFile can put it back.
TEditorText readEditorText(const std::string& Abytes, int32_t Adecoding) {
    TEditorText result;
    result.decoding = Adecoding;
    std::string text;
    // A mark at the very start wins over Adecoding. It is cut off the text and kept only as the
    // bom flag, so it never shows up in the memo.
    if (Abytes.rfind(utf8Bom, 0) == 0) {
        result.bom = true;
        result.decoding = DECODING_UTF8;
        text = Abytes.substr(3);
    } else if (Abytes.rfind(ucs2Bom, 0) == 0 || Adecoding == DECODING_UCS2) {
        result.bom = Abytes.rfind(ucs2Bom, 0) == 0;
        result.decoding = DECODING_UCS2;
        const std::string units = Abytes.substr(result.bom ? 2 : 0);
        // An odd last byte has no partner and is dropped by the division, which also keeps the
        // index 2 * i + 1 inside units.
        std::u16string utf16(units.size() / 2, u'\0');
        // The low byte comes first: 41 00 gives U+0041. The casts to uint8_t keep bytes from 0x80
        // up from being sign-extended and spoiling the other half.
        for (size_t i = 0; i < utf16.size(); ++i)
            utf16[i] = static_cast<char16_t>(static_cast<uint8_t>(units[2 * i]) |
                                             (static_cast<uint8_t>(units[2 * i + 1]) << 8));
        text = utf16ToUtf8(utf16);
    } else if (Adecoding == DECODING_CODEPAGE || Adecoding == DECODING_OEM) {
        text = codePageText(Abytes);
    } else {
        // Any other decoding value is treated as UTF-8 and recorded as such, so saving uses UTF-8
        // too.
        result.decoding = DECODING_UTF8;
        text = Abytes;
    }
    // The default is CR LF; it has to be emptied for the test in the loop to notice the first line
    // end of this text.
    result.lineEnd.clear();
    size_t start = 0;
    // "a\r\nb" gives the lines a and b with finalLineEnd false. "a\r\n" gives only a with
    // finalLineEnd true, as start then equals the size and no empty line is added after it.
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            result.lines.push_back(text.substr(start));
            result.finalLineEnd = false;
            break;
        }
        result.lines.push_back(text.substr(start, end - start));
        // compare stops at the end of the text, so a lone CR as the last character counts as one
        // character and not as half of a CR LF.
        const size_t endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        if (result.lineEnd.empty())
            result.lineEnd = text.substr(end, endLength);
        start = end + endLength;
        result.finalLineEnd = true;
    }
    if (text.empty())
        result.finalLineEnd = false;
    // A text without a line end, an empty one included, gets CR LF for lines added later.
    if (result.lineEnd.empty())
        result.lineEnd = "\r\n";
    return result;
}

// Lines a and b with line end "\n" give "a\nb", and "a\nb\n" when finalLineEnd is set. With no
// lines the result is empty, whatever finalLineEnd says.
std::string joinEditorText(const TEditorText& Atext) {
    std::string text;
    for (size_t i = 0; i < Atext.lines.size(); ++i) {
        text += Atext.lines[i];
        if (i + 1 < Atext.lines.size() || Atext.finalLineEnd)
            text += Atext.lineEnd;
    }
    return text;
}

// --- editor form --------------------------------------------------------------------------

TEditorForm::TEditorForm(QWidget* Aowner) : TFormIni(Aowner) {
    setWindowTitle(QString());
    setMinimumSize(500, 200);
    resize(551, 349);
    loadSymbols(m_images, 0, true);
    m_menubar = new TMenuBarViewOwn(this);
    m_buttons = new TButtonBarOwn(this);
    m_buttons->SetImages(&m_images);
    m_buttons->Setdark(true);
    m_text = new QPlainTextEdit(this);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    m_text->setFont(mono);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menubar->setFixedHeight(22);
    m_buttons->setFixedHeight(26);
    layout->addWidget(m_menubar);
    layout->addWidget(m_buttons);
    layout->addWidget(m_text, 1);

    auto* file = m_menubar->menu()->addChild(std::make_unique<TMenuBarViewEntry>(
        0, -1, getUiServices().getString("IDS_FEditor_MIDatei_C"), "", 0, 0, false));
    const struct {
        int32_t command, image;
        const char* key;
        int32_t space;
    } entries[] = {{editorNew, 0, "IDS_FEditor_MINew_C", 0},
                   {editorSave, 4, "IDS_FEditor_MISave_C", 0},
                   {editorSaveAs, 65, "IDS_FEditor_MISaveAs_C", 2},
                   {editorReplace, 14, "IDS_FEditor_MIReplace_C", 2},
                   {editorCancelOrInsert, 40, "IDS_FEditor_MICancel_C", 0}};
    for (const auto& e : entries)
        file->addChild(std::make_unique<TMenuBarViewEntry>(
            e.command, e.image, getUiServices().getString(e.key), "", 0, e.space, false));
    m_menubar->onMenuclick = [this](const void*, int32_t Acommand, TMenuBarViewEntry*) {
        frmMenuAction(Acommand);
    };

    const auto button = [this](int32_t Acommand, int32_t Aimage, const char* Ahint,
                               const std::string& Acaption, int32_t Aflags) {
        m_buttons->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
            Acommand, Aimage, getUiServices().getString(Ahint), Acaption, "", 0, -1, Aflags));
    };
    button(editorNew, 0, "IDS_FEditor_BNeu_H", "", 0);
    button(editorSave, 4, "IDS_FEditor_BSave_H", "", 0);
    button(editorSaveAs, 65, "IDS_FEditor_BSaveAs_H", "", 0);
    // The space carries command -1, the number by which updateControls shows and hides it.
    m_buttons->buttons().add(std::make_unique<TButtonBarViewEntrySpace>(-1, "", 0, 0));
    button(editorCancelOrInsert, 3, "IDS_FEditor_BInsert_H",
           getUiServices().getString("IDS_FEditor_BInsert_C"), 0);
    button(editorReplace, 14, "IDS_FEditor_BSE_H", "", 1);
    button(editorColor, 61, "IDS_FEditor_BColor_H", "", 0);
    m_buttons->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonsAction(Acommand); };

    setTranslation();
    setDark();
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Text, toQColor(schemeText));
    palette.setColor(QPalette::Base, toQColor(schemeWindow));
    m_text->setPalette(palette);
    // Needs the menu bar, the button bar and all their entries, so it comes after they are built.
    updateControls();
}

// Only createWithIni sets m_inifile, so a form built directly leaves the form-state file alone
// here.
TEditorForm::~TEditorForm() {
    if (!m_inifile.empty())
        iniFormAction(2, 3);
}

std::unique_ptr<TEditorForm> TEditorForm::createWithIni(QWidget* Aowner) {
    auto form = std::make_unique<TEditorForm>(Aowner);
    form->m_inifile = includeBackslash(getAppDataFolder()) + "dlgparam.xml";
    form->iniFormAction(1, 3);
    return form;
}

void TEditorForm::setTextReadOnly(bool AreadOnly) {
    m_readOnly = AreadOnly;
    m_text->setReadOnly(AreadOnly);
    updateControls();
}

// In script mode the whole menu bar goes, and the insert button replaces the file buttons. A
// read-only file keeps its save-as button, so that a copy can still be written, while the menu
// entry for it is hidden.
void TEditorForm::updateControls() {
    const bool editable = !m_readOnly && !m_script;
    for (int32_t command : {editorNew, editorSave, editorSaveAs, editorReplace})
        m_menubar->trySetVisible(command, editable, true);
    m_buttons->trySetVisible(editorNew, editable);
    m_buttons->trySetVisible(editorSave, editable);
    m_buttons->trySetVisible(editorSaveAs, !m_script);
    m_buttons->trySetVisible(-1, !m_script);
    m_buttons->trySetVisible(editorReplace, !m_readOnly);
    m_buttons->trySetVisible(editorCancelOrInsert, m_script);
    m_buttons->trySetVisible(editorColor, m_script && m_scriptEditor == 10);
    m_menubar->setVisible(!m_script);
}

// Gives one line per text block, without line ends; saveFile adds those from m_editorText.
std::vector<std::string> TEditorForm::memoLines() const {
    std::vector<std::string> lines;
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text().toStdString());
    // An empty memo is one empty block, but no line.
    if (lines.size() == 1 && lines[0].empty())
        lines.clear();
    return lines;
}

void TEditorForm::setMemoLines(const std::vector<std::string>& Alines) {
    QStringList lines;
    for (const std::string& line : Alines)
        lines << QString::fromStdString(line);
    m_text->setPlainText(lines.join('\n'));
    // Freshly loaded text must count as unmodified, or askSave would ask about it without any
    // edit.
    m_text->document()->setModified(false);
}

bool TEditorForm::loadFile(const std::string& Afilename) {
    std::string bytes;
    const bool ok = readBytes(Afilename, bytes);
    if (ok) {
        // Takes the decoding from m_editorText, so runFile has to store the wanted one there
        // first. The result replaces it, and a byte-order mark may thus change it.
        m_editorText = readEditorText(bytes, m_editorText.decoding);
        setMemoLines(m_editorText.lines);
    }
    m_text->document()->setModified(false);
    m_filename = Afilename;
    m_new = false;
    setWindowTitle(QString::fromStdString(getFileName(Afilename)));
    return ok;
}

bool TEditorForm::saveFile(const std::string& Afilename) {
    // Works on a copy, so that a failed save leaves m_editorText, the file name and the modified
    // mark as they were.
    TEditorText text = m_editorText;
    text.lines = memoLines();
    // A text started with the new command has no file whose ending could be kept, so its last line
    // gets a line end.
    if (m_new)
        text.finalLineEnd = true;
    TTextOutputFile file(Afilename, text.decoding, false, text.bom);
    file.write(joinEditorText(text));
    // The outcome of the write is read only here, so nothing may be marked as saved before close
    // succeeds.
    if (!file.close()) {
        showMessageDialog(this, getErrorText(RESULT_CANNOT_CREATE), 1);
        return false;
    }
    m_editorText = text;
    m_text->document()->setModified(false);
    m_filename = Afilename;
    m_new = false;
    m_saved = true;
    setWindowTitle(QString::fromStdString(getFileName(Afilename)));
    return true;
}

// The window is always 600 by 500 here before it is fitted to the work area, whatever size it had.
void TEditorForm::placeAt(QPoint Apoint) {
    TRect rect{Apoint.x(), Apoint.y(), Apoint.x() + 600, Apoint.y() + 500};
    fitRectToWorkArea(rect);
    setGeometry(rect.Left, rect.Top, rect.width(), rect.height());
}

int32_t TEditorForm::runFile(const std::string& Afilename, int32_t Adecoding, const QPoint* Apoint) {
    m_script = false;
    m_editorText.decoding = Adecoding;
    if (!loadFile(Afilename)) {
        // The message belongs to the parent, because this form has not been shown yet.
        showMessageDialog(parentWidget(), getUiServices().getString("IDS_FEditor_E0"), 1);
        return mrCancel;
    }
    if (Apoint)
        placeAt(*Apoint);
    updateControls();
    return exec();
}

// m_script and m_scriptEditor are set first, because updateControls reads both to choose the
// buttons.
int32_t TEditorForm::runScript(const std::string& Ascript, int32_t AscriptEditor, const QPoint* Apoint) {
    m_script = true;
    m_scriptEditor = AscriptEditor;
    setScript(Ascript);
    if (Apoint)
        placeAt(*Apoint);
    updateControls();
    return exec();
}

void TEditorForm::setScript(const std::string& Ascript) {
    std::vector<std::string> lines;
    TScript script(Ascript);
    for (bool ok = script.setFirst(); ok; ok = script.getNext())
        lines.push_back(script.getLine());
    setMemoLines(lines);
    setWindowTitle(QString::fromStdString(resourceText(TEXT_EDITOR_CAPTION)));
}

std::string TEditorForm::getScript() const {
    TScriptMaker maker;
    for (const std::string& line : memoLines())
        maker.add(line);
    return maker.get();
}

bool TEditorForm::askSave() {
    if (!m_text->document()->isModified())
        return true;
    switch (showMessageDialog(this, getUiServices().getString("IDS_FEditor_Q0"), 5)) {
    case mrYes:
        frmButtonsAction(editorSave);
        return true;
    case mrNo:
        return true;
    default:
        return false;
    }
}

// Ignoring the event keeps the window open when the user cancels the question. Scripts are not
// asked about; their caller can fetch the text with getScript.
void TEditorForm::closeEvent(QCloseEvent* Aevent) {
    if (!m_script && !askSave()) {
        Aevent->ignore();
        return;
    }
    TFormIni::closeEvent(Aevent);
}

// Commands 1 to 4 mean the same as on the buttons. Command 5 closes the form here, whereas
// frmButtonsAction would insert files for it.
void TEditorForm::frmMenuAction(int32_t Acommand) {
    if (Acommand >= editorNew && Acommand <= editorReplace)
        frmButtonsAction(Acommand);
    else if (Acommand == editorCancelOrInsert)
        done(mrCancel);
}

void TEditorForm::frmButtonsAction(int32_t Acommand) {
    switch (Acommand) {
    case editorNew:
        if (askSave()) {
            m_text->clear();
            m_text->document()->setModified(false);
            m_filename.clear();
            // With m_new set, the next save has no name to write to and goes through save-as;
            // saveFile clears the flag once it succeeds.
            m_new = true;
        }
        break;
    case editorSave:
        if (m_new)
            frmButtonsAction(editorSaveAs);
        else
            saveFile(m_filename);
        break;
    case editorSaveAs: {
        std::string name;
        // The overwrite question is reached only if a name was chosen, and a no to it leaves the
        // file untouched.
        if (saveFileDialog(this, "", "*.txt", "txt", name, true) && confirmOverwrite(this, name))
            saveFile(getRelativeFileName(name));
        break;
    }
    case editorReplace:
        replaceAll();
        break;
    case editorCancelOrInsert:
        insertFiles();
        break;
    case editorColor:
        insertColor();
        break;
    default:
        break;
    }
}

// Works line by line, so a search text is not found across a line end. When nothing matches, the
// document is not touched and keeps its modified state.
void TEditorForm::replaceAll() {
    TEditorReplaceForm dialog(this);
    if (dialog.exec() != mrOk)
        return;
    const std::string search = dialog.Ssearch->text().toStdString();
    const std::string replacement = dialog.Sreplace->text().toStdString();
    // A replacement holding the search text would grow with every pass.
    if (search.empty() || replacement.find(search) != std::string::npos)
        return;
    std::vector<std::string> lines = memoLines();
    bool changed = false;
    // replaceText stands before the || so that it runs for every line; the other way round, the
    // first hit would stop all further replacing.
    for (std::string& line : lines)
        changed = replaceText(line, search, replacement) || changed;
    if (changed) {
        QStringList joined;
        for (const std::string& line : lines)
            joined << QString::fromStdString(line);
        // Through the document's own editing, so that the text counts as modified.
        QTextCursor cursor(m_text->document());
        // Inserting over a selection of the whole document replaces the old text; setMemoLines
        // would do so too, but clears the modified mark.
        cursor.select(QTextCursor::Document);
        cursor.insertText(joined.join('\n'));
    }
}

void TEditorForm::insertFiles() {
    std::vector<std::string> files;
    if (!openFilesDialog(this, "", TScriptEditor::getExtanders(m_scriptEditor), files, true))
        return;
    // Each chosen file becomes a quoted line of its own at the end of the memo, wherever the
    // cursor is.
    for (const std::string& file : files)
        m_text->appendPlainText(QString::fromStdString("\"" + getRelativeFileName(file) + "\""));
}

void TEditorForm::insertColor() {
    TColor color = 0;
    if (!chooseColorDialog(this, color))
        return;
    // Six hex digits and the closing zero take 7 of the 8 characters.
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%02X%02X%02X", getRValue(color), getGValue(color), getBValue(color));
    QTextCursor cursor = m_text->textCursor();
    // Without a selection the insertion goes in at the cursor and does not overwrite selected
    // text.
    cursor.clearSelection();
    const bool hasText = !m_text->document()->isEmpty();
    // Red 255, green 128 and blue 0 give "FF8000": " FF8000" is added to existing text, and "CA
    // FF8000" starts an empty memo.
    cursor.insertText(QString::fromStdString(hasText ? std::string(" ") + hex : std::string("CA ") + hex));
    // textCursor returned a copy, so the memo's own cursor moves behind the new text only through
    // this call.
    m_text->setTextCursor(cursor);
}

// --- search and replace -------------------------------------------------------------------

TEditorReplaceForm::TEditorReplaceForm(QWidget* Aowner) : TForm_(Aowner) {
    setWindowTitle("IDS_FSE_C");
    resize(268, 146);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("IDS_FSE_SSuchen_C", this));
    Ssearch = new QLineEdit(this);
    Ssearch->setFixedWidth(250);
    layout->addWidget(Ssearch);
    layout->addWidget(new QLabel("IDS_FSE_SErsetzen_C", this));
    Sreplace = new QLineEdit(this);
    Sreplace->setFixedWidth(250);
    layout->addWidget(Sreplace);
    auto* row = new QHBoxLayout();
    BOK = new TButtonOwn(this);
    BOK->caption = "IDS_FSE_BOK_C";
    BOK->Default = true;
    // replaceAll goes on only when exec returns this value; any other way of closing the dialog
    // changes nothing.
    BOK->modalresult = mrOk;
    BCancel = new TButtonOwn(this);
    BCancel->caption = "IDS_FSE_BCancel_C";
    BCancel->cancel = true;
    BCancel->modalresult = mrCancel;
    BOK->setFixedSize(75, 25);
    BCancel->setFixedSize(75, 25);
    row->addStretch();
    row->addWidget(BOK);
    row->addWidget(BCancel);
    layout->addLayout(row);
    // Comes last, when all labels and buttons that carry an IDS_ key exist.
    setTranslation();
}

// The editor lives only for this call: showfile blocks until it is closed, and only then is
// saved() read. Without a control the window is placed from point (0, 0). An unreadable file gives
// false, as nothing was saved.
bool showFileInEditor(QWidget* AControl, const std::string& Afilename, bool AreadOnly, int32_t Adecoding) {
    TEditorForm editor(AControl);
    editor.setTextReadOnly(AreadOnly);
    editor.showfile(Afilename, Adecoding, AControl ? AControl->mapToGlobal(QPoint(0, 0)) : QPoint());
    return editor.saved();
}

} // namespace vx
