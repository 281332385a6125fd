// Reads arbitrary bytes as a CityGML document through a stream. Whatever the document
// claims, reading must end without a crash or a leak, every face it keeps must be a ring of
// at least three usable corners, and a document type (which could make the parser read other
// files) is refused.

#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzInputFiles.h"
#include "morvex/buildings/BuildingImporter.h"
#include "morvex/buildings/Buildings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx::morvex;
    const std::string bytes(reinterpret_cast<const char*>(Adata), Asize);
    std::istringstream stream(bytes);
    TImportedBuildings imported;
    const bool read = readCityGml(stream, "fuzz.gml", "/nonexistent/", imported);
    vx::fuzz::check(!read || bytes.find("<!DOCTYPE") == std::string::npos); // a document type was accepted
    for (const int64_t ref : imported.buildings) {
        auto building = buildingOf(ref);
        vx::fuzz::check(building != nullptr); // an imported building is no building
        for (const TFaceKind kind : {TFaceKind::Ground, TFaceKind::Wall, TFaceKind::Roof})
            for (const auto& face : building->faces(kind)) {
                vx::fuzz::check(face.outer.size() >= 3); // a face with fewer than three corners
                for (const auto& p : face.outer)
                    vx::fuzz::check(isBuildingCoordinate(p)); // an unusable coordinate
            }
    }
    return 0;
}
