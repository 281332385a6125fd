#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "engine/binding/ifc.h"
#include "exchange/export/UoglExporterCut.h"
#include "platform/Guid.h"

namespace vx {

class TBIMElementInterface;
class TDBParameters;
class TEngineTransformer;
class TEventTransformer;
class ToglContentInterface;
class ToglExportStructure;
struct ToglExportStructureContentData;
class ToglObject;
class ToglSceneNodeInterface;

// Writes the export structure as an IFC model through the engine: folders become grouping
// objects (unless the export is plain), every placement becomes an object with triangle
// geometry, objects used more than once may be written once and placed per use, and the
// attributes come from BIM objects, parameters and the attribute mapping. The model grows
// in memory and is written by close() (or the destructor); an existing file is replaced
// only by a whole new one.
class ToglExportIFCWriter : public ToglExporterCut {
    VX_CLASS(ToglExportIFCWriter)
public:
    // Mode bit of write: objects used at least twice are written once and placed per use.
    static constexpr int32_t MODE_PROTOTYPES = 0x10;

    ToglExportIFCWriter(const std::string& Afilename, const TGUID& AprojectId, TIfcVersion Aversion,
                        int32_t AresolvedReferenceLevels);
    ~ToglExportIFCWriter() override;

    TIfcFile& ifc() { return *m_ifc; }
    TIfcVersion version() const { return m_version; }

    // 0: objects the cut or the conversion reduce to nothing are left out, the rest goes on.
    int32_t write(ToglExportStructure& Astructure, int32_t Amode, bool AinhibitRootObjects, bool Aplain,
                  bool Ageoreference);
    // One content as an object of that name below the root; 0.
    int32_t write(const std::string& Aname, ToglContentInterface& Acontent);
    // The scene and its descendants as written by the scene itself; 0.
    int32_t write(ToglSceneNodeInterface& Ascene, bool Aplain);
    // Writes the model once and reports points the transformers failed on; 0 when the file
    // was written whole, else 1 and the old file stays. Later calls give the same code.
    int32_t close();

    // A new file of one content or of one scene, with the BIM attributes only; close()'s
    // result.
    static int32_t write(const std::string& Afilename, const TGUID& AprojectId, TIfcVersion Aversion,
                         const std::string& AobjectName, ToglContentInterface& Acontent,
                         int32_t AresolvedReferenceLevels);
    static int32_t write(const std::string& Afilename, const TGUID& AprojectId, TIfcVersion Aversion,
                         ToglSceneNodeInterface& Ascene, int32_t AresolvedReferenceLevels, bool Aplain);

private:
    struct TPlacedObject {
        const TGUID& ifcId;
        const TGUID& bimId;
        const TDBParameters* parameters;
        TBIMElementInterface* element;
        std::string name;
        bool allowCut;
        ToglColor color;
    };

    std::unique_ptr<TIfcObject> makePlacedObject(const ToglExportStructureContentData& Arecord,
                                                 const TPlacedObject& Aplaced);
    void writeAttributes(TIfcObject& Aobject, const TGUID& AbimId, const TDBParameters* Aparameters,
                         TBIMElementInterface* Aelement, const ToglObject* AmeshObject);
    void makePrototypeGeometries(ToglExportStructure& Astructure);

    // One engine job: points moved in place through the export's own point transformation,
    // so that failures are counted over the whole export and reported once by close().
    void onTransform(int32_t AnumPoints, double* Axyz);

    // Made on the first write; moves every IFC object into target coordinates.
    std::unique_ptr<TEventTransformer> m_transformer;
    std::unique_ptr<TEngineTransformer> m_engineTransformer;
    std::unique_ptr<TIfcFile> m_ifc;
    // During a write with prototypes: prototype id → its geometries.
    std::unordered_map<int64_t, std::vector<std::unique_ptr<TIfcGeometry3D>>> m_prototypsGeometry;
    // ... and the property sets of its resource's object-library parameters, given to each use.
    std::unordered_map<int64_t, std::vector<std::unique_ptr<TIfcPropertySet>>> m_prototypsPropertySets;
    TIfcVersion m_version;
    int32_t m_resolvedReferenceLevels;
    bool m_closed = false;
    int32_t m_closeError = 0;
};

} // namespace vx
