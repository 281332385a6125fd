/*
 * Stores a text to GUID map in two forms, as child tags and as a binary stream, and reads both
 * back. Writers walk the entries by 1-based index in sorted order; loaders hand what they read to
 * add(), which decides the place of an entry.
 */
#include "core/UDBSortStringGuidMap.h"

#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_CLASS(TDBSortStringGuidMap, TDBAbstractSortString)

void TDBSortStringGuidMap::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TXMLTag* child = Axmltag.newChild("d");
        child->m_plaintext = getItemData(i)->source;
        child->setParamGuid("data", getItemData(i)->data);
    }
}

void TDBSortStringGuidMap::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid != "d")
            continue;
        const TGUID data = child->getParamGuid("data");
        // An entry saved with the nil GUID is dropped here as well, so it does not survive the way
        // through tags, while the stream loader adds it like the others.
        if (!(data == GUID_NULL))
            add(child->m_plaintext, data);
    }
}

void TDBSortStringGuidMap::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        Astream.writeWideStr(getItemData(i)->source);
        Astream.writeGuid(getItemData(i)->data);
    }
}

void TDBSortStringGuidMap::loadFromStream(TDataStreamInterface& Astream) {
    // The base part has to be read first: it stands before the entries and yields how many follow.
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count; ++i) {
        std::string text;
        TGUID data{};
        // Text before GUID, the order writeToStream uses; swapping the two would misread every
        // following byte.
        Astream.readWideStr(text);
        Astream.readGuid(data);
        // A damaged stream ends the load rather than adding made-up entries.
        if (Astream.error() != 0)
            break;
        add(text, data);
    }
}

} // namespace vx
