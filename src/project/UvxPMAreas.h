#pragma once

// Areas steer the cut of the project extent into sectors: they set the extent, keep, remove
// or add the sectors they cover, give those sectors their own cell and texture sizes, and
// ask for neighbouring sectors under them to be combined. Coordinates are the project's
// target system; outline areas store their points relative to their own zero point.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/UDBObject.h"
#include "core/UUtils2d.h"
#include "geometry/UDBOutlines.h"
#include "platform/Guid.h"
#include "project/UvxPMKeptElement.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMSectorProperties.h"
#include "project/UvxPMTransform.h"

namespace vx {

class TXMLTag;
class TvxPMProjectInterface;

// Geometry actions (m_geo).
inline constexpr int32_t AREA_GEO_EXTENT = 0;
inline constexpr int32_t AREA_GEO_KEEP = 1;
inline constexpr int32_t AREA_GEO_REMOVE = 2;
inline constexpr int32_t AREA_GEO_ADD = 3;

// Outlines of imported areas that are tested for touching are cut into pieces of this size,
// so that a rectangle test walks only the few segments near the rectangle.
inline constexpr double AREA_SPLIT_SIZE = 5000.0;

class TvxPMAreaAbstract : public TvxPMObject {
    VX_CLASS(TvxPMAreaAbstract)
public:
    TvxPMAreaAbstract();

    void reset() override;

    const TGUID& getId() const { return m_id; }
    bool getActive() const { return m_active; }
    void setActive(bool Avalue) { changeValue(m_active, Avalue); }
    bool getComplete() const { return m_complete; }
    virtual void setComplete(bool Avalue) { changeValue(m_complete, Avalue); }
    bool getPropgeo() const { return m_propgeo; }
    void setPropgeo(bool Avalue) { changeValue(m_propgeo, Avalue); }
    bool getPropcell() const { return m_propcell; }
    void setPropcell(bool Avalue) { changeValue(m_propcell, Avalue); }
    bool getProptex() const { return m_proptex; }
    void setProptex(bool Avalue) { changeValue(m_proptex, Avalue); }
    bool getPropcomb() const { return m_propcomb; }
    void setPropcomb(bool Avalue) { changeValue(m_propcomb, Avalue); }
    // A plain field: setting it does not mark the area changed.
    int32_t getGeo() const { return m_geo; }
    void setGeo(int32_t Avalue) { m_geo = Avalue; }
    const TvxPMCellProperty& getCell() const { return m_cell; }
    void setCell(const TvxPMCellProperty& Avalue) { m_cell = Avalue, setChanged(); }
    const TvxPMTexProperty& getTex() const { return m_tex; }
    void setTex(const TvxPMTexProperty& Avalue) { m_tex = Avalue, setChanged(); }
    const TvxPMCombProperty& getCombine() const { return m_combine; }
    void setCombine(const TvxPMCombProperty& Avalue) { m_combine = Avalue, setChanged(); }
    bool getValid() const { return m_valid; }

    // The element "property" that holds what the area does to the sectors under it.
    struct TPropertyElement {};
    template <class V>
    static void fields(V& Av);
    template <class V>
    static void fields(V& Av, TPropertyElement);

    // Copies the settings, not the identity and not the validity.
    virtual void assign(const TvxPMAreaAbstract& Asource);
    // The common part of the area's element; the kinds add their own.
    virtual void save(TXMLTag& Axmltag);
    virtual void load(const TXMLTag& Axmltag);

    virtual std::string getName() const = 0;
    // Extent in absolute coordinates; false when the area has no geometry.
    virtual bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) const = 0;
    // Whether an absolute rectangle lies inside the area (complete) or touches it.
    virtual bool getCheck(const TFloat2d& Agmin, const TFloat2d& Agmax) const = 0;
    // Exports the geometry; false when nothing was written.
    virtual bool save(const std::string& Afilename) const = 0;

    // Applies the geometry action to a sector rectangle's validity.
    void getValidSector(const TFloat2d& Agmin, const TFloat2d& Agmax, bool& valid) const;

protected:
    void setDefaults();

    TGUID m_id;
    bool m_active = true;
    bool m_complete = true;
    bool m_propgeo = false;
    int32_t m_geo = AREA_GEO_KEEP;
    bool m_propcell = false;
    TvxPMCellProperty m_cell;
    bool m_proptex = false;
    TvxPMTexProperty m_tex;
    bool m_propcomb = false;
    TvxPMCombProperty m_combine;
    bool m_valid = true;
};

class TvxPMAreaRectangle : public TvxPMAreaAbstract {
    VX_CLASS(TvxPMAreaRectangle)
public:
    explicit TvxPMAreaRectangle(const std::string& Aname = {}) : m_name(Aname) {}

    template <class V>
    static void fields(V& Av);
    void reset() override;
    void assign(const TvxPMAreaAbstract& Asource) override;
    using TvxPMAreaAbstract::save;
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;

    std::string getName() const override { return m_name; }
    void setName(const std::string& Avalue) { changeValue(m_name, Avalue); }
    const TFloat2d& getGmin() const { return m_gmin; }
    const TFloat2d& getGmax() const { return m_gmax; }
    // A corner is stored only when it moves by more than 1e-8.
    void setGmin(const TFloat2d& Avalue);
    void setGmax(const TFloat2d& Avalue);

    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) const override;
    bool getCheck(const TFloat2d& Agmin, const TFloat2d& Agmax) const override;
    // A rectangle has nothing to export.
    bool save(const std::string&) const override { return false; }

private:
    std::string m_name;
    TFloat2d m_gmin{};
    TFloat2d m_gmax{};
};

// Areas bounded by outlines. The rectangle tests go through a cached list of the outlines
// prepared for them, built on the first test and dropped whenever the outlines or the
// complete flag change.
class TvxPMAreaOutlineAbstract : public TvxPMAreaAbstract {
    VX_CLASS(TvxPMAreaOutlineAbstract)
public:
    void reset() override;
    void setComplete(bool Avalue) override;
    // Zero point back to the origin.
    virtual void clear();

    const TFloat2d& getZero() const { return m_zero; }
    // The outlines relative to the zero point.
    virtual const TDBOutlines* getOLs() const = 0;
    // The list the rectangle tests use (see above); null when there are no outlines.
    const TDBOutlines* getSplit() const;

    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) const override;
    bool getCheck(const TFloat2d& Agmin, const TFloat2d& Agmax) const override;
    // The outlines as a text file of absolute points.
    using TvxPMAreaAbstract::save;
    bool save(const std::string& Afilename) const override;

protected:
    // The owned list of pieces for touching tests, or null when the outlines serve as they are.
    virtual std::unique_ptr<TDBOutlines> makeSplit() const { return nullptr; }
    void dropSplit();

    TFloat2d m_zero{};

private:
    mutable std::mutex m_splitLock;
    mutable bool m_splitBuilt = false;
    mutable std::unique_ptr<TDBOutlines> m_olsplit;
};

// An outline drawn point by point on the map.
class TvxPMAreaOutline : public TvxPMAreaOutlineAbstract {
    VX_CLASS(TvxPMAreaOutline)
public:
    explicit TvxPMAreaOutline(const std::string& Aname = {});
    template <class V>
    static void fields(V& Av);

    void reset() override;
    void assign(const TvxPMAreaAbstract& Asource) override;
    using TvxPMAreaAbstract::save;
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;

    std::string getName() const override { return m_name; }
    void setName(const std::string& Avalue) { changeValue(m_name, Avalue); }
    // Appends an absolute point; the first one becomes the zero point.
    void addPoint(const TFloat2d& Apoint);
    void addPoint(double Ax, double Ay) { addPoint(makeFloat2d(Ax, Ay)); }
    TDBOutlineAbstract* getOL() const { return m_ols.getOutline(1); }
    const TDBOutlines* getOLs() const override { return &m_ols; }

protected:
    // A drawing is an area even before its last point meets the first: the tests then use a
    // closed copy.
    std::unique_ptr<TDBOutlines> makeSplit() const override;

private:
    // Holds exactly the one drawn outline.
    TDBOutlines m_ols;
    std::string m_name;
};

// Outlines read from a survey or CAD file through the area's own import transformation. An
// area whose file cannot be read stays in the project, invalid, so that a later save keeps it.
class TvxPMAreaOutlineImport : public TvxPMAreaOutlineAbstract {
    VX_CLASS(TvxPMAreaOutlineImport)
public:
    // Its transformation starts as a copy of Aproject's default one (may be null).
    explicit TvxPMAreaOutlineImport(TvxPMProjectInterface* Aproject = nullptr, bool Acartesian = true);
    template <class V>
    static void fields(V& Av);
    ~TvxPMAreaOutlineImport() override;

    void reset() override;
    // The area or its transformation changed.
    bool getChanged() const override;
    using TvxPMAreaAbstract::save;
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    // Reads the outlines of the file; the result code (0 read, 13 unreadable, 30 no
    // transformer) is logged when it is a failure.
    int32_t load(const std::string& Afilename);
    // Reads the file again.
    int32_t reload();
    // Takes the settings of Atransform; the file is not read again.
    void setTransform(TvxPMTransform& Atransform);
    void updateTransform() { reload(); }

    std::string getName() const override { return m_filename; }
    const std::string& getFilename() const { return m_filename; }
    TvxPMTransform& getTransform() const { return *m_transform; }
    bool getCartesian() const { return m_cartesian; }
    bool getXy() const { return m_xy; }
    void setXy(bool Avalue) { changeValue(m_xy, Avalue); }
    const TDBOutlines* getOLs() const override { return &m_ols; }

protected:
    // Touching tests walk pieces of the outlines no larger than AREA_SPLIT_SIZE.
    std::unique_ptr<TDBOutlines> makeSplit() const override;

private:
    int32_t readOutlines();

    std::string m_filename;
    std::unique_ptr<TvxPMTransform> m_transform;
    bool m_xy = true;
    bool m_cartesian;
    TDBOutlines m_ols{64};
};

// An area of a kind this build cannot make, read from a project file: kept as it was read,
// invalid (so the cut passes it over), and written back unchanged.
class TvxPMAreaForeign : public TvxPMAreaAbstract {
    VX_CLASS(TvxPMAreaForeign)
public:
    explicit TvxPMAreaForeign(const TXMLTag& Aelement);

    using TvxPMAreaAbstract::save;
    // Writes the element back as it was read (kind, attributes and children).
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    std::string getName() const override;
    bool getMinmax(TFloat2d&, TFloat2d&) const override { return false; }
    bool getCheck(const TFloat2d&, const TFloat2d&) const override { return false; }
    bool save(const std::string&) const override { return false; }

private:
    TvxPMKeptElement m_element;
};

// The project's areas, in the order in which their actions apply.
class TvxPMAreas : public TvxPMObject {
    VX_CLASS(TvxPMAreas)
public:
    // Aproject: the project the areas belong to, whose default transformation the imported
    // areas read start from (may be null).
    explicit TvxPMAreas(TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMAreas() override;

    void reset() override;
    // The container or any of its areas changed.
    bool getChanged() const override;

    const TGUID& getId() const { return m_id; }
    int32_t getAreasCount() const { return m_areas.maxind(); }
    TvxPMAreaAbstract* getArea(int32_t Aind) const {
        return static_cast<TvxPMAreaAbstract*>(m_areas.getObject(Aind));
    }
    // Takes the area over; its index.
    int32_t addArea(std::unique_ptr<TvxPMAreaAbstract> Aarea);
    void deleteArea(int32_t Aind);
    // Mode 2 puts the first area at the second's place; mode 1 just before it (at its place
    // when moving backwards). Takes the container's write lock.
    void moveArea(const TvxPMAreaAbstract* Aareafrom, const TvxPMAreaAbstract* Aareato, int32_t Adragmode);
    int32_t search(const TGUID& Aid) const;
    // Upper-case comparison of the names; the first match.
    int32_t search(const std::string& Aname) const;
    bool hasData() const { return getAreasCount() > 0; }

    void save(TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag);
    // Hands the transformation to every imported area, which keeps its outlines until
    // updateTransform reads each file again.
    void setTransform(TvxPMTransform& Atransform);
    void updateTransform();

    // Every active, valid area applies its geometry action in list order.
    void getValidSector(const TFloat2d& Agmin, const TFloat2d& Agmax, bool& valid) const;
    // The intersection of the extents of the areas that set it; with Areset and none, (0, 0).
    bool getInitialMinmax(TFloat2d& gmin, TFloat2d& gmax, bool Areset) const;

private:
    // Aaction(area) for every imported area, under the area's write lock.
    template <class F>
    void forImported(const F& Aaction);

    TvxPMProjectInterface* m_project;
    TGUID m_id;
    TDBObjectBase m_areas{64};
};

} // namespace vx
