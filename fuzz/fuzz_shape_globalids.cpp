// Reads arbitrary bytes as the side file that keeps the GUIDs of a shape file's shapes. Every
// shape index then has a GUID that is not nil and that no other index shares, and a second
// import (after the side file was written again where needed) gives every index the same
// GUID.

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

// Indices asked for per input: those a seed names and some beyond.
constexpr int32_t MAX_INDEX = 64;

// The GUID bookkeeping of an import without a file to read.
class TGuidsOnly : public vx::TvxPMEnvironmentShapeImporterAbstract {
public:
    using TvxPMEnvironmentShapeImporterAbstract::TvxPMEnvironmentShapeImporterAbstract;
    vx::TGUID guidOf(int32_t Aindex) {
        m_originShapeId = Aindex;
        return getGlobalId();
    }
};

std::vector<vx::TGUID> guids(const std::string& Ashapefile) {
    TGuidsOnly importer(Ashapefile);
    std::vector<vx::TGUID> found;
    for (int32_t i = 0; i < MAX_INDEX; ++i)
        found.push_back(importer.guidOf(i));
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
    const std::vector<vx::TGUID> first = guids(shapefile);
    std::set<vx::TGUID, decltype(&lessGuid)> distinct(&lessGuid);
    for (const vx::TGUID& id : first) {
        vx::fuzz::check(!(id == vx::GUID_NULL));
        distinct.insert(id);
    }
    vx::fuzz::check(distinct.size() == first.size());
    vx::fuzz::check(guids(shapefile) == first);
    return 0;
}
