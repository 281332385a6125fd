#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UBitmapAbstract.h"

namespace vx {

class TDataStreamInterface;

// Pixel memory handed out by a memory bitmap (ownData) or handed to it (assignData).
struct TBitmapBufferFree {
    void operator()(uint8_t* Adata) const;
};
using TBitmapBuffer = std::unique_ptr<uint8_t[], TBitmapBufferFree>;
// Asize bytes of pixel memory, cleared; throws std::bad_alloc when they cannot be had.
TBitmapBuffer allocBitmapBuffer(size_t Asize);

// A raster held in one contiguous block: rows of getLineSize() bytes one after the other.
// The bitmap owns its pixel memory or borrows it from a caller who keeps it alive for the
// bitmap's use. A new bitmap has byte order 1, 4 bytes per pixel, rows top-down and no
// pixels.
class TBitmapMemory : public TBitmapAbstract {
    VX_CLASS(TBitmapMemory)
public:
    TBitmapMemory() = default;
    ~TBitmapMemory() override;
    TBitmapMemory(TBitmapMemory&& Aother) noexcept;
    TBitmapMemory& operator=(TBitmapMemory&& Aother) noexcept;
    // Copies go through assign, which states that the pixels are duplicated.
    TBitmapMemory(const TBitmapMemory&) = delete;
    TBitmapMemory& operator=(const TBitmapMemory&) = delete;

    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    using TBitmapAbstract::getLineSize;
    // Gives the bitmap height × line size bytes of its own pixel memory, keeping the bytes
    // of an owned buffer as far as they reach; new bytes are 0. A zero or negative size
    // leaves no pixels. Throws std::bad_alloc when the memory cannot be had.
    void setSize(int32_t Awidth, int32_t Aheight) override;
    // No pixels and size 0, owning again; the marks stay.
    void reset() override;
    bool hasData() const override { return m_data != nullptr; }
    using TBitmapAbstract::getDataLine;
    uint8_t* getDataLine(int32_t Aline) override {
        return m_data + static_cast<size_t>(Aline) * getLineSize();
    }
    void getDataLine(int32_t Aline, uint8_t* Abuffer, int32_t Abufferbpp) const override;
    // The marks and a copy of the pixels of another memory bitmap; other rasters give
    // their marks only.
    void assign(const TBitmapInterface& Abitmap) override;

    // The pixel rows, height × line size bytes; null without pixels.
    uint8_t* getData() { return m_data; }
    const uint8_t* getData() const { return m_data; }
    // Bytes of pixel memory.
    size_t getDataSize() const { return m_data ? static_cast<size_t>(m_height) * getLineSize() : 0; }
    // Hands the pixel memory to the caller (null for a borrowed or absent buffer, which
    // is only forgotten); the size stays, hasData becomes false.
    TBitmapBuffer ownData();
    // Takes Adata as the pixel memory without copying, owned, or borrowed in the second
    // form, with its size and the source's byte order and row order as marks. The bytes
    // per pixel stay and must match the data.
    void assignData(TBitmapBuffer Adata, int32_t Awidth, int32_t Aheight, int32_t AsourceByteOrder,
                    bool AsourceFlip);
    void assignData(uint8_t* Adata, int32_t Awidth, int32_t Aheight, int32_t AsourceByteOrder,
                    bool AsourceFlip);
    // Copies height × line size bytes from Adata into own memory and rearranges them from
    // the source's byte order and row order into this bitmap's marks, which stay.
    void setDataCopy(const uint8_t* Adata, int32_t Awidth, int32_t Aheight, int32_t AsourceByteOrder,
                     bool AsourceFlip);
    // Copies 3-byte source pixels: as they are into a 3-byte bitmap, with alpha 255 into a
    // 4-byte one, whose source rows are then padded to 4 bytes when Aaligned.
    void setDataCopy24(const uint8_t* Adata, int32_t Awidth, int32_t Aheight, int32_t AsourceByteOrder,
                       bool AsourceFlip, bool Aaligned);
    // Widens 3-byte pixels to 4 with alpha 255, or narrows 4 to 3 dropping alpha; then
    // rearranges from the source format into the marks.
    void convert24To32(int32_t AsourceByteOrder, bool AsourceFlip);
    void convert32To24(int32_t AsourceByteOrder, bool AsourceFlip);

private:
    void changeBpp(int32_t Abpp);
    void release();

    uint8_t* m_data = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_own = true;
    size_t m_size = 0; // bytes of the owned buffer
};

// A memory bitmap that reads and writes one image file format; results are the file
// stream's error codes (0 success, 11 cannot open, 12 cannot create, 13 content not
// accepted, 22 short write).
class TBitmapMemorySave : public TBitmapMemory {
    VX_CLASS(TBitmapMemorySave)
public:
    virtual std::string getDefaultExtension() const = 0;
    virtual int32_t load(const std::string& Afilename, bool Aforce32bit) = 0;
    // Writes with Abpp bytes per pixel, pixels in AtargetByteOrder and rows in
    // AtargetFlip's order, whatever the bitmap's own marks.
    virtual int32_t save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip,
                         int32_t Abpp) = 0;
    int32_t save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip) {
        return save(Afilename, AtargetByteOrder, AtargetFlip, getBpp());
    }

protected:
    // Writes every row in AtargetFlip's order as Abpp bytes per pixel (a fourth byte the
    // bitmap lacks is 0), the first and third byte of each pixel exchanged when
    // AswapRedBlue, each row padded with zeros to AlineSize bytes; stops at the stream's
    // first error.
    void writeRows(TDataStreamInterface& Astream, bool AswapRedBlue, bool AtargetFlip, int32_t Abpp,
                   int64_t AlineSize) const;
};

// Writes the three low bytes of Acolor: bits 16-23 first with AhighFirst, else bits 0-7 first.
void setColorBytes(uint8_t* Abuffer, uint32_t Acolor, bool AhighFirst);

} // namespace vx
