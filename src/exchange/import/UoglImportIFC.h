#pragma once

#include <functional>
#include <memory>
#include <string>

#include "exchange/import/UoglImportAbstract.h"

namespace vx {

class TIfcFile;
class TIfcObject;
class TIfcProtocoll;
class TOLibraryObjectParameters;
class ToglMatlib;

// The importer of IFC building models: the engine reads the file into a tree of objects with
// triangulated representations, materials, property sets and layers; every object with a
// representation becomes a mesh, the tree becomes scene nodes, and the objects' BIM data go
// into the BIM storage. What the engine reports while reading is kept in a ".log" file beside
// the model, and with a storage of the import's own a list of the objects it wrote is saved
// as well.
class ToglImportIFC : public ToglImportAbstract {
    VX_CLASS(ToglImportIFC)
public:
    ToglImportIFC(const std::string& Afilename, const TFloat3d& AimportZero, const TFloat3d& AimportPan,
                  const TFloat3d& AimportScale, double AimportAlphaXY,
                  ToglImportTextureGeneratorInterface* Atexturgenerator);
    ~ToglImportIFC() override;

    bool isValid() const { return m_import != nullptr; }
    void setBIMSingleTarget(bool Apersistent) override;
    using ToglImportAbstract::setBIMSingleTarget;
    bool load(ToglObject& object_) override;
    bool load(const TGUID& Aid, const std::string& Aname, ToglObject& object_) override;
    bool load(ToglNode& node) override;
    bool load(ToglSceneNode& scene, bool Aoptimize) override;
    bool getLocalBounding(TBBox3d& bounding) override;
    bool getBounding(TBBox3d& bounding) override;
    std::unique_ptr<ToglImporterObjects> getObjects() override;
    ToglMatlib* getMatLib() override;

    // Adds the parameter sets of the object with that id (Aname is not used).
    void getParameters(const TGUID& Aid, const std::string& Aname, TOLibraryObjectParameters& params);
    // Adds those of every object getObjects lists, in that order, into the one list.
    void getParameters(TOLibraryObjectParameters& params);

    // The name of the object list file for a model last changed at Amtime (seconds since
    // 1970, read in local time): the extension replaced by ".YYYYMMDD_HHMM.objects".
    static std::string objectsFilename(const std::string& Afilename, int64_t Amtime);

private:
    using TIfcVisit = std::function<bool(const TIfcObject&)>;
    // Pre-order from the root while Avisit answers true; false when it stopped the walk.
    bool walk(const TIfcObject& Aobject, const TIfcVisit& Avisit) const;
    void walk(const TIfcVisit& Avisit) const;
    std::unique_ptr<TIfcObject> search(const TGUID& Aid) const;
    static std::string displayName(const TIfcObject& Aobject);
    bool mayTakeId(const TGUID& Aid) const;
    void buildMatLib();
    // The mesh of the object's first representation; null without geometry or triangles.
    std::unique_ptr<ToglObject> makeObject(const TIfcObject& Aobject);
    // Writes the object into the BIM object of Aelement (a scene node or content).
    template <class Element>
    void writeBIM(const TIfcObject& Aobject, Element& Aelement);
    void appendTo(const TIfcObject& Aobject, ToglObject& object_);
    bool boundingWith(const ToglTransformVertexFunc& Atransform, TBBox3d& bounding) const;
    void loadScene(const TIfcObject& Aobject, ToglSceneNode& Anode);
    void writeObjects() const;
    void reportProtocol();

    std::string m_filename;
    std::string m_fullname;
    std::unique_ptr<TIfcProtocoll> m_protocol;
    std::unique_ptr<TIfcFile> m_import;
    std::unique_ptr<ToglMatlib> m_matlib;
};

} // namespace vx
