#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/UUtils3d.h"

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

using ToglImporterFactory =
    std::function<std::unique_ptr<ToglImportInterface>(const ToglImportSettings& Asettings)>;

// The import layer registers one factory per file kind, named by the extension with its
// dot (".OBJ"); letter case does not matter. A second registration of a kind replaces the
// first; an empty factory removes it.
void registerOglImporter(std::string_view Aextension, ToglImporterFactory Afactory);
// A new importer for Asettings.filename chosen by its extension; null when no registered
// kind takes it.
std::unique_ptr<ToglImportInterface> getOglImporter(const ToglImportSettings& Asettings);

} // namespace vx
