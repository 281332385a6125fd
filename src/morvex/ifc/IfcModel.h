#pragma once

// The engine's IFC model: objects (the file being the root), representations made of placed
// triangle segments, materials, property sets and presentation layers. Objects, materials,
// properties and layers are generic engine objects (attribute bag and child lists);
// representations and segments keep geometry of their own.

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"
#include "platform/Guid.h"

namespace vx::morvex {

// The engine log's levels of what the reader and writer report: "Wrong" (the program shows
// it as a warning) and "Error".
constexpr int32_t IFC_LOG_WARNING = 4;
constexpr int32_t IFC_LOG_ERROR = 5;

// A 4 x 4 matrix stored column by column, the translation in the last column (as the
// binding's matrix handles carry it).
using TIfcMatrix = std::array<double, 16>;
TIfcMatrix identityMatrix();
// Ab applied first, then Aa.
TIfcMatrix multiply(const TIfcMatrix& Aa, const TIfcMatrix& Ab);
MvxPoint3 applyMatrix(const TIfcMatrix& Am, const MvxPoint3& Ap);

// Positions and 0-based triangles of one segment.
struct TIfcMesh {
    std::vector<MvxPoint3> points;
    std::vector<std::array<int32_t, 3>> triangles;
};

class TMvxIfcGeometry : public TMvxGenericObject {
public:
    TMvxIfcGeometry();
    std::shared_ptr<const TIfcMesh> m_mesh;
};

class TMvxIfcRepresentation : public TMvxGenericObject {
public:
    struct TSegment {
        TIfcMatrix localToGlobal;
        int64_t geometry; // a reference of the representation's own
    };
    TMvxIfcRepresentation();
    ~TMvxIfcRepresentation() override;
    // Keeps a reference of its own to Ageometry.
    void add(const TIfcMatrix& AlocalToGlobal, int64_t Ageometry);
    std::vector<TSegment> segments() const;
    void replace(std::vector<TSegment> Asegments); // takes over the references given

private:
    mutable std::mutex m_segmentsLock;
    std::vector<TSegment> m_segments;
};

std::shared_ptr<TMvxIfcGeometry> ifcGeometryOf(int64_t Aref);
std::shared_ptr<TMvxIfcRepresentation> ifcRepresentationOf(int64_t Aref);

// New model parts (counted references).
int64_t newIfcGeometry(TIfcMesh Amesh);
int64_t newIfcObjectRef(int32_t AclassTag, const TGUID& Aid, const std::string& Aname);
int64_t newIfcMaterial(const std::string& Aname, double Ar, double Ag, double Ab, double Aa);
int64_t newIfcLayer(const std::string& Aname);

// Attribute helpers over the generic object.
std::string attrText(const TMvxGenericObject& Aobject, const char* Akey);
TGUID attrGuid(const TMvxGenericObject& Aobject, const char* Akey);
void setAttrText(TMvxGenericObject& Aobject, const char* Akey, const std::string& Avalue);
void setAttrGuid(TMvxGenericObject& Aobject, const char* Akey, const TGUID& Avalue);

// Writes the IFC object's name, type, id and property values into the BIM object and keeps a
// record of it for the file's statistic.
void ifcObjectWriteBIM(int64_t Aself, int64_t AbimObject);

// IFC ids: the 22-character text of a GUID and back (false for a malformed text).
std::string guidToGlobalId(const TGUID& Aguid);
bool globalIdToGuid(const std::string& Atext, TGUID& Aguid);

// Reading and writing (IfcRead.cpp, IfcWrite.cpp). The reader logs what it skips.
int64_t readIfcFile(const std::string& Apath);
// The same from the file's text; Aname names it in messages.
int64_t readIfcText(std::string_view Atext, const std::string& Aname);
bool writeIfcFile(int64_t Aroot, const std::string& Apath, const TIfcMatrix& AprojectToWorld,
                  int32_t Aversion);

} // namespace vx::morvex
