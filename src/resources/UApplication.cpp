/*
 * Holds the process-wide state and the small text helpers the rest of the program draws on:
 * folders, stored settings, error texts, units and keyboard shortcuts. The shared values live in
 * one object reached through application(); the folder functions change it, while the settings
 * functions join their sub key to the application key and pass it to the settings store. A folder
 * is checked for existence before it becomes the work folder, and that step also moves the current
 * folder of the process. Units come from one table indexed by unit type, so factor, decimals and
 * name stay together.
 */
#include "resources/UApplication.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>

#include "core/UStrNumbers.h"
#include "core/UVersion.h"
#include "platform/SpecialFolders.h"
#include "platform/USettingsStore.h"
#include "resources/UResourceHooks.h"
#include "resources/UStringResource.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// Empty when the current folder cannot be determined, for example because it was deleted; the
// error_code overload reports that without throwing.
std::string currentFolder() {
    std::error_code error;
    const fs::path path = fs::current_path(error);
    return error ? std::string() : includeTrailingSlash(path.string());
}

bool isFolder(const std::string& Apath) {
    std::error_code error;
    return !Apath.empty() && fs::is_directory(Apath, error);
}

// Expects an existing folder that already ends with "/", since callers append names to workFolder
// directly. A failed change of the current folder is ignored, and the stored values are kept even
// then.
void makeWorkFolder(const std::string& Afolder) {
    TApplicationValues& app = application();
    app.workFolder = Afolder;
    app.lastDialogFolder = Afolder;
    std::error_code error;
    fs::current_path(Afolder, error);
}

struct TUnit {
    double factor; // 0 marks the reciprocal
    int32_t decimals;
    int32_t text; // 0: no name
};

// The unit type is the index into the table, so the order of rows is fixed and new units belong at
// the end. Types 16 and 17 turn radians into degrees and gon: pi / 2 becomes 90 and 100.
TUnit unitOf(int32_t AunitType) {
    static constexpr double degrees = 180.0 / std::numbers::pi;
    static constexpr double gon = 200.0 / std::numbers::pi;
    static const TUnit units[] = {
        {1, 2, 0},
        {100, 2, TEXT_UNIT_1},
        {1, 8, 0},
        {0, 1, 0},
        {1000, 2, TEXT_UNIT_4},
        {1000, 0, TEXT_UNIT_5},
        {1, 2, TEXT_UNIT_6},
        {1, 2, TEXT_UNIT_7},
        {1, 2, TEXT_UNIT_8},
        {1, 3, TEXT_UNIT_9},
        {1000, 3, TEXT_UNIT_10},
        {1, 0, TEXT_UNIT_11},
        {1.0 / 60, 0, TEXT_UNIT_12},
        {1.0 / 3600, 0, TEXT_UNIT_13},
        {1, 1, TEXT_UNIT_14},
        {1, 2, TEXT_UNIT_15},
        {degrees, 1, TEXT_UNIT_16},
        {gon, 1, TEXT_UNIT_17},
        {1000, 0, TEXT_UNIT_18},
        {1, 3, TEXT_UNIT_19},
        {0, 5, TEXT_UNIT_6},
        {1, 5, TEXT_UNIT_21},
        {1, 2, TEXT_UNIT_22},
        {1, 3, TEXT_UNIT_23},
    };
    // An unknown type is treated as a plain number: factor 1, eight decimals, no name.
    if (AunitType < 0 || AunitType >= static_cast<int32_t>(std::size(units))) {
        return {1, 8, 0};
    }
    return units[AunitType];
}

std::string readCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Built on the first call, so it can be used during static initialisation as well. Callers get the
// live object, and nothing here locks its fields.
TApplicationValues& application() {
    static TApplicationValues values;
    return values;
}

const std::string& programVersionText() {
    static const std::string text = getProgramVersion(true);
    return text;
}

bool isConsoleModeArguments(const std::vector<std::string>& Aarguments) {
    return !Aarguments.empty() && Aarguments.front() == "CONSOLE";
}

bool isConsoleMode() {
    // The command line as the system keeps it: the program, then its arguments, each
    // ended by a zero byte.
    static const bool console = [] {
        const std::string line = readCommandLine();
        std::vector<std::string> arguments;
        size_t start = line.find('\0');
        // For "vx", 0, "CONSOLE", 0 the size is 11 and start is 2; end becomes 10, giving
        // "CONSOLE", and 10 + 1 < 11 then ends the loop. Without a closing zero, end is npos:
        // substr takes the rest and the loop stops.
        while (start != std::string::npos && start + 1 < line.size()) {
            const size_t end = line.find('\0', start + 1);
            arguments.push_back(line.substr(start + 1, end - start - 1));
            start = end;
        }
        return isConsoleModeArguments(arguments);
    }();
    return console;
}

std::string includeTrailingSlash(std::string Apath) {
    if (Apath.empty() || Apath.back() != '/') {
        Apath += '/';
    }
    return Apath;
}

// The sub key is appended as it stands, directly after the backslash that ends APPLICATION_KEY.
bool readApplicationValue(const std::string& Asubkey, const std::string& AvalueName, std::string& Avalue) {
    return getSettingsStore().readString(APPLICATION_KEY + Asubkey, AvalueName, Avalue);
}

void writeApplicationValue(const std::string& Asubkey, const std::string& AvalueName,
                           const std::string& Avalue) {
    // A store that cannot be written loses only this preference; nothing to report.
    getSettingsStore().writeString(APPLICATION_KEY + Asubkey, AvalueName, Avalue);
}

void setWorkDirectory(const std::string& AvalueName, const std::string& Apath) {
    if (!isFolder(Apath)) {
        return;
    }
    const std::string folder = includeTrailingSlash(Apath);
    makeWorkFolder(folder);
    writeApplicationValue(application().registrySubKey, AvalueName, folder);
}

// Does not check that the stored folder still exists; initWorkDirectory does that itself.
bool readWorkDirectory(const std::string& AvalueName, std::string& Apath) {
    if (readApplicationValue(application().registrySubKey, AvalueName, Apath)) {
        return true;
    }
    Apath = currentFolder();
    return false;
}

bool initWorkDirectory(const std::string& Apath, bool AfromRegistry) {
    if (Apath.empty()) {
        return false;
    }
    std::string folder;
    if (AfromRegistry) {
        // The result is not needed: with nothing stored, folder holds the current folder, which
        // then becomes the work folder.
        readWorkDirectory(Apath, folder);
    } else {
        std::error_code error;
        // Made absolute before the current folder changes, because a relative path would
        // afterwards point somewhere else. On failure the path is empty and the next check rejects
        // it.
        folder = fs::absolute(includeTrailingSlash(Apath), error).string();
    }
    if (!isFolder(folder)) {
        return false;
    }
    makeWorkFolder(includeTrailingSlash(folder));
    return true;
}

std::string getDataDirectory() {
    const std::string& work = application().workFolder;
    for (const char* name : {"_vireo", "ressourcen"}) {
        if (isFolder(work + name)) {
            return work + name;
        }
    }
    std::error_code error;
    // The error is dropped because the check below decides, which also covers a plain file of that
    // name.
    fs::create_directories(work + "_vireo", error);
    return isFolder(work + "_vireo") ? work + "_vireo" : work;
}

TStringResourceInterface* getStringResource() {
    return application().stringResource;
}

std::string getErrorText(int32_t Acode) {
    static constexpr int32_t withText[] = {1,  2,  10, 11, 12, 13, 14, 20, 21, 22, 30, 31,  32,
                                           33, 34, 35, 36, 40, 41, 42, 43, 44, 50, 51, 130, 131};
    // Only listed codes have a text resource: 14 looks up "IDS_err_14", while 15 gives "Error:
    // 15". A new error text needs its code added here.
    if (std::find(std::begin(withText), std::end(withText), Acode) == std::end(withText)) {
        return "Error: " + std::to_string(Acode);
    }
    return resourceText("IDS_err_" + std::to_string(Acode));
}

std::string getFileVersion(const std::string& Afilename, bool Ashort) {
    // Linux programs carry no version resource: the version is built into this program
    // and known for its own file only.
    std::error_code error;
    const std::string self = executablePath();
    // Compares the files themselves, not their names, so a link or another spelling of the path
    // matches too. A file that does not exist counts as different.
    if (self.empty() || Afilename.empty() || !fs::equivalent(Afilename, self, error)) {
        return {};
    }
    return programVersion(Ashort);
}

std::string getProgramVersion(bool Ashort) {
    return programVersion(Ashort);
}

std::string getUserName() {
    std::string name;
    if (readApplicationValue("", "user", name)) {
        return name;
    }
    std::random_device device;
    std::uniform_int_distribution<int> letter('A', 'Z');
    for (int i = 0; i < 4; ++i) {
        name += static_cast<char>(letter(device));
    }
    writeApplicationValue("", "user", name);
    return name;
}

double getUnitFactor(int32_t AunitType) {
    const TUnit unit = unitOf(AunitType);
    // Reciprocal units have no factor, so 1 keeps a multiplying caller from getting zero;
    // convertUnitValue is the one that handles them properly.
    return unit.factor == 0 ? 1 : unit.factor;
}

std::string getUnitText(int32_t AunitType) {
    const TUnit unit = unitOf(AunitType);
    return unit.text == 0 ? std::string() : resourceText(unit.text);
}

double convertUnitValue(double Avalue, int32_t AunitType) {
    if (unitOf(AunitType).factor == 0) {
        // Values within 1e-8 of zero give 0 instead of a huge number or a division by zero.
        // Otherwise 0.002 becomes 500.
        return std::fabs(Avalue) <= 1e-8 ? 0 : 1 / Avalue;
    }
    return Avalue * getUnitFactor(AunitType);
}

std::string getValueText(double Avalue, int32_t AunitType) {
    // Type 3 places its number inside a resource text instead of adding a unit name behind it. The
    // other reciprocal, type 20, takes the normal path.
    if (AunitType == 3) {
        const std::string value = floatToStr(convertUnitValue(Avalue, 3), 1);
        return resourceText(TEXT_UNIT_SCALE, {value});
    }
    return floatToStr(convertUnitValue(Avalue, AunitType), unitOf(AunitType).decimals) + " " +
           getUnitText(AunitType);
}

uint16_t makeShortCut(uint16_t Akey, uint8_t Ashift) {
    // A larger code would spill into the high byte, where the flags are.
    if (Akey >= 256) {
        return 0;
    }
    uint16_t result = Akey;
    // The flags are translated one by one because the two sets order Ctrl and Alt differently, so
    // a plain shift would swap them. Key 0x53 with Shift and Ctrl (1 + 4) gives 0x6053.
    if (Ashift & static_cast<uint8_t>(TShortCutShift::Shift)) {
        result |= SHORTCUT_SHIFT;
    }
    if (Ashift & static_cast<uint8_t>(TShortCutShift::Ctrl)) {
        result |= SHORTCUT_CTRL;
    }
    if (Ashift & static_cast<uint8_t>(TShortCutShift::Alt)) {
        result |= SHORTCUT_ALT;
    }
    return result;
}

std::string shortCutToText(uint16_t AshortCut) {
    const int32_t key = AshortCut & 0xFF;
    std::string name;
    if (key == 8) {
        name = resourceText(TEXT_KEY_BACKSPACE);
    } else if (key == 9) {
        name = resourceText(TEXT_KEY_TAB);
    } else if (key == 13) {
        name = resourceText(TEXT_KEY_ENTER);
    } else if (key == 27) {
        name = resourceText(TEXT_KEY_ESCAPE);
    } else if (key == 32) {
        name = resourceText(TEXT_KEY_SPACE);
    } else if (key >= 33 && key <= 40) {
        static constexpr int32_t moves[] = {TEXT_KEY_PAGE_UP, TEXT_KEY_PAGE_DOWN, TEXT_KEY_END,
                                            TEXT_KEY_HOME,    TEXT_KEY_LEFT,      TEXT_KEY_UP,
                                            TEXT_KEY_RIGHT,   TEXT_KEY_DOWN};
        // The table follows the key codes without gaps: 33 is the first entry, 40 the eighth.
        name = resourceText(moves[key - 33]);
    } else if (key == 45 || key == 46) {
        name = resourceText(key == 45 ? TEXT_KEY_INSERT : TEXT_KEY_DELETE);
    } else if (key >= 48 && key <= 95) {
        name = std::string(1, static_cast<char>(key));
    } else if (key >= 96 && key <= 111) {
        name = std::string(1, static_cast<char>(key - 48));
    } else if (key >= 112 && key <= 135) {
        // Function keys count from 1: 112 gives 1 and 135 gives 24.
        name = resourceText("IDS_app_kcF", {std::to_string(key - 111)});
    }
    // Other keys have no name here: the desktop offers no names by key code.
    if (name.empty()) {
        // Leaves before the modifiers are added, so a key without a name never shows as a lone
        // modifier.
        return {};
    }
    std::string text;
    if (AshortCut & SHORTCUT_SHIFT) {
        text += resourceText(TEXT_KEY_SHIFT);
    }
    if (AshortCut & SHORTCUT_CTRL) {
        text += resourceText(TEXT_KEY_CTRL);
    }
    if (AshortCut & SHORTCUT_ALT) {
        text += resourceText(TEXT_KEY_ALT);
    }
    return text + name;
}

} // namespace vx
