/*
 * Brings the program up and takes it down around one shared state: the resource manager and the
 * appearance callback. Start-up fills the application values, then creates the resource manager
 * whose text table they point to, and ends by applying the appearance and the path assigns from
 * the settings. Shutdown drops pointers before what they point to and stops the engine last. A
 * handler registered before start-up is called during it, and shutdown leaves it registered.
 */
#include "engine/UApplicationStartup.h"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <memory>

#include "core/UStrUtils.h"
#include "engine/UMorvexManager.h"
#include "engine/UResourceImageServices.h"
#include "engine/UStringResourceLoca.h"
#include "engine/binding/values.h"
#include "platform/SpecialFolders.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"

namespace vx {

namespace {

struct TStartupState {
    std::unique_ptr<TResourceManager> resourceManager;
    TAppearanceHandler appearance;
};

TStartupState& state() {
    static TStartupState value;
    return value;
}

std::string readSetting(const char* Aname) {
    std::string value;
    readApplicationValue("", Aname, value);
    return value;
}

// One pair of double quotes around the whole text goes.
std::string unquote(std::string Atext) {
    // A lone quote is both first and last character, so the length check keeps it as text.
    if (Atext.size() >= 2 && Atext.front() == '"' && Atext.back() == '"') {
        Atext = Atext.substr(1, Atext.size() - 2);
    }
    return Atext;
}

std::string userDataFolder(const std::string& AproductKey) {
    const std::string appData = specialFolderPath(FOLDER_APPDATA);
    const std::string folder = includeTrailingSlash(appData + AproductKey);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories also returns false for a folder that already exists, so the disk decides,
    // not its result.
    return std::filesystem::is_directory(folder, error) ? folder : appData;
}

} // namespace

void initApplication(bool AstartEngine, const std::string& AworkPath, const std::string& AproductKey) {
    if (AstartEngine) {
        TMorvexManager::initiate();
        // Bitmap and texture entries of resource files need the engine's images.
        static TEngineResourceImageServices imageServices;
        // Only the address is passed, hence a static object that outlives this call.
        setResourceImageServices(&imageServices);
    }
    TApplicationValues& app = application();
    app.programFolder = includeTrailingSlash(programFolder());
    std::string workPath = AworkPath;
    std::replace(workPath.begin(), workPath.end(), '\\', '/');
    app.defaultsFolder = includeTrailingSlash(app.programFolder + workPath);
    app.userDataFolder = userDataFolder(AproductKey);
    app.registrySubKey.clear();
    std::error_code error;
    initWorkDirectory(std::filesystem::current_path(error).string(), false);

    TStartupState& s = state();
    s.resourceManager = std::make_unique<TResourceManager>(64);
    s.resourceManager->setStrings(std::make_unique<TStringResourceLoca>());
    app.stringResource = s.resourceManager->apStrings("");

    applyAppearance();
    loadUserAssigns();
    // Numbers are written and read with "." whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
}

void initApplication(bool AstartEngine, const std::string& AworkPath, const std::string& AsubKey,
                     const std::string& /*AappKey*/, const std::string& AproductKey) {
    // This call clears the sub key, so it is set afterwards; the appearance and locations are read
    // while it is still empty.
    initApplication(AstartEngine, AworkPath, AproductKey);
    std::string subKey = AsubKey;
    std::replace(subKey.begin(), subKey.end(), '/', '\\');
    application().registrySubKey = subKey;
}

void finalizeApplication() {
    TApplicationValues& app = application();
    // The manager owns the table, so the pointer goes before the manager does.
    app.stringResource = nullptr;
    state().resourceManager.reset();
    app = TApplicationValues{};
    setResourceImageServices(nullptr);
    TMorvexManager::finalize();
}

TResourceManager* getResourceManager() {
    return state().resourceManager.get();
}

void setAppearanceHandler(TAppearanceHandler Ahandler) {
    state().appearance = std::move(Ahandler);
}

std::string readColorScheme() {
    return readSetting("colorsheme");
}

std::string readWindowStyle() {
    return readSetting("windowstyle");
}

std::string readLocations() {
    return readSetting("locations");
}

void applyAppearance() {
    // Calling an empty std::function would throw, so without a handler the settings are not even
    // read.
    if (state().appearance) {
        state().appearance(readWindowStyle() != "windows", readColorScheme() == "light");
    }
}

void loadUserAssigns() {
    TAssignRegistry::ClearUserAssigns();
    std::string list = readLocations();
    // Stops at the first empty element as well as at the end: "a=x;;b=y" assigns only a.
    for (std::string element = cutTokenQuoted(list, ';'); !element.empty();
         element = cutTokenQuoted(list, ';')) {
        const int equals = posFromUnquoted("=", element, 1);
        if (equals == 0) {
            continue;
        }
        // equals counts from 1: in "a=/x" it is 2, so one character precedes it and index 2 starts
        // the path. Quotes go before blanks, so a quote with a blank outside it stays.
        const std::string name = std::string(trimView(unquote(element.substr(0, equals - 1))));
        std::string path = std::string(trimView(unquote(element.substr(equals))));
        if (!name.empty() && !path.empty()) {
            std::replace(path.begin(), path.end(), '\\', '/');
            TAssignRegistry::SetUserAssign(name, includeTrailingSlash(path));
        }
    }
}

} // namespace vx
