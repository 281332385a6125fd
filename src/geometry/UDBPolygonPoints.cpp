/*
 * Keeps points under integer ids, sorted by id, in a plan and a 3-D variant built on the same id
 * counter and the same handling of ids that are not found. Adding a point raises the counter,
 * stores the point under the new value and returns that id, which is what polygons hold on to.
 * Streams and XML bring their own ids, so both ways of loading lift the counter to at least the
 * largest id held. The byte stream carries the points first and the counter last, and reading has
 * to follow the same order.
 */
#include "geometry/UDBPolygonPoints.h"

#include <cmath>

#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBSortPointsAbstract, TDBAbstractSortInt)
VX_REGISTER_ABSTRACT_CLASS(TDBPolygonPoints2dAbstract, TDBSortPointsAbstract)
VX_REGISTER_ABSTRACT_CLASS(TDBPolygonPoints3dAbstract, TDBSortPointsAbstract)
VX_REGISTER_CLASS(TDBPolygonPoints2d, TDBPolygonPoints2dAbstract)
VX_REGISTER_CLASS(TDBPolygonPoints3d, TDBPolygonPoints3dAbstract)

namespace {

// Heights this close to zero are no height at all: the XML leaves them out.
constexpr double ZERO_HEIGHT = 1e-8;

} // namespace

// Numbering starts over with the empty store: the next new point gets id 1 again, so ids kept from
// before must not be used any more. The same holds for clear.
void TDBSortPointsAbstract::reset() {
    TDBAbstractSortInt::reset();
    m_lastid = 0;
}

void TDBSortPointsAbstract::clear() {
    TDBAbstractSortInt::clear();
    m_lastid = 0;
}

TFloat2d* TDBSortPointsAbstract::getPoint2d(int32_t Aid) {
    const int32_t ind = searchIndex(Aid);
    if (checkIndex(ind))
        return getItem2dData(ind);
    // The caller gets a writable pointer and may have changed the scratch point after an earlier
    // miss. Two missing ids share this one point, so it is no place to keep values.
    m_scratch.zero();
    return &m_scratch.f2d;
}

int32_t TDBSortPointsAbstract::getPointFlag(int32_t Aid) const {
    const int32_t ind = searchIndex(Aid);
    return checkIndex(ind) ? getItemFlagData(ind) : 0;
}

void TDBSortPointsAbstract::setPointFlag(int32_t Aid, int32_t Aflag) {
    const int32_t ind = searchIndex(Aid);
    if (checkIndex(ind))
        setItemFlagData(ind, Aflag);
}

// Only the counter: the concrete stores write their points first and then call this.
void TDBSortPointsAbstract::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeInt(m_lastid);
}

void TDBSortPointsAbstract::loadFromStream(TDataStreamInterface& Astream) {
    int32_t lastid = m_lastid;
    Astream.readInt(lastid);
    // Never below an id the store holds, or the next new point would collide with it.
    const int32_t largest = hasData() ? keyAt(maxind()) : 0;
    // With 1 in the stream and points 2, 5 and 9 loaded, the counter becomes 9 and the next new
    // point gets 10. Taking the last key as the largest relies on the sorting, so this has to run
    // after the points are in order.
    m_lastid = std::max(lastid, largest);
}

TFloat3d* TDBPolygonPoints3dAbstract::getPoint3d(int32_t Aid) {
    const int32_t ind = searchIndex(Aid);
    if (checkIndex(ind))
        return getItem3dData(ind);
    m_scratch.zero();
    return &m_scratch;
}

TDBPolygonPoints2d::TDBPolygonPoints2d(int32_t Aautoinc)
    : TDBPolygonPoints2dAbstract(sizeof(TDBPolygonPoints2dData), Aautoinc) {}

int32_t TDBPolygonPoints2d::add(const TFloat2d& Avertex, int32_t Aflag) {
    // Raised before use, so a fresh store hands out 1 first. The index from addItemId is dropped:
    // an index can shift when other points come or go, the id does not.
    ++m_lastid;
    addItemId(m_lastid, Avertex, Aflag);
    return m_lastid;
}

int32_t TDBPolygonPoints2d::addItemId(int32_t Aid, const TFloat2d& Avertex, int32_t Aflag) {
    // The record takes the flag before the vertex, unlike the parameter list and the stream.
    TDBPolygonPoints2dData data{Aid, Aflag, Avertex};
    return addItem(&data);
}

void TDBPolygonPoints2d::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBPolygonPoints2dData* d = getItemData(i);
        Astream.writeInt(d->id);
        Astream.writeFloat(d->vertex);
        Astream.writeInt(d->flag);
    }
    // The qualified name is needed: a plain call would enter this method again instead of writing
    // the counter.
    TDBSortPointsAbstract::writeToStream(Astream);
}

void TDBPolygonPoints2d::loadFromStream(TDataStreamInterface& Astream) {
    // 24 bytes is the smallest stored point: 4 for the id, 16 for two doubles and 4 for the flag.
    const int32_t n = loadCheckedBlockHeader(*this, Astream, 24);
    // Stored in id order: appended as they come.
    setManualsort(true);
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        TDBPolygonPoints2dData d{};
        Astream.readInt(d.id);
        Astream.readFloat(d.vertex);
        Astream.readInt(d.flag);
        // A record cut off in the middle is dropped, so a read error leaves only whole points
        // behind.
        if (Astream.error() == 0)
            addItem(&d);
    }
    setManualsort(false);
    // A damaged block out of order would break every search.
    if (!isSorted())
        sort();
    if (Astream.error() == 0)
        TDBSortPointsAbstract::loadFromStream(Astream);
}

void TDBPolygonPoints2d::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBPolygonPoints2dData* d = getItemData(i);
        TXMLTag* child = Axmltag.newChild("d");
        child->setParamInt("id", d->id);
        child->setParamFloat("x", d->vertex.x);
        child->setParamFloat("y", d->vertex.y);
        if (d->flag != 0)
            child->setParamInt("flag", d->flag);
    }
}

void TDBPolygonPoints2d::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* d = Axmltag.getChildAt(i);
        if (d->m_tagid != "d")
            continue;
        const int32_t id = d->getParamInt("id", 0);
        addItemId(id, makeFloat2d(d->getParamFloat("x", 0.0), d->getParamFloat("y", 0.0)),
                  d->getParamInt("flag", 0));
        // The XML carries no counter, so it is rebuilt from the ids: reading 2, 9 and 5 leaves it
        // at 9.
        m_lastid = std::max(m_lastid, id);
    }
}

// --- TDBPolygonPoints3d ------------------------------------------------------------------------

TDBPolygonPoints3d::TDBPolygonPoints3d(int32_t Aautoinc)
    : TDBPolygonPoints3dAbstract(sizeof(TDBPolygonPoints3dData), Aautoinc) {}

int32_t TDBPolygonPoints3d::add(const TFloat3d& Avertex, int32_t Aflag) {
    ++m_lastid;
    addPointId(m_lastid, Avertex, Aflag);
    return m_lastid;
}

int32_t TDBPolygonPoints3d::addPointId(int32_t Aid, const TFloat3d& Avertex, int32_t Aflag) {
    TDBPolygonPoints3dData data{Aid, Aflag, Avertex};
    return addItem(&data);
}

void TDBPolygonPoints3d::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBPolygonPoints3dData* d = getItemData(i);
        Astream.writeInt(d->id);
        Astream.writeFloat(d->vertex);
        // Has to match the readSkip(2) in loadFromStream; otherwise the flag and what follows it
        // would be read from shifted bytes.
        Astream.writeSkip(2);
        Astream.writeInt(d->flag);
    }
    TDBSortPointsAbstract::writeToStream(Astream);
}

void TDBPolygonPoints3d::loadFromStream(TDataStreamInterface& Astream) {
    // The smallest record a stream can hold: id, three doubles and the flag.
    constexpr int32_t MIN_POINT_BYTES = 4 + 3 * 8 + 4;
    // With 8-byte numbers a point takes exactly these 32 bytes; with 10-byte numbers and the
    // padding it takes 4 + 30 + 2 + 4 = 40. So 32 is a lower bound for both and does not reject a
    // good count.
    const int32_t n = loadCheckedBlockHeader(*this, Astream, MIN_POINT_BYTES);
    setManualsort(true);
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        TDBPolygonPoints3dData d{};
        Astream.readInt(d.id);
        Astream.readFloat(d.vertex);
        Astream.readSkip(2);
        Astream.readInt(d.flag);
        if (Astream.error() == 0)
            addItem(&d);
    }
    setManualsort(false);
    // Points read as 2, 9, 5 are put back in id order here, before the counter takes the last key
    // as the largest id.
    if (!isSorted())
        sort();
    if (Astream.error() == 0)
        TDBSortPointsAbstract::loadFromStream(Astream);
}

void TDBPolygonPoints3d::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBPolygonPoints3dData* d = getItemData(i);
        TXMLTag* child = Axmltag.newChild("d");
        child->setParamInt("id", d->id);
        child->setParamFloat("x", d->vertex.x);
        child->setParamFloat("y", d->vertex.y);
        // Judged by size, not sign: -0.5 is written, while 0.000000005 is left out and comes back
        // as 0 through the default in load.
        if (std::abs(d->vertex.z) > ZERO_HEIGHT)
            child->setParamFloat("z", d->vertex.z);
        if (d->flag != 0)
            child->setParamInt("flag", d->flag);
    }
}

void TDBPolygonPoints3d::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* d = Axmltag.getChildAt(i);
        if (d->m_tagid != "d")
            continue;
        const int32_t id = d->getParamInt("id", 0);
        addPointId(
            id,
            makeFloat3d(d->getParamFloat("x", 0.0), d->getParamFloat("y", 0.0), d->getParamFloat("z", 0.0)),
            d->getParamInt("flag", 0));
        m_lastid = std::max(m_lastid, id);
    }
}

} // namespace vx
