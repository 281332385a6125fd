#include "scene/objects/UoglImportInterface.h"

namespace vx {

std::unique_ptr<ToglImportInterface> getOglImporter(const ToglImportSettings& Asettings) {
    const std::optional<TFormatReader> format =
        TFormatRegistry::instance().find(Asettings.filename, TFormatKind::mesh);
    if (!format || !format->acceptsContent(Asettings.filename))
        return nullptr;
    return std::get<ToglImporterFactory>(format->read)(Asettings);
}

} // namespace vx
