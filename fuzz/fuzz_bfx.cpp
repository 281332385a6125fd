// Reads arbitrary bytes as a BFX file. Reading must end without a crash or a leak; every
// face it keeps has at least three usable corners, and every area names wall faces the
// building has.

#include <cstdint>
#include <string_view>

#include "FuzzInputFiles.h"
#include "morvex/buildings/BuildingImporter.h"
#include "morvex/buildings/Buildings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx::morvex;
    TImportedBuildings imported;
    readBfx(std::string_view(reinterpret_cast<const char*>(Adata), Asize), "/nonexistent/", imported);
    for (const int64_t ref : imported.buildings) {
        auto building = buildingOf(ref);
        vx::fuzz::check(building != nullptr); // an imported building is no building
        for (const TFaceKind kind : {TFaceKind::Ground, TFaceKind::Wall, TFaceKind::Roof})
            for (const auto& face : building->faces(kind)) {
                vx::fuzz::check(face.outer.size() >= 3); // a face with fewer than three corners
                for (const auto& p : face.outer)
                    vx::fuzz::check(isBuildingCoordinate(p)); // an unusable coordinate
            }
        const auto walls = static_cast<int32_t>(building->faces(TFaceKind::Wall).size());
        for (const auto& [areaRef, area] : building->areas())
            for (const int32_t index : area->m_wallFaces)
                vx::fuzz::check(index >= 0 && index < walls); // an area names a wall face the building lacks
    }
    return 0;
}
