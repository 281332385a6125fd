#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

class TStringResourceInterface;
class TProcessLogInterface;

// What exists once per process: the program's folders, its settings key, the global text
// table and process log. Folders always end with "/". The start-up fills them; they are set
// on the main thread before any worker exists and read from anywhere afterwards.
struct TApplicationValues {
    // Below the application key, for values kept per program version ("Vireo47\").
    std::string registrySubKey;
    std::string programFolder;
    // The installation's default copies of configuration files.
    std::string defaultsFolder;
    // The user's configuration and form-state files.
    std::string userDataFolder;
    // The folder the user works in; the process's current folder follows it.
    std::string workFolder;
    std::string lastDialogFolder;
    TStringResourceInterface* stringResource = nullptr; // not owned
    TProcessLogInterface* processLog = nullptr;         // not owned
};
TApplicationValues& application();

// The settings key every value of the program lives below.
inline constexpr const char* APPLICATION_KEY = "Software\\Q+T\\";

// The program's version ("4.7.2", or "4.7.2.31" in full).
const std::string& programVersionText();
// Console mode: the first command-line argument is exactly "CONSOLE".
bool isConsoleMode();
bool isConsoleModeArguments(const std::vector<std::string>& Aarguments);

// --- folders ---
// Adds the trailing "/" when missing.
std::string includeTrailingSlash(std::string Apath);
// Makes an existing folder the work folder: stored under AvalueName below the sub key,
// made the current folder and the dialogs' folder. Any other path is ignored.
void setWorkDirectory(const std::string& AvalueName, const std::string& Apath);
// The folder stored under AvalueName; false, with the current folder, when none is stored.
bool readWorkDirectory(const std::string& AvalueName, std::string& Apath);
// Makes Apath (or, with AfromRegistry, the folder stored under the value Apath) the work
// folder when it exists; false and nothing changed otherwise.
bool initWorkDirectory(const std::string& Apath, bool AfromRegistry);
// The project data folder below the work folder: "_vireo", else "ressourcen", else a new
// "_vireo"; the work folder itself when that cannot be made. No trailing "/".
std::string getDataDirectory();

// --- texts ---
TStringResourceInterface* getStringResource();
// The user text of an error code.
std::string getErrorText(int32_t Acode);
// major.minor.release.build, or major.minor.release when Ashort; empty for a file whose
// version the program cannot tell (only the program's own version is known here).
std::string getFileVersion(const std::string& Afilename, bool Ashort);
std::string getProgramVersion(bool Ashort);
// The user's name written into saved files; made up of four random capitals and kept
// on first use.
std::string getUserName();

// --- units of measure ---
double getUnitFactor(int32_t AunitType);
std::string getUnitText(int32_t AunitType);
double convertUnitValue(double Avalue, int32_t AunitType);
std::string getValueText(double Avalue, int32_t AunitType);

// --- keyboard shortcuts: key code in the low byte, Shift, Ctrl and Alt as flags ---
inline constexpr uint16_t SHORTCUT_SHIFT = 0x2000;
inline constexpr uint16_t SHORTCUT_CTRL = 0x4000;
inline constexpr uint16_t SHORTCUT_ALT = 0x8000;
enum class TShortCutShift : uint8_t { Shift = 1, Alt = 2, Ctrl = 4 };
// Ashift is a set of TShortCutShift flags; 0 for a key code from 256 on.
uint16_t makeShortCut(uint16_t Akey, uint8_t Ashift);
std::string shortCutToText(uint16_t AshortCut);

// --- settings below the application key ---
// Reads a text value of the key application key + Asubkey; false when missing or not a text.
bool readApplicationValue(const std::string& Asubkey, const std::string& AvalueName, std::string& Avalue);
void writeApplicationValue(const std::string& Asubkey, const std::string& AvalueName,
                           const std::string& Avalue);

} // namespace vx
