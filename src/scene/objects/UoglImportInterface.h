#pragma once

#include <memory>
#include <string>

#include "core/UUtils3d.h"
#include "resources/UFormatRegistry.h"

namespace vx {

class ToglObject;
class ToglImportTextureGeneratorInterface;

// An importer of one 3-D model file. The import layer provides the importers; the mesh
// object only needs to have one fill it.
class ToglImportInterface {
public:
    virtual ~ToglImportInterface() = default;
    // Fills Aobject from the file; false when the file could not be read.
    virtual bool load(ToglObject& Aobject) = 0;
};

// What an importer is made with: the file and how its coordinates are placed.
struct ToglImportSettings {
    std::string filename;
    TFloat3d importZero{};
    TFloat3d pan{};
    TFloat3d scale{};
    double alphaxy = 0.0;
    ToglImportTextureGeneratorInterface* textureGenerator = nullptr;
};

// The import layer registers one importer factory (a ToglImporterFactory) per model format
// in the format registry, as kind TFormatKind::mesh.

// A new importer for Asettings.filename chosen by its extension; null when no registered
// format takes it, or when the file's content fails the format's check (which is logged).
std::unique_ptr<ToglImportInterface> getOglImporter(const ToglImportSettings& Asettings);

} // namespace vx
