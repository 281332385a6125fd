#pragma once

// How a building import registers with the format registry: a new import of a file, read
// once the dialog's query has agreed to it.

#include <memory>
#include <string>

#include "core/UTrustee.h"
#include "resources/UFormatRegistry.h"

namespace vx {

template <class TImport>
std::unique_ptr<TvxPMBuildingInterface> newBuildingsImport(const std::string& Afilename,
                                                           TvxPMBuildingInterface* Aowner,
                                                           const TImportSettingsQuery& Aquery) {
    auto import = std::make_unique<TImport>(Aowner);
    if (Aquery && !Aquery(*import))
        return nullptr;
    TWriteGuard guard(*import);
    import->load(Afilename);
    return import;
}

} // namespace vx
