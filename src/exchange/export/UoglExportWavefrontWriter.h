#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UUtilsMatrix.h"
#include "exchange/export/UoglExporterCut.h"
#include "platform/Guid.h"

namespace vx {

class TDBSortInt;
class TTextOutput;
class TTextOutputFile;
class TTextOutputHeap;
class TXMLFile;
class ToglContentInterface;
class ToglExportStructure;
struct ToglExportStructureContentData;
class ToglMaterial;
class ToglObject;
class ToglSceneNodeInterface;

// Bits of the writer's mode.
inline constexpr int32_t WAVEFRONT_MATERIALS = 1;          // MTL file, texture list and images
inline constexpr int32_t WAVEFRONT_MATERIALS_ORIGINAL = 2; // images copied as they are
inline constexpr int32_t WAVEFRONT_NORMALS = 4;            // "vn" lines and normal indices
inline constexpr int32_t WAVEFRONT_SPLIT_FACES = 8;        // all faces after all vertices
inline constexpr int32_t WAVEFRONT_PROTOTYPES = 16;        // shared meshes written once, placed

// Writes an export structure as a Wavefront OBJ file in the program's own dialect (Y and Z
// swapped, announced by "d XZY D-"; ids, parents, GUIDs and instances in "#" lines), with
// an MTL file, a texture list (".xml") and the texture images beside it when materials are
// written. Meshes are cut along the cut outlines, and every point is carried into the
// target's coordinates.
//
// The files are written to temporary files and take the places of the old ones only when
// close() finds every byte written; close() (or the destructor, which cannot report) ends
// the export.
class ToglExportWavefrontWriter : public ToglExporterCut {
    VX_CLASS(ToglExportWavefrontWriter)
public:
    ToglExportWavefrontWriter(const std::string& Afilename, int32_t Amode);
    ~ToglExportWavefrontWriter() override;

    // Also notes the target zero in the file, so that a reader can put the model back.
    void setTransformer(const TFloat3d& AprojectZero, const TFloat3d& AtargetZero,
                        TTransformerInterface* Atransformer,
                        THeightTransformerInterface* Aheighttransformer) override;
    using TExportInterface::setTransformer;

    // The results are the worst error of the files so far (0 while all is well); only
    // close() knows whether the files arrived whole.
    int32_t write(ToglExportStructure& Astructure, bool Aplain);
    // One object per material of each structure instead of one per mesh.
    int32_t writeByMaterials(ToglExportStructure& Astructure, bool Aplain);
    int32_t write(const std::string& Aname, ToglContentInterface* Acontent);
    int32_t write(ToglSceneNodeInterface* Ascene, bool Aplain);

    // A content or a scene into a file of its own, with materials and normals and without
    // any transformation; the error of the finished files.
    static int32_t write(const std::string& Afilename, const std::string& Aobjectname,
                         ToglContentInterface* Acontent);
    static int32_t write(const std::string& Afilename, const std::string& Aobjectname,
                         ToglSceneNodeInterface* Ascene);

    // Finishes and closes the files and reports the points a transformer failed on; the
    // worst error of the files, 0 when every file arrived whole. When any file failed, the
    // OBJ file keeps its old content. Later calls give the same code.
    int32_t close();

private:
    enum TKind { KIND_NULL, KIND_POLYGON, KIND_INSTANCE };

    void openFiles(const std::string& Afilename);
    void writeHead();
    // The output of headers, materials and faces.
    TTextOutput& faceOutput() const;
    int32_t currentError() const;

    // The "export" group every object hangs below in a plain export; 0 when not plain.
    int64_t writePlainRoot(TTextOutput& Atop, ToglExportStructure& Astructure, bool Aplain);
    void writeObjectHeader(TTextOutput& Atop, int64_t Aid, int64_t Aparent, std::string_view Aname,
                           const TGUID& AifcId, const TGUID& AbimId, TKind Akind);
    void writeObjectGeometry(TTextOutput& Atop, int64_t Aid, int64_t Aparent, std::string_view Aname,
                             const TGUID& AifcId, const TGUID& AbimId, const ToglObject& Aobject,
                             const TMatrix& Amatrix, const ToglMaterial* Amaterial, bool AwriteGroups);
    void writeInstance(TTextOutput& Atop, int64_t Aid, int64_t Aparent, std::string_view Aname,
                       const TGUID& AifcId, const TGUID& AbimId, int64_t Aprototype, const TMatrix& Amatrix);
    void writePrototypes(ToglExportStructure& Astructure);
    // The mesh's material line, writing its MTL entry (and texture) the first time.
    void writeMaterial(TTextOutput& Atop, const ToglMaterial* Amaterial);
    // The OBJ index of mesh vertex Aind (0-based), writing its lines the first time.
    int32_t makeVertex(const ToglObject& Aobject, int32_t Aind, const TMatrix& Amatrix);
    // Every placement of a content record: instances of a prototype, or its mesh cut and
    // written (with group lines unless restricted to Amaterial).
    void writeEntries(const ToglExportStructureContentData& Acontent, bool AallowCut, int64_t Aparent,
                      std::string_view Aname, const TGUID& AifcId, const TGUID& AbimId, int64_t Aprototype,
                      const ToglMaterial* Amaterial);
    void writePlacement(ToglObject* Aobject, const TMatrix& Amatrix, bool AallowCut, int64_t Aparent,
                        std::string_view Aname, const TGUID& AifcId, const TGUID& AbimId,
                        const ToglMaterial* Amaterial);

    bool m_open = false;
    int32_t m_vcnt = 0;
    bool m_prototypes = false;
    std::unique_ptr<TTextOutputFile> m_ofile;
    std::unique_ptr<TTextOutputFile> m_mfile;
    std::unique_ptr<TXMLFile> m_texxml;
    std::unique_ptr<TTextOutputHeap> m_ffile;
    // Ids of the materials whose MTL entries are written; only with materials.
    std::unique_ptr<TDBSortInt> m_materials;
    bool m_writeMaterials;
    bool m_materialsOriginal;
    // Mesh vertex (0-based) to OBJ vertex for the mesh being written; 0 where not yet
    // written. A plain table: every vertex of a mesh is looked up, so it must be O(1).
    std::vector<int32_t> m_vertices;
    bool m_normals;
    bool m_splitfaces;
    bool m_useprototypes;
    int32_t m_error = 0;
    std::string m_xmlFilename;
    std::string m_folder;
    std::string m_line; // reused buffer of one line
};

} // namespace vx
