#pragma once

// Reading shape files into environments. The base walks every shape of one file, turns its
// geometry into outlines and its attribute values into one table record, and leaves the
// decisions (which shapes, which target, how points convert, what becomes of an outline)
// to its subclasses. Shapes keep their GUIDs from one import of a file to the next through
// a side file beside it, so that links to them survive every rebuild.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UXMLTag.h"
#include "environments/import/UImportOutlineAbstract.h"
#include "environments/import/UImportPolygonTarget.h"
#include "environments/import/UvxPMEnvironmentImportPlacement.h"
#include "environments/tree/UvxPMEnvironment.h"

namespace vx {

class TDBPolygonAbstract;
class TDBShapeFields;
class TLocation;
class TShapeFile;
class TTransformerInterface;
class TvxPMTransform;
class TvxPMEnvironmentInterface;

class TImportShapeAbstract : public TImportOutlineAbstract {
    VX_CLASS(TImportShapeAbstract)
public:
    // Opens the file; a file the engine refuses leaves the importer without one.
    explicit TImportShapeAbstract(const std::string& Afilename);
    ~TImportShapeAbstract() override;

    std::string getFilename() const;
    // Whether the shape with this 0-based index and box is read; the base makes its values
    // the one record of the line table.
    virtual bool selectShape(int32_t Aindex, const TBBox2d& Abox);
    // After a shape that produced something: appends its record, advances the shape id.
    virtual void finishShape();
    // After every shape whose box could be read.
    virtual void leaveShape() {}
    // 0; 10 when the file could not be opened; 14 when a shape or the attribute table is
    // damaged (the other shapes are read).
    virtual int32_t load(TDBShapeFields* AtargetDB);

protected:
    // A refused point ends a shape: whatever it stored so far must go again, so that the
    // next shape, which takes the same shape id, does not inherit it.
    virtual void dropShape() {}

    // The record appended to Afields; 0 without attribute table.
    int32_t readValues(int32_t Aindex, TDBShapeFields& Afields) const;
    void initImportFields();
    void setTargetDB(TDBShapeFields* Afields);
    int32_t importShapes();

    std::unique_ptr<TLocation> m_location;
    std::unique_ptr<TShapeFile> m_shapefile;
    TDBShapeFields* m_targetDB = nullptr;
    int32_t m_originShapeId = 0;
    std::unique_ptr<TDBShapeFields> m_importDBLine;
    int32_t m_importShapeId = 0;

private:
    // Reads one shape's geometry; whether it produced something. A record the engine cannot
    // load sets Aresult to RESULT_DAMAGED.
    bool importGeometry(int32_t Aindex, int32_t& Aresult);
};

// Stores finished outlines as polygons of a shape source.
class TImportPolygonsShapeAbstract : public TImportShapeAbstract {
    VX_CLASS(TImportPolygonsShapeAbstract)
public:
    using TImportShapeAbstract::TImportShapeAbstract;

    // The targets are cleared; a subclass sets them after calling this.
    bool selectShape(int32_t Aindex, const TBBox2d& Abox) override;
    bool finishPolygon(bool Aclosed) override;
    // Adds the polygon to the target polygons and indexes it under the current shape id.
    virtual void addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon);

protected:
    void dropShape() override;

    TImportPolygonTarget m_polygonTarget;
};

// What an environment adds: the import's transformation, the environment's zero point and
// import range, and shape GUIDs kept in the side file.
class TvxPMEnvironmentShapeImporterAbstract
    : public TvxPMEnvironmentPlacedImporter<TImportPolygonsShapeAbstract> {
    VX_CLASS(TvxPMEnvironmentShapeImporterAbstract)
public:
    // Reads the side file of Afilename.
    explicit TvxPMEnvironmentShapeImporterAbstract(const std::string& Afilename);
    // Writes the side file when GUIDs were added.
    ~TvxPMEnvironmentShapeImporterAbstract() override;

    // roads.shp keeps its GUIDs in roads.globalids.xml.
    static std::string globalIdsFilename(const std::string& Ashapefile);

    // The GUID of the current shape's index in the file, made (and kept) when new.
    TGUID getGlobalId();
    void addPolygon(std::unique_ptr<TDBPolygonAbstract> Apolygon) override;
    int32_t load(TDBShapeFields* AtargetDB) override { return loadPlaced(AtargetDB); }

protected:
    void loadGlobalIds();
    void saveGlobalIds();

    TDBSortIntGuidMap m_shapeIdGlobalIdMap{1024};
    bool m_shapeIdGlobalIdMapNeedSave = false;

private:
    // The side file's name, worked out once: the shape file's name comes from resolving its
    // location in the engine.
    const std::string m_globalIdsFilename;
};

// What a leaf or a group reading one shape file keeps beside its base: the size of the
// octagons made for point shapes and its own zero point, which the first point read fixes
// and which stays over reloads. Importer reads the file into it.
template <class Base, class Importer>
class TShapeFileImportHolder : public Base {
public:
    using Base::Base;

    // Also forgets the zero point.
    void reset() override {
        Base::reset();
        m_hasZero = false;
        m_zero = TFloat2d{};
    }
    double getPointsize() const { return m_pointsize; }
    void setPointsize(double Avalue) { this->changeValue(m_pointsize, Avalue); }
    // No change marks: the zero point is no stored setting.
    TFloat2d getZero() const override { return m_zero; }
    void setZero(const TFloat2d& Azero) override {
        m_zero = Azero;
        m_hasZero = true;
    }
    bool hasZero() const override { return m_hasZero; }

    // 0, 10 (file not readable) or 43 (transformation failed).
    int32_t importFile() override {
        Importer importer(*this);
        importer.setPointsize(m_pointsize);
        return importer.load();
    }
    // The point size only when it is not ten either way.
    void save(TXMLTag& Axmltag) override {
        Base::save(Axmltag);
        if (std::fabs(m_pointsize) != DEFAULT_POINTSIZE)
            Axmltag.setParamFloat("pointsize", m_pointsize);
    }
    // The point size is read before the base imports the file.
    void load(const TXMLTag& Axmltag) override {
        m_pointsize = Axmltag.getParamFloat("pointsize", DEFAULT_POINTSIZE);
        Base::load(Axmltag);
    }
    using Base::load;

private:
    static constexpr double DEFAULT_POINTSIZE = 10.0;

    double m_pointsize = DEFAULT_POINTSIZE;
    bool m_hasZero = false;
    TFloat2d m_zero{};
};

} // namespace vx
