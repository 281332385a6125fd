// Reads arbitrary bytes as the side file that keeps the GUIDs of a shape file's shapes. Every
// shape index the file names, and each of the first ones, then has a GUID that is not nil and
// that no other index shares, and a second import (after the side file was written again
// where needed) gives every such index the same GUID.

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"
#include "engine/UMorvexEvents.h"
#include "environments/import/UImportShapeAbstract.h"
#include "platform/Guid.h"

namespace {

// Indices asked for per input besides those the side file names: the first ones, which the
// seeds name some of.
constexpr int32_t FIRST_INDICES = 8;

// The GUID bookkeeping of an import without a file to read.
class TGuidsOnly : public vx::TvxPMEnvironmentShapeImporterAbstract {
public:
    using TvxPMEnvironmentShapeImporterAbstract::TvxPMEnvironmentShapeImporterAbstract;
    vx::TGUID guidOf(int32_t Aindex) {
        m_originShapeId = Aindex;
        return getGlobalId();
    }
    // The indices the side file kept a GUID for, and the first ones.
    std::set<int32_t> indices() const {
        std::set<int32_t> found;
        for (int32_t i = 0; i < FIRST_INDICES; ++i)
            found.insert(i);
        for (int32_t i = 1; i <= m_shapeIdGlobalIdMap.maxind(); ++i)
            found.insert(m_shapeIdGlobalIdMap.getItemData(i)->id);
        return found;
    }
};

// The GUIDs of Aindices, by default those of the first import.
std::vector<vx::TGUID> guids(const std::string& Ashapefile, std::set<int32_t>& Aindices) {
    TGuidsOnly importer(Ashapefile);
    if (Aindices.empty())
        Aindices = importer.indices();
    std::vector<vx::TGUID> found;
    for (const int32_t index : Aindices)
        found.push_back(importer.guidOf(index));
    return found;
}

bool lessGuid(const vx::TGUID& Aa, const vx::TGUID& Ab) {
    return std::memcmp(&Aa, &Ab, sizeof(vx::TGUID)) < 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::BindingStartup(2000, u"VireoModel");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::fuzz::writeInput("input.globalids.xml", Adata, Asize);
    const std::string shapefile = vx::fuzz::inputFolder() + "/input.shp";
    std::set<int32_t> indices;
    const std::vector<vx::TGUID> first = guids(shapefile, indices);
    std::set<vx::TGUID, decltype(&lessGuid)> distinct(&lessGuid);
    for (const vx::TGUID& id : first) {
        vx::fuzz::check(!(id == vx::GUID_NULL));
        distinct.insert(id);
    }
    vx::fuzz::check(distinct.size() == first.size());
    vx::fuzz::check(guids(shapefile, indices) == first);
    return 0;
}
