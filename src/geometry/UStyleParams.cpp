/*
 * Holds the drawing settings of lines, borders and areas as plain records and carries them to and
 * from XML attributes, binary streams and text keys. The stroke record does the work for lines and
 * borders, which add an attribute prefix, a key letter and their own answer for negative styles.
 * The fill record follows the same pattern with a distance in place of the back colour. Setters
 * and loaders raise m_defined, but comparing, saving and key building ignore it, so a caller who
 * cares must test the flag itself.
 */
#include "geometry/UStyleParams.h"

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"

namespace vx {

namespace {

// The first stream version that stores a border's back colour ("`TRM").
constexpr uint32_t STREAM_VERSION_BORDER_BACK = 0x4D525460;

// DXF line types of the line and border styles; styles 5 and 6 map crosswise.
int32_t dxfLineType(int32_t Astyle) {
    // Styles 2 to 4 move down by one, 5 stays 5, 6 gives 4 and 7 gives 6. Negative numbers also
    // end in the default, so a caller that wants another answer for them must test first.
    switch (Astyle) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 5;
    case 6:
        return 4;
    case 7:
        return 6;
    default:
        return 0;
    }
}

// Six is the least number of digits, not a limit: 0x12 gives $000012, while 0xABCDEF1 keeps all
// seven.
std::string colorText(int32_t Acolor) {
    return intToHex(Acolor, 6);
}

// The five values in field order, shared by the three records' text keys and streams.
struct TFive {
    // Points into the caller's record, so readFive fills the fields in place.
    int32_t* v[5];
};

void readFive(TDataStreamInterface& Astream, const TFive& Afields) {
    for (int32_t* field : Afields.v)
        Astream.readInt(*field);
}

// A sixth value would not compile, but a shorter list would be filled up with zeros unnoticed.
void writeFive(TDataStreamInterface& Astream, const int32_t (&Avalues)[5]) {
    for (const int32_t value : Avalues)
        Astream.writeInt(value);
}

} // namespace

// --- lines and borders ------------------------------------------------------------------------

bool TStyleStrokeParams::isEqual(const TStyleStrokeParams& Aparams) const {
    return m_style == Aparams.m_style && m_color == Aparams.m_color && m_colorback == Aparams.m_colorback &&
           m_width == Aparams.m_width && m_transparency == Aparams.m_transparency;
}

// Every setter marks the record as defined, even when the value equals the one already held.
void TStyleStrokeParams::setStyle(int32_t Avalue) {
    m_style = Avalue;
    m_defined = true;
}
void TStyleStrokeParams::setColor(int32_t Avalue) {
    m_color = Avalue;
    m_defined = true;
}
void TStyleStrokeParams::setColorback(int32_t Avalue) {
    m_colorback = Avalue;
    m_defined = true;
}
void TStyleStrokeParams::setWidth(int32_t Avalue) {
    m_width = Avalue;
    m_defined = true;
}
void TStyleStrokeParams::setTransparency(int32_t Avalue) {
    m_transparency = Avalue;
    m_defined = true;
}

int32_t TStyleStrokeParams::getColor() const {
    // Negative styles count as set, so they give m_color too.
    return m_style != 0 ? m_color : m_colorback;
}

// Built from the same five values that isEqual compares, so equal records of one kind get the same
// key; Akind keeps a line apart from a border with the same values.
std::string TStyleStrokeParams::source(const char* Akind) const {
    return std::string(Akind) + "|" + intToStr(m_style) + "|" + colorText(m_color) + "|" +
           colorText(m_colorback) + "|" + intToStr(m_width) + "|" + intToStr(m_transparency);
}

void TStyleStrokeParams::loadAttributes(const TXMLTag& Axmltag, const std::string& Aprefix) {
    // A missing attribute reads as 0 and replaces the old value, so nothing of the earlier state
    // survives a load.
    m_style = Axmltag.getParamInt(Aprefix + "style", 0);
    m_color = Axmltag.getParamInt(Aprefix + "color", 0);
    m_colorback = Axmltag.getParamInt(Aprefix + "backcolor", 0);
    m_width = Axmltag.getParamInt(Aprefix + "width", 0);
    m_transparency = Axmltag.getParamInt(Aprefix + "transparency", 0);
    m_defined = true;
}

void TStyleStrokeParams::saveAttributes(TXMLTag& Axmltag, const std::string& Aprefix) const {
    // m_defined is not written, so an undefined record comes back from load as a defined one with
    // the same values.
    Axmltag.setParamInt(Aprefix + "style", m_style);
    Axmltag.setParamInt(Aprefix + "color", m_color);
    Axmltag.setParamInt(Aprefix + "backcolor", m_colorback);
    Axmltag.setParamInt(Aprefix + "width", m_width);
    Axmltag.setParamInt(Aprefix + "transparency", m_transparency);
}

void TStyleStrokeParams::loadFromStream(TDataStreamInterface& Astream) {
    readFive(Astream, {{&m_style, &m_color, &m_colorback, &m_width, &m_transparency}});
    m_defined = true;
}

// Borders are written by this method too, so the order here must match both readFive above and the
// border's own loader.
void TStyleStrokeParams::writeToStream(TDataStreamInterface& Astream) const {
    writeFive(Astream, {m_style, m_color, m_colorback, m_width, m_transparency});
}

void TStyleLineParams::setDefault() {
    m_defined = true;
    m_style = m_color = m_colorback = m_width = m_transparency = -1;
}

void TStyleLineParams::assign(const TStyleLineParams& Asource) {
    *this = Asource;
    // The copy above also brings the source's flag, so this must come after it: a copy of an
    // undefined record counts as defined.
    m_defined = true;
}

int32_t TStyleLineParams::getDXFLineStyle() const {
    return m_style < 0 ? -1 : dxfLineType(m_style);
}

bool TStyleBorderParams::isBorderMesh() const {
    return m_style != 0 && m_style != 8;
}

double TStyleBorderParams::getWidth() const {
    // Converted before squaring, so a large width cannot overflow an integer. Width 0 gives 0.25
    // and width 3 gives (9 + 1) / 4 = 2.5.
    const double w = m_width;
    return (w * w + 1.0) * 0.25;
}

int32_t TStyleBorderParams::getDXFLineStyle() const {
    return m_style < 0 ? 0 : dxfLineType(m_style);
}

// Hides the base method without being virtual: a call through a TStyleStrokeParams reference skips
// the version test and reads five values.
void TStyleBorderParams::loadFromStream(TDataStreamInterface& Astream) {
    // Older streams hold only four values. Reading 1, 2, 4, 5 as five would take the width 4 for
    // the back colour and run on into the data that follows.
    if (Astream.version() < STREAM_VERSION_BORDER_BACK) {
        Astream.readInt(m_style);
        Astream.readInt(m_color);
        m_colorback = 0xFFFFFF;
        Astream.readInt(m_width);
        Astream.readInt(m_transparency);
    } else {
        TStyleStrokeParams::loadFromStream(Astream);
    }
    m_defined = true;
}

// --- fill ---------------------------------------------------------------------------------------

bool TStyleFillParams::isEqual(const TStyleFillParams& Aparams) const {
    // With m_defined left out, an untouched record equals one whose fields were all set to 0.
    return m_style == Aparams.m_style && m_color == Aparams.m_color && m_width == Aparams.m_width &&
           m_distance == Aparams.m_distance && m_transparency == Aparams.m_transparency;
}

void TStyleFillParams::setStyle(int32_t Avalue) {
    m_style = Avalue;
    m_defined = true;
}
void TStyleFillParams::setColor(int32_t Avalue) {
    m_color = Avalue;
    m_defined = true;
}
void TStyleFillParams::setWidth(int32_t Avalue) {
    m_width = Avalue;
    m_defined = true;
}
void TStyleFillParams::setDistance(int32_t Avalue) {
    m_distance = Avalue;
    m_defined = true;
}
void TStyleFillParams::setTransparency(int32_t Avalue) {
    m_transparency = Avalue;
    m_defined = true;
}

int32_t TStyleFillParams::getDXFFillStyle() const {
    // Unlike the line types this is a plain shift, so style 5 gives 4 and style 6 gives 5.
    return m_style >= 2 && m_style <= 9 ? m_style - 1 : 0;
}

std::string TStyleFillParams::getSource() const {
    return "F|" + intToStr(m_style) + "|" + colorText(m_color) + "|" + intToStr(m_width) + "|" +
           intToStr(m_distance) + "|" + intToStr(m_transparency);
}

void TStyleFillParams::load(const TXMLTag& Axmltag) {
    m_style = Axmltag.getParamInt("fillstyle", 0);
    m_color = Axmltag.getParamInt("fillcolor", 0);
    m_width = Axmltag.getParamInt("fillwidth", 0);
    m_distance = Axmltag.getParamInt("filldistance", 0);
    m_transparency = Axmltag.getParamInt("filltransparency", 0);
    m_defined = true;
}

void TStyleFillParams::save(TXMLTag& Axmltag) const {
    // The names start with "fill", so a line, a border and a fill can share one tag without
    // overwriting each other.
    Axmltag.setParamInt("fillstyle", m_style);
    Axmltag.setParamInt("fillcolor", m_color);
    Axmltag.setParamInt("fillwidth", m_width);
    Axmltag.setParamInt("filldistance", m_distance);
    Axmltag.setParamInt("filltransparency", m_transparency);
}

void TStyleFillParams::loadFromStream(TDataStreamInterface& Astream) {
    // The distance stands before the transparency here, in writeToStream and in the text key; the
    // stream carries no names, so reader and writer must change together.
    readFive(Astream, {{&m_style, &m_color, &m_width, &m_distance, &m_transparency}});
    m_defined = true;
}

void TStyleFillParams::writeToStream(TDataStreamInterface& Astream) const {
    writeFive(Astream, {m_style, m_color, m_width, m_distance, m_transparency});
}

} // namespace vx
