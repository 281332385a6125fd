#pragma once

// Environment leaves. A shape keeps its GUID across imports, so that links to it from
// buildings and the viewer survive a re-import.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "platform/Guid.h"

namespace vx {

class TDBPolygonAbstract;
class TDBShapes;
class TDBShapeSource;
class TvxPMTransform;
class TvxPMEnvironmentObjectGeneratorAbstract;
class ToglSceneNodeInterface;

struct TDBSortIntGuidMapData {
    int32_t id;
    TGUID data;
};

// Shape id to GUID, sorted by id; an id added twice keeps its first GUID.
class TDBSortIntGuidMap : public TDBSortMap<TDBAbstractSortInt, TDBSortIntGuidMapData, int32_t> {
    VX_CLASS(TDBSortIntGuidMap)
public:
    explicit TDBSortIntGuidMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}

    // A child "d" with "id" and "data" per entry, in key order.
    void save(TXMLTag& Axmltag) const;
    // Adds the entries of the "d" children.
    void load(const TXMLTag& Axmltag);
    // A data file of the program holding the entries; false when it could not be written.
    bool save(const std::string& Afilename) const;
    // Nothing changes when the file cannot be read.
    void load(const std::string& Afilename);
};

// Writes a failed import (code above 0) of the named files to the process log.
void logEnvironmentImport(const std::string& Afilenames, int32_t Acode);

// A leaf: its polygons' coordinates are relative to the zero point of its owner.
class TvxPMEnvironmentAbstract : public TvxPMEnvironmentInterface {
    VX_CLASS(TvxPMEnvironmentAbstract)
public:
    using TvxPMEnvironmentInterface::TvxPMEnvironmentInterface;

    virtual TDBShapeSource& getSource() const = 0;
    virtual TDBShapes& getShapes() const = 0;
    virtual TDBSortIntGuidMap& getShapesId() = 0;

    // Appended to the source's polygons (the shape table is not touched); returns its index.
    int32_t addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon);
    // Removes polygon Aind from the source and its id from the shape table.
    void deletePolygon(int32_t Aind);
    int32_t getPolygonCount() const;
    TDBPolygonAbstract* getPolygon(int32_t Aind) const;
    // Null for an absent id.
    TDBPolygonAbstract* getPolygonId(int32_t Aid) const;

    // The owner's; (0, 0) without owner.
    TFloat2d getZero() const override;
    void setZero(const TFloat2d& Azero) override;
    bool hasZero() const override;
    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) override;
    // Reports the first shape, in table order, whose area holds the point outside its holes.
    void searchShape(const TFloat2d& Aglobalvertex, TDBSortObjectIntMap& results) override;
    bool hasData() override;
    void mergeFields(TDBStrings& Afieldnames) override;

    // The leaf's scene node through Agenerate (see generateEnvironment); null when empty.
    std::unique_ptr<ToglSceneNodeInterface> generate(TvxPMEnvironmentObjectGeneratorAbstract& Agenerate);

    // The polygons as a POL file relative to the zero point; false, with the reason in the
    // process log, when no complete file was written (an earlier file then stays).
    bool savePolygons(const std::string& Afilename) const;
};

class TvxPMEnvironmentShapesIdAbstract : public TvxPMEnvironmentAbstract {
    VX_CLASS(TvxPMEnvironmentShapesIdAbstract)
public:
    using TvxPMEnvironmentAbstract::TvxPMEnvironmentAbstract;
    TDBSortIntGuidMap& getShapesId() override { return m_shapesId; }

private:
    TDBSortIntGuidMap m_shapesId{64};
};

// A leaf holding its own shape source and shape table.
class TvxPMEnvironment : public TvxPMEnvironmentShapesIdAbstract {
    VX_CLASS(TvxPMEnvironment)
public:
    explicit TvxPMEnvironment(TvxPMEnvironmentInterface* Aowner);
    ~TvxPMEnvironment() override;

    void reset() override;
    TDBShapeSource& getSource() const override { return *m_source; }
    TDBShapes& getShapes() const override { return *m_shapes; }

private:
    std::unique_ptr<TDBShapeSource> m_source;
    std::unique_ptr<TDBShapes> m_shapes;
};

// A leaf read from one file in its own coordinate transformation.
class TvxPMEnvironmentImportAbstract : public TvxPMEnvironment {
    VX_CLASS(TvxPMEnvironmentImportAbstract)
public:
    // The transformation is a copy of the owner's project's default one for sources.
    TvxPMEnvironmentImportAbstract(TvxPMEnvironmentInterface* Aowner, const std::string& Aname);
    ~TvxPMEnvironmentImportAbstract() override;

    bool getChanged() const override;
    // Empties the data, the file name and the name; transformation and rectangle stay.
    void reset() override;
    const std::string& getFilename() const { return m_filename; }
    TvxPMTransform& getTransform() const { return *m_transform; }
    std::string getNameProperty() const override { return m_name; }
    // The user's name, else the file name.
    std::string getName() const override;
    std::string getExportName() const override;
    void setName(const std::string& Aname) override { changeValue(m_name, Aname); }

    // Reads m_filename into the leaf; 0 or an import error code.
    virtual int32_t importFile() = 0;
    // Imports Afilename, logging a failure; the leaf is marked changed either way.
    void load(const std::string& Afilename);
    // Empties polygons and shape table (the shape GUIDs stay) and imports again.
    virtual int32_t reload();
    virtual void setTransform(TvxPMTransform& Atransform);
    virtual void updateTransform() { reload(); }
    void setProject(TvxPMProjectInterface* Aproject) override;

    template <class V>
    static void fields(V& Av);
    void save(TXMLTag& Axmltag) override;
    // Reads the element and imports the file again.
    void load(const TXMLTag& Axmltag) override;

protected:
    std::string m_filename;
    std::string m_name;
    std::unique_ptr<TvxPMTransform> m_transform;
    TFloat2d m_min{};
    TFloat2d m_max{};
};

} // namespace vx
