#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/UBitmapMemory.h"
#include "core/UFileUtils.h"

namespace vx {

class TDataStreamInterface;

// The file and information headers before the pixel rows of the BMP files written here.
inline constexpr int32_t BMP_HEADER_SIZE = sizeof(TBitmapFileHeader) + sizeof(TBitmapInfoHeader);
// Bytes of a stored row: 3-byte rows are padded to whole 4-byte words.
int64_t bmpLineSize(int64_t Awidth, int32_t Abpp);
// Writes both headers of an uncompressed file of that size at the stream's position, rows
// stored bottom first.
void writeBMPHeaders(TDataStreamInterface& Astream, int32_t Awidth, int32_t Aheight, int32_t Abpp);

// Uncompressed 24- and 32-bit Windows BMP files. The buffer keeps 3-byte rows padded to
// whole 4-byte words, exactly as the file stores them, so a file's pixel block loads in
// one read.
class TBitmapBMP : public TBitmapMemorySave {
    VX_CLASS(TBitmapBMP)
public:
    int32_t getLineSize(int32_t Abpp) const override;
    using TBitmapMemorySave::getLineSize;
    static std::string getExtension() { return ".bmp"; }
    std::string getDefaultExtension() const override { return getExtension(); }
    // 0 loaded, 11 cannot open, 13 not an uncompressed 24- or 32-bit BMP with all its
    // pixels present (or too large to hold), the bitmap then empty unless the file was
    // shorter than its headers. Rows stay bottom-up as in the file (flip mark set); the
    // pixels come in this bitmap's byte order; with Aforce32bit 24-bit files get 4 bytes
    // per pixel with alpha 255.
    int32_t load(const std::string& Afilename, bool Aforce32bit) override;
    using TBitmapMemorySave::save;
    int32_t save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip,
                 int32_t Abpp) override;
};

// What the headers of an uncompressed BMP file say about its pixels.
struct TBitmapBMPLayout {
    bool bitFields = false; // channels cut out of each pixel by the file's masks
    int32_t width = 0;
    int32_t height = 0;     // rows, positive whichever way up they are stored
    bool topDown = false;   // the top row first (a negative height in the file)
    int32_t bitCount = 0;   // 1, 4 or 8 with a palette; 16, 24 or 32
    uint32_t masks[4] = {}; // red, green, blue, alpha; without an alpha mask all is opaque
    int64_t offset = 0;     // of the first stored row
    int64_t lineSize = 0;   // of a stored row, padded to whole 4-byte words
};

// Reads the pixels of a BMP file a window at a time, straight from the file on every
// call, so that a large picture is never held whole. Besides the 40-byte info header it
// knows the longer ones current tools write, which add masks and colour-space fields (52,
// 56, 108 and 124 bytes); rows stored either way up; 1-, 4- and 8-bit pixels indexing a
// palette; 24-bit pixels; 16- and 32-bit pixels, plain or cut by any contiguous masks, alpha
// included. Run-length data and the OS/2 headers it refuses.
class TBitmapBMPRows {
public:
    TBitmapBMPRows() = default;
    TBitmapBMPRows(const TBitmapBMPRows&) = delete;
    TBitmapBMPRows& operator=(const TBitmapBMPRows&) = delete;
    ~TBitmapBMPRows();
    // Opens the file and checks its headers and that every row is present; false, with no
    // file kept open, for anything else.
    bool open(const std::string& Afilename);
    const TBitmapBMPLayout& layout() const { return m_layout; }
    // Copies the rectangle into Aout as blue, green, red, alpha (Aw × Ah pixels, top row
    // first); false when it leaves the picture or the file cannot be read.
    bool read(int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout) const;

private:
    struct TChannel {
        uint32_t mask = 0;
        int32_t shift = 0;
        uint32_t max = 0; // the mask shifted down; 0 for a missing channel
    };
    TFileHandle m_handle = 0; // none while not greater than 0
    TBitmapBMPLayout m_layout;
    TChannel m_channels[4];
    std::vector<std::array<uint8_t, 4>> m_palette; // blue, green, red, alpha of each index
};

} // namespace vx
