// The IFC model's services: objects and the file, representations and their segments,
// geometries, materials, layers and the port.

#include "morvex/ifc/IfcModel.h"
#include "morvex/ifc/StepFile.h"

#include <algorithm>
#include <cmath>

#include "morvex/Arrays.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/bim_tags.h"
#include "morvex/catalogue/ifc_services.h"
#include "morvex/catalogue/ifc_tags.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/catalogue/styles_services.h"
#include "morvex/catalogue/transformers_services.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/mesh/Geometry3D.h"
#include "morvex/renderer/RenderObjects.h"

namespace vx::morvex {

namespace {

// A plain object of the model; only the file's root answers as a file.
class TMvxIfcObject : public TMvxGenericObject {
public:
    TMvxIfcObject() : TMvxGenericObject(MVX_CLASS_TIfcObject) {}
    // Refuses the file tag whatever the base class would answer, so a handle to an ordinary object
    // can't pass as a file. The root comes from makeIfcFile, which uses the base class directly
    // and so lacks this refusal.
    bool hasFacet(int32_t AclassTag) const override {
        return AclassTag != MVX_CLASS_TIfcFile && TMvxGenericObject::hasFacet(AclassTag);
    }
};

// Light grey, the colour of a surface whose file gives it none.
constexpr double kDefaultGrey = 0.8;

// Default colours by object type, for the types whose look is common enough to guess.
struct TDefaultColour {
    // Compared as a whole and with case in ifcMaterialDefault, so a subtype needs a row of its
    // own, as IfcWallStandardCase has beside IfcWall.
    const char* type;
    // Red, green, blue and alpha from 0 to 1. Windows and spaces have an alpha below 1 so that
    // what lies behind or inside them stays visible.
    double r, g, b, a;
};
constexpr TDefaultColour kDefaultColours[] = {
    {"IfcWall", 0.85, 0.82, 0.75, 1},   {"IfcWallStandardCase", 0.85, 0.82, 0.75, 1},
    {"IfcSlab", 0.7, 0.7, 0.7, 1},      {"IfcRoof", 0.6, 0.25, 0.2, 1},
    {"IfcWindow", 0.6, 0.8, 0.95, 0.4}, {"IfcDoor", 0.55, 0.4, 0.25, 1},
    {"IfcBeam", 0.6, 0.6, 0.65, 1},     {"IfcColumn", 0.6, 0.6, 0.65, 1},
    {"IfcSpace", 0.5, 0.7, 0.9, 0.25},  {"IfcRailing", 0.4, 0.4, 0.45, 1},
};

MvxBox3 emptyBox() {
    MvxBox3 box{};
    return box;
}

// Places the points one by one before widening. Turning a finished local box instead would give a
// larger extent for rotated segments. A handle that is no representation leaves the box unchanged.
void widenByRepresentation(MvxBox3& Abox, int64_t Arepresentation) {
    auto representation = ifcRepresentationOf(Arepresentation);
    if (!representation)
        return;
    for (const auto& segment : representation->segments())
        if (auto geometry = ifcGeometryOf(segment.geometry))
            for (const MvxPoint3& p : geometry->m_mesh->points)
                widenBox3(Abox, applyMatrix(segment.localToGlobal, p));
}

// Adds the extent of the object and its children; Adepth bounds the walk, since a tree
// built through the binding may hold an object inside itself.
void widenByObject(MvxBox3& Abox, const TMvxGenericObject& Aobject, int Adepth) {
    if (Adepth > 256)
        return;
    for (int64_t representation : Aobject.children("Representation"))
        widenByRepresentation(Abox, representation);
    for (int64_t child : Aobject.children("Child"))
        if (auto object = genericOf(child))
            widenByObject(Abox, *object, Adepth + 1);
}

// Falls back to the identity when the handle yields no values, so a placement or project matrix
// may be left out. The 16 numbers are taken in the column-by-column order that applyMatrix reads.
TIfcMatrix matrixOf(int64_t Amatrix) {
    TIfcMatrix m = identityMatrix();
    if (const double* values = mvx_Matrix_Read(Amatrix))
        std::copy(values, values + 16, m.begin());
    return m;
}

// Every segment of the object's representations in the transformer's target system. The
// segments get geometry of their own with the placement applied, since a geometry may be
// shared with other objects.
void transformObject(TMvxGenericObject& Aobject, int64_t Atransformer, bool Arecursive, int Adepth) {
    // The walk starts at depth 0 and ends below depth 256, which keeps a tree that contains itself
    // from recursing without end.
    if (Adepth > 256)
        return;
    for (int64_t representationRef : Aobject.children("Representation")) {
        auto representation = ifcRepresentationOf(representationRef);
        if (!representation)
            continue;
        // The new segments are gathered here first and swapped in together, so a reader sees
        // either the old list or the finished one.
        std::vector<TMvxIfcRepresentation::TSegment> moved;
        for (const auto& segment : representation->segments()) {
            auto geometry = ifcGeometryOf(segment.geometry);
            // A deep copy, because the stored mesh is const and may be shared. The triangles come
            // along unchanged, as they refer to points by index.
            TIfcMesh mesh = *geometry->m_mesh;
            std::vector<double> x, y, z;
            for (MvxPoint3& p : mesh.points) {
                // The placement comes first because the transformer expects global coordinates. A
                // point at x = 1 in a segment shifted by 10 goes to the transformer as x = 11, and
                // the new segment then needs just the identity.
                p = applyMatrix(segment.localToGlobal, p);
                x.push_back(p.x), y.push_back(p.y), z.push_back(p.z);
            }
            // Works in place on three separate coordinate arrays, which is why the points are
            // split up before the call and put together again after it.
            transformerFloats(Atransformer, x.data(), y.data(), z.data(), int32_t(x.size()));
            for (size_t i = 0; i < mesh.points.size(); ++i)
                mesh.points[i] = {x[i], y[i], z[i]};
            const int64_t copy = newIfcGeometry(std::move(mesh));
            // getRef hands out a reference of its own, which the copy keeps.
            genericOf(copy)->adoptRef("Material", geometry->getRef("Material"));
            // The reference from newIfcGeometry moves into the list without a further addRef, as
            // replace takes over the references it is given.
            moved.push_back({identityMatrix(), copy});
        }
        representation->replace(std::move(moved));
    }
    if (Arecursive)
        for (int64_t child : Aobject.children("Child"))
            if (auto object = genericOf(child))
                transformObject(*object, Atransformer, true, Adepth + 1);
}

// Fills in a default material by object type where a geometry has none and leaves existing
// materials alone. A geometry shared by several objects takes the default of the first one
// visited, since it has a material by the time the others come.
void overwriteMaterial(TMvxGenericObject& Aobject, bool Achildren, int Adepth) {
    if (Adepth > 256)
        return;
    const int64_t name = newText16(attrText(Aobject, "ObjectType"));
    // One material serves all segments of this object. Each geometry keeps it through setRef, so
    // the reference held here is released after the loop.
    const int64_t material = ifcMaterialDefault(name);
    mvx_Release(name);
    for (int64_t representationRef : Aobject.children("Representation"))
        if (auto representation = ifcRepresentationOf(representationRef))
            for (const auto& segment : representation->segments())
                if (auto geometry = ifcGeometryOf(segment.geometry);
                    geometry && !geometry->hasAttribute("Material"))
                    geometry->setRef("Material", material);
    mvx_Release(material);
    if (Achildren)
        for (int64_t child : Aobject.children("Child"))
            if (auto object = genericOf(child))
                overwriteMaterial(*object, true, Adepth + 1);
}

} // namespace

// Matrices are stored column by column, with the translation in elements 12, 13 and 14.
TIfcMatrix identityMatrix() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The product applies Ab first and Aa second. With Aa a shift by 10 along x and Ab a scaling by 2,
// a point at x = 1 goes to 2 and then to 12. Swapping the arguments would give 22.
TIfcMatrix multiply(const TIfcMatrix& Aa, const TIfcMatrix& Ab) {
    TIfcMatrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += Aa[k * 4 + row] * Ab[column * 4 + k];
            m[column * 4 + row] = sum;
        }
    return m;
}

// Treats the matrix as affine: elements 3, 7, 11 and 15 are not read and there is no perspective
// division.
MvxPoint3 applyMatrix(const TIfcMatrix& Am, const MvxPoint3& Ap) {
    return {Am[12] + Am[0] * Ap.x + Am[4] * Ap.y + Am[8] * Ap.z,
            Am[13] + Am[1] * Ap.x + Am[5] * Ap.y + Am[9] * Ap.z,
            Am[14] + Am[2] * Ap.x + Am[6] * Ap.y + Am[10] * Ap.z};
}

// Starts with an empty mesh instead of a null pointer, so code that walks the points or triangles
// of a new geometry needs no check.
TMvxIfcGeometry::TMvxIfcGeometry() : TMvxGenericObject(MVX_CLASS_TIfcGeometry3D) {
    m_mesh = std::make_shared<const TIfcMesh>();
}

TMvxIfcRepresentation::TMvxIfcRepresentation() : TMvxGenericObject(MVX_CLASS_TIfcRepresentation) {}

// The segments hold counted references to their geometries, taken in add or handed over in
// replace, and they end here.
TMvxIfcRepresentation::~TMvxIfcRepresentation() {
    for (const TSegment& segment : m_segments)
        THandleTable::instance().release(segment.geometry);
}

// Takes a reference of its own and leaves the caller's alone. It is counted before the segment
// enters the list, so the list doesn't show a geometry it doesn't yet hold.
void TMvxIfcRepresentation::add(const TIfcMatrix& AlocalToGlobal, int64_t Ageometry) {
    THandleTable::instance().addRef(Ageometry);
    std::lock_guard guard(m_segmentsLock);
    m_segments.push_back({AlocalToGlobal, Ageometry});
}

// The copy holds plain handle numbers without references. They stay good while the representation
// keeps its segments; replace may free the geometries behind them.
std::vector<TMvxIfcRepresentation::TSegment> TMvxIfcRepresentation::segments() const {
    std::lock_guard guard(m_segmentsLock);
    return m_segments;
}

// Takes over the references in the new list, unlike add, so the caller must not release them.
void TMvxIfcRepresentation::replace(std::vector<TSegment> Asegments) {
    std::vector<TSegment> old;
    {
        std::lock_guard guard(m_segmentsLock);
        old.swap(m_segments);
        m_segments = std::move(Asegments);
    }
    // Done outside the lock, since a release may destroy a geometry and with it other objects, and
    // that work should not hold up readers of the segments.
    for (const TSegment& segment : old)
        THandleTable::instance().release(segment.geometry);
}

std::shared_ptr<TMvxIfcGeometry> ifcGeometryOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxIfcGeometry>(Aref, MVX_CLASS_TIfcGeometry3D);
}

std::shared_ptr<TMvxIfcRepresentation> ifcRepresentationOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxIfcRepresentation>(Aref, MVX_CLASS_TIfcRepresentation);
}

// Wraps the mesh as const, so geometries can share it without locking and a change means building
// a new one. The caller owns the returned reference.
int64_t newIfcGeometry(TIfcMesh Amesh) {
    auto geometry = std::make_shared<TMvxIfcGeometry>();
    geometry->m_mesh = std::make_shared<const TIfcMesh>(std::move(Amesh));
    return THandleTable::instance().add(std::move(geometry));
}

// Used for objects and for the file root alike, with the class tag making the difference. The
// caller owns the result.
int64_t newIfcObjectRef(int32_t AclassTag, const TGUID& Aid, const std::string& Aname) {
    const int64_t ref = makeObject(AclassTag);
    if (auto object = genericOf(ref)) {
        setAttrGuid(*object, "Guid", Aid);
        setAttrText(*object, "Name", Aname);
    }
    return ref;
}

int64_t newIfcMaterial(const std::string& Aname, double Ar, double Ag, double Ab, double Aa) {
    const int64_t ref = makeObject(MVX_CLASS_TIfcMaterial);
    if (auto material = genericOf(ref)) {
        setAttrText(*material, "Name", Aname);
        material->adoptRef("SolidColor", color4CreateRGBA(Ar, Ag, Ab, Aa));
    }
    return ref;
}

int64_t newIfcLayer(const std::string& Aname) {
    const int64_t ref = makeObject(MVX_CLASS_TIfcPresentationLayer);
    if (auto layer = genericOf(ref))
        setAttrText(*layer, "Name", Aname);
    return ref;
}

// Copies the text out and releases the reference that getRef handed over, so callers have nothing
// to free.
std::string attrText(const TMvxGenericObject& Aobject, const char* Akey) {
    const int64_t text = Aobject.getRef(Akey);
    std::string value = text16Utf8(text);
    mvx_Release(text);
    return value;
}

TGUID attrGuid(const TMvxGenericObject& Aobject, const char* Akey) {
    // A defined start value, so the result doesn't hold stray bytes if the read fills in nothing.
    TGUID guid = GUID_NULL;
    const int64_t handle = Aobject.getRef(Akey);
    mvx_Guid_Read(handle, &guid);
    mvx_Release(handle);
    return guid;
}

void setAttrText(TMvxGenericObject& Aobject, const char* Akey, const std::string& Avalue) {
    Aobject.adoptRef(Akey, newText16(Avalue));
}

void setAttrGuid(TMvxGenericObject& Aobject, const char* Akey, const TGUID& Avalue) {
    Aobject.adoptRef(Akey, mvx_Guid_Create(&Avalue));
}

// The id's bytes in their printed order (the first three fields most significant byte
// first), as IFC ids encode them.
std::string guidToGlobalId(const TGUID& Aguid) {
    // Shifts instead of a memory copy make the result independent of the machine's byte order. A
    // D1 of 0x01020304 gives the bytes 1, 2, 3, 4. globalIdToGuid puts the fields together in the
    // same order.
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(Aguid.D1 >> (24 - 8 * i));
    bytes[4] = uint8_t(Aguid.D2 >> 8), bytes[5] = uint8_t(Aguid.D2);
    bytes[6] = uint8_t(Aguid.D3 >> 8), bytes[7] = uint8_t(Aguid.D3);
    std::copy(Aguid.D4, Aguid.D4 + 8, bytes + 8);
    return ifcGlobalId(bytes);
}

// The inverse of guidToGlobalId. On a text that is no IFC id it returns false and leaves Aguid as
// it was.
bool globalIdToGuid(const std::string& Atext, TGUID& Aguid) {
    // The position of a character is its digit value from 0 to 63. This is IFC's own order, which
    // differs from ordinary Base64.
    static const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    if (!isIfcGlobalId(Atext))
        return false;
    uint8_t bytes[16] = {};
    for (const char c : Atext) {
        unsigned carry = unsigned(digits.find(c));
        // Multiplies the 16 bytes, read as one large number, by 64 and adds the new digit, working
        // from the last byte up. A digit 1 followed by a 0 leaves 64 in the last byte. No step
        // exceeds 255 * 64 + 63 = 16383, so the carry stays at 63 or less.
        for (int i = 15; i >= 0; --i) {
            const unsigned value = unsigned(bytes[i]) * 64 + carry;
            bytes[i] = uint8_t(value & 0xFF);
            carry = value >> 8;
        }
    }
    Aguid.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    Aguid.D2 = uint16_t(bytes[4] << 8 | bytes[5]);
    Aguid.D3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::copy(bytes + 8, bytes + 16, Aguid.D4);
    return true;
}

std::shared_ptr<TMvxGenericObject> makeIfcObject() {
    return std::make_shared<TMvxIfcObject>();
}

// Built from the base class on purpose: TMvxIfcObject would deny being a file.
std::shared_ptr<TMvxGenericObject> makeIfcFile() {
    return std::make_shared<TMvxGenericObject>(MVX_CLASS_TIfcFile);
}

std::shared_ptr<TMvxGenericObject> makeIfcRepresentation() {
    return std::make_shared<TMvxIfcRepresentation>();
}

std::shared_ptr<TMvxGenericObject> makeIfcGeometry() {
    return std::make_shared<TMvxIfcGeometry>();
}

MvxRef ifcObjectGet(MvxRef Aid, MvxRef Aname) {
    TGUID id = GUID_NULL;
    mvx_Guid_Read(Aid, &id);
    return newIfcObjectRef(MVX_CLASS_TIfcObject, id, text16Utf8(Aname));
}

// Versions other than 0 and 1 are turned down before anything is created, the same range that
// ifcPortExport accepts.
MvxRef ifcFileGet(MvxRef Afile, MvxRef AprojectID, int32_t AifcVersion, MvxRef AprojectName) {
    if (AifcVersion < 0 || AifcVersion > 1)
        return 0;
    TGUID id = GUID_NULL;
    mvx_Guid_Read(AprojectID, &id);
    const MvxRef ref = newIfcObjectRef(MVX_CLASS_TIfcFile, id, text16Utf8(AprojectName));
    auto file = genericOf(ref);
    file->setRef("Location", Afile);
    file->setInt("IfcVersion", AifcVersion, false);
    // The root carries the type name of the IFC project entity, so code that reads ObjectType can
    // treat it like the other objects in the tree.
    setAttrText(*file, "ObjectType", "IfcProject");
    return ref;
}

// Computed afresh from the placed mesh points on each call, so it follows later changes to
// segments or children.
MvxRef ifcObjectBBox(MvxRef Aself) {
    MvxBox3 box = emptyBox();
    if (auto self = genericOf(Aself))
        widenByObject(box, *self, 0);
    return newBox3(box);
}

void ifcObjectOverwriteMaterial(MvxRef Aself, int32_t AsubmitToChilds) {
    if (auto self = genericOf(Aself))
        overwriteMaterial(*self, AsubmitToChilds != 0, 0);
}

MvxRef ifcObjectLayers(MvxRef Aself) {
    // Created before the handle is checked, so the caller gets an array in any case, empty if
    // there are no layers.
    const MvxRef array = mvx_ArrayObject_Create(MVX_CLASS_TIfcPresentationLayer);
    if (auto self = genericOf(Aself))
        for (int64_t layer : self->children("Layer"))
            mvx_ArrayObject_Add(array, layer);
    return array;
}

// Moves the object's own representations and leaves the children where they are;
// ifcObjectTransformRecursive takes them along.
void ifcObjectTransform(MvxRef Aself, MvxRef Atransformer, int32_t) {
    if (auto self = genericOf(Aself); self && Atransformer)
        transformObject(*self, Atransformer, false, 0);
}

void ifcObjectTransformRecursive(MvxRef Aself, MvxRef Atransformer, int32_t) {
    if (auto self = genericOf(Aself); self && Atransformer)
        transformObject(*self, Atransformer, true, 0);
}

MvxRef ifcRepresentationBBox(MvxRef Aself) {
    MvxBox3 box = emptyBox();
    widenByRepresentation(box, Aself);
    return newBox3(box);
}

int32_t ifcRepresentationNumSegments(MvxRef Aself) {
    auto self = ifcRepresentationOf(Aself);
    return self ? int32_t(self->segments().size()) : 0;
}

void ifcRepresentationSegmentAt(MvxRef Aself, MvxRef* aimLocalToGlobal, MvxRef* aimSegment, int32_t Aindex) {
    auto self = ifcRepresentationOf(Aself);
    // One copy serves the range check and the reads, so the index can't go stale if another thread
    // replaces the segments in between.
    const auto segments = self ? self->segments() : std::vector<TMvxIfcRepresentation::TSegment>{};
    if (Aindex < 0 || size_t(Aindex) >= segments.size())
        return;
    const MvxRef matrix = mvx_Matrix_Create();
    mvx_Matrix_Fill(matrix, segments[size_t(Aindex)].localToGlobal.data());
    replaceSlot(aimLocalToGlobal, matrix);
    // The slot receives a reference of its own, since the one in the list belongs to the
    // representation. The new matrix needs no such step, as its first reference goes straight into
    // the slot.
    THandleTable::instance().addRef(segments[size_t(Aindex)].geometry);
    replaceSlot(aimSegment, segments[size_t(Aindex)].geometry);
}

// A handle that is no geometry is ignored. The other functions read the geometry of a segment
// without a check and depend on this.
void ifcRepresentationAddSegment(MvxRef Aself, MvxRef Asegment) {
    if (auto self = ifcRepresentationOf(Aself); self && ifcGeometryOf(Asegment))
        self->add(identityMatrix(), Asegment);
}

void ifcRepresentationAddPlacedSegment(MvxRef Aself, MvxRef AlocalToGlobal, MvxRef Asegment) {
    if (auto self = ifcRepresentationOf(Aself); self && ifcGeometryOf(Asegment))
        self->add(matrixOf(AlocalToGlobal), Asegment);
}

// Joins the segments into one engine geometry with a face per segment, so that each can keep its
// own material. Returns 0 and leaves the slot alone if there are no segments.
int32_t ifcRepresentationGeometry(MvxRef Aself, MvxRef* aimGeometry) {
    auto self = ifcRepresentationOf(Aself);
    const auto segments = self ? self->segments() : std::vector<TMvxIfcRepresentation::TSegment>{};
    auto geometry = std::make_shared<TMvxGeometry3D>();
    for (const auto& segment : segments) {
        auto source = ifcGeometryOf(segment.geometry);
        // Vertices of all segments share one list, so the indices of a segment are shifted by the
        // number already there. After a first segment of 4 points, the triangle (0, 1, 2) of the
        // second becomes (4, 5, 6).
        const int32_t base = int32_t(geometry->m_vertices.size());
        for (const MvxPoint3& p : source->m_mesh->points) {
            const MvxPoint3 q = applyMatrix(segment.localToGlobal, p);
            // Just the position is known here; the other five vertex fields are set to zero.
            geometry->m_vertices.push_back({q.x, q.y, q.z, 0, 0, 0, 0, 0});
        }
        auto face = std::make_shared<TMvxFace3D>();
        for (const auto& t : source->m_mesh->triangles)
            face->m_triangles.push_back({base + t[0], base + t[1], base + t[2]});
        // The face's material: the segment's IFC material as a named, coloured material.
        if (const int64_t ifcMaterial = source->getRef("Material")) {
            auto material = genericOf(ifcMaterial);
            const MvxRef name = material->getRef("Name");
            const MvxRef engineMaterial = materialGetByName(name);
            mvx_Release(name);
            if (const int64_t colour = material->getRef("SolidColor")) {
                genericOf(engineMaterial)->setRef("Color", colour);
                mvx_Release(colour);
            }
            // The face takes over the reference to the engine material, so just the IFC material
            // is released afterwards.
            face->adoptRef("Material", engineMaterial);
            mvx_Release(ifcMaterial);
        }
        geometry->addFace(std::move(face));
    }
    if (segments.empty())
        return 0;
    replaceSlot(aimGeometry, THandleTable::instance().add(std::move(geometry)));
    return 1;
}

MvxRef ifcGeometryBrep(MvxRef AvertexBuffer, MvxRef AindexBuffer) {
    auto vertices = THandleTable::instance().get<TMvxRenderVertices>(AvertexBuffer, MVX_CLASS_TVRE_Vertices);
    auto indices = THandleTable::instance().get<TMvxRenderIndices>(AindexBuffer, MVX_CLASS_TVRE_Indices);
    // Needs at least one vertex and whole triangles. An empty index buffer passes, as 0 is
    // divisible by 3, and gives a mesh with points and no triangles.
    if (!vertices || !indices || vertices->m_vertices->empty() || indices->m_indices->size() % 3 != 0)
        return 0;
    TIfcMesh mesh;
    const auto& source = *vertices->m_vertices;
    mesh.points.reserve(source.size());
    for (const auto& v : source)
        mesh.points.push_back({v.x, v.y, v.z});
    const auto& corners = *indices->m_indices;
    // The upper bound for the corner test below. With 4 vertices, the triangle (1, 2, 4) is left
    // out while the others are kept.
    const int32_t count = int32_t(source.size());
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const std::array<int32_t, 3> t{corners[i], corners[i + 1], corners[i + 2]};
        // A triangle that names no vertex has no shape to keep.
        if (std::all_of(t.begin(), t.end(), [&](int32_t Ai) { return Ai >= 0 && Ai < count; }))
            mesh.triangles.push_back(t);
    }
    return newIfcGeometry(std::move(mesh));
}

MvxRef ifcMaterialGet(MvxRef Aname) {
    return newIfcMaterial(text16Utf8(Aname), kDefaultGrey, kDefaultGrey, kDefaultGrey, 1);
}

// An unlisted type still gets a material under its own name, in the default grey, so the result
// can be told apart by type either way.
MvxRef ifcMaterialDefault(MvxRef AobjectType) {
    const std::string type = text16Utf8(AobjectType);
    for (const TDefaultColour& c : kDefaultColours)
        if (type == c.type)
            return newIfcMaterial(type, c.r, c.g, c.b, c.a);
    return newIfcMaterial(type, kDefaultGrey, kDefaultGrey, kDefaultGrey, 1);
}

MvxRef ifcPortImport(MvxRef, MvxRef Afile) {
    const std::string path = resolvedPathOf(Afile);
    if (path.empty())
        return 0;
    // The reference passes to the caller. The source is noted as Location when reading succeeded,
    // as ifcFileGet does for a file built by hand.
    const MvxRef file = readIfcFile(path);
    if (file)
        genericOf(file)->setRef("Location", Afile);
    return file;
}

// Checks the path, the node and the version before writing, so a refused call doesn't touch the
// target. It returns 1 when the writer reports success, and an absent project matrix counts as the
// identity.
int32_t ifcPortExport(MvxRef, MvxRef Anode, MvxRef AifcFile, MvxRef AprojectToWorld, int32_t Aversion) {
    const std::string path = resolvedPathOf(AifcFile);
    if (path.empty() || !genericOf(Anode) || Aversion < 0 || Aversion > 1)
        return 0;
    return writeIfcFile(Anode, path, matrixOf(AprojectToWorld), Aversion) ? 1 : 0;
}

} // namespace vx::morvex
