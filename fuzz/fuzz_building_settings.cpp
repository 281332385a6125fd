// Reads arbitrary bytes as the settings file beside a building import. A file that is read
// gives only usable values: a finite zero point within range, a positive EPSG code and a
// finite roof overhang that is not negative.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzInputFiles.h"
#include "morvex/buildings/BuildingImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx::morvex;
    TBuildingSettings settings;
    if (!readBuildingSettings(std::string_view(reinterpret_cast<const char*>(Adata), Asize), settings))
        return 0;
    vx::fuzz::check(!settings.hasZero || isBuildingCoordinate(settings.zero)); // an unusable zero point
    vx::fuzz::check(settings.epsg >= 0);                                       // a negative EPSG code
    // an unusable roof overhang
    vx::fuzz::check(!settings.hasRoofOverhang ||
                    (std::isfinite(settings.roofOverhang) && settings.roofOverhang >= 0));
    return 0;
}
