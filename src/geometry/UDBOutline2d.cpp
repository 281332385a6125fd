/*
 * Stores plan points with their flags as fixed records and carries them to and from streams and
 * XML. In a stream the block header comes first, then the points, then the base attributes, and
 * the reader depends on that order. Points read from a stream go through the virtual add, so a
 * derived class can follow them.
 */
#include "geometry/UDBOutline2d.h"

#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_CLASS(TDBOutline2d, TDBOutline2dAbstract)

TDBOutline2d::TDBOutline2d(int32_t Aautoinc) : TDBOutline2dAbstract(sizeof(TDBOutline2dData), Aautoinc) {}

void TDBOutline2d::add(const TFloat2d& Avertex, int32_t Aflag) {
    const TDBOutline2dData data{Avertex, Aflag, 0};
    addItem(&data);
}

void TDBOutline2d::insert(int32_t Aind, const TFloat2d& Avertex, int32_t Aflag) {
    const TDBOutline2dData data{Avertex, Aflag, 0};
    addItemAt(Aind, &data);
}

void TDBOutline2d::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= count(); ++i) {
        const TDBOutline2dData* d = getItemData(i);
        Astream.writeFloat(d->vertex.x);
        Astream.writeFloat(d->vertex.y);
        Astream.writeInt(d->flag);
    }
    TDBOutlineAbstract::writeToStream(Astream);
}

void TDBOutline2d::loadFromStream(TDataStreamInterface& Astream) {
    // The smallest stored point: two 8-byte floats and the flag.
    const int32_t n = loadCheckedBlockHeader(*this, Astream, 20);
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        TFloat2d p{};
        int32_t flag = 0;
        Astream.readFloat(p.x);
        Astream.readFloat(p.y);
        Astream.readInt(flag);
        // Only a point whose three fields were all read is added, so a cut stream leaves no
        // half-filled record.
        if (Astream.error() == 0)
            add(p, flag);
    }
    if (Astream.error() == 0)
        TDBOutlineAbstract::loadFromStream(Astream);
}

void TDBOutline2d::save(TXMLTag& Axmltag) const {
    TDBOutlineAbstract::save(Axmltag);
    for (int32_t i = 1; i <= count(); ++i) {
        TXMLTag* d = Axmltag.newChild("d");
        d->setParamFloat("x", getItemData(i)->vertex.x);
        d->setParamFloat("y", getItemData(i)->vertex.y);
    }
}

void TDBOutline2d::load(const TXMLTag& Axmltag) {
    TDBOutlineAbstract::load(Axmltag);
    // Counts every child, so this is an upper bound when tags other than "d" are present.
    checkIncDimension(Axmltag.getChildCount());
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* d = Axmltag.getChildAt(i);
        // A missing coordinate reads as 0, and the flag is 0 because save does not write it.
        if (d->m_tagid == "d")
            add(d->getParamFloat("x", 0.0), d->getParamFloat("y", 0.0), 0);
    }
}

} // namespace vx
