/*
 * Keeps a table of terrain tiles in 1-based records and, beside it, a map from each tile's address
 * to its resource id. Additions, stream loading, removal and heights coming or going run under one
 * write guard, while point and id lookups take none. A height query runs in three calls:
 * getSectorIndex picks the record, useGridObject loads its tile, and isDefined or getHeight then
 * asks the tile in its own coordinates. Records and map must change together, so adding fills both
 * and resetItem clears both.
 */
#include "project/UGridBase.h"

#include <algorithm>
#include <limits>

#include "core/UDataStream.h"
#include "core/UIntervals2dInterface.h"
#include "project/UGridObject.h"
#include "project/UGridObjectMesh.h"
#include "project/UvxPMProjectResourceManager.h"

namespace vx {

VX_REGISTER_CLASS(TGridBase, TDBAbstract)

namespace {

constexpr int32_t MAX_TABLE_AUTOINC = 1024;

} // namespace

TGridBase::TGridBase(int32_t Aautoinc)
    : TDBAbstract(sizeof(TGridBaseData), Aautoinc), m_undefined(GRID_UNDEFINED) {}

TGridBase::~TGridBase() {
    // Virtual calls made from here still reach this class's resetItem; once the base destructor
    // runs they no longer would, and the tiles would stay allocated.
    reset();
}

void TGridBase::resetItem(void* Aitem) {
    auto* item = static_cast<TGridBaseData*>(Aitem);
    // The entry goes before the tile is freed, as a later tile may get the same address: emplace
    // keeps an existing key, so a stale entry would give that tile the old id.
    m_rids.erase(item->gridObject);
    delete item->gridObject;
    item->gridObject = nullptr;
}

void TGridBase::reset() {
    TWriteGuard guard(m_writing);
    TDBAbstract::reset();
}

// Takes no guard itself; addGrid and addMesh hold it while they call.
TGridObjectInterface* TGridBase::append(const TFloat2d& Amin, const TFloat2d& Amax,
                                        TGridObjectInterface* Atile, std::string_view Arid) {
    TGridBaseData item{};
    item.definition.init(Amin, Amax);
    item.rid.assign(Arid);
    item.gridObjectType.assign(Atile->className());
    item.gridObject = Atile;
    item.canUnload = true;
    addItem(&item);
    // The id comes from the record, already cut to length, so getRID and the stored record agree
    // even for an overlong Arid.
    m_rids.emplace(Atile, item.rid.view());
    return Atile;
}

TGridObjectInterface* TGridBase::addGrid(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Acntx,
                                         int32_t Acnty, std::string_view Arid) {
    TWriteGuard guard(m_writing);
    // Nodes sit on the borders, so n nodes span n - 1 gaps: 11 nodes over a width of 100 give a
    // spacing of 10. Each count must therefore be at least 2.
    auto* tile = new TGridObject((Amax.x - Amin.x) / (Acntx - 1), (Amax.y - Amin.y) / (Acnty - 1), Acntx,
                                 Acnty, m_undefined);
    return append(Amin, Amax, tile, Arid);
}

TGridObjectInterface* TGridBase::addMesh(const TFloat2d& Amin, const TFloat2d& Amax, const TSortedMesh* Amesh,
                                         std::string_view Arid) {
    TWriteGuard guard(m_writing);
    TBBox2d box;
    box.init(Amin, Amax);
    auto* tile = new TGridObjectMesh(cutResourceId(Arid), box, Amesh);
    return append(Amin, Amax, tile, Arid);
}

int32_t TGridBase::indexOf(const TGridObjectInterface* Agridobject) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->gridObject == Agridobject)
            return i;
    return 0;
}

void TGridBase::deleteGrid(TGridObjectInterface* Agridobject) {
    const int32_t ind = indexOf(Agridobject);
    if (ind == 0)
        return;
    TWriteGuard guard(m_writing);
    deleteItem(ind);
}

bool TGridBase::isSector(int32_t Aind, double Ax, double Ay) const {
    const TGridDefinition& d = getItemData(Aind)->definition;
    return d.x.min <= Ax && Ax <= d.x.max && d.y.min <= Ay && Ay <= d.y.max;
}

// Borders belong to both neighbours, so with tiles 0..100 and 100..120 in x, the point x = 100
// gives the first. A NaN coordinate fails each comparison and gives 0.
int32_t TGridBase::getSectorIndex(double Ax, double Ay) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (isSector(i, Ax, Ay))
            return i;
    return 0;
}

bool TGridBase::getSectorIndex(double Ax, double Ay, int32_t& ind) const {
    // Written on a miss too, where ind becomes 0.
    ind = getSectorIndex(Ax, Ay);
    return ind > 0;
}

bool TGridBase::useGridObject(int32_t Aind) {
    TWriteGuard guard(m_writing);
    TGridBaseData* item = getItemData(Aind);
    item->gridObject->load(item->rid.view());
    // A load that brings no heights shows only here, as when a record of a mesh tile was read back
    // as a grid tile.
    return item->gridObject->hasData();
}

void TGridBase::unuseGridObject(int32_t Aind) {
    TWriteGuard guard(m_writing);
    TGridBaseData* item = getItemData(Aind);
    if (item->canUnload)
        item->gridObject->unload();
}

bool TGridBase::isDefined(int32_t Aind, double Ax, double Ay) const {
    const TGridBaseData* item = getItemData(Aind);
    // Tiles count from their own lower corner: x = 35 in a tile starting at 20 is asked as 15.
    return item->gridObject->isDefined(Ax - item->definition.x.min, Ay - item->definition.y.min);
}

double TGridBase::getHeight(int32_t Aind, double Ax, double Ay) const {
    const TGridBaseData* item = getItemData(Aind);
    return item->gridObject->getHeight(Ax - item->definition.x.min, Ay - item->definition.y.min);
}

TResourceId TGridBase::getRID(const TGridObjectInterface* Agridobject) const {
    const auto found = m_rids.find(Agridobject);
    return found == m_rids.end() ? TResourceId() : found->second;
}

void TGridBase::getDefinition(TIntervals2dInterface& Axx, TIntervals2dInterface& Ayy) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TGridDefinition& d = getItemData(i)->definition;
        Axx.add(d.x.min, d.x.max, 0);
        Ayy.add(d.y.min, d.y.max, 0);
    }
}

bool TGridBase::getMinMax(TBBox2d& bounding) const {
    if (maxind() == 0)
        return false;
    // The first record initialises the box, so whatever the caller left in it does not enter the
    // union.
    getItemData(1)->definition.getMinMax(bounding);
    for (int32_t i = 2; i <= maxind(); ++i) {
        const TGridDefinition& d = getItemData(i)->definition;
        bounding.add(d.getMin(), d.getMax());
    }
    return true;
}

bool TGridBase::getMinMaxZ(TFloat2d& minmax) {
    bool found = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d range{};
        // The load must come first, as the tile is asked for its range only once it has data.
        // Tiles without a range are skipped, and minmax stays untouched when none has one.
        if (!useGridObject(i) || !getItemData(i)->gridObject->getMinMaxZ(range))
            continue;
        if (!found)
            minmax = range;
        else
            minmax.init(std::min(minmax.min, range.min), std::max(minmax.max, range.max));
        found = true;
    }
    return found;
}

void TGridBase::tryFillGaps() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->gridObject->tryFillGaps();
}

bool TGridBase::hasUndefinedHeight() const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->gridObject->hasUndefinedHeight())
            return true;
    return false;
}

bool TGridBase::loadFromFile(const std::string& Afilename) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    if (stream.error() == 0)
        loadFromStream(stream);
    // Asked again after loading, so a damaged table also gives false, though its whole records
    // stay in the table.
    return stream.error() == 0;
}

void TGridBase::loadFromStream(TDataStreamInterface& Astream) {
    TWriteGuard guard(m_writing);
    int32_t version = 0, autoinc = 0, count = 0;
    Astream.readInt(version);
    Astream.readInt(autoinc);
    Astream.readInt(count);
    if (Astream.error() != 0)
        return;
    if (version < 1 || version > GRID_BASE_VERSION) {
        Astream.setError(RESULT_BAD_FORM);
        return;
    }
    // The smallest record: four floats and a length byte per short string.
    const int64_t floatBytes = Astream.version() == STREAM_VERSION_STRM ? 10 : 8;
    const int64_t smallest = 4 * floatBytes + (version >= 2 ? 2 : 1);
    // The product is taken in 64 bits and cannot overflow: 100000000 records of version 2 with
    // 8-byte floats need 34 bytes each, 3.4 billion in all.
    if (count < 0 || count * smallest > Astream.getRemaining()) {
        Astream.setError(RESULT_READ_SHORT);
        return;
    }
    // A stored growth step only steers later additions; it is kept small, as one step of
    // these large records could otherwise ask for gigabytes. Room is made for exactly the
    // stored records.
    setAutoInc(std::min(autoinc, MAX_TABLE_AUTOINC));
    // Existing records count too, since loading appends to them.
    if (maxind() + count > getDimension())
        setDimension(maxind() + count);
    for (int32_t i = 0; i < count; ++i) {
        TGridBaseData item{};
        std::string text;
        item.definition.loadFromStream(Astream);
        Astream.readShortStr(text);
        item.rid.assign(text);
        // Stands in for version 1 records, which carry no class name.
        text = TGridObject::classInfo()->name;
        if (version >= 2)
            Astream.readShortStr(text);
        item.gridObjectType.assign(text);
        // Checked before the tile is created, so a record cut short is neither added nor leaves a
        // tile without an owner.
        if (Astream.error() != 0)
            return;
        // A grid tile whatever class was stored; the stored name stays in the record and is
        // written out again.
        item.gridObject = new TGridObject();
        item.canUnload = true;
        addItem(&item);
        m_rids.emplace(item.gridObject, item.rid.view());
    }
}

void TGridBase::writeToStream(TDataStreamInterface& Astream) const {
    // The current version is written even for a table read from version 1, as each record now has
    // a class name. Fields must keep the order loadFromStream reads them in.
    Astream.writeInt(GRID_BASE_VERSION);
    Astream.writeInt(getAutoInc());
    Astream.writeInt(maxind());
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TGridBaseData* item = getItemData(i);
        item->definition.writeToStream(Astream);
        Astream.writeShortStr(std::string(item->rid.view()));
        Astream.writeShortStr(std::string(item->gridObjectType.view()));
    }
}

} // namespace vx
