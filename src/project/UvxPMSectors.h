#pragma once

// The project extent is divided into sectors; each one later yields a terrain tile and a
// texture sized to its own cells; corners are kept relative to the sector zero point. Only
// the settings of the cut and the zero points are stored: the sectors are recomputed from
// them whenever the project is loaded or changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UDBSortFloat.h"
#include "core/UUtils3d.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "platform/Guid.h"
#include "project/UPainterPreviews.h"
#include "project/UvxPMKeptElement.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMSectorProperties.h"

namespace vx {

struct TBBox2d;
class TDBInt;
class TXMLTag;
class TGridObjectInterface;
class TvxPMAreaAbstract;
class TvxPMAreas;
class TvxPMProjectInterface;
class TvxPMProjectMember;
class TvxPMVertices;

// Bit of TvxPMDBSector::m_status marking the sectors whose outer boundary the edge lists give.
inline constexpr int32_t SECTOR_STATUS_EDGES = 2;

// The map that shows the sectors, as far as the project file keeps its view: the window's
// map registers itself, so that a save writes the view it shows; the console has none, and
// then the stored view is kept as read. After a load the map asks for the stored view
// (TvxPMSectors::getMapView); loading tells it nothing.
class TvxPMSectorsMapView {
public:
    virtual ~TvxPMSectorsMapView() = default;
    // The shown rectangle (local), the zero point and whether the view follows the sectors.
    virtual void getOrthoKS(TFloat2d& Amin, TFloat2d& Amax, TFloat2d& Azero, bool& Aautozoom) const = 0;
};

// Not owned; null unregisters.
void setSectorsMapView(TvxPMSectorsMapView* Aview);
TvxPMSectorsMapView* getSectorsMapView();

class TvxPMDBSector : public TObject {
    VX_CLASS(TvxPMDBSector)
public:
    TvxPMDBSector(int32_t Aline, int32_t Acol, const TFloat2d& Amin, const TFloat2d& Amax, int32_t Acntx,
                  int32_t Acnty, int32_t Atexx, int32_t Atexy);

    // Cells in both directions and both sides longer than 0.01.
    bool isValid() const;
    double getCellSizeX() const { return (m_max.x - m_min.x) / m_countx; }
    double getCellSizeY() const { return (m_max.y - m_min.y) / m_county; }
    void incPoint() { ++m_pointCount; }
    // A new BIM object of the sector in the default storage, corners made absolute with
    // Azero, referring to the active pictures and height-point sources it touches; null
    // while no storage is open.
    std::unique_ptr<TBIMObject> writeToBIMObject(const TFloat3d& Azero, TvxPMVertices* Avertices = nullptr,
                                                 const TvxPMProjectMember* Apictures = nullptr) const;

    TGUID m_id;
    int32_t m_line;
    int32_t m_column;
    TFloat2d m_min;
    TFloat2d m_max;
    int32_t m_countx;
    int32_t m_county;
    int32_t m_texx;
    int32_t m_texy;
    int32_t m_pointCount = 0;
    int32_t m_previewId = 0;
    int32_t m_status = 0;
    TGridObjectInterface* m_gridobject = nullptr; // not owned
};

struct TvxPMDBSectorEdgesData {
    double scanline;
    TIntervals2d* intervalls; // owned
};

// Edge lines sorted by their coordinate; each owns the intervals along it, tagged with
// sector indices.
class TvxPMDBSectorEdges : public TDBAbstractSortFloat {
    VX_CLASS(TvxPMDBSectorEdges)
public:
    TvxPMDBSectorEdges();
    ~TvxPMDBSectorEdges() override;

    void resetItem(void* Aitem) override;
    int32_t getEdgesCount() const { return maxind(); }
    const TvxPMDBSectorEdgesData& getEdge(int32_t Aind) const {
        return *static_cast<const TvxPMDBSectorEdgesData*>(getItem(Aind));
    }
    // The intervals of the line at Ascanline (within 1e-8); a new empty line when there is
    // none and AcanAdd, else null.
    TIntervals2d* getIntervalls(double Ascanline, bool AcanAdd);
};

// The owning list of sectors.
class TvxPMDBSectors : public TDBObjectBase {
    VX_CLASS(TvxPMDBSectors)
public:
    TvxPMDBSectors() : TDBObjectBase(32768) {}

    TvxPMDBSector* getSector(int32_t Aind) const { return static_cast<TvxPMDBSector*>(getObject(Aind)); }
    int32_t getSectorCount() const { return maxind(); }
    // The union of the sector rectangles; (0, 0) twice and false when there are none.
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const;
    // Sectors, cells, triangles and grid points.
    void getInfo(int32_t& scnt, int64_t& ccnt, int64_t& tcnt, int64_t& vcnt) const;
    // The sector holding the box (then fullIn and only that one), else every sector the box
    // overlaps by more than 1e-8 in both directions.
    void getSectors(const TBBox2d& Abounding, TDBInt& Asectors, bool& fullIn) const;
    // The outer boundary of the marked sectors as lines at x (left or right edges) or at y
    // (top or bottom edges).
    std::unique_ptr<TvxPMDBSectorEdges> getEdgesX(bool Aleft) const;
    std::unique_ptr<TvxPMDBSectorEdges> getEdgesY(bool Atop) const;
    void deleteEmptySectors();
    // Frees the sectors whose index the predicate names, in one sweep that keeps the order.
    void deleteSectorsIf(const std::function<bool(int32_t Aind)>& Adelete);
};

class TvxPMSectors : public TvxPMObjectBIM {
    VX_CLASS(TvxPMSectors)
public:
    // Aproject is the project the sectors belong to (its information names their BIM record);
    // null for sectors of no project.
    explicit TvxPMSectors(const TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMSectors() override;

    void reset() override;
    void writeBIMObject(TBIMObject& AbimObject) override;

    int32_t getSectorCount() const { return m_sectors.getSectorCount(); }
    TvxPMDBSector* getSector(int32_t Aind) const { return m_sectors.getSector(Aind); }
    bool checkSectorIndex(int32_t Aind) const { return Aind >= 1 && Aind <= getSectorCount(); }
    TvxPMDBSectors& getSectors() { return m_sectors; }
    const TvxPMDBSectors& getSectors() const { return m_sectors; }
    void addSector(std::unique_ptr<TvxPMDBSector> Asector) { m_sectors.add(Asector.release()); }
    // Takes a valid sector over (true); an invalid one is freed and the reference cleared.
    bool tryAddSector(std::unique_ptr<TvxPMDBSector>& sector);
    void deleteSector(int32_t Aind) { m_sectors.deleteObject(Aind); }
    void deleteSectors(int32_t Aind, int32_t Acount) { m_sectors.deleteObjects(Aind, Acount); }

    const TvxPMSectorBaseGridProperty& getBaseGrid() const { return m_basegrid; }
    void setBaseGrid(const TvxPMSectorBaseGridProperty& Avalue) { m_basegrid = Avalue, setChanged(); }
    const TvxPMCellProperty& getCell() const { return m_cell; }
    void setCell(const TvxPMCellProperty& Avalue) { m_cell = Avalue, setChanged(); }
    const TvxPMTexProperty& getTex() const { return m_tex; }
    void setTex(const TvxPMTexProperty& Avalue) { m_tex = Avalue, setChanged(); }

    bool getAutozero() const { return m_autozero; }
    void setAutozero(bool Avalue) { changeValue(m_autozero, Avalue); }
    const TFloat3d& getZero() const { return m_zero; }
    // Stored when it moves by more than 1e-8.
    void setZero(const TFloat3d& Avalue);
    const TFloat3d& getSectorZero() const { return m_sectorzero; }

    TPainterPreviews& getPreviews() { return m_previews; }
    const TPainterPreviews& getPreviews() const { return m_previews; }
    // Clears every sector's preview and frees all map previews.
    void deletePreviews();
    // Frees the previews of the sectors that overlap the rectangle (Amode 1) or lie wholly
    // outside it (Amode 2); local coordinates, the caller holds the write lock.
    void deletePreviews(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Amode);

    // Key (line - 1) * AcountX + column of every sector whose absolute rectangle passes the
    // area's test, to the sector's index.
    std::unique_ptr<TDBSortIntIntMap> getSectorIndices(int32_t AcountX, const TvxPMAreaAbstract& Aarea) const;

    // Cuts the extent anew from the areas, the height points and the pictures (each may be
    // null) and tells the texture manager the sector zero. Takes their read locks; the
    // caller holds the sectors' write lock.
    void createSectors(TvxPMAreas* Aareas, TvxPMVertices* Avertices, TvxPMProjectMember* Apictures = nullptr);
    // The extent the sectors cover: the extent areas', else, when the sectors are cut to
    // pictures (Apictures given), the pictures', else the height points'; false when none
    // has one (each may be null). The caller holds their read locks.
    static bool getExtent(const TvxPMAreas* Aareas, const TvxPMVertices* Avertices, TFloat2d& gmin,
                          TFloat2d& gmax, const TvxPMProjectMember* Apictures = nullptr);

    void getSectorInfo(int32_t& scnt, int64_t& ccnt, int64_t& tcnt, int64_t& vcnt) const {
        m_sectors.getInfo(scnt, ccnt, tcnt, vcnt);
    }
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const { return m_sectors.getMinMax(mmin, mmax); }

    // The element "basegrid" that holds how the extent is cut.
    struct TBaseGridElement {};
    template <class V>
    static void fields(V& Av, TBaseGridElement);
    // AstreamFile is the side file of the map previews (the project file with ".stream"
    // appended) while a map shows them; empty in console mode, where they are left alone.
    void save(TXMLTag& Axmltag, const std::string& AstreamFile = {});
    void load(const TXMLTag& Axmltag, const std::string& AstreamFile = {});
    // The map view the loaded file keeps with the previews (rectangle, zero point, whether it
    // follows the sectors); false when it keeps none.
    bool getMapView(TFloat2d& Amin, TFloat2d& Amax, TFloat2d& Azero, bool& Aautozoom) const;

private:
    void setDefaults();
    void setSectorZero(const TFloat3d& Avalue);
    // Gives each preview to the first sector of its rectangle and frees those without one.
    void bindPreviews();
    void loadPreviews(const std::string& AstreamFile);

    const TvxPMProjectInterface* m_project;
    bool m_autozero = true;
    TFloat3d m_zero{};
    TvxPMSectorBaseGridProperty m_basegrid;
    TvxPMCellProperty m_cell;
    TvxPMTexProperty m_tex;
    TvxPMDBSectors m_sectors;
    TPainterPreviews m_previews;
    // The map's view stored beside the previews, kept as read and written back.
    TvxPMKeptElement m_mapview;
    TFloat3d m_sectorzero{};
};

} // namespace vx
