#pragma once

// Reading ADV land-use files (GML) into environments. The engine's parser hands over one
// object at a time; the base turns its geometry into outlines and its attributes into one
// table record, and leaves the decisions (which objects, which target, how points convert,
// what becomes of an outline) to its subclasses. Objects bring their own GUIDs.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UUtils3d.h"
#include "environments/import/UImportOutlineAbstract.h"
#include "environments/import/UImportPolygonTarget.h"
#include "environments/import/UvxPMEnvironmentImportPlacement.h"
#include "platform/Guid.h"

namespace vx {

class TADVObject;
class TADVParser;
class TDBPolygonAbstract;
class TDBShapeFields;
class TLocation;

class TImportADVAbstract : public TImportOutlineAbstract {
    VX_CLASS(TImportADVAbstract)
public:
    // A parser told to read every attribute of Afilename.
    explicit TImportADVAbstract(const std::string& Afilename);
    ~TImportADVAbstract() override;

    std::string getFilename() const;

    // First and last for every object.
    virtual void beginObject() = 0;
    virtual void leaveObject() = 0;
    // Whether the object is read; the base makes its attributes the one record of the
    // line table.
    virtual bool selectObject();
    // After an object that produced something.
    virtual void finishObject() = 0;
    // 0; 10 when the file cannot be read and 13 when the parser refuses it. A refused file
    // is found by a first pass without handler, so nothing of it is imported.
    virtual int32_t load();

    // The parse with the object handler; 0.
    int32_t parseObjects();
    // The handler: one object's geometry and attributes.
    void handleObject(const TADVObject& AadvObject);
    // Appends the object's attributes as a record of Afields (names without namespace
    // prefix; new columns filled up with defaults) and gives its 0-based index.
    static int32_t readAttributes(const TADVObject& Aobject, TDBShapeFields& Afields);

protected:
    // A refused point ends an object: whatever it stored so far must go again, so that
    // the next object, which takes the same id, does not inherit it.
    virtual void dropObject() {}

    std::unique_ptr<TLocation> m_location;
    std::unique_ptr<TADVParser> m_parser;
    TGUID m_importObjectId{};
    const TADVObject* m_importObject = nullptr;
    std::unique_ptr<TDBShapeFields> m_importDBLine;
};

// Stores finished outlines as polygons of a shape source.
class TImportPolygonsADVAbstract : public TImportADVAbstract {
    VX_CLASS(TImportPolygonsADVAbstract)
public:
    using TImportADVAbstract::TImportADVAbstract;

    // The targets are emptied; a subclass sets them.
    void beginObject() override;
    bool finishPolygon(bool Aclosed) override;
    // Its record into the target table, when there is one.
    void finishObject() override;
    // Into the target polygons, indexed under the object's id.
    virtual void addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon);

protected:
    void dropObject() override;

    TImportPolygonTarget m_polygonTarget;
    TDBShapeFields* m_targetFields = nullptr;
    int32_t m_targetObjectId = 0;
};

// What an environment adds: the import's transformation, the target's zero point and
// import range, and the object GUID of every shape id.
class TvxPMEnvironmentADVImporterAbstract
    : public TvxPMEnvironmentPlacedImporter<TImportPolygonsADVAbstract> {
    VX_CLASS(TvxPMEnvironmentADVImporterAbstract)
public:
    using TvxPMEnvironmentPlacedImporter::TvxPMEnvironmentPlacedImporter;

    // The first GUID given to an id stays.
    void addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon) override;
    int32_t load() override { return loadPlaced(); }
};

} // namespace vx
