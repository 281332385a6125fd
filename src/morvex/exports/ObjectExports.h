#pragma once

// The exporters of domain objects: what each keeps of an object added through its
// TCompExport facet (docs/object-exports.md).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/mesh/Mesh.h"
#include "morvex/shapes/ShapeGeometry.h"

namespace vx::morvex {

// One added object as it stood when added, in the coordinates asked for then.
struct TExportEntry {
    std::string kind; // the object's class name without its leading "T"
    std::string name;
    std::string guid; // the instance GUID in braces
    // Outlines, lines and points; never null.
    std::shared_ptr<TMvxShapeGeometry> geometry;
    std::vector<MvxPoint3> meshPoints;
    std::vector<TMvxTriangle> meshTriangles;
};

class TMvxObjectExport : public TMvxGenericObject {
public:
    explicit TMvxObjectExport(int32_t AclassTag) : TMvxGenericObject(AclassTag) {}
    void add(TExportEntry Aentry);
    std::vector<TExportEntry> entries() const;

private:
    mutable std::mutex m_entriesLock;
    std::vector<TExportEntry> m_entries;
};

// The exporter of class AclassTag behind Aref, null for anything else.
std::shared_ptr<TMvxObjectExport> objectExportOf(int64_t Aref, int32_t AclassTag);

} // namespace vx::morvex
