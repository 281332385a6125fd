#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/UDBPolygon.h"
#include "geometry/UDBSortOutlines.h"

namespace vx {

class TProcessLogInterface;

// Gives today's date as the POL header writes it ("yyyy.mm.dd").
using TDateTextFunc = std::function<std::string()>;

// Polygons sorted by id over one point store that the list owns. Removing a polygon also
// removes the store points no other polygon of the list uses.
class TDBPolygons : public TDBSortOutlines {
    VX_CLASS(TDBPolygons)
public:
    // Owns Apoints. With AignoreIds several polygons may share an id.
    TDBPolygons(std::unique_ptr<TDBSortPointsAbstract> Apoints, bool AignoreIds);
    ~TDBPolygons() override;

    TDBSortPointsAbstract* points() const { return m_points.get(); }
    const TFloat2d& min() const { return m_min; }
    const TFloat2d& max() const { return m_max; }

    void reset() override;
    void clear() override;
    // Polygons and store points.
    bool hasPolygonData() const;
    void deleteItem(int32_t Aind) override;
    // "TDBPolygon2d" and "TDBPolygon3d" over the list's store; null for anything else.
    std::unique_ptr<TDBOutlineAbstract> createOutline(const std::string& AclassName) override;
    using TDBSortOutlines::add;
    // Widens the list's box by the polygon's, then inserts it by id (see TDBSortOutlines::add).
    virtual int32_t add(TDBPolygonAbstract* Apolygon);

    TDBPolygonAbstract* getPolygon(int32_t Aind) const;
    TDBPolygonAbstract* getPolygonId(int32_t Aid) const;
    // Index found by the polygon's id; 0 when absent.
    int32_t getIndex(const TDBPolygonAbstract* Apolygon) const;
    int32_t getReferenceCount(int32_t Aid) const;
    // True when any polygon holds the point.
    bool checkPoint(const TFloat2d& Avertex) const;

    // The polygons, then the store, then the box.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

    // POL blocks: per polygon "0,0", its point lines and an empty line. The formatters
    // append to Alines and give false (nothing appended) when a number does not fit its
    // column; the writers then write nothing.
    bool formatPOL(const TDBPolygonAbstract& Apolygon, const TFloat3d& Azero,
                   std::vector<std::string>& Alines) const;
    bool formatPOL(const TFloat3d& Azero, std::vector<std::string>& Alines) const;
    bool writePOL(TTextOutput& Atopf, const TDBPolygonAbstract& Apolygon, const TFloat3d& Azero) const;
    bool writePOL(TTextOutput& Atopf, const TFloat3d& Azero) const;
    // The whole POL file in the OEM code page: header naming Aappname and the date of
    // AdateText (today when empty), then the blocks. A polygon that does not fit the columns
    // refuses the file: an error goes to Alog (when given) and no file is written. False
    // then, or when the file could not be written.
    bool writePOL(const std::string& Afilename, const std::string& Aappname, const TFloat3d& Azero,
                  TProcessLogInterface* Alog = nullptr, const TDateTextFunc& AdateText = {}) const;

protected:
    TFloat2d m_min{};
    TFloat2d m_max{};
    std::unique_ptr<TDBSortPointsAbstract> m_points;
};

// A POL file of already formatted polygon blocks (see TDBPolygons::formatPOL) in the OEM code
// page, after the header naming Aappname and the date of AdateText (today when empty). False,
// with an error in Alog when given, when the file could not be written.
bool writePOLFile(const std::string& Afilename, const std::string& Aappname,
                  const std::vector<std::string>& Ablocks, TProcessLogInterface* Alog = nullptr,
                  const TDateTextFunc& AdateText = {});

// A polygon list that numbers the polygons it receives 1, 2, 3, ...
class TDBPolygonsAutoId : public TDBPolygons {
    VX_CLASS(TDBPolygonsAutoId)
public:
    explicit TDBPolygonsAutoId(std::unique_ptr<TDBSortPointsAbstract> Apoints);

    int32_t lastid() const { return m_lastid; }
    void reset() override;
    void clear() override;
    using TDBPolygons::add;
    int32_t add(TDBPolygonAbstract* Apolygon) override;
    // A new plan polygon over the list's store holding new points for every point of
    // Aoutline; returns its id.
    int32_t import(const TDBOutlineAbstract& Aoutline);
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    int32_t m_lastid = 0;
};

} // namespace vx
