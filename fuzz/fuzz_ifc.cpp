// Reads arbitrary bytes as an IFC file. Reading must end without a crash or a leak, and every
// triangle of every segment it keeps names points the segment has.

#include <cstdint>
#include <string_view>

#include "FuzzInputFiles.h"
#include "morvex/ifc/IfcModel.h"

namespace {

void checkObject(const vx::morvex::TMvxGenericObject& Aobject, int Adepth) {
    using namespace vx::morvex;
    vx::fuzz::check(Adepth < 1000); // the tree holds a cycle
    for (const int64_t ref : Aobject.children("Representation"))
        for (const auto& segment : ifcRepresentationOf(ref)->segments()) {
            const auto& mesh = *ifcGeometryOf(segment.geometry)->m_mesh;
            for (const auto& t : mesh.triangles)
                for (const int32_t corner : t)
                    vx::fuzz::check(corner >= 0 &&
                                    size_t(corner) < mesh.points.size()); // a corner names no point
        }
    for (const int64_t child : Aobject.children("Child"))
        checkObject(*genericOf(child), Adepth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using namespace vx::morvex;
    const int64_t file =
        readIfcText(std::string_view(reinterpret_cast<const char*>(Adata), Asize), "fuzz.ifc");
    if (file) {
        checkObject(*genericOf(file), 0);
        THandleTable::instance().release(file);
    }
    return 0;
}
