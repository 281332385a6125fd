#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/UDBSort.h"
#include "geometry/UDBPolygonPoints.h"
#include "geometry/UDBPolygons.h"

namespace vx {

// Point names of the cards: at most this many characters; longer names are cut, so two
// names that agree in their first 16 characters name the same point.
inline constexpr size_t POL_NAME_LENGTH = 16;

// A point name as a short string: its length in bytes, then the UTF-8 bytes of at most
// POL_NAME_LENGTH characters.
struct TDBPOLPointsName {
    uint8_t length;
    char text[POL_NAME_LENGTH * 4];
};

struct TDBPOLPointsMapData {
    TDBPOLPointsName name;
    int32_t id;
};

// Point names to point ids, sorted byte-wise (so case-sensitive).
class TDBPOLPointsMap : public TDBAbstractSortShortString {
    VX_CLASS(TDBPOLPointsMap)
public:
    explicit TDBPOLPointsMap(int32_t Aautoinc = 64);

    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    const TDBPOLPointsMapData* getItemData(int32_t Aind) const {
        return static_cast<const TDBPOLPointsMapData*>(getItem(Aind));
    }

    void add(const TDBPOLPointsName& Aname, int32_t Aid);
    // The id of the name; 0 when absent (of equal names held twice, the first).
    int32_t get(const TDBPOLPointsName& Aname) const;

    static std::string DBPOLPointsNameToString(const TDBPOLPointsName& Aname);
    // The text cut to POL_NAME_LENGTH characters.
    static TDBPOLPointsName stringToDBPOLPointsName(std::string_view Astring);
};

struct TDBPOLPointsData {
    int32_t id;
    int32_t code;
    TFloat3d vertex;
    int32_t flag;
    int32_t reserved;
};

// The points of a POL file, sorted by id; named points are found again by their name, so
// polygons that name the same point share it.
class TDBPOLPoints : public TDBPolygonPoints3dAbstract {
    VX_CLASS(TDBPOLPoints)
public:
    explicit TDBPOLPoints(int32_t Aautoinc = 64);
    ~TDBPOLPoints() override;

    TDBPOLPointsMap& map() const { return *m_map; }

    TDBPOLPointsData* getItemData(int32_t Aind) { return static_cast<TDBPOLPointsData*>(getItem(Aind)); }
    const TDBPOLPointsData* getItemData(int32_t Aind) const {
        return static_cast<const TDBPOLPointsData*>(getItem(Aind));
    }
    int32_t getItemIdData(int32_t Aind) const override { return getItemData(Aind)->id; }
    TFloat2d* getItem2dData(int32_t Aind) override { return &getItemData(Aind)->vertex.f2d; }
    TFloat3d* getItem3dData(int32_t Aind) override { return &getItemData(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return getItemData(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { getItemData(Aind)->flag = Aflag; }

    void reset() override;
    void clear() override;
    // The store is filled from POL files only.
    void save(TXMLTag&) const override {}
    void load(const TXMLTag&) override {}

    // The id of the named point, which is added when the name is new (or empty); a point
    // met again keeps the position and code it was first read with.
    int32_t add(const TDBPOLPointsName& Aname, const TFloat3d& Avertex, int32_t Acode, int32_t Aflag);
    // Always a new, unnamed point.
    int32_t add(const TFloat3d& Avertex, int32_t Aflag) override;

private:
    std::unique_ptr<TDBPOLPointsMap> m_map;
};

// The polygons of a POL card file over one store of named points. Every polygon keeps the
// id 0 and the code of its header line.
class TDBPOL : public TDBPolygons {
    VX_CLASS(TDBPOL)
public:
    TDBPOL();

    const std::string& filename() const { return m_filename; }
    TDBPOLPoints& polPoints() const { return *m_polpoints; }

    // Appends the polygons of the file; 0, 13 when the text could not be read, 21 when it
    // ends in a point line without a line end (the file was cut), else the file's error
    // code. What was read before a failure stays.
    virtual int32_t load(const std::string& Afilename);

    std::string m_filename;

private:
    TDBPOLPoints* m_polpoints;
};

} // namespace vx
