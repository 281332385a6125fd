#pragma once

// The building dialogs' preview button shows the 3-D preview window, which lies above this
// library. The desktop window registers the window here; without a registration (tests, the
// console) the button shows nothing.

#include <functional>

class QWidget;

namespace vx {

class TvxPMBuildingInterface;

// Shows the preview of Abuildings modally: a single building, a building list or a group,
// as its kind says.
using TvxPMBuildingsPreviewHook = std::function<void(QWidget* Aowner, TvxPMBuildingInterface* Abuildings)>;

// An empty hook unregisters.
void setBuildingsPreviewHook(TvxPMBuildingsPreviewHook Ahook);

// Runs the registered preview; false when none is registered.
bool showBuildingsPreview(QWidget* Aowner, TvxPMBuildingInterface* Abuildings);

} // namespace vx
