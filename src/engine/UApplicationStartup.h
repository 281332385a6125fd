#pragma once

#include <functional>
#include <string>

namespace vx {

class TResourceManager;

// Starts the program: the engine (when AstartEngine), the folders and the work folder, the
// program-wide resource manager with its text table, the appearance and the user's path
// assigns. AworkPath is the installation's defaults folder below the program's folder and
// AproductKey names the user's data folder.
void initApplication(bool AstartEngine, const std::string& AworkPath, const std::string& AproductKey);
// The same, then the settings sub key for values kept per program version. AappKey is
// taken for the callers' sake and not used.
void initApplication(bool AstartEngine, const std::string& AworkPath, const std::string& AsubKey,
                     const std::string& AappKey, const std::string& AproductKey);
// Releases what the start-up made (the text table, the resource manager, the engine) and
// clears the folders.
void finalizeApplication();

// The program-wide resource manager; null before the start-up.
TResourceManager* getResourceManager();

// The appearance lives in the UI kit, which registers how to apply it: whether forms draw
// their own frames, and whether the light palette is wanted.
using TAppearanceHandler = std::function<void(bool AownFrame, bool AlightPalette)>;
void setAppearanceHandler(TAppearanceHandler Ahandler);

// Settings below the application key; empty when missing.
std::string readColorScheme();
std::string readWindowStyle();
std::string readLocations();
void applyAppearance();
// Replaces the engine's user path assigns by those of the "locations" setting:
// name=path pairs separated by ";" (quoted stretches do not split).
void loadUserAssigns();

} // namespace vx
