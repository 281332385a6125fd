/*
 * Turns an export structure into OBJ text, with MTL entries, a texture list and images when
 * materials are on. The constructor opens the outputs and writes the head, the write methods walk
 * the structures, and close() finishes the files; a transformer has to be set before writing,
 * because points are converted as they go out. The walk leads from writeEntries() through
 * writePlacement() to writeObjectGeometry(), or to writeInstance() for a mesh shared as a
 * prototype. Vertex lines go straight to the OBJ file, while headers, materials and faces go to
 * faceOutput(), which may be a memory buffer.
 */
#include "exchange/export/UoglExportWavefrontWriter.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UTextOutputHeap.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "core/UoglMetadataInterface.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResource.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExportWavefrontWriter, ToglExporterCut)

namespace {

constexpr int32_t MATERIALS_AUTOINC = 64;
constexpr int32_t ID_DIGITS = 8;
constexpr int32_t NUMBER_DECIMALS = 8;
constexpr int32_t MINIMUM_PROTOTYPE_USES = 2;

void addNumber(std::string& line, double Avalue) {
    line += floatToStr(Avalue, NUMBER_DECIMALS);
}

// Number lines are plain ASCII, the same bytes in every code page: they skip the
// conversion that texts of names go through.
void writeAsciiLine(TTextOutput& Atop, const std::string& Aline) {
    Atop.writeNative(Aline, 0);
    Atop.writeln();
}

std::string idText(int64_t Aid) {
    return int64ToHex(Aid, ID_DIGITS);
}

// The name a texture image gets in the output's folder: only the last component of the
// name it came with, made safe, so that no name from an imported file can place it
// elsewhere.
std::string textureExportName(const ToglTexture& Atexture) {
    std::string name = Atexture.getTextureFilename(0);
    // Backslashes become slashes first so that getFileName() sees one kind of separator:
    // "C:\maps\brick.png" turns into "C:/maps/brick.png" and then "brick.png".
    std::replace(name.begin(), name.end(), '\\', '/');
    name = getFileName(name);
    // An empty result tells writeMaterial() that there is no image to export.
    if (name.empty())
        return name;
    return TResource::safeFileName(ToglTexture::getExportFilename(name));
}

} // namespace

ToglExportWavefrontWriter::ToglExportWavefrontWriter(const std::string& Afilename, int32_t Amode)
    : ToglExporterCut(Afilename), m_writeMaterials((Amode & WAVEFRONT_MATERIALS) != 0),
      m_materialsOriginal((Amode & WAVEFRONT_MATERIALS_ORIGINAL) != 0),
      m_normals((Amode & WAVEFRONT_NORMALS) != 0), m_splitfaces((Amode & WAVEFRONT_SPLIT_FACES) != 0),
      m_useprototypes((Amode & WAVEFRONT_PROTOTYPES) != 0) {
    // With materials on, openFiles() already writes the "mtllib" line, so that line stands before
    // the head.
    openFiles(Afilename);
    writeHead();
}

ToglExportWavefrontWriter::~ToglExportWavefrontWriter() {
    // Returns at once if the caller has closed the writer already.
    close();
}

// Decides by the mode which outputs exist. Later code relies on it: a null m_ffile sends faces
// into the OBJ file, and m_mfile, m_materials and m_texxml exist only together with
// m_writeMaterials.
void ToglExportWavefrontWriter::openFiles(const std::string& Afilename) {
    m_vcnt = 0;
    m_folder = getFilePath(Afilename);
    m_ofile = std::make_unique<TTextOutputFile>(Afilename, DECODING_CODEPAGE, false, false);
    if (m_splitfaces)
        m_ffile = std::make_unique<TTextOutputHeap>(DECODING_CODEPAGE, false);
    if (m_writeMaterials) {
        const std::string mtlName = changeFileExt(Afilename, ".mtl");
        m_mfile = std::make_unique<TTextOutputFile>(mtlName, DECODING_CODEPAGE, false, false);
        m_materials = std::make_unique<TDBSortInt>(MATERIALS_AUTOINC);
        m_xmlFilename = changeFileExt(Afilename, ".xml");
        m_texxml = std::make_unique<TXMLFile>(className(), programVersion(false), programBuildId());
        // writeMaterial() dereferences the result of looking up this child, so it must exist
        // before the first texture is exported.
        m_texxml->getRoot()->newChild("textures");
        // Named without its folder, since the MTL file lies beside the OBJ file.
        m_ofile->writeln("mtllib " + getFileName(mtlName));
    }
    m_open = true;
}

void ToglExportWavefrontWriter::writeHead() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so a year of 124 and a month of 2 on day 5 give
    // "2024.03.05".
    m_ofile->writeln("# created VireoModel " + programBuildId() + " " +
                     intToStrPadded(local.tm_year + 1900, 4, '0') + "." +
                     intToStrPadded(local.tm_mon + 1, 2, '0') + "." + intToStrPadded(local.tm_mday, 2, '0') +
                     " corridor model export");
    m_ofile->writeln("d XZY D-");
}

void ToglExportWavefrontWriter::setTransformer(const TFloat3d& AprojectZero, const TFloat3d& AtargetZero,
                                               TTransformerInterface* Atransformer,
                                               THeightTransformerInterface* Aheighttransformer) {
    ToglExporterCut::setTransformer(AprojectZero, AtargetZero, Atransformer, Aheighttransformer);
    // After close() there is no OBJ file left to write to; the base class has still taken the new
    // values.
    if (!m_open)
        return;
    std::string line = "# projectzero x=";
    // Written in the file's axis order, height second: a target zero of (10, 20, 5) becomes x=10,
    // y=5, z=20.
    addNumber(line, AtargetZero.x);
    line += " y=";
    addNumber(line, AtargetZero.z);
    line += " z=";
    addNumber(line, AtargetZero.y);
    m_ofile->writeln(line);
}

TTextOutput& ToglExportWavefrontWriter::faceOutput() const {
    if (m_ffile)
        return *m_ffile;
    return *m_ofile;
}

// Takes the largest code among m_error and the outputs that exist. Once close() has released the
// outputs, only m_error is left to report.
int32_t ToglExportWavefrontWriter::currentError() const {
    int32_t error = m_error;
    for (const TTextOutput* out :
         {static_cast<const TTextOutput*>(m_ofile.get()), static_cast<const TTextOutput*>(m_mfile.get()),
          static_cast<const TTextOutput*>(m_ffile.get())})
        if (out && out->stream())
            error = std::max(error, out->stream()->error());
    return error;
}

void ToglExportWavefrontWriter::writeObjectHeader(TTextOutput& Atop, int64_t Aid, int64_t Aparent,
                                                  std::string_view Aname, const TGUID& AifcId,
                                                  const TGUID& AbimId, TKind Akind) {
    std::string line = "o ";
    line += Aname.empty() ? std::string_view("unknown") : Aname;
    // Ids start above 0 here: 0 stands for an object without an id, which gets no suffix, and
    // likewise for an object without a parent below.
    if (Aid > 0)
        line += ":" + idText(Aid);
    Atop.writeln(line);
    if (Aparent > 0)
        Atop.writeln("#parent " + idText(Aparent));
    if (!(AifcId == GUID_NULL))
        Atop.writeln("#objectID " + guidToStr(AifcId, false));
    if (!(AbimId == GUID_NULL))
        Atop.writeln("#bimID " + guidToStr(AbimId, false));
    // Indexed by Akind, so the order must follow the enum TKind: null, polygon, instance.
    static constexpr const char* KINDS[] = {"#type null", "#type polygon", "#type instance"};
    Atop.writeln(KINDS[Akind]);
}

void ToglExportWavefrontWriter::writeMaterial(TTextOutput& Atop, const ToglMaterial* Amaterial) {
    // The "usemtl" line is written even when no MTL file is, and with an empty name for faces
    // without a material, so that they don't go on using the material of the faces before.
    const std::string name = Amaterial ? Amaterial->getConstruction('_') : std::string();
    Atop.writeln("usemtl " + name);
    // The order of these tests matters: m_materials is null unless materials are written, and
    // Amaterial may be null. Materials are told apart by their id, so a second object with the
    // same id uses the entry already written.
    if (!m_writeMaterials || !Amaterial || m_materials->contains(Amaterial->mid()))
        return;
    std::string texfile;
    if (ToglTexture* texture = Amaterial->texture()) {
        texfile = textureExportName(*texture);
        if (!texfile.empty() && oglTextures)
            oglTextures->exportTexture(*texture, *m_texxml->getRoot()->findChild("textures"), name, texfile,
                                       m_folder, true, m_materialsOriginal);
    }
    ToglMaterials::writeMtl(*Amaterial, *m_mfile, name, texfile);
    m_materials->add(Amaterial->mid());
}

// Writes the "v", optional "vn" and "vt" lines of a vertex together, so that one number serves as
// its index in all three lists. writeObjectGeometry() must have sized m_vertices for this mesh
// before. Vertices no written face uses never reach the file.
int32_t ToglExportWavefrontWriter::makeVertex(const ToglObject& Aobject, int32_t Aind,
                                              const TMatrix& Amatrix) {
    // A reference into the table, filled at the end. It stays valid because nothing in between
    // resizes m_vertices.
    int32_t& slot = m_vertices[static_cast<size_t>(Aind)];
    if (slot != 0)
        return slot;
    // Aind counts from 0, the vertex list from 1.
    const ToglVertexData& v = *Aobject.vertices().getItemData(Aind + 1);
    float x = 0, y = 0, z = 0;
    TMatrixHelper::multiply(Amatrix, static_cast<double>(v.x), static_cast<double>(v.y),
                            static_cast<double>(v.z), x, y, z);
    TFloat3d p = makeFloat3d(x, y, z);
    // Prototypes stay in their own coordinates. Their place in the target comes from the matrix
    // that writeInstance() writes for each use, so converting them here would shift them twice.
    if (!m_prototypes)
        p = transformPoint3d(p);
    std::string& line = m_line;
    line = "v ";
    // Y and Z change places: the point (1, 2, 3) is written as 1, 3, 2.
    addNumber(line, p.x);
    line += ' ';
    addNumber(line, p.z);
    line += ' ';
    addNumber(line, p.y);
    writeAsciiLine(*m_ofile, line);
    if (m_normals) {
        line = "vn ";
        addNumber(line, v.nx);
        line += ' ';
        addNumber(line, v.nz);
        line += ' ';
        addNumber(line, v.ny);
        writeAsciiLine(*m_ofile, line);
    }
    line = "vt ";
    addNumber(line, v.tx);
    line += ' ';
    addNumber(line, v.ty);
    // Texture coordinates get a constant third component.
    line += " 0";
    writeAsciiLine(*m_ofile, line);
    // Incremented before use, because OBJ indices start at 1; this also keeps 0 free to mean "not
    // yet written".
    slot = ++m_vcnt;
    return slot;
}

// Writes the faces of one mesh under one matrix, and through makeVertex() the vertices they need.
// A null Amaterial takes every material, otherwise only items with that material's id are written.
// An empty Aname leaves the header out, for callers that have written one themselves.
void ToglExportWavefrontWriter::writeObjectGeometry(TTextOutput& Atop, int64_t Aid, int64_t Aparent,
                                                    std::string_view Aname, const TGUID& AifcId,
                                                    const TGUID& AbimId, const ToglObject& Aobject,
                                                    const TMatrix& Amatrix, const ToglMaterial* Amaterial,
                                                    bool AwriteGroups) {
    // Cleared for each call, since another placement of the same mesh has another matrix and needs
    // vertices of its own. m_vcnt is not reset: OBJ indices count through the whole file.
    m_vertices.assign(static_cast<size_t>(Aobject.vertices().maxind()), 0);
    bool first = true;
    // Appends one face corner, vertex/texture or vertex/texture/normal: index 5 gives "5/5", or
    // "5/5/5" with normals.
    auto corner = [this](std::string& line, int32_t Aindex) {
        const std::string text = int32ToStr(Aindex);
        line += text;
        line += '/';
        line += text;
        if (m_normals) {
            line += '/';
            line += text;
        }
    };
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const ToglObjectData& item = *Aobject.getItemData(i);
        if (Amaterial && ToglMaterial::getMaterialId(item.material) != Amaterial->mid())
            continue;
        // Items of other face types are skipped.
        if (item.typ != OGL_FACE_LINES && item.typ != OGL_FACE_TRIANGLES)
            continue;
        // The header waits for the first item that passes the tests above, so a mesh without
        // matching faces leaves no empty object in the file.
        if (first && !Aname.empty())
            writeObjectHeader(Atop, Aid, Aparent, Aname, AifcId, AbimId, KIND_POLYGON);
        first = false;
        if (AwriteGroups)
            Atop.writeln("g material_" +
                         (item.material ? item.material->getConstruction('_') : std::string()));
        writeMaterial(Atop, item.material);
        const ToglObjectIndices& indices = *item.indices;
        const int32_t* entries = indices.getItems();
        const int32_t count = indices.maxind();
        const int32_t step = item.typ == OGL_FACE_LINES ? 2 : 3;
        // Takes only whole groups. With 8 entries of triangles k runs through 0 and 3 and stops at
        // 6, so the last two entries are dropped.
        for (int32_t k = 0; k + step <= count; k += step) {
            // A local string rather than m_line, because makeVertex() overwrites m_line while this
            // line is already begun.
            std::string line = "f ";
            if (step == 2) {
                // Vertices are made before the face line is written. Without split faces both go
                // to the same file, and the vertices so stand before the face that uses them.
                const int32_t a = makeVertex(Aobject, entries[k], Amatrix);
                const int32_t b = makeVertex(Aobject, entries[k + 1], Amatrix);
                corner(line, a);
                line += ' ';
                // A line from a to b is written as a triangle that names a twice, for example "f
                // 1/1 1/1 2/2".
                corner(line, a);
                line += ' ';
                corner(line, b);
            } else {
                const int32_t a = makeVertex(Aobject, entries[k], Amatrix);
                const int32_t b = makeVertex(Aobject, entries[k + 1], Amatrix);
                const int32_t c = makeVertex(Aobject, entries[k + 2], Amatrix);
                corner(line, a);
                line += ' ';
                corner(line, b);
                line += ' ';
                corner(line, c);
            }
            writeAsciiLine(Atop, line);
        }
    }
}

// Writes no geometry, only the id of the prototype and twelve numbers that place it: nine of the
// rotation and scale part, then three of the translation.
void ToglExportWavefrontWriter::writeInstance(TTextOutput& Atop, int64_t Aid, int64_t Aparent,
                                              std::string_view Aname, const TGUID& AifcId,
                                              const TGUID& AbimId, int64_t Aprototype,
                                              const TMatrix& Amatrix) {
    writeObjectHeader(Atop, Aid, Aparent, Aname, AifcId, AbimId, KIND_INSTANCE);
    Atop.writeln("#reference " + idText(Aprototype));
    std::string line = "#global_matrix";
    // Swaps Y and Z in both rows and columns, to match the swapped vertices. A matrix scaling by
    // 1, 2 and 3 along x, y and z has these at 0, 5 and 10, and comes out as 1 0 0, 0 3 0, 0 0 2.
    for (const int e : {0, 2, 1, 8, 10, 9, 4, 6, 5}) {
        line += ' ';
        addNumber(line, Amatrix[static_cast<size_t>(e)]);
    }
    // The translation is a point of the model and goes through the same conversion that
    // makeVertex() leaves out for prototypes.
    const TFloat3d t = transformPoint3d(Amatrix[12], Amatrix[13], Amatrix[14]);
    for (const double value : {t.x, t.z, t.y}) {
        line += ' ';
        addNumber(line, value);
    }
    Atop.writeln(line);
}

// Writes the shared meshes once, below a group of their own. Nothing is written, not even the
// group, when makePrototypes() finds none.
void ToglExportWavefrontWriter::writePrototypes(ToglExportStructure& Astructure) {
    std::unique_ptr<TDBSortObjectInt64Map> map = Astructure.makePrototypes(MINIMUM_PROTOTYPE_USES);
    if (!map || !map->hasData())
        return;
    // The map is sorted by address; the ids give the order the scene names the meshes in.
    std::vector<std::pair<int64_t, const ToglObject*>> prototypes;
    for (int32_t i = 1; i <= map->maxind(); ++i)
        prototypes.emplace_back(map->getItemData(i)->data,
                                static_cast<const ToglObject*>(map->getItemData(i)->id));
    // Pairs compare by their first member, so this orders by id and the output doesn't depend on
    // where the meshes lie in memory.
    std::sort(prototypes.begin(), prototypes.end());
    // Makes makeVertex() skip the conversion into target coordinates. It must be off again before
    // ordinary meshes are written.
    m_prototypes = true;
    TTextOutput& top = faceOutput();
    const int64_t group = Astructure.getNewStructureId();
    writeObjectHeader(top, group, 0, "_prototyps", GUID_NULL, GUID_NULL, KIND_NULL);
    // The identity matrix keeps each prototype in the mesh's own coordinates.
    TMatrix identity{};
    TMatrixHelper::ident(identity);
    for (const auto& [id, object] : prototypes) {
        const std::string info = object->metadata() ? object->metadata()->getInfo(0) : std::string();
        const std::string name = ToglExportStructure::makeName(info.empty() ? "unknown" : info, true);
        writeObjectGeometry(top, id, group, name, GUID_NULL, GUID_NULL, *object, identity, nullptr, true);
    }
    m_prototypes = false;
}

void ToglExportWavefrontWriter::writePlacement(ToglObject* Aobject, const TMatrix& Amatrix, bool AallowCut,
                                               int64_t Aparent, std::string_view Aname, const TGUID& AifcId,
                                               const TGUID& AbimId, const ToglMaterial* Amaterial) {
    ToglObject* result = nullptr;
    TMatrix matrix{};
    bool created = false;
    // When this returns false there is nothing to write for the placement. Otherwise it has set
    // the mesh and matrix to use, and whether that mesh was newly made.
    if (!prepareExportObject(AallowCut, Aobject, Amatrix, result, matrix, created))
        return;
    // Only a newly made mesh is freed here; otherwise the pointer stays null and the mesh is left
    // alone.
    const std::unique_ptr<ToglObject> owned(created ? result : nullptr);
    // The id 0 keeps an id out of the header. Group lines are left out when one material is
    // selected.
    writeObjectGeometry(faceOutput(), 0, Aparent, Aname, AifcId, AbimId, *result, matrix, Amaterial,
                        Amaterial == nullptr);
}

void ToglExportWavefrontWriter::writeEntries(const ToglExportStructureContentData& Acontent, bool AallowCut,
                                             int64_t Aparent, std::string_view Aname, const TGUID& AifcId,
                                             const TGUID& AbimId, int64_t Aprototype,
                                             const ToglMaterial* Amaterial) {
    auto entry = [&](const TMatrix& Amatrix) {
        // A reference stands for the whole prototype and can't pick out one material, so with a
        // material given the real faces are written.
        if (Aprototype > 0 && !Amaterial)
            writeInstance(faceOutput(), 0, Aparent, Aname, AifcId, AbimId, Aprototype, Amatrix);
        else
            writePlacement(Acontent.m_refobj, Amatrix, AallowCut, Aparent, Aname, AifcId, AbimId, Amaterial);
    };
    // A record with instances is placed by their matrices alone; its own matrix is used only
    // without them.
    if (Acontent.m_instances) {
        for (int32_t i = 1; i <= Acontent.m_instances->maxind(); ++i)
            entry(Acontent.m_instances->getItemData(i)->m_matrix);
    } else {
        entry(Acontent.m_matrix);
    }
}

int64_t ToglExportWavefrontWriter::writePlainRoot(TTextOutput& Atop, ToglExportStructure& Astructure,
                                                  bool Aplain) {
    if (!Aplain)
        return 0;
    const int64_t root = Astructure.getNewStructureId();
    writeObjectHeader(Atop, root, 0, "export", GUID_NULL, GUID_NULL, KIND_NULL);
    return root;
}

int32_t ToglExportWavefrontWriter::write(ToglExportStructure& Astructure, bool Aplain) {
    if (!m_open)
        return m_error;
    // Prototypes come first, so that their objects precede the instances.
    if (m_useprototypes)
        writePrototypes(Astructure);
    TTextOutput& top = faceOutput();
    const int64_t root = writePlainRoot(top, Astructure, Aplain);
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& s = *Astructure.getItemData(i);
        const bool hasContent = s.m_content && s.m_content->hasData();
        // A simple structure and its first content record are merged into one object. It gets no
        // header of its own as a folder and therefore hangs directly below the structure's parent.
        if (hasContent && s.getSimple()) {
            const ToglExportStructureContentData& c = *s.m_content->getItemData(1);
            const std::string name = Aplain ? ToglExportStructure::makePath("root", s.getExternalName())
                                            : Astructure.getPathName(s.m_id);
            // In plain mode no structure folders exist: every object hangs below the root.
            writeEntries(c, s.m_allowCut, Aplain ? root : s.m_parent, name, c.m_ifcId, c.m_bimId,
                         c.m_prototypeId, nullptr);
            continue;
        }
        std::string path;
        int64_t parent = root;
        if (!Aplain) {
            path = Astructure.getPathName(s.m_id);
            // Written before the content is tested, so a structure without meshes still appears
            // and structures below it can name it as their parent.
            writeObjectHeader(top, s.m_id, s.m_parent, path, s.m_ifcid, s.m_bimId, KIND_NULL);
            parent = s.m_id;
        }
        if (!hasContent)
            continue;
        for (int32_t j = 1; j <= s.m_content->maxind(); ++j) {
            const ToglExportStructureContentData& c = *s.m_content->getItemData(j);
            // Without a mesh or metadata the info stays empty and the object is called "unknown".
            const ToglMetadataInterface* meta = c.m_refobj ? c.m_refobj->metadata() : nullptr;
            const std::string info = meta ? meta->getInfo(0) : std::string();
            std::string name = ToglExportStructure::makeName(info.empty() ? "unknown" : info, true);
            if (!Aplain)
                name = path + " " + name;
            writeEntries(c, s.m_allowCut, parent, name, c.m_ifcId, s.m_bimId, c.m_prototypeId, nullptr);
        }
    }
    return currentError();
}

// Unlike write(), this writes no prototypes and passes 0 as the prototype id, so shared meshes
// appear in full at each placement.
int32_t ToglExportWavefrontWriter::writeByMaterials(ToglExportStructure& Astructure, bool Aplain) {
    if (!m_open)
        return m_error;
    TTextOutput& top = faceOutput();
    const int64_t root = writePlainRoot(top, Astructure, Aplain);
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& s = *Astructure.getItemData(i);
        std::string path;
        int64_t parent = root;
        if (!Aplain) {
            path = Astructure.getPathName(s.m_id);
            writeObjectHeader(top, s.m_id, s.m_parent, path, s.m_ifcid, s.m_bimId, KIND_NULL);
            parent = s.m_id;
        }
        if (!s.m_content || !s.m_content->hasData())
            continue;
        // The list belongs to this pass of the loop and is freed at its end.
        const std::unique_ptr<TDBObject> materials = s.getMaterials();
        for (int32_t m = 1; m <= materials->maxind(); ++m) {
            const auto* material = static_cast<const ToglMaterial*>(materials->getObject(m));
            std::string name = ToglExportStructure::makeName(material->getConstruction('_'), true);
            if (!Aplain)
                name = path + " " + name;
            // The one header for all faces of this material. The calls below pass an empty name,
            // which keeps writeObjectGeometry() from starting a new object for each mesh.
            writeObjectHeader(top, 0, parent, name, GUID_NULL, GUID_NULL, KIND_POLYGON);
            for (int32_t j = 1; j <= s.m_content->maxind(); ++j)
                writeEntries(*s.m_content->getItemData(j), s.m_allowCut, parent, {}, GUID_NULL, GUID_NULL, 0,
                             material);
        }
    }
    return currentError();
}

// Wraps the content in a temporary structure with a single top entry, which has to be begun before
// the content adds itself and ended before the walk. A null content writes nothing.
int32_t ToglExportWavefrontWriter::write(const std::string& Aname, ToglContentInterface* Acontent) {
    if (!Acontent)
        return currentError();
    ToglExportStructure structure;
    const int64_t id =
        structure.beginStructure(Aname, Acontent->getId(), GUID_NULL, 0, false, nullptr, nullptr);
    Acontent->writeToFile(structure, id, {}, {});
    structure.endStructure();
    return write(structure, false);
}

int32_t ToglExportWavefrontWriter::write(ToglSceneNodeInterface* Ascene, bool Aplain) {
    if (!Ascene)
        return currentError();
    ToglExportStructure structure;
    // The scene fills the temporary structure itself, so no entry is begun here.
    Ascene->writeToFile(structure, 0, true, {}, false);
    return write(structure, Aplain);
}

int32_t ToglExportWavefrontWriter::write(const std::string& Afilename, const std::string& Aobjectname,
                                         ToglContentInterface* Acontent) {
    ToglExportWavefrontWriter writer(Afilename, WAVEFRONT_MATERIALS | WAVEFRONT_NORMALS);
    // The result can be dropped: close() returns the worst error, including those met while
    // writing.
    writer.write(Aobjectname, Acontent);
    return writer.close();
}

// The object name is not used; the names come from the structure the scene builds.
int32_t ToglExportWavefrontWriter::write(const std::string& Afilename, const std::string& /*Aobjectname*/,
                                         ToglSceneNodeInterface* Ascene) {
    ToglExportWavefrontWriter writer(Afilename, WAVEFRONT_MATERIALS | WAVEFRONT_NORMALS);
    writer.write(Ascene, false);
    return writer.close();
}

int32_t ToglExportWavefrontWriter::close() {
    if (!m_open)
        return m_error;
    // Cleared first, so that later calls of write() or close() return the stored code and don't
    // touch the released outputs.
    m_open = false;
    // With split faces the headers, materials and faces have waited in memory. They go behind all
    // vertices now, before the flush, so that errors in writing them are counted too.
    if (m_ffile && m_ffile->heap().getSize() > 0) {
        m_ofile->writeln();
        m_ofile->write(m_ffile->heap());
    }
    // The files belong together: none replaces its old version unless all arrived. The
    // texture list goes out only when the model and its materials did.
    m_ofile->flush();
    if (m_mfile)
        m_mfile->flush();
    // Asked after flushing, when text still held in buffers has been passed on and its errors are
    // known.
    int32_t error = currentError();
    if (error == 0 && m_texxml)
        error = m_texxml->write(m_xmlFilename, DECODING_UTF8, DECODING_UTF8);
    if (error != 0) {
        // Marks both streams as failed, even one that had no error itself, for instance when only
        // the texture list could not be written. This has to happen before they are closed.
        m_ofile->stream()->setError(error);
        if (m_mfile)
            m_mfile->stream()->setError(error);
    }
    if (m_mfile)
        m_mfile->close();
    m_ofile->close();
    // Closing can fail as well, so the streams are asked once more, before they are released.
    m_error = std::max(error, currentError());
    m_ffile.reset();
    m_mfile.reset();
    m_texxml.reset();
    m_materials.reset();
    m_ofile.reset();
    logTransformFailures();
    return m_error;
}

// Both registrations use the same file pattern and differ in kind, one for a single content and
// one for a scene. Each ignores the GUID and calls the static write() that fits its pointer type,
// so these exports have materials and normals but no transformation.
VX_REGISTER_FORMAT(objContent,
                   {"Wavefront OBJ", "*.obj", TFormatKind::contentFile, nullptr,
                    TContentFileWriter([](const std::string& Afilename, const TGUID&,
                                          const std::string& Aobjectname, ToglContentInterface& Acontent) {
                        return ToglExportWavefrontWriter::write(Afilename, Aobjectname, &Acontent);
                    })})
VX_REGISTER_FORMAT(objScene,
                   {"Wavefront OBJ", "*.obj", TFormatKind::sceneFile, nullptr,
                    TSceneFileWriter([](const std::string& Afilename, const TGUID&,
                                        const std::string& Aobjectname, ToglSceneNodeInterface& Ascene) {
                        return ToglExportWavefrontWriter::write(Afilename, Aobjectname, &Ascene);
                    })})

} // namespace vx
