/*
 * Changes pixels in place or writes them into a second bitmap, reaching the memory row by row
 * through getDataLine or getDataLineNormalized. The stored byte order, flip flag and bytes per
 * pixel describe those rows, and setTargetFormat keeps the first two in step with the data.
 * Resampling and the offset copies step 4 bytes per pixel, while most other routines step by the
 * bitmap's own pixel size. Colour matching and replacement read bytes as blue, green, red, alpha
 * without consulting the stored order, so pixels must already be laid out that way. Sizes and
 * coordinates are mostly the caller's duty.
 */
#include "core/UBitmapAbstract.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/UoglColor.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TBitmapInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TBitmapAbstract, TBitmapInterface)

namespace {

// Copying bytes instead of casting the pointer keeps this valid for any alignment; it is also how
// the word loops avoid aliasing trouble.
uint32_t readWord(const uint8_t* Apixel) {
    uint32_t word;
    std::memcpy(&word, Apixel, 4);
    return word;
}

void writeWord(uint8_t* Apixel, uint32_t Aword) {
    std::memcpy(Apixel, &Aword, 4);
}

// The low Abpp bytes of a pixel as a word, upper bytes 0.
uint32_t readPixel(const uint8_t* Apixel, int32_t Abpp) {
    // Starting from 0 leaves the bytes that are not copied at 0, and the clamp keeps the copy
    // within the 4 bytes of the word.
    uint32_t word = 0;
    std::memcpy(&word, Apixel, static_cast<size_t>(std::clamp(Abpp, 0, 4)));
    return word;
}

uint8_t roundByte(double Avalue) {
    const double rounded = std::nearbyint(Avalue); // halves to even
    // Limits are tested before the cast, since converting an out-of-range double to a byte is
    // undefined. 2.5 becomes 2, 3.5 becomes 4, and 300 becomes 255.
    return rounded >= 255 ? 255 : rounded <= 0 ? 0 : static_cast<uint8_t>(rounded);
}

} // namespace

// Takes over the format description only, no pixels. If the other bitmap is not a TBitmapAbstract
// the cast gives null and nothing changes.
void TBitmapAbstract::assign(const TBitmapInterface& Abitmap) {
    if (const auto* other = dynamic_cast<const TBitmapAbstract*>(&Abitmap)) {
        m_byteorder = other->m_byteorder;
        m_bpp = other->m_bpp;
        m_flip = other->m_flip;
    }
}

void TBitmapAbstract::setTargetFormat(int32_t Abyteorder, bool Aflip) {
    // Must run before the members are set: it compares the wanted format with the current one and
    // would find nothing to do otherwise.
    convertTo(Abyteorder, Aflip);
    m_byteorder = Abyteorder;
    m_flip = Aflip;
}

// Rearranges the pixels but does not record the result, so a second direct call with the same
// arguments would swap everything back. Any difference in byte order means exchanging bytes 0 and
// 2, which needs at least 3 bytes per pixel.
void TBitmapAbstract::convertTo(int32_t Abyteorder, bool Aflip) {
    if (!hasData())
        return;
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    if (Abyteorder != m_byteorder && m_bpp >= 3)
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* line = getDataLine(y);
            if (m_bpp == 4)
                for (int32_t x = 0; x < width; ++x) { // whole words: the compiler vectorises this
                    const uint32_t pixel = readWord(line + 4 * x);
                    // Bytes 1 and 3 stay, bytes 0 and 2 trade places: 0x44332211 becomes
                    // 0x44112233.
                    writeWord(line + 4 * x,
                              (pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16));
                }
            else
                for (int32_t x = 0; x < width; ++x)
                    std::swap(line[x * m_bpp], line[x * m_bpp + 2]);
        }
    if (Aflip != m_flip && height > 1) {
        const size_t size = static_cast<size_t>(getLineSize());
        std::vector<uint8_t> spare(size);
        // Rows are exchanged in pairs from the outside in through one spare line. With 5 rows, 0
        // and 4 swap, then 1 and 3, and row 2 stays where it is.
        for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::memcpy(spare.data(), getDataLine(top), size);
            std::memcpy(getDataLine(top), getDataLine(bottom), size);
            std::memcpy(getDataLine(bottom), spare.data(), size);
        }
    }
}

// Interpolates between P1 and P2 for each 8-bit channel on its own, with P0 and P3 only bending
// the curve. Fraction 0 returns P1 and fraction 1 returns P2.
uint32_t TBitmapAbstract::resampleCurve(uint32_t P0, uint32_t P1, uint32_t P2, uint32_t P3,
                                        double Afraction) {
    const double t = Afraction;
    const double s = 1 - t;
    uint32_t result = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const double p0 = getChannel(P0, shift);
        const double p1 = getChannel(P1, shift);
        const double p2 = getChannel(P2, shift);
        const double p3 = getChannel(P3, shift);
        const double b1 = p1 + (p2 - p0) / 4;
        const double b2 = p2 + (p3 - p1) / 4;
        // Repeated linear mixing of neighbouring points (de Casteljau) evaluates the cubic: four
        // points become three, then two, then one.
        const double a = s * p1 + t * b1;
        const double b = s * b1 + t * b2;
        const double c = s * b2 + t * p2;
        const double d = s * a + t * b;
        const double e = s * b + t * c;
        // The curve can leave the byte range near steep steps, so roundByte clamps it. Widening to
        // unsigned before the shift keeps a channel at bit 24 from overflowing a signed int.
        result |= uint32_t{roundByte(s * d + t * e)} << shift;
    }
    return result;
}

// Scales this bitmap to the destination's size. Both must have 4 bytes per pixel, and an empty
// side on either leaves the destination untouched.
void TBitmapAbstract::resample(TBitmapAbstract& Adestination) const {
    const int32_t sw = getWidth();
    const int32_t sh = getHeight();
    const int32_t dw = Adestination.getWidth();
    const int32_t dh = Adestination.getHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // The curve needs four pixels in each direction, so smaller sources use the nearest lower
    // pixel instead. With 3 source rows and 6 target rows, row 5 reads 5 * 3 / 6 = 2. The 64-bit
    // product avoids overflow.
    if (sw < 4 || sh < 4) {
        for (int32_t r = 0; r < dh; ++r) {
            const uint8_t* source = getDataLine(static_cast<int32_t>(int64_t{r} * sh / dh));
            uint8_t* target = Adestination.getDataLine(r);
            for (int32_t c = 0; c < dw; ++c)
                std::memcpy(target + 4 * c, source + 4 * (int64_t{c} * sw / dw), 4);
        }
        return;
    }
    std::vector<int32_t> columns(static_cast<size_t>(dw));
    std::vector<double> fractions(static_cast<size_t>(dw));
    for (int32_t c = 0; c < dw; ++c) {
        // Positions start at 1 and stay below sw - 2, so the four columns from one before to two
        // after are always within the row. For sw = 4 and dw = 4 they are 1, 1.25, 1.5 and 1.75,
        // all reading columns 0 to 3. They are the same for each row, hence computed once.
        const double x = 1 + static_cast<double>(c) * (sw - 3) / dw;
        columns[c] = static_cast<int32_t>(std::floor(x));
        fractions[c] = x - columns[c];
    }
    for (int32_t r = 0; r < dh; ++r) {
        const double y = 1 + static_cast<double>(r) * (sh - 3) / dh;
        const auto j = static_cast<int32_t>(std::floor(y));
        const double fy = y - j;
        const uint8_t* rows[4] = {getDataLine(j - 1), getDataLine(j), getDataLine(j + 1), getDataLine(j + 2)};
        uint8_t* target = Adestination.getDataLine(r);
        for (int32_t c = 0; c < dw; ++c) {
            const size_t at = 4 * static_cast<size_t>(columns[c] - 1);
            uint32_t h[4];
            // Four horizontal curves, one per source row, give the points for a single vertical
            // curve. The intermediate results are already rounded to bytes.
            for (int32_t k = 0; k < 4; ++k)
                h[k] = resampleCurve(readWord(rows[k] + at), readWord(rows[k] + at + 4),
                                     readWord(rows[k] + at + 8), readWord(rows[k] + at + 12), fractions[c]);
            writeWord(target + 4 * c, resampleCurve(h[0], h[1], h[2], h[3], fy));
        }
    }
}

// Shrinks by four, averaging a 4 by 4 block for each target pixel. The loops follow the
// destination's size only, so the source must be at least four times as wide and high, with 4
// bytes per pixel in both.
void TBitmapAbstract::resample4(TBitmapAbstract& Adestination) const {
    const int32_t dw = Adestination.getWidth();
    for (int32_t r = 0; r < Adestination.getHeight(); ++r) {
        uint8_t* target = Adestination.getDataLine(r);
        for (int32_t c = 0; c < dw; ++c) {
            uint32_t sums[4] = {};
            for (int32_t k = 0; k < 4; ++k) {
                const uint8_t* source = getDataLine(4 * r + k) + 16 * static_cast<size_t>(c);
                // 16 bytes are four neighbouring pixels, and the low two bits of i pick the
                // channel.
                for (int32_t i = 0; i < 16; ++i)
                    sums[i & 3] += source[i];
            }
            for (int32_t b = 0; b < 4; ++b)
                target[4 * c + b] = static_cast<uint8_t>(sums[b] / 16);
        }
    }
}

// Coordinates are not checked and must lie inside the bitmap. For fewer than 4 bytes per pixel the
// unused bytes of the result are 0.
uint32_t TBitmapAbstract::getPixel(int32_t Ax, int32_t Ay) const {
    return readPixel(getDataLine(Ay) + static_cast<size_t>(Ax) * m_bpp, m_bpp);
}

void TBitmapAbstract::setPixel(int32_t Ax, int32_t Ay, uint32_t Acolor) {
    // Copies just the bytes a pixel has, so a neighbour is not touched; m_bpp must not exceed the
    // 4 bytes of Acolor.
    std::memcpy(getDataLine(Ay) + static_cast<size_t>(Ax) * m_bpp, &Acolor, static_cast<size_t>(m_bpp));
}

void TBitmapAbstract::clear(uint32_t Acolor) {
    for (int32_t y = 0; y < getHeight(); ++y)
        for (int32_t x = 0; x < getWidth(); ++x)
            setPixel(x, y, Acolor);
}

void TBitmapAbstract::clearChannel(uint8_t Avalue, int32_t Achannel) {
    // Channels are given as bit offsets, so 16 means byte 2. The offset must lie within the pixel,
    // as a larger one would address the next pixel.
    const int32_t at = Achannel / 8;
    for (int32_t y = 0; y < getHeight(); ++y) {
        uint8_t* line = getDataLine(y);
        for (int32_t x = 0; x < getWidth(); ++x)
            line[x * m_bpp + at] = Avalue;
    }
}

// Only the first three bytes are compared, so alpha does not affect the match, and the key's top
// byte must be 0 or nothing matches. Each pixel is tested before its own byte is written.
void TBitmapAbstract::clearChannel(uint8_t Avalue, int32_t Achannel, uint32_t AcolorKey) {
    const int32_t at = Achannel / 8;
    for (int32_t y = 0; y < getHeight(); ++y) {
        uint8_t* line = getDataLine(y);
        for (int32_t x = 0; x < getWidth(); ++x)
            if (readPixel(line + x * m_bpp, 3) == AcolorKey)
                line[x * m_bpp + at] = Avalue;
    }
}

// Uses this bitmap's pixel size for both sides, so the destination must have the same one and be
// at least as large.
void TBitmapAbstract::copyChannel(TBitmapAbstract& Adestination, int32_t AchannelSource,
                                  int32_t AchannelDestination) const {
    const int32_t from = AchannelSource / 8;
    const int32_t to = AchannelDestination / 8;
    for (int32_t y = 0; y < getHeight(); ++y) {
        const uint8_t* source = getDataLine(y);
        uint8_t* target = Adestination.getDataLine(y);
        for (int32_t x = 0; x < getWidth(); ++x)
            target[x * m_bpp + to] = source[x * m_bpp + from];
    }
}

namespace {

// Sets the alpha byte of every pixel of Adestination to AmatchAlpha where Amatch accepts the
// source pixel's bytes, else to AotherAlpha.
template <class Match>
void alphaWhere(const TBitmapAbstract& Asource, TBitmapAbstract& Adestination, Match Amatch,
                uint8_t AmatchAlpha, uint8_t AotherAlpha) {
    // Separate strides let a 3-byte source set the alpha of a 4-byte destination. Byte 3 is the
    // only one written, so the destination needs 4 bytes per pixel and keeps its colours.
    const int32_t sbpp = Asource.getBpp();
    const int32_t dbpp = Adestination.getBpp();
    for (int32_t y = 0; y < Asource.getHeight(); ++y) {
        const uint8_t* source = Asource.getDataLine(y);
        uint8_t* target = Adestination.getDataLine(y);
        for (int32_t x = 0; x < Asource.getWidth(); ++x)
            target[x * dbpp + 3] = Amatch(source + x * sbpp) ? AmatchAlpha : AotherAlpha;
    }
}

} // namespace

void TBitmapAbstract::calcAlpha(TBitmapAbstract& Adestination, const ToglColor& Aalphakey,
                                const ToglColor& Aalphadelta) const {
    // A tenth of one byte step absorbs rounding in the divisions: with a delta of 0 a key of 128 /
    // 255 still matches byte 128, while 127 and 129 stay out.
    constexpr double TENTH_STEP = 0.1 / 255;
    // The fraction is cut off, so a key alpha of 0.5 gives 127. Matching pixels become 0 and the
    // others get this value.
    const auto opaque = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(Aalphakey.a * 255), 0, 255));
    const auto match = [&](const uint8_t* Apixel) {
        return std::abs(Apixel[2] / 255.0 - Aalphakey.r) <= Aalphadelta.r + TENTH_STEP &&
               std::abs(Apixel[1] / 255.0 - Aalphakey.g) <= Aalphadelta.g + TENTH_STEP &&
               std::abs(Apixel[0] / 255.0 - Aalphakey.b) <= Aalphadelta.b + TENTH_STEP;
    };
    alphaWhere(*this, Adestination, match, 0, opaque);
}

void TBitmapAbstract::calcAlpha(TBitmapAbstract& Adestination, int32_t Aalphakeyr, int32_t Aalphakeyg,
                                int32_t Aalphakeyb, int32_t Adelta, uint8_t AalphavalueA,
                                uint8_t AalphavalueB) const {
    // The bounds are inclusive and all three channels must fit: key 100 with delta 5 accepts 95 to
    // 105. Bytes are promoted to int, so the differences can be negative without wrapping.
    const auto match = [&](const uint8_t* Apixel) {
        return std::abs(Apixel[2] - Aalphakeyr) <= Adelta && std::abs(Apixel[1] - Aalphakeyg) <= Adelta &&
               std::abs(Apixel[0] - Aalphakeyb) <= Adelta;
    };
    alphaWhere(*this, Adestination, match, AalphavalueA, AalphavalueB);
}

// Recolours pixels by their alpha and leaves that alpha as it was; needs 4 bytes per pixel.
void TBitmapAbstract::replace(uint8_t AalphaKey, uint8_t Ared, uint8_t Agreen, uint8_t Ablue) {
    for (int32_t y = 0; y < getHeight(); ++y) {
        uint8_t* line = getDataLine(y);
        for (int32_t x = 0; x < getWidth(); ++x) {
            uint8_t* pixel = line + x * m_bpp;
            if (pixel[3] == AalphaKey) {
                pixel[0] = Ablue;
                pixel[1] = Agreen;
                pixel[2] = Ared;
            }
        }
    }
}

// Spreads the colour of pixels with alpha AalphaKeyB onto those with alpha AalphaKeyA in a square
// around them; a size of 1 reaches up to 8 neighbours. Alpha is not changed, so with different
// keys a recoloured pixel does not spread further. Where squares overlap, the source scanned last
// wins.
void TBitmapAbstract::calcBorder(uint8_t AalphaKeyA, uint8_t AalphaKeyB, int32_t Asize) {
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = getDataLine(y) + x * m_bpp;
            if (pixel[3] != AalphaKeyB)
                continue;
            const uint8_t colour[3] = {pixel[0], pixel[1], pixel[2]};
            // Clipping to the bitmap lets border pixels use the same loop with a smaller square.
            for (int32_t ny = std::max(y - Asize, 0); ny <= std::min(y + Asize, height - 1); ++ny) {
                uint8_t* line = getDataLine(ny);
                for (int32_t nx = std::max(x - Asize, 0); nx <= std::min(x + Asize, width - 1); ++nx) {
                    uint8_t* neighbour = line + nx * m_bpp;
                    if ((nx != x || ny != y) && neighbour[3] == AalphaKeyA)
                        std::memcpy(neighbour, colour, 3);
                }
            }
        }
}

void TBitmapAbstract::copy(TBitmapAbstract& Adestination, int32_t AdestinationOffsetX,
                           int32_t AdestinationOffsetY, double Astrength, int32_t AoffsetX,
                           int32_t AoffsetY) const {
    // The copied area is cut to what remains in both bitmaps beyond their offsets: 100 wide from
    // offset 80 leaves 20 columns. A negative result just skips the loops; negative offsets are
    // not handled.
    const int32_t rows = std::min(getHeight() - AoffsetY, Adestination.getHeight() - AdestinationOffsetY);
    const int32_t columns = std::min(getWidth() - AoffsetX, Adestination.getWidth() - AdestinationOffsetX);
    for (int32_t k = 0; k < rows; ++k) {
        const uint8_t* source = getDataLineNormalized(AoffsetY + k) + 4 * static_cast<size_t>(AoffsetX);
        uint8_t* target = Adestination.getDataLineNormalized(AdestinationOffsetY + k) +
                          4 * static_cast<size_t>(AdestinationOffsetX);
        for (int32_t i = 0; i < columns; ++i) {
            const uint8_t* s = source + 4 * i;
            uint8_t* d = target + 4 * i;
            // Source alpha times strength is the source's weight: alpha 255 at strength 0.5 mixes
            // 200 over 100 to 150. The destination's alpha ends up 0 whatever it was.
            const double x = s[3] / 255.0 * Astrength;
            for (int32_t b = 0; b < 3; ++b)
                d[b] = roundByte((1 - x) * d[b] + x * s[b]);
            d[3] = 0;
        }
    }
}

void TBitmapAbstract::copy(TBitmapAbstract& Adestination, int32_t AdestinationOffsetX,
                           int32_t AdestinationOffsetY) const {
    const int32_t rows = std::min(getHeight(), Adestination.getHeight() - AdestinationOffsetY);
    const int32_t columns = std::min(getWidth(), Adestination.getWidth() - AdestinationOffsetX);
    // A negative count would turn into a huge size in the cast below, so this has to come before
    // the memcpy.
    if (columns <= 0)
        return;
    for (int32_t k = 0; k < rows; ++k)
        std::memcpy(Adestination.getDataLineNormalized(AdestinationOffsetY + k) +
                        4 * static_cast<size_t>(AdestinationOffsetX),
                    getDataLineNormalized(k), static_cast<size_t>(columns) * m_bpp);
}

// Loops over this bitmap's size, so Abitmap must cover it. The target's own alpha, if it has one,
// is neither used nor changed.
void TBitmapAbstract::blend(const TBitmapAbstract& Abitmap, double AsourceConstantAlpha) {
    const int32_t sbpp = Abitmap.getBpp();
    for (int32_t y = 0; y < getHeight(); ++y) {
        const uint8_t* source = Abitmap.getDataLine(y);
        uint8_t* target = getDataLine(y);
        for (int32_t x = 0; x < getWidth(); ++x) {
            const uint8_t* s = source + x * sbpp;
            uint8_t* d = target + x * m_bpp;
            // A source without 4 bytes per pixel gets weight 0, which leaves the target as it was.
            const double f = AsourceConstantAlpha * (sbpp == 4 ? s[3] : 0) / 255.0;
            for (int32_t b = 0; b < 3; ++b)
                d[b] = roundByte(s[b] * f + d[b] * (1 - f));
        }
    }
}

// Clearing the raw bytes sets all fields to 0, padding included, and relies on the header being a
// plain structure; the two functions below work the same way.
void zeroBitmapFileHeader(TBitmapFileHeader& Aheader) {
    std::memset(&Aheader, 0, sizeof Aheader);
}
void zeroBitmapInfoHeader(TBitmapInfoHeader& Aheader) {
    std::memset(&Aheader, 0, sizeof Aheader);
}
void zeroTGAHeader(TTGAHeader& Aheader) {
    std::memset(&Aheader, 0, sizeof Aheader);
}

} // namespace vx
