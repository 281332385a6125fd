#pragma once

#include <cstdint>

#include "core/ClassRegistry.h"

namespace vx {

struct ToglColor;

// What every raster of the program answers, whether its pixels sit in memory or in tiles
// on disk.
class TBitmapInterface : public TObject {
    VX_CLASS(TBitmapInterface)
public:
    // Bytes of one stored row at Abpp bytes per pixel.
    virtual int32_t getLineSize(int32_t Abpp) const = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // Bytes per pixel (3 or 4).
    virtual int32_t getBpp() const = 0;
    // True when the rows are stored bottom-up.
    virtual bool getFlip() const = 0;
    virtual void setSize(int32_t Awidth, int32_t Aheight) = 0;

    int32_t getLineSize() const { return getLineSize(getBpp()); }
    // The byte of Acolor that starts at bit Ashift.
    static uint8_t getChannel(uint32_t Acolor, int32_t Ashift) {
        return static_cast<uint8_t>(Acolor >> Ashift);
    }
};

// A raster whose pixels are bytes described by three marks. Byte order 1 stores blue,
// green, red (then alpha), byte order 0 red, green, blue (then alpha); with 4 bytes per
// pixel the fourth is alpha (255 opaque); a flipped raster stores its rows bottom-up.
// Setting a mark alone never touches the pixels; setTargetFormat rearranges them.
//
// The pixel operations address the bytes of a pixel by position (0, 1, 2, alpha 3): in
// byte order 1 position 2 is red and 0 blue. A channel argument is a bit shift (0, 8, 16,
// 24) naming the byte at shift / 8. A colour word is a pixel's bytes read as a
// little-endian integer, $AARRGGBB in byte order 1. Except for the two copy operations,
// which count rows from the top, the operations work in stored row order.
class TBitmapAbstract : public TBitmapInterface {
    VX_CLASS(TBitmapAbstract)
public:
    TBitmapAbstract() = default;

    int32_t getLineSize(int32_t Abpp) const override { return Abpp * getWidth(); }
    using TBitmapInterface::getLineSize;
    int32_t getBpp() const override { return m_bpp; }
    bool getFlip() const override { return m_flip; }
    int32_t getByteOrder() const { return m_byteorder; }
    void setBpp(int32_t Abpp) { m_bpp = Abpp; }
    void setByteOrder(int32_t Abyteorder) { m_byteorder = Abyteorder; }
    void setFlip(bool Aflip) { m_flip = Aflip; }

    // No pixels, size 0; the marks stay.
    virtual void reset() = 0;
    // Takes the three marks of another raster of this family (pixels untouched).
    virtual void assign(const TBitmapInterface& Abitmap);
    virtual bool hasData() const = 0;
    // Stored row Aline (no range check).
    virtual uint8_t* getDataLine(int32_t Aline) = 0;
    const uint8_t* getDataLine(int32_t Aline) const {
        return const_cast<TBitmapAbstract*>(this)->getDataLine(Aline);
    }
    // Stored row Aline copied into Abuffer at Abufferbpp bytes per pixel: widening gives a
    // fourth byte of 0, narrowing drops the alpha byte.
    virtual void getDataLine(int32_t Aline, uint8_t* Abuffer, int32_t Abufferbpp) const = 0;

    // Rearranges the pixels into the given byte order and row order and takes those marks.
    void setTargetFormat(int32_t Abyteorder, bool Aflip);
    // Row Aline counted from the top of the picture.
    uint8_t* getDataLineNormalized(int32_t Aline) {
        return getDataLine(m_flip ? getHeight() - 1 - Aline : Aline);
    }
    const uint8_t* getDataLineNormalized(int32_t Aline) const {
        return getDataLine(m_flip ? getHeight() - 1 - Aline : Aline);
    }
    void getDataLineNormalized(int32_t Aline, uint8_t* Abuffer, int32_t Abufferbpp) const {
        getDataLine(m_flip ? getHeight() - 1 - Aline : Aline, Abuffer, Abufferbpp);
    }

    // Pixel operations. Sizes, offsets and bytes per pixel are the caller's to keep within
    // the bitmaps; those reading colour words (both resamples and copies) need 4 bytes per
    // pixel on both sides.

    // Fills the whole destination by cubic interpolation; sources under 4 × 4 pixels, too
    // small for the four-pixel neighbourhood, are sampled by nearest neighbour instead.
    void resample(TBitmapAbstract& Adestination) const;
    // One byte of the cubic curve through P1 and P2 (P0 and P3 shaping it) at Afraction,
    // per byte of the colour words.
    static uint32_t resampleCurve(uint32_t P0, uint32_t P1, uint32_t P2, uint32_t P3, double Afraction);
    // Each destination pixel is the truncated mean of the 4 × 4 source pixels it covers.
    void resample4(TBitmapAbstract& Adestination) const;
    uint32_t getPixel(int32_t Ax, int32_t Ay) const;
    void setPixel(int32_t Ax, int32_t Ay, uint32_t Acolor);
    void clear(uint32_t Acolor);
    void clearChannel(uint8_t Avalue, int32_t Achannel);
    // Only in pixels whose first three bytes read as AcolorKey.
    void clearChannel(uint8_t Avalue, int32_t Achannel, uint32_t AcolorKey);
    // Copies one byte of every pixel into another byte of Adestination's pixels
    // (Adestination has this bitmap's size and bytes per pixel).
    void copyChannel(TBitmapAbstract& Adestination, int32_t AchannelSource,
                     int32_t AchannelDestination) const;
    // Adestination's alpha from a colour key: 0 where red, green and blue each lie within
    // the key's tolerance (plus a tenth of a step), else the key's alpha.
    void calcAlpha(TBitmapAbstract& Adestination, const ToglColor& Aalphakey,
                   const ToglColor& Aalphadelta) const;
    void calcAlpha(TBitmapAbstract& Adestination, int32_t Aalphakeyr, int32_t Aalphakeyg, int32_t Aalphakeyb,
                   int32_t Adelta, uint8_t AalphavalueA, uint8_t AalphavalueB) const;
    void calcAlpha(TBitmapAbstract& Adestination, int32_t Aalphakeyr, int32_t Aalphakeyg, int32_t Aalphakeyb,
                   uint8_t AalphavalueA, uint8_t AalphavalueB) const {
        calcAlpha(Adestination, Aalphakeyr, Aalphakeyg, Aalphakeyb, 0, AalphavalueA, AalphavalueB);
    }
    // Pixels with alpha AalphaKey get the given colour; alpha stays.
    void replace(uint8_t AalphaKey, uint8_t Ared, uint8_t Agreen, uint8_t Ablue);
    // Spreads the colour of every pixel with alpha AalphaKeyB into its neighbours within
    // Asize rows and columns that have alpha AalphaKeyA (their alpha stays), so that
    // filtering at the edge of transparent areas does not pull in foreign colours.
    void calcBorder(uint8_t AalphaKeyA, uint8_t AalphaKeyB, int32_t Asize);
    // Lays the region from (AoffsetX, AoffsetY) onto Adestination at the destination
    // offset, weighted by the source alpha times Astrength; the destination alpha becomes 0.
    void copy(TBitmapAbstract& Adestination, int32_t AdestinationOffsetX, int32_t AdestinationOffsetY,
              double Astrength, int32_t AoffsetX, int32_t AoffsetY) const;
    // Moves the whole bitmap unchanged onto Adestination at the offset (clipped).
    void copy(TBitmapAbstract& Adestination, int32_t AdestinationOffsetX, int32_t AdestinationOffsetY) const;
    // Lays Asource onto this bitmap at the offset, as the weighted copy does.
    void merge(const TBitmapAbstract& Asource, int32_t AsourceOffsetX, int32_t AsourceOffsetY,
               double Astrength) {
        Asource.copy(*this, AsourceOffsetX, AsourceOffsetY, Astrength, 0, 0);
    }
    // Blends Abitmap (this bitmap's size) onto this one by its alpha times
    // AsourceConstantAlpha; the own alpha stays.
    void blend(const TBitmapAbstract& Abitmap, double AsourceConstantAlpha);

protected:
    // Swaps the first and third byte of every pixel when Abyteorder differs from the mark
    // and reverses the rows when Aflip does; the marks stay. Both steps undo themselves,
    // so the same call converts into the marks' format and out of it.
    void convertTo(int32_t Abyteorder, bool Aflip);

    int32_t m_byteorder = 1;
    int32_t m_bpp = 4;
    bool m_flip = false;
};

// Header records of the BMP and TGA files, little-endian and packed.
#pragma pack(push, 1)
struct TBitmapFileHeader {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};
struct TBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
struct TTGAHeader {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t colorMapFirst;
    uint16_t colorMapLength;
    uint8_t colorMapEntrySize;
    uint16_t xOrigin;
    uint16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint8_t pixelDepth;
    uint8_t imageDescriptor;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapFileHeader) == 14 && sizeof(TBitmapInfoHeader) == 40 && sizeof(TTGAHeader) == 18);

void zeroBitmapFileHeader(TBitmapFileHeader& Aheader);
void zeroBitmapInfoHeader(TBitmapInfoHeader& Aheader);
void zeroTGAHeader(TTGAHeader& Aheader);

} // namespace vx
