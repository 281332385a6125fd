#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/UUtilsMatrix.h"
#include "exchange/export/UoglExporterCut.h"
#include "platform/Guid.h"

namespace vx {

class TBIMElementInterface;
class TBIMObject;
class TDBParameters;
class TDBSortObjectIntMap;
class TXMLFile;
class TXMLTag;
class ToglContentInterface;
class ToglExportStructure;
class ToglMaterial;
class ToglObject;

// Writes the export structure as a CPI-XML object file: an id mapping, the materials, a
// tree of containers and objects, their properties, and the point and triangle data. The
// plain form ("1.4") gives every placement its own geometry, placed and cut; the extended
// form ("2.0") writes each shared object once and places it by matrices, with normals,
// texture coordinates and render flags. The document grows in memory and is written by
// close() (or the destructor); an existing file is replaced only by a whole new one.
class ToglExportCPIXMLWriter : public ToglExporterCut {
    VX_CLASS(ToglExportCPIXMLWriter)
public:
    // Section numbers of getRoot.
    static constexpr int32_t ROOT_IDMAPPING = 1;
    static constexpr int32_t ROOT_OBJECTSECTION = 2;
    static constexpr int32_t ROOT_MATERIALSECTION = 3;
    static constexpr int32_t ROOT_CONTAINER = 4;
    static constexpr int32_t ROOT_OBJECTDATASECTION = 5;
    static constexpr int32_t ROOT_PROPERTYSECTION = 6;

    ToglExportCPIXMLWriter(const std::string& Afilename, const TGUID& AprojectId, bool Atextures,
                           bool Aextended, bool Ageoreference);
    ~ToglExportCPIXMLWriter() override;

    const std::string& version() const { return m_version; }
    int32_t lastCPIId() const { return m_lastCPIId; }
    const TXMLFile& xmlFile() const { return *m_xmlFile; }

    // The section element, made on first use; null for an unknown number.
    TXMLTag* getRoot(int32_t Aroot);
    // The element of one placement; null when the cut drops it. Not yet in the tree.
    std::unique_ptr<TXMLTag> writeObject(int32_t AcpiId, const std::string& Aname, bool AallowCut,
                                         ToglObject* Aobject, const TMatrix& Amatrix);
    std::unique_ptr<TXMLTag> writeContainer(int32_t AcpiId, const std::string& Aname) const;
    // 0.
    int32_t write(ToglExportStructure& Astructure, bool AinhibitRootObjects, bool Aplain);
    // One content into the root container, uncut, with the BIM properties of its object
    // whatever the attribute options say; 0.
    int32_t write(const std::string& Aobjectname, ToglContentInterface& Acontent);
    // Writes the document once; the write's error code, 0 when it was written whole. Later
    // calls give the same code.
    int32_t close();

    // One content as a plain, geo-referenced file with textures under a new project id;
    // the file's error code, 0 when it was written whole.
    static int32_t write(const std::string& Afilename, const std::string& Aobjectname,
                         ToglContentInterface& Acontent);

private:
    int32_t newId() { return ++m_lastCPIId; }
    std::unique_ptr<TXMLTag> writeEntry(const TGUID& AifcId, const TGUID& AbimId,
                                        const TDBParameters* Aparameters, TBIMElementInterface* Acontext,
                                        bool AallowCut, const std::string& Aname, ToglObject* Aobject,
                                        const TMatrix& Amatrix);
    void addIdMapping(int32_t AcpiId, const TGUID& Aid);
    std::unique_ptr<TXMLTag> writeObjectPlain(int32_t AcpiId, const std::string& Aname, bool AallowCut,
                                              ToglObject* Aobject, const TMatrix& Amatrix);
    std::unique_ptr<TXMLTag> writeObjectExtended(int32_t AcpiId, const std::string& Aname,
                                                 ToglObject* Aobject, const TMatrix& Amatrix);
    std::unique_ptr<TXMLTag> newObject3D(int32_t AcpiId, const std::string& Aname) const;
    // The CPI id of the material's element, written on first use.
    int32_t getMaterialId(ToglMaterial* Amaterial);
    void writeMaterial(int32_t AcpiId, ToglMaterial& Amaterial);
    // The texture's image beside the output file; the name written into the material.
    std::string saveTexture(ToglMaterial& Amaterial) const;
    void writeData3DPlain(int32_t ArefId, const ToglObject& Aobject, int32_t Aitem, const TMatrix& Amatrix);
    int32_t writeData3DShared(const ToglObject& Aobject);
    void writeFace(TXMLTag& Aface, const ToglObject& Aobject, int32_t Aitem) const;
    // A point of the geometry being written, passed through the point transformation.
    TXMLTag* writePoint(TXMLTag& Adata, int32_t Anr, const TFloat3d& Aposition);
    void addProperty(int32_t ArefId, const std::string& Aname, const char* Adatatype,
                     const std::string& Atext);
    void writeBIMProperties(int32_t ArefId, const TBIMObject& AbimObject);
    void writeParameters(int32_t ArefId, const TDBParameters& Aparameters);
    void writeMapping(int32_t ArefId, const TBIMObject* AbimObject, TBIMElementInterface* Acontext);

    bool m_textures;
    bool m_extended;
    bool m_geoReference;
    std::string m_version;
    int32_t m_lastCPIId = 0;
    std::unique_ptr<TDBSortObjectIntMap> m_materials;
    // For the geometry being written: vertex index → point number (-1: not yet numbered).
    std::vector<int32_t> m_vertices;
    // Object id → CPI id of its shared geometry (extended form).
    std::unordered_map<int32_t, int32_t> m_objects;
    std::unique_ptr<TXMLFile> m_xmlFile;
    std::array<TXMLTag*, 7> m_roots{};
    bool m_closed = false;
    int32_t m_closeError = 0;
};

} // namespace vx
