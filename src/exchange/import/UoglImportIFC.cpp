/*
 * Turns the object tree that the engine reads from an IFC file into meshes, scene nodes, BIM data
 * and parameter lists. The constructor opens the file once and keeps the engine's model; the
 * loading methods then visit its objects in pre-order and build each mesh with makeObject, which
 * takes its materials from one library shared by the whole import. A failed read leaves m_import
 * null, which the loading and bounding methods answer with false. Protocol recording spans the
 * importer's whole life, so the log, and the object list where one is due, are written only on
 * destruction.
 */
#include "exchange/import/UoglImportIFC.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/binding/ifc.h"
#include "engine/binding/meshes.h"
#include "engine/binding/properties.h"
#include "engine/binding/protocol.h"
#include "engine/binding/styles.h"
#include "engine/binding/values.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglMatlib.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportIFC, ToglImportAbstract)

namespace {

std::unique_ptr<ToglImportInterface> makeIFCImporter(const ToglImportSettings& Asettings) {
    return std::make_unique<ToglImportIFC>(Asettings.filename, Asettings.importZero, Asettings.pan,
                                           Asettings.scale, Asettings.alphaxy, Asettings.textureGenerator);
}

// Alpha this close to 1 still counts as opaque.
constexpr double IFC_OPAQUE_TOLERANCE = 1e-8;
// Digits of imported floating-point properties.
constexpr int32_t IFC_PARAMETER_DIGITS = 5;
constexpr int32_t IFC_PARAMETER_SOURCE = 1;

// Every vertex of the geometry: position, then texture coordinates.
TFloat3d geometryVertex(const TGeometry3D& Ageometry, int32_t Aindex, double& u, double& v) {
    // The engine hands out the normal together with the position; it is read only because the call
    // demands it, and then dropped.
    TFloat3d p{};
    double nx = 0;
    double ny = 0;
    double nz = 0;
    Ageometry.GetVertexAt(p.x, p.y, p.z, nx, ny, nz, u, v, Aindex);
    return p;
}

// Must yield the same name under which buildMatLib stores a material, because makeObject looks the
// face's material up by it. A face without material gets the library's default name.
std::string faceMaterialName(const TFace3D& Aface) {
    const std::unique_ptr<TMaterial> material = Aface.GetMaterial();
    return material ? materialDisplayName(*material) : ToglMatlib::getDefaultName();
}

// The eight corners of the box for a bounding query.
std::function<void(const ToglTransformVertexFunc&)> eachCorner(const TBBox3d& Abox) {
    // The box is captured by value, so the returned function stays usable after the argument is
    // gone.
    return [Abox](const ToglTransformVertexFunc& Apoint) {
        // Bit 0 of c picks x, bit 1 y and bit 2 z: c = 5, binary 101, gives max.x, min.y, max.z.
        // All eight are needed because a rotating transform can make any corner the extreme one.
        for (int32_t c = 0; c < 8; ++c) {
            TFloat3d corner{(c & 1) ? Abox.max.x : Abox.min.x, (c & 2) ? Abox.max.y : Abox.min.y,
                            (c & 4) ? Abox.max.z : Abox.min.z};
            Apoint(corner);
        }
    };
}

} // namespace

VX_REGISTER_FORMAT(ifcMesh, {"IFC building model", "*.ifc", TFormatKind::mesh, nullptr,
                             ToglImporterFactory(makeIFCImporter)});

ToglImportIFC::ToglImportIFC(const std::string& Afilename, const TFloat3d& AimportZero,
                             const TFloat3d& AimportPan, const TFloat3d& AimportScale, double AimportAlphaXY,
                             ToglImportTextureGeneratorInterface* Atexturgenerator)
    : ToglImportAbstract(
          {Afilename, AimportZero, AimportPan, AimportScale, AimportAlphaXY, Atexturgenerator}),
      m_filename(getFileName(Afilename)) {
    setDirfaces(2);
    // The overload with an error code does not throw. On failure it returns an empty path, and
    // writeObjects then finds no file to take a time from and writes nothing.
    std::error_code error;
    // Made absolute now, so that a later change of the working directory does not affect the stat
    // call in writeObjects.
    m_fullname = std::filesystem::absolute(Afilename, error).string();
    // The importer keeps the protocol itself, so that what the engine reports while reading
    // this file is recorded however many imports run.
    m_protocol = TIfcProtocoll::Factory::Get();
    if (m_protocol)
        m_protocol->StartRecordLog();
    const TLocation location(Afilename);
    // Has to follow StartRecordLog, or messages from reading would be missed. A null result is
    // kept as it is and makes isValid false.
    m_import = TPortIfc::Factory::Get()->TryImport(&location);
}

// The order matters. writeObjects still needs the engine's model, and the model is released by
// hand before reportProtocol, because members are otherwise destroyed after this body, when
// recording has already ended.
ToglImportIFC::~ToglImportIFC() {
    if (m_BIMSingleTarget)
        writeObjects();
    m_matlib.reset();
    m_import.reset();
    reportProtocol();
}

void ToglImportIFC::reportProtocol() {
    if (!m_protocol)
        return;
    m_protocol->EndRecordLog();
    // An import that produced no messages leaves neither a log entry nor a log file.
    if (!m_protocol->HasMessages())
        return;
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addMessage(resourceText(TEXT_IFC_IMPORT_PROTOCOL, {m_filename}) + "\n" +
                        m_protocol->Summarize());
    // The log takes the model's name with the extension replaced: "house.ifc" gives "house.log".
    const TLocation target(path() + changeFileExt(m_filename, ".log"));
    m_protocol->TrySaveTXT(&target, true);
}

// The stamp has minute precision, so two changes of the model within the same minute share one
// list name. Because local time is used, the name also depends on the time zone of the machine.
std::string ToglImportIFC::objectsFilename(const std::string& Afilename, int64_t Amtime) {
    const auto seconds = static_cast<time_t>(Amtime);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 32> stamp{};
    // The fields of std::tm count years from 1900 and months from 0, hence the additions: tm_mon 2
    // with tm_mday 5 prints as 0305. With a four-digit year the text has 22 characters, which
    // leaves room in the 32 bytes for the terminator.
    std::snprintf(stamp.data(), stamp.size(), ".%04d%02d%02d_%02d%02d.objects", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return changeFileExt(Afilename, stamp.data());
}

// Called from the destructor, so each obstacle (no model, model file gone, no statistic, list not
// writable) ends it silently.
void ToglImportIFC::writeObjects() const {
    struct stat info {};
    if (!m_import || ::stat(m_fullname.c_str(), &info) != 0)
        return;
    const std::unique_ptr<TBIMStorageStatistic> statistic = m_import->GetBIMStatistic();
    if (!statistic)
        return;
    TDataStreamFile stream(path() + objectsFilename(m_filename, info.st_mtime), 2, 0);
    if (stream.error() != 0)
        return;
    TTextOutput output(&stream, DECODING_UTF8, true);
    for (int32_t i = 0; i < statistic->GetNumObjectInfos(); ++i) {
        // Declared inside the loop so that no value of one object carries over to the next.
        std::string name, objectType, ifcObjectType;
        TGUID id = GUID_NULL;
        int32_t attributes = 0, families = 0, propertySets = 0;
        statistic->GetObjectInfoAt(name, id, objectType, ifcObjectType, attributes, families, propertySets,
                                   i);
        // One line per object, separated by semicolons: id, quoted name, object type, IFC type,
        // then the counts of attributes, families and property sets.
        output.write(guidToStr(id) + ";\"" + name + "\";" + objectType + ";" + ifcObjectType + ";");
        output.write(attributes);
        output.write(";");
        output.write(families);
        output.write(";");
        output.write(propertySets);
        output.writeln();
    }
}

// The storage is named after the model's full path. Without a model BIM output is switched off
// instead, which turns writeBIM into a no-op.
void ToglImportIFC::setBIMSingleTarget(bool Apersistent) {
    if (m_import)
        setBIMSingleTarget(m_fullname, Apersistent);
    else
        m_bim = false;
}

// A false from the visitor is passed up through every level, so it ends the whole walk, not just
// the current branch. Null children are skipped. Each child is released once its subtree is done,
// so a visitor must not keep the reference it receives.
bool ToglImportIFC::walk(const TIfcObject& Aobject, const TIfcVisit& Avisit) const {
    if (!Avisit(Aobject))
        return false;
    for (int32_t i = 0; i < Aobject.GetNumChilds(); ++i)
        if (const std::unique_ptr<TIfcObject> child = Aobject.GetChildAt(i); child && !walk(*child, Avisit))
            return false;
    return true;
}

void ToglImportIFC::walk(const TIfcVisit& Avisit) const {
    if (!m_import)
        return;
    if (const std::unique_ptr<TIfcObject> root = m_import->AsType_IfcObject())
        walk(*root, Avisit);
}

// Returns null when no object has the id or nothing was read. If several share the id, the first
// in pre-order wins.
std::unique_ptr<TIfcObject> ToglImportIFC::search(const TGUID& Aid) const {
    std::unique_ptr<TIfcObject> found;
    walk([&](const TIfcObject& Aobject) {
        if (!(Aobject.GetGuid() == Aid))
            return true;
        // Asks for an owned handle, because the visited object itself is released when the walk
        // moves on.
        found = Aobject.AsType_IfcObject();
        return false;
    });
    return found;
}

// A name consisting only of blanks counts as missing, so such an object is shown by its object
// type.
std::string ToglImportIFC::displayName(const TIfcObject& Aobject) {
    std::string name(trimView(Aobject.GetName()));
    return name.empty() ? Aobject.GetObjectType() : name;
}

// An id from the file is refused when the caller wants new ids or the pool already holds it; the
// node or content then keeps the id it was given otherwise. Without a pool only the flag decides.
// Nothing is added to the pool here.
bool ToglImportIFC::mayTakeId(const TGUID& Aid) const {
    return !m_generateNewIds && !(m_idpool && m_idpool->contains(Aid));
}

// The library is built on first request. The importer keeps ownership, so the pointer is good only
// as long as the importer lives.
ToglMatlib* ToglImportIFC::getMatLib() {
    buildMatLib();
    return m_matlib.get();
}

void ToglImportIFC::buildMatLib() {
    // makeObject comes here for every object, so only the first call may walk the model.
    if (m_matlib)
        return;
    // Created before the walk, so that even without a model the library exists, merely empty.
    m_matlib = std::make_unique<ToglMatlib>(path());
    walk([this](const TIfcObject& Aobject) {
        // Looks at the first representation only, the same one makeObject meshes, so the library
        // covers the faces that are built.
        if (Aobject.GetNumRepresentations() < 1)
            return true;
        std::unique_ptr<TGeometry3D> geometry;
        if (!Aobject.GetRepresentationAt(0)->TryGetGeometry(geometry) || !geometry)
            return true;
        for (int32_t f = 0; f < geometry->GetNumFaces(); ++f) {
            const std::unique_ptr<TFace3D> face = geometry->GetFaceAt(f);
            const std::unique_ptr<TMaterial> material = face ? face->GetMaterial() : nullptr;
            if (!material)
                continue;
            const std::string name = materialDisplayName(*material);
            // The first material of a name defines it; later ones with that name are ignored, even
            // if their colour differs.
            if (m_matlib->getMaterial(name))
                continue;
            PoglMatlibData record = m_matlib->add(name);
            const std::unique_ptr<TColor4> colour = material->GetColor();
            if (colour)
                record->color.initf(
                    static_cast<float>(colour->GetRed()), static_cast<float>(colour->GetGreen()),
                    static_cast<float>(colour->GetBlue()), static_cast<float>(colour->GetAlpha()), false);
            // Runs once the engine's colour is in place. The flags below are still chosen by the
            // engine's alpha.
            if (m_onMakeColor)
                m_onMakeColor(record->color);
            // A missing colour counts as opaque. Alpha 0.5 stays below 1 after adding the
            // tolerance and gets the blend flags; 0.999999999 plus 0.00000001 exceeds 1 and gets
            // the normal ones.
            const double alpha = colour ? colour->GetAlpha() : 1.0;
            record->flags =
                alpha + IFC_OPAQUE_TOLERANCE < 1.0 ? m_defaultMaterialBlendFlags : m_defaultMaterialFlags;
        }
        return true;
    });
}

// Works in two modes. Normally the vertices are added once in engine order and shared by the
// triangles; with fullexpand each triangle corner adds its own. Two triangles with a common edge
// thus take 4 vertices or 6. Callers must expect null for objects that are mere structure.
std::unique_ptr<ToglObject> ToglImportIFC::makeObject(const TIfcObject& Aobject) {
    if (Aobject.GetNumRepresentations() < 1)
        return nullptr;
    std::unique_ptr<TGeometry3D> geometry;
    if (!Aobject.GetRepresentationAt(0)->TryGetGeometry(geometry) || !geometry)
        return nullptr;
    auto object = std::make_unique<ToglObject>(8);
    ToglVertices& vertices = object->vertices();
    const int32_t count = geometry->GetNumVertices();
    // Applies the import's transform before storing, so the mesh already lies in the target frame.
    // The result of add is the index that the triangles use in expanded mode.
    auto addVertex = [&](int32_t Aindex) {
        double u = 0;
        double v = 0;
        TFloat3d p = geometryVertex(*geometry, Aindex, u, v);
        transformVertex(p);
        return vertices.add(p.x, p.y, p.z, u, v);
    };
    // The engine's order has to be kept here and no vertex skipped, because the triangles below
    // compute their indices from it.
    if (!fullexpand()) {
        vertices.checkIncDimension(count);
        for (int32_t i = 0; i < count; ++i)
            addVertex(i);
    }
    buildMatLib();
    for (int32_t f = 0; f < geometry->GetNumFaces(); ++f) {
        const std::unique_ptr<TFace3D> face = geometry->GetFaceAt(f);
        if (!face)
            continue;
        ToglMaterial* material = nullptr;
        const std::string name = faceMaterialName(*face);
        // Three cases: a name the library knows, a material of the face's own that the library
        // lacks, and a face with no material, for which the default entry is added. The library
        // was filled from these same first representations, so a face with a material normally
        // meets the first case.
        if (m_matlib->getMaterial(name)) {
            material = m_matlib->makeMaterial(name, -1, m_texturegen);
        } else if (const std::unique_ptr<TMaterial> own = face->GetMaterial()) {
            material = materialToOglMaterial(*own, static_cast<uint16_t>(m_defaultMaterialFlags));
        } else {
            material = m_matlib->makeMaterial(m_matlib->addDefault(), -1, m_texturegen);
        }
        applyMakeMaterial(material);
        // Each face gets its own item, so the faces of one object can carry different materials.
        const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, material);
        for (int32_t t = 0; t < face->GetNumTriangles(); ++t) {
            std::array<int32_t, 3> corner{};
            face->GetTriangleIndicesAt(corner[0], corner[1], corner[2], t);
            // A triangle naming no vertex of the geometry is left out.
            if (corner[0] < 0 || corner[1] < 0 || corner[2] < 0 || corner[0] >= count || corner[1] >= count ||
                corner[2] >= count)
                continue;
            // Engine indices start at 0 and those of the mesh at 1, so 0, 1, 2 become 1, 2, 3. The
            // range check has to come first: in expanded mode this step adds vertices, and a
            // dropped triangle would leave stray ones behind.
            for (int32_t& c : corner)
                c = fullexpand() ? addVertex(c) : c + 1;
            addOrientedTriangle(*object, item, corner[0], corner[1], corner[2]);
        }
    }
    // Reached without data when, for example, all triangles were dropped; null spares the callers
    // an empty mesh.
    if (!object->hasData())
        return nullptr;
    finishObject(*object);
    return object;
}

template <class Element>
void ToglImportIFC::writeBIM(const TIfcObject& Aobject, Element& Aelement) {
    if (!m_bim)
        return;
    // The BIM object is borrowed for the writing and has to be handed back through freeBIMObject
    // on the same element. An element that provides none is passed over.
    std::unique_ptr<TBIMObject> bim = Aelement.tryGetOrCreateBIMObject(false);
    if (!bim)
        return;
    if (const std::unique_ptr<TCompBIM> component = Aobject.AsType_CompBIM())
        component->WriteBIMObject(bim.get());
    Aelement.freeBIMObject(bim, false);
}

void ToglImportIFC::loadScene(const TIfcObject& Aobject, ToglSceneNode& Anode) {
    const TGUID id = Aobject.GetGuid();
    // The id has to be settled before the name, because the fallback name below is made from it.
    if (mayTakeId(id))
        Anode.setId(id);
    Anode.setName(Aobject.GetName());
    if (Anode.name().empty())
        Anode.setName(guidToPlainStr(Anode.getId()));
    // The shape is the element's own, an object of a known id, so that an export writes the
    // node as that one element (of its class) rather than as a group around a proxy.
    if (std::unique_ptr<ToglObject> object = makeObject(Aobject))
        if (ToglContentInterface* content = Anode.getNode()->addObjectStaticIdent(std::move(object)))
            content->setId(newGuid());
    writeBIM(Aobject, Anode);
    for (int32_t i = 0; i < Aobject.GetNumChilds(); ++i) {
        const std::unique_ptr<TIfcObject> child = Aobject.GetChildAt(i);
        if (!child)
            continue;
        // The child's whole subtree is built before addChild takes ownership, so a node is
        // complete when it is attached.
        auto node = std::make_unique<ToglSceneNode>(Anode, std::string(), 0);
        loadScene(*child, *node);
        Anode.addChild(std::move(node));
    }
}

bool ToglImportIFC::load(ToglSceneNode& scene, bool Aoptimize) {
    if (!m_import)
        return false;
    // The root object fills the given scene node itself instead of a child of it, so that node
    // takes over the root's name and, if allowed, its id.
    if (const std::unique_ptr<TIfcObject> root = m_import->AsType_IfcObject())
        loadScene(*root, scene);
    if (Aoptimize)
        scene.optimize(1);
    // Comes last, so that the bounds are those of the final tree after any optimisation.
    scene.validateBound();
    return true;
}

bool ToglImportIFC::load(ToglNode& node) {
    if (!m_import)
        return false;
    // Flattens the tree: each object with a mesh becomes one content of the node. The file's id
    // therefore goes to the content, whereas loadScene gives it to the node and a new id to the
    // content.
    walk([&](const TIfcObject& Aobject) {
        std::unique_ptr<ToglObject> object = makeObject(Aobject);
        if (!object)
            return true;
        ToglContentInterface* content = node.addObjectStaticIdent(std::move(object));
        // Answering true only skips this object; false would end the import of all that follow.
        if (!content)
            return true;
        if (const TGUID id = Aobject.GetGuid(); mayTakeId(id))
            content->setId(id);
        writeBIM(Aobject, *content);
        return true;
    });
    node.contents()->validateBound();
    return true;
}

void ToglImportIFC::appendTo(const TIfcObject& Aobject, ToglObject& object_) {
    if (const std::unique_ptr<ToglObject> object = makeObject(Aobject))
        object_.addObject(*object);
}

bool ToglImportIFC::load(ToglObject& object_) {
    if (!m_import)
        return false;
    walk([&](const TIfcObject& Aobject) {
        appendTo(Aobject, object_);
        return true;
    });
    // Calculated once after everything has been merged, rather than for each object.
    object_.calcBounding();
    return true;
}

// Loads the named object alone, without its children. An object that is found but has no mesh
// still returns true and adds nothing.
bool ToglImportIFC::load(const TGUID& Aid, const std::string&, ToglObject& object_) {
    const std::unique_ptr<TIfcObject> found = search(Aid);
    if (!found)
        return false;
    appendTo(*found, object_);
    object_.calcBounding();
    return true;
}

std::unique_ptr<ToglImporterObjects> ToglImportIFC::getObjects() {
    auto list = std::make_unique<ToglImporterObjects>(64);
    walk([&](const TIfcObject& Aobject) {
        // Lists by representation, not by mesh, so an object may appear here for which makeObject
        // returns null.
        if (Aobject.GetNumRepresentations() < 1)
            return true;
        // CreateBBox is not const, while the walk hands out const references. The box comes from
        // the engine, so no mesh is built for the list.
        const TBBox3d source = const_cast<TIfcObject&>(Aobject).CreateBBox();
        TBBox3d box;
        boundingOf(true, eachCorner(source), globalTransform(), box);
        list->add(Aobject.GetGuid(), displayName(Aobject), box);
        return true;
    });
    return list;
}

bool ToglImportIFC::boundingWith(const ToglTransformVertexFunc& Atransform, TBBox3d& bounding) const {
    if (!m_import)
        return false;
    // Uses the root's box for the whole model, which avoids meshing it. With a rotating transform,
    // the box around the turned corners can be larger than the geometry needs.
    return boundingOf(true, eachCorner(m_import->AsType_IfcObject()->CreateBBox()), Atransform, bounding);
}

bool ToglImportIFC::getLocalBounding(TBBox3d& bounding) {
    return boundingWith(localTransform(), bounding);
}

bool ToglImportIFC::getBounding(TBBox3d& bounding) {
    return boundingWith(globalTransform(), bounding);
}

// Fills params in three parts: the display name, one set per property set of the object, and its
// layers. An unknown id leaves params untouched.
void ToglImportIFC::getParameters(const TGUID& Aid, const std::string&, TOLibraryObjectParameters& params) {
    const std::unique_ptr<TIfcObject> object = search(Aid);
    if (!object)
        return;
    TOLibraryObjectParameterSet* general = params.getAddParameterSet(PARAMETERSET_GENERAL);
    general->setSource(IFC_PARAMETER_SOURCE);
    general->parameters().addSetParameterText("Name", displayName(*object), 0, true, true,
                                              IFC_PARAMETER_SOURCE);
    for (int32_t s = 0; s < object->GetNumPropertySets(); ++s) {
        const std::unique_ptr<TIfcPropertySet> set = object->GetPropertySetAt(s);
        if (!set)
            continue;
        TOLibraryObjectParameterSet* target = params.getAddParameterSet(set->GetName());
        target->setSource(IFC_PARAMETER_SOURCE);
        TDBParameters& parameters = target->parameters();
        for (int32_t p = 0; p < set->GetNumProperties(); ++p) {
            const std::unique_ptr<TIfcProperty> property = set->GetPropertyAt(p);
            if (!property)
                continue;
            const std::string name = property->GetName();
            switch (property->GetValueType()) {
            case TIfcPropertyType_Bool:
                parameters.addSetParameterBool(name, property->GetBool(), 0, true, true, 0);
                break;
            case TIfcPropertyType_Int32:
                parameters.addSetParameterInt(name, property->GetInt32(), 0, true, true, 0);
                break;
            case TIfcPropertyType_Float64:
                parameters.addSetParameterFloat(name, property->GetFloat64(), IFC_PARAMETER_DIGITS, 0, true,
                                                true, 0);
                break;
            case TIfcPropertyType_UString:
                parameters.addSetParameterText(name, property->GetUString(), 0, true, true, 0);
                break;
            default:
                // Continues the property loop, not just the switch: a type without a case stores
                // no parameter, so there is none whose source could be set below.
                continue;
            }
            parameters.setSource(name, IFC_PARAMETER_SOURCE);
        }
    }
    // Added even when the object has no layers. The numbers are the engine's positions from 0, so
    // the first is "Layer 0", and a null entry leaves a gap.
    TOLibraryObjectParameterSet* layers = params.getAddParameterSet(std::string("IFC-Layers"));
    layers->setSource(IFC_PARAMETER_SOURCE);
    if (const std::unique_ptr<TArray_IfcPresentationLayer> list = object->GetReferencedPresentationLayers())
        for (int32_t i = 0; i < list->Size(); ++i)
            if (const std::unique_ptr<TIfcPresentationLayer> layer = list->GetAt(i))
                layers->parameters().addSetParameterText("Layer " + std::to_string(i), layer->GetName(), 0,
                                                         true, true, IFC_PARAMETER_SOURCE);
}

void ToglImportIFC::getParameters(TOLibraryObjectParameters& params) {
    const std::unique_ptr<ToglImporterObjects> objects = getObjects();
    // The list counts from 1 up to and including maxind. Every id is searched again from the root,
    // so the effort grows with both the number listed and the size of the tree. Objects without a
    // representation are not listed and contribute nothing.
    for (int32_t i = 1; i <= objects->maxind(); ++i)
        getParameters(objects->getItemData(i).m_id, std::string(), params);
}

} // namespace vx
