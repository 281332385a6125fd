/*
 * Stores the sector cut settings as child elements of their holder's XML element and reads them
 * back, and supplies the comparison and defaults the settings need. A readStoredXML or
 * writeStoredXML overload is picked by the type inside TStoredField; it finds or creates the child
 * named by the field, then works on that child alone. Cell and texture sizes share one pair of
 * templates, the cut is handled attribute by attribute, and the combination goes entirely through
 * its fields list. That list serves both directions, so a name or fallback changed there affects
 * reading and writing alike.
 */
#include "project/UvxPMSectorProperties.h"

namespace vx {

// With typ 0, leftover counts are ignored: scntx 3 equals scntx 7, while with typ 1 they differ.
// Sizes are compared exactly, without EPS.
bool TvxPMSectorBaseGridProperty::operator==(const TvxPMSectorBaseGridProperty& Aother) const {
    if (typ != Aother.typ || cutToPics != Aother.cutToPics)
        return false;
    if (typ == 1)
        return scntx == Aother.scntx && scnty == Aother.scnty;
    if (typ == 2)
        return ssizex == Aother.ssizex && ssizey == Aother.ssizey;
    return true;
}

void TvxPMCombProperty::setDefault() {
    // Adds up to 2 + 4 + 8 + 16 = 30. The count bit stays off, so old count limits can remain in
    // the record without applying.
    constraints =
        COMB_CONSTRAINT_SIZE | COMB_CONSTRAINT_TEXTURE | COMB_CONSTRAINT_SAMECELLS | COMB_CONSTRAINT_SAMETEX;
    constrsizex = 4000.0;
    constrsizey = 4000.0;
    constrtexx = 4096;
    constrtexy = 4096;
    geoaction = 3;
    texaction = 3;
    // The clamp bit is not set, so a texmax left over from before has no effect.
    texmode = COMB_TEXMODE_LARGESTPOWER2;
}

namespace {

// A cell or texture size setting as the element Aname of Axmltag.
template <class P>
void readSizeSetting(const TXMLTag& Axmltag, const char* Aname, P& value) {
    if (const TXMLTag* element = Axmltag.findChild(Aname)) {
        // The braced list names only typ, so both sizes fall back to 0 and no pair from before the
        // load survives: type 2 gives {2, 0, 0}.
        value = {element->getParamInt("type", 0)};
        if (value.typ == 1)
            readFieldsXML(value, *element);
    }
}

template <class P>
void writeSizeSetting(TXMLTag& Axmltag, const char* Aname, const P& Avalue) {
    // The typ is stored for every kind. A pair held under another typ does not survive saving and
    // loading: {3, 5, 5} comes back as {3, 0, 0}.
    TXMLTag& element = *Axmltag.newChild(Aname);
    element.setParamInt("type", Avalue.typ);
    if (Avalue.typ == 1)
        writeFieldsXML(Avalue, element);
}

} // namespace

template <class V>
void TvxPMCellProperty::fields(V& Av) {
    Av(&TvxPMCellProperty::setX, TStoredField<double>{.xml = "setx"});
    Av(&TvxPMCellProperty::setY, TStoredField<double>{.xml = "sety"});
}

template <class V>
void TvxPMTexProperty::fields(V& Av) {
    Av(&TvxPMTexProperty::setX, TStoredField<int32_t>{.xml = "setx"});
    Av(&TvxPMTexProperty::setY, TStoredField<int32_t>{.xml = "sety"});
}

// A count limit of 1 is what a missing "constraints" reads as; every other setting is left out
// at 0 (earlier versions left out values below 0 too, which read as 0 all the same).
template <class V>
void TvxPMCombProperty::fields(V& Av) {
    using C = TvxPMCombProperty;
    // A constraints value of 0 therefore has to be written; left out, it would return as 1 and
    // switch the count limit on.
    Av(&C::constraints, TStoredField<int32_t>{.xml = "constraints", .fallback = 1, .xmlOmitsFallback = true});
    Av(&C::constrcntx, TStoredField<int32_t>{.xml = "cntx", .xmlOmitsFallback = true});
    Av(&C::constrcnty, TStoredField<int32_t>{.xml = "cnty", .xmlOmitsFallback = true});
    Av(&C::constrsizex, TStoredField<double>{.xml = "sizex", .xmlOmitsFallback = true});
    Av(&C::constrsizey, TStoredField<double>{.xml = "sizey", .xmlOmitsFallback = true});
    Av(&C::constrtexx, TStoredField<int32_t>{.xml = "texx", .xmlOmitsFallback = true});
    Av(&C::constrtexy, TStoredField<int32_t>{.xml = "texy", .xmlOmitsFallback = true});
    Av(&C::geoaction, TStoredField<int32_t>{.xml = "geoaction", .xmlOmitsFallback = true});
    Av(&C::texaction, TStoredField<int32_t>{.xml = "texaction", .xmlOmitsFallback = true});
    Av(&C::texmode, TStoredField<int32_t>{.xml = "texmode", .xmlOmitsFallback = true});
    Av(&C::texmax, TStoredField<int32_t>{.xml = "texmax", .xmlOmitsFallback = true});
}

void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMCellProperty>& Afield,
                   TvxPMCellProperty& value) {
    readSizeSetting(Axmltag, Afield.xml, value);
}

void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMCellProperty>& Afield,
                    const TvxPMCellProperty& Avalue) {
    writeSizeSetting(Axmltag, Afield.xml, Avalue);
}

void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMTexProperty>& Afield,
                   TvxPMTexProperty& value) {
    readSizeSetting(Axmltag, Afield.xml, value);
}

void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMTexProperty>& Afield,
                    const TvxPMTexProperty& Avalue) {
    writeSizeSetting(Axmltag, Afield.xml, Avalue);
}

void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMSectorBaseGridProperty>& Afield,
                   TvxPMSectorBaseGridProperty& value) {
    if (const TXMLTag* sector = Axmltag.findChild(Afield.xml)) {
        value.typ = sector->getParamInt("type", 0);
        // Either spelling turns the option on; flags has to be exactly 1. Only cuttopics is
        // written back.
        value.cutToPics = sector->getParamInt("flags", 0) == 1 || sector->getParamBool("cuttopics", false);
        value.scntx = sector->getParamInt("cntx", 0);
        value.scnty = sector->getParamInt("cnty", 0);
        value.ssizex = sector->getParamFloat("sizex", 0.0);
        value.ssizey = sector->getParamFloat("sizey", 0.0);
    }
}

void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMSectorBaseGridProperty>& Afield,
                    const TvxPMSectorBaseGridProperty& Avalue) {
    TXMLTag& sector = *Axmltag.newChild(Afield.xml);
    sector.setParamInt("type", Avalue.typ);
    sector.setParamBool("cuttopics", Avalue.cutToPics);
    // With typ 0 neither pair is stored, so counts and sizes kept in memory read back as 0.
    if (Avalue.typ == 1) {
        sector.setParamInt("cntx", Avalue.scntx);
        sector.setParamInt("cnty", Avalue.scnty);
    } else if (Avalue.typ == 2) {
        sector.setParamFloat("sizex", Avalue.ssizex);
        sector.setParamFloat("sizey", Avalue.ssizey);
    }
}

void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMCombProperty>& Afield,
                   TvxPMCombProperty& value) {
    // There is no typ to branch on here: once the element exists, attributes omitted by the writer
    // take their fallbacks, replacing what value held.
    if (const TXMLTag* comb = Axmltag.findChild(Afield.xml))
        readFieldsXML(value, *comb);
}

void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMCombProperty>& Afield,
                    const TvxPMCombProperty& Avalue) {
    writeFieldsXML(Avalue, *Axmltag.newChild(Afield.xml));
}

} // namespace vx
