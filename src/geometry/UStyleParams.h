#pragma once

#include <cstdint>
#include <string>

namespace vx {

class TDataStreamInterface;
class TXMLTag;

// What lines and borders share: a style number, a colour, a back colour (drawn where the
// style is 0), a width and a transparency. Plain value record; m_defined tells whether
// anything was set.
struct TStyleStrokeParams {
    bool m_defined = false;
    int32_t m_style = 0;
    int32_t m_color = 0;
    int32_t m_colorback = 0;
    int32_t m_width = 0;
    int32_t m_transparency = 0;

    // The five values (not m_defined).
    bool isEqual(const TStyleStrokeParams& Aparams) const;
    void setStyle(int32_t Avalue);
    void setColor(int32_t Avalue);
    void setColorback(int32_t Avalue);
    void setWidth(int32_t Avalue);
    void setTransparency(int32_t Avalue);
    // The colour when a style is set, else the back colour.
    int32_t getColor() const;
    // The five values in field order.
    void loadFromStream(TDataStreamInterface& Astream);
    void writeToStream(TDataStreamInterface& Astream) const;

protected:
    // "<Akind>|style|$colour|$back|width|transparency".
    std::string source(const char* Akind) const;
    // The five attributes named Aprefix + "style", "color", "backcolor", "width", "transparency".
    void loadAttributes(const TXMLTag& Axmltag, const std::string& Aprefix);
    void saveAttributes(TXMLTag& Axmltag, const std::string& Aprefix) const;
};

// How a line is drawn.
struct TStyleLineParams : TStyleStrokeParams {
    void init() { *this = TStyleLineParams{}; }
    // Defined, every value -1.
    void setDefault();
    void assign(const TStyleLineParams& Asource);
    // DXF line type; -1 for a negative style.
    int32_t getDXFLineStyle() const;
    std::string getSource() const { return source("L"); }
    void load(const TXMLTag& Axmltag) { loadAttributes(Axmltag, "line"); }
    void save(TXMLTag& Axmltag) const { saveAttributes(Axmltag, "line"); }
};

// How the border of an area is drawn.
struct TStyleBorderParams : TStyleStrokeParams {
    void init() { *this = TStyleBorderParams{}; }
    // Drawn at all: any style but 0 and 8.
    bool isBorderMesh() const;
    // The drawing width (width^2 + 1) / 4.
    double getWidth() const;
    // DXF line type; 0 for a negative style.
    int32_t getDXFLineStyle() const;
    std::string getSource() const { return source("B"); }
    void load(const TXMLTag& Axmltag) { loadAttributes(Axmltag, "border"); }
    void save(TXMLTag& Axmltag) const { saveAttributes(Axmltag, "border"); }
    // Streams older than the back colour give white for it.
    void loadFromStream(TDataStreamInterface& Astream);
};

// How an area is filled.
struct TStyleFillParams {
    bool m_defined = false;
    int32_t m_style = 0;
    int32_t m_color = 0;
    int32_t m_width = 0;
    int32_t m_distance = 0;
    int32_t m_transparency = 0;

    void init() { *this = TStyleFillParams{}; }
    bool isEqual(const TStyleFillParams& Aparams) const;
    void setStyle(int32_t Avalue);
    void setColor(int32_t Avalue);
    void setWidth(int32_t Avalue);
    void setDistance(int32_t Avalue);
    void setTransparency(int32_t Avalue);
    // DXF hatch pattern: styles 2 to 9 give 1 to 8, others 0.
    int32_t getDXFFillStyle() const;
    // "F|style|$colour|width|distance|transparency".
    std::string getSource() const;
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;
    void loadFromStream(TDataStreamInterface& Astream);
    void writeToStream(TDataStreamInterface& Astream) const;
};

} // namespace vx
