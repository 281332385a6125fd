#pragma once

// Rasters too large for memory, assembled tile by tile in their image file: pixel rows go
// straight to their final place in the file, and the header follows when the bitmap is
// closed. One kind per format: uncompressed BMP, TIFF and Targa.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UBitmapAbstract.h"

namespace vx {

class TDataStreamFile;
class TDataStreamInterface;

// Pixels are handed in blue first (B, G, R and, with 4 bytes per pixel, a fourth byte);
// row 0 is the top row as viewers show the picture, whichever order the file stores. Every
// write is clipped to the image, so nothing lands in other rows or in the file's header
// or directory.
//
// The file is written beside the target and takes its name on close only when the header
// was written and no write failed; until then an earlier file of that name stays as it
// was. Failures are never raised: the stream keeps the first error code (12 the file
// cannot be created, 21 a short read, 22 a short write, 30 a size or byte count the
// format cannot state), which getStream tells while filling and close returns.
class TTiledBitmapAbstract : public TBitmapInterface {
    VX_CLASS(TTiledBitmapAbstract)
public:
    ~TTiledBitmapAbstract() override;
    TTiledBitmapAbstract(const TTiledBitmapAbstract&) = delete;
    TTiledBitmapAbstract& operator=(const TTiledBitmapAbstract&) = delete;

    // Width × bytes per pixel (the BMP kind pads it).
    int32_t getLineSize(int32_t Abpp) const override;
    using TBitmapInterface::getLineSize;
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    int32_t getBpp() const override { return m_bpp; }
    bool getFlip() const override { return m_flip; }
    // Settle these before writing any pixel: the header is laid out from them. Values the
    // header has no room for are refused with 30 and the earlier setting stays.
    void setSize(int32_t Awidth, int32_t Aheight) override;
    void setBpp(int32_t Abpp);
    void setFlip(bool Aflip) { m_flip = Aflip; }
    TDataStreamInterface* getStream() const;

    // The file position of byte Aoffset of image row Aline.
    virtual int64_t getFilePosition(int32_t Aline, int64_t Aoffset) const;
    // Asize raw bytes at the stream's position.
    virtual void writeData(int32_t Asize, const uint8_t* Abuffer);
    virtual void readData(int32_t Asize, uint8_t* Abuffer);
    // One pixel at the stream's position.
    virtual void writePixel(uint8_t Ared, uint8_t Agreen, uint8_t Ablue);
    virtual void readPixel(uint8_t& Ared, uint8_t& Agreen, uint8_t& Ablue);
    virtual std::string getDefaultExtension() const = 0;

    // Asize bytes from byte Aoffset of row Aline, as far as they lie in the image (the
    // buffer's first byte belongs at Aoffset); bytes read outside it stay as they were.
    void writeLineData(int32_t Aline, const uint8_t* Abuffer, int64_t Aoffset, int32_t Asize);
    void readLineData(int32_t Aline, uint8_t* Abuffer, int64_t Aoffset, int32_t Asize);
    void setPixel(int32_t Ax, int32_t Ay, uint8_t Ared, uint8_t Agreen, uint8_t Ablue);

    // Copies Asource's pixel bytes as stored (top row first, widened with a fourth byte of
    // 0 or narrowed to this bitmap's bytes per pixel) into the rectangle from (Aleft,
    // Atop) to the inclusive corner (Aright, Abottom); a smaller source fills only its own
    // size. Without a corner it is the image's bottom-right pixel.
    void merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop, int32_t Aright, int32_t Abottom);
    void merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop);
    // The same, blending: source alpha × Astrength weights the source against the stored
    // colour (a source of 3 bytes per pixel counts as opaque); a fourth stored byte stays.
    void merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop, int32_t Aright, int32_t Abottom,
               double Astrength);
    void merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop, double Astrength);
    // The inclusive rectangle in Acolor ($RRGGBB; a fourth byte takes bits 24 to 31).
    void fill(int32_t Aminx, int32_t Aminy, int32_t Amaxx, int32_t Amaxy, uint32_t Acolor);
    // Row Ay from column Axa to Axe, or column Ax from row Aya to Aye, ends included in
    // either order.
    void drawLineY(int32_t Ay, int32_t Axa, int32_t Axe, uint32_t Acolor);
    void drawLineX(int32_t Ax, int32_t Aya, int32_t Aye, uint32_t Acolor);

    static void getColors(uint32_t Acolor, uint8_t& Ared, uint8_t& Agreen, uint8_t& Ablue);
    static uint32_t makeColor(uint8_t Ared, uint8_t Agreen, uint8_t Ablue);

    // Writes the header (the rows never written read as zero bytes) and closes the file,
    // which then replaces the target unless an error was kept. The error code (0 when the
    // file is in place); later calls give it again. Freeing the bitmap closes it too.
    int32_t close();

protected:
    // Opens a new file beside Afilename for reading and writing, with the pixel rows from
    // file position Aoffset; 3 bytes per pixel, flip false, size 0 × 0.
    TTiledBitmapAbstract(const std::string& Afilename, int32_t Aoffset);
    // Whether the kind's header can state this size and byte count.
    virtual bool canState(int64_t Awidth, int64_t Aheight, int32_t Abpp) const = 0;
    // Writes the kind's header (and directory) from the current settings.
    virtual void writeHeader() = 0;

    std::unique_ptr<TDataStreamFile> m_stream;
    int32_t m_offset;
    bool m_flip = false;
    int32_t m_bpp = 3;
    int32_t m_width = 0;
    int32_t m_height = 0;

private:
    // Where a merge lands: the source's top-left part that fits the rectangle (its columns,
    // and its bytes at the own bytes per pixel from byte Aoffset of a row) and the source
    // lines [first, end) that fall into the image.
    struct TMergeArea {
        int32_t columns = 0;
        int32_t bytes = 0;
        int64_t offset = 0;
        int32_t first = 0;
        int32_t end = 0;
    };
    TMergeArea getMergeArea(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop, int32_t Aright,
                            int32_t Abottom) const;
    // The byte range [Aoffset, Aoffset + Asize) of row Aline cut to the image: the first
    // byte's place in the row and the buffer, and the count; false when nothing is left.
    bool clipLine(int32_t Aline, int64_t& Aoffset, int32_t& Askip, int32_t& Asize) const;
    // Row Aat (Arow) or column Aat from Aa to Ae.
    void drawLine(int32_t Aat, int32_t Aa, int32_t Ae, uint32_t Acolor, bool Arow);
    // One row of pixels in Acolor at the own bytes per pixel.
    std::vector<uint8_t> colorRow(int32_t Acount, uint32_t Acolor) const;

    int32_t m_closeResult = -1; // -1 while open
};

// Windows bitmap: rows bottom first, 3-byte rows padded to whole 4-byte words (the padding
// is never written; the file is made as long as its header says).
class TTiledBitmapBMP final : public TTiledBitmapAbstract {
    VX_CLASS(TTiledBitmapBMP)
public:
    explicit TTiledBitmapBMP(const std::string& Afilename);
    ~TTiledBitmapBMP() override;
    int32_t getLineSize(int32_t Abpp) const override;
    using TTiledBitmapAbstract::getLineSize;
    // Always bottom first; setFlip has no effect.
    bool getFlip() const override { return true; }
    static std::string getExtension() { return ".bmp"; }
    std::string getDefaultExtension() const override { return getExtension(); }

protected:
    bool canState(int64_t Awidth, int64_t Aheight, int32_t Abpp) const override;
    void writeHeader() override;
};

// Uncompressed TIFF, R, G, B in one strip. Unflipped images keep the bottom row first and
// say so with Orientation 4; flipped ones are stored top down (Orientation 1).
class TTiledBitmapTIF final : public TTiledBitmapAbstract {
    VX_CLASS(TTiledBitmapTIF)
public:
    explicit TTiledBitmapTIF(const std::string& Afilename);
    ~TTiledBitmapTIF() override;
    int64_t getFilePosition(int32_t Aline, int64_t Aoffset) const override;
    // Red and blue swapped on the way in and out.
    void writeData(int32_t Asize, const uint8_t* Abuffer) override;
    void readData(int32_t Asize, uint8_t* Abuffer) override;
    void writePixel(uint8_t Ared, uint8_t Agreen, uint8_t Ablue) override;
    void readPixel(uint8_t& Ared, uint8_t& Agreen, uint8_t& Ablue) override;
    static std::string getExtension() { return ".tif"; }
    std::string getDefaultExtension() const override { return getExtension(); }

protected:
    bool canState(int64_t Awidth, int64_t Aheight, int32_t Abpp) const override;
    void writeHeader() override;

private:
    std::vector<uint8_t> m_buffer; // the last outgoing bytes, converted
};

// Uncompressed true-colour Targa: rows top first while flip is false, bottom first while
// it is true.
class TTiledBitmapTGA final : public TTiledBitmapAbstract {
    VX_CLASS(TTiledBitmapTGA)
public:
    explicit TTiledBitmapTGA(const std::string& Afilename);
    ~TTiledBitmapTGA() override;
    static std::string getExtension() { return ".tga"; }
    std::string getDefaultExtension() const override { return getExtension(); }

protected:
    bool canState(int64_t Awidth, int64_t Aheight, int32_t Abpp) const override;
    void writeHeader() override;
};

// The TIFF layout both TIFF writers share: an 8-byte header, one strip of 8-bit R, G, B
// samples, then the directory of fourteen entries and its value arrays.
inline constexpr int32_t TIF_PIXEL_OFFSET = 8;
// Whether the 16-bit sides and the 32-bit offsets of that layout can state the size.
bool canStateTIF(int64_t Awidth, int64_t Aheight);
// The header that points at the directory behind the pixels.
void writeTIFHeader(TDataStreamInterface& Astream, int32_t Awidth, int32_t Aheight);
// The directory and its arrays at the stream's position (just behind the pixels); orientation
// 1 when the top row is stored first, else 4.
void writeTIFDirectory(TDataStreamInterface& Astream, int32_t Awidth, int32_t Aheight, bool AtopFirst);

} // namespace vx
