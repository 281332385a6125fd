/*
 * Lets the user type or browse for file names and keeps them in one place, the text of the line
 * edit; getName and its callers parse that text anew on each call. Whatever changes the text ends
 * in editChanged, which may correct the extension, updates the show button and then calls
 * OnChange. A correction goes through SetFileName and so enters editChanged a second time, which
 * ends once the text no longer differs. The edit and the buttons get their places in Paint, so
 * changes that affect the layout must cause a repaint.
 */
#include "ui/paramview/UFileNameControl.h"

#include "core/UStrUtils.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UCanvasHelper.h"
#include "ui/UCommonDialogs.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UEditorForm.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>

#include <filesystem>

namespace vx {

namespace {

constexpr int32_t commandBrowse = 1;
constexpr int32_t commandShow = 2;
constexpr int32_t rowHeight = 21;
// The width a layout gives the control by default, and the least its edit keeps.
constexpr int32_t fieldWidth = 300;
constexpr int32_t minimumEditWidth = 60;

// The text split at ";" outside double and single quotes (each kind toggles its own state).
std::vector<std::string> splitNames(const std::string& Atext) {
    // Starts with one empty part, so the result has at least one entry: "" gives one empty part
    // and "a;" gives "a" and an empty one. Blanks and quotes stay in the parts for the caller to
    // remove.
    std::vector<std::string> parts(1);
    bool inDouble = false, inSingle = false;
    for (const char c : Atext) {
        if (c == '"' && !inSingle)
            inDouble = !inDouble;
        else if (c == '\'' && !inDouble)
            inSingle = !inSingle;
        // A quote character falls through to the else branch and is kept. So "a;b"; c written with
        // its quotes gives two parts, the quoted name and " c".
        if (c == ';' && !inDouble && !inSingle)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Lets extensions be compared without regard to case.
std::string upper(std::string_view Atext) {
    return upperCaseText(Atext);
}

} // namespace

TFileNameControl::TFileNameControl(QWidget* Aowner) : TPanelOwn(Aowner) {
    loadSymbols(m_images, 4, true);
    m_buttons = new TButtonBarOwn(this);
    m_buttons->SetImages(&m_images);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { buttonClick(Acommand); };
    for (int32_t command : {commandBrowse, commandShow})
        m_buttons->buttons().add(
            std::make_unique<TButtonBarViewEntryButton>(command, command - 1, "", "", "", 0, -1, 0));
    m_buttons->resize(m_buttons->buttons().getButtonWidth(true) + 1, rowHeight);
    m_efile = new QLineEdit(this);
    m_efile->setGeometry(0, 0, 100, rowHeight);
    // setText clears the modified flag of the edit and a key press sets it. That is how
    // editChanged and the handler below tell a name set by the program from a typed one.
    QObject::connect(m_efile, &QLineEdit::textChanged, [this] { editChanged(); });
    // A name typed key by key is corrected once the typing ends: corrected at every key, the
    // name took the extension after its first letter and lost every letter typed after it.
    QObject::connect(m_efile, &QLineEdit::editingFinished, [this] {
        if (m_efile->isModified())
            checkFileExtension();
    });
}

TFileNameControl::~TFileNameControl() = default;

void TFileNameControl::translateTexts() {
    // The caption serves as its own lookup key and is overwritten by the result, so a second call
    // looks up the translated text.
    Caption = getUiServices().getString(Caption);
    update();
}

void TFileNameControl::Settyp(TFileNameControlTyp Avalue) {
    if (Avalue == m_type)
        return;
    // Hiding or showing the button changes the width the bar needs, so the bar is resized after
    // it. The repaint then moves the bar to the right edge and gives the edit the remaining width.
    m_buttons->trySetVisible(commandShow, Avalue == fncTypFileShow);
    m_buttons->resize(m_buttons->buttons().getButtonWidth(true) + 1, m_buttons->height());
    m_type = Avalue;
    update();
}

void TFileNameControl::SetFileFilterStr(const std::string& Avalue) {
    if (Avalue == m_fileFilterStr)
        return;
    m_fileFilterStr = Avalue;
    // The name already in the field has to fit the new filter as well, without waiting for the
    // next change.
    checkFileExtension();
}

void TFileNameControl::SetEnabled(bool Avalue) {
    setEnabled(Avalue);
}

void TFileNameControl::changeEvent(QEvent* Aevent) {
    // Qt sends this event also when a parent is enabled or disabled, so the edit and the caption
    // colour follow in that case too, not just after SetEnabled.
    if (Aevent->type() == QEvent::EnabledChange) {
        m_efile->setEnabled(isEnabled());
        update();
    }
    TPanelOwn::changeEvent(Aevent);
}

void TFileNameControl::SetFileName(const std::string& Avalue) {
    // Leaving an equal text alone keeps the modified flag and the cursor as they are.
    if (m_efile->text().toStdString() != Avalue)
        m_efile->setText(QString::fromStdString(Avalue));
}

std::vector<std::string> TFileNameControl::fields() const {
    return splitNames(m_efile->text().toStdString());
}

std::string TFileNameControl::getName(int32_t Aindex) const {
    const std::vector<std::string> parts = fields();
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(parts.size()))
        return {};
    std::string name = trimName(parts[static_cast<size_t>(Aindex)]);
    // Quotes only keep a ";" inside the name; they are not part of it.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return name.empty() ? name : getRelativeFileName(name);
}

std::string TFileNameControl::getFileNames() const {
    return m_efile->text().toStdString();
}

std::vector<std::string> TFileNameControl::getFileNamesList() const {
    std::vector<std::string> names;
    // Empty entries are skipped, so positions here can differ from those of getName: "a;;b" gives
    // two names, while "b" is getName(2).
    for (int32_t i = 0; i < static_cast<int32_t>(fields().size()); ++i)
        if (std::string name = getName(i); !name.empty())
            names.push_back(std::move(name));
    return names;
}

void TFileNameControl::checkFileExtension() {
    // The correction replaces the whole text by the first name. With several names the others
    // would be lost, and a folder has no extension to correct.
    if ((m_type != fncTypFile && m_type != fncTypFileShow) || !changeFileExtander)
        return;
    const std::string name = FileName();
    if (getFileName(name).empty())
        return;
    // A dialog filter reads "description|patterns|..."; a bare list is its own patterns.
    const size_t bar = m_fileFilterStr.find('|');
    const std::string patterns =
        bar == std::string::npos ? m_fileFilterStr : getToken(m_fileFilterStr, 1, '|');
    // Example with the filter "Texts|*.txt;*.csv" and the name "a.xyz": ".XYZ" equals neither
    // ".TXT" nor ".CSV", so the first pattern supplies ".txt" and the field gets "a.txt". The
    // filter "*" has no dot and leaves the name alone.
    const std::string ext = upper(getFileExt(name));
    const std::vector<std::string> list = splitNames(patterns);
    for (const std::string& pattern : list) {
        const std::string p = upper(trimView(pattern));
        const size_t dot = p.find('.');
        if (dot == std::string::npos)
            continue;
        // A wildcard extension takes every name as it is.
        if (p.compare(dot, std::string::npos, ".*") == 0 || p.compare(dot, std::string::npos, ext) == 0) {
            // An accepted name is written back too, since FileName() has trimmed it and made it
            // relative.
            SetFileName(name);
            return;
        }
    }
    // Taken from the filter as written, not from the upper-case copy, so the added extension keeps
    // the filter's spelling.
    const std::string first = list.empty() ? std::string() : std::string(trimView(list.front()));
    const size_t dot = first.find('.');
    if (dot != std::string::npos)
        SetFileName(changeFileExt(name, first.substr(dot)));
}

void TFileNameControl::editChanged() {
    // A name set by the program is corrected at once; one being typed when its typing ends.
    if (!m_efile->isModified())
        checkFileExtension();
    auto* show = m_buttons->buttons().getButtonCmd(commandShow);
    if (show && show->visible) {
        // With an error code the check doesn't throw; a missing file or a failed lookup just
        // disables the button.
        std::error_code error;
        m_buttons->trySetEnable(commandShow, std::filesystem::is_regular_file(FileName(), error));
    }
    // Comes last, so that the handler finds the corrected name and the button in its new state.
    if (OnChange)
        OnChange(this);
}

void TFileNameControl::buttonClick(int32_t Acommand) {
    if (Acommand == commandShow) {
        // A handler replaces the built-in editor, it doesn't run in addition to it.
        if (OnShow)
            OnShow(this);
        else
            fileshow();
        return;
    }
    if (Acommand != commandBrowse)
        return;
    switch (m_type) {
    case fncTypFileFiles: {
        std::vector<std::string> files;
        // Cancelling leaves the field as it was and raises no OnChoice.
        if (!openFilesDialog(this, FileName(), m_fileFilterStr, files, true))
            return;
        std::string joined;
        for (const std::string& file : files)
            joined += (joined.empty() ? "" : "; ") + getRelativeFileName(file);
        // Set before OnChoice, so the handler can already read the new names.
        SetFileName(joined);
        if (OnChoice)
            OnChoice(this);
        break;
    }
    case fncTypFilePath: {
        // The dialog starts in the folder named in the field, made absolute, or in the current
        // folder when the field is empty.
        std::string folder = FileName().empty() ? includeBackslash(getCurrentFolder())
                                                : includeBackslash(getFullFileName(FileName()));
        if (chooseFolderDialog(this, folder, true))
            SetFileName(getRelativeFileName(includeBackslash(folder)));
        break;
    }
    default: {
        std::string chosen;
        if (!openFileDialog(this, FileName(), m_fileFilterStr, chosen, true))
            return;
        SetFileName(getRelativeFileName(chosen));
        if (OnChoice)
            OnChoice(this);
        break;
    }
    }
}

void TFileNameControl::fileshow() {
    // The editor call stands first in the condition, so it opens even without an OnChange handler.
    // The name in the field stays the same here, so no text change would raise OnChange by itself.
    if (showFileInEditor(this, FileName(), showreadonly, decoding) && OnChange)
        OnChange(this);
}

int32_t TFileNameControl::captionHeight() const {
    return Caption.empty() ? 0 : QFontMetrics(font()).height() + 4;
}

QSize TFileNameControl::sizeHint() const {
    // With a font height of 16 a caption takes 20 pixels and the control asks for 41; without a
    // caption it asks for 21.
    return {TForm_::apGetDPIScaled(fieldWidth), captionHeight() + rowHeight};
}

QSize TFileNameControl::minimumSizeHint() const {
    // The width depends on the type, because the bar is wider while the show button is visible.
    return {m_buttons->width() + TForm_::apGetDPIScaled(minimumEditWidth), captionHeight() + rowHeight};
}

void TFileNameControl::Paint() {
    TPanelOwn::Paint();
    TCanvas& canvas = Canvas();
    canvas.setFont(font());
    int32_t top = 0;
    if (!Caption.empty()) {
        TCanvasHelper::drawText(canvas, 0, 0, Caption, isEnabled() ? clBlack : schemeTextDisabled);
        // The row starts below the caption and, while there is one, doesn't move up again from
        // where the bar already stands.
        top = std::max(m_buttons->y(), captionHeight());
    }
    // The bar has to move first, as the edit's width is taken from its new x: in a control 300
    // wide with a bar of 43, x is 257 and the edit gets 255.
    m_buttons->move(width() - m_buttons->width(), top);
    m_efile->setGeometry(0, top, m_buttons->x() - 2, rowHeight);
}

} // namespace vx
