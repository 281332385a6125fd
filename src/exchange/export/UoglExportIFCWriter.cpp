/*
 * Builds an IFC model in memory from an export structure and writes it to disk once. A write first
 * converts the shared prototype meshes if asked to, then walks the structure's items and hangs
 * each placed object below a group made on demand or below the root. Each finished object goes
 * through an engine transformer that calls back into the exporter's own point transformation, and
 * then gets its attributes. The prototype maps last for one write, while model and transformer
 * last as long as the writer, so several writes can add to one file before close(). Transformers
 * and attribute options are read during a write and have to be set before it.
 */
#include "exchange/export/UoglExportIFCWriter.h"

#include <functional>

#include "engine/UApplicationStartup.h"
#include "engine/UMorvexEvents.h"
#include "engine/UMorvexTransformers.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"
#include "exchange/export/UBIMAttributeMapping.h"
#include "exchange/export/UoglExportPlacements.h"
#include "geometry/UDBParameters.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglIfcShapeAttributes.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExportIFCWriter, ToglExporterCut)

namespace {

// The same for every file; callers choose only the project's id.
constexpr const char* PROJECT_NAME = "VireoModel";
// A geo system of its own origin only: the file carries no code of a known system.
constexpr int32_t EPSG_NONE = -1;

} // namespace

ToglExportIFCWriter::ToglExportIFCWriter(const std::string& Afilename, const TGUID& AprojectId,
                                         TIfcVersion Aversion, int32_t AresolvedReferenceLevels)
    : ToglExporterCut(Afilename), m_version(Aversion), m_resolvedReferenceLevels(AresolvedReferenceLevels) {
    const TLocation location(Afilename);
    m_ifc = TIfcFile::Factory::Get(&location, AprojectId, Aversion, PROJECT_NAME);
}

ToglExportIFCWriter::~ToglExportIFCWriter() {
    // A writer dropped without close() still writes its file here, but the error code is lost.
    // After an explicit close() this call returns at once.
    close();
    // The engine may still hold the transformer; it must not call a writer that is gone.
    if (m_transformer)
        m_transformer->OnTransform_RemHandler(methodOf<&ToglExportIFCWriter::onTransform>(this));
    // The transformer obtained from the event transformer goes first, then the event transformer
    // itself.
    m_engineTransformer.reset();
    m_transformer.reset();
}

// Axyz holds packed x, y, z triples, so two points take up Axyz[0] to Axyz[5] and the pointer
// moves on by three per point. Results replace the input in place; with zero points the buffer
// stays as it is.
void ToglExportIFCWriter::onTransform(int32_t AnumPoints, double* Axyz) {
    for (int32_t i = 0; i < AnumPoints; ++i, Axyz += 3) {
        // The whole point is transformed before the first store, so no coordinate is computed from
        // one already moved.
        const TFloat3d p = transformPoint3d(Axyz[0], Axyz[1], Axyz[2]);
        Axyz[0] = p.x;
        Axyz[1] = p.y;
        Axyz[2] = p.z;
    }
}

int32_t ToglExportIFCWriter::close() {
    if (m_closed)
        return m_closeError;
    // Set before the export is tried, so that a failed one is not repeated by the destructor or a
    // second call; both get the stored code instead.
    m_closed = true;
    // A model without geo system sits in world coordinates as it is.
    TMatrix systemToWorld;
    TMatrixHelper::ident(systemToWorld);
    if (const auto geoSystem = m_ifc->GetGeoSystem())
        geoSystem->GetSystemToWorld(systemToWorld);
    const TLocation location(m_filename);
    const bool written = TPortIfc::Factory::Get()->TryExport(m_ifc->AsType_IfcObject().get(), &location,
                                                             systemToWorld, m_version);
    // TryExport tells only success or failure, so 1 stands for every cause.
    m_closeError = written ? 0 : 1;
    // Reported whether or not the file could be written, since the failures arose earlier, while
    // the objects were transformed.
    logTransformFailures();
    return m_closeError;
}

// Converts each shared mesh once and files the result under its prototype id, through which
// makePlacedObject() finds it again. A post placed three times is converted here once and placed
// three times there. The meshes are converted without any placement matrix.
void ToglExportIFCWriter::makePrototypeGeometries(ToglExportStructure& Astructure) {
    const std::unique_ptr<TDBSortObjectInt64Map> prototypes = Astructure.makePrototypes(2);
    // A prototype belongs to no single structure, so the conversion gets a fixed white instead of
    // a structure's alternative colour.
    const ToglColor white{1, 1, 1, 0};
    // The map counts its items from 1 to maxind() inclusive; the key leads to the mesh and the
    // data is the prototype id.
    for (int32_t i = 1; i <= prototypes->maxind(); ++i) {
        const auto& entry = *static_cast<const TDBSortObjectInt64MapData*>(prototypes->getItem(i));
        const auto& mesh = *static_cast<const ToglObject*>(entry.id);
        auto geometries = oglObjectToIfcGeometries(mesh, white);
        // A mesh that converts to nothing gets no map entry. Its uses keep their prototype id and
        // become objects without a representation.
        if (geometries.empty())
            continue;
        m_prototypsGeometry[entry.data] = std::move(geometries);
        // An object of the resource files carries the attributes its library entry gives it.
        const auto* source = dynamic_cast<const ToglMetadataImport*>(mesh.metadata());
        if (!source || source->sourcetype() != OGL_SOURCE_RESOURCE || !getResourceManager())
            continue;
        const std::unique_ptr<TDBObjectBase> parameters =
            getResourceManager()->getObjectParameters(source->getResId());
        // The cast of a null pointer is null again, so the one check below covers both a lookup
        // without result and parameters of another kind.
        const auto* library = dynamic_cast<const TOLibraryObjectParameters*>(parameters.get());
        if (!library)
            continue;
        std::vector<std::unique_ptr<TIfcPropertySet>> sets;
        for (int32_t k = 1; k <= library->maxind(); ++k)
            if (library->getParameterSet(k)->canExport())
                library->getParameterSet(k)->generateToIFCPropertySets(sets);
        // An empty list is not stored, so a hit in this map means there is something to add.
        if (!sets.empty())
            m_prototypsPropertySets[entry.data] = std::move(sets);
    }
}

// Fills an object from up to four sources in a fixed order: BIM object, parameters, attribute
// mapping, shape attributes of the mesh. The first three depend on the export options, the last
// only on a mesh being given. Groups pass a null mesh, and placements below a group pass null
// parameters and a null element.
void ToglExportIFCWriter::writeAttributes(TIfcObject& Aobject, const TGUID& AbimId,
                                          const TDBParameters* Aparameters, TBIMElementInterface* Aelement,
                                          const ToglObject* AmeshObject) {
    // Looked up even with BIM attributes switched off, because the mapping further down reads the
    // object too. Without a manager or with GUID_NULL it stays null.
    const TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    const std::unique_ptr<TBIMObject> bimObject =
        manager && AbimId != GUID_NULL ? manager->TryGetBIMObjectbyBIMId(AbimId) : nullptr;
    if (exportAttributesBIM() && bimObject) {
        // The class goes with the object: a wall read from IFC is written as a wall again.
        Aobject.SetObjectType(bimIfcObjectTypeText(bimObject.get()));
        ifcFillFromBIM(Aobject, bimObject.get(), m_resolvedReferenceLevels);
    }
    if (exportAttributesParameter() && Aparameters) {
        std::vector<std::unique_ptr<TIfcPropertySet>> sets;
        Aparameters->generateToIFCPropertySets("", sets);
        ifcAddPropertySets(Aobject, sets);
    }
    // A missing BIM object does not stop the mapping: it is passed on as null, and the element
    // alone can supply values, such as a length of 12.5.
    if (exportAttributesMapping() && exportAttributesMap() && Aelement) {
        if (const auto parameterSets =
                exportAttributesMap()->mappings().getParameterSets(bimObject.get(), Aelement)) {
            std::vector<std::unique_ptr<TIfcPropertySet>> sets;
            for (int32_t i = 1; i <= parameterSets->maxind(); ++i) {
                const auto& entry =
                    *static_cast<const TDBSortStringObjectMapData*>(parameterSets->getItem(i));
                // The entry's key becomes the name of the property set, its data the properties in
                // it.
                static_cast<const TDBParameters*>(entry.data)->generateToIFCPropertySets(entry.source, sets);
            }
            ifcAddPropertySets(Aobject, sets);
        }
    }
    if (AmeshObject)
        ifcAddShapeAttributes(Aobject, *AmeshObject);
}

// Makes one IFC object from a record, either from the record's own mesh or, with a positive
// prototype id, from the shared geometry. Null comes back only on the first path, when no geometry
// is left and the record has no instance list. Cut permission and colour are used on the first
// path only.
std::unique_ptr<TIfcObject>
ToglExportIFCWriter::makePlacedObject(const ToglExportStructureContentData& Arecord,
                                      const TPlacedObject& Aplaced) {
    std::unique_ptr<TIfcObject> object;
    if (Arecord.m_prototypeId <= 0) {
        std::unique_ptr<TIfcRepresentation> representation;
        // All placements of the record go into one representation, so a record with many instances
        // still becomes a single IFC object.
        forEachPlacement(Arecord, [&](const TMatrix& Amatrix) {
            ToglObject* mesh = nullptr;
            TMatrix matrix;
            bool isNew = false;
            if (!Arecord.m_refobj ||
                !prepareExportObject(Aplaced.allowCut, Arecord.m_refobj, Amatrix, mesh, matrix, isNew))
                return;
            // Only a mesh newly made by the preparation is deleted here; otherwise it is borrowed
            // and has to survive the call.
            const std::unique_ptr<ToglObject> owned(isNew ? mesh : nullptr);
            // Made with the first placement that passes the preparation, so a null pointer after
            // the loop means that none did.
            if (!representation)
                representation = TIfcRepresentation::Factory::Get();
            oglObjectToIfcRepresentation(*mesh, Aplaced.color, matrix, *representation);
        });
        // A record with an instance list is kept as an object even when no geometry is left.
        if (!representation && !Arecord.m_instances)
            return nullptr;
        object = TIfcObject::Factory::Get(Aplaced.ifcId, Aplaced.name);
        if (representation)
            object->AddRepresentation(representation.get());
    } else {
        object = TIfcObject::Factory::Get(Aplaced.ifcId, Aplaced.name);
        if (const auto found = m_prototypsGeometry.find(Arecord.m_prototypeId);
            found != m_prototypsGeometry.end()) {
            const auto representation = TIfcRepresentation::Factory::Get();
            // Prototype geometry is stored unplaced, so the position comes in here. An instance
            // list takes the place of the record's single matrix.
            if (Arecord.m_instances)
                ifcAddInstancedSegments(found->second, *Arecord.m_instances, *representation);
            else
                ifcAddSegments(found->second, Arecord.m_matrix, *representation);
            object->AddRepresentation(representation.get());
        }
    }
    // Runs after the geometry is attached, as it moves the object's points through onTransform().
    // It must run once per object: with zeros 1000 apart, a second call would move the points by
    // another 1000.
    object->Transform(m_engineTransformer.get(), false);
    writeAttributes(*object, Aplaced.bimId, Aplaced.parameters, Aplaced.element, Arecord.m_refobj);
    // The sets stay in the map, since the next use of the same prototype needs them too.
    if (const auto sets = m_prototypsPropertySets.find(Arecord.m_prototypeId);
        sets != m_prototypsPropertySets.end())
        ifcAddPropertySets(*object, sets->second);
    return object;
}

int32_t ToglExportIFCWriter::write(ToglExportStructure& Astructure, int32_t Amode, bool AinhibitRootObjects,
                                   bool Aplain, bool Ageoreference) {
    // Has to come before the walk, which chooses between own and shared geometry by the prototype
    // ids of the records.
    if (Amode & MODE_PROTOTYPES)
        makePrototypeGeometries(Astructure);
    if (AinhibitRootObjects)
        Astructure.inhibitRootObjects();
    if (!m_transformer) {
        m_transformer = TEventTransformer::Factory::Get();
        m_transformer->OnTransform_AddHandler(methodOf<&ToglExportIFCWriter::onTransform>(this));
        m_engineTransformer = m_transformer->AsType_Transformer();
    }
    // The points are already reduced by the target zero, so it serves as the origin: a point at
    // 1000 with origin 499000 stands for 500000.
    if (Ageoreference)
        m_ifc->SetGeoSystem(TGeoSystem::Factory::Get(EPSG_NONE, m_targetZero).get());
    const std::unique_ptr<TIfcObject> root = m_ifc->AsType_IfcObject();
    // IFC objects by structure id, so that later structures find their parent. Simple objects are
    // entered as well, not only groups.
    std::unordered_map<int64_t, std::unique_ptr<TIfcObject>> groups;
    // The grouping object of a structure, made with its ancestors when first needed.
    const std::function<TIfcObject&(int64_t)> groupOf = [&](int64_t Aid) -> TIfcObject& {
        if (Aplain || Aid == 0)
            return *root;
        if (const auto known = groups.find(Aid); known != groups.end())
            return *known->second;
        const ToglExportStructureData* structure = Astructure.getStructure(Aid);
        if (!structure)
            return *root;
        auto group = TIfcObject::Factory::Get(
            structure->m_ifcid, ToglExportStructure::makeNameIFC(structure->getExternalName(), false));
        writeAttributes(*group, structure->m_bimId, structure->m_parameters, structure->m_context, nullptr);
        // Entered before the parent is looked up, which may add more entries. The reference is to
        // the IFC object and not to the map's slot, so a rehash does not harm it.
        TIfcObject& made = *(groups[Aid] = std::move(group));
        // Recursion climbs to the root: for a new Gate in a new Corridor, Gate is made first, then
        // Corridor, which is added to the root, and last Gate is added to Corridor.
        groupOf(structure->m_parent).AddChild(&made);
        return made;
    };
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& structure = *Astructure.getItemData(i);
        // A folder has no object of its own to write; groupOf() makes its group when something
        // below asks for it.
        if (structure.isFolder())
            continue;
        const ToglExportStructureContent& content = *structure.m_content;
        const ToglColor color = content.alternativeColor();
        // A simple structure becomes one IFC object under its own id and name, without a group
        // around its content. Only the first record is read, so there must be one.
        if (structure.getSimple()) {
            TIfcObject& parent = groupOf(structure.m_parent);
            // A node that stands for its one content keeps its BIM object there.
            const ToglExportStructureContentData& record = *content.getItemData(1);
            // The braces build a struct that refers to the ids of structure and record, so it must
            // not be kept beyond the call.
            auto object = makePlacedObject(
                record, {structure.m_ifcid, structure.hasBimId() ? structure.m_bimId : record.m_bimId,
                         structure.m_parameters, structure.m_context,
                         ToglExportStructure::makeNameIFC(structure.getExternalName(), false),
                         structure.m_allowCut, color});
            if (object) {
                parent.AddChild(object.get());
                // Entered so that structures with this one as their parent are hung below it
                // instead of getting a separate group.
                groups[structure.m_id] = std::move(object);
            } else if (parent.GetNumChilds() == 0 && &parent != root.get()) {
                // A later object of the same folder makes a new group for it.
                groups.erase(structure.m_parent);
            }
            continue;
        }
        TIfcObject& group = groupOf(structure.m_id);
        for (int32_t j = 1; j <= content.maxind(); ++j) {
            const ToglExportStructureContentData& record = *content.getItemData(j);
            std::string name = record.m_refobj && record.m_refobj->hasMetadata()
                                   ? record.m_refobj->metadata()->getInfo(0)
                                   : std::string();
            // Placements without a name are numbered by their position in the content, counted
            // from 1: the third record of Gate becomes "_Gate 3".
            if (name.empty())
                name = "_" + std::string(structure.m_externalName ? structure.m_externalName : "") + " " +
                       std::to_string(j);
            auto object = makePlacedObject(record, {record.m_ifcId, record.m_bimId, nullptr, nullptr,
                                                    ToglExportStructure::makeNameIFC(name, false),
                                                    structure.m_allowCut, color});
            if (object)
                group.AddChild(object.get());
        }
        if (group.GetNumChilds() == 0 && &group != root.get())
            groups.erase(structure.m_id);
    }
    // The maps are keyed by ids from this structure's records, so they must not be seen by a write
    // of another structure.
    m_prototypsGeometry.clear();
    m_prototypsPropertySets.clear();
    return 0;
}

// Wraps the content in a structure of its own that takes the content's id as its IFC id. Mode 0
// means that no prototypes are made.
int32_t ToglExportIFCWriter::write(const std::string& Aname, ToglContentInterface& Acontent) {
    ToglExportStructure structure;
    const int64_t id =
        structure.beginStructure(Aname, Acontent.getId(), GUID_NULL, 0, true, nullptr, nullptr);
    Acontent.writeToFile(structure, id, {}, {});
    structure.endStructure();
    return write(structure, 0, false, false, false);
}

int32_t ToglExportIFCWriter::write(ToglSceneNodeInterface& Ascene, bool Aplain) {
    ToglExportStructure structure;
    Ascene.writeToFile(structure, 0, true, {}, false);
    return write(structure, 0, false, Aplain, false);
}

int32_t ToglExportIFCWriter::write(const std::string& Afilename, const TGUID& AprojectId,
                                   TIfcVersion Aversion, const std::string& AobjectName,
                                   ToglContentInterface& Acontent, int32_t AresolvedReferenceLevels) {
    ToglExportIFCWriter writer(Afilename, AprojectId, Aversion, AresolvedReferenceLevels);
    // Set ahead of the write, because the options are read while each object is made.
    writer.setExportAttribute(true, false, false, nullptr, true);
    writer.write(AobjectName, Acontent);
    return writer.close();
}

int32_t ToglExportIFCWriter::write(const std::string& Afilename, const TGUID& AprojectId,
                                   TIfcVersion Aversion, ToglSceneNodeInterface& Ascene,
                                   int32_t AresolvedReferenceLevels, bool Aplain) {
    ToglExportIFCWriter writer(Afilename, AprojectId, Aversion, AresolvedReferenceLevels);
    writer.setExportAttribute(true, false, false, nullptr, true);
    writer.write(Ascene, Aplain);
    // Closed explicitly so that the code reaches the caller; the destructor then finds the file
    // closed already.
    return writer.close();
}

// One content as IFC 2x3, references resolved three levels deep.
VX_REGISTER_FORMAT(ifcContent,
                   {"IFC", "*.ifc", TFormatKind::contentFile, nullptr,
                    TContentFileWriter([](const std::string& Afilename, const TGUID& AprojectId,
                                          const std::string& Aobjectname, ToglContentInterface& Acontent) {
                        return ToglExportIFCWriter::write(Afilename, AprojectId, TIfcVersion_Ifc2x3,
                                                          Aobjectname, Acontent, 3);
                    })})

} // namespace vx
