#include "buildings_trees/buildings/UDBBuildingsSource.h"

#include <string_view>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "geometry/UDBPolygonPoints.h"
#include "geometry/UDBPolygons.h"
#include "platform/CodePage.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_CLASS(TDBBuildingsSource, TObject)
VX_REGISTER_CLASS(TDBBuildings, TDBAbstractSortGuid)

namespace {

// The links and functions of many buildings are added one by one during a generation run.
constexpr int32_t MAP_GROWTH_STEP = 4096;
constexpr int32_t POINTS_GROWTH_STEP = 64;

// The stream's tag letter before "TRM": links came after "Z", functions after "[".
bool holdsLinks(const TDataStreamInterface& Astream) {
    return (Astream.version() & 0xFFu) > static_cast<uint32_t>('Z');
}
bool holdsFunctions(const TDataStreamInterface& Astream) {
    return (Astream.version() & 0xFFu) > static_cast<uint32_t>('[');
}

// The byte length of the longest start of Atext that takes at most Aunits UTF-16 code units
// and ends at a character boundary.
size_t prefixWithinUnits(std::string_view Atext, size_t Aunits) {
    const char* pos = Atext.data();
    const char* end = pos + Atext.size();
    size_t units = 0;
    while (pos < end) {
        const char* next = pos;
        const size_t width = decodeUtf8(next, end) >= 0x10000 ? 2 : 1;
        if (units + width > Aunits)
            break;
        units += width;
        pos = next;
    }
    return static_cast<size_t>(pos - Atext.data());
}

// A sorted array read as raw bytes may come from a damaged stream: order it so that
// searches work.
void keepSorted(TDBAbstractSort& Atable) {
    if (!Atable.isSorted())
        Atable.sort();
}

} // namespace

// ---- source

TDBBuildingsSource::TDBBuildingsSource()
    : m_polygons(
          std::make_unique<TDBPolygonsAutoId>(std::make_unique<TDBPolygonPoints2d>(POINTS_GROWTH_STEP))),
      m_meta(std::make_unique<TDBSortGuidGuidMap>(MAP_GROWTH_STEP)),
      m_ADVfunc(std::make_unique<TDBSortGuidIntMap>(MAP_GROWTH_STEP)) {
    m_meta->setAllowdouble(true);
}

TDBBuildingsSource::~TDBBuildingsSource() = default;

void TDBBuildingsSource::setInfo(const std::string& Ainfo) {
    const size_t keep = prefixWithinUnits(Ainfo, BUILDINGS_INFO_MAX_UNITS);
    m_info = Ainfo.substr(0, keep);
    if (keep == Ainfo.size())
        return;
    // The stored length would wrap: the text after the cut would be read as other data.
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(resourceText("IDS_buildings_info_cut", {std::to_string(BUILDINGS_INFO_MAX_UNITS)}));
}

TDBPolygonAbstract* TDBBuildingsSource::getPolygonId(int32_t Aid) const {
    return m_polygons->getPolygonId(Aid);
}

void TDBBuildingsSource::reset() {
    m_info.clear();
    m_polygons->reset();
    m_meta->reset();
    m_ADVfunc->reset();
}

void TDBBuildingsSource::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_info);
    m_polygons->writeToStream(Astream);
    m_meta->writeToStream(Astream);
    m_ADVfunc->writeToStream(Astream);
}

void TDBBuildingsSource::loadFromStream(TDataStreamInterface& Astream) {
    reset();
    std::string info;
    Astream.readWideStr(info);
    if (Astream.error() != 0)
        return;
    m_info = std::move(info);
    m_polygons->loadFromStream(Astream);
    if (Astream.error() != 0 || !holdsLinks(Astream))
        return;
    m_meta->loadFromStream(Astream);
    keepSorted(*m_meta);
    if (Astream.error() != 0 || !holdsFunctions(Astream))
        return;
    m_ADVfunc->loadFromStream(Astream);
}

// ---- buildings table

TDBBuildings::TDBBuildings(int32_t Aautoinc) : TDBAbstractSortGuid(sizeof(TDBBuildingData), Aautoinc) {
    setAllowdouble(true);
}

int32_t TDBBuildings::add(const TGUID& AbuildingId, int32_t ApolyId) {
    const TDBBuildingData item{AbuildingId, ApolyId};
    return addItem(&item);
}

void TDBBuildings::deletePolygonId(int32_t ApolyId) {
    for (int32_t i = maxind(); i >= 1; --i)
        if (getItemData(i)->polyId == ApolyId)
            deleteItem(i);
}

void TDBBuildings::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        Astream.writeGuid(getItemData(i)->buildingId);
        Astream.writeInt(getItemData(i)->polyId);
    }
}

void TDBBuildings::loadFromStream(TDataStreamInterface& Astream) {
    // The count was checked against the bytes left, so a damaged count reserves nothing.
    const int32_t count = loadFromStreamBase(Astream);
    const bool manual = manualsort();
    setManualsort(true);
    for (int32_t i = 0; i < count; ++i) {
        TDBBuildingData item{};
        Astream.readGuid(item.buildingId);
        Astream.readInt(item.polyId);
        if (Astream.error() != 0)
            break;
        addItem(&item);
    }
    setManualsort(manual);
    keepSorted(*this);
}

} // namespace vx
