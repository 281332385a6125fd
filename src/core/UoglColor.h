#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

class TDataStreamInterface;
class TXMLTag;

// The colour value of the whole 3-D model: four floats, nominally 0..1. Only the operations
// that say so clamp, and those clamp at 1 only.
//
// Integer colours hold one byte per component. With Areverseorder false red sits in bits
// 16-23 and blue in bits 0-7 (hexadecimal texts written red first); with true red sits in
// bits 0-7 and blue in bits 16-23 (the Windows colour-reference reading). Bits 24-31 carry
// alpha for initw only.
struct ToglColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    void zero(float Aa);
    void white(float Aa);
    // r, g and b pseudo-random in [0, 1).
    void initRandom(float Aa);
    void initf(float Ar, float Ag, float Ab, float Aa, bool Areverseorder);
    // A colour word with alpha in its top byte.
    void initw(uint32_t Acolor, bool Areverseorder);
    void initi(int32_t Acolor, float Aa, bool Areverseorder);
    // Alpha becomes 0.
    void initi(int32_t Acolor, bool Areverseorder);
    // Acolor's r, g, b scaled and clamped; its alpha kept.
    void initc(const ToglColor& Acolor, float Amul);
    // A colour definition text: "r,g,b" or "r;g;b" (0..255), "#RRGGBB", "$RRGGBB", a decimal
    // integer, or "RAL <number>". An unknown RAL number leaves the colour unchanged.
    void inits(const std::string& Adefinition, double Aa, bool Areverseorder);
    void seti(int32_t Acolor, bool Areverseorder);
    // Components truncated to bytes.
    int32_t geti(bool Areverseorder) const;
    // Places three bytes (unmasked) by the layout flag.
    static int32_t makeInteger(int32_t Acolorr, int32_t Acolorg, int32_t Acolorb, bool Areverseorder);
    void setRGB(const ToglColor& Acolor);
    void add(const ToglColor& Acolor);
    void add(const ToglColor& Acolor, float Amul, float AmulColor);
    void add(float Ar, float Ag, float Ab, float Amul, float AmulColor);
    void multiply(float Amul);
    // Scales like multiply but keeps the ratios: a component that would pass 1 sets the
    // scale so that it becomes exactly 1.
    void symmetricmultiply(float Amul);
    void multiplyA(float Amul);
    void swapRB();
    void negation();
    // Negative components count as black.
    bool isBlack(double Atolerance) const;
    bool isWhite(double Atolerance) const;
    bool isColorRGB(const ToglColor& Acolor, double Atolerance) const;
    bool isColorRGBA(const ToglColor& Acolor, double Atolerance) const;
    bool hasAlpha() const;
    // "r<sep>g<sep>b" with the bytes rounded half to even.
    std::string getRGB(char Aseparator) const;
    // "$BBGGRR": blue first, components truncated.
    std::string getHex3() const;
    std::string getCAHex3() const;
    // "r|g|b|a" with at most two decimals; setDefinition reads it back (missing parts 0).
    std::string getDefinition() const;
    void setDefinition(const std::string& Adefinition);
    // Attributes "r", "g", "b", "a"; a missing one, or one beyond the range of a float, takes
    // Adefault's component.
    void load(const TXMLTag& Axmltag, const ToglColor& Adefault);
    // Missing "r", "g", "b" give 0, a missing "a" gives AdefaultAlpha.
    void load(const TXMLTag& Axmltag, float AdefaultAlpha);
    // Integer attributes 0..255 of the CPI exchange format; alpha becomes 0.
    void loadCPI(const TXMLTag& Axmltag);
    // Writes only what differs from black with AdefaultAlpha.
    void save(TXMLTag& Axmltag, float AdefaultAlpha) const;
    // Always writes "r", "g", "b" as rounded bytes, never alpha.
    void saveCPI(TXMLTag& Axmltag, float AdefaultAlpha) const;
    void loadFromStream(TDataStreamInterface& Astream);
    void writeToStream(TDataStreamInterface& Astream) const;
};

// Changes a colour in place.
using ToglMakeColorFunc = std::function<void(ToglColor& Acolor)>;

// The RAL table lives above this library. Its owner installs a look-up that answers the
// integer colour of a RAL number, or false (and reports the miss) when the table lacks it.
// Without one every RAL definition is unknown.
using TRALColorLookup = bool (*)(int32_t Acode, int32_t& Acolor);
void setRALColorLookup(TRALColorLookup Alookup);

} // namespace vx
