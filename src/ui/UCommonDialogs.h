#pragma once

// How the program asks for files, folders and colours. Every dialog opens where the user
// last chose something: the last-used folder of the application, else the work folder.

#include "ui/canvas/UCanvas.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QColorDialog;
class QFileDialog;
class QPagedPaintDevice;
class QWidget;

namespace vx {

// What a file dialog is asked to show. The folder ends with "/" (or is empty for the current
// folder); filter is "description|patterns|description|patterns...", patterns separated
// by ";".
struct TFileDialogRequest {
    std::string caption;
    std::string folder;
    std::string fileName;
    std::string filter;
    // Added to a name typed without extension; no leading ".".
    std::string defaultExt;
    bool save = false;
    bool multiple = false;
};

// The colour dialog's 16 custom colours; an empty slot was never stored.
using TCustomColors = std::array<std::optional<TColor>, 16>;

// What the file, folder and colour requests go through. Without an installed service the
// Qt dialogs are shown modally; console runs and tests install one that answers at once.
class TCommonDialogServiceInterface {
public:
    virtual ~TCommonDialogServiceInterface() = default;
    // On OK Afiles holds the chosen files with full paths (one unless Arequest.multiple).
    virtual bool fileDialog(QWidget* Aowner, const TFileDialogRequest& Arequest,
                            std::vector<std::string>& Afiles) = 0;
    // Starts in Afolder; on OK Afolder is the chosen folder.
    virtual bool folderDialog(QWidget* Aowner, const std::string& Acaption, std::string& Afolder) = 0;
    // Starts with Acolor and the custom colours; on OK both hold what the user left.
    virtual bool colorDialog(QWidget* Aowner, TColor& Acolor, TCustomColors& AcustomColors) = 0;
    // Asks for the printer of a print job titled Atitle; on OK Adevice is the chosen device,
    // not yet drawn on. A service that does not print answers as a cancelled dialog.
    virtual bool printerDialog(QWidget* Aowner, const std::string& Atitle,
                               std::unique_ptr<QPagedPaintDevice>& Adevice);
};

// The installed service; without one, the Qt dialogs.
TCommonDialogServiceInterface& getCommonDialogService();
// Installs Aservice (not owned; null restores the Qt dialogs); returns the previous one.
TCommonDialogServiceInterface* setCommonDialogService(TCommonDialogServiceInterface* Aservice);

// The Qt dialogs the default service runs, built and not shown: non-native, so that they
// look the same everywhere and work without a desktop.
std::unique_ptr<QFileDialog> createFileDialog(QWidget* Aowner, const TFileDialogRequest& Arequest);
std::unique_ptr<QFileDialog> createFolderDialog(QWidget* Aowner, const std::string& Acaption,
                                                const std::string& Afolder);
std::unique_ptr<QColorDialog> createColorDialog(QWidget* Aowner, TColor Acolor);

// The folder and file name a file dialog starts with for the default name Adefault: a bare
// name starts in the last-used folder (or the work folder when none is set), a name with a
// folder part in that folder.
void getDialogStart(const std::string& Adefault, std::string& Afolder, std::string& AfileName);
// The dialog filter for Afilter: "*.*|*.*" for an empty one, a filter with "|" unchanged, a
// bare pattern list as its own description.
std::string getDialogFilter(const std::string& Afilter);

// Asks for an existing file. On OK Aresult is the file relative to the current folder and,
// with AremFolder, its folder becomes the last-used folder; on cancel Aresult is Adefault.
bool openFileDialog(QWidget* AOwner, const std::string& Adefault, const std::string& Afilter,
                    std::string& Aresult, bool AremFolder);
// Asks for existing files. On OK Alist holds them with full paths and, with AremFolder, the
// folder of the first becomes the last-used folder; on cancel Alist is unchanged.
bool openFilesDialog(QWidget* AOwner, const std::string& Adefault, const std::string& Afilter,
                     std::vector<std::string>& Alist, bool AremFolder);
// Asks for a file name to save to, without asking about an existing file (callers do that
// with confirmOverwrite before writing). On OK Aresult is the full name; on cancel Adefault.
bool saveFileDialog(QWidget* AOwner, const std::string& Adefault, const std::string& Afilter,
                    const std::string& AdefaultExt, std::string& Aresult, bool AremFolder);
// True when Afilename may be written: no such file exists, or the user answered Yes.
bool confirmOverwrite(QWidget* AOwner, const std::string& Afilename);
// Asks for a folder, starting in Afolder (the last-used or work folder when empty). On OK
// Afolder is the chosen folder with a trailing "/" and, with AremFolder, the last-used one.
bool chooseFolderDialog(QWidget* AControl, std::string& Afolder, bool AremFolder);
// Asks for a new work folder, starting in the current one, and stores it under AvalueName.
bool chooseFolderSetting(QWidget* Aform, const std::string& AvalueName, bool AremFolder);
// Asks for a colour. The 16 custom colours are kept in the settings ("colorA" to "colorP"
// below the application key, decimal texts) and stored again only on OK. On cancel Acolor
// becomes black.
bool chooseColorDialog(QWidget* AOwner, TColor& Acolor);
// Asks whether a file written by the newer program version Aversion should be read anyway.
bool askNewerVersion(const std::string& Aversion);
// Notes in the process log that a file of the newer program version Aversion was read.
void logNewerVersionWarning(const std::string& Aversion);

// The file patterns of the script kinds.
class TScriptEditor {
public:
    // The pattern list of the kind AscriptEditor; "*.*" for a kind without its own list.
    static std::string getExtanders(int32_t AscriptEditor);
};

} // namespace vx
