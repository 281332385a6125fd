#include "scene/objects/UoglImportInterface.h"

#include <map>

#include "core/UStrUtils.h"

namespace vx {

namespace {

// Registered on the main thread at start-up and by tests; read when objects load files.
std::map<std::string, ToglImporterFactory, std::less<>>& importers() {
    static std::map<std::string, ToglImporterFactory, std::less<>> s_importers;
    return s_importers;
}

} // namespace

void registerOglImporter(std::string_view Aextension, ToglImporterFactory Afactory) {
    const std::string kind = upperCaseText(Aextension);
    if (Afactory)
        importers()[kind] = std::move(Afactory);
    else
        importers().erase(kind);
}

std::unique_ptr<ToglImportInterface> getOglImporter(const ToglImportSettings& Asettings) {
    const auto found = importers().find(upperCaseText(getFileExt(Asettings.filename)));
    if (found == importers().end())
        return nullptr;
    return found->second(Asettings);
}

} // namespace vx
