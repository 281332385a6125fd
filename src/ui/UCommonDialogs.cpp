/*
 * Lets the user choose files, folders, colours and printers, and prepares and stores what
 * surrounds these dialogs. The free functions build the request (caption, start folder, filter),
 * pass it to the service that getCommonDialogService returns, and turn the answer into the
 * caller's result. That service is the installed one or, without it, the one here that shows Qt's
 * dialogs. Two pieces of state outlast a call: the installed service and the application's last
 * dialog folder, which calls with AremFolder set write and later calls start from. Questions about
 * overwriting and newer versions go straight to the message box and bypass the service.
 */
#include "ui/UCommonDialogs.h"

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "platform/URegistry.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UUiServices.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <filesystem>
#include <utility>

namespace vx {

namespace {

// std::string texts are taken as UTF-8, matching toStdString, which turns the dialogs' answers
// back.
QString qText(const std::string& Atext) {
    return QString::fromStdString(Atext);
}

// Qt separates a filter's patterns by blanks and reads them from the parentheses at the end
// of its name; the name shown stays the description alone (HideNameFilterDetails).
QStringList nameFilters(const std::string& Afilter) {
    // The parts alternate between a name and its patterns: "Tables|*.csv;*.txt" becomes the single
    // filter "Tables (*.csv *.txt)".
    const QStringList parts = qText(Afilter).split('|');
    QStringList filters;
    // Goes on only while a name has a partner, so a last name without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        if (!patterns.isEmpty())
            filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

// The service used when no other is installed. Its dialogs are modal, and a cancelled one leaves
// the caller's output arguments as they were.
class TShownCommonDialogs final : public TCommonDialogServiceInterface {
public:
    bool fileDialog(QWidget* Aowner, const TFileDialogRequest& Arequest,
                    std::vector<std::string>& Afiles) override {
        const std::unique_ptr<QFileDialog> dialog = createFileDialog(Aowner, Arequest);
        if (dialog->exec() != QDialog::Accepted)
            return false;
        Afiles.clear();
        for (const QString& file : dialog->selectedFiles())
            Afiles.push_back(file.toStdString());
        // An accepted dialog without a file counts as cancelled, so true guarantees at least one
        // name.
        return !Afiles.empty();
    }
    bool folderDialog(QWidget* Aowner, const std::string& Acaption, std::string& Afolder) override {
        const std::unique_ptr<QFileDialog> dialog = createFolderDialog(Aowner, Acaption, Afolder);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return false;
        Afolder = dialog->selectedFiles().front().toStdString();
        return true;
    }
    bool colorDialog(QWidget* Aowner, TColor& Acolor, TCustomColors& AcustomColors) override {
        // The custom colours are shared by every colour dialog of the process, so each
        // request sets all of them; a slot never stored shows white.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, toQColor(AcustomColors[i].value_or(clWhite)));
        // The array is indexed up to Qt's own count of custom colours, so TCustomColors must have
        // at least that many slots.
        const std::unique_ptr<QColorDialog> dialog = createColorDialog(Aowner, Acolor);
        if (dialog->exec() != QDialog::Accepted)
            return false;
        Acolor = fromQColor(dialog->selectedColor());
        // All slots are read back, including those shown white because nothing was stored; after
        // an accepted dialog they hold a value too.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            AcustomColors[i] = fromQColor(QColorDialog::customColor(i));
        return true;
    }
    bool printerDialog(QWidget* Aowner, const std::string& Atitle,
                       std::unique_ptr<QPagedPaintDevice>& Adevice) override {
        // The dialog works on this printer through a plain pointer and writes the user's settings
        // into it, so the printer has to outlive the dialog.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(qText(Atitle));
        QPrintDialog dialog(printer.get(), Aowner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Hands the configured printer to the caller. It stays alive in Adevice while the dialog
        // is destroyed at the end of this function.
        Adevice = std::move(printer);
        return true;
    }
};

TShownCommonDialogs shownDialogs;
// Not owned; null stands for shownDialogs.
TCommonDialogServiceInterface* installedService = nullptr;

// The folder of the last remembered choice, or the work folder as long as none has been
// remembered.
std::string startFolder() {
    const TApplicationValues& app = application();
    return app.lastDialogFolder.empty() ? app.workFolder : app.lastDialogFolder;
}

// The name is completed before its folder is cut off, so that a relative name does not leave a
// relative or empty folder behind.
void rememberFolderOf(const std::string& Afile) {
    application().lastDialogFolder = getFilePath(getFullFileName(Afile));
}

// Fills what opening and saving have in common; Acaption is the key of a text resource, not the
// text itself. The callers add multiple, save and the default extension.
TFileDialogRequest fileRequest(const char* Acaption, const std::string& Adefault,
                               const std::string& Afilter) {
    TFileDialogRequest request;
    request.caption = getUiServices().getString(Acaption);
    getDialogStart(Adefault, request.folder, request.fileName);
    request.filter = getDialogFilter(Afilter);
    return request;
}

// Index 0 gives "colorA", index 15 "colorP". The stored colours are found by these names, so
// changing the scheme would lose them.
std::string customColorName(size_t Aindex) {
    return std::string("color") + static_cast<char>('A' + Aindex);
}

} // namespace

// Lets a service do without a printer dialog: it then answers like a cancelled one and leaves the
// device untouched.
bool TCommonDialogServiceInterface::printerDialog(QWidget*, const std::string&,
                                                  std::unique_ptr<QPagedPaintDevice>&) {
    return false;
}

TCommonDialogServiceInterface& getCommonDialogService() {
    return installedService != nullptr ? *installedService : shownDialogs;
}

// Returns the service installed before, so a caller can put it back afterwards; null brings back
// the Qt dialogs. The object stays with the caller and must live as long as it is installed.
TCommonDialogServiceInterface* setCommonDialogService(TCommonDialogServiceInterface* Aservice) {
    return std::exchange(installedService, Aservice);
}

// The result has Aowner as its Qt parent and is owned by the returned pointer as well. It must
// therefore be released before Aowner is destroyed, because a parent deletes its children.
std::unique_ptr<QFileDialog> createFileDialog(QWidget* Aowner, const TFileDialogRequest& Arequest) {
    auto dialog = std::make_unique<QFileDialog>(Aowner, qText(Arequest.caption), qText(Arequest.folder));
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
    // Saving never asks about an existing file here: the callers ask in the program's
    // own words before they write.
    if (Arequest.save)
        options |= QFileDialog::DontConfirmOverwrite;
    // The options come first, since the choice against the native dialog should be made before
    // other properties are set.
    dialog->setOptions(options);
    dialog->setAcceptMode(Arequest.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet. It takes precedence over multiple, which
    // matters only for opening.
    dialog->setFileMode(Arequest.save       ? QFileDialog::AnyFile
                        : Arequest.multiple ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
    const QStringList filters = nameFilters(Arequest.filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        dialog->selectNameFilter(filters.front());
    }
    // Qt appends this suffix only to a name entered without one.
    if (!Arequest.defaultExt.empty())
        dialog->setDefaultSuffix(qText(Arequest.defaultExt));
    dialog->setSizeGripEnabled(true);
    if (!Arequest.fileName.empty())
        dialog->selectFile(qText(Arequest.fileName));
    return dialog;
}

std::unique_ptr<QFileDialog> createFolderDialog(QWidget* Aowner, const std::string& Acaption,
                                                const std::string& Afolder) {
    auto dialog = std::make_unique<QFileDialog>(Aowner, qText(Acaption), qText(Afolder));
    // Showing directories only takes effect together with the Directory mode set next.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

std::unique_ptr<QColorDialog> createColorDialog(QWidget* Aowner, TColor Acolor) {
    auto dialog = std::make_unique<QColorDialog>(toQColor(Acolor), Aowner);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    return dialog;
}

// Splits a default name into the folder to open in and the name to propose. "plan.crd" has no
// folder, so the dialog starts in the remembered folder; "data/plan.crd" is completed first and
// starts in its own folder. An empty default proposes no name.
void getDialogStart(const std::string& Adefault, std::string& Afolder, std::string& AfileName) {
    if (getFilePath(Adefault).empty()) {
        Afolder = startFolder();
        AfileName = Adefault;
        return;
    }
    const std::string full = getFullFileName(Adefault);
    Afolder = getFilePath(full);
    AfileName = getFileName(full);
}

// Brings a filter into the form of names and patterns separated by '|'. Bare patterns serve as
// their own name: "*.csv" becomes "*.csv|*.csv". Text that already has a '|' is passed on
// unchanged.
std::string getDialogFilter(const std::string& Afilter) {
    if (Afilter.empty())
        return "*.*|*.*";
    if (Afilter.find('|') != std::string::npos)
        return Afilter;
    return Afilter + "|" + Afilter;
}

// On success Aresult is the chosen name made relative; on cancel it is Adefault, so it is assigned
// either way and only the return value tells the two apart.
bool openFileDialog(QWidget* AOwner, const std::string& Adefault, const std::string& Afilter,
                    std::string& Aresult, bool AremFolder) {
    const TFileDialogRequest request = fileRequest("IDS_app_FOeffnen", Adefault, Afilter);
    std::vector<std::string> files;
    if (!getCommonDialogService().fileDialog(AOwner, request, files) || files.empty()) {
        Aresult = Adefault;
        return false;
    }
    Aresult = getRelativeFileName(files.front());
    // Uses the name as the dialog gave it, not the relative one in Aresult.
    if (AremFolder)
        rememberFolderOf(files.front());
    return true;
}

// Here a cancel leaves Alist as it was, and the names are handed over as the dialog gave them,
// without being made relative.
bool openFilesDialog(QWidget* AOwner, const std::string& Adefault, const std::string& Afilter,
                     std::vector<std::string>& Alist, bool AremFolder) {
    TFileDialogRequest request = fileRequest("IDS_app_FOeffnen", Adefault, Afilter);
    request.multiple = true;
    std::vector<std::string> files;
    if (!getCommonDialogService().fileDialog(AOwner, request, files))
        return false;
    // An installed service may report success with an empty list, and front() needs an element.
    if (AremFolder && !files.empty())
        rememberFolderOf(files.front());
    Alist = std::move(files);
    return true;
}

bool saveFileDialog(QWidget* AOwner, const std::string& Adefault, const std::string& Afilter,
                    const std::string& AdefaultExt, std::string& Aresult, bool AremFolder) {
    TFileDialogRequest request = fileRequest("IDS_app_FSpeichern", Adefault, Afilter);
    request.save = true;
    // ".csv" and "csv" both become "csv", the form without the dot that the request carries.
    request.defaultExt = AdefaultExt.starts_with('.') ? AdefaultExt.substr(1) : AdefaultExt;
    std::vector<std::string> files;
    if (!getCommonDialogService().fileDialog(AOwner, request, files) || files.empty()) {
        Aresult = Adefault;
        return false;
    }
    // Saving returns the full name, unlike opening a single file, which returns a relative one.
    Aresult = getFullFileName(files.front());
    if (AremFolder)
        rememberFolderOf(Aresult);
    return true;
}

// True means the caller may go on to write. The question is asked only for an existing entry that
// is not a directory; an empty name, a new file or a directory passes without it. Any answer but
// Yes gives false.
bool confirmOverwrite(QWidget* AOwner, const std::string& Afilename) {
    const std::string name(trimView(Afilename));
    // With an error code the file system checks do not throw; a check that fails gives false.
    std::error_code error;
    if (name.empty() || !std::filesystem::exists(name, error) || std::filesystem::is_directory(name, error))
        return true;
    return showMessageDialog(AOwner, resourceText("IDS_app_USchreiben", {name}), 5) == mrYes;
}

bool chooseFolderDialog(QWidget* AControl, std::string& Afolder, bool AremFolder) {
    // This start folder is written to the caller's variable at once and stays there even if the
    // dialog is cancelled.
    if (Afolder.empty())
        Afolder = startFolder();
    // The dialog works on a copy, so a cancel does not overwrite Afolder with a half-made choice.
    std::string folder = Afolder;
    // The dialog belongs to the whole window the control sits in, not to the control; without a
    // control it has no owner.
    QWidget* owner = AControl != nullptr ? AControl->window() : nullptr;
    if (!getCommonDialogService().folderDialog(owner, getUiServices().getString("IDS_app_VerzWahl"),
                                               folder) ||
        folder.empty())
        return false;
    Afolder = includeBackslash(folder);
    if (AremFolder)
        application().lastDialogFolder = Afolder;
    return true;
}

// Starts from the current folder and stores the choice under AvalueName; a cancel stores nothing.
bool chooseFolderSetting(QWidget* Aform, const std::string& AvalueName, bool AremFolder) {
    std::string folder = getCurrentFolder();
    if (!chooseFolderDialog(Aform, folder, AremFolder))
        return false;
    setWorkDirectory(AvalueName, folder);
    return true;
}

// Loads the custom colours from the registry, shows the dialog and writes them back only after it
// was accepted. A cancel sets Acolor to black instead of keeping the colour passed in, so callers
// must look at the return value before using it.
bool chooseColorDialog(QWidget* AOwner, TColor& Acolor) {
    TCustomColors customColors;
    for (size_t i = 0; i < customColors.size(); ++i) {
        std::string text;
        // A value that cannot be read leaves its slot empty, which is different from a stored
        // black (0).
        if (accessApplicationRegistry("", customColorName(i), text, REG_MODE_READ))
            customColors[i] = strToInt(text);
    }
    if (!getCommonDialogService().colorDialog(AOwner, Acolor, customColors)) {
        Acolor = clBlack;
        return false;
    }
    for (size_t i = 0; i < customColors.size(); ++i) {
        // A service may leave slots empty; for those nothing is written and the registry keeps
        // what it has.
        if (!customColors[i])
            continue;
        // Needs a variable of its own, since the same argument receives the value when reading.
        std::string text = std::to_string(*customColors[i]);
        accessApplicationRegistry("", customColorName(i), text, REG_MODE_WRITE);
    }
    return true;
}

// Puts the file's version and the program's own into the question; true only if the user answers
// Yes.
bool askNewerVersion(const std::string& Aversion) {
    return showMessageDialog(nullptr,
                             resourceText(TEXT_FILE_NEWER_VERSION, {Aversion, getProgramVersion(true)}),
                             6) == mrYes;
}

// Reports the same two versions without stopping for an answer. Without a process log the warning
// is dropped.
void logNewerVersionWarning(const std::string& Aversion) {
    if (TProcessLogInterface* log = getUiServices().getProcessLog())
        log->addWarning(resourceText(TEXT_FILE_NEWER_VERSION_READ, {Aversion, getProgramVersion(true)}));
}

// Gives the file patterns for an editor number, separated by semicolons and without a '|', so
// getDialogFilter can turn them into a filter. Patterns such as "UEB*.crd" also restrict how the
// file name begins.
std::string TScriptEditor::getExtanders(int32_t AscriptEditor) {
    // The lists are built once, at the first call, in the order written; kind8 appends kind1 and
    // so has to follow it. A change to kind1 therefore reaches the numbers 1, 8 and 20, and one to
    // kind2 the numbers 2 and 5.
    static const std::string kind1 = "*.040;*.s40;*.d40;*.w40;*.tra;*.xml;*.landxml;*.xml";
    static const std::string kind2 =
        "GRA*.crd;*.grd;*.021;*.s21;*.d20;*.d21;*.w21;*.gra;*.grdx;*.landxml;*.xml";
    static const std::string kind8 = "*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*.hlg;" + kind1;
    static const std::string kind17 =
        "*.obj;*.ifc;*.dxf;*.reb;*.gel;*.d45;*.landxml;*.xml;*.dre;*.stl;*.dgm;*.cpixml";
    static const std::string kind18 =
        "*.zip;*.laz;*.las;*.e57;*.ras;*.txt;*.xyz;*.1m;*.5m;*.10m;*.asc;*.pol;*.reb;"
        "*.gel;*.d45;*.landxml;*.xml;*.dre;*.stl;*.dgm;*.cpixml";
    switch (AscriptEditor) {
    case 1:
        return kind1;
    case 2:
        return kind2;
    case 3:
        return "*.pro;*.d66;*.QPEX";
    case 4:
        return "BRT*.crd;*.040;*.d40;*.s40;*.w40;*.ahh;*.txt;*.c4dtxt;*.noi;*.landxml;*.dxf;*.shp;*.pol;*."
               "hlg";
    case 5:
        return "*.crd;*.txt;" + kind2;
    case 6:
        return "UEB*.crd";
    case 7:
        return "QUE*.crd";
    case 8:
        return kind8;
    case 13:
        return "STA*.crd";
    case 14:
    case 24:
        return "*.csv";
    case 15:
        return "*.landxml;*.xml";
    case 17:
    case 25:
        return kind17;
    case 18:
        return kind18;
    case 19:
        // Joins the two lists above, so a pattern added to either is offered here as well.
        return kind17 + ";" + kind18;
    case 20:
        return "*.xml;" + kind8;
    // Numbers without a list of their own, such as 0, 9 or 16, show all files.
    default:
        return "*.*";
    }
}

} // namespace vx
