// Reads arbitrary bytes as the link file of a building list. A file that gives a map gives
// at least one link, and the links are sorted by building.

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInputFiles.h"
#include "buildings_trees/buildings/UvxPMBuildingsMeta.h"
#include "core/UDBSort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("input.meta.xml", Adata, Asize);
    const std::unique_ptr<vx::TDBSortGuidGuidMap> map = vx::TvxPMBuildingsMeta::loadMetaMap(path);
    if (map)
        vx::fuzz::check(map->maxind() > 0 && map->isSorted()); // an empty or unsorted map
    return 0;
}
