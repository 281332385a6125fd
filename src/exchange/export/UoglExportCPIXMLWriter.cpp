/*
 * Builds a CPIXML document as a tree of tags in memory and writes it to disk once, on close. The
 * constructor lays down the fixed sections; the write methods then walk the export structure, give
 * each placed object an id and spread its parts over the sections, where geometry, materials,
 * properties and GUIDs refer to each other by id. In the plain form each placement has its own
 * points with the matrix worked in, while the extended form stores geometry once and lets objects
 * refer to it with a matrix. Points are transformed as they are added, so zero points,
 * transformers, cuts and attribute options must be set before the first write. m_vertices is
 * shared scratch space: the geometry writers fill it just before writeFace reads it.
 */
#include "exchange/export/UoglExportCPIXMLWriter.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <utility>

#include "core/UEncodingEncoder.h"
#include "core/URandom.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "exchange/export/UBIMAttributeMapping.h"
#include "exchange/export/UoglExportPlacements.h"
#include "resources/UApplication.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResource.h"
#include "scene/graph/UoglContentRefObjInterface.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExportCPIXMLWriter, ToglExporterCut)

namespace {

constexpr const char* XSI_NAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* VERSION_PLAIN = "1.4";
constexpr const char* VERSION_EXTENDED = "2.0";
constexpr int32_t MATERIALS_AUTOINC = 64;
// German for "without category"; stands in front of the property name where a BIM property names
// no category.
constexpr const char* NO_CATEGORY = "(ohne Kategorie)";
// Value types of BIM properties beyond those the BIM helpers name.
constexpr TBIM_VALUETYPE BIM_VALUETYPE_INT32 = 10;
// Value format of properties that are not written.
constexpr TBIM_VALUEFORMAT BIM_VALUEFORMAT_HIDDEN = 1;

// Works on a copy because stripQuotesOnce changes its argument in place.
std::string unquoted(const std::string& Aname) {
    std::string name = Aname;
    stripQuotesOnce(name, '"');
    return name;
}

// Uses the local day, not UTC. The C library counts years from 1900 and months from 0, so tm_year
// 100 with tm_mon 0 is encoded as year 2000, month 1.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    double date = 0;
    tryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    return dateToStr(date, '.');
}

// The datatype and text of a BIM property; false for a type the file has no form for.
bool propertyValue(const TBIMProperty& Aproperty, const char*& Adatatype, std::string& Atext) {
    // Cases that break share the text conversion at the end; those that return have already set
    // their own text. The default leaves both outputs untouched, so a caller may read them only
    // after true.
    switch (Aproperty.GetValueType()) {
    case BIM_VALUETYPE_INT32:
        Adatatype = "xs:long";
        Atext = intToStr(Aproperty.GetInt32());
        return true;
    case BIM_VALUETYPE_INT64:
        Adatatype = "xs:long";
        break;
    case BIM_VALUETYPE_FLOAT64:
        Adatatype = "xs:double";
        break;
    case BIM_VALUETYPE_TEXT:
    case BIM_VALUETYPE_LOCATION:
        Adatatype = "xs:string";
        break;
    case BIM_VALUETYPE_BOOL:
    case BIM_VALUETYPE_DATETIME:
        Adatatype = "unknown";
        break;
    // A reference that no longer resolves gives an empty text and still returns true; addProperty
    // then drops it, so no tag appears.
    case BIM_VALUETYPE_REFERENCE: {
        Adatatype = "xs:string";
        const auto referenced = Aproperty.TryGetReference();
        Atext = referenced ? referenced->GetGenericName() : std::string();
        return true;
    }
    default:
        return false;
    }
    Atext = bimPropertyValueText(Aproperty, false);
    return true;
}

const char* mappingDatatype(int32_t Atype) {
    switch (Atype) {
    case BIM_MAPPING_INT:
        return "xs:long";
    case BIM_MAPPING_FLOAT:
        return "xs:double";
    case BIM_MAPPING_STRING:
        return "xs:string";
    default:
        return "unknown";
    }
}

} // namespace

// Sets up the skeleton before any object is known. The root has to be entered in m_roots before
// getRoot is called, because the sections are appended to it.
ToglExportCPIXMLWriter::ToglExportCPIXMLWriter(const std::string& Afilename, const TGUID& AprojectId,
                                               bool Atextures, bool Aextended, bool Ageoreference)
    : ToglExporterCut(Afilename), m_textures(Atextures), m_extended(Aextended), m_geoReference(Ageoreference),
      m_version(Aextended ? VERSION_EXTENDED : VERSION_PLAIN),
      m_materials(std::make_unique<TDBSortObjectIntMap>(MATERIALS_AUTOINC)),
      m_xmlFile(std::make_unique<TXMLFile>()) {
    auto root = std::make_unique<TXMLTag>("objects");
    root->addParam("xmlns:xsi", XSI_NAMESPACE);
    root->addParam("xsi:noNamespaceSchemaLocation", "CPI-Objects.xsd");
    root->addParam("projectID", guidToStr(AprojectId, true));
    root->addParam("createdBy", getUserName());
    root->addParam("sourceApp", "VireoModel");
    root->addParam("sourceChangeset", getProgramVersion(false));
    root->addParam("created", today());
    root->addParam("cpiversion", m_version);
    TXMLTag* content = root->newChild("content");
    content->addParam("version", "1.2");
    content->newChild("section")->addParam("name", "objectSection");
    content->newChild("section")->addParam("name", "objectDataSection");
    // The raw pointer is taken before the move empties root. The tag itself stays where it is, so
    // the pointer holds as long as m_xmlFile keeps the tree.
    m_roots[0] = root.get();
    m_xmlFile->setRoot(std::move(root));
    // Creating the sections here fixes their order in the output, whatever is written first later.
    // The property section is left out on purpose of this list: it appears with the first
    // property, and a document without properties has none.
    for (int32_t section :
         {ROOT_IDMAPPING, ROOT_OBJECTSECTION, ROOT_MATERIALSECTION, ROOT_CONTAINER, ROOT_OBJECTDATASECTION})
        getRoot(section);
}

// Writes the document if nobody called close. The error code is lost this way, so a caller that
// needs it must call close itself.
ToglExportCPIXMLWriter::~ToglExportCPIXMLWriter() {
    close();
}

int32_t ToglExportCPIXMLWriter::close() {
    // A second call, such as the one from the destructor, writes nothing and returns the result of
    // the first.
    if (m_closed)
        return m_closeError;
    m_closed = true;
    // The target zero is known only once the exporter's settings arrived.
    if (m_geoReference)
        getRoot(ROOT_CONTAINER)
            ->setParam("vTrans", floatToStr(m_targetZero.x, 8) + ' ' + floatToStr(m_targetZero.y, 8) + ' ' +
                                     floatToStr(m_targetZero.z, 8));
    m_closeError = m_xmlFile->write(m_filename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding());
    logTransformFailures();
    return m_closeError;
}

// Returns the section's tag, creating it on first use and remembering it in m_roots. Nested
// sections fetch their parent through this same method, so they can be asked for in any order. A
// number outside the range gives null.
TXMLTag* ToglExportCPIXMLWriter::getRoot(int32_t Aroot) {
    if (Aroot < ROOT_IDMAPPING || Aroot > ROOT_PROPERTYSECTION)
        return nullptr;
    if (m_roots[Aroot])
        return m_roots[Aroot];
    TXMLTag* tag = nullptr;
    switch (Aroot) {
    case ROOT_IDMAPPING:
        tag = m_roots[0]->newChild("IDMapping");
        break;
    case ROOT_OBJECTSECTION:
        tag = m_roots[0]->newChild("objectSection");
        tag->addParam("unit", "m");
        tag->addParam("version", m_version);
        break;
    case ROOT_MATERIALSECTION:
        tag = getRoot(ROOT_OBJECTSECTION)->newChild("materialSection");
        tag->addParam("version", m_version);
        break;
    case ROOT_CONTAINER:
        tag = getRoot(ROOT_OBJECTSECTION)->newChild("rootContainer");
        // The root container draws an id from the same source as objects, materials and shared
        // geometry, which keeps ids distinct across the document.
        tag->addParam("ID", intToStr(newId()));
        tag->addParam("name", "root");
        break;
    case ROOT_OBJECTDATASECTION:
        tag = m_roots[0]->newChild("objectDataSection");
        tag->addParam("version", m_version);
        break;
    case ROOT_PROPERTYSECTION:
        tag = getRoot(ROOT_OBJECTSECTION)->newChild("propertySection");
        tag->addParam("version", "1.3");
        break;
    }
    m_roots[Aroot] = tag;
    return tag;
}

std::unique_ptr<TXMLTag> ToglExportCPIXMLWriter::writeContainer(int32_t AcpiId,
                                                                const std::string& Aname) const {
    auto tag = std::make_unique<TXMLTag>("container");
    tag->addParam("ID", intToStr(AcpiId));
    tag->addParam("name", unquoted(Aname));
    return tag;
}

// Writes the name as given, unlike writeContainer, which strips quotes; a caller that wants them
// gone does so first.
std::unique_ptr<TXMLTag> ToglExportCPIXMLWriter::newObject3D(int32_t AcpiId, const std::string& Aname) const {
    auto tag = std::make_unique<TXMLTag>("object3D");
    tag->addParam("ID", intToStr(AcpiId));
    tag->addParam("name", Aname);
    return tag;
}

std::unique_ptr<TXMLTag> ToglExportCPIXMLWriter::writeObject(int32_t AcpiId, const std::string& Aname,
                                                             bool AallowCut, ToglObject* Aobject,
                                                             const TMatrix& Amatrix) {
    // Without an object there is no tag, but the caller may still write properties for the id.
    if (!Aobject)
        return nullptr;
    return m_extended ? writeObjectExtended(AcpiId, Aname, Aobject, Amatrix)
                      : writeObjectPlain(AcpiId, Aname, AallowCut, Aobject, Amatrix);
}

// Writes one placement with its own geometry. prepareExportObject may supply a different object
// and matrix than those passed in, so the code below reads only its results.
std::unique_ptr<TXMLTag> ToglExportCPIXMLWriter::writeObjectPlain(int32_t AcpiId, const std::string& Aname,
                                                                  bool AallowCut, ToglObject* Aobject,
                                                                  const TMatrix& Amatrix) {
    ToglObject* object = nullptr;
    TMatrix matrix;
    bool isNew = false;
    if (!prepareExportObject(AallowCut, Aobject, Amatrix, object, matrix, isNew))
        return nullptr;
    // Frees an object made just for this export when the method returns. It must stay alive until
    // the last item is written, since the geometry is read from it.
    const std::unique_ptr<ToglObject> owned(isNew ? object : nullptr);
    std::unique_ptr<TXMLTag> tag;
    // In the plain form the material sits on the object3D, so one tag can carry only one material.
    // A single item becomes the object itself; otherwise AcpiId goes to a container and each item
    // becomes a part with its own id. Properties and GUIDs written for AcpiId then belong to the
    // container.
    if (object->maxind() == 1) {
        tag = newObject3D(AcpiId, unquoted(Aname));
        tag->addParam("matID", intToStr(getMaterialId(object->getItemData(1)->material)));
        writeData3DPlain(AcpiId, *object, 1, matrix);
    } else {
        tag = writeContainer(AcpiId, Aname);
        for (int32_t i = 1; i <= object->maxind(); ++i) {
            const int32_t id = newId();
            const int32_t material = getMaterialId(object->getItemData(i)->material);
            // The name is German for "part, material" followed by the material's id.
            TXMLTag* part = tag->addChild(newObject3D(id, "Teil Material " + intToStr(material)));
            part->addParam("matID", intToStr(material));
            writeData3DPlain(id, *object, i, matrix);
        }
    }
    return tag;
}

std::unique_ptr<TXMLTag> ToglExportCPIXMLWriter::writeObjectExtended(int32_t AcpiId, const std::string& Aname,
                                                                     ToglObject* Aobject,
                                                                     const TMatrix& Amatrix) {
    // Geometry is written once per oid and found again in m_objects, so a second placement adds
    // only a tag with a reference and a matrix. Objects with oid 0 are not looked up or
    // remembered: each of their placements writes its geometry anew.
    int32_t data = 0;
    if (Aobject->oid() == 0) {
        data = writeData3DShared(*Aobject);
    } else {
        const auto known = m_objects.find(Aobject->oid());
        data = known != m_objects.end() ? known->second
                                        : (m_objects[Aobject->oid()] = writeData3DShared(*Aobject));
    }
    auto tag = newObject3D(AcpiId, Aname);
    tag->addParam("refID", intToStr(data));
    tag->addParam("matrix", TMatrixHelper::makeString(Amatrix));
    return tag;
}

// Each point of both forms passes through here, so this is where the exporter's point
// transformation takes effect. The tag is returned so that the extended form can add normals and
// texture coordinates.
TXMLTag* ToglExportCPIXMLWriter::writePoint(TXMLTag& Adata, int32_t Anr, const TFloat3d& Aposition) {
    const TFloat3d p = transformPoint3d(Aposition);
    TXMLTag* point = Adata.newChild("p");
    point->addParam("nr", intToStr(Anr));
    point->addParam("x", floatToStr(p.x, 8));
    point->addParam("y", floatToStr(p.y, 8));
    point->addParam("z", floatToStr(p.z, 8));
    return point;
}

// Needs m_vertices filled for this same object beforehand. Items that are neither lines nor
// triangles add nothing, which leaves the face tag empty.
void ToglExportCPIXMLWriter::writeFace(TXMLTag& Aface, const ToglObject& Aobject, int32_t Aitem) const {
    const ToglObjectData& item = *Aobject.getItemData(Aitem);
    const ToglObjectIndices& indices = *item.indices;
    const int32_t count = indices.maxind();
    // Goes from a position in the index list to a vertex index, which counts from 1, and from
    // there to the point number in the document, which counts from 0.
    const auto nr = [&](int32_t Apos) { return intToStr(m_vertices[indices.getIndex(Apos) - 1]); };
    if (item.typ == OGL_FACE_LINES) {
        // Takes indices in pairs and ignores an incomplete one: with 5 indices, i is 1 and 3, and
        // the fifth is not used.
        for (int32_t i = 1; i <= count - 1; i += 2) {
            TXMLTag* line = Aface.newChild("pl");
            line->addParam("p1", nr(i));
            line->addParam("p2", nr(i + 1));
        }
    } else if (item.typ == OGL_FACE_TRIANGLES) {
        // Takes indices in threes: with 7 indices, i is 1 and 4, and the seventh is not used.
        for (int32_t i = 1; i <= count - 2; i += 3) {
            TXMLTag* triangle = Aface.newChild("t");
            triangle->addParam("p1", nr(i));
            triangle->addParam("p2", nr(i + 1));
            triangle->addParam("p3", nr(i + 2));
        }
    }
}

void ToglExportCPIXMLWriter::writeData3DPlain(int32_t ArefId, const ToglObject& Aobject, int32_t Aitem,
                                              const TMatrix& Amatrix) {
    // Here the geometry refers to the object3D through refID. In the extended form the link runs
    // the other way: the geometry has the ID and the object refers to it.
    TXMLTag* data = getRoot(ROOT_OBJECTDATASECTION)->newChild("data3D");
    data->addParam("refID", intToStr(ArefId));
    // Points are numbered in the order the item first uses them.
    m_vertices.assign(static_cast<size_t>(Aobject.vertices().maxind()), -1);
    const ToglObjectIndices& indices = Aobject.getItemIndices(Aitem);
    // Holds the vertex index for each point number, the reverse of m_vertices. Indices 5, 2, 5, 9
    // give order {5, 2, 9}: vertex 5 becomes point 0, vertex 2 point 1 and vertex 9 point 2.
    // Vertices the item does not use are not written.
    std::vector<int32_t> order;
    for (int32_t i = 1; i <= indices.maxind(); ++i) {
        int32_t& nr = m_vertices[indices.getIndex(i) - 1];
        if (nr < 0) {
            nr = static_cast<int32_t>(order.size());
            order.push_back(indices.getIndex(i));
        }
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const ToglVertexData& vertex = *Aobject.vertices().getItemData(order[k]);
        TFloat3d placed;
        // The placement matrix comes first and writePoint's transformation second; swapping them
        // would move the object in the wrong coordinate system.
        TMatrixHelper::multiply(Amatrix, vertex.x, vertex.y, vertex.z, placed);
        writePoint(*data, static_cast<int32_t>(k), placed);
    }
    writeFace(*data->newChild("solid")->newChild("face"), Aobject, Aitem);
}

// Writes all vertices of the object once and one face per item. The material therefore sits on the
// face here, and an object with several materials needs no container.
int32_t ToglExportCPIXMLWriter::writeData3DShared(const ToglObject& Aobject) {
    const int32_t id = newId();
    TXMLTag* data = getRoot(ROOT_OBJECTDATASECTION)->newChild("data3D");
    data->addParam("ID", intToStr(id));
    const int32_t count = Aobject.vertices().maxind();
    // Values from an earlier object may remain after the resize, but the loop overwrites every
    // entry before writeFace reads them.
    m_vertices.resize(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
        const ToglVertexData& vertex = *Aobject.vertices().getItemData(i);
        m_vertices[i - 1] = i - 1;
        TXMLTag* point = writePoint(*data, i - 1, vertex.getVertex3d());
        point->addParam("nx", floatToStr(vertex.nx, 8));
        point->addParam("ny", floatToStr(vertex.ny, 8));
        point->addParam("nz", floatToStr(vertex.nz, 8));
        point->addParam("tx", floatToStr(vertex.tx, 8));
        point->addParam("ty", floatToStr(vertex.ty, 8));
    }
    TXMLTag* solid = data->newChild("solid");
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        TXMLTag* face = solid->newChild("face");
        face->addParam("matID", intToStr(getMaterialId(Aobject.getItemData(i)->material)));
        writeFace(*face, Aobject, i);
    }
    return id;
}

// Gives each material pointer one id and writes its tag on first use. Materials are told apart by
// pointer, not by content. A null material also gets an id, the same each time, but no material
// tag.
int32_t ToglExportCPIXMLWriter::getMaterialId(ToglMaterial* Amaterial) {
    const int32_t known = m_materials->searchIndex(Amaterial);
    if (m_materials->checkIndex(known))
        return m_materials->getItemData(known)->data;
    const int32_t id = newId();
    m_materials->add(Amaterial, id);
    if (Amaterial)
        writeMaterial(id, *Amaterial);
    return id;
}

// Returns only the file name, because the image lies in the same folder as the output: for
// "/tmp/a.cpixml" it goes to "/tmp". The folder is cut at either slash, so names from both Windows
// and Unix paths work.
std::string ToglExportCPIXMLWriter::saveTexture(ToglMaterial& Amaterial) const {
    // Imported texture names may carry folders ("../"): only the last part is kept, made
    // safe, so the image always lands beside the output file.
    std::string name = Amaterial.texture()->getTextureFilename(0);
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    name = TResource::safeFileName(ToglTexture::getExportFilename(name));
    Amaterial.texture()->save((std::filesystem::path(m_filename).parent_path() / name).string(), false);
    return name;
}

void ToglExportCPIXMLWriter::writeMaterial(int32_t AcpiId, ToglMaterial& Amaterial) {
    TXMLTag* tag = getRoot(ROOT_MATERIALSECTION)->newChild("material");
    tag->addParam("ID", intToStr(AcpiId));
    tag->addParam("name", Amaterial.getConstruction('_'));
    // A copy, so the colour chosen below for the document does not change the material in the
    // scene.
    ToglColor color = Amaterial.color();
    // When textures are not exported, a textured material gets a random colour so that such
    // materials can be told apart. A draw of 0 gives 0.2 and a draw of 0.5 gives 0.6, which keeps
    // the channels off black.
    if (Amaterial.hasTexture() && !m_textures) {
        color.r = static_cast<float>(0.2 + 0.8 * randomUniform());
        color.g = static_cast<float>(0.2 + 0.8 * randomUniform());
        color.b = static_cast<float>(0.2 + 0.8 * randomUniform());
        color.a = 0;
    }
    color.saveCPI(*tag->newChild("diff"), color.a);
    ToglColor white{1, 1, 1, 1};
    white.saveCPI(*tag->newChild("spec"), 1);
    color.saveCPI(*tag->newChild("amb"), color.a);
    if (color.a < 0.99999999)
        tag->newChild("trans")->addParam("v", floatToStr(color.a, 8));
    // Saving the image is part of writing the tag. As getMaterialId calls this method once per
    // material, the image is saved once for each too.
    if (Amaterial.hasTexture() && m_textures)
        tag->newChild("texture")->addParam("file", saveTexture(Amaterial));
    if (!m_extended)
        return;
    TXMLTag* flags = tag->newChild("flags");
    const uint16_t f = Amaterial.flags();
    // The two-sided flag wins: a material with both bits gets only light_twoside. The blend
    // attribute below is likewise left out for a blend mode other than the two named.
    if (f & MATERIAL_TWOSIDED)
        flags->addParam("light_twoside", "true");
    else if (f & MATERIAL_LIGHTING)
        flags->addParam("light", "true");
    if (f & MATERIAL_BLEND) {
        if (Amaterial.blendmode() == MATERIAL_BLEND_TRANSPARENT)
            flags->addParam("blend", "GL_ONE_MINUS_SRC_ALPHA GL_ONE");
        else if (Amaterial.blendmode() == MATERIAL_BLEND_ALPHA)
            flags->addParam("blend", "GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA");
    }
    // These bits are independent of each other. A set bit gives an attribute with "true"; a clear
    // one gives no attribute rather than "false".
    static constexpr std::pair<uint16_t, const char*> NAMED[] = {
        {MATERIAL_ALPHATEST, "alphatest"}, {MATERIAL_INTERPOLATE, "interpolate"},
        {MATERIAL_CLAMP, "clamb"},         {MATERIAL_ZTEST, "ztest"},
        {MATERIAL_ZWRITE, "zwrite"},       {MATERIAL_CULLBACK, "backfacecull"}};
    for (const auto& [bit, name] : NAMED)
        if (f & bit)
            flags->addParam(name, "true");
    // A width of 1 counts as the default and is not written; the tolerance absorbs rounding, while
    // a width of 1.5 is written.
    if (std::fabs(Amaterial.linewidth() - 1.0) > 1e-8)
        flags->addParam("linewidth", floatToStr(Amaterial.linewidth(), 8));
}

// Links an id of this document to the GUID of the element it came from. Several ids may carry the
// same GUID when an element is placed more than once.
void ToglExportCPIXMLWriter::addIdMapping(int32_t AcpiId, const TGUID& Aid) {
    TXMLTag* entry = getRoot(ROOT_IDMAPPING)->newChild("ID");
    entry->addParam("k", intToStr(AcpiId));
    entry->addParam("v", guidToStr(Aid, false));
}

void ToglExportCPIXMLWriter::addProperty(int32_t ArefId, const std::string& Aname, const char* Adatatype,
                                         const std::string& Atext) {
    // Tested before getRoot is called, so that an empty value does not create the property section
    // either.
    if (Atext.empty())
        return;
    TXMLTag* property = getRoot(ROOT_PROPERTYSECTION)->newChild("property");
    property->addParam("refID", intToStr(ArefId));
    property->addParam("name", Aname);
    property->addParam("datatype", Adatatype);
    property->m_plaintext = Atext;
}

// Goes through the properties in two passes, first those grouped by component and family, then
// those without a family. Both passes share the lambda, which filters out unassigned, hidden and
// unsupported properties.
void ToglExportCPIXMLWriter::writeBIMProperties(int32_t ArefId, const TBIMObject& AbimObject) {
    const auto write = [&](const TBIMProperty& Aproperty, const std::string& Aname) {
        const char* datatype = nullptr;
        std::string text;
        if (Aproperty.IsAssigned() && Aproperty.GetValueFormat() != BIM_VALUEFORMAT_HIDDEN &&
            propertyValue(Aproperty, datatype, text))
            addProperty(ArefId, Aname, datatype, text);
    };
    for (auto components = AbimObject.GetComponents(); components && components->GetNext();) {
        const auto component = components->Current();
        const auto family = component->GetFamily();
        // A family "Wall" with a property "Height" gives "Wall/Height"; a component without a
        // family gives "/Height".
        const std::string familyName = family ? family->GetName() : std::string();
        for (auto properties = component->GetProperties(); properties && properties->GetNext();) {
            const auto property = properties->Current();
            write(*property, familyName + "/" + property->GetName());
        }
    }
    for (auto properties = AbimObject.GetAllAssignedPropertiesWithoutFamily();
         properties && properties->GetNext();) {
        const auto property = properties->Current();
        const std::string full = property->GetName();
        // The name may hold its category behind a backslash, and the two are swapped for the
        // output: "Width\Size" becomes "Size/Width". Without a backslash cut is npos, so the whole
        // name is kept and NO_CATEGORY goes in front; the same category is used when nothing but
        // blanks follows the backslash.
        const size_t cut = full.find('\\');
        std::string category = cut == std::string::npos
                                   ? std::string()
                                   : std::string(trimView(std::string_view(full).substr(cut + 1)));
        if (category.empty())
            category = NO_CATEGORY;
        write(*property, category + "/" + std::string(trimView(std::string_view(full).substr(0, cut))));
    }
}

// Parameters are written as strings whatever they hold, and those with an empty text are dropped
// by addProperty.
void ToglExportCPIXMLWriter::writeParameters(int32_t ArefId, const TDBParameters& Aparameters) {
    for (int32_t i = 1; i <= Aparameters.maxind(); ++i) {
        const TDBParameterData& parameter = *Aparameters.getItemData(i);
        addProperty(ArefId, std::string(parameter.getName()), "xs:string", parameter.getString());
    }
}

void ToglExportCPIXMLWriter::writeMapping(int32_t ArefId, const TBIMObject* AbimObject,
                                          TBIMElementInterface* Acontext) {
    // The mapping is dereferenced without a check, so the caller must have made sure there is one.
    // The BIM object may be null.
    TBIMAttributeMappingCursor cursor;
    cursor.init(&exportAttributesMap()->mappings(), AbimObject, Acontext);
    for (bool more = cursor.first(); more; more = cursor.next()) {
        int32_t type = 0;
        std::string value;
        if (!cursor.evaluate(type, value, true))
            continue; // the next rule may be an alternative that answers
        addProperty(ArefId, cursor.current()->getAttributeTo('/'), mappingDatatype(type), value);
        // Once a rule has answered, its alternatives must not add a second value. This also holds
        // when the answer is an empty text, which addProperty does not write.
        cursor.skipAlternatives();
    }
    cursor.done();
}

std::unique_ptr<TXMLTag> ToglExportCPIXMLWriter::writeEntry(const TGUID& AifcId, const TGUID& AbimId,
                                                            const TDBParameters* Aparameters,
                                                            TBIMElementInterface* Acontext, bool AallowCut,
                                                            const std::string& Aname, ToglObject* Aobject,
                                                            const TMatrix& Amatrix) {
    // The id is drawn and mapped before the geometry is tried, and everything below uses it. If
    // writeObject returns null, the GUID entry and the properties are written all the same, and
    // the caller gets no tag to place.
    const int32_t id = newId();
    addIdMapping(id, AifcId);
    std::unique_ptr<TXMLTag> tag = writeObject(id, Aname, AallowCut, Aobject, Amatrix);
    const TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    const std::unique_ptr<TBIMObject> bimObject = manager ? manager->TryGetBIMObjectbyBIMId(AbimId) : nullptr;
    if (exportAttributesBIM() && bimObject)
        writeBIMProperties(id, *bimObject);
    if (exportAttributesParameter() && Aparameters)
        writeParameters(id, *Aparameters);
    // Guards the dereference in writeMapping. A missing BIM object does not stop the mapping,
    // unlike the BIM properties above.
    if (exportAttributesMapping() && exportAttributesMap() && exportAttributesMap()->mappings().hasData())
        writeMapping(id, bimObject.get(), Acontext);
    return tag;
}

int32_t ToglExportCPIXMLWriter::write(ToglExportStructure& Astructure, bool AinhibitRootObjects,
                                      bool Aplain) {
    // Has to run before the loop, which follows m_parent to find the container of each object.
    Astructure.makeFoldersParents();
    if (AinhibitRootObjects)
        Astructure.inhibitRootObjects();
    // Id 0 stands for the root container. This entry ends the recursion below when a chain of
    // parents reaches the top.
    std::unordered_map<int64_t, TXMLTag*> containers{{0, getRoot(ROOT_CONTAINER)}};
    // Finds or creates the container of a structure, parents first. For 5 under 2 under 0, asking
    // for 5 creates 2 in the root and then 5 inside 2; a later request for 2 finds it in the map.
    // Folders that lead to no content are never asked for and get no container. It is a
    // std::function because a lambda cannot name itself.
    const std::function<TXMLTag*(int64_t)> containerOf = [&](int64_t Aid) -> TXMLTag* {
        if (Aplain)
            return getRoot(ROOT_CONTAINER);
        if (const auto known = containers.find(Aid); known != containers.end())
            return known->second;
        const ToglExportStructureData* structure = Astructure.getStructure(Aid);
        // An unknown id falls back to the root container, and the map remembers this as well.
        if (!structure)
            return containers[Aid] = getRoot(ROOT_CONTAINER);
        TXMLTag* parent = containerOf(structure->m_parent);
        return containers[Aid] = parent->addChild(writeContainer(newId(), structure->m_name));
    };
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& structure = *Astructure.getItemData(i);
        const ToglExportStructureContent& content = *structure.m_content;
        if (structure.isFolder() || !content.hasData())
            continue;
        // A simple structure puts its objects straight into the parent's container under its own
        // name and GUID. Otherwise the structure becomes a container, and each record brings its
        // own name and ids, without parameters or context.
        const bool simple = structure.getSimple();
        TXMLTag* container = containerOf(simple ? structure.m_parent : structure.m_id);
        for (int32_t j = 1; j <= content.maxind(); ++j) {
            const ToglExportStructureContentData& record = *content.getItemData(j);
            const std::string name =
                simple ? structure.getExternalName()
                       : (record.m_refobj && record.m_refobj->hasMetadata()
                              ? ToglExportStructure::makeName(record.m_refobj->metadata()->getInfo(0), false)
                              : std::string("unknown"));
            // Each placement becomes an entry with a new id. A record placed three times gives
            // three objects that share one GUID.
            forEachPlacement(record, [&](const TMatrix& Amatrix) {
                std::unique_ptr<TXMLTag> tag =
                    simple ? writeEntry(structure.m_ifcid, structure.m_bimId, structure.m_parameters,
                                        structure.m_context, structure.m_allowCut, name, record.m_refobj,
                                        Amatrix)
                           : writeEntry(record.m_ifcId, record.m_bimId, nullptr, nullptr,
                                        structure.m_allowCut, name, record.m_refobj, Amatrix);
                if (tag)
                    container->addChild(std::move(tag));
            });
        }
    }
    // Reports no errors: nothing has reached the disk yet, and only close tells whether writing
    // worked.
    return 0;
}

// Writes a single content object into the root container, without placement or cuts. Its BIM
// properties are written whatever the attribute options say, and parameters and mapping are not
// considered.
int32_t ToglExportCPIXMLWriter::write(const std::string& Aobjectname, ToglContentInterface& Acontent) {
    const int32_t id = newId();
    addIdMapping(id, Acontent.getId());
    // Content of another kind gives a null object and so no geometry, but its id and BIM
    // properties are still written.
    auto* refObj = dynamic_cast<ToglContentRefObjInterface*>(&Acontent);
    TMatrix ident;
    TMatrixHelper::ident(ident);
    if (std::unique_ptr<TXMLTag> tag =
            writeObject(id, Aobjectname, false, refObj ? refObj->refobj() : nullptr, ident))
        getRoot(ROOT_CONTAINER)->addChild(std::move(tag));
    if (const std::unique_ptr<TBIMObject> bimObject = Acontent.getBIMObject(false))
        writeBIMProperties(id, *bimObject);
    return 0;
}

// Writes one object to a document of its own, in the plain form with textures and georeference.
// close is called explicitly to return the error code; the destructor then finds the work done.
int32_t ToglExportCPIXMLWriter::write(const std::string& Afilename, const std::string& Aobjectname,
                                      ToglContentInterface& Acontent) {
    ToglExportCPIXMLWriter writer(Afilename, newGuid(), true, false, true);
    writer.write(Aobjectname, Acontent);
    return writer.close();
}

VX_REGISTER_FORMAT(cpixmlContent,
                   {"CPIXML", "*.cpixml", TFormatKind::contentFile, nullptr,
                    TContentFileWriter([](const std::string& Afilename, const TGUID&,
                                          const std::string& Aobjectname, ToglContentInterface& Acontent) {
                        // The GUID passed to the lambda is not used, because the static write
                        // makes a new project id for every document.
                        return ToglExportCPIXMLWriter::write(Afilename, Aobjectname, Acontent);
                    })})

} // namespace vx
