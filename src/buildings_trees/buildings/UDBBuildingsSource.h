#pragma once

// The data a generated building keeps of what it was made from: the plan outlines of its
// ground faces with the links to land-use shapes and the building functions
// (TDBBuildingsSource), and the entries from building GUID to those outlines
// (TDBBuildings). Both travel in the buildings data source of the object metadata, which
// makes them by their class names.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "platform/Guid.h"
#include "scene/graph/UDBBuildingsInterface.h"

namespace vx {

class TDBPolygonsAutoId;

// The info text is stored with a 16-bit count of UTF-16 code units.
inline constexpr size_t BUILDINGS_INFO_MAX_UNITS = 65535;

class TDBBuildingsSource : public TObject, public TDBBuildingsSourceInterface {
    VX_CLASS(TDBBuildingsSource)
public:
    TDBBuildingsSource();
    ~TDBBuildingsSource() override;

    std::string info() const override { return m_info; }
    // A text longer than the stored length can count is cut before the first character that
    // does not fit, and the process log says so.
    void setInfo(const std::string& Ainfo);
    TDBPolygonsAutoId& polygons() const { return *m_polygons; }
    // Which land-use shapes each building is tied to (a building may have several).
    TDBSortGuidGuidMap& meta() const { return *m_meta; }
    // Building GUID to its land-use building function code.
    TDBSortGuidIntMap& ADVfunc() const { return *m_ADVfunc; }
    TDBPolygonAbstract* getPolygonId(int32_t Aid) const override;

    // Empties the info, the polygons with their points and both maps.
    void reset();
    // Info, polygons, links, functions. Streams older than "[TRM" hold no links, those older
    // than "\TRM" no functions. Reading replaces what the source held.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    std::string m_info;
    std::unique_ptr<TDBPolygonsAutoId> m_polygons;
    std::unique_ptr<TDBSortGuidGuidMap> m_meta;
    std::unique_ptr<TDBSortGuidIntMap> m_ADVfunc;
};

#pragma pack(push, 1)
struct TDBBuildingData {
    TGUID buildingId;
    int32_t polyId;
};
#pragma pack(pop)
static_assert(sizeof(TDBBuildingData) == 20, "building entries are 20 bytes with no gap");

// Entries (building GUID, polygon id) sorted by the GUID; a building has one entry per
// ground outline, adjacent in the order they were added.
class TDBBuildings : public TDBAbstractSortGuid, public TDBBuildingsInterface {
    VX_CLASS(TDBBuildings)
public:
    explicit TDBBuildings(int32_t Aautoinc = 64);

    // Inserts after the building's present entries; the index of the new entry.
    int32_t add(const TGUID& AbuildingId, int32_t ApolyId);
    const TDBBuildingData* getItemData(int32_t Aind) const {
        return static_cast<const TDBBuildingData*>(getItem(Aind));
    }
    int32_t getCount() const override { return maxind(); }
    int32_t searchIndexMode(const TGUID& AbuildingId, uint16_t Amode) const override {
        return TDBAbstractSortGuid::searchIndexMode(AbuildingId, Amode);
    }
    TGUID getBuildingId(int32_t Aind) const override { return getItemData(Aind)->buildingId; }
    int32_t getPolyId(int32_t Aind) const override { return getItemData(Aind)->polyId; }
    // Removes every entry of that polygon id.
    void deletePolygonId(int32_t ApolyId);

    // Growth step, count, then every entry as a typed GUID and a typed integer.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored entries. A stream in key order keeps the order of each building's
    // entries; one out of order (damaged) is sorted.
    void loadFromStream(TDataStreamInterface& Astream) override;
};

} // namespace vx
