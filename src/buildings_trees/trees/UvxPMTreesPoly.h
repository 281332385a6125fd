#pragma once

// Forest-polygon sources: polygons over one shared point store, each planted by its own
// placement property or by the source's default, and the trees calculated from them. The
// trees are derived data: they are placed anew on every load and every change, never saved.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygons.h"

namespace vx {

// A forest polygon that may carry a placement property of its own.
class TvxPMTreesPolygon : public TDBPolygon2d {
    VX_CLASS(TvxPMTreesPolygon)
public:
    TvxPMTreesPolygon(TDBSortPointsAbstract* Apoints, bool AownPoints);
    ~TvxPMTreesPolygon() override;

    bool hasProperties() const { return m_properties != nullptr; }
    // Null when the polygon follows its source's default.
    TvxPMTreesPolyPropertyInterface* getProperties() const { return m_properties.get(); }
    // Takes Aproperties in place of the one held; null removes it.
    void setProperties(std::unique_ptr<TvxPMTreesPolyPropertyInterface> Aproperties);
    void deleteProperties() { m_properties.reset(); }

    using TDBPolygon2d::save;
    // The polygon, and its own property in the child "properties".
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;

private:
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> m_properties;
};

class TvxPMTreesPolyAbstract : public TvxPMTrees2d {
    VX_CLASS(TvxPMTreesPolyAbstract)
public:
    explicit TvxPMTreesPolyAbstract(TvxPMTreesGroupInterface* Aowner = nullptr);
    ~TvxPMTreesPolyAbstract() override;

    // Also a changed default property; the polygons' own properties are not asked.
    bool getChanged() const override;
    // The default property reset, every polygon freed, ids from 1 again; the trees stay.
    void reset() override;
    using TvxPMTrees2d::save;
    // The source's attributes and the default property in the child "properties".
    void save(TXMLTag& Axmltag) override;
    int32_t load(const TXMLTag& Axmltag) override;
    bool hasData() const override { return m_polys->hasData(); }

    // Places the trees of every polygon anew.
    virtual void calculate();
    // Places the trees of polygon Aind anew.
    virtual void calculate(int32_t Aind);
    // Takes the polygon, gives it the next id; its index.
    virtual int32_t addPoly(std::unique_ptr<TDBPolygon2d> Apoly);
    // The polygon with its trees.
    virtual void deletePoly(int32_t Aind);
    int32_t getPolyCount() const override { return m_polys->maxind(); }
    const TDBPolygon2d* getPoly(int32_t Aind) const override {
        return static_cast<const TDBPolygon2d*>(m_polys->getPolygon(Aind));
    }
    int32_t getPolyIndex(int32_t Apid) const override { return m_polys->searchIndex(Apid); }
    // Kinds whose polygons keep properties of their own take Aproperties; here it is dropped.
    virtual void setPolyProperties(int32_t Aind,
                                   std::unique_ptr<TvxPMTreesPolyPropertyInterface> Aproperties);
    // The property in force for polygon Aind: here always the default.
    virtual TvxPMTreesPolyPropertyInterface& getPolyProperties(int32_t Aind) const;
    int32_t getPolyMode(int32_t Aind) const override { return getPolyProperties(Aind).mode(); }
    // A polygon read with its own end height keeps it, even 0; any other takes its property's.
    double getEndHeight(int32_t Aind) const;
    // Raises the tree-height layer over every polygon whose own property plants trees (mode
    // 0), holes of oriented imports included, to its end height.
    void generateLayer(TvxPMTreesLayerGenerator& Agenerate) override;

    // Replaces the default property.
    void setPolyProperties(std::unique_ptr<TvxPMTreesPolyPropertyInterface> Aproperties);
    TvxPMTreesPolyPropertyInterface& getPolyProperties() const { return *m_polyproperties; }
    // The box of every polygon added since the list was last emptied.
    void getPolyMinmax(TFloat2d& gmin, TFloat2d& gmax) const;
    TDBPolygons& getPolygons() const { return *m_polys; }
    // Puts the holes, in list order, before all other polygons and gives every polygon a
    // new id from 1 in that order.
    void sortHolesUp();

    // Appends the polygons' POL blocks to Alines; false (nothing appended) when a coordinate
    // does not fit its column.
    bool savePoly(std::vector<std::string>& Alines) const;
    // The polygons as a POL file; false when it was not written.
    virtual bool savePoly(const std::string& Afilename) const;

protected:
    // The next id, then the polygon into the list; its index.
    int32_t insertPoly(std::unique_ptr<TDBPolygon2d> Apoly);

    std::unique_ptr<TvxPMTreesPolyPropertyInterface> m_polyproperties;
    std::unique_ptr<TDBPolygons> m_polys;
    int32_t m_lastpid = 0;
};

// Forest polygons that may each carry their own placement property.
class TvxPMTreesPoly : public TvxPMTreesPolyAbstract {
    VX_CLASS(TvxPMTreesPoly)
public:
    using TvxPMTreesPolyAbstract::getPolyProperties;
    using TvxPMTreesPolyAbstract::setPolyProperties;
    using TvxPMTreesPolyAbstract::TvxPMTreesPolyAbstract;

    int32_t addPoly(std::unique_ptr<TDBPolygon2d> Apoly) override;
    void deletePoly(int32_t Aind) override;
    void setPolyProperties(int32_t Aind,
                           std::unique_ptr<TvxPMTreesPolyPropertyInterface> Aproperties) override;
    TvxPMTreesPolyPropertyInterface& getPolyProperties(int32_t Aind) const override;
    // Polygon Aind follows the default again.
    void deletePolyProperties(int32_t Aind);

protected:
    TvxPMTreesPolygon* polygon(int32_t Aind) const {
        return dynamic_cast<TvxPMTreesPolygon*>(m_polys->getPolygon(Aind));
    }
};

// Forest polygons the user drew, kept with their points in the project.
class TvxPMTreesPolyConstruct : public TvxPMTreesPoly {
    VX_CLASS(TvxPMTreesPolyConstruct)
public:
    explicit TvxPMTreesPolyConstruct(TvxPMTreesGroupInterface* Aowner = nullptr,
                                     const std::string& Aname = "");

    void reset() override;
    std::string getName() const override { return m_name; }
    void setName(const std::string& Avalue) { changeValue(m_name, Avalue); }
    using TvxPMTreesPoly::save;
    // Also the point store and the polygons that have points.
    void save(TXMLTag& Axmltag) override;
    // Polygons get new ids in file order; the trees are placed anew.
    int32_t load(const TXMLTag& Axmltag) override;

private:
    std::string m_name;
};

} // namespace vx
