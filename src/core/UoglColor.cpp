/*
 * Holds a colour as four float components, normally 0 to 1, and converts it from and to packed
 * integers, text, XML attributes and streams. Packed input goes through seti and packed output
 * through makeInteger, and both put red in bits 16 to 23 and blue in the lowest byte unless the
 * reverse order is asked for. The arithmetic caps results at 1 but does not lift negative ones to
 * 0. Two things are shared by all colours: the random generator and the RAL lookup, which must be
 * installed before a "RAL" definition can be resolved.
 */
#include "core/UoglColor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"

namespace vx {

namespace {

TRALColorLookup g_ralLookup = nullptr;

// A component that a float cannot hold (or no number at all) keeps Adefault: cast, it would
// be infinite, and an infinite component does not write to a value that reads back.
float componentOf(const TXMLTag& Axmltag, std::string_view Aname, float Adefault) {
    const double value = Axmltag.getParamFloat(Aname, Adefault);
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max()
               ? static_cast<float>(value)
               : Adefault;
}

// The mask lets callers pass a shifted value with higher bits still set; 128 gives about 0.502.
float byteToComponent(int32_t Avalue) {
    return static_cast<float>((Avalue & 0xFF) / 255.0);
}

// Cuts towards zero, where roundByte rounds: 0.5 is 127.5 before conversion and gives 127 here but
// 128 there. geti and getHex3 cut, getRGB and saveCPI round, so their numbers can differ by one.
int32_t truncByte(float Acomponent) {
    return static_cast<int32_t>(std::trunc(static_cast<double>(Acomponent) * 255.0));
}

int32_t roundByte(float Acomponent) {
    // nearbyint follows the default rounding mode: half to even.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(Acomponent) * 255.0));
}

float clampOne(double Avalue) {
    return static_cast<float>(std::min(Avalue, 1.0));
}

// Three numbers 0..255 separated by Asep; true when Aword holds exactly two separators.
bool parseTriple(const std::string& Aword, char Asep, ToglColor& Acolor, bool Areverseorder) {
    // Checked before anything is written, so a failed call leaves Acolor alone and inits can try
    // the next separator.
    if (std::count(Aword.begin(), Aword.end(), Asep) != 2)
        return false;
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = strToFloat(trimView(getToken(Aword, i, Asep))) / 255.0;
    if (Areverseorder)
        std::swap(v[0], v[2]);
    Acolor.r = static_cast<float>(v[0]);
    Acolor.g = static_cast<float>(v[1]);
    Acolor.b = static_cast<float>(v[2]);
    return true;
}

} // namespace

void setRALColorLookup(TRALColorLookup Alookup) {
    g_ralLookup = Alookup;
}

void ToglColor::zero(float Aa) {
    r = g = b = 0;
    a = Aa;
}

void ToglColor::white(float Aa) {
    r = g = b = 1;
    a = Aa;
}

void ToglColor::initRandom(float Aa) {
    // Created once with the default seed, so every program run draws the same sequence.
    static std::minstd_rand generator;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    r = unit(generator);
    g = unit(generator);
    b = unit(generator);
    a = Aa;
}

void ToglColor::initf(float Ar, float Ag, float Ab, float Aa, bool Areverseorder) {
    r = Areverseorder ? Ab : Ar;
    g = Ag;
    b = Areverseorder ? Ar : Ab;
    a = Aa;
}

// The top byte becomes the alpha, in either order: 0x80FF0000 is full red with an alpha of
// 128/255. The reverse order swaps only red and blue.
void ToglColor::initw(uint32_t Acolor, bool Areverseorder) {
    seti(static_cast<int32_t>(Acolor), Areverseorder);
    a = byteToComponent(static_cast<int32_t>(Acolor >> 24));
}

void ToglColor::initi(int32_t Acolor, float Aa, bool Areverseorder) {
    seti(Acolor, Areverseorder);
    a = Aa;
}

void ToglColor::initi(int32_t Acolor, bool Areverseorder) {
    // Without an alpha argument the colour gets alpha 0, not 1.
    initi(Acolor, 0.0f, Areverseorder);
}

void ToglColor::initc(const ToglColor& Acolor, float Amul) {
    r = clampOne(static_cast<double>(Acolor.r) * Amul);
    g = clampOne(static_cast<double>(Acolor.g) * Amul);
    b = clampOne(static_cast<double>(Acolor.b) * Amul);
    a = Acolor.a;
}

// Accepts "RAL" with a number, three numbers joined by "," or ";", or a single packed integer.
// Only the first blank-separated word is examined, so a triple has to be written without blanks.
void ToglColor::inits(const std::string& Adefinition, double Aa, bool Areverseorder) {
    std::string word = getToken(Adefinition, 0, ' ');
    if (word == "RAL") {
        int32_t color = 0;
        if (g_ralLookup && g_ralLookup(strToInt(getToken(Adefinition, 1, ' ')), color))
            initi(color, static_cast<float>(Aa), Areverseorder);
        // Without a lookup, or when it does not know the number, the whole colour stays as it was,
        // alpha included.
        return;
    }
    if (!parseTriple(word, ',', *this, Areverseorder) && !parseTriple(word, ';', *this, Areverseorder)) {
        // "#FF8000" is handed to strToInt as "$FF8000", the other way of marking hexadecimal
        // digits.
        if (!word.empty() && word[0] == '#')
            std::replace(word.begin(), word.end(), '#', '$');
        seti(strToInt(word), Areverseorder);
    }
    a = static_cast<float>(Aa);
}

// Leaves alpha alone. 0xFF8000 gives red 1, green 128/255 and blue 0; in reverse order red is 0
// and blue 1.
void ToglColor::seti(int32_t Acolor, bool Areverseorder) {
    const float low = byteToComponent(Acolor);
    const float high = byteToComponent(Acolor >> 16);
    r = Areverseorder ? low : high;
    g = byteToComponent(Acolor >> 8);
    b = Areverseorder ? high : low;
}

int32_t ToglColor::geti(bool Areverseorder) const {
    return makeInteger(truncByte(r), truncByte(g), truncByte(b), Areverseorder);
}

// For 255, 128, 0 the sum is 0 + 128 * 256 + 255 * 65536 = 0xFF8000; in reverse order it is 255 +
// 32768 = 33023.
int32_t ToglColor::makeInteger(int32_t Acolorr, int32_t Acolorg, int32_t Acolorb, bool Areverseorder) {
    // Unsigned arithmetic: the components are not masked, and a large one must wrap rather
    // than overflow.
    const uint32_t low = static_cast<uint32_t>(Areverseorder ? Acolorr : Acolorb);
    const uint32_t high = static_cast<uint32_t>(Areverseorder ? Acolorb : Acolorr);
    return static_cast<int32_t>(low + static_cast<uint32_t>(Acolorg) * 256u + high * 65536u);
}

void ToglColor::setRGB(const ToglColor& Acolor) {
    r = Acolor.r;
    g = Acolor.g;
    b = Acolor.b;
}

void ToglColor::add(const ToglColor& Acolor) {
    add(Acolor.r, Acolor.g, Acolor.b, 1.0f, 1.0f);
}

void ToglColor::add(const ToglColor& Acolor, float Amul, float AmulColor) {
    add(Acolor.r, Acolor.g, Acolor.b, Amul, AmulColor);
}

// The other overloads end here. The products are added in double and capped once at the end, so
// 0.75 plus 0.5 gives 1. Alpha does not take part.
void ToglColor::add(float Ar, float Ag, float Ab, float Amul, float AmulColor) {
    r = clampOne(static_cast<double>(Amul) * r + static_cast<double>(AmulColor) * Ar);
    g = clampOne(static_cast<double>(Amul) * g + static_cast<double>(AmulColor) * Ag);
    b = clampOne(static_cast<double>(Amul) * b + static_cast<double>(AmulColor) * Ab);
}

// Each component is capped by itself, which can shift the hue: (1, 0.5, 0) times 2 becomes (1, 1,
// 0).
void ToglColor::multiply(float Amul) {
    r = clampOne(static_cast<double>(r) * Amul);
    g = clampOne(static_cast<double>(g) * Amul);
    b = clampOne(static_cast<double>(b) * Amul);
}

// Keeps the ratio of the components by shrinking the factor until the largest one just reaches 1.
// For (1, 0.5, 0) times 2, m is 2 and the factor becomes 2 / 2 = 1, so the colour stays as it is.
void ToglColor::symmetricmultiply(float Amul) {
    const double m = std::max(
        {static_cast<double>(r) * Amul, static_cast<double>(g) * Amul, static_cast<double>(b) * Amul});
    multiply(static_cast<float>(m > 1 ? Amul / m : Amul));
}

void ToglColor::multiplyA(float Amul) {
    a = clampOne(static_cast<double>(a) * Amul);
}

void ToglColor::swapRB() {
    std::swap(r, b);
}

void ToglColor::negation() {
    r = 1 - r;
    g = 1 - g;
    b = 1 - b;
}

// The comparison is strict, so with a tolerance of 0 not even a pure black passes; negative
// components count as black.
bool ToglColor::isBlack(double Atolerance) const {
    return r < Atolerance && g < Atolerance && b < Atolerance;
}

bool ToglColor::isWhite(double Atolerance) const {
    return std::fabs(r - 1.0) < Atolerance && std::fabs(g - 1.0) < Atolerance &&
           std::fabs(b - 1.0) < Atolerance;
}

bool ToglColor::isColorRGB(const ToglColor& Acolor, double Atolerance) const {
    return std::fabs(static_cast<double>(r) - Acolor.r) < Atolerance &&
           std::fabs(static_cast<double>(g) - Acolor.g) < Atolerance &&
           std::fabs(static_cast<double>(b) - Acolor.b) < Atolerance;
}

bool ToglColor::isColorRGBA(const ToglColor& Acolor, double Atolerance) const {
    return isColorRGB(Acolor, Atolerance) && std::fabs(static_cast<double>(a) - Acolor.a) < Atolerance;
}

// True for partial transparency only: both 0 and 1 give false.
bool ToglColor::hasAlpha() const {
    return a > 1e-8 && a < 0.99999999;
}

std::string ToglColor::getRGB(char Aseparator) const {
    return int32ToStr(roundByte(r)) + Aseparator + int32ToStr(roundByte(g)) + Aseparator +
           int32ToStr(roundByte(b));
}

// Uses the reverse order, so red lands in the lowest byte and the digits read blue, green, red.
std::string ToglColor::getHex3() const {
    return intToHex(makeInteger(truncByte(r), truncByte(g), truncByte(b), true), 6);
}

std::string ToglColor::getCAHex3() const {
    return "CA " + getHex3();
}

// Two decimals are kept, so a colour read back with setDefinition may differ slightly from the one
// written.
std::string ToglColor::getDefinition() const {
    return floatToStr(r, 2) + "|" + floatToStr(g, 2) + "|" + floatToStr(b, 2) + "|" + floatToStr(a, 2);
}

void ToglColor::setDefinition(const std::string& Adefinition) {
    std::string rest = Adefinition;
    float* components[] = {&r, &g, &b, &a};
    // Each call cuts the first part off rest, so the order of the pointers must match the order
    // written by getDefinition.
    for (float* component : components)
        *component = static_cast<float>(strToFloat(cutTokenTrim(rest, '|')));
}

void ToglColor::load(const TXMLTag& Axmltag, const ToglColor& Adefault) {
    r = componentOf(Axmltag, "r", Adefault.r);
    g = componentOf(Axmltag, "g", Adefault.g);
    b = componentOf(Axmltag, "b", Adefault.b);
    a = componentOf(Axmltag, "a", Adefault.a);
}

void ToglColor::load(const TXMLTag& Axmltag, float AdefaultAlpha) {
    load(Axmltag, ToglColor{0, 0, 0, AdefaultAlpha});
}

// Here the attributes are whole numbers up to 255 rather than fractions, and alpha is set to 0
// without being read.
void ToglColor::loadCPI(const TXMLTag& Axmltag) {
    r = static_cast<float>(Axmltag.getParamInt("r", 0) / 255.0);
    g = static_cast<float>(Axmltag.getParamInt("g", 0) / 255.0);
    b = static_cast<float>(Axmltag.getParamInt("b", 0) / 255.0);
    a = 0;
}

// Components of practically 0 are left out, which load makes up for with its default of 0. Alpha
// is left out when it equals AdefaultAlpha, so load has to be given the same default to restore
// it.
void ToglColor::save(TXMLTag& Axmltag, float AdefaultAlpha) const {
    const std::pair<const char*, float> components[] = {{"r", r}, {"g", g}, {"b", b}};
    for (const auto& [name, value] : components) {
        if (std::fabs(static_cast<double>(value)) > 1e-8)
            Axmltag.setParamFloat(name, value);
    }
    if (std::fabs(static_cast<double>(a) - AdefaultAlpha) > 1e-8)
        Axmltag.setParamFloat("a", a);
}

void ToglColor::saveCPI(TXMLTag& Axmltag, float) const {
    Axmltag.setParamInt("r", roundByte(r));
    Axmltag.setParamInt("g", roundByte(g));
    Axmltag.setParamInt("b", roundByte(b));
}

// Must read in the order writeToStream uses: red, green, blue, alpha.
void ToglColor::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readSingle(r);
    Astream.readSingle(g);
    Astream.readSingle(b);
    Astream.readSingle(a);
}

void ToglColor::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeSingle(r);
    Astream.writeSingle(g);
    Astream.writeSingle(b);
    Astream.writeSingle(a);
}

} // namespace vx
