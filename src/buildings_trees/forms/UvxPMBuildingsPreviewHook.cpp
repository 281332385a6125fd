/*
 * Keeps the one preview function shared by the whole program, empty until one is set, and passes
 * the dialogs' preview calls on to it.
 */
#include "buildings_trees/forms/UvxPMBuildingsPreviewHook.h"

#include <utility>

namespace vx {

namespace {

// Being local, the hook is built on first use, so it can be set even while other static objects
// are still being initialized.
TvxPMBuildingsPreviewHook& previewHook() {
    static TvxPMBuildingsPreviewHook hook;
    return hook;
}

} // namespace

// Replaces whatever was set before; there is no list of hooks.
void setBuildingsPreviewHook(TvxPMBuildingsPreviewHook Ahook) {
    previewHook() = std::move(Ahook);
}

bool showBuildingsPreview(QWidget* Aowner, TvxPMBuildingInterface* Abuildings) {
    if (!previewHook()) {
        return false;
    }
    previewHook()(Aowner, Abuildings);
    return true;
}

} // namespace vx
