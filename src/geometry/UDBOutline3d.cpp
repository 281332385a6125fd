/*
 * Stores outline points with height and flag as fixed records, derives the mean point and the
 * height at a position, and carries the points to and from streams and XML. Writer and reader both
 * ask the stream for its version to agree on the padding, and both put the base attributes behind
 * the points.
 */
#include "geometry/UDBOutline3d.h"

#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_CLASS(TDBOutline3d, TDBOutline3dAbstract)

TDBOutline3d::TDBOutline3d(int32_t Aautoinc) : TDBOutline3dAbstract(sizeof(TDBOutline3dData), Aautoinc) {}

void TDBOutline3d::add(const TFloat3d& Avertex, int32_t Aflag) {
    const TDBOutline3dData data{Avertex, Aflag, 0};
    addItem(&data);
}

void TDBOutline3d::insert(int32_t Aind, const TFloat3d& Avertex, int32_t Aflag) {
    const TDBOutline3dData data{Avertex, Aflag, 0};
    addItemAt(Aind, &data);
}

TFloat3d TDBOutline3d::getTie3d() const {
    TFloat3d tie{};
    for (int32_t i = 1; i <= count(); ++i) {
        const TFloat3d& p = getItemData(i)->vertex;
        tie.x += p.x;
        tie.y += p.y;
        tie.z += p.z;
    }
    // Without this check an empty outline would divide zero by zero and return NaN instead of the
    // zero point.
    if (count() > 0)
        tie = makeFloat3d(tie.x / count(), tie.y / count(), tie.z / count());
    return tie;
}

double TDBOutline3d::getHeight(double Au) const {
    TFloat3d v;
    getVertex(Au, v);
    return v.z;
}

void TDBOutline3d::writeToStream(TDataStreamInterface& Astream) const {
    // In this version two extra bytes stand between z and the flag, so a point takes 24 + 2 + 4 =
    // 30 bytes instead of 28.
    const bool padded = Astream.version() == STREAM_VERSION_STRM;
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= count(); ++i) {
        const TDBOutline3dData* d = getItemData(i);
        Astream.writeFloat(d->vertex);
        if (padded)
            Astream.writeSkip(2);
        Astream.writeInt(d->flag);
    }
    TDBOutlineAbstract::writeToStream(Astream);
}

void TDBOutline3d::loadFromStream(TDataStreamInterface& Astream) {
    const bool padded = Astream.version() == STREAM_VERSION_STRM;
    // Three 8-byte floats and a 4-byte flag make 28, the smaller of the two forms, so the bound
    // holds for padded streams too.
    const int32_t n = loadCheckedBlockHeader(*this, Astream, 28);
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        TFloat3d p{};
        int32_t flag = 0;
        Astream.readFloat(p);
        if (padded)
            Astream.readSkip(2);
        Astream.readInt(flag);
        // A point cut off in the middle is dropped, and the points before it stay.
        if (Astream.error() == 0)
            add(p, flag);
    }
    if (Astream.error() == 0)
        TDBOutlineAbstract::loadFromStream(Astream);
}

void TDBOutline3d::save(TXMLTag& Axmltag) const {
    TDBOutlineAbstract::save(Axmltag);
    for (int32_t i = 1; i <= count(); ++i) {
        const TFloat3d& p = getItemData(i)->vertex;
        TXMLTag* d = Axmltag.newChild("d");
        d->setParamFloat("x", p.x);
        d->setParamFloat("y", p.y);
        d->setParamFloat("z", p.z);
    }
}

void TDBOutline3d::load(const TXMLTag& Axmltag) {
    TDBOutlineAbstract::load(Axmltag);
    checkIncDimension(Axmltag.getChildCount());
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* d = Axmltag.getChildAt(i);
        // Missing coordinates become 0; flags are not in the XML, so each point starts with 0.
        if (d->m_tagid == "d")
            add(d->getParamFloat("x", 0.0), d->getParamFloat("y", 0.0), d->getParamFloat("z", 0.0), 0);
    }
}

} // namespace vx
